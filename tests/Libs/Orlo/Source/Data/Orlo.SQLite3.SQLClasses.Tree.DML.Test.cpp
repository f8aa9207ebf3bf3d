/*
 * Builds INSERT, UPDATE and DELETE statement trees by hand and checks the SQL text they write, the
 * state of new nodes and the inputs their setters refuse. Small helpers assemble the recurring
 * parts; each row of the case table pairs a builder with its expected text, and the table goes to
 * the shared layout check together with a setup schema. The expected texts are in upper case with
 * bracketed names. The two tests that expect failures cover bad keywords, refused in the setter,
 * and a malformed SET item, which is noticed when its text is requested.
 */
#include "Orlo.SQLite3.SQLClasses.Tree.h"

#include "Platform.SysUtils.h"
#include "SQLTree.TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SQLTreeTest;

namespace {

// The cases rely on these objects. SQLite accepts a conflict target only if a unique index matches
// it, so ux serves ON CONFLICT (a), px serves (n) WHERE n > 0 and nx serves name COLLATE NOCASE.
// The index ix is there for INDEXED BY, and u is the source table for INSERT ... SELECT and UPDATE
// ... FROM. Dropping an index or changing its condition or collation makes the matching statement
// invalid.
const char *const DmlSetup = "CREATE TABLE t(id, a, b, c, n, name);"
                             "CREATE UNIQUE INDEX ux ON t(a);"
                             "CREATE UNIQUE INDEX px ON t(n) WHERE n > 0;"
                             "CREATE UNIQUE INDEX nx ON t(name COLLATE NOCASE);"
                             "CREATE INDEX ix ON t(b);"
                             "CREATE TABLE u(b);";

std::unique_ptr<TQualifiedTableName> QualifiedTable(const QString &Name, const QString &Alias = QString()) {
  auto Result = std::make_unique<TQualifiedTableName>();
  Result->SetTableName(Name);
  Result->SetAlias(Alias);
  return Result;
}

// Words goes to Expr with its tokens separated by spaces, as in "excluded . b", which is written
// as [excluded].[b]. The column list flag stays off, so the item has the plain form [a] = 1 and
// must keep exactly one column.
std::unique_ptr<TUpdateItem> Assign(const QString &Column, const QString &Words) {
  auto Item = std::make_unique<TUpdateItem>();
  Item->Columns().append(Column);
  Item->Values().Add(Expr(Words));
  return Item;
}

// The flag puts the columns in parentheses, giving ([c], [id]) = (1, 2). The parentheses on the
// right come from Words itself, so callers pass "( 1 , 2 )" as one expression, not as two values.
std::unique_ptr<TUpdateItem> AssignRow(const QStringList &Columns, const QString &Words) {
  auto Item = std::make_unique<TUpdateItem>();
  Item->SetUseColumnList(true);
  Item->Columns() = Columns;
  Item->Values().Add(Expr(Words));
  return Item;
}

// The term "*" sets a flag where other words become an expression. LastAlias applies to the final
// term alone, so Terms {"*", "id"} with alias "r" give RETURNING *, [id] AS [r]. With an alias
// there must be at least one term, because the last one is looked up at Count() - 1.
std::unique_ptr<TReturningClause> Returning(const QStringList &Terms, const QString &LastAlias = QString()) {
  auto Clause = std::make_unique<TReturningClause>();
  for (const QString &Words : Terms) {
    auto Term = std::make_unique<TReturningTerm>();
    if (Words == QLatin1String("*"))
      Term->SetAll(true);
    else
      Term->SetExpr(Expr(Words));
    Clause->ReturningTerms().Add(std::move(Term));
  }
  if (!LastAlias.isEmpty()) {
    TReturningTerm *Last = Clause->ReturningTerms().Items(Clause->ReturningTerms().Count() - 1);
    Last->SetColumnAlias(LastAlias);
    Last->SetUseAs(true);
  }
  return Clause;
}

// Gives a select core a single row of values and no result columns, which is written as VALUES (1,
// 2). The empty table name passed on means there is no FROM part.
std::unique_ptr<TSelectStmt> ValuesOf(const QStringList &Values) {
  auto Row = std::make_unique<TExprList>();
  for (const QString &Words : Values)
    Row->Add(Expr(Words));
  auto Core = std::make_unique<TSelectCore>();
  Core->Values().Add(std::move(Row));
  return SelectWithFrom(std::move(Core), QString());
}

std::unique_ptr<TOrderingTerm> Term(const QString &Words) {
  auto Result = std::make_unique<TOrderingTerm>();
  Result->SetExpr(Expr(Words));
  return Result;
}

std::unique_ptr<TInsertStmt> Insert(const QString &Table, const QStringList &Columns) {
  auto Statement = std::make_unique<TInsertStmt>();
  Statement->SetTableName(Table);
  Statement->Columns() = Columns;
  return Statement;
}

// Rows hold a name for failure output, a builder and the expected text. Trailing spaces before
// line breaks, as in "[a], \n", are part of the layout and must survive editing. Braces surround
// words that appear just as the builder supplied them, such as {LIMIT} in one row and {limit} in
// another.
const TLayoutCase DmlCases[] = {
    {"UpdateReturning",
     [] {
       auto Statement = std::make_unique<TUpdateStmt>();
       Statement->SetQualifiedTableName(QualifiedTable(QStringLiteral("t")));
       Statement->UpdateList().Add(Assign(QStringLiteral("a"), QStringLiteral("1")));
       Statement->UpdateList().Add(Assign(QStringLiteral("b"), QStringLiteral("2")));
       Statement->SetWhereExpression(Expr(QStringLiteral("id = 5")));
       Statement->SetReturningClause(Returning({QStringLiteral("a"), QStringLiteral("b")}));
       return Statement;
     },
     "UPDATE\n  [t]\nSET\n  [a] = 1, \n  [b] = 2\nWHERE\n  [id] = 5\nRETURNING [a], \n[b]"},
    {"InsertDoNothing",
     [] {
       auto Statement = Insert(QStringLiteral("t"), {QStringLiteral("a"), QStringLiteral("b")});
       Statement->SetSelectStmt(ValuesOf({QStringLiteral("1"), QStringLiteral("2")}));
       auto Upsert = std::make_unique<TUpsertClause>();
       auto Target = std::make_unique<TSQLNodeList<TIndexColumn>>();
       // The constructor takes an expression, a column name, a collation and a sort direction. A
       // plain column passes a null expression and leaves the last two empty; the collated target
       // further down fills them and becomes [name] COLLATE [NOCASE] DESC.
       Target->Add(std::make_unique<TIndexColumn>(nullptr, QStringLiteral("a"), QString(), QString()));
       Upsert->SetIndexedColumns(std::move(Target));
       Upsert->SetNothing(true);
       Statement->UpsertClauses().Add(std::move(Upsert));
       return Statement;
     },
     "INSERT INTO [t]\n  (\n  [a], \n  [b])\n  VALUES (1, 2)\nON CONFLICT\n  ([a])\nDO NOTHING"},
    {"Delete",
     [] {
       auto Statement = std::make_unique<TDeleteStmt>();
       Statement->SetQualifiedTableName(QualifiedTable(QStringLiteral("t")));
       Statement->SetWhereExpression(Expr(QStringLiteral("id = 5")));
       return Statement;
     },
     "DELETE FROM\n  [t]\nWHERE\n  [id] = 5"},
    {"DefaultValues",
     [] {
       // Both a column and a VALUES row are set on purpose. The expected text has neither, which
       // shows that the default values flag overrides them.
       auto Statement = Insert(QStringLiteral("t"), {QStringLiteral("a")});
       Statement->SetDefaultValues(true);
       Statement->SetSelectStmt(ValuesOf({QStringLiteral("1")}));
       return Statement;
     },
     "INSERT INTO [t]\n  DEFAULT VALUES"},
    {"SingleColumnOnTheParenthesisLine",
     [] {
       // One column shares the line of its parentheses, ([a]), while two columns in
       // InsertDoNothing are put on a line each.
       auto Statement = Insert(QStringLiteral("t"), {QStringLiteral("a")});
       Statement->SetSelectStmt(ValuesOf({QStringLiteral("1")}));
       return Statement;
     },
     "INSERT INTO [t]\n  ([a])\n  VALUES (1)"},
    {"InsertOrReplaceFromSelect",
     [] {
       auto Statement = Insert(QStringLiteral("t"), {QStringLiteral("b")});
       // The kind is given in lower case and expected in upper case, so it is treated as a keyword
       // and not copied from the input.
       Statement->SetInsertKind(QStringLiteral("insert or replace"));
       Statement->SetDatabaseName(QStringLiteral("main"));
       Statement->SetAlias(QStringLiteral("x"));
       auto Core = std::make_unique<TSelectCore>();
       auto Column = std::make_unique<TResultColumn>();
       Column->SetColumnName(QStringLiteral("b"));
       Core->Columns().Add(std::move(Column));
       Statement->SetSelectStmt(SelectWithFrom(std::move(Core), QStringLiteral("u")));
       return Statement;
     },
     "INSERT OR REPLACE INTO [main].[t] AS [x]\n  ([b])\n  SELECT [b]\nFROM   [u]"},
    {"ReplaceWithUpsertsAndReturning",
     [] {
       auto Statement = Insert(QStringLiteral("t"), {QStringLiteral("a"), QStringLiteral("n")});
       Statement->SetInsertKind(QStringLiteral("REPLACE"));
       Statement->SetSelectStmt(ValuesOf({QStringLiteral("1"), QStringLiteral("2")}));
       auto Update = std::make_unique<TUpsertClause>();
       auto Target = std::make_unique<TSQLNodeList<TIndexColumn>>();
       Target->Add(std::make_unique<TIndexColumn>(nullptr, QStringLiteral("n"), QString(), QString()));
       Update->SetIndexedColumns(std::move(Target));
       // An upsert can hold two conditions. This one belongs to the conflict target, comes before
       // DO and lets SQLite match the partial index px; the one set by SetUpdateWhereExpr follows
       // the SET list and limits which rows are updated.
       Update->SetConflictWhereExpr(Expr(QStringLiteral("n > 0")));
       auto Items = std::make_unique<TSQLNodeList<TUpdateItem>>();
       Items->Add(Assign(QStringLiteral("b"), QStringLiteral("excluded . b")));
       Items->Add(AssignRow({QStringLiteral("c"), QStringLiteral("id")}, QStringLiteral("( 1 , 2 )")));
       Update->SetUpdateList(std::move(Items));
       Update->SetUpdateWhereExpr(Expr(QStringLiteral("b < 10")));
       Statement->UpsertClauses().Add(std::move(Update));
       auto Collated = std::make_unique<TUpsertClause>();
       auto CollatedTarget = std::make_unique<TSQLNodeList<TIndexColumn>>();
       CollatedTarget->Add(
           std::make_unique<TIndexColumn>(nullptr, QStringLiteral("name"), QStringLiteral("NOCASE"), QStringLiteral("DESC")));
       Collated->SetIndexedColumns(std::move(CollatedTarget));
       Collated->SetNothing(true);
       Statement->UpsertClauses().Add(std::move(Collated));
       // SQLite lets just the last ON CONFLICT clause omit its target, so this clause has to be
       // added after the other two. Its column list stays null, and no parentheses are written.
       auto Last = std::make_unique<TUpsertClause>();
       Last->SetNothing(true);
       Statement->UpsertClauses().Add(std::move(Last));
       Statement->SetReturningClause(Returning({QStringLiteral("*"), QStringLiteral("id")}, QStringLiteral("r")));
       return Statement;
     },
     "REPLACE INTO [t]\n  (\n  [a], \n  [n])\n  VALUES (1, 2)\nON CONFLICT\n  ([n])\nWHERE \n  [n] > 0\nDO\n"
     "UPDATE SET\n  [b] = [excluded].[b], \n  ([c], [id]) = (1, 2)\nWHERE\n  [b] < 10\n"
     "ON CONFLICT\n  ([name] COLLATE [NOCASE] DESC)\nDO NOTHING\nON CONFLICT\nDO NOTHING\nRETURNING *, \n[id] AS [r]"},
    {"UpdateOrIgnoreFromAlias",
     [] {
       auto Statement = std::make_unique<TUpdateStmt>();
       Statement->SetUpdateKind(QStringLiteral("Update Or Ignore"));
       auto Table = QualifiedTable(QStringLiteral("t"), QStringLiteral("x"));
       Table->SetDatabaseName(QStringLiteral("main"));
       Statement->SetQualifiedTableName(std::move(Table));
       Statement->UpdateList().Add(AssignRow({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("( 1 , 2 )")));
       Statement->SetJoinSource(FromTable(QStringLiteral("u")));
       Statement->SetWhereExpression(Expr(QStringLiteral("x . id = u . b")));
       Statement->SetReturningClause(Returning({QStringLiteral("a")}, QStringLiteral("r")));
       return Statement;
     },
     "UPDATE OR IGNORE\n  [main].[t] AS [x]\nSET\n  ([a], [b]) = (1, 2)\nFROM\n  [u]\nWHERE\n  [x].[id] = [u].[b]\n"
     "RETURNING [a] AS [r]"},
    {"UpdateOrderAndLimitOnTheirOwnLines",
     [] {
       auto Statement = std::make_unique<TUpdateStmt>();
       auto Table = QualifiedTable(QStringLiteral("t"));
       Table->SetNotIndexed(true);
       Statement->SetQualifiedTableName(std::move(Table));
       Statement->UpdateList().Add(Assign(QStringLiteral("c"), QStringLiteral("1")));
       // Two ordering terms move below ORDER BY, one per line, whereas the single term in the
       // DELETE case stays beside it. UPDATE also puts OFFSET on a line of its own, which DELETE
       // does not. SQLite knows ORDER BY and LIMIT on these statements only when built with
       // SQLITE_ENABLE_UPDATE_DELETE_LIMIT.
       Statement->OrderingTerms().Add(Term(QStringLiteral("a")));
       Statement->OrderingTerms().Add(Term(QStringLiteral("b")));
       SetLimitAndOffset(*Statement, QStringLiteral("LIMIT"), QStringLiteral("10"),
                         QStringLiteral("OFFSET"), QStringLiteral("5"));
       return Statement;
     },
     "UPDATE\n  [t] NOT INDEXED \nSET\n  [c] = 1\nORDER BY\n  [a], \n  [b]\n{LIMIT} 10\n{OFFSET} 5"},
    {"DeleteKeepsTheOffsetOnTheLimitLine",
     [] {
       auto Statement = std::make_unique<TDeleteStmt>();
       auto Table = QualifiedTable(QStringLiteral("t"));
       // SQLite rejects INDEXED BY when the named index cannot be used for the query. The
       // condition on b keeps ix usable, so the two belong together.
       Table->SetIndexedBy(QStringLiteral("ix"));
       Statement->SetQualifiedTableName(std::move(Table));
       Statement->SetWhereExpression(Expr(QStringLiteral("b > 0")));
       Statement->OrderingTerms().Add(Term(QStringLiteral("b")));
       SetLimitAndOffset(*Statement, QStringLiteral("limit"), QStringLiteral("10"),
                         QStringLiteral("offset"), QStringLiteral("5"));
       return Statement;
     },
     "DELETE FROM\n  [t] INDEXED BY [ix]\nWHERE\n  [b] > 0\nORDER BY [b]\n{limit} 10 {offset} 5"},
    {"DeleteReturningWithAlias",
     [] {
       auto Statement = std::make_unique<TDeleteStmt>();
       Statement->SetQualifiedTableName(QualifiedTable(QStringLiteral("t"), QStringLiteral("d")));
       Statement->SetReturningClause(Returning({QStringLiteral("id")}));
       return Statement;
     },
     "DELETE FROM\n  [t] AS [d]\nRETURNING [id]"},
};

} // namespace

TEST(SQLTreeDataChange, WritesEveryLayoutAcceptedBySQLite) {
  ExpectLayoutsAcceptedBySQLite(DmlCases, DmlSetup);
}

TEST(SQLTreeDataChange, KindsAndDefaults) {
  const TInsertStmt Insert;
  EXPECT_EQ(Insert.SQLCommand(), scInsert);
  EXPECT_EQ(Insert.InsertKind(), QStringLiteral("INSERT"));
  const TUpdateStmt Update;
  EXPECT_EQ(Update.SQLCommand(), scUpdate);
  EXPECT_EQ(Update.UpdateKind(), QStringLiteral("UPDATE"));
  EXPECT_EQ(TDeleteStmt().SQLCommand(), scDelete);
  // The lists start as null, not empty: a missing target has to be told apart from a given one
  // when ON CONFLICT is written.
  const TUpsertClause Upsert;
  EXPECT_EQ(Upsert.IndexedColumns(), nullptr);
  EXPECT_EQ(Upsert.UpdateList(), nullptr);
  EXPECT_FALSE(Upsert.Nothing());
}

// Refusal happens in the setter, before any text is written, and the message repeats the rejected
// input in full. Each row works on a fresh temporary, so no state passes between rows. REPLACE is
// refused for UPDATE although INSERT accepts it, and "LIMIT -1;" is refused although the bare word
// is valid.
TEST(SQLTreeDataChange, RefusesKindsThatCouldCarryMoreSQL) {
  struct Case {
    const char *Name;
    std::function<void()> Set;
    const char *Message;
  };
  const Case Cases[] = {
      {"InsertKind", [] { TInsertStmt().SetInsertKind(QStringLiteral("INSERT INTO t VALUES (1); INSERT")); },
       "Invalid INSERT kind: INSERT INTO t VALUES (1); INSERT"},
      {"EmptyInsertKind", [] { TInsertStmt().SetInsertKind(QString()); }, "Invalid INSERT kind: "},
      {"UnknownResolution", [] { TInsertStmt().SetInsertKind(QStringLiteral("INSERT OR DELETE")); },
       "Invalid INSERT kind: INSERT OR DELETE"},
      {"UpdateKind", [] { TUpdateStmt().SetUpdateKind(QStringLiteral("REPLACE")); }, "Invalid UPDATE kind: REPLACE"},
      {"UpdateLimit", [] { TUpdateStmt().SetLimit(QStringLiteral("LIMIT -1;")); }, "Invalid LIMIT keyword: LIMIT -1;"},
      {"DeleteOffset", [] { TDeleteStmt().SetOffset(QStringLiteral("OFFSET 1")); }, "Invalid OFFSET keyword: OFFSET 1"},
  };
  ExpectArgumentRefusals(Cases);
}

TEST(SQLTreeDataChange, PlainSetItemNeedsExactlyOneColumn) {
  auto Item = Assign(QStringLiteral("a"), QStringLiteral("1"));
  // A second column without the column list flag breaks the plain form. Adding it succeeds; the
  // assertion comes from Text().
  Item->Columns().append(QStringLiteral("b"));
  try {
    (void)Item->Text();
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Assertion failure")));
  }
  // The same item becomes valid once the flag is set, so the failed call did not damage it. Two
  // columns against the single value 1 are written without complaint: the writer does not compare
  // their numbers.
  Item->SetUseColumnList(true);
  TFormatScope Scope(lcUpperCase, true);
  EXPECT_EQ(Item->Text(), QStringLiteral("([a], [b]) = 1"));
}
