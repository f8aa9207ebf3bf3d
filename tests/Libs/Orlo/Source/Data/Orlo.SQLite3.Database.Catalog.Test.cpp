// Tests of the connection's catalog answers against Debian's SQLite: name
// lists, exact name look-ups, the DDL cache, object kinds, record counts and
// connection information.
#include "Orlo.SQLite3.Database.h"

#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.RecordSet.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Each test starts with a connected, empty main.db in its own temporary directory. Further
// connections made by Open share that directory, so a test can open the same file twice or attach
// files it made itself.
class CatalogTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db = Open(QStringLiteral("main.db"));
  }
  // Opens the file, creating it with Encoding when it does not exist.
  std::unique_ptr<TDLSQLiteDatabase>
  Open(const QString &Name, const QString &Encoding = QStringLiteral("UTF-8")) {
    // Driver and file name have to be set before either way of connecting. Encoding matters only
    // for a new file, as an existing one is simply connected to. Opening "main.db" again therefore
    // gives a second connection to the fixture's database.
    auto Result = std::make_unique<TDLSQLiteDatabase>();
    Result->SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Result->SetFileName(Dir.filePath(Name));
    if (QFileInfo::exists(Dir.filePath(Name)))
      Result->SetConnected(true);
    else
      Result->CreateDatabase(0, 4096, Encoding, QByteArray());
    return Result;
  }
  QStringList Tables(bool System, bool Shadow,
                     const QString &Schema = QStringLiteral("main")) {
    QStringList List;
    Db->GetTableNames(Schema, List, System, Shadow, true);
    return List;
  }
  // Returns the text of the error that Body raises. When nothing is raised the text begins with
  // '<', as ObjectKinds checks, so a comparison with an expected message fails instead of passing
  // silently.
  static QString Message(const std::function<void()> &Body) { return SQLiteTestLibraries::RaisedMessage(Body); }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
};

} // namespace

TEST_F(CatalogTest, TableListLeavesOutShadowAndSystemTables) {
  // my_table_content is an ordinary table that merely ends like an FTS shadow table, so the suffix
  // alone must not hide it. The index and row give ANALYZE something to record in sqlite_stat1,
  // the system table used below.
  Db->Execute(QStringLiteral(
      "create table zeta(a); create table my_table_content(a); create table "
      "Alpha(a);"
      "create virtual table docs using fts4(body); create virtual table rt "
      "using rtree(id, x0, x1);"
      "create index za on zeta(a); insert into zeta values (1); analyze;"));
  // Ordinary tables are sorted without regard to case, so Alpha comes before my_table_content, and
  // the virtual tables follow them even though "docs" would sort before "zeta".
  EXPECT_EQ(
      Tables(false, false),
      QStringList({QStringLiteral("Alpha"), QStringLiteral("my_table_content"),
                   QStringLiteral("zeta"), QStringLiteral("docs"),
                   QStringLiteral("rt")}));
  const QStringList WithShadow = Tables(false, true);
  // The five tables listed above, plus the five shadow tables of fts4 (content, segments, segdir,
  // docsize, stat) and the three of rtree (node, rowid, parent).
  EXPECT_EQ(WithShadow.size(), 5 + 5 + 3);
  // The index stays 2, after Alpha and my_table_content. Were shadow tables sorted in among the
  // ordinary ones, the docs_ names would push zeta further back.
  EXPECT_EQ(WithShadow.indexOf(QStringLiteral("zeta")), 2)
      << "ordinary tables first";
  EXPECT_TRUE(WithShadow.contains(QStringLiteral("docs_segdir")));
  EXPECT_TRUE(WithShadow.contains(QStringLiteral("rt_node")));
  // Asking for system tables puts the two schema tables at the very front, ahead of the
  // alphabetical part.
  EXPECT_EQ(Tables(true, false).mid(0, 3),
            QStringList({QStringLiteral("sqlite_master"),
                         QStringLiteral("sqlite_temp_master"),
                         QStringLiteral("Alpha")}));
  EXPECT_TRUE(Tables(true, false).contains(QStringLiteral("sqlite_stat1")));
  EXPECT_FALSE(Tables(false, false).contains(QStringLiteral("sqlite_stat1")));
  // The flags mark the virtual tables, which come last.
  QStringList Names;
  QList<int> Flags;
  Db->GetTableNames(QStringLiteral("main"), Names, true, false, true, &Flags);
  // Flags runs parallel to Names, one entry per name, and the slices below rely on this.
  ASSERT_EQ(Flags.size(), Names.size());
  EXPECT_EQ(Flags.mid(0, 2), QList<int>({0, 0}));
  EXPECT_EQ(Flags.mid(Flags.size() - 3), QList<int>({0, 1, 1})) << Names.join(QLatin1Char(',')).toStdString();

  // The expectations depend on the owner as well as the suffix: docs_content is a shadow because
  // docs is an FTS table, while my_table_content has no such owner and "_content" has nothing
  // before its suffix. A schema prefix must not change the answer.
  const struct {
    const char *Name;
    bool Modifiable, FtsShadow, RtreeShadow, Virtual, Fts;
  } Cases[] = {
      {"my_table_content", true, false, false, false, false},
      {"docs_content", false, true, false, false, false},
      {"docs_docsize", false, true, false, false, false},
      {"docs_stat", false, true, false, false, false},
      {"rt_parent", false, false, true, false, false},
      {"docs", true, false, false, true, true},
      {"rt", true, false, false, true, false},
      {"sqlite_stat1", false, false, false, false, false},
      {"main.docs_content", false, true, false, false, false},
      {"_content", true, false, false, false, false},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Name = QString::fromUtf8(C.Name);
    EXPECT_EQ(Db->CanModifyTable(Name), C.Modifiable);
    EXPECT_EQ(Db->IsFtsShadowTable(Name), C.FtsShadow);
    EXPECT_EQ(Db->IsRtreeShadowTable(Name), C.RtreeShadow);
    EXPECT_EQ(Db->IsVirtualTable(Name), C.Virtual);
    EXPECT_EQ(Db->IsFtsVirtualTable(Name), C.Fts);
  }
  QString Module;
  // This overload also reports the module that implements the table, and the name is found
  // whatever its case.
  EXPECT_TRUE(Db->IsVirtualTable(QStringLiteral("RT"), Module));
  EXPECT_EQ(Module, QStringLiteral("rtree"));
}

