/*
 * Turns the raw tokens of an SQL text into classified ones: keywords, names by role, and the
 * command of the statement. `TSQLParser` lets its base class split the text and then runs
 * `TClassifier` over the token list. The classifier walks once from left to right, folds phrases
 * such as CREATE TABLE into one token and decides each word by keyword tables and by context rules
 * over the command, the section, the two tokens before it and a following dot. Since later
 * decisions read the classes given earlier, the order of the rules and of the steps is part of the
 * result. After the walk the folded words are removed and select-list expressions are marked.
 */
#include "Orlo.SQLite3.TinyParser.SQLParser.h"

#include "Platform.SysUtils.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <vector>

namespace OrloTinyParser {
namespace {

// Keyword rules in order of trial; a phrase's words are matched token by token.
struct TKeywordRule {
  // Words are separated by exactly one blank, because the text is split at each blank; a doubled
  // blank would produce an empty word.
  const char16_t *Phrase;
  TSQLTokenType Class;
};

// Among rules with the same first word the first match wins, so a longer phrase must stand before
// its own beginning: UPDATE OF before UPDATE, CREATE UNIQUE INDEX before CREATE. With the order
// reversed the short rule would match first and the phrase would never be folded.
constexpr TKeywordRule KeywordRules[] = {
    {u"FOREIGN KEY", stForeignKey},
    {u"REFERENCES", stReferences},
    {u"ON DELETE", stOnDelete},
    {u"ON UPDATE", stOnUpdate},
    {u"SET NULL", stSetNull},
    {u"SET DEFAULT", stSetDefault},
    {u"DEFAULT VALUES", stDefaultValues},
    {u"CASCADE", stCascade},
    {u"RESTRICT", stRestrict},
    {u"NO ACTION", stNoAction},
    {u"MATCH", stMatch},
    {u"NOT DEFERRABLE", stNotDeferrable},
    {u"DEFERRABLE", stDeferrable},
    {u"INITIALLY DEFERRED", stInitiallyDeferred},
    {u"INITIALLY IMMEDIATE", stInitiallyImmediate},
    {u"SELECT", stSelect},
    {u"UPDATE OF", stUpdateOf},
    {u"UPDATE", stUpdate},
    {u"INSERT", stInsert},
    {u"DELETE", stDelete},
    {u"BEGIN", stBegin},
    {u"COMMIT", stCommit},
    {u"DATABASE", stDatabase},
    {u"TRANSACTION", stTransaction},
    {u"CREATE TABLE", stCreateTable},
    {u"CREATE VIRTUAL TABLE", stCreateVirtualTable},
    {u"CREATE TEMPORARY TABLE", stCreateTable},
    {u"CREATE TEMP TABLE", stCreateTable},
    {u"CREATE VIEW", stCreateView},
    {u"CREATE TEMPORARY VIEW", stCreateView},
    {u"CREATE TEMP VIEW", stCreateView},
    {u"CREATE TRIGGER", stCreateTrigger},
    {u"CREATE TEMPORARY TRIGGER", stCreateTrigger},
    {u"CREATE TEMP TRIGGER", stCreateTrigger},
    {u"CREATE INDEX", stCreateIndex},
    {u"CREATE UNIQUE INDEX", stCreateIndex},
    {u"INDEXED BY", stIndexedBy},
    {u"NOT INDEXED", stNotIndexed},
    {u"CREATE", stCreate},
    {u"INDEX", stIndex},
    {u"ALTER TABLE", stAlterTable},
    {u"ALTER", stAlter},
    {u"ANALYZE", stAnalyze},
    {u"*", stAllFields},
    {u"ATTACH", stAttach},
    {u"TEMPORARY", stTemporary},
    {u"TEMP", stTemporary},
    {u"DETACH DATABASE", stDetach},
    {u"DETACH", stDetach},
    {u"DROP TABLE", stDropTable},
    {u"DROP INDEX", stDropIndex},
    {u"DROP VIEW", stDropView},
    {u"DROP TRIGGER", stDropTrigger},
    {u"DROP", stDrop},
    {u"ROLLBACK", stRollback},
    {u"REPLACE", stReplace},
    {u"REINDEX", stReindex},
    {u"PRAGMA", stPragma},
    {u"EXPLAIN", stExplain},
    {u"VACUUM", stVacuum},
    {u"LIMIT", stLimit},
    {u"OFFSET", stOffset},
    {u"END", stEnd},
    {u"DISTINCT", stDistinct},
    {u"ASC", stAscending},
    {u"ASCENDING", stAscending},
    {u"DESC", stDescending},
    {u"DESCENDING", stDescending},
    {u"AUTOINCREMENT", stAutoincrement},
    {u"AND", stAnd},
    {u"OR", stOr},
    {u"ON CONFLICT", stOnConflict},
    {u"ON", stOn},
    {u"AS", stAs},
    {u"LIKE", stLike},
    {u"FROM", stFrom},
    {u"WHERE", stWhere},
    {u"HAVING", stHaving},
    {u"UNION", stUnion},
    {u"PLAN", stPlan},
    {u"COLLATE", stCollate},
    {u"CONSTRAINT", stConstraint},
    {u"UNIQUE", stUnique},
    {u"IS NULL", stIsNull},
    {u"IS NOT NULL", stIsNotNull},
    {u"NOT NULL", stNotNull},
    {u"IF EXISTS", stIfExists},
    {u"GROUP BY", stGroupBy},
    {u"ORDER BY", stOrderBy},
    {u"FOR UPDATE", stForUpdate},
    {u"VALUES", stValues},
    {u"DEFAULT", stDefault},
    {u"INTO", stInto},
    {u"ALL", stAll},
    {u"AVG", stAvg},
    {u"COUNT", stCount},
    {u"MAX", stMax},
    {u"MIN", stMin},
    {u"SUM", stSum},
    {u"TOTAL", stTotal},
    {u"CHECK", stCheck},
    {u"PRIMARY KEY", stPrimaryKey},
    {u"BEFORE", stBefore},
    {u"AFTER", stAfter},
    {u"INTERSECT", stIntersect},
    {u"EXCEPT", stExcept},
    {u"INSTEAD OF", stInsteadOf},
    {u"FOR EACH ROW", stForEachRow},
    {u"FOR EACH STATEMENT", stForEachStatement},
    {u"ADD COLUMN", stAddColumn},
    {u"RENAME TO", stRenameTo},
    {u"QUERY PLAN", stQueryPlan},
    {u"WHEN", stWhen},
    {u"TO", stTo},
    {u"SAVEPOINT", stSavepoint},
    {u"RELEASE", stRelease},
    {u"TABLE", stTable},
    {u"VIEW", stView},
    {u"TRIGGER", stTrigger},
    {u"VIRTUAL", stVirtual},
    {u"LOAD_EXTENSION", stLoadExtension},
    {u"ABORT", stAbort},
    {u"ACTION", stAction},
    {u"ADD", stAdd},
    {u"BETWEEN", stBetween},
    {u"BY", stBy},
    {u"CASE", stCase},
    {u"CAST", stCast},
    {u"COLUMN", stColumn},
    {u"CONFLICT", stConflict},
    {u"CROSS", stCross},
    {u"CURRENT_DATE", stCURRENT_DATE},
    {u"CURRENT_TIME", stCURRENT_TIME},
    {u"CURRENT_TIMESTAMP", stCURRENT_TIMESTAMP},
    {u"DEFERRED", stDeferred},
    {u"EACH", stEach},
    {u"ELSE", stElse},
    {u"ESCAPE", stEscape},
    {u"EXCLUSIVE", stExclusive},
    {u"EXISTS", stExists},
    {u"FAIL", stFail},
    {u"FOR", stFor},
    {u"FOREIGN", stForeign},
    {u"FULL", stFull},
    {u"GLOB", stGlob},
    {u"GROUP", stGroup},
    {u"IF", stIf},
    {u"IGNORE", stIgnore},
    {u"IMMEDIATE", stImmediate},
    {u"IN", stIn},
    {u"INDEXED", stIndexed},
    {u"INITIALLY", stInitially},
    {u"INNER", stInner},
    {u"INSTEAD", stInstead},
    {u"IS", stIs},
    {u"JOIN", stJoin},
    {u"KEY", stKey},
    {u"LEFT", stLeft},
    {u"NATURAL", stNatural},
    {u"NO", stNo},
    {u"NOT", stNot},
    {u"NULL", stNull},
    {u"OF", stOf},
    {u"ORDER", stOrder},
    {u"OUTER", stOuter},
    {u"PRIMARY", stPrimary},
    {u"QUERY", stQuery},
    {u"RAISE", stRaise},
    {u"REGEXP", stRegexp},
    {u"RENAME", stRename},
    {u"RIGHT", stRight},
    {u"ROW", stRow},
    {u"SET", stSet},
    {u"THEN", stThen},
    {u"USING", stUsing},
    {u"WITH", stWith},
    {u"WITHOUT ROWID", stWithoutRowid},
    {u"WINDOW", stWindow},
    {u"FILTER", stFilter},
    {u"OVER", stOver},
    {u"PARTITION", stPartition},
    {u"RANGE", stRange},
    {u"RECURSIVE", stRecursive},
    {u"UNBOUNDED", stUnbounded},
    {u"PRECEDING", stPreceding},
    {u"FOLLOWING", stFollowing},
    {u"CURRENT", stCurrent},
    {u"%", stOperator},
    {u"+", stOperator},
    {u"-", stOperator},
    {u"&", stOperator},
};

// Stops the build when a rule is added or lost without the number being changed along with it.
static_assert(std::size(KeywordRules) == 191);
static_assert(stWithoutRowid == 220, "the value order is shared with other units");

// A context rule: every condition other than stUnknown must hold (Next is stDot when a "." must follow).
struct TContextRule {
  // TwoBack and OneBack are classes of tokens already decided, so one rule can build on the result
  // of another. For FOREIGN KEY (a, b) the name a is matched by foreign key and open parenthesis
  // and becomes `stChildFieldName`; b is then matched by that class and the comma. As `stUnknown`
  // stands for no condition, a rule cannot demand that a neighbour be unclassified.
  TSQLTokenType Command;
  TSQLTokenType Section;
  TSQLTokenType TwoBack;
  TSQLTokenType OneBack;
  TSQLTokenType Next;
  TSQLTokenType Class;
};

// Tried right after IF NOT EXISTS, before the keywords; the first match wins.
constexpr TContextRule FirstRules[] = {
    {stUnknown, stUnknown, stUnknown, stOnConflict, stUnknown, stOnConflictClause},
    {stCreateTable, stCreateTable, stUnknown, stCreateTable, stUnknown, stTableName},
    {stCreateTable, stCreateTable, stUnknown, stIfNotExists, stUnknown, stTableName},
    {stCreateTable, stCreateTable, stUnknown, stConstraint, stUnknown, stConstraintName},
};

// Every match assigns, so a later rule overrides an earlier one and the keyword class.
constexpr TContextRule OverrideRules[] = {
    {stCreateVirtualTable, stCreateVirtualTable, stUnknown, stUsing, stUnknown, stModuleName},
    {stCreateTable, stUnknown, stUnknown, stOnDelete, stUnknown, stOnDeleteAction},
    {stCreateTable, stUnknown, stUnknown, stOnUpdate, stUnknown, stOnUpdateAction},
    {stCreateTable, stUnknown, stConstraintName, stPrimaryKey, stUnknown, stFieldName},
    {stCreateTable, stCreateTable, stUnknown, stOpenParen, stUnknown, stFieldName},
    {stCreateTable, stCreateTable, stUnknown, stComma, stUnknown, stFieldName},
    {stCreateTable, stUnknown, stParentTableName, stOpenParen, stUnknown, stParentFieldName},
    {stCreateTable, stUnknown, stParentFieldName, stComma, stUnknown, stParentFieldName},
    {stCreateTable, stUnknown, stPrimaryKey, stOpenParen, stUnknown, stPrimaryKeyFieldName},
    {stCreateTable, stUnknown, stPrimaryKeyFieldName, stComma, stUnknown, stPrimaryKeyFieldName},
    {stCreateTable, stUnknown, stUnique, stOpenParen, stUnknown, stUniqueFieldName},
    {stCreateTable, stUnknown, stUniqueFieldName, stComma, stUnknown, stUniqueFieldName},
    {stAttach, stUnknown, stUnknown, stAttach, stUnknown, stFileName},
    {stAttach, stUnknown, stAttach, stDatabase, stUnknown, stFileName},
    {stCreateTable, stUnknown, stForeignKey, stOpenParen, stUnknown, stChildFieldName},
    {stCreateTable, stUnknown, stChildFieldName, stComma, stUnknown, stChildFieldName},
};

// These override rules would turn the constraint words of a column list into column names.
constexpr int FirstListRule = 4;
// Both bounds are zero-based positions in `OverrideRules` and are included in the range. In CREATE
// TABLE t (a, UNIQUE (a)) the comma rule at position 5 would otherwise make a column name of
// UNIQUE.
constexpr int LastListRule = 7;
// The file-name rule right after ATTACH would take the DATABASE of "ATTACH DATABASE 'file'" for the file name,
// and the file name after it would then be missed.
constexpr int AttachFileRule = 12;
// The checks tie the positions to the content of the rules. Inserting a rule further up shifts the
// positions, and the build then fails instead of the wrong rules being skipped.
static_assert(OverrideRules[FirstListRule].OneBack == stOpenParen && OverrideRules[FirstListRule].Class == stFieldName);
static_assert(OverrideRules[LastListRule].TwoBack == stParentFieldName);
static_assert(OverrideRules[AttachFileRule].OneBack == stAttach && OverrideRules[AttachFileRule].Class == stFileName);

// Only for words that are still unclassified; the first match wins, even one that keeps stUnknown.
constexpr TContextRule RoleRules[] = {
    {stSelect, stSelect, stUnknown, stOperator, stUnknown, stExpression},
    {stUnknown, stUnknown, stFieldName, stComma, stDot, stTableName},
    {stUnknown, stUnknown, stFieldName, stComma, stUnknown, stFieldName},
    {stUnknown, stUnknown, stTableName, stComma, stDot, stDatabaseName},
    {stUnknown, stUnknown, stTableName, stComma, stUnknown, stTableName},
    {stUnknown, stUnknown, stValue, stComma, stUnknown, stValue},
    {stUnknown, stUnknown, stUnknown, stCollate, stUnknown, stCollateOption},
    {stUnknown, stUnknown, stUnknown, stFrom, stDot, stDatabaseName},
    {stUnknown, stUnknown, stUnknown, stFrom, stUnknown, stTableName},
    {stUnknown, stUnknown, stUnknown, stOn, stDot, stDatabaseName},
    {stUnknown, stUnknown, stUnknown, stOn, stUnknown, stTableName},
    {stUnknown, stUnknown, stIndexed, stBy, stUnknown, stIndexName},
    {stUnknown, stUnknown, stUnknown, stIndexedBy, stUnknown, stIndexName},
    {stUnknown, stUnknown, stTableName, stDot, stUnknown, stFieldName},
    {stAlterTable, stUnknown, stUnknown, stAlterTable, stDot, stDatabaseName},
    {stAlterTable, stUnknown, stUnknown, stAlterTable, stUnknown, stTableName},
    {stAlterTable, stUnknown, stRename, stTo, stUnknown, stTableName},
    {stAlterTable, stUnknown, stAdd, stColumn, stUnknown, stFieldName},
    {stAnalyze, stUnknown, stUnknown, stAnalyze, stDot, stTableName},
    {stAnalyze, stUnknown, stUnknown, stAnalyze, stUnknown, stDatabaseName},
    {stAttach, stUnknown, stFileName, stAs, stUnknown, stDatabaseName},
    {stCreateTable, stUnknown, stUnknown, stReferences, stUnknown, stParentTableName},
    {stCreateTable, stUnknown, stUnknown, stMatch, stUnknown, stMatchIdentifier},
    {stCreateTable, stCreateTable, stUnknown, stFieldName, stUnknown, stFieldType},
    {stCreateTable, stUnknown, stUnknown, stDefault, stUnknown, stDefaultValue},
    {stCreateTable, stUnknown, stConstraintName, stPrimaryKey, stUnknown, stFieldName},
    {stCreateTable, stCreateTable, stFieldType, stOpenParen, stUnknown, stFieldSize},
    {stCreateTable, stCreateTable, stFieldSize, stComma, stUnknown, stFieldScale},
    {stCreateTable, stUnknown, stPrimaryKey, stOpenParen, stUnknown, stPrimaryKeyFieldName},
    {stCreateTable, stUnknown, stPrimaryKeyFieldName, stComma, stUnknown, stPrimaryKeyFieldName},
    {stCreateTable, stUnknown, stUnique, stOpenParen, stUnknown, stUniqueFieldName},
    {stCreateTable, stUnknown, stUniqueFieldName, stComma, stUnknown, stUniqueFieldName},
    {stCreateTable, stCreateTable, stCheck, stOpenParen, stUnknown, stUnknown},
    {stCreateTable, stCreateTable, stUnknown, stOpenParen, stUnknown, stFieldName},
    {stCreateTable, stCreateTable, stUnknown, stComma, stUnknown, stFieldName},
    {stCreateIndex, stCreateIndex, stUnknown, stCreateIndex, stDot, stDatabaseName},
    {stCreateIndex, stCreateIndex, stCreateIndex, stIfNotExists, stDot, stDatabaseName},
    {stCreateIndex, stCreateIndex, stDatabaseName, stDot, stUnknown, stIndexName},
    {stCreateIndex, stCreateIndex, stUnknown, stCreateIndex, stUnknown, stIndexName},
    {stCreateIndex, stCreateIndex, stCreateIndex, stIfNotExists, stUnknown, stIndexName},
    {stCreateIndex, stUnknown, stUnknown, stOpenParen, stUnknown, stFieldName},
    {stCreateIndex, stUnknown, stUnknown, stComma, stUnknown, stFieldName},
    {stCreateView, stCreateView, stUnknown, stCreateView, stDot, stDatabaseName},
    {stCreateView, stCreateView, stUnknown, stIfNotExists, stDot, stDatabaseName},
    {stCreateView, stCreateView, stDatabaseName, stDot, stUnknown, stViewName},
    {stCreateView, stCreateView, stUnknown, stCreateView, stUnknown, stViewName},
    {stCreateView, stCreateView, stUnknown, stIfNotExists, stUnknown, stViewName},
    {stCreateView, stCreateView, stUnknown, stAs, stUnknown, stUnknown},
    {stCreateView, stCreateView, stUnknown, stUnknown, stUnknown, stViewName},
    {stCreateTrigger, stOn, stDatabaseName, stDot, stUnknown, stTableName},
    {stCreateTrigger, stUnknown, stUnknown, stCreateTrigger, stDot, stDatabaseName},
    {stCreateTrigger, stUnknown, stUnknown, stIfNotExists, stDot, stDatabaseName},
    {stCreateTrigger, stUnknown, stDatabaseName, stDot, stUnknown, stTriggerName},
    {stCreateTrigger, stUnknown, stUnknown, stCreateTrigger, stUnknown, stTriggerName},
    {stCreateTrigger, stUnknown, stCreateTrigger, stIfNotExists, stUnknown, stTriggerName},
    {stCreateTrigger, stUnknown, stUnknown, stUpdateOf, stUnknown, stFieldName},
    {stCreateTrigger, stUnknown, stUnknown, stFieldName, stUnknown, stFieldName},
    {stDelete, stDelete, stDatabaseName, stDot, stUnknown, stTableName},
    {stDetach, stUnknown, stUnknown, stDetach, stUnknown, stDatabaseName},
    {stInsert, stInsert, stUnknown, stInto, stDot, stDatabaseName},
    {stInsert, stInsert, stDatabaseName, stDot, stUnknown, stTableName},
    {stInsert, stInsert, stUnknown, stInto, stUnknown, stTableName},
    {stInsert, stValues, stUnknown, stValues, stUnknown, stValue},
    {stInsert, stInsert, stUnknown, stOpenParen, stUnknown, stFieldName},
    {stPragma, stUnknown, stUnknown, stPragma, stUnknown, stPragmaName},
    {stReindex, stUnknown, stUnknown, stUnknown, stDot, stDatabaseName},
    {stReindex, stUnknown, stDatabaseName, stDot, stUnknown, stTableName},
    {stReindex, stUnknown, stUnknown, stReindex, stUnknown, stTableName},
    {stReplace, stReplace, stUnknown, stInto, stDot, stDatabaseName},
    {stReplace, stReplace, stUnknown, stInto, stUnknown, stTableName},
    {stReplace, stValues, stUnknown, stValues, stUnknown, stValue},
    {stReplace, stReplace, stUnknown, stOpenParen, stUnknown, stFieldName},
    {stRollback, stUnknown, stUnknown, stSavepoint, stUnknown, stSavepointName},
    {stRollback, stUnknown, stUnknown, stTo, stUnknown, stSavepointName},
    {stSelect, stUnknown, stLoadExtension, stOpenParen, stUnknown, stFileName},
    {stSelect, stLoadExtension, stFileName, stComma, stUnknown, stEntryPoint},
    {stSelect, stFrom, stUnknown, stUnknown, stDot, stDatabaseName},
    {stSelect, stJoin, stUnknown, stUnknown, stDot, stDatabaseName},
    {stSelect, stFrom, stDatabaseName, stDot, stUnknown, stTableName},
    {stSelect, stJoin, stDatabaseName, stDot, stUnknown, stTableName},
    {stSelect, stUnknown, stFieldName, stAs, stUnknown, stFieldAlias},
    {stSelect, stUnknown, stTableName, stAs, stUnknown, stTableAlias},
    {stSelect, stFrom, stUnknown, stTableName, stUnknown, stTableAlias},
    {stSelect, stJoin, stUnknown, stTableName, stUnknown, stTableAlias},
    {stSelect, stFrom, stUnknown, stUnknown, stUnknown, stTableName},
    {stSelect, stJoin, stUnknown, stUnknown, stUnknown, stTableName},
    {stSelect, stUnknown, stUnknown, stFieldName, stUnknown, stFieldAlias},
    {stSelect, stSelect, stUnknown, stUnknown, stDot, stTableName},
    {stSelect, stSelect, stUnknown, stUnknown, stUnknown, stFieldName},
    {stSelect, stOrderBy, stUnknown, stOrderBy, stDot, stTableName},
    {stSelect, stOrderBy, stUnknown, stOrderBy, stUnknown, stFieldName},
    {stSelect, stGroupBy, stUnknown, stGroupBy, stDot, stTableName},
    {stSelect, stGroupBy, stUnknown, stGroupBy, stUnknown, stFieldName},
    {stUpdate, stUpdate, stUnknown, stUnknown, stDot, stDatabaseName},
    {stUpdate, stUpdate, stDatabaseName, stDot, stUnknown, stTableName},
    {stUpdate, stUpdate, stUnknown, stUnknown, stUnknown, stTableName},
    {stUpdate, stUnknown, stUnknown, stSet, stUnknown, stFieldName},
    {stUpdate, stUnknown, stUnknown, stComma, stUnknown, stFieldName},
    {stSavepoint, stUnknown, stUnknown, stSavepoint, stUnknown, stSavepointName},
    {stRelease, stUnknown, stUnknown, stSavepoint, stUnknown, stSavepointName},
    {stRelease, stUnknown, stUnknown, stUnknown, stUnknown, stSavepointName},
    {stDropTable, stUnknown, stUnknown, stUnknown, stDot, stDatabaseName},
    {stDropTable, stUnknown, stDatabaseName, stDot, stUnknown, stTableName},
    {stDropTable, stUnknown, stUnknown, stUnknown, stUnknown, stTableName},
    {stDropView, stUnknown, stUnknown, stUnknown, stDot, stDatabaseName},
    {stDropView, stUnknown, stDatabaseName, stDot, stUnknown, stViewName},
    {stDropView, stUnknown, stUnknown, stUnknown, stUnknown, stViewName},
    {stDropTrigger, stUnknown, stUnknown, stUnknown, stDot, stDatabaseName},
    {stDropTrigger, stUnknown, stDatabaseName, stDot, stUnknown, stTriggerName},
    {stDropTrigger, stUnknown, stUnknown, stUnknown, stUnknown, stTriggerName},
    {stDropIndex, stUnknown, stUnknown, stUnknown, stDot, stDatabaseName},
    {stDropIndex, stUnknown, stDatabaseName, stDot, stUnknown, stIndexName},
    {stDropIndex, stUnknown, stUnknown, stUnknown, stUnknown, stIndexName},
    {stCreateVirtualTable, stUnknown, stUnknown, stCreateVirtualTable, stDot, stDatabaseName},
    {stCreateVirtualTable, stUnknown, stDatabaseName, stDot, stUnknown, stTableName},
    {stCreateVirtualTable, stUnknown, stUnknown, stCreateVirtualTable, stUnknown, stTableName},
    {stUnknown, stUnknown, stUnknown, stUnknown, stDot, stTableName},
};

// The sizes are fixed here so that a rule cannot be added or dropped unnoticed; the positions used
// for `OverrideRules` depend on its order as well.
static_assert(std::size(FirstRules) == 4 && std::size(OverrideRules) == 16 && std::size(RoleRules) == 117);

// The keyword rules grouped by the ASCII-lowered first word, each group in list order, so that a token is compared
// only with the rules that can match it; the first match in list order still wins.
struct TKeywordIndex {
  // A keyword rule with its phrase already split, one word per token to be matched.
  struct TRule {
    QStringList Words;
    TSQLTokenType Class;
  };
  // Same order as `KeywordRules`, so a position here is also the rank of the rule.
  std::vector<TRule> Rules;
  // Maps a lowered first word to positions in `Rules`. The positions ascend, because the rules are
  // added in list order.
  QHash<QString, std::vector<int>> ByFirstWord;
  // Lets a token be turned down by its length before its text is lowered and looked up.
  qsizetype LongestFirstWord = 0;
};

// The index is built on the first call and only read afterwards. Initialisation of a local static
// is thread-safe in C++, and the reference stays valid for the rest of the run.
const TKeywordIndex &KeywordIndex() {
  static const TKeywordIndex Index = [] {
    TKeywordIndex Result;
    for (const TKeywordRule &Rule : KeywordRules) {
      const QStringList Words = QString::fromUtf16(Rule.Phrase).split(QLatin1Char(' '));
      // Taken before the rule is appended, when the size equals the position the rule is about to
      // get.
      const int RuleIndex = int(Result.Rules.size());
      Result.Rules.push_back({Words, Rule.Class});
      // The first rule of a word creates its group, later ones join it. The thirteen phrases that
      // begin with CREATE thus share one group, with plain CREATE as its last entry.
      Result.ByFirstWord[AsciiLowerCase(Words.first())].push_back(RuleIndex);
      // Only first words count, as the lookup sees one token at a time. With the present table the
      // longest is CURRENT_TIMESTAMP, 17 characters.
      Result.LongestFirstWord = std::max(Result.LongestFirstWord, Words.first().size());
    }
    return Result;
  }();
  return Index;
}

// Gives the class a token starts with from its lexical type alone. Only tokens that start as
// `stUnknown` or `stLiteral` are looked at more closely by the walk; punctuation, numbers and
// parameters are final unless a rule has set them in advance.
TSQLTokenType InitialClass(TTokenType Type) {
  switch (Type) {
  case ttUnknown:
    return stUnknown;
  case ttPredicate:
    return stPredicate;
  case ttNumber:
    return stNumber;
  case ttComma:
    return stComma;
  case ttDot:
    return stDot;
  case ttOpenParen:
    return stOpenParen;
  case ttCloseParen:
    return stCloseParen;
  case ttSemicolon:
    return stSemicolon;
  case ttParam:
    return stParam;
  case ttLiteral:
    return stLiteral;
  }
  // A type without a case above starts as unknown too and is then classified like a word.
  return stUnknown;
}

// Words that open a new section of a statement. Words not listed leave the section as it is: in
// UPDATE t SET a = 1 the tokens after SET still belong to the `stUpdate` section. `TClassifier`
// applies this only outside parentheses.
bool IsSectionWord(TSQLTokenType Class) {
  switch (Class) {
  case stCreateIndex:
  case stCreateTable:
  case stCreateVirtualTable:
  case stFrom:
  case stGroupBy:
  case stInsert:
  case stJoin:
  case stLoadExtension:
  case stOn:
  case stOrderBy:
  case stSelect:
  case stUpdate:
  case stValues:
  case stWhere:
    return true;
  default:
    return false;
  }
}

// Words that can name the command of a statement. The first one met is kept, so EXPLAIN SELECT has
// the command `stExplain`, and the rules that demand `stSelect` do not apply to it.
bool IsCommandWord(TSQLTokenType Class) {
  switch (Class) {
  case stAlterTable:
  case stAnalyze:
  case stAttach:
  case stBegin:
  case stCommit:
  case stCreateIndex:
  case stCreateTable:
  case stCreateTrigger:
  case stCreateView:
  case stCreateVirtualTable:
  case stDelete:
  case stDetach:
  case stDropIndex:
  case stDropTable:
  case stDropTrigger:
  case stDropView:
  case stEnd:
  case stExplain:
  case stInsert:
  case stPragma:
  case stReindex:
  case stRelease:
  case stReplace:
  case stRollback:
  case stSavepoint:
  case stSelect:
  case stUpdate:
  case stVacuum:
    return true;
  default:
    return false;
  }
}

// Words after which a select-list column is part of an expression rather than a plain column.
bool IsExpressionOperator(TSQLTokenType Class) {
  switch (Class) {
  case stAnd:
  case stGlob:
  case stIn:
  case stIs:
  case stLike:
  case stMatch:
  case stOperator:
  case stOr:
  case stRegexp:
    return true;
  default:
    return false;
  }
}

// Constraint words that keep their class where a column name would otherwise be expected.
bool IsConstraintWord(TSQLTokenType Class) {
  return Class == stCheck || Class == stConstraint || Class == stForeignKey || Class == stPrimaryKey ||
         Class == stUnique;
}
// One classification walk over a token list. Tokens before the current one are kept in `FDone` (a phrase
// folded into its first token counts once); tokens after it are read from the list, where nothing has been
// consumed yet. The words a phrase folds away are only marked during the walk and removed in one pass at the
// end, so that a statement with many phrases costs linear time rather than one list shift per phrase.
class TClassifier {
public:
  // The list is held by reference and edited in place, so it must outlive the classifier.
  explicit TClassifier(TTokenList &Tokens) : FTokens(Tokens) {}

