/*
 * Checks what TSQLiteParser reports about SQL text against fixed expected answers and, where
 * possible, against a real SQLite engine. Most tests hand a text to a fresh parser through Parsed
 * and compare its answers as plain strings, while the cache tests go through GetParser and compare
 * object identity. TEngine loads libsqlite3 at run time and prepares the same text to learn its
 * actions, parameters and column origins. When that library cannot be used, the comparisons with
 * it are left out and the remaining checks still run.
 */
#include "Orlo.SQLite3.Parser.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace {

// A std::string lets gtest print readable text on failure and compares directly with the const
// char * columns of the case tables.
std::string Str(const QString &Text) { return Text.toStdString(); }

// Builds a new parser for each call and so bypasses the cache of GetParser; no test can see a tree
// that another one left behind.
std::shared_ptr<TSQLiteParser> Parsed(const QString &SQL) {
  auto Parser = std::make_shared<TSQLiteParser>();
  Parser->SetSQL(SQL);
  return Parser;
}

// Joins the names in the order the parser delivers them, so a comparison checks order and repeats
// as well as content. An empty list gives "".
QString TableNames(const ISQLiteParser &Parser) {
  QStringList Names;
  Parser.GetTableNames(Names);
  return Names.join(QLatin1Char('|'));
}

QString Params(const ISQLiteParser &Parser) {
  QStringList Names;
  Parser.GetParams(Names);
  return Names.join(QLatin1Char('|'));
}

// Debian's libsqlite3 over a small schema: what the engine reports about a prepared statement.
class TEngine {
public:
  // The engine is opened on first use and then shared by the tests. Prepare compiles statements
  // but never steps them, so a case such as "DROP TABLE u" leaves table u in place for the next
  // one.
  static TEngine &Instance() {
    static TEngine Engine;
    return Engine;
  }
  // FDb is assigned as the last step of the constructor, so a non-null value also means that the
  // required functions are bound and the schema exists. Prepare must not be called without it.
  bool Ready() const { return FDb != nullptr; }
  // SQLite exports these two functions only when built with column metadata, so they are optional
  // and need their own question.
  bool HasColumnMetadata() const { return FColumnTableName != nullptr && FColumnOriginName != nullptr; }

  // Params holds one entry per parameter index, Origins one entry per result column, and Actions
  // the authorizer codes in the order they were reported. If Prepared is false, Params and Origins
  // stay empty.
  struct TFacts {
    bool Prepared = false;
    QStringList Params;
    QStringList Origins; // "table.column" per result column, "" for a computed column
    std::vector<int> Actions;
  };

  TFacts Prepare(const QString &SQL) {
    TFacts Facts;
    // Authorize writes through this pointer into the local Facts. It is valid only while FPrepare
    // runs, which is why it is reset and the authorizer removed before the function can return.
    FActions = &Facts.Actions;
    FSetAuthorizer(FDb, &TEngine::Authorize, this);
    const QByteArray Bytes = SQL.toUtf8();
    void *Statement = nullptr;
    // SQLite returns success with a null statement for blank or comment-only text; the second
    // condition counts that as not prepared, so the calls below get a real statement.
    Facts.Prepared = FPrepare(FDb, Bytes.constData(), int(Bytes.size()), &Statement, nullptr) == 0 && Statement;
    FSetAuthorizer(FDb, nullptr, nullptr);
    FActions = nullptr;
    // A failed prepare leaves the statement null, so there is nothing to finalize on this path.
    if (!Facts.Prepared)
      return Facts;
    // Parameter indexes start at 1, unlike the column indexes below, which start at 0. A plain "?"
    // has no name, so SQLite returns null and an empty string is appended.
    for (int Index = 1; Index <= FBindCount(Statement); ++Index)
      Facts.Params.append(QString::fromUtf8(FBindName(Statement, Index)));
    if (HasColumnMetadata())
      for (int Column = 0; Column < FColumnCount(Statement); ++Column) {
        const char *Table = FColumnTableName(Statement, Column);
        const char *Origin = FColumnOriginName(Statement, Column);
        // SQLite names the real table and column behind an alias: "SELECT t.a AS x FROM t" gives
        // "t.a". For an expression it returns null, and the empty entry keeps Origins aligned with
        // the result columns.
        Facts.Origins.append(Table != nullptr && Origin != nullptr
                                 ? QString::fromUtf8(Table) + QLatin1Char('.') + QString::fromUtf8(Origin)
                                 : QString());
      }
    // The name pointers belong to the statement, so it is finalized only after they have been
    // copied into QStrings.
    FFinalize(Statement);
    return Facts;
  }

private:
  // Called by SQLite while it compiles a statement, possibly several times for one text. Self is
  // the engine passed to FSetAuthorizer.
  static int Authorize(void *Self, int Action, const char *, const char *, const char *, const char *) {
    auto *Engine = static_cast<TEngine *>(Self);
    if (Engine->FActions != nullptr)
      Engine->FActions->push_back(Action);
    // Zero is SQLITE_OK and permits the action; another value would make the prepare fail or alter
    // its result.
    return 0;
  }

