// Checks the connection's catalog, index and key answers on a fixture database of a dozen linked tables
// against what the sqlite3 program reports about the same file.
#include "Orlo.SQLite3.Database.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Keywords.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Rowid tables, WITHOUT ROWID tables, every kind of primary key, unique columns, plain, multi-column, partial
// and expression indexes, columns that take the rowid's names, names that need quoting or that LIKE would
// match wrongly ("rate_%_table" matches "rateX_yz_table", which is created first), a view, a trigger and an
// FTS5 table with its shadow tables.
const char *const FixtureSQL = R"SQL(
PRAGMA foreign_keys = ON;
CREATE TABLE customers(id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, name VARCHAR(40) DEFAULT 'anon',
  created REAL DEFAULT (julianday('now')));
CREATE TABLE orders(order_no integer primary key, customer_id INTEGER NOT NULL REFERENCES customers(id)
  ON DELETE CASCADE, total NUMERIC(10,2) DEFAULT 0, status VARCHAR(20) DEFAULT 'new');
CREATE TABLE products(sku TEXT PRIMARY KEY, title TEXT NOT NULL, price REAL CHECK (price >= 0),
  "größe" TEXT DEFAULT '');
CREATE TABLE order_lines(order_no INTEGER NOT NULL REFERENCES orders, line INTEGER NOT NULL,
  sku TEXT REFERENCES products(sku), qty INTEGER DEFAULT 1, PRIMARY KEY (line, order_no));
CREATE TABLE tags(tag TEXT NOT NULL, lang TEXT NOT NULL DEFAULT 'en', label TEXT,
  PRIMARY KEY (lang, tag)) WITHOUT ROWID;
CREATE TABLE product_tags(sku TEXT REFERENCES products, lang TEXT, tag TEXT,
  FOREIGN KEY (lang, tag) REFERENCES tags(lang, tag), UNIQUE (sku, tag, lang));
CREATE TABLE legacy(rowid TEXT, payload BLOB, customer_id INTEGER REFERENCES customers);
CREATE TABLE shadowed("rowid" INTEGER, "_rowid_" TEXT, "OID" TEXT, note TEXT NOT NULL,
  PRIMARY KEY (note, "rowid"));
CREATE TABLE audit_log(id INTEGER PRIMARY KEY DESC, order_no INTEGER REFERENCES orders(order_no),
  at TEXT DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE "ship to"("ship id" INTEGER PRIMARY KEY, "customer id" INTEGER REFERENCES customers(id),
  "zip%code" TEXT, "say ""hi""" TEXT);
CREATE TABLE "rateX_yz_table"(k INTEGER PRIMARY KEY, note TEXT) WITHOUT ROWID;
CREATE TABLE "rate_%_table"(code INT PRIMARY KEY, rate REAL, k INTEGER REFERENCES "rateX_yz_table"(k));
CREATE TABLE "quo""ted.name"("a.b" TEXT NOT NULL, sku TEXT REFERENCES products, "x y" INTEGER NOT NULL,
  PRIMARY KEY ("x y", "a.b")) WITHOUT ROWID;
CREATE INDEX orders_by_customer ON orders(customer_id, status DESC);
CREATE INDEX orders_open ON orders(status) WHERE status <> 'done';
CREATE UNIQUE INDEX customers_lower_email ON customers(lower(email));
CREATE INDEX "ship to idx" ON "ship to"("zip%code", "customer id");
CREATE VIEW order_totals AS SELECT c.id, c.email, sum(o.total) AS total
  FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY c.id;
CREATE TRIGGER orders_audit AFTER INSERT ON orders BEGIN
  INSERT INTO audit_log(order_no) VALUES (new.order_no);
END;
CREATE VIRTUAL TABLE docs USING fts5(title, body);
INSERT INTO customers(email) VALUES ('a@example.org');
INSERT INTO orders(customer_id, total) VALUES (1, 12.5);
INSERT INTO docs VALUES ('first', 'some text');
)SQL";

// GoogleTest prints std::string as readable text, so the comparisons below convert both sides with
// these overloads first.
std::string Str(const QString &Text) { return Text.toStdString(); }

// The items one per line, for readable failure output.
std::string Str(const QStringList &List) {
  return List.isEmpty() ? std::string("<none>") : List.join(QStringLiteral("\n")).toStdString();
}

// Takes its own copy, so the caller's list keeps its order. It is applied to both sides of a
// comparison where order is not part of the expectation.
QStringList Sorted(QStringList List) {
  List.sort();
  return List;
}

