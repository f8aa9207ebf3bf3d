// Differential test of the grammar and the syntax-tree writers against the engine: statements composed from
// families of ordinary DDL and DML are parsed, written back and run in SQLite next to their source text. The
// parser and sqlite3_prepare_v2 must agree on syntax, and what the written text does must be what the source
// does: the same result columns and rows, the same schema (pragma table_xinfo, index_list, index_xinfo,
// foreign_key_list), the same table contents and the same answers to follow-up statements (CHECK failure
// messages, view headings, matches of a full-text table).
#include "Orlo.SQLite3.Driver.h"
#include "Platform.SysUtils.h"
// The library helpers use Exception from the line above.
#include "Orlo.SQLite3.TestLibraries.h"
#include "SQLParser.TestSupport.h"
#include "SQLTree.TestSupport.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

using SQLParserTest::Parse;
using SQLParserTest::Str;
using SQLParserTest::WriteOne;

/// One composed statement, the statements that ask SQLite afterwards what it did, and its family.
struct TDiffCase {
  QString Family;
  QString SQL;
  QStringList Probes;
};

/// The tables every case runs against, with a few rows so that queries and data changes have something to do.
const char *DiffFixture() {
  return "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b, c, name TEXT);"
         "INSERT INTO t VALUES (1, 1, 2, 3, 'x'), (2, 4, 5, 6, 'y'), (3, NULL, 8, 9, 'Z');"
         "CREATE TABLE u(id INTEGER PRIMARY KEY, t_id REFERENCES t(id), b);"
         "INSERT INTO u VALUES (1, 1, 10), (2, 2, 20), (3, 5, 30);"
         "CREATE TABLE kv(k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
         "INSERT INTO kv VALUES ('a', 1), ('b', 2);"
         "CREATE TABLE log(msg);"
         "CREATE VIEW v AS SELECT id, a FROM t;"
         "CREATE INDEX t_b ON t(b);";
}

/// Debian's SQLite through our driver: fresh in-memory databases holding Fixture.
class TDiffEngine {
public:
  explicit TDiffEngine(TSQLite3Driver &Driver, const char *Fixture = DiffFixture())
      : FDriver(Driver), FFixture(Fixture) {}

  bool Loaded() const { return FDriver.DriverLoaded(); }

  /// The empty text when SQL is exactly one statement that SQLite prepares over the fixture; else the reason.
  QString PrepareError(const QString &SQL) {
    TDatabase Db(FDriver, FFixture);
    if (!Db.Error.isEmpty())
      return Db.Error;
    const QByteArray Bytes = SQL.toUtf8();
    sqlite3_stmt *Statement = nullptr;
    const char *Tail = nullptr;
    QString Result;
    if (FDriver.sqlite3_prepare_v2(Db.Handle, Bytes.constData(), int(Bytes.size()), &Statement, &Tail) != 0)
      Result = QString::fromUtf8(FDriver.sqlite3_errmsg(Db.Handle));
    else if (Statement == nullptr)
      Result = QStringLiteral("no statement");
    else if (!QByteArray(Tail).replace(';', ' ').trimmed().isEmpty())
      Result = QStringLiteral("text after the statement: ") + QString::fromUtf8(Tail);
    FDriver.sqlite3_finalize(Statement);
    return Result;
  }

  /// What SQL does in a fresh fixture database: its result (column names and rows, or its error), then every
  /// probe's result, then the schema and the contents of every table.
  QString Outcome(const QString &SQL, const QStringList &Probes) {
    TDatabase Db(FDriver, FFixture);
    if (!Db.Error.isEmpty())
      return Db.Error;
    QString Result = Run(Db.Handle, SQL) + QLatin1Char('\n');
    for (const QString &Probe : Probes)
      Result += QStringLiteral("probe ") + Probe + QStringLiteral(": ") + Run(Db.Handle, Probe) + QLatin1Char('\n');
    return Result + Dump(Db.Handle);
  }

private:
  struct TDatabase {
    TDatabase(TSQLite3Driver &Driver, const char *Fixture) : Driver(Driver) {
      if (Driver.sqlite3_open(":memory:", &Handle) != 0) {
        Error = QStringLiteral("cannot open :memory:");
        return;
      }
      char *Message = nullptr;
      if (Driver.sqlite3_exec(Handle, Fixture, nullptr, nullptr, &Message) != 0) {
        Error = QStringLiteral("fixture failed: ") + QString::fromUtf8(Message != nullptr ? Message : "");
        Driver.sqlite3_free(Message);
      }
    }
    ~TDatabase() { Driver.sqlite3_close(Handle); }
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    TSQLite3Driver &Driver;
    sqlite3 *Handle = nullptr;
    QString Error;
  };

  // Prepares and steps every statement of SQL; the column names and rows of each, or the first error.
  QString Run(sqlite3 *Db, const QString &SQL) {
    const QByteArray Bytes = SQL.toUtf8();
    const char *Current = Bytes.constData();
    QString Result;
    while (Current != nullptr && *Current != '\0') {
      sqlite3_stmt *Statement = nullptr;
      const char *Tail = nullptr;
      if (FDriver.sqlite3_prepare_v2(Db, Current, -1, &Statement, &Tail) != 0)
        return Result + QStringLiteral("<error> ") + QString::fromUtf8(FDriver.sqlite3_errmsg(Db));
      if (Statement == nullptr)
        break;
      QStringList Names;
      for (int Column = 0; Column < FDriver.sqlite3_column_count(Statement); ++Column)
        Names.append(QString::fromUtf8(FDriver.sqlite3_column_name(Statement, Column)));
      Result += QLatin1Char('[') + Names.join(QLatin1Char('|')) + QLatin1Char(']');
      int Code = 0;
      while ((Code = FDriver.sqlite3_step(Statement)) == 100)
        Result += Row(Statement) + QLatin1Char(';');
      if (Code != 101)
        Result += QStringLiteral("<error> ") + QString::fromUtf8(FDriver.sqlite3_errmsg(Db));
      FDriver.sqlite3_finalize(Statement);
      Current = Tail;
    }
    return Result;
  }

  QString Row(sqlite3_stmt *Statement) {
    QStringList Values;
    for (int Column = 0; Column < FDriver.sqlite3_column_count(Statement); ++Column) {
      const auto *Text = reinterpret_cast<const char *>(FDriver.sqlite3_column_text(Statement, Column));
      Values.append(Text != nullptr ? QString::fromUtf8(Text) : QStringLiteral("<null>"));
    }
    return Values.join(QLatin1Char('|'));
  }

  // The rows of a query, sorted so that an order SQLite does not promise cannot make a difference.
  QStringList Rows(sqlite3 *Db, const QString &Query) {
    const QByteArray Bytes = Query.toUtf8();
    sqlite3_stmt *Statement = nullptr;
    if (FDriver.sqlite3_prepare_v2(Db, Bytes.constData(), -1, &Statement, nullptr) != 0 || Statement == nullptr) {
      FDriver.sqlite3_finalize(Statement);
      return {QStringLiteral("<error> ") + QString::fromUtf8(FDriver.sqlite3_errmsg(Db))};
    }
    QStringList Result;
    while (FDriver.sqlite3_step(Statement) == 100)
      Result.append(Row(Statement));
    FDriver.sqlite3_finalize(Statement);
    Result.sort();
    return Result;
  }

