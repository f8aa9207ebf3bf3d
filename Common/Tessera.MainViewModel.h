// The view model of the main window: the hub that owns the open databases, the commands, menus and tabs.
#pragma once

#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.SQLite3.Database.h"
#include "Tessera.BaseSettings.Intf.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.ViewModel.h"

#include "Platform.Events.h"
#include "Platform.Types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IAsync;
class IInterface;
class IOneInstance;
class TAutoComplete;
class TCompletionProposal;
class TDataSearch;
class TDataSet;
class TDLSQLiteMetadata;
class TDLTypeMappingsExt;
class TField;
class TFileAssociationList;
class TOrloActionList;
class TMetadataList;
class TOrloMenu;
class TStringList;
class TSynSearch;
class TTesseraSQLViewModel;
class TTesseraScriptingViewModel;
class QTimer;

/// The main window's view model. It owns the list of open databases, the action list, the eleven menu
/// declarations, the tab view models, the search objects, the type mappings and the file associations, and it
/// holds a share of the schema tree model. It publishes the current state the main window and the tabs report,
/// and the status texts, for binding by name.
///
/// Construction reads the settings object through the service registry (`ITesseraBaseSettings`; the other
/// settings it reads by their published names on the same object) and the key-value store. The nine tab view
/// models are created by their registered class names, in tab order. Raises when the settings object is
/// missing, a setting it reads is not published, or a tab's class is not registered.
///
/// Main thread only; deferred calls and the single-instance hand-over run on the main thread.
class TTesseraMainViewModel : public TViewModel {
  Q_OBJECT
  Q_CLASSINFO("IsMainViewModel", "True")
  // declarations, read only
  Q_PROPERTY(TOrloActionList *Actions READ Actions)
  Q_PROPERTY(TOrloMenu *MainMenu READ MainMenu)
  Q_PROPERTY(TOrloMenu *ToolbarMenu READ ToolbarMenu)
  Q_PROPERTY(TOrloMenu *TreePopupMenu READ TreePopupMenu)
  Q_PROPERTY(TOrloMenu *DataPopupMenu READ DataPopupMenu)
  Q_PROPERTY(TOrloMenu *MainDataPopupMenu READ MainDataPopupMenu)
  Q_PROPERTY(TOrloMenu *SQLPopupMenu READ SQLPopupMenu)
  Q_PROPERTY(TOrloMenu *SQLTabPopupMenu READ SQLTabPopupMenu)
  Q_PROPERTY(TOrloMenu *ScriptingPopupMenu READ ScriptingPopupMenu)
  Q_PROPERTY(TOrloMenu *ScriptingOutputPopupMenu READ ScriptingOutputPopupMenu)
  Q_PROPERTY(TOrloMenu *TextPopupMenu READ TextPopupMenu)
  Q_PROPERTY(TOrloMenu *ExtensionPopupMenu READ ExtensionPopupMenu)
  // status texts
  Q_PROPERTY(QString DatabaseDescription READ DatabaseDescription WRITE SetDatabaseDescription)
  Q_PROPERTY(QString ItemDescription READ ItemDescription WRITE SetItemDescription)
  Q_PROPERTY(QString FileDescription READ FileDescription WRITE SetFileDescription)
  Q_PROPERTY(QString DriverDescription READ DriverDescription WRITE SetDriverDescription)
  Q_PROPERTY(QString QueryStatus READ QueryStatus WRITE SetQueryStatus)
  Q_PROPERTY(QString RecordNumberStatus READ RecordNumberStatus WRITE SetRecordNumberStatus)
  Q_PROPERTY(QString RowsAffectedStatus READ RowsAffectedStatus WRITE SetRowsAffectedStatus)
  // owned models, read only
  Q_PROPERTY(TMetadataList *MetadataList READ MetadataList)
  Q_PROPERTY(TViewModelList *ViewModels READ ViewModels)
  Q_PROPERTY(QObject *TreeViewAdapter READ TreeViewAdapter)
  // current state
  Q_PROPERTY(QObject *Selection READ Selection WRITE SetSelection)
  Q_PROPERTY(TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
  Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
  Q_PROPERTY(QObject *CurrentGrid READ CurrentGrid WRITE SetCurrentGrid)
  Q_PROPERTY(bool IsGridEditing READ IsGridEditing WRITE SetIsGridEditing)
  Q_PROPERTY(TViewModel *SelectedViewModel READ SelectedViewModel WRITE SetSelectedViewModel)
  Q_PROPERTY(TDataSet *CurrentDataSet READ CurrentDataSet WRITE SetCurrentDataSet)
  Q_PROPERTY(TField *CurrentField READ CurrentField WRITE SetCurrentField)
  Q_PROPERTY(QObject *CurrentExtension READ CurrentExtension WRITE SetCurrentExtension)
  Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
  Q_PROPERTY(QString SelectedSQL READ SelectedSQL WRITE SetSelectedSQL)
  Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine WRITE SetCurrentSQLLine)
  Q_PROPERTY(bool DesignModified READ DesignModified WRITE SetDesignModified)
  Q_PROPERTY(QObject *ActiveControl READ ActiveControl WRITE SetActiveControl)
  Q_PROPERTY(QObject *LastPopupTab READ LastPopupTab WRITE SetLastPopupTab)
  Q_PROPERTY(QString Script READ Script WRITE SetScript)
  Q_PROPERTY(QString ScriptLanguage READ ScriptLanguage WRITE SetScriptLanguage)
  Q_PROPERTY(bool ClipboardHasObjects READ ClipboardHasObjects WRITE SetClipboardHasObjects)
  // settings mirrored from the settings object
  Q_PROPERTY(bool DblClickOpensRecordEditor READ DblClickOpensRecordEditor WRITE SetDblClickOpensRecordEditor)
  Q_PROPERTY(QString SQLiteLibrary READ SQLiteLibrary WRITE SetSQLiteLibrary)
  Q_PROPERTY(bool SortDatabases READ SortDatabases WRITE SetSortDatabases)
  Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
  Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
  Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
  Q_PROPERTY(bool ThumbTracking READ ThumbTracking WRITE SetThumbTracking)
  Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
  Q_PROPERTY(TesseraSettingsTypes::TCapitalization Capitalization READ Capitalization WRITE SetCapitalization)
  Q_PROPERTY(TesseraSettingsTypes::TQuoteChars QuoteChars READ QuoteChars WRITE SetQuoteChars)
  Q_PROPERTY(OrloStorage::TTimeType TimeType READ TimeType WRITE SetTimeType)
  Q_PROPERTY(OrloStorage::TNumTimeType NumTimeType READ NumTimeType WRITE SetNumTimeType)
  Q_PROPERTY(OrloStorage::TGuidType GuidType READ GuidType WRITE SetGuidType)
  Q_PROPERTY(TDLTypeMappingsExt *TypeMappings READ TypeMappings WRITE SetTypeMappings)
  Q_PROPERTY(TFileAssociationList *FileAssociations READ FileAssociations WRITE SetFileAssociations)
  // capabilities
  Q_PROPERTY(bool SupportsEncryption READ SupportsEncryption)
  Q_PROPERTY(bool SupportsEncryptionV2 READ SupportsEncryptionV2)
  Q_PROPERTY(bool CanSetEncryptionKey READ CanSetEncryptionKey WRITE SetCanSetEncryptionKey)
  // events
  Q_PROPERTY(TNotifyEvent OnClose READ OnClose WRITE SetOnClose)
  Q_PROPERTY(TNotifyEvent OnExecute READ OnExecute WRITE SetOnExecute)
  Q_PROPERTY(TNotifyEvent OnTypeMappingsChanged READ OnTypeMappingsChanged WRITE SetOnTypeMappingsChanged)
  Q_PROPERTY(TNotifyEvent OnViewTreePanel READ OnViewTreePanel WRITE SetOnViewTreePanel)
  Q_PROPERTY(TSQLEvent OnLoadIntoSQLBuilder READ OnLoadIntoSQLBuilder WRITE SetOnLoadIntoSQLBuilder)
  Q_MOC_INCLUDE("Orlo.DbCommon.TypeMappingExt.h")
  Q_MOC_INCLUDE("Orlo.SQLite3.Metadata.h")
  Q_MOC_INCLUDE("Orlo.UI.Actions.h")
  Q_MOC_INCLUDE("Orlo.UI.Menus.h")
  Q_MOC_INCLUDE("Platform.DB.h")
  Q_MOC_INCLUDE("Tessera.FileAssociations.h")
  Q_MOC_INCLUDE("Tessera.MetadataList.h")
public:
  /// Builds the view model in the fixed construction order (see the class comment). With the single-instance
  /// setting on and another instance running, hands the process's arguments over and ends the process.
  Q_INVOKABLE explicit TTesseraMainViewModel(QObject *Parent = nullptr);
  /// Stores what must outlive the run (the last update check, the open databases when the settings remember
  /// them, the automatic extensions), then frees what it owns in a fixed order: the
  /// schema tree model's share before the open databases, the open databases, the actions, the menus and tab
  /// view models, the type mappings, the file associations, the search objects, the single-instance component.
  ~TTesseraMainViewModel() override;

