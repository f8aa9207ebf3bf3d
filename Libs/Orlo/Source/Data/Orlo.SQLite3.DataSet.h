// The SQL datasets: rows of a statement read window by window, edits written back to a single source table,
// the table dataset that builds its own SELECT and the query dataset with parameters.
#pragma once

#include "Orlo.Data.BufferedData.h"
#include "Orlo.DataSet.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.InfoRecs.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

/// The dataset over SQL text run on a `TDLSQLiteDatabase`. Only a window of rows is held (a paged container);
/// every window is read by a statement of its own that is finalized when the window is in, so no statement
/// or read transaction stays open between windows. A window that directly follows the one before continues
/// from the last rowid seen (`WHERE key > ?`) when the rows are read in rowid order (a single table without
/// ORDER BY, whose rowid travels in a hidden column); any other window is read with LIMIT/OFFSET. The rows
/// are those of one full run of the statement, in the same order. A statement that writes (INSERT ...
/// RETURNING, a PRAGMA that sets) runs once, its rows all held; so do the statements before the last one of a
/// script, once for the text (a refresh or a new open does not run them again). Moving to the last record
/// reads to the real end (`ReadToEnd`). A simple SELECT over one table whose rows can
/// be identified (its rowid, primary key or a unique index of NOT NULL columns) is editable; a posted UPDATE or
/// DELETE must change exactly one row. Main thread.
class TDLSQLDataSet : public TDLDataSet {
  Q_OBJECT
  Q_PROPERTY(TDLSQLiteDatabase *Database READ Database WRITE SetDatabase)
  Q_PROPERTY(QString OrderClause READ OrderClause WRITE SetOrderClause)
  Q_PROPERTY(bool SmartBuffering READ SmartBuffering WRITE SetSmartBuffering)
  Q_PROPERTY(bool RefreshAfterPost READ RefreshAfterPost WRITE SetRefreshAfterPost)
  Q_PROPERTY(bool CacheBlobs READ CacheBlobs WRITE SetCacheBlobs)
  Q_PROPERTY(bool AllowPreprocess READ AllowPreprocess WRITE SetAllowPreprocess)
  Q_PROPERTY(bool RecordCounting READ RecordCounting WRITE SetRecordCounting)
  Q_PROPERTY(bool InsertNulls READ InsertNulls WRITE SetInsertNulls)
  Q_PROPERTY(bool KeepOrderClause READ KeepOrderClause WRITE SetKeepOrderClause)
public:
  Q_INVOKABLE explicit TDLSQLDataSet(QObject *Owner = nullptr);
  ~TDLSQLDataSet() override;

  TDLSQLiteDatabase *Database() const { return FDatabase; }
  /// Cancels a pending edit and closes the dataset when the connection changes.
  void SetDatabase(TDLSQLiteDatabase *Value);
  const QString &OrderClause() const { return FOrderClause; }
  /// Stores the clause; on an open dataset whose statement takes it (valid SQL), the rows are read again
  /// in that order from the first.
  void SetOrderClause(const QString &Value);
  bool SmartBuffering() const { return FSmartBuffering; }
  void SetSmartBuffering(bool Value);
  bool RefreshAfterPost() const { return FRefreshAfterPost; }
  void SetRefreshAfterPost(bool Value) { FRefreshAfterPost = Value; }
  bool AllowPreprocess() const { return FAllowPreprocess; }
  void SetAllowPreprocess(bool Value) { FAllowPreprocess = Value; }
  bool RecordCounting() const { return FRecordCounting; }
  void SetRecordCounting(bool Value) { FRecordCounting = Value; }
  bool InsertNulls() const { return FInsertNulls; }
  void SetInsertNulls(bool Value) { FInsertNulls = Value; }
  bool KeepOrderClause() const { return FKeepOrderClause; }
  void SetKeepOrderClause(bool Value) { FKeepOrderClause = Value; }

  /// The SQL text (may hold several statements).
  const QString &SQLStr() const { return FSQLStr; }
  /// A different text closes the dataset and forgets what was worked out for the old one.
  virtual void SetSQLStr(const QString &Value);
  /// The statement that is open, after rewriting.
  const QString &CurrentSQL() const { return FCurrentSQL; }
  /// The quoted name of the single source table or view; empty when the result has none.
  const QString &InternalTableName() const { return FInternalTableName; }

