// The view model of one SQL tab: the script document (text, file, encoding, save state) and its result dataset.
#pragma once

#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.System.Timers.h"
#include "Orlo.UI.ViewModel.h"

#include "Platform.Events.h"
#include "Platform.Interfaces.h"
#include "Platform.Types.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>

class IAsync;
class TDataSet;
class TDLQuery;
class TDLSQLiteDatabase;
class TDLSQLiteMetadata;
class TEncoding;
class TParam;
class TParams;

/// Asks a view for a text of SQL, such as the statement at the caret: procedure(Sender; var SQL).
using TGetSQLEvent = TMethod<void(QObject *, QString &)>;

/// What the SQL tab asks of the main window before it re-runs a result on its own: whether the main window is
/// the active window, and whether the user is editing a cell of a result grid. The main window serves it;
/// without the service the tab never refreshes by itself. Main thread.
class ITesseraWindowState {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{6F0B7D2E-3C41-4B8A-9E55-1D2A7C9F4E10}");

  /// True while the main window is the active window.
  virtual bool IsMainWindowActive() = 0;
  /// True while an in-place editor of a grid has the focus.
  virtual bool IsGridEditorActive() = 0;

protected:
  ~ITesseraWindowState() = default;
};

/// Whether the main window is the active window, asked of the `ITesseraWindowState` service; false without it.
bool IsMainWindowActive();
/// Whether an in-place editor of a grid has the focus, asked of the `ITesseraWindowState` service; false without
/// it.
bool IsGridEditorActive();
/// Whether Database runs the user's SQL (periodic work on it waits); false for none.
bool IsDatabaseBusy(const TDLSQLiteDatabase *Database);

/// The view model of one SQL tab: an SQL script with its text, file, encoding and save state, and the result
/// dataset of its last run, which follows changes of the database while the tab is selected. Only a result
/// that is a single statement which only reads and returns rows is ever run again; a statement that writes
/// runs once, by its own execution. Registered for creation by name. Main thread.
class TTesseraSQLViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
  Q_PROPERTY(QString SelectedSQL READ SelectedSQL WRITE SetSelectedSQL)
  Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine WRITE SetCurrentSQLLine)
  Q_PROPERTY(TDLSQLiteMetadata *Metadata READ Metadata WRITE SetMetadata)
  Q_PROPERTY(QObject *MetadataList READ MetadataList WRITE SetMetadataList)
  Q_PROPERTY(TDataSet *DataSet READ DataSet)
  Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
  Q_PROPERTY(OrloStorage::TNumTimeType NumTimeType READ NumTimeType WRITE SetNumTimeType)
  Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(QString FileNameCaption READ FileNameCaption WRITE SetFileNameCaption)
  Q_PROPERTY(QString FileNameHint READ FileNameHint WRITE SetFileNameHint)
  Q_PROPERTY(bool Saved READ Saved WRITE SetSaved)
  Q_PROPERTY(QString QueryStatus READ QueryStatus WRITE SetQueryStatus)
  Q_PROPERTY(QString RecordNumberStatus READ RecordNumberStatus WRITE SetRecordNumberStatus)
  Q_PROPERTY(QString RowsAffectedStatus READ RowsAffectedStatus WRITE SetRowsAffectedStatus)
  Q_PROPERTY(bool ShowRecordNumbers READ ShowRecordNumbers WRITE SetShowRecordNumbers)
  Q_PROPERTY(bool ShowRecordCount READ ShowRecordCount WRITE SetShowRecordCount)
  Q_PROPERTY(TNotifyEvent OnShowSQLResults READ OnShowSQLResults WRITE SetOnShowSQLResults)
  Q_PROPERTY(TNotifyEvent OnQueryStarted READ OnQueryStarted WRITE SetOnQueryStarted)
  Q_PROPERTY(TNotifyEvent OnQueryStopped READ OnQueryStopped WRITE SetOnQueryStopped)
  Q_PROPERTY(TGetSQLEvent OnGetCurrentSQLStatement READ OnGetCurrentSQLStatement WRITE SetOnGetCurrentSQLStatement)
  Q_MOC_INCLUDE("Orlo.SQLite3.Metadata.h")
  Q_MOC_INCLUDE("Platform.DB.h")
