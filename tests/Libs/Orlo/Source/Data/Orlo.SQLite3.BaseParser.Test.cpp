/*
 * Runs SQL texts through the parser and checks the statements it builds, the errors with their
 * columns, the listing and the text written back from the tree. Most tests go through the Parse
 * helper; the reuse test drives one parser by hand, where SetSource comes before each Execute. Two
 * tests set texts into a TExpr, which reports a failed parse as an exception. The last test
 * generates random statements and compares the parser with SQLite itself on those that SQLite
 * accepts.
 */
#include "Orlo.SQLite3.BaseParser.h"

#include "Orlo.SQLite3.BaseParser.Terminals.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Platform.SysUtils.h"
#include "SQLParser.TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

using namespace SQLParserTest;

namespace {

// A text of Count nested levels: Open repeated, Middle, Close repeated.
QString Nested(const QString &Open, const QString &Middle, const QString &Close, int Count) {
  // Nested("(", "1", ")", 2) gives "((1))"; Middle appears once, whatever the Count.
  return Open.repeated(Count) + Middle + Close.repeated(Count);
}

} // namespace

// Statements are separated by ";", with one more allowed at the end, and at least one statement is
// required. A failed text can still leave statements in the list, so Count is checked for failures
// too.
TEST(SQLiteBaseParser, SplitsTheStatementList) {
  struct Case {
    const char *Name;
    QString SQL;
    bool Successful;
    qsizetype Count;
    QString Error; // text of the first error
    // Columns count from 1, and an error at the end of the text lies one past its last character:
    // "SELECT * FROM t WHERE" has 21 characters, so its error is at 22. A row without an error has
    // 0 here, which is not compared.
    qint32 Col;    // its column
  };
  const Case Cases[] = {
      {"TwoStatements", QStringLiteral("SELECT 1; SELECT 2"), true, 2, QString(), 0},
      {"TrailingSemicolon", QStringLiteral("SELECT 1;"), true, 1, QString(), 0},
      {"LineBreaks", QStringLiteral("SELECT 1;\r\n-- next\r\nSELECT 2;\n"), true, 2, QString(), 0},
      {"DoubleSemicolon", QStringLiteral("SELECT 1;;"), false, 1, QStringLiteral("EOF expected"), 10},
      {"MissingSemicolon", QStringLiteral("SELECT 1 SELECT 2"), false, 1, QStringLiteral("EOF expected"), 10},
      {"Empty", QString(), false, 0, QStringLiteral("invalid sql_stmt"), 1},
      {"OnlyAComment", QStringLiteral("-- only a comment"), false, 0, QStringLiteral("invalid sql_stmt"), 18},
      {"NoStatementWord", QStringLiteral("FROM t"), false, 0, QStringLiteral("invalid sql_stmt"), 1},
      {"KeywordAsTableName", QStringLiteral("SELECT * FROM key"), true, 1, QString(), 0},
      {"ReservedKeywordAsTableName", QStringLiteral("SELECT * FROM order"), false, 1, QStringLiteral("ident expected"),
       15},
      {"IncompleteStatementKept", QStringLiteral("SELECT * FROM t WHERE"), false, 1,
       QStringLiteral("invalid operand_inner"), 22},
      // A missing name does not swallow the ";": the next statement is still read.
      {"MissingNameKeepsSeparator", QStringLiteral("DELETE FROM ; SELECT 1"), false, 2,
       QStringLiteral("ident expected"), 13},
      {"UnrecognizedToken", QStringLiteral("SELECT 1 !"), false, 1, QStringLiteral("EOF expected"), 10},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Parser = Parse(C.SQL);
    EXPECT_EQ(Parser->Successful(), C.Successful) << Str(Parser->Listing());
    EXPECT_EQ(Parser->SQLList().Count(), C.Count);
    EXPECT_EQ(Str(FirstError(*Parser)), Str(C.Error));
    // Errors() has a front element only after a failure, so the column must not be read for a
    // successful row.
    if (!C.Successful) {
      EXPECT_EQ(Parser->Errors().front().Col, C.Col);
    }
  }
}

