/*
 * Exercises the SQL tokenizer, the script splitter with its cache, and the token normalizer,
 * mostly by tables of named cases that run under SCOPED_TRACE so that a failure names its case.
 * The splitter is compared with hand-written pieces and also with the SQLite library, reached
 * through TReferenceSQLite, which says where statements end. Helpers turn tokens and pieces into
 * plain comparable values before they are checked. The cache tests compare string buffer
 * addresses, because a cache hit and a fresh split give equal text. That cache belongs to the
 * whole process, so those tests must split texts that no other test uses.
 */
#include "Orlo.SQLite3.TinyParser.h"

#include "SQLText.ReferenceEngine.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// What a case states about one token. StartPos is one-based and counts UTF-16 units, as FStartPos
// does. The size is left out because Tokens checks it against the value.
struct TExpectedToken {
  TTokenType Type;
  QString Value;
  qsizetype StartPos;
  bool IsIdent;
};

// Packs a token into one string, so that whole vectors compare with == and a mismatch prints
// readably. A quoted name "[a b]" at the start of the text becomes the number of its type followed
// by " '[a b]' @1 q".
QString Describe(const TExpectedToken &T) {
  return QStringLiteral("%1 '%2' @%3%4")
      .arg(int(T.Type))
      .arg(T.Value)
      .arg(T.StartPos)
      .arg(T.IsIdent ? QStringLiteral(" q") : QString());
}

// Besides describing the tokens, this checks each one against the source text: its size must be
// the length of its value, and its position must lead back to that value. For "-- abcde\nSELECT"
// the start is 10, so mid(9, 6) has to give "SELECT".
std::vector<QString> Tokens(const QString &Text) {
  TTokenizer Tokenizer;
  Tokenizer.SetText(Text);
  std::vector<QString> Result;
  for (qsizetype Index = 0; Index < Tokenizer.TokenCount(); ++Index) {
    const TToken *Token = Tokenizer.Tokens(Index);
    EXPECT_EQ(Token->FSize, Token->FValue.size());
    EXPECT_EQ(Text.mid(Token->FStartPos - 1, Token->FSize), Token->FValue);
    Result.push_back(Describe({Token->FTokenType, Token->FValue, Token->FStartPos, Token->FIsIdent}));
  }
  return Result;
}

// Runs the expected tokens through the same Describe as the real ones, so the format can change
// without touching the cases.
std::vector<QString> Expected(std::initializer_list<TExpectedToken> List) {
  std::vector<QString> Result;
  for (const TExpectedToken &T : List)
    Result.push_back(Describe(T));
  return Result;
}

// Decodes UTF-8, which matters for positions: "Größe" is seven bytes but five UTF-16 units, so the
// "=" after it is expected at 6.
QString S(const char *Utf8) { return QString::fromUtf8(Utf8); }

// The statement ends that SQLite reports for Script: every ";" after which sqlite3_complete16 says the text
// since the previous end is a complete statement.
std::vector<qsizetype> ReferenceEnds(const QString &Script) {
  const TReferenceSQLite &Lib = TReferenceSQLite::Instance();
  std::vector<qsizetype> Ends;
  qsizetype Start = 0;
  for (qsizetype Pos = 0; Pos < Script.size(); ++Pos) {
    if (Script[Pos] != QLatin1Char(';'))
      continue;
    // Testing from the previous end lets the candidate grow past semicolons inside quotes or
    // trigger bodies. In "SELECT 'a;b';" the first ";" leaves an open string and is refused; the
    // second completes the statement, and 13, the offset just past it, is recorded.
    if (Lib.IsComplete(Script.mid(Start, Pos + 1 - Start))) {
      Ends.push_back(Pos + 1);
      Start = Pos + 1;
    }
  }
  return Ends;
}

// Skips blanks and comments from Pos as SQLite does ("--" ends at a line feed).
qsizetype SkipSpaceAndComments(const QString &Text, qsizetype Pos) {
  // A comment may be followed by blanks and further comments, so both checks repeat until neither
  // moves Pos. An unterminated comment puts Pos at the end of the text, where the next round
  // returns it.
  for (;;) {
    while (Pos < Text.size() && QStringLiteral(" \t\r\n\f").contains(Text[Pos]))
      ++Pos;
    if (Text.mid(Pos, 2) == QStringLiteral("--")) {
      const qsizetype Newline = Text.indexOf(QLatin1Char('\n'), Pos);
      // Stops on the line feed itself; the next round skips it as a blank.
      Pos = Newline < 0 ? Text.size() : Newline;
    } else if (Text.mid(Pos, 2) == QStringLiteral("/*")) {
      const qsizetype Close = Text.indexOf(QStringLiteral("*/"), Pos + 2);
      Pos = Close < 0 ? Text.size() : Close + 2;
    } else {
      return Pos;
    }
  }
}

