// Paged record windows: placement of new windows, the bound on held records, 64-bit offsets, read-only
// number bookmarks and editable key bookmarks that find their record after writes moved it.
#include "Orlo.Data.BufferedData.h"
#include "Orlo.MemDataSet.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr qint64 MaxInt64 = std::numeric_limits<qint64>::max();

/// The owner of the windows: a dataset over a row source (Id, Name) that it knows the size of. Its own
/// container is a paged one (editable or read-only) filled by its loader, as the SQL datasets do it.
class TPagedDataSet : public TDLMemDataSet {
public:
  struct TRow {
    qint64 Id;
    QString Name;
  };

  explicit TPagedDataSet(bool Editable, qint64 Limit = DataPageSize) : FEditable(Editable), FLimit(Limit) {
    FieldDefs().Add(QStringLiteral("Id"), ftLargeint);
    FieldDefs().Add(QStringLiteral("Name"), ftWideString, 20);
  }
  ~TPagedDataSet() override { Close(); }

  /// The rows of the source; Count rows with Id = position (and the name "r<Id>") unless replaced.
  std::vector<TRow> Rows;
  /// The size the source reports; -1: the number of rows.
  qint64 ReportedCount = -1;
  /// Every load asked for: (offset, limit).
  std::vector<std::pair<qint64, qint64>> Loads;
  /// Makes the next load fail with this text.
  QString FailNextLoad;

  void Fill(qint64 Count) {
    Rows.clear();
    for (qint64 Id = 0; Id < Count; ++Id)
      Rows.push_back({Id, QStringLiteral("r%1").arg(Id)});
  }

  qint64 GetUnfilteredCount() const override { return ReportedCount >= 0 ? ReportedCount : qint64(Rows.size()); }

  /// The loader: replaces the window's records with the source's rows from Offset on.
  void LoadInto(TDLBufferedData *Sender, qint64 Offset, qint64 Limit) {
    Loads.emplace_back(Offset, Limit);
    if (!FailNextLoad.isEmpty()) {
      const QString Message = std::exchange(FailNextLoad, QString());
      throw Exception(Message);
    }
    Sender->Clear();
    // The rows the source really has (a huge source reports a size and makes its rows up).
    const qint64 Count = Rows.empty() ? GetUnfilteredCount() : qint64(Rows.size());
    for (qint64 I = 0; I < Limit && Offset + I < Count; ++I) {
      std::unique_ptr<TDLRecData> Rec = Sender->CreateRecData(GetRecDataClass());
      const qint64 Position = Offset + I;
      const TRow Row = Position < qint64(Rows.size()) ? Rows[size_t(Position)] : TRow{Position, QString()};
      Rec->SetField(FieldByName(QStringLiteral("Id")), &Row.Id);
      Rec->SetField(FieldByName(QStringLiteral("Name")), &Row.Name);
      Rec->ClearModifiedFlag();
      Sender->Append(std::move(Rec));
    }
  }

  TLoadRecordsEvent Loader() {
    return TLoadRecordsEvent(this, &Loads, [this](TDLBufferedData *Sender, qint64 Offset, qint64 Limit) {
      LoadInto(Sender, Offset, Limit);
    });
  }

  TDLBufferedData *Paged() const { return static_cast<TDLBufferedData *>(Recs()); }

protected:
  std::unique_ptr<TDLDataSetData> CreateRecs() override {
    std::unique_ptr<TDLBufferedData> Result;
    if (FEditable)
      Result = std::make_unique<TDLBufferedEditableData>(this);
    else
      Result = std::make_unique<TDLBufferedReadOnlyData>(this);
    Result->SetLimit(FLimit);
    Result->SetOnLoadRecords(Loader());
    return Result;
  }

private:
  bool FEditable;
  qint64 FLimit;
};