TEST_F(CatalogTest, AllSchemaListsQualifyAttachedNames) {
  Db->Execute(QStringLiteral("create table t(a); create view v as select 1; "
                             "create trigger tr after insert on t "
                             "begin select 1; end;"));
  Db->Attach(Dir.filePath(QStringLiteral("aux.db")), QStringLiteral("aux"),
             QByteArray());
  // The space in "my t" forces quoting, so the lists below show both forms of a qualified name:
  // aux.[my t] with brackets and aux.w without.
  Db->Execute(QStringLiteral(
      "create table aux.[my t](a); create view aux.w as select 2;"
      "create trigger aux.tr2 after delete on [my t] begin select 1; end;"));
  QStringList List;
  // Names in main stay bare, while those of an attached schema get its name in front, so an entry
  // can be used in SQL as it stands.
  Db->GetTableNames(List, false);
  EXPECT_EQ(List,
            QStringList({QStringLiteral("t"), QStringLiteral("aux.[my t]")}));
  List.clear();
  Db->GetViewNames(List);
  EXPECT_EQ(List, QStringList({QStringLiteral("v"), QStringLiteral("aux.w")}));
  List.clear();
  Db->GetTriggerNames(List);
  EXPECT_EQ(List,
            QStringList({QStringLiteral("tr"), QStringLiteral("aux.tr2")}));
  // The entry already in the list must survive, as names are appended. tr2 comes back without
  // "aux." because the table passed in already fixes the schema.
  List = {QStringLiteral("kept")};
  Db->GetTriggerNames(QStringLiteral("aux.[my t]"), List);
  EXPECT_EQ(List, QStringList({QStringLiteral("kept"), QStringLiteral("tr2")}));

  QStringList Names;
  Db->GetDatabaseNames(Names);
  EXPECT_EQ(Names,
            QStringList({QStringLiteral("main"), QStringLiteral("aux")}));
  QStringList Lines;
  Db->GetDatabases(Lines);
  ASSERT_EQ(Lines.size(), 2);
  EXPECT_EQ(Lines[1],
            QStringLiteral("aux=") + Dir.filePath(QStringLiteral("aux.db")));
  // "my t" is taken in aux, so the first free number is added. The result has neither brackets nor
  // schema, unlike the list entries above.
  EXPECT_EQ(
      Db->GetUniqueTableName(QStringLiteral("aux"), QStringLiteral("my t")),
      QStringLiteral("my t1"));
}

