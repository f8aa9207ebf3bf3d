/*
 * Runs the SQLite scanner over short SQL texts and compares its tokens, comments and line counts
 * with expected tables, then with the SQLite library itself. ScanAll drains a scanner up to syEOF,
 * and Brief cuts the tokens down to kind, position and length so that a whole scan is compared in
 * one step. Comments never show up as tokens, so they are read from the scanner once it has been
 * drained. The last two tests put the same text to TSQLiteOracle, which loads SQLite at run time,
 * and they are skipped when it cannot be loaded.
 */
#include "Orlo.SQLite3.BaseParser.Scanner.h"
#include "Orlo.SQLite3.BaseParser.Terminals.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// A token reduced to the three values the tables spell out. Pos counts from 0 and, like Len, is in
// UTF-16 code units. The defaulted comparison is what lets EXPECT_EQ compare whole vectors.
struct TTok {
  int Kind;
  qsizetype Pos;
  qsizetype Len;
  bool operator==(const TTok &) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TTok. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const TTok &Tok, std::ostream *Out) {
  *Out << "{" << Tok.Kind << ", " << Tok.Pos << ", " << Tok.Len << "}";
}

// Every token of Text up to and including the end of input.
std::vector<TCocoToken> ScanAll(const QString &Text, TSQLiteBaseParserScanner &Scanner) {
  // The caller owns the scanner, so what it gathered during the scan, such as its comments, can
  // still be read after the return.
  Scanner.SetSource(Text);
  std::vector<TCocoToken> Tokens;
  for (;;) {
    Tokens.push_back(Scanner.Get());
    // The size limit keeps a scanner that never reaches syEOF from looping forever. Such a scan
    // returns after 10001 tokens without a closing syEOF, and the comparison in the test then
    // fails.
    if (Tokens.back().Kind == syEOF || Tokens.size() > 10000)
      return Tokens;
  }
}

// For callers that need the tokens alone: the scanner is destroyed on return, so its comments and
// TokenText are out of reach. Kind, Pos, Len, Line and Col are stored in the token and remain
// usable.
std::vector<TCocoToken> ScanAll(const QString &Text) {
  TSQLiteBaseParserScanner Scanner;
  return ScanAll(Text, Scanner);
}

// Line and Col are dropped here; tests that check them read the TCocoToken directly. Order and
// number of tokens stay the same, including the final syEOF.
std::vector<TTok> Brief(const std::vector<TCocoToken> &Tokens) {
  std::vector<TTok> Result;
  for (const TCocoToken &Token : Tokens)
    Result.push_back({Token.Kind, Token.Pos, Token.Len});
  return Result;
}

// Unlike QString::fromUtf16, keeps a leading U+FEFF.
QString U(const char16_t *Text) { return QStringView(Text).toString(); }

} // namespace

