/*
 * Exercises the dataset base behaviour through TArrayDataSet, whose rows are supplied with AddRow
 * and can be read back with Stored. That gives two views of a record: the fields show the current
 * one including an unfinished edit, while Stored shows what a post has written. Tests on the
 * PeopleTest fixture start from the same three people with the dataset still closed; the others
 * build their own datasets for links, master and detail, failures, calculated fields and
 * conversions. Most steps depend on the cursor position and state left by the step before, so
 * their order matters.
 */
#include "ArrayDataSet.h"

#include <QLocale>
#include <QMetaEnum>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The message of an exception of class E raised by Call; "<none>" when nothing was raised.
template <typename E = Exception> QString Raised(const std::function<void()> &Call) {
  // Only an E is turned into text. Any other exception leaves this function and fails the test, so
  // naming a narrower E also checks the type.
  try {
    Call();
  } catch (const E &Error) {
    return Error.Message();
  }
  return QStringLiteral("<none>");
}

// A dataset of people: Id, Name, Age, three or more rows.
class PeopleTest : public ::testing::Test {
protected:
  // Cid has no Age: the filter test hides that row by it, and the Locate test finds the row with a
  // null key. Opening is left to each test, so handlers and filters can be set first.
  void SetUp() override {
    Data.SetColumns({{"Id", ftInteger}, {"Name", ftWideString}, {"Age", ftLargeint}});
    Data.AddRow({1, "Ann", 30});
    Data.AddRow({2, "bob", 40});
    Data.AddRow({3, "Cid", QVariant()});
  }

  // Walks from the first record to the end and leaves the cursor there, so a caller that needs a
  // certain record must move to it again afterwards.
  QStringList Names() {
    QStringList Result;
    Data.First();
    while (!Data.Eof()) {
      Result << Data.FieldByName("Name")->AsString();
      Data.Next();
    }
    return Result;
  }

  // Logs every event of the dataset and of one data source on it.
  void Log() {
    // Event is taken by reference, so the assignment replaces the dataset's own handler. The
    // lambda keeps the Name pointer and not a copy, which holds because string literals are
    // passed.
    auto Add = [this](TDataSetNotifyEvent &Event, const char *Name) {
      Event = TDataSetNotifyEvent(this, Name, [this, Name](TDataSet *) { Events << QString::fromLatin1(Name); });
    };
    Add(Data.BeforeOpen, "BeforeOpen");
    Add(Data.AfterOpen, "AfterOpen");
    Add(Data.BeforeClose, "BeforeClose");
    Add(Data.AfterClose, "AfterClose");
    Add(Data.BeforeInsert, "BeforeInsert");
    Add(Data.AfterInsert, "AfterInsert");
    Add(Data.BeforeEdit, "BeforeEdit");
    Add(Data.AfterEdit, "AfterEdit");
    Add(Data.BeforePost, "BeforePost");
    Add(Data.AfterPost, "AfterPost");
    Add(Data.BeforeCancel, "BeforeCancel");
    Add(Data.AfterCancel, "AfterCancel");
    Add(Data.BeforeDelete, "BeforeDelete");
    Add(Data.AfterDelete, "AfterDelete");
    Add(Data.BeforeScroll, "BeforeScroll");
    Add(Data.AfterScroll, "AfterScroll");
    Add(Data.OnNewRecord, "OnNewRecord");
    Add(Data.BeforeRefresh, "BeforeRefresh");
    Add(Data.AfterRefresh, "AfterRefresh");
    Source.SetDataSet(&Data);
    Source.OnStateChange = TNotifyEvent(this, "state", [this](QObject *) {
      // The state is read when the handler runs, so the logged name is the state just entered.
      Events << QStringLiteral("State:") + QString::fromLatin1(QMetaEnum::fromType<TDataSetState>().valueToKey(Data.State()));
    });
  }

  // Members are destroyed in reverse order, so Source goes before the dataset it refers to.
  TArrayDataSet Data;
  TDataSource Source;
  QStringList Events;
};

TEST_F(PeopleTest, NavigatesWithStatesBofEofAndRecordNumbers) {
  EXPECT_EQ(Data.State(), dsInactive);
  EXPECT_TRUE(Data.IsEmpty());
  Data.Open();
  EXPECT_EQ(Data.State(), dsBrowse);
  EXPECT_TRUE(Data.DefaultFields());
  ASSERT_EQ(Data.FieldCount(), 3);
  EXPECT_TRUE(Data.Bof());
  EXPECT_FALSE(Data.Eof());
  const qint64 Count = Data.RecordCount(); // 64-bit end to end
  EXPECT_EQ(Count, 3);
  EXPECT_EQ(Data.RecNo(), 1);
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "Ann");

  // Two moves lead from record 1 to record 3, and standing on the last record is not yet Eof. Only
  // the third move, which finds nothing further, sets it, and Cid stays current.
  Data.Next();
  Data.Next();
  EXPECT_EQ(Data.RecNo(), 3);
  EXPECT_FALSE(Data.Eof());
  Data.Next(); // runs into the end
  EXPECT_TRUE(Data.Eof());
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "Cid");

  Data.Last();
  EXPECT_TRUE(Data.Eof());
  // MoveBy returns the distance really covered: from record 3 only two records lie before it, so
  // asking for -5 gives -2 and sets Bof.
  EXPECT_EQ(Data.MoveBy(-5), -2);
  EXPECT_TRUE(Data.Bof());
  EXPECT_EQ(Data.FieldByName("Id")->AsInteger(), 1);

  Data.SetRecNo(2);
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "bob");
  EXPECT_EQ(Names(), QStringList({"Ann", "bob", "Cid"}));

  Data.Close();
  EXPECT_EQ(Data.State(), dsInactive);
  EXPECT_EQ(Data.FieldCount(), 0); // default fields go with the close
  EXPECT_EQ(Raised([&] { Data.First(); }), "Dataset not open");
}