TEST_F(CatalogTest, NamesAreMatchedExactlyNotAsPatterns) {
  // The underscore and the percent sign are wildcards of LIKE. With names such as axb and p%q
  // present, a look-up done by pattern would give wrong answers below.
  Db->Execute(QStringLiteral("create table axb(a); create table [p%q](a); "
                             "create view vxw as select 1;"));
  // As patterns, "a_b" and "a%" would both match axb, so they must be reported missing, while the
  // literal "p%q" exists. Case is ignored, a schema prefix is honoured, and "aux.axb" is missing
  // because no aux is attached here.
  const struct {
    const char *Name;
    bool Exists;
  } Cases[] = {{"axb", true},      {"AXB", true},      {"a_b", false},
               {"a%", false},      {"p%q", true},      {"pxq", false},
               {"main.axb", true}, {"aux.axb", false}, {"", false}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Name = QString::fromUtf8(C.Name);
    EXPECT_EQ(Db->ObjectExists(Name), C.Exists);
    EXPECT_EQ(!Db->GetObjectDDL(QString(), Name).isEmpty(), C.Exists);
  }
  EXPECT_TRUE(Db->ViewExists(QStringLiteral("vxw")));
  EXPECT_FALSE(Db->ViewExists(QStringLiteral("v_w")));
  // axb exists but is a table, so the kind of object counts as well as the name.
  EXPECT_FALSE(Db->ViewExists(QStringLiteral("axb")));

  // A miss is not remembered: the object created afterwards is found at once.
  EXPECT_TRUE(Db->GetObjectDDL(QString(), QStringLiteral("a_b")).isEmpty());
  // With notifications off, the new table has to be found without a change notice telling the
  // connection to forget the earlier miss.
  Db->DisableChangeNotifications();
  Db->Execute(QStringLiteral("create table a_b(z)"));
  // SQLite stores the statement with its opening words in capitals and the rest as typed, which is
  // why the expected texts in these tests mix both.
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("a_b")),
            QStringLiteral("CREATE TABLE a_b(z)"));
  Db->EnableChangeNotifications();
}

TEST_F(CatalogTest, ObjectDDLIsCachedUntilTheSchemaChanges) {
  Db->Execute(QStringLiteral(
      "create table t(a); create temp table tt(b); create index ti on t(a);"));
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("t")),
            QStringLiteral("CREATE TABLE t(a)"));
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("tt")),
            QStringLiteral("CREATE TABLE tt(b)"))
      << "an unqualified name finds the temp table when main has none";
  // The first argument names the table that owns the object, here the one the index is on.
  EXPECT_EQ(Db->GetObjectDDL(QStringLiteral("t"), QStringLiteral("ti")),
            QStringLiteral("CREATE INDEX ti on t(a)"));
  // With an owner in temp, the table t of main is not returned.
  EXPECT_TRUE(Db->GetObjectDDL(QStringLiteral("temp.x"), QStringLiteral("t"))
                  .isEmpty());
  // The key holds the resolved schema although the look-up gave none, so t in main and a t
  // elsewhere have separate entries.
  EXPECT_TRUE(Db->DDLCache().contains(QStringLiteral("[main]|[t]")));

  // Another connection's rows leave the texts in place; its schema change shows at the next look-up, before
  // this connection's change check has run.
  auto Other = Open(QStringLiteral("main.db"));
  // Inserting a row changes the file but not its schema. The cached text must still be there
  // afterwards, which the look-up alone would not show, so the cache itself is checked too.
  Other->Execute(QStringLiteral("insert into t values (1)"));
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("t")),
            QStringLiteral("CREATE TABLE t(a)"));
  EXPECT_TRUE(Db->DDLCache().contains(QStringLiteral("[main]|[t]")));
  // Recreating the table with another column makes a stale text recognisable: it would still read
  // t(a).
  Other->Execute(QStringLiteral("drop table t; create table t(a, b)"));
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("t")),
            QStringLiteral("CREATE TABLE t(a, b)"));

  // With change notifications off, a rolled back schema change goes with its texts.
  Db->DisableChangeNotifications();
  Db->Execute(QStringLiteral("begin"));
  Db->Execute(QStringLiteral("drop table t; create table t(x primary key) without rowid"));
  // This look-up may store the text of a table that exists only inside the open transaction, which
  // is what makes the rollback below a real test.
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("t")),
            QStringLiteral("CREATE TABLE t(x primary key) without rowid"));
  Db->Execute(QStringLiteral("rollback"));
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("t")),
            QStringLiteral("CREATE TABLE t(a, b)"));
  // Also answers for the restored table: judged by the rolled back definition, t would still count
  // as WITHOUT ROWID.
  EXPECT_FALSE(Db->IsWithoutRowID(QStringLiteral("t")));
  Db->EnableChangeNotifications();

  // Disconnecting inside the body shows that a look-up without a connection raises an error rather
  // than answering from remembered texts. It comes last because it closes Db.
  EXPECT_EQ(Message([&] {
              Db->SetConnected(false),
                  Db->GetObjectDDL(QString(), QStringLiteral("t"));
            }),
            QStringLiteral("Database not connected."));
}

