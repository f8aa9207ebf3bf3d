/*
 * Checks how the parser cuts SQL text into tokens and gives each token a class and a section, and
 * the whole text a command. Most tests are tables of statements that CheckStatement runs one by
 * one, each through a new parser. Tokens are looked up there by their text, so a case names only
 * those that matter to it and leaves the rest unchecked. The tests that use a parser directly
 * cover what such a table cannot express: positions and sizes of folded phrases, repeated SetText
 * calls and bad indexes. In all of them SetText comes first, and the command and tokens are read
 * afterwards.
 */
#include "Orlo.SQLite3.TinyParser.SQLParser.h"

#include "Platform.SysUtils.h"

#include <QLocale>
#include <QMetaEnum>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrloTinyParser;

namespace {

// Gives the enum key, so that a failed comparison prints "stSelect" and not a number. A value
// without a key makes valueToKey return null, from which no std::string may be built; such a value
// is printed as "value 300", for example.
std::string Name(TSQLTokenType Class) {
  const char *Key = QMetaEnum::fromType<TSQLTokenType>().valueToKey(Class);
  return Key ? std::string(Key) : "value " + std::to_string(int(Class));
}

// Decodes as UTF-8 because some cases hold letters outside ASCII, written as byte escapes.
QString S(const char *Utf8) { return QString::fromUtf8(Utf8); }

// One token picked by its text (as the classifier holds it, folded phrases joined by one blank) and, when
// the text occurs more than once, by its occurrence (1-based).
struct TExpect {
  const char *Value;
  TSQLTokenType Class;
  // The section the token stands in. A word that opens a section already belongs to it: FROM has
  // class stFrom and section stFrom. Before the first such word the section is stUnknown.
  TSQLTokenType Section;
  // Counts only tokens with exactly this text, letter case included: in "key TEXT, ... PRIMARY KEY
  // (key)" the word KEY is not counted as a "key".
  int Occurrence = 1;
};

struct TStatementCase {
  const char *Name;
  const char *Sql;
  // What SQLCommand() must return for the whole text, which can differ from the class of the first
  // token: a statement starting with WITH is expected to be stSelect.
  TSQLTokenType Command;
  // May be empty, as in the case "Vacuum"; then only the command is checked.
  std::vector<TExpect> Tokens;
};

// Runs one case through a parser of its own, so no state passes from case to case. A wrong
// command, class or section is reported and the check goes on. A token that is not found ends this
// function, which skips the remaining tokens of the case, but the caller's loop still goes on to
// the next case.
void CheckStatement(const TStatementCase &Case) {
  SCOPED_TRACE(Case.Name);
  TSQLParser Parser;
  Parser.SetText(S(Case.Sql));
  EXPECT_EQ(Name(Parser.SQLCommand()), Name(Case.Command));
  for (const TExpect &Expect : Case.Tokens) {
    SCOPED_TRACE(std::string(Expect.Value) + " #" + std::to_string(Expect.Occurrence));
    const TSQLToken *Found = nullptr;
    int Seen = 0;
    // Seen grows only when the text matches, because && skips the increment otherwise. For {"a",
    // ..., 2} and "SELECT a, b FROM main.t WHERE a = 1", the first a sets Seen to 1 and the a
    // after WHERE sets it to 2, which ends the search.
    for (qsizetype Index = 0; Index < Parser.TokenCount() && !Found; ++Index)
      if (Parser.Tokens(Index)->FValue == S(Expect.Value) && ++Seen == Expect.Occurrence)
        Found = Parser.Tokens(Index);
    ASSERT_NE(Found, nullptr) << "token not found";
    EXPECT_EQ(Name(TSQLTokenType(Found->FSQLToken)), Name(Expect.Class));
    EXPECT_EQ(Name(TSQLTokenType(Found->FSection)), Name(Expect.Section));
  }
}

} // namespace

