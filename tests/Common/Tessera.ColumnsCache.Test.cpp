/*
 * Checks the list that remembers a column order per alias and table. The tests fill it either
 * through SetColumns, which keeps one entry per pair, or through AddEntry, which appends directly
 * and so can also create duplicates. Alias and table names are compared with case throughout.
 * Storing and clearing layouts sends notifications, whereas renaming stays silent, and both sides
 * are checked on the list itself and through the settings object that holds it. The last tests
 * cover the JSON text and cloning, where the column order must survive unchanged.
 */
#include "Tessera.ColumnsCache.h"

#include "Orlo.SQLite3.ExtensionsExt.h"
#include "Tessera.DbCache.h"
#include "Tessera.FileAssociations.h"
#include "Tessera.Settings.h"
#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.Rtti.h"

#include "Platform.Classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

/// Counts the notifications a list sends.
struct TRecorder {
  std::vector<TOrloCollectionNotification> Actions;
  void Notify(QObject *, QObject *, TOrloCollectionNotification Action) { Actions.push_back(Action); }
  TOrloCollectionNotifyEvent Event() { return TOrloCollectionNotifyEvent(this, &TRecorder::Notify); }
};

// Appends without looking for an existing entry, unlike SetColumns, so a test can set up two
// entries with the same alias and table.
void AddEntry(TColumnsCache &Cache, const QString &Alias, const QString &Table, const QStringList &Columns) {
  auto Item = std::make_unique<TColumnsCacheItem>();
  Item->SetAliasName(Alias);
  Item->SetTableName(Table);
  Item->Columns()->SetLines(Columns);
  // Ownership passes to the list, so Item must not be used after this line.
  Cache.Add(std::move(Item));
}

// Alias.Table of every entry, in list order.
QStringList Entries(const TColumnsCache &Cache) {
  // List order is kept because the rename and clear tests also check which position was changed or
  // removed.
  QStringList Result;
  for (const TColumnsCacheItem *Item : Cache)
    Result << Item->AliasName() + QLatin1Char('.') + Item->TableName();
  return Result;
}

} // namespace

