// The SQLite record data: every field type read from every storage class, suspicious values, writes by the
// storage options, native bytes in the database's encoding, and a text field showing a stored integer.
#include "Orlo.Data.Utils.h"
#include "Orlo.MemDataSet.h"
#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.SQLite3.RecData.h"
#include "Orlo.System.DataConversion.h"

#include "TestSupport.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

/// Runs the test in the time zone Zone, then restores the process's zone.
class TZoneScope {
public:
  // FEnv is built before this body runs, so tzset() comes after the change of TZ. The C library's
  // zone data is refreshed by that call, not by the change of the variable alone.
  explicit TZoneScope(const char *Zone) : FEnv("TZ", QByteArray(Zone)) { tzset(); }
  ~TZoneScope() { tzset(); }

private:
  TestSupport::TScopedEnv FEnv;
};

/// A memory dataset whose records are SQLite record data.
class TSQLiteMemDataSet : public TDLMemDataSet {
public:
  using TDLMemDataSet::TDLMemDataSet;
  // Closing here happens while the object is still a TSQLiteMemDataSet, so virtual calls made by
  // Close() reach this class's override. In the base destructor they would not.
  ~TSQLiteMemDataSet() override { Close(); }
  // Hands out the factory function itself; the dynamic_cast in SetUp checks that NewRecData()
  // really yields SQLite record data.
  TDLRecDataClass GetRecDataClass() const override { return &MakeSQLiteRecData; }
};

// The form GUIDs are compared in: upper case with braces. Lower-case text without braces must read
// back as this too.
const QString GuidText = QStringLiteral("{123E4567-E89B-12D3-A456-426655440000}");

// Text as the record data keeps it internally: the bytes of the UTF-16 string, whatever encoding
// the database has.
QByteArray Utf16(const char *Text) { return StringToBytes(QString::fromUtf8(Text)); }

// Opens a memory dataset with one column per tested field type and works on a separate record made
// by it. Most tests load or write that record directly, so no posting or navigation is involved.
class SQLiteRecDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    // StorageOptions() gives access to shared settings that the tests change, so they are saved
    // before anything in here can fail; TearDown puts them back even when the assertion below
    // stops the set-up.
    SavedOptions = StorageOptions();
    DataSet = std::make_unique<TSQLiteMemDataSet>();
    const std::pair<const char *, TFieldType> Columns[] = {
        {"s", ftString},   {"m", ftMemo},       {"ws", ftWideString}, {"wm", ftWideMemo}, {"b", ftBoolean},
        {"f", ftFloat},    {"c", ftCurrency},   {"d", ftDate},        {"t", ftTime},      {"dt", ftDateTime},
        {"l", ftLargeint}, {"g", ftGuid},       {"bl", ftBlob},       {"gr", ftGraphic}};
    // The string types get a size of 40 characters, the others 0. The definitions have to be in
    // place before Open().
    for (const auto &[Name, Type] : Columns)
      DataSet->FieldDefs().Add(QString::fromLatin1(Name), Type, Type == ftString || Type == ftWideString ? 40 : 0);
    DataSet->Open();
    Rec = DataSet->NewRecData();
    // A borrowed view of Rec for the SQLite-specific calls; Rec stays the owner.
    SQLite = dynamic_cast<TDLSQLiteRecData *>(Rec.get());
    ASSERT_NE(SQLite, nullptr);
  }
  void TearDown() override { StorageOptions() = SavedOptions; }

  TField *Field(const char *Name) const { return DataSet->FieldByName(QString::fromLatin1(Name)); }

  /// Stores a value as the row loader does.
  void Load(TField *Target, int Class, const QByteArray &Raw) {
    // Sets the three parts of a stored value: bytes, presence and class. Nothing here checks that
    // the bytes suit the class, which lets the cases load a GUID blob of 15 bytes. The class is
    // set last, so the one asked for stands.
    SQLite->SetRawData(Target, Raw);
    // Presence follows the class, not the length of the bytes: an empty text is still a value.
    SQLite->SetHasData(Target, Class != scNull);
    SQLite->SetStorageClass(Target, Class);
  }

  /// The value read through `GetField` in the record data's buffer form, as a variant.
  QVariant Read(TField *Target) const {
    // GetField writes through an untyped pointer, so the buffer must have the C++ type that
    // belongs to the field type. The buffers start with a value that would be noticed if GetField
    // left them alone.
    switch (Target->DataType()) {
    case ftBoolean: {
      // An untouched 7 would read as true, so the cases expecting false prove that the buffer was
      // written.
      quint8 Value = 7;
      SQLite->GetField(Target, &Value);
      return QVariant(Value != 0);
    }
    case ftFloat: {
      double Value = -1;
      SQLite->GetField(Target, &Value);
      return QVariant(Value);
    }
    case ftCurrency: {
      TCurrency Value = TCurrency::FromScaled(-1);
      SQLite->GetField(Target, &Value);
      return QVariant(Value.ToDouble());
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      TDateTime Value(-1);
      SQLite->GetField(Target, &Value);
      // A zero date is shown as "0" to keep an unreadable value apart from a real time of day:
      // "10:20" has a fraction and appears as 1899-12-30 10:20:00.000.
      return Value.Value == 0.0 ? QVariant(QStringLiteral("0")) : QVariant(DateTimeToSQLText(Value));
    }
    case ftLargeint: {
      qint64 Value = -1;
      SQLite->GetField(Target, &Value);
      return QVariant(Value);
    }
    case ftGuid: {
      // Starts from a fresh GUID, so a null GUID in the result must have come from GetField.
      TGUID Value = TGUID::Create();
      SQLite->GetField(Target, &Value);
      return QVariant(Value.ToString());
    }
    default: {
      // The null case of "ws" expects this very text back: GetField leaves the buffer alone when
      // the field has no data.
      QString Value = QStringLiteral("untouched");
      SQLite->GetField(Target, &Value);
      return QVariant(Value);
    }
    }
  }

  TStorageOptions SavedOptions;
  std::unique_ptr<TSQLiteMemDataSet> DataSet;
  // Declared after DataSet, so the record is destroyed before the dataset that made it.
  std::unique_ptr<TDLRecData> Rec;
  TDLSQLiteRecData *SQLite = nullptr;
};