TEST(SQLiteBaseParser, KeepsWhatWasBuiltOfAFailedStatement) {
  // The text ends where the right operand of "=" should be. The columns, the source and even the
  // unfinished WHERE must still be reachable in the tree.
  const auto Parser = Parse(QStringLiteral("SELECT a, b FROM t WHERE a ="));
  ASSERT_FALSE(Parser->Successful());
  // These are ASSERTs because the lines below use the first statement and the cast pointer; going
  // on after a failure would read an item that is not there or a null pointer.
  ASSERT_EQ(Parser->SQLList().Count(), 1);
  const auto *Select = dynamic_cast<const TSelectStmt *>(Parser->SQLList().Items(0));
  ASSERT_NE(Select, nullptr);
  EXPECT_EQ(Select->SelectCore()->Columns().Count(), 2);
  EXPECT_NE(Select->SelectCore()->JoinSource(), nullptr);
  EXPECT_NE(Select->SelectCore()->Where(), nullptr);
}

TEST(SQLiteBaseParser, RecordsErrorsCloserThanTwoTokensOnce) {
  // ")" is missing before b; the select that should follow fails at b too, and so does the end check, but
  // no token was consumed in between.
  const auto Parser = Parse(QStringLiteral("INSERT INTO t (a b) VALUES (1)"));
  // The column 18 checked below is that of b: "INSERT INTO t (" takes 15 characters, followed by a
  // and a space.
  ASSERT_EQ(Parser->Errors().size(), 1u);
  EXPECT_EQ(Str(FirstError(*Parser)), "\")\" expected");
  EXPECT_EQ(Parser->Errors().front().Col, 18);
  // Errors further apart are all recorded.
  const auto Twice = Parse(QStringLiteral("SELECT (1 FROM t WHERE a IN (2 ORDER BY 1"));
  // The first missing ")" is noticed at FROM and the second at ORDER, with enough tokens read
  // between them for both to count.
  EXPECT_EQ(Twice->Errors().size(), 2u) << Str(Twice->Listing());
}

TEST(SQLiteBaseParser, ListsErrorsUnderTheirLines) {
  const auto Parser = Parse(QStringLiteral("SELECT *\nFROM t\nWHERE a = 1 +"));
  // The caret stands under the column of the error. "WHERE a = 1 +" has 13 characters, so the end
  // of the text is column 14, and the marker line has the same seven characters of margin as the
  // numbered lines.
  EXPECT_EQ(Str(Parser->Listing()), "    1  SELECT *\r\n"
                                    "    2  FROM t\r\n"
                                    "    3  WHERE a = 1 +\r\n"
                                    "*****               ^ invalid operand_inner\r\n"
                                    "\r\n"
                                    "    1 error\r\n");
}

// Each run has to replace the results of the one before. The list goes from three statements to
// one instead of growing to four, and the error of the second run must not make the third one
// unsuccessful.
TEST(SQLiteBaseParser, IsReusable) {
  TSQLiteBaseParser Parser;
  Parser.SetSource(QStringLiteral("SELECT 1; SELECT 2; SELECT 3"));
  Parser.Execute();
  EXPECT_EQ(Parser.SQLList().Count(), 3);
  Parser.SetSource(QStringLiteral("SELECT"));
  Parser.Execute();
  EXPECT_FALSE(Parser.Successful());
  EXPECT_EQ(Parser.SQLList().Count(), 1);
  Parser.SetSource(QStringLiteral("DELETE FROM t"));
  Parser.Execute();
  EXPECT_TRUE(Parser.Successful());
  ASSERT_EQ(Parser.SQLList().Count(), 1);
  EXPECT_EQ(Parser.SQLList().Items(0)->SQLCommand(), scDelete);
}

