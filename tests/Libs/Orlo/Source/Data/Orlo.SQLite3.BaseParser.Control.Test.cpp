/*
 * Parses SQLite statements that steer the connection or maintain the database, rather than query
 * tables, and checks the tree built for them. In the first three tests a text goes through Parse,
 * OnlyStatement yields its single statement as the expected class, and the accessors are compared
 * with the parts of the text. The last two tests hand whole tables to shared helpers, one for the
 * error texts and positions, one for statements that SQLite itself takes. Each test builds its own
 * parsers, so their order does not matter.
 */
#include "Orlo.SQLite3.BaseParser.h"

#include "SQLParser.TestSupport.h"

#include <gtest/gtest.h>

using namespace SQLParserTest;

TEST(SQLiteControlGrammar, ReadsExplainAnalyzeAndAttachments) {
  {
    // Each block holds its parser in a local while it reads the statement pointer taken from that
    // parser. The ASSERT_NE that follows leaves the whole test function when the statement has
    // another class, so the accessors below it are not reached through a null pointer.
    const auto Parser = Parse(QStringLiteral("EXPLAIN QUERY PLAN SELECT 1"));
    const auto *Explain = OnlyStatement<TExplainStmt>(*Parser);
    ASSERT_NE(Explain, nullptr);
    EXPECT_TRUE(Explain->QueryPlan());
    // EXPLAIN wraps a complete statement of its own. The cast gives null for any class other than
    // TSelectStmt, so this checks the type as well as the presence of the inner statement.
    EXPECT_NE(dynamic_cast<const TSelectStmt *>(Explain->Statement()), nullptr);
  }
  struct AnalyzeCase {
    QString SQL;
    QString Database;
    QString Table;
  };
  // A lone `main` is expected in DatabaseName with the table left empty, and `main.t` fills both.
  // A bare ANALYZE leaves both empty, which is how a caller can tell it from the named forms.
  const AnalyzeCase Analyzes[] = {
      {QStringLiteral("ANALYZE main"), QStringLiteral("main"), QString()},
      {QStringLiteral("ANALYZE main.t"), QStringLiteral("main"), QStringLiteral("t")},
      {QStringLiteral("ANALYZE"), QString(), QString()},
  };
  for (const AnalyzeCase &C : Analyzes) {
    SCOPED_TRACE(Str(C.SQL));
    const auto Parser = Parse(C.SQL);
    const auto *Analyze = OnlyStatement<TAnalyzeStmt>(*Parser);
    ASSERT_NE(Analyze, nullptr);
    EXPECT_EQ(Str(Analyze->DatabaseName()), Str(C.Database));
    EXPECT_EQ(Str(Analyze->TableName()), Str(C.Table));
  }
  {
    // FullForm records that the optional word DATABASE was written. The file name keeps its quotes
    // as source text, while the key is decoded to bytes: the doubled quote in 'it''s' becomes one,
    // giving the four bytes of it's.
    const auto Parser = Parse(QStringLiteral("ATTACH DATABASE 'a.db' AS aux KEY 'it''s'"));
    const auto *Attach = OnlyStatement<TAttachStmt>(*Parser);
    ASSERT_NE(Attach, nullptr);
    EXPECT_TRUE(Attach->FullForm());
    EXPECT_EQ(Str(Attach->FileName()), "'a.db'");
    EXPECT_EQ(Str(Attach->DatabaseName()), "aux");
    EXPECT_EQ(Attach->EncryptionKey(), QByteArray("it's"));
  }
  {
    // The file operand may be an expression and is kept as text, operator included, so x'0102'
    // stays undecoded there. The key blob x'A0FF' is decoded to the two bytes A0 and FF, which is
    // why EncryptionKey is compared as a QByteArray and not as text. The quoted schema name keeps
    // its double quotes.
    const auto Parser = Parse(QStringLiteral("ATTACH x'0102' || '.db' AS \"aux\" KEY x'A0FF'"));
    const auto *Attach = OnlyStatement<TAttachStmt>(*Parser);
    ASSERT_NE(Attach, nullptr);
    EXPECT_FALSE(Attach->FullForm());
    EXPECT_EQ(Str(Attach->FileName()), "x'0102' || '.db'");
    EXPECT_EQ(Str(Attach->DatabaseName()), "\"aux\"");
    EXPECT_EQ(Attach->EncryptionKey(), QByteArray("\xA0\xFF"));
  }
  {
    const auto Parser = Parse(QStringLiteral("DETACH DATABASE aux"));
    const auto *Detach = OnlyStatement<TDetachStmt>(*Parser);
    ASSERT_NE(Detach, nullptr);
    EXPECT_TRUE(Detach->FullForm());
    EXPECT_EQ(Str(Detach->DatabaseName()), "aux");
  }
}

