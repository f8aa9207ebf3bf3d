// The table editor against tables of a real schema model: change kinds, the column mapping through renames
// and deletions, the texts and order of the rename and rebuild scripts, deferred updates and detaching.
#include "Orlo.SQLite3.Editor.Table.h"

#include "Designer.TestSupport.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

namespace {

using DesignerTest::RunDeferredCalls;
using DesignerTest::TDesignerDatabase;

// One text with line breaks instead of a list, so that a failed comparison is printed by
// GoogleTest as a line-by-line difference.
std::string Lines(const QStringList &List) { return List.join(QLatin1Char('\n')).toStdString(); }

// Holds one edit in progress: the database with its model, a copy of one table as the destination,
// and the editor between them. A test calls Edit first, since Script, Field and Mapping
// dereference what Edit creates.
class TableEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The expected scripts below are written with double quotes. TearDown sets square brackets
    // again, because the setting is not part of the fixture and would carry over into the next
    // test.
    SetIdentifierQuoteChars(QStringLiteral("\"\""));
    Data = std::make_unique<TDesignerDatabase>();
  }
  void TearDown() override {
    // The editor points to the copy and to a source table inside the model, so it goes first and
    // the database last.
    Editor.reset();
    Dest.reset();
    Data.reset();
    SetIdentifierQuoteChars(QStringLiteral("[]"));
  }

  /// Creates the schema, refreshes the model and attaches a copy of table Name to a new editor.
  void Edit(const QString &Schema, const QString &Name) {
    // The schema must exist before the refresh, and the refresh must come before the lookup,
    // because Source is an object of the refreshed model. The editor works on a clone, which
    // leaves Source as the state to compare with.
    Data->Db->Execute(Schema);
    Data->Model->Refresh();
    TSQLiteTableInfo *Source = Data->Table(Name);
    ASSERT_NE(Source, nullptr);
    Dest = CloneObjectAs(Source);
    Editor = std::make_unique<TSQLiteTableEditor>();
    Editor->SetSourceTableInfo(Source);
    Editor->SetDestTableInfo(Dest.get());
    // Runs what attaching the two tables has queued, so that a test which counts updates later
    // sees only those of its own changes.
    RunDeferredCalls();
  }
  // Asks the editor directly, without waiting for the deferred update, so a test can change Dest
  // and read the script at once. An exception from the generator reaches the caller.
  QStringList Script() {
    QStringList SQL;
    Editor->GetSQL(SQL);
    return SQL;
  }
  /// The statements of the script without their ";" and line breaks.
  QStringList Statements() {
    // The chop of 3 removes exactly the ";" and the line break checked just before. Line breaks
    // inside a statement become one space each, and the indentation stays, which gives the runs of
    // spaces in the expected CREATE TABLE texts.
    QStringList Result;
    for (QString Statement : Script()) {
      EXPECT_TRUE(Statement.endsWith(QStringLiteral(";\r\n")));
      Statement.chop(3);
      Result.append(Statement.replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    }
    return Result;
  }
  // Index is the position in the destination's present field list, so it shifts after a Delete:
  // with a, b, c and b deleted, Field(1) is c.
  TSQLiteFieldInfo *Field(int Index) const { return static_cast<TSQLiteFieldInfo *>(Dest->Fields()->Items(Index)); }
  // Writes each pair as "source>destination" and marks the rowid pair with a star, as in
  // "rowid>rowid*" or "a>y".
  QStringList Mapping() const {
    QStringList Result;
    for (const TColumnMapping *Pair : Editor->ColumnMapping())
      Result.append(Pair->SourceField() + QStringLiteral(">") + Pair->DestField() +
                    (Pair->IsRowID() ? QStringLiteral("*") : QString()));
    return Result;
  }

  // Declared in this order so that automatic destruction, which runs in reverse, also ends the
  // editor before the copy and the copy before the model.
  std::unique_ptr<TDesignerDatabase> Data;
  std::unique_ptr<TSQLiteTableInfo> Dest;
  std::unique_ptr<TSQLiteTableEditor> Editor;
};

