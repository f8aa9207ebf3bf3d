/*
 * Checks how the SQLite parser handles queries and data-changing statements. The reading tests
 * parse one statement, take the typed statement node out of the parser and walk down to the
 * clauses they compare. Later tests use tables of cases for the written layout and for error
 * messages with positions, and a list of seeds that the parser must accept as SQLite does.
 * Pointers taken from the tree are checked before use, with ASSERT where later lines depend on
 * them. No state passes from one test to another.
 */
#include "Orlo.SQLite3.BaseParser.h"

#include "SQLParser.TestSupport.h"

#include <gtest/gtest.h>

using namespace SQLParserTest;

namespace {

// Returns null when the statement is not a plain SELECT, so callers assert on the result first.
// The pointer leads into the parsed tree and is not the caller's to delete; the tests keep the
// parser in a local variable for as long as they use it. In a compound query this is the first
// core, the others being in CompoundSelectCores. A WITH statement has its own node type and does
// not fit here.
const TSelectCore *CoreOf(const TSQLiteBaseParser &Parser) {
  const auto *Select = OnlyStatement<TSelectStmt>(Parser);
  return Select != nullptr ? Select->SelectCore() : nullptr;
}

} // namespace

TEST(SQLiteQueryGrammar, ReadsResultColumnsAndAliases) {
  const auto Parser = Parse(QStringLiteral("SELECT a AS x, b y, t.*, *, 'lit' 'alias', c offset FROM t"));
  const TSelectCore *Core = CoreOf(*Parser);
  ASSERT_NE(Core, nullptr);
  // The count is asserted first because the lines below index up to item 5.
  ASSERT_EQ(Core->Columns().Count(), 6);
  const TResultColumn *A = Core->Columns().Items(0);
  EXPECT_TRUE(A->UseAs());
  EXPECT_EQ(Str(A->ColumnAlias()), "x");
  // UseAs tells only whether the word AS was written. In b y it is false, yet the alias is still
  // set, so an alias must not be inferred from this flag.
  EXPECT_FALSE(Core->Columns().Items(1)->UseAs());
  EXPECT_EQ(Str(Core->Columns().Items(1)->ColumnAlias()), "y");
  const TResultColumn *TableStar = Core->Columns().Items(2);
  // Both t.* and * set All; only the table name tells them apart, and it is empty for the bare
  // star. With t.* there is no expression, so code that walks the columns has to check All before
  // it uses Expr.
  EXPECT_TRUE(TableStar->All());
  EXPECT_EQ(Str(TableStar->TableName()), "t");
  EXPECT_EQ(TableStar->Expr(), nullptr);
  EXPECT_TRUE(Core->Columns().Items(3)->All());
  EXPECT_EQ(Str(Core->Columns().Items(3)->TableName()), "");
  // A string after an expression is its alias; a keyword that SQLite reads as a name is one too.
  EXPECT_EQ(Str(Core->Columns().Items(4)->ColumnAlias()), "'alias'");
  // In SQL, OFFSET can also begin a clause after LIMIT, but directly after a result expression it
  // is read as a name.
  EXPECT_EQ(Str(Core->Columns().Items(5)->ColumnAlias()), "offset");
}

// A bare word after a table may be its alias or the start of the next clause, and the parser has
// to decide from what follows. In FROM t WINDOW w AS (...) the word opens a clause, while in FROM
// t window the text ends and the word becomes the alias. Taking LEFT or LIMIT as an alias would
// break the join or clause behind it.
TEST(SQLiteQueryGrammar, StopsAliasesAtClauseWords) {
  struct Case {
    const char *Name;
    QString SQL;
    // Empty when the word after the table belongs to a clause and no alias may be read.
    QString TableAlias;
  };
  const Case Cases[] = {
      {"Limit", QStringLiteral("SELECT a FROM t LIMIT 5"), QString()},
      {"Where", QStringLiteral("SELECT a FROM t WHERE a"), QString()},
      {"Having", QStringLiteral("SELECT count(*) FROM t HAVING count(*) > 1"), QString()},
      {"LeftJoin", QStringLiteral("SELECT a FROM t LEFT JOIN u"), QString()},
      {"RightJoin", QStringLiteral("SELECT a FROM t right JOIN u"), QString()},
      {"FullJoin", QStringLiteral("SELECT a FROM t FULL OUTER JOIN u ON 1"), QString()},
      {"NotIndexed", QStringLiteral("SELECT a FROM t NOT INDEXED"), QString()},
      {"Window", QStringLiteral("SELECT a FROM t WINDOW w AS (ORDER BY a)"), QString()},
      {"WindowAsName", QStringLiteral("SELECT a FROM t window"), QStringLiteral("window")},
      {"Plain", QStringLiteral("SELECT a FROM t x"), QStringLiteral("x")},
      {"FallbackKeyword", QStringLiteral("SELECT a FROM t key"), QStringLiteral("key")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Parser = Parse(C.SQL);
    const TSelectCore *Core = CoreOf(*Parser);
    // ASSERT leaves the whole test, not just this iteration, so the cases after a null core do not
    // run. It has to, since the next line dereferences Core.
    ASSERT_NE(Core, nullptr);
    // JoinSource is used without a check because each case has a FROM clause. The cast gives null
    // if the source was read as something other than a table.
    const auto *Table = dynamic_cast<const TSingleSourceTable *>(Core->JoinSource()->SingleSource());
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Str(Table->TableAlias()), Str(C.TableAlias));
  }
}

