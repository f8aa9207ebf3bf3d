/*
 * Tests the record layer: records that keep field values as raw bytes with has-data, modified and
 * fully-loaded flags, and a list container that owns, finds and sorts them. The fixture builds one
 * dataset and a container over it, and records are created through that container. Values go in
 * through typed setters, raw setters or loader calls, and are checked as bytes, as typed values,
 * as a saved stream or by comparison. Appending a record to a container that can reload blobs also
 * brings it under the shared blob cache, whose limit some tests lower while they run.
 */
#include "Orlo.Data.ListData.h"
#include "Orlo.DataSet.Data.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "Orlo.System.DataConversion.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using SQLiteTestLibraries::RaisedMessage;

// A field of any type.
class TTypedField : public TField {
public:
  explicit TTypedField(TFieldType Type) { SetDataType(Type); }
};

// A bookmark that is the record's position.
class TPositionBookmark : public TBookmarkData {
public:
  using TBookmarkData::TBookmarkData;
  void UpdateBookmark(qint64 CurRec) override { FPosition = CurRec; }
  TBookmark GetBookmarkPtr() const override { return GetBookmark(); }
  void GetBookmarkData(TBookmark &Data) const override { Data = GetBookmark(); }
  void SetBookmarkData(const TBookmark &Data) override { SetBookmark(Data); }
  // The position travels as its eight bytes, so GetBookmarkSize must stay 8 both here and in the
  // container, which decodes the same bytes in GetBookmarkIndex.
  TBookmark GetBookmark() const override { return Int64ToBytes(FPosition); }
  void SetBookmark(const TBookmark &Value) override { FPosition = BytesToInt64(Value); }
  int GetBookmarkSize() const override { return 8; }

private:
  // Until UpdateBookmark or SetBookmark runs, the bookmark holds -1, which GetBookmarkIndex of the
  // container rejects, so a fresh bookmark matches no record.
  qint64 FPosition = -1;
};

// A list container with position bookmarks; CanReload says whether it can load blobs again.
class TTestListData : public TDLListData {
public:
  using TDLListData::TDLListData;
  bool CanReload = false;
  std::unique_ptr<TDLRecData> CreateRecData(TDLRecDataClass RecDataClass) override {
    // The container passes itself as the owner and names the bookmark factory. Both are required,
    // because the TDLRecData constructor asserts when either is null.
    return RecDataClass(this, &MakeBookmarkData<TPositionBookmark>);
  }
  // The position doubles as the list index, so a bookmark is valid only while it lies below the
  // current count: with three records, 2 gives 2 and 3 gives -1. BookmarkValid relies on this -1.
  qint64 GetBookmarkIndex(const TBookmark &Bookmark) const override {
    const qint64 Index = BytesToInt64(Bookmark);
    return Index >= 0 && Index < GetCount() ? Index : -1;
  }
  bool AllRecordsLoaded() const override { return true; }
  int GetBookmarkSize() const override { return 8; }
  bool BookmarkValid(const TBookmark &Bookmark) const override { return GetBookmarkIndex(Bookmark) >= 0; }
  int CompareBookmarks(const TBookmark &A, const TBookmark &B) const override {
    // Taking the difference of the two comparisons gives the sign without subtracting the
    // positions, which could overflow. For 2 and 5 it is 0 - 1 = -1, and for equal positions 0 - 0
    // = 0.
    return int(BytesToInt64(A) > BytesToInt64(B)) - int(BytesToInt64(A) < BytesToInt64(B));
  }
  bool CanReloadBlobs() const override { return CanReload; }
  // A container that does not support ftInteger, as the paged containers.
  static TFieldTypes SupportedTypes() {
    TFieldTypes Types;
    for (TFieldType Type : {ftString, ftBoolean, ftFloat, ftBlob, ftWideString, ftLargeint})
      Types.Include(Type);
    return Types;
  }
  // This is static, so the class named in the call picks the set of types: through TTestListData
  // ftInteger becomes ftLargeint, while through TDLDataSetData it stays ftInteger.
  static TFieldType DataTypeToSupportedDataType(TFieldType Type) { return MapDataType(SupportedTypes(), Type); }
};

