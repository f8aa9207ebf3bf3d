/*
 * Checks that text decoded from a byte stream comes out the same read character by character or in
 * long runs, wherever the block boundaries cut the bytes. One helper builds a script with a
 * multi-byte character across each boundary, and two others drain a stream through GetChar or
 * ReadBuffer. Reading begins at the stream's current position, so the tests seek before they
 * create a buffer.
 */
#include "Orlo.System.TextBuffers.h"

#include "Platform.Encoding.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A UTF-8 script of at least MinSize bytes in which a multi-byte character straddles every block boundary:
/// at the n-th boundary a character of 2, 3 or 4 bytes begins 1 to 3 bytes before it.
QByteArray ScriptStraddlingBlocks(qsizetype MinSize) {
  const QByteArray Characters[] = {QByteArray("\xC3\xA9"), QByteArray("\xE2\x82\xAC"), QByteArray("\xF0\x9F\x98\x80")};
  QByteArray Bytes;
  Bytes.reserve(MinSize + 64);
  int Boundary = 0;
  while (Bytes.size() < MinSize) {
    ++Boundary;
    const QByteArray &Character = Characters[Boundary % 3];
    // Stays between 1 and the character's size less one, so the boundary falls inside the
    // character. Boundary 1 takes the 3-byte character 2 bytes early, boundary 2 the 4-byte one 3
    // bytes early, boundary 3 the 2-byte one 1 byte early.
    const qsizetype Before = 1 + (Boundary % (Character.size() - 1));
    const qsizetype Start = Boundary * TBuffer::BlockSize - Before;
    qsizetype Line = 0;
    while (Bytes.size() < Start) {
      if (++Line % 60 == 0)
        Bytes.append(';').append('\n');
      else
        Bytes.append(char('a' + Line % 26));
      // The line ending adds two bytes at once and can overshoot Start by one; the surplus is cut
      // so the character begins exactly there.
      if (Bytes.size() > Start)
        Bytes.chop(Bytes.size() - Start);
    }
    Bytes.append(Character);
  }
  return Bytes;
}

QString ReadAllInRuns(QIODevice &Stream, const TEncoding &Encoding, qsizetype RunLength) {
  TStringBuffer Buffer(Stream, Encoding);
  QString Run(RunLength, QChar(u'#'));
  QString Result;
  for (;;) {
    const qsizetype Count = Buffer.ReadBuffer(Run);
    Result += QStringView(Run).left(Count);
    // A short count marks the end. Text of exactly two runs takes a third call, which returns 0.
    if (Count < RunLength)
      return Result;
  }
}

QString ReadAllByChar(QIODevice &Stream, const TEncoding &Encoding, bool *DecodingError = nullptr) {
  TBuffer Buffer(Stream, Encoding);
  QString Result;
  QChar Ch;
  while (Buffer.GetChar(Ch))
    Result += Ch;
  // Asked only after draining, since an invalid byte may come last in the stream.
  if (DecodingError)
    *DecodingError = Buffer.DecodingError();
  return Result;
}

} // namespace

TEST(TextBuffers, CharactersStraddlingEveryBlockBoundaryReadBackWhole) {
  QByteArray Bytes = ScriptStraddlingBlocks(3 * TBuffer::BlockSize);
  ASSERT_GE(Bytes.size(), 3 * TBuffer::BlockSize);
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 yields 0x80 exactly when
  // the boundary lies inside a character.
  for (qsizetype Boundary = TBuffer::BlockSize; Boundary < Bytes.size(); Boundary += TBuffer::BlockSize)
    ASSERT_EQ(uchar(Bytes.at(Boundary)) & 0xC0, 0x80) << "boundary " << Boundary << " must cut a character";
  const QString Expected = QString::fromUtf8(Bytes);
  // Guards the reference text: had the script been invalid, both sides could agree on replacement
  // characters.
  ASSERT_FALSE(Expected.contains(QChar::ReplacementCharacter));
  const std::unique_ptr<TEncoding> UTF8 = TEncoding::UTF8();

  QBuffer Stream(&Bytes);
  ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
  const QString InRuns = ReadAllInRuns(Stream, *UTF8, 262144);
  EXPECT_EQ(InRuns.size(), Expected.size());
  EXPECT_TRUE(InRuns == Expected);

  Stream.seek(0);
  // Preset to the wrong answer, so the check below passes only if the helper stored false.
  bool DecodingError = true;
  EXPECT_TRUE(ReadAllByChar(Stream, *UTF8, &DecodingError) == Expected);
  EXPECT_FALSE(DecodingError);
}

