#include "Orlo.SynEdit.Positions.h"

#include <gtest/gtest.h>

// Offsets on both sides of every character width: one to three bytes count one code unit, four bytes two.
TEST(SynEditPositions, ConvertsAcrossCharacterWidths) {
  const QString Text = QStringLiteral("a\u00E9\u20AC") + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("\nb");
  ASSERT_EQ(Text.toUtf8().size(), 12);
  struct Case { const char *Name; qsizetype Utf16; qsizetype Bytes; };
  const Case Cases[] = {
      {"Start", 0, 0},          {"AfterAscii", 1, 1},   {"AfterTwoBytes", 2, 3}, {"AfterThreeBytes", 3, 6},
      {"AfterSurrogatePair", 5, 10}, {"AfterLineFeed", 6, 11}, {"End", 7, 12},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Utf16ToUtf8Offset(Text, C.Utf16), C.Bytes);
    EXPECT_EQ(Utf8ToUtf16Offset(Text, C.Bytes), C.Utf16);
  }
}

// Offsets that fall inside a character or outside the text are clamped to a character boundary.
TEST(SynEditPositions, ClampsOffsetsInsideCharactersAndOutsideTheText) {
  const QString Text = QStringLiteral("x") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\u00E9");
  struct Case { const char *Name; bool FromUtf16; qsizetype Offset; qsizetype Expected; };
  const Case Cases[] = {
      {"InsideSurrogatePair", true, 2, 1}, {"NegativeUtf16", true, -3, 0}, {"BeyondUtf16", true, 99, 7},
      {"InsideFourBytes", false, 3, 1},    {"InsideTwoBytes", false, 6, 3}, {"NegativeBytes", false, -1, 0},
      {"BeyondBytes", false, 99, 4},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.FromUtf16 ? Utf16ToUtf8Offset(Text, C.Offset) : Utf8ToUtf16Offset(Text, C.Offset), C.Expected);
  }
}

// A byte that starts no valid sequence counts as one character of its own, as the editor shows it.
TEST(SynEditPositions, InvalidBytesCountOneUnitEach) {
  const QByteArray Bytes("a\xC3" "b\xFF\xE2\x82", 6);
  EXPECT_EQ(Utf8ToUtf16Offset(QByteArrayView(Bytes), 6), 6);
  EXPECT_EQ(Utf16ToUtf8Offset(QByteArrayView(Bytes), 3), 3);
  EXPECT_EQ(Utf16ToUtf8Offset(QString(), 5), 0);
}
