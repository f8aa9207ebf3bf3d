/*
 * Tests bookmarks and table creation of the in-memory dataset. A bookmark is four bytes holding a
 * record's number, lowest byte first, and this number is independent of the record's position.
 * Deleting other records therefore leaves a bookmark usable, while the bookmark of a deleted
 * record stays invalid. The last test builds a dataset from persistent fields, where CreateTable
 * derives the field definitions before Open.
 */
#include "Orlo.MemDataSet.h"

#include "DataSet.TestSupport.h"
#include "Orlo.Data.WideStringField.h"

#include <QMetaObject>

#include <gtest/gtest.h>

using namespace DataSetTest;

namespace {

TBookmark Bytes(std::initializer_list<int> Values) {
  TBookmark Result;
  for (const int Value : Values)
    Result.append(char(Value));
  return Result;
}

qint64 CurrentId(TDataSet &DataSet) { return DataSet.FieldByName(QStringLiteral("Id"))->AsLargeInt(); }

} // namespace

// After record 2 is deleted, Third still leads to Id 3, which has moved from third to second
// place. Going to the deleted record's bookmark throws and leaves the cursor where it was.
TEST(DLMemDataSet, BookmarkFindsItsRecordAfterOthersWereDeleted) {
  auto People = MakePeople({{qint64(1), QStringLiteral("A"), true, QVariant()},
                            {qint64(2), QStringLiteral("B"), true, QVariant()},
                            {qint64(3), QStringLiteral("C"), true, QVariant()}});
  People->Next();
  const TBookmark Second = People->GetBookmark();
  People->Next();
  const TBookmark Third = People->GetBookmark();
  EXPECT_EQ(Third.size(), 4);
  People->First();
  People->Next();
  People->Delete();
  People->First();
  People->GotoBookmark(Third);
  EXPECT_EQ(CurrentId(*People), 3);
  EXPECT_TRUE(People->BookmarkValid(Third));
  EXPECT_FALSE(People->BookmarkValid(Second));
  EXPECT_THROW(People->GotoBookmark(Second), EBookmarkError);
  EXPECT_EQ(CurrentId(*People), 3);

  // Numbers are never reused: a new record does not take the deleted one's bookmark.
  People->AppendRecord({qint64(4), QStringLiteral("D"), false, QVariant()});
  EXPECT_FALSE(People->BookmarkValid(Second));
  // Record numbers count from 1. The records are now 1, 3 and 4, so number 2 is Id 3; a number
  // beyond the end gives an empty bookmark instead of an exception.
  EXPECT_EQ(People->GetBookmarkForRecNo(2), Third);
  EXPECT_TRUE(People->GetBookmarkForRecNo(9).isEmpty());
}

TEST(DLMemDataSet, BookmarksOfOtherSizesAreNotValid) {
  auto People = MakePeople({{qint64(1), QStringLiteral("A"), true, QVariant()}});
  const TBookmark First = People->GetBookmark();
  ASSERT_EQ(First.size(), 4);
  EXPECT_FALSE(People->BookmarkValid(First.left(3)));
  // An extra zero byte would not alter the number, yet the length alone makes the bookmark
  // invalid.
  EXPECT_FALSE(People->BookmarkValid(First + char(0)));
  EXPECT_FALSE(People->BookmarkValid(TBookmark()));

  TMemBookmarkData Bookmark(nullptr);
  // BookmarkValid answers false for a wrong length, whereas SetBookmark asserts, so callers have
  // to check the length first.
  EXPECT_THROW(Bookmark.SetBookmark(Bytes({1, 0, 0})), EAssertionFailed);
  EXPECT_THROW(Bookmark.SetBookmark(Bytes({1, 0, 0, 0, 0})), EAssertionFailed);
  Bookmark.SetBookmark(Bytes({2, 1, 0, 0}));
  // The lowest byte comes first: 2 + 1 * 256 = 258.
  EXPECT_EQ(Bookmark.Number(), 258u);
  EXPECT_EQ(Bookmark.GetBookmark(), Bytes({2, 1, 0, 0}));
}

// Bookmarks are compared as unsigned numbers, not byte by byte. {2,0,0,0} is 2 and {1,1,0,0} is
// 257, so the first is smaller although its first byte is larger. {0,0,0,0x80} is 2147483648,
// which would be negative if read as signed.
TEST(DLMemDataSet, CompareBookmarksOrdersNumbersAndEmptyFirst) {
  auto People = MakePeople();
  struct TCase {
    const char *Name;
    TBookmark A, B;
    int Expected;
  };
  const TCase Cases[] = {
      {"Same", Bytes({5, 0, 0, 0}), Bytes({5, 0, 0, 0}), 0},
      {"BothEmpty", TBookmark(), TBookmark(), 0},
      {"EmptyFirst", TBookmark(), Bytes({1, 0, 0, 0}), -1},
      {"EmptySecond", Bytes({1, 0, 0, 0}), TBookmark(), 1},
      {"Smaller", Bytes({2, 0, 0, 0}), Bytes({1, 1, 0, 0}), -1},
      {"UnsignedHighBit", Bytes({0, 0, 0, 0x80}), Bytes({1, 0, 0, 0}), 1},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(People->CompareBookmarks(Case.A, Case.B), Case.Expected);
  }
}

TEST(DLMemDataSet, CreateTableDescribesThePersistentFields) {
  TDLMemDataSet DataSet;
  auto Id = std::make_unique<TLargeintField>();
  Id->SetFieldName(QStringLiteral("Id"));
  Id->SetRequired(true);
  DataSet.Fields().Add(std::move(Id));
  auto Name = std::make_unique<TDLWideStringField>();
  Name->SetFieldName(QStringLiteral("Name"));
  Name->SetSize(5);
  DataSet.Fields().Add(std::move(Name));

  // Calling by name works only if CreateTable is known to the meta-object system; invokeMethod
  // returns false otherwise.
  ASSERT_TRUE(QMetaObject::invokeMethod(&DataSet, "CreateTable"));
  ASSERT_EQ(DataSet.FieldDefs().Count(), 2);
  EXPECT_EQ(DataSet.FieldDefs()[0]->Name(), QStringLiteral("Id"));
  EXPECT_EQ(DataSet.FieldDefs()[0]->DataType(), ftLargeint);
  EXPECT_TRUE(DataSet.FieldDefs()[0]->Required());
  EXPECT_EQ(DataSet.FieldDefs()[1]->DataType(), ftWideString);
  EXPECT_EQ(DataSet.FieldDefs()[1]->Size(), 5);

  DataSet.Open();
  // The size describes the column; a longer text is kept whole.
  DataSet.AppendRecord({qint64(1) << 50, QStringLiteral("Longer than five")});
  // 1 << 50 does not fit in 32 bits, so a value narrowed on the way would be noticed.
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Id"))->AsLargeInt(), qint64(1) << 50);
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Longer than five"));
  EXPECT_TRUE(DataSet.Sortable());
  DataSet.Close();
  // Persistent fields belong to the dataset's setup and survive Close.
  EXPECT_EQ(DataSet.FieldCount(), 2);
}