// The pieces SplitSQLScript must give for Script, built from SQLite's own statement ends. With the token
// layout every piece after the first starts at its first token; the text after the last end must hold no
// token (the cases are written so) and becomes the last item.
QStringList ReferencePieces(const QString &Script, bool TokenLayout) {
  QStringList Pieces;
  qsizetype Start = 0;
  bool First = true;
  for (const qsizetype End : ReferenceEnds(Script)) {
    // The first piece keeps its leading blanks and comments in both layouts. With the token layout
    // "-- create trigger\nSELECT 1; SELECT 2;" gives the comment together with "SELECT 1;", then
    // "SELECT 2;" without the blank before it.
    const qsizetype From = (TokenLayout && !First) ? SkipSpaceAndComments(Script, Start) : Start;
    Pieces.append(Script.mid(From, End - From));
    Start = End;
    First = false;
  }
  // Text after the last end is kept as it stands, blanks included. The check guards the cases: a
  // token left here would be an unfinished statement, for which ReferenceEnds has no end to offer.
  if (Start < Script.size()) {
    EXPECT_EQ(SkipSpaceAndComments(Script, Start), Script.size()) << "case must end with a complete statement";
    Pieces.append(Script.mid(Start));
  }
  return Pieces;
}

// The list starts with a leftover entry, so every comparison made through this helper also proves
// that SplitSQLScript replaces the content of the list instead of appending to it.
QStringList Split(const QString &Script) {
  QStringList List{QStringLiteral("stale")};
  SplitSQLScript(Script, List);
  return List;
}

} // namespace

// Fixes the lexical rules one by one. Blanks and comments leave no token, and quoted text keeps
// its quotes in the value and sets the identifier flag, for strings and blobs as well as for
// names. An opening quote or bracket without its partner is no quote at all and simply begins a
// word.
TEST(Tokenizer, MakesTokensWithKindsAndPositions) {
  struct Case {
    const char *Name;
    QString Text;
    std::vector<QString> Tokens;
  };
  // Some results differ from SQLite's own tokens. "+" and "-" do not split words, so "a+b" is one
  // token and "1-2" gives the number "1" and the word "-2". A colon starts a parameter only at the
  // beginning of a token: ":b" is one, "a:b" is a word.
  const Case Cases[] = {
      {"Empty", QString(), {}},
      {"BlanksOnly", S(" \t\r\n "), {}},
      {"CommentsOnly", S("-- note\n/* block */ -- end"), {}},
      {"BracketedName", S("[a b]"), Expected({{ttUnknown, S("[a b]"), 1, true}})},
      {"DoubledQuoteInName", S("x \"a\"\"b\""),
       Expected({{ttUnknown, S("x"), 1, false}, {ttUnknown, S("\"a\"\"b\""), 3, true}})},
      {"BackQuotedName", S("`a;b`"), Expected({{ttUnknown, S("`a;b`"), 1, true}})},
      {"StringWithDoubledQuote", S("'it''s'"), Expected({{ttLiteral, S("'it''s'"), 1, true}})},
      {"BlobLiteralStaysWhole", S("x'0A' X'ff'"),
       Expected({{ttLiteral, S("x'0A'"), 1, true}, {ttLiteral, S("X'ff'"), 7, true}})},
      {"WordBeforeString", S("ax'01'"), Expected({{ttUnknown, S("ax"), 1, false}, {ttLiteral, S("'01'"), 3, true}})},
      {"Predicate", S("a<>b"),
       Expected({{ttUnknown, S("a"), 1, false}, {ttPredicate, S("<>"), 2, false}, {ttUnknown, S("b"), 4, false}})},
      {"Slash", S("a / b"),
       Expected({{ttUnknown, S("a"), 1, false}, {ttPredicate, S("/"), 3, false}, {ttUnknown, S("b"), 5, false}})},
      {"DoubleSlashIsNoComment", S("a//b"),
       Expected({{ttUnknown, S("a"), 1, false},
                 {ttPredicate, S("/"), 2, false},
                 {ttPredicate, S("/"), 3, false},
                 {ttUnknown, S("b"), 4, false}})},
      {"BlockCommentBetweenNames", S("a/*c*/b"),
       Expected({{ttUnknown, S("a"), 1, false}, {ttUnknown, S("b"), 7, false}})},
      {"SlashStarSlashIsUnterminated", S("a /*/ b"), Expected({{ttUnknown, S("a"), 1, false}})},
      {"UnclosedQuoteBeginsWord", S("'abc def"),
       Expected({{ttUnknown, S("'abc"), 1, false}, {ttUnknown, S("def"), 6, false}})},
      {"UnclosedBracketBeginsWord", S("[abc def"),
       Expected({{ttUnknown, S("[abc"), 1, false}, {ttUnknown, S("def"), 6, false}})},
      {"LineCommentThenKeyword", S("-- abcde\nSELECT"), Expected({{ttUnknown, S("SELECT"), 10, false}})},
      {"LineCommentIgnoresCarriageReturnAndTab", S("SELECT -- a\r\t; DELETE"),
       Expected({{ttUnknown, S("SELECT"), 1, false}})},
      {"Numbers", S("0x1F 1.5e-3 12. .5 12ab"),
       Expected({{ttNumber, S("0x1F"), 1, false},
                 {ttNumber, S("1.5e-3"), 6, false},
                 {ttNumber, S("12."), 13, false},
                 {ttNumber, S(".5"), 17, false},
                 {ttNumber, S("12"), 20, false},
                 {ttUnknown, S("ab"), 22, false}})},
      {"DigitHyphenDigit", S("1-2"), Expected({{ttNumber, S("1"), 1, false}, {ttUnknown, S("-2"), 2, false}})},
      {"Parameters", S("$a :b ?1 @c a:b"),
       Expected({{ttParam, S("$a"), 1, false},
                 {ttParam, S(":b"), 4, false},
                 {ttParam, S("?1"), 7, false},
                 {ttParam, S("@c"), 10, false},
                 {ttUnknown, S("a:b"), 13, false}})},
      {"FunctionWithStar", S("count(*)"),
       Expected({{ttUnknown, S("count"), 1, false},
                 {ttOpenParen, S("("), 6, false},
                 {ttUnknown, S("*"), 7, false},
                 {ttCloseParen, S(")"), 8, false}})},
      {"ExpressionWithoutBlanksIsOneWord", S("a+b"), Expected({{ttUnknown, S("a+b"), 1, false}})},
      {"QualifiedName", S("main.t"),
       Expected({{ttUnknown, S("main"), 1, false}, {ttDot, S("."), 5, false}, {ttUnknown, S("t"), 6, false}})},
      {"Punctuation", S("a,b;c"),
       Expected({{ttUnknown, S("a"), 1, false},
                 {ttComma, S(","), 2, false},
                 {ttUnknown, S("b"), 3, false},
                 {ttSemicolon, S(";"), 4, false},
                 {ttUnknown, S("c"), 5, false}})},
      {"NonAsciiWord", S("Größe=1"),
       Expected({{ttUnknown, S("Größe"), 1, false}, {ttPredicate, S("="), 6, false}, {ttNumber, S("1"), 7, false}})},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Tokens(C.Text), C.Tokens);
  }
}