  /// Replaces the window with the rows numbered Offset .. Offset + Limit - 1 (0-based). A failure closes the
  /// dataset and passes the error on.
  void LoadRecords(qint64 Offset, qint64 Limit);
  /// Runs every statement of the SQL text once, without opening the dataset.
  void ExecuteStatements();
  /// Describes the result in `FieldDefs` again (the statement is prepared, not run); for a closed dataset.
  void UpdateFieldDefs();
  /// Called by the connection's loader.
  void MarkAborted() { FAborted = true; }
  void MarkEofReached();
  /// The loader stepped Rows rows of the window's statement.
  void NoteRowsStepped(qint64 Rows);
  /// The name of the field windows continue from (a rowid); empty when windows are read by number only.
  const QString &KeyColumn() const { return FKeyColumn; }
  /// The loader read the key of the window's row Row (counted in the window's statement).
  void NoteKey(qint64 Row, qint64 Key);
  bool Aborted() const { return FAborted; }
  /// The last open ran what an open does not run again: a statement that runs once (one that writes), or the
  /// statements before the last one of a script. Opening again would repeat their changes.
  bool RanOnce() const { return FRanOnce; }
  /// The last row of the statement has been read: the row count is exact.
  bool EofReached() const { return FEofReached; }
  /// The highest number of rows seen so far (the container's).
  qint64 LastRecNo() const;
  void SetLastRecNo(qint64 Value);
  /// Whether the connection can read a left-out value of Field again (by its table's rowid).
  bool CanReloadField(const TField *Field) const;
  /// How windows are read: by key after the window before, else by LIMIT/OFFSET (for tests and tools).
  int KeyWindowCount() const { return FKeyWindows; }
  /// True while a record count runs on the connection's query threads.
  bool CountPending() const { return FCountPending; }

signals:
  /// With `RecordCounting` on a connection with query threads, the count runs there and arrives later: the
  /// row count is then exact (`EofReached`). Main thread.
  void RecordCountArrived();

public:

  const TFieldInfoRecs &FieldInfoRecs() const { return FFieldInfoRecs; }
  const TTableInfoRecs &TableInfoRecs() const { return FTableInfoRecs; }
  /// The value in its stored form (Int64, double, text, bytes or null).
  QVariant GetActualValue(TField *Field);
  /// The stored-form value of the record as the container holds it (without pending edits); null when there
  /// is none.
  QVariant GetActualOldValue(TField *Field);
  /// Text for display built from the stored form.
  QString GetActualDisplayValue(TField *Field);
  /// The declared type of the field's column; empty when none.
  QString GetDeclaredType(TField *Field) const;

