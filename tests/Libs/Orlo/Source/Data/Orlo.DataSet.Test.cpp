/*
 * Drives an in-memory dataset through its public calls and checks cursor position, field values,
 * dataset state and raised exceptions after each step. The fixtures come from MakePeople and
 * MakeDataSet, and small local subclasses change one behaviour, such as the refresh or the
 * container, to reach paths the plain memory dataset does not take. Two counters matter
 * throughout: CurRec starts at 0 and RecNo at 1, and under a filter RecNo numbers the passing
 * records. Column walks the dataset, so a test that needs a certain record afterwards has to move
 * there again. Event handlers capture local variables by reference to show what happened during a
 * post, a close or an open.
 */
#include "Orlo.DataSet.h"

#include "DataSet.TestSupport.h"
#include "Orlo.MemDataSet.h"
#include "Orlo.System.Exceptions.h"

#include "Platform.Variants.h"

#include <gtest/gtest.h>

using namespace DataSetTest;

namespace {

// Written in upper case with braces, because that is the form the Key field returns; the tests
// compare these texts exactly.
const QString GuidA = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
const QString GuidB = QStringLiteral("{00000000-0000-0000-0000-0000000000AB}");

// The values follow the column order Id, Name, Flag, Key. Only Alpha has a true Flag and only
// Charlie has a null Key, which the filter and copy tests rely on. The cursor starts on the first
// record.
std::unique_ptr<TDLMemDataSet> ThreePeople() {
  return MakePeople({{qint64(1), QStringLiteral("Alpha"), true, GuidA},
                     {qint64(2), QStringLiteral("Bravo"), false, GuidB},
                     {qint64(3), QStringLiteral("Charlie"), false, QVariant()}});
}

// Reads through the field, so the result is the Id of the record under the cursor. Together with
// RecNo it tells a moved cursor from a moved record.
qint64 CurrentId(TDataSet &DataSet) { return DataSet.FieldByName(QStringLiteral("Id"))->AsLargeInt(); }

// A dataset whose descendant forgets to make a container.
class TNoContainerDataSet : public TDLDataSet {
  Q_OBJECT
public:
  using TDLDataSet::TDLDataSet;
  ~TNoContainerDataSet() override { Close(); }
};

// A memory container that sorts its records by Name after every post, so that a posted record moves.
class TSortedData : public TDLMemDataSetData {
public:
  using TDLMemDataSetData::TDLMemDataSetData;
  // With Mike and Zulu stored and Alpha posted, the order becomes Alpha, Mike, Zulu, so a position
  // remembered from before the post now points at another record.
  void RecordUpdated() override { Sort(DataSet()->FieldByName(QStringLiteral("Name")), true); }
};

// A memory dataset that reloads on refresh as the SQL datasets do.
class TReloadingDataSet : public TDLMemDataSet {
  Q_OBJECT
public:
  using TDLMemDataSet::TDLMemDataSet;
  ~TReloadingDataSet() override { Close(); }

protected:
  // Names the grandparent on purpose to pass over the memory dataset's own refresh, which keeps
  // its records and would not load anything again.
  void InternalRefresh() override { TDLDataSet::InternalRefresh(); }
};

// A memory dataset that does not tell its record count, as a paged dataset before it has counted.
class TUncountedDataSet : public TDLMemDataSet {
  Q_OBJECT
public:
  using TDLMemDataSet::TDLMemDataSet;
  // Closing has to happen in this destructor: once a base destructor runs, virtual calls no longer
  // reach the overrides of this class, and the close would see a different ValidRecordCount.
  ~TUncountedDataSet() override { Close(); }
  bool ValidRecordCount() const override { return false; }
};

// A field of any type, for field layouts that no dataset holds.
class TTypedField : public TField {
public:
  // Size stays 0 for a type given without one, such as the ftInteger field in the layout test.
  // Visibility is not set here; the caller changes it after adding the field.
  TTypedField(const QString &Name, TFieldType Type, int Size = 0) {
    SetFieldName(Name);
    SetDataType(Type);
    SetSize(Size);
  }
};

class TSortedMemDataSet : public TDLMemDataSet {
  Q_OBJECT
public:
  using TDLMemDataSet::TDLMemDataSet;
  ~TSortedMemDataSet() override { Close(); }

protected:
  // Ownership of the container passes to the caller. The container gets this dataset because its
  // sort has to look up the Name field in it.
  std::unique_ptr<TDLDataSetData> CreateRecs() override { return std::make_unique<TSortedData>(this); }
};

} // namespace