TEST_F(CatalogTest, UnqualifiedNamesResolveAsTheEngineResolvesThem) {
  {
    // Both files define u and only_first with different numbers of columns, so a column count
    // alone tells which file answered. The block ends before the files are attached, closing both
    // connections.
    auto First = Open(QStringLiteral("first.db"));
    First->Execute(QStringLiteral("create table u(p); create table only_first(f)"));
    auto Second = Open(QStringLiteral("second.db"));
    Second->Execute(QStringLiteral("create table u(q, r); create table only_first(x, y, z)"));
  }
  // The main s has two columns, key a, no rowid, an index and a trigger. The temp s made later
  // differs in each of these, so an answer from the wrong schema shows.
  Db->Execute(QStringLiteral(
      "create table s(a text primary key, b) without rowid; create index si on s(b);"
      "create trigger main_tr after insert on main.s begin select 1; end;"
      "create table shadowed_by_view(a);"));
  // second is attached before first, against alphabetical order, so that a search by name order
  // would give the wrong table.
  Db->Attach(Dir.filePath(QStringLiteral("second.db")), QStringLiteral("second"), QByteArray());
  Db->Attach(Dir.filePath(QStringLiteral("first.db")), QStringLiteral("first"), QByteArray());
  // Before the temp schema exists, main answers, and no look-up brings temp into being.
  EXPECT_EQ(Db->GetKeyFieldNames(QStringLiteral("s")), QStringLiteral("a"));
  EXPECT_TRUE(Db->IsWithoutRowID(QStringLiteral("s")));
  EXPECT_FALSE(Db->IsTempTrigger(QStringLiteral("main_tr")));
  EXPECT_TRUE(Db->GetObjectDDL(QString(), QStringLiteral("temp.s")).isEmpty());
  // With true the search is confined to temporary triggers, so main_tr is missed. With false it is
  // found.
  EXPECT_TRUE(Db->GetTriggerDDL(QString(), QStringLiteral("main_tr"), true).isEmpty());
  EXPECT_FALSE(Db->GetTriggerDDL(QString(), QStringLiteral("main_tr"), false).isEmpty());
  // One list collects the tables, views and indexes of temp, system tables included, so a single
  // name from any of the three calls fails the check.
  QStringList Listed;
  Db->GetTableNames(QStringLiteral("temp"), Listed, true, true, true);
  Db->GetViewNames(QStringLiteral("temp"), Listed, true);
  Db->GetIndexNames(QStringLiteral("temp"), Listed, true, true);
  EXPECT_TRUE(Listed.isEmpty());
  QStringList Schemas;
  Db->GetDatabaseNames(Schemas);
  EXPECT_FALSE(Schemas.contains(QStringLiteral("temp")));
  // Asks the engine itself as well, since SQLite lists temp only once that schema has come into
  // being.
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from pragma_database_list where name = 'temp'")),
            QStringLiteral("0"));
  // A temporary trigger alone brings the temp schema into being; its look-ups find it.
  Db->Execute(QStringLiteral("create temp trigger early_tr after delete on main.shadowed_by_view begin select 1; end"));
  EXPECT_TRUE(Db->IsTempTrigger(QStringLiteral("early_tr")));
  EXPECT_FALSE(Db->GetObjectDDL(QString(), QStringLiteral("temp.early_tr")).isEmpty());

  // From here on the bare name s means the temp table, since SQLite searches temp first, then
  // main, then the attached schemas.
  Db->Execute(QStringLiteral(
      "create temp table s(x, y, z); create temp trigger temp_tr after insert on s begin select 1; end;"
      "create temp view shadowed_by_view as select 1 as one;"));
  TFieldRecordArray Fields;
  Db->GetFields(QStringLiteral("s"), Fields);
  // Three columns mean the temp table, as main.s has two. The assert guards the access to
  // Fields[0] that follows.
  ASSERT_EQ(Fields.size(), 3u);
  EXPECT_EQ(Fields[0].FieldName, QStringLiteral("x"));
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("s")), QStringLiteral("CREATE TABLE s(x, y, z)"));
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("main.s")),
            QStringLiteral("CREATE TABLE s(a text primary key, b) without rowid"));
  EXPECT_TRUE(Db->TableExists(QStringLiteral("s")));
  EXPECT_FALSE(Db->IsWithoutRowID(QStringLiteral("s")));
  EXPECT_EQ(Db->GetRowIDFieldName(QStringLiteral("s")), QStringLiteral("rowid"));
  // An ordinary table without a declared key is identified by its rowid, while main.s on the next
  // line still answers with its primary key column.
  EXPECT_EQ(Db->GetKeyFieldNames(QStringLiteral("s")), QStringLiteral("rowid"));
  EXPECT_EQ(Db->GetKeyFieldNames(QStringLiteral("main.s")), QStringLiteral("a"));
  QStringList Names;
  Db->GetIndexNames(QStringLiteral("s"), Names);
  EXPECT_TRUE(Names.isEmpty()) << "the index belongs to main.s";
  Db->GetTriggerNames(QStringLiteral("s"), Names);
  EXPECT_TRUE(Names.isEmpty()) << "triggers of a temp table are temporary ones";
  Db->GetTemporaryTriggerNames(QStringLiteral("s"), Names);
  EXPECT_EQ(Names, QStringList{QStringLiteral("temp_tr")});
  Names.clear();
  // main.s has only the permanent main_tr, and temp_tr belongs to the other s, so nothing is added
  // to the cleared list.
  Db->GetTemporaryTriggerNames(QStringLiteral("main.s"), Names);
  EXPECT_TRUE(Names.isEmpty());
  EXPECT_TRUE(Db->IsTempTrigger(QStringLiteral("temp_tr")));
  // Passing false does not exclude temporary triggers: it only lifts the restriction to them.
  EXPECT_TRUE(Db->GetTriggerDDL(QString(), QStringLiteral("temp_tr"), false)
                  .startsWith(QStringLiteral("CREATE TRIGGER temp_tr")));
  EXPECT_TRUE(Db->GetTriggerDDL(QStringLiteral("s"), QStringLiteral("main_tr"), false).isEmpty())
      << "the owner s is the temp table";
  EXPECT_FALSE(Db->GetTriggerDDL(QStringLiteral("main.s"), QStringLiteral("main_tr"), false).isEmpty());
  EXPECT_TRUE(Db->GetObjectDDL(QStringLiteral("s"), QStringLiteral("si")).isEmpty()) << "si belongs to main.s";
  EXPECT_FALSE(Db->GetObjectDDL(QStringLiteral("main.s"), QStringLiteral("si")).isEmpty());
  // A temp view hides the main table of the same name.
  EXPECT_FALSE(Db->TableExists(QStringLiteral("shadowed_by_view")));
  EXPECT_TRUE(Db->ViewExists(QStringLiteral("shadowed_by_view")));
  EXPECT_FALSE(Db->IsTable(QStringLiteral("shadowed_by_view")));
  // Attached schemas answer in the order they were attached: second before first.
  Db->GetFields(QStringLiteral("u"), Fields);
  // Two columns are the u of second.db, while first.db has one. For only_first the same choice
  // gives three instead of one.
  EXPECT_EQ(Fields.size(), 2u);
  Db->GetFields(QStringLiteral("only_first"), Fields);
  EXPECT_EQ(Fields.size(), 3u);
  EXPECT_EQ(Db->GetObjectDDL(QString(), QStringLiteral("u")), QStringLiteral("CREATE TABLE u(q, r)"));
  // The engine agrees on every one of these.
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from pragma_table_info('s')")), QStringLiteral("3"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from pragma_table_info('u')")), QStringLiteral("2"));
}