// Keeps the names rather than a bare number, because one change can announce several properties
// and a test wants to count a single one of them.
class TCounter : public QObject {
public:
  void Changed(QObject *, const QString &Name) { Names << Name; }
  QStringList Names;
};

} // namespace

TEST_F(TableEditorTest, ColumnRenameRebuildsTheTableUnderItsNameInThisOrder) {
  Edit(QStringLiteral("create table t(a, b)"), QStringLiteral("t"));
  Field(1)->SetFieldName(QStringLiteral("c"));
  EXPECT_EQ(Lines(Statements()), Lines({
                              "PRAGMA \"main\".\"legacy_alter_table\" = 'on'",
                              "PRAGMA \"main\".\"foreign_keys\" = 'off'",
                              "SAVEPOINT \"tessera_apply_design_transaction\"",
                              "ALTER TABLE \"main\".\"t\" RENAME TO \"_tessera_temp_table_1\"",
                              "CREATE TABLE \"main\".\"t\"(   \"a\",    \"b\")",
                              "INSERT INTO \"main\".\"t\"(\"rowid\", \"a\", \"b\") SELECT \"rowid\", \"a\", \"b\" FROM "
                              "\"main\".\"_tessera_temp_table_1\"",
                              "DROP TABLE IF EXISTS \"main\".\"_tessera_temp_table_1\"",
                              // The engine's own rename carries the new name into every view and trigger.
                              "PRAGMA \"main\".\"legacy_alter_table\" = 'off'",
                              "ALTER TABLE \"main\".\"t\" RENAME COLUMN \"b\" TO c",
                              "RELEASE \"tessera_apply_design_transaction\"",
                              "PRAGMA \"main\".\"foreign_keys\" = 'on'",
                              "PRAGMA \"main\".\"legacy_alter_table\" = 'off'",
                          }));
  RunDeferredCalls();
  // Each statement already ends with ";" and a line break. The join and the last addition put one
  // more after each, so the stored script has an empty line behind every statement.
  EXPECT_EQ(Dest->ChangeScript(), Script().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  EXPECT_TRUE(Dest->ChangeScript().contains(QStringLiteral(";\r\n\r\nPRAGMA")));
  EXPECT_TRUE(Editor->Modified());
}

TEST_F(TableEditorTest, ChangeKinds) {
  struct Case {
    const char *Name;
    std::function<void(TSQLiteTableInfo &)> Change;
    int Kind;
  };
  // The kinds are flags that can be combined, as the last case shows. A name that differs only in
  // letter case counts as a name change, although SQLite treats t and T as the same table.
  const Case Cases[] = {
      {"Nothing", [](TSQLiteTableInfo &) {}, ckNone},
      {"Name", [](TSQLiteTableInfo &T) { T.SetTableName(QStringLiteral("u")); }, ckName},
      {"LetterCaseOfName", [](TSQLiteTableInfo &T) { T.SetTableName(QStringLiteral("T")); }, ckName},
      {"Strict", [](TSQLiteTableInfo &T) { T.SetStrict(true); }, ckStructure},
      {"WithoutRowID", [](TSQLiteTableInfo &T) { T.SetWithoutRowID(true); }, ckStructure},
      {"ColumnType",
       [](TSQLiteTableInfo &T) { static_cast<TSQLiteFieldInfo *>(T.Fields()->Items(1))->SetSQLType("text"); },
       ckStructure},
      {"IndexDropped", [](TSQLiteTableInfo &T) { T.Indexes()->Delete(0); }, ckIndexes},
      {"TriggerDroppedAndRenamed",
       [](TSQLiteTableInfo &T) {
         T.Triggers()->Delete(0);
         T.SetTableName(QStringLiteral("u"));
       },
       ckTriggers | ckName},
  };
  Edit(QStringLiteral("create table t(id integer primary key, v int);"
                      "create index i on t(v); create trigger tr after insert on t begin select 1; end;"),
       QStringLiteral("t"));
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case changes its own clone, so changes do not add up from case to case and Dest stays
    // equal to the source.
    auto Copy = CloneObjectAs(Editor->SourceTableInfo());
    C.Change(*Copy);
    EXPECT_EQ(GetTableChangeKind(Editor->SourceTableInfo(), Copy.get()), C.Kind);
  }
  // A missing source means a new table, while a missing destination means there is nothing to do.
  EXPECT_EQ(GetTableChangeKind(nullptr, Dest.get()), ckNewTable);
  EXPECT_EQ(GetTableChangeKind(Editor->SourceTableInfo(), nullptr), ckNone);
  // Only the clones were changed, so the editor's own pair still shows no difference and gives no
  // script.
  EXPECT_TRUE(Script().isEmpty());
  EXPECT_FALSE(Editor->Modified());
  EXPECT_TRUE(Dest->ChangeScript().isEmpty());
}