  // --- declarations ------------------------------------------------------------------------------------
  TOrloActionList *Actions() const { return FActions.get(); }
  TOrloMenu *MainMenu() const { return FMainMenu.get(); }
  TOrloMenu *ToolbarMenu() const { return FToolbarMenu.get(); }
  TOrloMenu *TreePopupMenu() const { return FTreePopupMenu.get(); }
  TOrloMenu *DataPopupMenu() const { return FDataPopupMenu.get(); }
  TOrloMenu *MainDataPopupMenu() const { return FMainDataPopupMenu.get(); }
  TOrloMenu *SQLPopupMenu() const { return FSQLPopupMenu.get(); }
  TOrloMenu *SQLTabPopupMenu() const { return FSQLTabPopupMenu.get(); }
  TOrloMenu *ScriptingPopupMenu() const { return FScriptingPopupMenu.get(); }
  TOrloMenu *ScriptingOutputPopupMenu() const { return FScriptingOutputPopupMenu.get(); }
  TOrloMenu *TextPopupMenu() const { return FTextPopupMenu.get(); }
  TOrloMenu *ExtensionPopupMenu() const { return FExtensionPopupMenu.get(); }

  // --- status texts (each setter stores a different text and announces the property's name) -----------
  const QString &DatabaseDescription() const { return FDatabaseDescription; }
  void SetDatabaseDescription(const QString &Value);
  const QString &ItemDescription() const { return FItemDescription; }
  void SetItemDescription(const QString &Value);
  const QString &FileDescription() const { return FFileDescription; }
  void SetFileDescription(const QString &Value);
  /// "SQLite library: " and the loaded library's description, or "SQLite library: <none>".
  const QString &DriverDescription() const { return FDriverDescription; }
  void SetDriverDescription(const QString &Value);
  const QString &QueryStatus() const { return FQueryStatus; }
  void SetQueryStatus(const QString &Value);
  const QString &RecordNumberStatus() const { return FRecordNumberStatus; }
  void SetRecordNumberStatus(const QString &Value);
  const QString &RowsAffectedStatus() const { return FRowsAffectedStatus; }
  void SetRowsAffectedStatus(const QString &Value);

  // --- owned models ------------------------------------------------------------------------------------
  /// The open databases (owned).
  TMetadataList *MetadataList() const { return FMetadataList.get(); }
  /// The tab view models in tab order (owned): the nine made at construction, then SQL tabs opened later.
  TViewModelList *ViewModels() const { return FViewModels.get(); }
  /// The schema tree model, when one was made (see `SetTreeViewAdapterFactory`); shared with the main window.
  QObject *TreeViewAdapter() const { return FTreeViewAdapter.get(); }
  /// The share of the schema tree model that the main window keeps (it outlives this view model).
  std::shared_ptr<QObject> TreeViewAdapterShare() const { return FTreeViewAdapter; }
  /// The search objects (owned).
  TSynSearch *SynSearch() const { return FSynSearch.get(); }
  TDataSearch *DataSearch() const { return FDataSearch.get(); }
  /// The single-instance component; null when the setting is off.
  IOneInstance *OneInstance() const { return FOneInstance.get(); }