TEST(SQLiteControlGrammar, ReadsTransactionsAndSavepoints) {
  {
    // The lower-case input shows that keywords match in either case, and that TransactionKind
    // returns the word as it was typed rather than in upper case.
    const auto Parser = Parse(QStringLiteral("begin immediate transaction"));
    const auto *Begin = OnlyStatement<TBeginStmt>(*Parser);
    ASSERT_NE(Begin, nullptr);
    EXPECT_EQ(Str(Begin->TransactionKind()), "immediate");
    EXPECT_TRUE(Begin->FullForm());
  }
  // END and COMMIT both produce a TCommitStmt, so only SQLCommand tells which word was written.
  // FullForm follows the word TRANSACTION: true for `END TRANSACTION`, false for a bare `COMMIT`.
  struct CommitCase {
    QString SQL;
    TSQLCommand Command;
    bool FullForm;
  };
  const CommitCase Commits[] = {
      {QStringLiteral("END TRANSACTION"), scEnd, true},
      {QStringLiteral("COMMIT"), scCommit, false},
      {QStringLiteral("COMMIT TRANSACTION tx"), scCommit, true},
  };
  for (const CommitCase &C : Commits) {
    SCOPED_TRACE(Str(C.SQL));
    const auto Parser = Parse(C.SQL);
    const auto *Commit = OnlyStatement<TCommitStmt>(*Parser);
    ASSERT_NE(Commit, nullptr);
    EXPECT_EQ(Commit->SQLCommand(), C.Command);
    EXPECT_EQ(Commit->FullForm(), C.FullForm);
  }
  {
    // Two flags cover two optional words: FullSavepoint stands for SAVEPOINT after TO, FullForm
    // for TRANSACTION after ROLLBACK. Here only the first word is present; the next block has only
    // the second, and its savepoint name is empty.
    const auto Parser = Parse(QStringLiteral("ROLLBACK TO SAVEPOINT sp1"));
    const auto *Rollback = OnlyStatement<TRollbackStmt>(*Parser);
    ASSERT_NE(Rollback, nullptr);
    EXPECT_TRUE(Rollback->FullSavepoint());
    EXPECT_FALSE(Rollback->FullForm());
    EXPECT_EQ(Str(Rollback->SavepointName()), "sp1");
  }
  {
    const auto Parser = Parse(QStringLiteral("ROLLBACK TRANSACTION"));
    const auto *Rollback = OnlyStatement<TRollbackStmt>(*Parser);
    ASSERT_NE(Rollback, nullptr);
    EXPECT_TRUE(Rollback->FullForm());
    EXPECT_FALSE(Rollback->FullSavepoint());
    EXPECT_EQ(Str(Rollback->SavepointName()), "");
  }
  {
    // Three statements in one text, so the list is read directly instead of through OnlyStatement.
    // Success and the count are asserted first because the indexes 0 to 2 below depend on them.
    // The name "a b" contains a blank and keeps its quotes; RELEASE has FullForm set only where
    // SAVEPOINT follows it.
    const auto Parser = Parse(QStringLiteral("SAVEPOINT \"a b\"; RELEASE SAVEPOINT \"a b\"; RELEASE c"));
    ASSERT_TRUE(Parser->Successful());
    ASSERT_EQ(Parser->SQLList().Count(), 3);
    EXPECT_EQ(Str(dynamic_cast<const TSavepointStmt *>(Parser->SQLList().Items(0))->SavepointName()), "\"a b\"");
    const auto *Release = dynamic_cast<const TReleaseStmt *>(Parser->SQLList().Items(1));
    ASSERT_NE(Release, nullptr);
    EXPECT_TRUE(Release->FullForm());
    EXPECT_FALSE(dynamic_cast<const TReleaseStmt *>(Parser->SQLList().Items(2))->FullForm());
  }
}

