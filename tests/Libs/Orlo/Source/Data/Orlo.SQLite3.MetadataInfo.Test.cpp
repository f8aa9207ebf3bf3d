// Tests of the SQLite schema items: cascades into keys, constraints and triggers, one regeneration per
// update bracket, display texts, the coupled setters, DDL texts and deep copies.
#include "Orlo.SQLite3.MetadataInfo.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "SchemaModel.TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace SchemaModelTest;

namespace {

// Swaps the identifier quote characters for the lifetime of the object. Restoring them in the
// destructor puts the old pair back even when a test leaves early or throws, so one test's pair
// cannot change the texts another one expects.
class TQuotePairScope {
public:
  // FOld is filled in the initializer list, before the body installs the new pair. Read after the
  // call, it would hold the new pair and the destructor would restore nothing.
  explicit TQuotePairScope(const QString &Pair) : FOld(IdentifierQuoteChars()) { SetIdentifierQuoteChars(Pair); }
  ~TQuotePairScope() { SetIdentifierQuoteChars(FOld); }

private:
  QString FOld;
};

// Counts and records the announcements of one observable object.
class TAnnouncements : public QObject {
public:
  // The callback is bound to this object and starts with the next announcement. What happened to
  // the item before is not in the log, which is why the tests finish their setup first and then
  // create the log.
  explicit TAnnouncements(TNotifyPropertyChanged &Item) {
    Item.AddObserver(TPropertyChangedEvent(this, &TAnnouncements::Changed));
  }
  // The sender is dropped, so one log has to watch one item; names from two items could not be
  // told apart. Names are kept in order of arrival, which lets tests compare the sequence as well
  // as the number.
  void Changed(QObject *Sender, const QString &Name) {
    Q_UNUSED(Sender);
    Names.append(Name);
  }
  // Counts exact matches, so "ParentKey" does not count "ParentKeyDisplay". A name that was not
  // announced gives 0.
  int Count(const char *Name) const { return int(Names.count(QString::fromLatin1(Name))); }
  QStringList Names;
};

// id, name, note with a primary key on id, UNIQUE(id, name), a foreign key from id, an index on (ID, note),
// a CHECK naming id and an UPDATE OF id, note trigger.
std::unique_ptr<TSQLiteTableInfo> KeyedTable() {
  auto T = std::make_unique<TSQLiteTableInfo>();
  T->SetTableName(QStringLiteral("t"));
  AddField(*T, QStringLiteral("id"), QStringLiteral("INTEGER"));
  AddField(*T, QStringLiteral("name"), QStringLiteral("TEXT"));
  AddField(*T, QStringLiteral("note"), QStringLiteral("TEXT"));
  AddKeyColumn(*T, QStringLiteral("id"));
  AddUnique(*T, {QStringLiteral("id"), QStringLiteral("name")});
  // A second constraint, on note alone. Deleting note leaves it without columns, the case the
  // delete test looks at.
  AddUnique(*T, {QStringLiteral("note")});
  // The child column is written ID while the table's column is id, as in the index below, so the
  // rename and delete tests pass only if the cascade compares names without regard to case. The
  // parent key has the same name but belongs to p.
  AddForeignKey(*T, {QStringLiteral("ID")}, QStringLiteral("p"), {QStringLiteral("id")});
  AddIndex(*T, QStringLiteral("ix"), {QStringLiteral("ID"), QStringLiteral("note")});
  AddCheck(*T, QStringLiteral("id > 0"));
  AddTrigger(*T, QStringLiteral("tr"), QStringLiteral("AFTER"), QStringLiteral("UPDATE OF"),
             QStringLiteral("select 1;"), {QStringLiteral("id"), QStringLiteral("note")});
  return T;
}

// Collects the names in list order. An entry that is an expression contributes an empty string,
// since setting an expression clears the field name.
QStringList FieldNames(const TSQLiteIndexFieldInfoList &Fields) {
  QStringList Names;
  for (const TSQLiteIndexFieldInfo *Field : Fields)
    Names.append(Field->FieldName());
  return Names;
}

} // namespace