TEST_F(PeopleTest, EventsRunInThePlatformsOrder) {
  Log();
  // All cases run in this order on one dataset, so each starts from the record the previous one
  // left: "next" moves to bob, and the edit cases then work on bob. A state change is logged
  // between the Before and After events of its step, and for a delete AfterDelete comes inside the
  // pair of scroll events.
  struct TCase {
    const char *Name;
    std::function<void(TArrayDataSet &)> Action;
    QStringList Expected;
  } Cases[] = {
      {"open", [](TArrayDataSet &D) { D.Open(); }, {"BeforeOpen", "State:dsBrowse", "AfterOpen", "AfterScroll"}},
      {"next", [](TArrayDataSet &D) { D.Next(); }, {"BeforeScroll", "AfterScroll"}},
      {"edit and post",
       [](TArrayDataSet &D) {
         D.Edit();
         D.FieldByName("Age")->SetAsInteger(41);
         D.Post();
       },
       {"BeforeEdit", "State:dsEdit", "AfterEdit", "BeforePost", "State:dsBrowse", "AfterPost"}},
      {"edit and cancel",
       [](TArrayDataSet &D) {
         D.Edit();
         D.Cancel();
       },
       {"BeforeEdit", "State:dsEdit", "AfterEdit", "BeforeCancel", "State:dsBrowse", "AfterCancel"}},
      {"insert and post",
       [](TArrayDataSet &D) {
         // A new record becomes current here, yet neither inserting nor posting it logs a scroll
         // event.
         D.Insert();
         D.FieldByName("Name")->SetAsString("Dee");
         D.Post();
       },
       {"BeforeInsert", "State:dsInsert", "OnNewRecord", "AfterInsert", "BeforePost", "State:dsBrowse", "AfterPost"}},
      {"append and move away (modified: posted)",
       [](TArrayDataSet &D) {
         D.Append();
         D.FieldByName("Name")->SetAsString("Eve");
         // Name has been written, so the move first posts the new record and only then scrolls.
         // That is why a full set of post events comes before the scroll pair.
         D.Next();
       },
       {"BeforeInsert", "State:dsInsert", "OnNewRecord", "AfterInsert", "BeforePost", "State:dsBrowse", "AfterPost",
        "BeforeScroll", "AfterScroll"}},
      {"refresh", [](TArrayDataSet &D) { D.Refresh(); }, {"BeforeRefresh", "AfterRefresh"}},
      {"delete",
       [](TArrayDataSet &D) { D.Delete(); },
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"close", [](TArrayDataSet &D) { D.Close(); }, {"BeforeClose", "State:dsInactive", "AfterClose"}},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Events.clear();
    Case.Action(Data);
    EXPECT_EQ(Events, Case.Expected);
  }
}

TEST_F(PeopleTest, EditingChangesTheStoredRowsWhereThePlatformSays) {
  Data.Open();
  Data.Next(); // bob
  Data.Insert();
  Data.FieldByName("Name")->SetAsString("New");
  EXPECT_TRUE(Data.Modified());
  Data.Post();
  // Inserted before the current record, and current afterwards.
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "New");
  EXPECT_EQ(Names(), QStringList({"Ann", "New", "bob", "Cid"}));

  Data.First();
  // Append ignores the cursor, which stands on Ann, and puts the record at the end. With the three
  // original rows and "New" it becomes number 5.
  Data.Append();
  Data.FieldByName("Name")->SetAsString("Last");
  Data.Post();
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "Last");
  EXPECT_EQ(Data.RecNo(), 5);

  // An insert that was never written to is cancelled by a move.
  Data.First();
  Data.Insert();
  Data.Next();
  EXPECT_EQ(Data.RecordCount(), 5);

  // Cancel puts the values back.
  Data.First();
  Data.Edit();
  Data.FieldByName("Name")->SetAsString("Changed");
  // During an edit the field gives the new value and OldValue the one from before the edit.
  EXPECT_EQ(Data.FieldByName("Name")->OldValue().toString(), "Ann");
  Data.Cancel();
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "Ann");
  // Row and column count from 0, so this is Ann's Name as stored, independent of the edit buffer.
  EXPECT_EQ(Data.Stored(0, 1).toString(), "Ann");

  // Deleting the last record makes the new last one current; deleting all leaves an empty dataset.
  Data.Last();
  Data.Delete();
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "Cid");
  while (!Data.IsEmpty())
    Data.Delete();
  // With no records left, both ends are reported at once, so a loop that runs until Eof does not
  // start.
  EXPECT_TRUE(Data.Bof() && Data.Eof());
  EXPECT_EQ(Raised([&] { Data.Delete(); }), "Cannot perform this operation on an empty dataset");
  // Edit on an empty dataset inserts.
  Data.Edit();
  EXPECT_EQ(Data.State(), dsInsert);
  Data.FieldByName("Id")->SetAsInteger(9);
  Data.Post();
  EXPECT_EQ(Data.StoredCount(), 1);
  EXPECT_EQ(Data.FieldByName("Id")->AsInteger(), 9);
}