// A name the connection may write without quotes: not starting with a digit, every ASCII character a
// letter, a digit or "_", and not a word of the keyword list in force.
bool NeedsNoQuotes(const QString &Name) {
  // An empty name cannot be written bare, so it counts as needing quotes. This test must come
  // first, because front() requires a non-empty string.
  if (Name.isEmpty() || Name.front().isDigit() || SQLiteKeywords().Contains(Name))
    return false;
  return std::all_of(Name.begin(), Name.end(), [](QChar C) {
    // UTF-16 units from 128 up pass, so "größe" needs no quotes, while the blank in "ship to" and
    // the "%" in "zip%code" make those names fail.
    return C.unicode() >= 128 || (C >= QLatin1Char('a') && C <= QLatin1Char('z')) ||
           (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) || (C >= QLatin1Char('0') && C <= QLatin1Char('9')) ||
           C == QLatin1Char('_');
  });
}

// The names of a list the connection answered, unquoted; each must be quoted exactly when its name needs it.
QStringList Unquoted(const QStringList &Listed) {
  QStringList Result;
  for (const QString &Name : Listed) {
    const QString Raw = UnquoteIdentifier(Name);
    // Both sides are booleans, so superfluous quotes fail just as missing ones do. The check is
    // non-fatal, and the raw name is added either way, so the caller's list comparison still runs.
    EXPECT_EQ(Name == Raw, NeedsNoQuotes(Raw)) << "quoting of " << Str(Name);
    Result << Raw;
  }
  return Result;
}

// Runs the sqlite3 program (no start-up file) with Options on File and SQL; its output, or nullopt after
// reporting a failure.
std::optional<QByteArray> RunSQLite3Program(const QStringList &Options, const QString &File, const QString &SQL) {
  QProcess Program;
  // The arguments go to the program as a list without a shell in between, so the quotes, percent
  // signs and line breaks in SQL arrive unchanged. With -bail the first failing statement ends the
  // run, so a half-built database is reported as a failure.
  Program.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-batch"), QStringLiteral("-bail"),
                                                       QStringLiteral("-init"), QStringLiteral("/dev/null")}
                                               << Options << File << SQL);
  // waitForFinished() also returns false when the program could not be started or is still running
  // after 60 seconds. It has to be evaluated first, because the exit status and exit code mean
  // something only once the process has ended.
  if (!Program.waitForFinished(60000) || Program.exitStatus() != QProcess::NormalExit || Program.exitCode() != 0) {
    ADD_FAILURE() << "sqlite3 failed on: " << Str(SQL) << "\n" << Program.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return Program.readAllStandardOutput();
}

// What the sqlite3 program answers about one file: the rows of a single statement in its JSON mode.
QJsonArray AskSQLite3Program(const QString &File, const QString &SQL) {
  // -readonly keeps these queries from changing the file whose description is being collected.
  const auto Answer = RunSQLite3Program({QStringLiteral("-readonly"), QStringLiteral("-json")}, File, SQL);
  if (!Answer)
    return QJsonArray();
  const QByteArray &Output = *Answer;
  // In JSON mode the program prints nothing at all for a statement without rows. Empty input is a
  // parse error for QJsonDocument, so it is turned into an empty array before the parser sees it.
  if (Output.trimmed().isEmpty())
    return QJsonArray();
  QJsonParseError Error;
  const QJsonDocument Document = QJsonDocument::fromJson(Output, &Error);
  // A parse error is recorded but does not stop the run; the document is then null and yields an
  // empty array.
  EXPECT_EQ(Error.error, QJsonParseError::NoError) << Output.toStdString();
  return Document.array();
}

// SQL NULL arrives as JSON null and becomes a null string, which compares equal to an empty one. A
// JSON number would also come out empty here, so numeric columns are read with toInt() instead.
QString Text(const QJsonValue &Value) { return Value.isNull() ? QString() : Value.toString(); }

// PK is 0 for a column outside the primary key, otherwise its position in the key counted from 1.
// For order_lines with PRIMARY KEY (line, order_no), line has 1 and order_no has 2.
struct TColumnInfo {
  QString Name, Type, Default;
  bool NotNull = false;
  int PK = 0;
};

struct TIndexInfo {
  QString Name, Origin;
  bool Unique = false;
  QStringList Columns;
};

// One table, view or virtual table of the fixture as the sqlite3 program describes it.
struct TObjectInfo {
  QString Name, Kind; // Kind: "table", "shadow", "virtual" or "view" (pragma table_list)
  bool WithoutRowID = false;
  std::vector<TColumnInfo> Columns;          // pragma table_info
  QStringList AllColumnNames;                // pragma table_xinfo, hidden columns included
  std::vector<TIndexInfo> Indexes;           // pragma index_list with index_info
  QStringList CatalogIndexes, StoredIndexes; // sqlite_master: every index / those with stored SQL
  QStringList Triggers;                      // sqlite_master: triggers on this table

