/*
 * Links the terminal numbers of the SQL grammar to their texts, for error messages and for
 * recognizing keywords. One table indexed by terminal number serves both: SQLiteTerminalText reads
 * it directly, and a sorted keyword table is derived from it at compile time, so a keyword is
 * spelled in one place. The scanner passes each word to SQLiteKeywordSymbol, which searches the
 * sorted table. SQLiteErrorText turns an error number into a message, taking it for a terminal
 * first and for a parser error after that. The tables are constant, so calls share no changing
 * state.
 */
#include "Orlo.SQLite3.BaseParser.Terminals.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// clang-format off
constexpr std::array<std::string_view, syNoToken> TerminalTexts = {
    "EOF", "ident", "integer_literal", "floating_point_literal", "string_literal", "blob_literal", "bind_param",
    ";", "EXPLAIN", "QUERY", "PLAN", "ALTER", "TABLE", ".", "RENAME", "ADD", "COLUMN", "DROP", "ANALYZE",
    "ATTACH", "DATABASE", "AS", "KEY", "BEGIN", "DEFERRED", "IMMEDIATE", "EXCLUSIVE", "TRANSACTION",
    "CONSTRAINT", "PRIMARY", "ASC", "DESC", "AUTOINCREMENT", "NOT", "NULL", "UNIQUE", "CHECK", "(", ")",
    "DEFAULT", "TRUE", "FALSE", "COLLATE", "GENERATED", "ALWAYS", "STORED", "VIRTUAL", "COMMIT", "END", "ON",
    "CONFLICT", "ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE", "UNION", "ALL", "INTERSECT", "EXCEPT",
    "CREATE", "TEMP", "TEMPORARY", "INDEX", "IF", "EXISTS", ",", "WHERE", "WITHOUT", "WITH", "RECURSIVE",
    "MATERIALIZED", "TRIGGER", "BEFORE", "AFTER", "INSTEAD", "OF", "DELETE", "INSERT", "UPDATE", "FOR", "EACH",
    "ROW", "STATEMENT", "WHEN", "*", "RETURNING", "FROM", "ORDER", "BY", "LIMIT", "OFFSET", "DO", "NOTHING",
    "SET", "OR", "INTO", "VALUES", "=", "VIEW", "USING", "DETACH", "REFERENCES", "DEFERRABLE", "INITIALLY",
    "CASCADE", "RESTRICT", "NO", "ACTION", "MATCH", "NATURAL", "CROSS", "INNER", "LEFT", "OUTER", "JOIN",
    "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP", "PRAGMA", "INDEXED", "RAISE", "REINDEX", "RELEASE",
    "SAVEPOINT", "TO", "SELECT", "DISTINCT", "GROUP", "HAVING", "WINDOW", "+", "-", "FOREIGN", "VACUUM", "AND",
    "CAST", "CASE", "THEN", "ELSE", "~", "ISNULL", "NOTNULL", "IS", "==", "!=", "<>", "LIKE", "GLOB", "REGEXP",
    "ESCAPE", "BETWEEN", "IN", "<", "<=", ">", ">=", "<<", ">>", "&", "|", "/", "%", "||", "FILTER", "OVER",
    "UNBOUNDED", "PRECEDING", "FOLLOWING", "CURRENT", "PARTITION", "RANGE", "ROWS", "GROUPS", "EXCLUDE",
    "OTHERS", "TIES"};
// clang-format on

static_assert(TerminalTexts[sySemicolon] == ";" && TerminalTexts[sySelect] == "SELECT" &&
              TerminalTexts[syConcat] == "||" && TerminalTexts[syTies] == "TIES");

// A keyword and its terminal number. Word is a view of a literal in TerminalTexts, so the entry
// owns no text.
struct TKeyword {
  std::string_view Word;
  int Symbol = syIdent;
};

// The first character decides: "SELECT" passes, "<=" and "ident" do not. A keyword therefore has
// to stand in TerminalTexts in capitals.
constexpr bool IsKeywordText(std::string_view Text) { return !Text.empty() && Text[0] >= 'A' && Text[0] <= 'Z'; }