  // Each early return leaves FDb null, so a missing library, a missing function or a failed schema
  // all end in Ready() being false instead of a failed test.
  TEngine() {
    // Loading by name at run time means this test needs no link dependency on SQLite. RTLD_LOCAL
    // keeps the library's symbols from being used to resolve those of libraries loaded later.
    FHandle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr)
      return;
    Bind(FOpen, "sqlite3_open");
    Bind(FExec, "sqlite3_exec");
    Bind(FPrepare, "sqlite3_prepare_v2");
    Bind(FFinalize, "sqlite3_finalize");
    Bind(FBindCount, "sqlite3_bind_parameter_count");
    Bind(FBindName, "sqlite3_bind_parameter_name");
    Bind(FColumnCount, "sqlite3_column_count");
    Bind(FColumnTableName, "sqlite3_column_table_name");
    Bind(FColumnOriginName, "sqlite3_column_origin_name");
    Bind(FSetAuthorizer, "sqlite3_set_authorizer");
    // The two column metadata functions are left out of this check on purpose: without them the
    // engine still serves the tests on statement kinds and parameters.
    if (!FOpen || !FExec || !FPrepare || !FFinalize || !FBindCount || !FBindName || !FColumnCount || !FSetAuthorizer)
      return;
    void *Db = nullptr;
    if (FOpen(":memory:", &Db) != 0)
      return;
    // The table name t exists in both main and aux with different columns, so a qualified name
    // such as aux.t.a has to be resolved by its schema.
    if (FExec(Db,
              "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b, name);"
              "CREATE TABLE u(id INTEGER PRIMARY KEY, t_id, c);"
              "ATTACH ':memory:' AS aux; CREATE TABLE aux.t(id, a);",
              nullptr, nullptr, nullptr) != 0)
      return;
    FDb = Db;
  }

  // The target field supplies the function type and the cast checks nothing, so each field's
  // declaration must match the C signature of the named function. A name the library lacks gives a
  // null pointer.
  template <class TFunction> void Bind(TFunction &Function, const char *Name) {
    Function = reinterpret_cast<TFunction>(dlsym(FHandle, Name));
  }

  void *FHandle = nullptr;
  void *FDb = nullptr;
  // Null except while Prepare is compiling a statement; Authorize records nothing then.
  std::vector<int> *FActions = nullptr;
  // Database and statement handles are passed as void pointers, which keeps the SQLite types out
  // of these declarations.
  int (*FOpen)(const char *, void **) = nullptr;
  int (*FExec)(void *, const char *, void *, void *, char **) = nullptr;
  int (*FPrepare)(void *, const char *, int, void **, const char **) = nullptr;
  int (*FFinalize)(void *) = nullptr;
  int (*FBindCount)(void *) = nullptr;
  const char *(*FBindName)(void *, int) = nullptr;
  int (*FColumnCount)(void *) = nullptr;
  const char *(*FColumnTableName)(void *, int) = nullptr;
  const char *(*FColumnOriginName)(void *, int) = nullptr;
  int (*FSetAuthorizer)(void *, int (*)(void *, int, const char *, const char *, const char *, const char *),
                        void *) = nullptr;
};

// The SQLite authorizer action codes the kinds below are checked against.
constexpr int acCreateTable = 2, acDelete = 9, acDropTable = 11, acInsert = 18, acPragma = 19, acSelect = 21,
              acTransaction = 22, acUpdate = 23, acAttach = 24, acDetach = 25, acAlterTable = 26,
              acSavepoint = 32;

// The cache is shared by the whole process, so it is reset on both sides of each test. The slot
// numbers in the rotation test hold only when filling starts from an empty cache.
class ParserCacheTest : public ::testing::Test {
protected:
  void SetUp() override { FinalizeSQLiteParser(); }
  void TearDown() override { FinalizeSQLiteParser(); }
  // Each index gives a different text, and so its own cache entry: Text(7) is "SELECT 7 FROM t".
  static QString Text(int Index) { return QStringLiteral("SELECT %1 FROM t").arg(Index); }
};

} // namespace

TEST_F(ParserCacheTest, TrimmedTextHitsCaseChangeMisses) {
  const std::shared_ptr<ISQLiteParser> First = TSQLiteParser::GetParser(QStringLiteral("SELECT a FROM t"));
  // Comparing the shared pointers checks that the very same parser comes back: surrounding blanks
  // and line breaks do not count when a text is looked up, but letter case does.
  EXPECT_EQ(TSQLiteParser::GetParser(QStringLiteral(" \r\n\tSELECT a FROM t \n")), First);
  const std::shared_ptr<ISQLiteParser> Other = TSQLiteParser::GetParser(QStringLiteral("select a from t"));
  EXPECT_NE(Other, First);
  EXPECT_EQ(First->SQL(), QStringLiteral("SELECT a FROM t"));
  EXPECT_EQ(Other->SQL(), QStringLiteral("select a from t"));
}

TEST_F(ParserCacheTest, RotationStartsAtSecondSlotAndNeverReparsesAHeldParser) {
  // Holding the parsers serves two ends: it shows that an evicted parser still in use is left
  // alone, and it keeps their addresses from being reused, which would make the EXPECT_NE checks
  // unreliable.
  std::vector<std::shared_ptr<ISQLiteParser>> Held;
  for (int Index = 0; Index < TSQLiteParser::ParserCacheSize; ++Index)
    Held.push_back(TSQLiteParser::GetParser(Text(Index)));
  // A second round over the same texts gives hits only. It must not move the rotation, since the
  // slot numbers below count misses.
  for (int Index = 0; Index < TSQLiteParser::ParserCacheSize; ++Index)
    ASSERT_EQ(TSQLiteParser::GetParser(Text(Index)), Held[size_t(Index)]) << Index;

  // The 65th text takes slot 1, the 66th slot 2; the held parsers keep their text and tree.
  const std::shared_ptr<ISQLiteParser> P65 = TSQLiteParser::GetParser(Text(64));
  // Slot 1 gets a new parser object. Had the old one been given the new text instead, Held[1]
  // would now answer for text 64.
  EXPECT_NE(P65, Held[1]);
  EXPECT_EQ(Held[1]->SQL(), Text(1));
  EXPECT_EQ(Held[1]->SQLList().Count(), 1);
  EXPECT_EQ(Held[1]->GetFirstTableName(), QStringLiteral("t"));
  TSQLiteParser::GetParser(Text(65));
  EXPECT_EQ(Held[2]->SQL(), Text(2));
  // Only slots 1 and 2 have been replaced so far, so texts 0 and 3 are still hits and leave the
  // next slot at 3.
  EXPECT_EQ(TSQLiteParser::GetParser(Text(0)), Held[0]);
  EXPECT_EQ(TSQLiteParser::GetParser(Text(3)), Held[3]);
  EXPECT_EQ(TSQLiteParser::GetParser(Text(64)), P65);

  // Texts 1 and 2 were evicted: asking again parses anew (slots 3, 4 and 5).
  EXPECT_NE(TSQLiteParser::GetParser(Text(1)), Held[1]);
  EXPECT_NE(TSQLiteParser::GetParser(Text(2)), Held[2]);
  // Text 3 was a hit a moment ago, but the miss on text 1 has just taken its slot 3. This lookup
  // is therefore a miss as well and takes slot 5.
  EXPECT_NE(TSQLiteParser::GetParser(Text(3)), Held[3]);

  // After 58 more misses (slots 6..63) the next one wraps to slot 0.
  for (int Index = 100; Index < 158; ++Index)
    TSQLiteParser::GetParser(Text(Index));
  // Slot 0 has not been touched since the cache was filled, so text 0 is still a hit after all
  // those misses.
  EXPECT_EQ(TSQLiteParser::GetParser(Text(0)), Held[0]);
  // This is the miss that wraps around to slot 0 and evicts text 0, as the next line shows.
  TSQLiteParser::GetParser(Text(500));
  EXPECT_NE(TSQLiteParser::GetParser(Text(0)), Held[0]);
  EXPECT_EQ(Held[0]->SQL(), Text(0));
}

