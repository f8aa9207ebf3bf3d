#include "Orlo.SQLite3.SQLClasses.Tree.h"

#include "Platform.SysUtils.h"
#include "SQLTree.TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SQLTreeTest;

namespace {

// Objects that the cases drop, reindex or refer to must exist here, while the names they create
// (ixnew, vnew, tr, vt) must be absent, or SQLite would refuse the statement. The view v is needed
// because INSTEAD OF triggers are allowed on views only. Table c is the target of the statements
// inside trigger bodies.
const char *const SchemaSetup = "CREATE TABLE t(a, b, n);"
                                "CREATE TABLE c(n);"
                                "CREATE VIEW v AS SELECT a FROM t;"
                                "CREATE INDEX ix ON t(b);"
                                "CREATE TRIGGER tr0 AFTER INSERT ON t BEGIN SELECT 1; END;";

// Without a table the result has no FROM part, as in the SELECT 1 used for trigger bodies.
std::unique_ptr<TSelectStmt> Select(const QStringList &Columns, const QString &Table = QString()) {
  auto Core = std::make_unique<TSelectCore>();
  for (const QString &Words : Columns) {
    auto Column = std::make_unique<TResultColumn>();
    Column->SetExpr(Expr(Words));
    Core->Columns().Add(std::move(Column));
  }
  return SelectWithFrom(std::move(Core), Table);
}

// The tree for UPDATE c SET n = n + 1. It is added to triggers directly and is also what
// BodyParser returns for that text, so both routes can be compared with the same layout.
std::unique_ptr<TUpdateStmt> UpdateCounter() {
  auto Statement = std::make_unique<TUpdateStmt>();
  auto Table = std::make_unique<TQualifiedTableName>();
  Table->SetTableName(QStringLiteral("c"));
  Statement->SetQualifiedTableName(std::move(Table));
  auto Item = std::make_unique<TUpdateItem>();
  Item->Columns().append(QStringLiteral("n"));
  Item->Values().Add(Expr(QStringLiteral("n + 1")));
  Statement->UpdateList().Add(std::move(Item));
  return Statement;
}

std::unique_ptr<TIndexColumn> IndexColumn(const QString &Name) {
  return std::make_unique<TIndexColumn>(nullptr, Name, QString(), QString());
}

std::unique_ptr<TCreateIndexStmt> CreateIndex(const QString &Name, const QString &Table, const QStringList &Columns) {
  auto Statement = std::make_unique<TCreateIndexStmt>();
  Statement->SetIndexName(Name);
  Statement->SetTableName(Table);
  for (const QString &Column : Columns)
    Statement->Columns().Add(IndexColumn(Column));
  return Statement;
}

// When is the trigger time, such as AFTER, and not the WHEN condition, which is set separately
// through SetWhenExpression. An empty time is left out of the text, giving CREATE TEMP TRIGGER
// [tr] DELETE ON ... in one of the cases.
std::unique_ptr<TCreateTriggerStmt> CreateTrigger(const QString &Name, const QString &When, const QString &Event,
                                                  const QString &Table) {
  auto Statement = std::make_unique<TCreateTriggerStmt>();
  Statement->SetTriggerName(Name);
  Statement->SetWhenClause(When);
  Statement->SetDatabaseEvent(Event);
  Statement->SetTableName(Table);
  return Statement;
}

// Knows one trigger body; anything else is a syntax error.
bool BodyParser(const QString &SQL, TSQLStmtList &Statements, QString &ErrorMessage) {
  // Clearing first means a failed parse returns an empty list, whatever the caller passed in.
  Statements.Clear();
  // The comparison is exact, including spaces and the final semicolon. Changing the body in a test
  // without changing this string sends it down the failure path.
  if (SQL == QLatin1String("UPDATE c SET n = n + 1;")) {
    Statements.Add(UpdateCounter());
    return true;
  }
  // This one parses successfully but yields a statement that a trigger body may not contain, so a
  // test can tell that situation from a syntax error.
  if (SQL == QLatin1String("PRAGMA x")) {
    Statements.Add(std::make_unique<TPragmaStmt>());
    return true;
  }
  ErrorMessage = QStringLiteral("*****  ^ invalid sql_stmt\r\n");
  return false;
}

// Creates a statement, lets Set fill it in and returns it as the base type. TStatement has to be
// named at the call, because it cannot be deduced from a lambda passed as std::function.
template <class TStatement> std::unique_ptr<TSQLStmt> Configured(const std::function<void(TStatement &)> &Set) {
  auto Statement = std::make_unique<TStatement>();
  Set(*Statement);
  return Statement;
}

// As in other layout tables, spaces at line ends count: "ROLLBACK ", "ANALYZE " and "REINDEX "
// keep one when nothing follows. Text in braces repeats the input unchanged, whereas keywords and
// names outside them follow the chosen case and quoting.
const TLayoutCase SchemaCases[] = {
    {"ShortIndexOnOneLine", [] { return CreateIndex(QStringLiteral("ixnew"), QStringLiteral("t"), {QStringLiteral("a")}); },
     "CREATE INDEX [ixnew] ON [t]([a])"},
    {"UniquePartialIndex",
     [] {
       auto Statement = CreateIndex(QStringLiteral("ixnew"), QStringLiteral("t"), {QStringLiteral("a"), QStringLiteral("b")});
       Statement->SetUnique(true);
       Statement->SetWhere(Expr(QStringLiteral("a > 0")));
       return Statement;
     },
     "CREATE UNIQUE INDEX [ixnew]\nON [t](\n  [a], \n  [b])\nWHERE\n  [a] > 0"},
    {"OneColumnWithWhereIsMultiLine",
     [] {
       auto Statement = CreateIndex(QStringLiteral("ixnew"), QStringLiteral("t"), {QStringLiteral("a")});
       // A condition alone is enough to split the statement over several lines, even though it
       // would fit on one. The single column still stays beside its table.
       Statement->SetWhere(Expr(QStringLiteral("a IS NOT NULL")));
       return Statement;
     },
     "CREATE INDEX [ixnew]\nON [t]([a])\nWHERE\n  [a] IS NOT NULL"},
    {"ExpressionIndexInSchema",
     [] {
       auto Statement = std::make_unique<TCreateIndexStmt>();
       Statement->SetIndexName(QStringLiteral("ixnew"));
       Statement->SetDatabaseName(QStringLiteral("main"));
       Statement->SetIfNotExists(true);
       Statement->SetTableName(QStringLiteral("t"));
       // The prefix "F:" makes Expr treat the word as a function name, so it is written as SUBSTR
       // without brackets, while b is a column and becomes [b]. With an expression present the
       // column name stays empty.
       Statement->Columns().Add(
           std::make_unique<TIndexColumn>(Expr(QStringLiteral("F:substr ( b , 1 , 2 )")), QString(), QString(), QStringLiteral("DESC")));
       Statement->Columns().Add(IndexColumn(QStringLiteral("n")));
       return Statement;
     },
     "CREATE INDEX IF NOT EXISTS [main].[ixnew]\nON [t](\n  SUBSTR ([b], 1, 2) DESC, \n  [n])"},
    {"View",
     [] {
       auto Statement = std::make_unique<TCreateViewStmt>();
       Statement->SetViewName(QStringLiteral("vnew"));
       Statement->SetSelectStmt(Select({QStringLiteral("a")}, QStringLiteral("t")));
       return Statement;
     },
     "CREATE VIEW [vnew]\nAS\nSELECT [a]\nFROM   [t]"},
    {"TempViewWithColumns",
     [] {
       auto Statement = std::make_unique<TCreateViewStmt>();
       Statement->SetTemp(true);
       Statement->SetIfNotExists(true);
       Statement->SetViewName(QStringLiteral("vnew"));
       Statement->SetColumns({QStringLiteral("x"), QStringLiteral("y")});
       Statement->SetSelectStmt(Select({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("t")));
       return Statement;
     },
     "CREATE TEMP VIEW IF NOT EXISTS [vnew](\n  [x], \n  [y])\nAS\nSELECT \n       [a], \n       [b]\nFROM   [t]"},
    {"TemporaryViewOneColumnFromText",
     [] {
       auto Statement = std::make_unique<TCreateViewStmt>();
       Statement->SetTemporary(true);
       Statement->SetViewName(QStringLiteral("vnew"));
       Statement->SetColumns({QStringLiteral("x")});
       // The text ends in a line comment, so a line break has to follow it; anything written on
       // the same line would become part of the comment. Setting text also takes the place of a
       // select tree, so no SetSelectStmt call is needed.
       Statement->SetSelectSQL(QStringLiteral("select a from t -- note"));
       return Statement;
     },
     "CREATE TEMPORARY VIEW [vnew]([x])\nAS\n{select a from t -- note}\n  "},
    {"TriggerWithParsedBody",
     [] {
       auto Statement = CreateTrigger(QStringLiteral("tr"), QStringLiteral("AFTER"), QStringLiteral("INSERT"), QStringLiteral("t"));
       // Statements in the body are indented by two spaces and each gets a semicolon, which the
       // tree itself does not contain.
       Statement->Statements().Add(UpdateCounter());
       return Statement;
     },
     "CREATE TRIGGER [tr] AFTER INSERT ON [t]\nBEGIN\n  UPDATE\n    [c]\n  SET\n    [n] = [n] + 1;\nEND"},
    {"TriggerUpdateOfWithWhen",
     [] {
       auto Statement =
           CreateTrigger(QStringLiteral("tr"), QStringLiteral("before"), QStringLiteral("update of"), QStringLiteral("t"));
       Statement->SetIfNotExists(true);
       Statement->SetDatabaseName(QStringLiteral("main"));
       // These columns belong to UPDATE OF and are written between the event and ON, separated by
       // commas on one line.
       Statement->Columns() = QStringList{QStringLiteral("a"), QStringLiteral("b")};
       Statement->SetTriggerAction(QStringLiteral("FOR EACH ROW"));
       Statement->SetWhenExpression(Expr(QStringLiteral("new . a > 0")));
       auto Raise = std::make_unique<TRaise>();
       Raise->SetRaiseKind(QStringLiteral("ABORT"));
       // The message is passed with its own quotes and appears unchanged in RAISE(ABORT, 'no').
       // SQLite permits RAISE only inside a trigger, so this node is tested here and not in a
       // separate SELECT.
       Raise->SetErrorMessage(QStringLiteral("'no'"));
       auto Call = std::make_unique<TExpr>();
       Call->Items().Add(std::move(Raise));
       auto Check = std::make_unique<TSelectCore>();
       auto Column = std::make_unique<TResultColumn>();
       Column->SetExpr(std::move(Call));
       Check->Columns().Add(std::move(Column));
       auto CheckSelect = std::make_unique<TSelectStmt>();
       CheckSelect->SetSelectCore(std::move(Check));
       Statement->Statements().Add(std::move(CheckSelect));
       auto Delete = std::make_unique<TDeleteStmt>();
       auto Table = std::make_unique<TQualifiedTableName>();
       Table->SetTableName(QStringLiteral("c"));
       Delete->SetQualifiedTableName(std::move(Table));
       // Both new and old can be used in this trigger because an UPDATE has a row before and after
       // the change; an INSERT trigger has no old row.
       Delete->SetWhereExpression(Expr(QStringLiteral("n = old . a")));
       Statement->Statements().Add(std::move(Delete));
       return Statement;
     },
     "CREATE TRIGGER IF NOT EXISTS [main].[tr] BEFORE UPDATE OF [a], [b] ON [t] FOR EACH ROW WHEN [new].[a] > 0\n"
     "BEGIN\n  SELECT RAISE(ABORT, 'no');\n  DELETE FROM\n    [c]\n  WHERE\n    [n] = [old].[a];\nEND"},
    {"TemporaryTriggerQualifiesItsTable",
     [] {
       auto Statement =
           CreateTrigger(QStringLiteral("tr"), QStringLiteral("INSTEAD OF"), QStringLiteral("DELETE"), QStringLiteral("v"));
       Statement->SetTemporary(true);
       // SQLite does not allow a schema name on a temporary trigger, so main moves to the table:
       // [tr] ... ON [main].[v]. For the ordinary trigger above, the same setting gives
       // [main].[tr] ... ON [t].
       Statement->SetDatabaseName(QStringLiteral("main"));
       Statement->Statements().Add(Select({QStringLiteral("1")}));
       return Statement;
     },
     "CREATE TEMPORARY TRIGGER [tr] INSTEAD OF DELETE ON [main].[v]\nBEGIN\n  SELECT 1;\nEND"},
    {"TempTriggerQualifiesItsTable",
     [] {
       auto Statement = CreateTrigger(QStringLiteral("tr"), QString(), QStringLiteral("DELETE"), QStringLiteral("t"));
       Statement->SetTemp(true);
       Statement->SetDatabaseName(QStringLiteral("main"));
       Statement->Statements().Add(Select({QStringLiteral("1")}));
       return Statement;
     },
     "CREATE TEMP TRIGGER [tr] DELETE ON [main].[t]\nBEGIN\n  SELECT 1;\nEND"},
    {"TriggerWithPlainTextBody",
     [] {
       // The parser must be in place before SetTriggerBody is called. BodyParser does not know
       // this text, so the body is kept as written, and its two lines are indented separately. The
       // line break after the comment has to remain, or the second SELECT would be commented out.
       TParserScope Parser(&BodyParser);
       auto Statement = CreateTrigger(QStringLiteral("tr"), QStringLiteral("AFTER"), QStringLiteral("INSERT"), QStringLiteral("t"));
       Statement->SetTriggerBody(QStringLiteral("select 1; -- keep\r\nselect 2;"));
       return Statement;
     },
     "CREATE TRIGGER [tr] AFTER INSERT ON [t]\nBEGIN\n  {select 1; -- keep}\n  {select 2;}\nEND"},
    {"VirtualTableWithThreeArguments",
     [] {
       auto Statement = std::make_unique<TCreateVirtualTableStmt>();
       Statement->SetTableName(QStringLiteral("vt"));
       Statement->SetModuleName(QStringLiteral("fts5"));
       // The text is split at its commas and the spaces around each part are removed, so "  b "
       // becomes b. Three arguments take a line each; the single one in the next case stays within
       // the parentheses.
       Statement->SetArgumentsText(QStringLiteral("a,  b , tokenize = 'porter ascii'"));
       return Statement;
     },
     "CREATE VIRTUAL TABLE [vt] USING [fts5](\n  a, \n  b, \n  tokenize = 'porter ascii')"},
    {"VirtualTableWithOneArgument",
     [] {
       auto Statement = std::make_unique<TCreateVirtualTableStmt>();
       Statement->SetIfNotExists(true);
       Statement->SetDatabaseName(QStringLiteral("main"));
       Statement->SetTableName(QStringLiteral("vt"));
       Statement->SetModuleName(QStringLiteral("fts5"));
       Statement->AddArgument(QStringLiteral("body"));
       return Statement;
     },
     "CREATE VIRTUAL TABLE IF NOT EXISTS [main].[vt] USING [fts5](body)"},
    {"DropIndex",
     [] {
       return Configured<TDropIndexStmt>([](TDropIndexStmt &S) {
         S.SetIfExists(true);
         S.SetDatabaseName(QStringLiteral("main"));
         S.SetIndexName(QStringLiteral("ix"));
       });
     },
     "DROP INDEX IF EXISTS [main].[ix]"},
    {"DropTable", [] { return Configured<TDropTableStmt>([](TDropTableStmt &S) { S.SetTableName(QStringLiteral("c")); }); },
     "DROP TABLE [c]"},
    {"DropTrigger",
     [] { return Configured<TDropTriggerStmt>([](TDropTriggerStmt &S) { S.SetTriggerName(QStringLiteral("tr0")); }); },
     "DROP TRIGGER [tr0]"},
    {"DropView", [] { return Configured<TDropViewStmt>([](TDropViewStmt &S) { S.SetViewName(QStringLiteral("v")); }); },
     "DROP VIEW [v]"},
    {"Vacuum", [] { return std::make_unique<TVacuumStmt>(); }, "VACUUM"},
    {"VacuumInto",
     [] {
       return Configured<TVacuumStmt>([](TVacuumStmt &S) {
         S.SetSchemaName(QStringLiteral("main"));
         // File names are handed over as complete string literals, quotes included, and their
         // letters keep their case: Copy.db is not changed along with the keywords.
         S.SetFileName(QStringLiteral("'/tmp/Copy.db'"));
       });
     },
     "VACUUM [main] INTO '/tmp/Copy.db'"},
    {"Begin", [] { return std::make_unique<TBeginStmt>(); }, "BEGIN"},
    {"BeginImmediateTransaction",
     [] {
       return Configured<TBeginStmt>([](TBeginStmt &S) {
         S.SetTransactionKind(QStringLiteral("Immediate"));
         S.SetFullForm(true);
       });
     },
     "BEGIN IMMEDIATE TRANSACTION"},
    {"CommitTransaction", [] { return Configured<TCommitStmt>([](TCommitStmt &S) { S.SetFullForm(true); }); },
     "COMMIT TRANSACTION"},
    {"End", [] { return Configured<TCommitStmt>([](TCommitStmt &S) { S.SetSQLCommand(scEnd); }); }, "END"},
    {"EndTransaction",
     [] {
       // COMMIT and END share one class. The constructor selects COMMIT, and END is obtained by
       // changing the command afterwards; the full form adds TRANSACTION to either.
       return Configured<TCommitStmt>([](TCommitStmt &S) {
         S.SetSQLCommand(scEnd);
         S.SetFullForm(true);
       });
     },
     "END TRANSACTION"},
    {"Rollback", [] { return std::make_unique<TRollbackStmt>(); }, "ROLLBACK "},
    {"RollbackTransactionToSavepoint",
     [] {
       return Configured<TRollbackStmt>([](TRollbackStmt &S) {
         // The two flags control different words: the full form adds TRANSACTION and the full
         // savepoint adds SAVEPOINT. With neither set, the savepoint name alone gives ROLLBACK TO
         // [sp].
         S.SetFullForm(true);
         S.SetFullSavepoint(true);
         S.SetSavepointName(QStringLiteral("sp"));
       });
     },
     "ROLLBACK TRANSACTION TO SAVEPOINT [sp]"},
    {"RollbackTo",
     [] { return Configured<TRollbackStmt>([](TRollbackStmt &S) { S.SetSavepointName(QStringLiteral("sp")); }); },
     "ROLLBACK TO [sp]"},
    {"Savepoint",
     [] { return Configured<TSavepointStmt>([](TSavepointStmt &S) { S.SetSavepointName(QStringLiteral("sp")); }); },
     "SAVEPOINT [sp]"},
    {"ReleaseSavepoint",
     [] {
       return Configured<TReleaseStmt>([](TReleaseStmt &S) {
         // For RELEASE the full form adds SAVEPOINT, not TRANSACTION; for ATTACH and DETACH it
         // adds DATABASE.
         S.SetFullForm(true);
         S.SetSavepointName(QStringLiteral("sp"));
       });
     },
     "RELEASE SAVEPOINT [sp]"},
    {"Release", [] { return Configured<TReleaseStmt>([](TReleaseStmt &S) { S.SetSavepointName(QStringLiteral("sp")); }); },
     "RELEASE [sp]"},
    {"AttachDatabase",
     [] {
       return Configured<TAttachStmt>([](TAttachStmt &S) {
         S.SetFullForm(true);
         S.SetFileName(QStringLiteral("':memory:'"));
         S.SetDatabaseName(QStringLiteral("aux"));
       });
     },
     "ATTACH DATABASE ':memory:' AS [aux]"},
    {"AttachWithTextKey",
     [] {
       return Configured<TAttachStmt>([](TAttachStmt &S) {
         S.SetFileName(QStringLiteral("'Other.db'"));
         S.SetDatabaseName(QStringLiteral("aux"));
         // The key is taken as a string literal, so the doubled quote stands for one. The content
         // it's has the bytes 69 74 27 73, and these are written as the blob x'69742773'.
         S.SetEncryptionKey(QStringLiteral("'it''s'"));
       });
     },
     "ATTACH 'Other.db' AS [aux] KEY x'69742773'"},
    {"DetachDatabase",
     [] {
       return Configured<TDetachStmt>([](TDetachStmt &S) {
         S.SetFullForm(true);
         S.SetDatabaseName(QStringLiteral("aux"));
       });
     },
     "DETACH DATABASE [aux]"},
    {"AnalyzeEverything", [] { return std::make_unique<TAnalyzeStmt>(); }, "ANALYZE "},
    {"AnalyzeTable",
     [] {
       return Configured<TAnalyzeStmt>([](TAnalyzeStmt &S) {
         S.SetDatabaseName(QStringLiteral("main"));
         S.SetTableName(QStringLiteral("t"));
       });
     },
     "ANALYZE [main].[t]"},
    {"ReindexEverything", [] { return std::make_unique<TReindexStmt>(); }, "REINDEX "},
    {"ReindexIndex",
     [] {
       return Configured<TReindexStmt>([](TReindexStmt &S) {
         S.SetDatabaseName(QStringLiteral("main"));
         S.SetObjectName(QStringLiteral("ix"));
       });
     },
     "REINDEX [main].[ix]"},
    {"PragmaIntegerValue",
     [] {
       return Configured<TPragmaStmt>([](TPragmaStmt &S) {
         S.SetPragmaName(QStringLiteral("cache_size"));
         // An integer is written bare, sign included. The word WAL in the next case gets quotes,
         // and values that already have quotes or brackets, such as 'UTF-8' and [t], are left as
         // they are.
         S.SetValue(QStringLiteral("-2000"));
       });
     },
     "PRAGMA [cache_size] = -2000"},
    {"PragmaWordValue",
     [] {
       return Configured<TPragmaStmt>([](TPragmaStmt &S) {
         S.SetDatabaseName(QStringLiteral("main"));
         S.SetPragmaName(QStringLiteral("journal_mode"));
         S.SetValue(QStringLiteral("WAL"));
       });
     },
     "PRAGMA [main].[journal_mode] = 'WAL'"},
    {"PragmaParenthesizedName",
     [] {
       return Configured<TPragmaStmt>([](TPragmaStmt &S) {
         S.SetPragmaName(QStringLiteral("table_info"));
         S.SetValue(QStringLiteral("t"));
         S.SetUseParen(true);
       });
     },
     "PRAGMA [table_info]('t')"},
    {"PragmaQuotedValuesStayAsWritten",
     [] {
       return Configured<TPragmaStmt>([](TPragmaStmt &S) {
         S.SetPragmaName(QStringLiteral("table_info"));
         S.SetValue(QStringLiteral("[t]"));
         S.SetUseParen(true);
       });
     },
     "PRAGMA [table_info]({[t]})"},
    {"PragmaStringValue",
     [] {
       return Configured<TPragmaStmt>([](TPragmaStmt &S) {
         S.SetPragmaName(QStringLiteral("encoding"));
         S.SetValue(QStringLiteral("'UTF-8'"));
       });
     },
     "PRAGMA [encoding] = 'UTF-8'"},
    {"PragmaWithoutValue",
     [] { return Configured<TPragmaStmt>([](TPragmaStmt &S) { S.SetPragmaName(QStringLiteral("user_version")); }); },
     "PRAGMA [user_version]"},
    {"ExplainQueryPlan",
     [] {
       return Configured<TExplainStmt>([](TExplainStmt &S) {
         S.SetQueryPlan(true);
         // The explained statement is owned by the EXPLAIN node and written directly after the
         // prefix, with its usual line breaks.
         S.SetStatement(Select({QStringLiteral("a")}, QStringLiteral("t")));
       });
     },
     "EXPLAIN QUERY PLAN SELECT [a]\nFROM   [t]"},
};

} // namespace

TEST(SQLTreeSchemaStatements, WritesEveryLayoutAcceptedBySQLite) {
  ExpectLayoutsAcceptedBySQLite(SchemaCases, SchemaSetup);
}

// Checks the kind on objects straight from their constructors. END has no row because it is a
// setting of TCommitStmt, not a class of its own.
TEST(SQLTreeSchemaStatements, EveryConstructorSetsItsKind) {
  struct Case {
    const char *Name;
    std::function<std::unique_ptr<TSQLStmt>()> Create;
    TSQLCommand Kind;
  };
  const Case Cases[] = {
      {"CreateIndex", [] { return std::make_unique<TCreateIndexStmt>(); }, scCreateIndex},
      {"CreateView", [] { return std::make_unique<TCreateViewStmt>(); }, scCreateView},
      {"CreateTrigger", [] { return std::make_unique<TCreateTriggerStmt>(); }, scCreateTrigger},
      {"CreateVirtualTable", [] { return std::make_unique<TCreateVirtualTableStmt>(); }, scCreateVirtualTable},
      {"DropIndex", [] { return std::make_unique<TDropIndexStmt>(); }, scDropIndex},
      {"DropTable", [] { return std::make_unique<TDropTableStmt>(); }, scDropTable},
      {"DropTrigger", [] { return std::make_unique<TDropTriggerStmt>(); }, scDropTrigger},
      {"DropView", [] { return std::make_unique<TDropViewStmt>(); }, scDropView},
      {"Vacuum", [] { return std::make_unique<TVacuumStmt>(); }, scVacuum},
      {"Begin", [] { return std::make_unique<TBeginStmt>(); }, scBegin},
      {"Commit", [] { return std::make_unique<TCommitStmt>(); }, scCommit},
      {"Rollback", [] { return std::make_unique<TRollbackStmt>(); }, scRollback},
      {"Savepoint", [] { return std::make_unique<TSavepointStmt>(); }, scSavepoint},
      {"Release", [] { return std::make_unique<TReleaseStmt>(); }, scRelease},
      {"Attach", [] { return std::make_unique<TAttachStmt>(); }, scAttach},
      {"Detach", [] { return std::make_unique<TDetachStmt>(); }, scDetach},
      {"Analyze", [] { return std::make_unique<TAnalyzeStmt>(); }, scAnalyze},
      {"Reindex", [] { return std::make_unique<TReindexStmt>(); }, scReindex},
      {"Pragma", [] { return std::make_unique<TPragmaStmt>(); }, scPragma},
      {"Explain", [] { return std::make_unique<TExplainStmt>(); }, scExplain},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Create()->SQLCommand(), C.Kind);
  }
  const TCreateViewStmt View;
  // A new view already holds a select statement, and a new index holds a condition that is present
  // but empty. An index without WHERE is therefore recognised by the empty item list, not by a
  // null pointer. The assertion on Where() stops the test before the next line would dereference
  // null.
  EXPECT_NE(dynamic_cast<TSelectStmt *>(View.SelectStmt()), nullptr);
  const TCreateIndexStmt Index;
  ASSERT_NE(Index.Where(), nullptr);
  EXPECT_TRUE(Index.Where()->Items().IsEmpty());
}

