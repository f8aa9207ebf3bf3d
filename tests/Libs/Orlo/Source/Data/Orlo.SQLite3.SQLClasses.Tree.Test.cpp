/*
 * Builds expression, index-column, ordering-term and RAISE trees by hand, writes them as SQL text
 * and compares that text with templates, usually once for each keyword case and quote pair. The
 * expression layouts are also handed to a real SQLite prepare, so a layout must both match and
 * compile. Reading text changes a tree, because nested expressions are merged into one flat item
 * list, and several tests count items before and after a read to pin this down. SetText needs a
 * parser, which the tests install for a scope as FakeParser or take away with nullptr. Refused
 * input must raise and leave the old value in place.
 */
#include "Orlo.SQLite3.SQLClasses.Tree.h"

#include "Orlo.Data.Utils.h"
#include "Platform.SysUtils.h"
#include "SQLTree.TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace SQLTreeTest;

namespace {

// Prepared ahead of the written SELECT so that its column names resolve. A new case with another
// column name needs that column here, or SQLite reports an unknown column in the bracket variants.
const char *const ExprSetup = "CREATE TABLE t(a, b, c, x, id, name, long_column_name_one, long_column_name_two, "
                              "long_column_name_three);";

// Wraps one expression as the single result column and takes ownership of it. A null expression is
// allowed, and the star case relies on that by setting All on the column afterwards. An empty
// table name is the default, used for a SELECT without FROM.
std::unique_ptr<TSelectStmt> SelectOf(std::unique_ptr<TExpr> Column, const QString &Table = QString()) {
  auto Core = std::make_unique<TSelectCore>();
  auto Result = std::make_unique<TResultColumn>();
  Result->SetExpr(std::move(Column));
  Core->Columns().Add(std::move(Result));
  return SelectWithFrom(std::move(Core), Table);
}

// Stands in for the SQL parser: knows a few texts and builds their trees; anything else is a syntax error.
bool FakeParser(const QString &SQL, TSQLStmtList &Statements, QString &ErrorMessage) {
  // Cleared before the text is looked at, so the syntax-error path also returns an empty list.
  Statements.Clear();
  // The match is exact, blanks included. SetText puts "SELECT " in front of its argument, so
  // SetText("a + b") arrives here as this text.
  if (SQL == QLatin1String("SELECT a + b")) {
    Statements.Add(SelectOf(Expr(QStringLiteral("a + b"))));
    return true;
  }
  // The F: prefix makes the word a function token, which is written in the keyword case and
  // without quotes, unlike the column name beside it.
  if (SQL == QLatin1String("SELECT upper ( name )")) {
    Statements.Add(SelectOf(Expr(QStringLiteral("F:upper ( name )"))));
    return true;
  }
  // This parses without error but has two result columns, so SetText has to notice by itself that
  // it is not one expression.
  if (SQL == QLatin1String("SELECT a, b")) {
    auto Select = SelectOf(Expr(QStringLiteral("a")));
    auto Second = std::make_unique<TResultColumn>();
    Second->SetExpr(Expr(QStringLiteral("b")));
    Select->SelectCore()->Columns().Add(std::move(Second));
    Statements.Add(std::move(Select));
    return true;
  }
  // A valid SELECT whose single column is followed by clauses. They would be lost silently if
  // SetText looked at the column alone.
  if (SQL == QLatin1String("SELECT a FROM t WHERE 1")) {
    auto Select = SelectOf(Expr(QStringLiteral("a")), QStringLiteral("t"));
    Select->SelectCore()->SetWhere(Expr(QStringLiteral("1")));
    Statements.Add(std::move(Select));
    return true;
  }
  if (SQL == QLatin1String("SELECT a AS x")) {
    auto Select = SelectOf(Expr(QStringLiteral("a")));
    Select->SelectCore()->Columns().Items(0)->SetColumnAlias(QStringLiteral("x"));
    Select->SelectCore()->Columns().Items(0)->SetUseAs(true);
    Statements.Add(std::move(Select));
    return true;
  }
  // A star column has the All flag and no expression, so there is nothing that SetText could take
  // over.
  if (SQL == QLatin1String("SELECT *")) {
    auto Select = SelectOf(nullptr);
    Select->SelectCore()->Columns().Items(0)->SetAll(true);
    Statements.Add(std::move(Select));
    return true;
  }
  // Success with two statements and no error message. This is why the TwoStatements case below
  // expects "Parsing unsuccessful: " with nothing after it.
  if (SQL == QLatin1String("SELECT 1; SELECT 2")) {
    Statements.Add(SelectOf(Expr(QStringLiteral("1"))));
    Statements.Add(SelectOf(Expr(QStringLiteral("2"))));
    return true;
  }
  // SetText appends this text unchanged to its own prefix, and the SyntaxError case compares the
  // whole string, spacing and line breaks included.
  ErrorMessage = QStringLiteral("    1  ") + SQL + QStringLiteral("\r\n*****  ^ ident expected\r\n");
  return false;
}

// x = 0 OR x = 1 OR ... built the way the parser nests operator chains: each OR holds the rest as one item.
std::unique_ptr<TExpr> NestedOrChain(int Terms) {
  // Built from the last term back to the first, so that each new term can take the finished rest
  // as its last item. For Terms = 3 the steps are "x = 2", then "x = 1 OR" holding it, then "x = 0
  // OR" holding that. Zero terms give null.
  std::unique_ptr<TExpr> Rest;
  for (int Index = Terms - 1; Index >= 0; --Index) {
    auto Term = std::make_unique<TExpr>();
    Term->Add(stIdentifier, QStringLiteral("x"));
    Term->Add(stOperator, QStringLiteral("="));
    Term->Add(stIntegerLiteral, QString::number(Index));
    // Rest is null only on the first pass, which builds the last term, so the chain does not end
    // in a dangling OR.
    if (Rest != nullptr) {
      Term->Add(stKeyword, QStringLiteral("OR"));
      Term->Items().Add(std::move(Rest));
    }
    Rest = std::move(Term);
  }
  return Rest;
}

} // namespace

