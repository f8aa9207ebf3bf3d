/*
 * Checks that a dataset over a list of objects turns published properties into fields, writes
 * edits back to the objects and follows changes made outside it. The first fixture leaves its
 * dataset closed, so a test can set options before opening; the second opens it over items that
 * announce their changes. Tests act on one side, list or dataset, and read the result from the
 * other. Part of the following goes through the event queue, so some checks come only after
 * pending events are processed.
 */
#include "ObjectDataSetTestClasses.h"

#include "Orlo.ObjectDataSet.h"

#include "Platform.SysUtils.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace ObjectDataSetTest;

namespace {

// Fills the list so that the item in record N has Count N, which later checks rely on.
class ObjectDataSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterClass<TItem>();
    RegisterClass<TEventItem>();
    for (const auto &[Name, Count] : {std::pair{"a", 1}, std::pair{"b", 2}, std::pair{"c", 3}})
      Items.Add(std::make_unique<TItem>(QString::fromLatin1(Name), Count));
    DataSet.SetItems(&Items);
  }

  // Reads the list itself and not the dataset, so it proves what really reached the objects.
  QStringList Names() const {
    QStringList Result;
    for (TItem *Item : Items)
      Result << Item->Name();
    return Result;
  }

  // Walks to the end and stays there; move to a record before reading fields after this call.
  QList<int> RecNos() {
    QList<int> Result;
    DataSet.First();
    while (!DataSet.Eof()) {
      Result << DataSet.FieldByName(QStringLiteral("RecNo"))->AsInteger();
      DataSet.Next();
    }
    return Result;
  }

  // Declared before the dataset and therefore destroyed after it, so the dataset never outlives
  // its list here.
  TOrloObjectList<TItem> Items;
  TDLObjectDataSet DataSet;
};

} // namespace

// RecNo comes first, then the properties in the order they are declared.
TEST_F(ObjectDataSetTest, FieldsFollowThePublishedProperties) {
  DataSet.Open();
  QStringList Fields;
  for (int I = 0; I < DataSet.FieldCount(); ++I)
    Fields << DataSet.Fields()[I]->FieldName();
  // The float property gets no field.
  EXPECT_EQ(Fields, (QStringList{QStringLiteral("RecNo"), QStringLiteral("Name"), QStringLiteral("Count"),
                                 QStringLiteral("Flag"), QStringLiteral("Kind"), QStringLiteral("Big")}));
  // With no maximum string size set, a string property becomes a memo field.
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Name"))->DataType(), ftWideMemo);
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Flag"))->DataType(), ftBoolean);
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Big"))->DataType(), ftLargeint);
  EXPECT_EQ(DataSet.RecordCount(), 3);
  EXPECT_EQ(RecNos(), (QList<int>{1, 2, 3}));
  DataSet.First();
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("a"));
  // An enumeration is read as the name of its constant, not as its number.
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("kNone"));
}

TEST_F(ObjectDataSetTest, MaxStringSizeMakesStringFields) {
  DataSet.SetMaxStringSize(20);
  DataSet.SetShowRecNo(false);
  DataSet.Open();
  // Without the record number field, the first property moves to index 0.
  EXPECT_EQ(DataSet.Fields()[0]->FieldName(), QStringLiteral("Name"));
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Name"))->DataType(), ftWideString);
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Name"))->Size(), 20);
  // The size decides the type of the string fields, so it cannot change while the dataset is open.
  EXPECT_THROW(DataSet.SetMaxStringSize(10), Exception);
}

TEST_F(ObjectDataSetTest, ErrorsOfClassAndPropertyKinds) {
  // Has neither a list nor an item class, so there is nothing to derive fields from.
  TDLObjectDataSet NoClass;
  try {
    NoClass.Open();
    // Fails the test when no exception comes; otherwise the handler would be skipped and the test
    // would pass unnoticed.
    FAIL() << "opened without a class";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Unassigned object class"));
  }
  TDLObjectDataSet Events;
  // No list is assigned here either, yet the error names the property: its type is checked before
  // the missing list is reported.
  Events.SetItemClass(&TEventItem::staticMetaObject);
  try {
    Events.Open();
    FAIL() << "opened with an event property";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("TDLObjectDataSet: Unsupported property type OnChange: tkMethod"));
  }
  TDLObjectDataSet NoList;
  NoList.SetItemClass(&TItem::staticMetaObject);
  try {
    // An item class is not enough for this call, as there is no list whose items could change
    // places.
    NoList.Exchange(1, 2);
    FAIL() << "exchanged without a list";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Unassigned Items property of TDLObjectDataSet"));
  }
}