TEST(SQLiteControlGrammar, ReadsPragmasReindexAndVacuum) {
  // Name labels the row in failure output. UseParen separates the call form `name(value)` from
  // `name = value`, since Value alone does not show which one was written.
  struct PragmaCase {
    const char *Name;
    QString SQL;
    QString Database;
    QString Pragma;
    QString Value;
    bool UseParen;
  };
  // Values are expected as source text: -2000 and +20 keep their signs, 't' its quotes, and ON
  // stays a word. The query form has an empty Value and UseParen false, so an empty Value is what
  // marks it off from an assignment.
  const PragmaCase Pragmas[] = {
      {"Assignment", QStringLiteral("PRAGMA main.cache_size = 2000"), QStringLiteral("main"),
       QStringLiteral("cache_size"), QStringLiteral("2000"), false},
      {"NegativeValue", QStringLiteral("PRAGMA cache_size = -2000"), QString(), QStringLiteral("cache_size"),
       QStringLiteral("-2000"), false},
      {"PositiveValue", QStringLiteral("PRAGMA cache_size = +20"), QString(), QStringLiteral("cache_size"),
       QStringLiteral("+20"), false},
      {"Call", QStringLiteral("PRAGMA table_info('t')"), QString(), QStringLiteral("table_info"), QStringLiteral("'t'"),
       true},
      {"Keyword", QStringLiteral("PRAGMA foreign_keys = ON"), QString(), QStringLiteral("foreign_keys"),
       QStringLiteral("ON"), false},
      {"Query", QStringLiteral("PRAGMA user_version"), QString(), QStringLiteral("user_version"), QString(), false},
  };
  for (const PragmaCase &C : Pragmas) {
    SCOPED_TRACE(C.Name);
    const auto Parser = Parse(C.SQL);
    const auto *Pragma = OnlyStatement<TPragmaStmt>(*Parser);
    ASSERT_NE(Pragma, nullptr);
    EXPECT_EQ(Str(Pragma->DatabaseName()), Str(C.Database));
    EXPECT_EQ(Str(Pragma->PragmaName()), Str(C.Pragma));
    EXPECT_EQ(Str(Pragma->Value()), Str(C.Value));
    EXPECT_EQ(Pragma->UseParen(), C.UseParen);
  }
  {
    const auto Parser = Parse(QStringLiteral("REINDEX main.t_a"));
    const auto *Reindex = OnlyStatement<TReindexStmt>(*Parser);
    ASSERT_NE(Reindex, nullptr);
    EXPECT_EQ(Str(Reindex->DatabaseName()), "main");
    EXPECT_EQ(Str(Reindex->ObjectName()), "t_a");
  }
  {
    // A single name after REINDEX lands in ObjectName, even when it is a collation such as nocase
    // and not a table or index. DatabaseName is filled only by the dotted form above.
    const auto Parser = Parse(QStringLiteral("REINDEX nocase"));
    const auto *Reindex = OnlyStatement<TReindexStmt>(*Parser);
    ASSERT_NE(Reindex, nullptr);
    EXPECT_EQ(Str(Reindex->DatabaseName()), "");
    EXPECT_EQ(Str(Reindex->ObjectName()), "nocase");
  }
  struct VacuumCase {
    QString SQL;
    QString Schema;
    QString File;
  };
  // The schema and the INTO target are independent, so the rows cover all four combinations. With
  // `VACUUM INTO`, the word INTO must not be taken for a schema name; the file name keeps its
  // quotes.
  const VacuumCase Vacuums[] = {
      {QStringLiteral("VACUUM INTO 'copy.db'"), QString(), QStringLiteral("'copy.db'")},
      {QStringLiteral("VACUUM main INTO 'copy.db'"), QStringLiteral("main"), QStringLiteral("'copy.db'")},
      {QStringLiteral("VACUUM"), QString(), QString()},
      {QStringLiteral("VACUUM temp"), QStringLiteral("temp"), QString()},
  };
  for (const VacuumCase &C : Vacuums) {
    SCOPED_TRACE(Str(C.SQL));
    const auto Parser = Parse(C.SQL);
    const auto *Vacuum = OnlyStatement<TVacuumStmt>(*Parser);
    ASSERT_NE(Vacuum, nullptr);
    EXPECT_EQ(Str(Vacuum->SchemaName()), Str(C.Schema));
    EXPECT_EQ(Str(Vacuum->FileName()), Str(C.File));
  }
}