// Loads one record again and again and checks two independent things: the converted value and
// whether the stored class or content is reported as suspicious.
TEST_F(SQLiteRecDataTest, ReadsEveryFieldTypeFromEveryStorageClass) {
  const TZoneScope Zone("UTC");
  // Decides how numbers in date fields are read: 1500 is 1.5 seconds after the start of 1970,
  // hence 00:00:01.500.
  StorageOptions().NumTimeType = ntUnixTimeMilliSec;
  const QString NullGuid = TGUID().ToString();
  struct TCase {
    const char *Field;
    int Class;
    QByteArray Raw;
    QVariant Expected;
    // Not the same as a failed conversion. Text "3.5" in a float field reads correctly yet is
    // suspicious, while 1e300 in a currency field reads as 0 and is not.
    bool Suspicious;
  };
  // Some rows mark limits. A boolean from 0.4 is false and from 0.6 true, so non-zero is not
  // enough for a float. 1e19 exceeds the largest 64-bit integer, about 9.22e18, and gives 0. A
  // blob in a float field counts with 8 bytes, but gives 0 with 4.
  const TCase Cases[] = {
      // Texts.
      {"s", scInteger, Int64ToBytes(-42), QStringLiteral("-42"), true},
      {"s", scFloat, DoubleToBytes(1.5), QStringLiteral("1.5"), true},
      {"s", scText, Utf16("héllo"), QStringLiteral("héllo"), false},
      {"m", scBlob, Utf16("ab"), QStringLiteral("ab"), true},
      {"wm", scText, Utf16("wide"), QStringLiteral("wide"), false},
      {"ws", scNull, QByteArray(), QStringLiteral("untouched"), false},
      // Booleans.
      {"b", scInteger, Int64ToBytes(2), true, false},
      {"b", scInteger, Int64ToBytes(0), false, false},
      {"b", scFloat, DoubleToBytes(0.4), false, true},
      {"b", scFloat, DoubleToBytes(0.6), true, true},
      {"b", scText, Utf16("TRUE"), true, true},
      {"b", scText, Utf16("0"), false, true},
      {"b", scText, Utf16("2"), true, true},
      {"b", scText, Utf16("yes"), false, true},
      {"b", scBlob, QByteArray(1, '\1'), true, true},
      // Floating and currency values.
      {"f", scInteger, Int64ToBytes(7), 7.0, false},
      {"f", scFloat, DoubleToBytes(2.25), 2.25, false},
      {"f", scText, Utf16("3.5"), 3.5, true},
      {"f", scText, Utf16("abc"), 0.0, true},
      {"f", scBlob, QByteArray(4, '\1'), 0.0, true},
      {"f", scBlob, DoubleToBytes(6.5), 6.5, true},
      {"c", scFloat, DoubleToBytes(1234.5678), 1234.5678, false},
      {"c", scFloat, DoubleToBytes(1e300), 0.0, false},
      // Dates, by the numeric kind of the storage options (milliseconds here).
      {"dt", scInteger, Int64ToBytes(1500), QStringLiteral("1970-01-01 00:00:01.500"), false},
      {"dt", scFloat, DoubleToBytes(1600.0), QStringLiteral("1970-01-01 00:00:01.600"), false},
      {"dt", scText, Utf16("2020-01-31 10:20:30.123"), QStringLiteral("2020-01-31 10:20:30.123"), false},
      {"dt", scText, Utf16("not a date"), QStringLiteral("0"), true},
      {"dt", scBlob, Utf16("2020-01-31"), QStringLiteral("2020-01-31 00:00:00.000"), true},
      {"d", scFloat, DoubleToBytes(std::nan("")), QStringLiteral("0"), false},
      {"t", scText, Utf16("10:20"), QStringLiteral("1899-12-30 10:20:00.000"), false},
      // 64-bit integers.
      {"l", scInteger, Int64ToBytes(-9000000000), qint64(-9000000000), false},
      {"l", scFloat, DoubleToBytes(2.5), qint64(2), true},
      {"l", scFloat, DoubleToBytes(1e19), qint64(0), true},
      {"l", scText, Utf16("12345678901"), qint64(12345678901), true},
      {"l", scText, Utf16("12x"), qint64(0), true},
      {"l", scBlob, Int64ToBytes(77), qint64(77), true},
      // GUIDs.
      {"g", scText, Utf16("123e4567-e89b-12d3-a456-426655440000"), GuidText, false},
      {"g", scText, Utf16("{123E4567-E89B-12D3-A456-426655440000}"), GuidText, false},
      {"g", scText, Utf16(""), NullGuid, true},
      {"g", scText, Utf16("123e4567"), NullGuid, true},
      {"g", scBlob, GUIDToBytes(TGUID::Parse(GuidText)), GuidText, false},
      {"g", scBlob, QByteArray(15, '\1'), NullGuid, false},
      {"g", scInteger, Int64ToBytes(1), NullGuid, true},
      {"g", scFloat, DoubleToBytes(1), NullGuid, true},
      // Blobs.
      {"bl", scBlob, QByteArray("\x01\x02", 2), QStringLiteral("untouched"), false},
      {"bl", scInteger, Int64ToBytes(1), QStringLiteral("untouched"), true},
      {"gr", scText, Utf16("x"), QStringLiteral("untouched"), true},
  };
  for (const TCase &C : Cases) {
    TField *Target = Field(C.Field);
    Load(Target, C.Class, C.Raw);
    const std::string Where = std::string(C.Field) + " class " + std::to_string(C.Class) + " " + C.Raw.toHex().toStdString();
    // Checked before the skip below, so blob and graphic fields are covered by this check alone;
    // Read has no buffer form for them.
    EXPECT_EQ(SQLite->IsSuspicious(Target), C.Suspicious) << Where;
    if (Target->DataType() == ftBlob || Target->DataType() == ftGraphic)
      continue;
    const QVariant Value = Read(Target);
    // The type of the expected value picks the comparison: doubles get a tolerance, everything
    // else must match exactly.
    if (C.Expected.typeId() == QMetaType::Double)
      EXPECT_NEAR(Value.toDouble(), C.Expected.toDouble(), 1e-9) << Where;
    else
      EXPECT_EQ(Value, C.Expected) << Where << " got " << Value.toString().toStdString();
  }
}