  static QString Literal(QString Text) { return QLatin1Char('\'') + Text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
  static QString Quoted(QString Text) { return QLatin1Char('"') + Text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

  // Every object of both schemas with its kind and table, the columns of every table and view, the indexes,
  // index columns and foreign keys of every table, and the contents of every table.
  QString Dump(sqlite3 *Db) {
    QString Result;
    for (const char *Schema : {"main", "temp"}) {
      const QString Objects =
          QStringLiteral("SELECT type, name, tbl_name FROM %1.sqlite_schema").arg(QLatin1String(Schema));
      Result += QStringLiteral("objects: ") + Rows(Db, Objects).join(QLatin1Char(';')) + QLatin1Char('\n');
      const QStringList Names = Rows(Db, QStringLiteral("SELECT name FROM %1.sqlite_schema WHERE type IN "
                                                        "('table', 'view')")
                                             .arg(QLatin1String(Schema)));
      for (const QString &Name : Names) {
        const QString Table = QStringLiteral("%1, %2").arg(Literal(Name), Literal(QLatin1String(Schema)));
        Result += Name + QStringLiteral(" columns: ") +
                  Rows(Db, QStringLiteral("SELECT * FROM pragma_table_xinfo(%1)").arg(Table)).join(QLatin1Char(';')) +
                  QLatin1Char('\n');
        Result += Name + QStringLiteral(" indexes: ") +
                  Rows(Db, QStringLiteral("SELECT l.seq, l.name, l.\"unique\", l.origin, l.partial, i.seqno, i.cid, "
                                          "i.name, i.\"desc\", i.coll, i.key FROM pragma_index_list(%1) AS l, "
                                          "pragma_index_xinfo(l.name, %2) AS i")
                               .arg(Table, Literal(QLatin1String(Schema))))
                      .join(QLatin1Char(';')) +
                  QLatin1Char('\n');
        Result += Name + QStringLiteral(" foreign keys: ") +
                  Rows(Db, QStringLiteral("SELECT * FROM pragma_foreign_key_list(%1)").arg(Table)).join(QLatin1Char(';')) +
                  QLatin1Char('\n');
        Result += Name + QStringLiteral(" rows: ") +
                  Rows(Db, QStringLiteral("SELECT * FROM %1.%2").arg(QLatin1String(Schema), Quoted(Name)))
                      .join(QLatin1Char(';')) +
                  QLatin1Char('\n');
      }
    }
    return Result;
  }

  TSQLite3Driver &FDriver;
  const char *FFixture;
};

// --- the families ---------------------------------------------------------------------------------------------

/// Expressions valid anywhere a scalar value of a row of t is: in result columns, WHERE, views and CHECK-free
/// places. Literal keywords come in several letter cases; names in several quotings.
const QStringList &ScalarExprs() {
  static const QStringList Exprs = {
      "a + 1", "a*b-c", "-a", "NOT a", "a IS NULL", "a IS NOT DISTINCT FROM b", "a BETWEEN 1 AND b + 1",
      "a NOT IN (1, 2)", "a IN (SELECT t_id FROM u)", "EXISTS (SELECT 1 FROM u WHERE u.t_id = t.id)",
      "CASE WHEN a > 1 THEN 'big' ELSE 'small' END", "CASE a WHEN 1 THEN 'one' END", "CAST(a AS TEXT)",
      "CAST(b AS DECIMAL(10,2))", "name LIKE 'x%' ESCAPE '\\'", "name GLOB '[xy]'", "name COLLATE NOCASE = 'z'",
      "coalesce(a, 0)", "upper(name)", "a || name", "'{\"k\":1}' -> '$.k'", "'{\"k\":[1,2]}' ->> '$.k[1]'",
      "x'0A'", "1e3", "0x1F", ".5", "NULL", "null", "TRUE", "false", "CURRENT_DATE IS NOT NULL",
      "length(CURRENT_TIME)", "length(current_timestamp)", "(a, b) = (1, 2)", "typeof(a)", "abs(-a)", "\"a\"",
      "[b]", "`c`", "t.a", "main.t.a", "t.\"name\"", "a = 1 AND b = 2 OR c = 3", "(a)", "- -a", "~a << 2",
      "a % 2 <> 0", "a IS NOT b", "iif(a > 1, 'y', 'n')", "name NOT LIKE '%y'", "a ISNULL", "a NOTNULL",
      "a NOT NULL", "a +\n  1", "'two\nlines'", "a /* note */ + 1", "'x' || -- note\n name", "x'0a'\n  || 'y'"};
  return Exprs;
}

/// Parameters in every written form.
const QStringList &Parameters() {
  static const QStringList Params = {"?", "?2", ":x", "@y", "$z", ":1", "@2", "$3", "$a::b(c)"};
  return Params;
}

/// Result columns: each expression bare and with an alias, at the top, in a sub-select, in a view, in CREATE
/// TABLE AS and in a common table expression, so that the name SQLite gives an unaliased column is compared
/// as a heading, through outer references and through pragma table_info.
void AddResultColumnFamily(std::vector<TDiffCase> &Cases) {
  for (const QString &Expr : ScalarExprs()) {
    Cases.push_back({"result column", QStringLiteral("SELECT %1 FROM t").arg(Expr), {}});
    Cases.push_back({"result column", QStringLiteral("SELECT %1 AS r, id FROM t ORDER BY id").arg(Expr), {}});
    Cases.push_back({"sub-select", QStringLiteral("SELECT * FROM (SELECT %1, id FROM t) AS s ORDER BY id").arg(Expr), {}});
    Cases.push_back({"view", QStringLiteral("CREATE VIEW w AS SELECT %1 FROM t").arg(Expr),
                     {QStringLiteral("SELECT * FROM w")}});
    Cases.push_back({"create table as", QStringLiteral("CREATE TABLE w AS SELECT id, %1 FROM t").arg(Expr), {}});
    Cases.push_back({"cte", QStringLiteral("WITH c AS (SELECT %1, id FROM t) SELECT * FROM c").arg(Expr), {}});
  }
  // An outer query naming the unaliased column of a sub-select by the name SQLite gave it.
  Cases.push_back({"sub-select", "SELECT \"a+1\" FROM (SELECT a+1 FROM t)", {}});
  Cases.push_back({"sub-select", "SELECT \"count(*)\" FROM (SELECT count(*) FROM t)", {}});
  Cases.push_back({"view", "CREATE VIEW w AS SELECT a+1, count(*), b FROM t GROUP BY a", {"SELECT \"a+1\" FROM w"}});
  Cases.push_back({"view", "CREATE VIEW w(x, y) AS SELECT a+1, b FROM t", {"SELECT x, y FROM w"}});
  Cases.push_back({"view", "CREATE VIEW w AS SELECT *, t.* FROM t", {"SELECT * FROM w"}});
  // Repeated names get numbered; the numbering follows the written names.
  Cases.push_back({"view", "CREATE VIEW w AS SELECT a+1, a+1, a, t.a, 1, 1 FROM t", {"SELECT * FROM w"}});
  Cases.push_back({"create table as", "CREATE TABLE w AS SELECT a+1, a + 1, a, \"a\", b FROM t", {}});
  Cases.push_back({"create table as", "CREATE TABLE w AS SELECT a+1 FROM t UNION SELECT b FROM u", {}});
  for (const QString &Param : Parameters()) {
    Cases.push_back({"parameter", QStringLiteral("SELECT %1").arg(Param), {}});
    Cases.push_back({"parameter", QStringLiteral("SELECT * FROM t WHERE a = %1 OR b > %1").arg(Param), {}});
    Cases.push_back({"parameter", QStringLiteral("INSERT INTO log VALUES (%1)").arg(Param), {}});
    Cases.push_back({"parameter", QStringLiteral("CREATE TABLE w AS SELECT %1 FROM t").arg(Param), {}});
  }
  Cases.push_back({"parameter", "SELECT ?, ?, ?5, :x, :x, @x, $x", {}});
}

/// Aggregates, FILTER and window functions in result columns, directly and in views.
void AddWindowFamily(std::vector<TDiffCase> &Cases) {
  const QStringList Columns = {
      "count(*)",
      "count(DISTINCT b)",
      "group_concat(name, ',')",
      "sum(a) FILTER (WHERE a > 1)",
      "row_number() OVER (ORDER BY id)",
      "rank() OVER (PARTITION BY b % 2 ORDER BY a DESC NULLS LAST)",
      "sum(a) OVER (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW)",
      "sum(a) OVER (ORDER BY id GROUPS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW EXCLUDE TIES)",
      "avg(b) OVER (ORDER BY id RANGE BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING)",
      "lag(a, 1, 0) OVER (ORDER BY id)",
      "count(*) FILTER (WHERE a IS NOT NULL) OVER ()",
      "first_value(name) OVER win",
      "max(b) OVER (win ROWS UNBOUNDED PRECEDING)",
  };
  for (const QString &Column : Columns) {
    const bool Aggregate = !Column.contains(QLatin1String("OVER"));
    const QString Tail = Aggregate ? QStringLiteral(" GROUP BY b % 2 HAVING count(*) > 0")
                                   : QStringLiteral(" WINDOW win AS (ORDER BY id)");
    Cases.push_back({"window", QStringLiteral("SELECT %1 FROM t%2").arg(Column, Tail), {}});
    Cases.push_back({"window", QStringLiteral("SELECT %1 AS r FROM t%2").arg(Column, Tail), {}});
    Cases.push_back({"window", QStringLiteral("CREATE VIEW w AS SELECT %1 FROM t%2").arg(Column, Tail),
                     {QStringLiteral("SELECT * FROM w")}});
  }
}

/// Join sources crossed with result columns that see both sides.
void AddJoinFamily(std::vector<TDiffCase> &Cases) {
  const QStringList Sources = {
      "t JOIN u ON u.t_id = t.id",
      "t INNER JOIN u ON u.t_id = t.id",
      "t LEFT JOIN u ON u.t_id = t.id",
      "t LEFT OUTER JOIN u ON u.t_id = t.id AND u.b > 10",
      "t CROSS JOIN u",
      "t NATURAL JOIN u",
      "t JOIN u USING (id)",
      "t, u",
      "t RIGHT JOIN u ON u.t_id = t.id",
      "t FULL OUTER JOIN u ON u.t_id = t.id",
      "t AS x JOIN u AS y ON y.t_id = x.id",
      "t x, u y",
      "t INDEXED BY t_b JOIN u ON u.b = t.b",
      "t NOT INDEXED, u",
      "(SELECT id, a FROM t) AS s JOIN u ON u.t_id = s.id",
      "(t JOIN u ON u.t_id = t.id)",
      "t JOIN (u JOIN kv ON kv.v = u.id) ON u.t_id = t.id",
      "json_each('[1,2,3]') AS j JOIN t ON t.id = j.value",
      "t OUTER LEFT JOIN u ON u.t_id = t.id",
      "t LEFT NATURAL JOIN u",
      "t NATURAL OUTER LEFT JOIN u",
  };
  for (const QString &Source : Sources) {
    Cases.push_back({"join", QStringLiteral("SELECT * FROM %1").arg(Source), {}});
    Cases.push_back({"join", QStringLiteral("SELECT count(*), total(1) FROM %1").arg(Source), {}});
  }
}

/// Compound queries, VALUES, ORDER BY and LIMIT, and common table expressions.
void AddQueryFamily(std::vector<TDiffCase> &Cases) {
  const QStringList Queries = {
      "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1 LIMIT 2 OFFSET 1",
      "SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY a DESC NULLS FIRST",
      "SELECT a FROM t INTERSECT SELECT t_id FROM u",
      "SELECT id FROM t EXCEPT SELECT t_id FROM u LIMIT 1, 2",
      "VALUES (1, 'a'), (2, 'b')",
      "SELECT * FROM (VALUES (1, 2), (3, 4))",
      "SELECT DISTINCT b % 2 FROM t ORDER BY 1",
      "SELECT ALL name FROM t ORDER BY name COLLATE NOCASE ASC",
      "SELECT a FROM t ORDER BY (a COLLATE nocase), b NULLS LAST",
      "SELECT * FROM t WHERE a > (SELECT min(b) FROM u)",
      "SELECT (SELECT count(*) FROM u WHERE u.t_id = t.id) FROM t",
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5) SELECT n FROM c",
      "WITH c AS MATERIALIZED (SELECT a FROM t) SELECT * FROM c",
      "WITH c AS NOT MATERIALIZED (SELECT a FROM t), d(x) AS (SELECT b FROM u) SELECT * FROM c, d",
      "WITH c(x, y) AS (VALUES (1, 2)) SELECT x + y FROM c",
      "WITH c AS (SELECT 1 AS x) DELETE FROM t WHERE id IN (SELECT x FROM c)",
      "WITH c AS (SELECT 2 AS x) UPDATE t SET a = 0 WHERE id IN c",
      "WITH c AS (SELECT 7 AS x) INSERT INTO log SELECT x FROM c",
      "SELECT 1",
  };
  for (const QString &Query : Queries)
    Cases.push_back({"query", Query, {}});
}

/// Data changes: INSERT in its forms, UPSERT, UPDATE, DELETE, RETURNING.
void AddDataChangeFamily(std::vector<TDiffCase> &Cases) {
  const QStringList Statements = {
      "INSERT INTO t(a, b) VALUES (1, 2), (3, 4)",
      "INSERT INTO t VALUES (10, 1, 2, 3, 'n')",
      "INSERT OR REPLACE INTO t(id, a) VALUES (1, 99)",
      "INSERT OR IGNORE INTO t(id) VALUES (1)",
      "REPLACE INTO kv VALUES ('a', 5)",
      "INSERT INTO t DEFAULT VALUES",
      "INSERT INTO log SELECT name FROM t WHERE a IS NOT NULL",
      "INSERT INTO kv(k, v) VALUES ('a', 1) ON CONFLICT(k) DO UPDATE SET v = excluded.v + 1 WHERE v < 5",
      "INSERT INTO kv(k, v) VALUES ('a', 1) ON CONFLICT DO NOTHING",
      "INSERT INTO kv(k, v) VALUES ('b', 1) ON CONFLICT (k) DO NOTHING ON CONFLICT DO UPDATE SET v = 0",
      "INSERT INTO kv(k, v) SELECT name, a FROM t WHERE true ON CONFLICT(k) DO UPDATE SET (v) = (excluded.v)",
      "INSERT INTO kv VALUES ('c', 3) RETURNING *",
      "INSERT INTO kv VALUES ('c', 3) RETURNING k, v AS vv, v + 1, upper(k)",
      "INSERT INTO kv VALUES ('d', 4) RETURNING v +\n  1, k",
      "UPDATE t SET a = a + 1 WHERE id = 1 RETURNING a, a*2",
      "UPDATE OR IGNORE t SET id = 2 WHERE id = 1",
      "UPDATE t SET (a, b) = (1, 2) WHERE name = 'x'",
      "UPDATE t SET a = u.b FROM u WHERE u.t_id = t.id",
      "UPDATE t AS x SET name = NULL WHERE x.a IS NULL",
      "UPDATE t SET b = CURRENT_DATE IS NULL, c = TRUE",
      "DELETE FROM t WHERE a IS NULL RETURNING id, name || '!'",
      "DELETE FROM u WHERE t_id NOT IN (SELECT id FROM t)",
      "DELETE FROM main.t INDEXED BY t_b WHERE b = 2",
      "DELETE FROM log",
  };
  for (const QString &Statement : Statements)
    Cases.push_back({"data change", Statement, {}});
}

/// Declared types, column constraints and table constraints of CREATE TABLE, with probes that show what the
/// constraints do: a default row, rows that break the constraints, and the CHECK failure message.
void AddTableFamily(std::vector<TDiffCase> &Cases) {
  const QStringList Types = {"INTEGER", "int", "VARCHAR(10)", "DECIMAL(10,2)", "DECIMAL( 10 , 2 )", "NUMERIC(5)",
                             "unsigned big int", "DOUBLE PRECISION", "\"my type\"", "TEXT", "BLOB", "float(-3)",
                             "VARYING CHARACTER(+255)", "[weird type]", "character varying (20, 30)"};
  for (const QString &Type : Types)
    Cases.push_back({"declared type", QStringLiteral("CREATE TABLE w(id INTEGER PRIMARY KEY, c %1)").arg(Type),
                     {QStringLiteral("INSERT INTO w(c) VALUES ('12.50')"), QStringLiteral("SELECT typeof(c) FROM w")}});

  const QStringList ColumnConstraints = {
      "PRIMARY KEY",
      "PRIMARY KEY DESC",
      "NOT NULL",
      "NOT NULL ON CONFLICT IGNORE",
      "NULL",
      "UNIQUE",
      "UNIQUE ON CONFLICT REPLACE",
      "CHECK (c > 0)",
      "CHECK(c<>-1)",
      "CHECK (c BETWEEN 0 AND 10)",
      "CHECK (c IN (1,2,3))",
      "CHECK (typeof(c) = 'integer' AND c>=0)",
      "CONSTRAINT positive CHECK (c >= 0)",
      "CHECK (c > 0) CHECK (c < 100)",
      "CHECK (c >\n    0)",
      "DEFAULT 0",
      "DEFAULT -1",
      "DEFAULT +1",
      "DEFAULT 1.5e3",
      "DEFAULT 'abc'",
      "DEFAULT x'00'",
      "DEFAULT (1+2)",
      "DEFAULT (abs(-4) * 2)",
      "DEFAULT (1 +\n  2)",
      "DEFAULT NULL",
      "DEFAULT TRUE",
      "DEFAULT false",
      "DEFAULT CURRENT_DATE",
      "DEFAULT current_timestamp",
      "CONSTRAINT d DEFAULT 7",
      "COLLATE NOCASE",
      "REFERENCES t(id) ON DELETE CASCADE",
      "REFERENCES t ON UPDATE SET NULL ON DELETE RESTRICT DEFERRABLE INITIALLY DEFERRED",
      "GENERATED ALWAYS AS (id*2) STORED",
      "AS (id + 1)",
      "AS (id||'x') VIRTUAL",
      "NOT NULL DEFAULT 5 CHECK (c <> 3) UNIQUE",
      "CONSTRAINT nn NOT NULL CONSTRAINT uq UNIQUE",
      "CONSTRAINT x",
      "NOT NULL CONSTRAINT x",
      "CONSTRAINT x CONSTRAINT y CHECK (c > 0)",
      "CONSTRAINT x CONSTRAINT y NOT NULL CHECK (c <> 3)",
      "CONSTRAINT x CHECK (c > 0) CHECK (c <> 3)",
      "REFERENCES t NOT NULL DEFERRABLE INITIALLY DEFERRED",
      "REFERENCES t(id) ON DELETE CASCADE UNIQUE NOT DEFERRABLE INITIALLY IMMEDIATE",
      "DEFERRABLE INITIALLY DEFERRED",
      "DEFAULT -'x'",
      "DEFAULT +'12'",
      "DEFAULT -x'01'",
      // A CHECK before a named constraint has no name; written after it, it would take that name.
      "CHECK (c > 0) CONSTRAINT c1 NOT NULL",
      "CHECK (c <> 3) CONSTRAINT c1 DEFAULT 5 CHECK (c > 0)",
      "CHECK (c > 0) COLLATE NOCASE CONSTRAINT fk REFERENCES t(id) CONSTRAINT c2 CHECK (c <> 3)",
  };
  for (const QString &Constraint : ColumnConstraints) {
    // Rows that the constraints take or refuse; a time default is replaced by its type (the clock moves).
    const bool Clock = Constraint.contains(QLatin1String("current_"), Qt::CaseInsensitive);
    Cases.push_back({"column constraint", QStringLiteral("CREATE TABLE w(id INTEGER, c INTEGER %1)").arg(Constraint),
                     {QStringLiteral("PRAGMA foreign_keys = ON"), QStringLiteral("INSERT INTO w(id) VALUES (1)"),
                      Clock ? QStringLiteral("UPDATE w SET c = typeof(c)") : QStringLiteral("SELECT 1"),
                      QStringLiteral("INSERT INTO w VALUES (2, -1)"), QStringLiteral("INSERT INTO w VALUES (3, 3)"),
                      QStringLiteral("INSERT INTO w VALUES (4, 3)"), QStringLiteral("INSERT INTO w VALUES (5, NULL)"),
                      QStringLiteral("UPDATE t SET id = 7 WHERE id = 1"), QStringLiteral("DELETE FROM t WHERE id = 3"),
                      QStringLiteral("SELECT * FROM w")}});
  }

  // Where a DEFERRABLE clause lands shows inside a transaction: a deferred key fails at COMMIT, an immediate
  // one at the INSERT. SQLite gives a clause standing alone to the latest foreign key of the table.
  for (const char *Columns : {"c INTEGER REFERENCES t NOT NULL DEFERRABLE INITIALLY DEFERRED",
                              "c INTEGER REFERENCES t(id) UNIQUE NOT DEFERRABLE INITIALLY DEFERRED",
                              "c INTEGER REFERENCES t, d INT DEFERRABLE INITIALLY DEFERRED",
                              "c INTEGER DEFERRABLE INITIALLY DEFERRED REFERENCES t",
                              "c INTEGER, d INT DEFERRABLE INITIALLY DEFERRED, FOREIGN KEY (c) REFERENCES t",
                              "c INTEGER, FOREIGN KEY (c) REFERENCES t DEFERRABLE INITIALLY DEFERRED"})
    Cases.push_back({"deferrable", QStringLiteral("CREATE TABLE w(id INTEGER, %1)").arg(QLatin1String(Columns)),
                     {QStringLiteral("PRAGMA foreign_keys = ON"), QStringLiteral("BEGIN"),
                      QStringLiteral("INSERT INTO w(id, c) VALUES (1, 99)"), QStringLiteral("COMMIT"),
                      QStringLiteral("ROLLBACK"), QStringLiteral("SELECT * FROM w")}});

  // Table constraints in several orders: automatic index names and the CHECK that fails first go with them.
  const QStringList TableConstraints = {
      "PRIMARY KEY(a, b)",
      "UNIQUE(b)",
      "UNIQUE (b, c) ON CONFLICT REPLACE",
      "CHECK (a < b)",
      "CHECK(c<>0)",
      "FOREIGN KEY (a) REFERENCES t(id) ON UPDATE SET NULL",
      "CONSTRAINT ck CHECK (b <> 5)",
      "CONSTRAINT uq UNIQUE (c)",
      "FOREIGN KEY (b, c) REFERENCES u(id, t_id) MATCH SIMPLE",
      "CHECK (a < b) ON CONFLICT FAIL",
      "CONSTRAINT x",
      "CONSTRAINT x CONSTRAINT y CHECK (c <> 0)",
      "CONSTRAINT x CONSTRAINT y UNIQUE (a)",
  };
  const QStringList Probes = {"PRAGMA foreign_keys = ON",       "INSERT INTO w VALUES (1, 2, 3)",
                              "INSERT INTO w VALUES (1, 2, 4)", "INSERT INTO w VALUES (5, 2, 3)",
                              "INSERT INTO w VALUES (3, 5, 0)", "INSERT INTO w VALUES (9, 1, 0)",
                              "UPDATE t SET id = 8 WHERE id = 1", "SELECT * FROM w"};
  for (qsizetype First = 0; First < TableConstraints.size(); ++First)
    for (qsizetype Second = 0; Second < TableConstraints.size(); ++Second) {
      if (First == Second || (First + Second) % 3 != 0)
        continue;
      const QString Both = TableConstraints[First] + QStringLiteral(", ") + TableConstraints[Second];
      if (Both.count(QLatin1String("PRIMARY KEY")) > 1)
        continue;
      Cases.push_back({"table constraint", QStringLiteral("CREATE TABLE w(a INT, b INT, c INT, %1)").arg(Both), Probes});
    }
  Cases.push_back({"table constraint",
                   "CREATE TABLE w(a INT, b INT, c INT, UNIQUE(c), CHECK (a > 0), PRIMARY KEY(a), "
                   "FOREIGN KEY (b) REFERENCES t, UNIQUE(b), CHECK (b > a))",
                   Probes});
  Cases.push_back({"table constraint",
                   "CREATE TABLE w(a INTEGER, b INT, c INT, UNIQUE(b), PRIMARY KEY(a DESC) ON CONFLICT FAIL)", Probes});
  Cases.push_back({"table constraint",
                   "CREATE TABLE w(a INT, b INT, c INT, CHECK(a != 9), PRIMARY KEY(c, a)) WITHOUT ROWID", Probes});
  // AUTOINCREMENT inside the key list, conflict clauses, names that name nothing, and the CONSTRAINT name of
  // the last column that reaches the first table CHECK.
  for (const char *Table :
       {"CREATE TABLE w(a INTEGER, b INT, c INT, PRIMARY KEY(a AUTOINCREMENT), UNIQUE(b))",
        "CREATE TABLE w(a INTEGER, b INT, c INT, UNIQUE(c), CONSTRAINT pk PRIMARY KEY(a AUTOINCREMENT) ON CONFLICT "
        "IGNORE, CHECK (b <> 5) ON CONFLICT ROLLBACK)",
        "CREATE TABLE w(a INT, b INT, c INT CONSTRAINT c1 NOT NULL, CHECK (a < b), CHECK (c <> 0))",
        "CREATE TABLE w(a INT, b INT, c INT CONSTRAINT c1, CHECK (a < b))",
        "CREATE TABLE w(a INT, b INT, c INT, CONSTRAINT x CONSTRAINT y, CHECK (a < b) CONSTRAINT z UNIQUE (b) "
        "CHECK (c <> 0))"})
    Cases.push_back({"table constraint", QString::fromUtf8(Table), Probes});

  const QStringList Tables = {
      "CREATE TABLE w(a INT, b TEXT, c ANY) STRICT",
      "CREATE TABLE w(a INT PRIMARY KEY, b TEXT) STRICT, WITHOUT ROWID",
      "CREATE TEMP TABLE w(a, b)",
      "CREATE TEMPORARY TABLE IF NOT EXISTS w(a, b)",
      "CREATE TABLE IF NOT EXISTS t(x)",
      "CREATE TABLE main.w(id INTEGER PRIMARY KEY AUTOINCREMENT, b)",
      "CREATE TABLE w(\"select\", [order] TEXT, `group` INT, \"a\"\"b\" REAL)",
      "CREATE TABLE w(a)",
      "CREATE TABLE \"w x\"(\"a b\" INT CHECK (\"a b\" > 0))",
  };
  for (const QString &Table : Tables)
    Cases.push_back({"table", Table, {QStringLiteral("INSERT INTO w(a) VALUES (-1)")}});
}

/// Indexes, views, triggers, virtual tables, ALTER TABLE and the utility statements.
void AddSchemaFamily(std::vector<TDiffCase> &Cases) {
  const QStringList Indexes = {
      "CREATE INDEX i ON t(a)",
      "CREATE UNIQUE INDEX IF NOT EXISTS i ON t(a DESC, b COLLATE NOCASE)",
      "CREATE INDEX i ON t(a + b)",
      "CREATE INDEX i ON t(lower(name), c ASC) WHERE a > 0 AND name IS NOT NULL",
      "CREATE INDEX main.i ON t(name COLLATE binary DESC)",
  };
  for (const QString &Index : Indexes)
    Cases.push_back({"index", Index, {QStringLiteral("INSERT INTO t(a, b, name) VALUES (1, 2, 'x')")}});

  // Triggers: timing × event × body; the firing statements show what each body did.
  const QStringList Timings = {"BEFORE", "AFTER", ""};
  const QStringList Events = {"INSERT", "DELETE", "UPDATE", "UPDATE OF a, b"};
  const QStringList Bodies = {
      "INSERT INTO log VALUES ('fired');",
      "INSERT INTO log SELECT name FROM t WHERE id = 1; UPDATE u SET b = b + 1 WHERE t_id = 1;",
      "SELECT RAISE(ABORT, 'refused') WHERE 1;",
      "DELETE FROM log WHERE msg IS NULL; INSERT INTO log VALUES (NULL);",
  };
  const QStringList Firing = {"INSERT INTO t(a, name) VALUES (7, 'q')", "UPDATE t SET a = 5 WHERE id = 2",
                              "UPDATE t SET name = 'n' WHERE id = 2", "DELETE FROM t WHERE id = 3"};
  for (qsizetype Index = 0; Index < Timings.size() * Events.size(); ++Index) {
    const QString &Timing = Timings[Index % Timings.size()];
    const QString &Event = Events[Index / Timings.size()];
    const QString &Body = Bodies[Index % Bodies.size()];
    const QString When = Index % 2 == 0 ? QString() : QStringLiteral(" FOR EACH ROW WHEN %1.id > 1")
                                                          .arg(Event == QLatin1String("INSERT") ? "NEW" : "old");
    Cases.push_back({"trigger",
                     QStringLiteral("CREATE TRIGGER tr %1 %2 ON t%3 BEGIN %4 END")
                         .arg(Timing, Event, When, Body)
                         .simplified(),
                     Firing});
  }
  Cases.push_back({"trigger",
                   "CREATE TRIGGER IF NOT EXISTS tr INSTEAD OF INSERT ON v BEGIN INSERT INTO t(id, a) VALUES "
                   "(NEW.id, NEW.a); END",
                   {"INSERT INTO v VALUES (20, 1)"}});
  Cases.push_back({"trigger",
                   "CREATE TEMP TRIGGER tr AFTER UPDATE ON t BEGIN INSERT INTO log VALUES (old.a || '>' || new.a); "
                   "END",
                   Firing});
  Cases.push_back({"trigger",
                   "CREATE TRIGGER tr BEFORE DELETE ON t WHEN old.a IS NULL BEGIN SELECT RAISE(IGNORE); END",
                   Firing});
  Cases.push_back({"trigger",
                   "CREATE TRIGGER tr AFTER INSERT ON main.t BEGIN INSERT INTO log VALUES (new.name); END", Firing});
  Cases.push_back({"trigger",
                   "CREATE TEMP TRIGGER tr BEFORE UPDATE OF a ON main.t FOR EACH ROW BEGIN INSERT INTO log VALUES "
                   "(old.a); END",
                   Firing});
  Cases.push_back({"trigger",
                   "CREATE TEMPORARY TRIGGER IF NOT EXISTS tr INSTEAD OF DELETE ON main.v BEGIN DELETE FROM t WHERE "
                   "id = old.id; END",
                   {"DELETE FROM v WHERE id = 2"}});
  Cases.push_back({"trigger",
                   "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO kv VALUES (new.name, 1) ON CONFLICT(k) DO "
                   "UPDATE SET v = v + 1; END",
                   Firing});

  // Virtual tables: module arguments belong to the module and are compared by what the module makes of them.
  const QStringList FullText = {"SELECT * FROM w WHERE w MATCH 'run'", "SELECT * FROM w WHERE w MATCH 'ru*'"};
  const QStringList Insert = {"INSERT INTO w VALUES ('Running fast', 'x y')"};
  const std::vector<std::pair<QString, QStringList>> Modules = {
      {"fts5(body, title)", Insert + FullText},
      {"fts5(body, title, tokenize = 'porter unicode61')", Insert + FullText},
      {"fts5(body, title UNINDEXED, prefix='2 3')", Insert + FullText},
      {"fts5(body,title,tokenize=\"unicode61 remove_diacritics 0\")", Insert + FullText},
      {"fts4(body, title, tokenize=porter)", Insert + FullText},
      {"fts4(body TEXT, title VARCHAR(10), notindexed=title)", Insert + FullText},
      {"fts4", {"INSERT INTO w VALUES ('Running')", "SELECT * FROM w WHERE w MATCH 'running'"}},
      {"fts3(  body  ,  title  )", Insert + FullText},
      {"rtree(id, x0, x1)", {"INSERT INTO w VALUES (1, 0.5, 2.5)", "SELECT * FROM w WHERE x0 < 1"}},
      {"rtree_i32(id, x0, x1, y0, y1)", {"INSERT INTO w VALUES (1, 0, 2, 3, 4)", "SELECT * FROM w"}},
  };
  for (const auto &[Module, Probes] : Modules) {
    Cases.push_back({"virtual table", QStringLiteral("CREATE VIRTUAL TABLE w USING %1").arg(Module), Probes});
    Cases.push_back({"virtual table", QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS main.w USING %1").arg(Module),
                     Probes});
  }

  const QStringList Statements = {
      "CREATE VIEW IF NOT EXISTS w AS SELECT name, a FROM t WHERE a > 0",
      "CREATE TEMP VIEW w(x) AS VALUES (1), (2)",
      "CREATE VIEW w AS WITH c AS (SELECT a FROM t) SELECT * FROM c",
      "ALTER TABLE t RENAME TO t9",
      "ALTER TABLE t RENAME COLUMN a TO aa",
      "ALTER TABLE t RENAME name TO \"full name\"",
      "ALTER TABLE t ADD COLUMN d INT DEFAULT 4 CHECK (d > 0)",
      "ALTER TABLE t ADD e TEXT COLLATE NOCASE DEFAULT 'e'",
      "ALTER TABLE t DROP COLUMN c",
      "DROP TABLE IF EXISTS u",
      "DROP VIEW v",
      "DROP INDEX main.t_b",
      "DROP TRIGGER IF EXISTS nope",
      "PRAGMA table_info(t)",
      "PRAGMA main.index_list('t')",
      "PRAGMA user_version = 7",
      "PRAGMA cache_size = -2000",
      "PRAGMA foreign_key_check",
      "ANALYZE",
      "ANALYZE t",
      "REINDEX t_b",
      "VACUUM",
      "BEGIN IMMEDIATE TRANSACTION",
      "SAVEPOINT sp",
      "ATTACH DATABASE ':memory:' AS aux",
      "EXPLAIN QUERY PLAN SELECT * FROM t WHERE b = 2",
  };
  for (const QString &Statement : Statements)
    Cases.push_back({"schema", Statement,
                     {QStringLiteral("PRAGMA user_version"), QStringLiteral("INSERT INTO t(id, a, d) VALUES (50, 1, -5)"),
                      QStringLiteral("SELECT * FROM t9")}});

  const QStringList Views = {
      "CREATE VIEW w AS SELECT a+1 FROM t UNION ALL SELECT b FROM u",
      "CREATE VIEW w AS VALUES (1, 'a'), (2, 'b')",
      "CREATE VIEW w AS SELECT *, a*2 FROM t WHERE a IN (SELECT t_id FROM u) ORDER BY 1 DESC LIMIT 2",
      "CREATE VIEW w AS SELECT t.id, u.b FROM t LEFT JOIN u ON u.t_id = t.id",
      "CREATE VIEW w AS SELECT count(*) FILTER (WHERE a > 1), max(b) FROM t",
  };
  for (const QString &View : Views)
    Cases.push_back({"view", View, {QStringLiteral("SELECT * FROM w")}});
  const QStringList Triggers = {
      "CREATE TRIGGER tr INSTEAD OF UPDATE OF a ON v FOR EACH ROW BEGIN UPDATE t SET a = new.a * 10 WHERE id = "
      "old.id; END",
      "CREATE TRIGGER tr INSTEAD OF DELETE ON v BEGIN DELETE FROM t WHERE id = old.id AND old.a IS NOT NULL; END",
      "CREATE TRIGGER tr BEFORE UPDATE ON t WHEN new.a IS NOT old.a BEGIN SELECT CASE WHEN new.a > 4 THEN "
      "RAISE(FAIL, 'too big') END; INSERT INTO log VALUES (coalesce(old.a, 'none') || '->' || new.a); END",
      "CREATE TRIGGER tr AFTER DELETE ON t BEGIN INSERT INTO log SELECT count(*) FROM u WHERE u.t_id = old.id; "
      "DELETE FROM u WHERE t_id = old.id; END",
      "CREATE TRIGGER tr AFTER INSERT ON log WHEN new.msg IS NULL BEGIN UPDATE log SET msg = 'was null' WHERE "
      "rowid = new.rowid; END",
  };
  for (const QString &Trigger : Triggers)
    Cases.push_back({"trigger", Trigger,
                     {QStringLiteral("UPDATE v SET a = 3 WHERE id = 1"), QStringLiteral("DELETE FROM v WHERE id = 2"),
                      QStringLiteral("UPDATE t SET a = 5 WHERE id = 1"), QStringLiteral("UPDATE t SET a = 2 WHERE id = 3"),
                      QStringLiteral("DELETE FROM t WHERE id = 2"), QStringLiteral("INSERT INTO log VALUES (NULL)")}});
}

/// Literal keywords and parameters in every place an expression stands, written in both letter cases: they
/// must never come back as quoted names.
void AddLiteralFamily(std::vector<TDiffCase> &Cases) {
  const QStringList Values = {"NULL",         "true",        "FALSE",  "CURRENT_DATE IS NOT NULL",
                              "current_time > ''", "Current_Timestamp LIKE '2%'", "?", "?3",
                              ":v",           "@v",          "$v"};
  const QStringList Places = {
      "SELECT * FROM t WHERE (%1) IS NULL ORDER BY id",
      "SELECT CASE WHEN %1 THEN 1 ELSE 2 END AS r FROM t",
      "SELECT id FROM t ORDER BY %1, id",
      "SELECT * FROM t LIMIT coalesce(%1, 2)",
      "SELECT count(*) AS n FROM t GROUP BY %1 HAVING %1 IS NULL OR 1",
      "UPDATE t SET a = %1 WHERE id = 1",
      "INSERT INTO log VALUES (%1), (coalesce(%1, 'none'))",
      "DELETE FROM t WHERE id = 1 AND (%1) IS NOT NULL",
      "SELECT * FROM t JOIN u ON u.t_id = t.id AND (%1 OR 1)",
      "INSERT INTO kv VALUES ('a', 1) ON CONFLICT(k) DO UPDATE SET v = %1 WHERE %1 IS NULL OR 1",
      "UPDATE t SET name = 'n' WHERE id = 2 RETURNING %1, id",
      "SELECT * FROM t WHERE a IN (%1, 1) OR b BETWEEN %1 AND 5",
  };
  for (const QString &Place : Places)
    for (const QString &Value : Values)
      Cases.push_back({"literal", Place.arg(Value), {}});
  const QStringList TableOnly = {"NULL", "true", "FALSE", "CURRENT_DATE IS NOT NULL", "current_time > ''"};
  for (const QString &Value : TableOnly) {
    Cases.push_back({"literal", QStringLiteral("CREATE TABLE w(a INT CHECK ((%1) IS NOT 7) DEFAULT (%1))").arg(Value),
                     {QStringLiteral("INSERT INTO w DEFAULT VALUES"), QStringLiteral("SELECT * FROM w")}});
    Cases.push_back({"literal",
                     QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t WHEN %1 OR 1 BEGIN INSERT INTO log VALUES "
                                    "(%1); END")
                         .arg(Value),
                     {QStringLiteral("INSERT INTO t(a) VALUES (1)")}});
    // An index allows no time functions.
    if (!Value.contains(QLatin1String("current"), Qt::CaseInsensitive))
      Cases.push_back({"literal", QStringLiteral("CREATE INDEX i ON t(a, (%1) IS NULL) WHERE %1 OR 1").arg(Value),
                       {QStringLiteral("SELECT * FROM pragma_index_xinfo('i')")}});
  }
}

