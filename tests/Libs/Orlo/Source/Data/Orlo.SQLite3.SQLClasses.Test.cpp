/*
 * Checks the code that writes and lays out SQL text: the builder with its letter case, quoting and
 * column tracking, the keyword lookup, the name check, and the helpers that indent text or add
 * parentheses. Most tests compare results with exact strings, while two also run the produced SQL
 * in a real SQLite library, so the text has to be accepted and mean the same there. The format
 * options and the identifier quote pair are process-wide state shared by the tests. A test that
 * changes them first creates a guard object, whose destructor puts the old values back even when
 * an assertion leaves the test early.
 */
#include "Orlo.SQLite3.SQLClasses.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Keywords.h"
#include "SQLText.ReferenceEngine.h"

#include <gtest/gtest.h>

namespace {

// Restores the process-wide formatting options and quote pair after a test changes them.
class TFormatGuard {
public:
  // Both values are taken at construction, so the guard has to be created before the first change;
  // created later, it would restore the changed settings.
  TFormatGuard() : FOptions(SQLFormatOptions()), FPair(IdentifierQuoteChars()) {}
  ~TFormatGuard() {
    SQLFormatOptions() = FOptions;
    SetIdentifierQuoteChars(FPair);
  }
  // A copy would write the saved values back a second time, at the end of its own lifetime, and
  // could undo settings made in between.
  TFormatGuard(const TFormatGuard &) = delete;
  TFormatGuard &operator=(const TFormatGuard &) = delete;

private:
  // Held by value, because SQLFormatOptions() gives access to the live options and a reference
  // would follow the very changes that have to be undone.
  TSQLFormatOptions FOptions;
  QString FPair;
};

QString S(const char *Utf8) { return QString::fromUtf8(Utf8); }

// Writes a statement the way the syntax-tree nodes do: keywords, a qualified object, quoted identifiers and
// an indented body.
QString WriteCreateTable(const QString &Table, const QStringList &Columns) {
  // The table name arrives unquoted, such as "main.my table", and AppendObject splits it at the
  // dot and quotes each part with the current pair.
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("CREATE TABLE "));
  Builder.AppendObject(Table);
  Builder.Append(QStringLiteral(" ("));
  QStringList Lines;
  // The static GetAs functions return text instead of appending it, so the column lines can be
  // joined and indented as one block before they reach the builder.
  for (const QString &Column : Columns)
    Lines.append(TSQLBuilder::GetAsIdentifier(Column) + TSQLBuilder::GetAsKeyword(QStringLiteral(" integer NOT NULL")));
  Builder.Append(QStringLiteral("\r\n"));
  // The lines are joined with a plain \n, which IndentLines turns into \r\n. The first line is
  // indented too, because the body starts on a fresh line after the opening parenthesis.
  Builder.Append(IndentLines(Lines.join(QStringLiteral(",\n")), SQLFormatOptions().Indent, true));
  Builder.Append(QStringLiteral("\r\n)"));
  return Builder.ToString();
}

} // namespace

// Pins the numeric values of the commands at compile time: an enumerator inserted before
// scCreateTrigger, for example, would shift it from 8 to 9 and stop the build.
static_assert(scUnknown == 0 && scAlterTable == 1 && scCreateTrigger == 8 && scEnd == 17 && scSelect == 25 &&
              scWith == 28);
static_assert(sizeof(TSQLCommand) == 1 && lcUpperCase == 0 && lcLowerCase == 1);

TEST(SQLFormatOptions, StartWithUpperCaseIndentTwoAndWidthEighty) {
  // Reads the live options, so this holds only while the other tests restore what they change,
  // whatever order they run in.
  const TSQLFormatOptions &Options = SQLFormatOptions();
  EXPECT_EQ(Options.KeywordCase, lcUpperCase);
  EXPECT_EQ(Options.FunctionCase, lcUpperCase);
  EXPECT_EQ(Options.Indent, 2);
  EXPECT_EQ(Options.LineWidth, 80);
}

