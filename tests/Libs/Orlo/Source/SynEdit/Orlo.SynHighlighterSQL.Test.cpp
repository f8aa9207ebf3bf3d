/*
 * Checks the SQL highlighter as a bare scanner, as a table of words and as the lexer of a
 * QScintilla editor. The scanner tests feed lines through a shared helper and compare the
 * resulting kinds and texts with expected lists, then look at the range left open for a following
 * line. Further tests cover which list wins for a word, the attributes and fonts, and the styles
 * stored in the editor. The last one follows the creation hook from registration to removal.
 */
#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.SynEdit.Registration.h"
#include "Orlo.SynHighlighterSQL.h"
#include "Orlo.SynHighlighterSQLite.h"

#include <Qsci/qsciscintilla.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One scanned piece of a line; kind and text must both match, so a token split in the wrong place
// fails even when its kind is right.
struct TToken {
  TtkTokenKind Kind;
  QString Text;
  bool operator==(const TToken &Other) const { return Kind == Other.Kind && Text == Other.Text; }
};

// GoogleTest finds this through the namespace of TToken and uses it in failure messages, where the
// kind appears as its number.
void PrintTo(const TToken &Token, std::ostream *Out) {
  *Out << "{" << int(Token.Kind) << ", \"" << Token.Text.toStdString() << "\"}";
}

// Scans the lines one after the other, the range running on, as the editor
// does.
std::vector<TToken> Scan(TOrloSynSQLSyn &Syn, const QStringList &Lines) {
  std::vector<TToken> Tokens;
  // Reset once, before the first line only: a reset inside the loop would lose a comment or string
  // left open by the line before.
  Syn.ResetRange();
  for (const QString &Line : Lines) {
    // SetLine already stands on the first token, so the loop reads before it calls Next. An empty
    // line is at its end at once and adds nothing.
    Syn.SetLine(Line);
    while (!Syn.GetEol()) {
      Tokens.push_back({Syn.GetTokenID(), Syn.GetToken()});
      Syn.Next();
    }
  }
  return Tokens;
}

// Decodes UTF-8, so that expected texts such as "é" compare as one character.
TToken T(TtkTokenKind Kind, const char *Text) { return {Kind, QString::fromUtf8(Text)}; }

} // namespace

