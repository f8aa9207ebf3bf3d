/*
 * Pins down how variants of mixed kinds compare, convert and combine, mostly through tables of
 * named cases run in a loop. Two small helpers wrap currency and date values so that they can
 * stand in those tables beside plain numbers and text. Each loop adds the case name to the trace,
 * so a failure shows which row broke. Errors are told apart by exception type: a value that does
 * not convert against an operation that does not apply.
 */
#include "Platform.Variants.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Takes ten-thousandths, so Money(15000) is 1.5.
QVariant Money(qint64 Scaled) { return QVariant::fromValue(TCurrency::FromScaled(Scaled)); }
// Counts days with the time as a fraction: 43861 is 2020-01-31, and 43861.5 is noon on that day.
QVariant Date(double Days) { return QVariant::fromValue(TDateTime(Days)); }

TEST(Variants, ComparisonsFollowTheDocumentedRules) {
  // Some rows catch a wrong common type. 9007199254740993 is 2^53 + 1, which a double cannot hold,
  // so comparing through doubles would call the two large integers equal. "10" is above 9 as a
  // number but would be below "9" as text. "B" (0x42) precedes "a" (0x61) by code unit, yet
  // follows it once case is ignored.
  const struct {
    const char *Name;
    QVariant A, B;
    TVariantRelationship Expected;
    bool CaseInsensitive = false;
  } Cases[] = {
      {"two nulls", QVariant(), QVariant(), vrEqual},
      {"null and value", QVariant(), 1, vrNotEqual},
      {"invalid and null are both null", QVariant(), QVariant(QMetaType::fromType<int>()), vrEqual},
      {"integers", 2, qint64(10), vrLessThan},
      {"large integers exactly", qint64(9007199254740993), qint64(9007199254740992), vrGreaterThan},
      {"integer and double", 2, 1.5, vrGreaterThan},
      {"Boolean as 0 or 1", true, 1, vrEqual},
      {"currency by value", Money(-20000), Money(-10000), vrLessThan},
      {"currency and integer", Money(20000), 2, vrEqual},
      {"currency and double", Money(15000), 1.5, vrEqual},
      {"text and number", "10", 9, vrGreaterThan},
      {"number and text", 9, " 10 ", vrLessThan},
      {"text and date", "2020-01-31", Date(43861), vrEqual},
      {"text with time and date", "2020-01-31 12:00", Date(43861.5), vrEqual},
      {"texts by code unit", "B", "a", vrLessThan},
      {"texts without case", "B", "a", vrGreaterThan, true},
      {"bytes", QByteArray("ab"), QByteArray("abc"), vrLessThan},
      {"bytes unsigned", QByteArray("\xff"), QByteArray("\x01"), vrGreaterThan},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 1.0, vrNotEqual},
      {"dates", Date(1), Date(2), vrLessThan},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(VarCompareValue(Case.A, Case.B, Case.CaseInsensitive), Case.Expected);
  }
  // Text that cannot be read as the other side's kind raises instead of comparing as unequal.
  EXPECT_THROW(VarCompareValue("ten", 1), EVariantTypeCastError);
  EXPECT_THROW(VarCompareValue("someday", Date(1)), EVariantTypeCastError);
  EXPECT_THROW(VarCompareValue(QByteArray("x"), 1), EVariantTypeCastError);
}