// The class of a name depends on its place. In the select list, GROUP BY and ORDER BY a column is
// stFieldName, but a bare column after WHERE stays stUnknown. The name before a dot is a table, or
// a database when the name after the dot is a table: "main.t.a" gives database, table and field.
// An alias used as a prefix, like w in "w.id", counts as a table name too. An operator between
// blanks or a LIKE turns the column beside it into stExpression, while "a+b" without blanks is one
// single word.
TEST(SQLParser, ClassifiesQueries) {
  // Words inside parentheses do not change the section: in "WHERE b IN (SELECT c FROM u) ORDER BY
  // a" the inner SELECT and FROM stay in stWhere, and ORDER BY opens the next section. LIMIT and
  // OFFSET open none and remain in stOrderBy. LEFT still belongs to stFrom; only JOIN opens
  // stJoin. The command is kept once found, so "SELECT 1; UPDATE t SET a = 1" remains stSelect
  // although UPDATE opens its own section, and EXPLAIN is not replaced by the SELECT after it.
  const TStatementCase Cases[] = {
      {"SelectWhereOrderBy",
       "SELECT a, b FROM main.t WHERE a = 1 ORDER BY b",
       stSelect,
       {{"SELECT", stSelect, stSelect},
        {"a", stFieldName, stSelect},
        {"b", stFieldName, stSelect},
        {"FROM", stFrom, stFrom},
        {"main", stDatabaseName, stFrom},
        {".", stDot, stFrom},
        {"t", stTableName, stFrom},
        {"WHERE", stWhere, stWhere},
        {"a", stUnknown, stWhere, 2},
        {"=", stPredicate, stWhere},
        {"1", stNumber, stWhere},
        {"ORDER BY", stOrderBy, stOrderBy},
        {"b", stFieldName, stOrderBy, 2}}},
      {"SelectJoinsAliasesGroupBy",
       "SELECT t.a, u.b AS x FROM t AS v LEFT JOIN main.u w ON v.id = w.id GROUP BY t.a",
       stSelect,
       {{"t", stTableName, stSelect},
        {"a", stFieldName, stSelect},
        {"u", stTableName, stSelect},
        {"b", stFieldName, stSelect},
        {"x", stFieldAlias, stSelect},
        {"t", stTableName, stFrom, 2},
        {"v", stTableAlias, stFrom},
        {"LEFT", stLeft, stFrom},
        {"JOIN", stJoin, stJoin},
        {"main", stDatabaseName, stJoin},
        {"u", stTableName, stJoin, 2},
        {"w", stTableAlias, stJoin},
        {"ON", stOn, stOn},
        {"w", stTableName, stOn, 2},
        {"id", stFieldName, stOn, 2},
        {"GROUP BY", stGroupBy, stGroupBy},
        {"t", stTableName, stGroupBy, 3},
        {"a", stFieldName, stGroupBy, 2}}},
      {"SelectModifiersAggregatesLimit",
       "SELECT DISTINCT a AS x, count(*) FROM t ORDER BY a COLLATE nocase DESC LIMIT 10 OFFSET 5",
       stSelect,
       {{"DISTINCT", stDistinct, stSelect},
        {"a", stFieldName, stSelect},
        {"AS", stAs, stSelect},
        {"x", stFieldAlias, stSelect},
        {"count", stCount, stSelect},
        {"*", stAllFields, stSelect},
        {"t", stTableName, stFrom},
        {"a", stFieldName, stOrderBy, 2},
        {"nocase", stCollateOption, stOrderBy},
        {"DESC", stDescending, stOrderBy},
        {"LIMIT", stLimit, stOrderBy},
        {"OFFSET", stOffset, stOrderBy}}},
      {"SelectExpressionWithBlanks",
       "SELECT a + b FROM t",
       stSelect,
       {{"a", stExpression, stSelect},
        {"+", stOperator, stSelect},
        {"b", stExpression, stSelect},
        {"t", stTableName, stFrom}}},
      {"SelectExpressionWithoutBlanksIsOneWord", "SELECT a+b FROM t", stSelect, {{"a+b", stFieldName, stSelect}}},
      {"SelectComparisonInListMakesExpression",
       "SELECT a LIKE 'x%', b FROM t",
       stSelect,
       {{"a", stExpression, stSelect}, {"LIKE", stLike, stSelect}, {"b", stFieldName, stSelect}}},
      {"SubSelectKeepsOuterSection",
       "SELECT a FROM t WHERE b IN (SELECT c FROM u) ORDER BY a",
       stSelect,
       {{"IN", stIn, stWhere},
        {"SELECT", stSelect, stWhere, 2},
        {"c", stUnknown, stWhere},
        {"FROM", stFrom, stWhere, 2},
        {"u", stTableName, stWhere},
        {")", stCloseParen, stWhere},
        {"ORDER BY", stOrderBy, stOrderBy}}},
      {"QuotedNameIsNeverAKeyword",
       "SELECT * FROM \"select\" JOIN [from] ON 'where'",
       stSelect,
       {{"*", stAllFields, stSelect},
        {"\"select\"", stTableName, stFrom},
        {"[from]", stTableName, stJoin},
        {"'where'", stLiteral, stOn}}},
      {"ThreePartNameInSelectList",
       "SELECT main.t.a FROM t",
       stSelect,
       {{"main", stDatabaseName, stSelect}, {"t", stTableName, stSelect}, {"a", stFieldName, stSelect}}},
      {"IndexedBy",
       "SELECT a FROM t INDEXED BY ix",
       stSelect,
       {{"INDEXED BY", stIndexedBy, stFrom}, {"ix", stIndexName, stFrom}}},
      {"ParametersNumbersAndLiteralsOnlyTakeTheSection",
       "SELECT :p, 1, 'x' FROM t WHERE a = @q",
       stSelect,
       {{":p", stParam, stSelect}, {"1", stNumber, stSelect}, {"'x'", stLiteral, stSelect}, {"@q", stParam, stWhere}}},
      {"LoadExtensionArguments",
       "SELECT load_extension(lib, entry)",
       stSelect,
       {{"load_extension", stLoadExtension, stLoadExtension},
        {"lib", stFileName, stLoadExtension},
        {"entry", stEntryPoint, stLoadExtension}}},
      {"WithClause",
       "WITH RECURSIVE r(n) AS (SELECT 1) SELECT n FROM r",
       stSelect,
       {{"WITH", stWith, stUnknown},
        {"RECURSIVE", stRecursive, stUnknown},
        {"r", stUnknown, stUnknown},
        {"SELECT", stSelect, stUnknown},
        {"SELECT", stSelect, stSelect, 2},
        {"n", stFieldName, stSelect, 2},
        {"r", stTableName, stFrom, 2}}},
      {"SemicolonResetsNothing",
       "SELECT 1; UPDATE t SET a = 1",
       stSelect,
       {{";", stSemicolon, stSelect}, {"UPDATE", stUpdate, stUpdate}}},
      {"ExplainQueryPlan",
       "EXPLAIN QUERY PLAN SELECT a FROM t",
       stExplain,
       {{"QUERY PLAN", stQueryPlan, stUnknown}, {"SELECT", stSelect, stSelect}, {"t", stTableName, stFrom}}},
  };
  for (const TStatementCase &Case : Cases)
    CheckStatement(Case);
}