/// Names in their written forms (quoted in each style, strings taken for names) as aliases, tables, columns,
/// collations and types, and literals in their less usual spellings.
void AddNameFamily(std::vector<TDiffCase> &Cases) {
  const QStringList Names = {"x", "\"x y\"", "[x y]", "`x y`", "'x y'", "\"x\"\"y\"", "`x``y`", "\"select\"",
                             "[order]", "\"X\""};
  for (const QString &Name : Names) {
    Cases.push_back({"names", QStringLiteral("SELECT a AS %1 FROM t").arg(Name), {}});
    Cases.push_back({"names", QStringLiteral("SELECT a %1 FROM t ORDER BY 1").arg(Name), {}});
    Cases.push_back({"names", QStringLiteral("SELECT * FROM (SELECT a AS %1 FROM t)").arg(Name), {}});
    Cases.push_back({"names", QStringLiteral("SELECT %1.a FROM t AS %1").arg(Name), {}});
    Cases.push_back({"names", QStringLiteral("CREATE VIEW w AS SELECT b AS %1 FROM t").arg(Name),
                     {QStringLiteral("SELECT * FROM w")}});
    Cases.push_back({"names", QStringLiteral("CREATE TABLE %1(%1 INT, b)").arg(Name), {}});
    Cases.push_back({"names", QStringLiteral("CREATE VIEW %1(%1) AS SELECT a FROM t").arg(Name), {}});
    Cases.push_back({"names", QStringLiteral("CREATE INDEX %1 ON t(b)").arg(Name), {}});
    Cases.push_back({"names", QStringLiteral("WITH %1 AS (SELECT 1 AS v) SELECT * FROM %1").arg(Name), {}});
  }
  const QStringList Statements = {
      "SELECT t.* FROM t",
      "SELECT main.t.*, u.b FROM t, u WHERE u.t_id = t.id",
      "SELECT name COLLATE \"NOCASE\" FROM t ORDER BY 1",
      "SELECT * FROM t ORDER BY name COLLATE [nocase]",
      "CREATE TABLE w(a TEXT COLLATE \"nocase\", b TEXT COLLATE rtrim)",
      "SELECT CAST(a AS \"my type\"), CAST(b AS [int]) FROM t",
      "SELECT CAST(a AS), CAST(name AS) AS n FROM t",
      "CREATE VIEW w AS SELECT CAST(b AS) FROM t",
      "SELECT 'x y'.a, \"x y\".b FROM t AS \"x y\"",
      "SELECT 'x y'.* FROM t AS [x y] WHERE 'x y'.id > 1",
      "SELECT X'AB', 0X10, 1., .5e-3, 1e+2, 1E2, 00012, 'it''s' FROM t",
      "SELECT \"odd\", \"a\" FROM t",
      "SELECT a FROM t WHERE name = \"x\"",
      "INSERT INTO t(\"a\", [b], `c`) VALUES (1, 2, 3)",
      "UPDATE t SET \"a\" = 1, [b] = 2 WHERE `id` = 1",
      "CREATE TABLE w(a INTEGER PRIMARY KEY ASC, \"b\" TEXT UNIQUE, FOREIGN KEY(\"b\") REFERENCES \"t\"(\"name\"))",
  };
  for (const QString &Statement : Statements)
    Cases.push_back({"names", Statement, {}});
}