TEST_F(ParserCacheTest, HugeTextsAreNotCached) {
  // The comment's opening and closing add 13 characters to the limit, so the text is certainly
  // over it while staying a valid one-line SELECT.
  const QString Huge = QStringLiteral("SELECT 1 /*") + QString(TSQLiteParser::ParserCacheTextLimit, QLatin1Char('x')) +
                       QStringLiteral("*/");
  const std::shared_ptr<ISQLiteParser> First = TSQLiteParser::GetParser(Huge);
  EXPECT_TRUE(First->Successful());
  EXPECT_EQ(First->GetSQLCommand(), scSelect);
  // First is still held here, so a different pointer really means a second parse and not a reused
  // address.
  EXPECT_NE(TSQLiteParser::GetParser(Huge), First);
}

// GetSQLCommand names the statement as it begins, MainSQLCommand the one that does the work. They
// differ only for WITH, where "WITH c AS (...) INSERT ..." gives scWith and scInsert.
TEST(SQLiteParser, StatementKindsAgreeWithTheEngine) {
  struct TCase {
    const char *SQL;
    TSQLCommand Command;
    TSQLCommand Main;
    int Action; // an authorizer action SQLite reports while preparing; -1: not checked
  } Cases[] = {
      {"SELECT a FROM t", scSelect, scSelect, acSelect},
      {"WITH c AS (SELECT 1) SELECT * FROM c", scWith, scSelect, acSelect},
      {"WITH c AS (SELECT 1) INSERT INTO t(a) SELECT * FROM c", scWith, scInsert, -1},
      {"INSERT INTO t(a) VALUES (1)", scInsert, scInsert, acInsert},
      {"UPDATE t SET a = 1", scUpdate, scUpdate, acUpdate},
      {"DELETE FROM t", scDelete, scDelete, acDelete},
      {"CREATE TABLE n(x)", scCreateTable, scCreateTable, acCreateTable},
      {"DROP TABLE u", scDropTable, scDropTable, acDropTable},
      {"ALTER TABLE t ADD COLUMN z", scAlterTable, scAlterTable, acAlterTable},
      {"PRAGMA user_version", scPragma, scPragma, acPragma},
      {"BEGIN", scBegin, scBegin, acTransaction},
      {"SAVEPOINT s", scSavepoint, scSavepoint, acSavepoint},
      {"ATTACH 'x.db' AS x", scAttach, scAttach, acAttach},
      {"DETACH aux", scDetach, scDetach, acDetach},
      {"EXPLAIN SELECT 1", scExplain, scExplain, -1},
      {"VACUUM", scVacuum, scVacuum, -1},
      {"", scUnknown, scUnknown, -1},
      {" \r\n ", scUnknown, scUnknown, -1},
  };
  TEngine &Engine = TEngine::Instance();
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.SQL);
    const auto Parser = Parsed(QString::fromUtf8(Case.SQL));
    EXPECT_EQ(Parser->GetSQLCommand(), Case.Command);
    EXPECT_EQ(Parser->MainSQLCommand(), Case.Main);
    // The Is... questions follow the main command, so a SELECT behind a WITH clause still counts
    // as a select.
    EXPECT_EQ(Parser->IsSelectSQL(), Case.Main == scSelect);
    EXPECT_EQ(Parser->IsAlterSQL(), Case.Main == scAlterTable);
    EXPECT_EQ(Parser->IsExplainSQL(), Case.Main == scExplain);
    if (Case.Action >= 0 && Engine.Ready()) {
      const TEngine::TFacts Facts = Engine.Prepare(QString::fromUtf8(Case.SQL));
      ASSERT_TRUE(Facts.Prepared);
      // The code is searched for among the recorded actions because SQLite reports several for one
      // statement; CREATE TABLE, for example, also reports an insert into the schema table.
      EXPECT_NE(std::find(Facts.Actions.begin(), Facts.Actions.end(), Case.Action), Facts.Actions.end());
    }
  }
}