// A dataset with one field per type of the record layouts, and its list container.
class RecDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (auto [Name, Type] : std::initializer_list<std::pair<const char *, TFieldType>>{
             {"S", ftString},     {"I", ftInteger},   {"B", ftBoolean}, {"F", ftFloat},  {"C", ftCurrency},
             {"D", ftDateTime},   {"W", ftWideString}, {"L", ftLargeint}, {"G", ftGuid},  {"Blob", ftBlob},
             {"Pic", ftGraphic},  {"M", ftWideMemo},  {"RecNo", ftLargeint}}) {
      auto Field = std::make_unique<TTypedField>(Type);
      // "RecNo" is a short name used by the tests; the field itself is named by the constant
      // RecNoFieldName. F() must translate it in the same way.
      Field->SetFieldName(QString::fromLatin1(Name) == "RecNo" ? QString(RecNoFieldName) : QString::fromLatin1(Name));
      DataSet.Fields().Add(std::move(Field));
    }
    Recs = std::make_unique<TTestListData>(&DataSet);
  }

  TField *F(const char *Name) const {
    return QString::fromLatin1(Name) == "RecNo" ? DataSet.FieldByName(RecNoFieldName)
                                                 : DataSet.FieldByName(QString::fromLatin1(Name));
  }
  // The record knows the container but is not in its list. The caller owns it until it is moved
  // into Append, Insert or SetItems.
  std::unique_ptr<TDLRecData> NewRec() const { return Recs->CreateRecData(&MakeRecData<TDLRecData>); }
  // The bytes hold the flags and value of each field, so comparing two results compares two whole
  // records. The record's index is not part of them and has to be checked separately.
  static QByteArray Saved(const TDLRecData &Rec) {
    QBuffer Stream;
    Stream.open(QIODevice::WriteOnly);
    Rec.SaveToStream(Stream);
    return Stream.data();
  }

  // Declared before Recs so that it is destroyed after it; the container is built with a pointer
  // to this dataset.
  TDataSet DataSet;
  std::unique_ptr<TTestListData> Recs;
};

TEST_F(RecDataTest, StoresEachTypeInItsLayoutAndReadsItBack) {
  auto Rec = NewRec();
  const QString Text = QStringLiteral("h\u00e9");
  const qint32 Int = -2;
  const quint8 Bool = 1;
  const double Real = 1.5;
  const TCurrency Money = TCurrency::FromScaled(-12345);
  const TDateTime When(43861.5);
  const qint64 Large = qint64(1) << 40;
  const TGUID Guid = TGUID::FromLiteral("{A866EA1B-3556-4C6C-88EC-D117AC9A533B}");
  // SetField takes an untyped pointer, so Value must point to the very type the field's layout
  // expects. Numbers are stored little-endian: -12345 is ...FFCFC7 in hexadecimal and gives c7 cf
  // ff and so on, and bit 40 lands in the sixth byte. In the GUID the first three groups are
  // reversed, A866EA1B becoming 1b ea 66 a8, while the last eight bytes keep their written order.
  const struct {
    const char *Field;
    const void *Value;
    QByteArray Stored;
  } Cases[] = {
      {"S", &Text, QByteArray("h\0\xe9\0", 4)}, // all text is UTF-16
      {"W", &Text, QByteArray("h\0\xe9\0", 4)},
      {"M", &Text, QByteArray("h\0\xe9\0", 4)},
      {"I", &Int, QByteArray("\xfe\xff\xff\xff", 4)},
      {"B", &Bool, QByteArray("\x01", 1)},
      {"F", &Real, DoubleToBytes(1.5)},
      {"C", &Money, QByteArray("\xc7\xcf\xff\xff\xff\xff\xff\xff", 8)},
      {"D", &When, DoubleToBytes(43861.5)},
      {"L", &Large, QByteArray("\0\0\0\0\0\x01\0\0", 8)},
      {"G", &Guid, QByteArray("\x1b\xea\x66\xa8\x56\x35\x6c\x4c\x88\xec\xd1\x17\xac\x9a\x53\x3b", 16)},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Field);
    Rec->SetField(F(Case.Field), Case.Value);
    EXPECT_EQ(Rec->GetRawData(F(Case.Field)), Case.Stored);
    EXPECT_TRUE(Rec->GetHasData(F(Case.Field)));
    EXPECT_TRUE(Rec->GetModified(F(Case.Field)));
    EXPECT_TRUE(Rec->GetFullData(F(Case.Field)));
  }
  QString TextBack;
  // The result of GetField is the has-data flag, and the value itself goes through the pointer,
  // whose type must match the field's layout.
  EXPECT_TRUE(Rec->GetField(F("W"), &TextBack));
  EXPECT_EQ(TextBack, Text);
  qint32 IntBack = 0;
  Rec->GetField(F("I"), &IntBack);
  EXPECT_EQ(IntBack, -2);
  TCurrency MoneyBack;
  Rec->GetField(F("C"), &MoneyBack);
  EXPECT_EQ(MoneyBack, Money);
  TGUID GuidBack;
  Rec->GetField(F("G"), &GuidBack);
  EXPECT_EQ(GuidBack, Guid);
  EXPECT_TRUE(Rec->GetField(F("D"), nullptr)); // only the flag

  // Stored values of unexpected lengths read as the type's zero value; short integers fill the low bytes.
  Rec->SetRawData(F("I"), QByteArray("\x34\x12", 2));
  Rec->GetField(F("I"), &IntBack);
  EXPECT_EQ(IntBack, 0x1234);
  Rec->SetRawData(F("F"), QByteArray("\x01\x02", 2));
  // Starting from 7 proves that GetField writes the zero itself when the stored length is wrong,
  // and does not merely leave the target alone.
  double RealBack = 7;
  Rec->GetField(F("F"), &RealBack);
  EXPECT_EQ(RealBack, 0.0);
  Rec->SetRawData(F("B"), QByteArray("\x05", 1));
  quint8 BoolBack = 0;
  Rec->GetField(F("B"), &BoolBack);
  EXPECT_EQ(BoolBack, 5); // any non-zero byte is true, passed on as it is
  EXPECT_TRUE(Rec->GetAsBoolean(F("B")));
  // Two bytes are not a boolean's length, so the value reads as false although both bytes are
  // non-zero.
  Rec->SetRawData(F("B"), QByteArray("\x01\x01", 2));
  EXPECT_FALSE(Rec->GetAsBoolean(F("B")));
  // The bytes 61 00 form the character a, and the single byte 62 left over becomes b.
  Rec->SetRawData(F("W"), QByteArray("a\0b", 3));
  EXPECT_EQ(Rec->GetAsString(F("W")), QStringLiteral("ab")); // an odd last byte is a character of its own

  // Blob values are bytes only.
  Rec->SetBlobData(F("Blob"), QByteArray("\0\1", 2));
  EXPECT_EQ(Rec->GetBlobData(F("Blob")), QByteArray("\0\1", 2));
  Rec->SetHasData(F("Blob"), true);
  QByteArray Bytes;
  // Even with has-data set, GetField refuses a blob field; GetBlobData is the call that reads it.
  EXPECT_THROW(Rec->GetField(F("Blob"), &Bytes), EAssertionFailed);
}