// Each expected list ends with an empty syEOF at the length of the input, which proves that the
// scanner consumed the whole text. Gaps between neighbouring tokens are blanks or comments: in
// "select FROM" the first token covers 0 to 5, the blank is 6 and FROM starts at 7.
TEST(SQLiteScanner, TokenKindsPositionsAndLengths) {
  struct Case {
    const char *Name;
    QString Input;
    std::vector<TTok> Expected;
  };
  // Some rows hinge on where a bad token stops. Letters run into a decimal number spoil all of it,
  // so 1abc is one syNoToken of length 4. An exponent without digits excludes its sign: 1.5e+
  // gives syNoToken of length 4 and then syPlus. Hexadecimal differs, as 0x1g gives the integer
  // 0x1 at 17 and the name g at 20. A U+FEFF is skipped before a token but belongs to a name it
  // stands in, so a, U+FEFF, b is one name of length 3.
  const Case Cases[] = {
      {"KeywordsInAnyCase",
       U(u"select FROM wHeRe"),
       {{sySelect, 0, 6}, {syFrom, 7, 4}, {syWhere, 12, 5}, {syEOF, 17, 0}}},
      {"QuotedKeywordsAreNames",
       U(u"\"select\" [select] `select`"),
       {{syIdent, 0, 8}, {syIdent, 9, 8}, {syIdent, 18, 8}, {syEOF, 26, 0}}},
      {"DoubledQuotesEscape",
       U(u"\"a\"\"b\" `c``d` 'it''s'"),
       {{syIdent, 0, 6}, {syIdent, 7, 6}, {syStringLiteral, 14, 7}, {syEOF, 21, 0}}},
      {"LineBreaksInsideQuotes",
       U(u"\"a\nb\" [c\r\nd] `e\nf` 'g\rh'"),
       {{syIdent, 0, 5}, {syIdent, 6, 6}, {syIdent, 13, 5}, {syStringLiteral, 19, 5}, {syEOF, 24, 0}}},
      {"BracketsHaveNoEscape", U(u"[a[b] ]"), {{syIdent, 0, 5}, {syNoToken, 6, 1}, {syEOF, 7, 0}}},
      {"EmptyQuotedTokens",
       U(u"'' \"\" [] ``"),
       {{syStringLiteral, 0, 2}, {syIdent, 3, 2}, {syIdent, 6, 2}, {syIdent, 9, 2}, {syEOF, 11, 0}}},
      {"BlobLiterals",
       U(u"x'0A' X'0a' x'' x'0G' x'abc' x"),
       {{syBlobLiteral, 0, 5},
        {syBlobLiteral, 6, 5},
        {syBlobLiteral, 12, 3},
        {syNoToken, 16, 5},
        {syNoToken, 22, 6},
        {syIdent, 29, 1},
        {syEOF, 30, 0}}},
      {"Numbers",
       U(u"1 1. .5 1e5 1.5E-3 0x1F 0X1f 1.e5"),
       {{syIntegerLiteral, 0, 1},
        {syFloatingPointLiteral, 2, 2},
        {syFloatingPointLiteral, 5, 2},
        {syFloatingPointLiteral, 8, 3},
        {syFloatingPointLiteral, 12, 6},
        {syIntegerLiteral, 19, 4},
        {syIntegerLiteral, 24, 4},
        {syFloatingPointLiteral, 29, 4},
        {syEOF, 33, 0}}},
      {"NumbersRunIntoWordCharacters",
       U(u"1e 1.5e+ 0x 1abc 0x1g 1_000"),
       {{syNoToken, 0, 2},
        {syNoToken, 3, 4},
        {syPlus, 7, 1},
        {syNoToken, 9, 2},
        {syNoToken, 12, 4},
        {syIntegerLiteral, 17, 3},
        {syIdent, 20, 1},
        {syNoToken, 22, 5},
        {syEOF, 27, 0}}},
      {"DotsAndNumbers",
       U(u"a.b 1..2"),
       {{syIdent, 0, 1},
        {syDot, 1, 1},
        {syIdent, 2, 1},
        {syFloatingPointLiteral, 4, 2},
        {syFloatingPointLiteral, 6, 2},
        {syEOF, 8, 0}}},
      {"Parameters",
       U(u"? ?12 :a1 @a $a :1 @1 $1 #a"),
       {{syBindParam, 0, 1},
        {syBindParam, 2, 3},
        {syBindParam, 6, 3},
        {syBindParam, 10, 2},
        {syBindParam, 13, 2},
        {syBindParam, 16, 2},
        {syBindParam, 19, 2},
        {syBindParam, 22, 2},
        {syBindParam, 25, 2},
        {syEOF, 27, 0}}},
      {"TclParameterForms",
       U(u"$a::b(c) @a(b c) $(x) : #1"),
       {{syBindParam, 0, 8},
        {syNoToken, 9, 4},
        {syIdent, 14, 1},
        {syCloseParen, 15, 1},
        {syNoToken, 17, 1},
        {syOpenParen, 18, 1},
        {syIdent, 19, 1},
        {syCloseParen, 20, 1},
        {syNoToken, 22, 1},
        {syNoToken, 24, 2},
        {syEOF, 26, 0}}},
      {"QuestionMarkTakesDigitsOnly", U(u"?abc"), {{syBindParam, 0, 1}, {syIdent, 1, 3}, {syEOF, 4, 0}}},
      {"Operators",
       U(u"; . ( ) , * + - ~ & / % = == != <> < <= << > >= >> | || -> ->>"),
       {{sySemicolon, 0, 1},     {syDot, 2, 1},          {syOpenParen, 4, 1},  {syCloseParen, 6, 1},
        {syComma, 8, 1},         {syStar, 10, 1},        {syPlus, 12, 1},      {syMinus, 14, 1},
        {syTilde, 16, 1},        {syAmpersand, 18, 1},   {sySlash, 20, 1},     {syPercent, 22, 1},
        {syEqual, 24, 1},        {syEqualEqual, 26, 2},  {syNotEqual, 29, 2},  {syLessGreater, 32, 2},
        {syLess, 35, 1},         {syLessEqual, 37, 2},   {syShiftLeft, 40, 2}, {syGreater, 43, 1},
        {syGreaterEqual, 45, 2}, {syShiftRight, 48, 2},  {syPipe, 51, 1},      {syConcat, 53, 2},
        {syArrow, 56, 2},        {syDoubleArrow, 59, 3}, {syEOF, 62, 0}}},
      {"OperatorsWithoutBlanks",
       U(u"a!=b a->>'$.x' ~x a~b"),
       {{syIdent, 0, 1},
        {syNotEqual, 1, 2},
        {syIdent, 3, 1},
        {syIdent, 5, 1},
        {syDoubleArrow, 6, 3},
        {syStringLiteral, 9, 5},
        {syTilde, 15, 1},
        {syIdent, 16, 1},
        {syIdent, 18, 1},
        {syTilde, 19, 1},
        {syIdent, 20, 1},
        {syEOF, 21, 0}}},
      {"MinusSigns",
       U(u"a-b - -1"),
       {{syIdent, 0, 1},
        {syMinus, 1, 1},
        {syIdent, 2, 1},
        {syMinus, 4, 1},
        {syMinus, 6, 1},
        {syIntegerLiteral, 7, 1},
        {syEOF, 8, 0}}},
      {"CharactersThatFormNoToken",
       U(u"!a \\ ^ { } \x01 \x1a \x7f"),
       {{syNoToken, 0, 1},
        {syIdent, 1, 1},
        {syNoToken, 3, 1},
        {syNoToken, 5, 1},
        {syNoToken, 7, 1},
        {syNoToken, 9, 1},
        {syNoToken, 11, 1},
        {syNoToken, 13, 1},
        {syNoToken, 15, 1},
        {syEOF, 16, 0}}},
      {"WordCharacters",
       U(u"_a$b Gr\u00F6\u00DFe a\u00A0b"),
       {{syIdent, 0, 4}, {syIdent, 5, 5}, {syIdent, 11, 3}, {syEOF, 14, 0}}},
      {"UnterminatedString", U(u"SELECT 'a;b"), {{sySelect, 0, 6}, {syNoToken, 7, 4}, {syEOF, 11, 0}}},
      {"UnterminatedDoubleQuote", U(u"\"a\"\"b"), {{syNoToken, 0, 5}, {syEOF, 5, 0}}},
      {"UnterminatedBackQuote", U(u"`a\n"), {{syNoToken, 0, 3}, {syEOF, 3, 0}}},
      {"UnterminatedBracket", U(u"[a\nb"), {{syNoToken, 0, 4}, {syEOF, 4, 0}}},
      {"UnterminatedBlob", U(u"x'0A"), {{syNoToken, 0, 4}, {syEOF, 4, 0}}},
      {"Blanks", U(u"\t\f\r\n a \v"), {{syIdent, 5, 1}, {syEOF, 8, 0}}},
      {"VerticalTabCannotStartBlanks", U(u"\va"), {{syNoToken, 0, 1}, {syIdent, 1, 1}, {syEOF, 2, 0}}},
      {"ByteOrderMarkIsBlankBetweenTokens",
       U(u"\uFEFFselect a\uFEFFb"),
       {{sySelect, 1, 6}, {syIdent, 8, 3}, {syEOF, 11, 0}}},
      {"CommentsProduceNoTokens",
       U(u"a--x\r;b\nc/*;*/d/**/e"),
       {{syIdent, 0, 1}, {syIdent, 8, 1}, {syIdent, 14, 1}, {syIdent, 19, 1}, {syEOF, 20, 0}}},
      {"CommentOpenedAtTheEnd", U(u"a/*"), {{syIdent, 0, 1}, {sySlash, 1, 1}, {syStar, 2, 1}, {syEOF, 3, 0}}},
      {"UnterminatedBlockComment", U(u"a /*x;\nb"), {{syIdent, 0, 1}, {syEOF, 8, 0}}},
      {"Empty", QString(), {{syEOF, 0, 0}}},
  };
  for (const Case &C : Cases) {
    // Puts the row's name into the failure message, since the macro's line number is the same for
    // all rows.
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Brief(ScanAll(C.Input)), C.Expected);
  }
}