TEST(SQLiteTableInfo, RenamingAColumnCascadesIntoKeysConstraintsAndTriggersButNotCheckText) {
  std::unique_ptr<TSQLiteTableInfo> T = KeyedTable();
  T->Fields()->Items(0)->SetFieldName(QStringLiteral("key"));
  EXPECT_EQ(T->PrimaryKeyColumns()->Items(0)->FieldName(), QStringLiteral("key"));
  EXPECT_EQ(FieldNames(*T->UniqueConstraints()->Items(0)->Fields()),
            (QStringList{QStringLiteral("key"), QStringLiteral("name")}));
  EXPECT_EQ(T->ForeignKeys()->Items(0)->ChildKey()->Lines(), QStringList{QStringLiteral("key")});
  // This id is a column of p, not of the renamed table, so the cascade must leave it alone even
  // though the name matches.
  EXPECT_EQ(T->ForeignKeys()->Items(0)->ParentKey()->Lines(), QStringList{QStringLiteral("id")});
  EXPECT_EQ(T->Indexes()->Items(0)->IndexFields()->Items(0)->FieldName(), QStringLiteral("key"));
  const auto *Trigger = qobject_cast<TSQLiteTriggerInfo *>(T->Triggers()->Items(0));
  EXPECT_EQ(Trigger->Columns()->Lines(), (QStringList{QStringLiteral("key"), QStringLiteral("note")}));
  // A check is free text and is not rewritten. The script run below therefore declares a column
  // key with CHECK(id > 0), and SQLite rejects it with the error expected there.
  EXPECT_EQ(T->CheckConstraints()->Items(0)->Expression(), QStringLiteral("id > 0"));
  TOracleDb Db;
  // The parent table p is created first, in the same run. Run returns the error message as text,
  // and an empty string when all statements succeed.
  EXPECT_EQ(Str(Db.Run(QStringLiteral("create table p(id integer primary key);") + T->GeneratedSQL())),
            "no such column: id");
}

TEST(SQLiteTableInfo, DeletingAColumnRemovesItsEntriesAndKeepsTheEmptyConstraints) {
  std::unique_ptr<TSQLiteTableInfo> T = KeyedTable();
  // Index 2 is note. Removing it first leaves id at index 0 for the second deletion.
  T->Fields()->Delete(2);
  EXPECT_EQ(T->UniqueConstraints()->Count(), 2);
  // The constraint on note stays in the list with no columns; the cascade removes entries, not the
  // constraint that held them.
  EXPECT_EQ(T->UniqueConstraints()->Items(1)->Fields()->Count(), 0);
  EXPECT_EQ(T->Triggers()->Count(), 1);
  EXPECT_EQ(qobject_cast<TSQLiteTriggerInfo *>(T->Triggers()->Items(0))->Columns()->Lines(),
            QStringList{QStringLiteral("id")});
  // Removes id. The primary key, the child key and the index columns end up empty: the index had
  // ID and note, and note already went with the first deletion. UNIQUE(id, name) keeps name.
  T->Fields()->Delete(0);
  EXPECT_EQ(T->PrimaryKeyColumns()->Count(), 0);
  EXPECT_EQ(T->ForeignKeys()->Count(), 1);
  EXPECT_EQ(T->ForeignKeys()->Items(0)->ChildKey()->Count(), 0);
  EXPECT_EQ(T->Indexes()->Items(0)->IndexFields()->Count(), 0);
  EXPECT_EQ(FieldNames(*T->UniqueConstraints()->Items(0)->Fields()), QStringList{QStringLiteral("name")});
}