TEST(Variants, ConversionsRaiseTypeCastErrorsForWhatDoesNotConvert) {
  EXPECT_EQ(VarToStr(QVariant()), "");
  EXPECT_EQ(VarToStr(true), "True");
  EXPECT_EQ(VarToStr(0.1), "0.1");
  EXPECT_EQ(VarToStr(Money(-5)), "-0.0005");
  EXPECT_EQ(VarToStr(Money(123400)), "12.34");
  EXPECT_EQ(VarToStr(Date(43861)), "2020-01-31");
  EXPECT_EQ(VarToStr(Date(43861.25)), "2020-01-31 06:00:00");
  // Day zero leaves out the date part, just as a whole day above leaves out the time.
  EXPECT_EQ(VarToStr(Date(0.5)), "12:00:00");
  EXPECT_EQ(VarToInt(" 42 "), 42);
  // Halves round away from zero; rounding to even would give 2 and -2.
  EXPECT_EQ(VarToInt(2.5), 3);
  EXPECT_EQ(VarToInt(-2.5), -3);
  EXPECT_EQ(VarToInt(Money(25000)), 3);
  EXPECT_EQ(VarToInt64("1e3"), 1000);
  EXPECT_TRUE(VarToBool("TRUE"));
  EXPECT_FALSE(VarToBool("0"));
  EXPECT_EQ(VarToCurrency("1.25"), TCurrency::FromScaled(12500));
  EXPECT_DOUBLE_EQ(VarToDateTime("12:00").Value, 0.5);
  // Before day zero the time still counts away from zero: 1899-12-29 is day -1, and 06:00 makes it
  // -1.25, not -0.75.
  EXPECT_DOUBLE_EQ(VarToDateTime("1899-12-29 06:00").Value, -1.25);
  EXPECT_EQ(VarToGuidValue("{A866EA1B-3556-4C6C-88EC-D117AC9A533B}").ToString(),
            "{A866EA1B-3556-4C6C-88EC-D117AC9A533B}");

  const struct {
    const char *Name;
    // The call is stored rather than made here, so that its exception is raised inside the try
    // block of the loop below.
    std::function<void()> Call;
    const char *Message;
  } Failures[] = {
      {"null to integer", [] { VarToInt(QVariant()); }, "Could not convert variant of type (Null) into type (Integer)"},
      {"text to integer", [] { VarToInt("abc"); }, "Could not convert variant of type (String) into type (Integer)"},
      {"too large for 32 bits", [] { VarToInt(qint64(1) << 40); },
       "Could not convert variant of type (Int64) into type (Integer)"},
      {"too large for 64 bits", [] { VarToInt64(1e300); }, "Could not convert variant of type (Double) into type (Int64)"},
      {"text to Boolean", [] { VarToBool("maybe"); }, "Could not convert variant of type (String) into type (Boolean)"},
      {"currency out of range", [] { VarToCurrency(1e300); },
       "Could not convert variant of type (Double) into type (Currency)"},
      {"bad date", [] { VarToDateTime("2020-02-30"); }, "Could not convert variant of type (String) into type (Date)"},
      {"bad GUID", [] { VarToGuidValue("{x}"); }, "Could not convert variant of type (String) into type (GUID)"},
  };
  for (const auto &Failure : Failures) {
    SCOPED_TRACE(Failure.Name);
    try {
      Failure.Call();
      ADD_FAILURE() << "nothing raised";
    } catch (const EVariantTypeCastError &Error) {
      EXPECT_EQ(Error.Message(), QString::fromLatin1(Failure.Message));
    }
  }
}

TEST(Variants, ArithmeticAndLogicKeepTheirKinds) {
  const struct {
    const char *Name;
    // Both values are computed while the table is built, so an exception from one operation ends
    // the test before the loop runs.
    QVariant Result, Expected;
  } Cases[] = {
      {"int + int", VarAdd(2, 3), qint64(5)},
      {"overflow goes to double", VarAdd(std::numeric_limits<qint64>::max(), 1), 9223372036854775808.0},
      {"int * double", VarMul(2, 1.5), 3.0},
      {"division is real", VarDiv(7, 2), 3.5},
      {"text + text concatenates", VarAdd("a", "b"), "ab"},
      {"text + number adds", VarAdd("2", 3), qint64(5)},
      {"currency + currency", VarAdd(Money(10000), Money(5000)), Money(15000)},
      {"currency * integer", VarMul(Money(12500), 3), Money(37500)},
      {"date + days", VarAdd(Date(1), 1), Date(2)},
      {"date - date", VarSub(Date(5), Date(2)), 3.0},
      {"negation", VarNeg(Money(5)), Money(-5)},
      {"null propagates", VarAdd(QVariant(), 1), QVariant()},
      {"false AND null", VarAnd(false, QVariant()), false},
      {"true OR null", VarOr(QVariant(), true), true},
      {"true AND null", VarAnd(true, QVariant()), QVariant()},
      {"Boolean AND", VarAnd(true, false), false},
      {"bitwise AND", VarAnd(6, 3), qint64(2)},
      {"bitwise OR", VarOr(4, 1), qint64(5)},
      {"NOT Boolean", VarNot(false), true},
      {"NOT integer", VarNot(1), qint64(-2)},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The kind is checked apart from the value, so an integer 3 cannot pass where the double 3.0
    // is expected.
    EXPECT_EQ(Case.Result.metaType(), Case.Expected.metaType());
    EXPECT_TRUE(VarSameValue(Case.Result, Case.Expected)) << qPrintable(VarToStr(Case.Result));
  }
  // Text that is no number is a failed conversion; division by zero, arithmetic on bytes and NOT
  // of a fraction are invalid operations.
  EXPECT_THROW(VarAdd("two", 1), EVariantTypeCastError);
  EXPECT_THROW(VarDiv(1, 0), EVariantInvalidOpError);
  EXPECT_THROW(VarAdd(QByteArray("x"), 1), EVariantInvalidOpError);
  EXPECT_THROW(VarNot(1.5), EVariantInvalidOpError);
}

} // namespace