/// An opened owner with a separate, fresh window container on it (no loads yet).
struct TWindowFixture {
  explicit TWindowFixture(qint64 Rows, bool Editable = false) : DataSet(Editable) {
    DataSet.Fill(Rows);
    DataSet.Open();
    if (Editable)
      Window = std::make_unique<TDLBufferedEditableData>(&DataSet);
    else
      Window = std::make_unique<TDLBufferedReadOnlyData>(&DataSet);
    Window->SetOnLoadRecords(DataSet.Loader());
    DataSet.Loads.clear();
  }
  qint64 LastOffset() const { return DataSet.Loads.empty() ? -1 : DataSet.Loads.back().first; }

  TPagedDataSet DataSet;
  std::unique_ptr<TDLBufferedData> Window;
};

qint64 IdOf(TDLRecData *Rec, TDataSet &DataSet) {
  qint64 Id = -1;
  Rec->GetField(DataSet.FieldByName(QStringLiteral("Id")), &Id);
  return Id;
}

TEST(BufferedData, CentresNewWindowsWithoutSmartBuffering) {
  TWindowFixture F(5000);
  EXPECT_EQ(F.Window->Limit(), 512);
  TDLRecData *Rec = F.Window->GetItems(1000);
  ASSERT_NE(Rec, nullptr);
  EXPECT_EQ(F.DataSet.Loads, (std::vector<std::pair<qint64, qint64>>{{744, 512}}));
  EXPECT_EQ(IdOf(Rec, F.DataSet), 1000);
  EXPECT_EQ(Rec->Index(), 1001); // 1-based record number
  EXPECT_EQ(F.Window->Offset(), 744);
  EXPECT_EQ(F.Window->LoadedCount(), 512);
  EXPECT_EQ(F.Window->LastRecNo(), 1256);
  // Records inside the window cost no load.
  EXPECT_EQ(IdOf(F.Window->GetItems(1255), F.DataSet), 1255);
  EXPECT_EQ(IdOf(F.Window->GetItems(744), F.DataSet), 744);
  EXPECT_EQ(F.DataSet.Loads.size(), 1u);
  // Near the start the window starts at 0; a negative number gives nothing and leaves the window at 0.
  EXPECT_NE(F.Window->GetItems(10), nullptr);
  EXPECT_EQ(F.LastOffset(), 0);
  EXPECT_EQ(F.Window->GetItems(-5), nullptr);
  EXPECT_EQ(F.Window->Offset(), 0);
  // Past the end of the data.
  EXPECT_EQ(F.Window->GetItems(5000), nullptr);
  EXPECT_EQ(F.Window->LastRecNo(), 5000);
}

TEST(BufferedData, SmartBufferingPlacesWindowsByTheDirectionOfTravel) {
  TWindowFixture F(10000);
  F.Window->SetSmartBuffering(true);
  ASSERT_NE(F.Window->GetItems(1000), nullptr); // forwards from 0, no back steps: the window starts there
  ASSERT_EQ(F.LastOffset(), 1000);
  const std::pair<qint64, qint64> Steps[] = {{900, 644}, {600, 89}, {2000, 1744}, {3000, 3000}};
  for (const auto &[Request, Offset] : Steps) {
    TDLRecData *Rec = F.Window->GetItems(Request);
    ASSERT_NE(Rec, nullptr) << Request;
    EXPECT_EQ(IdOf(Rec, F.DataSet), Request);
    EXPECT_EQ(F.LastOffset(), Offset) << Request;
  }
  EXPECT_EQ(F.Window->Offset() + F.Window->LoadedCount() - 1 >= 3000, true);
}

TEST(BufferedData, WindowsNeverStartBeyondTheLastWholeWindowOf64Bits) {
  TWindowFixture F(0);
  F.DataSet.ReportedCount = MaxInt64;
  for (const qint64 Request : {MaxInt64 - 1, MaxInt64 - 600, qint64(3000000000)}) {
    TDLRecData *Rec = F.Window->GetItems(Request);
    ASSERT_NE(Rec, nullptr) << Request;
    EXPECT_EQ(IdOf(Rec, F.DataSet), Request);
    EXPECT_LE(F.Window->Offset(), MaxInt64 - F.Window->Limit()) << Request;
    EXPECT_EQ(Rec->Index(), Request + 1);
  }
  EXPECT_EQ(F.DataSet.Loads.front().first, MaxInt64 - 512);
  EXPECT_EQ(F.DataSet.Loads.back().first, 3000000000 - 256);
  EXPECT_EQ(F.Window->LastRecNo(), MaxInt64);
}