// INSERT and UPDATE open a section, whereas REPLACE and DELETE leave it at stUnknown until a word
// such as FROM follows. INTO and SET stay in the section of their command. The names in
// parentheses after the table of an INSERT are fields, but those in the VALUES list are stUnknown.
// "INSERT INTO t SELECT a FROM u" keeps the command stInsert, though SELECT and FROM change the
// section.
TEST(SQLParser, ClassifiesDataChanges) {
  const TStatementCase Cases[] = {
      {"Insert",
       "INSERT INTO main.t (a, b) VALUES (x, y)",
       stInsert,
       {{"INSERT", stInsert, stInsert},
        {"INTO", stInto, stInsert},
        {"main", stDatabaseName, stInsert},
        {"t", stTableName, stInsert},
        {"a", stFieldName, stInsert},
        {"b", stFieldName, stInsert},
        {"VALUES", stValues, stValues},
        {"x", stUnknown, stValues}}},
      {"InsertDefaultValues",
       "insert into t default values",
       stInsert,
       {{"t", stTableName, stInsert}, {"default values", stDefaultValues, stInsert}}},
      {"InsertSelect",
       "INSERT INTO t SELECT a FROM u",
       stInsert,
       {{"t", stTableName, stInsert}, {"SELECT", stSelect, stSelect}, {"u", stTableName, stFrom}}},
      {"Replace", "REPLACE INTO t VALUES (1)", stReplace, {{"REPLACE", stReplace, stUnknown}}},
      {"Update",
       "UPDATE main.t SET a = 1, b = 2 WHERE c = 3",
       stUpdate,
       {{"UPDATE", stUpdate, stUpdate},
        {"main", stDatabaseName, stUpdate},
        {"t", stTableName, stUpdate},
        {"SET", stSet, stUpdate},
        {"c", stUnknown, stWhere}}},
      {"Delete",
       "DELETE FROM t WHERE a = 1",
       stDelete,
       {{"DELETE", stDelete, stUnknown},
        {"FROM", stFrom, stFrom},
        {"t", stTableName, stFrom},
        {"a", stUnknown, stWhere}}},
  };
  for (const TStatementCase &Case : Cases)
    CheckStatement(Case);
}