TEST_F(TableEditorTest, LetterCaseRenameGoesThroughTheFirstFreeTemporaryName) {
  Edit(QStringLiteral("create table t(a); create table _tessera_temp_table_1(x)"), QStringLiteral("t"));
  Dest->SetTableName(QStringLiteral("T"));
  // SQLite compares table names without regard to case and would refuse to rename t to T because
  // that name is taken, hence the two steps. The schema already has a table ending in 1, so the
  // temporary name ends in 2. Nothing is rebuilt, so foreign_keys is not touched.
  EXPECT_EQ(Lines(Statements()), Lines({
                              "PRAGMA \"main\".\"legacy_alter_table\" = 'off'",
                              "SAVEPOINT \"tessera_apply_design_transaction\"",
                              "ALTER TABLE \"main\".\"t\" RENAME TO \"_tessera_temp_table_2\"",
                              "ALTER TABLE \"main\".\"_tessera_temp_table_2\" RENAME TO \"T\"",
                              "RELEASE \"tessera_apply_design_transaction\"",
                              "PRAGMA \"main\".\"legacy_alter_table\" = 'off'",
                          }));
}

TEST_F(TableEditorTest, NewNameWithOtherChangesComesLastInsideTheSavepoint) {
  Edit(QStringLiteral("create table t(id integer primary key, v);"
                      "create trigger tr after insert on t begin update t set v = 1; end;"),
       QStringLiteral("t"));
  Dest->SetTableName(QStringLiteral("u"));
  Field(1)->SetNotNull(true);
  const QStringList SQL = Statements();
  // The indexes below rely on this count: 0 to 2 open the script, 3 drops the trigger, 4 to 7
  // rebuild the table, 8 creates the trigger again, 9 and 10 rename, and 11 to 13 close. The
  // assertion also keeps a shorter list from being read past its end.
  ASSERT_EQ(SQL.size(), 14) << Lines(SQL);
  EXPECT_EQ(SQL[3].toStdString(), ("DROP TRIGGER \"main\".\"tr\""));
  EXPECT_TRUE(SQL[5].startsWith(QStringLiteral("CREATE TABLE \"main\".\"t\"("))) << SQL[5].toStdString();
  EXPECT_TRUE(SQL[8].contains(QStringLiteral("TRIGGER \"main\".\"tr\""))) << SQL[8].toStdString();
  // The trigger is created on the old name t, because the table becomes u only two statements
  // later. With the legacy mode off, SQLite's rename then carries the new name into the trigger.
  EXPECT_TRUE(SQL[8].contains(QStringLiteral("ON \"t\""))) << SQL[8].toStdString();
  EXPECT_EQ(SQL[9].toStdString(), ("PRAGMA \"main\".\"legacy_alter_table\" = 'off'"));
  EXPECT_EQ(SQL[10].toStdString(), ("ALTER TABLE \"main\".\"t\" RENAME TO \"u\""));
  EXPECT_EQ(SQL[11].toStdString(), ("RELEASE \"tessera_apply_design_transaction\""));
  // The destination itself keeps its new name.
  EXPECT_EQ(Dest->TableName(), QStringLiteral("u"));
}

