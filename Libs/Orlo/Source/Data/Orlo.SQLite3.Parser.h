// The parser facade: one parse of a text answers every question the program asks about it; a cache of parsers.
#pragma once

#include "Orlo.SQLite3.BaseParser.h"
#include "Orlo.SQLite3.InfoRecs.h"
#include "Orlo.SQLite3.SQLClasses.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TExtensionList;
class TSQLStmt;
class TSQLStmtList;

/// One token the parser read: its terminal number (`TSQLiteBaseParser` terminals: 1 identifier, 4 string
/// literal, 6 bind parameter, 87 FROM ...), its text with a to z upper-cased, its text as written, and its
/// 0-based offset and length in characters in the text that was parsed (`PreprocessedSQL`).
struct TTokenInfo {
  qint32 InputSymbol = 0;
  QString CurrentName;
  QString CurrentString;
  qint32 Position = 0;
  qint32 Len = 0;
};

/// The recorded tokens of a parse, in text order.
using TTokenInfoList = std::vector<TTokenInfo>;

/// The questions the program asks about a piece of SQL. Obtaining or dropping the interface never frees the
/// parser behind it. An empty SQL (blank after trimming white space and control characters) gives every
/// question its empty answer. Syntax errors never raise: questions answer from what the parse produced,
/// except those that make a result editable or return SQL to run (`IsSimpleSelect`, `GetFieldInfo`,
/// `SplitSelectStatement`), which answer only after a successful parse of the text as written. Main thread.
class ISQLiteParser {
public:
  virtual ~ISQLiteParser() = default;

