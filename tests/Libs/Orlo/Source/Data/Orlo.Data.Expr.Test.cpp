/*
 * Runs filter texts through TDLExpr and checks the values, their types and the error messages,
 * then checks the LIKE helpers on their own. SetExpression hands over a text, and the next
 * Evaluate parses it into a tree and computes the result, calling back for the value of each name
 * it meets. The fixture answers those calls from Record and logs them in Asked, so a test can
 * change the record between evaluations and see which names were requested. Syntax errors surface
 * from Evaluate, not from SetExpression.
 */
#include "Orlo.Data.Expr.h"
#include "Orlo.Data.Like.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include "Platform.DB.h"
#include "Platform.Types.h"
#include "Platform.Variants.h"

#include <gtest/gtest.h>

namespace {

using SQLiteTestLibraries::RaisedMessage;

// An expression over a record of named values (names compared as written, brackets stripped).
class FilterTest : public ::testing::Test {
protected:
  // The name is logged before it is stripped, so tests can see the spelling the parser passed on.
  // A name that is absent from Record throws, while one stored with an empty QVariant is a null
  // value; the tests rely on that difference.
  void SetUp() override {
    Expr.SetOnGetIdentifier(TGetIdentifierEvent(this, "ident", [this](const QString &Ident, QVariant &Value) {
      Asked << Ident;
      QString Name = Ident;
      if (Name.startsWith(u'[') && Name.endsWith(u']'))
        Name = Name.mid(1, Name.size() - 2);
      if (Name.startsWith(u'"') && Name.endsWith(u'"'))
        Name = Name.mid(1, Name.size() - 2);
      if (!Record.contains(Name))
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(Name));
      Value = Record.value(Name);
    }));
    // Date texts inside the expressions are written in these formats.
    Expr.SetDateFormat("yyyy-mm-dd");
    Expr.SetTimeFormat("hh:mm:ss.zzz");
  }

  // Each call sets the text anew, so it is parsed again; errors pass through to the caller.
  QVariant Eval(const QString &Text) {
    Expr.SetExpression(Text);
    return Expr.Evaluate();
  }

  TDLExpr Expr;
  QVariantMap Record;
  QStringList Asked;
};

TEST_F(FilterTest, StandardPrecedenceGivesTheUsualValues) {
  Record = {{"a", 1}, {"b", 2}, {"Name", "Ann"}, {"Qty", 5}, {"Code", 2}, {"Empty", QVariant()}};
  const struct {
    const char *Text;
    QVariant Expected;
  } Cases[] = {
      {"a = 1 AND b = 2", true},
      {"a = 1 AND b = 3", false},
      {"a = 2 OR b = 2 AND a = 1", true}, // AND before OR
      {"(a = 2 OR b = 2) AND a = 2", false},
      {"-2 * 3", qint64(-6)},
      {"2 + 3 * 4", qint64(14)},
      {"(2 + 3) * 4", qint64(20)},
      {"10 - 2 - 3", qint64(5)}, // left to right within a level
      {"7 / 2", 3.5},
      {"a + b = 3", true},
      {"NOT FALSE AND TRUE", true},
      {"NOT a = 1", false}, // NOT binds tightest: (NOT 1) is the bitwise complement -2
      {"Name IS NOT NULL", true},
      {"Empty IS NULL", true},
      {"Name NOT LIKE 'A%'", false},
      {"Name LIKE 'a%'", true},
      {"Qty BETWEEN 1 AND 5", true},
      {"Qty BETWEEN 6 AND 9", false},
      {"Code IN 1, 2, 3", true},
      {"Code IN (1, 3)", false},
      {"Code IN (1, 2) AND a = 1", true},
      {"1E3", 1000.0},
      {".5 + 1", 1.5},
      {"'O''Brien'", "O'Brien"},
      {"3000000000 > a", true}, // integers beyond 32 bits
      {"Empty = 1", false},
      {"Empty <> 1", true},
      {"NULL = NULL", true},
      {"'abc' + 'def'", "abcdef"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Text);
    const QVariant Value = Eval(QString::fromLatin1(Case.Text));
    EXPECT_TRUE(VarSameValue(Value, Case.Expected)) << qPrintable(VarToStr(Value));
    // The type is checked separately because values of different types can compare as the same: 2
    // + 3 * 4 must give a 64-bit 14, and 7 / 2 a double.
    EXPECT_EQ(Value.typeId(), Case.Expected.typeId());
  }
}