TEST_F(TableEditorTest, NewTableIsCreatedWithItsIndexesAndTriggersOnly) {
  Edit(QStringLiteral("create table t(a)"), QStringLiteral("t"));
  // Both tables are detached before the copy is edited. With no source the same copy then counts
  // as a new table.
  Editor->SetDestTableInfo(nullptr);
  Editor->SetSourceTableInfo(nullptr);
  Dest->SetTableName(QStringLiteral("n"));
  // CreateIndex hands out a raw pointer, which is wrapped at once because the index list takes
  // ownership. The index is therefore edited through Items(0) afterwards.
  Dest->Indexes()->Add(std::unique_ptr<TBaseIndexInfo>(Dest->CreateIndex()));
  Dest->Indexes()->Items(0)->SetIndexName(QStringLiteral("ni"));
  auto Column = std::make_unique<TSQLiteIndexFieldInfo>();
  Column->SetFieldName(QStringLiteral("a"));
  Dest->Indexes()->Items(0)->IndexFields()->Add(std::unique_ptr<TBaseIndexFieldInfo>(std::move(Column)));
  Editor->SetDestTableInfo(Dest.get());
  EXPECT_EQ(Editor->GetChangeKind(), ckNewTable);
  // Without a source there is no old table to move aside, copy from or drop, so only the CREATE
  // statements stand between the opening and closing ones.
  EXPECT_EQ(Lines(Statements()), Lines({
                              "PRAGMA \"main\".\"legacy_alter_table\" = 'on'",
                              "PRAGMA \"main\".\"foreign_keys\" = 'off'",
                              "SAVEPOINT \"tessera_apply_design_transaction\"",
                              "CREATE TABLE \"main\".\"n\"(\"a\")",
                              "CREATE INDEX \"main\".\"ni\" ON \"n\"(\"a\")",
                              "RELEASE \"tessera_apply_design_transaction\"",
                              "PRAGMA \"main\".\"foreign_keys\" = 'on'",
                              "PRAGMA \"main\".\"legacy_alter_table\" = 'off'",
                          }));
  EXPECT_TRUE(Mapping().isEmpty());
}

TEST_F(TableEditorTest, MappingFollowsRenamesAndDeletions) {
  Edit(QStringLiteral("create table t(a, b, c)"), QStringLiteral("t"));
  EXPECT_EQ(Lines(Mapping()), Lines({"rowid>rowid*", "a>a", "b>b", "c>c"}));
  // Two renames in a row must still lead back to the source column a, so the pair ends as a>y and
  // no trace of x remains.
  Field(0)->SetFieldName(QStringLiteral("x"));
  Field(0)->SetFieldName(QStringLiteral("y"));
  Dest->Fields()->Delete(1);
  // A new column that reuses the name of the deleted b is not the old b: it gets no pair and must
  // not receive the old values. The field list is now y, c, b.
  auto Again = std::make_unique<TSQLiteFieldInfo>();
  Again->SetFieldName(QStringLiteral("b"));
  Dest->Fields()->Add(std::unique_ptr<TBaseFieldInfo>(std::move(Again)));
  // Two columns trading names keep their rows.
  Field(1)->SetFieldName(QStringLiteral("tmp"));
  // After the swap through tmp the list is y, b, c, where b is the source's c and c is the newly
  // added column. A mapping by name would fill the wrong one.
  Field(2)->SetFieldName(QStringLiteral("c"));
  Field(1)->SetFieldName(QStringLiteral("b"));
  EXPECT_EQ(Lines(Mapping()), Lines({"rowid>rowid*", "a>y", "c>b"}));

  // Runs the script on a real row: 1 moves from a to y, 3 moves from c to b, the 2 of the deleted
  // column is lost, and the new c is null.
  Data->Db->Execute(QStringLiteral("insert into t values (1, 2, 3)"));
  RunDeferredCalls();
  Data->Db->Execute(Dest->ChangeScript());
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select y, b, c from t"))), "1|3|<null>");
}