  // Classifies every token, removes the folded words and returns the command.
  TSQLTokenType Run() {
    // The count holds for the whole walk, because folded words stay in the list until
    // `RemoveFolded`.
    const qsizetype Count = FTokens.Count();
    // Done for the whole list before the walk starts, since `ClassifyWord` looks ahead and must
    // find the dots behind the current word already classified.
    for (qsizetype Index = 0; Index < Count; ++Index)
      At(Index)->FSQLToken = InitialClass(At(Index)->FTokenType);
    FFolded.assign(size_t(Count), false);
    FDone.reserve(size_t(Count));
    // Unclosed "(" so far; a stray ")" is ignored rather than counted below zero, so that it cannot stop the
    // sections of the rest of the statement.
    qsizetype Depth = 0;
    for (FPos = 0; FPos < Count; ++FPos) {
      // Kept in a local because folding moves `FPos` on to the last word of the phrase, while the
      // class is stored in the first one.
      TSQLToken *Current = At(FPos);
      // The token is added before it is classified, so that it is `Current()` and its predecessor
      // is `Behind(1)` when the rules are tried.
      FDone.push_back(Current);
      if (Current->FSQLToken == stOpenParen)
        ++Depth;
      else if (Current->FSQLToken == stCloseParen && Depth > 0)
        --Depth;
      // Literals are included because the first and override rules can make a name of them, such
      // as the file name after ATTACH. A literal that nothing matches keeps its class.
      if (Current->FSQLToken == stUnknown || Current->FSQLToken == stLiteral)
        ClassifyWord();
      // Read again after `ClassifyWord`, which may have changed it; section and command depend on
      // the final class.
      const TSQLTokenType Class = Current->FSQLToken;
      // Inside parentheses the outer section stays in force. In SELECT a FROM (SELECT b FROM t)
      // WHERE c the inner tokens keep the section `stFrom`, and WHERE opens the next one.
      if (Depth == 0 && IsSectionWord(Class))
        FSection = Class;
      // Only the first command word counts; later ones, such as the statements in a trigger body,
      // leave the command alone. Because it is set after classification, rules that demand a
      // command cannot match the word that sets it.
      if (FCommand == stUnknown && IsCommandWord(Class))
        FCommand = Class;
      // Stored after the update, so a section word belongs to the section it opens.
      Current->FSection = FSection;
    }
    // Must come before `MarkExpressions`, which compares neighbours in the list; leftover words of
    // a phrase would stand between them.
    RemoveFolded();
    if (FCommand == stSelect)
      MarkExpressions();
    return FCommand;
  }

private:
  // The cast relies on the list holding `TSQLToken` objects, which `TSQLParser::CreateToken`
  // provides. The index is not checked here; `Ahead` checks its own against the count.
  TSQLToken *At(qsizetype Index) const { return static_cast<TSQLToken *>(FTokens.GetToken(Index)); }
  TSQLToken *Current() const { return FDone.back(); }
  // The token Distance places before the current one, or null.
  TSQLToken *Behind(qsizetype Distance) const {
    // Computed in a signed type so that a distance past the start turns negative: with two tokens
    // done, a distance of 2 gives -1 and thus null.
    const qsizetype Index = qsizetype(FDone.size()) - 1 - Distance;
    return Index >= 0 ? FDone[size_t(Index)] : nullptr;
  }
  // The token Distance places after the current one (after its phrase, once folded), or null.
  TSQLToken *Ahead(qsizetype Distance) const {
    const qsizetype Index = FPos + Distance;
    return Index < FTokens.Count() ? At(Index) : nullptr;
  }

