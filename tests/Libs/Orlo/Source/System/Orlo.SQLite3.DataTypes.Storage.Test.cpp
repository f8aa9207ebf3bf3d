/*
 * Checks the storage options shared by the whole program and the enumerations they are made of.
 * One test changes the options through the reference that StorageOptions() returns and then resets
 * them, so later code sees the defaults again; the other reads and writes the enumerations as Qt
 * properties of a small QObject.
 */
#include "Orlo.SQLite3.DataTypes.Storage.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include <gtest/gtest.h>

namespace {

// A settings-like object with properties of the storage types, as reflection sees them.
class TStorageHolder : public QObject {
  Q_OBJECT
  Q_PROPERTY(OrloStorage::TTimeType TimeType MEMBER FTimeType)
  Q_PROPERTY(OrloStorage::TNumTimeType NumTimeType MEMBER FNumTimeType)
  Q_PROPERTY(OrloStorage::TGuidType GuidType MEMBER FGuidType)
public:
  // None of the three starts at ordinal 0, so the write of 0 further down is a real change.
  TTimeType FTimeType = ttNumeric;
  TNumTimeType FNumTimeType = ntBorland;
  TGuidType FGuidType = gtTextWithBraces;
};

TEST(StorageOptions, StartsWithTheDefaultsAndIsResetByInitialization) {
  EXPECT_EQ(StorageOptions().NumTimeType, ntJulianDay);
  EXPECT_EQ(StorageOptions().TimeType, ttText);
  EXPECT_EQ(StorageOptions().GuidType, gtBlob);
  StorageOptions().TimeType = ttNumeric;
  StorageOptions().GuidType = gtText;
  InitializeStorageOptions();
  EXPECT_EQ(StorageOptions(), TStorageOptions());
  EXPECT_EQ(sizeof(TTimeType), 1u);
}

TEST(StorageOptions, EnumerationsAreKnownToReflectionByName) {
  struct TCase {
    const char *Property;
    const char *Current;
    QStringList Names;
  };
  const TCase Cases[] = {
      {"NumTimeType",
       "ntBorland",
       {QStringLiteral("ntJulianDay"), QStringLiteral("ntUnixTimeSec"), QStringLiteral("ntUnixTimeMilliSec"),
        QStringLiteral("ntUnixTimeMicroSec"), QStringLiteral("ntBorland"), QStringLiteral("ntMicrosoftTicks")}},
      {"TimeType",
       "ttNumeric",
       {QStringLiteral("ttTextISO8601"), QStringLiteral("ttText"), QStringLiteral("ttNumeric")}},
      {"GuidType",
       "gtTextWithBraces",
       {QStringLiteral("gtBlob"), QStringLiteral("gtText"), QStringLiteral("gtTextWithBraces")}},
  };
  TStorageHolder Holder;
  const QMetaObject *Meta = Holder.metaObject();
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Property);
    // An unknown name gives index -1 and then an invalid property, which isValid catches.
    const QMetaProperty Prop = Meta->property(Meta->indexOfProperty(Case.Property));
    ASSERT_TRUE(Prop.isValid());
    ASSERT_TRUE(Prop.isEnumType());
    const QMetaEnum Enum = Prop.enumerator();
    QStringList Names;
    for (int Index = 0; Index < Enum.keyCount(); ++Index) {
      // Values must run from 0 without gaps, so ntBorland, fifth in its list, is 4.
      EXPECT_EQ(Enum.value(Index), Index) << "ordinal order";
      Names.append(QString::fromLatin1(Enum.key(Index)));
    }
    EXPECT_EQ(Names, Case.Names);
    const QVariant Value = Prop.read(&Holder);
    EXPECT_STREQ(Enum.valueToKey(Value.toInt()), Case.Current);
    // A plain integer is accepted for the enumeration, and 0 selects the first name.
    ASSERT_TRUE(Prop.write(&Holder, 0));
    EXPECT_EQ(Prop.read(&Holder).toInt(), 0);
  }
  EXPECT_EQ(Holder.FTimeType, ttTextISO8601);
}

} // namespace

#include "Orlo.SQLite3.DataTypes.Storage.Test.moc"