TEST(BufferedData, HoldsAtMostTwoWindowsOfRecords) {
  TWindowFixture F(0);
  F.Window->SetLimit(4);
  for (int I = 0; I < 8; ++I)
    F.Window->Append(F.Window->CreateRecData(&MakeRecData<TDLRecData>));
  EXPECT_EQ(F.Window->LoadedCount(), 8);
  const qint64 Number = F.Window->Append(F.Window->CreateRecData(&MakeRecData<TDLRecData>));
  EXPECT_EQ(F.Window->LoadedCount(), 1);
  EXPECT_EQ(Number, 1);
  // The grid's buffer count widens the window, never narrows it.
  TDataSource Source;
  Source.SetDataSet(&F.DataSet);
  TDataLink Grid;
  Grid.SetDataSource(&Source);
  Grid.SetBufferCount(10);
  ASSERT_EQ(F.DataSet.BufferCount(), 10);
  F.Window->UpdateBufferCount();
  EXPECT_EQ(F.Window->Limit(), 20);
  Grid.SetBufferCount(3);
  F.Window->UpdateBufferCount();
  EXPECT_EQ(F.Window->Limit(), 20);
}

TEST(BufferedData, OffsetsLimitsAndFailures) {
  TWindowFixture F(100);
  ASSERT_NE(F.Window->GetItems(50), nullptr);
  const qint64 Offset = F.Window->Offset();
  F.Window->SetOffset(Offset); // the same offset keeps the window
  EXPECT_EQ(F.Window->LoadedCount(), 100 - Offset);
  try {
    F.Window->SetOffset(-1);
    FAIL() << "a negative offset was taken";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Invalid offset"));
  }
  EXPECT_EQ(F.Window->Offset(), Offset);
  F.Window->SetLimit(10);
  EXPECT_EQ(F.Window->LoadedCount(), 0);
  // A failing load reaches the caller of the request.
  F.DataSet.FailNextLoad = QStringLiteral("disk I/O error");
  try {
    F.Window->GetItems(90);
    FAIL() << "the loader's error was lost";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("disk I/O error"));
  }
  EXPECT_NE(F.Window->GetItems(90), nullptr);
  // Sorting needs every record.
  EXPECT_FALSE(F.Window->Sortable());
  EXPECT_THROW(F.Window->Sort(F.DataSet.FieldByName(QStringLiteral("Id")), false), EAssertionFailed);
  F.Window->SetLimit(200);
  ASSERT_NE(F.Window->GetItems(0), nullptr);
  EXPECT_TRUE(F.Window->AllRecordsLoaded());
  F.Window->Sort(F.DataSet.FieldByName(QStringLiteral("Id")), false);
  EXPECT_EQ(IdOf(F.Window->GetItems(0), F.DataSet), 99);
  // Integers are held as 64-bit integers.
  EXPECT_FALSE(TDLBufferedData::SupportedTypes().Contains(ftInteger));
  EXPECT_EQ(TDLBufferedData::DataTypeToSupportedDataType(ftInteger), ftLargeint);
  EXPECT_EQ(TDLBufferedData::DataTypeToSupportedDataType(ftWideString), ftWideString);
}

TEST(BufferedData, AnOwnerWithoutRecordsIsAskedForAllOfThem) {
  TWindowFixture F(0);
  F.DataSet.Fill(3);
  F.DataSet.ReportedCount = 0;
  EXPECT_EQ(F.Window->GetItems(700), nullptr);
  EXPECT_EQ(F.DataSet.Loads, (std::vector<std::pair<qint64, qint64>>{{444, 512}, {0, MaxInt64}}));
  EXPECT_EQ(F.Window->Offset(), 0);
  EXPECT_EQ(F.Window->LoadedCount(), 3);
  EXPECT_EQ(F.Window->LastRecNo(), 3);
}