  // The primary-key columns in key order.
  QStringList KeyColumns() const {
    // Pointers are sorted rather than columns, which leaves Columns in declaration order; the
    // field test compares that list position by position. For order_lines, declared as order_no
    // then line, the result is line, order_no.
    std::vector<const TColumnInfo *> Keys;
    for (const auto &C : Columns)
      if (C.PK != 0)
        Keys.push_back(&C);
    std::sort(Keys.begin(), Keys.end(), [](const auto *A, const auto *B) { return A->PK < B->PK; });
    QStringList Result;
    for (const auto *C : Keys)
      Result << C->Name;
    return Result;
  }
  // The rowid names that reach the hidden rowid: none without one, else those no column takes.
  QStringList UsableRowIDNames() const {
    // Views and virtual tables yield an empty list here, because the tests expect the connection
    // to offer no rowid name for them.
    QStringList Result;
    if (Kind != QLatin1String("table") && Kind != QLatin1String("shadow"))
      return Result;
    if (WithoutRowID)
      return Result;
    // The order of the aliases is part of the expectation, since the first usable one must also be
    // the field name and the key the connection reports. Column names match without regard to
    // case: legacy has a column rowid, which leaves _rowid_ and oid, and shadowed takes all three
    // names with "OID" among them.
    for (const char *Alias : {"rowid", "_rowid_", "oid"})
      if (!AllColumnNames.contains(QLatin1String(Alias), Qt::CaseInsensitive))
        Result << QLatin1String(Alias);
    return Result;
  }
};

struct TSQLite3Answers {
  // SQL is empty for an index that SQLite made itself for a key or UNIQUE constraint, because the
  // catalog stores NULL there.
  struct TMasterRow {
    QString Type, Name, TableName, SQL;
  };
  std::vector<TMasterRow> Master;
  std::vector<TObjectInfo> Objects; // every table (shadow and virtual included) and view, system tables left out

  QStringList MasterNames(const char *Type) const {
    QStringList Result;
    for (const auto &Row : Master)
      if (Row.Type == QLatin1String(Type))
        Result << Row.Name;
    return Result;
  }
  // The outer loop runs over the objects, so the names come out in the order of Objects whatever
  // the order of Kinds. An object has one kind, so it is added once as long as Kinds has no
  // duplicates.
  QStringList ObjectNames(std::initializer_list<const char *> Kinds) const {
    QStringList Result;
    for (const auto &O : Objects)
      for (const char *Kind : Kinds)
        if (O.Kind == QLatin1String(Kind))
          Result << O.Name;
    return Result;
  }
};