TEST_F(PeopleTest, AFailingStepLeavesTheDataAsItWas) {
  Data.Open();
  // A BeforePost that raises keeps the edit open and stores nothing.
  Data.BeforePost = TDataSetNotifyEvent(this, "veto", [](TDataSet *) { throw EDatabaseError(QStringLiteral("vetoed")); });
  Data.Edit();
  Data.FieldByName("Name")->SetAsString("X");
  EXPECT_EQ(Raised([&] { Data.Post(); }), "vetoed");
  EXPECT_EQ(Data.State(), dsEdit);
  EXPECT_EQ(Data.Stored(0, 1).toString(), "Ann");
  // The edit is still open and still holds "X". Removing the handler is enough to try the same
  // post again.
  Data.BeforePost = {};
  // A failing write to the data source: still editing, nothing stored.
  Data.FailNextPost = QStringLiteral("disk full");
  EXPECT_EQ(Raised([&] { Data.Post(); }), "disk full");
  EXPECT_EQ(Data.State(), dsEdit);
  EXPECT_EQ(Data.Stored(0, 1).toString(), "Ann");
  // FailNextPost affects a single attempt. This second Post succeeds without the value being
  // entered again, which shows that the failed one kept the edit buffer.
  Data.Post();
  EXPECT_EQ(Data.Stored(0, 1).toString(), "X");

  // A BeforeEdit that raises leaves the dataset browsing.
  Data.BeforeEdit = TDataSetNotifyEvent(this, "veto", [](TDataSet *) { throw EDatabaseError(QStringLiteral("no")); });
  EXPECT_EQ(Raised([&] { Data.Edit(); }), "no");
  EXPECT_EQ(Data.State(), dsBrowse);
  Data.BeforeEdit = {};

  // Writes outside editing, to read-only fields, and values that do not convert.
  EXPECT_EQ(Raised([&] { Data.FieldByName("Age")->SetAsInteger(1); }), "Dataset not in edit or insert mode");
  Data.FieldByName("Id")->SetReadOnly(true);
  Data.Edit();
  EXPECT_EQ(Raised([&] { Data.FieldByName("Id")->SetAsInteger(7); }), "Field 'Id' cannot be modified");
  // Age is an ftLargeint column, hence Int64 in the message. The conversion fails before anything
  // is written, so the value stays 30 and the record still counts as unmodified.
  EXPECT_EQ(Raised<EVariantTypeCastError>([&] { Data.FieldByName("Age")->SetAsString("old"); }),
            "Could not convert variant of type (String) into type (Int64)");
  EXPECT_EQ(Data.FieldByName("Age")->AsInteger(), 30);
  EXPECT_FALSE(Data.Modified());
  // A record that fails while it is added is not left half-inserted.
  Data.Cancel();
  Data.FieldByName("Id")->SetReadOnly(false);
  // The values go to the columns in order, and the third, for Age, does not convert. The record
  // already begun must be dropped as a whole: the state returns to browsing and three rows remain.
  EXPECT_THROW(Data.AppendRecord({4, "Zed", "not a number"}), EVariantTypeCastError);
  EXPECT_EQ(Data.State(), dsBrowse);
  EXPECT_EQ(Data.StoredCount(), 3);
  Data.AppendRecord({4, "Zed", 50});
  EXPECT_EQ(Data.StoredCount(), 4);
}

TEST_F(PeopleTest, BookmarksFindRecordsAgainUntilTheyAreGone) {
  Data.Open();
  EXPECT_TRUE(TDataSet().GetBookmark().isEmpty()); // no bookmark while inactive
  Data.Next();
  const TBookmark Bob = Data.GetBookmark();
  ASSERT_FALSE(Bob.isEmpty());
  Data.Last();
  const TBookmark Cid = Data.GetBookmark();
  // The result is negative because bob's record comes before Cid's.
  EXPECT_LT(Data.CompareBookmarks(Bob, Cid), 0);
  Data.GotoBookmark(Bob);
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "bob");
  EXPECT_TRUE(Data.BookmarkValid(Bob));
  // Deleting bob makes the following record, Cid, the current one and leaves the bookmark without
  // a record.
  Data.Delete();
  EXPECT_FALSE(Data.BookmarkValid(Bob));
  EXPECT_EQ(Raised([&] { Data.GotoBookmark(Bob); }), "Bookmark not found");
  // An empty bookmark is ignored, whereas one whose record is gone raises. The cursor therefore
  // stays on Cid.
  Data.GotoBookmark(TBookmark()); // nothing
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "Cid");
  // A record being inserted has no bookmark.
  Data.Insert();
  EXPECT_TRUE(Data.GetBookmark().isEmpty());
}

