/*
 * Checks how the SQLite parser reads, rewrites, rejects and accepts SQL expressions. The first
 * test turns each expression into a compact shape string and compares its item order and nesting;
 * the second passes text through a TExpr and compares the normalized text that comes out. A third
 * feeds faulty statements and expects a given message and position. The remaining tests hand whole
 * statements to shared helpers that hold the parser against SQLite. The tests share no state, so
 * they can run in any order.
 */
#include "Orlo.SQLite3.BaseParser.h"

#include "SQLParser.TestSupport.h"

#include <gtest/gtest.h>

using namespace SQLParserTest;

// Braces mark a nested expression; items outside them belong to the expression itself. Names carry
// I:, strings S:, parameters P:, functions called as operands F: and collations C:, while
// operators and plain literals stand bare. So a + b * c becomes I:a + {I:b * {I:c}}: three items
// at the top, the last being the whole right-hand side. A number is bare as an operand but carries
// N: as a CAST size.
TEST(SQLiteExpressionGrammar, BuildsTheItemsOfEachConstruct) {
  struct Case {
    const char *Name;
    QString Expression;
    // Quotes stay as written in a shape: 'it''s' is expected as S:'it''s' with its doubled quote,
    // not as the decoded value.
    QString Shape;
  };
  // Nesting records how the text was split, not how SQLite evaluates it: a - b - c gives a - {b -
  // {c}}, though SQLite subtracts from the left. In the same way the upper bound of BETWEEN takes
  // what follows, so 1 AND 5 AND y ends in {5 AND {y}}. The lower bound has to stop at an AND
  // outside parentheses, or none would be left to separate the bounds. Unary signs open no nested
  // expression: - -1 stays - - 1.
  const Case Cases[] = {
      // Operators of equal rank, right-associative: the right-hand side is one nested expression.
      {"RightNested", QStringLiteral("a + b * c"), QStringLiteral("I:a + {I:b * {I:c}}")},
      {"LeftOperandFirst", QStringLiteral("a - b - c"), QStringLiteral("I:a - {I:b - {I:c}}")},
      {"AndOr", QStringLiteral("a AND b OR c"), QStringLiteral("I:a AND {I:b OR {I:c}}")},
      {"Qualified", QStringLiteral("main.t.a"), QStringLiteral("I:main . I:t . I:a")},
      {"NotBetween", QStringLiteral("x NOT BETWEEN 1 AND 5"), QStringLiteral("I:x NOT BETWEEN {1} AND {5}")},
      {"BetweenBoundIsAnExpression", QStringLiteral("x BETWEEN a + 1 AND 5"),
       QStringLiteral("I:x BETWEEN {I:a + {1}} AND {5}")},
      {"BetweenThenAnd", QStringLiteral("x BETWEEN 1 AND 5 AND y"),
       QStringLiteral("I:x BETWEEN {1} AND {5 AND {I:y}}")},
      {"BetweenBoundInParentheses", QStringLiteral("x BETWEEN (a AND b) AND c"),
       QStringLiteral("I:x BETWEEN {( {I:a AND {I:b}} )} AND {I:c}")},
      {"IsNotNull", QStringLiteral("x IS NOT NULL"), QStringLiteral("I:x IS {NOT NULL}")},
      {"NotNull", QStringLiteral("x NOT NULL"), QStringLiteral("I:x NOT NULL")},
      {"IsNullKeyword", QStringLiteral("x ISNULL"), QStringLiteral("I:x ISNULL")},
      {"NotNullKeyword", QStringLiteral("x NOTNULL"), QStringLiteral("I:x NOTNULL")},
      {"IsDistinctFrom", QStringLiteral("a IS DISTINCT FROM b"), QStringLiteral("I:a IS DISTINCT FROM {I:b}")},
      {"IsNotDistinctFrom", QStringLiteral("a IS NOT DISTINCT FROM b"),
       QStringLiteral("I:a IS NOT DISTINCT FROM {I:b}")},
      {"InList", QStringLiteral("x IN (1, 2, 3)"), QStringLiteral("I:x IN ( {1} , {2} , {3} )")},
      {"InEmptyList", QStringLiteral("x NOT IN ()"), QStringLiteral("I:x NOT IN ( )")},
      {"InSubquery", QStringLiteral("x IN (SELECT y FROM t)"), QStringLiteral("I:x IN ( Q{25} )")},
      {"InTable", QStringLiteral("x IN main.t"), QStringLiteral("I:x IN I:main . I:t")},
      {"InTableFunction", QStringLiteral("x IN json_each('[1]')"), QStringLiteral("I:x IN I:json_each ( {S:'[1]'} )")},
      {"LikeEscape", QStringLiteral("a LIKE b ESCAPE c"), QStringLiteral("I:a LIKE {I:b} ESCAPE {I:c}")},
      {"NotGlob", QStringLiteral("a NOT GLOB 'x*' OR b"), QStringLiteral("I:a NOT GLOB {S:'x*' OR {I:b}}")},
      {"JsonOperators", QStringLiteral("d -> '$.a' ->> 'b'"), QStringLiteral("I:d -> {S:'$.a' ->> {S:'b'}}")},
      {"Window",
       QStringLiteral("count(*) OVER (PARTITION BY a ORDER BY b, c ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT "
                      "ROW EXCLUDE NO OTHERS)"),
       QStringLiteral("F:count ( * ) OVER W{( PARTITION BY {I:a} ORDER BY O{I:b} , O{I:c} ROWS BETWEEN UNBOUNDED "
                      "PRECEDING AND CURRENT ROW EXCLUDE NO OTHERS )}")},
      {"WindowOrderingTerm", QStringLiteral("rank() OVER (w ORDER BY a COLLATE nocase DESC NULLS LAST)"),
       QStringLiteral("F:rank ( ) OVER W{( I:w ORDER BY O{I:a | nocase | DESC | NULLS LAST} )}")},
      {"WindowFrameExpressions",
       QStringLiteral("sum(a) OVER (GROUPS BETWEEN 1 + 1 PRECEDING AND 2 FOLLOWING EXCLUDE TIES)"),
       QStringLiteral("F:sum ( {I:a} ) OVER W{( GROUPS BETWEEN {1 + {1}} PRECEDING AND {2} FOLLOWING EXCLUDE TIES )}")},
      {"NamedWindow", QStringLiteral("max(a) OVER w"), QStringLiteral("F:max ( {I:a} ) OVER I:w")},
      {"FilterWithoutOver", QStringLiteral("count(*) FILTER (WHERE a > 1)"),
       QStringLiteral("F:count ( * ) FILTER ( WHERE {I:a > {1}} )")},
      {"FilterAndOver", QStringLiteral("count(a) FILTER (WHERE b) OVER w"),
       QStringLiteral("F:count ( {I:a} ) FILTER ( WHERE {I:b} ) OVER I:w")},
      {"DistinctArgument", QStringLiteral("count(DISTINCT a)"), QStringLiteral("F:count ( DISTINCT {I:a} )")},
      {"NoArguments", QStringLiteral("random()"), QStringLiteral("F:random ( )")},
      {"Arguments", QStringLiteral("f(a, b)"), QStringLiteral("F:f ( {I:a} , {I:b} )")},
      {"KeywordAsFunction", QStringLiteral("replace(a, 'x', 'y')"),
       QStringLiteral("F:replace ( {I:a} , {S:'x'} , {S:'y'} )")},
      {"CastSize", QStringLiteral("CAST(x AS VARCHAR(10, 2))"),
       QStringLiteral("CAST ( {I:x} AS I:VARCHAR ( N:10 , N:2 ) )")},
      {"CastTypeOfSeveralWords", QStringLiteral("CAST(x AS UNSIGNED BIG INT)"),
       QStringLiteral("CAST ( {I:x} AS UNSIGNED BIG INT )")},
      {"SearchedCase", QStringLiteral("CASE WHEN a THEN 1 ELSE 2 END"),
       QStringLiteral("CASE WHEN {I:a} THEN {1} ELSE {2} END")},
      {"SimpleCase", QStringLiteral("CASE a WHEN 1 THEN 'x' END"),
       QStringLiteral("CASE {I:a} WHEN {1} THEN {S:'x'} END")},
      {"RowValue", QStringLiteral("(1, 2, 3)"), QStringLiteral("( {1} , {2} , {3} )")},
      {"Subquery", QStringLiteral("(SELECT 1) + 1"), QStringLiteral("( Q{25} ) + {1}")},
      {"Exists", QStringLiteral("NOT EXISTS (SELECT 1)"), QStringLiteral("NOT EXISTS ( Q{25} )")},
      // A string literal is a value, never a column name; a double-quoted name is a name.
      {"StringIsAValue", QStringLiteral("name = 'abc'"), QStringLiteral("I:name = {S:'abc'}")},
      {"EscapedString", QStringLiteral("name = 'it''s'"), QStringLiteral("I:name = {S:'it''s'}")},
      {"QuotedName", QStringLiteral("\"a\"\"b\" = [c d]"), QStringLiteral("I:\"a\"\"b\" = {I:[c d]}")},
      {"Parameters", QStringLiteral("?1 + ? + :p + @p + $p + :1 + @1 + $1"),
       QStringLiteral("P:?1 + {P:? + {P::p + {P:@p + {P:$p + {P::1 + {P:@1 + {P:$1}}}}}}}")},
      {"Signs", QStringLiteral("- -1"), QStringLiteral("- - 1")},
      {"NotOfNegative", QStringLiteral("NOT -x"), QStringLiteral("NOT - I:x")},
      {"BitNot", QStringLiteral("~x"), QStringLiteral("~ I:x")},
      {"Literals", QStringLiteral("x'0A' || 1.5e3 || NULL || TRUE || CURRENT_DATE"),
       QStringLiteral("x'0A' || {1.5e3 || {NULL || {TRUE || {CURRENT_DATE}}}}")},
      {"Raise", QStringLiteral("RAISE(ABORT, 'bad value')"), QStringLiteral("R{ABORT 'bad value'}")},
      {"RaiseIgnore", QStringLiteral("RAISE(IGNORE)"), QStringLiteral("R{IGNORE}")},
      {"Collate", QStringLiteral("a COLLATE nocase"), QStringLiteral("I:a COLLATE C:nocase")},
      {"TwoCollations", QStringLiteral("a COLLATE nocase COLLATE rtrim"),
       QStringLiteral("I:a COLLATE C:nocase COLLATE C:rtrim")},
  };
  for (const Case &C : Cases) {
    // A mismatch is reported at the same source line for each case, so the trace adds the case
    // name. It lasts until the end of the iteration.
    SCOPED_TRACE(C.Name);
    // EXPECT lets the loop go on after a mismatch, so one run shows each construct whose shape
    // changed.
    EXPECT_EQ(Str(ExpressionShape(C.Expression)), Str(C.Shape));
  }
}