// CREATE TABLE, CREATE INDEX and CREATE VIRTUAL TABLE open a section of their own; CREATE VIEW,
// CREATE TRIGGER, ALTER and DROP leave it at stUnknown. Within CREATE TABLE the section stays the
// same to the end, even at ON DELETE or ON CONFLICT, but in an index or a trigger ON opens stOn.
// The UPDATE in the trigger's body opens stUpdate, and END is still in it, because the semicolon
// before END does not reset the section.
TEST(SQLParser, ClassifiesSchemaStatements) {
  // One name can have several classes in one statement. In the foreign key case "from" is first a
  // column (stFieldName), then the child column of FOREIGN KEY (stChildFieldName), then part of
  // PRIMARY KEY (stPrimaryKeyFieldName), which is why the rows give occurrences 2 and 3. REPLACE
  // is likewise stOnConflictClause after ON CONFLICT, but a command at the start of a text.
  const TStatementCase Cases[] = {
      {"CreateTableWithConstraints",
       "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT, CONSTRAINT c UNIQUE (name))",
       stCreateTable,
       {{"CREATE TABLE", stCreateTable, stCreateTable},
        {"IF NOT EXISTS", stIfNotExists, stCreateTable},
        {"t", stTableName, stCreateTable},
        {"id", stFieldName, stCreateTable},
        {"INTEGER", stFieldType, stCreateTable},
        {"PRIMARY KEY", stPrimaryKey, stCreateTable},
        {"name", stFieldName, stCreateTable},
        {"TEXT", stFieldType, stCreateTable},
        {"CONSTRAINT", stConstraint, stCreateTable},
        {"c", stConstraintName, stCreateTable},
        {"UNIQUE", stUnique, stCreateTable},
        {"name", stUniqueFieldName, stCreateTable, 2}}},
      // Columns named like keywords become column names; the constraint words keep their class, and a
      // column named like a section word does not change the section.
      {"CreateTableKeywordColumnsAndForeignKey",
       "CREATE TEMP TABLE t (key TEXT, from INT, CHECK (key <> ''), "
       "FOREIGN KEY (from) REFERENCES p (id) ON DELETE CASCADE, PRIMARY KEY (key, from))",
       stCreateTable,
       {{"CREATE TEMP TABLE", stCreateTable, stCreateTable},
        {"t", stTableName, stCreateTable},
        {"key", stFieldName, stCreateTable},
        {"TEXT", stFieldType, stCreateTable},
        {"from", stFieldName, stCreateTable},
        {"INT", stFieldType, stCreateTable},
        {"CHECK", stCheck, stCreateTable},
        {"FOREIGN KEY", stForeignKey, stCreateTable},
        {"from", stChildFieldName, stCreateTable, 2},
        {"REFERENCES", stReferences, stCreateTable},
        {"p", stParentTableName, stCreateTable},
        {"id", stParentFieldName, stCreateTable},
        {"ON DELETE", stOnDelete, stCreateTable},
        {"CASCADE", stOnDeleteAction, stCreateTable},
        {"PRIMARY KEY", stPrimaryKey, stCreateTable},
        {"key", stPrimaryKeyFieldName, stCreateTable, 3},
        {"from", stPrimaryKeyFieldName, stCreateTable, 3}}},
      {"CreateTableTypeSizeAndConflictClause",
       "CREATE TABLE t (a VARCHAR(10) NOT NULL DEFAULT d UNIQUE ON CONFLICT REPLACE) WITHOUT ROWID",
       stCreateTable,
       {{"VARCHAR", stFieldType, stCreateTable},
        {"10", stNumber, stCreateTable},
        {"NOT NULL", stNotNull, stCreateTable},
        {"d", stDefaultValue, stCreateTable},
        {"ON CONFLICT", stOnConflict, stCreateTable},
        {"REPLACE", stOnConflictClause, stCreateTable},
        {"WITHOUT ROWID", stWithoutRowid, stCreateTable}}},
      {"CreateUniqueIndex",
       "CREATE UNIQUE INDEX IF NOT EXISTS main.ix ON t (a, b)",
       stCreateIndex,
       {{"CREATE UNIQUE INDEX", stCreateIndex, stCreateIndex},
        {"main", stDatabaseName, stCreateIndex},
        {"ix", stIndexName, stCreateIndex},
        {"ON", stOn, stOn},
        {"t", stTableName, stOn},
        {"a", stFieldName, stOn},
        {"b", stFieldName, stOn}}},
      {"CreateView",
       "CREATE TEMPORARY VIEW IF NOT EXISTS v AS SELECT a FROM t",
       stCreateView,
       {{"CREATE TEMPORARY VIEW", stCreateView, stUnknown},
        {"IF NOT EXISTS", stIfNotExists, stUnknown},
        {"AS", stAs, stUnknown},
        {"SELECT", stSelect, stSelect},
        {"t", stTableName, stFrom}}},
      {"CreateTrigger",
       "CREATE TRIGGER IF NOT EXISTS main.tr AFTER UPDATE OF a, b ON t FOR EACH ROW "
       "BEGIN UPDATE t SET a = 1; END",
       stCreateTrigger,
       {{"CREATE TRIGGER", stCreateTrigger, stUnknown},
        {"main", stDatabaseName, stUnknown},
        {"tr", stTriggerName, stUnknown},
        {"AFTER", stAfter, stUnknown},
        {"UPDATE OF", stUpdateOf, stUnknown},
        {"a", stFieldName, stUnknown},
        {"b", stFieldName, stUnknown},
        {"t", stTableName, stOn},
        {"FOR EACH ROW", stForEachRow, stOn},
        {"BEGIN", stBegin, stOn},
        {"UPDATE", stUpdate, stUpdate},
        {"END", stEnd, stUpdate}}},
      {"CreateVirtualTable",
       "CREATE VIRTUAL TABLE main.docs USING fts5(body)",
       stCreateVirtualTable,
       {{"CREATE VIRTUAL TABLE", stCreateVirtualTable, stCreateVirtualTable},
        {"main", stDatabaseName, stCreateVirtualTable},
        {"docs", stTableName, stCreateVirtualTable},
        {"USING", stUsing, stCreateVirtualTable},
        {"fts5", stModuleName, stCreateVirtualTable}}},
      {"AlterTable",
       "ALTER TABLE t RENAME TO u",
       stAlterTable,
       {{"ALTER TABLE", stAlterTable, stUnknown}, {"t", stTableName, stUnknown}, {"RENAME TO", stRenameTo, stUnknown}}},
      {"DropTableIfExists",
       "DROP TABLE IF EXISTS main.t",
       stDropTable,
       {{"IF EXISTS", stIfExists, stUnknown}, {"main", stDatabaseName, stUnknown}, {"t", stTableName, stUnknown}}},
      {"DropIndex",
       "DROP INDEX ix",
       stDropIndex,
       {{"DROP INDEX", stDropIndex, stUnknown}, {"ix", stIndexName, stUnknown}}},
      {"DropView", "DROP VIEW v", stDropView, {{"v", stViewName, stUnknown}}},
      {"DropTrigger",
       "DROP TRIGGER main.tr",
       stDropTrigger,
       {{"main", stDatabaseName, stUnknown}, {"tr", stTriggerName, stUnknown}}},
  };
  for (const TStatementCase &Case : Cases)
    CheckStatement(Case);
}