TEST(SQLTreeExpression, WritesEveryLayoutAcceptedBySQLite) {
  // Build is a factory and not a finished tree because Text() flattens the tree it reads. Each
  // variant thus starts from an unread one. Layout is a template in upper case and brackets that
  // is converted for the variant, and text in braces, such as {DESC}, stays as stored.
  struct Case {
    const char *Name;
    std::function<std::unique_ptr<TExpr>()> Build;
    const char *Layout;
  };
  // The AND and OR cases differ in length: the short line stays whole, while the long names force
  // a break before both operators. In the BETWEEN case the AND of "1 AND 5" belongs to the range,
  // so no break may come before it, though the later ANDs do break.
  const Case Cases[] = {
      {"Comparison", [] { return Expr(QStringLiteral("a = 1")); }, "[a] = 1"},
      {"FunctionCallSpacing", [] { return Expr(QStringLiteral("F:max ( a , b )")); }, "MAX ([a], [b])"},
      {"QualifiedColumn", [] { return Expr(QStringLiteral("t . a")); }, "[t].[a]"},
      {"Keywords", [] { return Expr(QStringLiteral("a IS NOT NULL")); }, "[a] IS NOT NULL"},
      {"ShortAndOrStaysOnOneLine", [] { return Expr(QStringLiteral("a > 1 AND b < 2 OR c = 3")); },
       "[a] > 1 AND [b] < 2 OR [c] = 3"},
      {"LongLineBreaksBeforeAndAndOr",
       [] {
         return Expr(QStringLiteral(
             "long_column_name_one > 1 AND long_column_name_two < 2 OR long_column_name_three = 3"));
       },
       "[long_column_name_one] > 1\n  AND [long_column_name_two] < 2\n  OR [long_column_name_three] = 3"},
      {"BetweenRangeStaysTogether",
       [] { return Expr(QStringLiteral("x BETWEEN 1 AND 5 AND long_column_name_one = 2 AND name = 'abcdef'")); },
       "[x] BETWEEN 1 AND 5\n  AND [long_column_name_one] = 2\n  AND [name] = 'abcdef'"},
      {"Literals", [] { return Expr(QStringLiteral("'it''s' || x'0A' || :p || 2.5 || ?1")); },
       "'it''s' || x'0A' || :p || 2.5 || ?1"},
      {"Collation", [] { return Expr(QStringLiteral("name COLLATE C:nocase")); }, "[name] COLLATE [nocase]"},
      {"Cast", [] { return Expr(QStringLiteral("CAST ( a AS I:TEXT )")); }, "CAST ([a] AS [TEXT])"},
      {"CaseExpression", [] { return Expr(QStringLiteral("CASE WHEN a THEN 1 ELSE 2 END")); },
       "CASE WHEN [a] THEN 1 ELSE 2 END"},
      {"JsonOperator", [] { return Expr(QStringLiteral("a ->> '$.x'")); }, "[a] ->> '$.x'"},
      {"NestedExpressionsWriteLikeFlatOnes",
       [] {
         // Three levels, each holding the next as its last item. The writer adds no parentheses
         // for nesting, so the result is the same as for a flat list and SQL precedence decides
         // the grouping. Parentheses that matter must be tokens in the tree.
         auto Inner = Expr(QStringLiteral("c = 3"));
         auto Middle = Expr(QStringLiteral("b = 2 OR"));
         Middle->Items().Add(std::move(Inner));
         auto Outer = Expr(QStringLiteral("a = 1 AND"));
         Outer->Items().Add(std::move(Middle));
         return Outer;
       },
       "[a] = 1 AND [b] = 2 OR [c] = 3"},
      {"WindowFunction",
       [] {
         auto Window = std::make_unique<TWindowDefn>();
         // The opening parenthesis, the comma and the closing parenthesis are ordinary tokens of
         // the window definition. The writer does not supply them, so leaving one out here would
         // give broken SQL.
         AddItems(*Window, QStringLiteral("( PARTITION BY a ORDER BY"));
         auto First = std::make_unique<TOrderingTerm>();
         First->SetExpr(Expr(QStringLiteral("b")));
         // The direction is written as it was stored, whatever the keyword case, while the
         // lower-case "nulls last" below is written in the keyword case of the variant.
         First->SetOrderDir(QStringLiteral("DESC"));
         First->SetNulls(QStringLiteral("nulls last"));
         Window->Items().Add(std::move(First));
         Window->Add(stComma, QStringLiteral(","));
         auto Second = std::make_unique<TOrderingTerm>();
         Second->SetExpr(Expr(QStringLiteral("c")));
         Window->Items().Add(std::move(Second));
         Window->Add(stCloseParen, QStringLiteral(")"));
         auto Call = Expr(QStringLiteral("F:count ( * ) OVER"));
         Call->Items().Add(std::move(Window));
         return Call;
       },
       "COUNT (*) OVER (PARTITION BY [a] ORDER BY [b] {DESC} NULLS LAST, [c])"},
      {"SubQuery",
       [] {
         // The parentheses around the subquery belong to the outer expression. The SELECT between
         // them keeps its own layout, with a line break before FROM.
         auto In = Expr(QStringLiteral("a IN ("));
         In->Items().Add(SelectOf(Expr(QStringLiteral("b")), QStringLiteral("t")));
         In->Add(stCloseParen, QStringLiteral(")"));
         return In;
       },
       "[a] IN (SELECT [b]\nFROM   [t])"},
  };
  // The prepare checks below depend on the loaded SQLite library, so the test stops here without
  // it.
  ASSERT_TRUE(TPrepareEngine::Instance().Loaded());
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    ForEachVariant([&](const TVariant &Variant) {
      SCOPED_TRACE(Variant.Name);
      const QString Written = C.Build()->Text();
      EXPECT_EQ(Str(Written), Str(Layout(QString::fromUtf8(C.Layout), Variant.Case, Variant.Brackets)));
      // The statement is prepared and not run, so parameters such as :p and ?1 need no values. An
      // empty string means that SQLite accepted the text.
      EXPECT_EQ(Str(TPrepareEngine::Instance().PrepareError(
                    QString::fromUtf8(ExprSetup), QStringLiteral("SELECT ") + Written + QStringLiteral(" FROM t"))),
                "");
    });
  }
}