TEST(SQLTreeSchemaStatements, IndexStaysOnOneLineUpToEightyCharacters) {
  ForEachVariant([](const TVariant &Variant) {
    SCOPED_TRACE(Variant.Name);
    // "CREATE INDEX [" + name + "] ON [t]([a])" is 27 characters plus the name.
    const auto Written = [](int NameLength) {
      return CreateIndex(QString(NameLength, QLatin1Char('i')), QStringLiteral("t"), {QStringLiteral("a")})->Text();
    };
    // 27 + 53 = 80 characters still fit on one line. The size check guards this sum, so a change
    // in the fixed part of the text shows up here and not as a puzzling layout failure.
    const QString Eighty = Written(53);
    EXPECT_EQ(Eighty.size(), 80);
    EXPECT_FALSE(Eighty.contains(QLatin1Char('\n')));
    // One more character makes 81, and the space before ON becomes a line break. Single column
    // indexes keep [t]([a]) together even then.
    const QString EightyOne = Written(54);
    EXPECT_EQ(Str(EightyOne), Str(Layout(QStringLiteral("CREATE INDEX [") + QString(54, QLatin1Char('i')) +
                                             QStringLiteral("]\nON [t]([a])"),
                                         Variant.Case, Variant.Brackets)));
  });
}

TEST(SQLTreeSchemaStatements, TriggerBodyIsParsedOrKeptAsSafePlainText) {
  TFormatScope Scope(lcUpperCase, true);
  auto Trigger = CreateTrigger(QStringLiteral("tr"), QStringLiteral("AFTER"), QStringLiteral("INSERT"), QStringLiteral("t"));
  {
    // With no parser installed the body is refused outright and not stored as plain text. The
    // block limits this setting, so that the parser installed below applies to the rest of the
    // test.
    TParserScope Parser(nullptr);
    try {
      Trigger->SetTriggerBody(QStringLiteral("UPDATE c SET n = n + 1;"));
      ADD_FAILURE() << "no exception";
    } catch (const Exception &E) {
      EXPECT_EQ(Str(E.Message()), "Could not parse trigger body: no SQL parser is installed");
    }
  }
  TParserScope Parser(&BodyParser);
  Trigger->SetTriggerBody(QStringLiteral("UPDATE c SET n = n + 1;"));
  EXPECT_TRUE(Trigger->HasValidBody());
  // Reading the body back gives text written from the parsed tree, not the original string: the
  // layout is the usual one, lines end in CR LF and the semicolon is included.
  EXPECT_EQ(Str(Trigger->TriggerBody()), "UPDATE\r\n  [c]\r\nSET\r\n  [n] = [n] + 1;\r\n");

  struct Case {
    const char *Name;
    const char *Body;
  };
  // None of these could be placed between BEGIN and END without changing where the trigger stops:
  // an END of their own closes it early, while an open string, comment or parenthesis would take
  // in the END that follows.
  const Case Unsafe[] = {
      {"EndsTheTriggerEarly", "SELECT 1; END; DROP TABLE c; SELECT 1"},
      {"EndThenAnotherStatement", "SELECT 1;\r\nEND;\r\nDELETE FROM c;"},
      {"UnterminatedString", "SELECT 'abc"},
      {"UnterminatedBlockComment", "SELECT 1; /* END"},
      {"UnbalancedParenthesis", "SELECT (1;"},
  };
  for (const Case &C : Unsafe) {
    SCOPED_TRACE(C.Name);
    try {
      Trigger->SetTriggerBody(QString::fromUtf8(C.Body));
      ADD_FAILURE() << "accepted";
    } catch (const EArgumentException &E) {
      EXPECT_EQ(Str(E.Message()), std::string("Invalid trigger body: ") + C.Body);
    }
    // The refused text must leave the earlier parsed body in place, so the trigger is still valid
    // after each row.
    EXPECT_TRUE(Trigger->HasValidBody());
  }
  // A statement that may not stand in a trigger body is kept as text, like any body that does not parse.
  Trigger->SetTriggerBody(QStringLiteral("PRAGMA x"));
  EXPECT_FALSE(Trigger->HasValidBody());
  EXPECT_EQ(Str(Trigger->TriggerBody()), "PRAGMA x\r\n");
  // This END closes a CASE and not the trigger, so the body must be accepted, unlike those above.
  // BodyParser does not know the text, hence no valid body, but the empty error shows that SQLite
  // prepares the whole trigger.
  Trigger->SetTriggerBody(QStringLiteral("SELECT CASE WHEN 1 THEN 2 END; SELECT 3;"));
  EXPECT_FALSE(Trigger->HasValidBody());
  EXPECT_EQ(Str(TPrepareEngine::Instance().PrepareError(QString::fromUtf8(SchemaSetup), Trigger->Text())), "");
  // Any change of the statement list discards the plain text.
  Trigger->Statements().Add(UpdateCounter());
  // Index 0 is the statement just added, since a plain text body leaves the list empty. Removing
  // it returns the list to its former state, yet the text does not come back; just a line end
  // remains.
  Trigger->Statements().Delete(0);
  EXPECT_EQ(Str(Trigger->TriggerBody()), "\r\n");
}