TEST(SQLiteTableInfo, AnUpdateBracketRegeneratesOnceAndOnlyAfterAChange) {
  std::unique_ptr<TSQLiteTableInfo> T = KeyedTable();
  TAnnouncements Log(*T);
  // Two nested brackets: the first EndUpdate below only lowers the nesting and must not
  // regenerate, the second closes the outer one and does.
  T->BeginUpdate();
  T->BeginUpdate();
  // Renames the column to name0, name1 and so on up to name9. Ten changes give one announcement,
  // and the text shows the last name.
  for (int Change = 0; Change < 10; ++Change)
    T->Fields()->Items(1)->SetFieldName(QStringLiteral("name%1").arg(Change));
  T->EndUpdate();
  EXPECT_EQ(Log.Count("GeneratedSQL"), 0);
  T->EndUpdate();
  EXPECT_EQ(Log.Count("GeneratedSQL"), 1);
  EXPECT_TRUE(T->GeneratedSQL().contains(QStringLiteral("[name9]")));
  Log.Names.clear();
  T->BeginUpdate();
  T->EndUpdate();
  // One EndUpdate more than there were BeginUpdate calls. It must neither announce anything nor
  // upset the nesting, as the changes that follow still have to regenerate at once.
  T->EndUpdate();
  EXPECT_TRUE(Log.Names.isEmpty());
  // Outside a bracket every change regenerates; a value set again announces nothing.
  T->SetWithoutRowID(true);
  EXPECT_EQ(Log.Count("GeneratedSQL"), 1);
  EXPECT_TRUE(T->GeneratedSQL().contains(QStringLiteral("WITHOUT ROWID")));
  T->SetStrict(true);
  // The log was not cleared after the previous change, so the count goes from 1 to 2.
  EXPECT_EQ(Log.Count("GeneratedSQL"), 2);
  EXPECT_TRUE(T->GeneratedSQL().contains(QStringLiteral("WITHOUT ROWID, STRICT")));
  Log.Names.clear();
  T->SetStrict(true);
  // name9 is already the column's name from the loop above, so this is a change to the same value
  // one level down, in a column instead of the table itself.
  T->Fields()->Items(1)->SetFieldName(QStringLiteral("name9"));
  EXPECT_TRUE(Log.Names.isEmpty());
}

TEST(SQLiteTableInfo, ChangesOfNestedItemsRegenerateTheTable) {
  std::unique_ptr<TSQLiteTableInfo> T = KeyedTable();
  // Each case names a change and the piece of script it must produce. The changes are applied to
  // one table in this order and add up, so a new case sees the effects of the ones before it.
  const struct {
    const char *Name;
    std::function<void(TSQLiteTableInfo &)> Change;
    const char *Text;
  } Cases[] = {
      {"column collation",
       [](TSQLiteTableInfo &Table) {
         qobject_cast<TSQLiteFieldInfo *>(Table.Fields()->Items(2))->SetCollateValue(QStringLiteral("NOCASE"));
       },
       "[note] TEXT COLLATE [NOCASE]"},
      {"foreign key action",
       [](TSQLiteTableInfo &Table) { Table.ForeignKeys()->Items(0)->SetOnDeleteAction(QStringLiteral("CASCADE")); },
       "ON DELETE CASCADE"},
      {"foreign key parent column",
       [](TSQLiteTableInfo &Table) {
         // Replaces the entry at index 0 of the key's string list, id becoming pid. The list sits
         // two levels below the table, and its change has to travel up through the foreign key.
         Table.ForeignKeys()->Items(0)->ParentKey()->SetStrings(0, QStringLiteral("pid"));
       },
       "REFERENCES [p]([pid])"},
      {"index column order",
       [](TSQLiteTableInfo &Table) {
         Table.Indexes()->Items(0)->IndexFields()->Items(1)->SetSortOrder(QStringLiteral("DESC"));
       },
       "[note] DESC"},
      {"unique conflict clause",
       [](TSQLiteTableInfo &Table) {
         // Index 1 is UNIQUE(note); index 0 is UNIQUE(id, name).
         Table.UniqueConstraints()->Items(1)->SetConflictClause(QStringLiteral("IGNORE"));
       },
       "UNIQUE([note]) ON CONFLICT IGNORE"},
      {"check name",
       [](TSQLiteTableInfo &Table) {
         Table.CheckConstraints()->Items(0)->SetConstraintName(QStringLiteral("positive"));
       },
       "CONSTRAINT [positive] CHECK(id > 0)"},
      {"trigger body",
       [](TSQLiteTableInfo &Table) {
         // The body is given in lower case and expected as SELECT 2; because the generated text
         // writes the keyword in capitals.
         qobject_cast<TSQLiteTriggerInfo *>(Table.Triggers()->Items(0))->SetTriggerBody(QStringLiteral("select 2;"));
       },
       "SELECT 2;"},
      {"key conflict clause",
       [](TSQLiteTableInfo &Table) { Table.SetPrimaryKeyConflictClause(QStringLiteral("REPLACE")); },
       "PRIMARY KEY ON CONFLICT REPLACE"},
  };
  // Fixes the quote pair before the changes are made, since the expected texts spell out square
  // brackets.
  const TQuotePairScope Pair(QStringLiteral("[]"));
  for (const auto &Case : Cases) {
    Case.Change(*T);
    // The text is read after every single change, outside any bracket, so a nested item that fails
    // to report its change shows up as its own case.
    EXPECT_TRUE(T->GeneratedSQL().contains(QString::fromUtf8(Case.Text))) << Case.Name << "\n"
                                                                          << Str(T->GeneratedSQL());
  }
}