// None of these statements opens a section, so each token listed here has the section stUnknown.
// Optional words must not hide the name behind them: sp is a savepoint name after RELEASE, RELEASE
// SAVEPOINT, ROLLBACK TO and ROLLBACK TRANSACTION TO SAVEPOINT alike. DETACH DATABASE is folded
// into one token, while ATTACH DATABASE stays two.
TEST(SQLParser, ClassifiesUtilityStatements) {
  const TStatementCase Cases[] = {
      {"Pragma", "PRAGMA foreign_keys = 1", stPragma, {{"foreign_keys", stPragmaName, stUnknown}}},
      {"Attach",
       "ATTACH 'other.db' AS aux",
       stAttach,
       {{"'other.db'", stFileName, stUnknown}, {"aux", stDatabaseName, stUnknown}}},
      // DATABASE stays a keyword, so that the file name after it is still found.
      {"AttachDatabase",
       "ATTACH DATABASE 'other.db' AS aux",
       stAttach,
       {{"DATABASE", stDatabase, stUnknown},
        {"'other.db'", stFileName, stUnknown},
        {"aux", stDatabaseName, stUnknown}}},
      {"DetachDatabase",
       "DETACH DATABASE aux",
       stDetach,
       {{"DETACH DATABASE", stDetach, stUnknown}, {"aux", stDatabaseName, stUnknown}}},
      {"Savepoint", "SAVEPOINT sp", stSavepoint, {{"sp", stSavepointName, stUnknown}}},
      {"Release", "RELEASE sp", stRelease, {{"sp", stSavepointName, stUnknown}}},
      {"ReleaseSavepoint",
       "RELEASE SAVEPOINT sp",
       stRelease,
       {{"SAVEPOINT", stSavepoint, stUnknown}, {"sp", stSavepointName, stUnknown}}},
      {"RollbackToSavepoint",
       "ROLLBACK TRANSACTION TO SAVEPOINT sp",
       stRollback,
       {{"TRANSACTION", stTransaction, stUnknown}, {"TO", stTo, stUnknown}, {"sp", stSavepointName, stUnknown}}},
      {"RollbackTo", "ROLLBACK TO sp", stRollback, {{"sp", stSavepointName, stUnknown}}},
      {"Begin", "BEGIN IMMEDIATE TRANSACTION", stBegin, {{"IMMEDIATE", stImmediate, stUnknown}}},
      {"Commit", "COMMIT", stCommit, {{"COMMIT", stCommit, stUnknown}}},
      {"End", "END TRANSACTION", stEnd, {{"TRANSACTION", stTransaction, stUnknown}}},
      {"Vacuum", "VACUUM", stVacuum, {}},
      {"Analyze", "ANALYZE main", stAnalyze, {{"main", stDatabaseName, stUnknown}}},
      {"Reindex",
       "REINDEX main.ix",
       stReindex,
       {{"main", stDatabaseName, stUnknown}, {"ix", stTableName, stUnknown}}},
      {"NoCommandWord", "hello world", stUnknown, {{"hello", stUnknown, stUnknown}}},
  };
  for (const TStatementCase &Case : Cases)
    CheckStatement(Case);
}