TEST_F(CatalogTest, ObjectKinds) {
  // In tricky, "without rowid" is a column name in quotes. Searching the definition for those
  // words would wrongly take it for a table without a rowid.
  Db->Execute(QStringLiteral(
      "create table plain(a); create table wr(a primary key, b) without rowid;"
      "create table tricky(a, \"without rowid\" text); create temp table tt(a);"
      "create temp trigger ttr after insert on main.plain begin select 1; end;"
      "create temp trigger ttr2 after insert on tt begin select 1; end;"));
  EXPECT_TRUE(Db->IsWithoutRowID(QStringLiteral("wr")));
  EXPECT_FALSE(Db->IsWithoutRowID(QStringLiteral("plain")));
  EXPECT_FALSE(Db->IsWithoutRowID(QStringLiteral("tricky")));
  EXPECT_FALSE(Db->IsWithoutRowID(QStringLiteral("missing")));
  // Only the prefix counts here: the bare tt is not reported as temporary, although the only tt
  // there is lives in temp.
  EXPECT_TRUE(Db->IsTemporaryTable(QStringLiteral("temp.tt")));
  EXPECT_FALSE(Db->IsTemporaryTable(QStringLiteral("tt")));
  EXPECT_TRUE(Db->IsTempTrigger(QStringLiteral("TTR")));
  EXPECT_FALSE(Db->IsTempTrigger(QStringLiteral("t_r")));
  EXPECT_TRUE(CatalogTest::Message([] {}).startsWith(QLatin1Char('<')));
  EXPECT_TRUE(
      TDLSQLiteDatabase::IsSystemTable(QStringLiteral("SQLITE_master")));
  // The check is made on the bare name, ignoring case, and a name with its schema in front does
  // not pass.
  EXPECT_FALSE(
      TDLSQLiteDatabase::IsSystemTable(QStringLiteral("main.sqlite_master")));

  QStringList Triggers;
  // ttr is a temporary trigger on a permanent table, so it is listed under plain, while ttr2 is
  // listed under the temp table it watches.
  Db->GetTemporaryTriggerNames(QStringLiteral("plain"), Triggers);
  EXPECT_EQ(Triggers, QStringList{QStringLiteral("ttr")});
  Triggers.clear();
  Db->GetTemporaryTriggerNames(QStringLiteral("temp.tt"), Triggers);
  EXPECT_EQ(Triggers, QStringList{QStringLiteral("ttr2")});
  Triggers.clear();
  Db->GetTriggerNames(QStringLiteral("temp.tt"), Triggers);
  EXPECT_TRUE(Triggers.isEmpty());
  // The stored text has no "temp" in it, so the schema holding a trigger can't be read from its
  // definition.
  EXPECT_EQ(
      Db->GetTriggerDDL(QString(), QStringLiteral("ttr"), true),
      QStringLiteral(
          "CREATE TRIGGER ttr after insert on main.plain begin select 1; end"));

  // A number is added even when the plain name is free: no table called Table exists, and the
  // answer is still Table1. With Table1 and Table2 taken, the next is Table3.
  EXPECT_EQ(Db->GetUniqueTableName(QString(), QStringLiteral("Table")),
            QStringLiteral("Table1"));
  Db->Execute(QStringLiteral("create table Table1(a); create table Table2(a)"));
  EXPECT_EQ(Db->GetUniqueTableName(QString(), QStringLiteral("Table")),
            QStringLiteral("Table3"));
}