TEST(SQLiteTableInfo, ClearKeepsTheTableOptionsAndScripts) {
  std::unique_ptr<TSQLiteTableInfo> T = KeyedTable();
  T->SetWithoutRowID(true);
  T->SetStrict(true);
  T->SetChangeScript(QStringLiteral("script"));
  T->SetIsShadow(true);
  T->SetPrimaryKeyConstraintName(QStringLiteral("pk"));
  const QString Generated = T->GeneratedSQL();
  // The bracket is left open on purpose: while it is open the script is not rebuilt, so the text
  // read before must still be there although the table has been emptied.
  T->BeginUpdate();
  T->Clear();
  EXPECT_TRUE(T->WithoutRowID());
  EXPECT_TRUE(T->Strict());
  EXPECT_EQ(T->ChangeScript(), QStringLiteral("script"));
  EXPECT_EQ(T->GeneratedSQL(), Generated);
  // The shadow flag and the key's constraint name are reset, unlike the options and the change
  // script checked above.
  EXPECT_FALSE(T->IsShadow());
  EXPECT_TRUE(T->PrimaryKeyConstraintName().isEmpty());
  // Counts cannot be negative, so a sum of 0 proves that each of these lists is empty.
  EXPECT_EQ(T->ForeignKeys()->Count() + T->UniqueConstraints()->Count() + T->CheckConstraints()->Count() +
                T->PrimaryKeyColumns()->Count() + T->Fields()->Count() + T->Indexes()->Count(),
            0);
}

TEST(SQLiteTableInfo, DDLTextJoinsTheStoredStatements) {
  TSQLiteTableInfo T;
  // The stored statements carry no closing semicolon. RefreshDDL joins them as they are, not the
  // generated script, adding a semicolon and a line break to each and an empty line between them.
  T.SetSQL(QStringLiteral("CREATE TABLE t(a)"));
  TSQLiteIndexInfo *Index = AddIndex(T, QStringLiteral("ix"), {QStringLiteral("a")});
  Index->SetSQL(QStringLiteral("CREATE INDEX ix ON t(a)"));
  TAnnouncements Log(T);
  T.RefreshDDL();
  EXPECT_EQ(Str(T.DDL()), "CREATE TABLE t(a);\r\n\r\nCREATE INDEX ix ON t(a);\r\n");
  EXPECT_EQ(Log.Count("DDL"), 1);
  // A second refresh gives the same text, so the count stays at 1.
  T.RefreshDDL();
  EXPECT_EQ(Log.Count("DDL"), 1);
}

TEST(SQLiteTableInfo, ACloneIsTheSameTableWithItsOwnChildren) {
  std::unique_ptr<TSQLiteTableInfo> T = KeyedTable();
  // This and the next settings reach into the table, a column, the foreign key and the index, so
  // that a value lost in copying at any of these levels makes the comparison or the script differ.
  T->SetStrict(true);
  qobject_cast<TSQLiteFieldInfo *>(T->Fields()->Items(1))->SetGeneratedExpr(QStringLiteral("upper(note)"));
  T->ForeignKeys()->Items(0)->SetDeferrable(QStringLiteral("DEFERRABLE"));
  qobject_cast<TSQLiteIndexInfo *>(T->Indexes()->Items(0))->SetWhere(QStringLiteral("id > 1"));
  qobject_cast<TSQLiteIndexInfo *>(T->Indexes()->Items(0))->SetUnique(true);
  QObject Owner;
  T->SetOwner(&Owner);
  std::unique_ptr<TSQLiteTableInfo> Clone = CloneObjectAs(T.get());
  EXPECT_TRUE(SameObject(T.get(), Clone.get()));
  EXPECT_EQ(Str(Clone->GeneratedSQL()), Str(T->GeneratedSQL()));
  // The clone points to the same owner as the source, while its children must point to the clone
  // and not to the source table.
  EXPECT_EQ(Clone->Owner(), &Owner);
  EXPECT_EQ(Clone->Fields()->Items(0)->Owner(), Clone.get());
  EXPECT_EQ(Clone->ForeignKeys()->Items(0)->Owner(), Clone.get());
  EXPECT_NE(Clone->Fields()->Items(0), T->Fields()->Items(0));
  // The clone's columns drive the clone's cascade only.
  Clone->Fields()->Items(0)->SetFieldName(QStringLiteral("key"));
  EXPECT_EQ(T->PrimaryKeyColumns()->Items(0)->FieldName(), QStringLiteral("id"));
  EXPECT_EQ(Clone->PrimaryKeyColumns()->Items(0)->FieldName(), QStringLiteral("key"));
  // The rename above reaches the clone's primary key through the cascade, so two properties differ
  // although one call was made. Strict was copied and not touched since, so it must not be listed.
  QStringList Different;
  GetDifferentProperties(T.get(), Clone.get(), Different);
  EXPECT_TRUE(Different.contains(QStringLiteral("Fields")));
  EXPECT_TRUE(Different.contains(QStringLiteral("PrimaryKeyColumns")));
  EXPECT_FALSE(Different.contains(QStringLiteral("Strict")));
}

