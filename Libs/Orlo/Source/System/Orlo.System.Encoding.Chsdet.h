// The encoding detector over the uchardet universal charset detector, and the charset helpers it uses.
#pragma once

#include "Orlo.System.Encoding.h"

#include <QString>

/// What the charset detection reports: the charset's name (the spelling of the detector's table, for example
/// "windows-1251", "UTF-16LE", "Shift_JIS"; "Unknown" when nothing was recognised), its Windows code page (-1
/// for "Unknown", 0 for "ASCII") and the language (empty: this detector names none).
struct TCharsetInfo {
  QString Name = QStringLiteral("Unknown");
  qint32 CodePage = -1;
  QString Language;
};

/// The detector registered at start-up: a byte-order mark first, then a UTF-16/UTF-32 pattern of zero bytes,
/// then uchardet's answer mapped to a code page. Streams and files are judged by at most their first
/// 1,000,000 bytes; byte buffers whole.
class TEncodingDetectorChsdet : public TEncodingDetector {
public:
  /// The class object of this detector.
  static const TEncodingDetector *Class();

  /// UTF-8 for a stream of size 0 or less; otherwise the encoding of `DetectStreamCharset`'s code page. Reads
  /// from the current position and leaves the stream after the bytes it read (at most 1,000,000).
  std::unique_ptr<TEncoding> GetStreamEncoding(QIODevice &Stream) const override;
  /// UTF-8 when FileName names no existing file; otherwise `GetStreamEncoding` (through this object's own
  /// slot) of the opened file. Throws `EInOutError` ("Cannot open file "<name>". <reason>") when the file
  /// exists but cannot be opened.
  std::unique_ptr<TEncoding> GetFileEncoding(const QString &FileName) const override;
  /// UTF-8 for no bytes; otherwise the encoding of `DetectBufferCharset` over all Size bytes. An encoding that
  /// may need four bytes for one character (GB18030, or UTF-32 not confirmed by a byte-order mark) gives
  /// UTF-16 little-endian instead: pasted bytes that look like that are far more often UTF-16 text.
  std::unique_ptr<TEncoding> GetBytesEncoding(const void *Buffer, qint32 Size) const override;

protected:
  TEncodingDetectorChsdet() = default;
};

/// The charset of the bytes from the stream's current position: at most the first 1,000,000 bytes (fewer
/// when the stream ends sooner) are read and examined as `DetectBufferCharset` does, except that a byte-order
/// mark always decides (files and streams keep their mark). "Unknown" for an empty stream. The stream is left
/// after the bytes read.
TCharsetInfo DetectStreamCharset(QIODevice &Stream);

/// The charset of Length bytes at Buffer, examined whole: "UTF-8" for a nullptr Buffer; a byte-order mark
/// decides first; then a strong pattern of zero bytes marks UTF-16 or UTF-32 without mark (8-bit and
/// multi-byte text never holds zero bytes); otherwise uchardet's answer, matched without regard to case.
/// A UTF-16 answer for which `IsFalseUtf16` holds becomes "windows-1252", also when a UTF-16 byte-order mark
/// gave it (bytes FF FE or FE FF before plain 8-bit text). Any thread.
TCharsetInfo DetectBufferCharset(const void *Buffer, qint64 Length);

/// True when the bytes before carriage returns (byte 13) look like 8-bit text rather than UTF-16: counting the
/// bytes at positions 0 to Length − 2 that are followed by 13, those below 80 ('P', zeros included) outnumber
/// ten times those that are 0. False for no carriage returns, nullptr or fewer than two bytes.
bool IsFalseUtf16(const void *Buffer, qint64 Length);

/// The charset that the detector's name Name (any case) stands for: the detector's table, extended with the
/// names uchardet 0.0.7 answers. "UTF-16" and "UTF-32" without byte order are resolved by the byte-order mark
/// or the zero-byte pattern of Bytes (little-endian when neither tells). An empty or unknown name gives
/// "Unknown" (-1).
TCharsetInfo CharsetOfName(const QString &Name, const void *Buffer = nullptr, qint64 Length = 0);

/// The encoding of CodePage; 0 gives the system's ANSI code page (the legacy 8-bit code page). A code page
/// this platform cannot convert (-1 of "Unknown", or one the installed ICU lacks) gives the legacy code page
/// too. Never nullptr; the caller owns the result.
std::unique_ptr<TEncoding> EncodingOfCodePage(qint32 CodePage);