TEST_F(ObjectDataSetTest, EditWritesTheObjectAndShowsTheSetterResult) {
  DataSet.Open();
  // Record numbers start at 1 and list indexes at 0, so record 2 is `Items.Items(1)`.
  DataSet.SetRecNo(2);
  DataSet.Edit();
  DataSet.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("  spaced  "));
  DataSet.FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("kView"));
  // 5000000000 exceeds the 32-bit maximum of 2147483647, so a value cut to 32 bits on the way
  // would show up.
  DataSet.FieldByName(QStringLiteral("Big"))->SetAsVariant(QVariant(qint64(5000000000)));
  DataSet.Post();
  EXPECT_EQ(Items.Items(1)->Name(), QStringLiteral("spaced"));
  EXPECT_EQ(Items.Items(1)->Kind(), TItem::kView);
  EXPECT_EQ(Items.Items(1)->Big(), qint64(5000000000));
  // The setter trimmed the text, and the field shows "spaced", not what was typed: the record
  // takes the value back from the object after the post.
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("spaced"));
}

TEST_F(ObjectDataSetTest, InsertOnTheSecondRecordLandsAtPositionOne) {
  DataSet.Open();
  DataSet.SetRecNo(2);
  // The new record goes in front of the current one: at record 2 it takes index 1 and pushes "b"
  // to index 2.
  DataSet.Insert();
  // Pre-filled from a fresh object's defaults.
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Count"))->AsInteger(), 7);
  DataSet.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("new"));
  DataSet.Post();
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("a"), QStringLiteral("new"), QStringLiteral("b"), QStringLiteral("c")}));
  // Adds at the end wherever the position is, unlike `Insert`.
  DataSet.Append();
  DataSet.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("last"));
  DataSet.Post();
  EXPECT_EQ(Names().last(), QStringLiteral("last"));
  // After the refresh the record numbers are consecutive again: 3 items plus 2 new ones give 1 to
  // 5.
  DataSet.RefreshData();
  EXPECT_EQ(RecNos(), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(ObjectDataSetTest, DeleteRemovesTheObject) {
  DataSet.Open();
  DataSet.SetRecNo(1);
  // Takes the object out of the list too, not just the record out of the dataset.
  DataSet.Delete();
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
  DataSet.RefreshData();
  EXPECT_EQ(RecNos(), (QList<int>{1, 2}));
}

TEST_F(ObjectDataSetTest, RefreshObjectRewritesItsRecordAndActiveRecordMakesACopy) {
  DataSet.Open();
  DataSet.SetRecNo(1);
  // `TItem` announces nothing from this setter, so the dataset has to be told through
  // `RefreshObject`.
  Items.Items(2)->SetName(QStringLiteral("changed"));
  DataSet.RefreshObject(Items.Items(2));
  // The refreshed object is in record 3, yet the position stays on record 1.
  EXPECT_EQ(DataSet.RecNo(), 1);
  DataSet.SetRecNo(3);
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("changed"));
  // The caller owns the returned object, which is filled from the current record.
  std::unique_ptr<QObject> Copy = DataSet.ActiveRecordToObject();
  auto *Item = qobject_cast<TItem *>(Copy.get());
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->Name(), QStringLiteral("changed"));
  EXPECT_EQ(Item->Count(), 3);
  // A separate object with equal values, so changing the copy leaves the listed item alone.
  EXPECT_NE(Item, Items.Items(2));
}

TEST_F(ObjectDataSetTest, ColumnAttributesFromTheViewModel) {
  // Supplies the same view model for whatever class is asked. It describes Name, Count and Flag,
  // and has no entry for Kind or RecNo.
  struct TItemContext : TObjectEditorContext {
    std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *) override {
      auto VM = std::make_unique<TObjectViewModel>();
      VM->Add<TProperty>(QStringLiteral("Name"), QStringLiteral("ColumnTitle=Item name"));
      VM->Add<TProperty>(QStringLiteral("Count"), QStringLiteral("ColumnVisible=FALSE"));
      // Only "FALSE" hides a column in this test; "No" leaves Flag visible, as checked below.
      VM->Add<TProperty>(QStringLiteral("Flag"), QStringLiteral("ColumnVisible=No"));
      return VM;
    }
  };
  DataSet.Open();
  DataSet.ApplyEditorColumnAttributes(std::make_shared<TItemContext>());
  EXPECT_TRUE(DataSet.Active());
  EXPECT_EQ(DataSet.FieldByName(QStringLiteral("Name"))->DisplayLabel(), QStringLiteral("Item name"));
  EXPECT_FALSE(DataSet.FieldByName(QStringLiteral("Count"))->Visible());
  EXPECT_TRUE(DataSet.FieldByName(QStringLiteral("Flag"))->Visible());
  // A field for which the view model has no property is hidden, and that includes the record
  // number.
  EXPECT_FALSE(DataSet.FieldByName(QStringLiteral("Kind"))->Visible());
  EXPECT_FALSE(DataSet.FieldByName(QStringLiteral("RecNo"))->Visible());
  EXPECT_EQ(DataSet.RecordCount(), 3);
}