TEST(ColumnsCache, FindComparesAliasAndTableWithCase) {
  TColumnsCache Cache;
  // The only entry is Main.T1. The rows below change the case of one part, then of both, so a
  // lookup that ignored case in either name would fail.
  Cache.SetColumns(QStringLiteral("Main"), QStringLiteral("T1"), QStringList{QStringLiteral("a")});
  struct Case {
    const char *Name;
    QString Alias;
    QString Table;
    bool Found;
  };
  const Case Cases[] = {
      {"SameCase", QStringLiteral("Main"), QStringLiteral("T1"), true},
      {"AliasLower", QStringLiteral("main"), QStringLiteral("T1"), false},
      {"TableLower", QStringLiteral("Main"), QStringLiteral("t1"), false},
      {"BothLower", QStringLiteral("main"), QStringLiteral("t1"), false},
      {"OtherTable", QStringLiteral("Main"), QStringLiteral("T2"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Cache.Find(C.Alias, C.Table) != nullptr, C.Found);
  }
}

TEST(ColumnsCache, SetColumnsStoresACopyAndReplacesIt) {
  TColumnsCache Cache;
  TStringList Columns;
  Columns.SetLines({QStringLiteral("b"), QStringLiteral("a")});
  Cache.SetColumns(QStringLiteral("main"), QStringLiteral("t"), &Columns);
  // The caller's list grows after it was stored. Had the cache kept the pointer, the entry would
  // now show three columns instead of b, a.
  Columns.Add(QStringLiteral("c"));
  ASSERT_EQ(Cache.Count(), 1);
  EXPECT_EQ(Cache.Items(0)->Columns()->Lines(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));

  // The pair is already present, so its columns are replaced: the count stays 1 and the entry now
  // holds b, a, c.
  Cache.SetColumns(QStringLiteral("main"), QStringLiteral("t"), &Columns);
  ASSERT_EQ(Cache.Count(), 1);
  EXPECT_EQ(Cache.Items(0)->Columns()->Count(), 3);
}

// An empty list and a null list both mean "no layout": an existing entry is removed, and none is
// created where there was none.
TEST(ColumnsCache, StoringNoColumnsForgetsTheLayout) {
  struct Case {
    const char *Name;
    bool WithEntry;
    bool NullList;
  };
  const Case Cases[] = {
      {"EmptyListWithoutEntry", false, false},
      {"NullListWithoutEntry", false, true},
      {"EmptyListWithEntry", true, false},
      {"NullListWithEntry", true, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TColumnsCache Cache;
    // The neighbour has the same alias but another table, which shows that the removal looks at
    // both names.
    AddEntry(Cache, QStringLiteral("main"), QStringLiteral("other"), {QStringLiteral("x")});
    if (C.WithEntry)
      AddEntry(Cache, QStringLiteral("main"), QStringLiteral("t"), {QStringLiteral("a")});
    TStringList Empty;
    // The conditional has the type TStringList *, so the null case also reaches the pointer
    // overload of SetColumns.
    Cache.SetColumns(QStringLiteral("main"), QStringLiteral("t"), C.NullList ? nullptr : &Empty);
    EXPECT_EQ(Entries(Cache), QStringList{QStringLiteral("main.other")});
    EXPECT_EQ(Cache.Items(0)->Columns()->Lines(), QStringList{QStringLiteral("x")});
  }
}

TEST(ColumnsCache, RenameAliasRenamesEveryEntryAndTellsNobody) {
  TColumnsCache Cache;
  for (const char *Table : {"t1", "t2", "t3"})
    AddEntry(Cache, QStringLiteral("db"), QString::fromLatin1(Table), {QStringLiteral("a")});
  // Differs from the renamed alias in case only and must keep its name.
  AddEntry(Cache, QStringLiteral("DB"), QStringLiteral("t1"), {QStringLiteral("a")});
  TRecorder Recorder;
  // Attached after the entries are in place, so that adding them is not recorded.
  Cache.AddObserver(Recorder.Event());

  Cache.RenameAlias(QStringLiteral("db"), QStringLiteral("new"));

  EXPECT_EQ(Entries(Cache), (QStringList{QStringLiteral("new.t1"), QStringLiteral("new.t2"), QStringLiteral("new.t3"),
                                         QStringLiteral("DB.t1")}));
  EXPECT_TRUE(Recorder.Actions.empty());
}

// T comes first but differs in case, so it is skipped; the first t becomes u and the duplicate
// behind it keeps its name.
TEST(ColumnsCache, RenameTableRenamesOnlyTheFirstMatch) {
  TColumnsCache Cache;
  AddEntry(Cache, QStringLiteral("db"), QStringLiteral("T"), {QStringLiteral("a")});
  AddEntry(Cache, QStringLiteral("db"), QStringLiteral("t"), {QStringLiteral("a")});
  AddEntry(Cache, QStringLiteral("db"), QStringLiteral("t"), {QStringLiteral("b")});
  TRecorder Recorder;
  Cache.AddObserver(Recorder.Event());

  Cache.RenameTable(QStringLiteral("db"), QStringLiteral("t"), QStringLiteral("u"));
  // A table that is not in the list is ignored: no entry changes and nothing is raised.
  Cache.RenameTable(QStringLiteral("db"), QStringLiteral("missing"), QStringLiteral("v"));

  EXPECT_EQ(Entries(Cache), (QStringList{QStringLiteral("db.T"), QStringLiteral("db.u"), QStringLiteral("db.t")}));
  EXPECT_TRUE(Recorder.Actions.empty());
}

TEST(ColumnsCache, ClearAliasDeletesExactlyThatAliasAndAnnounces) {
  TColumnsCache Cache;
  AddEntry(Cache, QStringLiteral("a"), QStringLiteral("t1"), {QStringLiteral("x")});
  AddEntry(Cache, QStringLiteral("b"), QStringLiteral("t1"), {QStringLiteral("x")});
  AddEntry(Cache, QStringLiteral("a"), QStringLiteral("t2"), {QStringLiteral("x")});
  AddEntry(Cache, QStringLiteral("A"), QStringLiteral("t3"), {QStringLiteral("x")});
  TRecorder Recorder;
  Cache.AddObserver(Recorder.Event());

  // With no match nothing is deleted, and nothing is announced either.
  Cache.ClearAlias(QStringLiteral("none"));
  EXPECT_TRUE(Recorder.Actions.empty());
  EXPECT_EQ(Cache.Count(), 4);

  // The two matches stand at positions 0 and 2 with b.t1 between them, so the deletion has to go
  // on past an entry it keeps. A.t3 stays because of its case.
  Cache.ClearAlias(QStringLiteral("a"));
  EXPECT_EQ(Entries(Cache), (QStringList{QStringLiteral("b.t1"), QStringLiteral("A.t3")}));
  EXPECT_FALSE(Recorder.Actions.empty());
}

TEST(ColumnsCache, SettingsFileFormRoundTrips) {
  InitializeColumnsCache();
  TColumnsCache Cache;
  Cache.SetColumns(QStringLiteral("main"), QStringLiteral("t"), QStringList{QStringLiteral("b"), QStringLiteral("a")});
  const QString Text = TSerializer::ObjectToJSONString(&Cache);
  // Pins the exact text, so renaming a property or class, or changing the property order, fails
  // here. The columns stay b, a and are not sorted.
  EXPECT_EQ(Text, QStringLiteral("{\"Type\":\"TColumnsCache\",\"Value\":{\"Items\":[{\"Type\":\"TColumnsCacheItem\","
                                 "\"Value\":{\"AliasName\":\"main\",\"TableName\":\"t\",\"Columns\":{\"Type\":"
                                 "\"TStringList\",\"Value\":{\"Items\":[\"b\",\"a\"]}}}}]}}"));

  TColumnsCache Read;
  // Reading must replace the contents. If the items were appended, this entry would remain and the
  // comparison below would fail.
  AddEntry(Read, QStringLiteral("stale"), QStringLiteral("x"), {QStringLiteral("y")});
  TSerializer::JSONStringToObject(Text, &Read);
  EXPECT_TRUE(SameObject(&Cache, &Read));
}

TEST(ColumnsCache, CloneCopiesTheColumns) {
  InitializeColumnsCache();
  TColumnsCacheItem Item;
  Item.SetAliasName(QStringLiteral("main"));
  Item.Columns()->SetLines({QStringLiteral("a")});
  std::unique_ptr<TColumnsCacheItem> Clone = CloneObjectAs(&Item);
  // The clone needs a list of its own; a shared one would pick up the column added to the original
  // on the next line.
  ASSERT_NE(Clone->Columns(), Item.Columns());
  Item.Columns()->Add(QStringLiteral("b"));
  EXPECT_EQ(Clone->Columns()->Lines(), QStringList{QStringLiteral("a")});
  // Null empties the item's list and does not replace the pointer, so Columns() can still be used
  // afterwards.
  Clone->SetColumns(nullptr);
  EXPECT_EQ(Clone->Columns()->Count(), 0);
}

TEST(ColumnsCache, TheSettingsHoldTheRememberedListsAndAnnounceTheirChanges) {
  InitializeColumnsCache();
  InitializeDbCache();
  InitializeFileAssociations();
  // Comes after the other three initializers; the checks below expect the settings to hold objects
  // of these concrete classes already.
  InitializeTesseraSettings();
  TTesseraSettings *Settings = TesseraSettings();
  ASSERT_NE(qobject_cast<TDbCache *>(Settings->DbCache()), nullptr);
  ASSERT_NE(qobject_cast<TExtensionListExt *>(Settings->AutoExtensions()), nullptr);
  auto *Cache = qobject_cast<TColumnsCache *>(Settings->ColumnsCache());
  ASSERT_NE(Cache, nullptr);

  QStringList Announced;
  const TPropertyChangedEvent Observer(&Announced, &Announced,
                                       [&Announced](QObject *, const QString &Name) { Announced << Name; });
  // The same event value is needed again for RemoveObserver, hence the named variable.
  Settings->AddObserver(Observer);
  Cache->SetColumns(QStringLiteral("main"), QStringLiteral("t"), QStringList{QStringLiteral("a")});
  EXPECT_TRUE(Announced.contains(QStringLiteral("ColumnsCache")));
  Announced.clear();
  // The two renames turn main.t into other.u, so ClearAlias below has an entry to delete and
  // therefore something to announce.
  Cache->RenameAlias(QStringLiteral("main"), QStringLiteral("other"));
  Cache->RenameTable(QStringLiteral("other"), QStringLiteral("t"), QStringLiteral("u"));
  EXPECT_TRUE(Announced.isEmpty());
  Cache->ClearAlias(QStringLiteral("other"));
  EXPECT_TRUE(Announced.contains(QStringLiteral("ColumnsCache")));
  // The observer writes into the local Announced, so it has to be detached before that list goes
  // out of scope.
  Settings->RemoveObserver(Observer);

  // The settings file keeps the layouts.
  Cache->SetColumns(QStringLiteral("main"), QStringLiteral("t"), QStringList{QStringLiteral("b"), QStringLiteral("a")});
  const QString Text = TSerializer::ObjectToJSONString(Settings);
  // Emptied first, so a layout found afterwards can only come from the text. Cache is still used
  // after reading, which relies on the settings filling the object they already hold.
  Cache->Clear();
  TSerializer::JSONStringToObject(Text, Settings);
  ASSERT_NE(Cache->Find(QStringLiteral("main"), QStringLiteral("t")), nullptr);
  EXPECT_EQ(Cache->Find(QStringLiteral("main"), QStringLiteral("t"))->Columns()->Lines(),
            (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
  // The settings were set up last and are taken down first.
  FinalizeTesseraSettings();
  FinalizeFileAssociations();
}