// Text does not hand back what SetText received: f(x,y)+t.a returns as F ([x], [y]) + [t].[a].
// Names gain brackets, keywords and the function name become upper case, and binary operators get
// a space on both sides. Strings and parameters come back unchanged, because altering them would
// change the meaning.
TEST(SQLiteExpressionGrammar, WritesExpressionsBack) {
  struct Case {
    const char *Name;
    QString Expression;
    QString Written;
  };
  // The arrows touch their operands in the source, so d->>'a' must be split into a name, one
  // operator ->> and a string. Reading -> and then > would give a different text.
  const Case Cases[] = {
      {"Spacing", QStringLiteral("f(x,y)+t.a"), QStringLiteral("F ([x], [y]) + [t].[a]")},
      {"KeywordsInTheKeywordCase", QStringLiteral("a is not null and b not like 'x'"),
       QStringLiteral("[a] IS NOT NULL AND [b] NOT LIKE 'x'")},
      {"NewOperators", QStringLiteral("d->'$.a' IS NOT DISTINCT FROM d->>'a'"),
       QStringLiteral("[d] -> '$.a' IS NOT DISTINCT FROM [d] ->> 'a'")},
      {"Parameters", QStringLiteral("?1+:a"), QStringLiteral("?1 + :a")},
      {"Cast", QStringLiteral("cast(x as unsigned big int)"), QStringLiteral("CAST ([x] AS UNSIGNED BIG INT)")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new TExpr for each case keeps the text of one case from affecting the next.
    TExpr Expression;
    Expression.SetText(C.Expression);
    EXPECT_EQ(Str(Expression.Text()), Str(C.Written));
  }
}

// The last field is the position in the statement, counted from 1. It points to the start of the
// token that could not be used, or one past the end when the text runs out: SELECT 1 + has 10
// characters, so the missing operand is reported at 11.
TEST(SQLiteExpressionGrammar, ReportsErrorsWithTheirTexts) {
  // In these rows "invalid operand_inner" appears where an operand should begin, and "invalid
  // operand" where NOT or IN follows a left operand but nothing fitting comes next.
  // BetweenWithoutAnd shows how far a bound reads: 1 OR 2 is taken whole as the lower bound, so
  // the missing AND is reported at 24, after the text, and not at OR.
  const TParseErrorCase Cases[] = {
      {"NothingAfterOperator", QStringLiteral("SELECT 1 +"), QStringLiteral("invalid operand_inner"), 11},
      {"CloseParenWithoutOpen", QStringLiteral("SELECT )"), QStringLiteral("invalid operand_inner"), 8},
      {"UnclosedRowValue", QStringLiteral("SELECT (1, 2"), QStringLiteral("\")\" expected"), 13},
      {"WordAfterNot", QStringLiteral("SELECT x NOT y"), QStringLiteral("invalid operand"), 14},
      {"InWithoutList", QStringLiteral("SELECT x IN 1"), QStringLiteral("invalid operand"), 13},
      {"BetweenWithoutAnd", QStringLiteral("SELECT x BETWEEN 1 OR 2"), QStringLiteral("\"AND\" expected"), 24},
      {"DistinctWithoutFrom", QStringLiteral("SELECT a IS DISTINCT b"), QStringLiteral("\"FROM\" expected"), 22},
      {"CastTypeNotAName", QStringLiteral("SELECT CAST(x AS 1)"), QStringLiteral("ident expected"), 18},
      {"CastSizeUnclosed", QStringLiteral("SELECT CAST(x AS INT(10"), QStringLiteral("\")\" expected"), 24},
      {"CaseWithoutEnd", QStringLiteral("SELECT CASE WHEN 1 THEN 2"), QStringLiteral("\"END\" expected"), 26},
      {"CaseWithoutWhen", QStringLiteral("SELECT CASE a ELSE 1 END"), QStringLiteral("\"WHEN\" expected"), 15},
      {"FilterWithoutWhere", QStringLiteral("SELECT count(*) FILTER (a)"), QStringLiteral("\"WHERE\" expected"), 25},
      {"RaiseKind", QStringLiteral("SELECT RAISE(WARN, 'x')"), QStringLiteral("invalid raise_function"), 14},
      {"RaiseWithoutMessage", QStringLiteral("SELECT RAISE(ABORT, 1)"), QStringLiteral("string_literal expected"), 21},
      {"FrameWithoutDirection", QStringLiteral("SELECT count(*) OVER (ROWS 1)"),
       QStringLiteral("invalid frame_limit_expr"), 29},
      {"UnboundedWithoutDirection", QStringLiteral("SELECT count(*) OVER (ROWS UNBOUNDED)"),
       QStringLiteral("invalid frame_limit_no_expr"), 37},
      {"ExcludeWhat", QStringLiteral("SELECT count(*) OVER (ROWS CURRENT ROW EXCLUDE ALL)"),
       QStringLiteral("invalid window_defn"), 48},
      {"ExistsWithoutQuery", QStringLiteral("SELECT EXISTS (1)"), QStringLiteral("invalid select_core"), 16},
      {"CollateWithoutName", QStringLiteral("SELECT a COLLATE 1"), QStringLiteral("ident expected"), 18},
      {"DotWithoutName", QStringLiteral("SELECT t.+"), QStringLiteral("ident expected"), 10},
      {"UnrecognizedToken", QStringLiteral("SELECT 1 + 1abc"), QStringLiteral("invalid operand_inner"), 12},
  };
  ExpectParseErrors(Cases);
}

TEST(SQLiteExpressionGrammar, AcceptsWhatSQLiteAccepts) {
  // Neighbouring string literals without a comma form one seed, so a comma lost between two
  // entries would silently join two statements. Some seeds depend on small details: '\\' reaches
  // the parser as a single backslash, the \n ends the -- comment so that FROM is still read, and
  // $x::y(z) is a single parameter in SQLite.
  const char *const Seeds[] = {
      "SELECT a + b * c - 1, a - b - c, a / 2 % 3 FROM t",
      "SELECT a FROM t WHERE x NOT BETWEEN 1 AND 5",
      "SELECT a FROM t WHERE x BETWEEN a + 1 AND 5 AND y = 2",
      "SELECT x BETWEEN (SELECT 1) AND CASE WHEN a AND b THEN 1 END FROM t",
      "SELECT x IS NOT NULL, x NOTNULL, x ISNULL, x NOT NULL, x IS NULL FROM t",
      "SELECT * FROM t WHERE a IN (1, 2, 3) OR b IN (SELECT b FROM u) OR c IN one OR id NOT IN main.one",
      "SELECT * FROM t WHERE a NOT IN ()",
      "SELECT count(*) OVER (PARTITION BY a ORDER BY b, c ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW "
      "EXCLUDE NO OTHERS) FROM t",
      "SELECT sum(a) FILTER (WHERE b) OVER (ORDER BY id RANGE BETWEEN 1 PRECEDING AND 2 FOLLOWING EXCLUDE TIES) "
      "FROM t",
      "SELECT rank() OVER (ORDER BY a DESC NULLS LAST GROUPS CURRENT ROW EXCLUDE GROUP), "
      "lag(a) OVER (PARTITION BY b, c) FROM t",
      "SELECT count(*) FILTER (WHERE a > 1), count(DISTINCT a), count(ALL b), max(a, b), random() FROM t",
      "SELECT max(a) OVER w, min(a) OVER (w ROWS 2 PRECEDING) FROM t WINDOW w AS (PARTITION BY b ORDER BY id)",
      "SELECT CAST(x AS VARCHAR(10, 2)), CAST(y AS UNSIGNED BIG INT), CAST(n AS REAL), CAST(a AS INT(-5)) FROM t",
      "SELECT CASE WHEN a THEN 1 ELSE 2 END, CASE a WHEN 1 THEN 'x' WHEN 2 THEN 'y' END FROM t",
      "SELECT (1, 2, 3) = (a, b, c), (a, b) IN (SELECT b, c FROM u) FROM t",
      "SELECT * FROM t WHERE name = 'abc' OR name = 'it''s' OR name = \"name\"",
      "SELECT ?1, :a, @b, $c, ?, :1, @2, $3, $x::y(z)",
      "SELECT - -1, NOT -a, ~a, +a, NOT NOT a, - + ~ a FROM t",
      "SELECT a COLLATE nocase, b COLLATE binary COLLATE rtrim, a = b COLLATE nocase FROM t",
      "SELECT data -> '$.x', data ->> '$.y', data -> 'a' ->> 'b' FROM t",
      "SELECT a IS DISTINCT FROM b, a IS NOT DISTINCT FROM b, a IS b, a IS NOT b FROM t",
      "SELECT * FROM t WHERE name LIKE 'a%' ESCAPE '\\' AND name NOT GLOB 'x*' AND name NOT LIKE b",
      "SELECT * FROM ft WHERE ft MATCH 'x' AND body NOT MATCH 'y'",
      "SELECT EXISTS (SELECT 1), NOT EXISTS (SELECT * FROM u WHERE u.b = t.b) FROM t",
      "SELECT t.a, main.t.b, \"t\".\"c\" FROM t",
      "SELECT x'0A', 1.5e3, .5, 1., 0x1F, 1e-3, CURRENT_TIMESTAMP, CURRENT_DATE, CURRENT_TIME, NULL, TRUE, FALSE",
      "SELECT (SELECT 1) + 1, ((a)), (a) FROM t",
      "SELECT a FROM t WHERE a = 1 AND (b = 2 OR c = 3) AND NOT x OR y",
      "SELECT a || b || 'x', a << 2 >> 1 & 3 | 4, a % 2 / 3, a * -1 FROM t",
      "SELECT a == b, a != b, a <> b, a <= b, a >= b, a < b, a > b, a = b FROM t",
      "SELECT key, temp, \"order\", \"replace\", replace(\"order\", 'a', 'b') FROM kw",
      "SELECT [we[ird], `back``q` FROM \"odd \"\"name\"\"\"",
      "SELECT a FROM t ORDER BY (a COLLATE nocase), b COLLATE nocase DESC",
      "SELECT coalesce(a, b, 0), iif(a, 1, 2), abs(-1), length(name) FROM t",
      "SELECT a IN (SELECT b FROM u WHERE c BETWEEN 1 AND 2) AND b BETWEEN 3 AND 4 FROM t",
      "SELECT CURRENT_TIMESTAMP + 1 BETWEEN 0 AND 1e10",
      "SELECT * FROM t WHERE a = ?1 AND b = ?1",
      "SELECT 1 ISNULL = 1, a IN (1) = 0, a COLLATE nocase = 'x' FROM t",
      "SELECT * FROM t WHERE (a, b) IN (VALUES (1, 2))",
      "SELECT -0x10, 1e+5, 'a' || x'00', count() OVER ()",
      "SELECT a FROM t WHERE rowid = 1 AND _rowid_ = 1 AND oid = 1",
      "SELECT max(a) FILTER (WHERE a > 0) OVER (ORDER BY b) FROM t",
      "SELECT /* c */ 1 -- x\n FROM t",
      "SELECT a FROM t WHERE a NOT IN (SELECT b FROM u) AND NOT EXISTS (SELECT 1) AND a IS NOT a",
      "SELECT CASE WHEN a THEN b END IS NULL FROM t",
      "SELECT total(a), group_concat(b, ','), avg(c), printf('%d', 1) FROM t",
      "SELECT a FROM t WHERE a LIKE '%' || ? || '%'",
      "SELECT a FROM t WHERE a BETWEEN b AND c OR a BETWEEN 1 AND 2",
      "SELECT json_extract(data, '$.a'), data -> 0 FROM t",
      "SELECT 10 % 3, 10 / 3., 2 * -3, iif(a > 0, 'p', 'n') FROM t",
      "SELECT strftime('%Y', 'now'), date('now', '-1 day')",
  };
  // The seeds run with the same mcProgram argument as the single statements checked below.
  CheckSeedsAgainstOracle(Seeds, mcProgram);
}

// The parameter appears both as a result column and as the right side of a comparison, so # has to
// be accepted wherever an operand may start.
TEST(SQLiteExpressionGrammar, AcceptsHashParameters) {
  // SQLite reads "#name" as a parameter, like ":name".
  CheckAgainstOracle(QStringLiteral("SELECT #abc, a FROM t WHERE b = #b"), mcProgram);
}

// The \n in the C++ literal puts a real line break inside the quoted name. The table name holds
// quotes, each written doubled in SQL, so both the break and the doubling have to survive.
TEST(SQLiteExpressionGrammar, WritesNamesWithLineBreaksBack) {
  // A quoted name may hold a line break; writing it back must not change the name.
  CheckAgainstOracle(QStringLiteral("SELECT \"col\nx\" FROM \"odd \"\"name\"\"\""), mcProgram);
  // A bracketed name ends at the first closing bracket, so the second [ in [we[ird] is part of the
  // name. Here such a name follows one with a line break in the same column list.
  CheckAgainstOracle(QStringLiteral("SELECT \"col\nx\", [we[ird] FROM \"odd \"\"name\"\"\""), mcProgram);
}