TEST_F(CatalogTest, StatementsWithRowsAndTheirCounts) {
  Db->Execute(
      QStringLiteral("create table t(a); insert into t values (1), (2), (3);"));
  // A Count of -1 stands for "at least one row", used where the exact number depends on the SQLite
  // build, as with collations or the steps EXPLAIN lists. A write has no cursor and counts 0, even
  // when a RETURNING clause would give rows, and so does the SELECT that loads an ICU collation.
  const struct {
    const char *SQL;
    bool Cursor;
    qint64 Count;
  } Cases[] = {
      {"select * from t", true, 3},
      {"select * from t;", true, 3},
      {"select * from t -- trailing comment", true, 3},
      {"SELECT icu_load_collation('pl_PL', 'POLISH')", false, 0},
      {"pragma table_info(t)", true, 1},
      {"pragma collation_list", true, -1},
      {"explain select 1", true, -1},
      {"update t set a = a", false, 0},
      {"insert into t select 4 where 0", false, 0},
      {"delete from t where a > 100 returning a", false, 0},
      {"values (1), (2)", true, 2},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.SQL);
    const QString SQL = QString::fromUtf8(C.SQL);
    EXPECT_EQ(Db->HasSQLCursor(SQL), C.Cursor);
    if (C.Count >= 0)
      EXPECT_EQ(Db->GetRecordCount(SQL), C.Count);
    else
      EXPECT_GT(Db->GetRecordCount(SQL), 0);
  }
  // The count is of result rows, not of the value in them: count(*) gives one row, whose value is
  // 3.
  EXPECT_EQ(Db->GetRecordCount(QStringLiteral("select count(*) from t")), 1);
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")),
            QStringLiteral("3"))
      << "counting ran nothing twice";
  const QString Error = Message(
      [&] { Db->GetRecordCount(QStringLiteral("select * from missing")); });
  EXPECT_TRUE(Error.contains(QStringLiteral("no such table: missing")))
      << Error.toStdString();
}