  // Decides the class of the current word in steps: IF NOT EXISTS, first rules, keywords, names in
  // three parts, override rules and, if it is still unknown, role rules. Each step sees what the
  // earlier ones left, so moving a step changes results.
  void ClassifyWord() {
    TSQLToken *Word = Current();
    static const QStringList IfNotExists = {QStringLiteral("IF"), QStringLiteral("NOT"), QStringLiteral("EXISTS")};
    // Tried before the first rules, because in CREATE TABLE IF NOT EXISTS t they would take IF for
    // the table name.
    bool Matched = MatchPhrase(IfNotExists, stIfNotExists);
    // These run ahead of the keywords so that a table may be named like one: in CREATE TABLE
    // action the second word becomes `stTableName`, not `stAction`.
    for (const TContextRule &Rule : FirstRules) {
      if (Matched)
        break;
      Matched = MatchContext(Rule);
    }
    // A token flagged as an identifier is not compared with the keywords, so a name spelled like a
    // keyword can still get its role from the rules below.
    if (!Matched && !Word->FIsIdent)
      MatchKeywords();

    // Handles names in three parts. In main.t.a the word main sees dots at distances 1 and 3 and
    // makes itself the database and t the table. The walk later leaves t alone, since it no longer
    // starts as unknown or literal. A token at distance 2 implies one at distance 1, so a single
    // null check covers both.
    TSQLToken *AfterDot = Ahead(2);
    if (AfterDot && Ahead(1)->FSQLToken == stDot && Ahead(3) && Ahead(3)->FSQLToken == stDot) {
      Word->FSQLToken = stDatabaseName;
      AfterDot->FSQLToken = stTableName;
    }

    // Noted before the loop, because an override rule may replace the class while the later rules
    // still depend on what the word was.
    const bool KeepsConstraintWord = IsConstraintWord(Word->FSQLToken);
    const bool IsDatabaseWord = Word->FSQLToken == stDatabase;
    // There is no early exit: the last matching rule decides. For a in PRIMARY KEY (a) the rule
    // for any open parenthesis first gives `stFieldName`, then a later one replaces it with
    // `stPrimaryKeyFieldName`.
    for (int RuleIndex = 0; RuleIndex < int(std::size(OverrideRules)); ++RuleIndex) {
      if (KeepsConstraintWord && RuleIndex >= FirstListRule && RuleIndex <= LastListRule)
        continue;
      // With DATABASE left as it is, the token after it finds ATTACH and DATABASE behind it and
      // becomes the file name through the next rule.
      if (IsDatabaseWord && RuleIndex == AttachFileRule)
        continue;
      MatchContext(OverrideRules[RuleIndex]);
    }

    if (Word->FSQLToken != stUnknown)
      return;
    // The first match ends the search, so a rule that asks for a following dot stands before its
    // counterpart without one. After FROM, the word main in main.t becomes `stDatabaseName`, while
    // a lone t becomes `stTableName`.
    for (const TContextRule &Rule : RoleRules)
      if (MatchContext(Rule))
        return;
  }