TEST(DLDataSet, AppendsNavigatesEditsCancelsAndDeletes) {
  auto People = ThreePeople();
  EXPECT_EQ(People->RecordCount(), 3);
  EXPECT_EQ(Column(*People, QStringLiteral("Name")),
            (QVariantList{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")}));
  // Column has read to the end, which leaves the dataset behind the last record; hence the First
  // call before the navigation below.
  EXPECT_TRUE(People->Eof());

  People->First();
  People->Next();
  EXPECT_EQ(People->RecNo(), 2);
  People->Edit();
  People->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Bertha"));
  // During an edit the old value stays readable beside the new one, until the post makes the new
  // one current.
  EXPECT_EQ(People->FieldByName(QStringLiteral("Name"))->OldValue(), QVariant(QStringLiteral("Bravo")));
  People->Post();
  EXPECT_EQ(People->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Bertha"));
  EXPECT_EQ(People->RecNo(), 2);

  People->Edit();
  People->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Dropped"));
  People->Cancel();
  EXPECT_EQ(People->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Bertha"));

  // Insert goes before the current record.
  People->Insert();
  // 1 shifted by 40 is 1099511627776, too large for 32 bits, so a narrowing step anywhere on the
  // way would change the value.
  People->FieldByName(QStringLiteral("Id"))->SetAsLargeInt(qint64(1) << 40);
  People->Post();
  EXPECT_EQ(CurrentId(*People), qint64(1) << 40);
  // The inserted record takes number 2 and the former second record moves to 3.
  EXPECT_EQ(People->RecNo(), 2);
  EXPECT_EQ(Column(*People, QStringLiteral("Id")),
            (QVariantList{qint64(1), qint64(1) << 40, qint64(2), qint64(3)}));

  // Deleting the last record moves to the new last one.
  People->Last();
  // Four records are present and the cursor is on Id 3. After the delete the order is 1,
  // 1099511627776, 2, so the cursor lands on Id 2 at index 2.
  People->Delete();
  EXPECT_EQ(People->RecordCount(), 3);
  EXPECT_EQ(CurrentId(*People), 2);
  EXPECT_EQ(People->CurRec(), 2);
}

// With three records present the new one gets index 3 in CurRec and number 4 in RecNo.
TEST(DLDataSet, AppendPutsTheCursorOnTheNewLastRecord) {
  auto People = ThreePeople();
  People->Append();
  People->FieldByName(QStringLiteral("Id"))->SetAsLargeInt(9);
  People->Post();
  EXPECT_EQ(CurrentId(*People), 9);
  EXPECT_EQ(People->CurRec(), 3);
  EXPECT_EQ(People->RecNo(), 4);
}

TEST(DLDataSet, UncountedDataSetUsesTheSentinelPositions) {
  TUncountedDataSet Data;
  Data.FieldDefs().Add(QStringLiteral("Id"), ftLargeint);
  Data.Open();
  Data.AppendRecord({qint64(1)});
  Data.AppendRecord({qint64(2)});
  Data.First();
  // The cursor stands on the first record here, yet the new record must follow the second one:
  // Append goes to the end even when the dataset does not tell its count.
  Data.Append();
  Data.FieldByName(QStringLiteral("Id"))->SetAsLargeInt(3);
  Data.Post();
  EXPECT_EQ(CurrentId(Data), 3);
  Data.First();
  Data.Last();
  EXPECT_EQ(CurrentId(Data), 3);
  // Once the last record is reached the position is a real index again, 2 for the third record,
  // and not a sentinel.
  EXPECT_EQ(Data.CurRec(), 2);
  // The two sentinels must differ, or a freshly appended record could not be told from the
  // position behind the last one. The largest qint64 stays above the index of a real record.
  EXPECT_NE(CurRecAppended, CurRecAfterLast);
  EXPECT_EQ(CurRecAfterLast, std::numeric_limits<qint64>::max());
}

TEST(DLDataSet, DeletingTheOnlyRecordLeavesAnEmptyDataSet) {
  auto People = MakePeople({{qint64(1), QStringLiteral("Solo"), true, QVariant()}});
  People->Delete();
  EXPECT_TRUE(People->IsEmpty());
  EXPECT_EQ(People->RecordCount(), 0);
  // Without a current record the field reads as null instead of still showing Solo or raising.
  EXPECT_TRUE(People->FieldByName(QStringLiteral("Name"))->IsNull());
}

// An empty dataset is at its beginning and its end at once, and Last leaves both position counters
// at 0.
TEST(DLDataSet, EmptyDataSetStaysAtItsEnds) {
  auto People = MakePeople();
  EXPECT_TRUE(People->Bof());
  EXPECT_TRUE(People->Eof());
  People->Last();
  EXPECT_EQ(People->CurRec(), 0);
  EXPECT_EQ(People->RecNo(), 0);
  // Without a record the dataset's FieldIsNull answers false, while the field's own IsNull answers
  // true in the test above; on empty data the two cannot be swapped for one another.
  EXPECT_FALSE(People->FieldIsNull(People->FieldByName(QStringLiteral("Name"))));
}

// The open has to end in the assertion's exception, and the dataset must not count as active after
// the failed attempt.
TEST(DLDataSet, DataSetWithoutContainerFailsToOpenWithTheAssertion) {
  TNoContainerDataSet DataSet;
  DataSet.FieldDefs().Add(QStringLiteral("A"), ftInteger);
  EXPECT_THROW(DataSet.Open(), EAssertionFailed);
  EXPECT_FALSE(DataSet.Active());
}

TEST(DLDataSet, GuidFieldReadsRegistryFormAndRefusesMalformedText) {
  auto People = ThreePeople();
  TField *Key = People->FieldByName(QStringLiteral("Key"));
  EXPECT_EQ(Key->AsString(), GuidA);
  People->Edit();
  // Text is accepted in lower case and read back in upper case, so the field normalises the value
  // instead of keeping the characters given.
  Key->SetAsString(GuidB.toLower());
  EXPECT_EQ(Key->AsString(), GuidB);
  // Refused text must leave the pending edit as it was: GuidB stays in the field and is what the
  // post stores.
  EXPECT_THROW(Key->SetAsString(QStringLiteral("{not-a-guid}")), EConvertError);
  EXPECT_EQ(Key->AsString(), GuidB);
  People->Post();
  EXPECT_EQ(Key->AsString(), GuidB);
}

TEST(DLDataSet, GuidTextCanBeQuotedForSql) {
  auto People = ThreePeople();
  TField *Key = People->FieldByName(QStringLiteral("Key"));
  EXPECT_EQ(GetGUIDFieldText(Key, false), GuidA);
  // The quoted form puts single quotes around the whole text, braces included.
  EXPECT_EQ(GetGUIDFieldText(Key, true), u'\'' + GuidA + u'\'');
}

// Records built outside the edit cycle go in without Append or Post. True as the second argument
// puts Delta at the end; false puts Echo ahead of Alpha.
TEST(DLDataSet, RowLoaderAddsRecordData) {
  auto People = ThreePeople();
  TField *Name = People->FieldByName(QStringLiteral("Name"));
  auto Appended = People->NewRecData();
  Appended->SetAsString(Name, QStringLiteral("Delta"));
  Appended->SetHasData(Name, true);
  // The dataset takes over the record data, so the local pointer is empty after this call and must
  // not be used again.
  People->AddRecData(std::move(Appended), true);
  auto Inserted = People->NewRecData();
  Inserted->SetAsString(Name, QStringLiteral("Echo"));
  Inserted->SetHasData(Name, true);
  People->AddRecData(std::move(Inserted), false);
  EXPECT_EQ(People->RecordCount(), 5);
  EXPECT_EQ(Column(*People, QStringLiteral("Name")),
            (QVariantList{QStringLiteral("Echo"), QStringLiteral("Alpha"), QStringLiteral("Bravo"),
                          QStringLiteral("Charlie"), QStringLiteral("Delta")}));
}

TEST(DLDataSet, DiscardedValueIsNotFullAndCannotBeCopied) {
  auto Source = ThreePeople();
  TField *Name = Source->FieldByName(QStringLiteral("Name"));
  EXPECT_TRUE(Source->HasFullData(Name));
  // Discards by field type, so it affects the wide string field Name and leaves the other columns
  // loaded.
  Source->DiscardData(TFieldTypes{ftWideString});
  EXPECT_FALSE(Source->HasFullData(Name));
  // A memory dataset has no source from which to fetch the value again, so the request reports
  // failure.
  EXPECT_FALSE(Source->RequestFullData(Name));
  // Discarded is not the same as null. If it read as null, the copy below could silently write an
  // empty name instead of raising.
  EXPECT_FALSE(Source->FieldIsNull(Name));
  auto Target = MakePeople();
  try {
    Target->CopyRecord(Source.get());
    // FAIL returns from the test at once, so the checks of the target below run only when the
    // exception was raised.
    FAIL() << "a value that is not loaded cannot be copied";
  } catch (const ECustomException &Error) {
    EXPECT_EQ(Error.Message(), QStringLiteral("Could not load data for field [Name]"));
  }
  // The failed copy must leave neither a partly filled record nor a pending insert behind.
  EXPECT_EQ(Target->RecordCount(), 0);
  EXPECT_EQ(Target->State(), dsBrowse);
}

TEST(DLDataSet, BooleanStoredAsAnyNonZeroByteReadsTrue) {
  auto People = ThreePeople();
  TField *Flag = People->FieldByName(QStringLiteral("Flag"));
  // Moves to Bravo, whose Flag is false, so that the raw byte below makes a visible difference.
  People->Next();
  EXPECT_FALSE(Flag->AsBoolean());
  People->Edit();
  People->SetRawFieldData(Flag, QByteArray(1, char(7)), true);
  EXPECT_TRUE(Flag->AsBoolean());
  QByteArray Raw;
  EXPECT_TRUE(People->GetRawFieldData(Flag, Raw));
  // The byte comes back as 7 and not as 1: reading it as a boolean does not normalise what is
  // stored.
  EXPECT_EQ(Raw, QByteArray(1, char(7)));
  People->Cancel();
  EXPECT_FALSE(Flag->AsBoolean());
}

// Numbers outside 1 to RecordCount are ignored without an exception. With three records both 0 and
// 4 leave the cursor on record 1.
TEST(DLDataSet, RecNoMovesOnlyWithinTheCount) {
  auto People = ThreePeople();
  People->SetRecNo(0);
  EXPECT_EQ(People->RecNo(), 1);
  People->SetRecNo(4);
  EXPECT_EQ(People->RecNo(), 1);
  People->SetRecNo(3);
  EXPECT_EQ(CurrentId(*People), 3);
}

TEST(DLDataSet, CheckEditStateNamesTheRefusal) {
  auto People = ThreePeople();
  try {
    People->CheckEditState();
    FAIL() << "browsing is not editing";
  } catch (const ECustomException &Error) {
    EXPECT_EQ(Error.Message(), QStringLiteral("Not editing"));
  }
  People->Edit();
  // Read-only is switched on after Edit, because Edit itself refuses a read-only dataset, as the
  // last line of this test shows. The same order is used for Insert below.
  People->SetReadOnly(true);
  try {
    People->CheckEditState();
    FAIL() << "a read-only dataset cannot be edited";
  } catch (const ECustomException &Error) {
    EXPECT_EQ(Error.Message(), QStringLiteral("Can not edit"));
  }
  People->Cancel();
  // The switch has to be off again before Insert can start.
  People->SetReadOnly(false);
  People->Insert();
  People->SetReadOnly(true);
  try {
    People->CheckEditState();
    FAIL() << "a read-only dataset cannot insert";
  } catch (const ECustomException &Error) {
    EXPECT_EQ(Error.Message(), QStringLiteral("Can not insert"));
  }
  People->Cancel();
  // The dataset is still read-only from the insert part, so Edit raises, this time with
  // EDatabaseError rather than ECustomException.
  EXPECT_THROW(People->Edit(), EDatabaseError);
}

TEST(DLDataSet, ClosingWhileEditingPostsTheEdit) {
  auto People = ThreePeople();
  QString Seen;
  // The name is caught in the event because after Close the record is gone and could not be read.
  People->AfterPost = TDataSetNotifyEvent(People.get(), "seen", [&](TDataSet *DataSet) {
    Seen = DataSet->FieldByName(QStringLiteral("Name"))->AsString();
  });
  People->Edit();
  People->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Kept"));
  People->Close();
  EXPECT_EQ(Seen, QStringLiteral("Kept"));
}

TEST(DLDataSet, FailingPostAtCloseIsReportedOnceAndTheEditCancelled) {
  TReportedErrors Errors;
  auto People = ThreePeople();
  int Cancels = 0;
  bool Fail = true;
  // The flag lets one handler refuse some posts and allow others. AppendRecord posts too, so the
  // flag must be off while records are being added.
  People->BeforePost = TDataSetNotifyEvent(People.get(), "fail", [&](TDataSet *) {
    if (Fail)
      throw ECustomException(QStringLiteral("disk full"));
  });
  People->AfterCancel = TDataSetNotifyEvent(People.get(), "cancel", [&](TDataSet *) { ++Cancels; });
  People->Edit();
  People->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Lost"));
  // Close does not pass the exception on. It reports the message, cancels the edit and still
  // closes, so that a failing post cannot keep the dataset open.
  EXPECT_NO_THROW(People->Close());
  EXPECT_FALSE(People->Active());
  EXPECT_EQ(Errors.Messages, QStringList{QStringLiteral("disk full")});
  EXPECT_EQ(Cancels, 1);

  // The same from the destructor.
  Fail = false;
  // Closing dropped the records of the memory dataset, so one is added again for the second half.
  People->Open();
  People->AppendRecord({qint64(1), QStringLiteral("A"), true, QVariant()});
  Fail = true;
  People->Edit();
  People->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("B"));
  // A direct Post behaves differently from Close: it raises to the caller and keeps the edit open,
  // so the user's input is not lost.
  EXPECT_THROW(People->Post(), ECustomException);
  EXPECT_EQ(People->State(), dsEdit);
  EXPECT_NO_THROW(People.reset());
  // One message came from Close and one from the destructor. The exception of the direct Post went
  // to the caller and was not reported as well.
  EXPECT_EQ(Errors.Messages.size(), 2);
}

TEST(DLDataSet, PostFindsThePostedRecordAgainByItsKey) {
  TSortedMemDataSet People;
  People.FieldDefs().Add(QStringLiteral("Id"), ftLargeint);
  People.FieldDefs().Add(QStringLiteral("Name"), ftWideString, 20);
  People.Open();
  // The key has to be set before the posts below, since it is how the dataset recognises its
  // record after the container has sorted.
  People.SetKeyFieldNames(QStringLiteral("Id"));
  People.AppendRecord({qint64(1), QStringLiteral("Mike")});
  People.AppendRecord({qint64(2), QStringLiteral("Zulu")});
  People.Append();
  People.FieldByName(QStringLiteral("Id"))->SetAsLargeInt(3);
  People.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Alpha"));
  People.Post();
  // The container moved the record to the front; the dataset follows it.
  EXPECT_EQ(CurrentId(People), 3);
  EXPECT_EQ(People.RecNo(), 1);
  // The last record is Zulu with Id 2. Renamed to Lima, it sorts between Alpha and Mike, which
  // makes it number 2.
  People.Last();
  People.Edit();
  People.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Lima"));
  People.Post();
  EXPECT_EQ(CurrentId(People), 2);
  EXPECT_EQ(People.RecNo(), 2);
}

TEST(DLDataSet, RefreshReopensAndStaysOnTheRecordWithTheSameKey) {
  TReloadingDataSet People;
  People.FieldDefs().Add(QStringLiteral("Id"), ftLargeint);
  People.FieldDefs().Add(QStringLiteral("Name"), ftWideString, 20);
  int Loads = 0;
  // Every open loads the rows again, in the opposite order to the last time.
  People.AfterOpen = TDataSetNotifyEvent(&People, "load", [&](TDataSet *DataSet) {
    ++Loads;
    for (int Row = 0; Row < 3; ++Row) {
      // The first load counts up, giving 1, 2, 3; the second has Loads at 2 and gives 3, 2, 1. Id
      // 3 therefore moves from number 3 to number 1.
      const qint64 Id = Loads % 2 ? Row + 1 : 3 - Row;
      DataSet->AppendRecord({Id, QStringLiteral("Row %1").arg(Id)});
    }
    DataSet->First();
  });
  People.Open();
  People.SetKeyFieldNames(QStringLiteral("Id"));
  People.Next();
  People.Next();
  ASSERT_EQ(CurrentId(People), 3);
  People.Refresh();
  EXPECT_EQ(Loads, 2);
  EXPECT_EQ(CurrentId(People), 3);
  EXPECT_EQ(People.RecNo(), 1);
}

// There is nothing to load the rows from again, so a refresh that reopened the dataset would lose
// them. The cursor stays on its record as well.
TEST(DLDataSet, RefreshOfAMemoryDataSetKeepsItsRecords) {
  auto People = ThreePeople();
  People->Last();
  People->Refresh();
  EXPECT_EQ(People->RecordCount(), 3);
  EXPECT_EQ(CurrentId(*People), 3);
}

// ---------------------------------------------------------------------------------------------------------
// Filtering

TEST(DLDataSetFilter, LikeFilterMatchesOnAMemoryDataSet) {
  auto People = ThreePeople();
  // The percent sign stands for a run of characters and the underscore for exactly one. LIKE
  // ignores letter case here, as 'al%' matches Alpha, whereas the equals sign needs
  // foCaseInsensitive for that.
  People->SetFilterText(QStringLiteral("Name LIKE 'al%' OR Name LIKE '_ravo'"));
  People->SetFiltered(true);
  EXPECT_EQ(Column(*People, QStringLiteral("Id")), (QVariantList{qint64(1), qint64(2)}));
  EXPECT_EQ(People->RecordCount(), 2);
  People->Last();
  EXPECT_EQ(People->RecNo(), 2);
}

TEST(DLDataSetFilter, FilterNumbersThePassingRecords) {
  auto People = ThreePeople();
  People->SetFilterText(QStringLiteral("Flag = False"));
  People->SetFiltered(true);
  EXPECT_EQ(People->RecordCount(), 2);
  People->First();
  EXPECT_EQ(CurrentId(*People), 2);
  EXPECT_EQ(People->RecNo(), 1);
  People->Next();
  EXPECT_EQ(CurrentId(*People), 3);
  EXPECT_EQ(People->RecNo(), 2);
  // The unfiltered pair still sees the whole data: Charlie is number 2 of the passing records but
  // number 3 of the stored ones.
  EXPECT_EQ(People->UnfilteredCount(), 3);
  EXPECT_EQ(People->UnfilteredRecNo(), 3);
}

TEST(DLDataSetFilter, RecordEditedOutOfTheFilterGivesWayToThePriorOne) {
  auto People = ThreePeople();
  People->SetFilterText(QStringLiteral("Flag = False"));
  People->SetFiltered(true);
  People->Last();
  ASSERT_EQ(CurrentId(*People), 3);
  People->Edit();
  People->FieldByName(QStringLiteral("Flag"))->SetAsBoolean(true);
  // The post makes Flag true, so Charlie no longer passes; Bravo is the nearest passing record
  // before it.
  People->Post();
  EXPECT_EQ(CurrentId(*People), 2);
  // The first passing record has none before it: the next one that passes is shown.
  People->SetFilterText(QStringLiteral("Id >= 2"));
  People->Edit();
  // Only Ids 2 and 3 pass the new filter and the cursor is on 2. With Id 0 the record drops out,
  // nothing that passes precedes it, and the cursor goes on to 3.
  People->FieldByName(QStringLiteral("Id"))->SetAsLargeInt(0);
  People->Post();
  EXPECT_EQ(CurrentId(*People), 3);
}

TEST(DLDataSetFilter, FilterThatNoRecordPassesGivesAnEmptyView) {
  auto People = ThreePeople();
  People->SetFilterText(QStringLiteral("Id > 100"));
  People->SetFiltered(true);
  EXPECT_EQ(People->RecordCount(), 0);
  // A view emptied by a filter reports -1, unlike a dataset without records, where RecNo is 0.
  EXPECT_EQ(People->RecNo(), -1);
  EXPECT_TRUE(People->IsEmpty());
}

TEST(DLDataSetFilter, FilterTypoRaisesAndFiltersNothing) {
  auto People = ThreePeople();
  // Switched on with an empty text, the filter lets everything pass. From here on a new text is
  // parsed as soon as it is set.
  People->SetFiltered(true);
  try {
    People->SetFilterText(QStringLiteral("Name = 'Alpha' ANDD Id = 1"));
    FAIL() << "a filter with a typo must not be taken";
  } catch (const EDLExprError &Error) {
    EXPECT_FALSE(Error.Message().isEmpty());
  }
  EXPECT_TRUE(People->Filter().isEmpty());
  EXPECT_TRUE(People->Active());
  EXPECT_EQ(People->RecordCount(), 3);

  // Set while closed: the open raises and the dataset stays closed.
  People->Close();
  // While the dataset is closed the same text is taken without being parsed, so the error shows up
  // at the open.
  People->SetFilterText(QStringLiteral("Name = 'Alpha' ANDD Id = 1"));
  EXPECT_THROW(People->Open(), EDLExprError);
  EXPECT_FALSE(People->Active());

  // Switching the filter on over a bad text raises and keeps the records shown.
  People->SetFiltered(false);
  // With filtering off the faulty text is not used, so the open succeeds although the text is
  // still set.
  People->Open();
  People->AppendRecord({qint64(1), QStringLiteral("A"), true, QVariant()});
  EXPECT_THROW(People->SetFiltered(true), EDLExprError);
  EXPECT_FALSE(People->Filtered());
  EXPECT_EQ(People->RecordCount(), 1);
}

TEST(DLDataSetFilter, FilterOptionsApplyWithoutReopening) {
  auto People = ThreePeople();
  int Opens = 0;
  People->SetFilterText(QStringLiteral("Name = 'alpha'"));
  People->SetFiltered(true);
  // Installed after the dataset was opened, so the counter stays 0 unless the change of options
  // opens it a second time.
  People->AfterOpen = TDataSetNotifyEvent(People.get(), "open", [&](TDataSet *) { ++Opens; });
  EXPECT_TRUE(People->IsEmpty());
  People->SetFilterOptions(foCaseInsensitive);
  EXPECT_EQ(Opens, 0);
  People->First();
  ASSERT_FALSE(People->IsEmpty());
  EXPECT_EQ(CurrentId(*People), 1);
}

TEST(DLDataSetFilter, FilterEventAndBracketedNamesDecide) {
  auto People = ThreePeople();
  People->SetOnFilterRecord(TFilterRecordEvent(People.get(), "odd", [](TDataSet *DataSet, bool &Accept) {
    // Combining with the incoming Accept keeps a refusal made earlier; assigning the oddness alone
    // would override it.
    Accept = Accept && DataSet->FieldByName(QStringLiteral("Id"))->AsLargeInt() % 2 == 1;
  }));
  People->SetFiltered(true);
  EXPECT_EQ(Column(*People, QStringLiteral("Id")), (QVariantList{qint64(1), qint64(3)}));
  People->SetFilterText(QStringLiteral("[Name] <> 'Alpha' AND \"Id\" > 1"));
  // The text passes Ids 2 and 3, the event passes 1 and 3, and a record has to satisfy both.
  // Brackets and double quotes both mark a field name.
  EXPECT_EQ(Column(*People, QStringLiteral("Id")), (QVariantList{qint64(3)}));
  // A name the dataset lacks fails when the filter is evaluated; the previous filter stays.
  EXPECT_THROW(People->SetFilterText(QStringLiteral("Missing = 1")), EDatabaseError);
  // Both the old text and the view it produced must survive the failed change.
  EXPECT_EQ(People->Filter(), QStringLiteral("[Name] <> 'Alpha' AND \"Id\" > 1"));
  EXPECT_EQ(People->RecordCount(), 1);
  EXPECT_EQ(CurrentId(*People), 3);
}

TEST(DLDataSetFilter, BookmarkOfAFilteredOutRecordIsNotFound) {
  auto People = ThreePeople();
  People->Next();
  const TBookmark Second = People->GetBookmark();
  People->SetFilterText(QStringLiteral("Id <> 2"));
  People->SetFiltered(true);
  EXPECT_FALSE(People->BookmarkValid(Second));
  EXPECT_THROW(People->GotoBookmark(Second), EBookmarkError);
  // Moves off the first record, so that staying put on Id 3 can be told from a jump to the start.
  People->Last();
  EXPECT_NO_THROW(People->TryGotoBookmark(Second));
  EXPECT_EQ(CurrentId(*People), 3);
}

// ---------------------------------------------------------------------------------------------------------
// Search

TEST(DLDataSetSearch, LocateCases) {
  struct TCase {
    const char *Name;
    qint64 StartRecNo; // 0: after the last record
    QString KeyFields;
    QVariant KeyValues;
    TLocateOptions Options;
    bool Found;
    // Compared only when Found is true. After a miss the expected Id is the one read before the
    // search, since a failed Locate must not move the cursor.
    qint64 IdAfter;
  };
  // The search tries the current record first, so starting on 4 it stays there although record 1
  // is also Alpha. It also reaches records before the start: from 3 the key 1.0 finds record 1. A
  // lone value for two fields finds nothing. A null inside a list matches the null name of record
  // 5, but an empty string does not. The key 1.5f must keep its fraction, because cut to 1 it
  // would match record 1 instead of 2.
  const TCase Cases[] = {
      {"CurrentRecordWinsOverAnEarlierMatch", 4, "Name", QStringLiteral("Alpha"), {}, true, 4},
      {"AfterTheLastRecordSearchesFromTheFirst", 0, "Name", QStringLiteral("Alpha"), {}, true, 1},
      {"TwoFieldsOneValue", 2, "Id;Name", qint64(1), {}, false, 2},
      {"NullKeyIsAnEmptyList", 2, "Name", QVariant(), {}, false, 2},
      {"NullInsideAListMatchesANullField", 1, "Name;Id", QVariant(QVariantList{QVariant(), qint64(5)}), {}, true, 5},
      {"ValueNeverMatchesANullField", 1, "Name;Id", QVariant(QVariantList{QStringLiteral(""), qint64(5)}), {}, false, 1},
      {"WideStringIgnoresCase", 1, "Name", QStringLiteral("CHARLIE"), loCaseInsensitive, true, 3},
      {"WideStringCaseMattersWithoutOption", 1, "Name", QStringLiteral("CHARLIE"), {}, false, 1},
      {"PartialKeyMatchesAPrefix", 1, "Name", QStringLiteral("Br"), loPartialKey, true, 2},
      {"PartialKeyIgnoresTrailingBlanks", 1, "Name", QStringLiteral("Bravo   "), loPartialKey, true, 2},
      {"PartialKeyDoesNotMatchInside", 1, "Name", QStringLiteral("ravo"), loPartialKey, false, 1},
      {"PartialKeyWithCaseInsensitive", 1, "Name", QStringLiteral("CH"), TLocateOptions(loPartialKey) | loCaseInsensitive, true, 3},
      {"EmptyPartialKeyMatchesNothing", 1, "Name", QStringLiteral(""), loPartialKey, false, 1},
      {"LetterForAnIntegerFieldDoesNotMatch", 1, "Id", QStringLiteral("x"), {}, false, 1},
      {"IntegerKeyOfAnyWidth", 1, "Id", QVariant(int(3)), {}, true, 3},
      {"SingleKeyKeepsItsFraction", 1, "Score", QVariant(1.5f), {}, true, 2},
      {"DoubleKeyFindsTheWholeNumber", 3, "Score", QVariant(1.0), {}, true, 1},
      {"BracketedFieldName", 1, "[Name]", QStringLiteral("Bravo"), {}, true, 2},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Built anew for each case, so the cursor left by one search cannot influence the next.
    auto Data = MakeDataSet({{"Id", ftLargeint}, {"Name", ftWideString, 20}, {"Score", ftFloat}},
                            {{qint64(1), QStringLiteral("Alpha"), 1.0},
                             {qint64(2), QStringLiteral("Bravo"), 1.5},
                             {qint64(3), QStringLiteral("charlie"), 2.0},
                             {qint64(4), QStringLiteral("Alpha"), 2.5},
                             {qint64(5), QVariant(), 3.0}});
    if (Case.StartRecNo == 0) {
      // Last still stands on record 5; the extra Next is what takes the cursor behind it.
      Data->Last();
      Data->Next();
      ASSERT_TRUE(Data->Eof());
    } else
      Data->SetRecNo(Case.StartRecNo);
    const qint64 Before = CurrentId(*Data);
    EXPECT_EQ(Data->Locate(Case.KeyFields, Case.KeyValues, Case.Options), Case.Found);
    EXPECT_EQ(CurrentId(*Data), Case.Found ? Case.IdAfter : Before);
  }
}

TEST(DLDataSetSearch, LocateRaisesScrollEventsOnlyAroundAFind) {
  auto People = ThreePeople();
  int Before = 0, After = 0;
  People->BeforeScroll = TDataSetNotifyEvent(People.get(), "b", [&](TDataSet *) { ++Before; });
  People->AfterScroll = TDataSetNotifyEvent(People.get(), "a", [&](TDataSet *) { ++After; });
  EXPECT_TRUE(People->Locate(QStringLiteral("Id"), qint64(3), {}));
  EXPECT_EQ(Before, 1);
  EXPECT_EQ(After, 1);
  // A search without a result raises no scroll event after it, so After stays at 1.
  EXPECT_FALSE(People->Locate(QStringLiteral("Id"), qint64(7), {}));
  EXPECT_EQ(After, 1);
  // An unknown field name is an error and not just a miss, so it raises instead of returning
  // false.
  EXPECT_THROW(People->Locate(QStringLiteral("Nope"), 1, {}), EDatabaseError);
}

TEST(DLDataSetSearch, LookupLeavesTheDataSetOnTheFoundRecord) {
  auto People = ThreePeople();
  // Lookup moves the cursor to the record it finds, so a caller that needs its old place has to
  // remember it.
  EXPECT_EQ(People->Lookup(QStringLiteral("Id"), qint64(2), QStringLiteral("Name")), QVariant(QStringLiteral("Bravo")));
  EXPECT_EQ(CurrentId(*People), 2);
  // Several result fields come back as a list in the order they were named, a single one as a
  // plain value.
  EXPECT_EQ(People->Lookup(QStringLiteral("Id"), qint64(3), QStringLiteral("Name;Flag")),
            QVariant(QVariantList{QStringLiteral("Charlie"), false}));
  // A miss returns null and leaves the cursor on the record of the previous lookup.
  const QVariant Missing = People->Lookup(QStringLiteral("Id"), qint64(9), QStringLiteral("Name"));
  EXPECT_TRUE(VarIsNull(Missing));
  EXPECT_EQ(CurrentId(*People), 3);
}

TEST(DLDataSetSearch, LocateSkipsFilteredOutRecords) {
  auto People = ThreePeople();
  People->SetFilterText(QStringLiteral("Id <> 2"));
  People->SetFiltered(true);
  EXPECT_FALSE(People->Locate(QStringLiteral("Name"), QStringLiteral("Bravo"), {}));
  EXPECT_TRUE(People->Locate(QStringLiteral("Name"), QStringLiteral("Charlie"), {}));
  // Alpha and Charlie pass the filter, so Charlie is number 2 in the view although it is stored
  // third.
  EXPECT_EQ(People->RecNo(), 2);
}

// ---------------------------------------------------------------------------------------------------------
// Copying

TEST(DLDataSetCopy, CopiesRecordsByFieldNameWithNulls) {
  auto Source = ThreePeople();
  Source->Next();
  auto Target = MakeDataSet({{"Name", ftWideString, 20}, {"Key", ftGuid}, {"Extra", ftInteger}});
  // Closed on purpose: the copy has to open the target itself before it adds records.
  Target->Close();
  Target->CopyRecs(Source.get());
  // The copy takes the records from the first one on, although the source stood on the second, and
  // then returns the source to where it was.
  EXPECT_EQ(CurrentId(*Source), 2);
  EXPECT_EQ(Column(*Target, QStringLiteral("Name")),
            (QVariantList{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")}));
  Target->Last();
  EXPECT_TRUE(Target->FieldByName(QStringLiteral("Key"))->IsNull());
  // Fields are paired by name. Extra has no counterpart in the source and stays null; Id and Flag
  // have none in the target and are passed over.
  EXPECT_TRUE(Target->FieldByName(QStringLiteral("Extra"))->IsNull());
}

TEST(DLDataSetCopy, ClosedSourceIsRefusedAndNothingIsAdded) {
  auto Source = ThreePeople();
  Source->Close();
  auto Target = ThreePeople();
  try {
    Target->CopyRecord(Source.get());
    FAIL() << "a closed source cannot be copied";
  } catch (const ECustomException &Error) {
    EXPECT_EQ(Error.Message(), QStringLiteral("Source dataset closed"));
  }
  // Both ways of copying refuse a closed source, and the target keeps its three records in browse
  // state.
  EXPECT_THROW(Target->CopyRecs(Source.get()), ECustomException);
  EXPECT_EQ(Target->RecordCount(), 3);
  EXPECT_EQ(Target->State(), dsBrowse);
}

TEST(DLDataSetCopy, AssignFieldsTakesTheVisibleLayout) {
  TFields Source(nullptr);
  Source.Add(std::make_unique<TTypedField>(QStringLiteral("Small"), ftSmallint, 2));
  Source.Add(std::make_unique<TTypedField>(QStringLiteral("Text"), ftWideString, 12));
  // Hidden fields are left out, so the four fields yield three definitions and Num comes third.
  Source.Add(std::make_unique<TTypedField>(QStringLiteral("Hidden"), ftInteger))->SetVisible(false);
  Source.Add(std::make_unique<TTypedField>(QStringLiteral("Num"), ftBCD, 8));
  auto Target = ThreePeople();
  Target->AssignFields(Source);
  // Taking a new layout closes the dataset and drops its fields; the definitions alone remain
  // until the next open creates fields from them.
  EXPECT_FALSE(Target->Active());
  EXPECT_EQ(Target->FieldCount(), 0);
  ASSERT_EQ(Target->FieldDefs().Count(), 3);
  // Numeric types are widened and lose their size: ftSmallint of size 2 becomes ftLargeint of size
  // 0 and ftBCD of size 8 becomes ftFloat of size 0. The text field keeps its length of 12.
  EXPECT_EQ(Target->FieldDefs()[0]->DataType(), ftLargeint);
  EXPECT_EQ(Target->FieldDefs()[0]->Size(), 0);
  EXPECT_EQ(Target->FieldDefs()[1]->DataType(), ftWideString);
  EXPECT_EQ(Target->FieldDefs()[1]->Size(), 12);
  EXPECT_EQ(Target->FieldDefs()[2]->DataType(), ftFloat);
  EXPECT_EQ(Target->FieldDefs()[2]->Size(), 0);
  Target->Open();
  EXPECT_EQ(Target->FieldCount(), 3);
}

#include "Orlo.DataSet.Test.moc"