TEST_F(CatalogTest, CountingNeverRunsStatementsThatWrite) {
  Db->Execute(QStringLiteral("create table t(a); insert into t values (1), (2), (3); pragma user_version = 5;"
                             "pragma cache_size = 1000;"));
  const auto Snapshot = [&] {
    return Db->GetStringValue(QStringLiteral("select group_concat(a, ',') from t")) + QLatin1Char('|') +
           Db->GetStringValue(QStringLiteral("pragma user_version")) + QLatin1Char('|') +
           Db->GetStringValue(QStringLiteral("pragma cache_size"));
  };
  const QString Before = Snapshot();
  ASSERT_EQ(Before.toStdString(), "1,2,3|5|1000");
  const struct {
    const char *SQL;
    bool Cursor;
  } Cases[] = {
      {"delete from t returning a", false},
      {"insert into t values (4) returning a", false},
      {"update t set a = a + 10 returning a", false},
      {"with doomed as (select 2) delete from t where a in doomed returning a", false},
      {"-- a comment first\ndelete from t returning *", false},
      {"delete from t", false},
      // Setting pragmas take effect when they are prepared; acting ones when they are stepped.
      {"pragma user_version = 9", false},
      {"pragma main.cache_size = 10", false},
      {"pragma cache_size(20)", false},
      {"pragma wal_checkpoint", false},
      {"pragma optimize", false},
      // EXPLAIN only lists the program of the statement.
      {"explain delete from t", true},
      {"pragma table_info(t)", true},
      {"pragma user_version", true},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.SQL);
    const QString SQL = QString::fromUtf8(C.SQL);
    EXPECT_EQ(Db->HasSQLCursor(SQL), C.Cursor);
    const qint64 Count = Db->GetRecordCount(SQL);
    EXPECT_TRUE(C.Cursor || Count == 0) << Count;
    // Compared after each statement rather than once at the end, so that the trace names the one
    // that changed something.
    EXPECT_EQ(Snapshot().toStdString(), Before.toStdString());
  }
  // The engine's counter spans the whole connection, so it would also reveal a write that left the
  // same values behind.
  EXPECT_EQ(Db->GetTotalChanges(), 3) << "only the three inserts of the fixture changed rows";
}

TEST_F(CatalogTest, RecordSetsValuesAndCollations) {
  Db->Execute(QStringLiteral(
      "create table t(a, b); insert into t values (1, 'x'), (null, 'y');"));
  // Sorting by b fixes the rows: 0 is (1, 'x') and 1 is (null, 'y'). The alias Bee shows that
  // names come from the query, not from the table.
  auto Set =
      Db->GetRecordSet(QStringLiteral("select a, b as Bee from t order by b"));
  EXPECT_EQ(Set->GetNames(),
            QStringList({QStringLiteral("a"), QStringLiteral("Bee")}));
  ASSERT_EQ(Set->GetRecordCount(), 2);
  EXPECT_EQ(Set->GetValue(0, 0), QStringLiteral("1"));
  // A NULL is read as an empty string, so the record set's text can't tell it from an empty text.
  EXPECT_EQ(Set->GetValue(1, 0), QString());
  EXPECT_EQ(Set->GetValueByName(1, QStringLiteral("bee")), QStringLiteral("y"));
  // SQL holding only a comment gives a set without columns instead of an error.
  EXPECT_EQ(Db->GetRecordSet(QStringLiteral("  -- nothing"))->GetNames().size(),
            0);

  QStringList Values{QStringLiteral("kept")};
  Db->GetValues(QStringLiteral("select b from t order by b"), Values);
  EXPECT_EQ(Values, QStringList({QStringLiteral("kept"), QStringLiteral("x"),
                                 QStringLiteral("y")}));

  QStringList Collations;
  Db->GetCollations(QString(), Collations);
  EXPECT_TRUE(Collations.contains(QStringLiteral("NOCASE")));
  EXPECT_TRUE(Collations.contains(QStringLiteral("BINARY")));
  // The names come back sorted, which the relative position of two built-in collations is enough
  // to show.
  EXPECT_LT(Collations.indexOf(QStringLiteral("BINARY")),
            Collations.indexOf(QStringLiteral("NOCASE")));
}