  bool Sortable() const override;
  bool ValidRecordCount() const override;
  bool RequestFullData(TField *Field) override;
  QString GetGUIDFieldAsString(TField *Field, bool Quote) override;
  /// LIKE as the engine decides it, through one prepared "select ? like ?" kept while the dataset is open.
  void DoCustomLike(const QVariant &Source, const QVariant &Pattern, bool &Result) override;
  /// The rows seen, or twice that while the end was not reached (then only room to scroll: `ValidRecordCount`
  /// is false).
  qint64 GetUnfilteredCount() const override;
  /// Finds the real end of the rows and leaves the last window loaded. Rows read in rowid order are counted
  /// and the last window is read from the end of that order; any other result is read on from the rows seen,
  /// window by window (only the last two are held). An engine error closes the dataset and passes on; a read
  /// stopped by the connection's progress event ends the rows where it stopped.
  void ReadToEnd() override;
  TDLRecDataClass GetRecDataClass() const override;
  TFieldType DataTypeToSupportedDataType(TFieldType DataType) const override;
  TFieldTypes SupportedFieldTypes() const override;

protected:
  /// Binds the statement's parameters; nothing here.
  virtual void BindParams(TSQLHandle *Handle);
  /// Raises "Database not assigned." without connection; connects it.
  void CheckDatabase();
  std::unique_ptr<TFieldDefs> CreateFieldDefs() override;
  void InternalOpen() override;
  void InternalClose() override;
  /// Reads the rows again by reopening; a statement that runs once keeps the rows it gave.
  void InternalRefresh() override;
  void InternalInitFieldDefs() override;
  void InternalPost() override;
  /// After an insert that is not read back: a key that is the table's rowid takes the rowid the engine gave
  /// the new row, so that the dataset finds the row after the post.
  void TakeInsertedRowID();
  void InternalDelete() override;
  std::unique_ptr<TDLDataSetData> CreateRecs() override;
  void AfterCreateFields() override;
  void CalcRecordCount() override;
  /// The rewritten statement of Part-style preprocessing: a hidden rowid column for a single table.
  void Preprocess(QString &SQL);
  /// Chooses the key and the editable table of the current statement.
  void ChooseKey();
  /// Stores the SQL text without closing (for descendants that build it while opening).
  void StoreSQLText(const QString &Value);
  /// The filter text as a condition for the statement's WHERE clause; empty without an active filter and for
  /// a filter the connection cannot translate, which `FilterUntranslated` then reports.
  QString ServerFilterCondition();
  /// The order clause holds over the reopen: a sort and a filter are set apart and each stays.
  void ReopenForFilter(const std::function<void()> &Store) override;
  /// True while the current filter text is one `ServerFilterCondition` could not translate: it is evaluated
  /// on the loaded rows instead.
  bool FilterUntranslated() const;
  /// Forgets which statements before the last one of the SQL text ran: the next open runs them again.
  void ForgetStatementsRun();
  /// The order of the rows turned round, as an ORDER BY list over the result's columns, when the rows are in
  /// one complete order that can be read from its end: here the rowid order of windows that continue by key;
  /// empty otherwise.
  virtual QString OrderFromTheEnd();

private:
  enum class TRunMode { Window, Rerun, Once };
  /// Removes the hidden rowid fields an earlier open added to the persistent fields.
  void RemoveHiddenRowIDFields();
  /// A field of the default class for a column info that has none, placed at Position, with the size and
  /// scale of the column's declared type; null when no class is registered.
  TField *CreateColumnField(const TFieldInfoRec &Info, int Position);
  QString StrippedSQL() const;
  QString WindowSQL(qint64 Offset, qint64 Limit, bool ByKey) const;
  void OpenStatement(const QString &Statement);
  void FreeLikeStatement();
  TDLBufferedData *Buffered() const;
  void ContainerLoad(TDLBufferedData *Sender, qint64 Offset, qint64 Limit);
  /// Starts the count of the open statement on the query threads; false when the connection has none.
  bool StartBackgroundCount();
  /// A prepared statement over SQL for reading rows of the result, its parameters bound.
  std::unique_ptr<TSQLHandle> OpenReadHandle(const QString &SQL);
  /// After a failed read: forgets the set-up and the statements, closes (a failing close is dropped).
  void CloseAfterFailedRead();
  /// `ReadToEnd` by a count and the last window read backwards in Order (`OrderFromTheEnd`).
  void ReadLastWindowFromTheEnd(TDLBufferedData &Recs, const QString &Order);
  /// `ReadToEnd` by reading on from the rows seen.
  void ReadOnToTheEnd(TDLBufferedData &Recs);

  QPointer<TDLSQLiteDatabase> FDatabase;
  std::unique_ptr<TSQLHandle> FSQLHandle;
  QString FSQLStr;
  bool FAborted = false;
  bool FRanOnce = false;
  // How many statements before the last one of FStatementsRunText ran: an open runs only the ones after them.
  qsizetype FStatementsRun = 0;
  QString FStatementsRunText;
  QString FOrderClause;
  bool FSmartBuffering = true;
  bool FRefreshAfterPost = true;
  bool FAllowPreprocess = true;
  bool FRecordCounting = false;
  bool FInsertNulls = false;
  QHash<QString, QString> FDeclaredTypes;
  bool FKeepOrderClause = false;
  QString FInternalTableName;
  QString FCurrentSQL;
  bool FEofReached = false;
  TTableInfoRecs FTableInfoRecs;
  TFieldInfoRecs FFieldInfoRecs;
  qint64 FLastRecordLoaded = -1;
  // Where the rows of the window's statement start in the whole result.
  qint64 FRowBase = 0;
  TRunMode FRunMode = TRunMode::Window;
  // The column windows continue from (a rowid), empty when windows are read by LIMIT/OFFSET only.
  QString FKeyColumn;
  // The keys of the last window read, from row FKeysBase on: a window that starts inside or right after it
  // continues from the key before its first row.
  std::vector<qint64> FWindowKeys;
  qint64 FKeysBase = 0;
  bool FCanModifyResult = false;
  // Whether the single source table of the statement is a view, as Preprocess found it in this open: -1 unknown.
  int FSourceIsView = -1;
  QSet<QString> FReloadable;
  std::unique_ptr<TSQLHandle> FLikeHandle;
  mutable TDLDataSetData *FBufferedFor = nullptr;
  mutable TDLBufferedData *FBuffered = nullptr;
  int FKeyWindows = 0;
  // The filter text last found untranslatable (valid while FHasUntranslatedFilter).
  QString FUntranslatedFilter;
  bool FHasUntranslatedFilter = false;
  // A background count belongs to the open that started it: a close makes its answer stale.
  quint64 FCountGeneration = 0;
  bool FCountPending = false;
};

