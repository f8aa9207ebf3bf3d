// The platform's text encoding: a Windows code page number over a Qt (ICU) string converter.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

/// A text encoding named by its Windows code page number (1200 UTF-16 little-endian, 1201 big-endian,
/// 12000/12001 UTF-32, 65000 UTF-7, 65001 UTF-8, 1251 windows-1251, 932 Shift_JIS, ...), converting between
/// `QString` and bytes through Qt's string converters. Code page 0 stands for the system's ANSI code page,
/// which on this platform is the legacy 8-bit code page (windows-1252 unless changed with `SetLegacyCodePage`);
/// an encoding made for 0 reports that code page. Objects are immutable, small and may be copied; a factory
/// result belongs to the caller. Reentrant: every conversion uses its own converter.
class TEncoding {
public:
  /// The encoding of CodePage, or nullptr when this platform has no converter for it (negative numbers,
  /// unknown numbers, or code pages the installed ICU lacks). 0 gives the legacy code page.
  static std::unique_ptr<TEncoding> Create(int CodePage);
  /// UTF-8 (65001) with the preamble EF BB BF.
  static std::unique_ptr<TEncoding> UTF8();
  /// UTF-16 little-endian (1200) with the preamble FF FE.
  static std::unique_ptr<TEncoding> Unicode();
  /// UTF-16 big-endian (1201) with the preamble FE FF.
  static std::unique_ptr<TEncoding> BigEndianUnicode();
  /// The system's ANSI code page: the legacy 8-bit code page.
  static std::unique_ptr<TEncoding> Default();

  /// The code page that stands for the system's ANSI code page when bytes of unknown encoding must be
  /// decoded. windows-1252 at start (it decodes every byte). Any thread.
  static int LegacyCodePage();
  /// Changes the legacy code page. Throws `EArgumentException` ("Code page %d is not a single-byte code
  /// page") unless CodePage is a single-byte code page that this platform converts. Any thread; meant for
  /// start-up.
  static void SetLegacyCodePage(int CodePage);

  /// The encoding whose byte-order mark begins Bytes (UTF-8; UTF-32 little- and big-endian, tested before
  /// UTF-16 because FF FE 00 00 begins both; UTF-16 little- and big-endian), or nullptr when Bytes begin with
  /// none. PreambleLength receives the length of the mark (0 when none).
  static std::unique_ptr<TEncoding> FindPreambleEncoding(QByteArrayView Bytes, qsizetype &PreambleLength);

  /// The Windows code page number (never 0: the system's ANSI code page is reported as the page it stands for).
  int CodePage() const { return FCodePage; }
  /// The converter name (ICU spelling, for example "windows-1251").
  QByteArray EncodingName() const { return FName; }
  /// The byte-order mark written before text in this encoding: UTF-8, UTF-16 and UTF-32 have one; other
  /// encodings answer an empty array.
  QByteArray GetPreamble() const;
  /// The most bytes Count characters can need, as the platform computes it: (Count + 1) × the longest
  /// character (3 for UTF-8, 2 for UTF-16, 4 for UTF-32 and GB18030, 2 for double-byte code pages, 1 for
  /// single-byte ones); UTF-7 needs Count × 3 + 2.
  int GetMaxByteCount(int CharCount) const;
  /// Text encoded without a preamble. Characters the encoding cannot represent become its substitution byte.
  QByteArray GetBytes(QStringView Text) const;
  /// Bytes decoded as they are (a byte-order mark in them becomes U+FEFF). Invalid sequences become the
  /// replacement character U+FFFD; nothing is rejected.
  QString GetString(QByteArrayView Bytes) const;
  /// A new object equal to this one, owned by the caller.
  std::unique_ptr<TEncoding> Clone() const { return std::make_unique<TEncoding>(*this); }

  friend bool operator==(const TEncoding &L, const TEncoding &R) { return L.FCodePage == R.FCodePage; }

  TEncoding(const TEncoding &) = default;
  TEncoding &operator=(const TEncoding &) = default;

private:
  TEncoding(int CodePage, QByteArray Name, int MaxCharSize);

  int FCodePage = 0;
  QByteArray FName;
  int FMaxCharSize = 1;
};