  // --- current state -----------------------------------------------------------------------------------
  QObject *Selection() const { return FSelection; }
  void SetSelection(QObject *Value);
  TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
  void SetCurrentMetadata(TDLSQLiteMetadata *Value);
  QObject *CurrentObject() const { return FCurrentObject; }
  void SetCurrentObject(QObject *Value);
  QObject *CurrentGrid() const { return FCurrentGrid; }
  void SetCurrentGrid(QObject *Value);
  bool IsGridEditing() const { return FIsGridEditing; }
  void SetIsGridEditing(bool Value);
  TViewModel *SelectedViewModel() const { return FSelectedViewModel; }
  void SetSelectedViewModel(TViewModel *Value);
  TDataSet *CurrentDataSet() const { return FCurrentDataSet; }
  void SetCurrentDataSet(TDataSet *Value);
  TField *CurrentField() const { return FCurrentField; }
  void SetCurrentField(TField *Value);
  QObject *CurrentExtension() const { return FCurrentExtension; }
  void SetCurrentExtension(QObject *Value);
  const QString &SQL() const { return FSQL; }
  void SetSQL(const QString &Value);
  const QString &SelectedSQL() const { return FSelectedSQL; }
  void SetSelectedSQL(const QString &Value);
  const QString &CurrentSQLLine() const { return FCurrentSQLLine; }
  void SetCurrentSQLLine(const QString &Value);
  bool DesignModified() const { return FDesignModified; }
  void SetDesignModified(bool Value);
  QObject *ActiveControl() const { return FActiveControl; }
  void SetActiveControl(QObject *Value);
  QObject *LastPopupTab() const { return FLastPopupTab; }
  void SetLastPopupTab(QObject *Value);
  const QString &Script() const { return FScript; }
  void SetScript(const QString &Value);
  const QString &ScriptLanguage() const { return FScriptLanguage; }
  void SetScriptLanguage(const QString &Value);
  /// Whether the clipboard holds objects copied from the object tree. The main window keeps it current from
  /// the clipboard's change signal, so a command-state pass never reads the clipboard itself.
  bool ClipboardHasObjects() const { return FClipboardHasObjects; }
  void SetClipboardHasObjects(bool Value);

  // --- settings mirrored -------------------------------------------------------------------------------
  bool DblClickOpensRecordEditor() const { return FDblClickOpensRecordEditor; }
  void SetDblClickOpensRecordEditor(bool Value);
  /// The library in use.
  const QString &SQLiteLibrary() const { return FSQLiteLibrary; }
  /// Switches to another library (nothing when Value is the library in use or a path that is not a trusted
  /// file): stores the setting, remembers the selection, the automatic extensions and the open databases with
  /// every key, closes them, loads Value (back to the previous library when it does not load, with an error
  /// shown), reopens everything under the same aliases and selects the remembered item again.
  void SetSQLiteLibrary(const QString &Value);
  bool SortDatabases() const { return FSortDatabases; }
  void SetSortDatabases(bool Value);
  bool CellSelect() const { return FCellSelect; }
  void SetCellSelect(bool Value);
  bool ShowImages() const { return FShowImages; }
  void SetShowImages(bool Value);
  /// The process-wide maximum BLOB size of the data layer.
  int MaxBlobSize() const;
  void SetMaxBlobSize(int Value);
  /// The process-wide thumb-tracking switch of the grids' scroll bars.
  bool ThumbTracking() const;
  void SetThumbTracking(bool Value);
  /// The process-wide indentation width of generated SQL text.
  int TabWidth() const;
  void SetTabWidth(int Value);
  /// Always acts: `cpLowerCase` switches keywords and function names of generated SQL to lower case.
  TCapitalization Capitalization() const { return FCapitalization; }
  void SetCapitalization(TCapitalization Value);
  TQuoteChars QuoteChars() const { return FQuoteChars; }
  /// Always acts: sets the identifier quote pair of generated SQL ("[]" or a pair of double quotes).
  void SetQuoteChars(TQuoteChars Value);
  /// The process-wide storage formats of dates, times and GUIDs.
  TTimeType TimeType() const;
  void SetTimeType(TTimeType Value);
  TNumTimeType NumTimeType() const;
  void SetNumTimeType(TNumTimeType Value);
  TGuidType GuidType() const;
  void SetGuidType(TGuidType Value);
  /// The view model's own copy of the declared-type mappings (owned).
  TDLTypeMappingsExt *TypeMappings() const { return FTypeMappings.get(); }
  /// Nothing for null or a table equal to the own copy. Otherwise the own copy takes Value's rows, sorted; every
  /// open connection gets a copy and its schema model is read again; the current tree item is selected again;
  /// `OnTypeMappingsChanged` fires.
  void SetTypeMappings(TDLTypeMappingsExt *Value);
  /// The view model's own copy of the file associations (owned).
  TFileAssociationList *FileAssociations() const { return FFileAssociations.get(); }
  /// Copies Value's associations into the own copy; a null Value changes nothing.
  void SetFileAssociations(TFileAssociationList *Value);

  // --- capabilities ------------------------------------------------------------------------------------
  bool SupportsEncryption() const { return FSupportsEncryption; }
  bool SupportsEncryptionV2() const { return FSupportsEncryptionV2; }
  bool CanSetEncryptionKey() const { return FCanSetEncryptionKey; }
  void SetCanSetEncryptionKey(bool Value);

  // --- events ------------------------------------------------------------------------------------------
  TNotifyEvent OnClose() const { return FOnClose; }
  void SetOnClose(const TNotifyEvent &Value) { FOnClose = Value; }
  TNotifyEvent OnExecute() const { return FOnExecute; }
  void SetOnExecute(const TNotifyEvent &Value) { FOnExecute = Value; }
  TNotifyEvent OnTypeMappingsChanged() const { return FOnTypeMappingsChanged; }
  void SetOnTypeMappingsChanged(const TNotifyEvent &Value) { FOnTypeMappingsChanged = Value; }
  TNotifyEvent OnViewTreePanel() const { return FOnViewTreePanel; }
  void SetOnViewTreePanel(const TNotifyEvent &Value) { FOnViewTreePanel = Value; }
  TSQLEvent OnLoadIntoSQLBuilder() const { return FOnLoadIntoSQLBuilder; }
  void SetOnLoadIntoSQLBuilder(const TSQLEvent &Value) { FOnLoadIntoSQLBuilder = Value; }

