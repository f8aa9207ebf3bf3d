// SQL generation from schema metadata: CREATE, DROP and ALTER statements of tables, indexes, triggers, views
// and virtual tables, row deletion, transaction and savepoint control, pragmas and the row-copy statement.
#pragma once

#include "Orlo.System.Collections.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TBaseIndexInfo;
class TCreateIndexStmt;
class TCreateTableStmt;
class TCreateTriggerStmt;
class TBaseTableInfo;
class TSQLiteTableInfo;
class TSQLiteTriggerInfo;
class TSQLiteViewInfo;
class TSQLiteVirtualTableInfo;

// ---------------------------------------------------------------------------------------------------------
// Stateless functions without a connection. Each builds one statement of the syntax tree and returns its
// text, so keyword case, identifier quoting and indentation follow `SQLFormatOptions` and the identifier
// quote pair. Names held unquoted by the infos (columns, constraints, key and index collations, parent tables,
// the parts of split object names) are quoted as raw names, so a name that merely looks quoted keeps its
// characters; texts kept as written (a column's collation, trigger and view column lists) are quoted unless
// they already are. A
// name argument may be schema-qualified; "schema or main" is its schema part, or "main" when that is empty.
// A table or view info that is temporary and named without a schema lives in "temp" instead.
// Only `GetTableGeneratedSQL` and `GetViewGeneratedSQL` end with ";". An index `Where`, an index or key
// column `Expression` or a trigger `WhenExpression` that does not parse as one expression raises `Exception`
// "Could not parse expression" (no text is returned); a text the statement layer refuses outright (a value
// that could end the statement) raises its `EArgumentException`. Any thread, one call at a time per info.
// ---------------------------------------------------------------------------------------------------------

/// One pair of columns by which rows are copied from a source table into a destination table.
class TColumnMapping : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString SourceField READ SourceField WRITE SetSourceField)
  Q_PROPERTY(QString DestField READ DestField WRITE SetDestField)
  Q_PROPERTY(bool IsRowID READ IsRowID WRITE SetIsRowID)
public:
  Q_INVOKABLE TColumnMapping() = default;
  TColumnMapping(const QString &ASourceField, const QString &ADestField, bool AIsRowID = false)
      : FSourceField(ASourceField), FDestField(ADestField), FIsRowID(AIsRowID) {}

  /// The column read from the source (raw name).
  QString SourceField() const { return FSourceField; }
  void SetSourceField(const QString &Value) { FSourceField = Value; }
  /// The column written in the destination (raw name).
  QString DestField() const { return FDestField; }
  void SetDestField(const QString &Value) { FDestField = Value; }
  /// The pair is the rowid alias pair.
  bool IsRowID() const { return FIsRowID; }
  void SetIsRowID(bool Value) { FIsRowID = Value; }

private:
  QString FSourceField;
  QString FDestField;
  bool FIsRowID = false;
};

using TColumnMappingList = TOrloObjectList<TColumnMapping>;

/// CREATE [TEMPORARY] TABLE name(columns) without a schema: TableName's name part when not empty, else the
/// info's. Each column with its name and declared type; NOT NULL when the column is NOT NULL and
/// NoConstraints is false.
QString GetBasicCreateTableSQL(const TBaseTableInfo *TableInfo, bool NoConstraints, const QString &TableName);
/// The full CREATE TABLE of TableInfo (schema or main, TEMPORARY without a default schema): columns with
/// their constraints and foreign keys, the table constraints, WITHOUT ROWID and STRICT. With NoConstraints
/// only names and declared types, TEMPORARY, WITHOUT ROWID and STRICT.
QString GetCreateTableSQL(const TSQLiteTableInfo *TableInfo, bool NoConstraints);
/// CREATE [UNIQUE] INDEX index ON table(column [order], ...) without a schema; table as in
/// `GetBasicCreateTableSQL`.
QString GetBasicCreateIndexSQL(const TBaseTableInfo *TableInfo, const TBaseIndexInfo *IndexInfo,
                               const QString &TableName);
/// CREATE [UNIQUE] INDEX schema.index ON table(columns) [WHERE expr]; the schema or main of the table.
QString GetCreateIndexSQL(const TBaseTableInfo *TableInfo, const TBaseIndexInfo *IndexInfo);
/// CREATE [TEMPORARY] TRIGGER on the table or view TableName; the empty text when the trimmed body is empty.
/// A body that does not parse is written as it is.
QString GetCreateTriggerSQL(const QString &TableName, const TSQLiteTriggerInfo *TriggerInfo);
/// `GetCreateTriggerSQL` with the table's name.
QString GetTableTriggerSQL(const TBaseTableInfo *TableInfo, const TSQLiteTriggerInfo *TriggerInfo);
/// `GetCreateTriggerSQL` with the view's name.
QString GetViewTriggerSQL(const TSQLiteViewInfo *ViewInfo, const TSQLiteTriggerInfo *TriggerInfo);
/// `GetCreateTableSQL` and ";", then for every index CR LF CR LF, `GetCreateIndexSQL` and ";", then for every
/// trigger CR LF CR LF, `GetTableTriggerSQL` and ";".
QString GetTableGeneratedSQL(const TSQLiteTableInfo *TableInfo);