// Collects the expected values in two stages: first one TObjectInfo per table or view, then the
// columns, indexes and triggers, which are attached to their owner by name. If a query fails, a
// test failure is recorded and its rows are simply absent.
TSQLite3Answers ReadWithSQLite3Program(const QString &File) {
  TSQLite3Answers Answers;
  auto Ask = [&](const char *SQL) { return AskSQLite3Program(File, QString::fromUtf8(SQL)); };
  for (const QJsonValue &Row : Ask("select type, name, tbl_name, sql from sqlite_master")) {
    const QJsonObject R = Row.toObject();
    Answers.Master.push_back({Text(R[QLatin1String("type")]), Text(R[QLatin1String("name")]),
                              Text(R[QLatin1String("tbl_name")]), Text(R[QLatin1String("sql")])});
  }
  std::map<QString, TObjectInfo *> ByName;
  // The underscore is escaped because LIKE would otherwise take it for any character and also drop
  // a table called, say, "sqliteX1".
  const QJsonArray TableList =
      Ask("select name, type, wr from pragma_table_list where schema = 'main' and lower(name) not like 'sqlite\\_%' "
          "escape '\\' order by name");
  Answers.Objects.reserve(TableList.size());
  for (const QJsonValue &Row : TableList) {
    const QJsonObject R = Row.toObject();
    TObjectInfo Info;
    Info.Name = Text(R[QLatin1String("name")]);
    Info.Kind = Text(R[QLatin1String("type")]);
    Info.WithoutRowID = R[QLatin1String("wr")].toInt() != 0;
    Answers.Objects.push_back(Info);
  }
  // The addresses are taken only after the last push_back, because a growing vector would move its
  // elements. Objects must not gain or lose entries while ByName is in use.
  for (auto &O : Answers.Objects)
    ByName[O.Name] = &O;
  auto Find = [&](const QJsonObject &R, const char *Key) -> TObjectInfo * {
    const auto It = ByName.find(Text(R[QLatin1String(Key)]));
    return It == ByName.end() ? nullptr : It->second;
  };
  // Sorting by cid keeps the columns in declaration order, which the field test relies on when it
  // pairs fields and columns by index.
  for (const QJsonValue &Row :
       Ask("select m.name as tbl, p.* from pragma_table_list m join pragma_table_info(m.name) p "
           "where m.schema = 'main' order by m.name, p.cid")) {
    const QJsonObject R = Row.toObject();
    if (TObjectInfo *O = Find(R, "tbl"))
      O->Columns.push_back({Text(R[QLatin1String("name")]), Text(R[QLatin1String("type")]),
                            Text(R[QLatin1String("dflt_value")]), R[QLatin1String("notnull")].toInt() != 0,
                            R[QLatin1String("pk")].toInt()});
  }
  // table_xinfo also reports hidden columns, which table_info leaves out; an FTS5 table has such
  // columns. They are kept apart because the connection's field list is compared with the visible
  // columns only.
  for (const QJsonValue &Row : Ask("select m.name as tbl, p.name from pragma_table_list m join "
                                   "pragma_table_xinfo(m.name) p where m.schema = 'main' order by m.name, p.cid")) {
    const QJsonObject R = Row.toObject();
    if (TObjectInfo *O = Find(R, "tbl"))
      O->AllColumnNames << Text(R[QLatin1String("name")]);
  }
  // The index entries are created here with empty column lists. The next query fills them, so it
  // has to run afterwards.
  for (const QJsonValue &Row : Ask("select m.name as tbl, l.name, l.\"unique\", l.origin from pragma_table_list m "
                                   "join pragma_index_list(m.name) l where m.schema = 'main' order by m.name, l.seq")) {
    const QJsonObject R = Row.toObject();
    if (TObjectInfo *O = Find(R, "tbl"))
      O->Indexes.push_back({Text(R[QLatin1String("name")]), Text(R[QLatin1String("origin")]),
                            R[QLatin1String("unique")].toInt() == 1, {}});
  }
  // Ordering by seqno gives the columns in index order, for example customer_id before status for
  // orders_by_customer. An expression has a NULL name and adds an empty entry, so the number of
  // columns stays right.
  for (const QJsonValue &Row : Ask("select m.name as tbl, l.name as idx, i.name from pragma_table_list m "
                                   "join pragma_index_list(m.name) l join pragma_index_info(l.name) i "
                                   "where m.schema = 'main' order by m.name, l.seq, i.seqno")) {
    const QJsonObject R = Row.toObject();
    if (TObjectInfo *O = Find(R, "tbl"))
      for (auto &Index : O->Indexes)
        if (Index.Name == Text(R[QLatin1String("idx")]))
          Index.Columns << Text(R[QLatin1String("name")]);
  }
  // For an index or trigger, tbl_name is the table it belongs to. The catalog has no row for the
  // primary-key index of a WITHOUT ROWID table, so CatalogIndexes can be shorter than Indexes, as
  // for tags.
  for (const auto &Row : Answers.Master) {
    const auto It = ByName.find(Row.TableName);
    if (It == ByName.end())
      continue;
    if (Row.Type == QLatin1String("index")) {
      It->second->CatalogIndexes << Row.Name;
      if (!Row.SQL.isEmpty())
        It->second->StoredIndexes << Row.Name;
    } else if (Row.Type == QLatin1String("trigger")) {
      It->second->Triggers << Row.Name;
    }
  }
  return Answers;
}

// The database file is built and described once for the whole suite, because that takes several
// runs of the sqlite3 program. The tests only query the file, so they can share it and run in any
// order.
class FixtureDatabaseTest : public ::testing::Test {
protected:
  // Dir owns the directory on disk and removes it, with the database in it, when the object is
  // deleted.
  struct TShared {
    QTemporaryDir Dir;
    QString File;
    TSQLite3Answers Answers;
  };

  // A failed ASSERT here returns early and leaves Answers empty, with Shared already set. SetUp()
  // looks at both, so the tests then stop instead of running without expected values.
  static void SetUpTestSuite() {
    Shared = new TShared;
    ASSERT_TRUE(Shared->Dir.isValid());
    Shared->File = Shared->Dir.filePath(QStringLiteral("fixture.db"));
    ASSERT_TRUE(RunSQLite3Program({}, Shared->File, QString::fromUtf8(FixtureSQL)));
    Shared->Answers = ReadWithSQLite3Program(Shared->File);
  }
  static void TearDownTestSuite() {
    delete Shared;
    Shared = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(Shared, nullptr);
    // Most checks loop over Objects and would pass without comparing anything if the list were
    // empty. The lower bound turns that case into a failure.
    ASSERT_GE(Answers().Objects.size(), 12u) << "the sqlite3 program did not describe the fixture";
    // The driver and the file name have to be in place before SetConnected(true) opens the file.
    Db.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Db.SetFileName(Shared->File);
    Db.SetConnected(true);
  }