  // --- operations --------------------------------------------------------------------------------------
  /// The main window's first show, before it loads its layout: registers the remembered automatic extensions,
  /// opens the SQL files of the last run (`OpenSQLFiles`) and, with the setting `RememberOpenDatabases`, reopens
  /// the databases of the last run.
  Q_INVOKABLE void MainViewAfterInitialization(QObject *Sender);
  /// After the main window loaded its layout: `QueryStatus` becomes "Ready".
  Q_INVOKABLE void MainViewAfterLoadSettings(QObject *Sender);
  /// The main form closed: the view model frees itself once control returns to the event loop.
  Q_INVOKABLE void ViewClose(QObject *Sender);
  /// The close query, in four steps that each run only while CanClose is true: rows being edited, open
  /// transactions, unsaved documents, then storing the documents' files (`StoreSQLFiles`, `StoreScript`).
  /// Untitled documents are saved into the settings folder without a question while `AutoSaveFiles` is on; a
  /// modified document with a file of its own is written only after "Save all modified files?" is answered
  /// "Save" ("Discard" leaves the file as it is). Never raises: a cancelled prompt, a failed post, commit,
  /// rollback or save sets CanClose to false (failures are shown through the message box service first). A
  /// close query asked while one is running answers false at once and asks nothing.
  Q_INVOKABLE void ViewCloseQuery(QObject *Sender, bool &CanClose);
  /// Starts a silent update check when `IsUpdateCheckDue` says so for now, the last check and the setting
  /// `CheckUpdateDays`.
  Q_INVOKABLE void CheckForUpdatesIfDue();
  /// Builds the Options form's content; the views do it, nothing to do here yet.
  Q_INVOKABLE void BuildSettingsEditorView();
  /// The number of schemas of Database other than "main" and "temp" (compared as SQL names); 0 for null.
  Q_INVOKABLE int CountAttachedSchemas(TDLSQLiteDatabase *Database) const;

  // --- command state -----------------------------------------------------------------------------------
  /// Queues one command-state pass on the main thread unless one is pending already, so that a burst of
  /// changes costs one pass.
  void EnableActionsAsync();
  /// The command-state pass: works out the conditions from the current state, rewrites the captions that name
  /// the current object, sets every rule-governed action's enabled and visible state and moves the Del,
  /// Ctrl+C, Ctrl+V and Ctrl+X shortcuts. An action without a handler stays disabled whatever its rule says.
  Q_INVOKABLE void EnableActions();
  /// How many passes have run (for diagnostics and tests).
  int EnableActionsCount() const { return FEnableActionsCount; }
  /// The object tree's popup menu opens: remembered, then a pass runs at once.
  Q_INVOKABLE void TreePopupMenuPopup(QObject *Sender);
  /// The object tree's popup menu closed.
  Q_INVOKABLE void TreePopupMenuCloseUp(QObject *Sender);
  /// Drops `CurrentMetadata` when its connection is no longer a live database or is being destroyed.
  void EnsureValidMetadata();
  /// Ctrl+S goes to the save command of the selected document tab (SQL or Scripting), to none otherwise.
  void UpdateSaveShortcuts();
  /// `ItemDescription`, `DatabaseDescription` and `FileDescription` from the current object and database; runs
  /// 100 ms after the last change of either.
  void UpdateDescriptions();
  /// "Record n of m" once the rows are counted (or read to their end), "Record n of more than m" (m the rows
  /// seen) before, for an open SQL dataset shown as a grid; empty otherwise. Numbers in the user's locale.
  void UpdateRecordNumberStatus();
  /// `QueryStatus` becomes "Ready".
  void ResetQueryStatus();
  /// The hook on the current dataset's open, close, post, refresh (and scroll) events: a deferred pass and a
  /// deferred record-number status. Never raises.
  void DataSetChanged(TDataSet *DataSet);

  /// The numbers of tables, virtual tables and views in `Selection`.
  int SelectedTableCount() const;
  int SelectedVirtualTableCount() const;
  int SelectedViewCount() const;
  /// True when every selected schema item belongs to one database (also for a selection without schema items).
  bool SelectionFromOneDatabase() const;

  // --- handlers bound by the main window; the commands behind them come with their own features ---------
  /// A file dropped on the main window (or an SQL tab), by its kind: an SQL file opens in an SQL tab (`OpenSQLFile`),
  /// a database file is opened as "Open Database" does (or selected when it is open already); scripts and
  /// delimited text files are refused with a message while scripting and the text import are not there. Other
  /// files are ignored. Errors are shown, never raised.
  Q_INVOKABLE void DropFile(QObject *Sender, const QString &FileName);
  /// The arguments of a start: exactly one argument naming an existing file opens that file as a database, or
  /// selects it when it is open already; anything else does nothing. Errors are shown, never raised. Called with
  /// the arguments a later start hands over.
  void HandleCommandLine(const QStringList &Arguments);
  /// The recent SQL-script submenu's handler: `OpenSQLFile`.
  Q_INVOKABLE void OpenRecentSQLScript(QObject *Sender, const QString &FileName);
  /// The recent script submenu's handler: `OpenScriptFile`.
  Q_INVOKABLE void OpenRecentScript(QObject *Sender, const QString &FileName);
  /// Objects of the tree dropped on a database of the tree: copying them is not there yet, which the user is told.
  Q_INVOKABLE void CopyObjects(QObject *Sender, const QList<QObject *> &Selection, QObject *Source, QObject *Target);
  /// SQL run through the list of open databases or the Database tab: a ROLLBACK or an ALTER statement queues
  /// `ReloadDesign` (once per burst); every statement requests a deferred command-state pass.
  Q_INVOKABLE void AfterExecuteSQL(QObject *Sender, const QString &SQL);
  /// Bound to the destruction of the main window's view; nothing to do.
  Q_INVOKABLE void ViewDestroy(QObject *Sender);
  /// Fires `OnExecute`.
  Q_INVOKABLE void Execute();