TEST(SQLiteBaseParser, RejectsNestingDeeperThanTheLimitWithoutCrashing) {
  struct Case {
    const char *Name;
    QString SQL;
  };
  // One level more than allowed, so that each shape just crosses the limit.
  const int Depth = SQLiteMaxNestingDepth + 1;
  const Case Cases[] = {
      {"Parentheses",
       QStringLiteral("SELECT ") + Nested(QStringLiteral("("), QStringLiteral("1"), QStringLiteral(")"), Depth)},
      {"SubQueries", Nested(QStringLiteral("SELECT ("), QStringLiteral("SELECT 1"), QStringLiteral(")"), Depth)},
      {"FromParentheses",
       QStringLiteral("SELECT * FROM ") + Nested(QStringLiteral("("), QStringLiteral("t"), QStringLiteral(")"), Depth)},
      {"FunctionCalls",
       QStringLiteral("SELECT ") + Nested(QStringLiteral("abs("), QStringLiteral("1"), QStringLiteral(")"), Depth)},
      {"CaseExpressions", QStringLiteral("SELECT ") + Nested(QStringLiteral("CASE WHEN "), QStringLiteral("1"),
                                                             QStringLiteral(" THEN 1 END"), Depth)},
      {"BetweenBounds", QStringLiteral("SELECT x") + QStringLiteral(" BETWEEN x").repeated(Depth) +
                            QStringLiteral(" AND 1").repeated(Depth)},
      {"CommonTableExpressions",
       Nested(QStringLiteral("WITH c AS ("), QStringLiteral("SELECT 1"), QStringLiteral(") SELECT * FROM c"), Depth)},
      {"Unclosed", QStringLiteral("SELECT ") + QStringLiteral("(").repeated(100000)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Parser = Parse(C.SQL);
    // Has to be an ASSERT, since the next line takes the first error. The unclosed row also lacks
    // its ")", but the depth must be reported first.
    ASSERT_FALSE(Parser->Successful());
    EXPECT_EQ(Parser->Errors().front().ErrorCode, erNestingTooDeep);
    EXPECT_EQ(Str(FirstError(*Parser)), "too deeply nested (maximum depth 1000)");
  }
  // Well below the limit the same shapes parse.
  EXPECT_TRUE(
      Parse(QStringLiteral("SELECT ") + Nested(QStringLiteral("("), QStringLiteral("1"), QStringLiteral(")"), 900))
          ->Successful());
  EXPECT_TRUE(
      Parse(Nested(QStringLiteral("SELECT ("), QStringLiteral("SELECT 1"), QStringLiteral(")"), 400))->Successful());
}

// The chains are far longer than the nesting limit, so a parser that went one level deeper for
// each operand would reject them. They show that the length of a chain does not count as depth.
TEST(SQLiteBaseParser, ParsesLongOperatorChainsWithLoops) {
  struct Case {
    const char *Name;
    QString Term;     // repeated Count times, joined by Operator
    QString Operator; // also what is counted in the written text
    int Count;
    QString Tail;
  };
  const Case Cases[] = {
      {"Or", QStringLiteral("x = 1"), QStringLiteral(" OR "), 100000, QString()},
      {"AndOfComparisons", QStringLiteral("x <> 'a'"), QStringLiteral(" AND "), 20000, QString()},
      {"Concatenation", QStringLiteral("a"), QStringLiteral(" || "), 20000, QString()},
      {"Arithmetic", QStringLiteral("1 * 2"), QStringLiteral(" - "), 20000, QString()},
      {"Signs", QStringLiteral("-"), QStringLiteral(" "), 20000, QStringLiteral(" 1")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QStringList Terms;
    for (int Index = 0; Index < C.Count; ++Index)
      Terms.append(C.Term);
    const auto Parser = Parse(QStringLiteral("SELECT * FROM t WHERE ") + Terms.join(C.Operator) + C.Tail);
    ASSERT_TRUE(Parser->Successful()) << Str(FirstError(*Parser));
    ASSERT_EQ(Parser->SQLList().Count(), 1);
    // Writing flattens the nested chain; the written text parses again.
    const QString Written = Parser->SQLList().Items(0)->Text();
    // The signs have no operator to count, so the term itself is counted. For them 20000 terms
    // give 20000 signs, while 100000 comparisons joined by OR give 99999 operators.
    const QString Counted = C.Operator.trimmed().isEmpty() ? C.Term : C.Operator.trimmed();
    EXPECT_EQ(Written.count(Counted), C.Operator.trimmed().isEmpty() ? C.Count : C.Count - 1);
    // Parsing the written text once more shows that it is still valid SQL, which the count alone
    // cannot tell.
    EXPECT_TRUE(Parse(Written)->Successful());
  }
}

// The text is parsed behind a "SELECT ", as the listing in the second message shows. What comes
// out is written anew from the tree, with the names in brackets, and is not the string that was
// set.
TEST(SQLiteBaseParser, ReparsesExpressionTextsSetIntoTheTree) {
  TExpr Expression;
  Expression.SetText(QStringLiteral("a + b * 2"));
  EXPECT_EQ(Str(Expression.Text()), "[a] + [b] * 2");
  try {
    // This parses without error as a select of two columns, but it is not a single expression.
    // That is why the message differs from the one for a syntax error below.
    Expression.SetText(QStringLiteral("a, b"));
    FAIL() << "no exception";
  } catch (const Exception &Error) {
    EXPECT_EQ(Str(Error.Message()), "Could not parse expression");
  }
  try {
    Expression.SetText(QStringLiteral("a +"));
    FAIL() << "no exception";
  } catch (const Exception &Error) {
    EXPECT_EQ(Str(Error.Message()), "Parsing unsuccessful:     1  SELECT a +\r\n"
                                    "*****            ^ invalid operand_inner\r\n");
  }
  // Both failed calls must leave the earlier expression untouched.
  EXPECT_EQ(Str(Expression.Text()), "[a] + [b] * 2");
}

TEST(SQLiteBaseParser, ShortensTheListingOfTreeTextsToFifteenLines) {
  TExpr Expression;
  QString Text = QStringLiteral("1");
  for (int Line = 2; Line <= 20; ++Line)
    Text += QStringLiteral("\n+ %1").arg(Line);
  Text += QStringLiteral("\n+\n\n\n");
  try {
    Expression.SetText(Text);
    FAIL() << "no exception";
  } catch (const Exception &Error) {
    // Empty source lines still carry their number in the listing, so skipping empty parts drops
    // only what follows the last line break.
    const QStringList Lines = Error.Message().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(Lines.size(), 15);
    EXPECT_EQ(Str(Lines.front()), "Parsing unsuccessful:    11  + 11");
    EXPECT_EQ(Str(Lines.back()), "*****  ^ invalid operand_inner");
  }
}

namespace {

// Random statements of a small grammar of expressions and queries, from a fixed seed, so that every run
// checks the same texts. Many of them are not valid SQLite (type errors, misplaced COLLATE, ...); SQLite
// decides which ones are checked.
class TStatementGenerator {
public:
  explicit TStatementGenerator(unsigned Seed) : FRandom(Seed) {}

  // Chooses one of nine statement shapes with equal chance and fills it with random expressions.
  // The number passed to Expression bounds the depth of each one and so the length of the text.
  QString Statement() {
    switch (Pick(9)) {
    case 0:
      // The form of arg with several values fills all places in one pass, so a "%" operator inside
      // a generated expression is not taken for a place marker.
      return QStringLiteral("SELECT %1, %2 FROM t WHERE %3 ORDER BY %4 LIMIT 3")
          .arg(Expression(3), Expression(2), Expression(3), Expression(2));
    case 1:
      return QStringLiteral("SELECT DISTINCT %1 FROM t AS x %2 JOIN u ON %3 GROUP BY %4 HAVING %5")
          .arg(Expression(2), Pick({"LEFT", "RIGHT", "FULL OUTER", "INNER", "CROSS"}), Expression(2), Expression(1),
               Expression(2));
    case 2:
      return QStringLiteral("UPDATE t SET a = %1, (b, c) = (%2, %3) WHERE %4")
          .arg(Expression(2), Expression(1), Expression(1), Expression(3));
    case 3:
      return QStringLiteral("DELETE FROM t WHERE %1 RETURNING %2").arg(Expression(3), Expression(2));
    case 4:
      return QStringLiteral("WITH c(v) AS (SELECT %1 FROM u) SELECT v, %2 FROM c WHERE %3")
          .arg(Expression(2), Expression(2), Expression(2));
    case 5:
      return QStringLiteral("SELECT %1 FROM t %2 SELECT %3 FROM u ORDER BY 1 %4")
          .arg(Expression(2), Pick({"UNION", "UNION ALL", "INTERSECT", "EXCEPT"}), Expression(2),
               Pick({"DESC", "NULLS LAST", "COLLATE nocase", "ASC NULLS FIRST"}));
    case 6:
      // The argument is left out half of the time. That suits row_number but not sum, and such
      // mismatches are sorted out later by SQLite.
      return QStringLiteral("SELECT %1(%2) OVER (PARTITION BY %3 ORDER BY %4 %5) FROM t")
          .arg(Pick({"sum", "count", "max", "row_number", "lag"}), Pick(2) == 0 ? Expression(1) : QString(),
               Expression(1), Expression(1),
               Pick({"", "ROWS BETWEEN 1 PRECEDING AND CURRENT ROW", "RANGE UNBOUNDED PRECEDING",
                     "GROUPS BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING EXCLUDE TIES"}));
    case 7:
      return QStringLiteral("SELECT * FROM (SELECT %1 AS v FROM t) AS s LEFT JOIN u ON s.v = u.b WHERE %2")
          .arg(Expression(2), Expression(2));
    default:
      // The WHERE is needed here: without it SQLite would read the ON of ON CONFLICT as a join
      // condition of the select.
      return QStringLiteral("INSERT INTO t (a, b) SELECT %1, %2 FROM u WHERE %3 ON CONFLICT DO NOTHING")
          .arg(Expression(2), Expression(2), Expression(2));
    }
  }

private:
  // Both ends of the distribution are included, so the result runs from 0 to Count - 1 and Count
  // must be at least 1.
  int Pick(int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(FRandom); }
  QString Pick(std::initializer_list<const char *> Words) {
    return QString::fromUtf8(Words.begin()[Pick(int(Words.size()))]);
  }

  // Builds an expression from smaller ones made with Depth - 1, so the recursion always ends in a
  // leaf. One time in four it stops early, which mixes short and long operands. Operands are
  // joined without added parentheses: "a OR b" and "c" with "*" give "a OR b * c", where
  // precedence decides the grouping. This is what puts the operator levels of the parser to the
  // test.
  QString Expression(int Depth) {
    if (Depth <= 0 || Pick(4) == 0)
      return Leaf();
    // Both operands are drawn before the form is chosen, even for forms that use only A.
    const QString A = Expression(Depth - 1);
    const QString B = Expression(Depth - 1);
    // Of the 16 numbers three lead to a binary operator, and each other form has one.
    switch (Pick(16)) {
    case 0:
    case 1:
    case 2:
      return A + QLatin1Char(' ') +
             Pick({"+",
                   "-",
                   "*",
                   "/",
                   "%",
                   "||",
                   "=",
                   "==",
                   "!=",
                   "<>",
                   "<",
                   "<=",
                   ">",
                   ">=",
                   "<<",
                   ">>",
                   "&",
                   "|",
                   "AND",
                   "OR",
                   "IS",
                   "IS NOT",
                   "IS DISTINCT FROM",
                   "IS NOT DISTINCT FROM",
                   "->",
                   "->>"}) +
             QLatin1Char(' ') + B;
    case 3:
      // A minus in front of the leaf "-1" gives "--1", which starts a comment running to the end
      // of the text. SQLite refuses the incomplete statement, so it is not compared.
      return Pick({"-", "+", "~", "NOT ", "NOT -"}) + A;
    case 4:
      return QLatin1Char('(') + A + QLatin1Char(')');
    case 5:
      return A + QStringLiteral(" COLLATE ") + Pick({"nocase", "binary", "rtrim"});
    case 6:
      // The upper bound is a third expression, drawn here. If it contains AND or OR, only the
      // first AND after the lower bound belongs to BETWEEN, provided the bounds themselves are not
      // nested ones.
      return A + Pick({" BETWEEN ", " NOT BETWEEN "}) + B + QStringLiteral(" AND ") + Expression(Depth - 1);
    case 7:
      return A + Pick({" IN (", " NOT IN ("}) + B + QStringLiteral(", ") + Leaf() + QLatin1Char(')');
    case 8:
      return A + Pick({" IN (SELECT b FROM u WHERE ", " IN (SELECT c FROM t1 WHERE "}) + B + QLatin1Char(')');
    case 9:
      return A + Pick({" LIKE ", " NOT LIKE ", " GLOB "}) + B +
             (Pick(2) == 0 ? QStringLiteral(" ESCAPE '!'") : QString());
    case 10:
      return A + Pick({" ISNULL", " NOTNULL", " IS NULL", " NOT NULL", " IS NOT NULL"});
    case 11:
      return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(A, B, Leaf());
    case 12:
      return QStringLiteral("CAST(%1 AS %2)")
          .arg(A, Pick({"INT", "TEXT", "REAL", "NUMERIC", "VARCHAR(10)", "UNSIGNED BIG INT"}));
    case 13:
      // The second argument is added at random, so abs may get two and ifnull only one; SQLite
      // rejects those calls.
      return Pick({"abs(", "coalesce(", "max(", "ifnull(", "length("}) + A +
             (Pick(2) == 0 ? QStringLiteral(", ") + B : QString()) + QLatin1Char(')');
    case 14:
      return QStringLiteral("EXISTS (SELECT 1 FROM u WHERE %1)").arg(A);
    default:
      return QStringLiteral("(SELECT max(b) FROM u WHERE %1)").arg(A);
    }
  }

  QString Leaf() {
    return Pick({"a", "b", "c", "x", "n", "t.a", "main.t.b", "1", "2.5", "'s'", "'it''s'", "NULL", "x'0A'", "TRUE",
                 "?1", ":p", "-1", "CURRENT_DATE", "\"name\""});
  }

  // Each draw advances this one generator, so an added or removed Pick changes all the statements
  // that follow.
  std::mt19937 FRandom;
};

} // namespace

TEST(SQLiteBaseParser, AgreesWithSQLiteOnGeneratedStatements) {
  TStatementGenerator Generator(20240611);
  int Checked = 0;
  constexpr int Count = 800;
  for (int Index = 0; Index < Count; ++Index) {
    const QString SQL = Generator.Statement();
    // SQLite is asked first. A statement it cannot prepare is skipped and not counted, so this
    // test says nothing about what the parser should reject.
    if (!TOracle::Instance().PrepareError(SQL).isEmpty())
      continue;
    ++Checked;
    SCOPED_TRACE(Str(SQL));
    CheckAgainstOracle(SQL, mcProgram);
    // Stops at the first statement that differs, so that one cause does not fill the output with
    // hundreds of reports. The trace above shows its SQL.
    if (HasFailure())
      break;
  }
  // Enough of the generated statements must be valid for the comparison to mean something.
  EXPECT_GT(Checked, Count / 4);
}