  /// The text last written to `SQL`.
  virtual QString SQL() const = 0;
  /// Parses Value (nothing happens when it equals `SQL` exactly); when the parse fails, the text with its
  /// comments removed and its tokens re-joined (`NormalizeSQLTokens`) is parsed instead and stands.
  virtual void SetSQL(const QString &Value) = 0;
  /// The error listing of the last parse with encryption keys masked; empty after a successful parse and
  /// for an empty SQL.
  virtual QString ErrorMessage() const = 0;
  /// `ErrorMessage` shortened for a message box (`FriendlyErrorMessage` of Orlo.SQLite3.HelperParser).
  virtual QString FriendlyErrorMessage() const = 0;
  /// The kind of `MainStmt`; `scUnknown` when there is none.
  virtual TSQLCommand MainSQLCommand() const = 0;
  /// The first statement, or the main statement of a WITH (followed through nested WITHs); nullptr for an
  /// empty SQL or no statement. Owned by the parser.
  virtual TSQLStmt *MainStmt() const = 0;
  /// The recorded tokens (owned by the parser).
  virtual const TTokenInfoList &Tokens() const = 0;
  /// The text that was parsed last: `SQL`, or its normalized form.
  virtual QString PreprocessedSQL() const = 0;
  /// The parsed statements (owned by the parser).
  virtual TSQLStmtList &SQLList() = 0;
  /// True when the last parse recorded no error.
  virtual bool Successful() const = 0;
  /// The ordering terms of a first statement that is a SELECT, joined with ", "; else empty.
  virtual QString GetOrderBy() const = 0;
  /// True when any SELECT of `SQLList` has an ORDER BY.
  virtual bool HasOrderBy() const = 0;
  /// True when any SELECT of `SQLList` has, in its first core, a result column that is more than a name, a
  /// qualified name or a star (a literal, an operator, a call ...).
  virtual bool HasExpressionColumns() const = 0;
  /// `MainSQLCommand` is `scSelect`.
  virtual bool IsSelectSQL() const = 0;
  /// `MainSQLCommand` is `scRollback`.
  virtual bool IsRollbackSQL() const = 0;
  /// `MainSQLCommand` is `scAlterTable`.
  virtual bool IsAlterSQL() const = 0;
  /// `MainSQLCommand` is `scExplain`.
  virtual bool IsExplainSQL() const = 0;
  /// The kind of the first statement (`scWith` for a WITH); `scUnknown` when there is none.
  virtual TSQLCommand GetSQLCommand() const = 0;
  /// Appends to Names (not cleared) every table the SELECTs of `SQLList` read: FROM sources of every core
  /// and compound part, sub-selects in FROM, and sub-selects anywhere in an expression (ON, WHERE, result
  /// columns, GROUP BY, HAVING, windows, VALUES, ORDER BY, LIMIT), at any depth; the FROM sources of a core
  /// come before the sub-selects of its expressions. Each as "schema.table" or "table", quoted when needed;
  /// once per occurrence. Reading expression texts before or after does not change the answer.
  virtual void GetTableNames(QStringList &Names) const = 0;
  /// The first name `GetTableNames` gives, or empty.
  virtual QString GetFirstTableName() const = 0;
  /// How many names `GetTableNames` gives.
  virtual int GetTableCount() const = 0;
  /// The savepoint of a first statement SAVEPOINT, RELEASE or ROLLBACK TO, as written; else empty.
  virtual QString GetSavepointName() const = 0;
  /// The schema name of a first statement ATTACH or DETACH, as written; else empty.
  virtual QString GetDatabaseName() const = 0;
  /// The key bytes of a first statement ATTACH ... KEY; else empty.
  virtual QByteArray GetEncryptionKey() const = 0;
  /// The WITHOUT ROWID flag of a first statement CREATE TABLE; else false.
  virtual bool IsWithoutRowID() const = 0;
  /// True when an identifier token load_extension (any ASCII case) was read.
  virtual bool IsLoadExtension() const = 0;
  /// True only after a successful parse of a single-table SELECT of plain columns: no expression column,
  /// UNION, DISTINCT, JOIN, GROUP, INTERSECT, EXCEPT, sub-select or second source.
  virtual bool IsSimpleSelect() const = 0;
  /// For a SELECT parsed successfully as written: SelectClause := the text before the first FROM token
  /// (the whole text when there is none) and SQLTail := the rest. Both empty otherwise.
  virtual void SplitSelectStatement(QString &SelectClause, QString &SQLTail) const = 0;
  /// Tidies SQL of the visual query builder: removes the schema qualifier of every "schema.table.*" column
  /// (re-parsing after each), then returns `FormatSQLScript` of the SQL. Raises `Exception` with the error
  /// listing when the SQL does not parse. The qualifiers are removed only when the text parsed as written.
  virtual QString PostProcessBuilderOutput() = 0;
  /// Appends to Params (not cleared) every bind parameter as written, in text order, duplicates kept.
  virtual void GetParams(QStringList &Params) const = 0;
  /// Clears both arrays; after a successful parse of exactly one SELECT fills one table record per FROM
  /// table and one field record per result column that is a name, "table.name", "schema.table.name" or a
  /// star (a column of any other single-token or three/five-token shape gets no record; other shapes a
  /// record with empty names).
  virtual void GetFieldInfo(TFieldInfoRecs &FieldInfoRecs, TTableInfoRecs &TableInfoRecs) const = 0;
  /// The table-level PRIMARY KEY columns of a first statement CREATE TABLE, quoted when needed and joined
  /// with ";"; else empty.
  virtual QString GetPrimaryKeyColumns() const = 0;
  /// Appends to Extensions (which owns the new items) one item per load_extension('file'[, 'entry']) call.
  virtual void GetExtensionInfo(TExtensionList &Extensions) const = 0;
};

/// The parser behind `ISQLiteParser`: parses with the SQLite grammar and records every token it reads.
/// Owns its statements, tokens and listing. One thread at a time (the main thread for cached parsers).
class TSQLiteParser : public TSQLiteBaseParser, public ISQLiteParser {
public:
  /// An empty parser: `SQL` empty, nothing parsed yet.
  TSQLiteParser();
  ~TSQLiteParser() override;

  /// A parser that has parsed Text trimmed of white space and control characters, from the process-wide
  /// cache of 64: a hit returns the cached parser; a miss parses in a new parser, which takes a free slot or
  /// the next slot in rotation (1, 2, ..., 63, 0, 1, ...). The caller shares ownership: a parser it holds
  /// is never parsed again or freed under it (a rotated slot gets a new parser). Texts longer than
  /// `ParserCacheTextLimit` characters are parsed in a parser that is not cached. Main thread.
  static std::shared_ptr<ISQLiteParser> GetParser(const QString &Text);
  /// The number of parsers the cache holds at most.
  static constexpr int ParserCacheSize = 64;
  /// The longest text the cache keeps (1 MiB of characters).
  static constexpr qsizetype ParserCacheTextLimit = 1024 * 1024;