// GetActualValue follows the storage class, not the field type: the string field "s" answers an
// integer 5 as a qint64. GetBlobData on a memo field instead turns numbers into text.
TEST_F(SQLiteRecDataTest, ActualValuesAndMemoBlobsKeepTheStoredForm) {
  struct TCase {
    int Class;
    QByteArray Raw;
    QVariant Expected;
  };
  // The blob starts with a zero byte, so its length is given explicitly; otherwise the literal
  // would end at once.
  const TCase Cases[] = {{scInteger, Int64ToBytes(5), qint64(5)},
                         {scFloat, DoubleToBytes(0.5), 0.5},
                         {scText, Utf16("x"), QStringLiteral("x")},
                         {scBlob, QByteArray("\0\1", 2), QByteArray("\0\1", 2)},
                         {scNull, QByteArray(), QVariant()}};
  for (const TCase &C : Cases) {
    Load(Field("s"), C.Class, C.Raw);
    EXPECT_EQ(SQLite->GetActualValue(Field("s")), C.Expected) << C.Class;
  }
  // The integer 12 comes back as the two characters "12" in UTF-16, not as its eight stored bytes.
  Load(Field("m"), scInteger, Int64ToBytes(12));
  EXPECT_EQ(SQLite->GetBlobData(Field("m")), Utf16("12"));
  Load(Field("wm"), scFloat, DoubleToBytes(2.5));
  EXPECT_EQ(SQLite->GetBlobData(Field("wm")), Utf16("2.5"));
  Load(Field("wm"), scText, Utf16("t"));
  EXPECT_EQ(SQLite->GetBlobData(Field("wm")), Utf16("t"));
  Load(Field("m"), scNull, QByteArray());
  EXPECT_EQ(SQLite->GetBlobData(Field("m")), QByteArray());
}