// ---------------------------------------------------------------------------------------------------------
// Index columns, keys, constraints and triggers
// ---------------------------------------------------------------------------------------------------------

TEST(SQLiteItems, AnIndexColumnIsANameOrAnExpression) {
  // The two properties exclude each other: setting one clears the other, and the one set last
  // counts.
  TSQLiteIndexFieldInfo Field;
  Field.SetFieldName(QStringLiteral("a"));
  Field.SetExpression(QStringLiteral("lower(a)"));
  EXPECT_TRUE(Field.FieldName().isEmpty());
  Field.SetFieldName(QStringLiteral("b"));
  EXPECT_TRUE(Field.Expression().isEmpty());
  EXPECT_EQ(Field.FieldName(), QStringLiteral("b"));
}

TEST(SQLiteItems, DisplayTexts) {
  const TQuotePairScope Pair(QStringLiteral("[]"));
  TSQLiteTableInfo T;
  // The leading = tells the AddIndex helper that the entry is an expression. The display text
  // shows it without that sign.
  TSQLiteIndexInfo *Index = AddIndex(T, QStringLiteral("ix"), {QStringLiteral("a"), QStringLiteral("=lower(b)")});
  EXPECT_EQ(Index->IndexFieldsDisplay(), QStringLiteral("a, lower(b)"));
  TSQLiteUniqueConstraintInfo *Unique = AddUnique(T, {QStringLiteral("first name"), QStringLiteral("x")});
  // Names are quoted in display texts only where they need it: the one with a space gets brackets,
  // x stays plain. The hyphen in b-c below has the same effect.
  EXPECT_EQ(Unique->FieldsDisplay(), QStringLiteral("[first name], x"));
  TSQLiteForeignKeyInfo *Key =
      AddForeignKey(T, {QStringLiteral("a b"), QStringLiteral("c")}, QStringLiteral("p"), {QStringLiteral("x")});
  EXPECT_EQ(Key->ChildKeyDisplay(), QStringLiteral("[a b], c"));
  EXPECT_EQ(Key->ParentKeyDisplay(), QStringLiteral("x"));
  TSQLiteTriggerInfo *Trigger = AddTrigger(T, QStringLiteral("tr"), QString(), QStringLiteral("UPDATE OF"), QString(),
                                           {QStringLiteral("a"), QStringLiteral("b-c")});
  EXPECT_EQ(Trigger->ColumnsDisplay(), QStringLiteral("a, [b-c]"));
}

TEST(SQLiteItems, UniqueTogglesOnlyItsOption) {
  TSQLiteIndexInfo Index;
  // Starts with two other options set, so that turning unique on and off again shows whether
  // either of them was lost on the way.
  Index.SetOptions(TIndexOptions(ixDescending) | ixCaseInsensitive);
  const TIndexOptions Before = Index.Options();
  Index.SetUnique(true);
  EXPECT_TRUE(Index.Options().testFlag(ixUnique));
  Index.SetUnique(false);
  EXPECT_EQ(Index.Options(), Before);
}

