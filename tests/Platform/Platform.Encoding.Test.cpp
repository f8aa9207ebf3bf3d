/*
 * Checks the conversion between text and bytes for Unicode and legacy code pages, each made from
 * its number by a factory that gives null for an unknown one. Further tests cover byte order
 * marks, room for encoded text and the decoding of invalid bytes. The last test changes the legacy
 * code page, a setting shared by later callers, and must leave it at 1252 for the tests that
 * follow.
 */
#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

TEST(Encoding, CodePagesConvertBothWays) {
  struct Case {
    const char *Name;
    int CodePage;
    QString Text;
  };
  // Each text uses characters its code page can hold, otherwise the round trip would lose them.
  // The emoji takes two UTF-16 units and so also tests surrogate pairs.
  const Case Cases[] = {
      {"Utf8", 65001, QStringLiteral("Grüße, мир, 日本")},
      {"Utf16LE", 1200, QStringLiteral("Grüße, мир, 日本 😀")},
      {"Utf16BE", 1201, QStringLiteral("Grüße, мир")},
      {"Utf32LE", 12000, QStringLiteral("Grüße 😀")},
      {"Windows1251", 1251, QStringLiteral("Съешь же ещё")},
      {"ShiftJis", 932, QStringLiteral("日本語のテキスト")},
      {"Gb18030", 54936, QStringLiteral("中文文本示例")},
      {"Koi8R", 20866, QStringLiteral("Привет")},
      {"MacCentralEurope", 10029, QStringLiteral("Zażółć")},
      {"EucTw", 51950, QStringLiteral("臺灣的繁體中文")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::unique_ptr<TEncoding> Encoding = TEncoding::Create(C.CodePage);
    ASSERT_NE(Encoding, nullptr);
    EXPECT_EQ(Encoding->CodePage(), C.CodePage);
    EXPECT_EQ(Encoding->GetString(Encoding->GetBytes(C.Text)), C.Text);
  }
}

TEST(Encoding, UnknownCodePagesHaveNoEncoding) {
  // An unknown number is answered with a null pointer, not an exception, so callers have to check
  // the result.
  for (const int CodePage : {-1, 1, 65002, 99999}) {
    SCOPED_TRACE(CodePage);
    EXPECT_EQ(TEncoding::Create(CodePage), nullptr);
  }
}

TEST(Encoding, PreamblesAndMaxByteCounts) {
  struct Case {
    const char *Name;
    int CodePage;
    QByteArray Preamble;
    int MaxBytesForNoCharacter;
  };
  // The UTF-32 mark contains zero bytes, so its length is passed. Without it QByteArray would stop
  // at the first zero and keep just FF FE.
  const Case Cases[] = {
      {"Utf8", 65001, QByteArray("\xEF\xBB\xBF"), 3},
      {"Utf16LE", 1200, QByteArray("\xFF\xFE"), 2},
      {"Utf16BE", 1201, QByteArray("\xFE\xFF"), 2},
      {"Utf32LE", 12000, QByteArray("\xFF\xFE\x00\x00", 4), 4},
      {"Gb18030", 54936, QByteArray(), 4},
      {"ShiftJis", 932, QByteArray(), 2},
      {"Windows1252", 1252, QByteArray(), 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::unique_ptr<TEncoding> Encoding = TEncoding::Create(C.CodePage);
    ASSERT_NE(Encoding, nullptr);
    EXPECT_EQ(Encoding->GetPreamble(), C.Preamble);
    // The bound is not zero even for no characters: UTF-8 still asks for 3 bytes, for example.
    EXPECT_EQ(Encoding->GetMaxByteCount(0), C.MaxBytesForNoCharacter);
  }
}

TEST(Encoding, FindsTheEncodingOfAByteOrderMark) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    int CodePage; // 0: no mark
    qsizetype Length;
  };
  // The UTF-32LE mark begins with the two bytes of the UTF-16LE mark, so the longer one must be
  // tried first.
  const Case Cases[] = {
      {"Utf8", QByteArray("\xEF\xBB\xBFx"), 65001, 3},
      {"Utf16LE", QByteArray("\xFF\xFEx\x00", 4), 1200, 2},
      {"Utf16BE", QByteArray("\xFE\xFF\x00x", 4), 1201, 2},
      {"Utf32LEBeforeUtf16LE", QByteArray("\xFF\xFE\x00\x00", 4), 12000, 4},
      {"Utf32BE", QByteArray("\x00\x00\xFE\xFF", 4), 12001, 4},
      {"TruncatedUtf8Mark", QByteArray("\xEF\xBB"), 0, 0},
      {"NoMark", QByteArray("abc"), 0, 0},
      {"Empty", QByteArray(), 0, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Starting at -1 shows that the call writes 0 when it finds no mark.
    qsizetype Length = -1;
    const std::unique_ptr<TEncoding> Encoding = TEncoding::FindPreambleEncoding(C.Bytes, Length);
    EXPECT_EQ(Encoding ? Encoding->CodePage() : 0, C.CodePage);
    EXPECT_EQ(Length, C.Length);
  }
}

TEST(Encoding, DecodesInvalidBytesAsReplacementCharacters) {
  const std::unique_ptr<TEncoding> Utf8 = TEncoding::UTF8();
  // The literal is split because "b" is a hexadecimal digit and would otherwise become part of the
  // escape.
  EXPECT_EQ(Utf8->GetString(QByteArray("a\xFF" "b")), QStringLiteral("a\uFFFDb"));
  // A mark inside the bytes is text: only the callers that look for marks skip them.
  EXPECT_EQ(Utf8->GetString(QByteArray("\xEF\xBB\xBFx")), QStringLiteral("\uFEFFx"));
}

TEST(Encoding, LegacyCodePageStandsForTheSystemAnsiCodePage) {
  ASSERT_EQ(TEncoding::LegacyCodePage(), 1252);
  EXPECT_EQ(TEncoding::Default()->CodePage(), 1252);
  // Code page 0 resolves to the legacy code page, so byte 80 decodes to the euro sign as in 1252.
  EXPECT_EQ(TEncoding::Create(0)->GetString(QByteArray("\x80\x9F\xFF")), QStringLiteral("€Ÿÿ"));

  TEncoding::SetLegacyCodePage(1251);
  EXPECT_EQ(TEncoding::Default()->GetString(QByteArray("\xCF\xF0\xE8")), QStringLiteral("При"));
  // Put back at once, because the checks below and other tests expect 1252.
  TEncoding::SetLegacyCodePage(1252);

  // Multi-byte pages such as 65001 and 932 are refused, and so is 0, which would refer to itself.
  for (const int CodePage : {0, 65001, 932, 20127, 12345}) {
    SCOPED_TRACE(CodePage);
    try {
      TEncoding::SetLegacyCodePage(CodePage);
      FAIL() << "no exception";
    } catch (const EArgumentException &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Code page %1 is not a single-byte code page").arg(CodePage));
    }
  }
  // The refused calls must not have changed the setting.
  EXPECT_EQ(TEncoding::LegacyCodePage(), 1252);
}