TEST_F(RecDataTest, FlagsFollowWritesNullsAndCopies) {
  auto Rec = NewRec();
  // A null pointer writes null: has-data is cleared, but the field still counts as modified,
  // because setting a value to null is a change too.
  Rec->SetField(F("I"), nullptr);
  EXPECT_FALSE(Rec->GetHasData(F("I")));
  EXPECT_TRUE(Rec->GetModified(F("I")));
  // SetRawData keeps has-data as it was.
  Rec->SetHasData(F("S"), true);
  Rec->SetRawData(F("S"), QByteArray());
  EXPECT_TRUE(Rec->GetHasData(F("S")));
  EXPECT_FALSE(Rec->GetModified(F("S")));
  // Discarding drops the bytes and the fully-loaded flag but not has-data, so a value that is
  // merely not in memory is not mistaken for null.
  Rec->DiscardData(F("S"));
  EXPECT_TRUE(Rec->GetHasData(F("S")));
  EXPECT_FALSE(Rec->GetFullData(F("S")));

  // Assign marks every field modified; clearing the marks leaves only later writes marked.
  auto Copy = NewRec();
  // Rec was never given an index, so 9 surviving the Assign shows that values and flags are copied
  // but the position is not.
  Copy->SetIndex(9);
  Copy->Assign(*Rec);
  // L was never written in Rec, so this mark can only come from Assign itself.
  EXPECT_TRUE(Copy->GetModified(F("L")));
  EXPECT_EQ(Copy->Index(), 9);
  Copy->ClearModifiedFlag();
  const qint64 Value = 3;
  Copy->SetField(F("L"), &Value);
  EXPECT_TRUE(Copy->GetModified(F("L")));
  EXPECT_FALSE(Copy->GetModified(F("I")));

  // A copied value that the source had not fully loaded stays marked as not loaded.
  Rec->SetHasData(F("Blob"), true);
  Rec->DiscardData(F("Blob"));
  Copy->CopyField(*Rec, F("Blob"), F("Blob"));
  EXPECT_TRUE(Copy->GetHasData(F("Blob")));
  EXPECT_FALSE(Copy->GetFullData(F("Blob")));
  EXPECT_TRUE(Copy->GetModified(F("Blob")));
}

TEST_F(RecDataTest, TheRowNumberColumnIgnoresWritesAndShowsTheIndex) {
  auto Rec = NewRec();
  TField *RecNo = F("RecNo");
  // True on a fresh record, because the value comes from the record's index and not from stored
  // bytes.
  EXPECT_TRUE(Rec->GetHasData(RecNo));
  const qint64 Value = 99;
  // The writers are tried one after another, and all must be ignored without raising. Afterwards
  // no bytes and no modified mark may be left behind, and the later read must give the index 7
  // rather than 99.
  Rec->SetField(RecNo, &Value);
  Rec->SetAsString(RecNo, QStringLiteral("x"));
  Rec->SetAsBoolean(RecNo, true);
  Rec->SetBlobData(RecNo, QByteArray("x"));
  Rec->SetNativeData(RecNo, QByteArray("x"));
  Rec->SetData(RecNo, "x", 1);
  Rec->SetModified(RecNo, true);
  EXPECT_TRUE(Rec->GetRawData(RecNo).isEmpty());
  EXPECT_FALSE(Rec->GetModified(RecNo));
  Rec->SetIndex(7);
  qint64 Read = 0;
  EXPECT_TRUE(Rec->GetField(RecNo, &Read));
  EXPECT_EQ(Read, 7);
}