  // Tries the keyword rules that share the first word of the current token; without a match the
  // class is left unchanged.
  void MatchKeywords() {
    const TKeywordIndex &Keywords = KeywordIndex();
    const QString &Value = Current()->FValue;
    // Spares long names and literals the lowered copy and the lookup; no first word is longer than
    // this, so no match is lost.
    if (Value.size() > Keywords.LongestFirstWord)
      return;
    const auto Group = Keywords.ByFirstWord.constFind(AsciiLowerCase(Value));
    if (Group == Keywords.ByFirstWord.cend())
      return;
    // The group is in list order. For NOT x the phrases NOT DEFERRABLE, NOT INDEXED and NOT NULL
    // fail one after the other before plain NOT matches.
    for (const int RuleIndex : *Group) {
      const TKeywordIndex::TRule &Rule = Keywords.Rules[size_t(RuleIndex)];
      const bool Matched =
          Rule.Words.size() == 1 ? MatchWord(Rule.Words.first(), Rule.Class) : MatchPhrase(Rule.Words, Rule.Class);
      if (Matched)
        return;
    }
  }

  // Unlike `MatchPhrase` this leaves text, size and position untouched and sets only the class.
  bool MatchWord(QStringView Word, TSQLTokenType Class) {
    if (!SameTextAscii(Current()->FValue, Word))
      return false;
    Current()->FSQLToken = Class;
    return true;
  }

