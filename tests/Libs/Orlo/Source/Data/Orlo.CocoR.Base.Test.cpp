/*
 * Runs TCocoRGrammar through small grammars over the SQL scanner and checks the errors, listings,
 * lookahead and comments that a parse leaves behind. TSQLGrammar supplies the scanner, the nesting
 * limit and the error texts, and the classes derived from it supply the RootRule that Execute()
 * runs. Parse() sets the text, executes the grammar and reduces its errors to code, line and
 * column, so many cases are just a text and the errors expected for it. The results stay on the
 * grammar object and are read from there until its next parse starts afresh.
 */
#include "Orlo.CocoR.Base.h"

#include "Orlo.SQLite3.BaseParser.Scanner.h"
#include "Orlo.SQLite3.BaseParser.Terminals.h"
#include "Platform.SysUtils.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The grammar base over the SQL scanner, with the SQL error texts, as the SQL parser uses it.
class TSQLGrammar : public TCocoRGrammar {
public:
  // The base takes ownership of the scanner. The other two arguments are the error code to record
  // when nesting goes too deep and the deepest level still allowed.
  TSQLGrammar()
      : TCocoRGrammar(std::make_unique<TSQLiteBaseParserScanner>(), erNestingTooDeep, SQLiteMaxNestingDepth) {}
  // For a terminal's code the text reads as "... expected". The listing prints these texts behind
  // its markers, so the expected listings below depend on this override.
  QString ErrorStr(int ErrorCode, const QString &Data) const override { return SQLiteErrorText(ErrorCode, Data); }
};

// Expects a fixed sequence of terminals.
class TSequenceGrammar : public TSQLGrammar {
public:
  explicit TSequenceGrammar(std::vector<int> Expected) : FExpected(std::move(Expected)) {}

protected:
  void RootRule() override {
    // A failed Expect() records the terminal it wanted and leaves the lookahead where it is. The
    // next Expect() then sees the same token, as if the missing one had been there: in "a b" the
    // comma is reported at b, and b still matches the following ident.
    for (const int Kind : FExpected)
      Expect(Kind);
  }

private:
  std::vector<int> FExpected;
};

// list = item {"," item}; item = ident | "(" list ")"; the whole text is one list.
class TListGrammar : public TSQLGrammar {
public:
  // The highest level that was really entered; a refused level does not count.
  int DeepestLevel = 0;

protected:
  void RootRule() override {
    List();
    // List() stops at the first token that cannot continue it. Anything left over is reported
    // here, for instance a closing parenthesis without an opening one.
    if (LaKind() != syEOF)
      SynErr(syEOF);
  }

private:
  void List() {
    Item();
    // Each round consumes a comma before it calls Item(), so the loop moves forward even when the
    // item is wrong.
    while (LaKind() == syComma) {
      Get();
      Item();
    }
  }
  void Item() {
    // The guard counts one level for as long as this call lasts. In "(a, b)" the outer item is
    // level 1, and a and b are both level 2, because the guard of a has ended before b starts.
    TNestingGuard Guard(*this);
    // Leaving before List() is called again is what bounds the recursion, and with it the use of
    // the call stack.
    if (Guard.TooDeep())
      return;
    DeepestLevel = std::max(DeepestLevel, NestingDepth());
    if (LaKind() == syOpenParen) {
      Get();
      List();
      Expect(syCloseParen);
    } else {
      Expect(syIdent);
    }
  }
};

// The part of a TCocoError that the tables compare. The defaulted equality is what lets EXPECT_EQ
// compare whole vectors, including their order.
struct TError {
  int Code;
  qint32 Line;
  qint32 Col;
  bool operator==(const TError &) const = default;
};

// GoogleTest finds this function through the namespace of TError, so it has to stay beside the
// type. Without it a failed comparison would show raw bytes.
void PrintTo(const TError &Error, std::ostream *Out) {
  *Out << "{" << Error.Code << ", " << Error.Line << ", " << Error.Col << "}";
}