TEST(Tokenizer, BuildsLazilyAndOnlyForChangedText) {
  TTokenizer Tokenizer;
  Tokenizer.SetText(QStringLiteral("select a from t"));
  ASSERT_EQ(Tokenizer.TokenCount(), 4);
  const TToken *First = Tokenizer.Tokens(0);
  Tokenizer.SetText(QStringLiteral("select a from t"));
  // The same address shows that setting an equal text keeps the tokens already built.
  EXPECT_EQ(Tokenizer.Tokens(0), First);
  // A change of letter case alone must count as a new text, or the first token would still read
  // "select".
  Tokenizer.SetText(QStringLiteral("SELECT a FROM t"));
  EXPECT_EQ(Tokenizer.TokenCount(), 4);
  EXPECT_EQ(Tokenizer.Tokens(0)->FValue, QStringLiteral("SELECT"));
  // Caught by hand rather than with EXPECT_THROW because the message is checked too. Index 4 is
  // the first one past the four tokens, and the message has to carry it.
  try {
    (void)Tokenizer.Tokens(4);
    ADD_FAILURE() << "no exception";
  } catch (const EListError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("List index out of bounds (4)"));
  }
  EXPECT_THROW((void)Tokenizer.Tokens(-1), EListError);
}

namespace {

// Numbers tokens in the order they are made, which lets the test see that they came from the
// overridden CreateToken.
class TCountingToken : public TToken {
public:
  int FSerial = 0;
};

// The statement classifier derives from the tokenizer this way: its own tokens, its own reset, and token
// deletion while it folds phrases.
class TDerivedTokenizer : public TTokenizer {
public:
  int FResets = 0;
  // Mutable because CreateToken is const but still has to count.
  mutable int FMade = 0;

  // Tokens are built on demand, so EnsureTokens must run first; otherwise there might be no second
  // token to delete.
  void DropSecond() {
    EnsureTokens();
    DeleteToken(1);
  }

protected:
  std::unique_ptr<TToken> CreateToken() const override {
    auto Token = std::make_unique<TCountingToken>();
    Token->FSerial = ++FMade;
    return Token;
  }
  // Counts the calls the base class makes, so FResets tells which SetText calls were taken as a
  // change.
  void Reset() override {
    TTokenizer::Reset();
    ++FResets;
  }
};

} // namespace