// Writes the same moment under different storage options, checks class and stored value, then
// reads it back where nothing was lost.
TEST_F(SQLiteRecDataTest, WritesDatesByTheStorageOptionsKeepingSubSeconds) {
  TDateTime Value;
  TDateTime Time;
  ASSERT_TRUE(TryEncodeDate(2020, 1, 31, Value));
  ASSERT_TRUE(TryEncodeTime(10, 20, 30, 123, Time));
  // A date counts whole days and a time is a fraction of a day, here about 0.430904, so their sum
  // is the full moment.
  Value.Value += Time.Value;
  struct TCase {
    TTimeType TimeType;
    TNumTimeType NumTimeType;
    const char *Field;
    int Class;
    QVariant Stored;
  };
  // The "d" and "t" rows receive the full moment but store just their own part. For the Unix rows,
  // 2020-01-31 begins at 1580428800 and 10:20:30 adds 37230 seconds, giving 1580466030.
  const TCase Cases[] = {
      {ttTextISO8601, ntJulianDay, "dt", scText, QStringLiteral("2020-01-31T10:20:30.123")},
      {ttText, ntJulianDay, "dt", scText, QStringLiteral("2020-01-31 10:20:30.123")},
      {ttText, ntJulianDay, "d", scText, QStringLiteral("2020-01-31")},
      {ttTextISO8601, ntJulianDay, "t", scText, QStringLiteral("10:20:30.123")},
      {ttNumeric, ntJulianDay, "dt", scFloat, DateTimeToJulianDay(Value)},
      {ttNumeric, ntUnixTimeSec, "dt", scInteger, qint64(1580466030)},
      {ttNumeric, ntUnixTimeMilliSec, "dt", scInteger, qint64(1580466030123)},
      {ttNumeric, ntUnixTimeMicroSec, "dt", scInteger, qint64(1580466030123000)},
      {ttNumeric, ntBorland, "dt", scFloat, Value.Value},
      {ttNumeric, ntMicrosoftTicks, "dt", scInteger, DateTimeToMicrosoftTicks(Value)},
  };
  for (const TCase &C : Cases) {
    // Set before SetField and left in place for the read below: a stored number does not tell
    // which kind it is.
    StorageOptions().TimeType = C.TimeType;
    StorageOptions().NumTimeType = C.NumTimeType;
    TField *Target = Field(C.Field);
    // The record is shared by the cases; without this the modified flag could be left from the
    // previous one.
    SQLite->ClearModifiedFlag();
    SQLite->SetField(Target, &Value);
    EXPECT_EQ(SQLite->GetStorageClass(Target), C.Class) << C.TimeType << " " << C.NumTimeType;
    EXPECT_EQ(SQLite->GetActualValue(Target), C.Stored) << C.TimeType << " " << C.NumTimeType;
    EXPECT_TRUE(SQLite->GetHasData(Target));
    EXPECT_TRUE(SQLite->GetModified(Target));
    EXPECT_FALSE(SQLite->IsSuspicious(Target));
    // Whole seconds have dropped the .123, and "d" and "t" hold half of the moment, so these
    // cannot give the full text back. Comparing through std::string compares the characters, not
    // the pointers.
    if (C.Field == std::string("dt") && C.NumTimeType != ntUnixTimeSec) {
      TDateTime Back;
      SQLite->GetField(Target, &Back);
      EXPECT_EQ(DateTimeToSQLText(Back), QStringLiteral("2020-01-31 10:20:30.123")) << C.NumTimeType;
    }
  }
}