  static const TSQLite3Answers &Answers() { return Shared->Answers; }

  // The names the connection lists for the tables (shadow tables included), views, triggers and indexes of
  // "main", keyed by the unquoted name, so that each object is addressed by the name the connection gives it.
  std::map<QString, QString> ListedNames() {
    // The four lists share one map, so a name occurring in two of them would keep the later entry.
    // The fixture gives its tables, views, triggers and indexes distinct names, and additions to
    // it should do the same.
    std::map<QString, QString> Result;
    QStringList Tables, Views, Triggers, Indexes;
    Db.GetTableNames(QStringLiteral("main"), Tables, false, true, true);
    Db.GetViewNames(QStringLiteral("main"), Views, true);
    Db.GetTriggerNames(QStringLiteral("main"), Triggers, true);
    Db.GetIndexNames(QStringLiteral("main"), Indexes, true, true);
    for (const QStringList *List : {&Tables, &Views, &Triggers, &Indexes})
      for (const QString &Name : *List)
        Result[UnquoteIdentifier(Name)] = Name;
    return Result;
  }
  // The name the connection listed for Raw (always quoted when it did not list it).
  QString Listed(const std::map<QString, QString> &Names, const QString &Raw) {
    const auto It = Names.find(Raw);
    return It == Names.end() ? QuoteWithIdentifierChars(Raw) : It->second;
  }

  inline static TShared *Shared = nullptr;
  // GoogleTest creates a new fixture object for every test, so each test starts with its own
  // connection and carries no cached answers over from another.
  TDLSQLiteDatabase Db;
};

// The primary-key columns (in key order) and every index's columns are the index pragmas' answers.
void ExpectIndexColumns(TDLSQLiteDatabase &Db, const QString &Table, const TObjectInfo &Object) {
  // An empty index name asks for the primary key. This must also work for a key that has no index,
  // such as customers.id, which is the rowid itself.
  QStringList PrimaryFields;
  Db.GetIndexFields(Table, QString(), PrimaryFields);
  EXPECT_EQ(Str(PrimaryFields), Str(Object.KeyColumns())) << "primary key in key order";
  for (const TIndexInfo &Index : Object.Indexes) {
    SCOPED_TRACE(Str(Index.Name));
    QStringList Fields;
    // The index name is passed raw, without quotes, even for names such as "ship to idx". For
    // customers_lower_email the expected list is one empty string, which Str() keeps apart from no
    // columns at all.
    Db.GetIndexFields(Table, Index.Name, Fields);
    EXPECT_EQ(Str(Fields), Str(Index.Columns));
  }
}

} // namespace