TEST_F(PeopleTest, FilterRecordHidesRecordsFromNavigationAndCounts) {
  // The handler is asked about one record at a time and reads it through the dataset's fields. Ann
  // with 30 and bob with 40 are accepted; Cid has no Age and is hidden.
  Data.SetOnFilterRecord(TFilterRecordEvent(this, "adults", [](TDataSet *D, bool &Accept) {
    Accept = !D->FieldByName("Age")->IsNull();
  }));
  Data.Open();
  EXPECT_EQ(Data.RecordCount(), 3); // not filtered yet
  // Puts the cursor on Cid, the record that the filter hides as soon as it is switched on.
  Data.Last();
  Data.SetFiltered(true);
  EXPECT_EQ(Data.RecordCount(), 2);
  EXPECT_EQ(Names(), QStringList({"Ann", "bob"}));
  Data.SetFiltered(false);
  EXPECT_EQ(Names(), QStringList({"Ann", "bob", "Cid"}));
  // Filtering on a text that differs in case, through the options the descendant reads.
  Data.SetFilterOptions(foCaseInsensitive);
  EXPECT_TRUE(Data.FilterOptions().testFlag(foCaseInsensitive));
  // Filtered is off at this point, so the text is stored and read back without hiding any record.
  Data.SetFilterText(QStringLiteral("Name = 'x'"));
  EXPECT_EQ(Data.Filter(), "Name = 'x'");
}

TEST_F(PeopleTest, LocateAndLookupCompareByTheVariantRules) {
  Data.Open();
  // Several field names are joined by semicolons and take a list with one value for each, in the
  // same order. Without options the text must match in full and in case: "BOB" finds nothing, "Ci"
  // needs loPartialKey, and "ci" needs both options.
  struct TCase {
    const char *Fields;
    QVariant Values;
    TLocateOptions Options;
    const char *Found; // the name found, or nullptr
  } Cases[] = {
      {"Name", "bob", {}, "bob"},
      {"Name", "BOB", {}, nullptr},
      {"Name", "BOB", loCaseInsensitive, "bob"},
      {"Name", "Ci", loPartialKey, "Cid"},
      {"Name", "ci", TLocateOptions(loPartialKey) | loCaseInsensitive, "Cid"},
      {"Age", 40, {}, "bob"},
      {"Age", "40", {}, "bob"},  // text converts to the number
      {"Age", 40.0, {}, "bob"},
      {"Age", QVariant(), {}, "Cid"}, // null finds null
      {"Id;Age", QVariantList{1, 30}, {}, "Ann"},
      {"Id;Age", QVariantList{1, 40}, {}, nullptr},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Fields);
    // Every search starts from the last record. Finding Ann or bob from there means that Locate
    // covers the whole dataset and not just the records after the cursor.
    Data.Last();
    const bool Found = Data.Locate(QString::fromLatin1(Case.Fields), Case.Values, Case.Options);
    EXPECT_EQ(Found, Case.Found != nullptr);
    // Not found keeps the position.
    EXPECT_EQ(Data.FieldByName("Name")->AsString(), Case.Found ? QString::fromLatin1(Case.Found) : QStringLiteral("Cid"));
  }
  EXPECT_EQ(Raised([&] { Data.Locate("Nope", 1, {}); }), "Field 'Nope' not found");
  // Two key fields with one plain value are refused instead of being matched on the first field
  // alone.
  EXPECT_EQ(Raised([&] { Data.Locate("Id;Age", 1, {}); }),
            "The number of key values does not match the number of key fields");
  // A key that cannot be converted to the field's type raises; it is not treated as "not found".
  EXPECT_THROW(Data.Locate("Age", "forty", {}), EVariantTypeCastError);

  Data.First();
  EXPECT_EQ(Data.Lookup("Id", 2, "Name").toString(), "bob");
  // Several result fields come back as a list in the order they were named, while a single one
  // comes back as a plain value. Age is a 64-bit column, hence the qint64.
  EXPECT_EQ(Data.Lookup("Id", 2, "Name;Age").toList(), QVariantList({"bob", qint64(40)}));
  EXPECT_TRUE(VarIsNull(Data.Lookup("Id", 7, "Name")));
  EXPECT_EQ(Data.FieldByName("Name")->AsString(), "Ann"); // Lookup never moves
}

// A link that records what it is told.
class TLoggingLink : public TDataLink {
public:
  QStringList Log;
  int LastDistance = 0;

protected:
  // The flag is formatted as a number, so the log reads "active:1" or "active:0".
  void ActiveChanged() override { Log << QStringLiteral("active:%1").arg(Active()); }
  void EditingChanged() override { Log << QStringLiteral("editing:%1").arg(Editing()); }
  void DataSetChanged() override { Log << QStringLiteral("changed"); }
  void DataSetScrolled(int Distance) override {
    LastDistance = Distance;
    Log << QStringLiteral("scrolled");
  }
  // A null Field means the record as a whole rather than one field, and is logged as "-".
  void RecordChanged(TField *Field) override { Log << QStringLiteral("record:") + (Field ? Field->FieldName() : "-"); }
  void UpdateData() override { Log << QStringLiteral("update"); }
};