TEST_F(CatalogTest, ConnectionInformation) {
  EXPECT_TRUE(Db->Exists());
  EXPECT_EQ(Db->Encoding(), teUTF8);
  EXPECT_FALSE(Db->DatabaseReadOnly(QStringLiteral("main")));
  EXPECT_FALSE(Db->HasPendingChanges());
  Db->BeginTransaction();
  Db->Execute(QStringLiteral("create table t(a)"));
  // Opening a transaction is not what is tested: the change is pending once a statement has
  // written inside it, and no longer after Commit.
  EXPECT_TRUE(Db->HasPendingChanges());
  Db->Commit();
  EXPECT_FALSE(Db->HasPendingChanges());

  // This connection is never opened, so the answers about it come from its file name and the disk.
  // The in-memory name counts as existing and is recognised in capitals too.
  TDLSQLiteDatabase Memory;
  Memory.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
  Memory.SetFileName(QStringLiteral(":MEMORY:"));
  EXPECT_TRUE(Memory.Exists());
  EXPECT_FALSE(Memory.DatabaseReadOnly(QStringLiteral("main")));
  Memory.SetFileName(Dir.filePath(QStringLiteral("none.db")));
  EXPECT_FALSE(Memory.Exists());
  QStringList Names{QStringLiteral("x")};
  // Without a connection the list is emptied rather than left alone or an error raised: the "x"
  // put in beforehand must be gone.
  Memory.GetDatabaseNames(Names);
  EXPECT_TRUE(Names.isEmpty());

  // Plain "UTF-16" leaves the byte order to the machine, and the expected teUTF16LE holds on a
  // little-endian one. The other names state their order.
  const struct {
    const char *Encoding;
    TSQLiteTextEncoding Expected;
  } Cases[] = {{"UTF-16be", teUTF16BE},
               {"UTF-16le", teUTF16LE},
               {"UTF-16", teUTF16LE},
               {"UTF-8", teUTF8}};
  int N = 0;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Encoding);
    // The encoding is fixed when a database is created, so each case needs a new file name. With a
    // repeated name Open would connect to the existing file and ignore the encoding.
    auto Fresh = Open(QStringLiteral("enc%1.db").arg(++N),
                      QString::fromUtf8(C.Encoding));
    EXPECT_EQ(Fresh->Encoding(), C.Expected);
    Fresh->SetConnected(false);
    EXPECT_EQ(Message([&] { Fresh->Encoding(); }),
              QStringLiteral("Database not connected."));
  }

  // A second connection to the fixture's existing file, which Db still has open for writing. The
  // read-only flag is set before connecting, and being read-only belongs to the connection, not
  // the file.
  auto ReadOnly = std::make_unique<TDLSQLiteDatabase>();
  ReadOnly->SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
  ReadOnly->SetFileName(Dir.filePath(QStringLiteral("main.db")));
  ReadOnly->SetOpenReadOnly(true);
  ReadOnly->SetConnected(true);
  EXPECT_TRUE(ReadOnly->DatabaseReadOnly(QStringLiteral("main")));
}

// These questions are static functions of the SQL text, so neither the fixture nor a database is
// needed, and the tables named need not exist.
TEST(CatalogStatements, ParserQuestions) {
  // Simple is narrower than Select: an expression or a join rules it out. "select from where" is
  // not valid SQL, yet it still counts as a SELECT while not being simple, and empty text answers
  // no to all three.
  const struct {
    const char *SQL;
    bool Select, Simple, OrderBy;
  } Cases[] = {
      {"select a, b from t", true, true, false},
      {"select a from t order by a", true, true, true},
      {"select a + 1 from t", true, false, false},
      {"select a from t join u on t.a = u.a", true, false, false},
      {"update t set a = 1", false, false, false},
      {"select from where", true, false, false},
      {"", false, false, false},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.SQL);
    const QString SQL = QString::fromUtf8(C.SQL);
    EXPECT_EQ(TDLSQLiteDatabase::IsSelectSQL(SQL), C.Select);
    EXPECT_EQ(TDLSQLiteDatabase::IsSimpleSelect(SQL), C.Simple);
    EXPECT_EQ(TDLSQLiteDatabase::HasOrderBy(SQL), C.OrderBy);
  }
}