/// `GetTableGeneratedSQL` in two steps: the statements are built (with every check and every failure of
/// building them) when it is made, and written by `Text`, which raises nothing but a lack of memory. The
/// statements hold copies of the info's values, so the text is the one of the info as it was when made,
/// written with the format options and quote pair in force when `Text` runs.
class TTableGeneratedSQL {
public:
  explicit TTableGeneratedSQL(const TSQLiteTableInfo *TableInfo);
  ~TTableGeneratedSQL();
  TTableGeneratedSQL(const TTableGeneratedSQL &) = delete;
  TTableGeneratedSQL &operator=(const TTableGeneratedSQL &) = delete;

  QString Text() const;

private:
  std::unique_ptr<TCreateTableStmt> FTable;
  std::vector<std::unique_ptr<TCreateIndexStmt>> FIndexes;
  // One per trigger, in order; null for a trigger written as the empty text (an empty body).
  std::vector<std::unique_ptr<TCreateTriggerStmt>> FTriggers;
};
/// CREATE [TEMPORARY] VIEW schema.view[(columns)] AS select. The query is regenerated from its tree when it
/// parses as one SELECT, else written as it is. The schema is "main" for a view without one that is not
/// temporary.
QString GetCreateViewSQL(const TSQLiteViewInfo *ViewInfo);
/// `GetCreateViewSQL` and ";", then for every trigger CR LF CR LF, `GetViewTriggerSQL` and ";".
QString GetViewGeneratedSQL(const TSQLiteViewInfo *ViewInfo);
/// CREATE VIRTUAL TABLE schema.name USING module(arguments), one argument per line of `ModuleArguments`
/// (blank lines are skipped).
QString GetCreateVirtualTableSQL(const TSQLiteVirtualTableInfo *VirtualTableInfo);
/// DELETE FROM schema.table (raw names; schema or main of DatabaseName).
QString GetDeleteSQL(const QString &DatabaseName, const QString &TableName);
/// `GetDeleteSQL` with the table's split name.
QString GetDeleteTableRowsSQL(const TBaseTableInfo *TableInfo);
/// `GetDeleteSQL` with the virtual table's split name.
QString GetDeleteVirtualTableRowsSQL(const TSQLiteVirtualTableInfo *VirtualTableInfo);
/// DROP TABLE IF EXISTS schema.table (raw names; schema or main of DatabaseName).
QString GetDropTableSQL(const QString &DatabaseName, const QString &TableName);
/// `GetDropTableSQL` with the table's split name.
QString GetDropTableInfoSQL(const TBaseTableInfo *TableInfo);
/// `GetDropTableSQL` with the virtual table's split name.
QString GetDropVirtualTableSQL(const TSQLiteVirtualTableInfo *VirtualTableInfo);
/// DROP INDEX schema.index; the schema or main of the table.
QString GetDropIndexSQL(const TBaseTableInfo *TableInfo, const TBaseIndexInfo *IndexInfo);
/// DROP TRIGGER schema.trigger; schema or main of DatabaseName (raw).
QString GetDropTriggerSQL(const QString &DatabaseName, const TSQLiteTriggerInfo *TriggerInfo);
/// `GetDropTriggerSQL` with the schema of the table.
QString GetDropTableTriggerSQL(const TBaseTableInfo *TableInfo, const TSQLiteTriggerInfo *TriggerInfo);
/// DROP VIEW IF EXISTS schema.view; schema or main of the view's name.
QString GetDropViewSQL(const TSQLiteViewInfo *ViewInfo);
/// ALTER TABLE schema.old RENAME TO new: schema or main of OldName; only the name part of NewName.
QString GetRenameTableSQL(const QString &OldName, const QString &NewName);
/// ALTER TABLE schema.table RENAME COLUMN old TO new: schema or main of TableName; the column names are raw, the
/// new one is quoted only where needed.
QString GetRenameColumnSQL(const QString &TableName, const QString &OldColumn, const QString &NewColumn);
/// `GetRenameTableSQL` with the table's name as OldName.
QString GetRenameTableInfoSQL(const TBaseTableInfo *TableInfo, const QString &NewName);
/// `GetRenameTableSQL` with the virtual table's name as OldName.
QString GetRenameVirtualTableSQL(const TSQLiteVirtualTableInfo *VirtualTableInfo, const QString &NewName);
/// BEGIN.
QString GetBeginSQL();
/// COMMIT.
QString GetCommitSQL();
/// SAVEPOINT name.
QString GetSavepointSQL(const QString &Name);
/// ROLLBACK TO name.
QString GetRollbackToSQL(const QString &Name);
/// RELEASE name.
QString GetReleaseSQL(const QString &Name);
/// PRAGMA [schema.]pragma = value; the schema only when DatabaseName is not empty. A value that reads as an
/// integer is written bare, any other in single quotes. Raises `EArgumentException` "Invalid pragma value:
/// <value>" for a value with quote characters that is not one quoted token.
QString GetPragmaSQL(const QString &DatabaseName, const QString &PragmaName, const QString &Value);
/// `GetPragmaSQL` with the decimal text of Value.
QString GetPragmaIntSQL(const QString &DatabaseName, const QString &PragmaName, qint64 Value);
/// Three lines: INSERT INTO schema.dest(d1, d2) / SELECT s1, s2 / FROM schema.source, joined by CR LF; the
/// table names made full with "main" for a name without schema; the i-th destination column receives the
/// i-th source column.
QString GetCopyDataSQL(const QString &SourceTableName, const QString &DestTableName, const TColumnMappingList &Mapping);

/// Registers `TColumnMapping` for creation by class. Called by `RegisterOrloData`.
void InitializeSQLGen();