TEST(SQLBuilder, TracksTheCurrentColumn) {
  // The column is the number of characters since the last line break, carried across calls. "cde"
  // gives 3, "x\n" ends on a break and gives 0, and "a\rb" gives 1 because a lone \r counts as a
  // break as well.
  TSQLBuilder Builder;
  EXPECT_EQ(Builder.CurrentCol(), 0);
  Builder.Append(QStringLiteral("ab"));
  Builder.Append(QStringLiteral("\r\n"));
  Builder.Append(QStringLiteral("cde"));
  EXPECT_EQ(Builder.CurrentCol(), 3);
  Builder.Append(QStringLiteral("x\n"));
  EXPECT_EQ(Builder.CurrentCol(), 0);
  Builder.Append(QStringLiteral("a\rb"));
  EXPECT_EQ(Builder.CurrentCol(), 1);
  EXPECT_EQ(Builder.ToString(), QStringLiteral("ab\r\ncdex\na\rb"));

  // "SELECT " leaves the column at 7, so the second line gets seven blanks and b stands directly
  // below a. The first line is not indented, as it continues the current one.
  TSQLBuilder Aligned;
  Aligned.AppendKeyword(QStringLiteral("SELECT "));
  Aligned.Append(IndentLines(QStringLiteral("a,\nb"), Aligned.CurrentCol(), false));
  EXPECT_EQ(Aligned.ToString(), QStringLiteral("SELECT a,\r\n       b"));
}

TEST(SQLBuilder, WritesWithKeywordCaseIndentAndQuotePair) {
  struct Case {
    const char *Name;
    TSQLLetterCase KeywordCase;
    int Indent;
    QString Pair;
    QString Expected;
  };
  // With the bracket pair, a]b is still written in double quotes, because a closing bracket inside
  // brackets would end the name early. An indent of 0 keeps the line breaks and drops only the
  // blanks.
  const Case Cases[] = {
      {"UpperBracketsTwo", lcUpperCase, 2, QStringLiteral("[]"),
       S("CREATE TABLE [main].[my table] (\r\n  [id] INTEGER NOT NULL,\r\n  \"a]b\" INTEGER NOT NULL\r\n)")},
      {"LowerDoubleQuotesFour", lcLowerCase, 4, QStringLiteral("\"\""),
       S("create table \"main\".\"my table\" (\r\n    \"id\" integer not null,\r\n    \"a]b\" integer not null\r\n)")},
      {"UpperDoubleQuotesZero", lcUpperCase, 0, QStringLiteral("\"\""),
       S("CREATE TABLE \"main\".\"my table\" (\r\n\"id\" INTEGER NOT NULL,\r\n\"a]b\" INTEGER NOT NULL\r\n)")},
  };
  const TReferenceSQLite &Lib = TReferenceSQLite::Instance();
  ASSERT_TRUE(Lib.Loaded()) << "libsqlite3.so.0 is needed for this test";
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Created inside the loop, so each case starts from the original settings and not from those
    // of the case before.
    TFormatGuard Guard;
    SQLFormatOptions().KeywordCase = C.KeywordCase;
    SQLFormatOptions().Indent = C.Indent;
    SetIdentifierQuoteChars(C.Pair);
    const QString Text =
        WriteCreateTable(QStringLiteral("main.my table"), {QStringLiteral("id"), QStringLiteral("a]b")});
    EXPECT_EQ(Text, C.Expected);
    // Each case creates the same table, so it needs a database of its own. An empty string from
    // Exec stands for success.
    TReferenceSQLite::TDatabase Db(Lib);
    EXPECT_EQ(Db.Exec(Text), QString());
    // SQLite reports the names without their quotes, which shows that a]b was read as a single
    // column name.
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT name FROM pragma_table_info('my table')")),
              QStringList({QStringLiteral("id"), QStringLiteral("a]b")}));
  }
}