TEST(SQLiteItems, ANewParentTableEmptiesTheParentKey) {
  TSQLiteForeignKeyInfo Key;
  Key.SetParentTableName(QStringLiteral("p"));
  Key.ParentKey()->Add(QStringLiteral("id"));
  TAnnouncements Log(Key);
  Key.SetParentTableName(QStringLiteral("q"));
  // The order matters here: the new table name is announced first, then the emptied key and the
  // display text derived from it.
  EXPECT_EQ(Log.Names, (QStringList{QStringLiteral("ParentTableName"), QStringLiteral("ParentKey"),
                                    QStringLiteral("ParentKeyDisplay")}));
  EXPECT_EQ(Key.ParentKey()->Count(), 0);
  Log.Names.clear();
  Key.ChildKey()->Add(QStringLiteral("a"));
  EXPECT_EQ(Log.Names, (QStringList{QStringLiteral("ChildKey"), QStringLiteral("ChildKeyDisplay")}));
  // A foreign key declared on a column behaves differently: its parent column survives the change
  // of parent table.
  TSQLiteColumnForeignKeyInfo Column;
  Column.SetParentTableName(QStringLiteral("p"));
  Column.SetParentColumn(QStringLiteral("id"));
  Column.SetParentTableName(QStringLiteral("q"));
  EXPECT_EQ(Column.ParentColumn(), QStringLiteral("id"));
}

TEST(SQLiteItems, TriggerEventKeepsColumnsOnlyForUpdateOf) {
  TSQLiteTriggerInfo Trigger;
  Trigger.SetDatabaseEvent(QStringLiteral("UPDATE OF"));
  Trigger.Columns()->SetLines({QStringLiteral("a"), QStringLiteral("b")});
  // The same event in other letters. The comparison ignores case, so both columns stay.
  Trigger.SetDatabaseEvent(QStringLiteral("update of"));
  EXPECT_EQ(Trigger.Columns()->Count(), 2);
  TAnnouncements Log(Trigger);
  Trigger.SetDatabaseEvent(QStringLiteral("INSERT"));
  EXPECT_EQ(Trigger.Columns()->Count(), 0);
  EXPECT_EQ(Log.Names, (QStringList{QStringLiteral("DatabaseEvent"), QStringLiteral("Columns"),
                                    QStringLiteral("ColumnsDisplay")}));
}

// ---------------------------------------------------------------------------------------------------------
// Views and virtual tables
// ---------------------------------------------------------------------------------------------------------

TEST(SQLiteViewInfo, RegeneratesAtOnceOrOnceAtTheEndOfABracket) {
  TSQLiteViewInfo View;
  View.SetViewName(QStringLiteral("v"));
  TAnnouncements Log(View);
  View.SetAsClause(QStringLiteral("select 1 as a"));
  // The property itself is announced before the script that follows from it.
  EXPECT_EQ(Log.Names, (QStringList{QStringLiteral("AsClause"), QStringLiteral("GeneratedSQL")}));
  Log.Names.clear();
  View.BeginUpdate();
  auto Trigger = std::make_unique<TSQLiteTriggerInfo>();
  Trigger->SetTriggerName(QStringLiteral("tr"));
  // The timing of the trigger goes in through the when clause. SQLite accepts no BEFORE or AFTER
  // trigger on a view, so the script run below depends on this value.
  Trigger->SetWhenClause(QStringLiteral("INSTEAD OF"));
  Trigger->SetDatabaseEvent(QStringLiteral("DELETE"));
  Trigger->SetTriggerBody(QStringLiteral("select 2;"));
  // Ownership passes to the view, which also makes itself the trigger's owner. The local pointer
  // is empty from here on.
  View.Triggers()->Add(std::move(Trigger));
  EXPECT_EQ(Log.Count("GeneratedSQL"), 0);
  EXPECT_EQ(View.Triggers()->Items(0)->Owner(), &View);
  View.EndUpdate();
  EXPECT_EQ(Log.Count("GeneratedSQL"), 1);
  TOracleDb Db;
  EXPECT_EQ(Str(Db.Run(View.GeneratedSQL())), "") << Str(View.GeneratedSQL());
  // Sorted by name, tr comes before v, which fixes the order of the two rows.
  EXPECT_EQ(Db.Rows(QStringLiteral("select type || ' ' || name from sqlite_master order by name")),
            (QStringList{QStringLiteral("trigger tr"), QStringLiteral("view v")}));
}