std::vector<TDiffCase> ComposeCases() {
  std::vector<TDiffCase> Cases;
  AddResultColumnFamily(Cases);
  AddWindowFamily(Cases);
  AddJoinFamily(Cases);
  AddQueryFamily(Cases);
  AddDataChangeFamily(Cases);
  AddTableFamily(Cases);
  AddSchemaFamily(Cases);
  AddLiteralFamily(Cases);
  AddNameFamily(Cases);
  // Join words in other orders, expressions as ATTACH operands, filter and over as aliases, a quoted schema.
  for (const char *Statement : {"SELECT * FROM t NATURAL LEFT OUTER JOIN u", "SELECT * FROM t NATURAL FULL JOIN u",
                                "ATTACH ? AS aux", "ATTACH ':memory:' || '' AS aux", "SELECT a filter FROM t",
                                "SELECT a AS over FROM t", "SELECT * FROM 'main'.t"})
    Cases.push_back({"other forms", QString::fromUtf8(Statement), {}});
  return Cases;
}

TDiffEngine &Engine() {
  static TDiffEngine Instance(SQLiteTestLibraries::SharedSQLiteDriver());
  return Instance;
}

// The parser and the engine agree on whether each composed statement is one valid statement.
TEST(SQLDifferentialTest, ParserAndEngineAgreeOnSyntax) {
  ASSERT_TRUE(Engine().Loaded());
  const std::vector<TDiffCase> Cases = ComposeCases();
  ASSERT_GT(Cases.size(), 300u);
  RecordProperty("statements", int(Cases.size()));
  for (const TDiffCase &Case : Cases) {
    SCOPED_TRACE(Str(Case.Family + QStringLiteral(": ") + Case.SQL));
    const QString EngineError = Engine().PrepareError(Case.SQL);
    const std::unique_ptr<TSQLiteBaseParser> Parser = Parse(Case.SQL);
    const bool ParserAccepts = Parser->Successful() && Parser->SQLList().Count() == 1;
    EXPECT_EQ(ParserAccepts, EngineError.isEmpty())
        << "engine: " << Str(EngineError) << "\nparser: " << Str(SQLParserTest::FirstError(*Parser));
  }
}

