/*
 * Checks a JSON reader and writer that work on the same tree of values. Output is compact ASCII
 * apart from the raw delete character, keeps members in insertion order and repeats parsed numbers
 * exactly as they were written. Numbers are held as text and converted on request, so a value too
 * large for one type can still be read as another. Invalid input gives a null result and, if the
 * caller passes a string for it, a message with line and column.
 */
#include "Platform.JSON.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PlatformJSON, WritesCompactPlainAscii) {
  struct Case {
    const char *Name;
    QString Input;
    QString Expected;
  };
  const Case Cases[] = {
      {"Plain", QStringLiteral("abc ~"), QStringLiteral("\"abc ~\"")},
      {"QuoteBackslashSolidus", QStringLiteral("\"\\/"), QStringLiteral(R"("\"\\\/")")},
      {"ControlCharacters", QStringLiteral("\u0000\n\t\u001F"), QStringLiteral(R"("\u0000\u000A\u0009\u001F")")},
      {"DeleteStaysRaw", QStringLiteral("\u007F"), QStringLiteral("\"\u007F\"")},
      {"AboveAscii", QStringLiteral("\u0080\u00E9\u20AC\uFFFF"), QStringLiteral(R"("\u0080\u00E9\u20AC\uFFFF")")},
      {"Surrogates", QStringLiteral("\U0001F600"), QStringLiteral(R"("\uD83D\uDE00")")},
      {"Empty", QString(), QStringLiteral("\"\"")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QString Out;
    WriteJSONString(C.Input, Out);
    EXPECT_EQ(Out, C.Expected);
  }

  // "z" is added before "a" and must come out first, which rules out sorting by name.
  TJSONObject Obj;
  Obj.AddPair(QStringLiteral("z"), QStringLiteral("last name first"));
  Obj.AddPair(QStringLiteral("a"), true);
  // The array is built separately and then moved into the object, which owns it and its items from
  // then on.
  auto Items = std::make_unique<TJSONArray>();
  Items->Add(std::make_unique<TJSONNumber>(qint64(-7)));
  Items->Add(std::make_unique<TJSONNumber>(0.5));
  Items->Add(std::make_unique<TJSONNull>());
  Items->Add(std::make_unique<TJSONObject>());
  Items->Add(std::make_unique<TJSONArray>());
  Obj.AddPair(QStringLiteral("n"), std::move(Items));
  EXPECT_EQ(Obj.ToJSON(), QStringLiteral(R"({"z":"last name first","a":true,"n":[-7,0.5,null,{},[]]})"));
}

TEST(PlatformJSON, NumbersKeepTheirText) {
  EXPECT_EQ(TJSONNumber(0.1).Value(), QStringLiteral("0.1"));
  EXPECT_EQ(TJSONNumber(1e21).Value(), QStringLiteral("1e+21"));
  // This value is above the range of qint64, so it must not pass through a signed type on its way
  // to text.
  EXPECT_EQ(TJSONNumber(std::numeric_limits<quint64>::max()).Value(), QStringLiteral("18446744073709551615"));
  // JSON has no notation for infinity, so the constructor throws instead of storing text that no
  // reader would accept.
  EXPECT_THROW(TJSONNumber(std::numeric_limits<double>::infinity()), EConvertError);

  const std::unique_ptr<TJSONValue> Parsed =
      ParseJSONValue(QStringLiteral("[12.50, 9223372036854775807, 9223372036854775808, -0, 1E400, 2e2]"));
  ASSERT_NE(Parsed, nullptr);
  const auto &Array = static_cast<const TJSONArray &>(*Parsed);
  ASSERT_EQ(Array.Count(), 6);
  // The cast is unchecked and relies on the six items all being numbers.
  const auto Number = [&Array](qsizetype Index) -> const TJSONNumber & {
    return static_cast<const TJSONNumber &>(Array.Items(Index));
  };
  EXPECT_EQ(Number(0).Value(), QStringLiteral("12.50"));
  qint64 Signed = 0;
  quint64 Unsigned = 0;
  // "12.50" has a fraction and is no integer. It also keeps its final zero, which a trip through
  // double would lose.
  EXPECT_FALSE(Number(0).TryAsInt64(Signed));
  EXPECT_TRUE(Number(1).TryAsInt64(Signed));
  EXPECT_EQ(Signed, std::numeric_limits<qint64>::max());
  // 9223372036854775808 is one more than the largest qint64, so the signed reading fails and the
  // unsigned one succeeds.
  EXPECT_FALSE(Number(2).TryAsInt64(Signed));
  EXPECT_TRUE(Number(2).TryAsUInt64(Unsigned));
  EXPECT_EQ(Unsigned, quint64(9223372036854775808ULL));
  EXPECT_TRUE(Number(3).TryAsInt64(Signed));
  EXPECT_EQ(Signed, 0);
  // 1E400 exceeds the range of double and becomes infinity. The parser accepts it because the text
  // is valid JSON.
  EXPECT_TRUE(std::isinf(Number(4).AsDouble()));
  EXPECT_EQ(Number(5).AsDouble(), 200.0);
  // The value is 200, yet text with an exponent is not taken as an integer.
  EXPECT_FALSE(Number(5).TryAsInt64(Signed));
  EXPECT_EQ(Parsed->ToJSON(), QStringLiteral("[12.50,9223372036854775807,9223372036854775808,-0,1E400,2e2]"));
}

TEST(PlatformJSON, ReadsStandardJsonKeepingOrderAndFirstDuplicate) {
  const QString Text = QStringLiteral(" {\"b\" : 1, \"a\":\"x\\u00e9\\/\\n\\\"\", \"b\":2, \"B\":3,\r\n\t\"t\":[true,false,null]} ");
  const std::unique_ptr<TJSONValue> Parsed = ParseJSONValue(Text);
  ASSERT_NE(Parsed, nullptr);
  ASSERT_EQ(Parsed->Kind(), TJSONKind::Object);
  const auto &Obj = static_cast<const TJSONObject &>(*Parsed);
  // Both members named "b" are counted. Lookup finds the first, and writing the object back gives
  // both.
  ASSERT_EQ(Obj.Count(), 5);
  EXPECT_EQ(Obj.Names(0), QStringLiteral("b"));
  EXPECT_EQ(Obj.Names(1), QStringLiteral("a"));
  EXPECT_EQ(Obj.GetValue(u"b")->Value(), QStringLiteral("1")) << "the first of duplicate names";
  EXPECT_EQ(Obj.GetValue(u"B")->Value(), QStringLiteral("3")) << "names keep their case";
  EXPECT_EQ(Obj.GetValue(u"a")->Value(), QStringLiteral("x\u00E9/\n\""));
  EXPECT_EQ(Obj.GetValue(u"missing"), nullptr);
  EXPECT_EQ(Obj.GetValue(u"t")->ToJSON(), QStringLiteral("[true,false,null]"));
  EXPECT_EQ(Parsed->ToJSON(), QStringLiteral(R"({"b":1,"a":"x\u00E9\/\u000A\"","b":2,"B":3,"t":[true,false,null]})"));

  // Two escapes that form a surrogate pair become one character.
  const std::unique_ptr<TJSONValue> Surrogates = ParseJSONValue(QStringLiteral(R"("\uD83D\uDE00")"));
  ASSERT_NE(Surrogates, nullptr);
  EXPECT_EQ(Surrogates->Value(), QStringLiteral("\U0001F600"));
}

TEST(PlatformJSON, RefusesInvalidTextWithPosition) {
  struct Case {
    const char *Name;
    QString Text;
    QString Error;
  };
  // Lines and columns start at 1 and point at the offending character, or just past the end: the
  // truncated text has 8 characters, hence column 9. In "MissingColon" the column restarts after
  // the line break and reaches the digit at 5.
  const Case Cases[] = {
      {"Empty", QString(), QStringLiteral("Invalid JSON: unexpected end of text at line 1, column 1")},
      {"Truncated", QStringLiteral("{\"a\":[1,"), QStringLiteral("Invalid JSON: unexpected end of text at line 1, column 9")},
      {"TrailingComma", QStringLiteral("[1,]"), QStringLiteral("Invalid JSON: unexpected character at line 1, column 4")},
      {"LeadingZero", QStringLiteral("[01]"), QStringLiteral("Invalid JSON: invalid number at line 1, column 2")},
      {"BareWord", QStringLiteral("nul"), QStringLiteral("Invalid JSON: unexpected character at line 1, column 1")},
      {"SingleQuotes", QStringLiteral("{'a':1}"), QStringLiteral("Invalid JSON: expected a member name at line 1, column 2")},
      {"RawLineBreak", QStringLiteral("\"a\nb\""), QStringLiteral("Invalid JSON: control character in string at line 1, column 3")},
      {"BadEscape", QStringLiteral(R"("\x")"), QStringLiteral("Invalid JSON: invalid escape at line 1, column 3")},
      {"ShortUnicode", QStringLiteral(R"("\u12")"), QStringLiteral("Invalid JSON: invalid \\u escape at line 1, column 6")},
      {"TwoValues", QStringLiteral("{} {}"), QStringLiteral("Invalid JSON: unexpected text after the value at line 1, column 4")},
      {"MissingColon", QStringLiteral("{\n\"a\" 1}"), QStringLiteral("Invalid JSON: expected ':' at line 2, column 5")},
      {"ByteOrderMark", QStringLiteral("\uFEFF{}"), QStringLiteral("Invalid JSON: unexpected character at line 1, column 1")},
      {"TooDeep", QString(600, QLatin1Char('[')) + QString(600, QLatin1Char(']')),
       QStringLiteral("Invalid JSON: nesting too deep at line 1, column 513")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QString Error;
    EXPECT_EQ(ParseJSONValue(C.Text, &Error), nullptr);
    EXPECT_EQ(Error, C.Error);
  }
  // 512 nested arrays are the most allowed, which is why the deep case above fails at column 513.
  // The error argument may be left out.
  EXPECT_NE(ParseJSONValue(QString(512, QLatin1Char('[')) + QString(512, QLatin1Char(']'))), nullptr);
}