TEST(SQLTreeSchemaStatements, ViewQueryIsAStatementOrSafePlainText) {
  TFormatScope Scope(lcUpperCase, true);
  TCreateViewStmt View;
  View.SetViewName(QStringLiteral("w"));
  // The semicolon and the comment behind it are dropped, because nothing that counts as SQL
  // follows them. Storing text also sets the select statement to null, so the view has one source
  // for its query at a time.
  View.SetSelectSQL(QStringLiteral("SELECT a FROM t; -- trailing"));
  EXPECT_EQ(View.SelectStmt(), nullptr);
  EXPECT_EQ(Str(View.SelectSQL()), "SELECT a FROM t");
  struct Case {
    const char *Name;
    const char *Query;
  };
  // The first and last rows have SQL after a semicolon, which is what separates them from the
  // accepted query above. The last also closes a parenthesis that was not opened, and the middle
  // one leaves a string open.
  const Case Unsafe[] = {
      {"SecondStatement", "SELECT a FROM t; DROP TABLE t"},
      {"UnterminatedString", "SELECT 'a FROM t"},
      {"ClosingParenthesis", "SELECT a FROM t) ; DROP TABLE t; --"},
  };
  for (const Case &C : Unsafe) {
    SCOPED_TRACE(C.Name);
    try {
      View.SetSelectSQL(QString::fromUtf8(C.Query));
      ADD_FAILURE() << "accepted";
    } catch (const EArgumentException &E) {
      EXPECT_EQ(Str(E.Message()), std::string("Invalid view query: ") + C.Query);
    }
    // A refused query must not replace the stored one; the text from before the loop is still
    // there after each attempt.
    EXPECT_EQ(Str(View.SelectSQL()), "SELECT a FROM t");
  }
  // Going the other way, setting a tree clears the text, and the view is then written from the
  // tree.
  View.SetSelectStmt(Select({QStringLiteral("b")}, QStringLiteral("t")));
  EXPECT_TRUE(View.SelectSQL().isEmpty());
  EXPECT_EQ(Str(View.Text()), "CREATE VIEW [w]\r\nAS\r\nSELECT [b]\r\nFROM   [t]");
}