TEST(SQLiteParser, EmptyTextGivesEmptyAnswers) {
  // Every question of the facade, the error texts included, for texts with nothing but blanks and control
  // characters; also once the same parser has parsed a statement with an error before.
  for (const QString &SQL : {QString(), QStringLiteral("  \t\r\n"), QStringLiteral(" \x01\x1a ")}) {
    SCOPED_TRACE(Str(SQL));
    // The second pass first loads a text that fails, so an error message, token list or tree
    // surviving from the earlier SetSQL would show up below.
    for (const bool AfterError : {false, true}) {
      auto Parser = std::make_shared<TSQLiteParser>();
      if (AfterError)
        Parser->SetSQL(QStringLiteral("SELECT FROM"));
      Parser->SetSQL(SQL);
      // A blank text is neither successful nor an error: there is no statement, yet both messages
      // are empty. An empty ErrorMessage alone therefore does not prove a successful parse.
      EXPECT_FALSE(Parser->Successful());
      EXPECT_EQ(Str(Parser->ErrorMessage()), "");
      EXPECT_EQ(Str(Parser->FriendlyErrorMessage()), "");
      EXPECT_EQ(Parser->MainStmt(), nullptr);
      EXPECT_EQ(Parser->MainSQLCommand(), scUnknown);
      EXPECT_EQ(Parser->GetSQLCommand(), scUnknown);
      EXPECT_TRUE(Parser->SQLList().IsEmpty());
      EXPECT_TRUE(Parser->Tokens().empty());
      EXPECT_EQ(Str(Parser->PreprocessedSQL().trimmed()), "");
      EXPECT_FALSE(Parser->IsSelectSQL());
      EXPECT_FALSE(Parser->IsRollbackSQL());
      EXPECT_FALSE(Parser->IsAlterSQL());
      EXPECT_FALSE(Parser->IsExplainSQL());
      EXPECT_FALSE(Parser->IsSimpleSelect());
      EXPECT_FALSE(Parser->HasOrderBy());
      EXPECT_FALSE(Parser->HasExpressionColumns());
      EXPECT_FALSE(Parser->IsWithoutRowID());
      EXPECT_FALSE(Parser->IsLoadExtension());
      EXPECT_EQ(Str(Parser->GetOrderBy()), "");
      EXPECT_EQ(Str(TableNames(*Parser)), "");
      EXPECT_EQ(Str(Parser->GetFirstTableName()), "");
      EXPECT_EQ(Parser->GetTableCount(), 0);
      EXPECT_EQ(Str(Parser->GetSavepointName()), "");
      EXPECT_EQ(Str(Parser->GetDatabaseName()), "");
      EXPECT_TRUE(Parser->GetEncryptionKey().isEmpty());
      EXPECT_EQ(Str(Parser->GetPrimaryKeyColumns()), "");
      EXPECT_EQ(Str(Params(*Parser)), "");
      // The outputs start with a dummy text so that the check fails if the call leaves them
      // untouched.
      QString Select = QStringLiteral("x");
      QString Tail = QStringLiteral("x");
      Parser->SplitSelectStatement(Select, Tail);
      EXPECT_TRUE(Select.isEmpty() && Tail.isEmpty());
      TFieldInfoRecs Fields;
      TTableInfoRecs Tables;
      Parser->GetFieldInfo(Fields, Tables);
      EXPECT_TRUE(Fields.isEmpty() && Tables.isEmpty());
      TExtensionList Extensions;
      Parser->GetExtensionInfo(Extensions);
      EXPECT_EQ(Extensions.Count(), 0);
      EXPECT_EQ(Str(Parser->FormattedScript()), "");
    }
  }
}

TEST(SQLiteParser, TablesOfSubSelectsAnywhere) {
  // Tables lists the expected names in the order they are found. A SELECT's own FROM tables come
  // before those of sub-selects in its columns, as in "t|u|t2", but a sub-select in an ON clause
  // is listed where its join stands, as in "t|t1|u|t2". A table function such as json_each is not
  // listed.
  struct TCase {
    const char *SQL;
    const char *Tables;
  } Cases[] = {
      {"SELECT a FROM t WHERE a = 1 AND b IN (SELECT b FROM u)", "t|u"},
      {"SELECT a FROM t WHERE ((a IN (SELECT id FROM u)) OR NOT EXISTS (SELECT 1 FROM t1 WHERE t1.a = t.a))",
       "t|u|t1"},
      {"SELECT a FROM t GROUP BY a HAVING count(*) > (SELECT count(*) FROM u) + 1", "t|u"},
      {"SELECT (SELECT max(id) FROM u) AS m, coalesce(a, (SELECT b FROM t2)) FROM t", "t|u|t2"},
      {"SELECT * FROM t JOIN t1 ON t1.id = (SELECT min(id) FROM u) LEFT JOIN t2 USING (id)", "t|t1|u|t2"},
      {"SELECT a FROM t WHERE a IN (SELECT b FROM u WHERE c IN (SELECT c FROM main.t2))", "t|u|main.t2"},
      {"SELECT CASE WHEN a > 0 THEN (SELECT b FROM u) ELSE -(SELECT c FROM t1) END FROM t", "t|u|t1"},
      {"SELECT a FROM t UNION SELECT (SELECT 1 FROM u) FROM t1 ORDER BY (SELECT 2 FROM t2)", "t|t1|u|t2"},
      {"SELECT sum(a) OVER (PARTITION BY (SELECT b FROM u)) FROM t LIMIT (SELECT 1 FROM t1)", "t|u|t1"},
      {"SELECT * FROM (SELECT a FROM t WHERE b = (SELECT b FROM u)) AS s", "t|u"},
      {"VALUES ((SELECT a FROM t)), (1)", "t"},
      {"SELECT * FROM json_each((SELECT data FROM t))", "t"},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.SQL);
    const auto Parser = Parsed(QString::fromUtf8(Case.SQL));
    ASSERT_TRUE(Parser->Successful()) << Str(Parser->ErrorMessage());
    // The same answer before and after the tree's texts are read (reading flattens the expressions).
    EXPECT_EQ(Str(TableNames(*Parser)), Case.Tables);
    EXPECT_FALSE(Parser->SQLList().Text().isEmpty());
    EXPECT_EQ(Str(TableNames(*Parser)), Case.Tables);
    // The first table must be the part before the first separator, so "t|u|t1" expects "t".
    EXPECT_EQ(Str(Parser->GetFirstTableName()), Str(QString::fromUtf8(Case.Tables).section(QLatin1Char('|'), 0, 0)));
  }

  // A sub-select at the end of a long operator chain is found without deep recursion.
  QString SQL = QStringLiteral("SELECT a FROM t WHERE a = 0");
  for (int Index = 1; Index < 20000; ++Index)
    SQL += QStringLiteral(" OR a = %1").arg(Index);
  const auto Long = Parsed(SQL + QStringLiteral(" OR a IN (SELECT b FROM u)"));
  ASSERT_TRUE(Long->Successful());
  EXPECT_EQ(Str(TableNames(*Long)), "t|u");
}

