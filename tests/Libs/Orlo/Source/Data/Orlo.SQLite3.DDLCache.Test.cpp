// The DDL cache against real database files: one snapshot per refresh, the differences between two, names
// read from the engine kept as they are, and schemas that cannot be read.
#include "Orlo.SQLite3.DDLCache.h"

#include "Orlo.Data.Utils.h"
#include "SchemaCache.TestSupport.h"
#include "SchemaModel.TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using SchemaCacheTest::TSchemaFixture;

// Each test changes a real schema with SQL through Db, calls Refresh and compares the keys in
// Added, Modified and Deleted, which describe the step from the snapshot before to the new one. A
// change shows only at the next Refresh, and a Refresh that succeeds replaces the earlier results,
// so every result has to be checked before the next call. Look-ups such as GetTableDDL read the
// current snapshot instead. The last test needs no database: it fills a TDatabaseDDL by hand to
// pin down how keys are folded and duplicates refused.
QSet<QString> Keys(const TDDLItemDictionary &Dictionary) {
  QSet<QString> Result;
  for (const auto &Entry : Dictionary)
    Result.insert(Entry.first);
  return Result;
}

/// The keys without those of the temp schema, which the engine lists only once it exists.
QSet<QString> KeysOutsideTemp(const TDDLItemDictionary &Dictionary) {
  // Objects of main have bare keys such as "t1", those of other schemas a prefix as in "aux.x", so
  // testing the prefix is enough to drop the temp entries.
  QSet<QString> Result;
  for (const auto &Entry : Dictionary)
    if (!Entry.first.startsWith(QLatin1String("temp.")))
      Result.insert(Entry.first);
  return Result;
}

// The schema the tests start from: two tables and a view in main, one table in an attached
// database, so that bare and prefixed keys both occur.
class DDLCacheTest : public TSchemaFixture {
protected:
  void SetUp() override {
    TSchemaFixture::SetUp();
    Db->Execute(QStringLiteral("create table t1(a integer primary key, b text);"
                               "create table t2(c);"
                               "create view v as select * from t1;"));
    // The schema name aux has to exist before the next statement can create a table in it.
    Attach(QStringLiteral("aux"));
    Db->Execute(QStringLiteral("create table aux.x(y)"));
  }
  // GoogleTest builds a new fixture object for each test, so the first Refresh of a test has no
  // earlier snapshot and reports all it finds as added.
  TDDLCache Cache;
};

} // namespace

TEST_F(DDLCacheTest, FirstRefreshAddsEverythingAndASecondFindsNothing) {
  Cache.Refresh(Db.get());
  EXPECT_EQ(KeysOutsideTemp(Cache.Added()),
            (QSet<QString>{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("v"), QStringLiteral("aux.x"),
                           QStringLiteral("sqlite_master"), QStringLiteral("aux.sqlite_master")}));
  EXPECT_TRUE(Cache.Modified().empty());
  EXPECT_TRUE(Cache.Deleted().empty());
  EXPECT_TRUE(Cache.Errors().isEmpty());

  // Nothing ran in between, so this compares two equal snapshots and must also clear the Added
  // list of the first call.
  Cache.Refresh(Db.get());
  EXPECT_TRUE(Cache.Added().empty());
  EXPECT_TRUE(Cache.Modified().empty());
  EXPECT_TRUE(Cache.Deleted().empty());
}

TEST_F(DDLCacheTest, ReportsTheChangesOfEachKind) {
  Cache.Refresh(Db.get());

  // An index has no entry of its own in the results: creating one counts as a modification of its
  // table.
  Db->Execute(QStringLiteral("create index t1_b on t1(b)"));
  Cache.Refresh(Db.get());
  EXPECT_EQ(Keys(Cache.Modified()), QSet<QString>{QStringLiteral("t1")});
  EXPECT_TRUE(Cache.Added().empty());
  EXPECT_TRUE(Cache.Deleted().empty());

  // A view replaced by a table of its name: the old view is deleted, the new table added.
  Db->Execute(QStringLiteral("drop view v; create table v(z);"));
  Cache.Refresh(Db.get());
  // The assertion stops the test before front() could be called on an empty list.
  ASSERT_EQ(Keys(Cache.Deleted()), QSet<QString>{QStringLiteral("v")});
  EXPECT_EQ(Cache.Deleted().front().second->ItemType(), QStringLiteral("view"));
  ASSERT_EQ(Keys(Cache.Added()), QSet<QString>{QStringLiteral("v")});
  EXPECT_EQ(Cache.Added().front().second->ItemType(), QStringLiteral("table"));
  EXPECT_TRUE(Cache.Modified().empty());

  // A plain table turned into a virtual table of its name.
  Db->Execute(QStringLiteral("drop table t2; create virtual table t2 using fts5(c);"));
  // The fts5 module creates tables of its own, such as t2_data, so Added holds more than t2 and is
  // searched by name here instead of being compared as a whole.
  Cache.Refresh(Db.get());
  ASSERT_EQ(Keys(Cache.Deleted()), QSet<QString>{QStringLiteral("t2")});
  // The deleted item still describes the plain table, so items of the previous snapshot must stay
  // readable after the refresh that replaced them.
  EXPECT_FALSE(Cache.Deleted().front().second->IsVirtual());
  const TDDLItem *Added = TDDLCache::FindResult(Cache.Added(), QStringLiteral("t2"));
  ASSERT_NE(Added, nullptr);
  EXPECT_TRUE(Added->IsVirtual());
  EXPECT_EQ(Added->ModuleName(), QStringLiteral("fts5"));
  EXPECT_EQ(Added->ModuleArguments(), QStringLiteral("c"));
  EXPECT_NE(TDDLCache::FindResult(Cache.Added(), QStringLiteral("t2_data")), nullptr);

  // A table of the attached schema dropped.
  Db->Execute(QStringLiteral("drop table aux.x"));
  Cache.Refresh(Db.get());
  EXPECT_EQ(Keys(Cache.Deleted()), QSet<QString>{QStringLiteral("aux.x")});
}

