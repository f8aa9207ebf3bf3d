// Reading and writing stored dates and times: numbers of every kind, the tolerant text reader and the ISO
// 8601 parser with zones.
#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DataTypes.Storage.h"

#include "Platform.SysUtils.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <ostream>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &Text, std::ostream *Out) { *Out << '"' << Text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

/// Runs the test in the time zone Zone (a zone name or a POSIX rule), then restores the process's zone.
class TZoneScope {
public:
  // FEnv is initialised before the body runs, so TZ already holds Zone when tzset makes the C
  // library read it again.
  explicit TZoneScope(const char *Zone) : FEnv("TZ", QByteArray(Zone)) { tzset(); }
  ~TZoneScope() { tzset(); }

private:
  TestSupport::TScopedEnv FEnv;
};

// Joins date and time into one day number. Before day 0 the fraction still counts forward from
// midnight, so the time is subtracted: 1899-12-29 06:00 is day -1 with 0.25, which gives -1.25.
// EXPECT is used because the fatal ASSERT macros need a function returning void.
TDateTime At(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0, int MSec = 0) {
  TDateTime Date, Time;
  EXPECT_TRUE(TryEncodeDate(Year, Month, Day, Date));
  EXPECT_TRUE(TryEncodeTime(Hour, Minute, Second, MSec, Time));
  return TDateTime(Date.Value < 0 ? Date.Value - Time.Value : Date.Value + Time.Value);
}

// Value 0.0 is what the text reader gives for unreadable input. Showing it as "0" keeps it apart
// from real dates in the tables; otherwise it would read as 1899-12-30 00:00:00.000.
QString Text(TDateTime Value) { return Value.Value == 0.0 ? QStringLiteral("0") : DateTimeToSQLText(Value); }

// Computes expected values through Qt's own calendar, so they do not depend on the functions under
// test.
qint64 UtcMSecs(int Year, int Month, int Day, int Hour, int Minute, int Second = 0, int MSec = 0) {
  return QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute, Second, MSec), QTimeZone::utc()).toMSecsSinceEpoch();
}