TEST(SQLiteParser, AnswersOverStatements) {
  // Simple means one table read through plain columns: ORDER BY is allowed, while joins, DISTINCT,
  // GROUP BY, UNION, WITH and sub-selects rule it out. Expressions is not its opposite, since
  // "SELECT DISTINCT a FROM t" has both false.
  struct TCase {
    const char *SQL;
    bool Simple;
    bool Expressions;
    bool OrderBy;
    // The ORDER BY text is regenerated from the tree and not cut from the source, so "a DESC"
    // comes back as "[a] DESC".
    const char *OrderText;
    const char *Tables;
  } Cases[] = {
      {"SELECT a, b FROM t", true, false, false, "", "t"},
      {"SELECT a, b FROM t ORDER BY a DESC", true, false, true, "[a] DESC", "t"},
      {"SELECT * FROM main.t", true, false, false, "", "main.t"},
      {"SELECT t.a FROM t", true, false, false, "", "t"},
      {"SELECT a FROM t, u", false, false, false, "", "t|u"},
      {"SELECT a FROM t JOIN u ON t.id = u.t_id", false, false, false, "", "t|u"},
      {"SELECT a FROM t RIGHT JOIN u ON t.id = u.t_id", false, false, false, "", "t|u"},
      {"SELECT DISTINCT a FROM t", false, false, false, "", "t"},
      {"SELECT a FROM t GROUP BY a", false, false, false, "", "t"},
      {"SELECT a FROM t UNION SELECT c FROM u", false, false, false, "", "t|u"},
      {"SELECT a FROM t WHERE a IN (SELECT t_id FROM u)", false, false, false, "", "t|u"},
      {"SELECT a FROM (SELECT a FROM t) AS s", false, false, false, "", "t"},
      {"SELECT a + 1 FROM t", false, true, false, "", "t"},
      {"SELECT 'name', id FROM t", false, true, false, "", "t"},
      {"SELECT count(*) FROM t", false, true, false, "", "t"},
      {"SELECT 1", false, true, false, "", ""},
      {"WITH c AS (SELECT 1) SELECT * FROM c", false, false, false, "", ""},
      {"SELECT a FROM \"my table\"", true, false, false, "", "[my table]"},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.SQL);
    const auto Parser = Parsed(QString::fromUtf8(Case.SQL));
    ASSERT_TRUE(Parser->Successful()) << Str(Parser->ErrorMessage());
    EXPECT_EQ(Parser->IsSimpleSelect(), Case.Simple);
    EXPECT_EQ(Parser->HasExpressionColumns(), Case.Expressions);
    EXPECT_EQ(Parser->HasOrderBy(), Case.OrderBy);
    EXPECT_EQ(Str(Parser->GetOrderBy()), Case.OrderText);
    EXPECT_EQ(Str(TableNames(*Parser)), Case.Tables);
    // Names are counted as separators plus one, so "t|u" gives 2. No tables needs its own branch
    // because an empty string would otherwise count as 1.
    EXPECT_EQ(Parser->GetTableCount(), Case.Tables[0] == '\0' ? 0 : TableNames(*Parser).count(QLatin1Char('|')) + 1);
  }
}

TEST(SQLiteParser, NamesOfControlStatements) {
  // A savepoint name keeps its quotes as written, whereas the key comes back without them. For
  // ATTACH the database is the name after AS, not the file.
  struct TCase {
    const char *SQL;
    const char *Savepoint;
    const char *Database;
    QByteArray Key;
  } Cases[] = {
      {"SAVEPOINT sp1", "sp1", "", {}},
      {"RELEASE SAVEPOINT sp1", "sp1", "", {}},
      {"ROLLBACK TO \"sp 2\"", "\"sp 2\"", "", {}},
      {"ROLLBACK", "", "", {}},
      {"ATTACH 'f.db' AS aux KEY 'secret'", "", "aux", QByteArray("secret")},
      {"ATTACH DATABASE 'f.db' AS aux", "", "aux", {}},
      {"DETACH DATABASE aux", "", "aux", {}},
      {"SELECT 1", "", "", {}},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.SQL);
    const auto Parser = Parsed(QString::fromUtf8(Case.SQL));
    EXPECT_EQ(Str(Parser->GetSavepointName()), Case.Savepoint);
    EXPECT_EQ(Str(Parser->GetDatabaseName()), Case.Database);
    EXPECT_EQ(Parser->GetEncryptionKey(), Case.Key);
  }
  // Going back to a savepoint counts as a rollback too, not just a plain ROLLBACK.
  EXPECT_TRUE(Parsed(QStringLiteral("ROLLBACK TO x"))->IsRollbackSQL());
}

TEST(SQLiteParser, CreateTableAnswers) {
  // Only the table-level PRIMARY KEY is reported, so d is missing from the answer. Columns are
  // joined with ";" and bracketed where the name needs it. The text is never given to the engine,
  // which refuses two primary keys in one table.
  const auto Keyed = Parsed(QStringLiteral("CREATE TABLE k(a, \"b c\", d PRIMARY KEY, PRIMARY KEY(a, \"b c\")) "
                                           "WITHOUT ROWID"));
  EXPECT_TRUE(Keyed->IsWithoutRowID());
  EXPECT_EQ(Str(Keyed->GetPrimaryKeyColumns()), "a;[b c]");
  // A key declared on the column itself gives an empty answer, so an empty result does not mean
  // that the table has no primary key.
  const auto Plain = Parsed(QStringLiteral("CREATE TABLE k(a PRIMARY KEY, b)"));
  EXPECT_FALSE(Plain->IsWithoutRowID());
  EXPECT_EQ(Plain->GetPrimaryKeyColumns(), QString());
}