TEST(SQLiteScanner, CharacterZeroEndsTheText) {
  // Joined in as a QChar because U measures its argument up to the first zero and would cut the
  // text there.
  const QChar Nul(u'\0');
  // A NUL between tokens ends the input; inside a quoted token it leaves the token open.
  EXPECT_EQ(Brief(ScanAll(QStringLiteral("a") + Nul + QStringLiteral(" DROP"))),
            (std::vector<TTok>{{syIdent, 0, 1}, {syEOF, 1, 0}}));
  // The text has five code units, but the open string stops before the NUL with length 2. The end
  // is reported at 2 as well, so the b and the closing quote are never scanned.
  EXPECT_EQ(Brief(ScanAll(QStringLiteral("'a") + Nul + QStringLiteral("b'"))),
            (std::vector<TTok>{{syNoToken, 0, 2}, {syEOF, 2, 0}}));
}

// Reading past the end must be harmless: further calls to Get return the same syEOF and do not
// move the position.
TEST(SQLiteScanner, EndOfInputRepeats) {
  TSQLiteBaseParserScanner Scanner;
  // The trailing blank is skipped before the end is reported, which puts syEOF at 2 and not at 1,
  // right after the name.
  Scanner.SetSource(QStringLiteral("a "));
  EXPECT_EQ(Scanner.Get().Kind, syIdent);
  for (int Round = 0; Round < 3; ++Round) {
    const TCocoToken Token = Scanner.Get();
    EXPECT_EQ(Brief({Token}), (std::vector<TTok>{{syEOF, 2, 0}}));
  }
}