  // Folds the current token and the ones after it into the current token when their texts are Words.
  bool MatchPhrase(const QStringList &Words, TSQLTokenType Class) {
    const qsizetype WordCount = Words.size();
    // A phrase that would run past the end cannot match: three words at position 4 of a list of 6
    // need 7 tokens. The check also keeps `Ahead` below from returning null.
    if (WordCount == 0 || FPos + WordCount > FTokens.Count())
      return false;
    // All words are compared before anything is changed, so a failed attempt leaves the tokens
    // ready for the next rule.
    for (qsizetype WordIndex = 0; WordIndex < WordCount; ++WordIndex)
      if (!SameTextAscii(Ahead(WordIndex)->FValue, Words[WordIndex]))
        return false;
    TSQLToken *First = Current();
    const TToken *Last = Ahead(WordCount - 1);
    // The text is rebuilt with single blanks, whatever separated the words in the source, and
    // keeps their letter case.
    QString Value = First->FValue;
    for (qsizetype WordIndex = 1; WordIndex < WordCount; ++WordIndex) {
      Value += QLatin1Char(' ') + Ahead(WordIndex)->FValue;
      FFolded[size_t(FPos + WordIndex)] = true;
    }
    // The size covers the source from the start of the first word to the end of the last. With
    // CREATE at 0 and a TABLE of 5 characters at 8 it is 8 + 5 - 0 = 13, although the joined text
    // has 12 characters; the two lengths must not be used for one another.
    First->FSize = Last->FStartPos + Last->FSize - First->FStartPos;
    First->FValue = Value;
    First->FSQLToken = Class;
    // Moves on to the last word of the phrase, so that the loop in `Run` continues behind it and
    // `Ahead(1)` sees the token after it. It comes last because the lines above count from the
    // first word.
    FPos += WordCount - 1;
    return true;
  }