public:
  /// Starts the 100 ms check for changes of the database (it acts only while the tab is selected).
  Q_INVOKABLE explicit TTesseraSQLViewModel(QObject *Parent = nullptr);
  /// Stops the periodic check before the result dataset is freed.
  ~TTesseraSQLViewModel() override;

  const QString &SQL() const { return FSQL; }
  /// Stores a different text and announces "SQL"; then `Saved` becomes true only for an untitled script whose
  /// trimmed text is empty; an empty `SelectedSQL` takes the new text; the caption is updated.
  void SetSQL(const QString &Value);
  /// The selection, or the whole text when nothing is selected.
  const QString &SelectedSQL() const { return FSelectedSQL; }
  void SetSelectedSQL(const QString &Value);
  /// The text of the caret line.
  const QString &CurrentSQLLine() const { return FCurrentSQLLine; }
  void SetCurrentSQLLine(const QString &Value);
  /// The current database's schema model (not owned; forgotten when destroyed).
  TDLSQLiteMetadata *Metadata() const;
  /// Stores the model, takes its connection's change state as the refresh baseline, announces "Metadata" and
  /// clears the status texts.
  void SetMetadata(TDLSQLiteMetadata *Value);
  /// The list of open databases the shell hands over (not owned).
  QObject *MetadataList() const { return FMetadataList; }
  void SetMetadataList(QObject *Value);
  /// The result dataset (owned).
  TDataSet *DataSet() const;
  /// The result dataset as the query it is.
  TDLQuery *Query() const { return FQuery.get(); }
  bool ShowImages() const { return FShowImages; }
  /// Also sets the query's `CacheBlobs`; with `AutoRefreshData` on, an open result is read again at once (a
  /// failure closes it).
  void SetShowImages(bool Value);
  OrloStorage::TNumTimeType NumTimeType() const { return FNumTimeType; }
  /// With `AutoRefreshData` on, an open result is read again later.
  void SetNumTimeType(OrloStorage::TNumTimeType Value);
  int MaxBlobSize() const { return FMaxBlobSize; }
  /// With `AutoRefreshData` on, an open result is read again later.
  void SetMaxBlobSize(int Value);
  /// The script's file (full path); empty while untitled.
  const QString &FileName() const { return FFileName; }
  void SetFileName(const QString &Value);
  /// The file name without its folder, or "<Untitled>"; "*" in front while unsaved.
  const QString &FileNameCaption() const { return FFileNameCaption; }
  void SetFileNameCaption(const QString &Value);
  /// The full path ("*" in front while unsaved), or empty.
  const QString &FileNameHint() const { return FFileNameHint; }
  void SetFileNameHint(const QString &Value);
  /// False while the text differs from the file.
  bool Saved() const { return FSaved; }
  void SetSaved(bool Value);
  const QString &QueryStatus() const { return FQueryStatus; }
  void SetQueryStatus(const QString &Value);
  const QString &RecordNumberStatus() const { return FRecordNumberStatus; }
  void SetRecordNumberStatus(const QString &Value);
  const QString &RowsAffectedStatus() const { return FRowsAffectedStatus; }
  void SetRowsAffectedStatus(const QString &Value);
  bool ShowRecordNumbers() const { return FShowRecordNumbers; }
  /// With `AutoRefreshData` on, an open result is read again at once.
  void SetShowRecordNumbers(bool Value);
  /// The query's `RecordCounting`; no change notification.
  bool ShowRecordCount() const;
  void SetShowRecordCount(bool Value);
  /// The encoding the script was read in (owned; null until a file is opened). Announces "Encoding".
  const TEncoding *Encoding() const { return FEncoding.get(); }
  void SetEncoding(std::unique_ptr<TEncoding> Value);
  /// Deselecting or selecting the tab also clears the status texts.
  void SetSelected(bool Value) override;

  /// Reads FileName (asked for with the open dialog when empty; nothing on cancel) in its detected encoding (a
  /// byte-order mark wins). A file directly in the "Settings" folder of the per-user or all-users data folder
  /// comes back untitled and stays out of the recent scripts; any other file becomes `FileName` and goes to the
  /// top of `RecentSQLScripts`. Raises `EInOutError` for a missing or unreadable file, changing nothing.
  Q_INVOKABLE void Open(const QString &FileName);
  /// `SaveAs` with the current file name (an untitled script asks for one).
  Q_INVOKABLE bool Save();
  /// Writes the text to FileName (asked for with the save dialog when empty; on cancel the current `Saved` is
  /// returned and nothing is written) in the script's encoding (UTF-8 with its byte-order mark when it has
  /// none, or when the text holds characters that encoding cannot write), through a temporary file renamed
  /// over the old one. Creates missing folders: raises `Exception` "Failed to create folder: <folder>" when
  /// that fails, and `EInOutError` when the file cannot be written; `FileName` and `Saved` are then
  /// unchanged. A file outside the settings folders goes to the top of `RecentSQLScripts`. Returns `Saved`.
  Q_INVOKABLE bool SaveAs(const QString &FileName);
  /// Replaces the text with its formatted form; a text that does not parse raises the parser's message and
  /// stays as it was.
  Q_INVOKABLE void FormatSQL();
  /// True when saved; otherwise asks "Save SQL script?" (Yes: the result of `Save`; No: true; Cancel: false).
  Q_INVOKABLE bool CanClose();
  /// Fires `OnShowSQLResults`.
  Q_INVOKABLE void ShowSQLResults();
  /// Handler of the view's dropped files: opens FileName.
  Q_INVOKABLE void DropFile(QObject *Sender, const QString &FileName);
  /// Handler of the open-database list's change event; Sender is the schema model that changed.
  Q_INVOKABLE void MetadataChange(QObject *Sender);
  /// Handler of the main view model's type-mapping change: with `AutoRefreshData` on, the result is read again
  /// later.
  Q_INVOKABLE void TypeMappingsChanged(QObject *Sender);

  /// Asks for a script file with the open or save dialog, starting in FileName's folder when that file
  /// exists, else in the remembered "LastSQLScriptFolder"; false on cancel. The chosen folder is remembered.
  static bool SelectSQLFileName(QString &FileName, bool IsSave);
  /// True when FileName lies directly in "Settings/" of the per-user or the all-users data folder (canonical
  /// paths, compared exactly).
  static bool IsInSettingsFolder(const QString &FileName);
  /// True when the trimmed SQL splits into at most one statement.
  static bool IsSingleStatement(const QString &SQL);
  /// Sets caption, hint and `Title` from `FileName` and `Saved`.
  void UpdateFileNameCaption();
  /// Marks a refresh pending and queues `RefreshResults` once.
  void ScheduleRefresh();
  /// Runs the result's statement again (only a single statement that only reads and returns rows, while the
  /// main window is active), keeping the current row when it still exists; a failure closes the result.
  void RefreshResults();
  /// Schedules a refresh when the connection's schema version, data version or change count moved since the
  /// last one and the result may be refreshed.
  void CheckForRefresh();
  /// Empties the three status texts.
  void ClearStatus();
  /// Builds the result's fields and opens it.
  void OpenResultDataSet();

  /// Cuts Text into its items in order: one SQL statement each (as `SplitSQLScript` gives them) and one
  /// dot-command line each (untrimmed). A line counts as a dot command only when it starts outside every
  /// string, quoted name and block comment of the SQL before it; inside them it stays part of the SQL.
  static void SplitScriptItems(const QString &Text, QStringList &Items);
  /// True when the trimmed Line begins with ".".
  static bool IsDotCommandLine(const QString &Line);
  /// True when the first character of Item that is a letter, "_", "*", "-", "/" or "." is not "."; also for an
  /// item with none of them.
  static bool IsSQLItem(const QString &Item);
  /// Gives Param the value Text stands for: "NULL" (any case) Null; a text in single quotes the string between
  /// them with doubled quotes undoubled; x'..' the bytes; a text with a leading zero the text itself; a 64-bit
  /// integer; a number with "." (then the user's decimal separator) a float; anything else the text.
  static void AssignParamValue(const QString &Text, TParam &Param);
  /// Carries out a dot-command line on the run's parameters: ".reset params" empties them; ".set param :p =
  /// value" (a number with "." as decimal separator and an optional leading "-", a quoted literal or NULL)
  /// sets one; any other six tokens do nothing. A final ";" is not counted. Raises `Exception` "Extended
  /// syntax error" for any other line, and `EConvertError` for a number that does not read.
  static void ExecuteDotCommand(const QString &Line, TParams &RunParams);

  // --- running SQL ---------------------------------------------------------------------------------------
  /// Runs `SelectedSQL` (the selection, or the whole text).
  Q_INVOKABLE void ExecuteSQL();
  /// Runs `CurrentSQLLine`.
  Q_INVOKABLE void ExecuteSQLCurrentLine();
  /// Runs the statement at the caret (`GetCurrentSQLStatement`).
  Q_INVOKABLE void ExecuteSQLCurrentStatement();
  /// The statement at the caret as the view tells it through `OnGetCurrentSQLStatement`; empty without one.
  QString GetCurrentSQLStatement();
  /// Runs Text: its statements and dot-command lines in order on the current database, the last statement
  /// that returns rows becoming the result (chosen before anything runs). `OnQueryStarted` fires first and
  /// `OnQueryStopped` last, also for an empty text, without a database and when the run raises. With a text
  /// and a database, `QueryStatus` reads "Executing query..." during the run and then the time it took
  /// (prompts left out), and `RowsAffectedStatus` the rows it changed and the connection's total, also after
  /// a failure; the schema model is refreshed once at the end when the schema changed. The connection is
  /// marked `Busy` meanwhile. A statement that fails ends the run there (the statements before stay done) and
  /// its error goes on to the caller; a cancelled parameter prompt ends it there without an error.
  void ExecuteScript(const QString &Text);
  /// Runs one SQL statement of a run with its own parameters: values of RunParams (same name, any case)
  /// first, then, unless it is an EXPLAIN, the user's answer to "Missing parameter value" for each one still
  /// without a value (the last answer for that name offered). A row-returning result statement (IsResult)
  /// becomes the tab's result dataset; one that writes is stepped once and its rows kept. Any other
  /// statement runs by its own execution. Cancelled is set when the user cancels a prompt: the statement
  /// then does not run. Raises the engine's error.
  void ExecuteStatement(const QString &SQL, TParams &RunParams, bool IsResult, bool &Cancelled);
  /// `QueryStatus` := "Query aborted after " (Aborted) or "Query executed in ", then the milliseconds.
  void ShowElapsedStatus(qint64 Milliseconds, bool Aborted);
  /// Whether Item, run on Database, would give rows to show: a statement that only reads and returns rows,
  /// or one that writes and returns rows (RETURNING). Raises the engine's error for a statement of unknown
  /// kind that does not prepare.
  static bool ReturnsRows(TDLSQLiteDatabase &Database, const QString &Item);
  /// The text last typed for the parameter Name (any case); empty when none.
  QString CachedParamValue(const QString &Name) const;

  TNotifyEvent OnShowSQLResults() const { return FOnShowSQLResults; }
  void SetOnShowSQLResults(const TNotifyEvent &Value) { FOnShowSQLResults = Value; }
  TNotifyEvent OnQueryStarted() const { return FOnQueryStarted; }
  void SetOnQueryStarted(const TNotifyEvent &Value) { FOnQueryStarted = Value; }
  TNotifyEvent OnQueryStopped() const { return FOnQueryStopped; }
  void SetOnQueryStopped(const TNotifyEvent &Value) { FOnQueryStopped = Value; }
  TGetSQLEvent OnGetCurrentSQLStatement() const { return FOnGetCurrentSQLStatement; }
  void SetOnGetCurrentSQLStatement(const TGetSQLEvent &Value) { FOnGetCurrentSQLStatement = Value; }

