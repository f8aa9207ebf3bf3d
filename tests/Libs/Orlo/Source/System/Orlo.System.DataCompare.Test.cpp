/*
 * Runs the comparison functions for scalars, byte arrays and raw memory over named cases and pins
 * their exact results. Scalar rows store a result computed while the table is built; byte-array
 * rows store the inputs, and the loop makes the call. The row name goes to SCOPED_TRACE, so a
 * failure tells which row it came from.
 */
#include "Orlo.System.DataCompare.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DataCompare, ComparesScalarsThreeWays) {
  const double NaN = std::nan("");
  struct TCase {
    const char *Name;
    int Actual;
    int Expected;
  };
  // The extremes rule out shortcuts: the smallest qint32 minus the largest wraps to 1, yet -1 is
  // expected. A NaN on either side gives -1, even against itself, so swapping the operands does
  // not flip the sign.
  const TCase Cases[] = {
      {"CardinalLess", CompareCardinal(1, 0xFFFFFFFFu), -1},
      {"CardinalEqual", CompareCardinal(7, 7), 0},
      {"CardinalGreater", CompareCardinal(0x80000000u, 1), 1},
      {"BooleanLess", CompareBoolean(false, true), -1},
      {"BooleanEqual", CompareBoolean(true, true), 0},
      {"BooleanGreater", CompareBoolean(true, false), 1},
      {"IntegerLess", CompareInteger(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()), -1},
      {"IntegerEqual", CompareInteger(-5, -5), 0},
      {"IntegerGreater", CompareInteger(3, -3), 1},
      {"Int64Less", CompareInt64(std::numeric_limits<qint64>::min(), 0), -1},
      {"Int64Greater", CompareInt64(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()), 1},
      {"CurrencyLess", CompareCurrency(TCurrency::FromScaled(1), TCurrency::FromScaled(2)), -1},
      {"CurrencyEqual", CompareCurrency(TCurrency::FromDouble(2.5), TCurrency::FromScaled(25000)), 0},
      {"DoubleLess", CompareDouble(-0.5, 0.25), -1},
      {"DoubleEqualZeros", CompareDouble(0.0, -0.0), 0},
      {"DoubleGreater", CompareDouble(1e300, -1e300), 1},
      {"DoubleNaNLeft", CompareDouble(NaN, 1.0), -1},
      {"DoubleNaNRight", CompareDouble(1.0, NaN), -1},
      {"DoubleNaNBoth", CompareDouble(NaN, NaN), -1},
      {"DateTimeLess", CompareDateTime(TDateTime(45000.0), TDateTime(45000.5)), -1},
      {"DateTimeEqual", CompareDateTime(TDateTime(1.25), TDateTime(1.25)), 0},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Case.Actual, Case.Expected);
  }
}

TEST(DataCompare, ComparesByteArraysWithEmptyArraysLast) {
  struct TCase {
    const char *Name;
    QByteArray A;
    QByteArray B;
    int Expected;
  };
  // The result is a difference, not just a sign: 0x01 against 0x03 gives -2, and after an equal
  // prefix the lengths are subtracted, 1 - 3 = -2. An empty array is the exception: it sorts after
  // a filled one, hence 1 where the lengths would give -1.
  const TCase Cases[] = {
      {"BothNull", QByteArray(), QByteArray(), 0},
      {"NullAndEmpty", QByteArray(), QByteArray(""), 0},
      {"EmptyBeforeZero", QByteArray(), Bytes({0x00}), 1},
      {"ZeroBeforeEmpty", Bytes({0x00}), QByteArray(), -1},
      {"LongerPrefix", Bytes({0x01, 0x02}), Bytes({0x01}), 1},
      {"ShorterPrefix", Bytes({0x01}), Bytes({0x01, 0x02, 0x03}), -2},
      {"ByteDifference", Bytes({0x01}), Bytes({0x03}), -2},
      {"UnsignedBytes", Bytes({0xFF}), Bytes({0x01, 0x00}), 0xFE},
      {"Equal", Bytes({0x10, 0x20}), Bytes({0x10, 0x20}), 0},
      {"FirstDifferenceDecides", Bytes({0x05, 0x00, 0x09}), Bytes({0x05, 0x01}), -1},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(CompareBytes(Case.A, Case.B), Case.Expected);
  }
}

TEST(DataCompare, ComparesMemoryAsUnsignedBytes) {
  const unsigned char A[] = {1, 2, 0x80, 4};
  const unsigned char B[] = {1, 2, 0x7F, 9};
  // The third byte decides, 0x80 over 0x7F; read as signed chars they would be -128 and 127 and
  // the order would turn round.
  EXPECT_EQ(CompareMemory(A, B, 4), 1);
  EXPECT_EQ(CompareMemory(B, A, 4), -1);
  EXPECT_EQ(CompareMemory(A, B, 2), 0);
  EXPECT_EQ(CompareMemory(nullptr, nullptr, 0), 0) << "nothing is read for Size 0";
  EXPECT_EQ(CompareMemory(nullptr, A, -3), 0);
}

} // namespace