TEST(SynHighlighterSQLTest, ScansTokensOfTheSQLiteDialect) {
  struct Case {
    const char *Name;
    QStringList Lines;
    std::vector<TToken> Tokens;
    // The range left after the last line: rsString or rsComment while one is open, otherwise
    // rsUnknown.
    TRangeState RangeAfter;
  };
  const TToken Sp = T(tkSpace, " ");
  const Case Cases[] = {
      {"QueryWithBracketNameAndComment",
       {QStringLiteral("select Count(*) from [my table] -- note")},
       {T(tkKey, "select"), Sp, T(tkFunction, "Count"), T(tkSymbol, "("), T(tkSymbol, "*"), T(tkSymbol, ")"), Sp,
        T(tkKey, "from"), Sp, T(tkDelimitedIdentifier, "[my table]"), Sp, T(tkComment, "-- note")},
       rsUnknown},
      {"StringOverLineEnd",
       {QStringLiteral("SELECT 'abc"), QStringLiteral("def' FROM t")},
       {T(tkKey, "SELECT"), Sp, T(tkString, "'abc"), T(tkString, "def'"), Sp, T(tkKey, "FROM"), Sp,
        T(tkIdentifier, "t")},
       rsUnknown},
      {"StringOpenAtLineEnd", {QStringLiteral("'abc")}, {T(tkString, "'abc")}, rsString},
      {"LineStartingInStringClosesWithQuote",
       {QStringLiteral("'a"), QStringLiteral("'b")},
       {T(tkString, "'a"), T(tkString, "'"), T(tkIdentifier, "b")},
       rsUnknown},
      {"DoubledQuoteSplitsString",
       {QStringLiteral("x = 'it''s'")},
       {T(tkIdentifier, "x"), Sp, T(tkSymbol, "="), Sp, T(tkString, "'it'"), T(tkString, "'s'")},
       rsUnknown},
      {"NumberStopsAtLetter", {QStringLiteral("1.5e3")}, {T(tkNumber, "1.5"), T(tkIdentifier, "e3")}, rsUnknown},
      {"NumberTakesMinus", {QStringLiteral("1-2")}, {T(tkNumber, "1-2")}, rsUnknown},
      {"NumberStopsBeforeTwoDots",
       {QStringLiteral("1..2")},
       {T(tkNumber, "1"), T(tkSymbol, "."), T(tkSymbol, "."), T(tkNumber, "2")},
       rsUnknown},
      {"SlashesAreSymbols",
       {QStringLiteral("a // b")},
       {T(tkIdentifier, "a"), Sp, T(tkSymbol, "/"), T(tkSymbol, "/"), Sp, T(tkIdentifier, "b")},
       rsUnknown},
      {"DollarUnknownAtVariableColonSymbol",
       {QStringLiteral("$x @x :x")},
       {T(tkUnknown, "$"), T(tkIdentifier, "x"), Sp, T(tkVariable, "@x"), Sp, T(tkSymbol, ":"), T(tkIdentifier, "x")},
       rsUnknown},
      {"BlockCommentOverLines",
       {QStringLiteral("a /* b"), QStringLiteral("c */ d")},
       {T(tkIdentifier, "a"), Sp, T(tkComment, "/* b"), T(tkComment, "c */"), Sp, T(tkIdentifier, "d")},
       rsUnknown},
      {"SlashStarSlashStaysOpen", {QStringLiteral("/*/ x")}, {T(tkComment, "/*/ x")}, rsComment},
      {"CommentClosedAtLineStart",
       {QStringLiteral("/*"), QStringLiteral("*/x")},
       {T(tkComment, "/*"), T(tkComment, "*/"), T(tkIdentifier, "x")},
       rsUnknown},
      {"DelimitedIdentifiers",
       {QStringLiteral("\"a\"\"b\" `c` [d]]e] \"open")},
       {T(tkDelimitedIdentifier, "\"a\"\"b\""), Sp, T(tkDelimitedIdentifier, "`c`"), Sp,
        T(tkDelimitedIdentifier, "[d]]e]"), Sp, T(tkDelimitedIdentifier, "\"open")},
       rsUnknown},
      {"ComparisonOperators",
       {QStringLiteral("<<= << <= <> >= => == >>")},
       {T(tkSymbol, "<<="), Sp, T(tkSymbol, "<<"), Sp, T(tkSymbol, "<="), Sp, T(tkSymbol, "<"), T(tkSymbol, ">"), Sp,
        T(tkSymbol, ">="), Sp, T(tkSymbol, "=>"), Sp, T(tkSymbol, "=="), Sp, T(tkSymbol, ">>")},
       rsUnknown},
      {"OperatorsTakingTheirFollower",
       {QStringLiteral("!=%=*=^=&&&=+++=||!|=/=-")},
       {T(tkSymbol, "!="), T(tkSymbol, "%="), T(tkSymbol, "*="), T(tkSymbol, "^="), T(tkSymbol, "&&"),
        T(tkSymbol, "&="), T(tkSymbol, "++"), T(tkSymbol, "+="), T(tkSymbol, "||"), T(tkSymbol, "!"), T(tkSymbol, "|="),
        T(tkSymbol, "/="), T(tkSymbol, "-")},
       rsUnknown},
      {"OneCharacterSymbolsAndUnknowns",
       {QStringLiteral("(),.;?]{}~#\\é")},
       {T(tkSymbol, "("), T(tkSymbol, ")"), T(tkSymbol, ","), T(tkSymbol, "."), T(tkSymbol, ";"), T(tkSymbol, "?"),
        T(tkSymbol, "]"), T(tkSymbol, "{"), T(tkSymbol, "}"), T(tkSymbol, "~"), T(tkUnknown, "#"), T(tkUnknown, "\\"),
        T(tkUnknown, "é")},
       rsUnknown},
      {"SpacesAndLineBreaks",
       {QStringLiteral(" \t\x01x\r\n\n\ry")},
       {T(tkSpace, " \t\x01"), T(tkIdentifier, "x"), T(tkSpace, "\r\n"), T(tkSpace, "\n"), T(tkSpace, "\r"),
        T(tkIdentifier, "y")},
       rsUnknown},
      {"WordsAndTypes",
       {QStringLiteral("_id INTEGER blob current_timestamp zeroblob Sqlite_Version")},
       {T(tkIdentifier, "_id"), Sp, T(tkDatatype, "INTEGER"), Sp, T(tkDatatype, "blob"), Sp,
        T(tkKey, "current_timestamp"), Sp, T(tkFunction, "zeroblob"), Sp, T(tkFunction, "Sqlite_Version")},
       rsUnknown},
      {"EmptyLine", {QString()}, {}, rsUnknown},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TOrloSynSQLiteSyn Syn;
    EXPECT_EQ(Scan(Syn, C.Lines), C.Tokens);
    // Read only after Scan has run, because the scan is what moves the range.
    EXPECT_EQ(Syn.GetRange(), C.RangeAfter);
  }
}