TEST(SQLiteParser, ParametersAgreeWithTheEngine) {
  // The last text holds parameter-like characters inside a string literal and a quoted name;
  // neither may be reported as a parameter.
  const QString Cases[] = {
      QStringLiteral("SELECT a FROM t WHERE a = ? AND b = :b AND name = @n"),
      QStringLiteral("SELECT a FROM t WHERE a = ?1 AND b = $x AND id = :b"),
      QStringLiteral("UPDATE t SET a = :v WHERE id = :id"),
      QStringLiteral("INSERT INTO t(a, b) VALUES (?, ?)"),
      QStringLiteral("SELECT ':x', \"?\" FROM t"),
  };
  TEngine &Engine = TEngine::Instance();
  for (const QString &SQL : Cases) {
    SCOPED_TRACE(Str(SQL));
    const auto Parser = Parsed(SQL);
    ASSERT_TRUE(Parser->Successful()) << Str(Parser->ErrorMessage());
    // Without an engine this test checks only that the texts parse.
    if (!Engine.Ready())
      continue;
    const TEngine::TFacts Facts = Engine.Prepare(SQL);
    ASSERT_TRUE(Facts.Prepared);
    // The engine lists each distinct parameter once (nameless "?" as empty); the parser lists every
    // occurrence as written.
    QStringList Distinct;
    QStringList Ours;
    Parser->GetParams(Ours);
    int Anonymous = 0;
    for (const QString &Name : Ours) {
      // SQLite gives each plain "?" an index of its own, so these are never merged: "VALUES (?,
      // ?)" becomes two empty entries, joined as "|". A repeated named parameter shares one index
      // and is added once.
      if (Name == QLatin1String("?")) {
        Distinct.append(QString());
        ++Anonymous;
      } else if (!Distinct.contains(Name)) {
        Distinct.append(Name);
      }
    }
    QStringList Engines = Facts.Params;
    EXPECT_EQ(Str(Distinct.join(QLatin1Char('|'))), Str(Engines.join(QLatin1Char('|'))));
  }
  EXPECT_EQ(Str(Params(*Parsed(QStringLiteral("SELECT :a, :a, ?")))), ":a|:a|?");
}

TEST(SQLiteParser, FieldInfoOfSimpleSelects) {
  // The same two lists are passed to each call, so the counts below also show that GetFieldInfo
  // drops the records of the previous call.
  TFieldInfoRecs Fields;
  TTableInfoRecs Tables;
  Parsed(QStringLiteral("SELECT t.a AS x, b FROM main.t AS q"))->GetFieldInfo(Fields, Tables);
  ASSERT_EQ(Tables.size(), 1);
  EXPECT_EQ(Tables[0].DatabaseName, QStringLiteral("main"));
  EXPECT_EQ(Tables[0].TableName, QStringLiteral("t"));
  EXPECT_EQ(Tables[0].TableAlias, QStringLiteral("q"));
  ASSERT_EQ(Fields.size(), 2);
  EXPECT_EQ(Fields[0].FieldName, QStringLiteral("a"));
  EXPECT_EQ(Fields[0].FieldAlias, QStringLiteral("x"));
  // Both columns belong to table 0, although b has no qualifier and t.a uses the table's name
  // instead of its alias q.
  EXPECT_EQ(Fields[0].TableIndex, 0);
  EXPECT_EQ(Fields[1].FieldName, QStringLiteral("b"));
  EXPECT_EQ(Fields[1].TableIndex, 0);

  // A literal column gets no record and is never taken for a column of the table.
  Parsed(QStringLiteral("SELECT 1, 'name', a FROM t"))->GetFieldInfo(Fields, Tables);
  ASSERT_EQ(Fields.size(), 1);
  EXPECT_EQ(Fields[0].FieldName, QStringLiteral("a"));

  // Unlike a literal, a function call does get a record, with an empty field name. Records
  // therefore do not line up with result columns in general.
  Parsed(QStringLiteral("SELECT count(*), a FROM t"))->GetFieldInfo(Fields, Tables);
  ASSERT_EQ(Fields.size(), 2);
  EXPECT_EQ(Fields[0].FieldName, QString());
  EXPECT_EQ(Fields[1].FieldName, QStringLiteral("a"));

  // Qualifiers are resolved by alias (x), by table name (u) and by schema plus table (aux.t),
  // which gives indexes 0, 1 and 2. The unknown zz gives -1, so TableIndex has to be checked
  // before it is used as a subscript.
  Parsed(QStringLiteral("SELECT x.a, u.c, aux.t.id, zz.q FROM t AS x, u, aux.t"))->GetFieldInfo(Fields, Tables);
  ASSERT_EQ(Tables.size(), 3);
  ASSERT_EQ(Fields.size(), 4);
  EXPECT_EQ(Fields[0].TableIndex, 0);
  EXPECT_EQ(Fields[1].TableIndex, 1);
  EXPECT_EQ(Fields[2].TableIndex, 2);
  EXPECT_EQ(Fields[3].TableIndex, -1);

  // A script of two statements has no single field list, so both outputs come back empty even
  // though they were filled before the call.
  Parsed(QStringLiteral("SELECT a FROM t; SELECT b FROM t"))->GetFieldInfo(Fields, Tables);
  EXPECT_TRUE(Fields.isEmpty());
  EXPECT_TRUE(Tables.isEmpty());
}

