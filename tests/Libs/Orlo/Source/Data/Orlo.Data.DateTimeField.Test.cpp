// The engine's date and time fields: registered classes, fixed SQL texts, values without a calendar text,
// and texts typed in.
#include "Orlo.Data.DateTimeField.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.MemDataSet.h"
#include "Orlo.System.DataConversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Whole days and the fraction of a day add up to one value. The checks are EXPECT ones because a
// function that returns a value cannot use ASSERT.
TDateTime At(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec) {
  TDateTime Date, Time;
  EXPECT_TRUE(TryEncodeDate(Year, Month, Day, Date));
  EXPECT_TRUE(TryEncodeTime(Hour, Minute, Second, MSec, Time));
  return TDateTime(Date.Value + Time.Value);
}

// Every test starts on a freshly appended, unposted record, so fields can be written at once. The
// definitions go in before Open because the fields are built from them.
class DateTimeFieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    DataSet = std::make_unique<TDLMemDataSet>();
    DataSet->FieldDefs().Add(QStringLiteral("d"), ftDate);
    DataSet->FieldDefs().Add(QStringLiteral("t"), ftTime);
    DataSet->FieldDefs().Add(QStringLiteral("dt"), ftDateTime);
    DataSet->Open();
    DataSet->Append();
  }
  TField *Field(const char *Name) { return DataSet->FieldByName(QString::fromLatin1(Name)); }

  std::unique_ptr<TDLMemDataSet> DataSet;
};

TEST_F(DateTimeFieldTest, RegisteredClassesShowTheFixedSQLTexts) {
  EXPECT_STREQ(Field("d")->metaObject()->className(), "TDLDateField");
  EXPECT_STREQ(Field("t")->metaObject()->className(), "TDLTimeField");
  EXPECT_STREQ(Field("dt")->metaObject()->className(), "TDLDateTimeField");
  EXPECT_EQ(Field("d")->DataType(), ftDate);
  EXPECT_EQ(Field("t")->DataType(), ftTime);
  // All three fields get the same moment, yet each text below shows just the part its type stands
  // for.
  for (const char *Name : {"d", "t", "dt"}) {
    Field(Name)->SetAsDateTime(At(2020, 1, 31, 10, 20, 30, 123));
    Field(Name)->SetDisplayFormat(QStringLiteral("dd.MM.yyyy")); // the fixed texts win over formats
  }
  EXPECT_EQ(Field("d")->DisplayText(), QStringLiteral("2020-01-31"));
  EXPECT_EQ(Field("t")->Text(), QStringLiteral("10:20:30.123"));
  EXPECT_EQ(Field("dt")->DisplayText(), QStringLiteral("2020-01-31 10:20:30.123"));
  Field("dt")->Clear();
  EXPECT_EQ(Field("dt")->DisplayText(), QString());
}

TEST_F(DateTimeFieldTest, ValuesWithoutACalendarTextShowEmpty) {
  // NaN has no date at all, and ten million days either way falls outside years 1 to 9999.
  for (const double Bad : {std::nan(""), 1.0e7, -1.0e7}) {
    // The bytes of the double go in directly, bypassing the text and date setters. The field
    // therefore holds a value and is not null, although its text is empty.
    DataSet->SetRawFieldData(Field("dt"), DoubleToBytes(Bad), true);
    EXPECT_FALSE(Field("dt")->IsNull());
    EXPECT_EQ(Field("dt")->DisplayText(), QString()) << Bad;
    EXPECT_EQ(Field("dt")->Text(), QString()) << Bad;
  }
}

TEST_F(DateTimeFieldTest, TextsTypedInAreReadByTheTolerantReader) {
  // Julian days begin at noon, so the half day lands on midnight.
  Field("dt")->SetAsString(QStringLiteral("2459000.5")); // a Julian day
  EXPECT_EQ(Field("dt")->Text(), QStringLiteral("2020-05-31 00:00:00.000"));
  Field("dt")->SetAsString(QStringLiteral("20200131 10:20:30"));
  EXPECT_EQ(Field("dt")->Text(), QStringLiteral("2020-01-31 10:20:30.000"));
  Field("d")->SetAsString(QStringLiteral("2020-02-29"));
  EXPECT_EQ(Field("d")->Text(), QStringLiteral("2020-02-29"));
  // An empty text clears the field to null.
  Field("dt")->SetAsString(QString());
  EXPECT_TRUE(Field("dt")->IsNull());
  // An unreadable text is day 0, not an error.
  Field("dt")->SetAsString(QStringLiteral("soon"));
  EXPECT_EQ(Field("dt")->AsDateTime().Value, 0.0);
}

} // namespace