  // --- tabs ------------------------------------------------------------------------------------------------
  /// The first tab whose class is Class or derives from it; null when there is none or Class is null.
  TViewModel *FindViewModel(const QMetaObject *Class) const;
  /// A new tab of Class (a registered view-model class), appended to `ViewModels` and selected. Raises
  /// `EInvalidCast` when Class makes no view model.
  TViewModel *AddViewModel(const QMetaObject *Class);
  /// `FindViewModel`, else `AddViewModel`; the tab is selected in both cases.
  TViewModel *ShowViewModel(const QMetaObject *Class);
  /// The first tab of exactly Class; when there is none, a new one is appended without being selected.
  TViewModel *GetViewModel(const QMetaObject *Class);
  /// The registered class of that name (the Design tab is known only by name: its class lives in a library above
  /// this one); null when it is not registered.
  static const QMetaObject *TabClass(const char *ClassName);
  /// Whether the tab of Class can be shown: its view is built (a view factory is registered for it).
  static bool TabAvailable(const QMetaObject *Class);
  /// A new SQL tab, appended and selected.
  TTesseraSQLViewModel *NewSQLTab();
  /// The last SQL tab whose text is blank after trimming, else `NewSQLTab`; selected in both cases.
  TTesseraSQLViewModel *GetEmptySQLTab();
  /// Opens FileName in the SQL tab that shows that file already (canonical paths compared exactly; the last
  /// such tab), else in `GetEmptySQLTab`; the tab is selected. Raises what the tab's `Open` raises.
  void OpenSQLFile(const QString &FileName);
  /// Selects the Scripting tab (when there is one) and lets it open FileName (an empty name lets it ask).
  void OpenScriptFile(const QString &FileName);
  /// The selected tab when it is an SQL tab, else null.
  TTesseraSQLViewModel *SelectedSQLTab() const;
  /// The SQL tab whose view container is `LastPopupTab`, else null.
  TTesseraSQLViewModel *PopupSQLTab() const;
  /// Loads the Design tab's object again from the refreshed schema (its source object set to none and back),
  /// unless the tab holds unapplied changes (`Modified`).
  void ReloadDesign();

  // --- files across runs -----------------------------------------------------------------------------------
  /// `SQLFiles` becomes the file names of the SQL tabs whose files exist, in tab order.
  void StoreSQLFiles();
  /// Opens every existing file of `SQLFiles` in an empty SQL tab; missing files are skipped, and an error of
  /// one file is shown and the next one follows.
  void OpenSQLFiles();
  /// The Scripting tab takes `ScriptLanguage` and opens `ScriptFile` when that file exists.
  void RestoreScript();
  /// `ScriptLanguage` and `ScriptFile` take the Scripting tab's language and file name.
  void StoreScript();

  // --- SQL, script, tab and transaction commands (bound by name by the action list) ------------------------
  // Each raises what the tab, the dialog or the connection raises; a cancelled dialog ends the command with
  // nothing changed.

  /// `ShowViewModel` of the tab's class (for SQL tabs: the first SQL tab).
  Q_INVOKABLE void acViewDatabaseTabExecute(QObject *Sender);
  Q_INVOKABLE void acViewExtensionsTabExecute(QObject *Sender);
  Q_INVOKABLE void acViewSchemaTabExecute(QObject *Sender);
  Q_INVOKABLE void acViewDataTabExecute(QObject *Sender);
  Q_INVOKABLE void acViewDDLTabExecute(QObject *Sender);
  Q_INVOKABLE void acViewDesignTabExecute(QObject *Sender);
  Q_INVOKABLE void acViewSQLBuilderTabExecute(QObject *Sender);
  Q_INVOKABLE void acViewSQLTabExecute(QObject *Sender);
  Q_INVOKABLE void acViewScriptingTabExecute(QObject *Sender);
  /// Fires `OnViewTreePanel`.
  Q_INVOKABLE void acViewTreePanelExecute(QObject *Sender);
  /// Fires `OnClose`.
  Q_INVOKABLE void acFileExitExecute(QObject *Sender);
  /// `NewSQLTab`.
  Q_INVOKABLE void acNewSQLTabExecute(QObject *Sender);
  /// Queues `CloseSelectedSQLTab` (once per burst) and returns.
  Q_INVOKABLE void acCloseSQLTabExecute(QObject *Sender);
  /// Queues `ClosePopupSQLTab` (once per burst) and returns.
  Q_INVOKABLE void acCloseSQLTabFromTabExecute(QObject *Sender);
  /// Queues `CloseOtherSQLTabs` (once per burst) and returns.
  Q_INVOKABLE void acCloseOtherSQLTabsFromTabExecute(QObject *Sender);
  /// Asks for an SQL file with the SQL tab's open dialog, then `OpenSQLFile`.
  Q_INVOKABLE void acOpenSQLScriptExecute(QObject *Sender);
  /// `Save` / `SaveAs` (asking for the name) of the selected SQL tab; nothing when another tab is selected.
  Q_INVOKABLE void acSaveSQLScriptExecute(QObject *Sender);
  Q_INVOKABLE void acSaveSQLScriptAsExecute(QObject *Sender);
  /// The selected SQL tab's `ExecuteSQL`, `ExecuteSQLCurrentLine`, `ExecuteSQLCurrentStatement`, `FormatSQL`;
  /// nothing when another tab is selected.
  Q_INVOKABLE void acExecuteSQLExecute(QObject *Sender);
  Q_INVOKABLE void acExecuteCurrentSQLLineExecute(QObject *Sender);
  Q_INVOKABLE void acExecuteCurrentSQLStatementExecute(QObject *Sender);
  Q_INVOKABLE void acFormatSQLExecute(QObject *Sender);
  /// `ShowViewModel` of the SQL tab class, then `ShowSQLResults` of the selected SQL tab.
  Q_INVOKABLE void acViewSQLResultsExecute(QObject *Sender);
  /// With the SQL Builder tab selected: its `SQL` into `GetEmptySQLTab`.
  Q_INVOKABLE void acBuildSQLExecute(QObject *Sender);
  /// `acBuildSQL`, then `ExecuteSQL` of the selected SQL tab.
  Q_INVOKABLE void acBuildAndExecuteSQLExecute(QObject *Sender);
  /// The statement at the caret of the selected SQL tab into the SQL builder: a blank statement does nothing;
  /// one that is not a SELECT raises "Not a valid SELECT SQL"; with a current database the tab's selected SQL
  /// must prepare (the engine's error otherwise); then `OnLoadIntoSQLBuilder` fires and the SQL Builder tab is
  /// selected.
  Q_INVOKABLE void acLoadIntoSQLBuilderExecute(QObject *Sender);
  /// `ShowViewModel` of the SQL Builder tab, then its `Save` / `Load` of a layout file (asking for the name).
  Q_INVOKABLE void acSaveLayoutExecute(QObject *Sender);
  Q_INVOKABLE void acLoadLayoutExecute(QObject *Sender);
  /// The Scripting tab's `New`, `OpenScriptFile` with no name, `Save`, `SaveAs` (asking) and `Execute`; a member
  /// the tab does not publish does nothing.
  Q_INVOKABLE void acNewScriptExecute(QObject *Sender);
  Q_INVOKABLE void acOpenScriptExecute(QObject *Sender);
  Q_INVOKABLE void acSaveScriptExecute(QObject *Sender);
  Q_INVOKABLE void acSaveScriptAsExecute(QObject *Sender);
  Q_INVOKABLE void acExecuteScriptExecute(QObject *Sender);
  /// Toggles the line comment "--" on the selected lines of the focused SQL editor (`ActiveControl`), as one
  /// undo step: the editor publishes `ToggleLinePrefix`. Nothing when another control has the focus.
  Q_INVOKABLE void acCommentTextExecute(QObject *Sender);
  /// Transaction control of the current database: begin outside a transaction, commit or roll back inside
  /// one; nothing without a current database or in the other state.
  Q_INVOKABLE void acBeginTransactionExecute(QObject *Sender);
  Q_INVOKABLE void acCommitExecute(QObject *Sender);
  Q_INVOKABLE void acRollbackExecute(QObject *Sender);
  /// Asks a savepoint name ("Savepoint", "Savepoint name") and runs "SAVEPOINT " with the name quoted as an
  /// identifier (a name already quoted stays as it is). Only on an open connection.
  Q_INVOKABLE void acSavepointExecute(QObject *Sender);
  /// Offers the connection's savepoints (outermost first, the only one preset) and runs "RELEASE " or
  /// "ROLLBACK TO " with the chosen name quoted. A name that is not on the connection's savepoint stack is
  /// refused with "Savepoint not found: " and the name, and nothing runs.
  Q_INVOKABLE void acReleaseSavepointExecute(QObject *Sender);
  Q_INVOKABLE void acRollbackToSavepointExecute(QObject *Sender);