TEST(SynHighlighterSQLTest, WordTableFollowsListsNamesAndDialect) {
  TOrloSynSQLiteSyn Syn;
  EXPECT_EQ(Syn.SQLDialect(), sqlSQLite);
  // The lists are comma-separated texts; together they hold 227 words, which the loop below tries
  // one by one.
  EXPECT_EQ(Syn.GetKeyWords(tkDatatype).split(u',').size(), 4);
  EXPECT_EQ(Syn.GetKeyWords(tkFunction).split(u',').size(), 76);
  EXPECT_EQ(Syn.GetKeyWords(tkKey).split(u',').size(), 147);
  for (int Kind : {tkComment, tkDefaultPackage, tkException, tkPLSQL, tkSQLPlus, tkTableName, tkVariable})
    EXPECT_TRUE(Syn.GetKeyWords(Kind).isEmpty()) << Kind;
  // The three lists share no word, so every word of each list scans as its own
  // kind.
  for (TtkTokenKind Kind : {tkDatatype, tkFunction, tkKey})
    for (const QString &Word : Syn.GetKeyWords(Kind).split(u',')) {
      // Upper case shows that the lookup ignores case; the word is the whole line, so its kind can
      // be read without calling Next.
      Syn.SetLine(Word.toUpper());
      EXPECT_EQ(Syn.GetTokenID(), Kind) << Word.toStdString();
      EXPECT_TRUE(Syn.IsKeyword(Word));
    }

  struct Case {
    const char *Name;
    QStringList TableNames;
    QStringList FunctionNames;
    QString Word;
    TtkTokenKind Kind;
  };
  // The order of precedence is keyword, then table name, then function name: "t1" stands in both
  // name lists and scans as a table name.
  const Case Cases[] = {
      {"TableNameAnyCase",
       {QStringLiteral("orders"), QStringLiteral("select")},
       {},
       QStringLiteral("ORDERS"),
       tkTableName},
      {"KeywordWinsOverTableName",
       {QStringLiteral("orders"), QStringLiteral("select")},
       {},
       QStringLiteral("select"),
       tkKey},
      {"UserFunction", {}, {QStringLiteral("My_Func")}, QStringLiteral("my_func"), tkFunction},
      {"TableNameWinsOverFunctionName",
       {QStringLiteral("t1")},
       {QStringLiteral("T1")},
       QStringLiteral("t1"),
       tkTableName},
      {"UnlistedWord", {QStringLiteral("orders")}, {}, QStringLiteral("order_lines"), tkIdentifier},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new highlighter for each case keeps the names of one case out of the next.
    TOrloSynSQLiteSyn Names;
    Names.SetTableNames(C.TableNames);
    Names.SetFunctionNames(C.FunctionNames);
    Names.SetLine(C.Word);
    EXPECT_EQ(Names.GetTokenID(), C.Kind);
    // Table names and plain identifiers are not keywords. Data types are, as the loop above shows,
    // but no case here expects one.
    EXPECT_EQ(Names.IsKeyword(C.Word), C.Kind == tkFunction || C.Kind == tkKey);
  }

  // Another dialect has no lists: "select" is a plain word there, and "-" joins
  // words in standard SQL.
  TOrloSynSQLSyn Standard;
  EXPECT_EQ(Standard.SQLDialect(), sqlStandard);
  // A single "-" stays inside "a-b", while the double one after it still starts a comment.
  EXPECT_EQ(
      Scan(Standard, {QStringLiteral("select a-b--c")}),
      (std::vector<TToken>{T(tkIdentifier, "select"), T(tkSpace, " "), T(tkIdentifier, "a-b"), T(tkComment, "--c")}));
  // The same object must recognise the words of the new dialect after the switch.
  Standard.SetSQLDialect(sqlSQLite);
  EXPECT_TRUE(Standard.IsKeyword(QStringLiteral("SELECT")));

  // Assignment takes the dialect and the names along.
  TOrloSynSQLSyn Copy;
  TOrloSynSQLiteSyn Source;
  Source.SetTableNames({QStringLiteral("Orders")});
  // The target is of the base class and starts with the standard dialect, so "from" scans as a
  // keyword only if the dialect came along, and "orders" as a table name only if the names did.
  Copy.Assign(Source);
  EXPECT_EQ(Copy.SQLDialect(), sqlSQLite);
  EXPECT_EQ(Scan(Copy, {QStringLiteral("from orders")}),
            (std::vector<TToken>{T(tkKey, "from"), T(tkSpace, " "), T(tkTableName, "orders")}));
}