TEST(BufferedReadOnlyData, BookmarksAreEightByteRecordNumbers) {
  TPagedDataSet DataSet(false);
  DataSet.Fill(2000);
  DataSet.Open();
  DataSet.MoveBy(1500);
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Id"))->AsLargeInt(), 1500);
  const TBookmark Bookmark = DataSet.GetBookmark();
  ASSERT_EQ(Bookmark.size(), 8);
  EXPECT_EQ(Bookmark, QByteArray("\xDD\x05\0\0\0\0\0\0", 8)); // 1501
  TDLDataSetData *Recs = DataSet.Recs();
  EXPECT_EQ(Recs->GetBookmarkIndex(Bookmark), 1500);
  EXPECT_TRUE(Recs->BookmarkValid(Bookmark));
  EXPECT_FALSE(Recs->BookmarkValid(QByteArray(8, '\0')));
  EXPECT_FALSE(Recs->BookmarkValid(QByteArray("\xD1\x07\0\0\0\0\0\0", 8))); // 2001
  EXPECT_FALSE(Recs->BookmarkValid(QByteArray(4, '\1')));
  DataSet.First();
  DataSet.GotoBookmark(Bookmark);
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Id"))->AsLargeInt(), 1500);
  const TBookmark Earlier = QByteArray("\x02\x01\0\0\0\0\0\0", 8); // 258 sorts before 1501 as a number
  EXPECT_EQ(DataSet.CompareBookmarks(Earlier, Bookmark), -1);
  EXPECT_EQ(DataSet.CompareBookmarks(Bookmark, Earlier), 1);
  EXPECT_EQ(DataSet.CompareBookmarks(Bookmark, Bookmark), 0);
  EXPECT_EQ(DataSet.CompareBookmarks(TBookmark(), Bookmark), -1);
  EXPECT_EQ(DataSet.CompareBookmarks(Bookmark, TBookmark()), 1);
  try {
    Recs->Delete(3);
    FAIL() << "a read-only window deleted a record";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Dataset is read-only"));
  }
  TBookmark Copy;
  EXPECT_THROW(Recs->GetItems(1500)->BookmarkData()->GetBookmarkData(Copy), EAssertionFailed);
}

class BufferedEditableDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    DataSet = std::make_unique<TPagedDataSet>(true, 8);
    DataSet->Fill(40);
    DataSet->Open();
    DataSet->SetKeyFieldNames(QStringLiteral("Id"));
    Recs = static_cast<TDLBufferedEditableData *>(DataSet->Recs());
  }
  TBookmark BookmarkOf(qint64 Position) { return Recs->GetItems(Position)->BookmarkData()->GetBookmark(); }

  std::unique_ptr<TPagedDataSet> DataSet;
  TDLBufferedEditableData *Recs = nullptr;
};

TEST_F(BufferedEditableDataTest, ABookmarkFindsItsRecordByKeyAfterAWriteMovedIt) {
  const TBookmark Bookmark = BookmarkOf(25);
  EXPECT_TRUE(Recs->BookmarkValid(Bookmark));
  EXPECT_EQ(Recs->GetBookmarkIndex(Bookmark), 25); // by number until the next write

  // A row before it goes away: the record is now number 24; the bookmark finds it by key.
  DataSet->Rows.erase(DataSet->Rows.begin() + 3);
  Recs->RecordUpdated();
  Recs->Clear();
  EXPECT_EQ(Recs->GetBookmarkIndex(Bookmark), 24);
  EXPECT_EQ(Recs->LastBookmarkIndex(), 24);
  EXPECT_EQ(IdOf(Recs->GetItems(24), *DataSet), 25);
  // Asked again: found at the remembered position without a scan.
  DataSet->Loads.clear();
  EXPECT_EQ(Recs->GetBookmarkIndex(Bookmark), 24);
  EXPECT_TRUE(DataSet->Loads.empty());

  // Its row is gone: not found after a full scan.
  DataSet->Rows.erase(DataSet->Rows.begin() + 24);
  Recs->RecordUpdated();
  Recs->Clear();
  EXPECT_EQ(Recs->GetBookmarkIndex(Bookmark), -1);
  DataSet->First();
  EXPECT_THROW(DataSet->GotoBookmark(Bookmark), EDatabaseError);
}

