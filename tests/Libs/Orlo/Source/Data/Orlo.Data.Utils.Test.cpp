/*
 * Checks how SQL names are quoted, split, compared and listed, and how dates and binary values are
 * turned into SQL text and back. Most tests walk a table of named cases, with SCOPED_TRACE
 * reporting the failing one. The quote pair and the blob size limit are shared by the whole
 * process, so tests that change them must put them back; the TQuotePair guard does this for the
 * pair. Two tests also run the quoted names in a real SQLite library, to confirm that the engine
 * reads them as the tables expect.
 */
#include "Orlo.Data.Utils.h"

#include "SQLText.ReferenceEngine.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Sets the process-wide quote pair for one test and restores the previous pair afterwards.
class TQuotePair {
public:
  // FOld is initialised before the body runs, so it holds the pair that was in force before Pair
  // replaces it. Guards can therefore be nested, as long as they end in reverse order.
  explicit TQuotePair(const QString &Pair) : FOld(IdentifierQuoteChars()) { SetIdentifierQuoteChars(Pair); }
  ~TQuotePair() { SetIdentifierQuoteChars(FOld); }
  // A copy would restore FOld a second time, possibly while another guard's pair is in force.
  TQuotePair(const TQuotePair &) = delete;
  TQuotePair &operator=(const TQuotePair &) = delete;

private:
  QString FOld;
};

// A pair is a string of two characters, the opening one first.
const QString Brackets = QStringLiteral("[]");
const QString DoubleQuotes = QStringLiteral("\"\"");

// toHex writes lower-case digits, so the expected bytes in the tables are lower case too. Using Qt
// here keeps the check independent of BytesToHex, which is tested below.
QString Hex(const QByteArray &Bytes) { return QString::fromLatin1(Bytes.toHex()); }

} // namespace

TEST(IdentifierQuoting, QuotePairStartsAsBracketsAndClearingItKeepsQuoting) {
  // This holds the starting value only as long as every test that changes the pair restores it.
  EXPECT_EQ(IdentifierQuoteChars(), Brackets);
  // The braces matter: with QString() the line would declare a function named Off and no guard
  // would exist.
  TQuotePair Off(QString{});
  EXPECT_EQ(IdentifierQuoteChars(), QString());
  // With the pair cleared, names fall back to double quotes instead of going out bare.
  EXPECT_EQ(QuoteIdentifier(QStringLiteral("a b")), QStringLiteral("\"a b\""));
  EXPECT_EQ(QuoteQualifiedName(QStringLiteral("main.[a b]")), QStringLiteral("\"main\".\"a b\""));
}