TEST(SQLiteParser, FieldOriginsAgreeWithTheEngine) {
  TEngine &Engine = TEngine::Instance();
  if (!Engine.Ready() || !Engine.HasColumnMetadata())
    GTEST_SKIP() << "libsqlite3 without column metadata";
  const QString Cases[] = {
      QStringLiteral("SELECT a, b, name FROM t"),
      QStringLiteral("SELECT t.a AS x, t.b FROM t"),
      QStringLiteral("SELECT q.a, main.q.b FROM t q"),
      QStringLiteral("SELECT aux.t.a, id FROM aux.t"),
      QStringLiteral("SELECT 'name', 1, a FROM t"),
      QStringLiteral("SELECT \"a\", [b] FROM t"),
  };
  for (const QString &SQL : Cases) {
    SCOPED_TRACE(Str(SQL));
    const auto Parser = Parsed(SQL);
    // Guards the case list itself: a text added here must be a simple select or one with
    // expression columns.
    ASSERT_TRUE(Parser->IsSimpleSelect() || Parser->HasExpressionColumns());
    TFieldInfoRecs Fields;
    TTableInfoRecs Tables;
    Parser->GetFieldInfo(Fields, Tables);
    const TEngine::TFacts Facts = Engine.Prepare(SQL);
    ASSERT_TRUE(Facts.Prepared);
    QStringList Engines;
    // Computed columns are dropped on the engine's side because the parser makes no record for a
    // literal. For "SELECT 'name', 1, a FROM t" both lists come down to "t.a".
    for (const QString &Origin : Facts.Origins)
      if (!Origin.isEmpty())
        Engines.append(Origin);
    QStringList Ours;
    for (const TFieldInfoRec &Field : Fields) {
      ASSERT_GE(Field.TableIndex, 0);
      // The engine reports bare names, so quoting is removed from the table name first. The schema
      // is not part of the text: a column of aux.t is compared as "t.a".
      Ours.append(UnquoteIdentifier(Tables[Field.TableIndex].TableName) + QLatin1Char('.') + Field.FieldName);
    }
    EXPECT_EQ(Str(Ours.join(QLatin1Char('|'))), Str(Engines.join(QLatin1Char('|'))));
  }
}

TEST(SQLiteParser, FailedParseAnswersNothingEditable) {
  // "RIGHT JOIN" is read; the error comes later, so the tree would look like a one-table SELECT.
  const auto Parser = Parsed(QStringLiteral("SELECT a FROM t AS x RIGHT JOIN u ON x.id = u.t_id WHERE ("));
  ASSERT_FALSE(Parser->Successful());
  // The kind of statement is still known after a failed parse; only the answers that depend on a
  // complete tree are withheld.
  EXPECT_EQ(Parser->GetSQLCommand(), scSelect);
  EXPECT_FALSE(Parser->IsSimpleSelect());
  TFieldInfoRecs Fields;
  TTableInfoRecs Tables;
  Parser->GetFieldInfo(Fields, Tables);
  EXPECT_TRUE(Fields.isEmpty());
  EXPECT_TRUE(Tables.isEmpty());
  QString Select = QStringLiteral("x");
  QString Tail = QStringLiteral("y");
  Parser->SplitSelectStatement(Select, Tail);
  EXPECT_TRUE(Select.isEmpty());
  EXPECT_TRUE(Tail.isEmpty());
  EXPECT_FALSE(Parser->ErrorMessage().isEmpty());
  // The five asterisks begin the line of the listing that points at the error.
  EXPECT_TRUE(Parser->FriendlyErrorMessage().contains(QLatin1String("*****")));
}

TEST(SQLiteParser, SplitSelectStatementAtFirstFrom) {
  // The cut is made at the first FROM in the text, even one inside a sub-select, as the third case
  // shows. For a SELECT the two parts joined give the whole text again; other statements leave
  // both empty.
  struct TCase {
    const char *SQL;
    const char *Select;
    const char *Tail;
  } Cases[] = {
      {"SELECT a, b FROM t WHERE a = 1", "SELECT a, b ", "FROM t WHERE a = 1"},
      {"SELECT 1", "SELECT 1", ""},
      {"SELECT (SELECT max(c) FROM u), a FROM t", "SELECT (SELECT max(c) ", "FROM u), a FROM t"},
      {"DELETE FROM t", "", ""},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.SQL);
    QString Select;
    QString Tail;
    Parsed(QString::fromUtf8(Case.SQL))->SplitSelectStatement(Select, Tail);
    EXPECT_EQ(Str(Select), Case.Select);
    EXPECT_EQ(Str(Tail), Case.Tail);
  }
}

TEST(SQLiteParser, TokensRecordedOnceInTextOrder) {
  const auto Parser = Parsed(QStringLiteral("SELECT a.b, \"c\" FROM t -- x\nWHERE d = 'e'"));
  ASSERT_TRUE(Parser->Successful());
  QStringList Texts;
  // Starting at -1 lets the first token sit at position 0. Strictly rising positions then prove
  // that no token is recorded twice or out of order.
  qint32 Last = -1;
  for (const TTokenInfo &Token : Parser->Tokens()) {
    EXPECT_GT(Token.Position, Last);
    Last = Token.Position;
    // Position and Len count QString characters in the preprocessed text, not UTF-8 bytes.
    EXPECT_EQ(Parser->PreprocessedSQL().mid(Token.Position, Token.Len), Token.CurrentString);
    Texts.append(Token.CurrentString);
  }
  // Joining with blanks makes the token borders visible: a.b is three tokens, and the "-- x"
  // comment leaves none.
  EXPECT_EQ(Str(Texts.join(QLatin1Char(' '))), "SELECT a . b , \"c\" FROM t WHERE d = 'e'");
  EXPECT_EQ(Parser->Tokens().front().CurrentName, QStringLiteral("SELECT"));
  EXPECT_EQ(Parser->Tokens().back().InputSymbol, TSQLiteParser::StringLiteralSymbol());
}