TEST_F(BufferedEditableDataTest, ThroughTheDatasetAfterAPost) {
  DataSet->MoveBy(30);
  const TBookmark Bookmark = DataSet->GetBookmark();
  DataSet->First();
  DataSet->Edit();
  DataSet->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("edited"));
  DataSet->Post();
  EXPECT_EQ(Recs->UpdateCount(), 1u);
  DataSet->GotoBookmark(Bookmark);
  EXPECT_EQ(DataSet->FieldByName(QStringLiteral("Id"))->AsLargeInt(), 30);
  // Bookmarks encoded at different update counts are ordered by their keys.
  const TBookmark After = DataSet->GetBookmark();
  DataSet->First();
  const TBookmark First = DataSet->GetBookmark();
  EXPECT_EQ(DataSet->CompareBookmarks(First, After), -1);
  EXPECT_EQ(DataSet->CompareBookmarks(After, First), 1);
}

TEST_F(BufferedEditableDataTest, KeysWithLengthsNeverEncodeAlike) {
  TPagedDataSet Pair(true, 8);
  Pair.FieldDefs().Clear();
  Pair.FieldDefs().Add(QStringLiteral("A"), ftWideString, 10);
  Pair.FieldDefs().Add(QStringLiteral("B"), ftWideString, 10);
  Pair.Open();
  Pair.SetKeyFieldNames(QStringLiteral("A;B"));
  TDLDataSetData *PairRecs = Pair.Recs();
  const QString Keys[2][2] = {{QStringLiteral("a\u0001"), QStringLiteral("c")},
                              {QStringLiteral("a"), QString(QChar(0x0100)) + QStringLiteral("c")}};
  std::vector<TDLRecData *> Records;
  for (const auto &Key : Keys) {
    std::unique_ptr<TDLRecData> Rec = PairRecs->CreateRecData(&MakeRecData<TDLRecData>);
    Rec->SetField(Pair.FieldByName(QStringLiteral("A")), &Key[0]);
    Rec->SetField(Pair.FieldByName(QStringLiteral("B")), &Key[1]);
    Records.push_back(Rec.get());
    PairRecs->Append(std::move(Rec));
  }
  const auto *First = static_cast<TBufferedEditableBookmarkData *>(Records[0]->BookmarkData());
  const auto *Second = static_cast<TBufferedEditableBookmarkData *>(Records[1]->BookmarkData());
  EXPECT_NE(First->GetKeyValue(), Second->GetKeyValue());
  const TBookmark Bookmark = Second->GetBookmark();
  PairRecs->RecordUpdated(); // found by key from now on
  EXPECT_EQ(PairRecs->GetBookmarkIndex(Bookmark), 1);
  EXPECT_NE(Pair.CompareBookmarks(First->GetBookmark(), Bookmark), 0);
  // A null key value differs from an empty one.
  const QString Empty;
  Records[0]->SetField(Pair.FieldByName(QStringLiteral("A")), &Empty);
  const QByteArray EmptyKey = First->GetKeyValue();
  Records[0]->SetField(Pair.FieldByName(QStringLiteral("A")), nullptr);
  EXPECT_NE(First->GetKeyValue(), EmptyKey);
  // An unknown key field raises the field-not-found error.
  Pair.SetKeyFieldNames(QStringLiteral("A;Missing"));
  EXPECT_THROW(First->GetKeyValue(), EDatabaseError);
}