TEST_F(FixtureDatabaseTest, ObjectListsMatchTheCatalog) {
  QStringList Tables;
  // Of the three flags, the first adds system tables and the second adds shadow tables; the calls
  // in this test switch them one at a time.
  Db.GetTableNames(QStringLiteral("main"), Tables, false, false, true);
  EXPECT_EQ(Str(Sorted(Unquoted(Tables))), Str(Sorted(Answers().ObjectNames({"table", "virtual"}))))
      << "shadow and system tables are left out";
  // Fatal, because last() must not be called on an empty list.
  ASSERT_FALSE(Tables.isEmpty());
  EXPECT_EQ(Str(Tables.last()), "docs") << "virtual tables come last";

  QStringList WithShadow;
  Db.GetTableNames(QStringLiteral("main"), WithShadow, false, true, true);
  EXPECT_EQ(Str(Sorted(Unquoted(WithShadow))), Str(Sorted(Answers().ObjectNames({"table", "virtual", "shadow"}))));

  QStringList WithSystem;
  Db.GetTableNames(QStringLiteral("main"), WithSystem, true, false, true);
  // The catalog records shadow tables as ordinary tables, so they are taken out again to match a
  // call that asks for system tables but not shadow tables.
  QStringList CatalogTables = Answers().MasterNames("table");
  for (const QString &Shadow : Answers().ObjectNames({"shadow"}))
    CatalogTables.removeAll(Shadow);
  // sqlite_master and sqlite_temp_master have no rows of their own in the catalog, yet the
  // connection is expected to list them, so they are added by hand.
  EXPECT_EQ(Str(Sorted(Unquoted(WithSystem))),
            Str(Sorted(CatalogTables << QStringLiteral("sqlite_master") << QStringLiteral("sqlite_temp_master"))));

  QStringList Views, Triggers;
  Db.GetViewNames(QStringLiteral("main"), Views, true);
  Db.GetTriggerNames(QStringLiteral("main"), Triggers, true);
  EXPECT_EQ(Str(Sorted(Unquoted(Views))), Str(Sorted(Answers().MasterNames("view"))));
  EXPECT_EQ(Str(Sorted(Unquoted(Triggers))), Str(Sorted(Answers().MasterNames("trigger"))));

  QStringList Indexes, UserIndexes;
  Db.GetIndexNames(QStringLiteral("main"), Indexes, true, true);
  Db.GetIndexNames(QStringLiteral("main"), UserIndexes, false, true);
  EXPECT_EQ(Str(Sorted(Unquoted(Indexes))), Str(Sorted(Answers().MasterNames("index"))));
  QStringList CatalogUserIndexes = Answers().MasterNames("index");
  // SQLite reserves the prefix "sqlite_" for itself, so this removes the automatic indexes and
  // cannot hit one made with CREATE INDEX.
  CatalogUserIndexes.removeIf([](const QString &Name) { return Name.startsWith(QLatin1String("sqlite_")); });
  EXPECT_EQ(Str(Sorted(Unquoted(UserIndexes))), Str(Sorted(CatalogUserIndexes)));
}

TEST_F(FixtureDatabaseTest, ObjectDDLIsTheStoredSQL) {
  const auto Names = ListedNames();
  // Without this lower bound an empty catalog would let the loop pass with nothing compared.
  ASSERT_GE(Answers().Master.size(), 30u);
  for (const auto &Row : Answers().Master) {
    SCOPED_TRACE(Str(Row.Type + QLatin1Char(' ') + Row.Name));
    const QString Name = Listed(Names, Row.Name);
    // Each object is asked for by its bare name, with the "main." prefix, and by its bare name
    // again, so a repeated request must give the same text. Automatic indexes have no stored SQL
    // and must yield an empty string.
    EXPECT_EQ(Str(Db.GetObjectDDL(QString(), Name)), Str(Row.SQL));
    EXPECT_EQ(Str(Db.GetObjectDDL(QString(), QStringLiteral("main.") + Name)), Str(Row.SQL));
    EXPECT_EQ(Str(Db.GetObjectDDL(QString(), Name)), Str(Row.SQL)) << "from the cache";
    if (Row.Type == QLatin1String("trigger")) {
      EXPECT_EQ(Str(Db.GetTriggerDDL(QString(), Name, false)), Str(Row.SQL));
    }
  }
}