  // Tests the conditions of one rule and assigns its class only when they all hold; a failed rule
  // changes nothing.
  bool MatchContext(const TContextRule &Rule) {
    if (Rule.Command != stUnknown && FCommand != Rule.Command)
      return false;
    if (Rule.Section != stUnknown && FSection != Rule.Section)
      return false;
    // A missing token counts as a mismatch, so rules that look back cannot match at the start of
    // the text.
    if (Rule.TwoBack != stUnknown && (!Behind(2) || Behind(2)->FSQLToken != Rule.TwoBack))
      return false;
    if (Rule.OneBack != stUnknown && (!Behind(1) || Behind(1)->FSQLToken != Rule.OneBack))
      return false;
    // The dot is the only value of Next that is tested, and by its text, not its class; another
    // value in a rule would have no effect.
    if (Rule.Next == stDot && (!Ahead(1) || Ahead(1)->FValue != QLatin1String(".")))
      return false;
    Current()->FSQLToken = Rule.Class;
    return true;
  }

  // The list offers no way to move a token, so each kept token behind a folded word is copied forward.
  void RemoveFolded() {
    // Replacing and deleting tokens below would leave dangling pointers in here.
    FDone.clear();
    const qsizetype Count = FTokens.Count();
    qsizetype Write = 0;
    for (qsizetype Read = 0; Read < Count; ++Read) {
      if (FFolded[size_t(Read)])
        continue;
      // Tokens before the first folded word are already in place and are not copied. Write never
      // passes Read, so a token is copied before its own place is overwritten. For CREATE, TABLE,
      // t the token t moves from place 2 to place 1.
      if (Write != Read)
        FTokens.SetToken(Write, std::make_unique<TSQLToken>(*At(Read)));
      ++Write;
    }
    // Drops the surplus from the end, so no deletion has to shift other tokens.
    while (FTokens.Count() > Write)
      FTokens.Delete(FTokens.Count() - 1);
  }