TEST(Tokenizer, SubclassMakesItsOwnTokensAndResets) {
  TDerivedTokenizer Tokenizer;
  Tokenizer.SetText(QStringLiteral("a b c"));
  // The reset comes with SetText itself, before any token has been asked for.
  EXPECT_EQ(Tokenizer.FResets, 1);
  ASSERT_EQ(Tokenizer.TokenCount(), 3);
  // The cast is valid because the override of CreateToken makes nothing but TCountingToken. Serial
  // 3 on the third token means one call per token, with none made and thrown away.
  EXPECT_EQ(static_cast<TCountingToken *>(Tokenizer.Tokens(2))->FSerial, 3);
  Tokenizer.DropSecond();
  ASSERT_EQ(Tokenizer.TokenCount(), 2);
  EXPECT_EQ(Tokenizer.Tokens(1)->FValue, QStringLiteral("c"));
  // An equal text causes no reset, so the deletion survives: two tokens stay, where a rebuild
  // would bring back three. A subclass that folds tokens relies on this.
  Tokenizer.SetText(QStringLiteral("a b c"));
  EXPECT_EQ(Tokenizer.FResets, 1);
  EXPECT_EQ(Tokenizer.TokenCount(), 2);
  Tokenizer.SetText(QStringLiteral("a b c d"));
  EXPECT_EQ(Tokenizer.FResets, 2);
  EXPECT_EQ(Tokenizer.TokenCount(), 4);
}

TEST(TokenList, ReplacesAndDeletesOwnedTokens) {
  TTokenList List;
  for (const char *Value : {"a", "b"}) {
    auto Token = std::make_unique<TToken>();
    Token->FValue = QString::fromLatin1(Value);
    List.Add(std::move(Token));
  }
  auto Replacement = std::make_unique<TToken>();
  Replacement->FValue = QStringLiteral("z");
  // The list takes over the new token, and Replacement is null afterwards.
  List.SetToken(0, std::move(Replacement));
  EXPECT_EQ(List.Items(0)->FValue, QStringLiteral("z"));
  // Later tokens move up by one, so "b" is found at index 0 afterwards.
  List.Delete(0);
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(List.GetToken(0)->FValue, QStringLiteral("b"));
  EXPECT_THROW(List.SetToken(3, std::make_unique<TToken>()), EListError);
  // One token is left, so index 1, equal to the count, is already out of range.
  EXPECT_THROW(List.Delete(1), EListError);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
}