TEST(SynHighlighterSQLTest, AttributesAndSample) {
  TOrloSynSQLiteSyn Syn;
  // A kind may have no attribute, so callers must expect null; unknown text shares the very
  // attribute object of identifiers.
  EXPECT_EQ(Syn.GetTokenAttribute(tkNull), nullptr);
  EXPECT_EQ(Syn.GetTokenAttribute(tkUnknown), &Syn.IdentifierAttri());
  EXPECT_EQ(Syn.GetTokenAttribute(tkKey)->Name, QStringLiteral("ReservedWord"));
  EXPECT_EQ(Syn.KeyAttri().Style, TFontStyles(fsBold));
  EXPECT_EQ(Syn.CommentAttri().Style, TFontStyles(fsItalic));
  EXPECT_EQ(Syn.GetDefaultAttribute(TOrloSynSQLSyn::SYN_ATTR_WHITESPACE), &Syn.SpaceAttri());
  // An index without a default attribute gives null.
  EXPECT_EQ(Syn.GetDefaultAttribute(6), nullptr);
  // Five lines mean four line breaks, with none after the last line.
  EXPECT_EQ(Syn.GetSampleSource().split(QStringLiteral("\r\n")).size(), 5);
  EXPECT_FALSE(Syn.GetSampleSource().endsWith(u'\n'));
}

// The lexer styles an editor's text token by token, in UTF-8 bytes, carrying
// open comments from line to line, and restyles when a name list changes.
TEST(SynHighlighterSQLTest, StylesAnEditorsText) {
  QsciScintilla Editor;
  // The editor is the parent and deletes the highlighter; setLexer alone does not take ownership.
  auto *Syn = new TOrloSynSQLiteSyn(&Editor);
  Editor.setLexer(Syn);
  Editor.setText(QStringLiteral("select 'é' /* a\nb */ orders;"));
  Editor.recolor();
  const auto StyleAt = [&Editor](int Position) {
    return static_cast<int>(Editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, Position));
  };
  // Scintilla positions count bytes, so offsets are searched in UTF-8, where "é" takes two.
  const QByteArray Bytes = Editor.text().toUtf8();
  const auto StyleOfText = [&](const char *Text) { return StyleAt(static_cast<int>(Bytes.indexOf(Text))); };
  EXPECT_EQ(StyleAt(0), tkKey);
  EXPECT_EQ(StyleAt(5), tkKey);
  EXPECT_EQ(StyleAt(6), tkSpace);
  EXPECT_EQ(StyleOfText("'"), tkString);
  // The opening quote is at byte 7 and "é" fills bytes 8 and 9, so a search from 8 finds the
  // closing quote at 10.
  EXPECT_EQ(StyleAt(static_cast<int>(Bytes.indexOf("'", 8))),
            tkString); // the closing quote after two bytes
  EXPECT_EQ(StyleOfText("/*"), tkComment);
  EXPECT_EQ(StyleOfText("b */"), tkComment);
  EXPECT_EQ(StyleOfText("orders"), tkIdentifier);
  EXPECT_EQ(StyleOfText(";"), tkSymbol);

  // The spy starts after the setup and so counts only the signal from the new name list.
  QSignalSpy Changed(Syn, &TOrloSynSQLSyn::HighlighterChanged);
  Syn->SetTableNames({QStringLiteral("Orders")});
  EXPECT_EQ(Changed.count(), 1);
  // No recolor call comes in between: the change of names itself must restyle the text.
  EXPECT_EQ(StyleOfText("orders"), tkTableName);

  // Closing the comment on the first line restyles the line below.
  Editor.setText(QStringLiteral("/* a\nb"));
  Editor.recolor();
  EXPECT_EQ(StyleOfText("b"), tkComment);
  Editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 4, " */");
  Editor.recolor();
  // The insertion moves "b" from byte 5 to byte 8, so its offset is taken from the current text.
  EXPECT_EQ(StyleAt(static_cast<int>(Editor.text().toUtf8().indexOf("b"))), tkIdentifier);

  // Keywords are bold, comments italic, whatever font the editor sets.
  Syn->setFont(QFont(QStringLiteral("Monospace"), 10));
  EXPECT_TRUE(Syn->font(tkKey).bold());
  EXPECT_TRUE(Syn->font(tkComment).italic());
  EXPECT_FALSE(Syn->font(tkIdentifier).bold());
  EXPECT_EQ(Syn->description(tkKey), QStringLiteral("Reserved Word"));
}

TEST(SynHighlighterSQLTest, RegistrationInstallsTheSQLiteHighlighter) {
  RegisterOrloSynEdit();
  QObject Owner;
  QsciLexer *Lexer = CreateSQLiteHighlighter(&Owner);
  // The hook returns a plain QsciLexer, so the cast proves the concrete class; the null check must
  // stop the test before the pointer is used.
  auto *Syn = qobject_cast<TOrloSynSQLiteSyn *>(Lexer);
  ASSERT_NE(Syn, nullptr);
  EXPECT_EQ(Syn->parent(), &Owner);
  EXPECT_EQ(Syn->SQLDialect(), sqlSQLite);
  EXPECT_TRUE(PlaceableHighlighters().contains(&TOrloSynSQLiteSyn::staticMetaObject));
  // Unregistering clears the hook, which then creates nothing and returns null.
  UnregisterOrloSynEdit();
  EXPECT_EQ(CreateSQLiteHighlighter(&Owner), nullptr);
}
