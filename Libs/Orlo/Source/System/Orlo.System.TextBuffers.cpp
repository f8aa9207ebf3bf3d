/*
 * Turns a byte stream into UTF-16 characters one block at a time. Both readers take characters
 * from the decoded block at FCurrent and call EnsureChars first, which loads another block once
 * that one is used up. Reaching the end is final: later calls deliver nothing more.
 */
#include "Orlo.System.TextBuffers.h"

#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <QIODevice>

#include <algorithm>

TBuffer::TBuffer(QIODevice &Stream, const TEncoding &Encoding)
    : FStream(&Stream), FEncoding(&Encoding),
      FDecoder(Encoding.EncodingName().constData(), QStringConverter::Flag::ConvertInitialBom) {
  FBytes.resize(BlockSize);
}

TBuffer::~TBuffer() = default;

bool TBuffer::DecodingError() const { return FTailError || FDecoder.HadError(); }

bool TBuffer::LoadBlock() {
  // Loops because a block can decode to no characters, for instance when it holds just the first
  // byte of a longer one.
  while (!FFinished) {
    // Asked before the read, which moves the position; a sequential device has none to compare.
    const bool AtStreamStart = FFirstBlock && (FStream->isSequential() || FStream->pos() == 0);
    const qint64 Count = FStream->read(FBytes.data(), BlockSize);
    if (Count < 0)
      throw EInOutError(QStringLiteral("Stream read error"));
    if (Count == 0) {
      FFinished = true;
      // A character cut off by the end of the stream is shown, not dropped.
      if (!FDecoder.HasPendingBytes())
        return false;
      FTailError = true;
      FChars = QString(QChar::ReplacementCharacter);
      FCurrent = 0;
      return true;
    }
    const QByteArrayView Bytes(FBytes.constData(), Count);
    FChars = FDecoder.decode(Bytes);
    FCurrent = 0;
    if (FFirstBlock) {
      FFirstBlock = false;
      const QByteArray Preamble = FEncoding->GetPreamble();
      if (AtStreamStart && !Preamble.isEmpty() && Bytes.startsWith(Preamble) && FChars.startsWith(QChar(0xFEFF)))
        FCurrent = 1;
    }
    if (FCurrent < FChars.size())
      return true;
  }
  return false;
}

bool TBuffer::EnsureChars() { return FCurrent < FChars.size() || LoadBlock(); }

bool TBuffer::GetChar(QChar &Ch) {
  if (!EnsureChars())
    return false;
  Ch = FChars.at(FCurrent++);
  return true;
}

qsizetype TStringBuffer::ReadBuffer(QString &Buffer) {
  qsizetype Stored = 0;
  QChar *Target = Buffer.data();
  while (Stored < Buffer.size() && EnsureChars()) {
    // With room for 10 and 4 characters left in the block, this copies 4, then up to 6 from the
    // next.
    const qsizetype Count = std::min(Buffer.size() - Stored, FChars.size() - FCurrent);
    std::copy_n(FChars.constData() + FCurrent, Count, Target + Stored);
    FCurrent += Count;
    Stored += Count;
  }
  return Stored;
}
