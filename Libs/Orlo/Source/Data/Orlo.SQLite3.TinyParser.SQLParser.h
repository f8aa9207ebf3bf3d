// The statement classifier: the word class and clause section of every light token, and the statement's command.
#pragma once

#include "Orlo.SQLite3.TinyParser.h"

#include <QObject>
#include <QtGlobal>

#include <memory>

// The syntax-tree unit declares an enumeration `TSQLToken` in the global namespace whose value names overlap
// these; the classifier's types therefore live in their own namespace (a Qt one, so that reflection knows the
// value names). `TSQLParser` and `TSQLTokenType` are also declared globally; values are written
// `TSQLTokenType::stFrom`, the token class `OrloTinyParser::TSQLToken`.
namespace OrloTinyParser {
Q_NAMESPACE

/// The class of a classified token, also used for its clause section and the statement's command. Values name
/// keywords (`stSelect`, `stOrderBy` for a folded phrase), punctuation and literal kinds (`stComma`,
/// `stLiteral`) and roles (`stTableName`, `stFieldName`, `stDatabaseName`, `stSavepointName`, ...).
/// `stUnknown` is an unclassified word, and "any" in the rule tables. The order is a shared contract:
/// `stCheckExpr`, `stModuleArgument` and `stTemp` exist only for it and are never assigned.
enum TSQLTokenType : quint8 {
  stUnknown, stAbort, stAction, stAdd, stAddColumn, stAfter, stAllFields, stAll, stAlter, stAlterTable,
  stAnalyze, stAnd, stAs, stAscending, stAttach, stAutoincrement, stAvg, stBefore, stBegin, stBetween, stBy,
  stCascade, stCase, stCast, stCheck, stCheckExpr, stChildFieldName, stCloseParen, stCollate, stCollateOption,
  stColumn, stComma, stCommit, stConflict, stConstraint, stConstraintName, stCount, stCreate, stCreateIndex,
  stCreateTable, stCreateTrigger, stCreateView, stCreateVirtualTable, stCross, stCurrent, stCURRENT_DATE,
  stCURRENT_TIME, stCURRENT_TIMESTAMP, stDatabase, stDatabaseName, stDefault, stDefaultValue, stDefaultValues,
  stDeferrable, stDeferred, stDelete, stDescending, stDetach, stDistinct, stDot, stDrop, stDropIndex,
  stDropTable, stDropTrigger, stDropView, stEach, stElse, stEnd, stEntryPoint, stEscape, stExcept, stExclusive,
  stExists, stExplain, stExpression, stFail, stFieldAlias, stFieldName, stFieldScale, stFieldSize, stFieldType,
  stFileName, stFilter, stFollowing, stFor, stForEachRow, stForEachStatement, stForeign, stForeignKey,
  stForUpdate, stFrom, stFull, stGlob, stGroup, stGroupBy, stHaving, stIf, stIfExists, stIfNotExists, stIgnore,
  stImmediate, stIn, stIndex, stIndexed, stIndexedBy, stIndexName, stInitially, stInitiallyDeferred,
  stInitiallyImmediate, stInner, stInsert, stInstead, stInsteadOf, stIntersect, stInto, stIs, stIsNotNull,
  stIsNull, stJoin, stKey, stLeft, stLike, stLimit, stLiteral, stLoadExtension, stMatch, stMatchIdentifier,
  stMax, stMin, stModuleName, stModuleArgument, stNatural, stNo, stNoAction, stNot, stNotDeferrable,
  stNotIndexed, stNotNull, stNull, stNumber, stOf, stOffset, stOn, stOnConflict, stOnConflictClause,
  stOnDelete, stOnDeleteAction, stOnUpdate, stOnUpdateAction, stOpenParen, stOperator, stOr, stOrder,
  stOrderBy, stOuter, stOver, stParam, stParentFieldName, stParentTableName, stPartition, stPlan, stPragma,
  stPragmaName, stPreceding, stPredicate, stPrimary, stPrimaryKey, stPrimaryKeyFieldName, stQuery, stQueryPlan,
  stRaise, stRange, stRecursive, stReferences, stRegexp, stReindex, stRelease, stRename, stRenameTo, stReplace,
  stRestrict, stRight, stRollback, stRow, stSavepoint, stSavepointName, stSelect, stSemicolon, stSet,
  stSetDefault, stSetNull, stSum, stTable, stTableAlias, stTableName, stTemp, stTemporary, stThen, stTo,
  stTotal, stTransaction, stTrigger, stTriggerName, stUnbounded, stUnion, stUnique, stUniqueFieldName,
  stUpdate, stUpdateOf, stUsing, stVacuum, stValue, stValues, stView, stViewName, stVirtual, stWhen, stWhere,
  stWindow, stWith, stWithoutRowid
};
Q_ENUM_NS(TSQLTokenType)

/// A light token with its word class and the clause section it stands in. Plain data, owned by the
/// classifier's token list.
class TSQLToken : public TToken {
public:
  /// The word class (a keyword, a folded keyword phrase, punctuation, or a role such as `stTableName`).
  TSQLTokenType FSQLToken = stUnknown;
  /// The class of the last section word outside parentheses before or at this token (`stSelect`, `stFrom`,
  /// `stWhere`, `stOrderBy`, `stValues`, ...); `stUnknown` before the first one.
  TSQLTokenType FSection = stUnknown;
};

/// Classifies one, possibly unfinished, SQL statement without a grammar, for completion: every token gets a
/// word class and a section, the statement its command (the first command word). Multi-word keywords
/// ("ORDER BY", "IF NOT EXISTS", "CREATE UNIQUE INDEX", ...) are folded into their first token, which then
/// spans the whole phrase and holds its words joined by single blanks. Words are compared ignoring ASCII case
/// only, whatever the locale; quoted names and string literals never become keywords. The whole text counts
/// as one statement (a ";" resets nothing). Never fails: what no rule recognises stays `stUnknown`.
/// Classification is part of building the tokens, so it runs lazily once per change of `Text`. Used by one
/// thread at a time.
class TSQLParser : public TTokenizer {
public:
  /// An empty classifier: no text, no tokens, command `stUnknown`.
  TSQLParser() = default;

  /// Builds and classifies the tokens when stale, then returns the command: the first command word
  /// (`stSelect`, `stInsert`, `stCreateTable`, `stPragma`, ...) at any parenthesis depth, or `stUnknown` when
  /// there is none (also for an empty text).
  TSQLTokenType SQLCommand();
  /// Builds and classifies the tokens when stale, then returns token Index (0-based; owned by the classifier
  /// and valid until the text changes). Raises `EListError` "List index out of bounds (<n>)" for an index
  /// outside 0..TokenCount-1.
  TSQLToken *GetTokens(qsizetype Index);
  /// Same as `GetTokens`.
  TSQLToken *Tokens(qsizetype Index) { return GetTokens(Index); }

protected:
  /// The inherited tokenizing, then the classification.
  void Tokenize() override;
  /// A new, empty `TSQLToken`.
  std::unique_ptr<TToken> CreateToken() const override;
  /// The inherited reset, then the command becomes `stUnknown`.
  void Reset() override;

private:
  void Classify();

  TSQLTokenType FSQLCommand = stUnknown;
};

} // namespace OrloTinyParser

using OrloTinyParser::TSQLParser;
using OrloTinyParser::TSQLTokenType;