TEST_F(DDLCacheTest, NamesDifferingOnlyBeyondAsciiCaseAreTwoTables) {
  // SQLite ignores case in names for ASCII letters only, so both statements succeed. A cache
  // folding by Unicode rules would merge the two tables or reject the second.
  Db->Execute(QStringLiteral("create table \"Ä\"(a); create table \"ä\"(a);"));
  Cache.Refresh(Db.get());
  EXPECT_NE(Cache.GetTableDDL(QStringLiteral("Ä")), nullptr);
  EXPECT_NE(Cache.GetTableDDL(QStringLiteral("ä")), nullptr);
  EXPECT_NE(Cache.GetTableDDL(QStringLiteral("Ä")), Cache.GetTableDDL(QStringLiteral("ä")));
  EXPECT_TRUE(Keys(Cache.Added()).contains(QStringLiteral("ä")));
  EXPECT_TRUE(Keys(Cache.Added()).contains(QStringLiteral("Ä")));
}

TEST_F(DDLCacheTest, NamesReadFromTheEngineAreNeverUnquotedFirst) {
  // The brackets are part of these names. Unquoting what the engine returns would turn "[t]" into
  // "t".
  Db->Execute(QStringLiteral("create table \"[t]\"(a); create table \"my table\"(a);"
                             "create index \"[i]\" on \"[t]\"(a);"));
  Cache.Refresh(Db.get());
  // A look-up takes its argument as an SQL identifier and strips quotes, so a raw name has to be
  // quoted first to arrive as "[t]".
  const TDDLItem *Bracketed = Cache.GetTableDDL(QStringLiteral("main"), QuoteRawNameIfNeeded(QStringLiteral("[t]")));
  ASSERT_NE(Bracketed, nullptr);
  EXPECT_EQ(UnquoteIdentifier(Bracketed->Name()), QStringLiteral("[t]"));
  ASSERT_EQ(Bracketed->Indexes().size(), 1u);
  EXPECT_EQ(UnquoteIdentifier(Bracketed->Indexes().front()->Name()), QStringLiteral("[i]"));
  // A table named t does not exist, so its look-up must not find "[t]".
  EXPECT_EQ(Cache.GetTableDDL(QStringLiteral("t")), nullptr);

  // A name with a blank, with and without its schema, in brackets and in double quotes.
  for (const char *Name : {"[my table]", "main.[my table]", "\"main\".\"my table\""})
    EXPECT_NE(Cache.GetTableDDL(QString::fromUtf8(Name)), nullptr) << Name;
}