TEST(SQLTreeExpression, ReadingFlattensNestedExpressions) {
  auto Inner = Expr(QStringLiteral("c = 3"));
  auto Outer = Expr(QStringLiteral("( b = 2 OR"));
  Outer->Items().Add(std::move(Inner));
  Outer->Add(stCloseParen, QStringLiteral(")"));
  // Five tokens "( b = 2 OR", one nested expression and the closing parenthesis make 7 items.
  EXPECT_EQ(Outer->Items().Count(), 7);
  const QString First = Outer->Text();
  // Text() replaced the nested expression by its three tokens: 5 + 3 + 1 = 9. Reading therefore
  // changes Items(), and an index or pointer taken before a read may no longer fit after it.
  EXPECT_EQ(Outer->Items().Count(), 9);
  EXPECT_EQ(Outer->Text(), First);
  for (const auto &Item : Outer->Items())
    EXPECT_EQ(dynamic_cast<TExpr *>(Item.get()), nullptr);
}

TEST(SQLTreeExpression, HundredThousandTermOrChainWritesCopiesAndFreesWithoutRecursion) {
  constexpr int Terms = 100000;
  // A fixed format lets the expected lines be written out in full instead of going through Layout.
  TFormatScope Scope(lcUpperCase, true);
  {
    // Freed unread: the nested form must come apart without recursion too.
    std::unique_ptr<TExpr> Unread = NestedOrChain(Terms);
    // The copy of a nested chain comes out flat: 100000 terms of three tokens and 99999 ORs
    // between them are 4 * 100000 - 1 items.
    std::unique_ptr<TExpr> Copy = Unread->Clone();
    EXPECT_EQ(Copy->Items().Count(), Terms * 4 - 1);
  }
  std::unique_ptr<TExpr> Chain = NestedOrChain(Terms);
  auto Select = SelectOf(Expr(QStringLiteral("a")), QStringLiteral("t"));
  Select->SelectCore()->SetWhere(std::move(Chain));
  const QString Text = Select->Text();
  const QStringList Lines = Text.split(QStringLiteral("\r\n"));
  // One line each for SELECT and FROM, and one for each term. The first term shares its line with
  // WHERE.
  ASSERT_EQ(Lines.size(), Terms + 2);
  EXPECT_EQ(Lines[0], QStringLiteral("SELECT [a]"));
  EXPECT_EQ(Lines[2], QStringLiteral("WHERE  [x] = 0"));
  // Nine blanks: seven for the width of "WHERE  " and two for the indent of a continued AND or OR.
  EXPECT_EQ(Lines[3], QStringLiteral("         OR [x] = 1"));
  EXPECT_EQ(Lines.back(), QStringLiteral("         OR [x] = 99999"));
  // Writing the whole statement flattened the WHERE expression inside it as well, not merely a
  // temporary copy.
  EXPECT_EQ(Select->SelectCore()->Where()->Items().Count(), Terms * 4 - 1);
}