// Pos counts from 0 while Line and Col count from 1, so the comment at Pos 9 in the first line has
// Col 10. Line and Col describe where a comment starts, even if it spans several lines.
TEST(SQLiteScanner, KeepsCommentsWithTheirPositions) {
  struct TComment {
    // Holds the comment with its markers but without the line end. In the first row both CR and LF
    // after "-- note" are left out, whereas a lone CR further inside a line comment is part of its
    // text.
    QString Text;
    qsizetype Pos;
    qint32 Line;
    qint32 Col;
  };
  struct Case {
    const char *Name;
    QString Input;
    std::vector<TComment> Expected;
  };
  const Case Cases[] = {
      {"LineCommentEndsAtLineFeedOnly",
       U(u"SELECT 1 -- note\r\n/* multi\nline */ x -- end"),
       {{U(u"-- note"), 9, 1, 10}, {U(u"/* multi\nline */"), 18, 2, 1}, {U(u"-- end"), 37, 3, 11}}},
      {"CarriageReturnAloneDoesNotEndIt", U(u"a -- x\r; DELETE FROM t\nb"), {{U(u"-- x\r; DELETE FROM t"), 2, 1, 3}}},
      {"TabDoesNotEndIt", U(u"a -- x\t; b"), {{U(u"-- x\t; b"), 2, 1, 3}}},
      {"UnterminatedBlockComment", U(u"a /* x ; y"), {{U(u"/* x ; y"), 2, 1, 3}}},
      {"CommentsDoNotNest", U(u"/* /* */ */"), {{U(u"/* /* */"), 0, 1, 1}}},
      {"EmptyLineComment", U(u"--"), {{U(u"--"), 0, 1, 1}}},
      {"NoCommentInsideLiterals", U(u"'--' \"/*\" [--] `/*`"), {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new scanner for each row, so comments of an earlier row cannot be counted again.
    TSQLiteBaseParserScanner Scanner;
    // The returned tokens are not needed; the call drives the scanner to the end, and the comments
    // are collected on the way.
    ScanAll(C.Input, Scanner);
    const TCommentList &Comments = Scanner.Comments();
    // The loop below indexes both lists with one counter, so differing sizes must stop the test
    // first. ASSERT leaves the whole test function, which means later rows do not run either.
    ASSERT_EQ(Comments.size(), C.Expected.size());
    for (std::size_t Index = 0; Index < Comments.size(); ++Index) {
      EXPECT_EQ(Comments[Index].Text, C.Expected[Index].Text);
      EXPECT_EQ(Comments[Index].Pos, C.Expected[Index].Pos);
      // The rows carry no length of their own; it has to equal the size of the expected text in
      // code units.
      EXPECT_EQ(Comments[Index].Len, C.Expected[Index].Text.size());
      EXPECT_EQ(Comments[Index].Line, C.Expected[Index].Line);
      EXPECT_EQ(Comments[Index].Col, C.Expected[Index].Col);
    }
  }
}

TEST(SQLiteScanner, CountsLinesAndColumns) {
  // Lines end at LF, CR LF and a lone CR; every line's first character is column 1.
  const std::vector<TCocoToken> Tokens = ScanAll(U(u"a\r\nb\rc\nd\r\n\r\ne 'x\ny' f"));
  struct TLineCol {
    qint32 Line;
    qint32 Col;
    bool operator==(const TLineCol &) const = default;
  };
  std::vector<TLineCol> Actual;
  for (const TCocoToken &Token : Tokens)
    Actual.push_back({Token.Line, Token.Col});
  const std::vector<TLineCol> Expected = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 3}, {7, 4}, {7, 5}};
  // The last expected pair belongs to syEOF, so the sizes match only if the closing token is
  // included.
  ASSERT_EQ(Actual.size(), Expected.size());
  for (std::size_t Index = 0; Index < Expected.size(); ++Index) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(Actual[Index].Line, Expected[Index].Line);
    EXPECT_EQ(Actual[Index].Col, Expected[Index].Col);
  }
}