TEST(SQLiteParser, ExtensionLoads) {
  // Load is the broader answer: it is already true when the name load_extension stands outside a
  // string, even without arguments or in a text that fails to parse. Count covers only complete
  // calls, whose arguments arrive unquoted, so 'it''s.so' becomes it's.so.
  struct TCase {
    const char *SQL;
    int Count;
    const char *File;
    const char *Entry;
    bool Load;
  } Cases[] = {
      {"SELECT load_extension('ext.so', 'init')", 1, "ext.so", "init", true},
      {"SELECT LOAD_EXTENSION('it''s.so')", 1, "it's.so", "", true},
      {"SELECT load_extension", 0, "", "", true},
      {"SELECT load_extension(", 0, "", "", true},
      {"SELECT 'load_extension'", 0, "", "", false},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.SQL);
    const auto Parser = Parsed(QString::fromUtf8(Case.SQL));
    TExtensionList Extensions;
    Parser->GetExtensionInfo(Extensions);
    ASSERT_EQ(Extensions.Count(), Case.Count);
    EXPECT_EQ(Parser->IsLoadExtension(), Case.Load);
    if (Case.Count > 0) {
      EXPECT_EQ(Str(Extensions.Items(0)->FileName()), Case.File);
      EXPECT_EQ(Str(Extensions.Items(0)->EntryPoint()), Case.Entry);
      EXPECT_FALSE(Extensions.Items(0)->Auto());
    }
  }
}

TEST(SQLiteParser, PostProcessBuilderOutputDropsSchemaOfTableStars) {
  const auto Parser = Parsed(QStringLiteral("SELECT main.t.*, main.u.* FROM main.t, main.u"));
  // The call also replaces the parser's own SQL, which the next line reads. Only the stars lose
  // their schema; the FROM clause keeps main.t and main.u.
  const QString Result = Parser->PostProcessBuilderOutput();
  EXPECT_EQ(Parser->SQL(), QStringLiteral("SELECT t.*, u.* FROM main.t, main.u"));
  // The returned script must equal what a fresh parser makes of the new SQL, so the tree has to
  // match the rewritten text.
  EXPECT_EQ(Result, Parsed(Parser->SQL())->FormattedScript());
  EXPECT_TRUE(Result.endsWith(QLatin1String(";\r\n\r\n")));

  const auto Broken = Parsed(QStringLiteral("SELECT FROM"));
  try {
    Broken->PostProcessBuilderOutput();
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_TRUE(E.Message().contains(QLatin1String("*****")));
  }
}

TEST(SQLiteParser, ErrorListingMasksKeys) {
  // The stray word at the end makes the parse fail after the key has been read, which forces the
  // line holding the key into the listing.
  const auto Parser = Parsed(QStringLiteral("ATTACH 'f.db' AS aux KEY 'topsecret' garbage"));
  ASSERT_FALSE(Parser->Successful());
  EXPECT_FALSE(Parser->ErrorMessage().contains(QLatin1String("topsecret")));
  EXPECT_TRUE(Parser->ErrorMessage().contains(QLatin1String("'***'")));
  EXPECT_FALSE(Parser->FriendlyErrorMessage().contains(QLatin1String("topsecret")));
}
TEST(SQLiteParser, NormalizedSecondParseClassifiesButIsNeverEditable) {
  // The trailing control character makes the first parse fail. The parser then tries a normalized
  // text without it, and SQL() keeps the written form while PreprocessedSQL() shows the one that
  // parsed.
  const QString Written = QStringLiteral("SELECT a FROM t \x01");
  const auto Parser = Parsed(Written);
  ASSERT_TRUE(Parser->Successful());
  EXPECT_EQ(Parser->SQL(), Written);
  EXPECT_EQ(Parser->PreprocessedSQL(), QStringLiteral("SELECT a FROM t"));
  // Token positions refer to the normalized text: in "SELECT a FROM t" the final t is at index 14.
  EXPECT_EQ(Parser->Tokens().back().Position, 14);
  EXPECT_EQ(Parser->GetSQLCommand(), scSelect);
  EXPECT_EQ(Parser->GetFirstTableName(), QStringLiteral("t"));
  // The engine runs the text as written, so nothing that edits or rewrites it comes from the normalized one.
  EXPECT_FALSE(Parser->IsSimpleSelect());
  QString Select;
  QString Tail;
  Parser->SplitSelectStatement(Select, Tail);
  EXPECT_TRUE(Select.isEmpty());
  TFieldInfoRecs Fields;
  TTableInfoRecs Tables;
  Parser->GetFieldInfo(Fields, Tables);
  EXPECT_TRUE(Fields.isEmpty());

  TSQLiteParser Strict;
  // With the second parse switched off before the text is set, the same input simply fails and the
  // preprocessed text stays as written.
  Strict.SetNormalizeOnFailure(false);
  Strict.SetSQL(Written);
  EXPECT_FALSE(Strict.Successful());
  EXPECT_EQ(Strict.PreprocessedSQL(), Written);
}

TEST(SQLiteParser, LongChainsAnswerWithoutDeepRecursion) {
  QString SQL = QStringLiteral("SELECT a FROM t WHERE a = 0");
  for (int Index = 1; Index < 20000; ++Index)
    SQL += QStringLiteral(" OR a = %1").arg(Index);
  const auto Parser = Parsed(SQL + QStringLiteral(" ORDER BY a"));
  ASSERT_TRUE(Parser->Successful());
  EXPECT_TRUE(Parser->IsSimpleSelect());
  EXPECT_EQ(Parser->GetTableCount(), 1);
  EXPECT_EQ(Parser->GetOrderBy(), QStringLiteral("[a]"));
  // "SELECT a FROM t WHERE a = 0" has 8 tokens, each of the 19999 added terms has 4 (OR, a, =,
  // number) and ORDER BY a has 3, 80007 in all.
  EXPECT_EQ(Parser->Tokens().size(), size_t(8 + 19999 * 4 + 3));
  // The first 22 characters are "SELECT a FROM t WHERE ", so the filter is the bare chain; SQL
  // itself never received the ORDER BY. It holds nothing to translate, so its length must not
  // change.
  EXPECT_EQ(FilterToSQLExpression(SQL.mid(22), {}).size(), SQL.size() - 22);
}
