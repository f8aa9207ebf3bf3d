// Tests of the base metadata items, the identifier comparer and the metadata container.
#include "Orlo.DbCommon.BaseMetadata.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.System.Exceptions.h"
#include "SchemaModel.TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace SchemaModelTest;

namespace {

// A table of the base classes only: indexes of the base kind.
class TPlainTableInfo : public TBaseTableInfo {
public:
  std::unique_ptr<TBaseIndexInfo> CreateIndex() const override { return std::make_unique<TBaseIndexInfo>(); }
};

// The quote characters are a setting shared by the whole program. Restoring them in the destructor
// keeps a test that leaves early from changing the outcome of later ones.
class TQuotePairScope {
public:
  // The old pair is read in the initialiser list, before the body replaces it; the other way round
  // the new pair would be restored.
  explicit TQuotePairScope(const QString &Pair) : FOld(IdentifierQuoteChars()) { SetIdentifierQuoteChars(Pair); }
  ~TQuotePairScope() { SetIdentifierQuoteChars(FOld); }

private:
  QString FOld;
};

// Records, in order, the announcements of an observable object and the events of a table.
class TLog : public QObject {
public:
  void Changed(QObject *Sender, const QString &Name) {
    Q_UNUSED(Sender);
    Entries.append(Name);
  }
  void Renamed(QObject *Sender, const QString &OldName, const QString &NewName) {
    Q_UNUSED(Sender);
    Entries.append(QStringLiteral("rename %1>%2").arg(OldName, NewName));
  }
  void Deleted(QObject *Sender, const QString &FieldName) {
    Q_UNUSED(Sender);
    Entries.append(QStringLiteral("delete ") + FieldName);
  }
  void Watch(TNotifyPropertyChanged &Item) { Item.AddObserver(TPropertyChangedEvent(this, &TLog::Changed)); }
  void WatchTable(TBaseTableInfo &Table) {
    Table.SetOnFieldRename(TRenameEvent(this, &TLog::Renamed));
    Table.SetOnFieldDelete(TDeleteEvent(this, &TLog::Deleted));
  }
  // Property announcements and table events go into this one list, so a test can check their order
  // relative to each other.
  QStringList Entries;
};

// The list takes ownership, and the returned pointer is good only while the field stays in it. The
// name is set before adding, so building a table fires no rename event on it.
TBaseFieldInfo *AddPlainField(TBaseTableInfo &Table, const QString &Name) {
  auto Field = std::make_unique<TBaseFieldInfo>();
  Field->SetFieldName(Name);
  TBaseFieldInfo *Raw = Field.get();
  Table.Fields()->Add(std::move(Field));
  return Raw;
}

// The index is complete before it joins the table. The column names are stored as given, quoted or
// not, which the rename test makes use of.
TBaseIndexInfo *AddPlainIndex(TBaseTableInfo &Table, const QString &Name, const QStringList &Columns) {
  auto Index = std::make_unique<TBaseIndexInfo>();
  Index->SetIndexName(Name);
  for (const QString &Column : Columns) {
    auto Field = std::make_unique<TBaseIndexFieldInfo>();
    Field->SetFieldName(Column);
    Index->IndexFields()->Add(std::move(Field));
  }
  TBaseIndexInfo *Raw = Index.get();
  Table.Indexes()->Add(std::move(Index));
  return Raw;
}

QStringList IndexColumns(const TBaseIndexInfo &Index) {
  QStringList Names;
  for (const TBaseIndexFieldInfo *Field : *Index.IndexFields())
    Names.append(Field->FieldName());
  return Names;
}

std::unique_ptr<TBaseViewInfo> MakeView(const QString &Name) {
  auto View = std::make_unique<TBaseViewInfo>();
  View->SetViewName(Name);
  return View;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Identifier comparer
// ---------------------------------------------------------------------------------------------------------

TEST(IdentifierComparer, LetterCaseCountsQuotingDoesNot) {
  // In main.t the two parts are compared one by one, so quoting each of them separately makes no
  // difference. Quoting does not hide letter case either: id and [ID] differ.
  const struct {
    const char *Pair;
    const char *A;
    const char *B;
    bool Same;
  } Cases[] = {
      {"[]", "id", "ID", false},   {"[]", "id", "[id]", true},           {"\"\"", "id", "\"id\"", true},
      {"[]", "id", "id", true},    {"[]", "main.t", "[main].[t]", true}, {"[]", "a b", "[a b]", true},
      {"[]", "id", "[ID]", false},
  };
  for (const auto &Case : Cases) {
    // Lives for one round of the loop, so the previous pair is back before the next case sets its
    // own.
    const TQuotePairScope Pair(QString::fromUtf8(Case.Pair));
    TBaseFieldInfo A;
    TBaseFieldInfo B;
    A.SetFieldName(QString::fromUtf8(Case.A));
    B.SetFieldName(QString::fromUtf8(Case.B));
    EXPECT_EQ(SameObject(&A, &B), Case.Same) << Case.A << " / " << Case.B;
    QStringList Different;
    GetDifferentProperties(&A, &B, Different);
    // The list of differences has to agree with SameObject, as both are expected to judge names by
    // the same rule.
    EXPECT_EQ(Different.contains(QStringLiteral("FieldName")), !Case.Same) << Case.A << " / " << Case.B;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Columns, indexes and their cascades
// ---------------------------------------------------------------------------------------------------------

TEST(BaseMetadataItems, RenamingAColumnRenamesIndexColumnsAfterTheEvent) {
  TPlainTableInfo Table;
  TLog Log;
  TBaseFieldInfo *A = AddPlainField(Table, QStringLiteral("A"));
  AddPlainField(Table, QStringLiteral("c"));
  TBaseIndexInfo *First = AddPlainIndex(Table, QStringLiteral("i1"), {QStringLiteral("a"), QStringLiteral("c")});
  TBaseIndexInfo *Second = AddPlainIndex(Table, QStringLiteral("i2"), {QStringLiteral("[A]"), QStringLiteral("A")});
  Log.WatchTable(Table);
  Log.Watch(*First);
  A->SetFieldName(QStringLiteral("B"));
  EXPECT_EQ(IndexColumns(*First), (QStringList{QStringLiteral("B"), QStringLiteral("c")}));
  // Index columns are found by their text regardless of letter case, so the a in the first index
  // is renamed, but the quoted [A] does not match and stays as it was.
  EXPECT_EQ(IndexColumns(*Second), (QStringList{QStringLiteral("[A]"), QStringLiteral("B")}));
  // The table's event comes first and the index announces its changed columns after it. Only the
  // first three entries are compared, so later announcements are left open.
  EXPECT_EQ(Log.Entries.mid(0, 3), (QStringList{QStringLiteral("rename A>B"), QStringLiteral("IndexFields"),
                                                QStringLiteral("IndexFieldsDisplay")}));
  Log.Entries.clear();
  // Setting the name the column already has must not fire the event or touch the indexes.
  A->SetFieldName(QStringLiteral("B"));
  EXPECT_TRUE(Log.Entries.isEmpty());
}

TEST(BaseMetadataItems, DeletingAColumnRemovesItsIndexColumnsAndKeepsEmptyIndexes) {
  TPlainTableInfo Table;
  TLog Log;
  TBaseFieldInfo *A = AddPlainField(Table, QStringLiteral("a"));
  AddPlainField(Table, QStringLiteral("b"));
  TBaseIndexInfo *First =
      AddPlainIndex(Table, QStringLiteral("i1"), {QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("a")});
  TBaseIndexInfo *Second = AddPlainIndex(Table, QStringLiteral("i2"), {QStringLiteral("a")});
  Log.WatchTable(Table);
  // The field leaves the list that owns it, so A must not be used after this line.
  Table.Fields()->Remove(A);
  EXPECT_EQ(Log.Entries, QStringList{QStringLiteral("delete a")});
  // Both A and a are removed, since letter case does not count and a column may be listed twice.
  EXPECT_EQ(IndexColumns(*First), QStringList{QStringLiteral("b")});
  // The second index has lost its sole column but stays in the table; dropping empty indexes is
  // not part of the cascade.
  EXPECT_EQ(Second->IndexFields()->Count(), 0);
  EXPECT_EQ(Table.Indexes()->Count(), 2);
}

TEST(BaseMetadataItems, ClearFiresDeleteForEveryColumnLastToFirst) {
  TPlainTableInfo Table;
  TLog Log;
  AddPlainField(Table, QStringLiteral("a"));
  AddPlainField(Table, QStringLiteral("b"));
  AddPlainIndex(Table, QStringLiteral("i1"), {QStringLiteral("a")});
  Table.SetTableName(QStringLiteral("t"));
  Table.SetIsTemporary(true);
  Table.SetSQL(QStringLiteral("create table t(a, b)"));
  Log.WatchTable(Table);
  Table.Clear();
  // Clearing goes from the last column to the first and fires the same event as a single removal,
  // so listeners need no special handling for it.
  EXPECT_EQ(Log.Entries, (QStringList{QStringLiteral("delete b"), QStringLiteral("delete a")}));
  EXPECT_EQ(Table.Fields()->Count(), 0);
  EXPECT_EQ(Table.Indexes()->Count(), 0);
  EXPECT_TRUE(Table.TableName().isEmpty());
  EXPECT_FALSE(Table.IsTemporary());
  // The SQL text survives Clear, unlike the name and the temporary flag; code that reuses a table
  // object has to replace the text itself.
  EXPECT_EQ(Table.SQL(), QStringLiteral("create table t(a, b)"));
}

TEST(BaseMetadataItems, TextsOfTypesOptionsAndIndexColumns) {
  const struct {
    const char *Type;
    const char *Size;
    const char *Scale;
    const char *Expected;
  } Types[] = {{"VARCHAR", "20", "", "VARCHAR(20)"},
               {"DECIMAL", "10", "2", "DECIMAL(10, 2)"},
               {"NUMERIC", "", "2", "NUMERIC"},
               {"", "", "", ""}};
  for (const auto &Case : Types) {
    TBaseFieldInfo Field;
    Field.SetSQLType(QString::fromUtf8(Case.Type));
    Field.SetSize(QString::fromUtf8(Case.Size));
    Field.SetScale(QString::fromUtf8(Case.Scale));
    // Set in every case and absent from the expected texts: the type text is built from size and
    // scale. A scale without a size is dropped, as NUMERIC shows.
    Field.SetPrecision(QStringLiteral("9"));
    EXPECT_EQ(Str(Field.FullSQLType()), Case.Expected);
  }
  TBaseIndexInfo Index;
  EXPECT_EQ(Index.OptionsStr(), QString());
  Index.SetOptions(ixUnique);
  EXPECT_EQ(Index.OptionsStr(), QStringLiteral("UNIQUE"));
  // With both options set the primary key is what gets named, without UNIQUE beside it.
  Index.SetOptions(TIndexOptions(ixPrimary) | ixUnique);
  EXPECT_EQ(Index.OptionsStr(), QStringLiteral("PRIMARY KEY"));
  TPlainTableInfo Table;
  TBaseIndexInfo *Names =
      AddPlainIndex(Table, QStringLiteral("ix"), {QStringLiteral("a"), QStringLiteral("first name")});
  // The display text quotes with the current pair, so the pair has to be fixed before the text is
  // read. A plain name like a is left unquoted, and the blank in first name makes the brackets
  // necessary.
  const TQuotePairScope Pair(QStringLiteral("[]"));
  EXPECT_EQ(Names->IndexFieldsDisplay(), QStringLiteral("a, [first name]"));
  // Tables rank 1 and indexes 3, so in ascending order a table comes before an index.
  EXPECT_EQ(Names->GetSortOrder(), 3);
  EXPECT_EQ(Table.GetSortOrder(), 1);
}

TEST(BaseMetadataItems, ListBracketsAnnounceAsTheirKindSays) {
  TPlainTableInfo Table;
  AddPlainField(Table, QStringLiteral("a"));
  AddPlainIndex(Table, QStringLiteral("i1"), {QStringLiteral("a")});
  TLog Log;
  Log.Watch(Table);
  Table.Indexes()->BeginUpdate();
  // Between the brackets the removal is announced at once, while the general change notice waits
  // for EndUpdate. Unlike the fields, the indexes announce neither the begin nor the end.
  Table.Indexes()->Delete(0);
  Table.Indexes()->EndUpdate();
  // Delete: qnRemoved (sent at once) and the held-back qnListModified at the end of the bracket.
  EXPECT_EQ(Log.Entries, (QStringList{QStringLiteral("Indexes"), QStringLiteral("Indexes")}));
  Log.Entries.clear();
  Table.Fields()->BeginUpdate();
  // Swapping an item with itself changes nothing in the order but still counts as one
  // modification, which makes the middle one of the three entries.
  Table.Fields()->Exchange(0, 0);
  Table.Fields()->EndUpdate();
  // Fields announce for the begin, the list modification and the end too.
  EXPECT_EQ(Log.Entries, (QStringList{QStringLiteral("Fields"), QStringLiteral("Fields"), QStringLiteral("Fields")}));
}

TEST(BaseMetadataItems, OwnersFollowTheListsAndClonesKeepTheirOriginalsOwner) {
  TSQLiteTableInfo Table;
  TSQLiteFieldInfo *Field = AddField(Table, QStringLiteral("a"), QStringLiteral("TEXT"));
  TSQLiteIndexInfo *Index = AddIndex(Table, QStringLiteral("ix"), {QStringLiteral("a")});
  EXPECT_EQ(Field->Owner(), &Table);
  EXPECT_EQ(Index->Owner(), &Table);
  // Ownership is set at each level: a column of an index points to the index, not to the table.
  EXPECT_EQ(Index->IndexFields()->Items(0)->Owner(), Index);
  std::unique_ptr<TSQLiteFieldInfo> Clone = CloneObjectAs(Field);
  // The clone is in no list, yet it keeps the owner of its original. A set owner therefore does
  // not prove that the table holds the item.
  EXPECT_EQ(Clone->Owner(), &Table);
  EXPECT_TRUE(SameObject(Clone.get(), Field));
  // Extract hands the field to the caller, who has to free it, and clears its owner. It also sets
  // off the cascade, so the index loses its column just as with a removal.
  std::unique_ptr<TBaseFieldInfo> Extracted(Table.Fields()->Extract(Field));
  EXPECT_EQ(Extracted->Owner(), nullptr);
  EXPECT_EQ(IndexColumns(*Index), QStringList());
}

TEST(BaseMetadataItems, ReferencesNameObjectsWithoutOwningThem) {
  TBaseViewInfo View;
  auto Table = std::make_unique<TPlainTableInfo>();
  TLog Log;
  Log.Watch(View);
  // Passes the bare pointer while the unique_ptr keeps the table; a list that owned its items
  // would free the table a second time.
  View.References()->Add(Table.get());
  EXPECT_EQ(Log.Entries, QStringList{QStringLiteral("References")});
  TCloneableItemList Owning(true);
  Owning.Add(new TBaseTriggerInfo);
  // Replaces the contents, so the earlier table is gone and the count is 1 instead of 2. The
  // pointers are taken over but the owning mode of the source list is not.
  View.SetReferences(&Owning);
  EXPECT_EQ(View.References()->Count(), 1);
  EXPECT_FALSE(View.References()->OwnsObjects());
  EXPECT_EQ(View.References()->Items(0), Owning.Items(0));
  // Assigning the list to itself must not empty it, as clearing the target before reading the
  // source would do.
  View.SetReferences(View.References());
  EXPECT_EQ(View.References()->Count(), 1);
  EXPECT_TRUE(MetadataItemReferences(&View, Owning.Items(0)));
  EXPECT_FALSE(MetadataItemReferences(&View, Table.get()));
}

// ---------------------------------------------------------------------------------------------------------
// Dependency order
// ---------------------------------------------------------------------------------------------------------

TEST(SortByReferences, OrdersByKindAndNameThenByDependencies) {
  TPlainTableInfo TableB;
  TableB.SetTableName(QStringLiteral("b"));
  TPlainTableInfo TableA;
  TableA.SetTableName(QStringLiteral("[A]"));
  TBaseTriggerInfo Trigger;
  // The kind decides before the name. The trigger has an empty name, which would otherwise sort
  // ahead of b.
  EXPECT_LT(CompareMetadataItems(&TableB, &Trigger), 0);
  EXPECT_GT(CompareMetadataItems(&TableB, &TableA), 0);

  std::unique_ptr<TBaseViewInfo> V1 = MakeView(QStringLiteral("V1"));
  std::unique_ptr<TBaseViewInfo> V2 = MakeView(QStringLiteral("V2"));
  V1->References()->Add(V2.get());
  // By kind and name alone the order would be b, V1, V2, trigger. V1 refers to V2, so V2 has to
  // move in front of it.
  QList<QObject *> List{V1.get(), &Trigger, V2.get(), &TableB};
  EXPECT_TRUE(SortByReferences(List));
  EXPECT_EQ(List, (QList<QObject *>{&TableB, V2.get(), V1.get(), &Trigger}));

  V2->References()->Add(V1.get());
  QList<QObject *> Circle{V1.get(), V2.get()};
  int Calls = 0;
  EXPECT_FALSE(SortByReferences(Circle, &CompareMetadataItems, [&Calls](const QObject *A, const QObject *B) {
    ++Calls;
    return MetadataItemReferences(A, B);
  }));
  EXPECT_GT(Calls, 0);
  QList<QObject *> Empty;
  // An empty list also returns false, so false by itself does not prove a circle.
  EXPECT_FALSE(SortByReferences(Empty));
}

TEST(SortByReferences, ACircleStopsAfterTwiceTheCountOfPasses) {
  std::unique_ptr<TBaseViewInfo> V1 = MakeView(QStringLiteral("V1"));
  std::unique_ptr<TBaseViewInfo> V2 = MakeView(QStringLiteral("V2"));
  V1->References()->Add(V2.get());
  V2->References()->Add(V1.get());
  QList<QObject *> Circle{V1.get(), V2.get()};
  int Passes = 0;
  // With two items every pass makes exactly one comparison (position 0 against position 1).
  EXPECT_FALSE(SortByReferences(Circle, &CompareMetadataItems, [&Passes](const QObject *A, const QObject *B) {
    ++Passes;
    return MetadataItemReferences(A, B);
  }));
  // Two items allow 2 times 2 passes. Without this limit the two views would keep changing places
  // forever, because each refers to the other.
  EXPECT_EQ(Passes, 4);
}

// ---------------------------------------------------------------------------------------------------------
// The container
// ---------------------------------------------------------------------------------------------------------

namespace {

// A container whose refresh records the given error lines.
class TFailingMetadata : public TBaseMetadata {
public:
  QStringList TableErrors;
  QStringList ViewErrors;
  QStringList Steps;
  // Errors are handed back as lines instead of being thrown, which lets the refresh carry on with
  // the views.
  void RefreshTables(QStringList &Errors) override {
    Steps.append(QStringLiteral("tables"));
    Errors.append(TableErrors);
  }
  void SplitTables() override {
    Steps.append(QStringLiteral("split"));
    // The base version still runs, so recording the step does not replace the actual split.
    TBaseMetadata::SplitTables();
  }
  void RefreshViews(QStringList &Errors) override {
    Steps.append(QStringLiteral("views"));
    Errors.append(ViewErrors);
  }
};

// The system flag comes from the caller and is not worked out from the name. The returned pointer
// is good while the container holds the table.
TBaseTableInfo *AddTable(TBaseMetadata &Metadata, const QString &Name, bool System = false) {
  auto Table = std::make_unique<TPlainTableInfo>();
  Table->SetTableName(Name);
  Table->SetIsSystemTable(System);
  TBaseTableInfo *Raw = Table.get();
  Metadata.Tables()->Add(std::unique_ptr<TBaseTableInfo>(std::move(Table)));
  return Raw;
}

} // namespace

TEST(BaseMetadata, FindTableMatchesFullNamesIgnoringCase) {
  TBaseMetadata Metadata;
  TBaseTableInfo *T = AddTable(Metadata, QStringLiteral("t"));
  TBaseTableInfo *Aux = AddTable(Metadata, QStringLiteral("aux.u"));
  TBaseTableInfo *Temp = AddTable(Metadata, QStringLiteral("temp.x"));
  // A bare name and main.t mean the same table, with quoting and letter case ignored. Tables of
  // other schemas need their prefix: u does not find aux.u, and temp.t does not fall back to the t
  // in main. The case t_ makes sure that the underscore is not treated as a wildcard.
  const struct {
    const char *Name;
    TBaseTableInfo *Expected;
  } Cases[] = {
      {"t", T},       {"[t]", T},     {"main.t", T},    {"MAIN.T", T},   {"\"main\".\"t\"", T}, {"temp.t", nullptr},
      {"u", nullptr}, {"aux.u", Aux}, {"AUX.[U]", Aux}, {"t_", nullptr}, {"temp.x", Temp},      {"TEMP.[x]", Temp},
      {"x", nullptr}};
  for (const auto &Case : Cases) {
    // Starts as a real table, so a miss passes only if FindTable itself sets the result to null.
    TBaseTableInfo *Found = T;
    EXPECT_EQ(Metadata.FindTable(QString::fromUtf8(Case.Name), Found), Case.Expected != nullptr) << Case.Name;
    EXPECT_EQ(Found, Case.Expected) << Case.Name;
  }
}

TEST(BaseMetadata, FindObjectFallsBackToViewsAndLeavesObjAloneWhenNothingMatches) {
  TBaseMetadata Metadata;
  AddTable(Metadata, QStringLiteral("t"));
  std::unique_ptr<TBaseViewInfo> View = MakeView(QStringLiteral("v"));
  TBaseViewInfo *RawView = View.get();
  Metadata.Views()->Add(std::unique_ptr<TBaseViewInfo>(std::move(View)));
  EXPECT_EQ(RawView->Owner(), &Metadata);
  TMetadataBaseItem *Obj = nullptr;
  // Views follow the same naming rule as tables: main.V finds the view stored as v.
  EXPECT_TRUE(Metadata.FindObject(QStringLiteral("main.V"), Obj));
  EXPECT_EQ(Obj, RawView);
  TBaseViewInfo Sentinel;
  // Unlike FindTable, a miss here must leave the variable as it was, so callers have to go by the
  // return value.
  Obj = &Sentinel;
  EXPECT_FALSE(Metadata.FindObject(QStringLiteral("nothing"), Obj));
  EXPECT_EQ(Obj, &Sentinel);
}

TEST(BaseMetadata, SplitTablesCountsAndClear) {
  TBaseMetadata Metadata;
  TBaseTableInfo *User = AddTable(Metadata, QStringLiteral("t"));
  TBaseTableInfo *System = AddTable(Metadata, QStringLiteral("sqlite_stat1"), true);
  TBaseTableInfo *Second = AddTable(Metadata, QStringLiteral("u"));
  EXPECT_EQ(User->Owner(), &Metadata);
  AddPlainIndex(*User, QStringLiteral("i1"), {});
  AddPlainIndex(*Second, QStringLiteral("i2"), {});
  User->Triggers()->Add(new TBaseTriggerInfo);
  auto View = std::make_unique<TSQLiteViewInfo>();
  View->Triggers()->Add(new TSQLiteTriggerInfo);
  Metadata.Views()->Add(std::unique_ptr<TBaseViewInfo>(std::move(View)));
  // The two lists are filled from Tables by the system flag, keeping the order in which the tables
  // were added; they have to be built before they are read.
  Metadata.SplitTables();
  EXPECT_EQ(Metadata.UserTables()->Count(), 2);
  EXPECT_EQ(Metadata.UserTables()->Items(0), User);
  EXPECT_EQ(Metadata.UserTables()->Items(1), Second);
  EXPECT_EQ(Metadata.SystemTables()->Count(), 1);
  EXPECT_EQ(Metadata.SystemTables()->Items(0), System);
  EXPECT_EQ(Metadata.IndexCount(), 2);
  // The trigger of the view is not included; the count covers the triggers of tables.
  EXPECT_EQ(Metadata.TriggerCount(), 1);
  Metadata.RemoveTable(Second);
  // Removing a table takes it out of the user list as well, without a second call to SplitTables.
  EXPECT_EQ(Metadata.UserTables()->Count(), 1);
  // Both options are moved away from the values expected after Clear, so the checks below show
  // that Clear resets them along with the lists.
  Metadata.SetIncludeSystemTables(true);
  Metadata.SetIgnoreRefreshErrors(false);
  Metadata.Clear();
  EXPECT_EQ(Metadata.Tables()->Count(), 0);
  EXPECT_EQ(Metadata.SystemTables()->Count(), 0);
  EXPECT_EQ(Metadata.Views()->Count(), 0);
  EXPECT_FALSE(Metadata.IncludeSystemTables());
  EXPECT_TRUE(Metadata.IgnoreRefreshErrors());
}

TEST(BaseMetadata, RefreshRaisesOnceWithEveryErrorLine) {
  // A null message means that no exception is expected. In the last case the one error line is
  // empty, yet it counts: the refresh raises, and the text ends with one more line break.
  const struct {
    QStringList Tables;
    QStringList Views;
    const char *Message;
  } Cases[] = {
      {{}, {}, nullptr},
      {{QStringLiteral("Error refreshing schema for table a"), QStringLiteral("Error refreshing schema for table b")},
       {QStringLiteral("view v")},
       "The following errors were encountered while refreshing schema: \r\n\r\n"
       "Error refreshing schema for table a\r\nError refreshing schema for table b\r\nview v\r\n"},
      {{QString()}, {}, "The following errors were encountered while refreshing schema: \r\n\r\n\r\n"},
  };
  for (const auto &Case : Cases) {
    TFailingMetadata Metadata;
    Metadata.TableErrors = Case.Tables;
    Metadata.ViewErrors = Case.Views;
    if (Case.Message == nullptr) {
      EXPECT_NO_THROW(Metadata.Refresh());
    } else {
      try {
        Metadata.Refresh();
        // ADD_FAILURE records the failure without leaving the test, so the steps below are still
        // compared.
        ADD_FAILURE() << "no exception";
      } catch (const Exception &E) {
        EXPECT_EQ(Str(E.Message()), Case.Message);
      }
    }
    // The order is the same in all three cases: errors from the tables stop neither the split nor
    // the views, and the exception comes after the last step.
    EXPECT_EQ(Metadata.Steps,
              (QStringList{QStringLiteral("tables"), QStringLiteral("split"), QStringLiteral("views")}));
  }
}
