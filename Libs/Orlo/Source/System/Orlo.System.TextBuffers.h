// Character-by-character and block reading of a byte stream decoded with a text encoding.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

class QIODevice;
class TEncoding;

/// Reads a byte stream as characters, decoding it block by block (`BlockSize` bytes at a time) with one
/// decoder that carries its state from block to block, so a character cut by a block boundary is read whole.
/// Bytes that are not valid in the encoding come out as U+FFFD (`DecodingError` then tells), and so does an
/// incomplete character at the very end of the stream; nothing is dropped. When reading starts at position 0
/// and the bytes begin with the encoding's own byte-order mark, the mark is skipped; a mark of another
/// encoding, or one read with an encoding that has none, is ordinary text. Reading starts at the stream's
/// current position. The stream and the encoding are not owned and must outlive the buffer. One thread.
class TBuffer {
public:
  /// Bytes read and decoded at a time: 1 MiB.
  static constexpr qsizetype BlockSize = 1048576;

  /// A buffer over Stream (open for reading) decoded with Encoding.
  TBuffer(QIODevice &Stream, const TEncoding &Encoding);
  virtual ~TBuffer();
  TBuffer(const TBuffer &) = delete;
  TBuffer &operator=(const TBuffer &) = delete;

  /// The next character in Ch; false at the end of the input. Throws `EInOutError` ("Stream read error") when
  /// the stream fails.
  bool GetChar(QChar &Ch);
  /// True once some bytes could not be decoded (they were read as U+FFFD).
  bool DecodingError() const;

protected:
  /// Makes characters available: true when at least one is waiting at `FCurrent`, false at the end.
  bool EnsureChars();

  QIODevice *FStream = nullptr;
  QString FChars;
  QByteArray FBytes;
  qsizetype FCurrent = 0;
  const TEncoding *FEncoding = nullptr;

private:
  /// A decoder whose pending bytes can be seen, so that a cut character at the end is not lost silently.
  class TStateDecoder : public QStringDecoder {
  public:
    using QStringDecoder::QStringDecoder;
    bool HasPendingBytes() const { return state.remainingChars != 0; }
    bool HadError() const { return state.invalidChars != 0; }
  };

  bool LoadBlock();

  TStateDecoder FDecoder;
  bool FFirstBlock = true;
  bool FFinished = false;
  bool FTailError = false;
};

/// A `TBuffer` that hands out characters in runs, for callers that process text in chunks.
class TStringBuffer : public TBuffer {
public:
  using TBuffer::TBuffer;

  /// Fills Buffer's present length with the next characters and answers how many were stored; fewer than the
  /// length only at the end of the input (the rest of Buffer is left as it was). The caller sizes Buffer
  /// first. Throws as `GetChar`.
  qsizetype ReadBuffer(QString &Buffer);
};