TEST(SQLTreeExpression, SetTextTakesOneParsedExpressionAndKeepsTheOldOneOnFailure) {
  TParserScope Parser(&FakeParser);
  TFormatScope Scope(lcUpperCase, true);
  TExpr Expression;
  Expression.SetText(QStringLiteral("a + b"));
  EXPECT_EQ(Expression.Items().Count(), 3);
  EXPECT_EQ(Expression.Text(), QStringLiteral("[a] + [b]"));

  struct Case {
    const char *Name;
    const char *Text;
    const char *Message;
  };
  // The first four texts parse, but the result is more or other than one plain expression, so
  // SetText raises its own message. The last two take the "Parsing unsuccessful" path, where the
  // parser's message is appended.
  const Case Cases[] = {
      {"TwoColumns", "a, b", "Could not parse expression"},
      {"TrailingClauses", "a FROM t WHERE 1", "Could not parse expression"},
      {"Alias", "a AS x", "Could not parse expression"},
      {"Star", "*", "Could not parse expression"},
      {"TwoStatements", "1; SELECT 2", "Parsing unsuccessful: "},
      {"SyntaxError", "a +", "Parsing unsuccessful:     1  SELECT a +\r\n*****  ^ ident expected\r\n"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      Expression.SetText(QString::fromUtf8(C.Text));
      ADD_FAILURE() << "no exception";
    } catch (const EArgumentException &) {
      // This handler has to stand before the one for Exception, which would otherwise catch the
      // derived class too and hide the difference.
      ADD_FAILURE() << "wrong exception class";
    } catch (const Exception &E) {
      EXPECT_EQ(E.Message(), QString::fromUtf8(C.Message));
      EXPECT_EQ(E.ClassName(), QStringLiteral("Exception"));
    }
    // The same Expression is used for all the cases, so a failure that changed it would show up
    // here at once.
    EXPECT_EQ(Expression.Text(), QStringLiteral("[a] + [b]"));
  }
  // Empty text clears the expression and is not an error. FakeParser would reject a bare "SELECT
  // ", so this must be handled without a successful parse.
  Expression.SetText(QString());
  EXPECT_TRUE(Expression.Items().IsEmpty());
}