TEST(SQLiteQueryGrammar, ReadsFromClauses) {
  {
    const auto Parser = Parse(QStringLiteral("SELECT * FROM main.t AS x INDEXED BY t_a NATURAL LEFT OUTER JOIN u "
                                             "USING (b, c) RIGHT JOIN t1 ON t1.id = x.id, t2"));
    const TSelectCore *Core = CoreOf(*Parser);
    ASSERT_NE(Core, nullptr);
    const TJoinSource *From = Core->JoinSource();
    const auto *First = dynamic_cast<const TSingleSourceTable *>(From->SingleSource());
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(Str(First->DatabaseName()), "main");
    EXPECT_EQ(Str(First->TableName()), "t");
    EXPECT_EQ(Str(First->TableAlias()), "x");
    EXPECT_TRUE(First->UseAs());
    EXPECT_EQ(Str(First->IndexedBy()), "t_a");
    // The first table is the SingleSource and does not count as a join, so the four sources t, u,
    // t1 and t2 give three joins.
    ASSERT_EQ(From->Joins().Count(), 3);
    // JoinOp holds the whole operator phrase, including NATURAL and OUTER, rather than separate
    // flags.
    EXPECT_EQ(Str(From->Joins().Items(0)->JoinOp()), "NATURAL LEFT OUTER JOIN");
    EXPECT_EQ(Str(From->Joins().Items(0)->JoinConstraint()->Kind()), "USING");
    EXPECT_EQ(From->Joins().Items(0)->JoinConstraint()->Columns(),
              (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(Str(From->Joins().Items(1)->JoinOp()), "RIGHT JOIN");
    EXPECT_EQ(Str(From->Joins().Items(1)->JoinConstraint()->Kind()), "ON");
    // A comma is kept as a join with the operator ",". It has no ON or USING here, so its
    // constraint is null and must be checked before its Kind is read.
    EXPECT_EQ(Str(From->Joins().Items(2)->JoinOp()), ",");
    EXPECT_EQ(From->Joins().Items(2)->JoinConstraint(), nullptr);
  }
  struct Case {
    const char *Name;
    QString From;
    bool Subquery; // a TSingleSourceSelect with a statement (else with a join)
  };
  // Parentheses in FROM can hold a statement or another join, and both give the same node type. In
  // ((SELECT 1)) the outer pair holds a join source whose only member is the inner subquery, so
  // the flag is false although a SELECT is inside. VALUES counts as a statement.
  const Case Sources[] = {
      {"SubqueryWithAlias", QStringLiteral("(SELECT 1) AS s"), true},
      {"ParenthesizedJoin", QStringLiteral("(t1 JOIN t2)"), false},
      {"DoubleParentheses", QStringLiteral("((SELECT 1))"), false},
      {"Values", QStringLiteral("(VALUES (1))"), true},
  };
  for (const Case &C : Sources) {
    SCOPED_TRACE(C.Name);
    const auto Parser = Parse(QStringLiteral("SELECT * FROM ") + C.From);
    const TSelectCore *Core = CoreOf(*Parser);
    ASSERT_NE(Core, nullptr);
    const auto *Source = dynamic_cast<const TSingleSourceSelect *>(Core->JoinSource()->SingleSource());
    ASSERT_NE(Source, nullptr);
    // In these cases exactly one of the two pointers is set, and the pair of checks would catch
    // both being set or both being null.
    EXPECT_EQ(Source->SelectStmt() != nullptr, C.Subquery);
    EXPECT_EQ(Source->JoinSource() != nullptr, !C.Subquery);
  }
  for (const QString &SQL :
       {QStringLiteral("SELECT * FROM json_each(x)"), QStringLiteral("SELECT * FROM main.json_each(x) j")}) {
    SCOPED_TRACE(Str(SQL));
    const auto Parser = Parse(SQL);
    const TSelectCore *Core = CoreOf(*Parser);
    ASSERT_NE(Core, nullptr);
    // Arguments in parentheses after the name make the source a function instead of a table, with
    // or without a database name in front.
    EXPECT_NE(dynamic_cast<const TSingleSourceFunction *>(Core->JoinSource()->SingleSource()), nullptr);
  }
}

TEST(SQLiteQueryGrammar, ReadsCompoundSelectsOrderingAndLimits) {
  const auto Parser = Parse(QStringLiteral("SELECT 1 union all SELECT 2 EXCEPT VALUES (1, 2), (3, 4) "
                                           "ORDER BY 1 COLLATE nocase desc NULLS first, 2 LIMIT 10, 20"));
  const auto *Select = OnlyStatement<TSelectStmt>(*Parser);
  ASSERT_NE(Select, nullptr);
  // Three cores are written but only two are counted: the first belongs to the statement itself,
  // and each later one is stored with the operator before it.
  ASSERT_EQ(Select->CompoundSelectCores().Count(), 2);
  // The operator keeps the spelling of the source, so code that compares it must ignore case. The
  // same holds for the sort direction and the NULLS phrase below.
  EXPECT_EQ(Str(Select->CompoundSelectCores().Items(0)->CompoundOperator()), "union all");
  const TSelectCore *Values = Select->CompoundSelectCores().Items(1)->SelectCore();
  // VALUES is read as a select core with rows instead of columns; here it has two rows of two
  // expressions each.
  ASSERT_EQ(Values->Values().Count(), 2);
  EXPECT_EQ(Values->Values().Items(1)->Count(), 2);
  ASSERT_EQ(Select->OrderingTerms().Count(), 2);
  const TOrderingTerm *Term = Select->OrderingTerms().Items(0);
  // In an ordering term a trailing COLLATE is kept apart from the expression, whereas elsewhere it
  // is an item of the expression.
  EXPECT_EQ(Str(Term->Collate()), "nocase");
  EXPECT_EQ(Str(Term->OrderDir()), "desc");
  EXPECT_EQ(Str(Term->Nulls()), "NULLS first");
  // The fields follow the order of the text. In LIMIT 10, 20 LimitExpr is 10 and OffsetExpr is 20,
  // although SQLite takes the first number of the comma form as the offset. Code that needs the
  // meaning has to look at Offset, which holds "," here and the word OFFSET in the other form.
  EXPECT_EQ(Str(Select->Limit()), "LIMIT");
  EXPECT_EQ(Str(Select->LimitExpr()->Text()), "10");
  EXPECT_EQ(Str(Select->Offset()), ",");
  EXPECT_EQ(Str(Select->OffsetExpr()->Text()), "20");
}

TEST(SQLiteQueryGrammar, ReadsCommonTableExpressions) {
  const auto Parser = Parse(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c), "
                                           "d AS NOT MATERIALIZED (SELECT 2) SELECT n FROM c"));
  const auto *With = OnlyStatement<TWithStmt>(*Parser);
  ASSERT_NE(With, nullptr);
  EXPECT_TRUE(With->Recursive());
  ASSERT_EQ(With->Ctes().Count(), 2);
  EXPECT_EQ(Str(With->Ctes().Items(0)->CteTableName()->TableName()), "c");
  EXPECT_EQ(With->Ctes().Items(0)->CteTableName()->Columns(), QStringList{QStringLiteral("n")});
  // Materialized and NotMaterialized are separate flags, so a common table expression with no hint
  // can be told from both hinted forms.
  EXPECT_TRUE(With->Ctes().Items(1)->NotMaterialized());
  EXPECT_FALSE(With->Ctes().Items(1)->Materialized());
  EXPECT_NE(dynamic_cast<const TSelectStmt *>(With->MainStmt()), nullptr);
}