// Covers the classes chosen on writing, the change to null and back, and copying between records.
TEST_F(SQLiteRecDataTest, WritesGuidsBooleansCurrencyAndNulls) {
  const TGUID Guid = TGUID::Parse(GuidText);
  const std::pair<TGuidType, QVariant> Guids[] = {
      {gtBlob, QVariant(GUIDToBytes(Guid))},
      {gtText, QVariant(QStringLiteral("123E4567-E89B-12D3-A456-426655440000"))},
      {gtTextWithBraces, QVariant(GuidText)}};
  for (const auto &[Type, Stored] : Guids) {
    StorageOptions().GuidType = Type;
    SQLite->SetField(Field("g"), &Guid);
    // The stored form varies with the option, but the value read back is the same GUID.
    EXPECT_EQ(SQLite->GetActualValue(Field("g")), Stored) << Type;
    EXPECT_EQ(Read(Field("g")), QVariant(GuidText)) << Type;
  }

  const quint8 True = 1;
  SQLite->SetField(Field("b"), &True);
  EXPECT_EQ(SQLite->GetStorageClass(Field("b")), scInteger);
  EXPECT_EQ(SQLite->GetActualValue(Field("b")), QVariant(qint64(1)));

  const TCurrency Money = TCurrency::FromDouble(1234.5);
  SQLite->SetField(Field("c"), &Money);
  EXPECT_EQ(SQLite->GetStorageClass(Field("c")), scFloat);
  EXPECT_EQ(SQLite->GetActualValue(Field("c")), QVariant(1234.5));
  EXPECT_EQ(Read(Field("c")), QVariant(1234.5));

  // Null, then a value into a null field: the type's default class.
  SQLite->SetField(Field("l"), nullptr);
  // Writing null removes the data and still counts as a modification.
  EXPECT_EQ(SQLite->GetStorageClass(Field("l")), scNull);
  EXPECT_FALSE(SQLite->GetHasData(Field("l")));
  EXPECT_TRUE(SQLite->GetModified(Field("l")));
  const qint64 Number = 9;
  SQLite->SetField(Field("l"), &Number);
  // The field's class was null, so it cannot be kept; the field type supplies it, integer for
  // ftLargeint.
  EXPECT_EQ(SQLite->GetStorageClass(Field("l")), scInteger);
  const QString Text = QStringLiteral("txt");
  SQLite->SetField(Field("ws"), &Text);
  EXPECT_EQ(SQLite->GetStorageClass(Field("ws")), scText);
  SQLite->SetBlobData(Field("bl"), QByteArray("xy"));
  EXPECT_EQ(SQLite->GetStorageClass(Field("bl")), scBlob);

  // Copies keep the classes.
  std::unique_ptr<TDLRecData> Copy = DataSet->NewRecData();
  Copy->Assign(*SQLite);
  auto *SQLiteCopy = dynamic_cast<TDLSQLiteRecData *>(Copy.get());
  EXPECT_EQ(SQLiteCopy->GetStorageClass(Field("c")), scFloat);
  EXPECT_EQ(SQLiteCopy->GetActualValue(Field("l")), QVariant(qint64(9)));
  Copy->Init();
  EXPECT_EQ(SQLiteCopy->GetStorageClass(Field("c")), scNull);
  // The arguments are source record, target field, source field. The string field "s" takes over
  // the integer class of "l" instead of converting the value to text.
  Copy->CopyField(*SQLite, Field("s"), Field("l"));
  EXPECT_EQ(SQLiteCopy->GetStorageClass(Field("s")), scInteger);
  EXPECT_EQ(Read(Field("l")), QVariant(qint64(9)));
}