// Values the loader writes share one block per record; copies, rewrites and a recycled record must never see
// one another's bytes.
TEST_F(RecDataTest, LoadedValuesStayApartFromCopiesRewritesAndRecycling) {
  auto Rec = NewRec();
  // The loader calls take a field position instead of a field, so the name is resolved to its
  // index first.
  const auto Pos = [&](const char *Name) { return Recs->GetFieldIndex(F(Name)); };
  const qint64 Number = 0x1122334455667788;
  const QByteArray Big(300, 'z');
  Rec->LoadValue(Pos("L"), &Number, 8, true, true);
  // The length is given explicitly, so the zero in the middle is kept as a character: five ASCII
  // bytes become ten bytes of UTF-16. Unlike SetField, loading sets has-data without marking the
  // field modified.
  Rec->LoadAsciiText(Pos("W"), "abc\0d", 5);
  Rec->LoadValue(Pos("Blob"), Big.constData(), Big.size(), true, true);
  Rec->LoadValue(Pos("S"), "x\0", 2, true, true);
  EXPECT_EQ(Rec->GetRawData(F("L")), Int64ToBytes(Number));
  EXPECT_EQ(Rec->GetAsString(F("W")), QString::fromUtf16(u"abc\0d", 5));
  EXPECT_EQ(Rec->GetRawData(F("W")), StringToBytes(QString::fromUtf16(u"abc\0d", 5)));
  EXPECT_EQ(Rec->GetBlobData(F("Blob")), Big);
  EXPECT_TRUE(Rec->GetHasData(F("W")) && Rec->GetFullData(F("W")) && !Rec->GetModified(F("W")));

  // The stream and the comparison see the same bytes as values stored one by one.
  auto Plain = NewRec();
  for (const char *Name : {"L", "W", "Blob", "S"}) {
    // SetRawData leaves has-data as it is, so the flag must be set by hand before the saved flag
    // bytes can match those of the loaded record.
    Plain->SetRawData(F(Name), Rec->GetRawData(F(Name)));
    Plain->SetHasData(F(Name), true);
  }
  EXPECT_EQ(Saved(*Plain), Saved(*Rec));
  for (const char *Name : {"L", "W", "Blob", "S"})
    EXPECT_EQ(Rec->CompareTo(Plain.get(), F(Name)), 0) << Name;

  // A copy keeps its values when the original is rewritten in place, and the other way round.
  auto Copy = NewRec();
  Copy->Assign(*Rec);
  const qint64 Other = -5;
  Rec->LoadValue(Pos("L"), &Other, 8, true, true);
  EXPECT_EQ(Copy->GetRawData(F("L")), Int64ToBytes(Number));
  Copy->LoadAsciiText(Pos("W"), "q", 1);
  EXPECT_EQ(Rec->GetAsString(F("W")), QString::fromUtf16(u"abc\0d", 5));
  EXPECT_EQ(Copy->GetAsString(F("W")), "q");
  EXPECT_EQ(Rec->GetRawData(F("L")), Int64ToBytes(Other));

  // Values read before a recycle stay as they were read.
  const QByteArray Kept = Rec->GetRawData(F("L"));
  const QString KeptText = Rec->GetAsString(F("W"));
  Rec->Recycle();
  // A recycled record must equal a new one in flags and bytes; the index is checked on its own,
  // since the stream does not hold it.
  EXPECT_EQ(Saved(*Rec), Saved(*NewRec()));
  EXPECT_EQ(Rec->Index(), 0);
  // These loads write new values into the recycled record. If Kept or KeptText still pointed into
  // its storage, their contents would change here.
  Rec->LoadValue(Pos("L"), &Number, 8, true, true);
  Rec->LoadAsciiText(Pos("W"), "zzzzz", 5);
  EXPECT_EQ(Kept, Int64ToBytes(Other));
  EXPECT_EQ(KeptText, QString::fromUtf16(u"abc\0d", 5));

  // One value rewritten larger again and again, then large and small, reads back as last written.
  for (int Round = 0; Round < 3; ++Round)
    for (int Size = 1; Size <= 200; ++Size) {
      // The letter shifts with both size and round, so stale bytes are noticed: in round 0 size 1
      // is filled with b and size 2 with c. Each new round also drops from 200 bytes back to 1.
      const QByteArray Value(Size, char('a' + (Size + Round) % 26));
      Rec->LoadValue(Pos("S"), Value.constData(), Value.size(), true, true);
      ASSERT_EQ(Rec->GetRawData(F("S")), Value) << Size;
      // L belongs to the same record, so rewriting S at another size must not disturb its bytes.
      ASSERT_EQ(Rec->GetRawData(F("L")), Int64ToBytes(Number)) << Size;
    }
  Rec->LoadValue(Pos("S"), "ab", 2, true, true);
  EXPECT_EQ(Rec->GetRawData(F("S")), "ab");
  // A value the loader leaves out or finds null is empty.
  Rec->LoadValue(Pos("S"), nullptr, 0, false, true);
  EXPECT_TRUE(Rec->GetRawData(F("S")).isEmpty());
  EXPECT_FALSE(Rec->GetHasData(F("S")));
}