TEST(SQLiteQueryGrammar, ReadsDataChangingStatements) {
  {
    const auto Parser = Parse(QStringLiteral("INSERT OR REPLACE INTO main.t AS n (a, b) VALUES (1, 2) "
                                             "ON CONFLICT (a) WHERE a > 0 DO UPDATE SET b = excluded.b WHERE 1 "
                                             "ON CONFLICT DO NOTHING RETURNING *, a AS x"));
    const auto *Insert = OnlyStatement<TInsertStmt>(*Parser);
    ASSERT_NE(Insert, nullptr);
    // The conflict resolution is part of the kind, so a test for a plain INSERT cannot just
    // compare the first word.
    EXPECT_EQ(Str(Insert->InsertKind()), "INSERT OR REPLACE");
    EXPECT_EQ(Str(Insert->DatabaseName()), "main");
    EXPECT_EQ(Str(Insert->TableName()), "t");
    EXPECT_EQ(Str(Insert->Alias()), "n");
    EXPECT_EQ(Insert->Columns(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The VALUES rows are reached through SelectStmt, the same way as the rows of an INSERT from a
    // query.
    EXPECT_NE(Insert->SelectStmt(), nullptr);
    ASSERT_EQ(Insert->UpsertClauses().Count(), 2);
    const TUpsertClause *Update = Insert->UpsertClauses().Items(0);
    ASSERT_NE(Update->IndexedColumns(), nullptr);
    EXPECT_EQ(Update->IndexedColumns()->Count(), 1);
    // An upsert clause can have two conditions. WHERE a > 0 stands before DO and belongs to the
    // conflict target; WHERE 1 stands after SET and limits the update. Mixing them up would change
    // which rows are updated.
    EXPECT_NE(Update->ConflictWhereExpr(), nullptr);
    EXPECT_FALSE(Update->Nothing());
    ASSERT_NE(Update->UpdateList(), nullptr);
    EXPECT_EQ(Update->UpdateList()->Count(), 1);
    EXPECT_NE(Update->UpdateWhereExpr(), nullptr);
    EXPECT_TRUE(Insert->UpsertClauses().Items(1)->Nothing());
    ASSERT_NE(Insert->ReturningClause(), nullptr);
    ASSERT_EQ(Insert->ReturningClause()->ReturningTerms().Count(), 2);
    EXPECT_TRUE(Insert->ReturningClause()->ReturningTerms().Items(0)->All());
    EXPECT_TRUE(Insert->ReturningClause()->ReturningTerms().Items(1)->UseAs());
    EXPECT_EQ(Str(Insert->ReturningClause()->ReturningTerms().Items(1)->ColumnAlias()), "x");
  }
  {
    const auto Parser = Parse(QStringLiteral("replace INTO t DEFAULT VALUES"));
    const auto *Insert = OnlyStatement<TInsertStmt>(*Parser);
    ASSERT_NE(Insert, nullptr);
    // REPLACE is the same statement type as INSERT and differs only in the kind, which keeps its
    // lower case.
    EXPECT_EQ(Str(Insert->InsertKind()), "replace");
    EXPECT_TRUE(Insert->DefaultValues());
  }
  {
    const auto Parser = Parse(QStringLiteral("UPDATE OR IGNORE t AS x INDEXED BY t_a SET (a, b) = (1, 2), c = 3 "
                                             "FROM u WHERE u.id = x.id RETURNING a ORDER BY a LIMIT 1 OFFSET 2"));
    const auto *Update = OnlyStatement<TUpdateStmt>(*Parser);
    ASSERT_NE(Update, nullptr);
    EXPECT_EQ(Str(Update->UpdateKind()), "UPDATE OR IGNORE");
    EXPECT_EQ(Str(Update->QualifiedTableName()->Alias()), "x");
    EXPECT_EQ(Str(Update->QualifiedTableName()->IndexedBy()), "t_a");
    ASSERT_EQ(Update->UpdateList().Count(), 2);
    // (a, b) = (1, 2) is one assignment with two columns, so the SET list counts two entries
    // although three columns are set.
    EXPECT_TRUE(Update->UpdateList().Items(0)->UseColumnList());
    EXPECT_EQ(Update->UpdateList().Items(0)->Columns().size(), 2);
    EXPECT_FALSE(Update->UpdateList().Items(1)->UseColumnList());
    // The FROM clause of an UPDATE is stored as a join source, as in a SELECT; the table being
    // updated stays in QualifiedTableName.
    EXPECT_NE(Update->JoinSource(), nullptr);
    EXPECT_NE(Update->WhereExpression(), nullptr);
    EXPECT_NE(Update->ReturningClause(), nullptr);
    EXPECT_EQ(Update->OrderingTerms().Count(), 1);
    EXPECT_EQ(Str(Update->Offset()), "OFFSET");
  }
  {
    const auto Parser = Parse(QStringLiteral("DELETE FROM t NOT INDEXED WHERE a = 1 RETURNING id"));
    const auto *Delete = OnlyStatement<TDeleteStmt>(*Parser);
    ASSERT_NE(Delete, nullptr);
    EXPECT_TRUE(Delete->QualifiedTableName()->NotIndexed());
    EXPECT_NE(Delete->WhereExpression(), nullptr);
    EXPECT_NE(Delete->ReturningClause(), nullptr);
  }
}

TEST(SQLiteQueryGrammar, WritesTheLayoutsOfTheTree) {
  // Expected texts are compared exactly, with \r\n line ends and padding. A SELECT pads its clause
  // words so that their contents start in the same column, and a join is indented by seven spaces
  // to match. DELETE instead puts the table and the condition on lines of their own, indented by
  // two.
  const TWrittenCase Cases[] = {
      {"SimpleSelect", QStringLiteral("select a from t where a = 1"),
       QStringLiteral("SELECT [a]\r\nFROM   [t]\r\nWHERE  [a] = 1")},
      {"Join", QStringLiteral("select * from t right join u on u.b = t.b"),
       QStringLiteral("SELECT *\r\nFROM   [t]\r\n       RIGHT JOIN [u] ON [u].[b] = [t].[b]")},
      {"OrderNulls", QStringLiteral("select a from t order by a desc nulls last"),
       QStringLiteral("SELECT [a]\r\nFROM   [t]\r\nORDER  BY [a] desc NULLS LAST")},
      {"Delete", QStringLiteral("delete from t where a = 1 returning *"),
       QStringLiteral("DELETE FROM\r\n  [t]\r\nWHERE\r\n  [a] = 1\r\nRETURNING *")},
  };
  ExpectWrittenBack(Cases);
}

TEST(SQLiteQueryGrammar, ReportsErrorsWithTheirTexts) {
  // Positions count from 1, and a text that ends too early is reported one past its last
  // character: DELETE FROM t RETURNING has 23 characters, giving 24. UpdateWithoutSet also fixes a
  // rule on aliases: in UPDATE t a = 1 the parser asks for SET at 10, where a begins, so a bare
  // word is not taken as an alias there.
  const TParseErrorCase Cases[] = {
      {"NoColumns", QStringLiteral("SELECT FROM t"), QStringLiteral("ident expected"), 8},
      {"NoCore", QStringLiteral("SELECT 1 UNION 2"), QStringLiteral("invalid select_core"), 16},
      {"NaturalWhat", QStringLiteral("SELECT * FROM t NATURAL u"), QStringLiteral("invalid join_op"), 25},
      {"RightWithoutJoin", QStringLiteral("SELECT * FROM t RIGHT u"), QStringLiteral("\"JOIN\" expected"), 23},
      {"UsingWithoutList", QStringLiteral("SELECT * FROM t JOIN u USING a"), QStringLiteral("\"(\" expected"), 30},
      {"FromWhat", QStringLiteral("SELECT * FROM 1"), QStringLiteral("ident expected"), 15},
      {"SubqueryUnclosed", QStringLiteral("SELECT * FROM (SELECT 1"), QStringLiteral("\")\" expected"), 24},
      {"IndexedWithoutBy", QStringLiteral("SELECT * FROM t INDEXED t_a"), QStringLiteral("\"BY\" expected"), 25},
      {"GroupWithoutBy", QStringLiteral("SELECT a FROM t GROUP a"), QStringLiteral("\"BY\" expected"), 23},
      {"WithoutMain", QStringLiteral("WITH c AS (SELECT 1) PRAGMA x"), QStringLiteral("invalid with_stmt"), 22},
      {"CteWithoutParentheses", QStringLiteral("WITH c AS SELECT 1 SELECT 2"), QStringLiteral("\"(\" expected"), 11},
      {"InsertResolution", QStringLiteral("INSERT OR KEEP INTO t VALUES (1)"), QStringLiteral("invalid insert_stmt"),
       11},
      {"InsertWithoutInto", QStringLiteral("INSERT t VALUES (1)"), QStringLiteral("\"INTO\" expected"), 8},
      {"UpdateResolution", QStringLiteral("UPDATE OR KEEP t SET a = 1"), QStringLiteral("invalid update_stmt"), 11},
      {"UpdateWithoutSet", QStringLiteral("UPDATE t a = 1"), QStringLiteral("\"SET\" expected"), 10},
      {"UpsertAction", QStringLiteral("INSERT INTO t VALUES (1) ON CONFLICT DO IGNORE"),
       QStringLiteral("invalid upsert_clause"), 41},
      {"DeleteWithoutFrom", QStringLiteral("DELETE t"), QStringLiteral("\"FROM\" expected"), 8},
      {"ReturningNothing", QStringLiteral("DELETE FROM t RETURNING"), QStringLiteral("invalid operand_inner"), 24},
      {"LimitWithoutValue", QStringLiteral("SELECT 1 LIMIT"), QStringLiteral("invalid operand_inner"), 15},
      {"OrderTermCollateInside", QStringLiteral("SELECT a FROM t ORDER BY a COLLATE"), QStringLiteral("ident expected"),
       35},
  };
  ExpectParseErrors(Cases);
}

TEST(SQLiteQueryGrammar, AcceptsWhatSQLiteAccepts) {
  // Some seeds are shaped by SQLite's own rules. INSERT ... SELECT needs the WHERE true before ON
  // CONFLICT, or SQLite would read ON as a join condition. ORDER BY and LIMIT on UPDATE or DELETE
  // are accepted only by an SQLite built with SQLITE_ENABLE_UPDATE_DELETE_LIMIT.
  const char *const Seeds[] = {
      "SELECT a AS x, b y, t.*, 'lit' 'alias' FROM t",
      "SELECT * FROM t",
      "SELECT ALL a FROM t",
      "SELECT DISTINCT a, b FROM t WHERE a > 1 GROUP BY a, b HAVING count(*) > 1",
      "SELECT a FROM t LIMIT 5",
      "SELECT a FROM t LIMIT 5 OFFSET 2",
      "SELECT a FROM t LIMIT 10, 20",
      "SELECT * FROM (SELECT 1) AS s",
      "SELECT * FROM (t1 JOIN t2)",
      "SELECT * FROM ((SELECT 1))",
      "SELECT * FROM (VALUES (1, 2), (3, 4)) v",
      "SELECT * FROM json_each('[1]')",
      "SELECT * FROM main.json_each('[1]') j WHERE j.value > 0",
      "SELECT * FROM t INDEXED BY t_a WHERE a = 1",
      "SELECT * FROM t NOT INDEXED",
      "SELECT x.a FROM t AS x LEFT OUTER JOIN u USING (b, c) RIGHT JOIN t1 ON t1.id = x.id, kv",
      "SELECT * FROM t FULL OUTER JOIN u ON u.t_id = t.id",
      "SELECT * FROM t FULL JOIN u ON u.t_id = t.id NATURAL RIGHT OUTER JOIN kv",
      "SELECT * FROM t CROSS JOIN u INNER JOIN t1 ON 1 LEFT JOIN t2 ON 0 JOIN kv",
      "SELECT * FROM t NATURAL JOIN u",
      "SELECT 1 UNION ALL SELECT 2 ORDER BY 1 LIMIT 3 OFFSET 4",
      "SELECT a FROM t UNION SELECT b FROM u INTERSECT SELECT c FROM t1 EXCEPT SELECT id FROM t2",
      "VALUES (1, 2), (3, 4)",
      "SELECT a FROM t ORDER BY a COLLATE nocase DESC NULLS FIRST, b ASC NULLS LAST, c",
      "SELECT a FROM t ORDER BY (a COLLATE nocase)",
      "SELECT a FROM t ORDER BY a COLLATE nocase + 1, a = b COLLATE rtrim DESC",
      "SELECT a, sum(b) OVER w FROM t WINDOW w AS (PARTITION BY a), w2 AS (w ORDER BY b)",
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c LIMIT 10) SELECT n FROM c",
      "WITH c AS MATERIALIZED (SELECT 1), d AS NOT MATERIALIZED (SELECT 2) SELECT * FROM c, d",
      "WITH c AS (SELECT 1 AS v) INSERT INTO one SELECT v FROM c",
      "WITH c AS (SELECT 1 AS v) UPDATE t SET a = (SELECT v FROM c)",
      "WITH c AS (SELECT 1 AS v) DELETE FROM t WHERE a IN c",
      "INSERT INTO t (a, b) VALUES (1, 2), (3, 4)",
      "INSERT INTO t VALUES (1, 2, 3, 4, 5, 6, 7, 8, 9)",
      "INSERT INTO t SELECT * FROM t WHERE 0",
      "INSERT INTO t DEFAULT VALUES",
      "INSERT INTO t DEFAULT VALUES RETURNING id",
      "REPLACE INTO kv (k, v) VALUES ('a', 1)",
      "INSERT OR IGNORE INTO kv VALUES ('a', 1)",
      "INSERT OR ROLLBACK INTO kv VALUES ('a', 1)",
      "INSERT OR REPLACE INTO main.t AS n (a, b) VALUES (1, 2) ON CONFLICT (a) DO UPDATE SET b = excluded.b "
      "RETURNING *",
      "INSERT INTO t (a) VALUES (1) ON CONFLICT (a) WHERE a > 0 DO UPDATE SET (b, c) = (1, 2) WHERE b IS NULL "
      "ON CONFLICT DO NOTHING",
      "INSERT INTO t (a) SELECT b FROM u WHERE true ON CONFLICT DO NOTHING",
      "INSERT INTO kv VALUES ('a', 1) ON CONFLICT (k COLLATE binary) DO NOTHING",
      "INSERT INTO t VALUES (1, 2, 3, 4, 5, 6, 7, 8, 9) RETURNING id AS x, a + 1 y",
      "UPDATE t SET (a, b) = (1, 2) WHERE id = 3",
      "UPDATE OR IGNORE t AS x INDEXED BY t_a SET a = 1, b = b + 1 WHERE x.id = 3",
      "UPDATE t SET a = u.b FROM u WHERE u.t_id = t.id RETURNING a",
      "UPDATE t SET a = 1 ORDER BY b LIMIT 5 OFFSET 1",
      "UPDATE main.t NOT INDEXED SET a = NULL",
      "DELETE FROM t RETURNING id",
      "DELETE FROM t INDEXED BY t_a WHERE a = 1",
      "DELETE FROM main.t AS x WHERE x.a = 1 RETURNING *",
      "DELETE FROM t WHERE a = 1 ORDER BY b DESC LIMIT 2",
      "DELETE FROM t LIMIT 1, 2",
      "SELECT x FROM (SELECT 1 AS x) WHERE x IN (SELECT x)",
      "INSERT INTO t (a) VALUES (1) RETURNING a AS \"x y\"",
      "UPDATE t SET a = 1 WHERE rowid IN (SELECT rowid FROM t LIMIT 1)",
      "DELETE FROM t WHERE a IS NOT DISTINCT FROM NULL",
      "WITH x AS (VALUES (1)) SELECT * FROM x",
      "SELECT 1 AS \"order\", 2 \"group\"",
      "SELECT t2.a, a.* FROM t t2, t AS a",
      "REPLACE INTO kv SELECT * FROM kv",
      "SELECT 1 FROM t NATURAL CROSS JOIN u",
      "SELECT a FROM t GROUP BY a ORDER BY count(*) DESC",
      "SELECT (SELECT a FROM t LIMIT 1) AS x",
      "SELECT a FROM t LIMIT (SELECT 1) OFFSET ?",
      "SELECT 1 WHERE 1",
      "SELECT * FROM t ORDER BY a LIMIT -1",
  };
  CheckSeedsAgainstOracle(Seeds, mcProgram);
}

// The alias test reads a query of this form only to see that HAVING is not taken as an alias; this
// one also covers writing it.
TEST(SQLiteQueryGrammar, WritesHavingWithoutGroupByBack) {
  // An aggregate query of one group may filter it with HAVING alone; writing it back must keep the HAVING.
  CheckAgainstOracle(QStringLiteral("SELECT count(*) FROM t HAVING count(*) > 0"), mcProgram);
}