TEST_F(DDLCacheTest, ShadowTablesAndNameLists) {
  // The name docs_segdir ends like a shadow table of the older FTS modules, but docs uses fts5,
  // which makes no such table. The suffix alone must not decide; the module of the owning table
  // counts.
  Db->Execute(QStringLiteral("create virtual table docs using fts5(body);"
                             "create virtual table geo using rtree(id, x0, x1);"
                             "create table docs_segdir(a);"));
  Cache.Refresh(Db.get());
  for (const char *Name : {"docs_data", "docs_idx", "docs_content", "docs_docsize", "docs_config"}) {
    const TDDLItem *Item = Cache.GetTableDDL(QString::fromUtf8(Name));
    ASSERT_NE(Item, nullptr) << Name;
    EXPECT_TRUE(Item->IsFtsShadow()) << Name;
  }
  EXPECT_FALSE(Cache.GetTableDDL(QStringLiteral("docs_segdir"))->IsFtsShadow());
  for (const char *Name : {"geo_node", "geo_rowid", "geo_parent"})
    EXPECT_TRUE(Cache.GetTableDDL(QString::fromUtf8(Name))->IsRtreeShadow()) << Name;

  QStringList All;
  // With false, the rtree shadow tables and sqlite_master are left out, while FTS shadow tables
  // stay in the list.
  Cache.GetTableNames(All, false);
  EXPECT_FALSE(All.contains(QStringLiteral("geo_node")));
  EXPECT_TRUE(All.contains(QStringLiteral("docs_data")));
  EXPECT_TRUE(All.contains(QStringLiteral("aux.x")));
  EXPECT_FALSE(All.contains(QStringLiteral("sqlite_master")));

  QStringList Virtual;
  Cache.GetVirtualTableNames(QStringLiteral("[main]"), Virtual);
  // Sorted because the test makes no demand on the order of the list.
  Virtual.sort();
  EXPECT_EQ(Virtual, (QStringList{QStringLiteral("docs"), QStringLiteral("geo")}));
  QStringList Aux;
  // When a schema is named, the list gives bare names, "x" and not "aux.x", and true brings in
  // sqlite_master.
  Cache.GetTableNames(QStringLiteral("\"aux\""), Aux, true);
  Aux.sort();
  EXPECT_EQ(Aux, (QStringList{QStringLiteral("sqlite_master"), QStringLiteral("x")}));
  QStringList Views;
  Cache.GetViewNames(QString(), Views);
  EXPECT_EQ(Views, QStringList{QStringLiteral("v")});
}

TEST_F(DDLCacheTest, ATemporaryTriggerOnAMainTableBelongsToThatTable) {
  // SQLite stores this trigger in the temp schema although its table is in main, so the cache has
  // to join the two across schemas.
  Db->Execute(QStringLiteral("create temp trigger tt after insert on t1 begin select 1; end"));
  Cache.Refresh(Db.get());
  const TDDLItem *Table = Cache.GetTableDDL(QStringLiteral("t1"));
  ASSERT_NE(Table, nullptr);
  ASSERT_EQ(Table->Triggers().size(), 1u);
  EXPECT_EQ(Table->Triggers().front()->Name(), QStringLiteral("tt"));
  EXPECT_EQ(Table->Triggers().front()->DatabaseName(), QStringLiteral("temp"));
}

TEST_F(DDLCacheTest, AnUnreadableAttachedSchemaKeepsItsSnapshotWithOneErrorLine) {
  Cache.Refresh(Db.get());
  // Spoiled only after a good refresh, so that there is a snapshot of aux to fall back on.
  Spoil(AttachedFile(QStringLiteral("aux")));
  Cache.Refresh(Db.get());
  ASSERT_EQ(Cache.Errors().size(), 1) << SchemaModelTest::Lines(Cache.Errors());
  EXPECT_TRUE(Cache.Errors().front().startsWith(QStringLiteral("Error reading schema [aux]: ")))
      << SchemaModelTest::Str(Cache.Errors().front());
  // The objects of aux are carried over from the snapshot before. Without that, aux.x would be
  // reported as deleted merely because its file could not be read.
  EXPECT_TRUE(Cache.Deleted().empty());
  EXPECT_TRUE(Cache.Added().empty());
  EXPECT_NE(Cache.GetTableDDL(QStringLiteral("aux.x")), nullptr);
}

TEST_F(DDLCacheTest, AnUnreadableMainSchemaRaisesAndKeepsBothSnapshots) {
  Cache.Refresh(Db.get());
  // Created after the last refresh, so t3 can show up only if the failing refresh put a partly
  // read snapshot in place.
  Db->Execute(QStringLiteral("create table t3(a)"));
  Spoil(Db->FileName());
  EXPECT_THROW(Cache.Refresh(Db.get()), Exception);
  // The last good snapshot and its results stand.
  EXPECT_NE(Cache.GetTableDDL(QStringLiteral("t1")), nullptr);
  EXPECT_EQ(Cache.GetTableDDL(QStringLiteral("t3")), nullptr);
  // Still the list from the first refresh, since the one that threw must not clear it.
  EXPECT_FALSE(Cache.Added().empty());
}

TEST_F(DDLCacheTest, AClosedConnectionGivesAnEmptySnapshot) {
  Cache.Refresh(Db.get());
  Db->SetConnected(false);
  // A closed connection is no error: it counts as a schema without objects, so everything known
  // before turns up as deleted.
  Cache.Refresh(Db.get());
  EXPECT_TRUE(Cache.Added().empty());
  EXPECT_TRUE(KeysOutsideTemp(Cache.Deleted()).contains(QStringLiteral("t1")));
  EXPECT_EQ(Cache.Current().TotalObjectCount(), 0);
}