TEST(IdentifierQuoting, QuotesWithEitherPair) {
  struct Case {
    const char *Name;
    QString Input;
    QString WithBrackets;
    QString WithDoubleQuotes;
  };
  // SQLite has no escape for "]" inside brackets, so a name with a bracket in it switches to
  // double quotes, where an inner quote is doubled: a]b becomes "a]b". Well-formed quoted names
  // pass unchanged under either pair, except single-quoted ones, which are unquoted and quoted
  // anew because SQL uses those quotes for strings. Malformed quoting counts as part of the raw
  // name, so [a]b] is wrapped whole. A star stays bare as the wildcard.
  const Case Cases[] = {
      {"Plain", QStringLiteral("t"), QStringLiteral("[t]"), QStringLiteral("\"t\"")},
      {"Blank", QStringLiteral("My Table"), QStringLiteral("[My Table]"), QStringLiteral("\"My Table\"")},
      {"Empty", QString(), QStringLiteral("[]"), QStringLiteral("\"\"")},
      {"Star", QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*")},
      {"StarWithBlanks", QStringLiteral(" * "), QStringLiteral(" * "), QStringLiteral(" * ")},
      {"AlreadyBracketed", QStringLiteral("[x y]"), QStringLiteral("[x y]"), QStringLiteral("[x y]")},
      {"AlreadyDoubleQuoted", QStringLiteral("\"a\"\"b\""), QStringLiteral("\"a\"\"b\""),
       QStringLiteral("\"a\"\"b\"")},
      {"AlreadyBackQuoted", QStringLiteral("`x`"), QStringLiteral("`x`"), QStringLiteral("`x`")},
      {"SingleQuotedIsRequoted", QStringLiteral("'it''s'"), QStringLiteral("[it's]"), QStringLiteral("\"it's\"")},
      {"ClosingBracketInside", QStringLiteral("a]b"), QStringLiteral("\"a]b\""), QStringLiteral("\"a]b\"")},
      {"OpeningBracketInside", QStringLiteral("a[b"), QStringLiteral("\"a[b\""), QStringLiteral("\"a[b\"")},
      {"DoubleQuoteInside", QStringLiteral("a\"b"), QStringLiteral("[a\"b]"), QStringLiteral("\"a\"\"b\"")},
      {"Injection", QStringLiteral("a]\"; DROP TABLE x; --"), QStringLiteral("\"a]\"\"; DROP TABLE x; --\""),
       QStringLiteral("\"a]\"\"; DROP TABLE x; --\"")},
      {"MalformedBrackets", QStringLiteral("[a]b]"), QStringLiteral("\"[a]b]\""), QStringLiteral("\"[a]b]\"")},
      {"MalformedDoubleQuotes", QStringLiteral("\"a\"b\""), QStringLiteral("[\"a\"b\"]"),
       QStringLiteral("\"\"\"a\"\"b\"\"\"")},
      {"LoneQuote", QStringLiteral("\""), QStringLiteral("[\"]"), QStringLiteral("\"\"\"\"")},
      {"NonAscii", QStringLiteral("Größe"), QStringLiteral("[Größe]"), QStringLiteral("\"Größe\"")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    {
      // Each pair has its own block, so this guard has restored the old pair before the next one
      // is set.
      TQuotePair Pair(Brackets);
      EXPECT_EQ(QuoteIdentifier(C.Input), C.WithBrackets);
    }
    {
      TQuotePair Pair(DoubleQuotes);
      EXPECT_EQ(QuoteIdentifier(C.Input), C.WithDoubleQuotes);
    }
  }
}

TEST(IdentifierQuoting, QuoteWithCharsDoublesTheClosingCharacter) {
  EXPECT_EQ(QuoteWithChars(QStringLiteral("a`b"), QStringLiteral("``")), QStringLiteral("`a``b`"));
  // With different opening and closing characters only the closing one is doubled: a)b gives
  // (a))b).
  EXPECT_EQ(QuoteWithChars(QStringLiteral("a)b"), QStringLiteral("()")), QStringLiteral("(a))b)"));
  // Brackets are the exception: the text goes into double quotes, because a doubled "]" would not
  // be read back as one.
  EXPECT_EQ(QuoteWithChars(QStringLiteral("a]b"), Brackets), QStringLiteral("\"a]b\""));
  // A pair of one character is unusable, and this function then returns the text as it is.
  // QuoteIdentifier falls back to double quotes in that situation.
  EXPECT_EQ(QuoteWithChars(QStringLiteral("ab"), QStringLiteral("[")), QStringLiteral("ab"));
}

TEST(IdentifierQuoting, RecognisesOnlyWellFormedQuotedNames) {
  struct Case {
    const char *Name;
    QString Input;
    bool Quoted;
    QString Unquoted;
  };
  // Quoted means matching outer characters with each inner closing quote doubled. A "]" inside
  // brackets cannot be doubled, so [a]b] is not quoted, while an inner "[" is harmless. Text that
  // is not well-formed comes back from UnquoteIdentifier unchanged, never with just one quote
  // removed.
  const Case Cases[] = {
      {"Brackets", QStringLiteral("[a b]"), true, QStringLiteral("a b")},
      {"BracketsKeepOpeningBracket", QStringLiteral("[a[b]"), true, QStringLiteral("a[b")},
      {"BracketsWithClosingInside", QStringLiteral("[a]b]"), false, QStringLiteral("[a]b]")},
      {"DoubledDoubleQuote", QStringLiteral("\"a\"\"b\""), true, QStringLiteral("a\"b")},
      {"LoneDoubleQuoteInside", QStringLiteral("\"a\"b\""), false, QStringLiteral("\"a\"b\"")},
      {"DoubledBackQuote", QStringLiteral("`a``b`"), true, QStringLiteral("a`b")},
      {"DoubledSingleQuote", QStringLiteral("'it''s'"), true, QStringLiteral("it's")},
      {"EmptyQuoted", QStringLiteral("\"\""), true, QString()},
      {"SingleCharacter", QStringLiteral("\""), false, QStringLiteral("\"")},
      {"Mismatched", QStringLiteral("[a\""), false, QStringLiteral("[a\"")},
      {"Plain", QStringLiteral("abc"), false, QStringLiteral("abc")},
      {"QuoteAtEndOfContent", QStringLiteral("\"a\"\"\""), true, QStringLiteral("a\"")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsQuotedIdentifier(C.Input), C.Quoted);
    EXPECT_EQ(UnquoteIdentifier(C.Input), C.Unquoted);
  }
}

TEST(IdentifierQuoting, QuotesOnlyWhenNeeded) {
  TQuotePair Pair(Brackets);
  struct Case {
    const char *Name;
    QString Input;
    QString Expected;
  };
  // The name is unquoted first, then judged by its content: "abc" loses its needless quotes, while
  // `a b` is rewritten with the current pair. Quotes around a star must stay, since without them
  // the column name would become the wildcard. For "[x]" the content itself has brackets, so
  // double quotes are needed and dropping them would name x instead.
  const Case Cases[] = {
      // A keyword is never written bare: it would be read as the keyword or as a special value.
      {"Keyword", QStringLiteral("select"), QStringLiteral("[select]")},
      {"KeywordInOtherCase", QStringLiteral("Order"), QStringLiteral("[Order]")},
      {"SpecialValue", QStringLiteral("current_date"), QStringLiteral("[current_date]")},
      {"QuotedKeyword", QStringLiteral("\"order\""), QStringLiteral("[order]")},
      {"KeywordPrefix", QStringLiteral("orders"), QStringLiteral("orders")},
      {"Main", QStringLiteral("main"), QStringLiteral("main")},
      {"NonAsciiLetters", QStringLiteral("Größe"), QStringLiteral("Größe")},
      {"LeadingDigit", QStringLiteral("1abc"), QStringLiteral("[1abc]")},
      {"Minus", QStringLiteral("a-b"), QStringLiteral("[a-b]")},
      {"Blank", QStringLiteral("a b"), QStringLiteral("[a b]")},
      {"Dollar", QStringLiteral("a$"), QStringLiteral("[a$]")},
      {"QuotedPlain", QStringLiteral("\"abc\""), QStringLiteral("abc")},
      {"QuotedWithBlank", QStringLiteral("`a b`"), QStringLiteral("[a b]")},
      {"Empty", QString(), QStringLiteral("[]")},
      {"InnerTextLooksQuoted", QStringLiteral("\"[x]\""), QStringLiteral("\"[x]\"")},
      {"Star", QStringLiteral("*"), QStringLiteral("*")},
      {"QuotedStarIsAName", QStringLiteral("\"*\""), QStringLiteral("[*]")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(QuoteIdentifierIfNeeded(C.Input), C.Expected);
  }
  // This variant keeps an empty name empty, where QuoteIdentifierIfNeeded writes [] for it.
  EXPECT_EQ(QuoteNonEmptyIdentifierIfNeeded(QString()), QString());
  EXPECT_EQ(QuoteNonEmptyIdentifierIfNeeded(QStringLiteral("a b")), QStringLiteral("[a b]"));
  EXPECT_TRUE(IsPlainIdentifier(QStringLiteral("_x9")));
  EXPECT_FALSE(IsPlainIdentifier(QString()));
}

TEST(IdentifierQuoting, SplitsQualifiedNamesOutsideQuotes) {
  struct Case {
    const char *Name;
    QString Input;
    QString Schema;
    QString Object;
  };
  // The split is at the first dot outside quotes. In "a"".b".c the doubled quote keeps the quoted
  // part open, so the first dot belongs to the name a".b. Whatever follows the split stays in the
  // object, as b.c does, and a single part is an object without a schema.
  const Case Cases[] = {
      {"Qualified", QStringLiteral("main.t"), QStringLiteral("main"), QStringLiteral("t")},
      {"DotsInsideBrackets", QStringLiteral("[my.schema].[my.table]"), QStringLiteral("my.schema"),
       QStringLiteral("my.table")},
      {"Single", QStringLiteral("t"), QString(), QStringLiteral("t")},
      {"DotsInsideQuotes", QStringLiteral("\"a.b\".'c.d'"), QStringLiteral("a.b"), QStringLiteral("c.d")},
      {"DoubledQuoteBeforeDot", QStringLiteral("\"a\"\".b\".c"), QStringLiteral("a\".b"), QStringLiteral("c")},
      {"ThirdPartKept", QStringLiteral("a.b.c"), QStringLiteral("a"), QStringLiteral("b.c")},
      {"TrailingDot", QStringLiteral("t."), QStringLiteral("t"), QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The old contents show that both outputs are overwritten, also when the result is empty.
    QString Schema = QStringLiteral("stale");
    QString Object = QStringLiteral("stale");
    SplitObjectName(C.Input, Schema, Object);
    EXPECT_EQ(Schema, C.Schema);
    EXPECT_EQ(Object, C.Object);
  }
}

TEST(IdentifierQuoting, SplitsColumnNamesFromTheRight) {
  struct Case {
    const char *Name;
    QString Input;
    QString Schema;
    QString Table;
    QString Column;
  };
  // The number of parts decides their meaning: one is a column, two are table and column, three
  // add the schema in front. Parts beyond the third are not dropped but stay in the column, as
  // with c.d.
  const Case Cases[] = {
      {"Column", QStringLiteral("[a b]"), QString(), QString(), QStringLiteral("a b")},
      {"TableColumn", QStringLiteral("t.c"), QString(), QStringLiteral("t"), QStringLiteral("c")},
      {"SchemaTableColumn", QStringLiteral("main.[t.x].c"), QStringLiteral("main"), QStringLiteral("t.x"),
       QStringLiteral("c")},
      {"RestStaysInColumn", QStringLiteral("s.t.c.d"), QStringLiteral("s"), QStringLiteral("t"),
       QStringLiteral("c.d")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QString Schema;
    QString Table;
    QString Column;
    SplitColumnName(C.Input, Schema, Table, Column);
    EXPECT_EQ(Schema, C.Schema);
    EXPECT_EQ(Table, C.Table);
    EXPECT_EQ(Column, C.Column);
    // HasTableQualifier must agree with the split, so a dot inside quotes does not count as a
    // qualifier.
    EXPECT_EQ(HasTableQualifier(C.Input), !C.Table.isEmpty());
  }
}

TEST(IdentifierQuoting, NextNamePartWalksTheParts) {
  const QString Text = QStringLiteral("[a.b].\"c\".d");
  // Positions count from 1, and each call moves Index past the dot that ends the part.
  qsizetype Index = 1;
  EXPECT_EQ(NextNamePart(Text, Index), QStringLiteral("a.b"));
  // [a.b] takes positions 1 to 5 and the dot is at 6, so the next part starts at 7.
  EXPECT_EQ(Index, 7);
  EXPECT_EQ(NextNamePart(Text, Index), QStringLiteral("c"));
  EXPECT_EQ(NextNamePart(Text, Index), QStringLiteral("d"));
  // One past the last character marks the end, and a further call returns an empty text instead of
  // reading beyond it.
  EXPECT_EQ(Index, Text.size() + 1);
  EXPECT_EQ(NextNamePart(Text, Index), QString());
}

TEST(IdentifierQuoting, QuotesObjectAndColumnNames) {
  // The guard must come before the table, because the quoting calls run while Cases is being
  // built.
  TQuotePair Pair(Brackets);
  struct Case {
    const char *Name;
    QString Actual;
    QString Expected;
  };
  // QuoteObjectName takes separate parts and keeps valid quotes, so "t" stays as given, and a
  // schema of just "" counts as none. The functions for qualified names split and unquote first,
  // then quote with the current pair, so "a""b" becomes [a"b]. They must not unquote a second
  // time: the name in "[x]" has brackets of its own. A bare star remains the wildcard, a quoted
  // one remains a name. FullObjectName adds main where no schema is given, and ShortObjectName
  // removes it in any letter case.
  const Case Cases[] = {
      {"ObjectWithSchema", QuoteObjectName(QStringLiteral("main"), QStringLiteral("t")), QStringLiteral("[main].[t]")},
      {"ObjectEmptySchema", QuoteObjectName(QString(), QStringLiteral("t")), QStringLiteral("[t]")},
      {"ObjectEmptyQuotedSchema", QuoteObjectName(QStringLiteral("\"\""), QStringLiteral("t")),
       QStringLiteral("[t]")},
      {"ObjectQuotedParts", QuoteObjectName(QStringLiteral("[s]"), QStringLiteral("\"t\"")),
       QStringLiteral("[s].\"t\"")},
      {"ColumnOfTable", QuoteColumnName(QStringLiteral("t"), QStringLiteral("c")), QStringLiteral("[t].[c]")},
      {"ColumnNoTable", QuoteColumnName(QString(), QStringLiteral("c")), QStringLiteral("[c]")},
      {"ColumnWithSchema", QuoteColumnName(QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("c")),
       QStringLiteral("[s].[t].[c]")},
      {"ColumnEmptySchema", QuoteColumnName(QString(), QStringLiteral("t"), QStringLiteral("c")),
       QStringLiteral("[t].[c]")},
      {"ObjectIfNeeded", QuoteObjectNameIfNeeded(QStringLiteral("main"), QStringLiteral("my t")),
       QStringLiteral("main.[my t]")},
      {"QualifiedPlain", QuoteQualifiedName(QStringLiteral("main.t")), QStringLiteral("[main].[t]")},
      {"QualifiedQuoted", QuoteQualifiedName(QStringLiteral("[my.schema].\"a\"\"b\"")),
       QStringLiteral("[my.schema].[a\"b]")},
      {"QualifiedRawPartNotUnquotedTwice", QuoteQualifiedName(QStringLiteral("\"[x]\"")),
       QStringLiteral("\"[x]\"")},
      {"QualifiedStar", QuoteQualifiedName(QStringLiteral("t.*")), QStringLiteral("[t].*")},
      {"QualifiedQuotedStar", QuoteQualifiedName(QStringLiteral("t.\"*\"")), QStringLiteral("[t].[*]")},
      {"QualifiedColumnStar", QuoteQualifiedColumnName(QStringLiteral("main.t.*")), QStringLiteral("[main].[t].*")},
      {"QualifiedColumnQuotedStar", QuoteQualifiedColumnName(QStringLiteral("t.`*`")), QStringLiteral("[t].[*]")},
      {"QualifiedIfNeededQuotedStar", QuoteQualifiedNameIfNeeded(QStringLiteral("[*]")), QStringLiteral("[*]")},
      {"FullNameQuotedStar", FullObjectName(QStringLiteral("\"*\"")), QStringLiteral("main.[*]")},
      {"QualifiedColumnThreeParts", QuoteQualifiedColumnName(QStringLiteral("s.t.c")),
       QStringLiteral("[s].[t].[c]")},
      {"QualifiedColumnOnePart", QuoteQualifiedColumnName(QStringLiteral("c")), QStringLiteral("[c]")},
      {"QualifiedIfNeeded", QuoteQualifiedNameIfNeeded(QStringLiteral("[main].[a b]")),
       QStringLiteral("main.[a b]")},
      {"FullName", FullObjectName(QStringLiteral("t")), QStringLiteral("main.t")},
      {"FullNameKeepsSchema", FullObjectName(QStringLiteral("[aux db].t")), QStringLiteral("[aux db].t")},
      {"ShortNameOfMain", ShortObjectName(QStringLiteral("[MAIN].t")), QStringLiteral("t")},
      {"ShortNameOfOther", ShortObjectName(QStringLiteral("aux.t")), QStringLiteral("aux.t")},
      {"SchemaOrMainEmpty", SchemaOrMain(QString()), QStringLiteral("main")},
      {"SchemaOrMainGiven", SchemaOrMain(QStringLiteral("temp")), QStringLiteral("temp")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Actual, C.Expected);
  }
}

TEST(IdentifierQuoting, ComparesNamesAsSQLiteDoes) {
  TQuotePair Pair(Brackets);
  EXPECT_TRUE(SameIdentifier(QStringLiteral("Name"), QStringLiteral("[name]")));
  // Both sides are compared after unquoting: they hold A"b and a"B, which differ only in letter
  // case.
  EXPECT_TRUE(SameIdentifier(QStringLiteral("\"A\"\"b\""), QStringLiteral("`a\"B`")));
  EXPECT_FALSE(SameIdentifier(QStringLiteral("a"), QStringLiteral("b")));
  // Only ASCII letters are folded, as in SQLite itself, so Ä and ä are different names.
  EXPECT_FALSE(SameTextLower(QStringLiteral("Ä"), QStringLiteral("ä")));
  EXPECT_TRUE(SameTextLower(QStringLiteral("INSERT"), QStringLiteral("insert")));
  EXPECT_TRUE(SameColumnName(QStringLiteral("t.Col"), QStringLiteral("[T].\"col\"")));
  // A qualified name is not equal to an unqualified one, even with the same column part.
  EXPECT_FALSE(SameColumnName(QStringLiteral("t.col"), QStringLiteral("col")));
  EXPECT_TRUE(SameObjectName(QStringLiteral("main.t"), QStringLiteral("[main].[t]"), true));
  // The last argument asks for a comparison by letter case: id and ID differ with true and match
  // with false.
  EXPECT_FALSE(SameObjectName(QStringLiteral("main.id"), QStringLiteral("main.ID"), true));
  EXPECT_TRUE(SameObjectName(QStringLiteral("main.id"), QStringLiteral("[MAIN].ID"), false));
  const QStringList Names{QStringLiteral("[a b]"), QStringLiteral("t.c")};
  EXPECT_TRUE(ContainsIdentifier(Names, QStringLiteral("A B")));
  // Each entry is taken as one whole name here, so c is not found in t.c. ContainsColumnName
  // compares the parts one by one.
  EXPECT_FALSE(ContainsIdentifier(Names, QStringLiteral("c")));
  EXPECT_TRUE(ContainsColumnName(Names, QStringLiteral("[T].C")));
  EXPECT_FALSE(ContainsColumnName(Names, QStringLiteral("x.c")));
}

TEST(IdentifierQuoting, ReadsAndWritesNameLists) {
  TQuotePair Pair(Brackets);
  QStringList List;
  // Blanks around items are trimmed and separators inside quotes do not split. Two separators in a
  // row give an empty item, but one at the very end adds nothing, so five items remain.
  SplitIdentifierList(QStringLiteral(" a , \"b,c\", [d,e] ,, f,"), List, QLatin1Char(','));
  EXPECT_EQ(List, QStringList({QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("d,e"), QString(),
                               QStringLiteral("f")}));
  // List still holds the five items from before; an empty text must clear it and not add an empty
  // item.
  SplitIdentifierList(QString(), List, QLatin1Char(','));
  EXPECT_TRUE(List.isEmpty());

  qsizetype Index = 1;
  EXPECT_EQ(NextListItem(QStringLiteral("x;y"), Index, QLatin1Char(';')), QStringLiteral("x"));
  // x is at position 1 and the separator at 2, so the next item starts at 3, counted from 1 as in
  // NextNamePart.
  EXPECT_EQ(Index, 3);

  const QStringList Names{QStringLiteral("a"), QStringLiteral("b c")};
  // The flag chooses between quoting where needed and quoting every name. A comma is followed by a
  // blank, a semicolon is not.
  EXPECT_EQ(JoinIdentifierList(Names, false, QLatin1Char(',')), QStringLiteral("a, [b c]"));
  EXPECT_EQ(JoinIdentifierList(Names, true, QLatin1Char(';')), QStringLiteral("[a];[b c]"));

  QStringList Changed = Names;
  QuoteIdentifierList(Changed);
  EXPECT_EQ(Changed, QStringList({QStringLiteral("[a]"), QStringLiteral("[b c]")}));
  UnquoteIdentifierList(Changed);
  // Unquoting gives back the original list, so the conversion in place loses nothing for these
  // names.
  EXPECT_EQ(Changed, Names);
  QuoteIdentifierListIfNeeded(Changed);
  EXPECT_EQ(Changed, QStringList({QStringLiteral("a"), QStringLiteral("[b c]")}));

  QStringList Sorted{QStringLiteral("[b]"), QStringLiteral("\"A\""), QStringLiteral("c")};
  // The two numbers are positions in the list: "A" at 1 sorts before [b] at 0. Quotes and letter
  // case are ignored, which the last check shows by treating [X] and x as equal.
  EXPECT_LT(CompareUnquotedNames(Sorted, 1, 0), 0);
  EXPECT_GT(CompareUnquotedNames(Sorted, 2, 0), 0);
  EXPECT_EQ(CompareUnquotedNames(QStringList({QStringLiteral("[X]"), QStringLiteral("x")}), 0, 1), 0);
}

// A crafted name quoted with either pair and run as part of a statement names exactly that table, and the
// text after its "]" or quote is never executed.
TEST(IdentifierQuoting, HostileNamesNameExactlyThatTableInSQLite) {
  const TReferenceSQLite &Lib = TReferenceSQLite::Instance();
  // The library is loaded at run time; without it the test fails here instead of passing without
  // having checked anything.
  ASSERT_TRUE(Lib.Loaded()) << "libsqlite3.so.0 is needed for this test";
  // The names hold closing characters of both pairs, a statement that would drop x, and names that
  // are legal only in quotes.
  const QString Names[] = {
      QStringLiteral("a]\"; DROP TABLE x; --"),
      QStringLiteral("a\"; DROP TABLE x; --"),
      QStringLiteral("a`]; DROP TABLE x; --"),
      QStringLiteral("a[b"),
      QStringLiteral("]"),
      QStringLiteral("\""),
      QStringLiteral("my table"),
      QStringLiteral("Größe"),
      QStringLiteral("select"),
      QStringLiteral("1abc"),
      QStringLiteral("[x]y"),
  };
  for (const QString &Pair : {Brackets, DoubleQuotes}) {
    TQuotePair Guard(Pair);
    for (const QString &Name : Names) {
      SCOPED_TRACE(qPrintable(Pair + QStringLiteral(" ") + Name));
      // A new database for every name keeps the query on sqlite_master below down to the one table
      // created for it.
      TReferenceSQLite::TDatabase Db(Lib);
      // Table x with its value 7 is the witness: if any text after a closing quote ran as SQL, x
      // would be gone.
      ASSERT_EQ(Db.Exec(QStringLiteral("CREATE TABLE x(v); INSERT INTO x VALUES (7);")), QString());
      const QString Quoted = QuoteIdentifier(Name);
      EXPECT_EQ(Db.Exec(QStringLiteral("CREATE TABLE %1(v); INSERT INTO %1 VALUES (1);").arg(Quoted)), QString());
      // The engine must have stored exactly the original name, without quotes or doubled
      // characters.
      EXPECT_EQ(Db.Column(QStringLiteral("SELECT name FROM sqlite_master WHERE name <> 'x'")), QStringList{Name});
      // Passing the quoted name through the qualified form checks that dots, quotes and brackets
      // within it survive being split and quoted again. The single row counted below proves that
      // it still means the same table.
      const QString Qualified = QuoteQualifiedName(QStringLiteral("main.") + Quoted);
      EXPECT_EQ(Db.Column(QStringLiteral("SELECT count(*) FROM %1").arg(Qualified)),
                QStringList{QStringLiteral("1")});
      EXPECT_EQ(Db.Column(QStringLiteral("SELECT v FROM x")), QStringList{QStringLiteral("7")});
    }
  }
}

// A column named "*" written in quotes stays that column: it never turns into the wildcard.
TEST(IdentifierQuoting, QuotedStarNamesTheColumnInSQLite) {
  const TReferenceSQLite &Lib = TReferenceSQLite::Instance();
  ASSERT_TRUE(Lib.Loaded()) << "libsqlite3.so.0 is needed for this test";
  TQuotePair Guard(Brackets);
  TReferenceSQLite::TDatabase Db(Lib);
  // The two columns hold different texts, so the result shows which of them was read.
  ASSERT_EQ(Db.Exec(QStringLiteral("CREATE TABLE t(\"*\", b); INSERT INTO t VALUES ('star', 'other');")), QString());
  for (const QString &Column : {QuoteQualifiedColumnName(QStringLiteral("t.\"*\"")),
                                QuoteQualifiedName(QStringLiteral("t.[*]")), QuoteIdentifierIfNeeded(QStringLiteral("`*`"))}) {
    SCOPED_TRACE(qPrintable(Column));
    // In a call with two arguments a bare * is a syntax error, so 'star' can come only from the
    // column itself. A plain SELECT * would also have run and hidden the difference.
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT group_concat(%1, '|') FROM t").arg(Column)),
              QStringList{QStringLiteral("star")});
  }
}

TEST(DateTimeTexts, FormatsWithFixedSeparators) {
  struct Case {
    const char *Name;
    double Value;
    QString Date;
    QString Time;
  };
  // The whole part counts days from 1899-12-30 and the fraction is always taken as positive: -1.25
  // is day -1, December 29, plus a quarter of a day, so 06:00. Times are rounded to the
  // millisecond, so the 0.4 ms added to noon vanish. The first and last calendar days, -693593 and
  // 2958465, mark the range that can be written.
  const Case Cases[] = {
      {"Origin", 0.0, QStringLiteral("1899-12-30"), QStringLiteral("00:00:00.000")},
      {"UnixEpochNoon", 25569.5, QStringLiteral("1970-01-01"), QStringLiteral("12:00:00.000")},
      {"Milliseconds", 43861.0 + (10 * 3600 + 20 * 60 + 30.123) / 86400.0, QStringLiteral("2020-01-31"),
       QStringLiteral("10:20:30.123")},
      {"LeapDay", 43890.25, QStringLiteral("2020-02-29"), QStringLiteral("06:00:00.000")},
      {"NegativeTakesAbsoluteFraction", -1.25, QStringLiteral("1899-12-29"), QStringLiteral("06:00:00.000")},
      {"FirstDay", -693593.0, QStringLiteral("0001-01-01"), QStringLiteral("00:00:00.000")},
      {"LastMillisecond", 2958465.0 + 86399999.0 / 86400000.0, QStringLiteral("9999-12-31"),
       QStringLiteral("23:59:59.999")},
      {"RoundsToMillisecond", 0.5 + 0.0004 / 86400.0, QStringLiteral("1899-12-30"), QStringLiteral("12:00:00.000")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TDateTime Value(C.Value);
    EXPECT_EQ(DateToSQLText(Value), C.Date);
    EXPECT_EQ(TimeToSQLText(Value), C.Time);
    EXPECT_EQ(DateTimeToSQLText(Value), C.Date + QLatin1Char(' ') + C.Time);
    EXPECT_EQ(DateTimeToISO8601Text(Value), C.Date + QLatin1Char('T') + C.Time);
  }
}

TEST(DateTimeTexts, RejectsValuesOutsideTheCalendar) {
  // 2958466 is the day after 9999-12-31 and -693594.5 lies before 0001-01-01. NaN needs a check of
  // its own kind, since every ordered comparison with it is false.
  for (const double Value : {std::nan(""), 2958466.0, -693594.5, 1.0e300}) {
    SCOPED_TRACE(Value);
    // The exception is caught by hand because the message is checked too, which EXPECT_THROW
    // cannot do. Only its end is compared, since the text before it varies with the value.
    try {
      (void)DateTimeToSQLText(TDateTime(Value));
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError &E) {
      EXPECT_TRUE(E.Message().endsWith(QStringLiteral("' is not a valid date and time"))) << qPrintable(E.Message());
    }
  }
  EXPECT_THROW((void)DateTimeToMicrosoftTicks(TDateTime(std::nan(""))), EConvertError);
}

TEST(DateTimeTexts, ConvertsToJulianDaysAndTicks) {
  EXPECT_DOUBLE_EQ(DateTimeToJulianDay(TDateTime(0.0)), 2415018.5);
  // The conversion adds 2415018.5, the Julian day of day 0: 43982 + 2415018.5 = 2459000.5.
  EXPECT_DOUBLE_EQ(DateTimeToJulianDay(TDateTime(43982.0)), 2459000.5);
  EXPECT_EQ(DateTimeToMicrosoftTicks(TDateTime(25569.0)), 621355968000000000LL);
  EXPECT_EQ(DateTimeToMicrosoftTicks(TDateTime(-693593.0)), 0);
  // One second is 10,000,000 ticks. 1/86400 of a day has no exact binary form, so the count comes
  // out exact only if the conversion rounds.
  EXPECT_EQ(DateTimeToMicrosoftTicks(TDateTime(25569.0 + 1.0 / 86400.0)), 621355968010000000LL);
}

TEST(SQLLiterals, ConvertsLiteralsToBytes) {
  struct Case {
    const char *Name;
    QString Text;
    QString HexBytes;
  };
  // A blob literal needs at least x and two quotes. The shorter x' is therefore plain text and
  // gives its own two characters, 78 and 27. Text literals lose their outer quotes, have doubled
  // quotes reduced to one, and are encoded as UTF-8, so ä takes two bytes. A lone quote is text as
  // well.
  const Case Cases[] = {
      {"BlobUpperX", QStringLiteral("X'0aFF'"), QStringLiteral("0aff")},
      {"EmptyBlob", QStringLiteral("x''"), QString()},
      {"TooShortForBlob", QStringLiteral("x'"), QStringLiteral("7827")},
      {"TextUndoublesQuotes", QStringLiteral("'it''s'"), QStringLiteral("69742773")},
      {"TextIsUtf8", QStringLiteral("'ä'"), QStringLiteral("c3a4")},
      {"PlainText", QStringLiteral("ab"), QStringLiteral("6162")},
      {"LoneQuote", QStringLiteral("'"), QStringLiteral("27")},
      {"EmptyTextLiteral", QStringLiteral("''"), QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Hex(LiteralToBytes(C.Text)), C.HexBytes);
  }
}

TEST(SQLLiterals, RejectsBadHexadecimalText) {
  // These texts have the form of a blob literal, so they must raise an error and not be taken as
  // plain text: an odd number of digits, letters beyond f, and a blank in place of a digit.
  for (const QString &Text : {QStringLiteral("x'0aF'"), QStringLiteral("x'zz'"), QStringLiteral("X'0 '")}) {
    SCOPED_TRACE(qPrintable(Text));
    try {
      (void)LiteralToBytes(Text);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Conversion error hex to string"));
    }
  }
  EXPECT_THROW((void)HexToBytes(u"abc"), EConvertError);
  EXPECT_THROW((void)HexCharToNibble(QLatin1Char('g')), EConvertError);
}

TEST(SQLLiterals, WritesBlobLiteralsAndHex) {
  // No bytes are written as an empty text literal, not as x''. LiteralToBytes reads both as empty,
  // so the value still comes back the same.
  EXPECT_EQ(BytesToBlobLiteral(QByteArray()), QStringLiteral("''"));
  EXPECT_EQ(BytesToBlobLiteral(QByteArray::fromHex("0aff00")), QStringLiteral("x'0AFF00'"));
  EXPECT_EQ(BytesToHex(QByteArray::fromHex("abcd")), QStringLiteral("ABCD"));
  EXPECT_EQ(HexToBytes(u"0aFf"), QByteArray::fromHex("0aff"));
  // The first character is the high half of the byte; swapped halves would give 0x0F.
  EXPECT_EQ(HexPairToByte(QLatin1Char('f'), QLatin1Char('0')), 0xF0);
  EXPECT_TRUE(IsBlobLiteral(u"x''"));
  EXPECT_FALSE(IsBlobLiteral(u"x'"));
  EXPECT_FALSE(IsBlobLiteral(u"y'00'"));
  // The bytes include a zero and 27, the code of the single quote, which would end or break the
  // literal if they were written as text.
  const QByteArray Bytes = QByteArray::fromHex("00ff7f27");
  EXPECT_EQ(LiteralToBytes(BytesToBlobLiteral(Bytes)), Bytes);
}

TEST(SQLLiterals, MaxBlobSizeStartsAt100000) {
  EXPECT_EQ(MaxBlobSize(), 100000);
  SetMaxBlobSize(5);
  EXPECT_EQ(MaxBlobSize(), 5);
  // The limit applies to the whole process and no guard restores it, so it is put back by hand.
  // The checks above are non-fatal, so a failed one does not skip this line.
  SetMaxBlobSize(100000);
}

TEST(IdentifierQuoting, WithoutAUsablePairNamesAreStillQuoted) {
  // A usable pair has exactly two characters; none, one and three are all refused here.
  for (const QString &Pair : {QString(), QStringLiteral("["), QStringLiteral("[[]")}) {
    SCOPED_TRACE(Pair.toStdString());
    const TQuotePair Quotes(Pair);
    // The fallback must also double the quote inside the name, or the name would end at a and the
    // rest would run as SQL.
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a\"; DROP TABLE x; --")), QStringLiteral("\"a\"\"; DROP TABLE x; --\""));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("t")), QStringLiteral("\"t\""));
  }
}