  // --- database commands ---------------------------------------------------------------------------------
  /// Opens FileName under Alias (asked for when empty: always for ":memory:", otherwise only when no open
  /// database has this file by canonical path), or makes the open database of that file current. Adds the file
  /// to the top of the recent databases. Raises what the open raises; a database that failed to open leaves
  /// no entry behind. A cancelled alias dialog opens nothing.
  void OpenDatabase(const QString &FileName, const QString &Alias, bool OpenReadOnly, const QByteArray &EncryptionKey);
  /// The same without a key.
  void OpenDatabase(const QString &FileName, const QString &Alias, bool OpenReadOnly);
  /// The default alias of FileName: "memory" for ":memory:", else the file name without folder and last
  /// extension ("database" when nothing is left); while Names holds it (ignoring case and identifier quotes)
  /// the base followed by "(1)", "(2)" and so on.
  static QString DefaultAliasName(const QString &FileName, const QStringList &Names);
  /// The default alias, taken as it is with the setting `UseDefaultAlias`, otherwise offered in the alias
  /// dialog. False when the dialog was cancelled.
  bool AskAlias(const QString &FileName, QString &Alias, const QStringList &Names);
  /// The alias dialog on Alias against the names in use; Alias itself is accepted unchanged. False on Cancel.
  bool PickAlias(QString &Alias, const QStringList &Names);
  /// The aliases of all open databases, in list order.
  void GetAliasNames(QStringList &Names) const;
  /// The schema names of the current connection ("main", "temp" and the attached ones); empty without one.
  void GetSchemaNames(QStringList &Names) const;
  /// Attaches FileName to the current connection under an asked alias (unique among its schemas). Nothing
  /// without a current connection or when the dialog is cancelled; raises what the attach raises.
  void AttachDatabase(const QString &FileName);
  /// The recent-database menu's handler: a missing file (other than ":memory:") is only reported; otherwise
  /// the file is opened, once more with the default key when that fails and one is set.
  Q_INVOKABLE void OpenRecentDatabase(QObject *Sender, const QString &FileName);

  // The command handlers, bound by name by the action list. Each asks through the file dialog service
  // (`IOpenDialog`), the database dialogs (`ITesseraDatabaseDialogs`) or the message box, and raises what the
  // connection raises; a cancelled dialog ends the command with nothing changed.