namespace {

/// A dataset over a list of announcing items "a", "b", "c", both made on the heap so that either can go first.
class ObjectDataSetFollowTest : public ::testing::Test {
protected:
  // Unlike the first fixture this one opens the dataset, so every test starts with three observed
  // items.
  void SetUp() override {
    RegisterClass<TNotifyItem>();
    for (const char *Name : {"a", "b", "c"})
      Items->Add(std::make_unique<TNotifyItem>(QString::fromLatin1(Name)));
    DataSet->SetItems(Items.get());
    DataSet->Open();
  }

  /// The names the records show, in record order; the position is kept.
  QStringList Shown() {
    QStringList Result;
    // The walk below ends past the last record, so the position is remembered and put back for the
    // caller.
    const qint64 Saved = DataSet->RecNo();
    DataSet->First();
    while (!DataSet->Eof()) {
      Result << DataSet->FieldByName(QStringLiteral("Name"))->AsString();
      DataSet->Next();
    }
    DataSet->SetRecNo(Saved);
    return Result;
  }
  // Looks the item up by its present index, so the same number can mean another object after the
  // list has changed.
  TNotifyItem *Item(int Index) { return qobject_cast<TNotifyItem *>(Items->GetItem(Index)); }

  // Declared first, so by default the dataset is destroyed before the list; a test that wants the
  // opposite resets this pointer itself.
  std::unique_ptr<TOrloObjectList<TNotifyItem>> Items = std::make_unique<TOrloObjectList<TNotifyItem>>();
  std::unique_ptr<TDLObjectDataSet> DataSet = std::make_unique<TDLObjectDataSet>();
};

} // namespace

TEST_F(ObjectDataSetFollowTest, AnObjectChangedElsewhereIsReadAgain) {
  DataSet->SetRecNo(3);
  // The setter announces the change, so no `RefreshObject` is needed, and the item is not the one
  // in the current record.
  Item(1)->SetName(QStringLiteral("changed"));
  Item(0)->SetDone(true);
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("a"), QStringLiteral("changed"), QStringLiteral("c")}));
  // `Shown` has put the position back on record 3, so go to the first record to read what was set
  // on item 0.
  DataSet->First();
  EXPECT_TRUE(DataSet->FieldByName(QStringLiteral("Done"))->AsBoolean());
  // The record number is kept.
  DataSet->SetRecNo(3);
  Item(1)->SetName(QStringLiteral("again"));
  EXPECT_EQ(DataSet->RecNo(), 3);

  // The dataset's own post writes the object without being re-entered, and the record shows the result.
  DataSet->SetRecNo(1);
  DataSet->Edit();
  DataSet->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("own"));
  DataSet->Post();
  EXPECT_EQ(Item(0)->Name(), QStringLiteral("own"));
  EXPECT_EQ(Shown().first(), QStringLiteral("own"));
}