TEST_F(FixtureDatabaseTest, IndexesAndPrimaryKeysMatchTheIndexPragmas) {
  const auto Names = ListedNames();
  for (const TObjectInfo &Object : Answers().Objects) {
    SCOPED_TRACE(Str(Object.Kind + QLatin1Char(' ') + Object.Name));
    const QString Table = Listed(Names, Object.Name);

    // The two calls differ in scope: GetIndexNames includes the automatic indexes, while this
    // overload of GetIndexes reports just those with stored SQL.
    QStringList IndexNames, StoredIndexes;
    Db.GetIndexNames(Table, IndexNames);
    Db.GetIndexes(Table, StoredIndexes);
    EXPECT_EQ(Str(Sorted(IndexNames)), Str(Sorted(Object.CatalogIndexes)));
    EXPECT_EQ(Str(Sorted(StoredIndexes)), Str(Sorted(Object.StoredIndexes)));

    // The primary entry is the index the engine made for the key; a key kept as the rowid has no index and is
    // listed without a name.
    const QStringList KeyColumns = Object.KeyColumns();
    QString Primary;
    QStringList Expected, ExpectedDefs;
    // Builds the expected text per index. The key index of order_lines gives
    // "sqlite_autoindex_order_lines_1:PU" as a record and
    // "sqlite_autoindex_order_lines_1|line;order_no|PU" as a definition; orders_by_customer has no
    // marks and ends in a bare colon or bar.
    for (const TIndexInfo &Index : Object.Indexes) {
      const bool IsPrimary = Index.Origin == QLatin1String("pk");
      const QString Marks = QLatin1String(IsPrimary ? "P" : "") + QLatin1String(Index.Unique ? "U" : "");
      Expected << Index.Name + QLatin1Char(':') + Marks;
      ExpectedDefs << Index.Name + QLatin1Char('|') + Index.Columns.join(QLatin1Char(';')) + QLatin1Char('|') + Marks;
      if (IsPrimary)
        Primary = Expected.last();
    }
    // Reached with key columns but no index of origin "pk", which means the key is the rowid. For
    // orders the expected record is ":PU" and the definition "|order_no|PU".
    if (Primary.isEmpty() && !KeyColumns.isEmpty()) {
      Primary = QStringLiteral(":PU");
      Expected << Primary;
      ExpectedDefs << QLatin1Char('|') + KeyColumns.join(QLatin1Char(';')) + QStringLiteral("|PU");
    }

    TIndexRecordArray Records;
    Db.GetIndexes(Table, Records);
    QStringList Actual;
    for (const TIndexRecord &R : Records)
      Actual << R.IndexName + QLatin1Char(':') + QLatin1String(R.Options.testFlag(ixPrimary) ? "P" : "") +
                    QLatin1String(R.Options.testFlag(ixUnique) ? "U" : "");
    EXPECT_EQ(Str(Sorted(Actual)), Str(Sorted(Expected)));
    // The comparison above sorts both lists and so loses the order; the position of the primary
    // entry needs this separate check. The emptiness tests also keep first() from being called on
    // an empty list.
    if (!Primary.isEmpty() && !Actual.isEmpty()) {
      EXPECT_EQ(Str(Actual.first()), Str(Primary)) << "the primary key comes first";
    }

    ExpectIndexColumns(Db, Table, Object);

    TIndexDefs Defs;
    Db.UpdateIndexDefs(Table, Defs);
    QStringList ActualDefs;
    for (int I = 0; I < Defs.Count(); ++I) {
      const TIndexDef *D = Defs.Items(I);
      ActualDefs << D->Name() + QLatin1Char('|') + D->Fields() + QLatin1Char('|') +
                        QLatin1String(D->Options().testFlag(ixPrimary) ? "P" : "") +
                        QLatin1String(D->Options().testFlag(ixUnique) ? "U" : "");
    }
    EXPECT_EQ(Str(Sorted(ActualDefs)), Str(Sorted(ExpectedDefs)));

    QStringList Triggers;
    Db.GetTriggerNames(Table, Triggers);
    EXPECT_EQ(Str(Sorted(Triggers)), Str(Sorted(Object.Triggers)));
  }
}

