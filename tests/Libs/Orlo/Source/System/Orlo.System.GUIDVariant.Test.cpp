/*
 * Checks GUIDs held in a QVariant: text is cast to a GUID and back, unfit sources and targets are
 * refused, and two variants are compared. VarAsGUID leads in from text, VarGUIDCastTo leads out,
 * and VarGUIDCompare yields -1, 0 or 1. The tests share two constant GUIDs that differ in one byte
 * and do not depend on each other's order.
 */
#include "Orlo.System.GUIDVariant.h"

#include "Platform.SysUtils.h"
#include "Platform.Variants.h"

#include <gtest/gtest.h>

namespace {

const TGUID One = TGUID::FromLiteral("{00000001-0000-0000-0000-000000000000}");
const TGUID Two = TGUID::FromLiteral("{00000002-0000-0000-0000-000000000000}");

TEST(GUIDVariant, CastsTextToGUIDAndBack) {
  const QVariant Guid = VarAsGUID(QStringLiteral("{a866ea1b-3556-4c6c-88ec-d117ac9a533b}"));
  ASSERT_TRUE(VarIsGUID(Guid));
  EXPECT_EQ(VarGUIDCastTo(Guid, QMetaType::fromType<QString>()).toString(),
            QStringLiteral("{A866EA1B-3556-4C6C-88EC-D117AC9A533B}"));
  EXPECT_EQ(Guid.toString(), QStringLiteral("{A866EA1B-3556-4C6C-88EC-D117AC9A533B}")) << "Qt's own conversion";
  EXPECT_EQ(VarToGUID(VarGUIDCastTo(Guid, QMetaType::fromType<QString>())), Guid.value<TGUID>());
  EXPECT_EQ(VarAsGUID(Guid), Guid) << "a GUID variant is copied";

  QVariant Text(QStringLiteral("{00000002-0000-0000-0000-000000000000}"));
  // Qt's own conversion works on the variant in place. For text without braces it returns false,
  // where VarAsGUID raises an exception.
  ASSERT_TRUE(Text.convert(VarGUID()));
  EXPECT_EQ(Text.value<TGUID>(), Two);
  QVariant Bad(QStringLiteral("00000002-0000-0000-0000-000000000000"));
  EXPECT_FALSE(Bad.convert(VarGUID()));
}

TEST(GUIDVariant, RejectsTextThatIsNotAGUIDWithTheConversionError) {
  struct TCase {
    const char *Name;
    QVariant Source;
    QString Message;
  };
  const TCase Cases[] = {
      {"NoBraces", QStringLiteral("A866EA1B-3556-4C6C-88EC-D117AC9A533B"),
       QStringLiteral("'A866EA1B-3556-4C6C-88EC-D117AC9A533B' is not a valid GUID value")},
      {"BadDigit", QStringLiteral("{G866EA1B-3556-4C6C-88EC-D117AC9A533B}"),
       QStringLiteral("'{G866EA1B-3556-4C6C-88EC-D117AC9A533B}' is not a valid GUID value")},
      {"Blanks", QStringLiteral(" {A866EA1B-3556-4C6C-88EC-D117AC9A533B}"),
       QStringLiteral("' {A866EA1B-3556-4C6C-88EC-D117AC9A533B}' is not a valid GUID value")},
      {"Number", QVariant(42), QStringLiteral("'42' is not a valid GUID value")},
      {"Null", QVariant(), QStringLiteral("'' is not a valid GUID value")},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    try {
      VarAsGUID(Case.Source);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError &E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
  // A string list raises the type cast error. A number or a null variant fails on its text
  // instead: 42 is quoted as '42' and null as ''.
  EXPECT_THROW(VarAsGUID(QVariant::fromValue(QStringList())), EVariantTypeCastError);
}

TEST(GUIDVariant, CastsOnlyToTextAndGUID) {
  const QVariant Guid = VarGUIDCreate(One);
  try {
    VarGUIDCastTo(Guid, QMetaType::fromType<int>());
    FAIL() << "no exception";
  } catch (const EVariantTypeCastError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Could not convert variant of type (GUID) into type (int)"));
  }
  // The source has to hold a GUID already: text is refused here even though the target, QString,
  // is an allowed one.
  EXPECT_THROW(VarGUIDCastTo(QVariant(QStringLiteral("x")), QMetaType::fromType<QString>()), EVariantTypeCastError);
  EXPECT_EQ(VarGUIDCastTo(Guid, VarGUID()), Guid);
}

TEST(GUIDVariant, ComparesTheBytesInMemoryOrder) {
  struct TCase {
    const char *Name;
    TGUID Left;
    TGUID Right;
    int Expected;
  };
  // Two rows tell byte order from number order. 0x00000100 lies in memory as 00 01 00 00 and One
  // as 01 00 00 00, so the larger number compares as less. 0x80 against 0x7F gives 1 as unsigned
  // bytes; as signed ones, -128 against 127 would give -1.
  const TCase Cases[] = {
      {"FirstGroupLess", One, Two, -1},
      {"Equal", Two, Two, 0},
      {"FirstGroupGreater", Two, One, 1},
      // The first group is little-endian in memory: its lowest byte is compared first.
      {"LowByteFirst", TGUID::FromLiteral("{00000100-0000-0000-0000-000000000000}"), One, -1},
      {"LastByte", TGUID::FromLiteral("{00000000-0000-0000-0000-0000000000FF}"),
       TGUID::FromLiteral("{00000000-0000-0000-0000-000000000001}"), 1},
      {"UnsignedBytes", TGUID::FromLiteral("{00000000-0000-0000-8000-000000000000}"),
       TGUID::FromLiteral("{00000000-0000-0000-7F00-000000000000}"), 1},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(VarGUIDCompare(VarGUIDCreate(Case.Left), VarGUIDCreate(Case.Right)), Case.Expected);
    const QPartialOrdering Order = QVariant::compare(VarGUIDCreate(Case.Left), VarGUIDCreate(Case.Right));
    EXPECT_EQ(Order == QPartialOrdering::Less ? -1 : (Order == QPartialOrdering::Greater ? 1 : 0), Case.Expected)
        << "QVariant::compare agrees";
  }
  // Text that spells the same GUID as the left side is still refused, because comparing does no
  // cast. A null variant is refused too.
  for (const QVariant &Other : {QVariant(QStringLiteral("{00000001-0000-0000-0000-000000000000}")), QVariant()}) {
    try {
      VarGUIDCompare(VarGUIDCreate(One), Other);
      ADD_FAILURE() << "no exception";
    } catch (const EVariantInvalidOpError &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Invalid variant operation"));
    }
  }
}

} // namespace