TEST_F(RecDataTest, AFieldTheContainerDoesNotKnowRaisesAndChangesNothing) {
  auto Rec = NewRec();
  Rec->SetAsString(F("S"), QStringLiteral("kept"));
  const QByteArray Before = Saved(*Rec);
  // The type is one the container stores, but its name is not among the container's fields, and
  // the name decides. Each call must raise before it changes anything, which the final comparison
  // of saved bytes confirms.
  TTypedField Stranger(ftString);
  Stranger.SetFieldName("Nope");
  const QString Text = QStringLiteral("x");
  EXPECT_EQ(RaisedMessage([&] { Rec->SetField(&Stranger, &Text); }), "Field 'Nope' not found");
  EXPECT_EQ(RaisedMessage([&] { Rec->GetRawData(&Stranger); }), "Field 'Nope' not found");
  EXPECT_EQ(RaisedMessage([&] { Rec->CompareTo(Rec.get(), &Stranger); }), "Field 'Nope' not found");
  EXPECT_EQ(Saved(*Rec), Before);
  // Names are matched exactly by the container.
  TTypedField OtherCase(ftString);
  OtherCase.SetFieldName("s");
  EXPECT_THROW(Rec->GetRawData(&OtherCase), EDatabaseError);
}

TEST_F(RecDataTest, StreamRoundTripKeepsEveryFlagAndValue) {
  auto Rec = NewRec();
  const QString Text = QStringLiteral("text");
  Rec->SetField(F("W"), &Text);
  Rec->SetField(F("I"), nullptr);
  Rec->SetRawData(F("Blob"), QByteArray(300, '\x7f'));
  Rec->SetIndex(5);
  QByteArray Stream = Saved(*Rec);
  // Byte 0 is the flag byte of S, the first field. Nothing was written to S, so its flags go from
  // 0 to 0x80, and GetFlags must later return exactly that.
  Stream[0] = char(0x80 | Stream[0]); // bits the record does not use are kept
  QBuffer In(&Stream);
  In.open(QIODevice::ReadOnly);
  auto Loaded = NewRec();
  Loaded->LoadFromStream(In);
  EXPECT_EQ(Saved(*Loaded), Stream);
  EXPECT_EQ(Loaded->GetAsString(F("W")), "text");
  EXPECT_EQ(Loaded->GetFlags(F("S")), 0x80);

  // Format: flag byte, 32-bit little-endian length, bytes; for each field in order, nothing else.
  auto Empty = NewRec();
  // An empty field takes one flag byte and four length bytes, so the 13 fields give 65 zero bytes.
  // The row number column is included and also saves a zero flag byte, although GetHasData reports
  // true for it.
  EXPECT_EQ(Saved(*Empty), QByteArray(5 * Empty->FieldCount(), '\0'));

  // A stream that ends early (or claims a negative length) raises and leaves the record as it was.
  for (QByteArray Broken : {Stream.left(Stream.size() - 1), Stream.left(3), QByteArray("\x01\xff\xff\xff\xff", 5)}) {
    // The three streams lack the very last byte, stop inside the first length, and claim a length
    // of -1. In the first one all fields but the last can be read, so LoadFromStream may change
    // the record only after the whole stream has proved readable.
    QBuffer Short(&Broken);
    Short.open(QIODevice::ReadOnly);
    const QByteArray Before = Saved(*Empty);
    EXPECT_EQ(RaisedMessage([&] { Empty->LoadFromStream(Short); }), "Stream read error");
    EXPECT_EQ(Saved(*Empty), Before);
  }
}