// For every accepted statement, in every keyword case and quote pair: the written text prepares, writing it
// again gives the same text, and it does what the source does.
TEST(SQLDifferentialTest, WrittenStatementsKeepTheirMeaning) {
  ASSERT_TRUE(Engine().Loaded());
  const std::vector<TDiffCase> Cases = ComposeCases();
  for (const TDiffCase &Case : Cases) {
    // What the engine or the parser refuses is reported by the syntax test.
    if (!Engine().PrepareError(Case.SQL).isEmpty() || WriteOne(Case.SQL).isEmpty())
      continue;
    const QString Expected = Engine().Outcome(Case.SQL, Case.Probes);
    SQLTreeTest::ForEachVariant([&](const SQLTreeTest::TVariant &Variant) {
      SCOPED_TRACE(Str(Case.Family + QStringLiteral(": ") + Case.SQL));
      const QString Written = WriteOne(Case.SQL);
      EXPECT_EQ(Str(Engine().PrepareError(Written)), "") << "written: " << Str(Written);
      EXPECT_EQ(Str(WriteOne(Written)), Str(Written)) << "writing again gives another text";
      EXPECT_EQ(Str(Engine().Outcome(Written, Case.Probes)), Str(Expected))
          << Variant.Name << ", written: " << Str(Written);
    });
  }
}

