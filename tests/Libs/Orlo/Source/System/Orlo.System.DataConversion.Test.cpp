/*
 * Pins the byte layout that the conversion functions produce, then checks that the reverse
 * functions restore the values and how they treat arrays of the wrong size. The layout is
 * little-endian, so the expected bytes are written out by hand instead of being taken from the
 * functions under test. A change on both sides at once would pass the round trips but fail the
 * layout table.
 */
#include "Orlo.System.DataConversion.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DataConversion, LaysOutValuesAsInMemory) {
  struct TCase {
    const char *Name;
    QByteArray Actual;
    QByteArray Expected;
  };
  const TGUID Guid = TGUID::FromLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // Currency is stored as a 64-bit count of ten-thousandths: 1.5 becomes 15000, or 0x3A98, hence
  // 98 3A first. In the GUID the first three groups are byte-swapped, while the last eight bytes
  // keep the order of the text. Strings are UTF-16 without a mark or a terminator.
  const TCase Cases[] = {
      {"BooleanTrue", BooleanToBytes(true), Bytes({1})},
      {"BooleanFalse", BooleanToBytes(false), Bytes({0})},
      {"Integer", IntegerToBytes(0x12345678), Bytes({0x78, 0x56, 0x34, 0x12})},
      {"NegativeInteger", IntegerToBytes(-2), Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {"Int64", Int64ToBytes(0x0102030405060708LL), Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {"Currency", CurrencyToBytes(TCurrency::FromDouble(1.5)), Bytes({0x98, 0x3A, 0, 0, 0, 0, 0, 0})},
      {"Double", DoubleToBytes(1.0), Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {"DateTime", DateTimeToBytes(TDateTime(2.0)), Bytes({0, 0, 0, 0, 0, 0, 0, 0x40})},
      {"GUID", GUIDToBytes(Guid),
       Bytes({0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF})},
      {"String", StringToBytes(QStringLiteral("A\u00e9")), Bytes({0x41, 0, 0xE9, 0})},
      {"WideString", WideStringToBytes(QStringLiteral("A\u20ac")), Bytes({0x41, 0, 0xAC, 0x20})},
      {"PWideChar", PWideCharToBytes(u"Hi"), Bytes({'H', 0, 'i', 0})},
      {"AnsiString", AnsiStringToBytes(QByteArray("ab\xff")), Bytes({'a', 'b', 0xFF})},
      {"EmptyString", StringToBytes(QString()), QByteArray()},
      {"NullPWideChar", PWideCharToBytes(nullptr), QByteArray()},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Comparing hex text makes a failing row print readable bytes.
    EXPECT_EQ(Case.Actual.toHex(' '), Case.Expected.toHex(' '));
  }
}

TEST(DataConversion, RoundTripsEveryKind) {
  for (qint32 Value : {0, 1, -1, 0x1234, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()})
    EXPECT_EQ(BytesToInteger(IntegerToBytes(Value)), Value);
  for (qint64 Value : {qint64(0), qint64(-1), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()})
    EXPECT_EQ(BytesToInt64(Int64ToBytes(Value)), Value);
  for (double Value : {0.0, -0.5, 1e300, std::numeric_limits<double>::denorm_min(), 45000.75})
    EXPECT_EQ(BytesToDouble(DoubleToBytes(Value)), Value);
  // NaN is unequal to itself, so it cannot join the loop above, which compares with EXPECT_EQ.
  EXPECT_TRUE(std::isnan(BytesToDouble(DoubleToBytes(std::nan("")))));
  EXPECT_EQ(BytesToDateTime(DateTimeToBytes(TDateTime(45000.25))), TDateTime(45000.25));
  EXPECT_EQ(BytesToCurrency(CurrencyToBytes(TCurrency::FromScaled(-123456789))), TCurrency::FromScaled(-123456789));
  EXPECT_TRUE(BytesToBoolean(BooleanToBytes(true)));
  EXPECT_FALSE(BytesToBoolean(BooleanToBytes(false)));
  const TGUID Guid = TGUID::Create();
  EXPECT_EQ(BytesToGUID(GUIDToBytes(Guid)), Guid);
  // The last character lies outside the 16-bit range and takes a surrogate pair, which has to
  // survive as two units.
  const QString Text = QStringLiteral("Z\u00fcrich \U0001F600");
  EXPECT_EQ(BytesToString(StringToBytes(Text)), Text);
  // The explicit length keeps the embedded zero; without it the literal would end after the x.
  EXPECT_EQ(BytesToAnsiString(AnsiStringToBytes(QByteArray("x\0y", 3))), QByteArray("x\0y", 3));
}

// Integers accept short arrays and fill the missing high bytes with 0, but an array that is too
// long gives 0 instead of being cut. Double, date, currency and GUID need their exact size. A
// Boolean needs exactly one byte, and any nonzero value, such as 2, is true.
TEST(DataConversion, ReadsShortAndWrongSizedArraysByTheRules) {
  EXPECT_EQ(BytesToInteger(Bytes({0x34, 0x12})), 0x1234);
  EXPECT_EQ(BytesToInteger(Bytes({0xFF})), 0xFF) << "high bytes are 0, no sign extension";
  EXPECT_EQ(BytesToInteger(Bytes({1, 2, 3, 4, 5})), 0);
  EXPECT_EQ(BytesToInteger(QByteArray()), 0);
  EXPECT_EQ(BytesToInt64(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), 0xFFFFFFFFFFLL);
  EXPECT_EQ(BytesToInt64(Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9})), 0);
  // Filled up with a zero byte, these seven bytes would make a tiny nonzero double, so 0.0 proves
  // that the short array is refused.
  EXPECT_EQ(BytesToDouble(Bytes({0, 0, 0, 0, 0, 0, 0xF0})), 0.0);
  EXPECT_EQ(BytesToDateTime(Bytes({1})), TDateTime(0.0));
  EXPECT_EQ(BytesToCurrency(Bytes({1, 2, 3, 4})), TCurrency());
  EXPECT_TRUE(BytesToGUID(QByteArray(15, '\x7f')).IsEmpty());
  EXPECT_TRUE(BytesToGUID(QByteArray(17, '\x7f')).IsEmpty());
  EXPECT_TRUE(BytesToBoolean(Bytes({2})));
  EXPECT_FALSE(BytesToBoolean(Bytes({1, 1})));
  EXPECT_FALSE(BytesToBoolean(QByteArray()));

  // An odd count: the last character's low byte is the last byte, its high byte 0.
  const QString Odd = BytesToString(Bytes({0x41, 0x00, 0x42}));
  // Three bytes make two characters. The size is asserted because the lines below index both.
  ASSERT_EQ(Odd.size(), 2);
  EXPECT_EQ(Odd.at(0), QLatin1Char('A'));
  EXPECT_EQ(Odd.at(1).unicode(), 0x0042);
  EXPECT_TRUE(BytesToString(QByteArray()).isEmpty());
}

} // namespace