TEST_F(RecDataTest, ComparisonOrdersNullsFirstAndValuesByType) {
  auto A = NewRec(), B = NewRec();
  // Has-data must be set as well, because SetRawData does not do it and CompareTo would treat the
  // field as null.
  auto Set = [](TDLRecData &Rec, TField *Field, const QByteArray &Raw) {
    Rec.SetRawData(Field, Raw);
    Rec.SetHasData(Field, true);
  };
  EXPECT_EQ(A->CompareTo(B.get(), F("I")), 0); // two nulls
  Set(*B, F("I"), IntegerToBytes(-5));
  EXPECT_EQ(A->CompareTo(B.get(), F("I")), -1); // null first
  EXPECT_EQ(B->CompareTo(A.get(), F("I")), 1);
  // The values must be compared by type and not as bytes: currency -1 is stored as eight ff bytes,
  // which would come after 1 in an unsigned byte comparison. Empty text is not null here, so it
  // follows "a", whereas a real null would come first.
  const struct {
    const char *Field;
    QByteArray Left, Right;
    int Expected;
  } Cases[] = {
      {"I", IntegerToBytes(-5), IntegerToBytes(3), -1},
      {"L", Int64ToBytes(qint64(1) << 40), Int64ToBytes(1), 1},
      {"C", CurrencyToBytes(TCurrency::FromScaled(-20000)), CurrencyToBytes(TCurrency::FromScaled(-10000)), -1},
      {"C", CurrencyToBytes(TCurrency::FromScaled(-1)), CurrencyToBytes(TCurrency::FromScaled(1)), -1},
      {"F", DoubleToBytes(-1.5), DoubleToBytes(-1.25), -1},
      {"F", DoubleToBytes(std::nan("")), DoubleToBytes(1), -1}, // unordered
      {"D", DoubleToBytes(2), DoubleToBytes(2), 0},
      {"B", QByteArray("\x01", 1), QByteArray("\x00", 1), 1},
      {"W", StringToBytes("ab"), StringToBytes("abc"), -1}, // the shorter first
      {"W", StringToBytes(""), StringToBytes("a"), 1},      // empty after non-empty
      {"W", StringToBytes(""), StringToBytes(""), 0},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Field);
    Set(*A, F(Case.Field), Case.Left);
    Set(*B, F(Case.Field), Case.Right);
    EXPECT_EQ(A->CompareTo(B.get(), F(Case.Field)), Case.Expected);
  }
  EXPECT_THROW(A->CompareTo(nullptr, F("I")), EAssertionFailed);
}

TEST_F(RecDataTest, CopyFromCopiesSameNamedFieldsOfAnActiveDataSet) {
  TDataSet Other;
  // W exists in both datasets but at different positions, 0 here and 6 in the fixture, so a copy
  // by position would fail. X has no counterpart in the target and must not make the copy raise.
  for (auto [Name, Type] : {std::pair{"W", ftWideString}, std::pair{"X", ftInteger}}) {
    auto Field = std::make_unique<TTypedField>(Type);
    Field->SetFieldName(QString::fromLatin1(Name));
    Other.Fields().Add(std::move(Field));
  }
  TTestListData OtherRecs(&Other);
  auto Source = OtherRecs.CreateRecData(&MakeRecData<TDLRecData>);
  Source->SetAsString(Other.FieldByName("W"), QStringLiteral("copied"));
  Source->SetHasData(Other.FieldByName("W"), true);
  auto Target = NewRec();
  Target->CopyFrom(Source.get()); // inactive source dataset: nothing
  EXPECT_FALSE(Target->GetHasData(F("W")));
  Other.Open();
  Target->CopyFrom(Source.get());
  EXPECT_EQ(Target->GetAsString(F("W")), "copied");
  EXPECT_TRUE(Target->GetModified(F("W")));
  // A null source is accepted without raising, unlike CompareTo, which asserts on a null record.
  Target->CopyFrom(nullptr);
  Other.Close();
}

// Sets a small cache limit for one test and puts the start state back.
class TCacheLimit {
public:
  explicit TCacheLimit(qint64 Limit) : FLimit(BlobCache().Limit()) { BlobCache().SetLimit(Limit); }
  // The cache is shared by all tests, so the old limit must come back even when a test leaves
  // early; the destructor sees to that.
  ~TCacheLimit() { BlobCache().SetLimit(FLimit); }

private:
  qint64 FLimit;
};