TEST(SQLiteScanner, CountsPositionsInUtf16CodeUnits) {
  // U+1F600 takes two code units: positions, lengths and columns count both.
  const std::vector<TCocoToken> Tokens = ScanAll(U(u"SELECT '\U0001F600' AS \U0001F600x, \"\U0001F600\""));
  // The string at 7 has length 4: two quotes and the two halves of the surrogate pair. Counting
  // characters instead would give 3 and shift each later position by at least one.
  EXPECT_EQ(Brief(Tokens), (std::vector<TTok>{{sySelect, 0, 6},
                                              {syStringLiteral, 7, 4},
                                              {syAs, 12, 2},
                                              {syIdent, 15, 3},
                                              {syComma, 18, 1},
                                              {syIdent, 20, 4},
                                              {syEOF, 24, 0}}));
  // AS starts at position 12, and with columns counted from 1 that is column 13. The surrogate
  // pair before it therefore takes two columns.
  EXPECT_EQ(Tokens[2].Col, 13);
  TSQLiteBaseParserScanner Scanner;
  Scanner.SetSource(U(u"\U0001F600x"));
  // TokenText must be asked of the scanner that produced the token, while that source is still
  // set. The name has to come back with its surrogate pair whole.
  EXPECT_EQ(Scanner.TokenText(Scanner.Get()), U(u"\U0001F600x"));
}

TEST(SQLiteScanner, RecognisesExactlyTheKeywordsInAnyAsciiCase) {
  int KeywordCount = 0;
  // Walks the terminal numbers from sySemicolon up to, but not including, syNoToken. This relies
  // on the terminals being numbered without gaps.
  for (int Symbol = sySemicolon; Symbol < syNoToken; ++Symbol) {
    const QString Text = SQLiteTerminalText(Symbol);
    // A terminal whose text starts with a letter is taken for a keyword, which leaves out
    // operators. front() needs a non-empty string, so each number in the range must have a text.
    if (!Text.front().isLetter())
      continue;
    ++KeywordCount;
    QString Mixed = Text;
    // Lowers every second character from the first on, so SELECT becomes sElEcT.
    for (qsizetype Index = 0; Index < Mixed.size(); Index += 2)
      Mixed[Index] = Mixed[Index].toLower();
    for (const QString &Spelling : {Text, Text.toLower(), Mixed}) {
      SCOPED_TRACE(Spelling.toStdString());
      EXPECT_EQ(Brief(ScanAll(Spelling)), (std::vector<TTok>{{Symbol, 0, Text.size()}, {syEOF, Text.size(), 0}}));
    }
  }
  // Guards the loop itself: a keyword missing from the terminal texts would otherwise just go
  // untested. Adding or removing a keyword means changing this number.
  EXPECT_EQ(KeywordCount, 146);
  // Words that must stay plain names. Some have a meaning in SQL all the same, such as STRICT, so
  // code that needs them has to compare the text, not the kind. SELECTX and _SELECT show that a
  // keyword inside a longer word does not count.
  for (const char16_t *Word :
       {u"RIGHT", u"full", u"ROWID", u"INTEGER", u"NULLS", u"FIRST", u"STRICT", u"SELECTX", u"_SELECT"}) {
    SCOPED_TRACE(QString::fromUtf16(Word).toStdString());
    EXPECT_EQ(ScanAll(QString::fromUtf16(Word)).front().Kind, syIdent);
  }
}