  /// A new database file, created exclusively (an existing file fails with "File already exists: " and the
  /// name, untouched), then opened; a file the command made is removed again when the open is cancelled.
  Q_INVOKABLE void acFileNewExecute(QObject *Sender);
  /// A new in-memory database every time, under an asked alias.
  Q_INVOKABLE void acFileNewMemoryExecute(QObject *Sender);
  /// An existing database file; with an encrypting library, a file that is not a database as it stands has its
  /// key asked once ("Enter Encryption Key to access the database").
  Q_INVOKABLE void acFileOpenExecute(QObject *Sender);
  /// "Data/dbdemos.db3" in the common data folder.
  Q_INVOKABLE void acFileOpenDemoExecute(QObject *Sender);
  /// Closes the current database and forgets the column layouts of its alias.
  Q_INVOKABLE void acFileCloseExecute(QObject *Sender);
  /// Closes every database and forgets every column layout.
  Q_INVOKABLE void acFileCloseAllExecute(QObject *Sender);
  /// A new alias for the current database; its column layouts and layout text follow it.
  Q_INVOKABLE void acFileRenameAliasExecute(QObject *Sender);
  /// An existing file attached to the current connection (`AttachDatabase`).
  Q_INVOKABLE void acFileAttachExecute(QObject *Sender);
  /// Detaches one chosen attached schema of the current connection.
  Q_INVOKABLE void acFileDetachExecute(QObject *Sender);
  /// Sets, changes or removes (empty key) the key of the current database or of one of its schemas; a plain
  /// database is encrypted and an empty key decrypts through an export of the content. Keys are never shown.
  Q_INVOKABLE void acFileSetEncryptionKeyExecute(QObject *Sender);
  /// Sets the `DefaultEncryptionKey` setting, typed twice.
  Q_INVOKABLE void acFileSetDefaultEncryptionKeyExecute(QObject *Sender);
  /// Loads an extension into the current connection, or registers it as automatic and reconnects every open
  /// connection. Raises "Could not open file: <name>." for a missing file.
  Q_INVOKABLE void acLoadExtensionExecute(QObject *Sender);
  /// Unloads `CurrentExtension` (an assertion fails without one): an automatic one from the library, then every
  /// connection is reconnected; otherwise from the current connection by reconnecting it without that one.
  Q_INVOKABLE void acUnloadExtensionExecute(QObject *Sender);

  // --- remembered databases, extensions, library ---------------------------------------------------------
  /// Rewrites the remembered databases from the open ones (keys only with `RememberEncryptionKeys`) and
  /// drops the column layouts of tables no open database has any more.
  void StoreOpenDatabases();
  /// Opens every remembered database again, with its layout, extensions and attached schemas; a missing file
  /// is skipped, and an error of one database is shown and the next one follows.
  void OpenCachedDatabases();
  /// The library's automatic extensions become the `AutoExtensions` setting.
  void StoreAutoExtensions();
  /// Registers every extension of the `AutoExtensions` setting with the library; an error of one is shown.
  void LoadAutoExtensions();
  /// Bound to the repair command: remembers the selection, the automatic extensions and the open databases
  /// (keys kept in memory whatever the settings say), then closes every database.
  Q_INVOKABLE void BeforeRepairDatabase(QObject *Sender);
  /// Opens again what `BeforeRepairDatabase` closed and selects the remembered item.
  Q_INVOKABLE void AfterRepairDatabase(QObject *Sender);
  /// Recomputes `SupportsEncryption` and `SupportsEncryptionV2` from the loaded library.
  void UpdateEncryptionSupport();
  /// A library is loaded and its file name is "SQLite.Interop.dll" (ignoring case).
  bool IsInteropLibrary() const;
  /// Closes and reopens a connection, attaching its schemas again with the keys they had.
  static void Reconnect(TDLSQLiteDatabase *Database);
  /// `Reconnect`, loading again the extensions that were loaded into the connection (not the automatic ones).
  static void ReconnectKeepingExtensions(TDLSQLiteDatabase *Database);

  /// True when an update check is due: Days is above 0 and more than Days days lie between LastCheck and Now
  /// (a LastCheck of 0 means never checked).
  static bool IsUpdateCheckDue(TDateTime Now, TDateTime LastCheck, int Days);
  /// Reads a stored "LastUpdateCheck" text: ISO 8601 first, then the user's regional short form; 0 for an
  /// empty or unreadable text.
  static TDateTime ParseLastUpdateCheck(const QString &Text);
  /// The text written for "LastUpdateCheck": ISO 8601 ("yyyy-MM-ddTHH:mm:ss"); empty for 0.
  static QString FormatLastUpdateCheck(TDateTime Value);

  /// The process-wide time of the last update check (0: never), read at construction and written back when
  /// the view model is destroyed.
  static TDateTime LastUpdateCheck();
  static void SetLastUpdateCheck(TDateTime Value);
  /// What starting a silent update check does (the update check installs it; tests observe it). Empty: nothing.
  static void SetUpdateCheckStarter(std::function<void()> Starter);
  /// What shows the splash screen (the program body installs it when it made one); called by the construction
  /// right after the single-instance step, so a start that hands its arguments over never shows it. Empty:
  /// nothing.
  static void SetSplashShower(std::function<void()> Shower);
  /// What makes the schema tree model for a list of open databases (installed by the tree model's library);
  /// empty: no tree model is made.
  static void SetTreeViewAdapterFactory(std::function<std::shared_ptr<QObject>(TMetadataList *)> Factory);

private:
  void ReadSettings();
  void LoadSQLiteLibrary();
  void CreateDeclarations();
  void CreateChildViewModels();
  void WireCompletionProposal();
  void UnwireCompletionProposal();
  void CloseSelectedSQLTab();
  void ClosePopupSQLTab();
  void CloseOtherSQLTabs();
  bool CloseSQLTab(TTesseraSQLViewModel *Tab);
  TTesseraScriptingViewModel *ScriptingTab() const;
  /// A new tab of Class appended to `ViewModels` (not selected); raises `EInvalidCast` when Class makes no view
  /// model.
  TViewModel *CreateViewModel(const QMetaObject *Class);
  TDLSQLiteDatabase *CurrentDatabase() const;
  void SavepointCommand(const QString &Caption, const QString &Verb);
  void InstanceStarted(QObject *Sender, const QStringList &Arguments);

  void StoreOpenDatabases(bool CarryKeys);
  void OpenWithKeyPrompt(const QString &FileName, const QString &Alias, bool OpenReadOnly,
                         const QByteArray &EncryptionKey);
  /// The first library of the library scan, other than the loaded one, that can encrypt; empty when none.
  QString FindEncryptingLibrary() const;
  void RemoveAddedDatabases(const QList<TDLSQLiteMetadata *> &Before);
  QString ChooseDatabaseFile(bool MustExist);
  void SaveSelection();
  void RestoreSelection();
  void ReconnectAll();
  bool CheckTrustedExtension(const QString &FileName);
  void SwitchSQLiteLibrary(const QString &Value);
  void UpdateSupportFlags();