  /// Whether a failed parse is followed by a parse of the normalized text; on at start.
  bool NormalizeOnFailure() const { return FNormalizeOnFailure; }
  void SetNormalizeOnFailure(bool Value) { FNormalizeOnFailure = Value; }
  /// True when the last parse was successful and of the text as written (not of its normalized form).
  bool ParsedAsWritten() const { return Successful() && FPreprocessedSQL == FSQL; }
  /// The script regenerated from the tree of the last parse: for each statement, the comments that stand
  /// before or inside it (each on its own line), its text, ";" and CR LF CR LF; then the comments after the
  /// last statement.
  QString FormattedScript() const;

  // The questions of ISQLiteParser, documented there.
  QString SQL() const override { return FSQL; }
  void SetSQL(const QString &Value) override;
  QString ErrorMessage() const override;
  QString FriendlyErrorMessage() const override;
  TSQLCommand MainSQLCommand() const override;
  TSQLStmt *MainStmt() const override;
  const TTokenInfoList &Tokens() const override {
    FillTokenTexts();
    return FTokens;
  }
  QString PreprocessedSQL() const override { return FPreprocessedSQL; }
  TSQLStmtList &SQLList() override { return TSQLiteBaseParser::SQLList(); }
  const TSQLStmtList &SQLList() const { return TSQLiteBaseParser::SQLList(); }
  bool Successful() const override { return TSQLiteBaseParser::Successful(); }
  QString GetOrderBy() const override;
  bool HasOrderBy() const override;
  bool HasExpressionColumns() const override;
  bool IsSelectSQL() const override;
  bool IsRollbackSQL() const override;
  bool IsAlterSQL() const override;
  bool IsExplainSQL() const override;
  TSQLCommand GetSQLCommand() const override;
  void GetTableNames(QStringList &Names) const override;
  QString GetFirstTableName() const override;
  int GetTableCount() const override;
  QString GetSavepointName() const override;
  QString GetDatabaseName() const override;
  QByteArray GetEncryptionKey() const override;
  bool IsWithoutRowID() const override;
  bool IsLoadExtension() const override;
  bool IsSimpleSelect() const override;
  void SplitSelectStatement(QString &SelectClause, QString &SQLTail) const override;
  QString PostProcessBuilderOutput() override;
  void GetParams(QStringList &Params) const override;
  void GetFieldInfo(TFieldInfoRecs &FieldInfoRecs, TTableInfoRecs &TableInfoRecs) const override;
  QString GetPrimaryKeyColumns() const override;
  void GetExtensionInfo(TExtensionList &Extensions) const override;

protected:
  /// The inherited step, then the recorded tokens and statement ends are emptied.
  void BeforeParse() override;
  /// The inherited advance, then the new lookahead is recorded once, in text order.
  void Get() override;

private:
  bool IsEmptySQL() const;
  TSQLStmt *FirstStmt() const;
  void Parse(const QString &Text);
  /// Gives the recorded tokens their texts (`CurrentName`, `CurrentString`), which a parse leaves out: most
  /// parses never ask for them.
  void FillTokenTexts() const;

  qint32 FLastPosition = -1;
  QString FSQL;
  QString FPreprocessedSQL;
  mutable TTokenInfoList FTokens;
  // How many of FTokens have their texts.
  mutable size_t FTokenTextsFilled = 0;
  // Where each statement of SQLList ends in the parsed text (the end of its last token).
  std::vector<qsizetype> FStatementEnds;
  bool FNormalizeOnFailure = true;
  bool FParsed = false;
};

/// The dataset filter Filter as an SQLite expression for a WHERE clause, or empty when it cannot be used:
/// when it does not parse as written as exactly one expression (with nothing after it: no second statement,
/// compound part, ORDER BY, LIMIT, GROUP BY, comment or ";"), or when it names a column of Fields. TRUE
/// becomes "(not 0)", FALSE "0", "= NULL" "IS NULL" and "<> NULL" "IS NOT NULL". Never raises. Main thread.
QString FilterToSQLExpression(const QString &Filter, const QStringList &Fields);

/// Frees every cached parser (parsers held by callers live on). Called by `UnregisterOrloData`.
void FinalizeSQLiteParser();