TEST(SQLiteScanner, KeywordsIgnoreLocaleCaseRules) {
  // Under a Turkish locale "i" and "I" are not case pairs for the locale, and Unicode maps the dotless i,
  // the dotted capital I and the long s onto ASCII letters; keywords must fold ASCII letters only.
  const QLocale SavedLocale;
  // Copied into a string because the buffer returned by setlocale may be overwritten by the next
  // call.
  const std::string SavedCLocale = std::setlocale(LC_ALL, nullptr);
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  // If this locale is not installed, setlocale returns null and changes nothing. The checks then
  // still run under the Turkish Qt default set above.
  std::setlocale(LC_ALL, "tr_TR.UTF-8");

  struct Case {
    const char *Name;
    QString Word;
    int Expected;
  };
  const Case Cases[] = {
      {"Lower", U(u"insert"), syInsert},
      {"Upper", U(u"INSERT"), syInsert},
      {"Mixed", U(u"iNsErT"), syInsert},
      {"DotlessSmallI", U(u"\u0131nsert"), syIdent},
      {"DottedCapitalI", U(u"\u0130NSERT"), syIdent},
      {"LongS", U(u"\u017Felect"), syIdent},
      {"KelvinSign", U(u"\u212Aey"), syIdent},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The rows use characters that fit one code unit, so Word.size() equals the number of letters.
    // U+212A lowers to k in Unicode, so folding with toLower would turn that row into the keyword
    // key.
    EXPECT_EQ(Brief(ScanAll(C.Word)), (std::vector<TTok>{{C.Expected, 0, C.Word.size()}, {syEOF, C.Word.size(), 0}}));
    // The lookup function is checked apart from the scanner; for a word that is not a keyword it
    // answers syIdent.
    EXPECT_EQ(SQLiteKeywordSymbol(C.Word), C.Expected);
  }

  // Both locales are process-wide and would leak into later tests. The loop above uses EXPECT and
  // not ASSERT, so a failing row cannot return before they are restored.
  std::setlocale(LC_ALL, SavedCLocale.c_str());
  QLocale::setDefault(SavedLocale);
}

namespace {

// Debian's SQLite library, loaded at run time, as the reference for token boundaries.
class TSQLiteOracle {
public:
  // Failure is not reported from here: with the library or a symbol missing, FDatabase stays null
  // and Loaded() returns false.
  TSQLiteOracle() {
    // RTLD_LOCAL keeps the library's symbols out of the global lookup, so they are reached through
    // dlsym on this handle alone.
    FLibrary = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (FLibrary == nullptr)
      return;
    Bind(FOpen, "sqlite3_open");
    Bind(FClose, "sqlite3_close");
    Bind(FPrepare16, "sqlite3_prepare16_v2");
    Bind(FFinalize, "sqlite3_finalize");
    Bind(FColumnName16, "sqlite3_column_name16");
    Bind(FErrMsg16, "sqlite3_errmsg16");
    Bind(FComplete16, "sqlite3_complete16");
    // A single missing function leaves the database unopened, so once Loaded() is true the other
    // members can call their pointers without checking them.
    if (FOpen && FClose && FPrepare16 && FFinalize && FColumnName16 && FErrMsg16 && FComplete16)
      FOpen(":memory:", &FDatabase);
  }
  // The order matters: FClose points into the library and must run before dlclose unmaps it.
  ~TSQLiteOracle() {
    if (FDatabase != nullptr)
      FClose(FDatabase);
    if (FLibrary != nullptr)
      dlclose(FLibrary);
  }
  // A copy would hold the same handles and close them a second time.
  TSQLiteOracle(const TSQLiteOracle &) = delete;
  TSQLiteOracle &operator=(const TSQLiteOracle &) = delete;

  // Must be true before Prepare or IsComplete is called.
  bool Loaded() const { return FDatabase != nullptr; }

  /// Prepares SQL; the name of the first result column, or the error message prefixed with "error: ".
  QString Prepare(const QString &SQL) const {
    void *Statement = nullptr;
    // Length -1 makes SQLite read up to the terminating zero, which utf16() provides. A result
    // other than 0 is an error, and SQLite then sets the statement to null, so the early return
    // has nothing to finalize.
    if (FPrepare16(FDatabase, SQL.utf16(), -1, &Statement, nullptr) != 0 || Statement == nullptr)
      return QStringLiteral("error: ") + QString::fromUtf16(static_cast<const char16_t *>(FErrMsg16(FDatabase)));
    // The name is copied before FFinalize, because SQLite frees the returned buffer together with
    // the statement. The statement is never stepped; preparing it is enough to know the column
    // name.
    const QString Name = QString::fromUtf16(static_cast<const char16_t *>(FColumnName16(Statement, 0)));
    FFinalize(Statement);
    return Name;
  }