TEST(TextBuffers, SkipsOnlyTheEncodingsOwnMarkAtTheStart) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    int CodePage;
    qint64 StartPosition;
    QString Expected;
  };
  // The literals are split because a hex escape would swallow a following a or b as another digit.
  // The UTF-16 case passes its length, 6, since its zero bytes would otherwise end the string
  // early.
  const Case Cases[] = {
      {"Utf8MarkSkipped",
       QByteArray("\xEF\xBB\xBF"
                  "a,b"),
       65001, 0, QStringLiteral("a,b")},
      {"Utf8MarkAsLegacyText",
       QByteArray("\xEF\xBB\xBF"
                  "a"),
       1252, 0,
       QString::fromUtf8("\xC3\xAF\xC2\xBB\xC2\xBF"
                         "a")},
      {"Utf16LittleEndianMarkSkipped",
       QByteArray("\xFF\xFE"
                  "a\0b\0",
                  6),
       1200, 0, QStringLiteral("ab")},
      {"MarkAfterTheStartIsText",
       QByteArray("x\xEF\xBB\xBF"
                  "a"),
       65001, 1, QString(QChar(0xFEFF)) + QLatin1Char('a')},
      {"NoMark", QByteArray("plain"), 65001, 0, QStringLiteral("plain")},
      {"Empty", QByteArray(), 65001, 0, QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QByteArray Bytes = C.Bytes;
    QBuffer Stream(&Bytes);
    ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
    // In MarkAfterTheStartIsText this skips the x, so the mark is the first thing read but not at
    // the start of the stream, and must come through as U+FEFF.
    ASSERT_TRUE(Stream.seek(C.StartPosition));
    const std::unique_ptr<TEncoding> Encoding = TEncoding::Create(C.CodePage);
    ASSERT_NE(Encoding, nullptr);
    EXPECT_EQ(ReadAllByChar(Stream, *Encoding), C.Expected);
  }
}

TEST(TextBuffers, InvalidBytesAndACutTailBecomeReplacementCharacters) {
  const std::unique_ptr<TEncoding> UTF8 = TEncoding::UTF8();
  struct Case {
    const char *Name;
    QByteArray Bytes;
    QString Expected;
  };
  // The byte FF never occurs in UTF-8. E2 82 is the start of a three-byte character, and its two
  // bytes give one replacement character, not two.
  const Case Cases[] = {
      {"InvalidByteInside",
       QByteArray("a\xFF"
                  "b"),
       QStringLiteral("a\uFFFDb")},
      {"CutTail", QByteArray("ab\xE2\x82"), QStringLiteral("ab\uFFFD")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QByteArray Bytes = C.Bytes;
    QBuffer Stream(&Bytes);
    ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
    bool DecodingError = false;
    EXPECT_EQ(ReadAllByChar(Stream, *UTF8, &DecodingError), C.Expected);
    EXPECT_TRUE(DecodingError);
  }
}

TEST(TextBuffers, ReadBufferFillsThePresentLengthAndReportsTheRest) {
  QByteArray Bytes("0123456789");
  QBuffer Stream(&Bytes);
  ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
  const std::unique_ptr<TEncoding> UTF8 = TEncoding::UTF8();
  TStringBuffer Buffer(Stream, *UTF8);
  QString Run(4, QChar(u'#'));
  EXPECT_EQ(Buffer.ReadBuffer(Run), 4);
  EXPECT_EQ(Run, QStringLiteral("0123"));
  QChar Ch;
  // GetChar and ReadBuffer share one position: the run took 0 to 3, this takes 4, and the next run
  // goes on with 5.
  ASSERT_TRUE(Buffer.GetChar(Ch));
  EXPECT_EQ(Ch, QChar(u'4'));
  EXPECT_EQ(Buffer.ReadBuffer(Run), 4);
  EXPECT_EQ(Run, QStringLiteral("5678"));
  // Only the 9 is left, so just the first place is overwritten and 678 remains from the previous
  // run. A caller must cut the run to the returned count, as ReadAllInRuns does.
  EXPECT_EQ(Buffer.ReadBuffer(Run), 1);
  EXPECT_EQ(Run, QStringLiteral("9678")) << "the rest of the buffer stays";
  EXPECT_EQ(Buffer.ReadBuffer(Run), 0);
  EXPECT_FALSE(Buffer.GetChar(Ch));
}