TEST_F(FixtureDatabaseTest, FieldsRowIDsAndKeysMatchTableInfo) {
  const auto Names = ListedNames();
  // Reads the size and optional scale from a declared type: NUMERIC(10,2) gives 10 and 2, while
  // VARCHAR(40) gives 40 and no second capture, for which a scale of -1 is expected.
  const QRegularExpression SizeAndScale(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
  for (const TObjectInfo &Object : Answers().Objects) {
    SCOPED_TRACE(Str(Object.Kind + QLatin1Char(' ') + Object.Name));
    const QString Table = Listed(Names, Object.Name);

    TFieldRecordArray Fields;
    Db.GetFields(Table, Fields);
    // Fatal, because the loop uses the same index for both lists and would read past the end of
    // Columns if the connection returned more fields.
    ASSERT_EQ(Fields.size(), Object.Columns.size());
    for (size_t I = 0; I < Fields.size(); ++I) {
      const TFieldRecord &Field = Fields[I];
      const TColumnInfo &Column = Object.Columns[I];
      SCOPED_TRACE(Str(Column.Name));
      EXPECT_EQ(Str(Field.FieldName), Str(Column.Name));
      EXPECT_EQ(Str(Field.FullSQLType), Str(Column.Type));
      EXPECT_EQ(Field.Required, Column.NotNull);
      EXPECT_EQ(Str(Field.DefaultValue), Str(Column.Default));
      if (const auto Match = SizeAndScale.match(Column.Type); Match.hasMatch()) {
        EXPECT_EQ(Field.Size, Match.captured(1).toInt());
        EXPECT_EQ(Field.Scale, Match.hasCaptured(2) ? Match.captured(2).toInt() : -1);
      }
    }

    const bool IsRealTable = Object.Kind == QLatin1String("table") || Object.Kind == QLatin1String("shadow");
    EXPECT_EQ(Db.IsTable(Table), IsRealTable);

    const QStringList Usable = Object.UsableRowIDNames();
    QStringList RowIDs;
    Db.GetRowIDFields(Table, RowIDs);
    EXPECT_EQ(Str(RowIDs), Str(Usable));
    // value(0) returns an empty string for an empty list, so a table without a usable rowid name
    // must be answered with an empty field name.
    EXPECT_EQ(Str(Db.GetRowIDFieldName(Table)), Str(Usable.value(0)));
    QStringList Candidates = {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid"),
                              QStringLiteral("ROWID"), QStringLiteral("Oid")};
    // Real column names are tried as well, since a column may hide the rowid. In legacy, "rowid"
    // and "ROWID" must be refused because they mean the column, whereas "oid" is accepted.
    for (const TColumnInfo &Column : Object.Columns)
      Candidates << Column.Name;
    for (const QString &Candidate : std::as_const(Candidates)) {
      SCOPED_TRACE(Str(Candidate));
      EXPECT_EQ(Db.IsRowIDField(Table, Candidate), Usable.contains(Candidate, Qt::CaseInsensitive));
    }

    const QString Key = Db.GetKeyFieldNames(Table);
    // A usable rowid name wins even when the table declares a primary key: products is keyed by
    // "rowid", not sku. The declared key columns are expected only when no such name is left, as
    // in tags with "lang;tag".
    if (!Usable.isEmpty()) {
      // The rowid name is the key as it is: bare, it means the rowid.
      EXPECT_EQ(Str(Key), Str(Usable.first()));
      continue;
    }
    // Splitting an empty string gives one empty item, not an empty list, so a missing key, as for
    // a view, is handled separately. Splitting at ";" works because no key column in the fixture
    // contains one.
    EXPECT_EQ(Str(Unquoted(Key.isEmpty() ? QStringList() : Key.split(QLatin1Char(';')))), Str(Object.KeyColumns()))
        << "key: " << Str(Key);
  }
}

// Names that are themselves written like quoted identifiers ("[br]", "\"qi\"") are names like any other and must
// not lose their brackets or quotes on the way through the connection; "br" is a different table.
TEST(FixtureDatabaseNames, NamesThatLookQuotedKeepTheirQuotes) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString File = Dir.filePath(QStringLiteral("names.db"));
  // Doubled quotes inside a quoted SQL name stand for one quote, so the index is named "qi" with
  // the quotes as part of the name. If the brackets of [br] got lost, the lookup would land on
  // table br and its single column z.
  ASSERT_TRUE(RunSQLite3Program({}, File,
                                QStringLiteral("CREATE TABLE br(z); CREATE TABLE \"[br]\"(x INTEGER, y TEXT UNIQUE, "
                                               "PRIMARY KEY (y, x)) WITHOUT ROWID; "
                                               "CREATE INDEX \"\"\"qi\"\"\" ON \"[br]\"(x, y);")));
  const TSQLite3Answers Answers = ReadWithSQLite3Program(File);

  TDLSQLiteDatabase Db;
  Db.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
  Db.SetFileName(File);
  Db.SetConnected(true);
  QStringList Tables, Indexes;
  Db.GetTableNames(QStringLiteral("main"), Tables, false, false, true);
  Db.GetIndexNames(QStringLiteral("main"), Indexes, true, true);
  EXPECT_EQ(Str(Sorted(Unquoted(Tables))), Str(Sorted(Answers.ObjectNames({"table"}))));
  EXPECT_EQ(Str(Sorted(Unquoted(Indexes))), Str(Sorted(Answers.MasterNames("index"))));

  // The name has to be quoted before it is passed on, because a bare [br] would itself read as the
  // quoted form of br.
  const QString Table = QuoteWithIdentifierChars(QStringLiteral("[br]"));
  for (const auto &Row : Answers.Master) {
    SCOPED_TRACE(Str(Row.Name));
    EXPECT_EQ(Str(Db.GetObjectDDL(QString(), QuoteWithIdentifierChars(Row.Name))), Str(Row.SQL));
  }
  for (const TObjectInfo &Object : Answers.Objects) {
    if (Object.Name != QLatin1String("[br]"))
      continue;
    // The three are the index of the primary key, the one for UNIQUE on y, and "qi". The fixed
    // number keeps the comparisons below from passing on an incomplete description.
    ASSERT_EQ(Object.Indexes.size(), 3u);
    ExpectIndexColumns(Db, Table, Object);
    TIndexRecordArray Records;
    Db.GetIndexes(Table, Records);
    EXPECT_EQ(Records.size(), Object.Indexes.size());
    TFieldRecordArray Fields;
    Db.GetFields(Table, Fields);
    EXPECT_EQ(Fields.size(), Object.Columns.size());
    // The key order y, x is expected, not the declaration order x, y.
    EXPECT_EQ(Str(Db.GetKeyFieldNames(Table)), "y;x");
  }
}