  bool IsComplete(const QString &SQL) const { return FComplete16(SQL.utf16()) != 0; }

private:
  // The function type is deduced from the member that receives the address. dlsym returns null for
  // an unknown name, which the constructor checks after the last Bind.
  template <class TFunction> void Bind(TFunction &Function, const char *Name) {
    Function = reinterpret_cast<TFunction>(dlsym(FLibrary, Name));
  }

  void *FLibrary = nullptr;
  void *FDatabase = nullptr;
  // These types are written by hand to match SQLite's C interface, with void * for its opaque
  // handles. The cast in Bind hides a mismatch from the compiler, so a wrong parameter would show
  // up only at run time.
  int (*FOpen)(const char *, void **) = nullptr;
  int (*FClose)(void *) = nullptr;
  int (*FPrepare16)(void *, const void *, int, void **, const void **) = nullptr;
  int (*FFinalize)(void *) = nullptr;
  const void *(*FColumnName16)(void *, int) = nullptr;
  const void *(*FErrMsg16)(void *) = nullptr;
  int (*FComplete16)(const void *) = nullptr;
};

} // namespace

TEST(SQLiteScanner, AgreesWithSQLiteOnTokenBoundaries) {
  const TSQLiteOracle Oracle;
  if (!Oracle.Loaded())
    GTEST_SKIP() << "libsqlite3.so.0 is not available";

  // Literal: SELECT <text> prepares and SQLite names the column after exactly that text, so the text is one
  // expression token. Name: SELECT 1 AS <text> prepares. Unrecognized: SQLite reports the first token that
  // we scan as terminal 177, with exactly our boundaries.
  enum TExpect { Literal, Name, Unrecognized, RegisterReference };
  struct Case {
    QString Text;
    TExpect Expect;
  };
  const Case Cases[] = {
      {U(u"'it''s'"), Literal},
      {U(u"''"), Literal},
      {U(u"'a\nb'"), Literal},
      {U(u"'\U0001F600'"), Literal},
      {U(u"x'0A'"), Literal},
      {U(u"X''"), Literal},
      {U(u"x'0a1B'"), Literal},
      {U(u"1"), Literal},
      {U(u"1."), Literal},
      {U(u".5"), Literal},
      {U(u"1e5"), Literal},
      {U(u"1E+5"), Literal},
      {U(u"1.5e-3"), Literal},
      {U(u"1.e5"), Literal},
      {U(u"0x1F"), Literal},
      {U(u"0XaBc"), Literal},
      {U(u"9223372036854775807"), Literal},
      {U(u"?"), Literal},
      {U(u"?7"), Literal},
      {U(u":a"), Literal},
      {U(u"@a_1"), Literal},
      {U(u"$a::b(c)"), Literal},
      {U(u"$a::b"), Literal},
      {U(u":a$"), Literal},
      {U(u"#a"), Literal},
      {U(u":1"), Literal},
      {U(u"@1"), Literal},
      {U(u"$1"), Literal},
      {U(u"$\u00E9"), Literal},
      {U(u"\"a\"\"b\""), Name},
      {U(u"`a``b`"), Name},
      {U(u"[a b]"), Name},
      {U(u"\"a\nb\""), Name},
      {U(u"[a\"b]"), Name},
      {U(u"[a[b]"), Name},
      {U(u"\"select\""), Name},
      {U(u"\u00F1ame"), Name},
      {U(u"a$b"), Name},
      {U(u"_x"), Name},
      {U(u"\U0001F600"), Name},
      {U(u"x'0G'"), Unrecognized},
      {U(u"x'abc'"), Unrecognized},
      {U(u"1e"), Unrecognized},
      {U(u"1.5e+3x"), Unrecognized},
      {U(u"1.5e+"), Unrecognized},
      {U(u"0x"), Unrecognized},
      {U(u"1abc"), Unrecognized},
      {U(u".5e3x"), Unrecognized},
      {U(u"1_000"), Unrecognized},
      {U(u"'abc"), Unrecognized},
      {U(u"\"abc"), Unrecognized},
      {U(u"[abc"), Unrecognized},
      {U(u"`abc"), Unrecognized},
      {U(u"x'0A"), Unrecognized},
      {U(u"@a(b c)"), Unrecognized},
      {U(u"$"), Unrecognized},
      {U(u":"), Unrecognized},
      {U(u"!x"), Unrecognized},
      {U(u"\\x"), Unrecognized},
      {U(u"^"), Unrecognized},
      {U(u"\x01"), Unrecognized},
      {U(u"\x1a"), Unrecognized},
      {U(u"#1"), RegisterReference},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text.toStdString());
    const std::vector<TCocoToken> Tokens = ScanAll(C.Text);
    // A text must give at least one token besides syEOF, otherwise First would be the end itself.
    ASSERT_GE(Tokens.size(), 2u);
    const TCocoToken &First = Tokens.front();
    // Cut out with the scanner's own boundaries; the error cases below look for exactly this text
    // in SQLite's message.
    const QString FirstText = C.Text.mid(First.Pos, First.Len);
    switch (C.Expect) {
    case Literal:
      EXPECT_EQ(Tokens.size(), 2u);
      EXPECT_EQ(First.Len, C.Text.size());
      // Relies on the literal kinds and syBindParam being numbered in one unbroken range.
      EXPECT_TRUE(First.Kind >= syIntegerLiteral && First.Kind <= syBindParam) << First.Kind;
      // Equality catches a text that SQLite splits in two: "1 x" would prepare as well, but the
      // column would be called x.
      EXPECT_EQ(Oracle.Prepare(QStringLiteral("SELECT ") + C.Text), C.Text);
      break;
    case Name:
      // Names are tried after AS because a bare name would be looked up as a column and fail for
      // that reason.
      EXPECT_EQ(Brief(Tokens), (std::vector<TTok>{{syIdent, 0, C.Text.size()}, {syEOF, C.Text.size(), 0}}));
      EXPECT_FALSE(Oracle.Prepare(QStringLiteral("SELECT 1 AS ") + C.Text).startsWith(QStringLiteral("error: ")));
      break;
    case Unrecognized:
      EXPECT_EQ(First.Kind, syNoToken);
      // For "1.5e+" SQLite quotes 1.5e, so the comparison holds only if the scanner's bad token
      // also ends before the plus sign.
      EXPECT_EQ(Oracle.Prepare(QStringLiteral("SELECT ") + C.Text),
                QStringLiteral("error: unrecognized token: \"") + FirstText + QLatin1Char('"'));
      break;
    // SQLite rejects #1 as well, but words it as a syntax error near the token and not as an
    // unrecognized one. This needs its own expected message, while the scanner's kind is the same.
    case RegisterReference:
      EXPECT_EQ(First.Kind, syNoToken);
      EXPECT_EQ(Oracle.Prepare(QStringLiteral("SELECT ") + C.Text),
                QStringLiteral("error: near \"") + FirstText + QStringLiteral("\": syntax error"));
      break;
    }
  }
}