TEST(SQLTreeSchemaStatements, ValuesWrittenUnchangedCannotCarryAnotherStatement) {
  struct Case {
    const char *Name;
    std::function<void()> Set;
    const char *Message;
  };
  // A value starting with a quote has to be one complete literal, so anything after the closing
  // quote causes refusal. Kinds, events and times must match a known phrase as a whole: "FOR EACH"
  // fails because ROW is missing, and "AFTER;" fails because of one extra character. The messages
  // return the input unchanged.
  const Case Cases[] = {
      {"PragmaQuotedValue",
       [] { TPragmaStmt().SetValue(QStringLiteral("'a'); DROP TABLE t; --")); },
       "Invalid pragma value: 'a'); DROP TABLE t; --"},
      {"PragmaApostrophe", [] { TPragmaStmt().SetValue(QStringLiteral("it's")); }, "Invalid pragma value: it's"},
      {"AttachFile", [] { TAttachStmt().SetFileName(QStringLiteral("'a' AS x; DROP TABLE t; --")); },
       "Invalid file name: 'a' AS x; DROP TABLE t; --"},
      {"VacuumFile", [] { TVacuumStmt().SetFileName(QStringLiteral("'f'; DROP TABLE t")); },
       "Invalid file name: 'f'; DROP TABLE t"},
      {"ModuleArgument", [] { TCreateVirtualTableStmt().AddArgument(QStringLiteral("a); DROP TABLE t; --")); },
       "Invalid module argument: a); DROP TABLE t; --"},
      {"TransactionKind", [] { TBeginStmt().SetTransactionKind(QStringLiteral("; DROP TABLE t")); },
       "Invalid transaction kind: ; DROP TABLE t"},
      {"TriggerEvent", [] { TCreateTriggerStmt().SetDatabaseEvent(QStringLiteral("INSERT ON t BEGIN")); },
       "Invalid trigger event: INSERT ON t BEGIN"},
      {"TriggerAction", [] { TCreateTriggerStmt().SetTriggerAction(QStringLiteral("FOR EACH")); },
       "Invalid trigger action: FOR EACH"},
      {"TriggerTime", [] { TCreateTriggerStmt().SetWhenClause(QStringLiteral("AFTER;")); }, "Invalid trigger time: AFTER;"},
  };
  ExpectArgumentRefusals(Cases);
  // A value without quotes becomes a string literal, whatever it holds.
  TFormatScope Scope(lcUpperCase, true);
  TPragmaStmt Pragma;
  Pragma.SetPragmaName(QStringLiteral("journal_mode"));
  Pragma.SetValue(QStringLiteral("WAL; DROP TABLE t"));
  EXPECT_EQ(Str(Pragma.Text()), "PRAGMA [journal_mode] = 'WAL; DROP TABLE t'");
  EXPECT_EQ(Str(TPrepareEngine::Instance().PrepareError(QString::fromUtf8(SchemaSetup), Pragma.Text())), "");
}

