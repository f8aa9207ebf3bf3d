/*
 * Checks that the platform value types keep their text, byte and numeric forms, and that interface
 * casts fail as callers expect. GUIDs go through literal, text and byte forms and back, and
 * currency through scaling by 10000 and rounding. Two small interfaces and a class that implements
 * just the first drive the cast tests. The tests share no mutable state.
 */
#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"
#include "Platform.Types.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PlatformGUID, WritesAndReadsTheRegistryForm) {
  constexpr TGUID Guid = TGUID::FromLiteral("{a866ea1b-3556-4c6c-88ec-d117ac9a533b}");
  static_assert(Guid.D1 == 0xA866EA1Bu && Guid.D2 == 0x3556 && Guid.D3 == 0x4C6C && Guid.D4[0] == 0x88 &&
                Guid.D4[7] == 0x3B);
  EXPECT_EQ(Guid.ToString(), QStringLiteral("{A866EA1B-3556-4C6C-88EC-D117AC9A533B}"));
  EXPECT_EQ(TGUID::Parse(Guid.ToString()), Guid);
  EXPECT_EQ(TGUID().ToString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
  // An all-zero GUID is a parsed value, not a failure; TryParse reports failure with an empty
  // optional.
  EXPECT_EQ(TGUID::TryParse(u"{00000000-0000-0000-0000-000000000000}"), TGUID());
  EXPECT_TRUE(TGUID().IsEmpty());
  EXPECT_FALSE(Guid.IsEmpty());

  // Each text breaks the form in one way: empty, no braces, a last group of 11 or 13 digits, a
  // plus for a hyphen, a non-hex Z, round brackets.
  for (const char16_t *Bad : {u"", u"A866EA1B-3556-4C6C-88EC-D117AC9A533B", u"{A866EA1B-3556-4C6C-88EC-D117AC9A533}",
                              u"{A866EA1B-3556-4C6C-88EC-D117AC9A533BB}", u"{A866EA1B+3556-4C6C-88EC-D117AC9A533B}",
                              u"{Z866EA1B-3556-4C6C-88EC-D117AC9A533B}", u"(A866EA1B-3556-4C6C-88EC-D117AC9A533B)"}) {
    SCOPED_TRACE(QString::fromUtf16(Bad).toStdString());
    EXPECT_FALSE(TGUID::TryParse(QString::fromUtf16(Bad)).has_value());
  }
  try {
    TGUID::Parse(u"{nope}");
    FAIL() << "no exception";
  } catch (const EConvertError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("'{nope}' is not a valid GUID value"));
  }
  EXPECT_NE(TGUID::Create(), TGUID::Create());
}

TEST(PlatformGUID, OrdersByTheBytesInMemoryOrder) {
  const TGUID Guid = TGUID::FromLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // The first three groups go low byte first, so 00112233 becomes 33 22 11 00, while the last
  // eight bytes keep their written order.
  const std::array<quint8, 16> Expected = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(Guid.ToBytes(), Expected);
  EXPECT_EQ(TGUID::FromBytes(Expected), Guid);

  // As a number 0x100 is above 1, but its bytes start 00 01 against 01 00, so it sorts first.
  const TGUID Low = TGUID::FromLiteral("{00000100-0000-0000-0000-000000000000}");
  const TGUID High = TGUID::FromLiteral("{00000001-0000-0000-0000-000000000000}");
  EXPECT_LT(Low, High) << "the lowest byte of the first group is compared first";
  EXPECT_GT(TGUID::FromLiteral("{00000000-0000-0000-0000-000000000080}"),
            TGUID::FromLiteral("{00000000-0000-0000-0000-00000000007F}"));
  EXPECT_EQ(Guid <=> Guid, std::strong_ordering::equal);
  EXPECT_EQ(QVariant::fromValue(Guid), QVariant::fromValue(TGUID::FromBytes(Expected)));
}

TEST(PlatformCurrency, ScalesAndRoundsToFourDecimals) {
  EXPECT_EQ(TCurrency::FromDouble(1.5).Value, 15000);
  // -1.23456 scales to -12345.6 and rounds to -12346; cutting off the fraction would give -12345.
  EXPECT_EQ(TCurrency::FromDouble(-1.23456).Value, -12346);
  EXPECT_EQ(TCurrency::FromDouble(123.45678).Value, 1234568);
  EXPECT_DOUBLE_EQ(TCurrency::FromScaled(-12345).ToDouble(), -1.2345);
  // Scaled by 10000, 1e20 becomes 1e24, beyond the roughly 9.2e18 a signed 64-bit integer holds;
  // NaN has no scaled value at all.
  for (double Bad : {std::nan(""), 1e20, -1e20, static_cast<double>(INFINITY)}) {
    try {
      TCurrency::FromDouble(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Invalid currency value"));
    }
  }
  EXPECT_LT(TCurrency::FromScaled(-1), TCurrency());
  EXPECT_LT(TDateTime(1.0), TDateTime(1.5));
}

// The protected, non-virtual destructor keeps callers from deleting through this interface; the
// shared pointer to the whole object owns it.
class IFirst {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{11111111-0000-0000-0000-000000000001}");
  virtual int First() const = 0;

protected:
  ~IFirst() = default;
};

class ISecond {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{11111111-0000-0000-0000-000000000002}");

protected:
  ~ISecond() = default;
};

class TOnlyFirst : public IInterface, public IFirst {
public:
  int First() const override { return 1; }
};

TEST(PlatformInterfaces, CheckedCastRaisesForAMissingInterface) {
  static_assert(InterfaceWithId<IFirst> && !InterfaceWithId<TOnlyFirst *>);
  const std::shared_ptr<IInterface> Object = std::make_shared<TOnlyFirst>();
  EXPECT_EQ(IntfCast<IFirst>(Object)->First(), 1);
  // A null object casts to null without an exception, and Supports answers a missing interface
  // with null where IntfCast raises.
  EXPECT_EQ(IntfCast<IFirst>(nullptr), nullptr);
  EXPECT_EQ(Supports<ISecond>(Object), nullptr);
  try {
    IntfCast<ISecond>(Object);
    FAIL() << "no exception";
  } catch (const EIntfCastError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Interface not supported"));
    EXPECT_EQ(E.ClassName(), QStringLiteral("EIntfCastError"));
  }
  EXPECT_EQ(EInvalidCast().Message(), QStringLiteral("Invalid class typecast"));
}

} // namespace