TEST(SQLiteScanner, AgreesWithSQLiteOnWhereStatementsEnd) {
  const TSQLiteOracle Oracle;
  if (!Oracle.Loaded())
    GTEST_SKIP() << "libsqlite3.so.0 is not available";

  // A script is complete for SQLite exactly when its last token is ";": whatever a comment, string or
  // quoted name swallows is never a statement end.
  const QString Scripts[] = {
      U(u"SELECT 1;"),          U(u"SELECT 1; -- x"),    U(u"SELECT 1 -- x;"),   U(u"SELECT 1 -- x\r;"),
      U(u"SELECT 1 -- x\n;"),   U(u"SELECT 1 -- x\t;"),  U(u"SELECT 1 /* ; */"), U(u"SELECT 1 /* ; */;"),
      U(u"SELECT 1 /* ;"),      U(u"SELECT 'a;'"),       U(u"SELECT 'a'';'"),    U(u"SELECT 'a'';';"),
      U(u"SELECT \"a;\""),      U(u"SELECT \"a\"\";\""), U(u"SELECT `a;`"),      U(u"SELECT `a``;`"),
      U(u"SELECT [a;]"),        U(u"SELECT [a;];"),      U(u"SELECT x'0A';"),    U(u"SELECT 1 // x ;"),
      U(u"SELECT 1 -- a\r\n;"),
  };
  for (const QString &Script : Scripts) {
    SCOPED_TRACE(Script.toStdString());
    const std::vector<TCocoToken> Tokens = ScanAll(Script);
    // The last token is syEOF, so the one before it decides; the size check covers a script
    // without tokens. "SELECT 1; -- x" ends with a semicolon here because the comment gives no
    // token, while in "SELECT 1 -- x;" the semicolon is part of the comment.
    const bool EndsWithSemicolon = Tokens.size() >= 2 && Tokens[Tokens.size() - 2].Kind == sySemicolon;
    EXPECT_EQ(EndsWithSemicolon, Oracle.IsComplete(Script));
  }
}