  // A select-list column directly before an operator is part of an expression.
  void MarkExpressions() {
    // Starts at 1 because each step looks at the token before. In SELECT a + b FROM t the walk has
    // made a an `stFieldName`, as the operator behind it was not yet known; here it becomes
    // `stExpression`. The b already got that class from the rule for words after an operator.
    for (qsizetype Index = 1; Index < FTokens.Count(); ++Index) {
      const TSQLToken *Token = At(Index);
      TSQLToken *Previous = At(Index - 1);
      if (Token->FSection == stSelect && IsExpressionOperator(Token->FSQLToken) && Previous->FSQLToken == stFieldName)
        Previous->FSQLToken = stExpression;
    }
  }

  TTokenList &FTokens;
  // Pointers owned by the token list, in order of the walk; the last one is the current token.
  std::vector<TSQLToken *> FDone;
  // Indexed by list position, not by position in `FDone`, which is shorter once a phrase has been
  // folded.
  std::vector<bool> FFolded;
  // List position of the last token consumed, which for a folded phrase is its last word.
  qsizetype FPos = 0;
  TSQLTokenType FCommand = stUnknown;
  TSQLTokenType FSection = stUnknown;
};

} // namespace

// The tokens are ensured first, because the command is found only as part of `Tokenize`. It is
// `stUnknown` when the text holds no command word.
TSQLTokenType TSQLParser::SQLCommand() {
  EnsureTokens();
  return FSQLCommand;
}

// The cast holds because `CreateToken` makes the tokens of this parser.
TSQLToken *TSQLParser::GetTokens(qsizetype Index) {
  return static_cast<TSQLToken *>(TTokenizer::GetTokens(Index));
}

// The base class must fill the list first, as classification works on finished tokens. Later
// readers get the folded list, with a phrase as one token.
void TSQLParser::Tokenize() {
  TTokenizer::Tokenize();
  Classify();
}

// Makes the base class fill its list with the derived token type, on which the static casts in
// this unit depend.
std::unique_ptr<TToken> TSQLParser::CreateToken() const { return std::make_unique<TSQLToken>(); }

// Clears the command along with the base state, so that the command of an earlier text does not
// outlast its tokens.
void TSQLParser::Reset() {
  TTokenizer::Reset();
  FSQLCommand = stUnknown;
}

// Needs a freshly split list and must run once for it. A second run would reset the classes and
// then find no keyword for a joined text such as CREATE TABLE, because the keywords are looked up
// by single words.
void TSQLParser::Classify() { FSQLCommand = TClassifier(FTokens).Run(); }

} // namespace OrloTinyParser