TEST(DateTimeNumbers, ReadEveryNumericKindKeepingSubSecondParts) {
  struct TCase {
    double Value;
    TNumTimeType Kind;
    const char *Expected;
  };
  // Julian days begin at noon, which is why 2459000.5 is a midnight. Day number 25569 is
  // 1970-01-01, so 25569.5 is noon of that day. Negative Unix times count back from the epoch:
  // -1500 ms is 1.5 seconds before midnight, 23:59:58.500 of the day before.
  const TCase Cases[] = {
      {2459000.5, ntJulianDay, "2020-05-31 00:00:00.000"},
      {1.5, ntUnixTimeSec, "1970-01-01 00:00:02.000"}, // whole seconds, ties to even
      {2.5, ntUnixTimeSec, "1970-01-01 00:00:02.000"},
      {1580466030.0, ntUnixTimeSec, "2020-01-31 10:20:30.000"},
      {1600.0, ntUnixTimeMilliSec, "1970-01-01 00:00:01.600"},
      {1580466030123.0, ntUnixTimeMilliSec, "2020-01-31 10:20:30.123"},
      {1600000.0, ntUnixTimeMicroSec, "1970-01-01 00:00:01.600"},
      {-1500.0, ntUnixTimeMilliSec, "1969-12-31 23:59:58.500"},
      {25569.5, ntBorland, "1970-01-01 12:00:00.000"},
      {621355968000000000.0, ntMicrosoftTicks, "1970-01-01 00:00:00.000"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(Text(NumberToDateTime(C.Value, C.Kind)), QString::fromLatin1(C.Expected)) << C.Value << " " << C.Kind;

  struct TIntCase {
    qint64 Value;
    TNumTimeType Kind;
    const char *Expected;
  };
  // A whole Julian day lands on noon. Microseconds are cut to what a millisecond can hold, so
  // ...123456 shows .123. Tick 0 is the first day of year 1, and one second is 10,000,000 ticks.
  const TIntCase IntCases[] = {
      {2459000, ntJulianDay, "2020-05-30 12:00:00.000"},
      {1580466030, ntUnixTimeSec, "2020-01-31 10:20:30.000"},
      {1500, ntUnixTimeMilliSec, "1970-01-01 00:00:01.500"},
      {-1500, ntUnixTimeMilliSec, "1969-12-31 23:59:58.500"},
      {1580466030123456, ntUnixTimeMicroSec, "2020-01-31 10:20:30.123"},
      {25569, ntBorland, "1970-01-01 00:00:00.000"},
      {0, ntMicrosoftTicks, "0001-01-01 00:00:00.000"},
      {621355968000000000, ntMicrosoftTicks, "1970-01-01 00:00:00.000"},
  };
  for (const TIntCase &C : IntCases)
    EXPECT_EQ(Text(Int64ToDateTime(C.Value, C.Kind)), QString::fromLatin1(C.Expected)) << C.Value << " " << C.Kind;

  // 2415018.5 is the distance between the two day counts, so this Julian day is day number 0.
  EXPECT_DOUBLE_EQ(JulianDayToDateTime(2415018.5).Value, 0.0);
  // The lowest qint64 must still convert without an exception, to a date before day 0.
  EXPECT_EQ(MicrosoftTicksToDateTime(std::numeric_limits<qint64>::min()).Value < 0, true);
  // NaN and numbers beyond qint64 must be refused before any cast, because converting such a
  // double to an integer is undefined in C++.
  EXPECT_THROW(NumberToDateTime(std::nan(""), ntJulianDay), EConvertError);
  EXPECT_THROW(NumberToDateTime(1e300, ntMicrosoftTicks), EConvertError);
}

TEST(DateTimeNumbers, WritesUnixTimeRoundedToItsUnit) {
  // 1.6 seconds after the epoch: rounding gives 2 in whole seconds, where truncation would give 1,
  // while the finer units keep the 600 ms.
  const TDateTime Value = At(1970, 1, 1, 0, 0, 1, 600);
  EXPECT_EQ(DateTimeToUnixTime(Value, ntUnixTimeSec), 2);
  EXPECT_EQ(DateTimeToUnixTime(Value, ntUnixTimeMilliSec), 1600);
  EXPECT_EQ(DateTimeToUnixTime(Value, ntUnixTimeMicroSec), 1600000);
  const TDateTime Late = At(2020, 1, 31, 10, 20, 30, 123);
  EXPECT_EQ(DateTimeToUnixTime(Late, ntUnixTimeSec), 1580466030);
  EXPECT_EQ(DateTimeToUnixTime(Late, ntUnixTimeMilliSec), 1580466030123);
  EXPECT_EQ(DateTimeToUnixTime(Late, ntUnixTimeMicroSec), 1580466030123000);
  EXPECT_EQ(DateTimeToUnixTime(At(1969, 12, 31, 23, 59, 58, 500), ntUnixTimeMilliSec), -1500);
  // What is written reads back the same, to the millisecond.
  EXPECT_EQ(Text(Int64ToDateTime(DateTimeToUnixTime(Late, ntUnixTimeMilliSec), ntUnixTimeMilliSec)), Text(Late));
  // Day 25569 lies 719162 days after 0001-01-01, and each day has 864,000,000,000 ticks.
  EXPECT_EQ(DateTimeToMicrosoftTicks(TDateTime(25569)), 621355968000000000);
  EXPECT_EQ(DateTimeToMicrosoftTicks(At(1, 1, 1)), 0);
  EXPECT_THROW(DateTimeToUnixTime(TDateTime(std::nan("")), ntUnixTimeSec), EConvertError);
  EXPECT_THROW(DateTimeToUnixTime(TDateTime(1e300), ntUnixTimeMicroSec), EConvertError);
}

TEST(DateTimeText, ReadsEveryStoredFormInUtc) {
  const TZoneScope Zone("UTC");
  struct TCase {
    const char *Text;
    TNumTimeType Kind;
    const char *Expected;
  };
  // Unreadable text gives the zero date, not an exception. Text that is a plain number is read by
  // Kind, so "20200131" is 20200131 seconds, or 233 days and 19:08:51 after the epoch; only with a
  // time behind it does it become a date. A time alone falls on day 0, 1899-12-30. The digits
  // after a comma are a fraction of a second even when the seconds are left out, so "10:20,5" is
  // 10:20:00.500.
  const TCase Cases[] = {
      {"20200131 10:20:30", ntJulianDay, "2020-01-31 10:20:30.000"},
      {"20200131", ntUnixTimeSec, "1970-08-22 19:08:51.000"}, // a number, read by the kind
      {"2020-01-31 10:20:30.123", ntJulianDay, "2020-01-31 10:20:30.123"},
      {"  2020-01-31  ", ntJulianDay, "2020-01-31 00:00:00.000"},
      {"2020-01-31 10:20", ntJulianDay, "2020-01-31 10:20:00.000"},
      {"2020-01-31 10:20:30.5", ntJulianDay, "2020-01-31 10:20:30.500"},
      {"2020-01-31 10:20:30123", ntJulianDay, "2020-01-31 10:20:30.123"}, // compact seconds
      {"10:20", ntJulianDay, "1899-12-30 10:20:00.000"},
      {"2020-01-31 1:20", ntJulianDay, "0"},
      {"2020-01-31T10:20:30+02:00", ntJulianDay, "2020-01-31 08:20:30.000"},
      {"2020-01-31T10:20:30Z", ntJulianDay, "2020-01-31 10:20:30.000"},
      {"2020-W01-3T00:00", ntJulianDay, "2020-01-01 00:00:00.000"},
      {"2020-13-01", ntJulianDay, "0"},
      {"2020-02-30", ntJulianDay, "0"},
      {"2021-02-29", ntJulianDay, "0"},
      {"2020-02-29", ntJulianDay, "2020-02-29 00:00:00.000"},
      {"2020-01-31T24:00", ntJulianDay, "0"},
      {"2020-01-31T10:20,5", ntJulianDay, "2020-01-31 10:20:00.500"},
      {"2459000.5", ntJulianDay, "2020-05-31 00:00:00.000"},
      {"1600", ntUnixTimeMilliSec, "1970-01-01 00:00:01.600"},
      {"", ntJulianDay, "0"},
      {"   ", ntJulianDay, "0"},
      {"yesterday", ntJulianDay, "0"},
      {"2020-1-31", ntJulianDay, "0"},
      {"nan", ntJulianDay, "0"},
      {"1e300", ntMicrosoftTicks, "0"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(Text(TextToDateTime(QString::fromUtf8(C.Text), C.Kind)), QString::fromLatin1(C.Expected)) << C.Text;
}

TEST(DateTimeText, ParsesIso8601FormsAndRefusesMixedOrInvalidOnes) {
  const TZoneScope Zone("UTC");
  struct TCase {
    const char *Text;
    qint64 Expected; // -1: refused
  };
  // Day 034 is 31 days of January plus 3, so February 3. Week 1 of 2020 starts on Monday, December
  // 30, 2019, which makes its day 5 January 3. Date and time must both use separators or both omit
  // them, and a zone is accepted only together with a date. A time alone belongs to 1970-01-01
  // here, unlike in the text reader. A fraction that rounds up to 1000 ms is refused, not carried
  // into the next second, and full-width digits do not count as digits.
  const TCase Cases[] = {
      {"2020", UtcMSecs(2020, 1, 1, 0, 0)},
      {"2020-02", UtcMSecs(2020, 2, 1, 0, 0)},
      {"2020-02-03", UtcMSecs(2020, 2, 3, 0, 0)},
      {"20200203", UtcMSecs(2020, 2, 3, 0, 0)},
      {"2020-034", UtcMSecs(2020, 2, 3, 0, 0)},
      {"2020034", UtcMSecs(2020, 2, 3, 0, 0)},
      {"2020-W01-5", UtcMSecs(2020, 1, 3, 0, 0)},
      {"2020W015", UtcMSecs(2020, 1, 3, 0, 0)},
      {"2021-W01-1", UtcMSecs(2021, 1, 4, 0, 0)},
      {"20200131T102030", UtcMSecs(2020, 1, 31, 10, 20, 30)},
      {"20200131t1020", UtcMSecs(2020, 1, 31, 10, 20)},
      {"2020-01-31 10:20:30", UtcMSecs(2020, 1, 31, 10, 20, 30)},
      {"2020-01-31T10:20:30.1234", UtcMSecs(2020, 1, 31, 10, 20, 30, 123)},
      {"2020-01-31T10:20:30.9996", -1}, // rounds to 1000 ms
      {"2020-01-31T10:20:30.05", UtcMSecs(2020, 1, 31, 10, 20, 30, 50)},
      {"2020-01-31T10:20:30+0530", UtcMSecs(2020, 1, 31, 4, 50, 30)},
      {"2020-01-31T10:20:30-01:00", UtcMSecs(2020, 1, 31, 11, 20, 30)},
      {"2020-01-31T10:20:30+02", UtcMSecs(2020, 1, 31, 8, 20, 30)},
      {"2020-01-31T10:20:30z", UtcMSecs(2020, 1, 31, 10, 20, 30)},
      {"T10:20", UtcMSecs(1970, 1, 1, 10, 20)},
      {"10:20:30", UtcMSecs(1970, 1, 1, 10, 20, 30)},
      {"2020-01-31T102030", -1},
      {"20200131T10:20:30", -1},
      {"2020-01-31T10:20:30Zx", -1},
      {"2020-01-31T10:61", -1},
      {"2020-00-10", -1},
      {"2020-000", -1},
      {"2020-W54-1", -1},
      {"2020-W01-8", -1},
      {"10:20+01:00", -1},
      {"20-01-31", -1},
      {"2020-01-31T", -1},
      {"2020-01-31T10:20:30.", -1},
      {"２０２０-01-31", -1},
  };
  for (const TCase &C : Cases) {
    // 42 is no expected result, so it shows that a refused text leaves the output unchanged.
    qint64 MSecs = 42;
    const bool Ok = TryParseISO8601(QString::fromUtf8(C.Text), MSecs);
    EXPECT_EQ(Ok, C.Expected != -1) << C.Text;
    EXPECT_EQ(MSecs, C.Expected == -1 ? 42 : C.Expected) << C.Text;
  }
  // TryISO8601ToDateTime differs from the parser above: on failure it resets the output, so 5.0
  // becomes 0.0.
  TDateTime Value(5.0);
  EXPECT_FALSE(TryISO8601ToDateTime(QStringLiteral("2020-02-30"), Value));
  EXPECT_EQ(Value.Value, 0.0);
  EXPECT_EQ(GetLocalTimeZoneBias(), 0);
}

TEST(DateTimeText, FollowsTheZonesRulesForTheDateInAZoneWithDaylightSaving) {
  const TZoneScope Zone("Europe/Berlin");
  // Universal times shown in local time: one hour ahead in winter, two in summer.
  EXPECT_EQ(Text(ISO8601ToDateTime(QStringLiteral("2020-01-15T10:00:00+00:00"))), QStringLiteral("2020-01-15 11:00:00.000"));
  EXPECT_EQ(Text(ISO8601ToDateTime(QStringLiteral("2020-07-15T10:00:00+00:00"))), QStringLiteral("2020-07-15 12:00:00.000"));
  // 10:00 at -02:30 is 12:30 universal time, and Berlin's summer offset of two hours makes it
  // 14:30.
  EXPECT_EQ(Text(ISO8601ToDateTime(QStringLiteral("2020-07-15T10:00:00-02:30"))), QStringLiteral("2020-07-15 14:30:00.000"));
  // A text without zone is local time at its own date, whatever the season now.
  for (const char *Local : {"2020-01-15T10:00:00", "2020-07-15T10:00:00"}) {
    const QString Source = QString::fromLatin1(Local);
    // Reading and writing must apply the same offset for the date itself; using today's offset
    // would shift one of the two texts by an hour.
    EXPECT_EQ(DateTimeToISO8601Text(ISO8601ToDateTime(Source)), Source + QStringLiteral(".000"));
  }
  qint64 MSecs = 0;
  ASSERT_TRUE(TryParseISO8601(QStringLiteral("2020-07-15T10:00"), MSecs));
  // Local 10:00 is 08:00 universal time in July, but 09:00 in the January case below.
  EXPECT_EQ(MSecs, UtcMSecs(2020, 7, 15, 8, 0));
  ASSERT_TRUE(TryParseISO8601(QStringLiteral("2020-01-15T10:00"), MSecs));
  EXPECT_EQ(MSecs, UtcMSecs(2020, 1, 15, 9, 0));
  // The text reader drops a final Z: the time is read as written, in local time.
  EXPECT_EQ(Text(TextToDateTime(QStringLiteral("2020-07-15T10:00:00Z"), ntJulianDay)),
            QStringLiteral("2020-07-15 10:00:00.000"));
  // The bias is what must be added to local time to get universal time, in minutes, so it is
  // negative east of Greenwich. It depends on the day the test runs: -60 in winter, -120 in
  // summer.
  const int Bias = GetLocalTimeZoneBias();
  EXPECT_TRUE(Bias == -60 || Bias == -120) << Bias;
  // offsetFromUtc counts seconds east of universal time, hence the division by 60 and the changed
  // sign.
  EXPECT_EQ(Bias, -QDateTime::currentDateTime().offsetFromUtc() / 60);
}

} // namespace