TEST(SQLBuilder, ChangesOnlyAsciiLettersOfKeywordsAndFunctions) {
  TFormatGuard Guard;
  SQLFormatOptions().KeywordCase = lcLowerCase;
  TSQLBuilder Builder;
  // The function case is still upper here, so "count" becoming "COUNT" shows that the two settings
  // work independently. Ä keeps its form in both directions, as only A to Z and a to z are
  // converted.
  Builder.AppendKeyword(QStringLiteral(" ON CONFLICT "));
  EXPECT_EQ(Builder.ToString(), QStringLiteral(" on conflict "));
  EXPECT_EQ(TSQLBuilder::GetAsKeyword(S("ÄBC_1")), S("Äbc_1"));
  EXPECT_EQ(TSQLBuilder::GetAsFunction(QStringLiteral("count")), QStringLiteral("COUNT"));
  SQLFormatOptions().FunctionCase = lcLowerCase;
  SQLFormatOptions().KeywordCase = lcUpperCase;
  EXPECT_EQ(TSQLBuilder::GetAsFunction(QStringLiteral("Count")), QStringLiteral("count"));
  EXPECT_EQ(TSQLBuilder::GetAsKeyword(S("select ä")), S("SELECT ä"));
}

TEST(SQLBuilder, QuotesIdentifiersAndObjects) {
  TFormatGuard Guard;
  SetIdentifierQuoteChars(QStringLiteral("[]"));
  TSQLBuilder Builder;
  // A star stays bare, a name already in quotes is not wrapped again, and an empty name becomes an
  // empty pair. The object's double quotes are replaced by the current brackets. With no line
  // break in the text, the column equals its full length of 18.
  Builder.AppendIdentifier(QStringLiteral("*"));
  Builder.Append(QStringLiteral(" "));
  Builder.AppendIdentifier(QStringLiteral("[x]"));
  Builder.Append(QStringLiteral(" "));
  Builder.AppendIdentifier(QString());
  Builder.Append(QStringLiteral(" "));
  Builder.AppendObject(QStringLiteral("\"aux\".t"));
  EXPECT_EQ(Builder.ToString(), QStringLiteral("* [x] [] [aux].[t]"));
  EXPECT_EQ(Builder.CurrentCol(), Builder.ToString().size());
}

TEST(SQLKeywords, KnowsEveryWordOfTheKeywordListInAnyCase) {
  const QStringList &Words = SQLiteKeywords().Words();
  // Has to stop the test on an empty list, since first() requires at least one element.
  ASSERT_FALSE(Words.isEmpty());
  EXPECT_EQ(Words.first(), QStringLiteral("ABORT"));
  for (const QString &Word : Words) {
    SCOPED_TRACE(qPrintable(Word));
    EXPECT_TRUE(IsSQLKeyword(Word));
    EXPECT_TRUE(IsSQLKeyword(Word.toLower()));
  }
  EXPECT_TRUE(IsSQLKeyword(QStringLiteral("Select")));
  // Near misses: a keyword with a letter more or less, a function name, and a keyword in brackets,
  // which is an ordinary name.
  for (const char *Word : {"", "foo", "ABORTS", "selec", "count", "[select]"}) {
    SCOPED_TRACE(Word);
    EXPECT_FALSE(IsSQLKeyword(QString::fromLatin1(Word)));
  }
}