// Counted at compile time, because the size of the Keywords array must be known before it can be
// filled.
constexpr int KeywordCount = [] {
  int Count = 0;
  // Starting at sySemicolon leaves out the entries before it. "EOF" begins with a capital and
  // would otherwise become a keyword, so a column of that name would no longer scan as an
  // identifier.
  for (int Symbol = sySemicolon; Symbol < syNoToken; ++Symbol)
    Count += IsKeywordText(TerminalTexts[std::size_t(Symbol)]) ? 1 : 0;
  return Count;
}();
// A keyword added to or lost from the table stops the build here until this number is changed too.
static_assert(KeywordCount == 146);

// Has to cover the longest keyword (7 + 1 + 9 characters), as it sizes the buffer in
// SQLiteKeywordSymbol and longer words are turned away before the search.
constexpr std::size_t MaxKeywordLength = 17; // CURRENT_TIMESTAMP

// The keyword words in byte order, for a binary search.
constexpr std::array<TKeyword, KeywordCount> Keywords = [] {
  std::array<TKeyword, KeywordCount> Result{};
  std::size_t Next = 0;
  // The range and the test must match those of KeywordCount, so that Next ends exactly at the
  // array's size with no blank entry left.
  for (int Symbol = sySemicolon; Symbol < syNoToken; ++Symbol)
    if (IsKeywordText(TerminalTexts[std::size_t(Symbol)]))
      Result[Next++] = TKeyword{TerminalTexts[std::size_t(Symbol)], Symbol};
  // The order must be the one the search in SQLiteKeywordSymbol uses. A word sorts before its own
  // extensions: NOT, NOTHING, NOTNULL.
  std::sort(Result.begin(), Result.end(), [](const TKeyword &A, const TKeyword &B) { return A.Word < B.Word; });
  return Result;
}();

// Several codes share a text because the message names the grammar rule, not the place in it where
// parsing stopped.
const char *ParseErrorText(int ErrorCode) {
  switch (ErrorCode) {
  case erInvalidFrameLimitExpr:
    return "invalid frame_limit_expr";
  case erInvalidFrameLimitNoExprAfterUnbounded:
  case erInvalidFrameLimitNoExpr:
    return "invalid frame_limit_no_expr";
  case erInvalidOperandInner:
    return "invalid operand_inner";
  case erInvalidExprCurrentTime:
    return "invalid expr_current_time";
  case erInvalidOperandComparison:
  case erInvalidOperandAfterNot:
  case erInvalidOperandOperator:
    return "invalid operand";
  case erInvalidWindowDefn:
    return "invalid window_defn";
  case erInvalidSelectCore:
    return "invalid select_core";
  case erInvalidRaiseFunction:
    return "invalid raise_function";
  case erInvalidJoinConstraint:
    return "invalid join_constraint";
  case erInvalidJoinOpAfterNatural:
  case erInvalidJoinOp:
    return "invalid join_op";
  case erInvalidDeferrableForm:
  case erInvalidDeferrableInitially:
    return "invalid deferrable_clause";
  case erInvalidForeignKeyRuleOnEvent:
  case erInvalidForeignKeyRuleSetValue:
  case erInvalidForeignKeyRuleAction:
  case erInvalidForeignKeyRuleKind:
    return "invalid foreign_key_rule";
  case erInvalidUpsertClause:
    return "invalid upsert_clause";
  case erInvalidTableConstraint:
    return "invalid table_constraint";
  case erInvalidCreateTriggerStmt:
    return "invalid create_trigger_stmt";
  case erInvalidCreateTableStmt:
    return "invalid create_table_stmt";
  case erInvalidCompoundOperator:
    return "invalid compound_operator";
  case erInvalidLiteralValue:
    return "invalid literal_value";
  case erInvalidSignedNumber:
    return "invalid signed_number";
  case erInvalidExpr:
  case erInvalidExpr2:
    return "invalid expr";
  case erInvalidConflictClause:
    return "invalid conflict_clause";
  case erInvalidColumnConstraintDefault:
  case erInvalidColumnConstraint:
    return "invalid column_constraint";
  case erInvalidWithStmt:
    return "invalid with_stmt";
  case erInvalidUpdateStmt:
    return "invalid update_stmt";
  case erInvalidInsertStmtOr:
  case erInvalidInsertStmt:
    return "invalid insert_stmt";
  case erInvalidExplainStmt:
    return "invalid explain_stmt";
  case erInvalidDropStmt:
    return "invalid drop_stmt";
  case erInvalidCreateStmtAfterTemp:
  case erInvalidCreateStmt:
    return "invalid create_stmt";
  case erInvalidCommitStmt:
    return "invalid commit_stmt";
  case erInvalidAttachStmt:
    return "invalid attach_stmt";
  case erInvalidAlterTableStmt:
    return "invalid alter_table_stmt";
  case erInvalidSqlStmt:
    return "invalid sql_stmt";
  case erNestingTooDeep:
    return "too deeply nested (maximum depth 1000)";
  default:
    // Null tells SQLiteErrorText that the code is unknown, and it then builds a message from the
    // number.
    return nullptr;
  }
}