TEST_F(DDLCacheTest, AnOrphanedTemporaryTriggerIsLeftOutWithAnErrorLine) {
  Db->Execute(QStringLiteral("create table gone(a);"
                             "create temp trigger tg after insert on main.gone begin select 1; end"));
  Cache.Refresh(Db.get());
  ASSERT_TRUE(Cache.Errors().isEmpty());
  {
    // Another connection drops the table; the temporary trigger of this one stays behind without it.
    TDLSQLiteDatabase Other;
    // The drop has to come from a second connection, because SQLite removes a table's temporary
    // triggers along with it when their own connection drops the table.
    Other.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Other.SetFileName(Db->FileName());
    Other.SetConnected(true);
    Other.Execute(QStringLiteral("drop table gone"));
  }
  Cache.Refresh(Db.get());
  // The line names the missing table, not the trigger tg, and the remaining objects are still
  // read.
  EXPECT_EQ(Cache.Errors(), QStringList{QStringLiteral("Error parsing schema for gone")});
  EXPECT_EQ(Keys(Cache.Deleted()), QSet<QString>{QStringLiteral("gone")});
  EXPECT_NE(Cache.GetTableDDL(QStringLiteral("t1")), nullptr);
}

TEST_F(DDLCacheTest, ChangesThatKeepTheNumberOfRowsAreFound) {
  Cache.Refresh(Db.get());
  // The same rows: nothing, also on a second look.
  Cache.Refresh(Db.get());
  EXPECT_TRUE(Cache.Added().empty() && Cache.Modified().empty() && Cache.Deleted().empty());

  // Adding a column rewrites the SQL text of the existing row in sqlite_master, so a check that
  // only counted rows would miss it.
  Db->Execute(QStringLiteral("alter table t1 add column c"));
  Cache.Refresh(Db.get());
  EXPECT_EQ(Keys(Cache.Modified()), QSet<QString>{QStringLiteral("t1")});

  // A rename also updates a row in place, yet counts as one deletion and one addition because the
  // key changes from aux.x to aux.w.
  Db->Execute(QStringLiteral("alter table aux.x rename to w"));
  Cache.Refresh(Db.get());
  EXPECT_EQ(Keys(Cache.Deleted()), QSet<QString>{QStringLiteral("aux.x")});
  EXPECT_EQ(Keys(Cache.Added()), QSet<QString>{QStringLiteral("aux.w")});
}

TEST(DatabaseDDLTest, KeysFoldAsciiCaseOnlyAndADuplicateLeavesTheFirstItem) {
  TDatabaseDDL Schema(nullptr);
  const auto MakeItem = [](const QString &Type, const QString &Name) {
    auto Item = std::make_unique<TDDLItem>();
    Item->SetItemType(Type);
    Item->SetName(Name);
    return Item;
  };
  // Type and name are joined by "|" with ASCII letters lowered: "Table" and "MyÄ_t" give
  // "table|myÄ_t", where M is folded and Ä is kept.
  EXPECT_EQ(TDatabaseDDL::Key(QStringLiteral("Table"), QStringLiteral("MyÄ_t")), QStringLiteral("table|myÄ_t"));
  TDDLItem *First = Schema.Add(QStringLiteral("Ab"), MakeItem(QStringLiteral("table"), QStringLiteral("Ab")));
  TDDLItem *Other = Schema.Add(QStringLiteral("Äb"), MakeItem(QStringLiteral("table"), QStringLiteral("Äb")));
  // The type is part of the key, so "index|ab" can stand beside "table|ab".
  TDDLItem *Index = Schema.Add(QStringLiteral("ab"), MakeItem(QStringLiteral("index"), QStringLiteral("ab")));
  // "TABLE" and "aB" fold to "table|ab", the key First already holds. Add throws, and the checks
  // below show that three items remain and First is still the one found.
  EXPECT_ANY_THROW(Schema.Add(QStringLiteral("aB"), MakeItem(QStringLiteral("TABLE"), QStringLiteral("aB"))));
  EXPECT_EQ(Schema.Items().size(), 3u);
  EXPECT_EQ(Schema.Find(QStringLiteral("table"), QStringLiteral("AB")), First);
  EXPECT_EQ(Schema.Find(QStringLiteral("table"), QStringLiteral("äb")), nullptr);
  EXPECT_EQ(Schema.Find(QStringLiteral("TABLE"), QStringLiteral("Äb")), Other);
  EXPECT_EQ(Schema.Find(QStringLiteral("index"), QStringLiteral("Ab")), Index);
}
