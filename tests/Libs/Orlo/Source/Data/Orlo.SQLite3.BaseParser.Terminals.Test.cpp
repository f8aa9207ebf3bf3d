/*
 * Compares error messages with fixed expectations, sends the terminal texts back through the
 * scanner and probes a few symbol sets. The tests share no state; what ties them together is the
 * numbering. One symbol number selects a message, a terminal text and the membership in a set, and
 * the scanner reports the same number as the kind of a token.
 */
#include "Orlo.SQLite3.BaseParser.Terminals.h"

#include "Orlo.SQLite3.BaseParser.Scanner.h"

#include <QString>

#include <gtest/gtest.h>

// Terminals give a text ending in "expected", failed rules give "invalid" with a rule name, and
// numbers without a text of their own give "Error: " and the number. Several codes may share one
// message, as the two operand codes do.
TEST(SQLiteParserTerminals, ErrorTexts) {
  struct Case {
    int Code;
    // Extra text for the message. Two spaces with -1 add nothing, while " x " with 999 appears in
    // parentheses with its spaces kept.
    QString Data;
    QString Expected;
  };
  const Case Cases[] = {
      {syEOF, {}, QStringLiteral("EOF expected")},
      {syIdent, {}, QStringLiteral("ident expected")},
      {syIntegerLiteral, {}, QStringLiteral("integer_literal expected")},
      {syFloatingPointLiteral, {}, QStringLiteral("floating_point_literal expected")},
      {syStringLiteral, {}, QStringLiteral("string_literal expected")},
      {syBlobLiteral, {}, QStringLiteral("blob_literal expected")},
      {syBindParam, {}, QStringLiteral("bind_param expected")},
      {sySemicolon, {}, QStringLiteral("\";\" expected")},
      {syExplain, {}, QStringLiteral("\"EXPLAIN\" expected")},
      {syDot, {}, QStringLiteral("\".\" expected")},
      {syCloseParen, {}, QStringLiteral("\")\" expected")},
      {syCurrentTimestamp, {}, QStringLiteral("\"CURRENT_TIMESTAMP\" expected")},
      {sySelect, {}, QStringLiteral("\"SELECT\" expected")},
      {syEqualEqual, {}, QStringLiteral("\"==\" expected")},
      {syConcat, {}, QStringLiteral("\"||\" expected")},
      {syTies, {}, QStringLiteral("\"TIES\" expected")},
      {syNoToken, {}, QStringLiteral("not expected")},
      {erInvalidFrameLimitExpr, {}, QStringLiteral("invalid frame_limit_expr")},
      {erInvalidFrameLimitNoExprAfterUnbounded, {}, QStringLiteral("invalid frame_limit_no_expr")},
      {erInvalidFrameLimitNoExpr, {}, QStringLiteral("invalid frame_limit_no_expr")},
      {erInvalidOperandComparison, {}, QStringLiteral("invalid operand")},
      {erInvalidOperandOperator, {}, QStringLiteral("invalid operand")},
      {erInvalidJoinOp, {}, QStringLiteral("invalid join_op")},
      {erInvalidForeignKeyRuleKind, {}, QStringLiteral("invalid foreign_key_rule")},
      {erInvalidCreateTriggerStmt, {}, QStringLiteral("invalid create_trigger_stmt")},
      {erInvalidExpr2, {}, QStringLiteral("invalid expr")},
      {erInvalidColumnConstraintDefault, {}, QStringLiteral("invalid column_constraint")},
      {erInvalidCreateStmtAfterTemp, {}, QStringLiteral("invalid create_stmt")},
      {erInvalidSqlStmt, {}, QStringLiteral("invalid sql_stmt")},
      {syArrow, {}, QStringLiteral("\"->\" expected")},
      {syDoubleArrow, {}, QStringLiteral("\"->>\" expected")},
      {erNestingTooDeep, {}, QStringLiteral("too deeply nested (maximum depth 1000)")},
      {225, {}, QStringLiteral("Error: 225")},
      {-1, QStringLiteral("  "), QStringLiteral("Error: -1")},
      {999, QStringLiteral(" x "), QStringLiteral("Error: 999 ( x )")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Code);
    EXPECT_EQ(SQLiteErrorText(C.Code, C.Data), C.Expected);
  }
}

TEST(SQLiteParserTerminals, TerminalTextsScanBackToTheirTerminal) {
  // Every keyword and operator text scans as exactly its own terminal, so the numbers of the texts, the
  // scanner and the keyword table cannot drift apart.
  for (int Symbol = sySemicolon; Symbol <= SQLiteMaxSymbol; ++Symbol) {
    const QString Text = SQLiteTerminalText(Symbol);
    // A number without a fixed text comes back empty, so there is nothing to scan for it.
    if (Text.isEmpty())
      continue;
    SCOPED_TRACE(Text.toStdString());
    TSQLiteBaseParserScanner Scanner;
    Scanner.SetSource(Text);
    const TCocoToken Token = Scanner.Get();
    EXPECT_EQ(Token.Kind, Symbol);
    // The kind alone would not be enough. The length shows that the token covers the whole text
    // and the second Get that nothing follows it, so "->>" read as "->" and ">" would fail here.
    EXPECT_EQ(Token.Len, Text.size());
    EXPECT_EQ(Scanner.Get().Kind, syEOF);
  }
  EXPECT_EQ(SQLiteTerminalText(syNoToken), QString());
  EXPECT_EQ(SQLiteTerminalText(erInvalidSqlStmt), QString());
}

TEST(SQLiteParserTerminals, OperandContinuationLeavesAndOrPlusMinusToExpressions) {
  const TSymbolSet &Continuation = SQLiteSymSets[ssOperandContinuation];
  // No trace is set in this loop, so the streamed number tells which symbol failed.
  for (const int Symbol : {syAnd, syOr, syPlus, syMinus, syComma, syCloseParen, syCollate})
    EXPECT_FALSE(Continuation.Contains(Symbol)) << Symbol;
  // NOT belongs here because it can follow an operand, as in "a NOT IN (1)".
  for (const int Symbol : {syIs, syBetween, syConcat, syArrow, syDoubleArrow, syNot})
    EXPECT_TRUE(Continuation.Contains(Symbol)) << Symbol;
  // RETURNING is a clause within a statement such as DELETE, so it must not pass as the start of
  // one.
  EXPECT_TRUE(SQLiteSymSets[ssStatementStart].Contains(syVacuum));
  EXPECT_FALSE(SQLiteSymSets[ssStatementStart].Contains(syReturning));
}