// A stray ")" of half-written text must not keep the rest of the statement from changing sections.
TEST(SQLParser, StrayCloseParenDoesNotBlockSections) {
  // FROM and WHERE must open their sections here as they do outside parentheses, unlike in the
  // case "SubSelectKeepsOuterSection", where a matching open parenthesis holds the section.
  CheckStatement({"StrayCloseParen",
                  "SELECT a) FROM t WHERE b",
                  stSelect,
                  {{"FROM", stFrom, stFrom}, {"t", stTableName, stFrom}, {"b", stUnknown, stWhere}}});
}

// A folded phrase is one token with two views of the text: FValue holds its words as written,
// joined by one blank, while FStartPos and FSize describe the stretch of source text, with the
// blanks, line breaks and comments between the words. Code that marks a token in the text must use
// the size, not the length of the value.
TEST(SQLParser, FoldsPhrasesIntoTheirFirstToken) {
  struct TCase {
    const char *Name;
    const char *Sql;
    const char *FirstWord; // where the phrase starts in the text
    const char *LastWord;  // its last word, found after FirstWord
    const char *Value;
    TSQLTokenType Class;
    qsizetype TokenCount;
  };
  const TCase Cases[] = {
      {"BlanksBetweenWords", "SELECT a FROM t group  \t by a", "group", "by", "group by", stGroupBy, 6},
      {"CommentBetweenWords", "SELECT a FROM t ORDER /* x */ BY a", "ORDER", "BY", "ORDER BY", stOrderBy, 6},
      {"LineBreaks", "CREATE\nUnique\r\n  Index ix ON t(a)", "CREATE", "Index", "CREATE Unique Index", stCreateIndex,
       7},
      {"ThreeWordsMixedCase", "create table If Not Exists t (a)", "If", "Exists", "If Not Exists", stIfNotExists, 6},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const QString Text = S(Case.Sql);
    TSQLParser Parser;
    Parser.SetText(Text);
    ASSERT_EQ(Parser.TokenCount(), Case.TokenCount);
    const qsizetype Start = Text.indexOf(S(Case.FirstWord));
    const qsizetype End = Text.indexOf(S(Case.LastWord), Start + 1) + qsizetype(qstrlen(Case.LastWord));
    const TSQLToken *Phrase = nullptr;
    // FStartPos counts from 1 and indexOf from 0, hence the + 1. Phrase stays null when no token
    // starts there.
    for (qsizetype Index = 0; Index < Parser.TokenCount(); ++Index)
      if (Parser.Tokens(Index)->FStartPos == Start + 1)
        Phrase = Parser.Tokens(Index);
    ASSERT_NE(Phrase, nullptr);
    EXPECT_EQ(Phrase->FValue, S(Case.Value));
    // In the example above the size is 32 - 16 = 16, although the value "ORDER BY" has only 8
    // characters.
    EXPECT_EQ(Phrase->FSize, End - Start);
    EXPECT_EQ(Name(TSQLTokenType(Phrase->FSQLToken)), Name(Case.Class));
  }
}