TEST(SQLTreeExpression, SetTextWithoutParserKeepsTheOldItems) {
  TParserScope Parser(nullptr);
  auto Expression = Expr(QStringLiteral("a = 1"));
  try {
    Expression->SetText(QStringLiteral("b = 2"));
    ADD_FAILURE() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Could not parse expression: no SQL parser is installed"));
  }
  EXPECT_EQ(Expression->Items().Count(), 3);
  // No format is set in this test, so the expected name is quoted by the same builder that the
  // item uses instead of being spelled out.
  EXPECT_EQ(Expression->Items().Items(0)->Text(), TSQLBuilder::GetAsIdentifier(QStringLiteral("a")));
}

TEST(SQLTreeExpression, TokenValuesThatCouldEndTheStatementAreRefused) {
  struct Case {
    const char *Name;
    TSQLToken Kind;
    const char *Value;
    bool Accepted;
  };
  // What is accepted depends on the token kind. A semicolon is fine within a complete string
  // literal such as 'a;b', but not after a quote that closes early. An identifier may hold any
  // text because it is quoted when written, while the other kinds are written without added
  // quotes.
  const Case Cases[] = {
      {"Keyword", stKeyword, "NOT", true},
      {"KeywordWithStatement", stKeyword, "NULL; DROP TABLE t", false},
      {"Operator", stOperator, "<>", true},
      {"OperatorWithComment", stOperator, "-- x", false},
      {"StringLiteral", stStringLiteral, "'a;b'", true},
      {"UnterminatedString", stStringLiteral, "'a');DROP TABLE t;--", false},
      {"BlobLiteral", stBlobLiteral, "x'0aFF'", true},
      {"BlobWithQuote", stBlobLiteral, "x'0A'' '", false},
      {"Integer", stIntegerLiteral, "0x1F", true},
      {"IntegerWithParen", stIntegerLiteral, "1)", false},
      {"Function", stFunction, "json_extract", true},
      {"FunctionWithParen", stFunction, "f()", false},
      {"Parameter", stBindParam, ":name", true},
      {"ParameterWithBlank", stBindParam, ": x", false},
      {"CloseParen", stCloseParen, ")", true},
      {"CloseParenWithMore", stCloseParen, "); x", false},
      {"IdentifierAnyText", stIdentifier, "a]; DROP TABLE t; --", true},
      {"UnknownWithSemicolon", stUnknown, "; VACUUM", false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Value = QString::fromUtf8(C.Value);
    if (C.Accepted) {
      EXPECT_NO_THROW(TSQLItem(C.Kind, Value));
      continue;
    }
    try {
      TSQLItem Item(C.Kind, Value);
      ADD_FAILURE() << "accepted";
    } catch (const EArgumentException &E) {
      // The message repeats the refused value in full.
      EXPECT_EQ(E.Message(), QStringLiteral("Invalid expression token: ") + Value);
    }
  }
  TSQLItem Item(stKeyword, QStringLiteral("NULL"));
  EXPECT_THROW(Item.SetValue(QStringLiteral("NULL; DELETE FROM t")), EArgumentException);
  // Changing the kind checks the value already held: NULL is a valid keyword but not a string
  // literal. Kind and value must fit each other after either setter, and a refused call leaves
  // both as they were.
  EXPECT_THROW(Item.SetSQLToken(stStringLiteral), EArgumentException);
  EXPECT_EQ(Item.Value(), QStringLiteral("NULL"));
  EXPECT_EQ(Item.SQLToken(), stKeyword);
}

TEST(SQLTreeExpression, QuotedIdentifierTokensCannotBreakOutOfTheirQuotes) {
  ForEachVariant([](const TVariant &Variant) {
    SCOPED_TRACE(Variant.Name);
    auto Expression = std::make_unique<TExpr>();
    // The name holds the closing character of both quote pairs. SQLite has no escape for ] within
    // brackets, whereas a doubled quote works within double quotes. The SELECT has no FROM, and
    // SQLite reads a double-quoted name that matches no column as a string, so the statement
    // compiles if the whole name stays quoted.
    Expression->Add(stIdentifier, QStringLiteral("a]\"; DROP TABLE t; --"));
    EXPECT_EQ(TPrepareEngine::Instance().PrepareError(QStringLiteral("CREATE TABLE t(x);"),
                                                      QStringLiteral("SELECT ") + Expression->Text()),
              QString());
  });
}

TEST(SQLTreeRaise, WritesKindAndMessage) {
  struct Case {
    const char *Name;
    const char *Kind;
    const char *Message;
    const char *Layout;
  };
  // IGNORE takes no message in SQL, so a stored one is left out, and the check for IGNORE
  // disregards case. The kind follows the keyword case, so "Fail" becomes FAIL or fail. A message
  // is stored with its own quotes.
  const Case Cases[] = {
      {"Ignore", "IGNORE", "", "RAISE(IGNORE)"},
      {"IgnoreLowerCaseHasNoMessage", "ignore", "'unused'", "RAISE(IGNORE)"},
      {"Abort", "ABORT", "'bad value'", "RAISE(ABORT, 'bad value')"},
      {"Fail", "Fail", "'x'", "RAISE(FAIL, 'x')"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    ForEachVariant([&](const TVariant &Variant) {
      TRaise Raise;
      Raise.SetRaiseKind(QString::fromUtf8(C.Kind));
      Raise.SetErrorMessage(QString::fromUtf8(C.Message));
      EXPECT_EQ(Raise.Text(), Layout(QString::fromUtf8(C.Layout), Variant.Case, Variant.Brackets));
    });
  }
  TRaise Raise;
  EXPECT_THROW(Raise.SetRaiseKind(QStringLiteral("ABORT, 'x'); DROP TABLE t; --")), EArgumentException);
  try {
    // The message has to be one complete string literal. Here the quote closes after x and more
    // text follows, so it is refused and the message stays empty.
    Raise.SetErrorMessage(QStringLiteral("'x'); DROP TABLE t; --"));
    ADD_FAILURE() << "accepted";
  } catch (const EArgumentException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Invalid RAISE message: 'x'); DROP TABLE t; --"));
  }
  EXPECT_TRUE(Raise.ErrorMessage().isEmpty());
}

TEST(SQLTreeStatementList, WritesEachStatementWithSemicolonAndLineBreak) {
  TFormatScope Scope(lcUpperCase, true);
  TSQLStmtList List;
  EXPECT_EQ(List.Text(), QString());
  int Changes = 0;
  // Registered after the empty read and before the first Add, so the count of 3 below is made up
  // of two additions and one extraction.
  List.SetOnChanged([&Changes] { ++Changes; });
  List.Add(SelectOf(Expr(QStringLiteral("a"))));
  List.Add(SelectOf(Expr(QStringLiteral("b"))));
  EXPECT_EQ(List.Text(), QStringLiteral("SELECT [a];\r\nSELECT [b];\r\n"));
  // Extract passes ownership to the caller and the list closes up, which leaves one statement at
  // index 0 and makes index 1 out of range.
  std::unique_ptr<TSQLStmt> Taken = List.Extract(0);
  EXPECT_EQ(Taken->SQLCommand(), scSelect);
  EXPECT_EQ(Changes, 3);
  EXPECT_THROW(List.Items(1), EListError);
}

TEST(SQLTreeIndexColumn, WritesColumnsAndCopiesExpressions) {
  struct Case {
    const char *Name;
    const char *ExprWords;
    const char *Column;
    const char *Collation;
    const char *OrderDir;
    const char *Layout;
  };
  // A column is given either by name or by expression. The collation is quoted like a name, and
  // "desc" is written in the keyword case, unlike the direction of an ordering term.
  const Case Cases[] = {
      {"PlainName", "", "a", "", "", "[a]"},
      {"CollationAndDirection", "", "a", "NOCASE", "desc", "[a] COLLATE [NOCASE] DESC"},
      {"Expression", "F:lower ( b )", "", "", "ASC", "LOWER ([b]) ASC"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    ForEachVariant([&](const TVariant &Variant) {
      const QString Words = QString::fromUtf8(C.ExprWords);
      // Empty words stand for a column without an expression and must become null, not an empty
      // expression.
      TIndexColumn Column(Words.isEmpty() ? nullptr : Expr(Words), QString::fromUtf8(C.Column),
                          QString::fromUtf8(C.Collation), QString::fromUtf8(C.OrderDir));
      EXPECT_EQ(Column.Text(), Layout(QString::fromUtf8(C.Layout), Variant.Case, Variant.Brackets));
      TIndexColumn Copy(Column);
      EXPECT_EQ(Copy.Text(), Column.Text());
      if (Column.Expr() != nullptr) {
        // The copy has to own a tree of its own. A shared pointer value would mean that both
        // objects own the same expression.
        EXPECT_NE(Copy.Expr(), Column.Expr());
        EXPECT_EQ(Copy.ExprText(), Column.ExprText());
      }
    });
  }
  EXPECT_THROW(TIndexColumn(nullptr, QStringLiteral("a"), QString(), QStringLiteral("DESC; x")), EArgumentException);
}

TEST(SQLTreeIndexColumn, ExprTextKeepsTheOldExpressionWhenTheNewTextFails) {
  TFormatScope Scope(lcUpperCase, true);
  TIndexColumn Column(Expr(QStringLiteral("F:lower ( b )")), QString(), QString(), QString());
  {
    TParserScope Parser(&FakeParser);
    // The fake parser accepts "a, b", so this failure comes from the check that there is exactly
    // one expression.
    EXPECT_THROW(Column.SetExprText(QStringLiteral("a, b")), Exception);
    EXPECT_EQ(Column.ExprText(), QStringLiteral("LOWER ([b])"));
    Column.SetExprText(QStringLiteral("upper ( name )"));
    EXPECT_EQ(Column.ExprText(), QStringLiteral("UPPER ([name])"));
  }
  {
    TParserScope Parser(nullptr);
    // The text is one that FakeParser knows, so the missing parser is the sole reason for the
    // exception.
    EXPECT_THROW(Column.SetExprText(QStringLiteral("a + b")), Exception);
    EXPECT_EQ(Column.Text(), QStringLiteral("UPPER ([name])"));
    // Setting the text it already has needs no parse.
    EXPECT_NO_THROW(Column.SetExprText(QStringLiteral("UPPER ([name])")));
  }
  // Empty text removes the expression altogether, after which the column name is what gets
  // written.
  Column.SetExprText(QString());
  EXPECT_EQ(Column.Expr(), nullptr);
  Column.SetColumnName(QStringLiteral("n"));
  EXPECT_EQ(Column.Text(), QStringLiteral("[n]"));
}

TEST(SQLTreeOrderingTerm, WritesDirectionAsStoredAndRefusesOtherWords) {
  TFormatScope Scope(lcLowerCase, false);
  TOrderingTerm Term;
  Term.SetExpr(Expr(QStringLiteral("a")));
  Term.SetCollate(QStringLiteral("NOCASE"));
  Term.SetOrderDir(QStringLiteral("Desc"));
  // The keyword collate follows the lower-case setting, while "Desc" keeps the spelling it was
  // given.
  EXPECT_EQ(Term.Text(), QStringLiteral("\"a\" collate \"NOCASE\" Desc"));
  EXPECT_THROW(Term.SetOrderDir(QStringLiteral("DESC; DROP TABLE t")), EArgumentException);
  EXPECT_THROW(Term.SetNulls(QStringLiteral("NULLS")), EArgumentException);
  EXPECT_EQ(Term.OrderDir(), QStringLiteral("Desc"));
  // A node handed back to its own setter stays.
  TExpr *Same = Term.Expr();
  // Term already owns this node, so the setter must recognise its own pointer. Deleting the old
  // expression before storing the new one would leave a dangling pointer.
  Term.SetExpr(std::unique_ptr<TExpr>(Same));
  EXPECT_EQ(Term.Expr(), Same);
}