TEST_F(ObjectDataSetFollowTest, ListChangesMadeElsewhereAreFollowed) {
  // Unlike `Shown`, this leaves the dataset at its end and does not restore the position.
  const auto Numbers = [this] {
    QList<int> Result;
    DataSet->First();
    while (!DataSet->Eof()) {
      Result << DataSet->FieldByName(QStringLiteral("RecNo"))->AsInteger();
      DataSet->Next();
    }
    return Result;
  };
  DataSet->SetRecNo(2);
  // The list takes ownership of the raw pointer. An item added behind the current record does not
  // move the position.
  Items->Add(new TNotifyItem(QStringLiteral("d")));
  EXPECT_EQ(DataSet->RecNo(), 2);
  Items->Insert(0, new TNotifyItem(QStringLiteral("first")));
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("first"), QStringLiteral("a"), QStringLiteral("b"),
                                  QStringLiteral("c"), QStringLiteral("d")}));
  EXPECT_EQ(Numbers(), (QList<int>{1, 2, 3, 4, 5}));
  // From first, a, b, c, d the exchange makes d, a, b, c, first; deleting index 1 then leaves d,
  // b, c, first.
  Items->Exchange(0, 4);
  Items->Delete(1);
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c"),
                                  QStringLiteral("first")}));
  // An item added elsewhere is observed, one taken out is not any more.
  Item(3)->SetName(QStringLiteral("last"));
  EXPECT_EQ(Shown().last(), QStringLiteral("last"));
  EXPECT_EQ(DataSet->ObservedItemCount(), 4);
  // Extracting hands the object over alive, so the test must own it and can still ask for its
  // observers.
  std::unique_ptr<QObject> Taken(Items->Extract(Items->GetItem(0)));
  // Lets the queued refresh run before the counts and records are checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(DataSet->ObservedItemCount(), 3);
  // Zero means that both the dataset and the list have let go of the item.
  EXPECT_EQ(qobject_cast<TNotifyItem *>(Taken.get())->ObserverCount(), 0);
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("last")}));
  EXPECT_EQ(Numbers(), (QList<int>{1, 2, 3}));
  Items->Remove(Items->GetItem(2));
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));

  // An update bracket holds the controls back until it ends; clearing empties the dataset.
  Items->BeginUpdate();
  EXPECT_TRUE(DataSet->ControlsDisabled());
  Items->Add(new TNotifyItem(QStringLiteral("x")));
  Items->EndUpdate();
  EXPECT_FALSE(DataSet->ControlsDisabled());
  // Two items were left and one was added inside the bracket, so the dataset holds 3 once it ends.
  EXPECT_EQ(DataSet->RecordCount(), 3);
  Items->Clear();
  EXPECT_FALSE(DataSet->ControlsDisabled());
  EXPECT_EQ(DataSet->RecordCount(), 0);
  EXPECT_EQ(DataSet->ObservedItemCount(), 0);
}

TEST_F(ObjectDataSetFollowTest, ItemsOfAnOpenDatasetCannotBeReplaced) {
  TOrloObjectList<TNotifyItem> Other;
  try {
    DataSet->SetItems(&Other);
    ADD_FAILURE() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Cannot perform this operation on an open dataset"));
  }
  // The refused call left the old list in place.
  EXPECT_EQ(DataSet->GetItems(), Items.get());
  DataSet->Close();
  // Closing ends the observation of the items, although the list is still assigned.
  EXPECT_EQ(DataSet->ObservedItemCount(), 0);
  EXPECT_EQ(Item(0)->ObserverCount(), 1); // the owning list's own
  DataSet->SetItems(&Other);
  // Changes to the replaced list must not reach the dataset, which opens empty because `Other` has
  // no items.
  Items->Add(new TNotifyItem(QStringLiteral("d")));
  Item(0)->SetName(QStringLiteral("unseen"));
  DataSet->Open();
  EXPECT_EQ(DataSet->RecordCount(), 0);
  DataSet->Close();
  // `Other` is local and is destroyed before the fixture's dataset, so the link is cut while both
  // exist.
  DataSet->SetItems(nullptr);
}

// Either side may be destroyed first; the sanitizers watch that nothing freed is touched.
TEST_F(ObjectDataSetFollowTest, TheListDestroyedFirstIsForgotten) {
  // Destroying the list closes the dataset and clears its reference, so later calls report an
  // unassigned list.
  Items.reset();
  EXPECT_EQ(DataSet->GetItems(), nullptr);
  EXPECT_FALSE(DataSet->Active());
  EXPECT_EQ(DataSet->ObservedItemCount(), 0);
  try {
    DataSet->Exchange(1, 2);
    ADD_FAILURE() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Unassigned Items property of TDLObjectDataSet"));
  }
  // With an item class but no list the dataset does not open either.
  DataSet->SetItemClass(&TNotifyItem::staticMetaObject);
  EXPECT_THROW(DataSet->Open(), Exception);
  EXPECT_FALSE(DataSet->Active());
  // Destroys the dataset after its list, the reverse of the fixture's own order.
  DataSet.reset();
}

TEST_F(ObjectDataSetFollowTest, TheDatasetDestroyedFirstLeavesNoObserver) {
  Items->Remove(Items->GetItem(0)); // a refresh is still queued when the dataset goes
  DataSet.reset();
  // Delivers what was queued before the reset; nothing may arrive at the destroyed dataset.
  QCoreApplication::processEvents();
  for (int Index = 0; Index < Items->Count(); ++Index)
    EXPECT_EQ(Item(Index)->ObserverCount(), 1); // the owning list's own
  // Change an item, add one and delete one, so that any observer left behind would be called.
  Item(0)->SetName(QStringLiteral("later"));
  Items->Add(new TNotifyItem(QStringLiteral("d")));
  Items->Delete(0);
}