  bool ConfirmPendingEdits();
  bool ConfirmActiveTransactions();
  bool SaveOpenDocuments();
  void ShowError(const QString &Message) const;
  void ShowInformation(const QString &Message) const;
  /// With the SQL Builder tab selected, its statement goes into an empty SQL tab; false when nothing was built.
  bool BuildSQL();

  void GetDatabases(QObject *Sender, TStringList *Values);
  void GetSavepoints(QObject *Sender, TStringList *Values);
  void GetCollations(QObject *Sender, TStringList *Values);
  void GetTableNames(QObject *Sender, TStringList *Values);
  void GetViewNames(QObject *Sender, TStringList *Values);
  void GetFieldNames(QObject *Sender, const QString &TableName, TStringList *Values);
  void GetIndexNames(QObject *Sender, TStringList *Values);
  void GetTriggerNames(QObject *Sender, TStringList *Values);

  struct TConditions;
  TConditions Conditions() const;
  void ApplyRules(const TConditions &C);
  /// Commands whose tab has no view yet are disabled with the reason, and enabled again once it has one.
  void UpdateUnavailableCommands();
  /// The captions that name the current object or selection, from the pass's conditions.
  void UpdateActionCaptions(const TConditions &C);
  bool SelectionFromOneDatabase(const QList<QObject *> &Items) const;
  void ApplyShortcuts(bool Suppress);
  void SetActionEnabled(const char *Name, bool Value);
  void SetActionVisible(const char *Name, bool Value);
  void SetActionCaption(const char *Name, const QString &Value);
  void SetActionShortcut(const char *Name, TShortCut Value);
  TOrloAction *Action(const char *Name) const;
  const QObject *DatabaseOf(const QObject *Item) const;
  void HookDataSet(TDataSet *DataSet, bool Hook);
  void RequestDescriptions();

  QVariant Setting(const char *Name) const;
  void SetSetting(const char *Name, const QVariant &Value);
  template <typename T> void SetTextField(T &Field, const T &Value, const char *Name);
  /// Stores a changed value of a field the command state depends on, announces Name and queues a pass.
  template <typename TStored, typename TValue>
  void SetStateField(TStored &Field, const TValue &Value, const char *Name);

  std::shared_ptr<IAsync> FAsync;
  std::unique_ptr<IOneInstance> FOneInstance;
  std::shared_ptr<IInterface> FSettingsService;
  QObject *FSettings = nullptr;
  std::unique_ptr<TMetadataList> FMetadataList;
  std::unique_ptr<TDLTypeMappingsExt> FTypeMappings;
  std::unique_ptr<TFileAssociationList> FFileAssociations;
  std::unique_ptr<TOrloActionList> FActions;
  std::unique_ptr<TOrloMenu> FMainMenu;
  std::unique_ptr<TOrloMenu> FToolbarMenu;
  std::unique_ptr<TOrloMenu> FTreePopupMenu;
  std::unique_ptr<TOrloMenu> FMainDataPopupMenu;
  std::unique_ptr<TOrloMenu> FDataPopupMenu;
  std::unique_ptr<TOrloMenu> FSQLPopupMenu;
  std::unique_ptr<TOrloMenu> FSQLTabPopupMenu;
  std::unique_ptr<TOrloMenu> FScriptingPopupMenu;
  std::unique_ptr<TOrloMenu> FScriptingOutputPopupMenu;
  std::unique_ptr<TOrloMenu> FTextPopupMenu;
  std::unique_ptr<TOrloMenu> FExtensionPopupMenu;
  std::shared_ptr<QObject> FTreeViewAdapter;
  std::unique_ptr<TViewModelList> FViewModels;
  std::unique_ptr<TSynSearch> FSynSearch;
  std::unique_ptr<TDataSearch> FDataSearch;

  TDLSQLiteMetadata *FCurrentMetadata = nullptr;
  QObject *FCurrentObject = nullptr;
  TDataSet *FCurrentDataSet = nullptr;
  TField *FCurrentField = nullptr;
  QObject *FCurrentGrid = nullptr;
  QObject *FCurrentExtension = nullptr;
  QObject *FSelection = nullptr;
  TViewModel *FSelectedViewModel = nullptr;
  QObject *FActiveControl = nullptr;
  QObject *FLastPopupTab = nullptr;
  QString FQueryStatus;
  QString FDatabaseDescription;
  QString FItemDescription;
  QString FFileDescription;
  QString FDriverDescription;
  QString FRowsAffectedStatus;
  QString FRecordNumberStatus;
  QString FSQL;
  QString FSelectedSQL;
  QString FCurrentSQLLine;
  QString FSQLiteLibrary;
  QString FScript;
  QString FScriptLanguage;
  bool FCellSelect = false;
  bool FShowImages = false;
  bool FSupportsEncryption = false;
  bool FSupportsEncryptionV2 = false;
  bool FDesignModified = false;
  bool FDblClickOpensRecordEditor = false;
  bool FIsGridEditing = false;
  bool FInCloseQuery = false;
  bool FAsyncEnableActionsPending = false;
  bool FTreePopupMenuVisible = false;
  bool FClipboardHasObjects = false;
  int FEnableActionsCount = 0;
  std::unique_ptr<QTimer> FDescriptionTimer;
  bool FSortDatabases = false;
  bool FCanSetEncryptionKey = false;
  TCapitalization FCapitalization = cpUpperCase;
  TQuoteChars FQuoteChars = qcBrackets;
  QString FSavedAliasName;
  QString FSavedItemName;
  // Keys of every schema, by alias and schema name, carried across a repair or a library switch only.
  QHash<QString, QHash<QString, QByteArray>> FCarriedKeys;
  TNotifyEvent FOnClose;
  TNotifyEvent FOnExecute;
  TNotifyEvent FOnTypeMappingsChanged;
  TNotifyEvent FOnViewTreePanel;
  TSQLEvent FOnLoadIntoSQLBuilder;
};

/// Initialization of this unit: registers the main view model and the tab view models it creates by name (the
/// Design tab's class is registered by its own library). Called by `RegisterTesseraCommon`.
void InitializeMainViewModel();
/// Finalization: forgets those classes and frees the process-wide completion and code templates.
void FinalizeMainViewModel();