TEST_F(RecDataTest, BlobCacheDiscardsTheOldestReloadableBlobsOverTheLimit) {
  TCacheLimit Limit(250);
  Recs->CanReload = true;
  // The blob and its has-data flag are set before Append, since a record enters the cache only
  // once a container holds it. The container then owns the record, so the returned pointer is good
  // only until Recs->Clear().
  auto Held = [&](int Size) {
    auto Rec = NewRec();
    Rec->SetRawData(F("Blob"), QByteArray(Size, 'x'));
    Rec->SetHasData(F("Blob"), true);
    TDLRecData *Raw = Rec.get();
    Recs->Append(std::move(Rec));
    return Raw;
  };
  // A, B, C of 100 bytes each: adding C discards A only (C + B stays under the limit, A crosses it).
  TDLRecData *A = Held(100);
  TDLRecData *B = Held(100);
  EXPECT_EQ(BlobCache().Count(), 2);
  TDLRecData *C = Held(100);
  EXPECT_FALSE(A->GetFullData(F("Blob")));
  EXPECT_TRUE(A->GetHasData(F("Blob")));
  // A discarded blob reads as empty bytes while has-data stays set, so callers must look at
  // GetFullData to tell it from a blob that really is empty.
  EXPECT_TRUE(A->GetBlobData(F("Blob")).isEmpty());
  EXPECT_TRUE(B->GetFullData(F("Blob")));
  EXPECT_EQ(C->TotalBlobSize(), 100);
  EXPECT_FALSE(BlobCache().Contains(A));
  EXPECT_EQ(BlobCache().Count(), 2);
  // A record over the limit on its own is discarded at its own registration, with all older ones.
  TDLRecData *Huge = Held(300);
  EXPECT_TRUE(Huge->GetBlobData(F("Blob")).isEmpty());
  EXPECT_TRUE(B->GetBlobData(F("Blob")).isEmpty());
  EXPECT_EQ(BlobCache().Count(), 0);

  // A field being edited (modified bit set) is never discarded.
  TDLRecData *D = Held(200);
  // The 200 bytes here and the next 100 make 300, over the limit of 250, so D would be discarded
  // if it were not marked modified. Dropping it would lose an edit that cannot be loaded again.
  D->SetModified(F("Blob"), true);
  Held(100);
  EXPECT_EQ(D->TotalBlobSize(), 200);

  // A freed record leaves the cache.
  Recs->Clear();
  EXPECT_EQ(BlobCache().Count(), 0);
}

TEST_F(RecDataTest, BlobCacheLeavesBuffersAndUnreloadableContainersAlone) {
  // Each blob below has 100 bytes, so either record would be over this limit on its own if it took
  // part in the cache.
  TCacheLimit Limit(50);
  // A buffer (a record no container holds) never registers.
  auto Buffer = NewRec();
  Buffer->SetRawData(F("Blob"), QByteArray(100, 'x'));
  EXPECT_EQ(Buffer->TotalBlobSize(), 100);
  EXPECT_EQ(BlobCache().Count(), 0);
  // A record of a container that cannot load it again keeps its blob.
  auto Rec = NewRec();
  // A graphic field counts as a blob too, so its bytes appear in TotalBlobSize. CanReload keeps
  // its default of false in this test.
  Rec->SetRawData(F("Pic"), QByteArray(100, 'x'));
  TDLRecData *Raw = Rec.get();
  Recs->Append(std::move(Rec));
  EXPECT_EQ(Raw->TotalBlobSize(), 100);
  EXPECT_EQ(BlobCache().Count(), 0);
}

TEST_F(RecDataTest, CreationNeedsAContainerAndABookmarkClass) {
  EXPECT_THROW(TDLRecData(nullptr, &MakeBookmarkData<TPositionBookmark>), EAssertionFailed);
  EXPECT_THROW(TDLRecData(Recs.get(), nullptr), EAssertionFailed);
  auto Rec = NewRec();
  EXPECT_EQ(Rec->FieldCount(), DataSet.FieldCount());
  EXPECT_EQ(Rec->BookmarkFlag(), bfCurrent);
  Rec->UpdateBookmark(4);
  // The bookmark does hold position 4, as the next check shows, but the container compares it with
  // its count of 0 and answers -1.
  EXPECT_EQ(Recs->GetBookmarkIndex(Rec->BookmarkData()->GetBookmark()), -1); // the list is empty
  EXPECT_EQ(BytesToInt64(Rec->BookmarkData()->GetBookmark()), 4);
  EXPECT_TRUE(Rec->IsLiveRecData());
}

TEST(RecordContainer, DataTypesMapToTheTypesAContainerStores) {
  // Base is the result for the full set of types, and WithoutInteger the one for the smaller set
  // of TTestListData. A type missing from the smaller set falls back to another: ftGuid keeps its
  // own layout in the base but becomes ftWideString there. As a result ftUnknown means that no
  // type fits, while as an input it maps to text.
  const struct {
    TFieldType Given, Base, WithoutInteger;
  } Cases[] = {
      {ftSmallint, ftLargeint, ftLargeint}, {ftInteger, ftInteger, ftLargeint},    {ftWord, ftLargeint, ftLargeint},
      {ftAutoInc, ftLargeint, ftLargeint},  {ftBCD, ftFloat, ftFloat},             {ftFMTBcd, ftFloat, ftFloat},
      {ftBytes, ftBlob, ftBlob},            {ftVarBytes, ftBlob, ftBlob},          {ftFmtMemo, ftBlob, ftBlob},
      {ftParadoxOle, ftBlob, ftBlob},       {ftTypedBinary, ftBlob, ftBlob},       {ftOraBlob, ftBlob, ftBlob},
      {ftVariant, ftBlob, ftBlob},          {ftDataSet, ftUnknown, ftUnknown},     {ftInterface, ftUnknown, ftUnknown},
      {ftIDispatch, ftUnknown, ftUnknown},  {ftOraClob, ftMemo, ftMemo},           {ftFixedChar, ftWideString, ftWideString},
      {ftTimeStamp, ftWideString, ftWideString}, {ftFixedWideChar, ftWideString, ftWideString},
      {ftGuid, ftGuid, ftWideString},       {ftWideMemo, ftWideMemo, ftWideString}, {ftBoolean, ftBoolean, ftBoolean},
      {ftCurrency, ftCurrency, ftWideString}, {ftUnknown, ftWideString, ftWideString},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(qPrintable(FieldTypeToName(Case.Given)));
    EXPECT_EQ(TDLDataSetData::DataTypeToSupportedDataType(Case.Given), Case.Base);
    EXPECT_EQ(TTestListData::DataTypeToSupportedDataType(Case.Given), Case.WithoutInteger);
  }
}