/// The SQL dataset over one table: builds its SELECT from the table name, the ordering, the filter (always in
/// the SQL when it translates), a master dataset and a row window (`Limit`, `Offset`).
class TDLTable : public TDLSQLDataSet {
  Q_OBJECT
  Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
  Q_PROPERTY(QString IndexName READ IndexName WRITE SetIndexName)
  Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
  Q_PROPERTY(QString DescFields READ DescFields WRITE SetDescFields)
  Q_PROPERTY(bool DefaultIndex READ DefaultIndex WRITE SetDefaultIndex)
  Q_PROPERTY(QString MasterFields READ MasterFields WRITE SetMasterFields)
  Q_PROPERTY(qint64 Limit READ Limit WRITE SetLimit)
  Q_PROPERTY(qint64 Offset READ Offset WRITE SetOffset)
  Q_PROPERTY(bool ShowRowID READ ShowRowID WRITE SetShowRowID)
  Q_PROPERTY(bool IsWithoutRowID READ IsWithoutRowID WRITE SetIsWithoutRowID)
  Q_PROPERTY(bool Exists READ Exists)
public:
  Q_INVOKABLE explicit TDLTable(QObject *Owner = nullptr);
  ~TDLTable() override;

  const QString &TableName() const { return FTableName; }
  /// Only while closed.
  void SetTableName(const QString &Value);
  QString IndexName() const { return FFieldsIndex ? QString() : FIndexName; }
  void SetIndexName(const QString &Value);
  QString IndexFieldNames() const { return FFieldsIndex ? FIndexName : QString(); }
  void SetIndexFieldNames(const QString &Value);
  const QString &DescFields() const { return FDescFields; }
  void SetDescFields(const QString &Value);
  bool DefaultIndex() const { return FDefaultIndex; }
  void SetDefaultIndex(bool Value) { FDefaultIndex = Value; }
  TDataSource *MasterSource() const { return FMasterSource; }
  /// Raises "Circular reference" for a source that leads back to this table.
  void SetMasterSource(TDataSource *Value);
  const QString &MasterFields() const { return FMasterFields; }
  void SetMasterFields(const QString &Value);
  qint64 Limit() const { return FLimit; }
  void SetLimit(qint64 Value);
  qint64 Offset() const { return FOffset; }
  void SetOffset(qint64 Value);
  bool ShowRowID() const { return FShowRowID; }
  void SetShowRowID(bool Value);
  bool IsWithoutRowID() const { return FIsWithoutRowID; }
  /// Set on open from the table; `CreateTable` writes WITHOUT ROWID when it is set.
  void SetIsWithoutRowID(bool Value) { FIsWithoutRowID = Value; }
  /// True when open, else when the connection knows the table.
  bool Exists();

  TIndexDefs &IndexDefs() { return FIndexDefs; }
  /// Reads the table's indexes from the connection.
  void UpdateIndexDefs();
  /// Updates the index definitions and lists their names.
  void GetIndexNames(QStringList &List);
  /// The number of fields of the current ordering: the entries of `IndexFieldNames`, else the fields of the
  /// index definition named `IndexName`.
  int IndexFieldCount() const;
  /// The Index-th field of the current ordering; raises "Index field missing" beyond its fields.
  TField *GetIndexField(int Index) const;
  /// The Index-th field of the current ordering takes the value of Value.
  void SetIndexField(int Index, TField *Value);
  /// The fields that link this table to its master: the master dataset's fields of `MasterFields` and this
  /// table's fields of the index named `IndexName`, else of `IndexFieldNames`, else of the first primary
  /// index definition.
  void GetDetailLinkFields(QList<TField *> &MasterFields, QList<TField *> &DetailFields);
  /// Creates the table (dataset closed) from the persistent fields and the index definitions: a column per
  /// field definition (a rowid name without field left out), NOT NULL for required ones, the first primary
  /// index as the key, WITHOUT ROWID as `IsWithoutRowID` says, and a CREATE [UNIQUE] INDEX per other index
  /// definition; case-insensitive fields collate NOCASE, descending ones are DESC. A scale is written only
  /// with a size.
  void CreateTable();
  /// Executes "DROP TABLE <name>" (dataset closed).
  void DeleteTable();
  /// Deletes every row with one statement and opens the table again when it was open.
  void EmptyTable();
  /// Builds the SELECT with ordering and stores it as the SQL text.
  virtual void RebuildSQL();
  /// The table's row-id aliases (GetRowIDFields), read once per open.
  QStringList RowIDFields();
  /// The filter goes into the SQL, unless the connection cannot translate it (date, time or GUID fields, text
  /// that is no SQL expression): then it is evaluated on the loaded rows.
  bool GetServerFilter() const override;
  TDataSource *GetDataSource() const override;
  /// Reloads the detail rows for the master's current record.
  void MasterChanged();

protected:
  void Initialize() override;
  void InternalOpen() override;
  void InternalClose() override;
  void DoOnNewRecord() override;
  /// The first definition, when it is the rowid, is required, and hidden (`faHiddenCol`, `faRequired`)
  /// unless `ShowRowID`.
  void InternalInitFieldDefs() override;
  /// The rowid field is read-only and visible exactly when `ShowRowID`; with persistent fields the table
  /// makes it itself.
  void AfterCreateFields() override;
  /// The master condition's parameters (the master values in stored form).
  void BindParams(TSQLHandle *Handle) override;
  /// Also the order of `IndexFieldNames` or `IndexName` turned round, when it holds the rowid or every column
  /// of the NOT NULL unique key that identifies the rows.
  QString OrderFromTheEnd() override;

private:
  void PrepareMasterDetailLists();
  /// The first field definition is one of the table's rowid names.
  bool FirstDefIsRowID();
  QStringList IndexFieldList() const;
  QStringList LinkDetailFieldNames();
  void Reinitialize();
  void MasterChange(TMasterDataLink *Link);