// The expression is set once and evaluated for seven records. Both bounds are strict, so 10 and 20
// drop out.
TEST_F(FilterTest, RangesFilterAsSQLWould) {
  Expr.SetExpression("Amount > 10 AND Amount < 20");
  QList<int> Selected;
  for (int Amount : {5, 10, 11, 15, 19, 20, 25}) {
    Record = {{"Amount", Amount}};
    if (Expr.Evaluate().toBool())
      Selected << Amount;
  }
  EXPECT_EQ(Selected, QList<int>({11, 15, 19}));
  // Parsed once: the parser has let go of the text, and the kept tree still evaluates; the handler is asked
  // per evaluation.
  EXPECT_TRUE(Expr.Source().isEmpty());
  // Drops the names logged by the loop, leaving those of one evaluation.
  Asked.clear();
  Record = {{"Amount", 12}};
  EXPECT_EQ(Expr.Evaluate(), QVariant(true));
  // Amount stands twice in the text, and 12 passes the first comparison, so both places ask for
  // it.
  EXPECT_EQ(Asked, QStringList({"Amount", "Amount"}));
}

// A text must be used up completely: in the first case Name = 'x' is already a whole expression,
// ANDD is no operator, and the rest counts as trailing text. Since parsing ends before evaluation
// starts, a bad text never reaches the identifier handler.
TEST_F(FilterTest, SyntaxErrorsAndTrailingTextRaiseTheFirstErrorText) {
  Record = {{"Name", "x"}, {"b", 1}, {"a", 1}};
  const struct {
    const char *Text;
    const char *Message;
  } Cases[] = {
      {"Name = 'x' ANDD b = 1", "EOF expected"},
      {"", "invalid Term"},
      {"a = ", "invalid Term"},
      {"(a = 1", "\")\" expected"},
      {"- )", "invalid Factor"},
      {"a\t= 1", "EOF expected"},
      {"1e3", "EOF expected"}, // 1 followed by the identifier e3
      {"a IS 1", "\"NULL\" expected"},
      {"a NOT 1", "\"LIKE\" expected"},
      {"a BETWEEN 1 OR 2", "\"AND\" expected"},
      {"99999999999999999999 = a", "Error: 201 (99999999999999999999)"},
      {"'open", "invalid Term"}, // the unfinished string is lost
      {"a = 1 |", "EOF expected"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Text);
    Expr.SetExpression(QString::fromLatin1(Case.Text));
    Asked.clear();
    EXPECT_EQ(RaisedMessage([&] { Expr.Evaluate(); }), QString::fromLatin1(Case.Message));
    EXPECT_TRUE(VarIsNull(Expr.Value())); // no value from a partial expression
    EXPECT_TRUE(Asked.isEmpty());         // nothing was evaluated
    // A second call raises again instead of returning a null value as if it were a result.
    EXPECT_THROW(Expr.Evaluate(), EDLExprError);
  }
}

TEST_F(FilterTest, IdentifiersAndDatesReachTheOwner) {
  // Day 43861 is 2020-01-31 at midnight, which is why it equals the bare date and lies below one
  // second past midnight.
  Record = {{"Order Date", QVariant::fromValue(TDateTime(43861.0))}, {"My Field", 3}, {"x_1", 4}};
  EXPECT_EQ(Eval("[Order Date] = '2020-01-31'"), QVariant(true));
  EXPECT_EQ(Asked.last(), "[Order Date]"); // brackets are the owner's to strip
  EXPECT_EQ(Eval("[Order Date] < '2020-01-31 00:00:01'"), QVariant(true));
  EXPECT_EQ(Eval("\"My Field\" + x_1"), QVariant(qint64(7)));
  // Comparing a date with a string converts the string, so an unreadable one raises instead of
  // comparing as unequal.
  EXPECT_EQ(RaisedMessage([&] { Eval("[Order Date] = 'someday'"); }), "'someday' is not a valid date and time");
  // The handler's own exception comes out of Evaluate with its text unchanged.
  EXPECT_EQ(RaisedMessage([&] { Eval("Missing = 1"); }), "Field 'Missing' not found");
  // Earlier evaluations succeeded, so this shows that a failure during evaluation also leaves no
  // old value behind.
  EXPECT_TRUE(VarIsNull(Expr.Value()));
  // Plus joins two strings, but with a number on one side it needs a number on the other, and
  // 'abc' is none.
  EXPECT_THROW(Eval("'abc' + 1"), EVariantTypeCastError);
  EXPECT_THROW(Eval("NOT 'Ann'"), EVariantTypeCastError); // NOT Name LIKE ... negates the name first
  EXPECT_EQ(Expr.DateSeparator(), u'-');
  EXPECT_EQ(Expr.TimeSeparator(), u':');
}