// Commented-out or quoted text never becomes a statement of its own.
TEST(SplitSQLScript, KeepsCommentsAndQuotedTextInsideTheirStatement) {
  struct Case {
    const char *Name;
    QString Script;
    QStringList Pieces;
  };
  // A piece includes its semicolon, and blanks after that semicolon lead the next piece: "SELECT
  // 'a;b'; SELECT 2" gives "SELECT 'a;b';" and " SELECT 2". An unterminated string, name or
  // comment takes everything up to the end, so the DROP behind it stays inside the same piece. An
  // empty script gives an empty list, not one empty piece.
  const Case Cases[] = {
      {"LineCommentEndsOnlyAtLineFeed", S("SELECT 1 -- note\t; DELETE FROM t\n;"),
       {S("SELECT 1 -- note\t; DELETE FROM t\n;")}},
      {"CarriageReturnDoesNotEndComment", S("SELECT 1 -- note\r; DELETE FROM t\n;"),
       {S("SELECT 1 -- note\r; DELETE FROM t\n;")}},
      {"SameWithTokenSplitter", S("SELECT 1 -- create trigger\t; DELETE FROM t\n;"),
       {S("SELECT 1 -- create trigger\t; DELETE FROM t\n;")}},
      {"DoubleSlashIsNoComment", S("SELECT 4 // 2; SELECT 2;"), {S("SELECT 4 // 2;"), S(" SELECT 2;")}},
      {"BackQuotedName", S("SELECT 1 AS `x; y`"), {S("SELECT 1 AS `x; y`")}},
      {"BackQuotedNameHidingDelete", S("SELECT 1 AS `x; DELETE FROM t; y`;"),
       {S("SELECT 1 AS `x; DELETE FROM t; y`;")}},
      {"String", S("SELECT 'a;b'; SELECT 2"), {S("SELECT 'a;b';"), S(" SELECT 2")}},
      {"DoubledQuotesInString", S("SELECT 'it''s;'; SELECT 2;"), {S("SELECT 'it''s;';"), S(" SELECT 2;")}},
      {"DoubleQuotedName", S("SELECT \"a;b\";"), {S("SELECT \"a;b\";")}},
      {"BracketedName", S("SELECT [a;b];"), {S("SELECT [a;b];")}},
      {"BlockComment", S("SELECT /* ; */ 1;"), {S("SELECT /* ; */ 1;")}},
      {"SemicolonAfterBlockComment", S("SELECT 1 /* c */; SELECT 2;"), {S("SELECT 1 /* c */;"), S(" SELECT 2;")}},
      {"UnterminatedStringRunsToEnd", S("SELECT 'abc; DROP TABLE x;"), {S("SELECT 'abc; DROP TABLE x;")}},
      {"UnterminatedNameRunsToEnd", S("SELECT `abc; DROP TABLE x;"), {S("SELECT `abc; DROP TABLE x;")}},
      {"UnterminatedCommentRunsToEnd", S("SELECT 1 /* ; DROP TABLE x;"), {S("SELECT 1 /* ; DROP TABLE x;")}},
      {"Empty", QString(), {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Split(C.Script), C.Pieces);
  }
}

TEST(SplitSQLScript, LaysOutPiecesByStrategy) {
  struct Case {
    const char *Name;
    QString Script;
    QStringList Pieces;
  };
  // In the token layout a last statement without semicolon ends at its last token and the rest
  // becomes one more piece, so "SELECT 2 -- tail" gives "SELECT 2" and " -- tail". A script of
  // comments alone stays one piece.
  const Case Cases[] = {
      {"CharactersKeepLeadingText", S("SELECT 1;\nSELECT 2;\n-- c\nSELECT 3;\n"),
       {S("SELECT 1;"), S("\nSELECT 2;"), S("\n-- c\nSELECT 3;"), S("\n")}},
      {"CharactersTrailingStatement", S("SELECT 1; SELECT 2  "), {S("SELECT 1;"), S(" SELECT 2  ")}},
      {"TokensStartAtFirstToken", S("-- head\nSELECT 1;\n\n/* trigger */ -- create\nSELECT 2;\n"),
       {S("-- head\nSELECT 1;"), S("SELECT 2;"), S("\n")}},
      {"TokensTrailingStatementAndComment", S("SELECT 1; /* create trigger */ SELECT 2 -- tail"),
       {S("SELECT 1;"), S("SELECT 2"), S(" -- tail")}},
      {"TokensOnlyComments", S("/* create trigger */\n"), {S("/* create trigger */\n")}},
      {"TokensEmptyStatement", S("create; ; trigger;"), {S("create;"), S(";"), S("trigger;")}},
      {"TemporaryTrigger",
       S("CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END; SELECT 3;"),
       {S("CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END;"), S("SELECT 3;")}},
      {"MixedCaseTriggerWordInComment", S("/* triGger */ create table a(x);\n select 1;"),
       {S("/* triGger */ create table a(x);"), S("select 1;")}},
      {"SplitTriggerWordIsNoTriggerWord", S("-- trig ger\ncreate table a(x);\n select 1;"),
       {S("-- trig ger\ncreate table a(x);"), S("\n select 1;")}},
      {"UnfinishedTriggerRunsToEnd", S("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; DELETE FROM x;"),
       {S("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; DELETE FROM x;")}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Split(C.Script), C.Pieces);
  }
  // Calls each strategy directly, past the choice by words. The first text holds both words and
  // still keeps the blank in " a;"; the second holds neither and still loses the blanks before
  // "b;". Pieces is reused without clearing, so the second comparison also needs the old content
  // replaced.
  QStringList Pieces;
  SplitByCharacters(S("create trigger x; a;"), Pieces);
  EXPECT_EQ(Pieces, QStringList({S("create trigger x;"), S(" a;")}));
  SplitByTokens(S("a;  b;"), Pieces);
  EXPECT_EQ(Pieces, QStringList({S("a;"), S("b;")}));
}

// Scripts with triggers split where SQLite itself ends the statements.
TEST(SplitSQLScript, AgreesWithSQLiteOnStatementEnds) {
  // ASSERT ends the test here, since the expected pieces are computed from the library's answers.
  ASSERT_TRUE(TReferenceSQLite::Instance().Loaded()) << "libsqlite3.so.0 is needed for this test";
  struct Case {
    const char *Name;
    QString Script;
  };
  // The trigger cases turn on which "end" closes the body: one that follows a semicolon, with
  // blanks or comments allowed between, and is itself followed by a semicolon. "SELECT 1 AS end;"
  // and the end of a CASE expression do not qualify, and a quoted "TRIGGER" is no keyword. After
  // its last complete statement each script holds blanks at most, as ReferencePieces demands.
  const Case Cases[] = {
      {"PlainStatements", S("CREATE TABLE t(a);\nINSERT INTO t VALUES (1);\nSELECT * FROM t;\n")},
      {"TriggerWithTwoStatements",
       S("CREATE TABLE t(a, b);\n"
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n"
         "  UPDATE t SET b = 1 WHERE a = new.a;\n"
         "  INSERT INTO t VALUES (2, 3);\n"
         "END;\n"
         "INSERT INTO t VALUES (1, 0);\n")},
      {"TriggerWithCaseEnd",
       S("create trigger tr before delete on t begin select case when old.a > 1 then raise(abort, 'no;') end; "
         "delete from u; end; select 1;")},
      {"TemporaryTrigger", S("CREATE TEMPORARY TRIGGER tr AFTER UPDATE ON t BEGIN SELECT 1; END; SELECT 2;")},
      {"ExplainTrigger", S("EXPLAIN CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; SELECT 2;")},
      {"EndAsAliasInsideBody",
       S("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1 AS end; SELECT 2; END; SELECT 3;")},
      {"CommentsAndQuotesInBody",
       S("CREATE TRIGGER tr AFTER INSERT ON t BEGIN -- ; end;\n SELECT 'end;' /* ; END; */; END;\nSELECT 4;")},
      {"TriggerNamedInComment", S("-- create trigger\nSELECT 1; SELECT 2;")},
      {"QuotedTriggerWord", S("CREATE \"TRIGGER\" x; CREATE TABLE trigger(a); SELECT 1;")},
      {"BodyWithBlockCommentEnd", S("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1;/**/END/**/; SELECT 2;")},
      {"NonAsciiNames", S("CREATE TRIGGER größe AFTER INSERT ON t BEGIN SELECT 'ä;'; END; SELECT 'ö';")},
      {"TrailingBlanks", S("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;\n\n  ")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Has to mirror the splitter's own choice of layout. The words are searched in the whole text,
    // so a mere comment "-- create trigger" also calls for the token layout.
    const bool TokenLayout = C.Script.contains(QStringLiteral("trigger"), Qt::CaseInsensitive) &&
                             C.Script.contains(QStringLiteral("create"), Qt::CaseInsensitive);
    EXPECT_EQ(Split(C.Script), ReferencePieces(C.Script, TokenLayout));
  }
}

// Random scripts built from the pieces that matter to statement ends: every piece the splitter hands out
// ends where SQLite ends a statement, except the unfinished rest, and starts where the layout says.
TEST(SplitSQLScript, AgreesWithSQLiteOnRandomScripts) {
  ASSERT_TRUE(TReferenceSQLite::Instance().Loaded()) << "libsqlite3.so.0 is needed for this test";
  const QString Fragments[] = {
      S("SELECT 1"), S(";"),       S(";"),         S(" "),        S("\n"),        S("\r"),       S("\t"),
      S("-- c;"),    S("/* ; */"), S("/*"),        S("*/"),       S("'a;b'"),     S("'"),        S("\"q;\""),
      S("`b;`"),     S("`"),       S("[c;]"),      S("["),        S("CREATE "),   S("temp "),    S("TRIGGER "),
      S("tr "),      S("BEGIN "),  S("END"),       S(" end "),    S("CASE "),     S("EXPLAIN "), S("x"),
      S("''"),       S("-"),       S("/"),         S("größe"),    S("TEMPORARY "), S("trigger"), S("create"),
  };
  // The fixed seed repeats the same scripts from run to run with a given standard library, so a
  // failing round can be reproduced.
  std::mt19937 Random(20261217);
  // Both bounds are inclusive, hence the size minus one.
  std::uniform_int_distribution<int> Pick(0, int(std::size(Fragments)) - 1);
  std::uniform_int_distribution<int> Length(1, 24);
  for (int Round = 0; Round < 3000; ++Round) {
    QString Script;
    for (int Count = Length(Random); Count > 0; --Count)
      Script += Fragments[Pick(Random)];
    SCOPED_TRACE(qPrintable(Script));
    const bool TokenLayout = Script.contains(QStringLiteral("trigger"), Qt::CaseInsensitive) &&
                             Script.contains(QStringLiteral("create"), Qt::CaseInsensitive);
    std::vector<std::pair<qsizetype, qsizetype>> Pieces;
    // Each piece is a view into Script, so subtracting the start of the text gives its offset.
    // Offsets are kept instead of strings because pieces with equal text at different places must
    // be told apart. Script must not change while the pieces are handed out.
    ForEachSQLStatement(Script, [&](QStringView Piece) {
      const qsizetype Start = Piece.data() - Script.constData();
      Pieces.emplace_back(Start, Start + Piece.size());
      return true;
    });
    const std::vector<qsizetype> Ends = ReferenceEnds(Script);
    ASSERT_GE(Pieces.size(), Ends.size());
    ASSERT_LE(Pieces.size(), Ends.size() + 2);
    qsizetype PreviousEnd = 0;
    for (size_t Index = 0; Index < Pieces.size(); ++Index) {
      // With the token layout a statement after the first starts at its first token; the text after the
      // last statement (space and comments only) is handed out as it stands.
      const qsizetype FirstToken = SkipSpaceAndComments(Script, PreviousEnd);
      // Decides whether the piece should hold a token. Pieces up to the last end do; the one after
      // it does only if something other than blanks and comments is left; a second extra piece
      // never does.
      const bool Statement = Index < Ends.size() || (Index == Ends.size() && FirstToken < Script.size());
      const qsizetype ExpectedStart = (TokenLayout && Index > 0 && Statement) ? FirstToken : PreviousEnd;
      EXPECT_EQ(Pieces[Index].first, ExpectedStart) << "piece " << Index;
      if (Index < Ends.size()) {
        EXPECT_EQ(Pieces[Index].second, Ends[Index]) << "piece " << Index;
      }
      // Continues from the end the splitter gave, so the start of the next piece is judged against
      // the piece before it and no gap or overlap slips through.
      PreviousEnd = Pieces[Index].second;
    }
    // The last piece must reach the end of the script. Drawn scripts are never empty, so a missing
    // piece list fails here as well.
    EXPECT_EQ(Pieces.empty() ? 0 : Pieces.back().second, Script.size());
    // Extra pieces are right only while the text after the last end is unfinished; a complete
    // statement there would be an end that was passed over.
    if (Pieces.size() > Ends.size()) {
      EXPECT_FALSE(TReferenceSQLite::Instance().IsComplete(Script.mid(Ends.empty() ? 0 : Ends.back())));
    }
  }
}

TEST(SplitSQLScript, ForEachStatementStreamsTheSamePieces) {
  const QString Script = S("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;\n SELECT 2; SELECT 3; -- x");
  QStringList Streamed;
  EXPECT_TRUE(ForEachSQLStatement(Script, [&](QStringView Statement) {
    // The view is copied into a string of its own, because the list is compared after the call has
    // returned.
    Streamed.append(Statement.toString());
    return true;
  }));
  EXPECT_EQ(Streamed, Split(Script));
  int Seen = 0;
  // The callback returns true for the first piece and false for the second. That stops the walk
  // before the third, and the false result reports the early stop.
  EXPECT_FALSE(ForEachSQLStatement(Script, [&](QStringView) { return ++Seen < 2; }));
  EXPECT_EQ(Seen, 2);
  // With no text the callback is never called, so its false has no effect and the walk counts as
  // finished.
  EXPECT_TRUE(ForEachSQLStatement(QString(), [](QStringView) { return false; }));
}

TEST(SplitCache, HitReturnsTheCachedStatements) {
  const QString Script = S("-- cache hit\nSELECT 1; SELECT 2;");
  const QStringList First = Split(Script);
  const QStringList Second = Split(Script);
  ASSERT_EQ(First.size(), 2);
  EXPECT_EQ(Second, First);
  // Equal text would not prove a hit. Both lists are alive here, so one address for both strings
  // means they share the buffer held by the cache.
  EXPECT_EQ(Second[1].constData(), First[1].constData());
  // Equal by a locale-aware comparison is not equal: only the exact text hits.
  const QStringList Other = Split(S("-- cache hit\nSELECT 1; SELECT 2;\u200B"));
  // First still holds its buffer, so the new string cannot have been given the same address by
  // chance.
  EXPECT_NE(Other[1].constData(), First[1].constData());
}

TEST(SplitCache, KeepsSixtyFourTextsAndDropsTheOldest) {
  // The cache is process-wide and outlives the test: texts of an earlier run (--gtest_repeat) or of other
  // tests must not be taken for this run's, so every run splits texts of its own.
  static int Run = 0;
  ++Run;
  // Run is static, so the lambda can use it without capturing it.
  auto Text = [](int Number) {
    return QStringLiteral("-- eviction run %1 text %2\nSELECT 1; SELECT 2;").arg(Run).arg(Number);
  };
  const QStringList Oldest = Split(Text(0));
  // Together with text 0 this makes exactly SplitCacheCapacity texts. Entries left by other tests
  // are older and drop out first, so they do not disturb the count.
  for (int Number = 1; Number < SplitCacheCapacity; ++Number)
    (void)Split(Text(Number));
  // This hit does not make text 0 any younger: the next new text still pushes it out, so entries
  // leave in the order they were added, not by last use.
  EXPECT_EQ(Split(Text(0))[1].constData(), Oldest[1].constData()) << "64 texts fit";
  (void)Split(Text(SplitCacheCapacity));
  const QStringList Again = Split(Text(0));
  EXPECT_EQ(Again, Oldest);
  // Oldest still owns its buffer, so a different address can only come from a fresh split.
  EXPECT_NE(Again[1].constData(), Oldest[1].constData()) << "the 65th text dropped the oldest";
}

TEST(SplitCache, DoesNotCacheTextsAboveOneMebibyte) {
  // The limit counts bytes and a QString character takes two, so the filler alone reaches it. The
  // two statements of 9 characters each then put Large above it.
  const QString Filler(SplitCacheMaxTextBytes / 2, QLatin1Char(' '));
  const QString Large = QStringLiteral("SELECT 1;") + Filler + QStringLiteral("SELECT 2;");
  ASSERT_GT(Large.size() * 2, SplitCacheMaxTextBytes);
  const QStringList First = Split(Large);
  const QStringList Second = Split(Large);
  ASSERT_EQ(First.size(), 2);
  EXPECT_EQ(Second, First);
  EXPECT_NE(Second[1].constData(), First[1].constData());

  // Taking 40 blanks away and adding 18 characters of SQL leaves the text 22 characters, or 44
  // bytes, below the limit.
  const QString Small = QStringLiteral("SELECT 1;") + Filler.left(Filler.size() - 40) + QStringLiteral("SELECT 2;");
  ASSERT_LE(Small.size() * 2, SplitCacheMaxTextBytes);
  // Both temporary lists live until the comparison is done, so equal addresses mean a shared
  // buffer and not a reused one.
  EXPECT_EQ(Split(Small)[1].constData(), Split(Small)[1].constData());
}

TEST(NormalizeSQLTokens, RejoinsTokensAndBreaksLongLines) {
  QStringList Words;
  for (int Number = 1; Number <= 30; ++Number)
    Words.append(QStringLiteral("w%1").arg(Number));
  const QString Normalized = NormalizeSQLTokens(Words.join(QStringLiteral("  ")));
  // The first line ends after w21: 54 characters of words and 20 blanks make 74, and w22 would
  // make it 78. The line break takes the place of the blank between two words.
  EXPECT_EQ(Normalized, Words.mid(0, 21).join(QLatin1Char(' ')) + QStringLiteral("\r\n") +
                            Words.mid(21).join(QLatin1Char(' ')));
  // Blanks around a dot disappear while a comma gets one on each side, so "a . b,x'0A'" becomes
  // "a.b , x'0A'". Comments leave nothing behind, and a text made only of comments normalizes to
  // an empty string.
  EXPECT_EQ(NormalizeSQLTokens(S("  select  a . b,x'0A'  -- note\nfrom /* c */ main . t ;  ")),
            S("select a.b , x'0A' from main.t ;"));
  EXPECT_EQ(NormalizeSQLTokens(S("-- only")), QString());
}

// Checks the boundaries a second way: SQLite runs each script, and the tail it reports after
// preparing a statement marks the end, instead of the answer of sqlite3_complete16.
TEST(SplitSQLScript, BoundariesAreTheStatementsSQLiteRunsFromPrepareTails) {
  ASSERT_TRUE(TReferenceSQLite::Instance().Loaded()) << "libsqlite3.so.0 is needed for this test";
  struct Case {
    const char *Name;
    QString Script;
  };
  const Case Cases[] = {
      {"PlainStatements", S("CREATE TABLE t(a, b);\nINSERT INTO t VALUES (1, 'x;y');\nSELECT * FROM t;")},
      {"CommentsAndQuotes", S("-- first; not a statement\nCREATE TABLE \"q;\"(`c;` TEXT, [d;] INT);\n"
                              "/* ; */ INSERT INTO \"q;\" VALUES ('it''s; fine', 2); -- tail;\n")},
      {"TriggerBodyWithSeveralStatements",
       S("CREATE TABLE t(a);\nCREATE TABLE log(x);\n"
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  INSERT INTO log VALUES (new.a);\n"
         "  UPDATE log SET x = x + 1 WHERE x = 'end;';\n  SELECT CASE WHEN new.a THEN 1 END;\nEND;\n"
         "INSERT INTO t VALUES (5);")},
      {"TempTriggerAndLastStatementWithoutSemicolon",
       S("CREATE TABLE t(a);\nCREATE TEMP TRIGGER tt BEFORE DELETE ON t BEGIN SELECT 1; SELECT 2; END;\n"
         "DELETE FROM t")},
      {"SavepointScript", S("CREATE TABLE t(a);\nSAVEPOINT s1;\nINSERT INTO t VALUES (1);\nROLLBACK TO s1;\n"
                            "RELEASE s1;\nPRAGMA user_version = -3;")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Made anew for every case, because the scripts create tables with the same name t.
    TReferenceSQLite::TDatabase Database(TReferenceSQLite::Instance());
    const std::optional<std::vector<qsizetype>> Ends = Database.RunByPrepareTails(C.Script);
    ASSERT_TRUE(Ends.has_value()) << "the script must run in SQLite";
    std::vector<qsizetype> Pieces;
    ForEachSQLStatement(C.Script, [&](QStringView Piece) {
      // The text after the last statement (blanks and comments only) comes as a piece of its own.
      const qsizetype Start = Piece.data() - C.Script.constData();
      // Keeps the piece only if a token starts before its end. For trailing blanks or comments the
      // skip runs to the end of the script, which is also the end of the piece.
      if (SkipSpaceAndComments(C.Script, Start) < Start + Piece.size())
        Pieces.push_back(Start + Piece.size());
      return true;
    });
    // The loop below uses one index for both vectors, so their sizes must match before it starts.
    ASSERT_EQ(Pieces.size(), Ends->size());
    for (size_t Index = 0; Index < Pieces.size(); ++Index) {
      // SQLite's tail after the last statement may include the blanks and comment that follow it.
      const QStringView Between =
          QStringView(C.Script).mid(std::min(Pieces[Index], Ends->at(Index)),
                                    std::abs(Pieces[Index] - Ends->at(Index)));
      EXPECT_TRUE(Pieces[Index] == Ends->at(Index) || Between.trimmed().isEmpty() ||
                  Between.trimmed().startsWith(QStringLiteral("--")))
          << "statement " << Index << ": ours ends at " << Pieces[Index] << ", SQLite's at " << Ends->at(Index);
    }
    QStringList List;
    SplitSQLScript(C.Script, List);
    qsizetype NonBlank = 0;
    for (const QString &Piece : List)
      NonBlank += Piece.trimmed().isEmpty() ? 0 : 1;
    // Not an equality, because a trailing comment is not blank: in "CommentsAndQuotes" the text
    // "-- tail;" is counted as a third piece beside two statements.
    EXPECT_GE(NonBlank, qsizetype(Ends->size()));
  }
}