TEST(SQLiteViewInfo, ClearKeepsColumnsAndDDLTextHoldsEveryStatement) {
  TSQLiteViewInfo View;
  View.SetViewName(QStringLiteral("v"));
  View.SetSQL(QStringLiteral("CREATE VIEW v AS SELECT 1"));
  // Clear leaves these columns in place, while the triggers, the select text and the name are
  // emptied.
  View.Columns()->SetLines({QStringLiteral("a")});
  for (const char *Name : {"t1", "t2"}) {
    auto Trigger = std::make_unique<TSQLiteTriggerInfo>();
    Trigger->SetSQL(
        QStringLiteral("CREATE TRIGGER %1 INSTEAD OF DELETE ON v BEGIN SELECT 1; END").arg(QLatin1String(Name)));
    View.Triggers()->Add(std::move(Trigger));
  }
  View.RefreshDDL();
  EXPECT_EQ(Str(View.DDL()), "CREATE VIEW v AS SELECT 1;\r\n"
                             "\r\nCREATE TRIGGER t1 INSTEAD OF DELETE ON v BEGIN SELECT 1; END;\r\n"
                             "\r\nCREATE TRIGGER t2 INSTEAD OF DELETE ON v BEGIN SELECT 1; END;\r\n");
  View.Clear();
  EXPECT_EQ(View.Columns()->Lines(), QStringList{QStringLiteral("a")});
  EXPECT_EQ(View.Triggers()->Count(), 0);
  EXPECT_TRUE(View.AsClause().isEmpty());
  EXPECT_TRUE(View.ViewName().isEmpty());
}

TEST(SQLiteViewInfo, ACloneCopiesColumnsAndTriggersAndAnnouncesTheColumnCopy) {
  TSQLiteViewInfo View;
  View.SetViewName(QStringLiteral("aux.v"));
  View.SetAsClause(QStringLiteral("select 1, 2"));
  View.Columns()->SetLines({QStringLiteral("a"), QStringLiteral("b")});
  auto Trigger = std::make_unique<TSQLiteTriggerInfo>();
  Trigger->SetTriggerName(QStringLiteral("tr"));
  Trigger->SetWhenClause(QStringLiteral("INSTEAD OF"));
  // The event is set before the columns, because changing it to another event empties the column
  // list.
  Trigger->SetDatabaseEvent(QStringLiteral("UPDATE OF"));
  Trigger->Columns()->SetLines({QStringLiteral("a")});
  Trigger->SetTriggerBody(QStringLiteral("select 3;"));
  View.Triggers()->Add(std::move(Trigger));
  std::unique_ptr<TSQLiteViewInfo> Clone = CloneObjectAs(&View);
  EXPECT_TRUE(SameObject(&View, Clone.get()));
  EXPECT_EQ(Clone->Columns()->Lines(), View.Columns()->Lines());
  EXPECT_EQ(Str(Clone->GeneratedSQL()), Str(View.GeneratedSQL()));
  EXPECT_EQ(Clone->Triggers()->Items(0)->Owner(), Clone.get());
  EXPECT_EQ(Clone->Triggers()->Items(0)->Columns()->Lines(), QStringList{QStringLiteral("a")});
  // Replaces b in the clone alone. The two views then differ, and the clone's script has already
  // been rebuilt with the new name.
  Clone->Columns()->SetStrings(1, QStringLiteral("c"));
  EXPECT_FALSE(SameObject(&View, Clone.get()));
  EXPECT_TRUE(Clone->GeneratedSQL().contains(QStringLiteral("[c]")));
}