// Without an owner's handler, matching ignores case for ASCII letters only: abc matches ABC, but
// the accented pair does not. A doubled quote in the pattern stands for one quote. An empty text
// matches a single % but not two.
TEST_F(FilterTest, LikeMatchesWithTheWildcardsOrTheOwnersHandler) {
  const struct {
    const char *Text, *Pattern;
    bool Matches;
  } Cases[] = {
      {"Abc", "A%", true},      {"xA", "A%", false},     {"abc", "ABC", true}, {"ab", "a_", true},
      {"abc", "a_", false},     {"a", "a_", false},      {"", "%%", false},    {"", "%", true},
      {"abc", "%c", true},      {"abc", "a%c", true},    {"ac", "a%c", true},  {"abd", "a%c", false},
      {"It's", "It''s", true},  {"\u00e9t\u00e9", "\u00c9T\u00c9", false},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(std::string(Case.Text) + " LIKE " + Case.Pattern);
    EXPECT_EQ(MatchesLike(QString::fromUtf8(Case.Text), QString::fromUtf8(Case.Pattern)), Case.Matches);
  }
  // Case-insensitive filters fold every letter, not only ASCII ones.
  Record = {{"Name", QStringLiteral("\u00e9t\u00e9")}};
  Expr.SetCaseInsensitive(true);
  EXPECT_EQ(Eval("Name LIKE '\u00c9%'"), QVariant(true));
  EXPECT_EQ(Eval("Name = '\u00c9T\u00c9'"), QVariant(true));
  Expr.SetCaseInsensitive(false);
  EXPECT_EQ(Eval("Name = '\u00c9T\u00c9'"), QVariant(false));
  // Null values and patterns never match.
  Record = {{"Name", QVariant()}};
  // A lone % matches even an empty text, so the false result here comes from the null.
  EXPECT_EQ(Eval("Name LIKE '%'"), QVariant(false));
  // The owner decides when it installs a handler.
  Record = {{"Name", "x"}};
  QVariantList Seen;
  // The handler replaces the built-in matching, which would refuse x against nothing. It holds a
  // reference to the local Seen, so no LIKE may be evaluated with it after this test ends.
  Expr.SetOnCustomLike(TCustomLikeEvent(this, "like", [&](const QVariant &Source, const QVariant &Pattern, bool &Result) {
    Seen << Source << Pattern;
    Result = true;
  }));
  EXPECT_EQ(Eval("Name LIKE 'nothing'"), QVariant(true));
  EXPECT_EQ(Seen, QVariantList({"x", "nothing"}));
}

// The wildcards and the escape character are arguments, and a null QChar means no escape. An
// escaped wildcard matches only itself: 50\% accepts 50% but not 500.
TEST(LikeMatch, EscapesAndReplacements) {
  EXPECT_TRUE(LikeMatch(u"50%", u"50\\%", u'%', u'_', u'\\'));
  EXPECT_FALSE(LikeMatch(u"500", u"50\\%", u'%', u'_', u'\\'));
  EXPECT_TRUE(LikeMatch(u"a_b", u"a\\_b", u'%', u'_', u'\\'));
  EXPECT_FALSE(LikeMatch(u"axb", u"a\\_b", u'%', u'_', u'\\'));
  EXPECT_TRUE(LikeMatch(u"a*b", u"a*b", u'*', u'?', QChar()));
  EXPECT_TRUE(LikeMatch(u"aXXb", u"a*b", u'*', u'?', QChar()));
  // Without flags only the first occurrence is replaced.
  EXPECT_EQ(LikeReplace("a.b.c", ".", "-", 0), "a-b.c");
  EXPECT_EQ(LikeReplace("a.b.c", ".", "-", rfReplaceAll), "a-b-c");
  EXPECT_EQ(LikeReplace("xAxa", "a", "!", rfReplaceAll | rfIgnoreCase), "x!x!");
  EXPECT_EQ(LikeReplace("xAxa", "a", "!", rfReplaceAll), "xAx!");
  // A pattern with many wildcards against a long text answers without blowing up.
  const QString Text(20000, u'a');
  // The text has no b, so the match must fail. Trying every way to share 20000 letters among 50
  // wildcards would practically never finish.
  EXPECT_FALSE(LikeMatch(Text, QString(50, u'%') + u'b', u'%', u'_', QChar()));
}

// Parentheses and unary minus signs both count as nesting, and 2000 of either exceeds the cap. The
// error is an ordinary exception, where unlimited recursion could exhaust the stack.
TEST(FilterDepth, NestingIsCappedAndLongChainsEvaluateWithoutRecursion) {
  TDLExpr Expr;
  Expr.SetExpression(QString(2000, u'(') + u'1' + QString(2000, u')'));
  EXPECT_EQ(RaisedMessage([&] { Expr.Evaluate(); }), "Expression nested too deeply");
  Expr.SetExpression(QString(2000, u'-') + u'1');
  EXPECT_EQ(RaisedMessage([&] { Expr.Evaluate(); }), "Expression nested too deeply");
  // One term plus 99999 additions gives 100000. The additions share one level, so the nesting cap
  // does not apply, however long the chain is.
  QString Chain = QStringLiteral("1");
  for (int Index = 1; Index < 100000; ++Index)
    Chain += QStringLiteral(" + 1");
  Expr.SetExpression(Chain);
  EXPECT_EQ(Expr.Evaluate(), QVariant(qint64(100000)));
}

} // namespace