TEST_F(RecDataTest, ListContainerOwnsItsRecordsAndChecksPositions) {
  // Append returns the count after adding, not the index of the new record, so the first call
  // gives 1.
  EXPECT_EQ(Recs->Append(NewRec()), 1);
  EXPECT_EQ(Recs->Append(NewRec()), 2);
  EXPECT_EQ(Recs->Append(NewRec()), 3);
  EXPECT_EQ(Recs->Append(NewRec()), 4);
  auto First = NewRec();
  TDLRecData *FirstRaw = First.get();
  Recs->Insert(0, std::move(First));
  EXPECT_EQ(Recs->GetItems(0), FirstRaw);
  EXPECT_EQ(Recs->Count(), 5);
  Recs->Delete(0);
  EXPECT_EQ(Recs->Count(), 4);
  // Four records are left after the Delete, so 4 is the first index out of range.
  EXPECT_EQ(RaisedMessage([&] { Recs->GetItems(4); }), "List index out of bounds (4)");
  EXPECT_EQ(RaisedMessage([&] { Recs->Delete(-1); }), "List index out of bounds (-1)");
  EXPECT_THROW(Recs->Insert(6, NewRec()), EListError);
  EXPECT_THROW(Recs->SetItems(0, nullptr), EAssertionFailed);
  Recs->SetItems(0, NewRec());
  EXPECT_FALSE(Recs->Sortable());
  EXPECT_EQ(Recs->GetFieldIndex(F("I")), 1);
  // An unknown name gives -1 here, while the record methods raise for a field they cannot find.
  // Case matters in both.
  EXPECT_EQ(Recs->GetFieldIndex(QStringLiteral("i")), -1);
  Recs->Clear();
  EXPECT_EQ(Recs->Count(), 0);
  // The base container stores nothing.
  struct TNothing : TTestListData {
    using TTestListData::TTestListData;
    // Naming TDLDataSetData skips the list's own Append. The base answers -1 and leaves the count
    // at 0.
    qint64 Append(std::unique_ptr<TDLRecData> Item) override { return TDLDataSetData::Append(std::move(Item)); }
  } Nothing(&DataSet);
  EXPECT_EQ(Nothing.Append(NewRec()), -1);
  EXPECT_EQ(Nothing.Count(), 0);
}

TEST_F(RecDataTest, SortingPutsNullsFirstAscendingAndLastDescending) {
  const std::vector<std::optional<qint32>> Values{5, std::nullopt, -3, 12, std::nullopt, 0};
  for (const auto &Value : Values) {
    auto Rec = NewRec();
    // An empty optional becomes a null pointer, which SetField stores as null.
    Rec->SetField(F("I"), Value ? &*Value : nullptr);
    // The index records the original position, 0 to 5, so a record can be recognised after
    // sorting: 12 was added fourth and must still report 3 when it comes first.
    Rec->SetIndex(Recs->Count());
    Recs->Append(std::move(Rec));
  }
  auto Order = [&] {
    QStringList Result;
    for (qint64 Index = 0; Index < Recs->Count(); ++Index) {
      // GetField returns false for a null, which keeps a null apart from the stored value 0 in the
      // printed order.
      qint32 Value = 0;
      Result << (Recs->GetItems(Index)->GetField(F("I"), &Value) ? QString::number(Value) : QStringLiteral("null"));
    }
    return Result.join(u' ');
  };
  Recs->Sort(F("I"), true);
  EXPECT_EQ(Order(), "null null -3 0 5 12");
  EXPECT_EQ(Recs->SortField(), F("I"));
  Recs->Sort(F("I"), false);
  EXPECT_EQ(Order(), "12 5 0 -3 null null");
  EXPECT_FALSE(Recs->Ascending());
  // Sorting keeps the records' numbers; a null field changes nothing.
  EXPECT_EQ(Recs->GetItems(0)->Index(), 3);
  Recs->Sort(nullptr, true);
  EXPECT_EQ(Order(), "12 5 0 -3 null null");
  EXPECT_EQ(Recs->SortField(), F("I"));
}

} // namespace
