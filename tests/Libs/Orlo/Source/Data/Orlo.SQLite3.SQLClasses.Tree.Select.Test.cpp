/*
 * Checks how a SELECT or WITH syntax tree is written back as SQL text and that SQLite accepts the
 * result. Small builders make tree nodes from space-separated words, and a case table pairs a
 * lambda that builds a statement with the exact layout expected from it. Ownership moves upwards:
 * a builder returns a unique_ptr, which the caller moves into a parent until one statement owns
 * the whole tree. Further tests cover replacing and extracting children, the refusal of malformed
 * keyword texts, and the quoting of names that contain SQL punctuation.
 */
#include "Orlo.SQLite3.SQLClasses.Tree.h"

#include "Platform.SysUtils.h"
#include "SQLTree.TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SQLTreeTest;

namespace {

// SQLite looks up tables, columns and indexes while it prepares a statement, so a name used in a
// case must exist here or be introduced by the case itself, such as the CTEs c and d or the alias
// j. t1 and t2 share id and c for the USING case.
const char *const SelectSetup = "CREATE TABLE t(id, a, b, n, name);"
                                "CREATE TABLE t1(id, a, c);"
                                "CREATE TABLE t2(id, b, c);"
                                "CREATE TABLE u(b);"
                                "CREATE INDEX ix ON t(a);";

// Words is a list of tokens separated by spaces: `t1 . id` is written [t1].[id], and the prefix F:
// marks a function name, so `F:count ( * )` is written COUNT (*). An empty Alias leaves the alias
// out, and UseAs decides whether AS stands before it.
std::unique_ptr<TResultColumn> Column(const QString &Words, const QString &Alias = QString(), bool UseAs = false) {
  auto Result = std::make_unique<TResultColumn>();
  Result->SetExpr(Expr(Words));
  Result->SetColumnAlias(Alias);
  Result->SetUseAs(UseAs);
  return Result;
}

// A star column is flagged with SetAll and has no expression; with the table `t` it is written
// [t].*. The unqualified star in the cases below is the expression `*` passed through Core
// instead.
std::unique_ptr<TResultColumn> Star(const QString &Table = QString()) {
  auto Result = std::make_unique<TResultColumn>();
  Result->SetAll(true);
  Result->SetTableName(Table);
  return Result;
}

std::unique_ptr<TSingleSourceTable> Table(const QString &Name, const QString &Alias = QString(), bool UseAs = false) {
  auto Source = std::make_unique<TSingleSourceTable>();
  Source->SetTableName(Name);
  Source->SetTableAlias(Alias);
  Source->SetUseAs(UseAs);
  return Source;
}

// A FROM clause is one first source plus a list of joins. This wraps the first source and leaves
// the list empty, so `FROM t1, t2` needs a TJoinItem added to Joins() afterwards, with the comma
// as its operator.
std::unique_ptr<TJoinSource> From(std::unique_ptr<TSingleSource> First) {
  auto Source = std::make_unique<TJoinSource>();
  Source->SetSingleSource(std::move(First));
  return Source;
}

// SetKind checks its word: ON and `using` pass, `ON 1;` throws. The expression goes with ON, while
// a USING constraint fills Columns() instead.
std::unique_ptr<TJoinConstraint> On(const QString &Words) {
  auto Constraint = std::make_unique<TJoinConstraint>();
  Constraint->SetKind(QStringLiteral("ON"));
  Constraint->SetExpr(Expr(Words));
  return Constraint;
}

// A core of expression columns (the words of each) reading FROM Table when it is not empty.
std::unique_ptr<TSelectCore> Core(const QStringList &Columns, const QString &TableName = QString()) {
  auto Result = std::make_unique<TSelectCore>();
  for (const QString &Words : Columns)
    Result->Columns().Add(Column(Words));
  // Without a table name no join source is set. Cases that append joins therefore either name a
  // table here or call SetJoinSource themselves before they reach for JoinSource()->Joins().
  if (!TableName.isEmpty())
    Result->SetJoinSource(From(Table(TableName)));
  return Result;
}

// The statement level holds what applies to the whole compound: further cores, ordering terms and
// limit. First has been moved from after this call, so later changes to the core go through
// SelectCore().
std::unique_ptr<TSelectStmt> Select(std::unique_ptr<TSelectCore> First) {
  auto Result = std::make_unique<TSelectStmt>();
  Result->SetSelectCore(std::move(First));
  return Result;
}

std::unique_ptr<TSelectStmt> Select(const QStringList &Columns, const QString &TableName = QString()) {
  return Select(Core(Columns, TableName));
}

std::unique_ptr<TOrderingTerm> Term(const QString &Words, const QString &OrderDir = QString()) {
  auto Result = std::make_unique<TOrderingTerm>();
  Result->SetExpr(Expr(Words));
  Result->SetOrderDir(OrderDir);
  return Result;
}

// One row of a VALUES list. A text value has to bring its own quotes: `'a'` is a string literal,
// whereas a bare a would be read as a column name.
std::unique_ptr<TExprList> Row(const QStringList &Values) {
  auto Result = std::make_unique<TExprList>();
  for (const QString &Words : Values)
    Result->Add(Expr(Words));
  return Result;
}

// Long enough for the writer to break it before both ANDs; a shorter text could fit on one line
// and leave the two multi-line cases without continuation lines. As the sole column its
// continuation lines are indented by 2 spaces, beside another column by 7 + 2 = 9.
const QString LongCondition = QStringLiteral("a > 1 AND b > 2 AND name = 'a_long_enough_text_to_break_the_line'");

// Expected texts are exact down to the blanks before a line break: columns are separated by comma,
// space and newline, ordering terms by comma and newline. Braces are marks for the test support,
// as SQL has no such token; {desc}, for example, stands for the word `desc` given to the tree.
const TLayoutCase SelectCases[] = {
    {"FullQuery",
     [] {
       auto First = Core({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("t1"));
       // The join can be added here because Core has already created the join source for t1. In
       // the output, columns and joined tables are indented by 7, the width of `SELECT `, and
       // ordering terms by 10, the width of `ORDER  BY ` with its two inner spaces.
       First->JoinSource()->Joins().Add(
           std::make_unique<TJoinItem>(QStringLiteral("JOIN"), Table(QStringLiteral("t2")),
                                       On(QStringLiteral("t1 . id = t2 . id"))));
       First->SetWhere(Expr(QStringLiteral("a > 1")));
       auto Statement = Select(std::move(First));
       Statement->OrderingTerms().Add(Term(QStringLiteral("a")));
       Statement->OrderingTerms().Add(Term(QStringLiteral("b")));
       SetLimitAndOffset(*Statement, QStringLiteral("LIMIT"), QStringLiteral("10"),
                         QStringLiteral("OFFSET"), QStringLiteral("5"));
       return Statement;
     },
     "SELECT \n       [a], \n       [b]\nFROM   [t1]\n       JOIN [t2] ON [t1].[id] = [t2].[id]\nWHERE  [a] > 1\n"
     "ORDER  BY\n          [a],\n          [b]\n{LIMIT} 10\n{OFFSET} 5"},
    {"OneColumnOneTermStayOnTheirLines",
     [] {
       auto Statement = Select({QStringLiteral("a")}, QStringLiteral("t"));
       Statement->OrderingTerms().Add(Term(QStringLiteral("a"), QStringLiteral("desc")));
       return Statement;
     },
     "SELECT [a]\nFROM   [t]\nORDER  BY [a] {desc}"},
    {"DistinctHeadWidth",
     [] {
       auto Statement = Select({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("t"));
       // The indent follows the head that is really written: `SELECT DISTINCT ` is 16 characters
       // wide, so the columns start after 16 spaces instead of 7.
       Statement->SelectCore()->SetDistinct(true);
       return Statement;
     },
     "SELECT DISTINCT \n                [a], \n                [b]\nFROM   [t]"},
    {"AllAndStars",
     [] {
       auto First = std::make_unique<TSelectCore>();
       // On the core SetAll means the keyword ALL, on a result column it means a star. `SELECT ALL
       // ` makes the column indent 11.
       First->SetAll(true);
       First->Columns().Add(Star(QStringLiteral("t")));
       auto Qualified = std::make_unique<TResultColumn>();
       Qualified->SetDatabaseName(QStringLiteral("main"));
       Qualified->SetTableName(QStringLiteral("t"));
       Qualified->SetColumnName(QStringLiteral("a"));
       First->Columns().Add(std::move(Qualified));
       First->SetJoinSource(From(Table(QStringLiteral("t"))));
       return Select(std::move(First));
     },
     "SELECT ALL \n           [t].*, \n           [main].[t].[a]\nFROM   [t]"},
    {"SingleMultiLineColumnIsNotReindented",
     [] { return Select({LongCondition}, QStringLiteral("t")); },
     "SELECT [a] > 1\n  AND [b] > 2\n  AND [name] = 'a_long_enough_text_to_break_the_line'\nFROM   [t]"},
    {"MultiLineColumnAmongOthersIsAligned",
     [] { return Select({QStringLiteral("id"), LongCondition}, QStringLiteral("t")); },
     "SELECT \n       [id], \n       [a] > 1\n         AND [b] > 2\n"
     "         AND [name] = 'a_long_enough_text_to_break_the_line'\nFROM   [t]"},
    {"AliasesAsKeepsUpperCaseOnlyForColumns",
     [] {
       auto First = std::make_unique<TSelectCore>();
       // AS is a flag in the tree, so it is written where it was set and left out elsewhere: [a]
       // has it, [b] does not. The expected text marks it with braces for the column alias but not
       // for the table alias.
       First->Columns().Add(Column(QStringLiteral("a"), QStringLiteral("x"), true));
       First->Columns().Add(Column(QStringLiteral("b"), QStringLiteral("y")));
       First->SetJoinSource(From(Table(QStringLiteral("t"), QStringLiteral("v"), true)));
       return Select(std::move(First));
     },
     "SELECT \n       [a] {AS }[x], \n       [b] [y]\nFROM   [t] AS [v]"},
    {"CommaJoin",
     [] {
       auto First = Core({QStringLiteral("*")}, QStringLiteral("t1"));
       // The comma is an operator text like JOIN, but it is written directly behind the previous
       // table, with the line break after it. The null argument is the absent constraint.
       First->JoinSource()->Joins().Add(
           std::make_unique<TJoinItem>(QStringLiteral(","), Table(QStringLiteral("t2")), nullptr));
       return Select(std::move(First));
     },
     "SELECT *\nFROM   [t1],\n       [t2]"},
    {"LeftJoinUsingAndRightJoin",
     [] {
       auto First = Core({QStringLiteral("*")}, QStringLiteral("t1"));
       auto Using = std::make_unique<TJoinConstraint>();
       // Lower-case `using` and `left outer join` are expected in upper case, so these words are
       // normalised and not copied. The columns id and c exist in both t1 and t2, as SQLite
       // demands of USING.
       Using->SetKind(QStringLiteral("using"));
       Using->Columns() = QStringList{QStringLiteral("id"), QStringLiteral("c")};
       First->JoinSource()->Joins().Add(
           std::make_unique<TJoinItem>(QStringLiteral("left outer join"), Table(QStringLiteral("t2")), std::move(Using)));
       First->JoinSource()->Joins().Add(std::make_unique<TJoinItem>(
           QStringLiteral("RIGHT JOIN"), Table(QStringLiteral("u")), On(QStringLiteral("u . b = t2 . b"))));
       return Select(std::move(First));
     },
     "SELECT *\nFROM   [t1]\n       LEFT OUTER JOIN [t2] USING([id], [c])\n       RIGHT JOIN [u] ON [u].[b] = [t2].[b]"},
    {"GroupByHaving",
     [] {
       auto First = Core({QStringLiteral("a"), QStringLiteral("F:count ( * )")}, QStringLiteral("t"));
       // Two grouping terms take the same indent of 10 as ordering terms, but here a space follows
       // the comma before the line break. A single term stays on the GROUP BY line, as the next
       // case shows.
       First->GroupByTerms().Add(Expr(QStringLiteral("a")));
       First->GroupByTerms().Add(Expr(QStringLiteral("b")));
       First->SetHaving(Expr(QStringLiteral("F:count ( * ) > 1")));
       return Select(std::move(First));
     },
     "SELECT \n       [a], \n       COUNT (*)\nFROM   [t]\nGROUP  BY\n          [a], \n          [b]\n"
     "HAVING COUNT (*) > 1"},
    {"OneGroupTermAndHavingWithoutGroupBy",
     [] {
       auto First = Core({QStringLiteral("a")}, QStringLiteral("t"));
       First->GroupByTerms().Add(Expr(QStringLiteral("a")));
       auto Statement = Select(std::move(First));
       auto Second = Core({QStringLiteral("F:count ( * )")}, QStringLiteral("u"));
       Second->SetHaving(Expr(QStringLiteral("F:count ( * ) > 1")));
       Statement->CompoundSelectCores().Add(
           std::make_unique<TCompoundSelectCore>(QStringLiteral("union all"), std::move(Second)));
       return Statement;
     },
     // HAVING without GROUP BY makes the whole result one group; it is written back, never dropped.
     "SELECT [a]\nFROM   [t]\nGROUP  BY [a]\nUNION ALL\nSELECT COUNT (*)\nFROM   [u]\nHAVING COUNT (*) > 1"},
    {"CompoundParts",
     [] {
       auto Statement = Select({QStringLiteral("a")}, QStringLiteral("t"));
       Statement->CompoundSelectCores().Add(
           std::make_unique<TCompoundSelectCore>(QStringLiteral("INTERSECT"), Core({QStringLiteral("b")}, QStringLiteral("u"))));
       Statement->CompoundSelectCores().Add(
           std::make_unique<TCompoundSelectCore>(QStringLiteral("EXCEPT"), Core({QStringLiteral("1")})));
       // Ordering terms and limit hang on the statement and not on a core, so they follow the last
       // compound part. The 1 is a column position, which suits a compound whose parts name their
       // columns differently.
       Statement->OrderingTerms().Add(Term(QStringLiteral("1")));
       // The comma takes the place of the OFFSET keyword. The numbers are written in the order
       // limit expression, offset expression, here 10 and then 5; in this comma form SQLite reads
       // the first one as the offset.
       SetLimitAndOffset(*Statement, QStringLiteral("limit"), QStringLiteral("10"),
                         QStringLiteral(","), QStringLiteral("5"));
       return Statement;
     },
     "SELECT [a]\nFROM   [t]\nINTERSECT\nSELECT [b]\nFROM   [u]\nEXCEPT\nSELECT 1\nORDER  BY 1\n{limit} 10\n, 5"},
    {"SubQueryInFrom",
     [] {
       // The nested text is shifted by 8, the width of `FROM   (`: its own FROM starts after 8
       // spaces and its columns after 8 + 7 = 15.
       auto Sub = std::make_unique<TSingleSourceSelect>();
       Sub->SetSelectStmt(Select({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("t")));
       Sub->SetSelectAlias(QStringLiteral("s"));
       Sub->SetUseAs(true);
       auto First = Core({QStringLiteral("*")});
       First->SetJoinSource(From(std::move(Sub)));
       return Select(std::move(First));
     },
     "SELECT *\nFROM   (SELECT \n               [a], \n               [b]\n        FROM   [t]) AS [s]"},
    {"ParenthesizedJoins",
     [] {
       auto Inner = From(Table(QStringLiteral("t1")));
       Inner->Joins().Add(std::make_unique<TJoinItem>(QStringLiteral("INNER JOIN"), Table(QStringLiteral("t2")),
                                                      On(QStringLiteral("t1 . id = t2 . id"))));
       // Given a join source instead of a statement, this node writes the joins in parentheses.
       // The inner JOIN is indented by 8, one more than the outer CROSS JOIN, to make up for the
       // opening parenthesis.
       auto Group = std::make_unique<TSingleSourceSelect>();
       Group->SetJoinSource(std::move(Inner));
       auto Outer = From(std::move(Group));
       auto Second = From(Table(QStringLiteral("u")));
       // A second node type with the same parentheses, which are kept even around a single table:
       // ([u]).
       auto Joined = std::make_unique<TSingleSourceJoin>();
       Joined->SetJoinSource(std::move(Second));
       Outer->Joins().Add(std::make_unique<TJoinItem>(QStringLiteral("CROSS JOIN"), std::move(Joined), nullptr));
       auto First = Core({QStringLiteral("*")});
       First->SetJoinSource(std::move(Outer));
       return Select(std::move(First));
     },
     "SELECT *\nFROM   ([t1]\n        INNER JOIN [t2] ON [t1].[id] = [t2].[id])\n       CROSS JOIN ([u])"},
    {"IndexedByAndNotIndexed",
     [] {
       auto Indexed = Table(QStringLiteral("t"));
       Indexed->SetIndexedBy(QStringLiteral("ix"));
       auto First = Core({QStringLiteral("a")});
       First->SetJoinSource(From(std::move(Indexed)));
       // INDEXED BY makes SQLite fail the prepare when it cannot use the named index; the
       // condition on a gives ix, an index on t(a), a use.
       First->SetWhere(Expr(QStringLiteral("a > 0")));
       auto NotIndexed = Table(QStringLiteral("u"));
       // NOT INDEXED is written with a space behind it, so the expected text ends in a blank that
       // must not be trimmed.
       NotIndexed->SetNotIndexed(true);
       auto Second = Core({QStringLiteral("b")});
       Second->SetJoinSource(From(std::move(NotIndexed)));
       auto Statement = Select(std::move(First));
       Statement->CompoundSelectCores().Add(std::make_unique<TCompoundSelectCore>(QStringLiteral("UNION"), std::move(Second)));
       return Statement;
     },
     "SELECT [a]\nFROM   [t] INDEXED BY [ix]\nWHERE  [a] > 0\nUNION\nSELECT [b]\nFROM   [u] NOT INDEXED "},
    {"TableValuedFunction",
     [] {
       auto Function = std::make_unique<TSingleSourceFunction>();
       Function->SetExpr(Expr(QStringLiteral("F:json_each ( '[1,2]' )")));
       // The alias is what lets the column `j . value` resolve. UseAs is not set, so it follows
       // the call without AS.
       Function->SetFunctionAlias(QStringLiteral("j"));
       auto First = Core({QStringLiteral("j . value")});
       First->SetJoinSource(From(std::move(Function)));
       return Select(std::move(First));
     },
     "SELECT [j].[value]\nFROM   JSON_EACH ('[1,2]') [j]"},
    {"Values",
     [] {
       auto First = std::make_unique<TSelectCore>();
       // A core with rows in Values() and no columns is written as VALUES. Later rows are aligned
       // by 7 spaces, the width of `VALUES `, and SQLite wants the rows equally long, here two
       // values each.
       First->Values().Add(Row({QStringLiteral("1"), QStringLiteral("'a'")}));
       First->Values().Add(Row({QStringLiteral("2"), QStringLiteral("NULL")}));
       return Select(std::move(First));
     },
     "VALUES (1, 'a'), \n       (2, NULL)"},
    {"Windows",
     [] {
       // The call refers to its window by name, so w must be defined in the WINDOW clause of the
       // same core. No call uses v; it shows the separator and the alignment of a second
       // definition.
       auto Call = Expr(QStringLiteral("F:sum ( a ) OVER w"));
       auto First = std::make_unique<TSelectCore>();
       auto Result = std::make_unique<TResultColumn>();
       Result->SetExpr(std::move(Call));
       First->Columns().Add(std::move(Result));
       First->SetJoinSource(From(Table(QStringLiteral("t"))));
       auto W = std::make_unique<TWindowDefn>();
       W->SetName(QStringLiteral("w"));
       AddItems(*W, QStringLiteral("( ORDER BY a )"));
       First->WindowDefns().Add(std::move(W));
       auto V = std::make_unique<TWindowDefn>();
       V->SetName(QStringLiteral("v"));
       AddItems(*V, QStringLiteral("( PARTITION BY b )"));
       First->WindowDefns().Add(std::move(V));
       return Select(std::move(First));
     },
     "SELECT SUM ([a]) OVER {w}\nFROM   [t]\nWINDOW {w} AS (ORDER BY [a]), \n       {v} AS (PARTITION BY [b])"},
    {"WithRecursive",
     [] {
       auto Counter = Select({QStringLiteral("1")});
       // The recursive part reads from c, the name this CTE is given further down, and n comes
       // from its column list. Neither a table c nor d is in the setup script, so SQLite can
       // resolve them just through the WITH clause.
       Counter->CompoundSelectCores().Add(std::make_unique<TCompoundSelectCore>(
           QStringLiteral("UNION ALL"), Core({QStringLiteral("n + 1")}, QStringLiteral("c"))));
       // There is no offset, so keyword and expression are set one by one. The limit belongs to
       // Counter and is therefore written inside the parentheses of the CTE.
       Counter->SetLimit(QStringLiteral("LIMIT"));
       Counter->SetLimitExpr(Expr(QStringLiteral("10")));
       auto First = std::make_unique<TCte>();
       auto Name = std::make_unique<TCteTableName>();
       Name->SetTableName(QStringLiteral("c"));
       Name->Columns().append(QStringLiteral("n"));
       First->SetCteTableName(std::move(Name));
       First->SetSelectStmt(std::move(Counter));
       auto Second = std::make_unique<TCte>();
       auto SecondName = std::make_unique<TCteTableName>();
       SecondName->SetTableName(QStringLiteral("d"));
       Second->SetCteTableName(std::move(SecondName));
       Second->SetMaterialized(true);
       Second->SetSelectStmt(Select({QStringLiteral("2")}));
       auto With = std::make_unique<TWithStmt>();
       With->SetRecursive(true);
       With->Ctes().Add(std::move(First));
       With->Ctes().Add(std::move(Second));
       auto Main = Select({QStringLiteral("n")}, QStringLiteral("c"));
       Main->SelectCore()->JoinSource()->Joins().Add(
           std::make_unique<TJoinItem>(QStringLiteral(","), Table(QStringLiteral("d")), nullptr));
       // The main statement becomes a child of the WITH statement, which is why With is returned.
       // Its text starts at the left edge, while CTE names are indented by 2 and their bodies by
       // 4.
       With->SetMainStmt(std::move(Main));
       return With;
     },
     "WITH RECURSIVE\n  [c]([n]) AS(\n    SELECT 1\n    UNION ALL\n    SELECT [n] + 1\n    FROM   [c]\n    {LIMIT} 10\n  ),\n"
     "  [d] AS MATERIALIZED(\n    SELECT 2\n  )\nSELECT [n]\nFROM   [c],\n       [d]"},
};

} // namespace

TEST(SQLTreeSelect, WritesEveryLayoutAcceptedBySQLite) {
  ExpectLayoutsAcceptedBySQLite(SelectCases, SelectSetup);
}

TEST(SQLTreeSelect, KindsAndOwnership) {
  EXPECT_EQ(TSelectStmt().SQLCommand(), scSelect);
  EXPECT_EQ(TWithStmt().SQLCommand(), scWith);
  auto Statement = Select({QStringLiteral("a")}, QStringLiteral("t"));
  // Replacing a child frees the old one (checked by the leak sanitizer) and keeps the new one.
  Statement->SelectCore()->SetWhere(Expr(QStringLiteral("a = 1")));
  Statement->SelectCore()->SetWhere(Expr(QStringLiteral("a = 2")));
  // Text() takes no formatting arguments, so the formatting for the comparisons below is set by
  // this object, which lives until the end of the test.
  TFormatScope Scope(lcUpperCase, true);
  EXPECT_EQ(Statement->SelectCore()->Where()->Text(), QStringLiteral("[a] = 2"));
  // Replacing the core drops what hung on it: the old FROM and WHERE are gone and `SELECT [b]`
  // remains. Pointers into the old core are dangling from here on.
  Statement->SetSelectCore(Core({QStringLiteral("b")}));
  EXPECT_EQ(Statement->Text(), QStringLiteral("SELECT [b]"));
  // Extract removes the item and hands its ownership to the caller: the column stays usable
  // through Taken, and the list is empty afterwards instead of holding a null entry.
  std::unique_ptr<TResultColumn> Taken = Statement->SelectCore()->Columns().Extract(0);
  EXPECT_EQ(Taken->Expr()->Text(), QStringLiteral("[b]"));
  EXPECT_TRUE(Statement->SelectCore()->Columns().IsEmpty());
}

TEST(SQLTreeSelect, KeywordTextsThatCouldCarryMoreSQLAreRefused) {
  struct Case {
    const char *Name;
    std::function<void()> Set;
    const char *Message;
  };
  // The check runs when the text is passed in, so null children are enough to reach it and no
  // statement has to be written. A valid start does not help: `JOIN t3; ...` is refused, as is
  // `LEFT`, a known word but no complete join operator. The message repeats the refused text in
  // full.
  const Case Cases[] = {
      {"JoinOperator",
       [] { TJoinItem(QStringLiteral("JOIN t3; DROP TABLE t; --"), nullptr, nullptr); },
       "Invalid join operator: JOIN t3; DROP TABLE t; --"},
      {"JoinOperatorWithoutJoin", [] { TJoinItem(QStringLiteral("LEFT"), nullptr, nullptr); },
       "Invalid join operator: LEFT"},
      {"CompoundOperator",
       [] { TCompoundSelectCore(QStringLiteral("UNION SELECT 1; --"), nullptr); },
       "Invalid compound operator: UNION SELECT 1; --"},
      {"JoinConstraintKind", [] { TJoinConstraint().SetKind(QStringLiteral("ON 1;")); },
       "Invalid join constraint: ON 1;"},
      {"LimitKeyword", [] { TSelectStmt().SetLimit(QStringLiteral("LIMIT 1;")); }, "Invalid LIMIT keyword: LIMIT 1;"},
      {"OffsetKeyword", [] { TSelectStmt().SetOffset(QStringLiteral("; OFFSET")); },
       "Invalid OFFSET keyword: ; OFFSET"},
  };
  ExpectArgumentRefusals(Cases);
}

TEST(SQLTreeSelect, NamesAndAliasesFromOutsideStayQuoted) {
  ForEachVariant([](const TVariant &Variant) {
    SCOPED_TRACE(Variant.Name);
    auto Sub = std::make_unique<TSingleSourceSelect>();
    Sub->SetSelectStmt(Select({QStringLiteral("a")}, QStringLiteral("t")));
    Sub->SetSelectAlias(QStringLiteral("s) ; DROP TABLE t; --"));
    // The name holds a double quote and a closing bracket, the end marks of two SQL quoting
    // styles, so it would end too early if it were wrapped without care for them.
    auto Indexed = Table(QStringLiteral("t\"]"));
    Indexed->SetIndexedBy(QStringLiteral("ix; DROP TABLE t"));
    auto First = Core({QStringLiteral("*")});
    First->SetJoinSource(From(std::move(Sub)));
    First->JoinSource()->Joins().Add(std::make_unique<TJoinItem>(QStringLiteral(","), std::move(Indexed), nullptr));
    const QString Written = Select(std::move(First))->Text();
    // The error itself proves the quoting: SQLite got as far as looking up a table called `t"]`. A
    // name cut off at one of these marks would give a syntax error or find the existing table t.
    EXPECT_EQ(TPrepareEngine::Instance().PrepareError(QString::fromUtf8(SelectSetup), Written),
              QStringLiteral("no such table: t\"]"));
  });
}