TEST(SQLNames, TellsValidNames) {
  struct Case {
    const char *Name;
    QString Text;
    bool Valid;
  };
  // A bare name may not start with a digit or contain blanks or operators such as minus and
  // percent, but quotes lift these limits. Inside double, single or back quotes the quote
  // character has to be doubled, so "a""b" is valid and "a"b" is not. Brackets have no such
  // escape: [a]b] fails, while an opening bracket inside is harmless.
  const Case Cases[] = {
      {"Empty", QString(), false},
      {"SingleLetter", QStringLiteral("a"), true},
      {"LeadingDigit", QStringLiteral("1abc"), false},
      {"LeadingDigitInBrackets", QStringLiteral("[1abc]"), true},
      {"EmptyBrackets", QStringLiteral("[]"), true},
      {"ClosingBracketInside", QStringLiteral("[a]b]"), false},
      {"OpeningBracketInside", QStringLiteral("[a[b]"), true},
      {"LoneBracket", QStringLiteral("["), false},
      {"LoneClosingBracket", QStringLiteral("]"), false},
      {"LoneDoubleQuote", QStringLiteral("\""), false},
      {"LoneSingleQuote", QStringLiteral("'"), false},
      {"LoneBackQuote", QStringLiteral("`"), false},
      {"Minus", QStringLiteral("a-b"), false},
      {"Blank", QStringLiteral("a b"), false},
      {"BlankInDoubleQuotes", QStringLiteral("\"a b\""), true},
      {"DoubledDoubleQuote", QStringLiteral("\"a\"\"b\""), true},
      {"LoneDoubleQuoteInside", QStringLiteral("\"a\"b\""), false},
      {"DoubledSingleQuote", QStringLiteral("'a''b'"), true},
      {"DoubledBackQuote", QStringLiteral("`a``b`"), true},
      {"LineBreakInQuotes", QStringLiteral("\"a\nb\""), true},
      {"NameCharacters", QStringLiteral("a!#$@\\^_{}~"), true},
      {"NonAscii", S("Größe"), true},
      {"Percent", QStringLiteral("a%"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsValidSQLName(C.Text), C.Valid);
  }
}

TEST(SQLTextFunctions, IndentsLines) {
  struct Case {
    const char *Name;
    QString Text;
    int Count;
    bool IndentFirst;
    QString Expected;
  };
  // \r, \n and \r\n each count as one break and come out as \r\n, and a final break is dropped. An
  // empty line in the middle still receives its blanks, but an empty text stays empty even with
  // IndentFirst. Breaks inside quotes are copied unchanged. Quotes in comments open nothing: the
  // apostrophe in "-- it's" must not make the following break look like part of a string.
  const Case Cases[] = {
      {"TwoLines", QStringLiteral("a\nb"), 2, false, QStringLiteral("a\r\n  b")},
      {"IndentFirst", QStringLiteral("a\nb"), 2, true, QStringLiteral("  a\r\n  b")},
      {"FinalBreakDropped", QStringLiteral("a\r\nb\r\n"), 1, false, QStringLiteral("a\r\n b")},
      {"MixedBreaks", QStringLiteral("a\rb\r\nc\nd"), 1, false, QStringLiteral("a\r\n b\r\n c\r\n d")},
      {"EmptyLineKept", QStringLiteral("a\n\nb"), 1, false, QStringLiteral("a\r\n \r\n b")},
      {"Empty", QString(), 4, true, QString()},
      {"ZeroCount", QStringLiteral("a\nb"), 0, true, QStringLiteral("a\r\nb")},
      {"BreakInsideString", QStringLiteral("SELECT 'a\nb',\nx"), 2, false, QStringLiteral("SELECT 'a\nb',\r\n  x")},
      {"BreaksInsideQuotedNames", QStringLiteral("\"c\r\nd\"\n[e\rf]\n`g\nh`"), 1, false,
       QStringLiteral("\"c\r\nd\"\r\n [e\rf]\r\n `g\nh`")},
      {"DoubledQuoteInString", QStringLiteral("'it''s\n'\nx"), 1, false, QStringLiteral("'it''s\n'\r\n x")},
      {"QuoteInLineComment", QStringLiteral("-- it's\n'a\nb'"), 1, false, QStringLiteral("-- it's\r\n 'a\nb'")},
      {"QuoteInBlockComment", QStringLiteral("/* it's\n*/ 'a\nb'"), 1, false, QStringLiteral("/* it's\r\n */ 'a\nb'")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IndentLines(C.Text, C.Count, C.IndentFirst), C.Expected);
  }
  EXPECT_EQ(Spaces(3), QStringLiteral("   "));
  EXPECT_EQ(Spaces(0), QString());
  // A negative count gives an empty string, just like zero.
  EXPECT_EQ(Spaces(-1), QString());
}

// Re-indenting a nested text never changes a value: a line break inside a string or a quoted name stays.
TEST(SQLTextFunctions, IndentingKeepsStringsAndNamesInSQLite) {
  const TReferenceSQLite &Lib = TReferenceSQLite::Instance();
  ASSERT_TRUE(Lib.Loaded()) << "libsqlite3.so.0 is needed for this test";
  TReferenceSQLite::TDatabase Db(Lib);
  ASSERT_EQ(Db.Exec(QStringLiteral("CREATE TABLE t(\"c\nd\"); INSERT INTO t VALUES ('x');")), QString());
  // Only the break before FROM may be rewritten. Were the one in "c\nd" changed, it would no
  // longer name the column, and the result would not be the literal followed by the stored x.
  const QString Nested = IndentLines(QStringLiteral("SELECT 'line1\nline2' || \"c\nd\"\nFROM t"), 4, true);
  EXPECT_EQ(Db.Column(QStringLiteral("SELECT * FROM (\r\n") + Nested + QStringLiteral(")")),
            QStringList{QStringLiteral("line1\nline2x")});
}

TEST(SQLTextFunctions, ParenthesizesExpressionsOnlyWhenNeeded) {
  struct Case {
    const char *Name;
    QString Text;
    QString Expected;
  };
  // Plain words and digits stay as they are, while a sign or a decimal point is enough to add
  // parentheses. "(1)+(2)" starts and ends with parentheses, yet its first group closes after
  // three characters, so it is wrapped. Parentheses inside quotes are not counted; otherwise the
  // one in back quotes would hide that the first group closes early.
  const Case Cases[] = {
      {"Number", QStringLiteral("0"), QStringLiteral("0")},
      {"Keyword", QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("CURRENT_TIMESTAMP")},
      {"Negative", QStringLiteral("-1"), QStringLiteral("(-1)")},
      {"Fraction", QStringLiteral("1.5"), QStringLiteral("(1.5)")},
      {"QuotedLiteralWithOperators", QStringLiteral("'a+b'"), QStringLiteral("'a+b'")},
      {"TwoLiterals", QStringLiteral("'a' || 'b'"), QStringLiteral("('a' || 'b')")},
      {"Enclosed", QStringLiteral("(1+2)"), QStringLiteral("(1+2)")},
      {"EnclosedWithBlanks", QStringLiteral(" (1+2) "), QStringLiteral(" (1+2) ")},
      {"TwoGroups", QStringLiteral("(1)+(2)"), QStringLiteral("((1)+(2))")},
      {"ParenInsideString", QStringLiteral("(')' || x)"), QStringLiteral("(')' || x)")},
      {"ParenInsideBrackets", QStringLiteral("([a)b] + 1)"), QStringLiteral("([a)b] + 1)")},
      {"OpenParenInsideBackQuotes", QStringLiteral("(`(`) + (1)"), QStringLiteral("((`(`) + (1))")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ParenthesizeIfNeeded(C.Text), C.Expected);
  }
  // A lone opening parenthesis never closes, so it does not count as enclosed.
  EXPECT_TRUE(NeedsEnclosingParens(QStringLiteral("(")));
  EXPECT_TRUE(IsQuotedLiteral(QStringLiteral("\"x\"")));
  // The opening and closing quote have to be two separate characters: '' passes as an empty
  // literal, a single ' does not.
  EXPECT_TRUE(IsQuotedLiteral(QStringLiteral("''")));
  EXPECT_FALSE(IsQuotedLiteral(QStringLiteral("'")));
  EXPECT_FALSE(IsQuotedLiteral(QStringLiteral("[x]")));
  EXPECT_FALSE(ContainsOperatorChars(QStringLiteral("abc_1")));
  // The quote characters belong to this set too, so 'a+b' stays unwrapped only because a whole
  // quoted literal takes precedence over the operator check.
  for (const QChar C : QStringLiteral("\"$%&'()*+,-./:;<=>?@`|"))
    EXPECT_TRUE(ContainsOperatorChars(QString(C))) << QString(C).toStdString();
}