private:
  TNotifyEvent FOnShowSQLResults;
  TNotifyEvent FOnQueryStarted;
  TNotifyEvent FOnQueryStopped;
  TGetSQLEvent FOnGetCurrentSQLStatement;

  void RunScript(const QString &Text, TDLSQLiteDatabase &Database, bool &ResultOpened);
  static bool AutoRefreshData();
  bool QueryInBrowseState() const;
  /// The open result may be read again: a single statement that only reads and returns rows.
  bool ResultIsRefreshable() const;
  void TakeBaseline();
  void AddToRecentScripts(const QString &FileName) const;

  std::shared_ptr<IAsync> FAsync;
  QString FSQL;
  QString FSelectedSQL;
  QString FCurrentSQLLine;
  QPointer<TDLSQLiteMetadata> FMetadata;
  QPointer<QObject> FMetadataList;
  std::unique_ptr<TDLQuery> FQuery;
  bool FShowImages = false;
  OrloStorage::TNumTimeType FNumTimeType = OrloStorage::ntJulianDay;
  int FMaxBlobSize = 0;
  QString FFileName;
  QString FFileNameCaption;
  QString FFileNameHint;
  bool FSaved = true;
  QString FQueryStatus;
  QString FRecordNumberStatus;
  QString FRowsAffectedStatus;
  bool FShowRecordNumbers = false;
  bool FRefreshPending = false;
  std::unique_ptr<TEncoding> FEncoding;
  QString FLastSchemaVersion;
  QString FLastDataVersion;
  qint32 FLastChanges = 0;
  int FLastRollbacks = 0;
  THiresTimer FTimer;
  // The last text typed for each parameter, by name folded to lower case; kept for the life of the tab.
  QHash<QString, QString> FParamCache;
};