std::vector<TError> ErrorsOf(const TCocoRGrammar &Grammar) {
  std::vector<TError> Result;
  for (const TCocoError &Error : Grammar.Errors())
    Result.push_back({Error.ErrorCode, Error.Line, Error.Col});
  return Result;
}

// The text has to be set for every parse, because the grammar drops it after Execute() by default.
std::vector<TError> Parse(TCocoRGrammar &Grammar, const QString &Text) {
  Grammar.SetSource(Text);
  Grammar.Execute();
  return ErrorsOf(Grammar);
}

// Nested(2) gives "((a))". The parentheses always balance, so the depth is the only thing that can
// be wrong with the text.
QString Nested(int Depth) {
  return QString(Depth, QLatin1Char('(')) + QStringLiteral("a") + QString(Depth, QLatin1Char(')'));
}

} // namespace

TEST(CocoRGrammar, RecordsErrorsOnlyTwoTokensApart) {
  // ident "," ident "," ident "," ident EOF. After an error, nothing is recorded until two tokens have been
  // consumed since the last reported error, whether that one was recorded or not.
  const std::vector<int> Sequence = {syIdent, syComma, syIdent, syComma, syIdent, syComma, syIdent, syEOF};
  struct Case {
    const char *Name;
    QString Input;
    std::vector<TError> Expected;
  };
  // In "a b, c d e" the comma missing before b is reported at column 3. Then b, the comma and c
  // are consumed, so the comma missing before d is reported at column 8. Only d is consumed before
  // e is found in place of the end, so that third error is dropped.
  const Case Cases[] = {
      {"NoError", QStringLiteral("a, b, c, d"), {}},
      {"OneMissingComma", QStringLiteral("a b, c, d"), {{syComma, 1, 3}}},
      {"FollowUpErrorsSuppressed", QStringLiteral("a b c d e"), {{syComma, 1, 3}}},
      {"SecondErrorAfterTwoTokens", QStringLiteral("a b, c d e"), {{syComma, 1, 3}, {syComma, 1, 8}}},
      {"FirstErrorAtFirstToken", QStringLiteral(", b, c, d"), {{syIdent, 1, 1}}},
      {"ErrorAtEndOfInput", QStringLiteral("a, b,\n"), {{syIdent, 2, 1}}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new grammar for each case keeps the error distance and the results of one case out of the
    // next.
    TSequenceGrammar Grammar(Sequence);
    EXPECT_EQ(Parse(Grammar, C.Input), C.Expected);
    EXPECT_EQ(Grammar.Successful(), C.Expected.empty());
    EXPECT_EQ(Grammar.ErrorCount(), int(C.Expected.size()));
  }
}

TEST(CocoRGrammar, ErrorRecordsPositionOfTheLookahead) {
  TSequenceGrammar Grammar({sySelect, syIntegerLiteral});
  // SELECT takes positions 0 to 5, the line break 6 and 7, and two spaces 8 and 9. The bad token
  // therefore starts at Pos 10, counted from zero, while Line and Col count from one and CR LF is
  // a single line break.
  Parse(Grammar, QStringLiteral("SELECT\r\n  \U0001F600x"));
  ASSERT_EQ(Grammar.ErrorCount(), 1);
  const TCocoError &Error = Grammar.Errors().front();
  EXPECT_EQ(Error.ErrorCode, syIntegerLiteral);
  EXPECT_EQ(Error.Pos, 10);
  EXPECT_EQ(Error.Line, 2);
  EXPECT_EQ(Error.Col, 3);
  EXPECT_EQ(Grammar.ErrorStr(Error.ErrorCode, Error.Data), QStringLiteral("integer_literal expected"));
}

TEST(CocoRGrammar, WritesTheListing) {
  struct Case {
    const char *Name;
    std::vector<int> Sequence;
    QString Input;
    QString Expected;
  };
  // The number and its gap take seven characters, as does the row of stars, so a marker lines up
  // with the text above it. Tabs before the error are copied into the marker line, which keeps it
  // aligned at any tab width. Output lines end in CR LF whatever the input used, and a text ending
  // in a line break has one more, empty line.
  const Case Cases[] = {
      {"ErrorsOnTwoLinesWithTab",
       {syIdent, syComma, syIdent, syComma, syIdent, syComma, syIdent, syEOF},
       QStringLiteral("a,\n\tb c,\r\nd, e f"),
       QStringLiteral("    1  a,\r\n"
                      "    2  \tb c,\r\n"
                      "*****  \t  ^ \",\" expected\r\n"
                      "    3  d, e f\r\n"
                      "*****   ^ EOF expected\r\n"
                      "\r\n"
                      "    2 errors\r\n")},
      {"ErrorAtEndOfLastLine",
       {syIdent, syComma},
       QStringLiteral("a"),
       QStringLiteral("    1  a\r\n"
                      "*****   ^ \",\" expected\r\n"
                      "\r\n"
                      "    1 error\r\n")},
      {"ErrorOnEmptyLastLine",
       {syIdent, syComma},
       QStringLiteral("a\r\n"),
       QStringLiteral("    1  a\r\n"
                      "    2  \r\n"
                      "*****  ^ \",\" expected\r\n"
                      "\r\n"
                      "    1 error\r\n")},
      {"EmptyText",
       {sySelect},
       QString(),
       QStringLiteral("    1  \r\n"
                      "*****  ^ \"SELECT\" expected\r\n"
                      "\r\n"
                      "    1 error\r\n")},
      {"CarriageReturnLines",
       {syIdent, syIdent, syIdent},
       QStringLiteral("a\rb\r,"),
       QStringLiteral("    1  a\r\n"
                      "    2  b\r\n"
                      "    3  ,\r\n"
                      "*****  ^ ident expected\r\n"
                      "\r\n"
                      "    1 error\r\n")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TSequenceGrammar Grammar(C.Sequence);
    Parse(Grammar, C.Input);
    EXPECT_EQ(Grammar.Listing(), C.Expected);
  }
}

TEST(CocoRGrammar, ListsOnlyWhenAsked) {
  struct Case {
    const char *Name;
    TGenListWhen Mode;
    QString Input;
    QString Expected;
  };
  // The text "a" satisfies the single ident that is expected, and "1" does not. Each mode is thus
  // paired with the outcome that tells it from the others.
  const Case Cases[] = {
      {"OnErrorWithoutError", glOnError, QStringLiteral("a"), QString()},
      {"NeverWithError", glNever, QStringLiteral("1"), QString()},
      {"AlwaysWithoutError", glAlways, QStringLiteral("a"), QStringLiteral("    1  a\r\n\r\n    0 errors\r\n")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TSequenceGrammar Grammar({syIdent});
    Grammar.SetGenListWhen(C.Mode);
    Parse(Grammar, C.Input);
    EXPECT_EQ(Grammar.Listing(), C.Expected);
  }
}

TEST(CocoRGrammar, ListingOfAnotherTextUsesTheSameErrors) {
  // A caller lists a copy of the text with a secret masked (same length); the marker stays under the token.
  TSequenceGrammar Grammar({syKey, syStringLiteral, syEOF});
  Parse(Grammar, QStringLiteral("KEY 'abc' x"));
  // The x stands in column 11, so ten spaces precede the marker. The error positions come from the
  // parsed text, which is why the copy must have the same length.
  EXPECT_EQ(Grammar.ListingOf(u"KEY '***' x"), QStringLiteral("    1  KEY '***' x\r\n*****  ") +
                                                   QString(10, QLatin1Char(' ')) +
                                                   QStringLiteral("^ EOF expected\r\n\r\n    1 error\r\n"));
}

TEST(CocoRGrammar, NestingDeeperThanTheLimitIsOneSyntaxError) {
  struct Case {
    const char *Name;
    int Depth;
    std::vector<TError> Expected;
  };
  // The innermost item of N parentheses is nesting level N + 1.
  const Case Cases[] = {
      {"AtTheLimit", SQLiteMaxNestingDepth - 1, {}},
      {"OneLevelTooDeep", SQLiteMaxNestingDepth, {{erNestingTooDeep, 1, SQLiteMaxNestingDepth + 1}}},
      {"FarTooDeep", 200000, {{erNestingTooDeep, 1, SQLiteMaxNestingDepth + 1}}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TListGrammar Grammar;
    // With the limit of 1000, 999 parentheses put the a on level 1000, which is accepted. With
    // 1000 or more, the token in column 1001 would open level 1001 and is reported. Leaving the
    // open levels must add no second error for the missing parentheses.
    EXPECT_EQ(Parse(Grammar, Nested(C.Depth)), C.Expected);
    EXPECT_LE(Grammar.DeepestLevel, SQLiteMaxNestingDepth);
  }
  TListGrammar Grammar;
  Parse(Grammar, Nested(SQLiteMaxNestingDepth));
  EXPECT_EQ(Grammar.ErrorStr(erNestingTooDeep, QString()), QStringLiteral("too deeply nested (maximum depth 1000)"));
  EXPECT_TRUE(Grammar.Listing().contains(QStringLiteral("^ too deeply nested (maximum depth 1000)\r\n")));

  // The grammar is usable again after a stopped parse.
  EXPECT_EQ(Parse(Grammar, QStringLiteral("(a, (b)), c")), std::vector<TError>{});
}

namespace {

// Records what the lookahead helpers report while consuming every token.
class TProbeGrammar : public TSQLGrammar {
public:
  QStringList Consumed;
  QStringList PeekedBeforeFirstGet;
  QStringList Names;
  std::vector<bool> NameTests;
  int ErrDistProbe = 0;

protected:
  void RootRule() override {
    // The calls run from left to right, so the farthest token is scanned before the nearer one is
    // asked for. Peek(1) is the token after the lookahead, and a peek beyond the end of the text
    // yields an empty string.
    PeekedBeforeFirstGet << TokenString(Peek(2)) << TokenString(Peek(1)) << TokenString(Peek(5));
    Names << LaName() << TokenName(Peek(1));
    // Names compare in upper case and in full: "select" matches, the prefix "SELEC" does not, and
    // the sharp s is not treated as SS.
    NameTests = {LaNameIs(QLatin1String("select")), LaNameIs(QLatin1String("SELEC")),
                 TokenNameIs(Peek(1), QLatin1String("STRASSE")), TokenNameIs(Peek(2), QLatin1String("x"))};
    // Get() makes the lookahead the current token, which the Lex functions then describe. The end
    // token stops the loop and is not recorded.
    while (LaKind() != syEOF) {
      Get();
      Consumed << LexString();
      Names << LexName();
    }
  }
};

} // namespace

TEST(CocoRGrammar, PeekScansAheadWithoutConsuming) {
  TProbeGrammar Grammar;
  Parse(Grammar, QStringLiteral("sElect Stra\u00DFe /* c */ x"));
  EXPECT_EQ(Grammar.PeekedBeforeFirstGet, (QStringList{QStringLiteral("x"), QStringLiteral("Stra\u00DFe"), QString()}));
  EXPECT_EQ(Grammar.Consumed,
            (QStringList{QStringLiteral("sElect"), QStringLiteral("Stra\u00DFe"), QStringLiteral("x")}));
  // The first two names were read ahead and the other three on consumption, so both ways must give
  // the same upper-case form.
  EXPECT_EQ(Grammar.Names, (QStringList{QStringLiteral("SELECT"), QStringLiteral("STRA\u00DFE"),
                                        QStringLiteral("SELECT"), QStringLiteral("STRA\u00DFE"), QStringLiteral("X")}));
  EXPECT_EQ(Grammar.NameTests, (std::vector<bool>{true, false, false, true}));
  EXPECT_TRUE(Grammar.Successful());
  // Peeking had already scanned past this comment before the first Get(); it must still be
  // collected just once.
  ASSERT_EQ(Grammar.Comments().size(), 1u);
  EXPECT_EQ(Grammar.Comments().front().Text, QStringLiteral("/* c */"));
}

TEST(CocoRGrammar, PeekBelowOneIsAnAssertion) {
  class TBadPeek : public TSQLGrammar {
  protected:
    // Zero is below the smallest distance allowed, as Peek() counts from the token after the
    // lookahead.
    void RootRule() override { Peek(0); }
  };
  TBadPeek Grammar;
  Grammar.SetSource(QStringLiteral("a"));
  // The exception is caught by hand because its message is checked too, and only the beginning of
  // it.
  try {
    Grammar.Execute();
    FAIL() << "no exception";
  } catch (const EAssertionFailed &Error) {
    EXPECT_TRUE(Error.Message().startsWith(QStringLiteral("Assertion failure: K >= 1")))
        << Error.Message().toStdString();
  }
}

TEST(CocoRGrammar, CollectsEveryCommentOfTheParseInTextOrder) {
  TListGrammar Grammar;
  Parse(Grammar, QStringLiteral("-- lead\n(a, /* in */ b) -- tail"));
  EXPECT_TRUE(Grammar.Successful());
  const TCommentList &Comments = Grammar.Comments();
  ASSERT_EQ(Comments.size(), 3u);
  EXPECT_EQ(Comments[0].Text, QStringLiteral("-- lead"));
  EXPECT_EQ(Comments[1].Text, QStringLiteral("/* in */"));
  EXPECT_EQ(Comments[1].Pos, 12);
  EXPECT_EQ(Comments[1].Line, 2);
  EXPECT_EQ(Comments[1].Col, 5);
  EXPECT_EQ(Comments[2].Text, QStringLiteral("-- tail"));

  // A new parse starts with no comments.
  Parse(Grammar, QStringLiteral("a"));
  EXPECT_TRUE(Grammar.Comments().empty());
}

TEST(CocoRGrammar, ClearsTheSourceAfterTheParseUnlessAskedToKeepIt) {
  TListGrammar Grammar;
  Parse(Grammar, QStringLiteral("a"));
  EXPECT_TRUE(Grammar.Source().isEmpty());
  // The setting stays on the grammar and applies to the parses that follow.
  Grammar.SetClearSourceStream(false);
  Parse(Grammar, QStringLiteral("a, b"));
  EXPECT_EQ(Grammar.Source(), QStringLiteral("a, b"));
}

TEST(CocoRGrammar, ReportsDataOfErrorsAndUnknownCodes) {
  class TCheckGrammar : public TSQLGrammar {
  protected:
    void RootRule() override {
      // Consuming the parameter makes it the current token T(), where the check below reports. The
      // lookahead is already the end of the text by then.
      Expect(syBindParam);
      // A check after reading a construct reports at that token, whatever the error distance.
      SemErr(999, T(), QStringLiteral("?0"));
    }
  };
  TCheckGrammar Grammar;
  Parse(Grammar, QStringLiteral("?0"));
  ASSERT_EQ(Grammar.ErrorCount(), 1);
  // Code 999 has no text of its own, so the number is shown, followed by the data in parentheses.
  EXPECT_EQ(Grammar.Listing(), QStringLiteral("    1  ?0\r\n"
                                              "*****  ^ Error: 999 (?0)\r\n"
                                              "\r\n"
                                              "    1 error\r\n"));
}

TEST(SymbolSet, ContainsOnlyWhatWasIncluded) {
  // Values outside the set's range are accepted here and ignored, so 256 and -1 are not contained
  // afterwards.
  constexpr TSymbolSet Set{0, 63, 64, 255, 256, -1};
  static_assert(Set.Contains(63) && Set.Contains(64) && !Set.Contains(62));
  EXPECT_TRUE(Set.Contains(0));
  EXPECT_TRUE(Set.Contains(255));
  EXPECT_FALSE(Set.Contains(256));
  EXPECT_FALSE(Set.Contains(-1));
  EXPECT_EQ(TSymbolSet{1} | TSymbolSet{200}, (TSymbolSet{200, 1}));
}