TEST_F(PeopleTest, DataLinksFollowStateScrollingAndWindows) {
  // Brings the dataset to eight records, more than either window used below, so the windows have
  // to scroll.
  for (int Id = 4; Id <= 8; ++Id)
    Data.AddRow({Id, QStringLiteral("P%1").arg(Id), Id * 10});
  TDataSource Source;
  TLoggingLink Link;
  // The dataset takes its window size from its links, so BufferCount is 3 once it is open.
  // ActiveRecord is a position inside that window counted from 0.
  Link.SetBufferCount(3);
  Link.SetDataSource(&Source);
  Source.SetDataSet(&Data);
  EXPECT_FALSE(Link.Active());
  Data.Open();
  EXPECT_TRUE(Link.Active());
  EXPECT_EQ(Data.BufferCount(), 3);
  EXPECT_EQ(Link.RecordCount(), 3);
  EXPECT_EQ(Link.ActiveRecord(), 0);
  Data.Next();
  Data.Next();
  EXPECT_EQ(Link.ActiveRecord(), 2);
  Link.Log.clear();
  Data.Next(); // the window moves one record on
  EXPECT_EQ(Link.Log, QStringList({"scrolled"}));
  EXPECT_EQ(Link.LastDistance, 1);
  EXPECT_EQ(Link.ActiveRecord(), 2);
  EXPECT_EQ(Data.FieldByName("Id")->AsInteger(), 4);
  // The window's records are readable by moving the active record inside it.
  Link.SetActiveRecord(0);
  // After the scroll the window holds Ids 2, 3 and 4, so position 0 reads Id 2 although the cursor
  // has not left Id 4.
  EXPECT_EQ(Data.FieldByName("Id")->AsInteger(), 2);
  // Returns to position 2, the record with Id 4, before the edit below.
  Link.SetActiveRecord(2);

  Link.Log.clear();
  EXPECT_TRUE(Link.Edit());
  Data.FieldByName("Age")->SetAsInteger(1);
  Data.Post();
  // Starting the edit gives "editing:1" and "record:-", and writing the field gives "record:Age".
  // Post asks the link for pending input through "update" before it leaves the edit state, then
  // reports the stored record as "changed".
  EXPECT_EQ(Link.Log, QStringList({"editing:1", "record:-", "record:Age", "update", "editing:0", "changed"}));

  // Controls disabled: nothing reaches the link until one change at the end.
  Link.Log.clear();
  Data.DisableControls();
  // The calls nest: two disables need two enables, and the log is still empty after the first.
  Data.DisableControls();
  Data.First();
  Data.Next();
  Data.EnableControls();
  EXPECT_TRUE(Link.Log.isEmpty());
  Data.EnableControls();
  EXPECT_EQ(Link.Log, QStringList({"changed"}));

  // A second link with a larger window widens the dataset's window while it is open; leaving narrows it again
  // around the active record.
  Data.Last();
  {
    // Wide exists only inside this block. Its destruction detaches it from the source, and the
    // window can then shrink to the three records Link needs.
    TLoggingLink Wide;
    Wide.SetBufferCount(5);
    Wide.SetDataSource(&Source);
    EXPECT_EQ(Data.BufferCount(), 5);
    EXPECT_EQ(Data.ActiveBufferCount(), 5);
    EXPECT_EQ(Wide.RecordCount(), 5);
    // The cursor is on the last record, so a window of five holds Ids 4 to 8 and the active one
    // sits at position 4.
    EXPECT_EQ(Wide.ActiveRecord(), 4);
    EXPECT_EQ(Data.FieldByName("Id")->AsInteger(), 8);
  }
  EXPECT_EQ(Data.BufferCount(), 3);
  EXPECT_EQ(Data.ActiveBufferCount(), 3);
  EXPECT_EQ(Data.FieldByName("Id")->AsInteger(), 8);
  Data.Prior();
  EXPECT_EQ(Data.FieldByName("Id")->AsInteger(), 7);

  // A read-only link never edits; a disabled source shows an inactive dataset.
  Link.SetReadOnly(true);
  EXPECT_FALSE(Link.Edit());
  // This disables the source only and the dataset stays open. The source is enabled again before
  // the close, so that the link has an active dataset to lose.
  Source.SetEnabled(false);
  EXPECT_FALSE(Link.Active());
  Source.SetEnabled(true);
  Link.Log.clear();
  Data.Close();
  EXPECT_EQ(Link.Log, QStringList({"active:0"}));
}