TEST(SQLiteVirtualTableInfo, NamesKeepTheirSchemaAndTheStatementFollowsEveryChange) {
  TSQLiteVirtualTableInfo Table;
  Table.SetTableName(QStringLiteral("aux.t"));
  // The name is kept whole, schema included, by all four getters. It is split at the dot only in
  // the statement, where the parts are quoted separately as [aux].[t].
  EXPECT_EQ(Table.TableName(), QStringLiteral("aux.t"));
  EXPECT_EQ(Table.FullTableName(), QStringLiteral("aux.t"));
  EXPECT_EQ(Table.NativeFullTableName(), QStringLiteral("aux.t"));
  EXPECT_EQ(Table.Name(), QStringLiteral("aux.t"));
  EXPECT_EQ(Table.SortOrder(), 0);
  Table.SetModuleName(QStringLiteral("rtree"));
  // Arguments are stored one per line. The statement puts each on its own indented line, with a
  // comma between them and the closing parenthesis right after the last.
  Table.SetModuleArguments(QStringLiteral("id\nx0\nx1"));
  const TQuotePairScope Pair(QStringLiteral("[]"));
  // Writes the statement again with the quote pair now in force; the properties were set before
  // the pair was installed.
  Table.UpdateGeneratedSQL();
  EXPECT_EQ(Str(Table.GeneratedSQL()), "CREATE VIRTUAL TABLE [aux].[t] USING [rtree](\r\n  id, \r\n  x0, \r\n  x1)");
  Table.SetSQL(QStringLiteral("CREATE VIRTUAL TABLE t USING rtree(id, x0, x1)"));
  Table.RefreshDDL();
  EXPECT_EQ(Str(Table.DDL()), "CREATE VIRTUAL TABLE t USING rtree(id, x0, x1);\r\n");
  Table.Clear();
  EXPECT_TRUE(Table.TableName().isEmpty());
  EXPECT_TRUE(Table.ModuleArguments().isEmpty());
  EXPECT_TRUE(Table.SQL().isEmpty());
}

// A table's first script is announced when its bracket closes and written when first read: it must read as
// the table was then, a later change must be compared with that text, and a failure must show at the close.
TEST(SQLiteTableInfo, TheFirstScriptIsTheTableAsItWasWhenItsBracketClosed) {
  // Builds the same table each time within one bracket and returns it with its script still
  // unread, the state the cases below start from.
  const auto Built = [](bool Strict) {
    auto T = std::make_unique<TSQLiteTableInfo>();
    T->BeginUpdate();
    T->SetTableName(QStringLiteral("t"));
    AddField(*T, QStringLiteral("a"), QStringLiteral("INTEGER"));
    AddIndex(*T, QStringLiteral("ix"), {QStringLiteral("a")});
    T->SetStrict(Strict);
    T->EndUpdate();
    return T;
  };
  const QString Plain = Built(false)->GeneratedSQL();
  const QString Strict = Built(true)->GeneratedSQL();
  // If both texts were equal, the comparisons below could not tell an early text from a late one,
  // so the test stops here.
  ASSERT_NE(Plain, Strict);

  // A change that leaves the text as it was announces nothing; the text is the one of the closed bracket.
  std::unique_ptr<TSQLiteTableInfo> T = Built(false);
  TAnnouncements Log(*T);
  // The shadow flag is not part of the script. This change comes before the first read and must
  // not lead to an announcement.
  T->SetIsShadow(true);
  EXPECT_EQ(Log.Count("GeneratedSQL"), 0);
  EXPECT_EQ(T->GeneratedSQL(), Plain);

  // A change made before the first read is compared with the first text, not with the new state.
  T = Built(false);
  // The assignment above destroyed the table the first log was watching, so the new one needs a
  // log of its own.
  TAnnouncements Later(*T);
  T->SetStrict(true);
  // If the first text were written only now, from the changed state, it would already contain
  // STRICT, the comparison would find no difference and the count would be 0.
  EXPECT_EQ(Later.Count("GeneratedSQL"), 1);
  EXPECT_EQ(T->GeneratedSQL(), Strict);

  // Building fails at the close of the bracket, the text stays empty and nothing is announced.
  auto Bad = std::make_unique<TSQLiteTableInfo>();
  TAnnouncements BadLog(*Bad);
  Bad->BeginUpdate();
  Bad->SetTableName(QStringLiteral("t"));
  AddField(*Bad, QStringLiteral("a"), QStringLiteral("INTEGER"));
  // The last argument is an index condition that lacks its right-hand side, so no script can be
  // built from it.
  AddIndex(*Bad, QStringLiteral("ix"), {QStringLiteral("a")}, false, QStringLiteral("a >"));
  // The error must come from EndUpdate itself, not from a later read of the text, where the caller
  // could no longer connect it with the change.
  EXPECT_THROW(Bad->EndUpdate(), Exception);
  EXPECT_EQ(BadLog.Count("GeneratedSQL"), 0);
  EXPECT_TRUE(Bad->GeneratedSQL().isEmpty());
}