TEST_F(BufferedEditableDataTest, BookmarkBytesAndInsertedRecords) {
  const TBookmarkRec Rec = TBookmarkRec::Encode(7, 12, QByteArray("key!"));
  ASSERT_TRUE(Rec.IsValid());
  EXPECT_EQ(Rec.UpdateCount(), 7u);
  EXPECT_EQ(Rec.RecNo(), 12u);
  EXPECT_EQ(Rec.Key(), QByteArray("key!"));
  EXPECT_EQ(TBookmarkRec(Rec.Data() + QByteArray("tail")).Data(), Rec.Data());
  EXPECT_FALSE(TBookmarkRec(Rec.Data().left(Rec.Data().size() - 1)).IsValid()); // cut short
  EXPECT_FALSE(TBookmarkRec(QByteArray(24, '\0')).IsValid());                    // no marker
  EXPECT_EQ(TBookmarkRec(QByteArray("junk")).RecNo(), 0u);
  EXPECT_FALSE(Recs->BookmarkValid(QByteArray(8, '\1')));
  // Same update count: by number; different counts: by key bytes.
  EXPECT_EQ(TBookmarkRec::Encode(1, 2, "b").CompareTo(TBookmarkRec::Encode(1, 3, "a")), -1);
  EXPECT_EQ(TBookmarkRec::Encode(1, 2, "b").CompareTo(TBookmarkRec::Encode(2, 3, "a")), 1);
  EXPECT_EQ(TBookmarkRec::Encode(1, 2, "ab").CompareTo(TBookmarkRec::Encode(2, 3, "a")), 0);

  ASSERT_NE(Recs->GetItems(5), nullptr);
  std::unique_ptr<TDLRecData> Inserted = Recs->CreateRecData(&MakeRecData<TDLRecData>);
  TDLRecData *Item = Inserted.get();
  Recs->Insert(5, std::move(Inserted));
  EXPECT_EQ(static_cast<TBufferedEditableBookmarkData *>(Item->BookmarkData())->RecNo(), 6u);
  EXPECT_EQ(Item->Index(), 6);
  EXPECT_EQ(Recs->GetItems(6)->Index(), 7);
  Recs->Delete(5);
  EXPECT_EQ(IdOf(Recs->GetItems(5), *DataSet), 5);
  EXPECT_EQ(Recs->GetItems(5)->Index(), 6);
}

} // namespace

namespace {

// An insert at the position just past the window's last record stays in that window; one past the end of the
// data goes after the last record. Neither raises a list-index error.
TEST(BufferedData, InsertJustPastTheWindowAndPastTheData) {
  struct TCase {
    qint64 Rows;
    qint64 WindowStart;
    qint64 At;
    qint64 ExpectedOffset;
  };
  // Windows of 4 records: 0..3 of 10 rows, 0..2 of 3 rows, 40..43 of 44 rows (inserting far past the end).
  for (const TCase &Case : {TCase{10, 0, 4, 0}, TCase{3, 0, 3, 0}, TCase{44, 40, 44, 40}, TCase{44, 40, 50, 48}}) {
    SCOPED_TRACE(Case.At);
    TWindowFixture F(Case.Rows, true);
    F.Window->SetLimit(4);
    F.Window->SetOffset(Case.WindowStart);
    F.DataSet.LoadInto(F.Window.get(), Case.WindowStart, 4);
    std::unique_ptr<TDLRecData> Rec = F.Window->CreateRecData(F.DataSet.GetRecDataClass());
    const qint64 NewId = 999;
    Rec->SetField(F.DataSet.FieldByName(QStringLiteral("Id")), &NewId);
    ASSERT_NO_THROW(F.Window->Insert(Case.At, std::move(Rec)));
    EXPECT_EQ(F.Window->Offset(), Case.ExpectedOffset);
    // The inserted record is the window's last one.
    ASSERT_GT(F.Window->LoadedCount(), 0);
    TDLRecData *Last = F.Window->GetItems(F.Window->Offset() + F.Window->LoadedCount() - 1);
    ASSERT_NE(Last, nullptr);
    EXPECT_EQ(IdOf(Last, F.DataSet), NewId);
  }
}

} // namespace