// The detail follows its master in two steps: the link reports that the master's record or key
// field changed, and the handler moves the detail to its first record, so that the filter is
// applied with the new key. Order 10 owns pen and pad, order 20 owns ink and order 30 has no
// lines.
TEST(DataSet, MasterDetailFollowsTheMastersRecord) {
  TArrayDataSet Orders;
  Orders.SetColumns({{"OrderId", ftInteger}, {"Customer", ftWideString}});
  Orders.AddRow({10, "Ann"});
  Orders.AddRow({20, "Bob"});
  Orders.AddRow({30, "Cid"});
  TArrayDataSet Lines;
  Lines.SetColumns({{"OrderId", ftInteger}, {"Item", ftWideString}});
  Lines.AddRow({10, "pen"});
  Lines.AddRow({20, "ink"});
  Lines.AddRow({10, "pad"});

  TDataSource MasterSource;
  MasterSource.SetDataSet(&Orders);
  TMasterDataLink Link(&Lines);
  Link.SetFieldNames("OrderId");
  Link.SetDataSource(&MasterSource);
  QStringList Log;
  // The detail shows the lines of the master's order.
  Lines.SetOnFilterRecord(TFilterRecordEvent(&Lines, "lines", [&](TDataSet *D, bool &Accept) {
    // The link has no fields while the master is closed, and the detail is opened before it.
    // Without this check, first() would be called on an empty list.
    Accept = !Link.Fields().isEmpty() &&
             VarSameValue(D->FieldByName("OrderId")->AsVariant(), Link.Fields().first()->AsVariant());
  }));
  Lines.SetFiltered(true);
  Link.OnMasterChange = TMethod<void(TMasterDataLink *)>(&Lines, "change", [&](TMasterDataLink *) {
    Log << QStringLiteral("change");
    Lines.First();
  });
  Link.OnMasterDisable = TMethod<void(TMasterDataLink *)>(&Lines, "disable", [&](TMasterDataLink *) { Log << "disable"; });
  auto Items = [&] {
    QStringList Result;
    for (Lines.First(); !Lines.Eof(); Lines.Next())
      Result << Lines.FieldByName("Item")->AsString();
    return Result;
  };

  // Opening the detail alone logs nothing; the one "change" comes from opening the master.
  Lines.Open();
  Orders.Open();
  EXPECT_EQ(Log, QStringList({"change"}));
  ASSERT_EQ(Link.Fields().size(), 1);
  EXPECT_EQ(Items(), QStringList({"pen", "pad"}));
  Orders.Next();
  EXPECT_EQ(Items(), QStringList({"ink"}));
  Orders.Next();
  EXPECT_TRUE(Items().isEmpty());
  // A change of a master field moves the detail too; other fields do not.
  Orders.Edit();
  Log.clear();
  Orders.FieldByName("Customer")->SetAsString("Cy");
  EXPECT_TRUE(Log.isEmpty());
  // The link hears of the new key as soon as the field is written, before any post. The record of
  // order 30 now carries 20, so the detail shows ink.
  Orders.FieldByName("OrderId")->SetAsInteger(20);
  EXPECT_EQ(Log, QStringList({"change"}));
  EXPECT_EQ(Items(), QStringList({"ink"}));
  Orders.Cancel();
  Log.clear();
  Orders.Close();
  EXPECT_EQ(Log, QStringList({"disable"}));
  EXPECT_TRUE(Link.Fields().isEmpty());
  // A master field that does not exist is reported when the master opens.
  Link.SetFieldNames("Missing");
  EXPECT_EQ(Raised([&] { Orders.Open(); }), "Field 'Missing' not found");
}

// A dataset whose cursor fails to open or to close, and that records the exceptions it is asked to handle.
class TFaultyDataSet : public TArrayDataSet {
public:
  bool FailOpen = false;
  bool FailClose = false;
  QStringList Handled;

protected:
  // The inherited open runs first, so the error strikes when the cursor is already set up and the
  // dataset has to undo that.
  void InternalOpen() override {
    TArrayDataSet::InternalOpen();
    if (FailOpen)
      throw EDatabaseError(QStringLiteral("open failed"));
  }
  // The inherited close has done its work before the error is raised, so nothing is left half
  // open.
  void InternalClose() override {
    TArrayDataSet::InternalClose();
    if (FailClose)
      throw EDatabaseError(QStringLiteral("close failed"));
  }
  // A bare throw raises the exception now being handled once more, which makes its message
  // readable here. It works only while a catch block is active; called elsewhere it would end the
  // program.
  void InternalHandleException() override {
    try {
      throw;
    } catch (const Exception &Error) {
      Handled << Error.Message();
    }
  }
};

TEST(DataSet, FailuresWhileOpeningAndClosingLeaveItClosed) {
  TFaultyDataSet Data;
  Data.SetColumns({{"A", ftInteger}});
  Data.AddRow({1});
  QStringList Events;
  Data.AfterOpen = TDataSetNotifyEvent(&Data, "open", [&](TDataSet *) { Events << "AfterOpen"; });
  Data.FailOpen = true;
  EXPECT_EQ(Raised([&] { Data.Open(); }), "open failed");
  EXPECT_FALSE(Data.Active());
  EXPECT_EQ(Data.FieldCount(), 0); // the default fields went with the failed open
  EXPECT_TRUE(Events.isEmpty());
  Data.FailOpen = false;
  // The same object opens normally after the failed attempt.
  Data.Open();
  EXPECT_EQ(Data.FieldByName("A")->AsInteger(), 1);
  // A failing close still closes; the error goes to the handler instead of the caller.
  Data.FailClose = true;
  Data.Close();
  EXPECT_FALSE(Data.Active());
  EXPECT_EQ(Data.Handled, QStringList({"close failed"}));
}