// Folding many phrases keeps every other token, in order, with its own position.
TEST(SQLParser, KeepsTheOtherTokensWhenFoldingManyPhrases) {
  // Four phrases are folded here, which turns 20 words and signs into 15 tokens.
  const QString Text = QStringLiteral("SELECT a FROM t WHERE a IS NOT NULL\n GROUP BY a ORDER  BY b IS NULL, c DESC");
  const QStringList Expected = {QStringLiteral("SELECT"), QStringLiteral("a"),        QStringLiteral("FROM"),
                                QStringLiteral("t"),      QStringLiteral("WHERE"),    QStringLiteral("a"),
                                QStringLiteral("IS NOT NULL"), QStringLiteral("GROUP BY"), QStringLiteral("a"),
                                QStringLiteral("ORDER BY"),    QStringLiteral("b"),        QStringLiteral("IS NULL"),
                                QStringLiteral(","),      QStringLiteral("c"),        QStringLiteral("DESC")};
  TSQLParser Parser;
  Parser.SetText(Text);
  // The loop below reads as many tokens as are expected, and an index past the end would raise an
  // exception, so a wrong count ends the test here.
  ASSERT_EQ(Parser.TokenCount(), Expected.size());
  for (qsizetype Index = 0; Index < Expected.size(); ++Index) {
    SCOPED_TRACE(Index);
    const TSQLToken *Token = Parser.Tokens(Index);
    EXPECT_EQ(Token->FValue, Expected[Index]);
    // Cuts the token out of the text by its own position, which counts from 1 where mid() counts
    // from 0. simplified() reduces the two blanks in "ORDER  BY" to one, so that the piece can be
    // compared with the value.
    EXPECT_EQ(Text.mid(Token->FStartPos - 1, Token->FSize).simplified(), Expected[Index]);
  }
  // Token 10 is b, which would be at index 14 without folding, and token 14 is DESC. Checking them
  // shows that class and section still belong to the right token after the words before it have
  // been merged.
  EXPECT_EQ(Parser.Tokens(10)->FSQLToken, stFieldName);
  EXPECT_EQ(Parser.Tokens(10)->FSection, stOrderBy);
  EXPECT_EQ(Parser.Tokens(14)->FSQLToken, stDescending);
}

// A phrase needs all of its words: a half-written one keeps the words apart, and a quoted word breaks it.
TEST(SQLParser, IncompletePhrasesStaySingleWords) {
  // ORDER without BY opens no section and stays in stFrom, and CREATE without a known object word
  // gives no command at all. "IF NOT" at the end of the text also checks that the search for
  // EXISTS copes with having no further token.
  const TStatementCase Cases[] = {
      {"OrderWithoutBy", "SELECT a FROM t ORDER", stSelect, {{"ORDER", stOrder, stFrom}}},
      {"CreateAlone", "CREATE", stUnknown, {{"CREATE", stCreate, stUnknown}}},
      {"CreateTableQuoted", "CREATE \"TABLE\" t", stUnknown, {{"CREATE", stCreate, stUnknown}}},
      {"IfNotAtEnd", "DROP TABLE IF NOT", stDropTable, {{"IF", stIf, stUnknown}, {"NOT", stNot, stUnknown}}},
  };
  for (const TStatementCase &Case : Cases)
    CheckStatement(Case);
}