TEST(SQLiteControlGrammar, ReportsErrorsWithTheirTexts) {
  // The first number in a row is the column where the error is reported, counted from 1. In
  // `EXPLAIN QUERY SELECT 1` it is 15, the start of SELECT, the token found in place of PLAN. When
  // the text ends too early it is one past the last character: `DETACH` has six characters and
  // gives 7. The last number is 2 in the rows whose text goes on with a second statement after the
  // semicolon.
  const TParseErrorCountCase Cases[] = {
      {"ExplainExplain", QStringLiteral("EXPLAIN EXPLAIN SELECT 1"), QStringLiteral("invalid explain_stmt"), 9, 1},
      {"ExplainQueryWithoutPlan", QStringLiteral("EXPLAIN QUERY SELECT 1"), QStringLiteral("\"PLAN\" expected"), 15, 1},
      {"AttachKeyMissing", QStringLiteral("ATTACH 'a.db' AS aux KEY"), QStringLiteral("invalid operand_inner"), 25, 1},
      {"AttachWithoutAs", QStringLiteral("ATTACH 'a.db' aux"), QStringLiteral("\"AS\" expected"), 15, 1},
      {"DetachWithoutName", QStringLiteral("DETACH"), QStringLiteral("ident expected"), 7, 1},
      {"SavepointWithoutName", QStringLiteral("SAVEPOINT; SELECT 1"), QStringLiteral("ident expected"), 10, 2},
      {"RollbackToWithoutName", QStringLiteral("ROLLBACK TO SAVEPOINT"), QStringLiteral("ident expected"), 22, 1},
      // A pragma value never takes the ";" that ends the statement.
      {"PragmaWithoutValue", QStringLiteral("PRAGMA cache_size = ; SELECT 1"), QStringLiteral("ident expected"), 21, 2},
      {"PragmaUnclosed", QStringLiteral("PRAGMA table_info('t'"), QStringLiteral("\")\" expected"), 22, 1},
      {"VacuumIntoNothing", QStringLiteral("VACUUM INTO"), QStringLiteral("invalid operand_inner"), 12, 1},
      {"BeginWhat", QStringLiteral("BEGIN LATER"), QStringLiteral("EOF expected"), 7, 1},
  };
  ExpectParseErrors(Cases);
}

TEST(SQLiteControlGrammar, AcceptsWhatSQLiteAccepts) {
  const char *const Seeds[] = {
      "EXPLAIN SELECT 1",
      "EXPLAIN QUERY PLAN SELECT * FROM t WHERE a = 1",
      "EXPLAIN UPDATE t SET a = 1",
      "EXPLAIN QUERY PLAN WITH c AS (SELECT 1) SELECT * FROM c",
      "ANALYZE",
      "ANALYZE main",
      "ANALYZE t",
      "ANALYZE main.t",
      "ATTACH 'a.db' AS aux",
      "ATTACH DATABASE ':memory:' AS \"aux 2\"",
      "ATTACH 'file:' || 'x.db' AS aux",
      "DETACH aux",
      "DETACH DATABASE \"aux\"",
      "BEGIN",
      "BEGIN TRANSACTION",
      "BEGIN DEFERRED",
      "begin immediate transaction",
      "BEGIN EXCLUSIVE TRANSACTION",
      "COMMIT",
      "COMMIT TRANSACTION",
      "END",
      "END TRANSACTION",
      "ROLLBACK",
      "ROLLBACK TRANSACTION",
      "ROLLBACK TO sp1",
      "ROLLBACK TRANSACTION TO SAVEPOINT sp1",
      "SAVEPOINT sp1",
      "SAVEPOINT \"a b\"",
      "RELEASE sp1",
      "RELEASE SAVEPOINT sp1",
      "REINDEX",
      "REINDEX t_a",
      "REINDEX main.t",
      "REINDEX nocase",
      "PRAGMA user_version",
      "PRAGMA main.cache_size = 2000",
      "PRAGMA cache_size = -2000",
      "PRAGMA cache_size = +20",
      "PRAGMA table_info('t')",
      "PRAGMA table_info(t)",
      "PRAGMA main.index_list(\"t\")",
      "PRAGMA foreign_keys = ON",
      "PRAGMA journal_mode = WAL",
      "PRAGMA synchronous = NORMAL",
      "PRAGMA encoding = 'UTF-8'",
      "PRAGMA secure_delete = FALSE",
      "VACUUM",
      "VACUUM main",
      "VACUUM INTO 'copy.db'",
      "VACUUM main INTO 'copy.db'",
  };
  // Some seeds cannot run on their own: in SQLite, COMMIT fails without an open transaction and
  // `RELEASE sp1` without that savepoint. They still prepare, so the mode chosen here must not
  // depend on executing them.
  CheckSeedsAgainstOracle(Seeds, mcPrepareOnly);
}
