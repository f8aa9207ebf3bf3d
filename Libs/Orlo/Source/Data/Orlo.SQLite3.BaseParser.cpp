/*
 * Recursive-descent parser for SQLite's SQL dialect: it reads source text token by token and
 * builds a tree of statement objects. RootRule reads statements separated by ";" through SqlStmt,
 * which picks a rule by the next token; those rules call the shared ones for names, expressions,
 * queries and constraints, and collect their results in FSQLList. Tree setters may refuse a value
 * by throwing, so such calls go through Store, which turns the refusal into a parse error at the
 * token concerned. Three fields carry context between rules and must be reset at the right places:
 * FBetweenCount decides whether an AND belongs to a BETWEEN, while FPendingConstraintName and
 * FLastForeignKey link the constraints of a table definition. ParseForTree is the entry point that
 * the tree classes call once it is registered.
 */
#include "Orlo.SQLite3.BaseParser.h"

#include "Orlo.SQLite3.BaseParser.Scanner.h"
#include "Orlo.SQLite3.BaseParser.Terminals.h"
#include "Orlo.SQLite3.HelperParser.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.SQLite3.SQLClasses.h"

#include "Platform.SysUtils.h"

#include <QStringView>

#include <utility>
#include <vector>

namespace {

// Terminals written with punctuation; every other terminal from EXPLAIN to TIES is a word.
constexpr TSymbolSet PunctuationSymbols{
    sySemicolon,    syDot,       syOpenParen,  syCloseParen, syComma,       syStar,  syEqual,     syPlus,
    syMinus,        syTilde,     syEqualEqual, syNotEqual,   syLessGreater, syLess,  syLessEqual, syGreater,
    syGreaterEqual, syShiftLeft, syShiftRight, syAmpersand,  syPipe,        sySlash, syPercent,   syConcat};

// Works by number range, so it depends on the order of the enum: 8 to 176 without the punctuation.
// For example syDot (13) lies in the range and is taken out by the set, while syArrow (222) and
// syDoubleArrow (223) fall outside it and need no entry there.
constexpr bool IsKeywordSymbol(int Symbol) {
  return Symbol >= syExplain && Symbol < syNoToken && !PunctuationSymbols.Contains(Symbol);
}

// Words that start an operand of their own and are not read as a column or function name (WITH is one, as
// in SQLite; TRUE and FALSE are names only before "." or "(").
constexpr TSymbolSet OperandKeywords{sySelect, syValues, syAll,  syCast, syCase,  syDistinct,
                                     syExists, syNot,    syNull, syRaise, syTrue, syFalse};

// These three stand alone as values. NameOperand writes them as keywords, and IndexedColumn and
// SchemaOperand must not mistake them for bare names.
constexpr TSymbolSet CurrentTimeKeywords{syCurrentTime, syCurrentDate, syCurrentTimestamp};

// Operators of an operand's continuation that are followed by a whole expression.
constexpr TSymbolSet BinaryOperators{syStar,      syEqual,   syEqualEqual,   syNotEqual,  syLessGreater, syLess,
                                     syLessEqual, syGreater, syGreaterEqual, syShiftLeft, syShiftRight,  syAmpersand,
                                     syPipe,      sySlash,   syPercent,      syConcat,    syArrow,       syDoubleArrow};

// Expr accepts an ESCAPE part after the right-hand side of each of these four, not after LIKE
// alone, because OperandContinuation marks them all as ptLike.
constexpr TSymbolSet PatternOperators{syMatch, syLike, syGlob, syRegexp};

// Tested right after "(" to decide between a sub-query and an expression; SelectOrWith reads what
// starts with one of them.
constexpr TSymbolSet QueryStarts{sySelect, syValues, syWith};

// The words allowed after "OR" in INSERT and UPDATE and after "ON CONFLICT"; both places share
// this one set.
constexpr TSymbolSet ConflictResolutions{syRollback, syAbort, syFail, syIgnore, syReplace};

// Keywords that SQLite reads as a name where a bare alias may stand (its fallback to an identifier). Every
// other keyword ends the term before it, so no list of stop words is needed.
// clang-format off
constexpr TSymbolSet AliasKeywords{
    syAbort, syAction, syAfter, syAnalyze, syAsc, syAttach, syBefore, syBegin, syBy, syCascade, syCast, syColumn,
    syConflict, syDatabase, syDeferred, syDesc, syDetach, syDo, syEach, syEnd, syExclusive, syExplain, syFail,
    syFor, syIgnore, syImmediate, syInitially, syInstead, syLike, syGlob, syRegexp, syMatch, syNo, syPlan, syQuery,
    syKey, syOf, syOffset, syPragma, syRaise, syRecursive, syRelease, syReplace, syRestrict, syRow, syRows,
    syRollback, sySavepoint, syTemp, syTrigger, syVacuum, syView, syVirtual, syWith, syWithout, syCurrent,
    syFollowing, syPartition, syPreceding, syRange, syUnbounded, syExclude, syGroups, syOthers, syTies, syGenerated,
    syAlways, syMaterialized, syReindex, syRename, syCurrentTime, syCurrentDate, syCurrentTimestamp, syIf, syFilter,
    syOver};
// clang-format on

constexpr TSymbolSet JoinStartKeywords{syJoin, syLeft, syCross, syInner, syNatural, syOuter};

// The join words that are keywords of the scanner (RIGHT and FULL scan as names).
constexpr TSymbolSet JoinWordKeywords{syNatural, syLeft, syOuter, syInner, syCross};

// Keywords that SQLite reads as column names: the alias keywords, the join words, INDEXED, WINDOW, TRUE and
// FALSE (names to SQLite), and STATEMENT, STORED and TEMPORARY (no keywords of SQLite's). Every other keyword
// is reserved there: "CREATE TABLE t (table)", "SELECT where(1)" are syntax errors.
constexpr TSymbolSet NameKeywords = [] {
  // Built at compile time on top of the alias set, so a keyword added to AliasKeywords becomes a
  // column name as well without a second edit.
  TSymbolSet Set = AliasKeywords;
  for (const int Symbol : {syNatural, syLeft, syOuter, syInner, syCross, syIndexed, syWindow, syTrue, syFalse,
                           syStatement, syStored, syTemporary})
    Set.Include(Symbol);
  // The result must contain AliasKeywords in full: a word taken as a bare alias has to be accepted
  // as a column name elsewhere.
  return Set;
}();

// Keywords that are column names but never function names: the join words and the CURRENT_... values.
constexpr TSymbolSet NotFunctionKeywords{syNatural,     syLeft,        syOuter,           syInner,
                                         syCross,       syCurrentTime, syCurrentDate,     syCurrentTimestamp};

// The literals that a sign may precede in a DEFAULT besides numbers.
constexpr TSymbolSet SignedDefaultLiterals{syStringLiteral, syBlobLiteral,  syNull,
                                           syCurrentTime,   syCurrentDate, syCurrentTimestamp};

// What follows "CONSTRAINT name" when the name names no constraint of its own.
constexpr TSymbolSet DefinitionEnds{syComma, syCloseParen, sySemicolon, syEOF, syConstraint};

// Join words combined into one operator, as SQLite combines them: each word sets flags; INNER with OUTER,
// and OUTER without LEFT or RIGHT, are unknown join types.
enum TJoinFlag : unsigned { jfNatural = 1, jfLeft = 2, jfOuter = 4, jfRight = 8, jfInner = 16, jfCross = 32 };

// True when a token of this terminal, after an operand, continues the expression.
bool StartsExpressionTail(int Symbol) {
  // The continuation set lacks "+", "-", AND, OR and COLLATE because ExprOperator and
  // OperandCollation handle them; "." and "(" are added because they would turn a lone name into a
  // qualified name or a call. SchemaOperand and AttachStmt use this to tell a single token from
  // the start of a longer expression.
  static constexpr TSymbolSet Tail = SQLiteSymSets[ssOperandContinuation] |
                                     TSymbolSet{syPlus, syMinus, syAnd, syOr, syCollate, syDot, syOpenParen};
  // Only the kind of the token counts, so callers can pass a peeked token and decide before
  // anything is consumed.
  return Tail.Contains(Symbol);
}

// Takes the COLLATE that ends Expression (the last items of its rightmost nested expression) out of it and
// returns the collation name; the empty text when the expression does not end with a COLLATE.
QString TakeTrailingCollation(TExpr &Expression) {
  // Expr nests to the right, so the end of the text is found by following the last item down. In
  // "a + b COLLATE nocase" the items are a, +, and a nested expression b COLLATE nocase; the walk
  // enters the nested one, returns nocase and leaves b. In "(a COLLATE x)" the last item is the
  // closing parenthesis, so nothing is taken.
  TSQLList *List = &Expression;
  for (;;) {
    TSQLBaseItemList &Items = List->Items();
    const qsizetype Count = Items.Count();
    // An empty expression occurs after a syntax error or when the nesting limit was reached.
    if (Count == 0)
      return QString();
    // Only a nested TExpr is entered; a nested query or window at the end stops the search.
    if (auto *Inner = dynamic_cast<TExpr *>(Items.Items(Count - 1))) {
      List = Inner;
      continue;
    }
    // The keyword and the name are two separate items, so fewer than two cannot hold a COLLATE.
    if (Count < 2)
      return QString();
    const auto *Name = dynamic_cast<const TSQLItem *>(Items.Items(Count - 1));
    const auto *Keyword = dynamic_cast<const TSQLItem *>(Items.Items(Count - 2));
    if (Name == nullptr || Keyword == nullptr || Name->SQLToken() != stCollateOption ||
        Keyword->SQLToken() != stKeyword)
      return QString();
    // Read before the two items are deleted, since Name points to one of them.
    const QString Collation = Name->Value();
    // The last item goes first, so that the index Count - 2 still means the COLLATE keyword.
    Items.Delete(Count - 1);
    Items.Delete(Count - 2);
    return Collation;
  }
}

// A word of ASCII letters, digits and "_" that does not start with a digit.
bool IsPlainWord(QStringView Text) {
  // The test is on ASCII ranges, not on Unicode classes: a letter with an accent, a blank or a
  // quote character makes the word not plain, and CastOperand then keeps it as a name.
  if (Text.isEmpty() || (Text.front() >= u'0' && Text.front() <= u'9'))
    return false;
  // For example "int8" passes, "8int" fails on its first character, and "long int" written as one
  // quoted name fails on the blank.
  for (const QChar C : Text) {
    const char16_t U = C.unicode();
    if (!((U >= u'a' && U <= u'z') || (U >= u'A' && U <= u'Z') || (U >= u'0' && U <= u'9') || U == u'_'))
      return false;
  }
  return true;
}

// One shared string for joining the words of an operator or clause, so the texts put together here
// have exactly one blank between words whatever the source had.
const QString &Blank() {
  static const QString Value = QStringLiteral(" ");
  return Value;
}

// A parser is created for each call, so calls share no parser state. The caller's list is emptied
// first, and its old statements are lost even when the new text does not parse.
bool ParseForTree(const QString &SQL, TSQLStmtList &Statements, QString &ErrorMessage) {
  TSQLiteBaseParser Parser;
  Parser.SetSource(SQL);
  Parser.Execute();
  Statements.Clear();
  // Ownership moves from the parser's list to the caller's, so the statements outlive the local
  // parser.
  for (std::unique_ptr<TSQLStmt> &Statement : Parser.SQLList().ExtractAll())
    Statements.Add(std::move(Statement));
  // The listing echoes the source: keys in it are masked before it can reach a message.
  ErrorMessage = Parser.Successful() ? QString() : FriendlyErrorMessage(MaskedErrorListing(Parser, SQL));
  // On failure the statements read so far remain in the list; the caller must go by this result
  // and not by whether the list is empty.
  return Parser.Successful();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The parser object and the statement list.
// ---------------------------------------------------------------------------------------------------------

TSQLiteBaseParser::TNestedContext::TNestedContext(TSQLiteBaseParser &Parser, int BetweenCount)
    : FParser(Parser), FBetweenCount(Parser.FBetweenCount) {
  // The old count was saved by the initializer list before this line overwrites it. A count of 1
  // makes ExprOperator stop at AND, 0 makes AND an ordinary operator again.
  FParser.FBetweenCount = BetweenCount;
}

// Restoring in the destructor also covers early returns and exceptions. The objects must be scoped
// strictly inside each other, as the blocks of the rules do, or an inner count would survive.
TSQLiteBaseParser::TNestedContext::~TNestedContext() { FParser.FBetweenCount = FBetweenCount; }

// The base class receives the scanner, the error code to report for excessive nesting and the
// depth limit; the nesting guards in Expr, WithStmt, SelectStmt and JoinClause work against that
// limit.
TSQLiteBaseParser::TSQLiteBaseParser()
    : TCocoRGrammar(std::make_unique<TSQLiteBaseParserScanner>(), erNestingTooDeep, SQLiteMaxNestingDepth),
      FSQLList(std::make_unique<TSQLStmtList>()) {}

// Defined here and not in the header, where the types held by smart pointers may be incomplete.
TSQLiteBaseParser::~TSQLiteBaseParser() = default;

// The cast is unchecked and holds because the constructor installs a scanner of exactly this type.
TSQLiteBaseParserScanner &TSQLiteBaseParser::GetScanner() const {
  return static_cast<TSQLiteBaseParserScanner &>(Scanner());
}

// Gives the base class the texts of this grammar; a terminal's number used as an error code reads
// as that terminal being expected.
QString TSQLiteBaseParser::ErrorStr(int ErrorCode, const QString &Data) const {
  return SQLiteErrorText(ErrorCode, Data);
}

// Lets one parser object be executed repeatedly: statements of the last run are dropped and a
// count left by it cannot affect the first expression of the next.
void TSQLiteBaseParser::BeforeParse() {
  FSQLList->Clear();
  FBetweenCount = 0;
  TCocoRGrammar::BeforeParse();
}

// SqlStmtList returns at the first token that cannot continue the list. In "SELECT 1 SELECT 2"
// that is the second SELECT, so the leftover text is reported here as "EOF expected" and not
// silently ignored.
void TSQLiteBaseParser::RootRule() {
  SqlStmtList();
  if (!LaIs(syEOF))
    SynErr(syEOF);
}

// At least one statement is required: for empty input SqlStmt reports erInvalidSqlStmt. A ";"
// after the last statement is accepted.
void TSQLiteBaseParser::SqlStmtList() {
  // A loop, not the recursion of the grammar, so that a script of any number of statements parses.
  for (;;) {
    std::unique_ptr<TSQLStmt> Statement = SqlStmt(false);
    // SqlStmt returns null when no statement object could be made, as after an unknown first word;
    // the list holds no null entries.
    if (Statement != nullptr)
      FSQLList->Add(std::move(Statement));
    if (!LaIs(sySemicolon))
      return;
    Get();
    // After a ";" only a token that can start a statement continues the loop. "SELECT 1;" ends
    // normally, while for "SELECT 1;;" the second ";" is left for RootRule to report.
    if (!StartOf(SQLiteSymSets[ssStatementStart]))
      return;
  }
}

// InsideExplain is true when ExplainStmt calls back for the statement it explains. It bars a
// second EXPLAIN and selects the error code.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::SqlStmt(bool InsideExplain) {
  // A new statement starts outside any BETWEEN.
  FBetweenCount = 0;
  switch (LaKind()) {
  case syExplain:
    // EXPLAIN EXPLAIN leaves the switch and is reported as erInvalidExplainStmt, so the recursion
    // between the two rules is at most one level deep.
    if (InsideExplain)
      break;
    return ExplainStmt();
  case syAlter:
    return AlterTableStmt();
  case syDrop:
    return DropStmt();
  case syAnalyze:
    return AnalyzeStmt();
  case syAttach:
    return AttachStmt();
  case syBegin:
    return BeginStmt();
  case syCommit:
  case syEnd:
    return CommitStmt();
  case syRollback:
    return RollbackStmt();
  case syReplace:
  case syInsert:
    return InsertStmt();
  case syCreate:
    return CreateStmt();
  case syWith:
    return WithStmt();
  case syDelete:
    return DeleteStmt();
  case syUpdate:
    return UpdateStmt();
  case syValues:
  case sySelect:
    return SelectStmt();
  case syDetach:
    return DetachStmt();
  case syPragma:
    return PragmaStmt();
  case syReindex:
    return ReindexStmt();
  case syRelease:
    return ReleaseStmt();
  case sySavepoint:
    return SavepointStmt();
  case syVacuum:
    return VacuumStmt();
  default:
    break;
  }
  // No token is consumed here; the caller sees the same token again.
  SynErr(InsideExplain ? erInvalidExplainStmt : erInvalidSqlStmt);
  return nullptr;
}

// Does not return null: when the token starts no query, SelectStmt reports it through SelectCore
// and returns an empty statement.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::SelectOrWith() { return LaIs(syWith) ? WithStmt() : SelectStmt(); }

// ---------------------------------------------------------------------------------------------------------
// Lookahead, tokens and tree values.
// ---------------------------------------------------------------------------------------------------------

bool TSQLiteBaseParser::IsIdentToken(const TCocoToken &Token) const {
  // The wide test for a name: every keyword passes, reserved or not. Rules that must leave clause
  // keywords alone have to exclude them themselves, as WindowDefn and VacuumStmt do, or use
  // IsColumnNameToken.
  switch (Token.Kind) {
  case syIdent:         // a word, or a quoted name that the scanner closed
  case syStringLiteral: // SQLite takes a string where a name is expected
    return true;
  case syBindParam:
    return IsValidSQLName(TokenString(Token));
  default:
    return IsKeywordSymbol(Token.Kind);
  }
}

// The narrow test: of the keywords only those in NameKeywords pass, so "table" or "where" is
// refused while "key" or "left" is a name. Everything that is no keyword goes by IsIdentToken.
bool TSQLiteBaseParser::IsColumnNameToken(const TCocoToken &Token) const {
  if (Token.Kind == syIdent || Token.Kind == syStringLiteral)
    return true;
  if (IsKeywordSymbol(Token.Kind))
    return NameKeywords.Contains(Token.Kind);
  return IsIdentToken(Token);
}

// RIGHT and FULL have no terminal of their own and arrive as syIdent, so their text must be
// compared.
bool TSQLiteBaseParser::LaIsJoinWord() const {
  return LaIs(syIdent) && (LaNameIs(QLatin1String("RIGHT")) || LaNameIs(QLatin1String("FULL")));
}

// Decides on a name without AS. Join words are refused, or "FROM a LEFT JOIN b" would read LEFT as
// the alias of a; INDEXED is not in the set either, which keeps "t INDEXED BY i" readable.
bool TSQLiteBaseParser::LaIsAlias() {
  switch (LaKind()) {
  case syIdent:
    return !LaIsJoinWord();
  case syStringLiteral:
    return true;
  case syWindow:
    // WINDOW starts a window clause only when "name AS" follows.
    return !(IsIdentToken(Peek(1)) && Peek(2).Kind == syAs);
  default:
    return AliasKeywords.Contains(LaKind());
  }
}

// The order matters: LexString gives the text of the token that Get has just consumed.
QString TSQLiteBaseParser::Take() {
  Get();
  return LexString();
}

// Returns the source between Start and the end of the last consumed token, with its inner blanks
// and comments. For "SELECT a + 1 AS x", read after the expression with Start 7, the last token
// "1" is at 11 with length 1, so End is 12 and the result is the five characters "a + 1".
QString TSQLiteBaseParser::SourceFrom(qsizetype Start) const {
  const qsizetype End = T().Pos + T().Len;
  // When nothing was consumed since Start was taken, the last token lies before Start and the
  // result is empty.
  return End > Start ? Source().mid(Start, End - Start) : QString();
}

// For optional parts: a different token is no error and stays where it is.
bool TSQLiteBaseParser::Accept(int Symbol) {
  if (!LaIs(Symbol))
    return false;
  Get();
  return true;
}

QString TSQLiteBaseParser::Ident() {
  // A token that is no name is left for the rules after this one: a missing name must not swallow the ";"
  // that separates two statements.
  if (!LaIsIdent()) {
    // The empty string returned after this error is stored by the callers as if it were a name;
    // the recorded error, not the value, tells that the tree is incomplete.
    SynErr(syIdent);
    return QString();
  }
  return Take();
}

QString TSQLiteBaseParser::ColumnName() {
  // Only a keyword that passes as a wide name and fails as a column name is reported here. Other
  // unsuitable tokens are reported by Ident, with the same code.
  if (LaIsIdent() && !IsColumnNameToken(La())) {
    SynErr(syIdent);
    return QString();
  }
  return Ident();
}

void TSQLiteBaseParser::QualifiedName(QString &Database, QString &Name) {
  // Object and schema names follow the column-name rule: a reserved keyword ("DROP TRIGGER nothing") is none.
  Name = ColumnName();
  // Database is left untouched when there is no dot, so callers pass in an empty string.
  if (!Accept(syDot))
    return;
  // The first name turns out to be the schema only now: for "main.t" Name is main at first, moves
  // to Database, and t takes its place.
  Database = Name;
  Name = ColumnName();
}

// Appends to Names and needs at least one name; "()" is reported, because the loop reads a name
// before it looks for a comma.
void TSQLiteBaseParser::NameList(QStringList &Names) {
  Expect(syOpenParen);
  do
    Names.append(ColumnName());
  while (Accept(syComma));
  Expect(syCloseParen);
}

// Runs a tree call that may throw. The refusal is reported at Token, so callers save the lookahead
// token before they consume the value. Parsing goes on afterwards with the value not set.
template <class TStep> void TSQLiteBaseParser::Store(const TCocoToken &Token, TStep &&Step) {
  try {
    // Step runs at once, so capturing locals of the calling rule by reference is fine.
    Step();
  } catch (const EAssertionFailed &) {
    // A failed assertion is a fault of the program, not of the SQL text, and must reach the
    // caller.
    throw;
  } catch (const Exception &Error) {
    // After an earlier error the rules store incomplete values such as empty names; a refusal of
    // those would only bury the first error.
    if (Successful())
      SemErr(erTreeValueRefused, Token, Error.Message());
  }
}

void TSQLiteBaseParser::AddItem(TSQLList &List, TSQLToken Kind, const QString &Value, const TCocoToken &Token) {
  Store(Token, [&] { List.Add(Kind, Value); });
}

// Consumes the next token whatever it is, so the caller must have tested it. The token is handed
// on as T() because it is the last one consumed by then.
void TSQLiteBaseParser::TakeItem(TSQLList &List, TSQLToken Kind) {
  Get();
  AddItem(List, Kind, LexString(), T());
}

// Counterpart of Expect for item lists: the token is also recorded, which keeps parentheses and
// keywords in the list so that the expression can be written back as text.
void TSQLiteBaseParser::ExpectItem(TSQLList &List, int Symbol, TSQLToken Kind) {
  if (LaIs(Symbol))
    TakeItem(List, Kind);
  else
    SynErr(Symbol);
}

// ---------------------------------------------------------------------------------------------------------
// Expressions.
// ---------------------------------------------------------------------------------------------------------

std::unique_ptr<TExpr> TSQLiteBaseParser::Expr() {
  // Returns the whole expression, not null even after an error. The guard counts one level for
  // each call, so parentheses and sub-queries add depth while a long chain such as "a + b + c +
  // ..." stays at one level.
  TNestingGuard Guard(*this);
  if (Guard.TooDeep())
    return std::make_unique<TExpr>();

  // The grammar is right-recursive (operand [operator expr]); the chain is read by this loop instead, with
  // the operands still waiting for their right-hand expression on a stack, and built into the same nested
  // shape from the innermost expression outwards.
  struct TFrame {
    // The items read so far, with the operator as the last one; the right-hand expression is added
    // behind it.
    std::unique_ptr<TExpr> Operand;
    // Tells what may follow once the right-hand side is in: ptLike allows ESCAPE, ptExprOperator
    // means that the expression is then complete.
    TPendingTail Tail;
  };
  // Trace of "a + b * c": [a +] and [b *] are pushed, then c has no continuation. It is added to
  // the second, giving [b * [c]], and that to the first, giving [a + [b * [c]]]. The nesting
  // follows the order of reading and not precedence: "a * b + c" becomes [a * [b + [c]]]. Code
  // that walks the tree must not read precedence from it.
  std::vector<TFrame> Waiting;
  for (;;) {
    // Each turn of the outer loop reads one operand; the inner loop below closes as many waiting
    // operands as it can.
    auto Operand = std::make_unique<TExpr>();
    OperandHead(*Operand);
    // Postfix parts (IS NULL, IN (...), COLLATE, ...) may follow each other before an operator that takes a
    // right-hand expression, as in "a COLLATE nocase = b" or "a IN (1) = 0".
    TPendingTail Tail = ptOperand;
    // ctComplete means that a postfix part was read and another may follow, ctTail that an
    // operator waits for its right-hand side, ctNone that the next token continues nothing here.
    TContinuation Continuation = ctNone;
    do
      Continuation = OperandContinuation(*Operand, Tail);
    while (Continuation == ctComplete || (Continuation == ctNone && OperandCollation(*Operand)));
    if (Continuation == ctTail) {
      // Tail is stored with the operand because the next turn of the loop overwrites it.
      Waiting.push_back({std::move(Operand), Tail});
      continue;
    }
    // Done is an operand whose continuation is complete, or (OperandDone false) a complete expression.
    std::unique_ptr<TExpr> Done = std::move(Operand);
    // While true, the operand may still be followed by COLLATE or by "+", "-", AND and OR.
    bool OperandDone = true;
    bool ReadNext = false;
    while (!ReadNext) {
      if (OperandDone) {
        // The work is done in the condition; every COLLATE consumes at least its keyword, so the
        // loop ends.
        while (OperandCollation(*Done)) {
        }
        // These operators are looked for only after a complete operand, which is why they are
        // missing from the continuation set.
        if (ExprOperator(*Done)) {
          Waiting.push_back({std::move(Done), ptExprOperator});
          ReadNext = true;
          continue;
        }
      }
      // Nothing waits any more: Done is the outermost expression.
      if (Waiting.empty())
        return Done;
      // Taken off the stack before the right-hand side is added; it goes back only for an ESCAPE.
      TFrame Frame = std::move(Waiting.back());
      Waiting.pop_back();
      Frame.Operand->Items().Add(std::move(Done));
      // "a LIKE b ESCAPE c" has two right-hand sides. After b is added, ESCAPE is recorded and the
      // operand waits once more, now as ptOperand, so that a second ESCAPE is not accepted. The
      // result is [a LIKE [b] ESCAPE [c]].
      if (Frame.Tail == ptLike && LaIs(syEscape)) {
        TakeItem(*Frame.Operand, stKeyword);
        Waiting.push_back({std::move(Frame.Operand), ptOperand});
        ReadNext = true;
        continue;
      }
      // An operand closed by its own operator can go on with a COLLATE or a sign; one closed after
      // "+", "-", AND or OR is a whole expression and goes straight to the operand that waits for
      // it.
      OperandDone = Frame.Tail != ptExprOperator;
      Done = std::move(Frame.Operand);
    }
  }
}

// Records the operator in the operand and returns true when a right-hand expression must follow.
bool TSQLiteBaseParser::ExprOperator(TExpr &Operand) {
  switch (LaKind()) {
  case syOr:
    TakeItem(Operand, stKeyword);
    return true;
  case syAnd:
    // The AND of a BETWEEN ends its lower bound.
    if (FBetweenCount > 0)
      return false;
    TakeItem(Operand, stKeyword);
    return true;
  case syPlus:
  case syMinus:
    TakeItem(Operand, stOperator);
    return true;
  default:
    return false;
  }
}

// Reads prefix operators and the value itself, without anything that may follow it. The prefixes
// become items of the same operand: "- NOT a" gives three items and no nesting.
void TSQLiteBaseParser::OperandHead(TExpr &Operand) {
  // Signs and NOT in any number and order, as SQLite reads them.
  for (;;) {
    if (LaIs(syPlus) || LaIs(syMinus) || LaIs(syTilde))
      TakeItem(Operand, stOperator);
    else if (LaIs(syNot))
      TakeItem(Operand, stKeyword);
    else
      break;
  }
  // The order of these tests matters. A parameter may also pass as a name and a string does, so
  // both are handled before the name test; CAST, RAISE and the like pass the name test too and are
  // kept out by OperandKeywords.
  if (LaIs(syBindParam))
    TakeItem(Operand, stBindParam);
  else if (LaIs(syStringLiteral))
    StringOperand(Operand);
  else if (IsColumnNameToken(La()) &&
           (!OperandKeywords.Contains(LaKind()) ||
            ((LaIs(syTrue) || LaIs(syFalse)) && (Peek(1).Kind == syDot || Peek(1).Kind == syOpenParen))))
    NameOperand(Operand);
  else
    OperandInner(Operand); // a reserved keyword is no operand: reported there
}

TSQLiteBaseParser::TContinuation TSQLiteBaseParser::OperandContinuation(TExpr &Operand, TPendingTail &Pending) {
  // Covers the comparison, shift, bit, multiplication, concatenation and JSON operators in one
  // place; they are treated alike here.
  if (BinaryOperators.Contains(LaKind())) {
    TakeItem(Operand, stOperator);
    Pending = ptOperand;
    return ctTail;
  }
  switch (LaKind()) {
  case syIsNull:
  case syNotNull:
    TakeItem(Operand, stKeyword);
    return ctComplete;
  case syIs:
    TakeItem(Operand, stKeyword);
    // Both words are looked at before NOT is taken, since in "a IS NOT b" it belongs to the
    // right-hand side.
    if (LaIs(syNot) && Peek(1).Kind == syDistinct)
      TakeItem(Operand, stKeyword);
    if (LaIs(syDistinct)) {
      TakeItem(Operand, stKeyword);
      ExpectItem(Operand, syFrom, stKeyword);
    }
    // Otherwise a NOT after IS is read as the right-hand operand's NOT.
    Pending = ptOperand;
    // For "a IS NOT NULL" the right-hand operand is read by OperandHead as NOT followed by NULL,
    // giving [a IS [NOT NULL]].
    return ctTail;
  case syNot:
  case syNull:
  case syTrue:
  case syFalse:
  case syMatch:
  case syLike:
  case syGlob:
  case syRegexp:
  case syBetween:
  case syIn:
    break;
  default:
    return ctNone;
  }
  // NOT is recorded first and what it negates follows as its own item, so NOT IN, NOT LIKE and NOT
  // BETWEEN share the branches below with the plain forms.
  const bool Negated = LaIs(syNot);
  if (Negated)
    TakeItem(Operand, stKeyword);
  if (LaIs(syNull) || LaIs(syTrue) || LaIs(syFalse)) {
    TakeItem(Operand, stKeyword);
    return ctComplete;
  }
  if (PatternOperators.Contains(LaKind())) {
    TakeItem(Operand, stKeyword);
    // ptLike is what lets Expr look for ESCAPE after the pattern.
    Pending = ptLike;
    return ctTail;
  }
  if (LaIs(syBetween)) {
    BetweenRange(Operand);
    // BetweenRange has read up to and including the AND; the upper bound is the right-hand side
    // that Expr reads next.
    Pending = ptOperand;
    return ctTail;
  }
  if (LaIs(syIn)) {
    TakeItem(Operand, stKeyword);
    InOperand(Operand);
    return ctComplete;
  }
  // Reached only after a NOT, because without one the switch above lets through just the words
  // handled by the branches.
  SynErr(erInvalidOperandAfterNot);
  return ctNone;
}

// Returns true also when the name is missing: the keyword has been consumed, so the loops that
// call this make progress.
bool TSQLiteBaseParser::OperandCollation(TExpr &Operand) {
  if (!LaIs(syCollate))
    return false;
  TakeItem(Operand, stKeyword);
  if (LaIsIdent())
    TakeItem(Operand, stCollateOption);
  else
    SynErr(syIdent);
  return true;
}

// Precondition: the next token is BETWEEN. On return the operand ends with the AND, as in [x
// BETWEEN [1] AND.
void TSQLiteBaseParser::BetweenRange(TExpr &Operand) {
  TakeItem(Operand, stKeyword);
  {
    // The lower bound is a whole expression that stops at the AND of the range.
    TNestedContext Context(*this, 1);
    // A BETWEEN inside the lower bound works as well: its own context restores the count to 1, so
    // its upper bound stops at the AND of the outer range.
    Operand.Items().Add(Expr());
  }
  ExpectItem(Operand, syAnd, stKeyword);
}

void TSQLiteBaseParser::InOperand(TExpr &Operand) {
  // The forms are "IN t", "IN main.t", "IN f(1)" and "IN (...)". A name without "(" after it ends
  // the operand at once.
  if (LaIsIdent()) {
    TakeItem(Operand, stIdentifier);
    if (LaIs(syDot)) {
      TakeItem(Operand, stDot);
      if (LaIsIdent())
        TakeItem(Operand, stIdentifier);
      else
        SynErr(syIdent);
    }
    if (!LaIs(syOpenParen))
      return;
    // A table-valued function with its arguments.
  } else if (!LaIs(syOpenParen)) {
    SynErr(erInvalidOperandAfterNot);
    return;
  }
  TakeItem(Operand, stOpenParen);
  {
    // Inside parentheses an AND is ordinary again, even when the whole IN stands in the lower
    // bound of a BETWEEN.
    TNestedContext Context(*this, 0);
    // A query, a list of expressions, or nothing: "IN ()" is accepted and leaves just the two
    // parentheses.
    if (QueryStarts.Contains(LaKind()))
      Operand.Items().Add(SelectOrWith());
    else if (!LaIs(syCloseParen))
      ExprList(Operand);
  }
  ExpectItem(Operand, syCloseParen, stCloseParen);
}

// Chooses by the token after the name: "(" makes it a call, otherwise it is a CURRENT_... value or
// a column. The keyword is still the lookahead token here, so the rule called records it.
void TSQLiteBaseParser::NameOperand(TExpr &Operand) {
  if (Peek(1).Kind == syOpenParen) {
    // The join words and the CURRENT_... values are no function names to SQLite.
    if (NotFunctionKeywords.Contains(LaKind()) || LaIsJoinWord()) {
      SynErr(erInvalidOperandInner);
      return;
    }
    FunctionCall(Operand);
  } else if (CurrentTimeKeywords.Contains(LaKind()))
    TakeItem(Operand, stKeyword);
  else
    ColumnRef(Operand);
}

void TSQLiteBaseParser::StringOperand(TExpr &Operand) {
  // A string literal is a value, never a column name; but SQLite takes it as the qualifier of a qualified name.
  TakeItem(Operand, stStringLiteral);
  if (!LaIs(syDot))
    return;
  // In 't'.a the text was recorded as a string before the dot was seen, so the item is changed to
  // an identifier now. Without a dot, 't' stays a value.
  if (auto *Qualifier = dynamic_cast<TSQLItem *>(Operand.Items().Items(Operand.Items().Count() - 1)))
    Store(T(), [&] { Qualifier->SetSQLToken(stIdentifier); });
  ColumnRefParts(Operand);
}

void TSQLiteBaseParser::ColumnRef(TExpr &Operand) {
  TakeItem(Operand, stIdentifier);
  ColumnRefParts(Operand);
}

void TSQLiteBaseParser::ColumnRefParts(TExpr &Operand) {
  // At most two dots, for schema.table.column. In "a.b.c.d" the third dot is left unread and the
  // rule that called Expr meets it.
  for (int Part = 0; Part < 2 && LaIs(syDot); ++Part) {
    TakeItem(Operand, stDot);
    if (!IsColumnNameToken(La())) {
      SynErr(syIdent);
      return;
    }
    TakeItem(Operand, stIdentifier);
  }
}

// Operands that start with a literal, a parenthesis or a word of their own. An unsuitable token is
// reported without being consumed, so a ";" still separates statements.
void TSQLiteBaseParser::OperandInner(TExpr &Operand) {
  switch (LaKind()) {
  case syIntegerLiteral:
    TakeItem(Operand, stIntegerLiteral);
    return;
  case syFloatingPointLiteral:
    TakeItem(Operand, stFloatingPointLiteral);
    return;
  case syBindParam:
    TakeItem(Operand, stBindParam);
    return;
  case syStringLiteral:
  case syBlobLiteral:
  case syNull:
  case syCurrentTime:
  case syCurrentDate:
  case syCurrentTimestamp:
    LiteralValue(Operand);
    return;
  case syOpenParen:
    ParenthesizedOperand(Operand);
    return;
  case syTrue:
  case syFalse:
    TakeItem(Operand, stKeyword);
    return;
  case syExists: {
    TakeItem(Operand, stKeyword);
    // The parenthesis is required, and what follows must be a query; SelectOrWith reports anything
    // else.
    ExpectItem(Operand, syOpenParen, stOpenParen);
    {
      TNestedContext Context(*this, 0);
      Operand.Items().Add(SelectOrWith());
    }
    ExpectItem(Operand, syCloseParen, stCloseParen);
    return;
  }
  case syRaise:
    Operand.Items().Add(RaiseFunction());
    return;
  case syCast:
    CastOperand(Operand);
    return;
  case syCase:
    CaseOperand(Operand);
    return;
  default:
    SynErr(erInvalidOperandInner);
    return;
  }
}

void TSQLiteBaseParser::ParenthesizedOperand(TExpr &Operand) {
  TakeItem(Operand, stOpenParen);
  {
    // "x BETWEEN (a AND b) AND c" shows the need: within the parentheses the count must be 0, or
    // the inner AND would end the expression, and it must be 1 again behind them.
    TNestedContext Context(*this, 0);
    // A sub-query, an expression, or a row value of any number of them.
    do {
      if (QueryStarts.Contains(LaKind()))
        Operand.Items().Add(SelectOrWith());
      else
        Operand.Items().Add(Expr());
      if (!LaIs(syComma))
        break;
      TakeItem(Operand, stComma);
    } while (!Stopped());
  }
  ExpectItem(Operand, syCloseParen, stCloseParen);
}

// "CAST(x AS VARCHAR(10))" becomes the items CAST, (, [x], AS, VARCHAR, (, 10, ), ). The type is
// kept as items and not as a type object.
void TSQLiteBaseParser::CastOperand(TExpr &Operand) {
  TakeItem(Operand, stKeyword);
  ExpectItem(Operand, syOpenParen, stOpenParen);
  {
    TNestedContext Context(*this, 0);
    Operand.Items().Add(Expr());
  }
  ExpectItem(Operand, syAs, stKeyword);
  // The type name: one or more words, then an optional size list. SQLite takes the affinity from the type's
  // text with a leading quote removed, so a type of several words must not be written with each word quoted:
  // plain words become keywords (written unquoted), the others stay names.
  // The type may be left out: CAST(x AS) takes the affinity of an empty type, as SQLite does.
  if (!LaIsIdent() && !LaIs(syCloseParen))
    SynErr(syIdent);
  // "unsigned big int" is recorded as three keywords, a lone "integer" as one identifier. The look
  // at the second word must come before the first is consumed.
  const bool SeveralWords = LaIsIdent() && IsIdentToken(Peek(1));
  while (LaIsIdent())
    TakeItem(Operand, SeveralWords && IsPlainWord(TokenText(La())) ? stKeyword : stIdentifier);
  if (LaIs(syOpenParen)) {
    TakeItem(Operand, stOpenParen);
    // Each turn consumes a token or leaves the loop. The test for the end of input is needed
    // because an unclosed size list has no ")" to stop at.
    for (;;) {
      if (LaIs(syEOF)) {
        SynErr(syCloseParen);
        break;
      }
      if (LaIs(syCloseParen)) {
        TakeItem(Operand, stCloseParen);
        break;
      }
      TakeItem(Operand, LaIs(syComma) ? stComma : stNumber);
    }
  }
  ExpectItem(Operand, syCloseParen, stCloseParen);
}

void TSQLiteBaseParser::CaseOperand(TExpr &Operand) {
  TakeItem(Operand, stKeyword);
  // Lasts to the end of the rule, since END closes the construct as ")" closes a parenthesis.
  TNestedContext Context(*this, 0);
  // "CASE x WHEN ..." has a base expression, "CASE WHEN ..." has none.
  if (!LaIs(syWhen))
    Operand.Items().Add(Expr());
  // At least one WHEN is required. For "CASE x END" the missing WHEN is reported here.
  do {
    ExpectItem(Operand, syWhen, stKeyword);
    Operand.Items().Add(Expr());
    ExpectItem(Operand, syThen, stKeyword);
    Operand.Items().Add(Expr());
  } while (LaIs(syWhen));
  if (LaIs(syElse)) {
    TakeItem(Operand, stKeyword);
    Operand.Items().Add(Expr());
  }
  ExpectItem(Operand, syEnd, stKeyword);
}

// Takes a list and not an operand, so ColumnDefault and SignedDefault can read a literal into an
// expression of their own and use its text.
void TSQLiteBaseParser::LiteralValue(TSQLList &List) {
  switch (LaKind()) {
  case syStringLiteral:
    TakeItem(List, stStringLiteral);
    return;
  case syBlobLiteral:
    TakeItem(List, stBlobLiteral);
    return;
  case syNull:
  case syCurrentTime:
  case syCurrentDate:
  case syCurrentTimestamp:
    TakeItem(List, stKeyword);
    return;
  default:
    SynErr(erInvalidLiteralValue);
    return;
  }
}

// Joins sign and digits without a blank: "- 5" gives "-5". When no number follows, the result is
// the sign alone or empty, and the error is recorded.
QString TSQLiteBaseParser::SignedNumber() {
  QString Sign;
  if (LaIs(syPlus) || LaIs(syMinus))
    Sign = Take();
  if (LaIs(syIntegerLiteral) || LaIs(syFloatingPointLiteral))
    return Sign + Take();
  SynErr(erInvalidSignedNumber);
  return Sign;
}

void TSQLiteBaseParser::FunctionCall(TExpr &Operand) {
  TakeItem(Operand, stFunction);
  ExpectItem(Operand, syOpenParen, stOpenParen);
  {
    // Needed for an AND in the arguments when the call stands in the lower bound of a BETWEEN.
    TNestedContext Context(*this, 0);
    FunctionArguments(Operand);
  }
  ExpectItem(Operand, syCloseParen, stCloseParen);
  // As in SQLite, FILTER and OVER continue the call only when "(" (or, after OVER, a window name) follows;
  // otherwise they are names, an alias of the column for instance.
  if (LaIs(syFilter) && Peek(1).Kind == syOpenParen) {
    TakeItem(Operand, stKeyword);
    ExpectItem(Operand, syOpenParen, stOpenParen);
    ExpectItem(Operand, syWhere, stKeyword);
    {
      TNestedContext Context(*this, 0);
      Operand.Items().Add(Expr());
    }
    ExpectItem(Operand, syCloseParen, stCloseParen);
  }
  // FILTER must be tested before OVER, the order in which the two may follow a call. "sum(x) OVER
  // w" refers to a window of the WINDOW clause; in "sum(x) over FROM t" FROM is no window name, so
  // OVER is an alias.
  if (LaIs(syOver) && (Peek(1).Kind == syOpenParen ||
                       (IsColumnNameToken(Peek(1)) && Peek(1).Kind != syBindParam && Peek(1).Kind != syFilter &&
                        Peek(1).Kind != syIndexed))) {
    TakeItem(Operand, stKeyword);
    // The condition above leaves two cases: a window name, or "(" with a definition.
    if (LaIsIdent())
      TakeItem(Operand, stIdentifier);
    else
      Operand.Items().Add(WindowDefn());
  }
}

void TSQLiteBaseParser::FunctionArguments(TExpr &Operand) {
  // The star of count(*) has its own item kind, so it is not mistaken for a multiplication.
  if (LaIs(syStar)) {
    TakeItem(Operand, stAll);
    return;
  }
  if (LaIs(syDistinct) || LaIs(syAll))
    TakeItem(Operand, stKeyword);
  // A call without arguments adds nothing between the parentheses.
  if (!LaIs(syCloseParen))
    ExprList(Operand);
}

// The commas are recorded between the expressions: "1, 2" gives [1], comma, [2]. An item's index
// is therefore not the index of the argument.
void TSQLiteBaseParser::ExprList(TSQLList &List) {
  List.Items().Add(Expr());
  while (LaIs(syComma) && !Stopped()) {
    TakeItem(List, stComma);
    List.Items().Add(Expr());
  }
}

// Everything from "(" to ")" is kept as items of the window; only its name, for a WINDOW clause,
// is set by SelectCore.
std::unique_ptr<TWindowDefn> TSQLiteBaseParser::WindowDefn() {
  auto Window = std::make_unique<TWindowDefn>();
  TNestedContext Context(*this, 0);
  ExpectItem(*Window, syOpenParen, stOpenParen);
  // A leading name refers to a base window, as in "(w ORDER BY x)". The clause words pass the wide
  // name test too, so they must be ruled out one by one.
  if (LaIsIdent() && !LaIs(syPartition) && !LaIs(syOrder) && !LaIs(syRange) && !LaIs(syRows) && !LaIs(syGroups))
    TakeItem(*Window, stIdentifier);
  if (LaIs(syPartition)) {
    TakeItem(*Window, stKeyword);
    ExpectItem(*Window, syBy, stKeyword);
    ExprList(*Window);
  }
  if (LaIs(syOrder)) {
    TakeItem(*Window, stKeyword);
    ExpectItem(*Window, syBy, stKeyword);
    Window->Items().Add(OrderingTerm());
    while (LaIs(syComma) && !Stopped()) {
      TakeItem(*Window, stComma);
      Window->Items().Add(OrderingTerm());
    }
  }
  if (LaIs(syRange) || LaIs(syRows) || LaIs(syGroups)) {
    TakeItem(*Window, stKeyword);
    // The AND between the two bounds needs no BETWEEN count: in "ROWS BETWEEN 1 PRECEDING AND 2
    // FOLLOWING" the expression 1 ends at PRECEDING, before the AND is reached.
    if (LaIs(syBetween)) {
      TakeItem(*Window, stKeyword);
      FrameBound(*Window);
      ExpectItem(*Window, syAnd, stKeyword);
    }
    FrameBound(*Window);
    if (LaIs(syExclude)) {
      TakeItem(*Window, stKeyword);
      // NO OTHERS and CURRENT ROW take two words, GROUP and TIES one.
      switch (LaKind()) {
      case syNo:
        TakeItem(*Window, stKeyword);
        ExpectItem(*Window, syOthers, stKeyword);
        break;
      case syCurrent:
        TakeItem(*Window, stKeyword);
        ExpectItem(*Window, syRow, stKeyword);
        break;
      case syGroup:
      case syTies:
        TakeItem(*Window, stKeyword);
        break;
      default:
        SynErr(erInvalidWindowDefn);
        break;
      }
    }
  }
  ExpectItem(*Window, syCloseParen, stCloseParen);
  return Window;
}

// UNBOUNDED and CURRENT are tested first, because both pass as column names and Expr would read
// them as such.
void TSQLiteBaseParser::FrameBound(TWindowDefn &Window) {
  if (LaIs(syUnbounded)) {
    TakeItem(Window, stKeyword);
    if (LaIs(syPreceding) || LaIs(syFollowing))
      TakeItem(Window, stKeyword);
    else
      SynErr(erInvalidFrameLimitNoExprAfterUnbounded);
    return;
  }
  if (LaIs(syCurrent)) {
    TakeItem(Window, stKeyword);
    ExpectItem(Window, syRow, stKeyword);
    return;
  }
  Window.Items().Add(Expr());
  if (LaIs(syPreceding) || LaIs(syFollowing))
    TakeItem(Window, stKeyword);
  else
    SynErr(erInvalidFrameLimitExpr);
}

std::unique_ptr<TRaise> TSQLiteBaseParser::RaiseFunction() {
  auto Raise = std::make_unique<TRaise>();
  Expect(syRaise);
  Expect(syOpenParen);
  // Saved before the kind is consumed, so that a refused kind or message is reported at the word
  // after "(".
  const TCocoToken KindToken = La();
  QString Kind;
  QString Message;
  // IGNORE stands alone; the other three need a comma and a message.
  if (LaIs(syIgnore)) {
    Kind = Take();
  } else if (LaIs(syRollback) || LaIs(syAbort) || LaIs(syFail)) {
    Kind = Take();
    Expect(syComma);
    if (LaIsIdent())
      Message = Take();
    else
      SynErr(syStringLiteral);
  } else {
    SynErr(erInvalidRaiseFunction);
  }
  // Kind is empty after a syntax error. Should the setter refuse that, Store stays silent because
  // an error is already recorded.
  Store(KindToken, [&] {
    Raise->SetRaiseKind(Kind);
    Raise->SetErrorMessage(Message);
  });
  Expect(syCloseParen);
  return Raise;
}

// ---------------------------------------------------------------------------------------------------------
// Queries.
// ---------------------------------------------------------------------------------------------------------

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::WithStmt() {
  // Guards against WITH nested directly in WITH, which recurses without passing through Expr. The
  // empty statement returned when too deep spares the callers a null test.
  TNestingGuard Guard(*this);
  auto With = std::make_unique<TWithStmt>();
  if (Guard.TooDeep())
    return With;
  Expect(syWith);
  if (Accept(syRecursive))
    With->SetRecursive(true);
  do
    With->Ctes().Add(Cte());
  while (Accept(syComma));
  // A missing main statement is an error, and the object is returned with its table expressions
  // only.
  switch (LaKind()) {
  case syDelete:
    With->SetMainStmt(DeleteStmt());
    break;
  case syUpdate:
    With->SetMainStmt(UpdateStmt());
    break;
  case syReplace:
  case syInsert:
    With->SetMainStmt(InsertStmt());
    break;
  case syWith:
    With->SetMainStmt(WithStmt());
    break;
  case syValues:
  case sySelect:
    With->SetMainStmt(SelectStmt());
    break;
  default:
    SynErr(erInvalidWithStmt);
    break;
  }
  return With;
}

std::unique_ptr<TCte> TSQLiteBaseParser::Cte() {
  auto Cte = std::make_unique<TCte>();
  Cte->SetCteTableName(CteTableName());
  Expect(syAs);
  // The hint is optional and may be MATERIALIZED or NOT MATERIALIZED; each has its own flag, and
  // with neither set the text had no hint.
  if (Accept(syMaterialized))
    Cte->SetMaterialized(true);
  if (Accept(syNot)) {
    Expect(syMaterialized);
    Cte->SetNotMaterialized(true);
  }
  Expect(syOpenParen);
  {
    TNestedContext Context(*this, 0);
    Cte->SetSelectStmt(SelectOrWith());
  }
  Expect(syCloseParen);
  return Cte;
}

// The column list is optional; without it Columns stays empty.
std::unique_ptr<TCteTableName> TSQLiteBaseParser::CteTableName() {
  auto Name = std::make_unique<TCteTableName>();
  Name->SetTableName(Ident());
  if (LaIs(syOpenParen))
    NameList(Name->Columns());
  return Name;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::SelectStmt() {
  TNestingGuard Guard(*this);
  // Created before the depth test, so that an empty statement can be returned instead of null.
  auto Select = std::make_unique<TSelectStmt>();
  if (Guard.TooDeep())
    return Select;
  Select->SetSelectCore(SelectCore());
  // Compound parts are read in a loop, so a long chain of UNION adds no nesting. They form a flat
  // list in source order behind the first core.
  while (LaIs(syUnion) || LaIs(syIntersect) || LaIs(syExcept)) {
    const TCocoToken OperatorToken = La();
    const QString Operator = CompoundOperator();
    // Read before Store is entered: syntax errors in the core are then reported at their own
    // place, and just the building of the tree node can be refused at the operator.
    std::unique_ptr<TSelectCore> Core = SelectCore();
    Store(OperatorToken,
          [&] { Select->CompoundSelectCores().Add(std::make_unique<TCompoundSelectCore>(Operator, std::move(Core))); });
  }
  // ORDER BY and LIMIT follow the last core and belong to the whole compound, so they are set on
  // the statement and not on a core.
  OrderByClause(*Select);
  LimitClause(*Select);
  return Select;
}

QString TSQLiteBaseParser::CompoundOperator() {
  // Keeps the letter case of the source but normalizes the space: "union   all" gives "union all".
  if (LaIs(syUnion)) {
    const QString Union = Take();
    return LaIs(syAll) ? Union + Blank() + Take() : Union;
  }
  if (LaIs(syIntersect) || LaIs(syExcept))
    return Take();
  SynErr(erInvalidCompoundOperator);
  return QString();
}

std::unique_ptr<TSelectCore> TSQLiteBaseParser::SelectCore() {
  auto Core = std::make_unique<TSelectCore>();
  // VALUES is a core of its own kind: one expression list for each row, and none of the clauses
  // below.
  if (LaIs(syValues)) {
    Get();
    do {
      auto Row = std::make_unique<TExprList>();
      Expect(syOpenParen);
      {
        TNestedContext Context(*this, 0);
        do
          Row->Add(Expr());
        while (Accept(syComma));
      }
      Expect(syCloseParen);
      Core->Values().Add(std::move(Row));
    } while (Accept(syComma));
    return Core;
  }
  if (!LaIs(sySelect)) {
    SynErr(erInvalidSelectCore);
    return Core;
  }
  Get();
  if (Accept(syAll))
    Core->SetAll(true);
  else if (Accept(syDistinct))
    Core->SetDistinct(true);
  // The clauses from here on are read in one fixed order. A clause out of place is left unread and
  // reported by whichever rule meets it next.
  do
    Core->Columns().Add(ResultColumn());
  while (Accept(syComma));
  if (Accept(syFrom))
    Core->SetJoinSource(JoinClause());
  if (Accept(syWhere))
    Core->SetWhere(Expr());
  if (Accept(syGroup)) {
    Expect(syBy);
    do
      Core->GroupByTerms().Add(Expr());
    while (Accept(syComma));
  }
  // HAVING without GROUP BY is allowed (an aggregate query of one group).
  if (Accept(syHaving))
    Core->SetHaving(Expr());
  if (Accept(syWindow)) {
    do {
      // The name precedes the definition in the source, so it is kept until the window object
      // exists.
      const QString Name = Ident();
      Expect(syAs);
      std::unique_ptr<TWindowDefn> Window = WindowDefn();
      Window->SetName(Name);
      Core->WindowDefns().Add(std::move(Window));
    } while (Accept(syComma));
  }
  return Core;
}

std::unique_ptr<TResultColumn> TSQLiteBaseParser::ResultColumn() {
  // FROM directly after SELECT or after a comma means that a column is missing.
  if (LaIs(syFrom))
    SynErr(syIdent);
  auto Column = std::make_unique<TResultColumn>();
  if (Accept(syStar)) {
    Column->SetAll(true);
    return Column;
  }
  // Three tokens of lookahead settle "t.*". Expr could not read it, since after the dot it expects
  // a name.
  if (LaIsIdent() && Peek(1).Kind == syDot && Peek(2).Kind == syStar) {
    Column->SetTableName(Take());
    Get();
    Get();
    Column->SetAll(true);
  } else {
    // The position is taken before the expression is read, because its text as written is kept
    // beside the tree.
    const qsizetype Start = La().Pos;
    Column->SetExpr(Expr());
    Column->SetSourceText(SourceFrom(Start));
  }
  if (Accept(syAs)) {
    Column->SetUseAs(true);
    // After AS a wider choice of names is possible than without it: "a AS left" is accepted, while
    // in "a left" LaIsAlias refuses the join word.
    Column->SetColumnAlias(ColumnName());
  } else if (LaIsAlias()) {
    Column->SetColumnAlias(Take());
  }
  return Column;
}

// The comma is in the set, so "FROM a, b" is read as a join with the operator ",".
bool TSQLiteBaseParser::LaStartsJoin() { return StartOf(SQLiteSymSets[ssJoinClauseContinuation]) || LaIsJoinWord(); }

std::unique_ptr<TJoinSource> TSQLiteBaseParser::JoinClause() {
  // Parenthesized joins recurse between this rule and TableOrSubquery without passing through
  // Expr, so the depth is guarded here.
  TNestingGuard Guard(*this);
  auto Source = std::make_unique<TJoinSource>();
  if (Guard.TooDeep())
    return Source;
  Source->SetSingleSource(TableOrSubquery());
  // Joins form a flat list in source order; each entry holds the operator, the source to its right
  // and the constraint.
  while (LaStartsJoin() && !Stopped()) {
    const TCocoToken OperatorToken = La();
    const QString Operator = JoinOp();
    std::unique_ptr<TSingleSource> Joined = TableOrSubquery();
    std::unique_ptr<TJoinConstraint> Constraint;
    // Optional for every operator; an entry without ON or USING gets a null constraint.
    if (LaIs(syOn) || LaIs(syUsing))
      Constraint = JoinConstraint();
    Store(OperatorToken, [&] {
      Source->Joins().Add(std::make_unique<TJoinItem>(Operator, std::move(Joined), std::move(Constraint)));
    });
  }
  return Source;
}

// Returns the operator as the words of the source with single blanks, for example "LEFT OUTER
// JOIN", or "," alone.
QString TSQLiteBaseParser::JoinOp() {
  if (Accept(syComma))
    return QStringLiteral(",");
  // Up to three join words in any order, then JOIN; SQLite refuses the combinations that name no join.
  QStringList Words;
  // "LEFT OUTER" gives 2 | 4 = 6 and is known. "INNER OUTER" gives 16 | 4 = 20, which holds both
  // excluded bits, and "OUTER" alone gives 4, an outer join without a side; both are refused.
  // RIGHT gives 8 | 4 = 12 and passes.
  unsigned Flags = 0;
  const TCocoToken Start = La();
  // The limit of three leaves a fourth word unread, which is then reported as a missing JOIN.
  while (Words.size() < 3 && (JoinWordKeywords.Contains(LaKind()) || LaIsJoinWord())) {
    switch (LaKind()) {
    case syNatural:
      Flags |= jfNatural;
      break;
    case syLeft:
      Flags |= jfLeft | jfOuter;
      break;
    case syOuter:
      Flags |= jfOuter;
      break;
    case syInner:
      Flags |= jfInner;
      break;
    case syCross:
      Flags |= jfInner | jfCross;
      break;
    default: // RIGHT or FULL
      // LaIsJoinWord admits two words only, so what is not RIGHT is FULL, which means both sides.
      Flags |= LaNameIs(QLatin1String("RIGHT")) ? (jfRight | jfOuter) : (jfLeft | jfRight | jfOuter);
      break;
    }
    Words.append(Take());
  }
  const bool Known = (Flags & (jfInner | jfOuter)) != (jfInner | jfOuter) &&
                     (Flags & (jfOuter | jfLeft | jfRight)) != jfOuter;
  // Reported at the first join word, although the decision needed all of them.
  if (!Known)
    SemErr(Start.Kind == syNatural ? erInvalidJoinOpAfterNatural : erInvalidJoinOp, Start, QString());
  if (LaIs(syJoin)) {
    Words.append(Take());
  } else {
    if (Words.isEmpty())
      SynErr(erInvalidJoinOp);
    else if (Words.size() == 1 && Start.Kind == syNatural)
      SynErr(erInvalidJoinOpAfterNatural);
    else
      SynErr(syJoin);
    // Completes the text after the error, so the entry still holds an operator that ends with
    // JOIN.
    Words.append(QStringLiteral("JOIN"));
  }
  return Words.join(Blank());
}

std::unique_ptr<TJoinConstraint> TSQLiteBaseParser::JoinConstraint() {
  // JoinClause calls this for ON or USING; the last branch covers a call with another token and
  // returns an empty constraint.
  auto Constraint = std::make_unique<TJoinConstraint>();
  const TCocoToken KindToken = La();
  if (LaIs(syOn)) {
    const QString Kind = Take();
    Store(KindToken, [&] { Constraint->SetKind(Kind); });
    Constraint->SetExpr(Expr());
  } else if (LaIs(syUsing)) {
    const QString Kind = Take();
    Store(KindToken, [&] { Constraint->SetKind(Kind); });
    NameList(Constraint->Columns());
  } else {
    SynErr(erInvalidJoinConstraint);
  }
  return Constraint;
}

std::unique_ptr<TSingleSource> TSQLiteBaseParser::TableOrSubquery() {
  // A parenthesis may hold a query or a whole join, and both share one source type with an alias.
  if (Accept(syOpenParen)) {
    auto Source = std::make_unique<TSingleSourceSelect>();
    // A second "(" does not tell what lies inside, so it is read as a join: "((SELECT 1))" becomes
    // a join source whose single source is the sub-query.
    if (LaIs(syOpenParen))
      Source->SetJoinSource(JoinClause());
    else if (QueryStarts.Contains(LaKind()))
      Source->SetSelectStmt(SelectOrWith());
    else if (LaIsIdent() && !JoinStartKeywords.Contains(LaKind()) && !LaIsJoinWord())
      Source->SetJoinSource(JoinClause());
    else
      SynErr(syIdent);
    Expect(syCloseParen);
    if (Accept(syAs)) {
      Source->SetUseAs(true);
      Source->SetSelectAlias(Ident());
    } else if (LaIsAlias()) {
      Source->SetSelectAlias(Take());
    }
    return Source;
  }
  if (!LaIsIdent()) {
    SynErr(syIdent);
    // The one case in which null is returned, after an error: no name means no object to build.
    return nullptr;
  }
  // Function calls are recognized before anything is consumed: "f(" needs one token of lookahead,
  // "main.f(" three.
  const bool Function = Peek(1).Kind == syOpenParen;
  const bool QualifiedFunction =
      !Function && Peek(1).Kind == syDot && IsIdentToken(Peek(2)) && Peek(3).Kind == syOpenParen;
  if (Function || QualifiedFunction) {
    auto Source = std::make_unique<TSingleSourceFunction>();
    if (QualifiedFunction) {
      // The schema and the dot are taken here; Expr then sees a plain call "f(...)".
      Source->SetDatabaseName(Take());
      Get();
    }
    Source->SetExpr(Expr());
    if (Accept(syAs)) {
      Source->SetUseAs(true);
      Source->SetFunctionAlias(Ident());
    } else if (LaIsAlias()) {
      Source->SetFunctionAlias(Take());
    }
    return Source;
  }
  auto Source = std::make_unique<TSingleSourceTable>();
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  Source->SetDatabaseName(Database);
  Source->SetTableName(Name);
  if (Accept(syAs)) {
    Source->SetUseAs(true);
    Source->SetTableAlias(Ident());
  } else if (LaIsAlias()) {
    Source->SetTableAlias(Take());
  }
  // Comes after the alias, as in "t AS x INDEXED BY i". NOT is no alias either, so "t NOT INDEXED"
  // reaches the second branch.
  if (Accept(syIndexed)) {
    Expect(syBy);
    Source->SetIndexedBy(Ident());
  } else if (Accept(syNot)) {
    Expect(syIndexed);
    Source->SetNotIndexed(true);
  }
  return Source;
}

std::unique_ptr<TOrderingTerm> TSQLiteBaseParser::OrderingTerm() {
  auto Term = std::make_unique<TOrderingTerm>();
  // A COLLATE that ends the expression belongs to the term. The operand takes it while the expression is
  // read (so that "a COLLATE x + 1" and "(a COLLATE x)" parse as in SQLite); it is moved to the term after.
  std::unique_ptr<TExpr> Expression = Expr();
  // "ORDER BY a COLLATE nocase DESC" thus gives the expression a, the collation nocase and the
  // direction DESC. The move must happen before the expression is handed over.
  Term->SetCollate(TakeTrailingCollation(*Expression));
  Term->SetExpr(std::move(Expression));
  if (LaIs(syAsc) || LaIs(syDesc)) {
    const TCocoToken DirToken = La();
    const QString Dir = Take();
    Store(DirToken, [&] { Term->SetOrderDir(Dir); });
  }
  // NULLS, FIRST and LAST have no terminals and are recognized by text. Both words are tested
  // before either is taken, because NULLS alone may be an ordinary name.
  if (LaIs(syIdent) && LaNameIs(QLatin1String("NULLS")) &&
      (TokenNameIs(Peek(1), QLatin1String("FIRST")) || TokenNameIs(Peek(1), QLatin1String("LAST")))) {
    const TCocoToken NullsToken = La();
    const QString Nulls = Take();
    const QString Position = Take();
    Store(NullsToken, [&] { Term->SetNulls(Nulls + Blank() + Position); });
  }
  return Term;
}

// A template so that SELECT, UPDATE and DELETE can share it; the statement type must offer
// OrderingTerms().
template <class TStatement> void TSQLiteBaseParser::OrderByClause(TStatement &Statement) {
  if (!Accept(syOrder))
    return;
  Expect(syBy);
  do
    Statement.OrderingTerms().Add(OrderingTerm());
  while (Accept(syComma));
}

// Keyword and expression are stored separately, the keyword as written in the source.
template <class TStatement> void TSQLiteBaseParser::LimitClause(TStatement &Statement) {
  if (!LaIs(syLimit))
    return;
  const TCocoToken LimitToken = La();
  const QString Limit = Take();
  Store(LimitToken, [&] { Statement.SetLimit(Limit); });
  Statement.SetLimitExpr(Expr());
  // The separator is kept too. For "LIMIT 10, 5" the limit expression is 10, the offset text ","
  // and the offset expression 5. SQLite takes the first number of the comma form as the offset, so
  // readers of the tree must look at the offset text before they use the two values.
  if (LaIs(syOffset) || LaIs(syComma)) {
    const TCocoToken OffsetToken = La();
    const QString Offset = Take();
    Store(OffsetToken, [&] { Statement.SetOffset(Offset); });
    Statement.SetOffsetExpr(Expr());
  }
}

// ---------------------------------------------------------------------------------------------------------
// Data-changing statements.
// ---------------------------------------------------------------------------------------------------------

QString TSQLiteBaseParser::ConflictResolution(const QString &Kind, int ErrorCode) {
  // Kind arrives with its "OR", as "INSERT OR", and the result is for instance "INSERT OR
  // REPLACE". On an error Kind comes back unchanged. ErrorCode lets INSERT and UPDATE report their
  // own errors.
  if (ConflictResolutions.Contains(LaKind()))
    return Kind + Blank() + Take();
  SynErr(ErrorCode);
  return Kind;
}

// The kind is stored as one text, "INSERT", "REPLACE" or "INSERT OR ...", and not as flags.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::InsertStmt() {
  auto Insert = std::make_unique<TInsertStmt>();
  const TCocoToken KindToken = La();
  QString Kind;
  if (LaIs(syReplace)) {
    Kind = Take();
  } else if (LaIs(syInsert)) {
    Kind = Take();
    if (LaIs(syOr))
      Kind = ConflictResolution(Kind + Blank() + Take(), erInvalidInsertStmtOr);
  } else {
    SynErr(erInvalidInsertStmt);
  }
  Store(KindToken, [&] { Insert->SetInsertKind(Kind); });
  Expect(syInto);
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  Insert->SetDatabaseName(Database);
  Insert->SetTableName(Name);
  if (Accept(syAs))
    Insert->SetAlias(Ident());
  // DEFAULT VALUES excludes both a column list and a source of rows.
  if (Accept(syDefault)) {
    Expect(syValues);
    Insert->SetDefaultValues(true);
  } else {
    if (LaIs(syOpenParen))
      NameList(Insert->Columns());
    // VALUES lists and SELECT take the same way, since SelectCore reads both.
    Insert->SetSelectStmt(SelectOrWith());
  }
  // Several ON CONFLICT clauses may follow each other and keep their order.
  while (LaIs(syOn) && !Stopped())
    Insert->UpsertClauses().Add(UpsertClause());
  if (LaIs(syReturning))
    Insert->SetReturningClause(ReturningClause());
  return Insert;
}

std::unique_ptr<TUpsertClause> TSQLiteBaseParser::UpsertClause() {
  auto Upsert = std::make_unique<TUpsertClause>();
  Expect(syOn);
  Expect(syConflict);
  // The conflict target is optional; without it the indexed columns are not set. The WHERE inside
  // this branch belongs to the target, the later one to the update.
  if (Accept(syOpenParen)) {
    auto Columns = std::make_unique<TSQLNodeList<TIndexColumn>>();
    do {
      // IndexedColumn returns null when the tree refuses the column; such an entry is left out.
      if (std::unique_ptr<TIndexColumn> Column = IndexedColumn())
        Columns->Add(std::move(Column));
    } while (Accept(syComma));
    Expect(syCloseParen);
    Upsert->SetIndexedColumns(std::move(Columns));
    if (Accept(syWhere))
      Upsert->SetConflictWhereExpr(Expr());
  }
  Expect(syDo);
  if (Accept(syNothing)) {
    Upsert->SetNothing(true);
  } else if (Accept(syUpdate)) {
    Upsert->SetNothing(false);
    Expect(sySet);
    auto Items = std::make_unique<TSQLNodeList<TUpdateItem>>();
    do
      Items->Add(UpdateItem());
    while (Accept(syComma));
    Upsert->SetUpdateList(std::move(Items));
    if (Accept(syWhere))
      Upsert->SetUpdateWhereExpr(Expr());
  } else {
    SynErr(erInvalidUpsertClause);
  }
  return Upsert;
}

// Reads one entry of an index, key or conflict target: either a bare column name or an expression,
// then collation and direction. Exactly one of ColumnName and Expression is filled.
std::unique_ptr<TIndexColumn> TSQLiteBaseParser::IndexedColumn() {
  const TCocoToken Start = La();
  std::unique_ptr<TExpr> Expression;
  QString ColumnName;
  QString Collation;
  QString OrderDir;
  // RAISE, CAST and the CURRENT_... values start an expression there, as in SQLite.
  const bool Name = IsColumnNameToken(La()) && !LaIs(syRaise) && !LaIs(syCast) && !CurrentTimeKeywords.Contains(LaKind());
  const int Next = Name ? Peek(1).Kind : syEOF;
  // The token behind the name decides. "x DESC" and "x COLLATE nocase" are column names, while
  // "lower(x)" and "a || b" go on with other tokens and are read as expressions.
  if (Name && (Next == syCollate || Next == syAsc || Next == syDesc || Next == syCloseParen || Next == syComma))
    ColumnName = Take();
  else
    Expression = Expr();
  // Applies to bare names. In an expression the COLLATE has already been taken by an operand
  // inside Expr, so it stays part of the expression.
  if (Accept(syCollate))
    Collation = Ident();
  if (LaIs(syAsc) || LaIs(syDesc))
    OrderDir = Take();
  std::unique_ptr<TIndexColumn> Column;
  // The constructor itself may refuse the combination; Column then stays null, which the callers
  // test for.
  Store(Start,
        [&] { Column = std::make_unique<TIndexColumn>(std::move(Expression), ColumnName, Collation, OrderDir); });
  return Column;
}

std::unique_ptr<TUpdateItem> TSQLiteBaseParser::UpdateItem() {
  auto Item = std::make_unique<TUpdateItem>();
  // In "(a, b) = (1, 2)" there are two columns but one value: the right side is read as a single
  // row expression. The flag records the parentheses, which matter even with one column.
  if (LaIs(syOpenParen)) {
    Item->SetUseColumnList(true);
    NameList(Item->Columns());
  } else {
    Item->Columns().append(ColumnName());
  }
  Expect(syEqual);
  Item->Values().Add(Expr());
  return Item;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::UpdateStmt() {
  auto Update = std::make_unique<TUpdateStmt>();
  const TCocoToken KindToken = La();
  // A default, so that the kind is a proper text even when the keyword is missing.
  QString Kind = QStringLiteral("UPDATE");
  if (LaIs(syUpdate))
    Kind = Take();
  else
    Expect(syUpdate);
  if (LaIs(syOr))
    Kind = ConflictResolution(Kind + Blank() + Take(), erInvalidUpdateStmt);
  Store(KindToken, [&] { Update->SetUpdateKind(Kind); });
  Update->SetQualifiedTableName(QualifiedTableName());
  Expect(sySet);
  do
    Update->UpdateList().Add(UpdateItem());
  while (Accept(syComma));
  if (Accept(syFrom))
    Update->SetJoinSource(JoinClause());
  if (Accept(syWhere))
    Update->SetWhereExpression(Expr());
  // RETURNING is read before ORDER BY and LIMIT here and in DeleteStmt; the other order leaves
  // RETURNING unread.
  if (LaIs(syReturning))
    Update->SetReturningClause(ReturningClause());
  OrderByClause(*Update);
  LimitClause(*Update);
  return Update;
}

// Takes the table through the same rule as UPDATE, so alias and INDEXED BY behave alike in both.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::DeleteStmt() {
  auto Delete = std::make_unique<TDeleteStmt>();
  Expect(syDelete);
  Expect(syFrom);
  Delete->SetQualifiedTableName(QualifiedTableName());
  if (Accept(syWhere))
    Delete->SetWhereExpression(Expr());
  if (LaIs(syReturning))
    Delete->SetReturningClause(ReturningClause());
  OrderByClause(*Delete);
  LimitClause(*Delete);
  return Delete;
}

// The target of UPDATE and DELETE. Unlike a table in FROM it takes an alias only after AS.
std::unique_ptr<TQualifiedTableName> TSQLiteBaseParser::QualifiedTableName() {
  auto Table = std::make_unique<TQualifiedTableName>();
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  Table->SetDatabaseName(Database);
  Table->SetTableName(Name);
  if (Accept(syAs))
    Table->SetAlias(Ident());
  if (Accept(syIndexed)) {
    Expect(syBy);
    Table->SetIndexedBy(Ident());
  } else if (Accept(syNot)) {
    Expect(syIndexed);
    Table->SetNotIndexed(true);
  }
  return Table;
}

// Shared by INSERT, UPDATE and DELETE; each tests for the keyword first, so Expect succeeds there.
std::unique_ptr<TReturningClause> TSQLiteBaseParser::ReturningClause() {
  auto Clause = std::make_unique<TReturningClause>();
  Expect(syReturning);
  do
    Clause->ReturningTerms().Add(ReturningTerm());
  while (Accept(syComma));
  return Clause;
}

// Follows ResultColumn, but has a bare "*" as its only star form; "t.*" is not looked for.
std::unique_ptr<TReturningTerm> TSQLiteBaseParser::ReturningTerm() {
  auto Term = std::make_unique<TReturningTerm>();
  if (Accept(syStar)) {
    Term->SetAll(true);
    return Term;
  }
  const qsizetype Start = La().Pos;
  Term->SetExpr(Expr());
  Term->SetSourceText(SourceFrom(Start));
  if (Accept(syAs)) {
    Term->SetUseAs(true);
    Term->SetColumnAlias(ColumnName());
  } else if (LaIsAlias()) {
    Term->SetColumnAlias(Take());
  }
  return Term;
}

// ---------------------------------------------------------------------------------------------------------
// Schema statements.
// ---------------------------------------------------------------------------------------------------------

bool TSQLiteBaseParser::IfNotExists() {
  // IF decides the result: once it is read the result is true, and missing words behind it are
  // reported as errors.
  if (!Accept(syIf))
    return false;
  Expect(syNot);
  Expect(syExists);
  return true;
}

// As IfNotExists, for the DROP statements.
bool TSQLiteBaseParser::IfExists() {
  if (!Accept(syIf))
    return false;
  Expect(syExists);
  return true;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::CreateStmt() {
  Expect(syCreate);
  // Indexes and virtual tables are sent off before TEMP is looked for, so "CREATE TEMP INDEX" ends
  // in the default branch below.
  if (LaIs(syUnique) || LaIs(syIndex))
    return CreateIndexStmt();
  if (LaIs(syVirtual))
    return CreateVirtualTableStmt();
  if (!LaIs(syTable) && !LaIs(syTemp) && !LaIs(syTemporary) && !LaIs(syTrigger) && !LaIs(syView)) {
    SynErr(erInvalidCreateStmt);
    return nullptr;
  }
  const bool Temp = Accept(syTemp);
  // At most one of the two flags is true. They are kept apart so that the tree remembers which
  // word was written.
  const bool Temporary = !Temp && Accept(syTemporary);
  switch (LaKind()) {
  case syTable:
    return CreateTableStmt(Temp, Temporary);
  case syTrigger:
    return CreateTriggerStmt(Temp, Temporary);
  case syView:
    return CreateViewStmt(Temp, Temporary);
  default:
    SynErr(erInvalidCreateStmtAfterTemp);
    return nullptr;
  }
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::CreateTableStmt(bool Temp, bool Temporary) {
  auto Table = std::make_unique<TCreateTableStmt>();
  Table->SetTemp(Temp);
  Table->SetTemporary(Temporary);
  Expect(syTable);
  Table->SetIfNotExists(IfNotExists());
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  Table->SetDatabaseName(Database);
  Table->SetTableName(Name);
  if (LaIs(syOpenParen)) {
    // State of an earlier table must not reach this one: a leftover name would be given to the
    // first CHECK, and the pointer would lead into another statement.
    FPendingConstraintName.clear();
    FLastForeignKey = nullptr;
    TableBody(*Table);
    // The pointer does not own the clause and is meaningful only while this table's body is read.
    FLastForeignKey = nullptr;
    TableOptions(*Table);
  } else if (Accept(syAs)) {
    // The form without a column list; it takes no table options here.
    Table->SetAsSelectStmt(SelectOrWith());
  } else {
    SynErr(erInvalidCreateTableStmt);
  }
  return Table;
}

// The first entry must be a column. Columns and constraints go to separate lists of the table.
void TSQLiteBaseParser::TableBody(TCreateTableStmt &Table) {
  static constexpr TSymbolSet TableConstraintStarts{syConstraint, syPrimary, syUnique, syCheck, syForeign};
  Expect(syOpenParen);
  Table.ColumnDefs().Add(ColumnDef());
  // Example: in "(a CONSTRAINT c, CHECK (a > 0), CHECK (a < 9))" the first comma keeps the pending
  // name, so the first check is called c. The second comma follows a constraint and clears the
  // name, so the second check has none.
  bool AfterConstraint = false;
  while (Accept(syComma) && !Stopped()) {
    if (!TableConstraintStarts.Contains(LaKind())) {
      Table.ColumnDefs().Add(ColumnDef());
      continue;
    }
    // A comma between two table constraints ends the reach of a CONSTRAINT name; the comma after the last
    // column does not.
    if (AfterConstraint)
      FPendingConstraintName.clear();
    AfterConstraint = true;
    // Table constraints may follow each other without commas.
    while (TableConstraintStarts.Contains(LaKind()) && !Stopped())
      TableConstraint(Table);
  }
  Expect(syCloseParen);
}

void TSQLiteBaseParser::TableOptions(TCreateTableStmt &Table) {
  // WITHOUT ROWID and STRICT, separated by commas, in any order.
  for (;;) {
    if (Accept(syWithout)) {
      // ROWID is the only word SQLite takes here, unquoted.
      if (LaIs(syIdent) && LaNameIs(QLatin1String("ROWID")))
        Get();
      else
        SynErr(erInvalidCreateTableStmt);
      Table.SetWithoutRowid(true);
    } else if (LaIs(syIdent) && LaNameIs(QLatin1String("STRICT"))) {
      Get();
      Table.SetStrict(true);
    } else {
      return;
    }
    if (!Accept(syComma))
      return;
  }
}

// Ends the words of a type. TRUE, FALSE and GENERATED would pass as names and have to be listed:
// in "a int GENERATED ALWAYS AS (1)" the type must stop after int.
bool TSQLiteBaseParser::LaStartsTypeName() const {
  static constexpr TSymbolSet NotTypeWords{syConstraint, syReferences, syUnique,  syNot,     syNull,
                                           syPrimary,    syCheck,      syDefault, syCollate, syTrue,
                                           syFalse,      syGenerated,  syAs};
  // A reserved keyword (DEFERRABLE, FOREIGN, ...) ends the type as well, as in SQLite.
  return IsColumnNameToken(La()) && !NotTypeWords.Contains(LaKind());
}

std::unique_ptr<TColumnDef> TSQLiteBaseParser::ColumnDef() {
  auto Column = std::make_unique<TColumnDef>();
  // A new column ends the reach of the CONSTRAINT name before it.
  FPendingConstraintName.clear();
  Column->SetColumnName(ColumnName());
  // The type is optional. Its text as written is kept beside the parsed words and sizes.
  if (LaStartsTypeName()) {
    const qsizetype TypeStart = La().Pos;
    TypeName(Column->TypeName());
    Column->TypeName().SetSourceText(SourceFrom(TypeStart));
  }
  // Constraints follow each other without separators, in any order.
  while (LaStartsColumnConstraint() && !Stopped())
    ColumnConstraint(*Column);
  return Column;
}

// DEFERRABLE is no constraint of its own but is let in here, because it may stand apart from its
// REFERENCES, behind another constraint.
bool TSQLiteBaseParser::LaStartsColumnConstraint() {
  return StartOf(SQLiteSymSets[ssColumnConstraintStart]) || LaIs(syDeferrable) ||
         (LaIs(syNot) && Peek(1).Kind == syDeferrable);
}

// Tested after "CONSTRAINT name" by the column and the table rule; in that position the name has
// nothing to name.
bool TSQLiteBaseParser::LaEndsDefinition() const { return DefinitionEnds.Contains(LaKind()); }

// The caller has tested the first word with LaStartsTypeName, so it is taken without a check.
// "DOUBLE PRECISION" gives two names.
void TSQLiteBaseParser::TypeName(TTypeName &Type) {
  do
    Type.Names().append(Take());
  while (LaStartsTypeName());
  if (!Accept(syOpenParen))
    return;
  const TCocoToken SizeToken = La();
  const QString Size = SignedNumber();
  // One number serves as size and as precision: "DECIMAL(10, 2)" gives size 10, precision 10 and
  // scale 2.
  Store(SizeToken, [&] {
    Type.SetSize(Size);
    Type.SetPrecision(Size);
  });
  if (Accept(syComma)) {
    const TCocoToken ScaleToken = La();
    const QString Scale = SignedNumber();
    Store(ScaleToken, [&] { Type.SetScale(Scale); });
  }
  Expect(syCloseParen);
}

// Returns just the last word, such as "REPLACE"; the words ON CONFLICT are implied.
QString TSQLiteBaseParser::ConflictClause() {
  Expect(syOn);
  Expect(syConflict);
  if (ConflictResolutions.Contains(LaKind()))
    return Take();
  SynErr(erInvalidConflictClause);
  return QString();
}

// Name is the constraint's own name and is empty without CONSTRAINT. FPendingConstraintName is the
// latest one seen: in "a CONSTRAINT c NOT NULL CHECK (a > 0)" both the NOT NULL and the check are
// called c.
void TSQLiteBaseParser::ColumnConstraint(TColumnDef &Column) {
  QString Name;
  if (Accept(syConstraint)) {
    Name = Ident();
    FPendingConstraintName = Name;
    // A name followed by another CONSTRAINT, or by the end of the column, names no constraint of its own.
    if (LaEndsDefinition()) {
      if (!Name.isEmpty())
        Column.UnusedConstraintNames().append(Name);
      return;
    }
  }
  if (LaIs(syDeferrable) || (LaIs(syNot) && Peek(1).Kind == syDeferrable)) {
    ColumnDeferrable(Column);
    return;
  }
  // Values refused by the tree are reported at the first word of the constraint.
  const TCocoToken Start = La();
  switch (LaKind()) {
  case syPrimary: {
    Get();
    Expect(syKey);
    Column.SetPrimaryKey(true);
    Column.SetPrimaryKeyConstraintName(Name);
    if (LaIs(syAsc) || LaIs(syDesc)) {
      const QString Dir = Take();
      Store(Start, [&] { Column.SetPrimaryKeyOrderDir(Dir); });
    }
    if (LaIs(syOn)) {
      const QString Clause = ConflictClause();
      Store(Start, [&] { Column.SetPrimaryKeyConflictClause(Clause); });
    }
    if (Accept(syAutoincrement))
      Column.SetPrimaryKeyAutoincrement(true);
    return;
  }
  case syNot:
  case syNull: {
    if (Accept(syNot)) {
      Column.SetNotNull(true);
      Column.SetNotNullConstraintName(Name);
    }
    Expect(syNull);
    // After NOT NULL the flag is false, after a lone NULL true. An earlier NOT NULL of the same
    // column wins over a later NULL, since the stored flag is asked and not the token.
    Column.SetNull(!Column.NotNull());
    if (LaIs(syOn)) {
      const QString Clause = ConflictClause();
      Store(Start, [&] { Column.SetNotNullConflictClause(Clause); });
    }
    return;
  }
  case syUnique: {
    Get();
    Column.SetUnique(true);
    Column.SetUniqueConstraintName(Name);
    if (LaIs(syOn)) {
      const QString Clause = ConflictClause();
      Store(Start, [&] { Column.SetUniqueConflictClause(Clause); });
    }
    return;
  }
  case syCheck: {
    Get();
    // SQLite names the check after the latest CONSTRAINT name of the column, its own or an earlier one.
    auto Check = std::make_unique<TCheckConstraint>(FPendingConstraintName);
    Expect(syOpenParen);
    // Taken after "(", so the kept text is the condition without its parentheses.
    const qsizetype ExprStart = La().Pos;
    Check->SetExpr(Expr());
    Check->SetSourceText(SourceFrom(ExprStart));
    Expect(syCloseParen);
    Column.CheckConstraints().Add(std::move(Check));
    return;
  }
  case syDefault:
    Get();
    ColumnDefault(Column, Name);
    return;
  case syCollate:
    Get();
    Column.SetCollateConstraintName(Name);
    Column.SetCollateValue(Ident());
    return;
  case syGenerated:
  case syAs: {
    // GENERATED ALWAYS is optional: "AS (a + 1)" alone has the same effect.
    if (Accept(syGenerated))
      Expect(syAlways);
    Expect(syAs);
    Column.SetGeneratedConstraintName(Name);
    Expect(syOpenParen);
    const TCocoToken ExprToken = La();
    // The expression is kept as text written by the tree, not as a subtree.
    const QString Generated = Expr()->Text();
    Store(ExprToken, [&] { Column.SetGeneratedExpr(Generated); });
    Expect(syCloseParen);
    if (LaIs(syStored) || LaIs(syVirtual)) {
      const QString Storage = Take();
      Store(Start, [&] { Column.SetGeneratedStorage(Storage); });
    }
    return;
  }
  case syReferences: {
    auto ForeignKey = std::make_unique<TForeignKeyColumnConstraint>(Name);
    ForeignKey->SetForeignKeyClause(ForeignKeyClause());
    // Taken before ForeignKey is moved away. It stays valid afterwards, because moving the owner
    // does not move the object. A later DEFERRABLE finds its clause through it.
    FLastForeignKey = ForeignKey->ForeignKeyClause();
    Column.ForeignKeys().Add(std::move(ForeignKey));
    return;
  }
  default:
    SynErr(erInvalidColumnConstraint);
    return;
  }
}

// The value is held as text, except for TRUE and FALSE, which become a bool.
void TSQLiteBaseParser::ColumnDefault(TColumnDef &Column, const QString &ConstraintName) {
  Column.SetDefaultConstraintName(ConstraintName);
  const TCocoToken ValueToken = La();
  const qsizetype Start = ValueToken.Pos;
  QVariant Value;
  switch (LaKind()) {
  case syPlus:
  case syMinus: {
    // A sign before a literal other than a number: "-'abc'", "+NULL", "-CURRENT_TIME", kept next to it.
    Value = SignedDefault();
    break;
  }
  case syIntegerLiteral:
  case syFloatingPointLiteral:
    Value = SignedNumber();
    break;
  case syStringLiteral:
  case syBlobLiteral:
  case syNull:
  case syCurrentTime:
  case syCurrentDate:
  case syCurrentTimestamp: {
    TExpr Literal;
    LiteralValue(Literal);
    Value = Literal.Text();
    break;
  }
  case syOpenParen: {
    Get();
    // A parenthesized signed number or literal keeps its sign next to it, as the tree writes a signed default.
    const bool Signed = LaIs(syPlus) || LaIs(syMinus);
    const int ValueAt = Signed ? 1 : 0;
    const int Kind = Signed ? Peek(1).Kind : LaKind();
    const bool Number = Kind == syIntegerLiteral || Kind == syFloatingPointLiteral;
    // Looks for a single value directly before ")". For "(-5)" the sign is next, 5 is Peek(1) and
    // ")" is Peek(2), so ValueAt is 1; for "(5)" it is 0. "(1 + 2)" fails the test and is read as
    // an expression. "(- 5)" is stored as "(-5)".
    if ((Number || (Signed && SignedDefaultLiterals.Contains(Kind))) && Peek(ValueAt + 1).Kind == syCloseParen)
      Value = QLatin1Char('(') + SignedDefault() + QLatin1Char(')');
    else
      Value = QLatin1Char('(') + Expr()->Text() + QLatin1Char(')');
    Expect(syCloseParen);
    break;
  }
  case syTrue:
  case syFalse:
    // Compared without case, so "true" and "TRUE" both give true; the only other word possible
    // here gives false.
    Value = Take().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    break;
  default:
    // A bare name (a keyword that SQLite reads as a name included) is stored as written.
    if (!LaIsIdent()) {
      SynErr(erInvalidColumnConstraintDefault);
      // Leaves the column without a default value; only the constraint name has been set.
      return;
    }
    Value = Take();
    break;
  }
  Store(ValueToken, [&] { Column.SetDefaultValue(Value); });
  // When the tree refused the value, the column does not hold it, and the source text must not
  // stand beside a different default.
  if (Column.DefaultValue() == Value)
    Column.SetDefaultSourceText(SourceFrom(Start));
}

QString TSQLiteBaseParser::SignedDefault() {
  // A sign before a literal other than a number: "-'abc'", "+NULL", "-CURRENT_TIME", kept next to it.
  if (!(LaIs(syPlus) || LaIs(syMinus)) || !SignedDefaultLiterals.Contains(Peek(1).Kind))
    return SignedNumber();
  const QString Sign = Take();
  // A temporary expression, used for the way it writes the literal as text.
  TExpr Literal;
  LiteralValue(Literal);
  return Sign + Literal.Text();
}

// Reads one constraint; the comma handling is up to TableBody. Name and FPendingConstraintName
// have the same roles as in ColumnConstraint.
void TSQLiteBaseParser::TableConstraint(TCreateTableStmt &Table) {
  QString Name;
  if (Accept(syConstraint)) {
    Name = Ident();
    FPendingConstraintName = Name;
    // A name followed by another CONSTRAINT, a comma or the end of the list names no constraint of its own.
    if (LaEndsDefinition()) {
      if (!Name.isEmpty())
        Table.UnusedConstraintNames().append(Name);
      return;
    }
  }
  const TCocoToken Start = La();
  switch (LaKind()) {
  case syPrimary: {
    Get();
    Expect(syKey);
    // The kinds are kept in separate lists, so this sequence is what preserves the order in which
    // the constraints were written. A new kind of constraint needs its entry here as well.
    Table.ConstraintOrder().push_back(tckPrimaryKey);
    Table.SetPrimaryKeyConstraintName(Name);
    Expect(syOpenParen);
    IndexedColumnList(Table.PrimaryKeyColumns());
    if (Accept(syAutoincrement))
      Table.SetPrimaryKeyAutoincrement(true);
    Expect(syCloseParen);
    if (LaIs(syOn)) {
      const QString Clause = ConflictClause();
      Store(Start, [&] { Table.SetPrimaryKeyConflictClause(Clause); });
    }
    return;
  }
  case syUnique: {
    Get();
    Table.ConstraintOrder().push_back(tckUnique);
    auto Unique = std::make_unique<TUniqueTableConstraint>(Name);
    Expect(syOpenParen);
    IndexedColumnList(Unique->Columns());
    Expect(syCloseParen);
    if (LaIs(syOn)) {
      // Must be stored before the object is moved into the table's list, after which Unique is
      // null.
      const QString Clause = ConflictClause();
      Store(Start, [&] { Unique->SetConflictClause(Clause); });
    }
    Table.UniqueConstraints().Add(std::move(Unique));
    return;
  }
  case syCheck: {
    Get();
    // Named as a column check is: by the latest CONSTRAINT name within its reach.
    auto Check = std::make_unique<TCheckConstraint>(FPendingConstraintName);
    Expect(syOpenParen);
    const qsizetype ExprStart = La().Pos;
    Check->SetExpr(Expr());
    Check->SetSourceText(SourceFrom(ExprStart));
    Expect(syCloseParen);
    Table.ConstraintOrder().push_back(tckCheck);
    // SQLite reads and ignores a conflict clause after a table CHECK.
    if (LaIs(syOn)) {
      const QString Clause = ConflictClause();
      Store(Start, [&] { Check->SetConflictClause(Clause); });
    }
    Table.CheckConstraints().Add(std::move(Check));
    return;
  }
  case syForeign: {
    // The columns come first, then the clause that a column's REFERENCES also uses.
    Get();
    Expect(syKey);
    Table.ConstraintOrder().push_back(tckForeignKey);
    auto ForeignKey = std::make_unique<TForeignKeyTableConstraint>(Name);
    NameList(ForeignKey->Columns());
    ForeignKey->SetForeignKeyClause(ForeignKeyClause());
    FLastForeignKey = ForeignKey->ForeignKeyClause();
    Table.ForeignKeys().Add(std::move(ForeignKey));
    return;
  }
  default:
    SynErr(erInvalidTableConstraint);
    return;
  }
}

// At least one column is required; the parentheses belong to the callers.
void TSQLiteBaseParser::IndexedColumnList(TSQLNodeList<TIndexColumn> &Columns) {
  do {
    if (std::unique_ptr<TIndexColumn> Column = IndexedColumn())
      Columns.Add(std::move(Column));
  } while (Accept(syComma) && !Stopped());
}

std::unique_ptr<TForeignKeyClause> TSQLiteBaseParser::ForeignKeyClause() {
  auto Clause = std::make_unique<TForeignKeyClause>();
  Expect(syReferences);
  Clause->SetParentTable(Ident());
  if (LaIs(syOpenParen))
    NameList(Clause->ParentColumns());
  // ON DELETE, ON UPDATE and MATCH may come in any order and number; the clause is given each rule
  // in turn.
  while ((LaIs(syOn) || LaIs(syMatch)) && !Stopped()) {
    const TCocoToken RuleToken = La();
    const TForeignKeyRule Rule = ForeignKeyRule();
    Store(RuleToken, [&] { Clause->ProcessRule(Rule); });
  }
  // Both texts are empty unless a DEFERRABLE part follows.
  Store(La(), [&] {
    Clause->SetDeferrable(QString());
    Clause->SetInitially(QString());
  });
  // NOT alone is not enough to go on: in "REFERENCES p NOT NULL" it starts the column's next
  // constraint and must stay unread.
  if (LaIs(syDeferrable) || (LaIs(syNot) && Peek(1).Kind == syDeferrable))
    DeferrableClause(*Clause);
  return Clause;
}

TForeignKeyRule TSQLiteBaseParser::ForeignKeyRule() {
  // Holds either a MATCH name or an event with its action. After an error the parts read so far
  // are returned.
  TForeignKeyRule Rule;
  if (Accept(syMatch)) {
    Rule.MatchIdentifier = Ident();
    return Rule;
  }
  if (!Accept(syOn)) {
    SynErr(erInvalidForeignKeyRuleKind);
    return Rule;
  }
  if (Accept(syDelete))
    Rule.When = fkwOnDelete;
  else if (Accept(syUpdate))
    Rule.When = fkwOnUpdate;
  else
    SynErr(erInvalidForeignKeyRuleOnEvent);
  switch (LaKind()) {
  case sySet:
    Get();
    // The action is stored as a fixed upper-case text, whatever the case of the source, so it can
    // be compared directly.
    if (Accept(syNull)) {
      Rule.Action = QStringLiteral("SET NULL");
    } else if (Accept(syDefault)) {
      Rule.Action = QStringLiteral("SET DEFAULT");
    } else {
      SynErr(erInvalidForeignKeyRuleSetValue);
    }
    break;
  case syCascade:
    Get();
    Rule.Action = QStringLiteral("CASCADE");
    break;
  case syRestrict:
    Get();
    Rule.Action = QStringLiteral("RESTRICT");
    break;
  case syNo:
    Get();
    Expect(syAction);
    Rule.Action = QStringLiteral("NO ACTION");
    break;
  default:
    SynErr(erInvalidForeignKeyRuleAction);
    break;
  }
  return Rule;
}

void TSQLiteBaseParser::DeferrableClause(TForeignKeyClause &Clause) {
  const TCocoToken Start = La();
  QString Deferrable;
  QString Initially;
  // Both parts are read before either is stored, so the clause is set in one step.
  ReadDeferrable(Deferrable, Initially);
  Store(Start, [&] {
    Clause.SetDeferrable(Deferrable);
    Clause.SetInitially(Initially);
  });
}

void TSQLiteBaseParser::ColumnDeferrable(TColumnDef &Column) {
  // The clause goes to the latest foreign key of the table, even one of an earlier column: in "a
  // REFERENCES p, b int DEFERRABLE" it is the one of a. Only without any foreign key is it kept on
  // the column itself.
  if (FLastForeignKey != nullptr) {
    DeferrableClause(*FLastForeignKey);
    return;
  }
  const TCocoToken Start = La();
  QString Deferrable;
  QString Initially;
  ReadDeferrable(Deferrable, Initially);
  Store(Start, [&] {
    Column.SetDeferrable(Deferrable);
    Column.SetInitially(Initially);
  });
}

// INITIALLY is optional, and Initially is left unchanged without it. The texts have fixed
// upper-case forms.
void TSQLiteBaseParser::ReadDeferrable(QString &Deferrable, QString &Initially) {
  if (Accept(syNot)) {
    Expect(syDeferrable);
    Deferrable = QStringLiteral("NOT DEFERRABLE");
  } else if (Accept(syDeferrable)) {
    Deferrable = QStringLiteral("DEFERRABLE");
  } else {
    SynErr(erInvalidDeferrableForm);
  }
  if (Accept(syInitially)) {
    if (Accept(syDeferred))
      Initially = QStringLiteral("DEFERRED");
    else if (Accept(syImmediate))
      Initially = QStringLiteral("IMMEDIATE");
    else
      SynErr(erInvalidDeferrableInitially);
  }
}

// CREATE has been consumed by CreateStmt, which applies to the table, view, trigger and virtual
// table rules too.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::CreateIndexStmt() {
  auto Index = std::make_unique<TCreateIndexStmt>();
  if (Accept(syUnique))
    Index->SetUnique(true);
  Expect(syIndex);
  Index->SetIfNotExists(IfNotExists());
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  Index->SetDatabaseName(Database);
  Index->SetIndexName(Name);
  Expect(syOn);
  // A single name: the schema can be given with the index name only.
  Index->SetTableName(Ident());
  Expect(syOpenParen);
  IndexedColumnList(Index->Columns());
  Expect(syCloseParen);
  if (Accept(syWhere))
    Index->SetWhere(Expr());
  return Index;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::CreateViewStmt(bool Temp, bool Temporary) {
  auto View = std::make_unique<TCreateViewStmt>();
  View->SetTemp(Temp);
  View->SetTemporary(Temporary);
  Expect(syView);
  View->SetIfNotExists(IfNotExists());
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  View->SetDatabaseName(Database);
  View->SetViewName(Name);
  if (LaIs(syOpenParen)) {
    // Collected first because the view takes its columns as a whole list.
    QStringList Columns;
    NameList(Columns);
    View->SetColumns(Columns);
  }
  Expect(syAs);
  View->SetSelectStmt(SelectOrWith());
  return View;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::CreateTriggerStmt(bool Temp, bool Temporary) {
  auto Trigger = std::make_unique<TCreateTriggerStmt>();
  Trigger->SetTemp(Temp);
  Trigger->SetTemporary(Temporary);
  Expect(syTrigger);
  Trigger->SetIfNotExists(IfNotExists());
  QString Database;
  QString Name;
  const TCocoToken NameToken = La();
  QualifiedName(Database, Name);
  if ((Temp || Temporary) && !Database.isEmpty())
    SemErr(erInvalidCreateTriggerStmt, NameToken); // "temporary trigger may not have qualified name"
  Trigger->SetDatabaseName(Database);
  Trigger->SetTriggerName(Name);

  // Despite the similar names, WhenClause receives the time, BEFORE, AFTER or INSTEAD OF, and
  // WhenExpression below the condition after WHEN.
  const TCocoToken TimeToken = La();
  QString Time;
  if (LaIs(syBefore) || LaIs(syAfter)) {
    Time = Take();
  } else if (LaIs(syInstead)) {
    Time = Take();
    if (LaIs(syOf))
      Time += Blank() + Take();
    else
      Expect(syOf);
  }
  Store(TimeToken, [&] { Trigger->SetWhenClause(Time); });

  const TCocoToken EventToken = La();
  QString Event;
  if (LaIs(syDelete) || LaIs(syInsert)) {
    Event = Take();
  } else if (LaIs(syUpdate)) {
    Event = Take();
    if (LaIs(syOf)) {
      // The event text becomes "UPDATE OF", while the columns go to their own list.
      Event += Blank() + Take();
      do
        Trigger->Columns().append(ColumnName());
      while (Accept(syComma));
    }
  }
  if (!Event.isEmpty())
    Store(EventToken, [&] { Trigger->SetDatabaseEvent(Event); });

  Expect(syOn);
  QString TableDatabase;
  QString TableName;
  QualifiedName(TableDatabase, TableName);
  Trigger->SetTableName(TableName);
  // A temporary trigger (whose own name SQLite does not let be qualified) holds its table's schema in
  // DatabaseName, as it writes it; any other trigger in TableDatabaseName.
  if (Temp || Temporary)
    Trigger->SetDatabaseName(TableDatabase);
  else
    Trigger->SetTableDatabaseName(TableDatabase);
  // FOR EACH is optional. The words are joined into one text such as "FOR EACH ROW".
  if (LaIs(syFor)) {
    const TCocoToken ActionToken = La();
    QString Action = Take();
    if (LaIs(syEach))
      Action += Blank() + Take();
    else
      Expect(syEach);
    if (LaIs(syRow) || LaIs(syStatement))
      Action += Blank() + Take();
    else
      SynErr(erInvalidCreateTriggerStmt);
    Store(ActionToken, [&] { Trigger->SetTriggerAction(Action); });
  }
  if (Accept(syWhen))
    Trigger->SetWhenExpression(Expr());
  Expect(syBegin);
  while (StartOf(SQLiteSymSets[ssTriggerStatementStart]) && !Stopped()) {
    std::unique_ptr<TSQLStmt> Statement = TriggerStmt();
    if (Statement != nullptr)
      Trigger->Statements().Add(std::move(Statement));
    // Every statement of the body needs its ";", the last one before END included.
    Expect(sySemicolon);
  }
  Expect(syEnd);
  return Trigger;
}

// The default branch stands for WITH: the loop in CreateTriggerStmt calls this only for tokens of
// the trigger set, and the others of that set have their own cases.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::TriggerStmt() {
  FBetweenCount = 0;
  switch (LaKind()) {
  case syUpdate:
    return UpdateStmt();
  case syReplace:
  case syInsert:
    return InsertStmt();
  case syDelete:
    return DeleteStmt();
  case syValues:
  case sySelect:
    return SelectStmt();
  default:
    return WithStmt();
  }
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::CreateVirtualTableStmt() {
  auto Table = std::make_unique<TCreateVirtualTableStmt>();
  Expect(syVirtual);
  Expect(syTable);
  Table->SetIfNotExists(IfNotExists());
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  Table->SetDatabaseName(Database);
  Table->SetTableName(Name);
  Expect(syUsing);
  Table->SetModuleName(Ident());
  // The argument list is optional. "USING m()" yields one empty argument, "USING m" none.
  if (Accept(syOpenParen)) {
    const TCocoToken ArgumentsToken = La();
    const QStringList Arguments = ModuleArguments();
    Store(ArgumentsToken, [&] { Table->SetArguments(Arguments); });
    Expect(syCloseParen);
  }
  return Table;
}

QStringList TSQLiteBaseParser::ModuleArguments() {
  // The arguments belong to the module and are kept exactly as written: each one is the text from its first
  // token to its last. Only a comma outside nested parentheses separates two arguments, as SQLite splits them.
  QStringList Arguments;
  // -1 means that the current argument has no token yet. "a, b(1, 2)" gives "a" and "b(1, 2)": the
  // comma inside is met at depth 1 and passes as text.
  qsizetype Start = -1;
  int Depth = 0;
  for (;;) {
    // Without this test an unclosed list would keep the loop running at the end of input.
    if (LaIs(syEOF)) {
      SynErr(syCloseParen);
      break;
    }
    if (LaIs(syCloseParen) && Depth == 0)
      break;
    if (LaIs(syComma) && Depth == 0) {
      // Must run before the comma is consumed, because SourceFrom ends at the last consumed token.
      // Two commas in a row give an empty argument.
      Arguments.append(Start < 0 ? QString() : SourceFrom(Start));
      Get();
      Start = -1;
      continue;
    }
    if (Start < 0)
      Start = La().Pos;
    if (LaIs(syOpenParen))
      ++Depth;
    else if (LaIs(syCloseParen))
      --Depth;
    Get();
  }
  // The last argument has no comma behind it and is added here.
  Arguments.append(Start < 0 ? QString() : SourceFrom(Start));
  return Arguments;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::AlterTableStmt() {
  auto Alter = std::make_unique<TAlterTableStmt>();
  Expect(syAlter);
  Expect(syTable);
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  Alter->SetDatabaseName(Database);
  Alter->SetTableName(Name);
  Alter->SetUseColumn(false);
  if (Accept(syRename)) {
    Alter->SetIsRename(true);
    // TO directly after RENAME renames the table; otherwise a column name comes first. UseColumn
    // records whether the optional word COLUMN was written.
    if (Accept(syTo)) {
      Alter->SetNewTableName(Ident());
    } else {
      if (Accept(syColumn))
        Alter->SetUseColumn(true);
      Alter->SetOldColumnName(ColumnName());
      Expect(syTo);
      Alter->SetNewColumnName(ColumnName());
      Alter->SetNewColumnNameBare(true);
    }
  } else if (Accept(syAdd)) {
    Alter->SetIsAddColumn(true);
    if (Accept(syColumn))
      Alter->SetUseColumn(true);
    // ADD CONSTRAINT is no column: CONSTRAINT is reserved, so the column name is refused.
    FPendingConstraintName.clear();
    // ColumnDef relies on the same state as in CREATE TABLE, so it is reset before and after in
    // the same way.
    FLastForeignKey = nullptr;
    Alter->SetColumnDef(ColumnDef());
    FLastForeignKey = nullptr;
  } else if (Accept(syDrop)) {
    Alter->SetIsDropColumn(true);
    if (Accept(syColumn))
      Alter->SetUseColumn(true);
    Alter->SetColumnName(ColumnName());
  } else {
    SynErr(erInvalidAlterTableStmt);
  }
  return Alter;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::DropStmt() {
  Expect(syDrop);
  // Saved because the rest of the statement is read before the object is created. The check below
  // also leaves the view as the one kind for the default branch.
  const int Kind = LaKind();
  if (Kind != syIndex && Kind != syTable && Kind != syTrigger && Kind != syView) {
    SynErr(erInvalidDropStmt);
    return nullptr;
  }
  Get();
  const bool Exists = IfExists();
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  // The four kinds differ in the setter of the name; schema and IF EXISTS are set on the common
  // base after the switch.
  std::unique_ptr<TDropStmt> Drop;
  switch (Kind) {
  case syIndex: {
    auto Index = std::make_unique<TDropIndexStmt>();
    Index->SetIndexName(Name);
    Drop = std::move(Index);
    break;
  }
  case syTable: {
    auto Table = std::make_unique<TDropTableStmt>();
    Table->SetTableName(Name);
    Drop = std::move(Table);
    break;
  }
  case syTrigger: {
    auto Trigger = std::make_unique<TDropTriggerStmt>();
    Trigger->SetTriggerName(Name);
    Drop = std::move(Trigger);
    break;
  }
  default: {
    auto View = std::make_unique<TDropViewStmt>();
    View->SetViewName(Name);
    Drop = std::move(View);
    break;
  }
  }
  Drop->SetIfExists(Exists);
  Drop->SetDatabaseName(Database);
  return Drop;
}

// ---------------------------------------------------------------------------------------------------------
// Transaction, attachment and maintenance statements.
// ---------------------------------------------------------------------------------------------------------

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::ExplainStmt() {
  auto Explain = std::make_unique<TExplainStmt>();
  Expect(syExplain);
  if (Accept(syQuery)) {
    Expect(syPlan);
    Explain->SetQueryPlan(true);
  }
  // SqlStmt reports a missing or unsuitable statement itself; Explain is then returned without
  // one.
  if (std::unique_ptr<TSQLStmt> Statement = SqlStmt(true))
    Explain->SetStatement(std::move(Statement));
  return Explain;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::AnalyzeStmt() {
  auto Analyze = std::make_unique<TAnalyzeStmt>();
  Expect(syAnalyze);
  // The name is optional: ANALYZE alone analyzes every attached database.
  if (!LaIsIdent())
    return Analyze;
  // A single name is stored as the schema even when it is meant as a table or index, since the
  // text alone does not tell. In "ANALYZE main.t" the schema is main and the table t.
  Analyze->SetDatabaseName(Take());
  if (Accept(syDot))
    Analyze->SetTableName(Ident());
  return Analyze;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::AttachStmt() {
  auto Attach = std::make_unique<TAttachStmt>();
  Expect(syAttach);
  if (Accept(syDatabase))
    Attach->SetFullForm(true);
  // The file is an expression; normally a single string literal, kept as written.
  const TCocoToken FileToken = La();
  QString File;
  // AS behind the literal shows that the string is the whole file operand; "'a' || 'b'" takes the
  // other branch.
  if (LaIs(syStringLiteral) && Peek(1).Kind == syAs)
    File = Take();
  else
    File = Expr()->Text();
  Store(FileToken, [&] { Attach->SetFileName(File); });
  Expect(syAs);
  const TCocoToken SchemaToken = La();
  QString Schema;
  QString SchemaExpression;
  SchemaOperand(Schema, SchemaExpression);
  Attach->SetDatabaseName(Schema);
  Store(SchemaToken, [&] { Attach->SetDatabaseExpr(SchemaExpression); });
  if (Accept(syKey)) {
    const TCocoToken KeyToken = La();
    // A literal that stands alone is stored as the key. In "KEY 'a' || 'b'" the peeked operator
    // shows that more follows, so the whole is kept as an expression.
    if ((LaIs(syStringLiteral) || LaIs(syBlobLiteral)) && !StartsExpressionTail(Peek(1).Kind)) {
      const QString Key = Take();
      Store(KeyToken, [&] { Attach->SetEncryptionKey(Key); });
    } else {
      // Any other key expression (a parameter above all) is kept as written; its bytes are not known.
      const QString Key = Expr()->Text();
      Store(KeyToken, [&] { Attach->SetEncryptionKeyExpr(Key); });
    }
  }
  return Attach;
}

// Fills exactly one of the two results, or none after an error: "AS aux" gives Name, "AS 'a' ||
// 'b'" and parameters give Expression. The callers store both.
void TSQLiteBaseParser::SchemaOperand(QString &Name, QString &Expression) {
  // SQLite takes an expression; a lone name stands for its own text.
  if (LaIs(syEOF) || LaIs(sySemicolon)) {
    SynErr(syIdent);
    return;
  }
  if (!LaIs(syBindParam) && IsColumnNameToken(La()) && !OperandKeywords.Contains(LaKind()) &&
      !CurrentTimeKeywords.Contains(LaKind()) && !StartsExpressionTail(Peek(1).Kind)) {
    Name = Take();
    return;
  }
  Expression = Expr()->Text();
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::DetachStmt() {
  auto Detach = std::make_unique<TDetachStmt>();
  Expect(syDetach);
  if (Accept(syDatabase))
    Detach->SetFullForm(true);
  const TCocoToken SchemaToken = La();
  QString Schema;
  QString SchemaExpression;
  SchemaOperand(Schema, SchemaExpression);
  Detach->SetDatabaseName(Schema);
  Store(SchemaToken, [&] { Detach->SetDatabaseExpr(SchemaExpression); });
  return Detach;
}

void TSQLiteBaseParser::TransactionName() {
  // SQLite allows a name after TRANSACTION and ignores it; so is it dropped here.
  if (LaIs(syIdent) || LaIs(syStringLiteral))
    Get();
}

// The mode is optional and kept as written; FullForm records the optional word TRANSACTION, as in
// COMMIT and ROLLBACK.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::BeginStmt() {
  auto Begin = std::make_unique<TBeginStmt>();
  Expect(syBegin);
  if (LaIs(syDeferred) || LaIs(syImmediate) || LaIs(syExclusive)) {
    const TCocoToken KindToken = La();
    const QString Kind = Take();
    Store(KindToken, [&] { Begin->SetTransactionKind(Kind); });
  }
  if (Accept(syTransaction)) {
    Begin->SetFullForm(true);
    TransactionName();
  }
  return Begin;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::CommitStmt() {
  auto Commit = std::make_unique<TCommitStmt>();
  // END and COMMIT mean the same to SQLite; the command is set for END so that the statement can
  // be written back with its own word.
  if (Accept(syEnd))
    Commit->SetSQLCommand(scEnd);
  else if (!Accept(syCommit))
    SynErr(erInvalidCommitStmt);
  if (Accept(syTransaction)) {
    Commit->SetFullForm(true);
    TransactionName();
  }
  return Commit;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::RollbackStmt() {
  auto Rollback = std::make_unique<TRollbackStmt>();
  Expect(syRollback);
  if (Accept(syTransaction)) {
    Rollback->SetFullForm(true);
    TransactionName();
  }
  // Without TO the whole transaction is rolled back and the savepoint name stays empty.
  if (Accept(syTo)) {
    if (Accept(sySavepoint))
      Rollback->SetFullSavepoint(true);
    Rollback->SetSavepointName(Ident());
  }
  return Rollback;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::SavepointStmt() {
  auto Savepoint = std::make_unique<TSavepointStmt>();
  Expect(sySavepoint);
  Savepoint->SetSavepointName(Ident());
  return Savepoint;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::ReleaseStmt() {
  auto Release = std::make_unique<TReleaseStmt>();
  Expect(syRelease);
  // SAVEPOINT is tested first because it would pass as the name itself.
  if (Accept(sySavepoint))
    Release->SetFullForm(true);
  Release->SetSavepointName(Ident());
  return Release;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::ReindexStmt() {
  auto Reindex = std::make_unique<TReindexStmt>();
  Expect(syReindex);
  // The name is optional: REINDEX alone rebuilds every index.
  if (!LaIsIdent())
    return Reindex;
  Reindex->SetObjectName(Take());
  if (Accept(syDot)) {
    // The name read first was the schema: "REINDEX main.i" stores main as the object, then moves
    // it here and stores i.
    Reindex->SetDatabaseName(Reindex->ObjectName());
    Reindex->SetObjectName(Ident());
  }
  return Reindex;
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::PragmaStmt() {
  auto Pragma = std::make_unique<TPragmaStmt>();
  Expect(syPragma);
  QString Database;
  QString Name;
  QualifiedName(Database, Name);
  Pragma->SetDatabaseName(Database);
  Pragma->SetPragmaName(Name);
  const bool Paren = LaIs(syOpenParen);
  if (!Paren && !LaIs(syEqual))
    return Pragma;
  Get();
  // Remembers the form, since "name(value)" and "name = value" are written back differently.
  Pragma->SetUseParen(Paren);
  const TCocoToken ValueToken = La();
  const QString Value = PragmaValue();
  Store(ValueToken, [&] { Pragma->SetValue(Value); });
  if (Paren)
    Expect(syCloseParen);
  return Pragma;
}

QString TSQLiteBaseParser::PragmaValue() {
  // One name, literal or signed number; a token that cannot be a value (";" above all) is not consumed.
  if (LaIs(syPlus) || LaIs(syMinus))
    return SignedNumber();
  if (LaIsIdent() || LaIs(syIntegerLiteral) || LaIs(syFloatingPointLiteral) || LaIs(syBlobLiteral))
    return Take();
  SynErr(syIdent);
  return QString();
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::VacuumStmt() {
  auto Vacuum = std::make_unique<TVacuumStmt>();
  Expect(syVacuum);
  // INTO passes the wide name test, so without the exclusion "VACUUM INTO 'f'" would take INTO as
  // the schema.
  if (LaIsIdent() && !LaIs(syInto))
    Vacuum->SetSchemaName(Take());
  if (Accept(syInto)) {
    // The target is an expression; normally a single string literal, kept as written.
    const TCocoToken FileToken = La();
    const QString File = Expr()->Text();
    Store(FileToken, [&] { Vacuum->SetFileName(File); });
  }
  return Vacuum;
}

// ---------------------------------------------------------------------------------------------------------
// Registration.
// ---------------------------------------------------------------------------------------------------------

void InitializeSQLiteBaseParser() { SetSQLTreeParser(&ParseForTree); }

// Takes back the registration of ParseForTree; the tree classes have no parser from then on, so
// nothing may parse through them afterwards.
void FinalizeSQLiteBaseParser() { SetSQLTreeParser(nullptr); }