// Statements of SQLite's own test scripts, over tables like theirs. The probes read the stored SQL of the tables
// as well: a renamed column is stored quoted exactly when the ALTER statement quotes it, and SQLite names the
// coalesced column of a RIGHT or FULL join after its source text, so a name written with other quotes names
// another column.
TEST(SQLDifferentialTest, StatementsOfSQLitesTestScriptsKeepTheirMeaning) {
  static const char *const Fixture =
      "CREATE TABLE t1(id INT, a); INSERT INTO t1 VALUES (1, 'a1'), (2, 'a2');"
      "CREATE TABLE t2(id INT, b); INSERT INTO t2 VALUES (2, 'b2'), (3, 'b3');"
      "CREATE TABLE t3(id, c3); CREATE TABLE t4(id, c4); CREATE TABLE t5(id, c5);"
      "CREATE TABLE t6(id, c6); CREATE TABLE t7(id, c7); CREATE TABLE t8(id, c8);"
      "INSERT INTO t3 VALUES (3, 3); INSERT INTO t5 VALUES (5, 5); INSERT INTO t8 VALUES (1, 8);"
      "CREATE TABLE a1(x INTEGER PRIMARY KEY, y CHECK (y <> x)); INSERT INTO a1 VALUES (1, 2);"
      "CREATE VIEW a1v AS SELECT x, y FROM a1 WHERE x > 0;";
  static TDiffEngine Scripts(SQLiteTestLibraries::SharedSQLiteDriver(), Fixture);
  ASSERT_TRUE(Scripts.Loaded());
  const QStringList Schema = {QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY name")};
  const std::vector<std::pair<QString, QStringList>> Cases = {
      {"CREATE TABLE t9 AS SELECT id FROM t1 NATURAL FULL JOIN t2", Schema + QStringList{"SELECT * FROM t9"}},
      {"CREATE TABLE t9 AS SELECT id FROM t1 NATURAL FULL JOIN t2 NATURAL FULL JOIN t3 NATURAL FULL JOIN t4 "
       "NATURAL FULL JOIN t5 NATURAL FULL JOIN t6 NATURAL FULL JOIN t7 NATURAL FULL JOIN t8",
       Schema + QStringList{"SELECT * FROM t9"}},
      // A view's stored text is the written text itself: compared by what it answers.
      {"CREATE VIEW w AS SELECT id, a, t2.id FROM t1 NATURAL FULL JOIN t2", {"SELECT * FROM w"}},
      {"SELECT id, \"id\", a FROM t1 NATURAL RIGHT JOIN t2", {}},
      {"SELECT id FROM t1 FULL JOIN t2 USING (id)", {}},
      {"SELECT id FROM (t1 NATURAL FULL JOIN t2)", {}},
      {"SELECT id, a FROM t1 NATURAL LEFT JOIN t2", {}},
      {"ALTER TABLE a1 RENAME x TO xxx", Schema},
      {"ALTER TABLE a1 RENAME COLUMN y TO yyy", Schema},
      {"ALTER TABLE a1 RENAME x TO \"x x\"", Schema},
      {"ALTER TABLE a1 RENAME x TO [xxx]", Schema},
  };
  for (const auto &[SQL, Probes] : Cases) {
    ASSERT_EQ(Str(Scripts.PrepareError(SQL)), "") << Str(SQL);
    ASSERT_FALSE(WriteOne(SQL).isEmpty()) << Str(SQL);
    const QString Expected = Scripts.Outcome(SQL, Probes);
    SQLTreeTest::ForEachVariant([&](const SQLTreeTest::TVariant &Variant) {
      SCOPED_TRACE(Str(SQL));
      const QString Written = WriteOne(SQL);
      EXPECT_EQ(Str(WriteOne(Written)), Str(Written)) << "writing again gives another text";
      EXPECT_EQ(Str(Scripts.Outcome(Written, Probes)), Str(Expected)) << Variant.Name << ", written: " << Str(Written);
    });
  }
}

// A module name without arguments is written without parentheses; arguments are written as given.
TEST(SQLDifferentialTest, VirtualTableArgumentsAreWrittenAsGiven) {
  const struct {
    const char *SQL;
    const char *Tail;
  } Cases[] = {
      {"CREATE VIRTUAL TABLE w USING fts4", "fts4]"},
      {"CREATE VIRTUAL TABLE w USING fts5(body,title,tokenize=\"unicode61 remove_diacritics 0\")",
       "tokenize=\"unicode61 remove_diacritics 0\")"},
      {"CREATE VIRTUAL TABLE w USING fts3(  body  ,  title  )", "title)"},
      {"CREATE VIRTUAL TABLE w USING m(a (b, c), 'd,e', [f g])", "[f g])"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.SQL);
    const QString Written = WriteOne(QString::fromUtf8(C.SQL));
    EXPECT_TRUE(Written.endsWith(QString::fromUtf8(C.Tail))) << Str(Written);
  }
}

// The text read by the parser stands for a node only while the node says the same: a result column, a CHECK
// condition, a default or a type changed afterwards is written from the tree, and the written text runs.
TEST(SQLDifferentialTest, SourceTextIsWrittenOnlyWhileTheTreeIsUnchanged) {
  ASSERT_TRUE(Engine().Loaded());
  {
    const std::unique_ptr<TSQLiteBaseParser> Parser = Parse(QStringLiteral("SELECT a+1, b*2 FROM t"));
    const auto *Select = SQLParserTest::OnlyStatement<TSelectStmt>(*Parser);
    ASSERT_NE(Select, nullptr);
    Select->SelectCore()->Columns().Items(1)->Expr()->SetText(QStringLiteral("b * 3"));
    const QString Written = Select->Text();
    EXPECT_TRUE(Written.contains(QStringLiteral("a+1, \r\n       [b] * 3\r\n"))) << Str(Written);
    EXPECT_EQ(Str(Engine().PrepareError(Written)), "");
  }
  {
    const std::unique_ptr<TSQLiteBaseParser> Parser =
        Parse(QStringLiteral("CREATE TABLE w(c DECIMAL(10,2) DEFAULT (1+2) CHECK (c>0), d int DEFAULT -1)"));
    // The parser's tree is changed in place, as the designers change a parsed table.
    auto *Table = const_cast<TCreateTableStmt *>(SQLParserTest::OnlyStatement<TCreateTableStmt>(*Parser));
    ASSERT_NE(Table, nullptr);
    TColumnDef *Column = Table->ColumnDefs().Items(0);
    EXPECT_EQ(Str(Table->Text()),
              "CREATE TABLE [w](\r\n  [c] DECIMAL(10,2) DEFAULT (1+2) CHECK(c>0), \r\n  [d] int DEFAULT -1)");
    Column->TypeName().SetSize(QStringLiteral("12"));
    Column->SetDefaultValue(QStringLiteral("5"));
    Column->CheckConstraints().Items(0)->Expr()->SetText(QStringLiteral("c > 1"));
    Table->ColumnDefs().Items(1)->SetDefaultValue(true);
    const QString Written = Table->Text();
    EXPECT_EQ(Str(Written),
              "CREATE TABLE [w](\r\n  [c] DECIMAL(12, 2) DEFAULT 5 CHECK([c] > 1), \r\n  [d] int DEFAULT TRUE)");
    EXPECT_EQ(Str(Engine().PrepareError(Written)), "");
  }
  {
    // Table constraints keep their written order; one added by code follows with its kind's group.
    const std::unique_ptr<TSQLiteBaseParser> Parser =
        Parse(QStringLiteral("CREATE TABLE w(a, b, UNIQUE(b), CHECK(a<>b), PRIMARY KEY(a))"));
    auto *Table = const_cast<TCreateTableStmt *>(SQLParserTest::OnlyStatement<TCreateTableStmt>(*Parser));
    ASSERT_NE(Table, nullptr);
    auto Unique = std::make_unique<TUniqueTableConstraint>(QStringLiteral("u2"));
    Unique->Columns().Add(std::make_unique<TIndexColumn>(nullptr, QStringLiteral("a"), QString(), QString()));
    Table->UniqueConstraints().Add(std::move(Unique));
    EXPECT_EQ(Str(Table->Text()), "CREATE TABLE [w](\r\n  [a], \r\n  [b], \r\n  UNIQUE([b]), \r\n  CHECK(a<>b), "
                                  "\r\n  PRIMARY KEY([a]), \r\n  CONSTRAINT [u2] UNIQUE([a]))");
  }
}

} // namespace