TEST(DataSet, CalculatedFieldsAreComputedPerRecord) {
  TArrayDataSet Data;
  Data.SetColumns({{"A", ftInteger}, {"Twice", ftInteger}});
  Data.AddRow({1});
  Data.AddRow({5});
  // During the calculation the dataset is in dsCalcFields, and the write to Twice is accepted
  // although no edit is open.
  Data.OnCalcFields = TDataSetNotifyEvent(&Data, "calc", [](TDataSet *D) {
    EXPECT_EQ(D->State(), dsCalcFields);
    D->FieldByName("Twice")->SetAsInteger(D->FieldByName("A")->AsInteger() * 2);
  });
  Data.Open();
  // Default fields exist only while the dataset is open, so the kind can be set only now. The
  // following First loads the record again and computes it: 1 gives 2, and the next row's 5 gives
  // 10.
  Data.FieldByName("Twice")->SetFieldKind(fkCalculated);
  Data.First();
  EXPECT_EQ(Data.FieldByName("Twice")->AsInteger(), 2);
  Data.Next();
  EXPECT_EQ(Data.FieldByName("Twice")->AsInteger(), 10);
  // A changed field recalculates the record being edited.
  Data.Edit();
  Data.FieldByName("A")->SetAsInteger(7);
  EXPECT_EQ(Data.FieldByName("Twice")->AsInteger(), 14);
  Data.Post();
  EXPECT_TRUE(VarIsNull(Data.Stored(1, 1))); // calculated values are not stored
}

TEST(DataSet, TypedFieldAccessConvertsByTheVariantRules) {
  // These settings apply to default fields in general and not to one dataset. They must come
  // before Open, which creates the fields from them.
  SetDefaultFieldClass(ftBoolean, &TBooleanField::staticMetaObject);
  SetDefaultFieldClass(ftGuid, &TGuidField::staticMetaObject);
  SetDefaultFieldClass(ftBlob, &TBlobField::staticMetaObject);
  SetDefaultFieldClass(ftWideMemo, &TWideMemoField::staticMetaObject);
  SetDefaultFieldClass(ftCurrency, &TCurrencyField::staticMetaObject);
  SetDefaultFieldClass(ftDateTime, &TDateTimeField::staticMetaObject);
  // A destructor does the reset because a failing ASSERT leaves the test early, and later tests
  // would otherwise inherit these classes.
  struct TRestore {
    ~TRestore() { ResetDefaultFieldClasses(); }
  } Restore;
  TArrayDataSet Data;
  Data.SetColumns({{"Text", ftWideString},
                   {"Int", ftInteger},
                   {"Big", ftLargeint},
                   {"Real", ftFloat},
                   {"Money", ftCurrency},
                   {"Flag", ftBoolean},
                   {"When", ftDateTime},
                   {"Id", ftGuid},
                   {"Data", ftBlob},
                   {"Memo", ftWideMemo}});
  Data.AddRow({});
  Data.Open();
  Data.Edit();
  auto F = [&](const char *Name) { return Data.FieldByName(QString::fromLatin1(Name)); };

  F("Text")->SetAsString("12");
  EXPECT_EQ(F("Text")->AsInteger(), 12);
  F("Text")->SetAsString("twelve");
  EXPECT_THROW(F("Text")->AsInteger(), EVariantTypeCastError);
  F("Int")->SetAsString("42");
  EXPECT_EQ(F("Int")->AsVariant(), QVariant(qint32(42)));
  EXPECT_EQ(F("Int")->AsFloat(), 42.0);
  // 2 to the power of 40 does not fit into 32 bits. The write raises instead of cutting the value,
  // and so does reading the 64-bit field as an integer below.
  EXPECT_THROW(F("Int")->SetAsLargeInt(qint64(1) << 40), EVariantTypeCastError);
  F("Big")->SetAsLargeInt(qint64(1) << 40);
  EXPECT_EQ(F("Big")->AsString(), "1099511627776");
  EXPECT_THROW(F("Big")->AsInteger(), EVariantTypeCastError);
  F("Real")->SetAsFloat(2.5);
  EXPECT_EQ(F("Real")->AsInteger(), 3); // rounded half away from zero
  F("Money")->SetAsFloat(-1.25);
  // A currency value is held in ten-thousandths: -1.25 times 10000 is -12500.
  EXPECT_EQ(F("Money")->AsCurrency(), TCurrency::FromScaled(-12500));
  EXPECT_EQ(F("Money")->AsString(), "-1.25");
  F("Flag")->SetAsString("true");
  EXPECT_TRUE(F("Flag")->AsBoolean());
  EXPECT_EQ(F("Flag")->AsString(), "True");
  EXPECT_EQ(F("Flag")->AsInteger(), 1);
  F("When")->SetAsString("2020-01-31 12:00");
  // The whole part counts days from 30 December 1899 and the fraction is the time of day, so noon
  // adds .5.
  EXPECT_DOUBLE_EQ(F("When")->AsDateTime().Value, 43861.5);
  EXPECT_EQ(F("When")->AsString(), "2020-01-31 12:00:00");
  F("When")->SetDisplayFormat("dd.MM.yyyy");
  EXPECT_EQ(F("When")->DisplayText(), "31.01.2020");
  F("Id")->SetAsString("{a866ea1b-3556-4c6c-88ec-d117ac9a533b}");
  EXPECT_EQ(F("Id")->AsString(), "{A866EA1B-3556-4C6C-88EC-D117AC9A533B}");
  EXPECT_THROW(F("Id")->SetAsString("not a guid"), EVariantTypeCastError);
  // The refused text has left the earlier value in place.
  EXPECT_EQ(F("Id")->AsString(), "{A866EA1B-3556-4C6C-88EC-D117AC9A533B}");

  // Blobs and memos go through the dataset's blob stream.
  EXPECT_TRUE(F("Data")->IsNull());
  EXPECT_EQ(F("Data")->DisplayText(), "(blob)");
  // The length is given because the data begins with a zero byte, which would otherwise end the
  // literal at once.
  static_cast<TBlobField *>(F("Data"))->SetAsBytes(QByteArray("\x00\x01\x02", 3));
  EXPECT_EQ(F("Data")->AsVariant().toByteArray(), QByteArray("\x00\x01\x02", 3));
  EXPECT_EQ(F("Data")->DisplayText(), "(BLOB)");
  {
    std::unique_ptr<QIODevice> Stream = Data.CreateBlobStream(F("Data"), bmReadWrite);
    ASSERT_TRUE(Stream);
    EXPECT_EQ(Stream->readAll().size(), 3);
    // Reading everything has moved the position to the end, so the byte is appended to the three
    // already there and four are stored.
    Stream->write("!");
  } // written back when released
  EXPECT_EQ(F("Data")->AsVariant().toByteArray(), QByteArray("\x00\x01\x02!", 4));
  F("Memo")->SetAsString(QStringLiteral("h\u00e9llo"));
  EXPECT_EQ(F("Memo")->AsString(), QStringLiteral("h\u00e9llo"));
  EXPECT_EQ(F("Memo")->AsVariant(), QVariant(QStringLiteral("h\u00e9llo")));
  Data.Post();
  EXPECT_EQ(Raised([&] { Data.CreateBlobStream(F("Data"), bmWrite); }), "Dataset not in edit or insert mode");

  // Clear makes null; null reads as zero values.
  Data.Edit();
  for (const char *Name : {"Int", "Real", "Flag", "When", "Text"}) {
    F(Name)->Clear();
    EXPECT_TRUE(F(Name)->IsNull()) << Name;
  }
  EXPECT_EQ(F("Int")->AsInteger(), 0);
  EXPECT_EQ(F("Text")->AsString(), "");
  EXPECT_FALSE(F("Flag")->AsBoolean());
  EXPECT_TRUE(VarIsNull(F("Real")->AsVariant()));
}