  QString FTableName;
  TIndexDefs FIndexDefs;
  bool FFieldsIndex = false;
  QString FIndexName;
  bool FDefaultIndex = true;
  QPointer<TDataSource> FMasterSource;
  QString FMasterFields;
  QStringList FMasterFieldsList;
  QStringList FDetailFieldsList;
  QString FPrimaryIndexFields;
  qint64 FOffset = 0;
  qint64 FLimit = -1;
  QString FDescFields;
  bool FShowRowID = false;
  bool FIsWithoutRowID = false;
  // The table's row-id aliases, read once while opening (the schema does not change during the open).
  bool FOpening = false;
  std::optional<QStringList> FOpenRowIDFields;
  // The rowid field the table made beside persistent fields; removed again at close.
  QPointer<TField> FOwnRowIDField;
  std::unique_ptr<TParams> FMasterParams;
  std::unique_ptr<TMasterDataLink> FMasterLink;
};

/// Connects a query to its master data source: a new master record (or the master opening or closing) runs
/// the open query again with the master's values.
class TDLDataLink : public TDetailDataLink {
public:
  explicit TDLDataLink(TDataSet *DataSet) : FDataSet(DataSet) {}
  TDataSet *GetDetailDataSet() const override { return FDataSet; }

protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void RecordChanged(TField *Field) override;

private:
  void RefreshDetail();

  TDataSet *FDataSet = nullptr;
};

/// The SQL dataset over SQL text with parameters, filled by the caller or taken by name from a master
/// dataset's fields, bound each time a statement runs.
class TDLQuery : public TDLSQLDataSet {
  Q_OBJECT
  Q_PROPERTY(QStringList SQL READ SQL WRITE SetSQL)
  Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE SetParamCheck)
public:
  Q_INVOKABLE explicit TDLQuery(QObject *Owner = nullptr);
  ~TDLQuery() override;

  const QStringList &SQL() const { return FSQL; }
  /// Closes the query, creates the parameters again from a SELECT and sets the SQL text.
  void SetSQL(const QStringList &Value);
  /// The parameters; created from the SQL text when empty.
  TParams &Params();
  int ParamCount() { return Params().Count(); }
  /// Raises the platform's parameter-not-found error for an unknown name.
  TParam *ParamByName(const QString &Value) { return Params().ParamByName(Value); }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  TDataSource *DataSource() const { return FDataSource; }
  /// Raises "Circular reference" for a source that leads back to this query.
  void SetDataSource(TDataSource *Value);
  TDataSource *GetDataSource() const override { return FDataSource; }
  /// Runs every statement of the SQL text with the parameters bound ("Required param not set: <name>" for
  /// one without value).
  void ExecSQL();
  void SetSQLStr(const QString &Value) override;
  /// Only a simple SELECT without WHERE, GROUP BY, HAVING, ORDER BY, LIMIT or compound takes the filter into
  /// its SQL, and only a filter the connection translates.
  bool GetServerFilter() const override;

protected:
  void InternalOpen() override;
  void BindParams(TSQLHandle *Handle) override;

private:
  void CreateParamsFromSQL(const QString &Text);
  void CheckParams();
  bool CanAddWhereClause() const;

  QStringList FSQL;
  TParams FParams;
  bool FParamCheck = true;
  QPointer<TDataSource> FDataSource;
  std::unique_ptr<TDLDataLink> FDataLink;
  mutable int FCanAddWhereClause = -1;
};
