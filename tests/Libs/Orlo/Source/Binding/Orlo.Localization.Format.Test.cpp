/*
 * Checks Format, which fills Delphi-style specifiers in a string from a list of typed arguments.
 * Both tests run a table of cases: the first compares the resulting text, the second the message
 * of the EConvertError raised for unusable input. SCOPED_TRACE puts the name of the case into a
 * failure message.
 */
#include "Orlo.Localization.Format.h"

#include "BindingTestSupport.h"

#include <gtest/gtest.h>

using BindingTest::RaisedMessage;

TEST(Format, WritesDelphiStyleSpecifiers) {
  struct Case {
    const char *Name;
    QString Fmt;
    QList<TFormatArg> Args;
    QString Expected;
  };
  // Precision depends on the specifier: least digits for %d and %x, most characters for %s,
  // decimals for %f, and all significant digits for %e, so 1234.5 with %.3e gives 1.23E+003.
  // Halves round away from zero: 2.25 becomes 2.3. An index also moves the position for what
  // follows: after %0:s a plain %s takes argument 1, hence "b a b", and the third argument is
  // ignored.
  const Case Cases[] = {
      {"Decimal", QStringLiteral("%d items"), {42}, QStringLiteral("42 items")},
      {"Int64", QStringLiteral("%d"), {qint64(3000000000)}, QStringLiteral("3000000000")},
      {"Width", QStringLiteral("[%5d]"), {-42}, QStringLiteral("[  -42]")},
      {"LeftAligned", QStringLiteral("[%-5d]"), {42}, QStringLiteral("[42   ]")},
      {"LeastDigits", QStringLiteral("%.4d"), {-7}, QStringLiteral("-0007")},
      {"Unsigned", QStringLiteral("%u"), {-1}, QStringLiteral("4294967295")},
      {"Hex", QStringLiteral("%x %.4x"), {255, 10}, QStringLiteral("FF 000A")},
      {"Text",
       QStringLiteral("%s and %.2s"),
       {QStringLiteral("abc"), QStringLiteral("xyz")},
       QStringLiteral("abc and xy")},
      {"Character", QStringLiteral("%s"), {QChar(u'ä')}, QStringLiteral("ä")},
      {"Fixed", QStringLiteral("%f|%.1f|%.0f"), {1.5, 2.25, 2.5}, QStringLiteral("1.50|2.3|3")},
      {"General", QStringLiteral("%g"), {0.1}, QStringLiteral("0.1")},
      {"Scientific", QStringLiteral("%.3e"), {1234.5}, QStringLiteral("1.23E+003")},
      {"Thousands", QStringLiteral("%n"), {1234567.891}, QStringLiteral("1,234,567.89")},
      {"Index",
       QStringLiteral("%1:s %0:s %s"),
       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
       QStringLiteral("b a b")},
      {"StarWidth", QStringLiteral("[%*d]"), {4, 7}, QStringLiteral("[   7]")},
      {"Percent", QStringLiteral("100%% of %s"), {QStringLiteral("x")}, QStringLiteral("100% of x")},
      {"Pointer", QStringLiteral("%p"), {static_cast<const void *>(nullptr)}, QStringLiteral("0000000000000000")},
      {"NoSpecifiers", QStringLiteral("plain"), {}, QStringLiteral("plain")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Format(C.Fmt, C.Args), C.Expected);
  }
}

TEST(Format, RaisesOnMissingOrMistypedArguments) {
  struct Case {
    const char *Name;
    QString Fmt;
    QList<TFormatArg> Args;
    QString Expected;
  };
  // Types are not converted: an integer is refused for %f and a Boolean for %s. The message quotes
  // the failing specifier, but an unterminated one quotes the whole format, as in 'abc %5'.
  // Excessive widths are refused whether written in the format or passed through a star, where
  // 2000000000 is the width and 1 the value.
  const Case Cases[] = {
      {"Missing", QStringLiteral("%d and %d"), {1}, QStringLiteral("No argument for format '%d'")},
      {"MissingWithWidth", QStringLiteral("%-10s"), {}, QStringLiteral("No argument for format '%-10s'")},
      {"IndexPastTheEnd",
       QStringLiteral("%3:s"),
       {QStringLiteral("a")},
       QStringLiteral("No argument for format '%3:s'")},
      {"TextForNumber",
       QStringLiteral("%d"),
       {QStringLiteral("1")},
       QStringLiteral("Format '%d' invalid or incompatible with argument")},
      {"NumberForText", QStringLiteral("%s"), {1}, QStringLiteral("Format '%s' invalid or incompatible with argument")},
      {"IntegerForFloat",
       QStringLiteral("%f"),
       {1},
       QStringLiteral("Format '%f' invalid or incompatible with argument")},
      {"BooleanForText",
       QStringLiteral("%s"),
       {true},
       QStringLiteral("Format '%s' invalid or incompatible with argument")},
      {"UnknownType", QStringLiteral("%q"), {1}, QStringLiteral("Format '%q' invalid or incompatible with argument")},
      {"Unterminated",
       QStringLiteral("abc %5"),
       {1},
       QStringLiteral("Format 'abc %5' invalid or incompatible with argument")},
      {"HugeWidth",
       QStringLiteral("%99999999d"),
       {1},
       QStringLiteral("Format '%99999999d' invalid or incompatible with argument")},
      {"HugeStarWidth",
       QStringLiteral("%*d"),
       {2000000000, 1},
       QStringLiteral("Format '%*d' invalid or incompatible with argument")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The returned text is of no interest here; the call is made only for the exception it must
    // raise.
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { Format(C.Fmt, C.Args); }), C.Expected);
  }
}