TEST(DataSet, DisplayFormatsOfNumbers) {
  // Takes a copy of the current default locale before it is replaced. Restore puts it back however
  // the test ends, since the default is shared by the whole process.
  const QLocale Saved;
  QLocale::setDefault(QLocale::c());
  struct TRestore {
    QLocale Locale;
    ~TRestore() { QLocale::setDefault(Locale); }
  } Restore{Saved};
  TArrayDataSet Data;
  Data.SetColumns({{"Real", ftFloat}});
  Data.AddRow({1234567.891});
  Data.AddRow({-0.5});
  Data.AddRow({0.0});
  Data.Open();
  TField *Real = Data.FieldByName("Real");
  // Texts holds one result for each row, in row order. A "0" in the format forces a digit and "#"
  // shows one only where needed, so -0.5 becomes "-0.50" with "0.00" but "-.5" with "#.##".
  // Rounding goes away from zero at the half, which turns -0.5 into "-1 EUR".
  const struct {
    const char *Format;
    const char *Texts[3];
  } Cases[] = {
      {"", {"1234567.891", "-0.5", "0"}},
      {"#,##0.00", {"1,234,567.89", "-0.50", "0.00"}},
      {"0.#", {"1234567.9", "-0.5", "0"}},
      {"#.##", {"1234567.89", "-.5", "0"}},
      {"0 EUR", {"1234568 EUR", "-1 EUR", "0 EUR"}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Format);
    Real->SetDisplayFormat(QString::fromLatin1(Case.Format));
    int Row = 0;
    for (Data.First(); !Data.Eof(); Data.Next())
      EXPECT_EQ(Real->DisplayText(), QString::fromLatin1(Case.Texts[Row++]));
  }
  // The edit text uses EditFormat when one is set.
  Real->SetEditFormat("0.0");
  Data.First();
  // DisplayFormat still holds the last case's "0 EUR", yet Text follows "0.0" and rounds
  // 1234567.891 to one decimal.
  EXPECT_EQ(Real->Text(), "1234567.9");
  // Separators are the default locale's.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Real->SetDisplayFormat("#,##0.00");
  // The format is always written with a comma for groups and a point for decimals; only the output
  // takes the German signs.
  EXPECT_EQ(Real->DisplayText(), "1.234.567,89");
}

} // namespace