// The size is passed along because a string view need not end in a null character.
QString FromAscii(std::string_view Text) { return QString::fromLatin1(Text.data(), qsizetype(Text.size())); }

} // namespace

QString SQLiteTerminalText(int Symbol) {
  // The test for 0 matters because Symbol is signed: a negative value cast to size_t would become
  // a huge index.
  if (Symbol >= 0 && Symbol < syNoToken)
    return FromAscii(TerminalTexts[std::size_t(Symbol)]);
  // The two arrow operators have no entry in TerminalTexts, so their texts are given here.
  if (Symbol == syArrow)
    return QStringLiteral("->");
  if (Symbol == syDoubleArrow)
    return QStringLiteral("->>");
  return QString();
}

QString SQLiteErrorText(int ErrorCode, const QString &Data) {
  // These terminals are kinds of token, not fixed texts, so their names stand without quotes:
  // syIdent gives ident expected, while sySelect below gives "SELECT" expected.
  if (ErrorCode >= syEOF && ErrorCode <= syBindParam)
    return SQLiteTerminalText(ErrorCode) + QStringLiteral(" expected");
  if ((ErrorCode > syBindParam && ErrorCode < syNoToken) || ErrorCode == syArrow || ErrorCode == syDoubleArrow)
    return QLatin1Char('"') + SQLiteTerminalText(ErrorCode) + QStringLiteral("\" expected");
  if (ErrorCode == syNoToken)
    return QStringLiteral("not expected");
  if (const char *Text = ParseErrorText(ErrorCode))
    return QString::fromLatin1(Text);
  QString Text = QStringLiteral("Error: ") + QString::number(ErrorCode);
  // Data is used only for an unknown code. With "abc" the number is followed by (abc); empty or
  // blank Data adds nothing, and other Data is appended untrimmed.
  if (!Data.trimmed().isEmpty())
    Text += QStringLiteral(" (") + Data + QLatin1Char(')');
  return Text;
}

int SQLiteKeywordSymbol(QStringView Word) {
  // The shortest keywords, such as AS and IF, have two letters. The upper limit also protects the
  // buffer below, which has room for MaxKeywordLength characters and no more.
  if (Word.size() < 2 || std::size_t(Word.size()) > MaxKeywordLength)
    return syIdent;
  char Upper[MaxKeywordLength];
  for (qsizetype Index = 0; Index < Word.size(); ++Index) {
    const char16_t C = Word[Index].unicode();
    if (C >= u'a' && C <= u'z')
      Upper[Index] = char(C - (u'a' - u'A'));
    else if ((C >= u'A' && C <= u'Z') || C == u'_')
      Upper[Index] = char(C);
    else
      return syIdent;
  }
  const std::string_view Key(Upper, std::size_t(Word.size()));
  const auto Found = std::lower_bound(Keywords.begin(), Keywords.end(), Key,
                                      [](const TKeyword &Entry, std::string_view Text) { return Entry.Word < Text; });
  // The search gives the first entry not less than the key, which need not be equal: "select"
  // finds SELECT, but "selects" stops at SET and stays an identifier. A key after the last keyword
  // gives end(), which must be tested before Found is read.
  return Found != Keywords.end() && Found->Word == Key ? Found->Symbol : syIdent;
}