// Words compare in ASCII case only: a Turkish locale must not break "insert" = "INSERT", and letters that
// Unicode case folding maps onto ASCII letters (dotted capital I, dotless i, long s, Kelvin sign) are no
// keyword letters.
TEST(SQLParser, ComparesWordsInAsciiCaseOnly) {
  // Takes a copy of the default locale, which is put back at the end. A failed check returns only
  // from CheckStatement, so the restoring line is still reached.
  const QLocale Saved;
  // In Turkish the capital of i is the dotted I, so a comparison that used the locale's upper case
  // would not turn "insert" into "INSERT".
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  // Some literals are written in two parts because a hex escape takes in all hex digits that
  // follow: in "\xBFelect" the e would become part of the number. The escapes before N and n need
  // no split, since those are not hex digits.
  const TStatementCase Cases[] = {
      {"LowerCase",
       "insert into t values (1)",
       stInsert,
       {{"insert", stInsert, stInsert}, {"t", stTableName, stInsert}}},
      {"MixedCase", "InSeRt InTo t", stInsert, {{"InSeRt", stInsert, stInsert}}},
      {"UpperCase", "INSERT INTO t", stInsert, {{"INSERT", stInsert, stInsert}}},
      {"DottedCapitalI", "\xC4\xB0NSERT INTO t", stUnknown, {{"\xC4\xB0NSERT", stUnknown, stUnknown}}},
      {"DotlessSmallI", "\xC4\xB1nsert into t", stUnknown, {{"\xC4\xB1nsert", stUnknown, stUnknown}}},
      {"LongS", "\xC5\xBF" "elect a", stUnknown, {{"\xC5\xBF" "elect", stUnknown, stUnknown}}},
      {"PhraseLowerCase", "SELECT foreign key", stSelect, {{"foreign key", stForeignKey, stSelect}}},
      {"KelvinSignInPhrase", "SELECT FOREIGN \xE2\x84\xAA" "EY", stSelect, {{"FOREIGN", stForeign, stSelect}}},
  };
  for (const TStatementCase &Case : Cases)
    CheckStatement(Case);
  // The default locale applies to the whole process and would otherwise reach the tests that run
  // later.
  QLocale::setDefault(Saved);
}

// The command stUnknown is also what a text like "hello world" gives, so only the token count
// tells an empty text from one without a known command.
TEST(SQLParser, EmptyAndBlankTextsHaveNoTokensAndNoCommand) {
  for (const char *Sql : {"", "  \t\r\n", "-- only a comment", "/* only a comment */"}) {
    SCOPED_TRACE(Sql);
    TSQLParser Parser;
    Parser.SetText(S(Sql));
    EXPECT_EQ(Parser.TokenCount(), 0);
    EXPECT_EQ(Name(Parser.SQLCommand()), Name(stUnknown));
  }
}

TEST(SQLParser, ReclassifiesOnlyWhenTheTextChanges) {
  TSQLParser Parser;
  Parser.SetText(QStringLiteral("SELECT a FROM t"));
  EXPECT_EQ(Parser.SQLCommand(), stSelect);
  // The address of the first token is kept to show that setting an equal text leaves the token
  // list as it is. It is not used again once the text changes.
  const TSQLToken *First = Parser.Tokens(0);
  Parser.SetText(QStringLiteral("SELECT a FROM t"));
  EXPECT_EQ(Parser.Tokens(0), First);
  EXPECT_EQ(Parser.Tokens(0)->FSQLToken, stSelect);

  Parser.SetText(QStringLiteral("DELETE FROM u"));
  EXPECT_EQ(Parser.SQLCommand(), stDelete);
  EXPECT_EQ(Parser.Tokens(2)->FValue, QStringLiteral("u"));
  EXPECT_EQ(Parser.Tokens(2)->FSQLToken, stTableName);

  // An empty text counts as a change too: the tokens and the command of the DELETE must be gone.
  Parser.SetText(QString());
  EXPECT_EQ(Parser.SQLCommand(), stUnknown);
  EXPECT_EQ(Parser.TokenCount(), 0);
}

TEST(SQLParser, TokenIndexOutsideTheListRaises) {
  TSQLParser Parser;
  Parser.SetText(QStringLiteral("SELECT a FROM t ORDER BY a"));
  // ORDER BY is folded, so the seven words make six tokens and the valid indexes are 0 to 5.
  // Without folding, index 6 would exist and the check below would prove nothing.
  ASSERT_EQ(Parser.TokenCount(), 6);
  // Written out with try and catch because the message is checked as well; it must name the index
  // that was asked for.
  try {
    (void)Parser.Tokens(6);
    ADD_FAILURE() << "no exception";
  } catch (const EListError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("List index out of bounds (6)"));
  }
  EXPECT_THROW((void)Parser.Tokens(-1), EListError);
}

// The order of the values is shared with other subsystems.
TEST(SQLParser, TokenTypeOrderIsFixed) {
  // An added or removed value changes the key count, and an entry moved across one of the pinned
  // places shifts the key found there. With 221 keys numbered from 0, value 220 is the last one.
  const QMetaEnum Meta = QMetaEnum::fromType<TSQLTokenType>();
  ASSERT_EQ(Meta.keyCount(), 221);
  EXPECT_EQ(Meta.value(0), stUnknown);
  EXPECT_STREQ(Meta.valueToKey(25), "stCheckExpr");
  EXPECT_STREQ(Meta.valueToKey(164), "stPredicate");
  EXPECT_STREQ(Meta.valueToKey(220), "stWithoutRowid");
}