TEST_F(TableEditorTest, RowIDPairOnlyWhenBothTablesHaveAnAlias) {
  struct Case {
    const char *Name;
    const char *Schema;
    bool DestWithoutRowID;
    // Alias is the name by which the source's rowid can be reached, empty if there is none. It
    // depends on the source alone, so DestWithoutRowID still expects "rowid" there although
    // nothing is copied.
    const char *Alias;
    bool RowIDCopied;
  };
  const Case Cases[] = {
      {"Plain", "create table t(a primary key, b)", false, "rowid", true},
      {"RowIDColumn", "create table t(a primary key, rowid)", false, "_rowid_", true},
      {"AllAliasesAreColumns", "create table t(a primary key, rowid, _rowid_, oid)", false, "", false},
      {"SourceWithoutRowID", "create table t(a primary key, b) without rowid", false, "", false},
      {"DestWithoutRowID", "create table t(a primary key, b)", true, "rowid", false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Data = std::make_unique<TDesignerDatabase>();
    Edit(QString::fromLatin1(C.Schema), QStringLiteral("t"));
    EXPECT_EQ(GetRowIDAlias(Editor->SourceTableInfo()), QString::fromLatin1(C.Alias));
    Dest->SetWithoutRowID(C.DestWithoutRowID);
    // A changed type forces a rebuild in every case, including those that leave the rowid setting
    // alone, so there is an INSERT to look at.
    Field(0)->SetSQLType(QStringLiteral("text"));
    const QString Insert = Statements().filter(QStringLiteral("INSERT")).join(QString());
    // The rowid pair comes first in the copy, so the alias is searched for directly behind SELECT.
    // In AllAliasesAreColumns "rowid" also appears in the statement, but as an ordinary column
    // after "a".
    EXPECT_EQ(Insert.contains(QStringLiteral("SELECT \"rowid\"")) || Insert.contains(QStringLiteral("SELECT \"_rowid_\"")),
              C.RowIDCopied)
        << Insert.toStdString();
    // The next round replaces Data, and with it the model that owns the source table, so the
    // editor and the copy must be gone by then.
    Editor.reset();
    Dest.reset();
  }
}

TEST_F(TableEditorTest, GeneratedColumnsAreNeverWrittenAndAnEmptyCopyStillDropsTheOldTable) {
  Edit(QStringLiteral("create table t(a int primary key, b int as (a * 2)) without rowid"), QStringLiteral("t"));
  // Now both columns are generated and the table has no rowid, so no value is left to copy. The
  // INSERT falls away, but the renamed old table must still be dropped, exactly once.
  Field(0)->SetGeneratedExpr(QStringLiteral("1"));
  const QStringList SQL = Statements();
  EXPECT_TRUE(SQL.filter(QStringLiteral("INSERT")).isEmpty()) << Lines(SQL);
  EXPECT_EQ(SQL.filter(QStringLiteral("DROP TABLE IF EXISTS \"main\".\"_tessera_temp_table_1\"")).size(), 1);
}

TEST_F(TableEditorTest, EngineIndexesAreLeftToTheirConstraints) {
  Edit(QStringLiteral("create table t(a unique, b); create index i on t(b)"), QStringLiteral("t"));
  // SQLite makes an index of its own for the unique constraint on a. The count of 1 shows that the
  // model lists only i, and the rebuilt table gets the other one back through its constraint.
  ASSERT_EQ(Dest->Indexes()->Count(), 1);
  Field(1)->SetSQLType(QStringLiteral("int"));
  const QStringList SQL = Statements();
  EXPECT_TRUE(SQL.filter(QStringLiteral("autoindex")).isEmpty()) << Lines(SQL);
  EXPECT_EQ(SQL.filter(QStringLiteral("DROP INDEX \"main\".\"i\"")).size(), 1);
  EXPECT_EQ(SQL.filter(QStringLiteral("CREATE INDEX \"main\".\"i\"")).size(), 1);
}

TEST_F(TableEditorTest, ChangesInABurstGiveOneUpdateAndBadExpressionsKeepTheLastScript) {
  Edit(QStringLiteral("create table t(a, b)"), QStringLiteral("t"));
  TCounter Heard;
  // Added after Edit has run the first update, so the count starts with the three changes that
  // follow.
  Dest->AddObserver(TPropertyChangedEvent(&Heard, &TCounter::Changed));
  Field(0)->SetSQLType(QStringLiteral("int"));
  Field(1)->SetSQLType(QStringLiteral("text"));
  Field(1)->SetNotNull(true);
  RunDeferredCalls();
  EXPECT_EQ(Heard.Names.count(QStringLiteral("ChangeScript")), 1);
  const QString Before = Dest->ChangeScript();
  ASSERT_TRUE(Before.contains(QStringLiteral("NOT NULL")));
  ASSERT_TRUE(Editor->Modified());

  // An index whose expression does not parse: the table keeps its generated text, the script stays.
  Dest->Indexes()->Add(std::unique_ptr<TBaseIndexInfo>(Dest->CreateIndex()));
  auto *Index = static_cast<TSQLiteIndexInfo *>(Dest->Indexes()->Items(0));
  Index->SetIndexName(QStringLiteral("bad"));
  // The setter itself throws. The deferred update that follows must keep the last good script and
  // Modified, whereas a direct GetSQL passes the error on to its caller.
  EXPECT_ANY_THROW(Index->SetWhere(QStringLiteral("a >")));
  RunDeferredCalls();
  EXPECT_EQ(Dest->ChangeScript(), Before);
  EXPECT_TRUE(Editor->Modified());
  EXPECT_THROW(Script(), Exception);
}

TEST_F(TableEditorTest, DestroyedEditorLeavesNoHandlerOnTheDestination) {
  Edit(QStringLiteral("create table t(a, b)"), QStringLiteral("t"));
  // Taken while the editor is attached. It holds one handler on the destination, so the count must
  // fall by exactly one when it goes.
  const int Observers = Dest->ObserverCount();
  Editor.reset();
  EXPECT_EQ(Dest->ObserverCount(), Observers - 1);
  // Changes made after the editor's end would produce a script if a handler or a queued update
  // were still alive. The empty ChangeScript shows that neither is.
  Field(0)->SetFieldName(QStringLiteral("z"));
  Dest->Fields()->Delete(1);
  RunDeferredCalls();
  EXPECT_TRUE(Dest->ChangeScript().isEmpty());

  // And a destination destroyed first is forgotten.
  Editor = std::make_unique<TSQLiteTableEditor>();
  Editor->SetSourceTableInfo(Data->Table(QStringLiteral("t")));
  Editor->SetDestTableInfo(Dest.get());
  // The destination goes while the editor lives, before any deferred call has run. The editor must
  // clear its pointer, and with a source but no destination it has no script to give.
  Dest.reset();
  EXPECT_EQ(Editor->DestTableInfo(), nullptr);
  RunDeferredCalls();
  EXPECT_TRUE(Script().isEmpty());
}

TEST_F(TableEditorTest, RowIDsSurviveAColumnThatTakesTheAliasAfterwards) {
  // The rowids 5 and 7 are chosen because a copy that dropped them would number the rows 1 and 2.
  Edit(QStringLiteral("create table t(a); insert into t(rowid, a) values (5, 'x'), (7, 'y');"), QStringLiteral("t"));
  for (const char *Name : {"rowid", "b"}) {
    auto Column = std::make_unique<TSQLiteFieldInfo>();
    Column->SetFieldName(QString::fromLatin1(Name));
    Dest->Fields()->Add(std::unique_ptr<TBaseFieldInfo>(std::move(Column)));
  }
  // Deleting a column of the alias's name leaves the rowid pair alone; a column that takes the alias later
  // makes the rowid go through the next one.
  Dest->Fields()->Delete(1);
  // The fields were a, rowid, b. With the first added one deleted, b moves to position 1 and takes
  // the name rowid.
  Field(1)->SetFieldName(QStringLiteral("rowid"));
  EXPECT_EQ(Lines(Mapping()), Lines({"rowid>rowid*", "a>a"}));
  RunDeferredCalls();
  Data->Db->Execute(Dest->ChangeScript());
  // The new column hides the alias rowid, so the script has to write the old numbers through
  // another alias. Written to "rowid", they would land in the new column, which must be null here.
  EXPECT_EQ(Lines(Data->Rows(QStringLiteral("select _rowid_, a, rowid from t order by 1"))), "5|x|<null>\n7|y|<null>");
}