TEST(SQLTreeSchemaStatements, AttachKeyIsWrittenAsBlobLiteral) {
  TAttachStmt Attach;
  // A blob literal is decoded to its bytes, here 0A and FF, whereas a string literal as key
  // supplies its characters.
  Attach.SetEncryptionKey(QStringLiteral("x'0aff'"));
  EXPECT_EQ(Attach.EncryptionKey(), QByteArray("\x0a\xff", 2));
  Attach.SetFileName(QStringLiteral("'a.db'"));
  Attach.SetDatabaseName(QStringLiteral("aux"));
  // Lower case applies to the keywords and to the x prefix, but the hex digits are written in
  // upper case although they were given in lower case. With brackets off, names get double quotes.
  TFormatScope Scope(lcLowerCase, false);
  EXPECT_EQ(Str(Attach.Text()), "attach 'a.db' as \"aux\" key x'0AFF'");
  try {
    // Three hex digits do not make whole bytes, so the conversion fails. The key is replaced only
    // after a successful conversion, which is why the old bytes are still there afterwards.
    Attach.SetEncryptionKey(QStringLiteral("x'0a1'"));
    ADD_FAILURE() << "accepted";
  } catch (const EConvertError &E) {
    EXPECT_EQ(Str(E.Message()), "Conversion error hex to string");
  }
  EXPECT_EQ(Attach.EncryptionKey(), QByteArray("\x0a\xff", 2));
  // An empty string removes the key, and the KEY part disappears from the text; no empty blob is
  // written.
  Attach.SetEncryptionKey(QString());
  EXPECT_EQ(Str(Attach.Text()), "attach 'a.db' as \"aux\"");
}