TEST_F(SQLiteRecDataTest, NativeBytesAreInTheDatabasesEncoding) {
  Load(Field("ws"), scText, Utf16("é"));
  EXPECT_EQ(SQLite->GetNativeData(Field("ws")), Utf16("é")); // no encoding set yet
  // The UTF-16 rows pass a length because they contain a zero byte, at which a plain literal would
  // end.
  const std::pair<TSQLiteTextEncoding, QByteArray> Encodings[] = {
      {teUTF8, QByteArray("\xC3\xA9")}, {teUTF16LE, QByteArray("\xE9\x00", 2)}, {teUTF16BE, QByteArray("\x00\xE9", 2)}};
  for (const auto &[Encoding, Native] : Encodings) {
    SQLite->SetEncoding(Encoding);
    EXPECT_EQ(SQLite->GetNativeData(Field("ws")), Native) << Encoding;
    // Writing the native bytes back must give the same internal UTF-16 in all three encodings.
    SQLite->SetNativeData(Field("ws"), Native);
    EXPECT_EQ(SQLite->GetRawData(Field("ws")), Utf16("é")) << Encoding;
  }
  // Non-text classes are never converted; bytes written over a null value take the type's class.
  Load(Field("l"), scInteger, Int64ToBytes(3));
  // The encoding is still big-endian UTF-16 from the loop, yet the eight integer bytes come back
  // unswapped.
  EXPECT_EQ(SQLite->GetNativeData(Field("l")), Int64ToBytes(3));
  Load(Field("s"), scNull, QByteArray());
  SQLite->SetEncoding(teUTF8);
  SQLite->SetNativeData(Field("s"), QByteArray("ok"));
  EXPECT_EQ(SQLite->GetStorageClass(Field("s")), scText);
  EXPECT_EQ(SQLite->GetRawData(Field("s")), Utf16("ok"));
}

// Changes a posted record underneath the dataset, so that text fields hold a number, and reads
// them through the ordinary field interface.
TEST_F(SQLiteRecDataTest, TextFieldsShowValuesStoredInOtherClasses) {
  DataSet->Append();
  // Gives "ws" data from the start. "s" is left unset, which is why it needs SetHasData below and
  // "ws" does not.
  DataSet->FieldByName(QStringLiteral("ws"))->SetAsString(QStringLiteral("placeholder"));
  DataSet->Post();
  auto *Stored = dynamic_cast<TDLSQLiteRecData *>(DataSet->Recs()->GetItems(0));
  ASSERT_NE(Stored, nullptr);
  Stored->SetRawData(Field("ws"), Int64ToBytes(5));
  Stored->SetStorageClass(Field("ws"), scInteger);
  Stored->SetRawData(Field("s"), DoubleToBytes(0.25));
  Stored->SetHasData(Field("s"), true);
  Stored->SetStorageClass(Field("s"), scFloat);
  // The record was changed directly, so the dataset has to fetch it again before its fields are
  // read.
  DataSet->Resync({});
  EXPECT_EQ(DataSet->FieldByName(QStringLiteral("ws"))->AsString(), QStringLiteral("5"));
  EXPECT_EQ(DataSet->FieldByName(QStringLiteral("s"))->AsString(), QStringLiteral("0.25"));
}

} // namespace
