/*
 * Drives the main window: it owns the list of open databases, the tab view models, the actions and
 * the menus, and turns commands into calls on them. Setters store what the window reports
 * (selection, focus, dataset, current tab), announce a change and queue one pass that recomputes
 * every command's state from a single snapshot. Databases are closed and reopened through the
 * cache settings when the SQLite library changes or a repair runs. Deferred calls go through
 * FAsync, which the destructor drops first. The tab classes must be registered before an instance
 * is made.
 */
#include "Tessera.MainViewModel.h"

#include "Tessera.TreeViewAdapter.SQLiteMetadata.h"

#include "Orlo.DataSearch.h"
#include "Orlo.SynSearch.h"
#include "Tessera.ActionCatalogue.h"
#include "Tessera.AutoComplete.h"
#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.ColumnsCache.h"
#include "Tessera.CompletionProposal.h"
#include "Tessera.DDLViewModel.h"
#include "Tessera.DataViewModel.h"
#include "Tessera.DatabaseDialogs.Intf.h"
#include "Tessera.DbCache.h"
#include "Tessera.DbCacheSettings.Intf.h"
#include "Tessera.DbPropertiesViewModel.h"
#include "Tessera.ExtensionOptions.h"
#include "Tessera.ExtensionsViewModel.h"
#include "Tessera.FileAssociations.h"
#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"
#include "Tessera.QueryBuilderViewModel.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.SchemaViewModel.h"
#include "Tessera.ScriptingViewModel.h"
#include "Tessera.Tools.h"
#include "Tessera.TrustedFiles.h"

#include "Orlo.Binding.Meta.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.System.StartupFile.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.RecordSet.h"
#include "Orlo.SQLite3.SQLClasses.h"
#include "Orlo.SQLite3.Types.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.h"
#include "Orlo.System.ValidObject.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.Dialogs.Intf.h"
#include "Orlo.UI.Menus.h"
#include "Orlo.UI.OpenDialog.Intf.h"
#include "Orlo.UI.ViewFactory.h"
#include "Tessera.FileKinds.h"

#include "Platform.Classes.h"
#include "Platform.DB.h"
#include "Platform.OneInstance.h"
#include "Platform.SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How long a deferred pass that needs a busy connection waits before it looks again.
constexpr int BusyRetryMs = 100;

// The tab view models in tab order, created by their registered names: the Design tab's class lives in a
// library above this one.
const char *const ChildViewModelClasses[] = {
    "TTesseraDbPropertiesViewModel", "TTesseraExtensionsViewModel",   "TTesseraSchemaViewModel",
    "TTesseraDataViewModel",         "TTesseraDDLViewModel",          "TTesseraDesignViewModel",
    "TTesseraQueryBuilderViewModel", "TTesseraSQLViewModel",          "TTesseraScriptingViewModel",
};

// Day 0 of a TDateTime, which counts days, with the time of day as the fraction.
const QDate DayZero(1899, 12, 30);

// 1900-01-01 06:00 is 2 days after day 0, and 21,600,000 of 86,400,000 milliseconds are a quarter
// day, so the result is 2.25.
TDateTime ToDateTime(const QDateTime &Value) {
  return TDateTime(static_cast<double>(DayZero.daysTo(Value.date())) +
                   static_cast<double>(Value.time().msecsSinceStartOfDay()) / 86400000.0);
}

// floor keeps the time of day positive for dates before day 0: -0.25 splits into day -1 and 0.75,
// which is 18:00 on 1899-12-29, the inverse of ToDateTime. The milliseconds are added to midnight
// and not passed to QTime, because rounding can give a full 86,400,000, which then carries into
// the next day.
QDateTime FromDateTime(TDateTime Value) {
  const double Days = std::floor(Value.Value);
  const int Msecs = static_cast<int>(std::llround((Value.Value - Days) * 86400000.0));
  return QDateTime(DayZero.addDays(static_cast<qint64>(Days)), QTime(0, 0)).addMSecs(Msecs);
}

// This and the three functions below hold values that belong to the program and not to one view
// model. They can be set before the view model is constructed, which matters for the splash and
// tree hooks, as the constructor calls those itself.
TDateTime &LastUpdateCheckValue() {
  static TDateTime Value;
  return Value;
}

std::function<void()> &UpdateCheckStarter() {
  static std::function<void()> Starter;
  return Starter;
}

std::function<void()> &SplashShower() {
  static std::function<void()> Shower;
  return Shower;
}

std::function<std::shared_ptr<QObject>(TMetadataList *)> &TreeViewAdapterFactory() {
  static std::function<std::shared_ptr<QObject>(TMetadataList *)> Factory;
  return Factory;
}

// True when Obj's class is, or derives from, the class of that simple name (tab classes are known by name).
bool InheritsClass(const QObject *Obj, const char *ClassName) {
  // A null Obj has no class and gives false, so callers can pass the focused control or the
  // selected tab without a check of their own.
  for (const QMetaObject *Class = Obj ? Obj->metaObject() : nullptr; Class; Class = Class->superClass())
    if (::ClassName(Class) == QLatin1String(ClassName))
      return true;
  return false;
}

bool IsDocument(const QObject *ViewModel) {
  return InheritsClass(ViewModel, "TTesseraSQLViewModel") || InheritsClass(ViewModel, "TTesseraScriptingViewModel");
}

// A published property of a tab view model, read by name; an invalid variant when it has none.
QVariant ReadProperty(const QObject *Obj, const char *Name) {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Obj->metaObject(), QString::fromLatin1(Name));
  return Prop ? Prop->read(Obj) : QVariant();
}

// The dataset of an SQL or Data tab while a row is being edited or inserted, otherwise null. The
// property is read by name, and a tab whose "DataSet" is missing or null is treated as having
// nothing pending.
TDataSet *EditedDataSet(const QObject *ViewModel) {
  if (!InheritsClass(ViewModel, "TTesseraSQLViewModel") && !InheritsClass(ViewModel, "TTesseraDataViewModel"))
    return nullptr;
  auto *DataSet = qvariant_cast<TDataSet *>(ReadProperty(ViewModel, "DataSet"));
  return DataSet && (DataSet->State() == dsEdit || DataSet->State() == dsInsert) ? DataSet : nullptr;
}

// Rethrowing is the way to reach the object behind an exception_ptr. Error must hold an exception,
// so callers pass std::current_exception() from inside a catch block.
QString ExceptionText(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception &E) {
    return QString::fromUtf8(E.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

} // namespace

// The numbered steps depend on one another. The settings come first because the instance check,
// the library and the bindings read them; the database list must exist before the tree model and
// the bindings that follow it; and the tabs must exist before RestoreScript looks for the
// Scripting tab. An exception in any step leaves the constructor, as with a settings service that
// is not a QObject.
TTesseraMainViewModel::TTesseraMainViewModel(QObject *Parent) : TViewModel(Parent) {
  // 1. Deferred calls of this view model.
  FAsync = CreateAsync();
  FDescriptionTimer = std::make_unique<QTimer>();
  FDescriptionTimer->setSingleShot(true);
  FDescriptionTimer->setInterval(100);
  QObject::connect(FDescriptionTimer.get(), &QTimer::timeout, this, [this] { UpdateDescriptions(); });
  FSettingsService = GetService(ITesseraBaseSettings::IID);
  // FSettings is a plain pointer into the object that FSettingsService keeps alive; the two must
  // be changed together.
  FSettings = dynamic_cast<QObject *>(FSettingsService.get());
  if (!FSettings)
    throw EIntfCastError(QStringLiteral("Interface not supported"));

  // 2. Single instance: a later start hands its arguments over and ends here.
  if (Setting("SingleInstance").toBool()) {
    // Handler and exit mode are set before Initialize, because that call is where a later start
    // hands over its arguments and ends. The first argument, the program's own path, is cut off.
    FOneInstance = CreateOneInstance();
    FOneInstance->SetOnInstanceStarted(TInstanceStartedEvent(this, &TTesseraMainViewModel::InstanceStarted));
    FOneInstance->SetUseHaltToExit(true);
    FOneInstance->Initialize(QCoreApplication::arguments().mid(1));
  }
  if (SplashShower())
    SplashShower()();

  // 3. The open databases.
  FMetadataList = std::make_unique<TMetadataList>();

  // 4. The SQLite library.
  LoadSQLiteLibrary();

  // 5. Own copies of the type mappings and file associations.
  FTypeMappings = std::make_unique<TDLTypeMappingsExt>();
  FFileAssociations = std::make_unique<TFileAssociationList>();

  // 6. Title.
  SetTitle(QStringLiteral("Tessera Meridian 5.4 ") +
           (sizeof(void *) == 8 ? QStringLiteral("(x64)") : QStringLiteral("(x86)")));

  // 7. Actions and menus.
  CreateDeclarations();

  // 8. The current database and object follow the list of open databases.
  PropertyBinding().Add(FMetadataList.get(), QStringLiteral("CurrentMetadata"), this, QStringLiteral("CurrentMetadata"));
  PropertyBinding().Add(FMetadataList.get(), QStringLiteral("CurrentObject"), this, QStringLiteral("CurrentObject"));

  // 9. The schema tree model, shared with the main window, which outlives this view model.
  if (TreeViewAdapterFactory())
    FTreeViewAdapter = TreeViewAdapterFactory()(FMetadataList.get());

  // 10. The tabs.
  CreateChildViewModels();
  UpdateUnavailableCommands();

  // 11. Completion and code templates.
  WireCompletionProposal();

  // 12. Search objects.
  FSynSearch = std::make_unique<TSynSearch>();
  FDataSearch = std::make_unique<TDataSearch>();

  // 15. Own copies of the type mappings and file associations follow the settings.
  PropertyBinding().Add(FSettings, QStringLiteral("TypeMappings"), this, QStringLiteral("TypeMappings"));
  // Both setters write into the copies made in step 5, and SetTypeMappings also walks the list
  // from step 3, so these bindings cannot move further up.
  PropertyBinding().Add(FSettings, QStringLiteral("FileAssociations"), this, QStringLiteral("FileAssociations"));

  // 16. The last update check.
  SetLastUpdateCheck(ParseLastUpdateCheck(KeyValueSettings()->GetValues(QStringLiteral("LastUpdateCheck"))));

  // 17. Once the event loop runs.
  FAsync->DoLater(this, &TTesseraMainViewModel::BuildSettingsEditorView, toIfNotQueued);
  // The check reads LastUpdateCheck, which step 16 has filled by the time this deferred call runs.
  FAsync->DoLater(this, &TTesseraMainViewModel::CheckForUpdatesIfDue, toIfNotQueued);

  // 18. The Scripting tab's language and file.
  RestoreScript();

  // The header tells "No database" from the start.
  RequestDescriptions();
}

// Tears down in an order that keeps late notifications harmless: deferred calls and handlers go
// first, then the state is stored while the databases are still open, then the datasets and the
// tree model are let go, and the owned objects are freed last. Each step that may throw has its
// own try block, since an exception leaving a destructor ends the program.
TTesseraMainViewModel::~TTesseraMainViewModel() {
  // From here on EnableActionsAsync, SetCurrentDataSet and DataSetChanged see a null FAsync and
  // queue nothing; RequestDescriptions tests the timer in the same way.
  FAsync.reset();
  FDescriptionTimer.reset();
  // The completion object is shared by the program and outlives this view model, so its handlers
  // must stop pointing here.
  UnwireCompletionProposal();
  try {
    KeyValueSettings()->SetValues(QStringLiteral("LastUpdateCheck"), FormatLastUpdateCheck(LastUpdateCheck()));
  } catch (const std::exception &E) {
    TLogging::Log(QStringLiteral("LastUpdateCheck not stored: ") + QString::fromUtf8(E.what()));
  }
  try {
    // Must run before FMetadataList is freed, because the stored aliases, files and layouts are
    // read from it.
    if (FindService<ITesseraDbCacheSettings>()) {
      if (TesseraBaseSettings()->RememberOpenDatabases())
        StoreOpenDatabases();
      StoreAutoExtensions();
    }
  } catch (const std::exception &E) {
    TLogging::Log(QStringLiteral("Open databases not stored: ") + QString::fromUtf8(E.what()));
  }
  HookDataSet(FCurrentDataSet, false);
  // The tab view models freed below free their datasets and grids, and the main window reports that to this view
  // model while it is being destroyed: it then holds nothing they could reach.
  FCurrentDataSet = nullptr;
  FCurrentField = nullptr;
  FCurrentGrid = nullptr;
  // The tree model may outlive the list (the main window holds the other share): it lets go of the open
  // databases, and its record counter with it, before the list is freed. The main window lets go of its share
  // when it learns that the model is gone.
  if (auto *Adapter = qobject_cast<TTreeViewAdapterSQLiteMetadata *>(FTreeViewAdapter.get()))
    Adapter->SetMetadataList(nullptr);
  // The weak pointer shows whether anyone else still holds the tree model. This share is dropped
  // first and the change announced afterwards, so that a window reading the property again finds
  // null and can release its own share; if the model still lives after that, the fact is logged.
  const std::weak_ptr<QObject> TreeModel = FTreeViewAdapter;
  FTreeViewAdapter.reset();
  try {
    NotifyPropertyChanged(QStringLiteral("TreeViewAdapter"));
  } catch (const std::exception &E) {
    TLogging::Log(QStringLiteral("Tree model not released by the main window: ") + QString::fromUtf8(E.what()));
  }
  if (!TreeModel.expired())
    TLogging::Log(QStringLiteral("The schema tree model outlives the main view model"));
  FMetadataList.reset();
  FActions.reset();
  FMainMenu.reset();
  FToolbarMenu.reset();
  FTreePopupMenu.reset();
  FDataPopupMenu.reset();
  FMainDataPopupMenu.reset();
  FSQLPopupMenu.reset();
  FSQLTabPopupMenu.reset();
  FScriptingPopupMenu.reset();
  FScriptingOutputPopupMenu.reset();
  FTextPopupMenu.reset();
  FViewModels.reset();
  FExtensionPopupMenu.reset();
  FTypeMappings.reset();
  FFileAssociations.reset();
  FSynSearch.reset();
  FDataSearch.reset();
  FOneInstance.reset();
}

// An unknown name throws instead of giving an invalid variant, so a misspelled setting shows up at
// once and is not read as false, 0 or an empty text.
QVariant TTesseraMainViewModel::Setting(const char *Name) const {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(FSettings->metaObject(), QString::fromLatin1(Name));
  if (!Prop)
    throw Exception(QStringLiteral("Setting not found: %1").arg(QLatin1String(Name)));
  return Prop->read(FSettings);
}

void TTesseraMainViewModel::SetSetting(const char *Name, const QVariant &Value) {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(FSettings->metaObject(), QString::fromLatin1(Name));
  if (!Prop)
    throw Exception(QStringLiteral("Setting not found: %1").arg(QLatin1String(Name)));
  Prop->write(FSettings, Value);
}

void TTesseraMainViewModel::LoadSQLiteLibrary() {
  QString Library = Setting("SQLiteLibrary").toString();
  if (Library.isEmpty()) {
    Library = DefaultSQLite3LibraryName();
    SetSetting("SQLiteLibrary", Library);
  }
  TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
  if (IsTrustedLibrary(Library)) {
    if (Driver->sqlite3drv_load_library(Library))
      TLogging::Log(QStringLiteral("SQLite library loaded: ") + Library);
  } else {
    // Code from a file others could have planted is never run.
    Driver->sqlite3drv_unload_library();
    TLogging::Log(QStringLiteral("SQLite library refused (not a regular file of the user or root, or writable by "
                                 "others): ") +
                  Library);
  }
  // Asked after the load attempt, because the flags come from the driver. The name is kept in
  // FSQLiteLibrary whether or not the load worked; SetSQLiteLibrary compares with it, and
  // SwitchSQLiteLibrary returns to it when a new library fails.
  UpdateSupportFlags();
  FSQLiteLibrary = Library;
  SetDriverDescription(Res(QStringLiteral("SQLite library")) + QStringLiteral(": ") +
                       (Driver->DriverLoaded() ? Driver->GetDescription() : Res(QStringLiteral("<none>"))));
}

void TTesseraMainViewModel::CreateDeclarations() {
  FActions = std::make_unique<TOrloActionList>();
  // The actions are declared with this object as the source of their handlers. An action left
  // without a handler stays disabled, because SetActionEnabled tests for one.
  DeclareActions(*FActions, this);
  const auto Declare = [](std::unique_ptr<TOrloMenu> &Menu, TMenuKind Kind) {
    Menu = std::make_unique<TOrloMenu>();
    DeclareMenu(*Menu, Kind);
  };
  Declare(FMainMenu, TMenuKind::MainMenu);
  Declare(FToolbarMenu, TMenuKind::ToolbarMenu);
  Declare(FTreePopupMenu, TMenuKind::TreePopupMenu);
  Declare(FMainDataPopupMenu, TMenuKind::MainDataPopupMenu);
  Declare(FDataPopupMenu, TMenuKind::DataPopupMenu);
  Declare(FSQLPopupMenu, TMenuKind::SQLPopupMenu);
  Declare(FSQLTabPopupMenu, TMenuKind::SQLTabPopupMenu);
  Declare(FScriptingPopupMenu, TMenuKind::ScriptingPopupMenu);
  Declare(FScriptingOutputPopupMenu, TMenuKind::ScriptingOutputPopupMenu);
  Declare(FTextPopupMenu, TMenuKind::TextPopupMenu);
  Declare(FExtensionPopupMenu, TMenuKind::ExtensionPopupMenu);
}

void TTesseraMainViewModel::CreateChildViewModels() {
  FViewModels = std::make_unique<TViewModelList>();
  for (const char *ClassName : ChildViewModelClasses) {
    std::unique_ptr<QObject> Created = CreateClassInstance(FindClass(QString::fromLatin1(ClassName)));
    auto *ViewModel = qobject_cast<TViewModel *>(Created.get());
    if (!ViewModel)
      throw EInvalidCast();
    // Ownership moves in two steps: Created keeps the object until the cast has succeeded, so a
    // class that is no TViewModel is freed when the exception leaves, and after that the list
    // takes it over.
    Created.release();
    FViewModels->Add(std::unique_ptr<TViewModel>(ViewModel));
  }
}

void TTesseraMainViewModel::WireCompletionProposal() {
  // Proposal and templates are shared objects that this view model does not own. The event
  // handlers point into this object, which is why the destructor calls UnwireCompletionProposal; a
  // name event added here needs its counterpart there.
  TCompletionProposal *Proposal = GetCompletionProposal();
  Proposal->SetOnGetDatabases(TStringsEvent(this, &TTesseraMainViewModel::GetDatabases));
  Proposal->SetOnGetSavepoints(TStringsEvent(this, &TTesseraMainViewModel::GetSavepoints));
  Proposal->SetOnGetCollations(TStringsEvent(this, &TTesseraMainViewModel::GetCollations));
  Proposal->SetOnGetTableNames(TStringsEvent(this, &TTesseraMainViewModel::GetTableNames));
  Proposal->SetOnGetViewNames(TStringsEvent(this, &TTesseraMainViewModel::GetViewNames));
  Proposal->SetOnGetFieldNames(TGetFieldNamesEvent(this, &TTesseraMainViewModel::GetFieldNames));
  Proposal->SetOnGetIndexNames(TStringsEvent(this, &TTesseraMainViewModel::GetIndexNames));
  Proposal->SetOnGetTriggerNames(TStringsEvent(this, &TTesseraMainViewModel::GetTriggerNames));
  PropertyBinding().Add(FSettings, QStringLiteral("CodeCompletionEnabled"), Proposal, QStringLiteral("Enabled"));
  PropertyBinding().Add(FSettings, QStringLiteral("CodeCompletionAutoInvoke"), Proposal, QStringLiteral("AutoInvoke"));
  PropertyBinding().Add(FSettings, QStringLiteral("CodeCompletionDelay"), Proposal, QStringLiteral("TimerInterval"));
  TAutoComplete *Templates = GlobalAutoComplete();
  PropertyBinding().Add(FSettings, QStringLiteral("CodeTemplateEnabled"), Templates, QStringLiteral("Enabled"));
  PropertyBinding().Add(FSettings, QStringLiteral("CodeTemplates"), Templates, QStringLiteral("Text"));
}

void TTesseraMainViewModel::UnwireCompletionProposal() {
  TCompletionProposal *Proposal = GetCompletionProposal();
  Proposal->SetOnGetDatabases({});
  Proposal->SetOnGetSavepoints({});
  Proposal->SetOnGetCollations({});
  Proposal->SetOnGetTableNames({});
  Proposal->SetOnGetViewNames({});
  Proposal->SetOnGetFieldNames({});
  Proposal->SetOnGetIndexNames({});
  Proposal->SetOnGetTriggerNames({});
}

void TTesseraMainViewModel::InstanceStarted(QObject *, const QStringList &Arguments) { HandleCommandLine(Arguments); }

void TTesseraMainViewModel::HandleCommandLine(const QStringList &Arguments) {
  // Acts on exactly one argument that names an existing file; anything else is ignored without a
  // message. The list must come without the program's own path, as the constructor passes it to
  // Initialize.
  if (Arguments.size() != 1 || !QFileInfo(Arguments.first()).isFile())
    return;
  try {
    // Selects the database when it is open already.
    OpenDatabase(Arguments.first(), QString(), false);
  } catch (...) {
    ShowError(ExceptionText(std::current_exception()));
  }
}

// --- operations ----------------------------------------------------------------------------------------

void TTesseraMainViewModel::MainViewAfterInitialization(QObject *) {
  // A settings object without the remembered lists has no extensions or databases to reopen.
  const bool Remembers = FindService<ITesseraDbCacheSettings>() != nullptr;
  // Before any database is opened, because an automatic extension takes effect on connections
  // opened after its registration.
  if (Remembers)
    LoadAutoExtensions();
  OpenSQLFiles();
  if (Remembers && TesseraBaseSettings()->RememberOpenDatabases())
    OpenCachedDatabases();
}

void TTesseraMainViewModel::MainViewAfterLoadSettings(QObject *) { SetQueryStatus(Res(QStringLiteral("Ready"))); }

// Deferred to the event loop, since the view that raised the event is still running its close
// handler and may use this object until it returns.
void TTesseraMainViewModel::ViewClose(QObject *) { deleteLater(); }

void TTesseraMainViewModel::ViewCloseQuery(QObject *, bool &CanClose) {
  // A second request (a termination signal while one of the questions is open) leaves the answer to the first.
  if (FInCloseQuery) {
    CanClose = false;
    return;
  }
  FInCloseQuery = true;
  // Clears the flag on every way out, the exception path included. A flag left set would refuse
  // each later attempt to close the window.
  const struct TLeave {
    bool &Flag;
    ~TLeave() { Flag = false; }
  } Leave{FInCloseQuery};
  try {
    // The order matters: posting the edited rows writes them to their connections, so they are
    // part of any transaction the next question commits or rolls back. Each step runs when the
    // ones before it agreed, and a cancel at any point leaves the rest unasked.
    if (CanClose)
      CanClose = ConfirmPendingEdits();
    if (CanClose)
      CanClose = ConfirmActiveTransactions();
    if (CanClose)
      CanClose = SaveOpenDocuments();
    if (CanClose) {
      // After the documents were saved, because a tab that was untitled has a file name by then,
      // and StoreSQLFiles lists tabs by their existing files.
      StoreSQLFiles();
      StoreScript();
    }
  } catch (...) {
    // Whatever went wrong (no dialog service, no data folder), the window stays open with the user's work.
    ShowError(ExceptionText(std::current_exception()));
    CanClose = false;
  }
}

void TTesseraMainViewModel::ShowError(const QString &Message) const {
  // Called from catch blocks, so it must not throw for want of a dialog; the message then goes to
  // the log.
  try {
    MessageDlg(Message, mtError, {mbOK}, 0);
  } catch (const std::exception &E) {
    TLogging::Log(QStringLiteral("Error not shown: ") + Message + QStringLiteral(" (") + QString::fromUtf8(E.what()) +
                  QLatin1Char(')'));
  }
}

bool TTesseraMainViewModel::ConfirmPendingEdits() {
  // Collected before the question, so the user is asked once for all tabs and not at all when
  // nothing is being edited.
  QList<TDataSet *> Edited;
  for (TViewModel *ViewModel : *FViewModels)
    if (TDataSet *DataSet = EditedDataSet(ViewModel))
      Edited << DataSet;
  if (Edited.isEmpty())
    return true;
  const int Answer = GetService<IOptionDialog>()->GetOption(
      Res(QStringLiteral("Pending changes")), Res(QStringLiteral("Apply pending changes?")),
      {Res(QStringLiteral("Apply")), Res(QStringLiteral("Do not apply")), Res(QStringLiteral("Cancel"))}, 0, 2);
  // The answers are the positions in the list above: 0 applies, 1 goes on with the rows left
  // unposted, and anything else, a cancel included, keeps the window open.
  if (Answer == 1)
    return true;
  if (Answer != 0)
    return false;
  for (TDataSet *DataSet : Edited) {
    try {
      DataSet->Post();
    } catch (...) {
      // The user asked to keep the rows: a refused row keeps the window open rather than being dropped.
      ShowError(ExceptionText(std::current_exception()));
      return false;
    }
  }
  return true;
}

bool TTesseraMainViewModel::ConfirmActiveTransactions() {
  // A metadata entry without a database is passed over. The list is built first, so the question
  // appears once and the same choice is used for every connection in a transaction.
  QList<TDLSQLiteDatabase *> Active;
  for (const TDLSQLiteMetadata *Metadata : *FMetadataList)
    if (Metadata->Database() && Metadata->Database()->InTransaction())
      Active << Metadata->Database();
  if (Active.isEmpty())
    return true;
  const int Answer = GetService<IOptionDialog>()->GetOption(
      Res(QStringLiteral("Active transaction")), Res(QStringLiteral("Commit or rollback active transactions?")),
      {Res(QStringLiteral("Commit")), Res(QStringLiteral("Rollback")), Res(QStringLiteral("Cancel"))}, 0, 2);
  if (Answer != 0 && Answer != 1)
    return false;
  // The connections are handled one after the other. If the second of three fails, the first is
  // already finished and stays so; the window remains open, and the next attempt asks about the
  // remaining two.
  for (TDLSQLiteDatabase *Database : Active) {
    try {
      if (Answer == 0)
        Database->Commit();
      else
        Database->Rollback();
    } catch (...) {
      // A commit that fails (constraint, busy) would otherwise be rolled back by closing the connection.
      ShowError(ExceptionText(std::current_exception()));
      return false;
    }
  }
  return true;
}

bool TTesseraMainViewModel::SaveOpenDocuments() {
  // Gathers the SQL and Scripting tabs with two separate facts: whether one has unsaved text, and
  // whether one has no file. An untitled tab goes through the saving loop even when it is not
  // modified, so that it has a file to be reopened from.
  QList<TViewModel *> Documents;
  bool AnyModified = false;
  bool AnyUntitled = false;
  for (TViewModel *ViewModel : *FViewModels) {
    if (!IsDocument(ViewModel))
      continue;
    Documents << ViewModel;
    AnyModified = AnyModified || !ReadProperty(ViewModel, "Saved").toBool();
    AnyUntitled = AnyUntitled || ReadProperty(ViewModel, "FileName").toString().isEmpty();
  }
  if (!AnyModified && !AnyUntitled)
    return true;
  // Automatic saving keeps the editors' own contents in the settings folder (untitled documents); a file of the
  // user's own is never overwritten without the question.
  const bool AutoSave = Setting("AutoSaveFiles").toBool();
  // A document of the user's own is one that has a file name. Such a file with changes forces the
  // question even under automatic saving.
  bool AnyOwnModified = false;
  for (TViewModel *Document : Documents)
    AnyOwnModified = AnyOwnModified || (!ReadProperty(Document, "Saved").toBool() &&
                                        !ReadProperty(Document, "FileName").toString().isEmpty());
  bool SaveOwnFiles = true;
  // Cases: with automatic saving and changes in untitled tabs alone, nothing is asked and they are
  // written. With automatic saving and a changed own file, the question comes, and "Discard" skips
  // that file but still writes the untitled tabs. Without automatic saving, any change asks, and
  // "Discard" ends here with nothing written.
  if (AnyOwnModified || (AnyModified && !AutoSave)) {
    const int Answer = GetService<IOptionDialog>()->GetOption(
        Res(QStringLiteral("Unsaved files")), Res(QStringLiteral("Save all modified files?")),
        {Res(QStringLiteral("Save")), Res(QStringLiteral("Discard")), Res(QStringLiteral("Cancel"))}, 0, 2);
    if (Answer == 1 && !AutoSave)
      return true;
    if (Answer != 0 && Answer != 1)
      return false;
    SaveOwnFiles = Answer == 0;
  }
  // Throws when there is no usable home; ViewCloseQuery catches that, shows it and keeps the
  // window open.
  const QString SettingsFolder = GetUserDataFolder() + QStringLiteral("Settings/");
  int Counter = 0;
  for (TViewModel *Document : Documents) {
    const bool Modified = !ReadProperty(Document, "Saved").toBool();
    const bool Untitled = ReadProperty(Document, "FileName").toString().isEmpty();
    // Two groups are skipped: documents that have a file and no changes, and documents with a file
    // when the answer was to discard. What remains is untitled, or changed and to be saved.
    if ((!Modified && !Untitled) || (!Untitled && !SaveOwnFiles))
      continue;
    bool Saved = false;
    try {
      if (!Untitled) {
        // Called by name, because the two document classes share no base class with a Save method.
        // If the call does not take place, Saved stays false and the closing stops, the same as
        // for a save that was refused.
        QMetaObject::invokeMethod(Document, "Save", Q_RETURN_ARG(bool, Saved));
      } else {
        ++Counter;
        const QString Target = InheritsClass(Document, "TTesseraScriptingViewModel")
                                   ? SettingsFolder + QStringLiteral("Script.script")
                                   : SettingsFolder + QStringLiteral("Query_%1.sql").arg(Counter);
        QMetaObject::invokeMethod(Document, "SaveAs", Q_RETURN_ARG(bool, Saved), Q_ARG(QString, Target));
      }
    } catch (...) {
      ShowError(ExceptionText(std::current_exception()));
      return false;
    }
    if (!Saved)
      return false;
  }
  return true;
}

void TTesseraMainViewModel::CheckForUpdatesIfDue() {
  const int Days = Setting("CheckUpdateDays").toInt();
  // Does not move the date of the last check itself: a starter that leaves LastUpdateCheck alone
  // is called again at the next start.
  if (!IsUpdateCheckDue(ToDateTime(QDateTime::currentDateTime()), LastUpdateCheck(), Days))
    return;
  if (UpdateCheckStarter())
    UpdateCheckStarter()();
}

void TTesseraMainViewModel::BuildSettingsEditorView() {}

// "main" and "temp" belong to every connection and are left out, in any letter case. A connection
// with main, temp and two attached files therefore gives 2. The names come from the connection,
// which is one reason why EnableActions waits while it is busy.
int TTesseraMainViewModel::CountAttachedSchemas(TDLSQLiteDatabase *Database) const {
  if (!Database)
    return 0;
  QStringList Schemas;
  Database->GetDatabaseNames(Schemas);
  int Count = 0;
  for (const QString &Schema : Schemas)
    if (!SameObjectName(Schema, QStringLiteral("main"), false) && !SameObjectName(Schema, QStringLiteral("temp"), false))
      ++Count;
  return Count;
}

// The interval must be exceeded, not just reached: with Days 7 and a last check at 45000.5, the
// time 45007.5 is not due and 45007.6 is. A last check of 0, meaning none recorded, is due for any
// ordinary interval, and a Days value of 0 or less turns the check off.
bool TTesseraMainViewModel::IsUpdateCheckDue(TDateTime Now, TDateTime LastCheck, int Days) {
  if (Days <= 0)
    return false;
  return Now.Value - LastCheck.Value > static_cast<double>(Days);
}

// Tries the ISO form that FormatLastUpdateCheck writes, then the short date form of the user's
// locale. Text that fits neither counts as no check at all, so damaged text leads to an extra
// check and not to an error.
TDateTime TTesseraMainViewModel::ParseLastUpdateCheck(const QString &Text) {
  if (Text.trimmed().isEmpty())
    return TDateTime();
  QDateTime Value = QDateTime::fromString(Text.trimmed(), Qt::ISODate);
  if (!Value.isValid())
    Value = QLocale().toDateTime(Text.trimmed(), QLocale::ShortFormat);
  return Value.isValid() ? ToDateTime(Value) : TDateTime();
}

// The counterpart of ParseLastUpdateCheck: 0 is stored as an empty text and read back as 0.
// Fractions of a second are dropped.
QString TTesseraMainViewModel::FormatLastUpdateCheck(TDateTime Value) {
  if (Value.Value == 0)
    return QString();
  return FromDateTime(Value).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

TDateTime TTesseraMainViewModel::LastUpdateCheck() { return LastUpdateCheckValue(); }

void TTesseraMainViewModel::SetLastUpdateCheck(TDateTime Value) { LastUpdateCheckValue() = Value; }

void TTesseraMainViewModel::SetUpdateCheckStarter(std::function<void()> Starter) {
  UpdateCheckStarter() = std::move(Starter);
}

void TTesseraMainViewModel::SetSplashShower(std::function<void()> Shower) { SplashShower() = std::move(Shower); }

void TTesseraMainViewModel::SetTreeViewAdapterFactory(
    std::function<std::shared_ptr<QObject>(TMetadataList *)> Factory) {
  TreeViewAdapterFactory() = std::move(Factory);
}

// --- database commands ---------------------------------------------------------------------------------

namespace {

bool IsMemoryName(const QString &FileName) { return SameTextAscii(FileName, u":memory:"); }

bool IsMainOrTemp(const QString &Schema) {
  return SameObjectName(Schema, QStringLiteral("main"), false) || SameObjectName(Schema, QStringLiteral("temp"), false);
}

// The canonical form of a file name; a file that does not exist keeps its clean absolute form.
QString CanonicalFilePath(const QString &FileName) {
  const QFileInfo Info(FileName);
  const QString Canonical = Info.canonicalFilePath();
  return Canonical.isEmpty() ? QDir::cleanPath(Info.absoluteFilePath()) : Canonical;
}

/// The name under which a file enters the recent list: its canonical path (see CanonicalFilePath),
/// ":memory:" as it is.
QString RecentName(const QString &FileName) { return IsMemoryName(FileName) ? FileName : CanonicalFilePath(FileName); }

/// The primary result code of an SQLite error, or -1 for any other exception.
int SQLiteErrorCode(const std::exception_ptr &Error) {
  // Masking with 0xFF reduces an extended code to its primary one: 2067, a unique constraint,
  // becomes 19, a constraint. An error without a numeric "ErrorCode" gives -1, which matches no
  // SQLite code.
  try {
    std::rethrow_exception(Error);
  } catch (const ESQLiteException &E) {
    bool Ok = false;
    const int Code = E.GetParam(QStringLiteral("ErrorCode")).toInt(&Ok);
    return Ok ? (Code & 0xFF) : -1;
  } catch (...) {
    return -1;
  }
}

// The engine's SQLITE_NOTADB. It also reports this for an encrypted file read without the right
// key, which is why OpenWithKeyPrompt treats it as a reason to ask for one.
constexpr int SQLiteNotADatabase = 26;

/// Whether a file the engine called no database may be an encrypted one: whole pages (a multiple of 512 bytes,
/// the smallest page size) without the header of a plain database. A text file or a cut file is not.
bool MayBeEncryptedDatabase(const QString &FileName) {
  QFile File(FileName);
  const qint64 Size = File.size();
  // A missing file has size 0 and ends here. A 4096-byte file is 8 blocks of 512 and is looked at
  // further; one of 4100 bytes is not.
  if (Size <= 0 || Size % 512 != 0 || !File.open(QIODevice::ReadOnly))
    return false;
  // The header is 15 characters and a zero byte; the explicit length of 16 takes the literal's
  // terminator into the comparison.
  return File.read(16) != QByteArray("SQLite format 3", 16);
}

/// The attached schemas of a connection other than "main" and "temp", each with its file and key.
struct TAttachedSchema {
  QString Name;
  QString FileName;
  QByteArray Key;
};

QList<TAttachedSchema> AttachedSchemas(TDLSQLiteDatabase *Database) {
  QList<TAttachedSchema> Result;
  if (!Database->GetConnected())
    return Result;
  const std::shared_ptr<IRecordSet> Rows = Database->GetRecordSet(QStringLiteral("pragma database_list"));
  for (int Row = 0; Row < Rows->GetRecordCount(); ++Row) {
    const QString Name = Rows->GetValueByName(Row, QStringLiteral("name"));
    if (IsMainOrTemp(Name))
      continue;
    Result.append({Name, Rows->GetValueByName(Row, QStringLiteral("file")), Database->GetEncryptionKeys(Name)});
  }
  return Result;
}

} // namespace

void TTesseraMainViewModel::GetAliasNames(QStringList &Names) const {
  Names.clear();
  for (const TDLSQLiteMetadata *Model : *FMetadataList)
    Names << Model->AliasName();
}

void TTesseraMainViewModel::GetSchemaNames(QStringList &Names) const {
  Names.clear();
  if (FCurrentMetadata && FCurrentMetadata->Database())
    FCurrentMetadata->Database()->GetDatabaseNames(Names);
}

// Builds an alias that is not yet in Names. "/data/shop.old.db3" gives "shop.old", as the last dot
// alone is cut; when that is taken, "shop.old(1)" follows, then "shop.old(2)". Names holds
// database aliases when a file is opened and schema names when one is attached.
QString TTesseraMainViewModel::DefaultAliasName(const QString &FileName, const QStringList &Names) {
  QString Base;
  if (IsMemoryName(FileName)) {
    Base = QStringLiteral("memory");
  } else {
    Base = QFileInfo(FileName).fileName();
    const qsizetype Dot = Base.lastIndexOf(QLatin1Char('.'));
    if (Dot >= 0)
      Base.truncate(Dot);
    // A name made only of an extension (".db") would leave a blank alias, which no dialog accepts.
    if (Base.trimmed().isEmpty())
      Base = QStringLiteral("database");
  }
  QString Alias = Base;
  // Each try starts again from Base, so the numbers do not pile up as in "shop(1)(2)". The text is
  // converted to UTF-8 because asprintf reads a %s argument in that encoding.
  for (int Counter = 1; ContainsIdentifier(Names, Alias); ++Counter)
    Alias = QString::asprintf("%s(%d)", Base.toUtf8().constData(), Counter);
  return Alias;
}

// False means the user cancelled, and callers must then stop without opening anything. With the
// default-alias setting on, no dialog appears and the proposed name is taken.
bool TTesseraMainViewModel::AskAlias(const QString &FileName, QString &Alias, const QStringList &Names) {
  Alias = DefaultAliasName(FileName, Names);
  if (TesseraBaseSettings()->UseDefaultAlias())
    return true;
  return PickAlias(Alias, Names);
}

bool TTesseraMainViewModel::PickAlias(QString &Alias, const QStringList &Names) {
  // The dialog edits a copy, so a cancel leaves the caller's Alias as it was.
  QString Edited = Alias;
  if (!TesseraDatabaseDialogs()->PickAlias(Names, Alias, Edited))
    return false;
  Alias = Edited;
  return true;
}

void TTesseraMainViewModel::OpenDatabase(const QString &FileName, const QString &Alias, bool OpenReadOnly) {
  OpenDatabase(FileName, Alias, OpenReadOnly, QByteArray());
}

void TTesseraMainViewModel::OpenDatabase(const QString &FileName, const QString &Alias, bool OpenReadOnly,
                                         const QByteArray &EncryptionKey) {
  QStringList Names;
  GetAliasNames(Names);
  QString UsedAlias = Alias;
  // The alias is asked for a file that is not open yet. A file already open is passed on without
  // one, so the list can select it. Each ":memory:" is a new database, so a blank alias is asked
  // for every time.
  if (UsedAlias.isEmpty() && (IsMemoryName(FileName) || !FMetadataList->GetMetadata(FileName)))
    if (!AskAlias(FileName, UsedAlias, Names))
      return;
  // Remembers which models exist before the attempt. On failure, whatever the list gained since
  // then is taken out again, and databases that were open before stay.
  const QList<TDLSQLiteMetadata *> Before(FMetadataList->begin(), FMetadataList->end());
  try {
    FMetadataList->OpenDatabase(FileName, UsedAlias, OpenReadOnly, EncryptionKey);
  } catch (Exception &E) {
    // A connection that did not open is of no use in the tree: the user opens the file again once the cause
    // is gone (or with the key).
    RemoveAddedDatabases(Before);
    // The engine's reason alone does not say which of several files failed.
    if (!IsMemoryName(FileName) && !E.Message().contains(FileName))
      E.SetMessage(QStringLiteral("Cannot open database \"%1\".\r\n\r\n%2").arg(FileName, E.Message()));
    // Rethrows the caught object itself, not a copy. An SQLite error therefore keeps its class and
    // its "ErrorCode", and OpenWithKeyPrompt can still recognize it after the message was
    // extended.
    throw;
  } catch (...) {
    RemoveAddedDatabases(Before);
    throw;
  }
  // Reached after a successful open, so files that failed do not enter the recent list. The
  // canonical name makes a link and its target one entry.
  TStringList *Recent = TesseraBaseSettings()->RecentDatabases();
  if (Recent)
    AddRecentItem(RecentName(FileName), *Recent);
}

void TTesseraMainViewModel::RemoveAddedDatabases(const QList<TDLSQLiteMetadata *> &Before) {
  // Collected first and removed afterwards, because removing from the list while walking it would
  // disturb the iteration. The database pointer is read before the model goes, as the model may no
  // longer exist after that.
  QList<TDLSQLiteMetadata *> Added;
  for (TDLSQLiteMetadata *Model : *FMetadataList)
    if (!Before.contains(Model))
      Added << Model;
  for (TDLSQLiteMetadata *Model : Added) {
    TDLSQLiteDatabase *Database = Model->Database();
    // The model leaves before its connection is freed: its removal reads the connection's alias.
    FMetadataList->Remove(Model);
    if (Database)
      FMetadataList->Databases()->Remove(Database);
  }
}

// Opens a file and, when the engine calls it no database, offers the ways to an encrypted one: a
// key if the library can decrypt, otherwise a switch to a library that can. Any other error goes
// to the caller unchanged. A refused library switch ends without an error; a cancelled key prompt
// raises the engine's original one.
void TTesseraMainViewModel::OpenWithKeyPrompt(const QString &FileName, const QString &GivenAlias, bool OpenReadOnly,
                                              const QByteArray &EncryptionKey) {
  QString Alias = GivenAlias;
  QStringList Names;
  GetAliasNames(Names);
  // Asked here and not left to OpenDatabase, so that a second attempt with a key uses the name
  // already given and does not ask again.
  if (Alias.isEmpty() && (IsMemoryName(FileName) || !FMetadataList->GetMetadata(FileName)))
    if (!AskAlias(FileName, Alias, Names))
      return;
  try {
    OpenDatabase(FileName, Alias, OpenReadOnly, EncryptionKey);
  } catch (...) {
    const std::exception_ptr Error = std::current_exception();
    if (SQLiteErrorCode(Error) != SQLiteNotADatabase)
      throw;
    if (!FSupportsEncryption) {
      // A library without encryption reads an encrypted file as no database at all.
      if (!MayBeEncryptedDatabase(FileName))
        throw;
      const QString Cipher = FindEncryptingLibrary();
      if (Cipher.isEmpty()) {
        // Rethrown in order to catch it by reference, extend its message and pass it on with its
        // own class. An error that is not an Exception goes out as it is.
        try {
          std::rethrow_exception(Error);
        } catch (Exception &E) {
          E.SetMessage(E.Message() + QStringLiteral("\r\n\r\n") +
                       Res(QStringLiteral("The file may be encrypted: the SQLite library in use cannot read "
                                          "encrypted databases, and no library that can was found.")));
          throw;
        }
      }
      if (MessageDlg(Res(QStringLiteral("\"%1\" is not a database for the SQLite library in use, which cannot read "
                                        "encrypted databases: the file may be encrypted.\r\n\r\nSwitch to the "
                                        "SQLite library %2 and enter the encryption key?"))
                         .arg(FileName, Cipher),
                     mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
      // The switch closes and reopens the other databases as well. The call below repeats the
      // opening under the new library and is made when that library supports encryption, so the
      // nested call takes the key branch and cannot come back to this one.
      SetSQLiteLibrary(Cipher);
      if (FSupportsEncryption)
        OpenWithKeyPrompt(FileName, Alias, OpenReadOnly, EncryptionKey);
      return;
    }
    // With an encrypting library, "not a database" may well be an encrypted one: its key is asked once.
    QString Key;
    if (!TesseraDatabaseDialogs()->InputPassword(Res(QStringLiteral("Enter Encryption Key to access the database")),
                                                 Res(QStringLiteral("Enter Encryption Key")) + QLatin1Char(':'),
                                                 QString(), Key, false))
      std::rethrow_exception(Error);
    // A wrong key fails in this call, and that error reaches the caller; there is no second
    // prompt.
    OpenDatabase(FileName, Alias, OpenReadOnly, LiteralToBytes(Key));
  }
}

// Finds a library that can read encrypted databases, or answers an empty text. Each candidate is
// loaded into a driver object of its own, so the library in use and its open connections stay as
// they are. The file check comes before the load, since loading a library already runs its code.
QString TTesseraMainViewModel::FindEncryptingLibrary() const {
  QStringList Libraries;
  FindSQLite3Libraries(QString(), Libraries, nullptr);
  const TSQLite3Driver *Current = SQLite3DriverList().SQLite3Driver();
  for (const QString &Library : Libraries) {
    if ((Current->DriverLoaded() && Library == Current->DLLFileName()) || !IsTrustedLibrary(Library))
      continue;
    TSQLite3Driver Probe;
    Probe.SetManagesKeywords(false);
    if (Probe.sqlite3drv_load_library(Library) && Probe.sqlite3drv_supports_encryption())
      return Library;
  }
  return QString();
}

// Answers an empty text when the user cancels. With MustExist unset it becomes a save dialog
// without the overwrite question, because acFileNewExecute refuses an existing file by itself. The
// folder is remembered under one key for opening, creating and attaching alike.
QString TTesseraMainViewModel::ChooseDatabaseFile(bool MustExist) {
  std::shared_ptr<IOpenDialog> Dialog = GetService<IOpenDialog>();
  if (!MustExist)
    Dialog->SetIsSaveDialog(true);
  Dialog->SetDefaultExt(QStringLiteral(".db3"));
  Dialog->SetFilter(GetDatabaseFileFilter());
  const std::shared_ptr<IKeyValueSettings> Values = KeyValueSettings();
  Dialog->SetInitialDir(Values->GetValues(QStringLiteral("LastDatabaseFolder")));
  TOpenOptions Options = Dialog->GetOptions() - TOpenOptions{ofFileMustExist, ofOverwritePrompt};
  if (MustExist)
    Options = Options + TOpenOptions{ofFileMustExist};
  Dialog->SetOptions(Options);
  if (!Dialog->Execute())
    return QString();
  const QString FileName = Dialog->GetFileName();
  Values->SetValues(QStringLiteral("LastDatabaseFolder"), QFileInfo(FileName).absolutePath());
  return FileName;
}

void TTesseraMainViewModel::OpenRecentDatabase(QObject *, const QString &FileName) {
  if (!IsMemoryName(FileName) && !QFileInfo::exists(FileName)) {
    MessageDlg(Res(QStringLiteral("File not found")) + QStringLiteral(":\r\n\r\n") + FileName, mtWarning, {mbOK}, 0);
    return;
  }
  // The plain attempt comes first, so that the default key is not tried on an unencrypted file. If
  // it fails, the file is tried with the default key, and OpenWithKeyPrompt can then still ask for
  // another one. Without a default key the first error goes to the caller.
  try {
    OpenDatabase(FileName, QString(), false, QByteArray());
  } catch (...) {
    const QString DefaultKey = TesseraBaseSettings()->DefaultEncryptionKey();
    if (DefaultKey.isEmpty())
      throw;
    OpenWithKeyPrompt(FileName, QString(), false, LiteralToBytes(DefaultKey));
  }
}

// The alias becomes a schema name of the current connection, so it is checked against the schema
// names and not against the database aliases. A file "main.db" is proposed as "main(1)", because
// "main" is taken.
void TTesseraMainViewModel::AttachDatabase(const QString &FileName) {
  if (!FCurrentMetadata || !FCurrentMetadata->Database())
    return;
  QStringList Schemas;
  GetSchemaNames(Schemas);
  // The engine lists "temp" only once something was made in it; the name is taken all the same.
  for (const QString &Reserved : {QStringLiteral("main"), QStringLiteral("temp")})
    if (!ContainsIdentifier(Schemas, Reserved))
      Schemas << Reserved;
  QString Alias;
  if (!AskAlias(FileName, Alias, Schemas))
    return;
  FCurrentMetadata->Database()->Attach(FileName, Alias, QByteArray());
}

void TTesseraMainViewModel::acFileNewExecute(QObject *) {
  const QString FileName = ChooseDatabaseFile(false);
  if (FileName.isEmpty())
    return;
  QFile File(FileName);
  // Created exclusively: a file that appeared since the dialog closed is never truncated.
  if (!File.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (QFileInfo::exists(FileName))
      throw Exception(Res(QStringLiteral("File already exists:")) + QLatin1Char(' ') + FileName);
    throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, File.errorString()));
  }
  File.close();
  // The count is what tells a cancelled alias dialog from an opened database, as OpenDatabase
  // returns normally in both cases.
  const int CountBefore = FMetadataList->Count();
  try {
    OpenDatabase(FileName, QString(), false, QByteArray());
  } catch (...) {
    // The file is removed while it is still empty, which is how it was created above. Once it
    // holds bytes it is kept, whatever the error was.
    if (QFileInfo(FileName).size() == 0)
      QFile::remove(FileName);
    throw;
  }
  // A cancelled alias dialog leaves nothing behind, not even the empty file.
  if (FMetadataList->Count() == CountBefore && !FMetadataList->GetMetadata(FileName) &&
      QFileInfo(FileName).size() == 0)
    QFile::remove(FileName);
}

void TTesseraMainViewModel::acFileNewMemoryExecute(QObject *) {
  OpenDatabase(QStringLiteral(":memory:"), QString(), false, QByteArray());
}

void TTesseraMainViewModel::acFileOpenExecute(QObject *) {
  const QString FileName = ChooseDatabaseFile(true);
  if (!FileName.isEmpty())
    OpenWithKeyPrompt(FileName, QString(), false, QByteArray());
}

void TTesseraMainViewModel::acFileOpenDemoExecute(QObject *) {
  // An installed program finds it in the common data folder; a build run where it was made has it in the Data
  // folder beside the program.
  const QStringList Places{GetCommonDataFolder() + QStringLiteral("Data/dbdemos.db3"),
                           ExecutableFolder() + QStringLiteral("Data/dbdemos.db3")};
  // The first place that holds the file wins, so an installed copy goes before one beside the
  // program. In portable mode both places are the same folder.
  for (const QString &Place : Places)
    if (QFileInfo(Place).isFile()) {
      OpenDatabase(Place, QString(), false, QByteArray());
      return;
    }
  throw Exception(Res(QStringLiteral("The demo database was not found. It was looked for in:")) +
                  QStringLiteral("\r\n\r\n") + Places.join(QStringLiteral("\r\n")));
}

void TTesseraMainViewModel::acFileCloseExecute(QObject *) {
  if (!FCurrentMetadata)
    return;
  // Before the closing, because the alias is read from the model that is about to go.
  if (auto *Columns = qobject_cast<TColumnsCache *>(TesseraDbCacheSettings()->ColumnsCache()))
    Columns->ClearAlias(FCurrentMetadata->AliasName());
  FMetadataList->CloseCurrentDatabase();
}

void TTesseraMainViewModel::acFileCloseAllExecute(QObject *) {
  // An in-memory database lives only in its connection: closing it loses its tables for good.
  QStringList Losing;
  for (const TDLSQLiteMetadata *Metadata : *FMetadataList) {
    TDLSQLiteDatabase *Database = Metadata->Database();
    // A connection that is closed has no tables left to lose, so only connected in-memory
    // databases are looked at.
    if (!Database || !Database->GetConnected() || !IsMemoryName(Database->FileName()))
      continue;
    QStringList Tables;
    Database->GetTableNames(QStringLiteral("main"), Tables, false, true, false);
    if (!Tables.isEmpty())
      Losing << Metadata->AliasName();
  }
  if (!Losing.isEmpty() &&
      MessageDlg(
          (Losing.size() == 1
               ? Res(QStringLiteral("The in-memory database %1 holds tables that are lost when it is closed."))
               : Res(QStringLiteral("The in-memory databases %1 hold tables that are lost when they are closed.")))
                  .arg(Losing.join(QStringLiteral(", "))) +
              QStringLiteral("\r\n\r\n") + Res(QStringLiteral("Close all databases?")),
          mtConfirmation, {mbYes, mbNo}, 0, mbNo) != mrYes)
    return;
  // The column cache is emptied after the question, so an answer of "No" leaves it as it was.
  if (TOrloObjectListBase *Columns = TesseraDbCacheSettings()->ColumnsCache())
    Columns->Clear();
  FMetadataList->CloseAllDatabases();
}

// The alias is the lookup key for column settings and layout texts, so both move with it. The
// layout is read under the old name before the rename and written under the new one after it. The
// name is checked against the aliases of all open databases in the dialog, which also receives the
// old one.
void TTesseraMainViewModel::acFileRenameAliasExecute(QObject *) {
  if (!FCurrentMetadata || !FCurrentMetadata->Database())
    return;
  QStringList Names;
  GetAliasNames(Names);
  const QString OldAlias = FCurrentMetadata->AliasName();
  QString NewAlias = OldAlias;
  if (!PickAlias(NewAlias, Names) || NewAlias == OldAlias)
    return;
  if (auto *Columns = qobject_cast<TColumnsCache *>(TesseraDbCacheSettings()->ColumnsCache()))
    Columns->RenameAlias(OldAlias, NewAlias);
  // The layout text is kept by alias as well; it follows the database.
  const QString Layout = FMetadataList->GetLayout(OldAlias);
  FCurrentMetadata->Database()->SetAliasName(NewAlias);
  if (!Layout.isEmpty()) {
    FMetadataList->SetLayout(OldAlias, QString());
    FMetadataList->SetLayout(NewAlias, Layout);
  }
  // Called directly, because the current metadata object stays the same and its setter, which
  // would otherwise request the texts, does not run.
  UpdateDescriptions();
}

void TTesseraMainViewModel::acFileAttachExecute(QObject *) {
  if (!FCurrentMetadata || !FCurrentMetadata->Database())
    return;
  const QString FileName = ChooseDatabaseFile(true);
  if (!FileName.isEmpty())
    AttachDatabase(FileName);
}

void TTesseraMainViewModel::acFileDetachExecute(QObject *) {
  if (!FCurrentMetadata || !FCurrentMetadata->Database())
    return;
  QStringList Schemas;
  GetSchemaNames(Schemas);
  // "main" and "temp" cannot be detached, so they are not offered. With nothing else attached the
  // command ends without a dialog.
  QStringList Attached;
  for (const QString &Schema : Schemas)
    if (!IsMainOrTemp(Schema))
      Attached << Schema;
  if (Attached.isEmpty())
    return;
  QString Alias = Attached.first();
  if (!TesseraDatabaseDialogs()->SelectAttachedDatabase(Attached, Alias))
    return;
  FCurrentMetadata->Database()->Detach(Alias);
}

void TTesseraMainViewModel::acFileSetEncryptionKeyExecute(QObject *) {
  if (!FCurrentMetadata || !FCurrentMetadata->Database())
    return;
  TDLSQLiteDatabase *Database = FCurrentMetadata->Database();
  const std::shared_ptr<ITesseraDatabaseDialogs> Dialogs = TesseraDatabaseDialogs();
  const QString KeyPrompt = Res(QStringLiteral("Enter Encryption Key")) + QLatin1Char(':');
  const QString ConfirmPrompt = Res(QStringLiteral("Confirm Encryption Key")) + QLatin1Char(':');
  QString Schema = QStringLiteral("main");
  QString Key;
  // The schema chooser needs three things: an attached schema, the second encryption interface,
  // which takes a schema name, and a library other than the interop one. If one is missing, the
  // dialog without a chooser appears and the key goes to "main".
  if (CountAttachedSchemas(Database) == 0 || !FSupportsEncryptionV2 || IsInteropLibrary()) {
    // On an open connection the key is being set or changed. On a closed one the same command
    // supplies the key to open it with, so the caption differs.
    const bool Connected = Database->GetStatus() == dsConnected;
    const QString Caption = Connected ? Res(QStringLiteral("Set/Modify Encryption Key"))
                                      : Res(QStringLiteral("Enter Encryption Key to access the database"));
    if (!Dialogs->InputPassword(Caption, KeyPrompt, ConfirmPrompt, Key, Connected))
      return;
  } else {
    QStringList Schemas;
    Database->GetDatabaseNames(Schemas);
    QStringList Offered;
    for (const QString &Name : Schemas)
      if (!SameObjectName(Name, QStringLiteral("temp"), false))
        Offered << Name;
    if (!Dialogs->InputAliasPassword(Res(QStringLiteral("Set/Modify Encryption Key")),
                                     Res(QStringLiteral("Alias")) + QLatin1Char(':'), KeyPrompt, ConfirmPrompt, Offered,
                                     Schema, Key, true))
      return;
  }
  Database->SetEncryptionKeys(Schema, LiteralToBytes(Key));
  Database->Open();
  UpdateEncryptionSupport();
}

void TTesseraMainViewModel::acFileSetDefaultEncryptionKeyExecute(QObject *) {
  const std::shared_ptr<ITesseraBaseSettings> Settings = TesseraBaseSettings();
  const QString Caption = Settings->DefaultEncryptionKey().isEmpty()
                              ? Res(QStringLiteral("Set Default Encryption Key"))
                              : Res(QStringLiteral("Modify Default Encryption Key"));
  QString Key;
  if (!TesseraDatabaseDialogs()->InputPassword(Caption, Res(QStringLiteral("Enter Encryption Key")) + QLatin1Char(':'),
                                               Res(QStringLiteral("Confirm Encryption Key")) + QLatin1Char(':'), Key,
                                               true))
    return;
  Settings->SetDefaultEncryptionKey(Key);
  UpdateEncryptionSupport();
}

// Remembers the tree position by names and not by pointers, because the commands that use it
// rebuild the models. Each SaveSelection replaces the one before, so the pairs do not nest.
void TTesseraMainViewModel::SaveSelection() { FMetadataList->GetCurrentItemName(FSavedAliasName, FSavedItemName); }

void TTesseraMainViewModel::RestoreSelection() {
  // A database that was selected itself has an alias and no item name. It is found by alias and
  // made current directly; when it did not come back, the selection is left alone.
  if (!FSavedAliasName.isEmpty() && FSavedItemName.isEmpty()) {
    if (TDLSQLiteMetadata *Model = FMetadataList->FindAlias(FSavedAliasName))
      FMetadataList->SetCurrentMetadata(Model);
    return;
  }
  FMetadataList->SelectItem(FSavedAliasName, FSavedItemName);
}

void TTesseraMainViewModel::acLoadExtensionExecute(QObject *) {
  SaveSelection();
  // Runs on every way out, including a cancelled dialog and an exception, because reconnecting
  // moves the selection.
  const auto Restore = qScopeGuard([this] { RestoreSelection(); });
  TExtensionOptions Options;
  if (!TesseraDatabaseDialogs()->EditExtensionOptions(Options))
    return;
  const QString FileName = Options.FileName().Value;
  const bool Auto = Options.Auto();
  const QString EntryPoint = Options.EntryPoint();
  if (!QFileInfo(FileName).isFile())
    throw Exception(QStringLiteral("Could not open file: %1.").arg(FileName));
  KeyValueSettings()->SetValues(QStringLiteral("LastExtensionDirectory"), QFileInfo(FileName).absolutePath());
  // An automatic extension is registered with the driver and reaches connections as they open, so
  // those already open are reconnected to get it. One that is not automatic is loaded below into
  // the current connection alone and needs no reconnect.
  if (Auto) {
    TSQLite3Driver *Driver = FCurrentMetadata && FCurrentMetadata->Database() && FCurrentMetadata->Database()->SQLite3Driver()
                                 ? FCurrentMetadata->Database()->SQLite3Driver()
                                 : SQLite3DriverList().SQLite3Driver();
    // An automatic extension is registered by the address of its routine, so the engine's own default is looked
    // up here, as the engine would for a library loaded without an entry point.
    const QString Routine = EntryPoint.isEmpty() ? TExtensionOptions::DefaultEntryPoint(FileName) : EntryPoint;
    if (Routine.isEmpty())
      throw Exception(QStringLiteral("Entry point sqlite3_extension_init or %1 not found in library: %2")
                          .arg(TExtensionOptions::DerivedEntryPoint(FileName), FileName));
    Driver->sqlite3drv_auto_load_extension(FileName, Routine);
    TLogging::Log(QStringLiteral("Automatic extension registered: ") + FileName);
    ReconnectAll();
    return;
  }
  auto *Database = FCurrentMetadata ? qobject_cast<TDLSQLiteDatabaseExt *>(FCurrentMetadata->Database()) : nullptr;
  if (!Database) {
    MessageDlg(Res(QStringLiteral("Only auto extensions are allowed if no database is opened.")), mtWarning, {mbOK}, 0);
    return;
  }
  Database->LoadExtension(FileName, EntryPoint);
  TLogging::Log(QStringLiteral("Extension loaded: ") + FileName);
}

void TTesseraMainViewModel::acUnloadExtensionExecute(QObject *) {
  ORLO_ASSERT(FCurrentExtension != nullptr);
  SaveSelection();
  const auto Restore = qScopeGuard([this] { RestoreSelection(); });
  const QString FileName = FCurrentExtension->property("FileName").toString();
  const QString EntryPoint = FCurrentExtension->property("EntryPoint").toString();
  const bool Auto = FCurrentExtension->property("Auto").toBool();
  // File names compare exactly: two files differing in letter case are two extensions.
  const auto Matches = [&](const TSQLiteExtension *Item) {
    return Item->FileName() == FileName && SameTextAscii(Item->EntryPoint(), EntryPoint);
  };
  if (Auto) {
    auto *Driver = dynamic_cast<TSQLite3DriverHackExtensions *>(SQLite3DriverList().SQLite3Driver());
    ORLO_ASSERT(Driver != nullptr);
    // The file and entry names are copied before the reset, because the items belong to the very
    // list that the reset empties. With three registered extensions and one match, the reset drops
    // all three and the loop registers the other two again.
    QList<std::pair<QString, QString>> Kept;
    for (const TSQLiteExtension *Item : *Driver->AutoExtensions())
      if (!Matches(Item))
        Kept.append({Item->FileName(), Item->EntryPoint()});
    Driver->sqlite3drv_reset_auto_extension();
    for (const auto &[KeptFile, KeptEntry] : Kept)
      Driver->sqlite3drv_auto_load_extension(KeptFile, KeptEntry);
    ReconnectAll();
    return;
  }
  ORLO_ASSERT(FCurrentMetadata != nullptr);
  auto *Database = qobject_cast<TDLSQLiteDatabaseExt *>(FCurrentMetadata->Database());
  ORLO_ASSERT(Database != nullptr);
  // Unloading from a single connection means closing and reopening it, which drops everything
  // loaded there. The others are noted first and loaded again afterwards. Automatic ones are left
  // out, since the new connection gets them by itself and would otherwise load them twice.
  QList<std::pair<QString, QString>> Kept;
  for (const TSQLiteExtension *Item : *Database->Extensions())
    if (!Matches(Item) && !Item->Auto())
      Kept.append({Item->FileName(), Item->EntryPoint()});
  Reconnect(Database);
  for (const auto &[KeptFile, KeptEntry] : Kept)
    Database->LoadExtension(KeptFile, KeptEntry);
}

void TTesseraMainViewModel::Reconnect(TDLSQLiteDatabase *Database) {
  // Read before Close, because attachments and their keys end with the connection.
  const QList<TAttachedSchema> Attached = AttachedSchemas(Database);
  Database->Close();
  Database->Open();
  // Each schema comes back with the key it had, so an encrypted attached schema survives the reconnect.
  for (const TAttachedSchema &Schema : Attached)
    Database->Attach(Schema.FileName, Schema.Name, Schema.Key);
}

// Reconnect restores the attached schemas; this adds the extensions loaded by hand. They are
// copied as names beforehand, as the list belongs to the connection being closed. A database of a
// class without extensions is just reconnected.
void TTesseraMainViewModel::ReconnectKeepingExtensions(TDLSQLiteDatabase *Database) {
  auto *Ext = qobject_cast<TDLSQLiteDatabaseExt *>(Database);
  QList<std::pair<QString, QString>> Loaded;
  if (Ext)
    for (const TSQLiteExtension *Item : *Ext->Extensions())
      if (!Item->Auto())
        Loaded.append({Item->FileName(), Item->EntryPoint()});
  Reconnect(Database);
  if (Ext)
    for (const auto &[File, Entry] : Loaded)
      Ext->LoadExtension(File, Entry);
}

void TTesseraMainViewModel::ReconnectAll() {
  for (TDLSQLiteDatabase *Database : *FMetadataList->Databases()) {
    if (!Database->GetConnected())
      continue;
    // One try block per database: a connection that fails is reported, and the others are still
    // reconnected.
    try {
      ReconnectKeepingExtensions(Database);
    } catch (...) {
      ShowError(ExceptionText(std::current_exception()));
    }
  }
}

// --- remembered databases, extensions, library -----------------------------------------------------------

void TTesseraMainViewModel::StoreOpenDatabases() { StoreOpenDatabases(false); }

// Rewrites the cache of open databases from the current list. Keys reach the settings when the
// user chose to have them remembered. With CarryKeys they are also held in FCarriedKeys, in
// memory, so that a close and reopen within the same run does not ask for them.
// OpenCachedDatabases is the counterpart and takes them from there.
void TTesseraMainViewModel::StoreOpenDatabases(bool CarryKeys) {
  if (!FMetadataList)
    return;
  const std::shared_ptr<ITesseraDbCacheSettings> CacheSettings = TesseraDbCacheSettings();
  const bool RememberKeys = TesseraBaseSettings()->RememberEncryptionKeys();
  TOrloObjectListBase *Cache = CacheSettings->DbCache();
  if (CarryKeys)
    FCarriedKeys.clear();
  Cache->BeginUpdate();
  // Ends the update on every way out. An exception while an attached schema is read would
  // otherwise leave the list in its update state.
  const auto EndUpdate = qScopeGuard([Cache] { Cache->EndUpdate(); });
  Cache->Clear();
  for (const TDLSQLiteMetadata *Model : *FMetadataList) {
    TDLSQLiteDatabase *Database = Model->Database();
    if (!Database)
      continue;
    auto Item = std::make_unique<TDbCacheItem>();
    Item->SetFileName(Database->FileName());
    Item->SetAliasName(Database->AliasName());
    const QByteArray MainKey = Database->GetEncryptionKeys(QStringLiteral("main"));
    if (RememberKeys)
      Item->SetEncryptionKey(BytesToBlobLiteral(MainKey));
    if (CarryKeys)
      FCarriedKeys[Database->AliasName()].insert(QStringLiteral("main"), MainKey);
    if (auto *Ext = qobject_cast<TDLSQLiteDatabaseExt *>(Database))
      Item->SetExtensions(Ext->Extensions());
    Item->SetLayout(FMetadataList->GetLayout(Database->AliasName()));
    // Attached schemas are asked from the connection itself, so a closed database is stored
    // without any.
    for (const TAttachedSchema &Schema : AttachedSchemas(Database)) {
      auto Attached = std::make_unique<Tessera::DbCache::TDbItem>();
      Attached->SetFileName(Schema.FileName);
      Attached->SetAliasName(Schema.Name);
      if (RememberKeys)
        Attached->SetEncryptionKey(BytesToBlobLiteral(Schema.Key));
      if (CarryKeys)
        FCarriedKeys[Database->AliasName()].insert(Schema.Name, Schema.Key);
      Item->DbItems()->Add(Attached.release());
    }
    // release hands the finished item to the list, which owns it from here. Until this line the
    // unique_ptr frees it should anything above throw.
    Cache->Add(Item.release());
  }

  auto *Columns = qobject_cast<TColumnsCache *>(CacheSettings->ColumnsCache());
  if (!Columns)
    return;
  // Runs backwards so that a deletion does not shift the entries still to be visited. An entry
  // goes when its database is no longer open under exactly that alias or when its table is gone.
  // Databases must therefore still be open when this runs.
  for (int Index = Columns->Count() - 1; Index >= 0; --Index) {
    const TColumnsCacheItem *Entry = Columns->Items(Index);
    TDLSQLiteMetadata *Model = FMetadataList->FindAlias(Entry->AliasName());
    TMetadataBaseItem *Object = nullptr;
    if (!Model || Model->AliasName() != Entry->AliasName() || !Model->FindObject(Entry->TableName(), Object))
      Columns->Delete(Index);
  }
}

void TTesseraMainViewModel::OpenCachedDatabases() {
  TOrloObjectListBase *Cache = TesseraDbCacheSettings()->DbCache();
  TDbCache Copy;
  // Works on a copy, so that whatever changes the stored cache while databases are opening does
  // not disturb this loop.
  Copy.CopyFrom(*Cache);
  // Takes the carried keys and leaves the member empty: they serve one reopening and are not kept
  // longer.
  const QHash<QString, QHash<QString, QByteArray>> CarriedKeys = std::exchange(FCarriedKeys, {});
  for (const TDbCacheItem *Item : Copy) {
    if (!IsMemoryName(Item->FileName()) && !QFileInfo::exists(Item->FileName()))
      continue;
    const QHash<QString, QByteArray> Keys = CarriedKeys.value(Item->AliasName());
    // A key stored in the settings goes first; the carried one fills in when the settings hold
    // none. If both are missing, the key is empty and the file is opened as a plain one.
    const QByteArray MainKey = Item->EncryptionKey().isEmpty() ? Keys.value(QStringLiteral("main"))
                                                               : LiteralToBytes(Item->EncryptionKey());
    try {
      try {
        OpenDatabase(Item->FileName(), Item->AliasName(), Item->OpenReadOnly(), MainKey);
      } catch (...) {
        const std::exception_ptr Error = std::current_exception();
        // The key prompt follows for a "not a database" answer under a library that can decrypt.
        // Other failures are shown, and the loop goes on with the next remembered database.
        if (!FSupportsEncryption || SQLiteErrorCode(Error) != SQLiteNotADatabase)
          throw;
        OpenWithKeyPrompt(Item->FileName(), Item->AliasName(), Item->OpenReadOnly(), QByteArray());
      }
    } catch (...) {
      ShowError(ExceptionText(std::current_exception()));
      continue;
    }
    // The open made the database current (or found it open already under its own alias).
    TDLSQLiteMetadata *Model = FMetadataList->CurrentMetadata();
    if (!Model || !Model->Database())
      continue;
    // Layouts are kept by alias, so this uses the remembered alias under which the text was
    // stored.
    FMetadataList->SetLayout(Item->AliasName(), Item->Layout());
    if (auto *Database = qobject_cast<TDLSQLiteDatabaseExt *>(Model->Database())) {
      for (const TSQLiteExtension *Extension : *Item->Extensions()) {
        // Automatic extensions are already in place through LoadAutoExtensions. The others are
        // loaded one by one, each with its own try block, so one that fails does not keep the next
        // from loading.
        if (Extension->Auto())
          continue;
        try {
          if (CheckTrustedExtension(Extension->FileName())) {
            Database->LoadExtension(Extension->FileName(), Extension->EntryPoint());
            TLogging::Log(QStringLiteral("Extension loaded: ") + Extension->FileName());
          }
        } catch (...) {
          ShowError(ExceptionText(std::current_exception()));
        }
      }
    }
    // One try block covers all attached files of this database: the first that fails is reported
    // and the rest of them are skipped, while the loop over the databases continues.
    try {
      for (const Tessera::DbCache::TDbItem *Attached : *Item->DbItems()) {
        const QByteArray Key = Attached->EncryptionKey().isEmpty() ? Keys.value(Attached->AliasName())
                                                                   : LiteralToBytes(Attached->EncryptionKey());
        Model->Database()->Attach(Attached->FileName(), Attached->AliasName(), Key);
      }
    } catch (...) {
      ShowError(ExceptionText(std::current_exception()));
    }
  }
}

bool TTesseraMainViewModel::CheckTrustedExtension(const QString &FileName) {
  if (IsTrustedLibrary(FileName))
    return true;
  // Code from a file others could have planted is never run.
  const QString Message =
      QStringLiteral("Extension refused (not a regular file of the user or root, or writable by others): ") + FileName;
  TLogging::Log(Message);
  ShowError(Message);
  return false;
}

void TTesseraMainViewModel::StoreAutoExtensions() {
  const std::shared_ptr<ITesseraDbCacheSettings> CacheSettings = TesseraDbCacheSettings();
  if (auto *Driver = dynamic_cast<TSQLite3DriverHackExtensions *>(SQLite3DriverList().SQLite3Driver())) {
    CacheSettings->SetAutoExtensions(Driver->AutoExtensions());
    return;
  }
  // A driver of a class that keeps no list of automatic extensions stores an empty one, replacing
  // what an earlier run left.
  TExtensionList Empty;
  CacheSettings->SetAutoExtensions(&Empty);
}

void TTesseraMainViewModel::LoadAutoExtensions() {
  TOrloObjectListBase *List = TesseraDbCacheSettings()->AutoExtensions();
  TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
  if (!List || !Driver->DriverLoaded())
    return;
  for (int Index = 0; Index < List->Count(); ++Index) {
    const auto *Extension = qobject_cast<const TSQLiteExtension *>(List->GetItem(Index));
    if (!Extension)
      continue;
    // Each extension is handled alone, so a refused or failing file is reported and the next one
    // still registered. This must run before the databases are reopened, as SwitchSQLiteLibrary
    // and AfterRepairDatabase do.
    try {
      if (!CheckTrustedExtension(Extension->FileName()))
        continue;
      Driver->sqlite3drv_auto_load_extension(Extension->FileName(), Extension->EntryPoint());
      TLogging::Log(QStringLiteral("Automatic extension registered: ") + Extension->FileName());
    } catch (...) {
      ShowError(ExceptionText(std::current_exception()));
    }
  }
}

// First half of a pair with AfterRepairDatabase. Everything is stored while the connections are
// open, keys included, and then closed so that no connection of this program holds the file during
// the repair. The event must be followed by its second half, or the databases stay closed.
void TTesseraMainViewModel::BeforeRepairDatabase(QObject *) {
  SaveSelection();
  StoreAutoExtensions();
  StoreOpenDatabases(true);
  FMetadataList->CloseAllDatabases();
}

// Extensions first, then databases, then the selection: each step builds on the one before, as
// connections pick up the extensions while opening and RestoreSelection looks among open
// databases.
void TTesseraMainViewModel::AfterRepairDatabase(QObject *) {
  LoadAutoExtensions();
  OpenCachedDatabases();
  UpdateEncryptionSupport();
  RestoreSelection();
}

void TTesseraMainViewModel::UpdateSupportFlags() {
  TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
  const bool Loaded = Driver->DriverLoaded();
  SetTextField(FSupportsEncryption, Loaded && Driver->sqlite3drv_supports_encryption(), "SupportsEncryption");
  SetTextField(FSupportsEncryptionV2, Loaded && Driver->sqlite3drv_supports_encryption_v2(), "SupportsEncryptionV2");
}

void TTesseraMainViewModel::UpdateEncryptionSupport() {
  UpdateSupportFlags();
  SetCanSetEncryptionKey(FSupportsEncryption && FCurrentMetadata && FCurrentMetadata->Database());
}

bool TTesseraMainViewModel::IsInteropLibrary() const {
  TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
  return Driver->DriverLoaded() &&
         SameTextAscii(QFileInfo(Driver->DLLFileName()).fileName(), u"SQLite.Interop.dll");
}

// Swaps the library under the running program. Open connections are handles of the old library, so
// they are all stored with their keys and closed before the new one is loaded, and reopened
// afterwards. The setting is written first and put back if the load fails. The caller,
// SetSQLiteLibrary, has checked the file.
void TTesseraMainViewModel::SwitchSQLiteLibrary(const QString &Value) {
  SetSetting("SQLiteLibrary", Value);
  SaveSelection();
  const auto Restore = qScopeGuard([this] { RestoreSelection(); });
  StoreAutoExtensions();
  StoreOpenDatabases(true);
  FMetadataList->CloseAllDatabases();
  TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
  // Kept for the way back: when the new library does not load, setting, property and driver return
  // to this one.
  const QString Previous = FSQLiteLibrary;
  SetTextField(FSQLiteLibrary, Value, "SQLiteLibrary");
  if (Driver->sqlite3drv_load_library(Value)) {
    TLogging::Log(QStringLiteral("SQLite library loaded: ") + Value);
  } else {
    // The databases are closed already: they come back on the library that worked before.
    ShowError(QStringLiteral("Could not load the SQLite library: ") + Value);
    SetSetting("SQLiteLibrary", Previous);
    SetTextField(FSQLiteLibrary, Previous, "SQLiteLibrary");
    if (IsTrustedLibrary(Previous))
      Driver->sqlite3drv_load_library(Previous);
  }
  // The flags are renewed before the reopening, because OpenCachedDatabases reads
  // FSupportsEncryption to decide whether a key prompt makes sense. UpdateEncryptionSupport
  // follows at the end, since its answer also depends on there being a current database again.
  UpdateSupportFlags();
  LoadAutoExtensions();
  OpenCachedDatabases();
  SetDriverDescription(Res(QStringLiteral("SQLite library")) + QStringLiteral(": ") +
                       (Driver->DriverLoaded() ? Driver->GetDescription() : Res(QStringLiteral("<none>"))));
  UpdateEncryptionSupport();
}

// --- plain setters ---------------------------------------------------------------------------------------

template <typename T> void TTesseraMainViewModel::SetTextField(T &Field, const T &Value, const char *Name) {
  // Announces a value when it differs from the stored one. Setting the same value again is silent,
  // which also ends a round trip when two bound properties write to each other.
  if (AssignField(Field, Value))
    NotifyPropertyChanged(QLatin1String(Name));
}

template <typename TStored, typename TValue>
void TTesseraMainViewModel::SetStateField(TStored &Field, const TValue &Value, const char *Name) {
  // For values that command state depends on: a change is announced like any other and also queues
  // the pass over the actions. Values that the pass itself writes must use SetTextField, or each
  // pass would queue the next.
  if (!AssignField(Field, Value))
    return;
  NotifyPropertyChanged(QLatin1String(Name));
  EnableActionsAsync();
}

void TTesseraMainViewModel::SetDatabaseDescription(const QString &Value) {
  SetTextField(FDatabaseDescription, Value, "DatabaseDescription");
}
void TTesseraMainViewModel::SetItemDescription(const QString &Value) {
  SetTextField(FItemDescription, Value, "ItemDescription");
}
void TTesseraMainViewModel::SetFileDescription(const QString &Value) {
  SetTextField(FFileDescription, Value, "FileDescription");
}
void TTesseraMainViewModel::SetDriverDescription(const QString &Value) {
  SetTextField(FDriverDescription, Value, "DriverDescription");
}
void TTesseraMainViewModel::SetQueryStatus(const QString &Value) { SetTextField(FQueryStatus, Value, "QueryStatus"); }
void TTesseraMainViewModel::SetRecordNumberStatus(const QString &Value) {
  SetTextField(FRecordNumberStatus, Value, "RecordNumberStatus");
}
void TTesseraMainViewModel::SetRowsAffectedStatus(const QString &Value) {
  SetTextField(FRowsAffectedStatus, Value, "RowsAffectedStatus");
}
void TTesseraMainViewModel::SetSelection(QObject *Value) {
  // The tree hands the same list object each time with new content: always a pass, never an announcement.
  FSelection = Value;
  EnableActionsAsync();
}

// Besides the command pass, a new database changes the header texts. These are requested through
// the timer, because metadata and object often change one right after the other.
void TTesseraMainViewModel::SetCurrentMetadata(TDLSQLiteMetadata *Value) {
  if (!AssignField(FCurrentMetadata, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
  EnableActionsAsync();
  RequestDescriptions();
}

void TTesseraMainViewModel::SetCurrentObject(QObject *Value) {
  if (!AssignField(FCurrentObject, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("CurrentObject"));
  EnableActionsAsync();
  RequestDescriptions();
}

void TTesseraMainViewModel::SetCurrentGrid(QObject *Value) { SetTextField(FCurrentGrid, Value, "CurrentGrid"); }

void TTesseraMainViewModel::SetIsGridEditing(bool Value) { SetStateField(FIsGridEditing, Value, "IsGridEditing"); }

void TTesseraMainViewModel::SetSelectedViewModel(TViewModel *Value) {
  if (!AssignField(FSelectedViewModel, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("SelectedViewModel"));
  // The three SQL texts are copies of the selected tab's, and Conditions uses them to enable the
  // execute commands. A tab of another kind clears them, so those commands go off when the user
  // leaves the SQL tab.
  if (InheritsClass(Value, "TTesseraSQLViewModel")) {
    SetSQL(ReadProperty(Value, "SQL").toString());
    SetSelectedSQL(ReadProperty(Value, "SelectedSQL").toString());
    SetCurrentSQLLine(ReadProperty(Value, "CurrentSQLLine").toString());
  } else {
    SetSQL(QString());
    SetSelectedSQL(QString());
    SetCurrentSQLLine(QString());
  }
  // Ctrl+S belongs to the document that is showing, so it is reassigned with each change of tab.
  UpdateSaveShortcuts();
  EnableActionsAsync();
}

void TTesseraMainViewModel::HookDataSet(TDataSet *DataSet, bool Hook) {
  if (!DataSet)
    return;
  const bool SQLDataSet = qobject_cast<TDLSQLDataSet *>(DataSet) != nullptr;
  TDataSetNotifyEvent Handler;
  // Without Hook the handler stays empty, and assigning it below is what unhooks the dataset.
  if (Hook)
    Handler = TDataSetNotifyEvent(this, &TTesseraMainViewModel::DataSetChanged);
  DataSet->AfterOpen = Handler;
  DataSet->AfterClose = Handler;
  DataSet->AfterPost = Handler;
  DataSet->AfterRefresh = Handler;
  // Scrolling is watched on SQL datasets alone, since the "Record n of m" text is shown for no
  // other kind.
  if (SQLDataSet)
    DataSet->AfterScroll = Handler;
  // A count made on the query threads arrives later.
  if (auto *SQL = qobject_cast<TDLSQLDataSet *>(DataSet); SQL && Hook)
    connect(SQL, &TDLSQLDataSet::RecordCountArrived, this, [this] { DataSetChanged(nullptr); });
  else if (SQL)
    disconnect(SQL, &TDLSQLDataSet::RecordCountArrived, this, nullptr);
}

// The old dataset is unhooked before the new one is hooked, so that it no longer reports here and
// can be freed at any time. Passing null is the way to let go of a dataset that is about to be
// destroyed.
void TTesseraMainViewModel::SetCurrentDataSet(TDataSet *Value) {
  if (FCurrentDataSet == Value)
    return;
  HookDataSet(FCurrentDataSet, false);
  FCurrentDataSet = Value;
  HookDataSet(FCurrentDataSet, true);
  NotifyPropertyChanged(QStringLiteral("CurrentDataSet"));
  EnableActionsAsync();
  // Without its deferred calls the view model is being destroyed.
  if (FAsync)
    FAsync->DoLater(this, &TTesseraMainViewModel::UpdateRecordNumberStatus, toIfNotQueued);
}

void TTesseraMainViewModel::DataSetChanged(TDataSet *) {
  try {
    EnableActionsAsync();
    if (FAsync)
      FAsync->DoLater(this, &TTesseraMainViewModel::UpdateRecordNumberStatus, toIfNotQueued);
  } catch (...) {
    // A dataset event must never fail the dataset operation that raised it.
  }
}

void TTesseraMainViewModel::SetCurrentField(TField *Value) { SetStateField(FCurrentField, Value, "CurrentField"); }

void TTesseraMainViewModel::SetCurrentExtension(QObject *Value) {
  SetStateField(FCurrentExtension, Value, "CurrentExtension");
}

void TTesseraMainViewModel::SetSQL(const QString &Value) { SetStateField(FSQL, Value, "SQL"); }

void TTesseraMainViewModel::SetSelectedSQL(const QString &Value) { SetStateField(FSelectedSQL, Value, "SelectedSQL"); }

void TTesseraMainViewModel::SetCurrentSQLLine(const QString &Value) {
  SetStateField(FCurrentSQLLine, Value, "CurrentSQLLine");
}

// Unapplied design changes do more than set the status text: ApplyRules turns off most database,
// SQL and editing commands while the flag is set, so that nothing alters the table under the
// designer.
void TTesseraMainViewModel::SetDesignModified(bool Value) {
  if (!AssignField(FDesignModified, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("DesignModified"));
  if (Value)
    SetQueryStatus(Res(QStringLiteral("Modified - click apply to save changes.")));
  else
    ResetQueryStatus();
  EnableActionsAsync();
}

void TTesseraMainViewModel::SetActiveControl(QObject *Value) { SetStateField(FActiveControl, Value, "ActiveControl"); }

void TTesseraMainViewModel::SetLastPopupTab(QObject *Value) {
  if (!AssignField(FLastPopupTab, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("LastPopupTab"));
  // The pass runs at once and not deferred, so that the commands which depend on the clicked tab
  // have their state when this call returns.
  EnableActions();
}

void TTesseraMainViewModel::SetScript(const QString &Value) {
  if (!AssignField(FScript, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Script"));
  EnableActions();
}

void TTesseraMainViewModel::SetScriptLanguage(const QString &Value) {
  if (!AssignField(FScriptLanguage, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("ScriptLanguage"));
  EnableActions();
}

void TTesseraMainViewModel::SetClipboardHasObjects(bool Value) {
  SetStateField(FClipboardHasObjects, Value, "ClipboardHasObjects");
}

void TTesseraMainViewModel::SetDblClickOpensRecordEditor(bool Value) {
  SetTextField(FDblClickOpensRecordEditor, Value, "DblClickOpensRecordEditor");
}

void TTesseraMainViewModel::SetSQLiteLibrary(const QString &Value) {
  // A value equal to the current one, or a file that does not pass the library check, is ignored
  // without a message. A caller that needs to know compares SQLiteLibrary afterwards.
  if (Value == FSQLiteLibrary || !IsTrustedLibrary(Value))
    return;
  SwitchSQLiteLibrary(Value);
}

void TTesseraMainViewModel::SetSortDatabases(bool Value) {
  if (FSortDatabases == Value)
    return;
  FSortDatabases = Value;
  // Turning sorting on reorders the list once, now. Turning it off leaves the present order, as
  // the earlier one is not kept.
  if (Value && FMetadataList)
    FMetadataList->AlphaSort();
}

void TTesseraMainViewModel::SetCellSelect(bool Value) {
  if (!AssignField(FCellSelect, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("CellSelect"));
  // The caption names the mode the command leads to, not the one in effect: while cells are
  // selected it offers row selection.
  SetActionCaption("acToggleCellSelect", Value ? Res(QStringLiteral("Switch to Row Select Mode"))
                                                : Res(QStringLiteral("Switch to Cell Select Mode")));
}

void TTesseraMainViewModel::SetShowImages(bool Value) { SetTextField(FShowImages, Value, "ShowImages"); }

// The leading :: picks the program-wide function. Without it the method would call itself without
// end. The value is shared by the whole program, so no member holds a copy.
int TTesseraMainViewModel::MaxBlobSize() const { return ::MaxBlobSize(); }

void TTesseraMainViewModel::SetMaxBlobSize(int Value) {
  if (::MaxBlobSize() == Value)
    return;
  ::SetMaxBlobSize(Value);
  NotifyPropertyChanged(QStringLiteral("MaxBlobSize"));
}

bool TTesseraMainViewModel::ThumbTracking() const { return GridThumbTracking(); }

void TTesseraMainViewModel::SetThumbTracking(bool Value) {
  if (GridThumbTracking() == Value)
    return;
  SetGridThumbTracking(Value);
  NotifyPropertyChanged(QStringLiteral("ThumbTracking"));
}

// The editor's tab width and the formatter's indentation are one value, held in the shared
// formatting options. Changing one changes the other.
int TTesseraMainViewModel::TabWidth() const { return SQLFormatOptions().Indent; }

void TTesseraMainViewModel::SetTabWidth(int Value) {
  if (SQLFormatOptions().Indent == Value)
    return;
  SQLFormatOptions().Indent = Value;
  NotifyPropertyChanged(QStringLiteral("TabWidth"));
}

void TTesseraMainViewModel::SetCapitalization(TCapitalization Value) {
  FCapitalization = Value;
  // Any choice other than lower case ends as upper case, for keywords and function names alike.
  const TSQLLetterCase Case = Value == cpLowerCase ? lcLowerCase : lcUpperCase;
  SQLFormatOptions().KeywordCase = Case;
  SQLFormatOptions().FunctionCase = Case;
}

void TTesseraMainViewModel::SetQuoteChars(TQuoteChars Value) {
  FQuoteChars = Value;
  SetIdentifierQuoteChars(Value == qcBrackets ? QStringLiteral("[]") : QStringLiteral("\"\""));
}

TTimeType TTesseraMainViewModel::TimeType() const { return StorageOptions().TimeType; }

void TTesseraMainViewModel::SetTimeType(TTimeType Value) {
  if (StorageOptions().TimeType == Value)
    return;
  StorageOptions().TimeType = Value;
  NotifyPropertyChanged(QStringLiteral("TimeType"));
}

TNumTimeType TTesseraMainViewModel::NumTimeType() const { return StorageOptions().NumTimeType; }

void TTesseraMainViewModel::SetNumTimeType(TNumTimeType Value) {
  if (StorageOptions().NumTimeType == Value)
    return;
  StorageOptions().NumTimeType = Value;
  NotifyPropertyChanged(QStringLiteral("NumTimeType"));
}

TGuidType TTesseraMainViewModel::GuidType() const { return StorageOptions().GuidType; }

void TTesseraMainViewModel::SetGuidType(TGuidType Value) {
  if (StorageOptions().GuidType == Value)
    return;
  StorageOptions().GuidType = Value;
  NotifyPropertyChanged(QStringLiteral("GuidType"));
}

void TTesseraMainViewModel::SetCanSetEncryptionKey(bool Value) {
  SetTextField(FCanSetEncryptionKey, Value, "CanSetEncryptionKey");
}

void TTesseraMainViewModel::SetTypeMappings(TDLTypeMappingsExt *Value) {
  // Identical content ends here. Otherwise every open database would be read again although no
  // mapping changed.
  if (!Value || Value == FTypeMappings.get() || SameObject(Value, FTypeMappings.get()))
    return;
  FTypeMappings->BeginUpdate();
  // Catches whatever happens so that BeginUpdate is balanced before the error goes on.
  try {
    FTypeMappings->Assign(*Value);
    FTypeMappings->Sort();
  } catch (...) {
    FTypeMappings->EndUpdate();
    throw;
  }
  FTypeMappings->EndUpdate();
  NotifyPropertyChanged(QStringLiteral("TypeMappings"));
  // Every open connection reads declared types through its own copy; the schema models are read again, and
  // the tree keeps the item it showed.
  QString AliasName;
  QString ItemName;
  // Read before the refresh below, which rebuilds the schema models; the item is found again by
  // its names.
  FMetadataList->GetCurrentItemName(AliasName, ItemName);
  TDLTypeMappings Mappings;
  FTypeMappings->AssignTo(Mappings);
  for (TDLSQLiteMetadata *Metadata : *FMetadataList) {
    if (!Metadata->Database())
      continue;
    // Every database gets the new mappings, a closed one too, so that they are in place when it
    // opens. The schema is read again on connected ones alone.
    Metadata->Database()->SetTypeMappings(Mappings);
    if (Metadata->Database()->GetConnected())
      Metadata->Refresh();
  }
  if (!AliasName.isEmpty())
    FMetadataList->SelectItem(AliasName, ItemName);
  if (FOnTypeMappingsChanged)
    FOnTypeMappingsChanged(this);
}

void TTesseraMainViewModel::SetFileAssociations(TFileAssociationList *Value) {
  if (!Value || Value == FFileAssociations.get())
    return;
  FFileAssociations->CopyFrom(*Value);
  NotifyPropertyChanged(QStringLiteral("FileAssociations"));
}

// --- command state ---------------------------------------------------------------------------------------

struct TTesseraMainViewModel::TConditions {
  // The fields start as false or 0 and Conditions sets what applies. A rule can therefore test one
  // field without asking first whether there is a database, a dataset or a grid.
  bool FilterRow = false;
  bool SQLEditorFocus = false;
  bool SQLEditorReadOnly = false;
  bool RichTextFocus = false;
  bool TextFocus = false;
  bool TreeFocus = false;
  // A current database that is connected. The fields from Memory to SQLLine are filled when this
  // holds and stay false otherwise, so each of them implies it.
  bool Db = false;
  bool Memory = false;
  bool InTransaction = false;
  bool NotInTransaction = false;
  bool Savepoints = false;
  bool Attached = false;
  bool SQLText = false;
  bool SQLLine = false;
  bool SQLTab = false;
  bool ScriptingTab = false;
  // T, V and W count the selected plain tables, virtual tables and views. They describe the
  // selection, whereas CurTable and CurObject below describe the one current item.
  int T = 0;
  int V = 0;
  int W = 0;
  bool CurTable = false;
  bool CurObject = false;
  // The fields from here to DsEditing concern the current dataset. DsRows, DsModify and DsEditing
  // each require it to be active, and DsRowsModify needs both rows and the right to change them.
  bool DsActive = false;
  bool DsRows = false;
  bool DsModify = false;
  bool DsRowsModify = false;
  bool DsEditing = false;
  bool HasExtension = false;
  bool ImageField = false;
  bool ScriptReady = false;
  bool EditorSearched = false;
  bool RichTextSearched = false;
  bool DataSearched = false;
  bool PopupTabIsSQL = false;
  int SQLTabCount = 0;
  bool CopyOK = false;
  bool PasteOK = false;
};

namespace {

constexpr TShortCut KeyDelete = 0x2E;
constexpr TShortCut KeyCtrlC = ScCtrl | 'C';
constexpr TShortCut KeyCtrlV = ScCtrl | 'V';
constexpr TShortCut KeyCtrlX = ScCtrl | 'X';
constexpr TShortCut KeyCtrlS = ScCtrl | 'S';

bool IsTable(const QObject *Obj) { return qobject_cast<const TSQLiteTableInfo *>(Obj) != nullptr; }
bool IsView(const QObject *Obj) { return qobject_cast<const TSQLiteViewInfo *>(Obj) != nullptr; }
bool IsVirtualTable(const QObject *Obj) { return qobject_cast<const TSQLiteVirtualTableInfo *>(Obj) != nullptr; }

// The selection arrives as a plain QObject. One that is null or no list gives no items, so the
// callers count 0.
QList<QObject *> SelectedItems(const QObject *Selection) {
  QList<QObject *> Items;
  if (const auto *List = qobject_cast<const TOrloObjectListBase *>(Selection))
    for (int Index = 0; Index < List->Count(); ++Index)
      Items << List->GetItem(Index);
  return Items;
}

QString ObjectName(const QObject *Obj) {
  const auto *Item = qobject_cast<const TMetadataBaseItem *>(Obj);
  return Item ? Item->Name() : QString();
}

// A search object remembers a previous search when it publishes a non-empty "SearchText".
bool HasPreviousSearch(const QObject *Search) {
  return Search && !Search->property("SearchText").toString().isEmpty();
}

} // namespace

int TTesseraMainViewModel::SelectedTableCount() const {
  const QList<QObject *> Items = SelectedItems(FSelection);
  return static_cast<int>(std::count_if(Items.begin(), Items.end(), IsTable));
}

int TTesseraMainViewModel::SelectedVirtualTableCount() const {
  const QList<QObject *> Items = SelectedItems(FSelection);
  return static_cast<int>(std::count_if(Items.begin(), Items.end(), IsVirtualTable));
}

int TTesseraMainViewModel::SelectedViewCount() const {
  const QList<QObject *> Items = SelectedItems(FSelection);
  return static_cast<int>(std::count_if(Items.begin(), Items.end(), IsView));
}

const QObject *TTesseraMainViewModel::DatabaseOf(const QObject *Item) const {
  // Columns, indexes and triggers lead up to their table through their owners; tables, views and virtual
  // tables are found in the lists of the open database that holds them.
  for (int Depth = 0; Item && Depth < 16; ++Depth) {
    if (qobject_cast<const TDLSQLiteMetadata *>(Item))
      return Item;
    if (FMetadataList)
      for (const TDLSQLiteMetadata *Metadata : *FMetadataList)
        if (Metadata->Tables()->IndexOf(Item) >= 0 || Metadata->Views()->IndexOf(Item) >= 0 ||
            Metadata->VirtualTables()->IndexOf(Item) >= 0)
          return Metadata;
    const auto *Cloneable = qobject_cast<const TCloneableItem *>(Item);
    Item = Cloneable ? Cloneable->Owner() : Item->parent();
  }
  return nullptr;
}

bool TTesseraMainViewModel::SelectionFromOneDatabase() const {
  return SelectionFromOneDatabase(SelectedItems(FSelection));
}

// Items that are not metadata are passed over. An empty selection also answers true, which is why
// CopyOK tests for emptiness itself.
bool TTesseraMainViewModel::SelectionFromOneDatabase(const QList<QObject *> &Items) const {
  const QObject *First = nullptr;
  for (const QObject *Item : Items) {
    if (!qobject_cast<const TMetadataBaseItem *>(Item))
      continue;
    const QObject *Database = DatabaseOf(Item);
    if (!First)
      First = Database;
    else if (Database != First)
      return false;
  }
  return true;
}

void TTesseraMainViewModel::EnableActionsAsync() {
  // Many setters may fire for one user action. The flag lets the first of them queue a pass and
  // turns the others into nothing until EnableActions clears it. Without FAsync the view model is
  // being taken down and needs no command state.
  if (FAsyncEnableActionsPending || !FAsync)
    return;
  FAsyncEnableActionsPending = true;
  FAsync->DoLater(this, &TTesseraMainViewModel::EnableActions, toIfNotQueued);
}

void TTesseraMainViewModel::EnsureValidMetadata() {
  if (!FCurrentMetadata)
    return;
  TDLSQLiteDatabase *Database = FCurrentMetadata->Database();
  // The metadata may still be here when its database has been freed or is on its way out, so the
  // pointer is checked for validity before its property is read. The order of the conditions is
  // what keeps the last one from touching a freed object.
  if (!Database || !IsValidObject(Database, QStringLiteral("TDLSQLiteDatabase"),
                                  QStringLiteral("TTesseraMainViewModel.EnsureValidMetadata")) ||
      Database->property("Destroying").toBool())
    SetCurrentMetadata(nullptr);
}

// Takes one snapshot that all rules of a pass share, so commands cannot disagree because something
// changed between two of them. It reads the connection and must not run while that is busy;
// EnableActions sees to it.
TTesseraMainViewModel::TConditions TTesseraMainViewModel::Conditions() const {
  TConditions C;
  C.FilterRow = FCurrentGrid && FCurrentGrid->property("FilterRowFocused").toBool();
  // A QScintilla editor takes the focus on its viewport, so its parent counts as well.
  const QObject *EditorParent = FActiveControl ? FActiveControl->parent() : nullptr;
  C.SQLEditorFocus = InheritsClass(FActiveControl, "QPlainTextEdit") || InheritsClass(FActiveControl, "QsciScintilla") ||
                     InheritsClass(EditorParent, "QsciScintilla");
  const QObject *Editor = InheritsClass(EditorParent, "QsciScintilla") ? EditorParent : FActiveControl;
  // The property is read under both spellings because the editor classes differ; a name that a
  // class lacks gives an invalid variant, which reads as false.
  C.SQLEditorReadOnly =
      C.SQLEditorFocus && (Editor->property("readOnly").toBool() || Editor->property("ReadOnly").toBool());
  C.RichTextFocus = InheritsClass(FActiveControl, "QTextEdit");
  // A line edit inside a grid is the grid's cell or filter editor, not a text editor control.
  const bool InnerEdit = InheritsClass(FActiveControl, "QLineEdit") && !FIsGridEditing && !C.FilterRow;
  C.TextFocus = C.SQLEditorFocus || C.RichTextFocus || InnerEdit;
  // One of the two things that let the Delete key mean "delete the selected object"; the open tree
  // menu is the other.
  C.TreeFocus = InheritsClass(FActiveControl, "QTreeView") || InheritsClass(FActiveControl, "TOrloTreeList");

  TDLSQLiteDatabase *Database = FCurrentMetadata ? FCurrentMetadata->Database() : nullptr;
  C.Db = Database && Database->GetConnected();
  if (C.Db) {
    C.Memory = IsMemoryName(Database->FileName());
    C.InTransaction = Database->InTransaction();
    C.NotInTransaction = !C.InTransaction;
    C.Savepoints = Database->SavepointCount() > 0;
    C.Attached = CountAttachedSchemas(Database) > 0;
    // The texts count when there is a connected database to run them on, so typed SQL alone does
    // not enable the execute commands.
    C.SQLText = !FSelectedSQL.trimmed().isEmpty();
    C.SQLLine = !FCurrentSQLLine.trimmed().isEmpty();
  }
  C.SQLTab = InheritsClass(FSelectedViewModel, "TTesseraSQLViewModel");
  C.ScriptingTab = InheritsClass(FSelectedViewModel, "TTesseraScriptingViewModel");

  const QList<QObject *> Items = SelectedItems(FSelection);
  bool AllObjects = true;
  for (const QObject *Item : Items) {
    const bool Table = IsTable(Item);
    const bool VirtualTable = IsVirtualTable(Item);
    const bool View = IsView(Item);
    C.T += Table ? 1 : 0;
    C.V += VirtualTable ? 1 : 0;
    C.W += View ? 1 : 0;
    // A single selected column or index turns this off, and with it the copying of objects, which
    // works on tables, virtual tables and views.
    AllObjects = AllObjects && (Table || VirtualTable || View);
  }
  C.CurTable = IsTable(FCurrentObject) || IsVirtualTable(FCurrentObject);
  C.CurObject = C.CurTable || IsView(FCurrentObject);

  if (FCurrentDataSet) {
    C.DsActive = FCurrentDataSet->Active();
    C.DsRows = C.DsActive && !FCurrentDataSet->IsEmpty();
    C.DsModify = C.DsActive && FCurrentDataSet->CanModify();
    C.DsRowsModify = C.DsRows && C.DsModify;
    C.DsEditing = C.DsActive && (FCurrentDataSet->State() == dsEdit || FCurrentDataSet->State() == dsInsert);
  }
  C.HasExtension = FCurrentExtension != nullptr;
  C.ImageField = FCurrentField && (FCurrentField->DataType() == ftBlob || FCurrentField->DataType() == ftGraphic);
  C.ScriptReady = !FScript.trimmed().isEmpty() && !FScriptLanguage.trimmed().isEmpty();
  C.EditorSearched = HasPreviousSearch(FSynSearch.get());
  C.RichTextSearched = C.RichTextFocus && !FActiveControl->property("FindText").toString().isEmpty();
  C.DataSearched = HasPreviousSearch(FDataSearch.get());

  if (FViewModels) {
    for (TViewModel *ViewModel : *FViewModels) {
      if (!InheritsClass(ViewModel, "TTesseraSQLViewModel"))
        continue;
      ++C.SQLTabCount;
      // Tabs are matched by their view container, because that is what the window reports for the
      // tab that was right-clicked. The tab need not be the selected one.
      if (FLastPopupTab && ViewModel->FViewContainer == FLastPopupTab)
        C.PopupTabIsSQL = true;
    }
  }

  // Both are off while a text control has the focus. The text commands are on in exactly that
  // case, so object and text copying, which share Ctrl+C, are not enabled together.
  C.CopyOK = !Items.isEmpty() && AllObjects && !FDesignModified && SelectionFromOneDatabase(Items) && !C.TextFocus;
  C.PasteOK = FClipboardHasObjects && !FDesignModified && !C.TextFocus;
  return C;
}

TOrloAction *TTesseraMainViewModel::Action(const char *Name) const {
  // Null for a name that was not declared, and also while there is no action list. The setters
  // below then do nothing, so a misspelled name in the rules has no visible effect.
  return FActions ? FActions->GetItemByName(QLatin1String(Name)) : nullptr;
}

void TTesseraMainViewModel::SetActionEnabled(const char *Name, bool Value) {
  if (TOrloAction *Found = Action(Name))
    // A command without a handler would do nothing when chosen.
    Found->SetEnabled(Value && static_cast<bool>(Found->OnExecute()));
}

void TTesseraMainViewModel::SetActionVisible(const char *Name, bool Value) {
  if (TOrloAction *Found = Action(Name))
    Found->SetVisible(Value);
}

void TTesseraMainViewModel::SetActionCaption(const char *Name, const QString &Value) {
  if (TOrloAction *Found = Action(Name))
    Found->SetCaption(Value);
}

void TTesseraMainViewModel::SetActionShortcut(const char *Name, TShortCut Value) {
  if (TOrloAction *Found = Action(Name))
    Found->SetShortcut(Value);
}

// The full pass over the command state. It drops a dead database, waits while the connection is
// busy, and then takes one snapshot that captions and rules share. It can be called directly when
// the state is needed at once, or through EnableActionsAsync to merge several requests.
void TTesseraMainViewModel::EnableActions() {
  EnsureValidMetadata();
  // Command state asks the connection (its attached schemas): while the user's SQL runs on it, the pass
  // waits for the run to end.
  if (FCurrentMetadata && FCurrentMetadata->Database() && FCurrentMetadata->Database()->Busy() && FAsync) {
    // The flag stays set during the wait, so that further requests do not queue passes beside the
    // retry. It is cleared when a pass goes through.
    FAsyncEnableActionsPending = true;
    FAsync->DoAfter(this, &TTesseraMainViewModel::EnableActions, BusyRetryMs, toIfNotQueued);
    return;
  }
  FAsyncEnableActionsPending = false;
  ++FEnableActionsCount;
  const TConditions C = Conditions();
  UpdateSupportFlags();
  // Before ApplyRules, which reads FCanSetEncryptionKey for the key command.
  SetCanSetEncryptionKey(FSupportsEncryption && C.Db);
  UpdateActionCaptions(C);
  UpdateUnavailableCommands();
  ApplyRules(C);
  // While a cell or the filter row is being edited, the shared keys are taken off the actions, so
  // that Delete or Ctrl+C reaches the text field.
  ApplyShortcuts(C.FilterRow || FIsGridEditing);
}

bool TTesseraMainViewModel::TabAvailable(const QMetaObject *Class) {
  // A tab whose view is not built yet would be selected as a hidden page: nothing the user could see.
  return Class && TViewFactory::GetViewFactoryClass(Class);
}

void TTesseraMainViewModel::UpdateUnavailableCommands() {
  // An available tab gives an empty reason, which clears one set earlier. The method can therefore
  // run again in every pass and follows views that are registered later.
  const auto Reason = [](const QMetaObject *Class, const QString &Text) {
    return TabAvailable(Class) ? QString() : Text;
  };
  struct TTabCommand {
    const char *Action;
    const QMetaObject *Class;
    const char *Reason;
  };
  const TTabCommand Tabs[] = {
      {"acViewDatabaseTab", &TTesseraDbPropertiesViewModel::staticMetaObject,
       "The Database tab is not available in this version."},
      {"acViewExtensionsTab", &TTesseraExtensionsViewModel::staticMetaObject,
       "The Extensions tab is not available in this version."},
      {"acViewSchemaTab", &TTesseraSchemaViewModel::staticMetaObject, "The Schema tab is not available in this version."},
      {"acViewDataTab", &TTesseraDataViewModel::staticMetaObject, "The Data tab is not available in this version."},
      {"acViewDDLTab", &TTesseraDDLViewModel::staticMetaObject, "The DDL tab is not available in this version."},
      {"acViewDesignTab", TabClass("TTesseraDesignViewModel"), "The Design tab is not available in this version."},
      {"acViewSQLBuilderTab", &TTesseraQueryBuilderViewModel::staticMetaObject,
       "The SQL Builder tab is not available in this version."},
      {"acViewSQLTab", &TTesseraSQLViewModel::staticMetaObject, "The SQL tab is not available in this version."},
      {"acViewSQLResults", &TTesseraSQLViewModel::staticMetaObject, "The SQL tab is not available in this version."},
      {"acViewScriptingTab", &TTesseraScriptingViewModel::staticMetaObject,
       "The Scripting tab is not available in this version."},
  };
  for (const TTabCommand &Tab : Tabs)
    if (TOrloAction *Found = Action(Tab.Action))
      Found->SetDisabledReason(Reason(Tab.Class, Res(QString::fromLatin1(Tab.Reason))));
  const QString Builder = Reason(&TTesseraQueryBuilderViewModel::staticMetaObject,
                                 Res(QStringLiteral("The SQL Builder is not available in this version.")));
  for (const char *Name : {"acBuildSQL", "acBuildAndExecuteSQL", "acLoadIntoSQLBuilder", "acSaveLayout", "acLoadLayout"})
    if (TOrloAction *Found = Action(Name))
      Found->SetDisabledReason(Builder);
  const QString Scripting = Reason(&TTesseraScriptingViewModel::staticMetaObject,
                                   Res(QStringLiteral("Scripting is not available in this version.")));
  for (const char *Name : {"acNewScript", "acOpenScript", "acSaveScript", "acSaveScriptAs", "acExecuteScript"})
    if (TOrloAction *Found = Action(Name))
      Found->SetDisabledReason(Scripting);
}

// The table of rules from snapshot to commands. With two tables, one virtual table and no view
// selected and a table current, T is 2 and V is 1: reindexing needs T, emptying needs T + V, and
// deleting needs T + V + W plus a current object, so all three are on. A command listed here still
// stays off when it has no handler.
void TTesseraMainViewModel::ApplyRules(const TConditions &C) {
  // Pending design changes block nearly everything that reads or alters a database. The text
  // commands, the exports and the analyzer have no such condition.
  const bool DM = FDesignModified;
  const auto Enable = [this](std::initializer_list<const char *> Names, bool Value) {
    for (const char *Name : Names)
      SetActionEnabled(Name, Value);
  };
  Enable({"acIntegrityCheck", "acVacuum", "acReindexAllTables", "acDatabaseRefresh"}, C.Db && !DM);
  Enable({"acRepair", "acBackup"}, C.Db && !C.Memory && !DM);
  Enable({"acCopyItem"}, C.CopyOK);
  Enable({"acPasteItem"}, C.PasteOK);
  Enable({"acFileOpen", "acFileNew", "acFileOpenDemo", "acLoadExtension", "acNewSQLTab", "acOpenSQLScript",
          "acSaveSQLScript", "acSaveSQLScriptAs", "acBuildSQL", "acBuildAndExecuteSQL", "acNewScript",
          "acOpenScript", "acCloseSQLTabFromTab"},
         !DM);
  Enable({"acFileClose", "acFileCloseAll", "acFileRenameAlias", "acFileAttach", "acDataTransferWizard",
          "acImportTextFile", "acNewTable", "acNewView", "acNewVirtualTable", "acSavepoint"},
         C.Db && !DM);
  Enable({"acFileDetach"}, C.Attached && !DM);
  Enable({"acBeginTransaction"}, C.NotInTransaction && !DM);
  Enable({"acCommit", "acRollback"}, C.InTransaction && !DM);
  Enable({"acReleaseSavepoint", "acRollbackToSavepoint"}, C.Savepoints && !DM);
  Enable({"acRenameTable"}, C.CurTable && !DM);
  Enable({"acReindexTable"}, C.T > 0 && !DM);
  Enable({"acEmptyTable"}, C.T + C.V > 0 && !DM);
  const bool Deletable = C.T + C.V + C.W > 0 && C.CurObject && !DM;
  // This action carries the Delete key, so it needs the tree to have the focus or its menu to be
  // open. The variant for the main menu has no key and goes without that condition.
  Enable({"acDeleteItem"}, Deletable && (C.TreeFocus || FTreePopupMenuVisible));
  Enable({"acDeleteItem_Menu"}, Deletable);
  Enable({"acCutText", "acCopyText", "acPasteText", "acSelectAllText", "acDeleteText"}, C.TextFocus);
  Enable({"acFind"}, C.SQLEditorFocus || C.RichTextFocus || (C.DsRows && !DM && !C.FilterRow));
  // Searching on works in whichever place has the focus and has been searched before. Rich text
  // offers the forward direction alone, so the rule for the previous match leaves it out.
  Enable({"acFindNext"}, (C.SQLEditorFocus && C.EditorSearched) || C.RichTextSearched ||
                             (C.DsRows && !DM && !C.FilterRow && C.DataSearched));
  Enable({"acFindPrev"},
         (C.SQLEditorFocus && C.EditorSearched) || (C.DsRows && !DM && !C.FilterRow && C.DataSearched));
  Enable({"acReplace"}, C.SQLEditorFocus && !C.SQLEditorReadOnly);
  Enable({"acFormatSQL", "acExecuteSQL", "acExecuteCurrentSQLStatement", "acLoadIntoSQLBuilder"}, C.SQLText && !DM);
  // Stopping is the SQL tab's own Stop button, the only control that takes input while a statement runs.
  Enable({"acStopQuery"}, false);
  Enable({"acExecuteCurrentSQLLine"}, C.SQLLine && !DM);
  Enable({"acGenerateSelectStatementToClipboard", "acGenerateInsertStatementToClipboard",
          "acGenerateUpdateStatementToClipboard", "acGenerateDeleteStatementToClipboard", "acGenerateRandomData"},
         C.DsModify && !DM);
  Enable({"acExecuteScript"}, C.ScriptReady && !DM);
  Enable({"acSaveScript", "acSaveScriptAs"}, C.ScriptingTab && !DM);
  // Includes DsEditing, because an empty dataset with a new row being inserted has no rows yet and
  // can still be edited.
  const bool RecordEditing = (C.DsRows || C.DsEditing) && !DM && !C.FilterRow;
  Enable({"acRecordEditor", "acTextEditor", "acHexEditor"}, RecordEditing);
  Enable({"acImageEditor"}, RecordEditing && C.ImageField);
  Enable({"acSetCellsToValue", "acSetCellsToNull", "acDeleteSelectedRows", "acCloneRecord"},
         C.DsRowsModify && !DM && !C.FilterRow);
  Enable({"acSelectColumns"}, C.DsActive && !DM);
  Enable({"acShowCustomFormatDialog"}, C.DsActive && !DM && !C.FilterRow);
  Enable({"acCopyRecords"}, C.DsRows && !DM && !C.FilterRow && !FIsGridEditing);
  Enable({"acPasteRecords"}, C.DsModify && !DM && !C.FilterRow && !FIsGridEditing);
  Enable({"acExportToHTML", "acExportToXML", "acExportToJSON", "acExportToExcel", "acExportToODS",
          "acExportToTextFile", "acExportToSQL"},
         C.DsRows && !C.FilterRow);
  Enable({"acFileSetEncryptionKey"}, FCanSetEncryptionKey && !DM);
  Enable({"acRunAnalyzer"}, C.Db && !C.Memory);
  Enable({"acUnloadExtension"}, C.HasExtension && !DM);
  Enable({"acCloseSQLTab"}, C.SQLTab && !DM);
  Enable({"acCloseOtherSQLTabsFromTab"}, C.PopupTabIsSQL && C.SQLTabCount > 1 && !DM);

  // In the filter row the current cell is a condition and not a record, so the record commands are
  // hidden there and not just disabled.
  for (const char *Name : {"acRecordEditor", "acTextEditor", "acImageEditor", "acHexEditor", "acSetCellsToValue",
                           "acSetCellsToNull", "acDeleteSelectedRows", "acGenerateRandomData", "acPasteRecords",
                           "acCopyRecords", "acCloneRecord"})
    SetActionVisible(Name, !C.FilterRow);
  SetActionVisible("acFileSetEncryptionKey", FSupportsEncryption && !DM);
  SetActionVisible("acFileSetDefaultEncryptionKey", FSupportsEncryption && !DM);
}

void TTesseraMainViewModel::ApplyShortcuts(bool Suppress) {
  // A shortcut of 0 removes the key. Several actions share each key on purpose; their enabled
  // state, set in ApplyRules, selects among them.
  const auto Assign = [this, Suppress](std::initializer_list<const char *> Names, TShortCut Key) {
    for (const char *Name : Names)
      SetActionShortcut(Name, Suppress ? TShortCut(0) : Key);
  };
  Assign({"acDeleteSelectedRows", "acDeleteItem", "acDeleteText"}, KeyDelete);
  Assign({"acCopyRecords", "acCopyText", "acCopyItem"}, KeyCtrlC);
  Assign({"acPasteRecords", "acPasteText", "acPasteItem"}, KeyCtrlV);
  Assign({"acCutText"}, KeyCtrlX);
}

void TTesseraMainViewModel::UpdateActionCaptions(const TConditions &C) {
  ORLO_ASSERT(FActions && FActions->Count() > 0);
  const QString Name = ObjectName(FCurrentObject);
  const bool CurTable = C.CurTable;
  const auto Named = [&Name](const QString &Caption) { return Caption + QLatin1Char(' ') + Name; };

  const QString Rename = Res(QStringLiteral("Rename Table"));
  SetActionCaption("acRenameTable", CurTable ? Named(Rename) : Rename);

  // With one table selected that is also current and called "orders", the captions read "Reindex
  // Table orders" and "Empty Table orders". Three selected tables give the plural without a name,
  // and none gives the plain text.
  const int Tables = C.T;
  const QString Reindex = Res(QStringLiteral("Reindex Table"));
  const QString Empty = Res(QStringLiteral("Empty Table"));
  if (Tables > 1) {
    SetActionCaption("acReindexTable", Res(QStringLiteral("Reindex Selected Tables")));
    SetActionCaption("acEmptyTable", Res(QStringLiteral("Empty Selected Tables")));
  } else {
    SetActionCaption("acReindexTable", Tables == 1 && CurTable ? Named(Reindex) : Reindex);
    SetActionCaption("acEmptyTable", Tables == 1 && CurTable ? Named(Empty) : Empty);
  }

  // Here virtual tables and views count too: one table and one virtual table make 2 and give
  // "Delete Selected Objects". A name is added for exactly one selected object, and it is the
  // current object's name.
  const int Objects = C.T + C.V + C.W;
  QString Delete = Res(QStringLiteral("Delete"));
  if (Objects > 1)
    Delete = Res(QStringLiteral("Delete Selected Objects"));
  else if (Objects == 1 && CurTable)
    Delete = Named(Res(QStringLiteral("Delete Table")));
  else if (Objects == 1 && IsView(FCurrentObject))
    Delete = Named(Res(QStringLiteral("Delete View")));
  SetActionCaption("acDeleteItem", Delete);
  SetActionCaption("acDeleteItem_Menu", Delete);

  if (TOrloAction *Key = Action("acFileSetEncryptionKey"))
    Key->SetCaption(Key->Enabled() && C.Db ? Res(QStringLiteral("Set/Modify Encryption Key"))
                                           : Res(QStringLiteral("Enter Encryption Key")));
  const auto *BaseSettings = dynamic_cast<const ITesseraBaseSettings *>(FSettingsService.get());
  const bool DefaultKey = BaseSettings && !BaseSettings->DefaultEncryptionKey().isEmpty();
  SetActionCaption("acFileSetDefaultEncryptionKey", DefaultKey ? Res(QStringLiteral("Modify Default Encryption Key"))
                                                               : Res(QStringLiteral("Set Default Encryption Key")));
}

void TTesseraMainViewModel::UpdateSaveShortcuts() {
  SetActionShortcut("acSaveSQLScript", InheritsClass(FSelectedViewModel, "TTesseraSQLViewModel") ? KeyCtrlS : 0);
  SetActionShortcut("acSaveScript", InheritsClass(FSelectedViewModel, "TTesseraScriptingViewModel") ? KeyCtrlS : 0);
}

void TTesseraMainViewModel::RequestDescriptions() {
  // start() on a running timer begins its 100 ms again, so a burst of changes leads to one update
  // after the last of them.
  if (FDescriptionTimer)
    FDescriptionTimer->start();
}

void TTesseraMainViewModel::UpdateDescriptions() {
  // Tables, views and virtual tables are described; any other current object, such as a column,
  // leaves the text empty.
  QString Item;
  if (FCurrentObject) {
    const QString Name = ObjectName(FCurrentObject);
    if (IsTable(FCurrentObject))
      Item = Res(QStringLiteral("Table")) + QStringLiteral(": ") + Name;
    else if (IsView(FCurrentObject))
      Item = Res(QStringLiteral("View")) + QStringLiteral(": ") + Name;
    else if (IsVirtualTable(FCurrentObject))
      Item = Res(QStringLiteral("Virtual Table")) + QStringLiteral(": ") + Name;
  }
  SetItemDescription(Item);

  TDLSQLiteDatabase *Database = FCurrentMetadata ? FCurrentMetadata->Database() : nullptr;
  if (!FCurrentMetadata || !Database) {
    SetDatabaseDescription(Res(QStringLiteral("No database")));
    SetFileDescription(QString());
    return;
  }
  QString Text = Res(QStringLiteral("Database")) + QStringLiteral(": ") + FCurrentMetadata->AliasName();
  // Asked of connected databases alone, as the answer comes from the connection.
  if (Database->GetConnected() && Database->DatabaseReadOnly(QStringLiteral("main")))
    Text += Res(QStringLiteral(" (read-only)"));
  SetDatabaseDescription(Text);
  const QString FileName = Database->FileName();
  SetFileDescription(Res(QStringLiteral("File")) + QStringLiteral(": ") +
                     (IsMemoryName(FileName) ? Res(QStringLiteral("<none>")) : FileName));
}

void TTesseraMainViewModel::UpdateRecordNumberStatus() {
  auto *DataSet = qobject_cast<TDLSQLDataSet *>(FCurrentDataSet);
  // The counter is the current grid's: without one it says nothing rather than what another grid showed.
  if (!DataSet) {
    SetRecordNumberStatus(QString());
    return;
  }
  // Counting may run SQL on the dataset's connection: not while the user's SQL runs there.
  if (DataSet->Database() && DataSet->Database()->Busy()) {
    // Looks again after 100 ms and repeats until the connection is free, so the text catches up by
    // itself once the statement ends.
    FAsync->DoAfter(this, &TTesseraMainViewModel::UpdateRecordNumberStatus, BusyRetryMs, toIfNotQueued);
    return;
  }
  // Settings without the results switch show results as a grid.
  const QVariant ShowResults = FSettings->property("ShowResults");
  const bool AsGrid = !ShowResults.isValid() || ShowResults.toInt() == 0;
  if (!DataSet->Active() || !AsGrid) {
    SetRecordNumberStatus(QString());
    return;
  }
  // A count that is not exact is only room to scroll: then the rows seen are what is known.
  const QLocale Locale;
  // In an English locale, row 5 of an exact 1200 reads "Record 5 of 1,200". While the total is not
  // known and row 200 is the last one seen, it reads "Record 5 of more than 200".
  if (DataSet->ValidRecordCount())
    SetRecordNumberStatus(Res(QStringLiteral("Record %1 of %2"))
                              .arg(Locale.toString(DataSet->RecNo()), Locale.toString(DataSet->RecordCount())));
  else
    SetRecordNumberStatus(Res(QStringLiteral("Record %1 of more than %2"))
                              .arg(Locale.toString(DataSet->RecNo()), Locale.toString(DataSet->LastRecNo())));
}

void TTesseraMainViewModel::ResetQueryStatus() { SetQueryStatus(Res(QStringLiteral("Ready"))); }

void TTesseraMainViewModel::TreePopupMenuPopup(QObject *) {
  // Set before the pass: opening the menu can take the focus away from the tree, and the flag
  // keeps the delete command on regardless.
  FTreePopupMenuVisible = true;
  EnableActions();
}

void TTesseraMainViewModel::TreePopupMenuCloseUp(QObject *) { FTreePopupMenuVisible = false; }

void TTesseraMainViewModel::ShowInformation(const QString &Message) const {
  try {
    MessageDlg(Message, mtInformation, {mbOK}, 0);
  } catch (const std::exception &E) {
    TLogging::Log(QStringLiteral("Message not shown: ") + Message + QStringLiteral(" (") + QString::fromUtf8(E.what()) +
                  QLatin1Char(')'));
  }
}

// Sorts the file by its extension first. The database test comes last because it may have to open
// the file. A file of no known kind is ignored without a message, and errors are shown here and do
// not reach the window's drop handler.
void TTesseraMainViewModel::DropFile(QObject *, const QString &FileName) {
  try {
    if (IsSQLFile(FileName)) {
      OpenSQLFile(FileName);
    } else if (IsPasFile(FileName) || IsLuaFile(FileName)) {
      if (!TabAvailable(&TTesseraScriptingViewModel::staticMetaObject)) {
        ShowInformation(Res(QStringLiteral("Scripts cannot be opened: scripting is not available in this version.")));
        return;
      }
      OpenScriptFile(FileName);
    } else if (IsCSVFile(FileName) || IsTSVFile(FileName)) {
      ShowInformation(Res(QStringLiteral("Importing text files is not available in this version.")));
    } else if (IsDatabaseFile(FileName)) {
      // Opened as the open command does, or selected when it is open already.
      OpenDatabase(FileName, QString(), false);
    }
  } catch (...) {
    ShowError(ExceptionText(std::current_exception()));
  }
}

void TTesseraMainViewModel::CopyObjects(QObject *, const QList<QObject *> &, QObject *, QObject *) {
  ShowInformation(Res(QStringLiteral("Copying objects between databases is not available in this version.")));
}


// --- tabs, SQL files, scripts, transactions and completion names -------------------------------------------

namespace {

// Writes a published property of a tab view model by name; false when it has none.
bool WriteProperty(QObject *Obj, const char *Name, const QVariant &Value) {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Obj->metaObject(), QString::fromLatin1(Name));
  return Prop && Prop->write(Obj, Value);
}

// Whether Obj publishes an invocable method of that name (tabs built later may not have every member yet).
bool HasMethod(const QObject *Obj, const char *Name) {
  return Obj && FindPublishedMethod(Obj->metaObject(), QString::fromLatin1(Name)).has_value();
}

// The SQL editor that Control is or belongs to (the focus may rest on an editor's viewport), or null. An SQL
// editor is the program's syntax memo with an SQL highlighter; the script editors use other highlighters.
QObject *SQLEditorOf(QObject *Control) {
  // Looks at the control, then at its parent. The first syntax memo found decides: if its
  // highlighter is not the SQL one, the answer is null and the search does not go on.
  for (QObject *Candidate : {Control, Control ? Control->parent() : nullptr})
    if (InheritsClass(Candidate, "TOrloSynMemo"))
      return InheritsClass(ReadProperty(Candidate, "Highlighter").value<QObject *>(), "TOrloSynSQLSyn") ? Candidate
                                                                                                       : nullptr;
  return nullptr;
}

} // namespace

TViewModel *TTesseraMainViewModel::FindViewModel(const QMetaObject *Class) const {
  if (!Class || !FViewModels)
    return nullptr;
  // Accepts derived classes and answers the first match in list order. GetViewModel below compares
  // the class exactly instead.
  for (TViewModel *ViewModel : *FViewModels)
    if (ViewModel->metaObject()->inherits(Class))
      return ViewModel;
  return nullptr;
}

TViewModel *TTesseraMainViewModel::CreateViewModel(const QMetaObject *Class) {
  std::unique_ptr<QObject> Created = CreateClassInstance(Class);
  auto *ViewModel = qobject_cast<TViewModel *>(Created.get());
  if (!ViewModel)
    throw EInvalidCast();
  Created.release();
  FViewModels->Add(std::unique_ptr<TViewModel>(ViewModel));
  return ViewModel;
}

TViewModel *TTesseraMainViewModel::AddViewModel(const QMetaObject *Class) {
  TViewModel *ViewModel = CreateViewModel(Class);
  FViewModels->SetSelected(ViewModel);
  return ViewModel;
}

// Brings an existing tab of the class to the front, and makes one when there is none. The tab
// commands therefore do not pile up tabs, unlike NewSQLTab, which adds one each time.
TViewModel *TTesseraMainViewModel::ShowViewModel(const QMetaObject *Class) {
  TViewModel *ViewModel = FindViewModel(Class);
  if (!ViewModel)
    return AddViewModel(Class);
  FViewModels->SetSelected(ViewModel);
  return ViewModel;
}

// Finds or makes the tab without selecting it, so that background work such as ReloadDesign does
// not change what the user sees. A null class, which stands for one not registered, gives null.
TViewModel *TTesseraMainViewModel::GetViewModel(const QMetaObject *Class) {
  if (!Class)
    return nullptr;
  for (TViewModel *ViewModel : *FViewModels)
    if (ViewModel->metaObject() == Class)
      return ViewModel;
  return CreateViewModel(Class);
}

const QMetaObject *TTesseraMainViewModel::TabClass(const char *ClassName) {
  return GetClass(QString::fromLatin1(ClassName));
}

TTesseraSQLViewModel *TTesseraMainViewModel::NewSQLTab() {
  return qobject_cast<TTesseraSQLViewModel *>(AddViewModel(&TTesseraSQLViewModel::staticMetaObject));
}

TTesseraSQLViewModel *TTesseraMainViewModel::GetEmptySQLTab() {
  // Searched from the end, so of several empty SQL tabs the last one is used. Blanks and line
  // breaks count as empty. The tab found or made is also selected, which callers such as BuildSQL
  // rely on.
  for (int Index = FViewModels->Count() - 1; Index >= 0; --Index) {
    auto *Tab = qobject_cast<TTesseraSQLViewModel *>(FViewModels->Items(Index));
    if (Tab && Tab->SQL().trimmed().isEmpty()) {
      FViewModels->SetSelected(Tab);
      return Tab;
    }
  }
  return NewSQLTab();
}

void TTesseraMainViewModel::OpenSQLFile(const QString &FileName) {
  TTesseraSQLViewModel *Showing = nullptr;
  if (!FileName.trimmed().isEmpty()) {
    // Compared in canonical form, so a relative path or a link to a file already open finds its
    // tab. A tab without a file cannot match.
    const QString Wanted = CanonicalFilePath(FileName);
    for (TViewModel *ViewModel : *FViewModels) {
      auto *Tab = qobject_cast<TTesseraSQLViewModel *>(ViewModel);
      if (Tab && !Tab->FileName().isEmpty() && CanonicalFilePath(Tab->FileName()) == Wanted)
        Showing = Tab;
    }
  }
  if (Showing) {
    FViewModels->SetSelected(Showing);
    // Reading the file again over edits not yet saved would throw the user's work away.
    if (!Showing->Saved())
      return;
    Showing->Open(FileName);
    return;
  }
  // An empty name comes this way as well and is handed to the tab's own Open.
  GetEmptySQLTab()->Open(FileName);
}

TTesseraScriptingViewModel *TTesseraMainViewModel::ScriptingTab() const {
  return qobject_cast<TTesseraScriptingViewModel *>(FindViewModel(&TTesseraScriptingViewModel::staticMetaObject));
}

void TTesseraMainViewModel::OpenScriptFile(const QString &FileName) {
  TTesseraScriptingViewModel *Tab = ScriptingTab();
  if (!Tab)
    return;
  FViewModels->SetSelected(Tab);
  Tab->Open(FileName);
}

void TTesseraMainViewModel::OpenRecentSQLScript(QObject *, const QString &FileName) { OpenSQLFile(FileName); }

void TTesseraMainViewModel::OpenRecentScript(QObject *, const QString &FileName) { OpenScriptFile(FileName); }

TTesseraSQLViewModel *TTesseraMainViewModel::SelectedSQLTab() const {
  return FViewModels ? qobject_cast<TTesseraSQLViewModel *>(FViewModels->Selected()) : nullptr;
}

TTesseraSQLViewModel *TTesseraMainViewModel::PopupSQLTab() const {
  if (!FLastPopupTab || !FViewModels)
    return nullptr;
  // Answers null when the clicked tab exists but is not an SQL tab, and also when no tab has that
  // container any more.
  for (TViewModel *ViewModel : *FViewModels)
    if (ViewModel->FViewContainer == FLastPopupTab)
      return qobject_cast<TTesseraSQLViewModel *>(ViewModel);
  return nullptr;
}

TDLSQLiteDatabase *TTesseraMainViewModel::CurrentDatabase() const {
  return FCurrentMetadata ? FCurrentMetadata->Database() : nullptr;
}

void TTesseraMainViewModel::AfterExecuteSQL(QObject *, const QString &SQL) {
  const std::shared_ptr<ISQLiteParser> Parser = TSQLiteParser::GetParser(SQL);
  // A rollback or an ALTER can change the table shown in the Design tab, so the tab is read again.
  // This is deferred until the statement's own event handling is over.
  if (FAsync && (Parser->IsRollbackSQL() || Parser->IsAlterSQL()))
    FAsync->DoLater(this, &TTesseraMainViewModel::ReloadDesign, toIfNotQueued);
  EnableActionsAsync();
}

void TTesseraMainViewModel::ReloadDesign() {
  TViewModel *Design = GetViewModel(TabClass("TTesseraDesignViewModel"));
  // Unapplied changes in the designer are kept; it is then not read again.
  if (!Design || ReadProperty(Design, "Modified").toBool())
    return;
  QObject *Source = ReadProperty(Design, "SourceObject").value<QObject *>();
  // The object is taken out and put back, because assigning the value the tab already has would be
  // no change and would not make it read the table again.
  WriteProperty(Design, "SourceObject", QVariant::fromValue<QObject *>(nullptr));
  WriteProperty(Design, "SourceObject", QVariant::fromValue(Source));
}

void TTesseraMainViewModel::ViewDestroy(QObject *) {}

void TTesseraMainViewModel::Execute() {
  if (FOnExecute)
    FOnExecute(this);
}

// --- files across runs ---

void TTesseraMainViewModel::StoreSQLFiles() {
  auto *Files = Setting("SQLFiles").value<TStringList *>();
  if (!Files)
    return;
  // Keeps the list order, so the next start reopens the files in the same sequence. Tabs without a
  // file, or whose file has gone, are left out.
  QStringList Names;
  for (TViewModel *ViewModel : *FViewModels)
    if (auto *Tab = qobject_cast<TTesseraSQLViewModel *>(ViewModel))
      if (!Tab->FileName().isEmpty() && QFileInfo(Tab->FileName()).isFile())
        Names << Tab->FileName();
  Files->SetLines(Names);
}

void TTesseraMainViewModel::OpenSQLFiles() {
  const auto *Files = Setting("SQLFiles").value<TStringList *>();
  if (!Files)
    return;
  // The names are copied first, so that the loop does not depend on the settings list while files
  // are opening. Each file has its own try block, so an unreadable one is reported and the rest
  // still open.
  const QStringList Names = Files->Lines();
  for (const QString &Name : Names) {
    if (Name.isEmpty() || !QFileInfo(Name).isFile())
      continue;
    try {
      GetEmptySQLTab()->Open(Name);
    } catch (...) {
      ShowError(ExceptionText(std::current_exception()));
    }
  }
}

void TTesseraMainViewModel::RestoreScript() {
  TTesseraScriptingViewModel *Tab = ScriptingTab();
  if (!Tab)
    return;
  Tab->SetScriptLanguage(Setting("ScriptLanguage").toString());
  const QString ScriptFile = Setting("ScriptFile").toString();
  // A script file that no longer exists is passed over silently; the tab then starts with the
  // stored language alone.
  if (!ScriptFile.isEmpty() && QFileInfo(ScriptFile).isFile())
    Tab->Open(ScriptFile);
}

void TTesseraMainViewModel::StoreScript() {
  TTesseraScriptingViewModel *Tab = ScriptingTab();
  if (!Tab)
    return;
  SetSetting("ScriptLanguage", Tab->ScriptLanguage());
  // An empty name is stored too. Otherwise a new, unsaved script would bring back the previous
  // file at the next start.
  SetSetting("ScriptFile", Tab->FileName());
}

// --- tab commands ---

void TTesseraMainViewModel::acViewDatabaseTabExecute(QObject *) {
  ShowViewModel(&TTesseraDbPropertiesViewModel::staticMetaObject);
}
void TTesseraMainViewModel::acViewExtensionsTabExecute(QObject *) {
  ShowViewModel(&TTesseraExtensionsViewModel::staticMetaObject);
}
void TTesseraMainViewModel::acViewSchemaTabExecute(QObject *) {
  ShowViewModel(&TTesseraSchemaViewModel::staticMetaObject);
}
void TTesseraMainViewModel::acViewDataTabExecute(QObject *) { ShowViewModel(&TTesseraDataViewModel::staticMetaObject); }
void TTesseraMainViewModel::acViewDDLTabExecute(QObject *) { ShowViewModel(&TTesseraDDLViewModel::staticMetaObject); }
void TTesseraMainViewModel::acViewDesignTabExecute(QObject *) { ShowViewModel(TabClass("TTesseraDesignViewModel")); }
void TTesseraMainViewModel::acViewSQLBuilderTabExecute(QObject *) {
  ShowViewModel(&TTesseraQueryBuilderViewModel::staticMetaObject);
}
void TTesseraMainViewModel::acViewSQLTabExecute(QObject *) { ShowViewModel(&TTesseraSQLViewModel::staticMetaObject); }
void TTesseraMainViewModel::acViewScriptingTabExecute(QObject *) {
  ShowViewModel(&TTesseraScriptingViewModel::staticMetaObject);
}

void TTesseraMainViewModel::acViewTreePanelExecute(QObject *) {
  if (FOnViewTreePanel)
    FOnViewTreePanel(this);
}

void TTesseraMainViewModel::acFileExitExecute(QObject *) {
  if (FOnClose)
    FOnClose(this);
}

void TTesseraMainViewModel::acNewSQLTabExecute(QObject *) { NewSQLTab(); }

void TTesseraMainViewModel::acCloseSQLTabExecute(QObject *) {
  // Deferred, as in the two commands below, so that the tab is not removed while the handler of
  // the key or menu click that asked for it is still running.
  FAsync->DoLater(this, &TTesseraMainViewModel::CloseSelectedSQLTab, toIfNotQueued);
}

void TTesseraMainViewModel::acCloseSQLTabFromTabExecute(QObject *) {
  FAsync->DoLater(this, &TTesseraMainViewModel::ClosePopupSQLTab, toIfNotQueued);
}

void TTesseraMainViewModel::acCloseOtherSQLTabsFromTabExecute(QObject *) {
  FAsync->DoLater(this, &TTesseraMainViewModel::CloseOtherSQLTabs, toIfNotQueued);
}

// True when the tab was removed. The tab is asked first and may refuse, for instance because the
// user cancelled, and an error while asking counts as a refusal. Tab must not be used after a true
// answer.
bool TTesseraMainViewModel::CloseSQLTab(TTesseraSQLViewModel *Tab) {
  bool Agreed = false;
  try {
    Agreed = Tab->CanClose();
  } catch (...) {
    // A save that fails keeps the tab open with its text; the user hears why.
    ShowError(ExceptionText(std::current_exception()));
  }
  if (!Agreed)
    return false;
  // Let go before the removal, so that FSelectedViewModel does not point to a freed tab while the
  // list picks another selection.
  if (FSelectedViewModel == Tab)
    SetSelectedViewModel(nullptr);
  FViewModels->Remove(Tab);
  return true;
}

void TTesseraMainViewModel::CloseSelectedSQLTab() {
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    CloseSQLTab(Tab);
}

void TTesseraMainViewModel::ClosePopupSQLTab() {
  if (TTesseraSQLViewModel *Tab = PopupSQLTab())
    CloseSQLTab(Tab);
}

void TTesseraMainViewModel::CloseOtherSQLTabs() {
  TTesseraSQLViewModel *Kept = PopupSQLTab();
  if (!Kept)
    return;
  // Backwards, so that removing one tab leaves the positions still to be visited unchanged. A tab
  // that refuses stays open, and the loop goes on to the others.
  for (int Index = FViewModels->Count() - 1; Index >= 0; --Index) {
    auto *Tab = qobject_cast<TTesseraSQLViewModel *>(FViewModels->Items(Index));
    if (Tab && Tab != Kept)
      CloseSQLTab(Tab);
  }
  EnableActions();
}

void TTesseraMainViewModel::acOpenSQLScriptExecute(QObject *) {
  QString FileName;
  if (TTesseraSQLViewModel::SelectSQLFileName(FileName, false))
    OpenSQLFile(FileName);
}

void TTesseraMainViewModel::acSaveSQLScriptExecute(QObject *) {
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    Tab->Save();
}

void TTesseraMainViewModel::acSaveSQLScriptAsExecute(QObject *) {
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    Tab->SaveAs(QString());
}

void TTesseraMainViewModel::acExecuteSQLExecute(QObject *) {
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    Tab->ExecuteSQL();
}

void TTesseraMainViewModel::acExecuteCurrentSQLLineExecute(QObject *) {
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    Tab->ExecuteSQLCurrentLine();
}

void TTesseraMainViewModel::acExecuteCurrentSQLStatementExecute(QObject *) {
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    Tab->ExecuteSQLCurrentStatement();
}

void TTesseraMainViewModel::acFormatSQLExecute(QObject *) {
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    Tab->FormatSQL();
}

void TTesseraMainViewModel::acViewSQLResultsExecute(QObject *) {
  ShowViewModel(&TTesseraSQLViewModel::staticMetaObject);
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    Tab->ShowSQLResults();
}

// --- SQL builder ---

bool TTesseraMainViewModel::BuildSQL() {
  const auto *Builder = qobject_cast<const TTesseraQueryBuilderViewModel *>(FViewModels->Selected());
  if (!Builder)
    return false;
  // Taken before the next line, which selects another tab. After a true result the selected tab is
  // the SQL tab that holds this text, and acBuildAndExecuteSQLExecute runs it there.
  const QString Built = Builder->SQL();
  GetEmptySQLTab()->SetSQL(Built);
  return true;
}

void TTesseraMainViewModel::acBuildSQLExecute(QObject *) { BuildSQL(); }

void TTesseraMainViewModel::acBuildAndExecuteSQLExecute(QObject *) {
  // Only the statement just built runs: without the builder selected nothing was built, and the selected SQL
  // tab's own text is not this command's to run.
  if (!BuildSQL())
    return;
  if (TTesseraSQLViewModel *Tab = SelectedSQLTab())
    Tab->ExecuteSQL();
}

void TTesseraMainViewModel::acLoadIntoSQLBuilderExecute(QObject *) {
  TTesseraSQLViewModel *Tab = SelectedSQLTab();
  if (!Tab)
    return;
  const QString Statement = Tab->GetCurrentSQLStatement();
  if (Statement.trimmed().isEmpty())
    return;
  // The builder takes SELECT statements alone. Anything else raises a message before the builder
  // is touched, so its present content stays.
  if (TSQLiteParser::GetParser(Statement)->GetSQLCommand() != scSelect)
    throw Exception(Res(QStringLiteral("Not a valid SELECT SQL")));
  if (TDLSQLiteDatabase *Database = CurrentDatabase())
    Database->CheckValidSQL(Tab->SelectedSQL());
  TViewModel *Builder = FindViewModel(&TTesseraQueryBuilderViewModel::staticMetaObject);
  if (!Builder)
    return;
  // The window loads the statement through this event, and the builder is brought to the front
  // afterwards. If the handler throws, the user stays on the SQL tab.
  if (FOnLoadIntoSQLBuilder)
    FOnLoadIntoSQLBuilder(this, Statement);
  FViewModels->SetSelected(Builder);
}

void TTesseraMainViewModel::acSaveLayoutExecute(QObject *) {
  if (auto *Builder = qobject_cast<TTesseraQueryBuilderViewModel *>(
          ShowViewModel(&TTesseraQueryBuilderViewModel::staticMetaObject)))
    Builder->Save(QString());
}

void TTesseraMainViewModel::acLoadLayoutExecute(QObject *) {
  if (auto *Builder = qobject_cast<TTesseraQueryBuilderViewModel *>(
          ShowViewModel(&TTesseraQueryBuilderViewModel::staticMetaObject)))
    Builder->Load(QString());
}

// --- scripting ---

void TTesseraMainViewModel::acNewScriptExecute(QObject *) {
  if (TTesseraScriptingViewModel *Tab = ScriptingTab())
    Tab->New();
}

void TTesseraMainViewModel::acOpenScriptExecute(QObject *) { OpenScriptFile(QString()); }

void TTesseraMainViewModel::acSaveScriptExecute(QObject *) {
  if (TTesseraScriptingViewModel *Tab = ScriptingTab())
    Tab->Save();
}

void TTesseraMainViewModel::acSaveScriptAsExecute(QObject *) {
  if (TTesseraScriptingViewModel *Tab = ScriptingTab())
    Tab->SaveAs(QString());
}

void TTesseraMainViewModel::acExecuteScriptExecute(QObject *) {
  TViewModel *Tab = ScriptingTab();
  // The method is looked up by name before the call, and a missing tab fails the same test, so the
  // command does nothing in either case.
  if (HasMethod(Tab, "Execute"))
    QMetaObject::invokeMethod(Tab, "Execute");
}

// --- editing ---

void TTesseraMainViewModel::acCommentTextExecute(QObject *) {
  if (QObject *Editor = SQLEditorOf(FActiveControl))
    QMetaObject::invokeMethod(Editor, "ToggleLinePrefix", Q_ARG(QString, QStringLiteral("--")));
}

// --- transactions and savepoints ---

void TTesseraMainViewModel::acBeginTransactionExecute(QObject *) {
  TDLSQLiteDatabase *Database = CurrentDatabase();
  // Tested again although the rules disable the command: command state is updated by a deferred
  // pass, so it can lag behind the connection. Commit and rollback below test for the same reason.
  if (!Database || Database->InTransaction())
    return;
  Database->BeginTransaction();
  EnableActionsAsync();
}

void TTesseraMainViewModel::acCommitExecute(QObject *) {
  TDLSQLiteDatabase *Database = CurrentDatabase();
  if (!Database || !Database->InTransaction())
    return;
  Database->Commit();
  EnableActionsAsync();
}

void TTesseraMainViewModel::acRollbackExecute(QObject *) {
  TDLSQLiteDatabase *Database = CurrentDatabase();
  if (!Database || !Database->InTransaction())
    return;
  Database->Rollback();
  EnableActionsAsync();
}

void TTesseraMainViewModel::acSavepointExecute(QObject *) {
  TDLSQLiteDatabase *Database = CurrentDatabase();
  if (!Database || !Database->GetConnected())
    return;
  QString Name;
  if (!TesseraDatabaseDialogs()->InputGenericText(Res(QStringLiteral("Savepoint")), Res(QStringLiteral("Savepoint name")),
                                                  nullptr, Name))
    return;
  // The name is typed freely and goes into the statement as one quoted identifier, so blanks or
  // SQL words in it stay part of the name.
  Database->Execute(QStringLiteral("SAVEPOINT ") + QuoteIdentifier(Name));
  EnableActionsAsync();
}

// Serves release and rollback, which differ in the verb. Verb must end with a blank, since the
// quoted name follows it directly.
void TTesseraMainViewModel::SavepointCommand(const QString &Caption, const QString &Verb) {
  TDLSQLiteDatabase *Database = CurrentDatabase();
  if (!Database || !Database->GetConnected())
    return;
  QStringList Names;
  for (int Index = 0; Index < Database->SavepointCount(); ++Index)
    Names << Database->Savepoints(Index);
  // A single savepoint is preselected, so the user can just confirm. With several the choice is
  // left open, and confirming without one ends in the "not found" error below.
  QString Name = Names.size() == 1 ? Names.first() : QString();
  if (!TesseraDatabaseDialogs()->InputGenericText(Caption, Res(QStringLiteral("Savepoint name")), &Names, Name))
    return;
  // Only a savepoint the connection holds is named in SQL, and only as one quoted name: the text is never
  // appended to the statement as it was typed.
  if (!Names.contains(Name))
    throw Exception(Res(QStringLiteral("Savepoint not found: ")) + Name);
  Database->Execute(Verb + QuoteRawName(Name));
  EnableActionsAsync();
}

void TTesseraMainViewModel::acReleaseSavepointExecute(QObject *) {
  SavepointCommand(Res(QStringLiteral("Savepoint")), QStringLiteral("RELEASE "));
}

void TTesseraMainViewModel::acRollbackToSavepointExecute(QObject *) {
  SavepointCommand(Res(QStringLiteral("Savepoint")), QStringLiteral("ROLLBACK TO "));
}

// --- completion names ---

namespace {

// A completion list of names: Fill lists them from a connected database and they replace Values; without a
// connected database or a list, nothing changes.
template <typename TFill> void FillCompletionNames(TDLSQLiteDatabase *Database, TStringList *Values, TFill Fill) {
  if (!Database || !Values || !Database->GetConnected())
    return;
  QStringList Names;
  Fill(*Database, Names);
  Values->SetLines(Names);
}

} // namespace

void TTesseraMainViewModel::GetDatabases(QObject *, TStringList *Values) {
  TDLSQLiteDatabase *Database = CurrentDatabase();
  if (!Database || !Values)
    return;
  // Emptied before the connection test, so a closed database shows no schema names. The lists
  // filled through FillCompletionNames keep their old content in that case.
  Values->Clear();
  if (!Database->GetConnected())
    return;
  QStringList Names;
  GetSchemaNames(Names);
  Values->SetLines(Names);
}

void TTesseraMainViewModel::GetSavepoints(QObject *, TStringList *Values) {
  TDLSQLiteDatabase *Database = CurrentDatabase();
  if (!Database || !Values)
    return;
  Values->Clear();
  for (int Index = 0; Index < Database->SavepointCount(); ++Index)
    Values->Add(Database->Savepoints(Index));
}

void TTesseraMainViewModel::GetCollations(QObject *, TStringList *Values) {
  FillCompletionNames(CurrentDatabase(), Values, [](TDLSQLiteDatabase &Database, QStringList &Names) {
    Database.GetCollations(QString(), Names);
  });
}

void TTesseraMainViewModel::GetTableNames(QObject *, TStringList *Values) {
  FillCompletionNames(CurrentDatabase(), Values,
                      [](TDLSQLiteDatabase &Database, QStringList &Names) { Database.GetTableNames(Names, false); });
}

void TTesseraMainViewModel::GetViewNames(QObject *, TStringList *Values) {
  FillCompletionNames(CurrentDatabase(), Values,
                      [](TDLSQLiteDatabase &Database, QStringList &Names) { Database.GetViewNames(Names); });
}

void TTesseraMainViewModel::GetFieldNames(QObject *, const QString &TableName, TStringList *Values) {
  FillCompletionNames(CurrentDatabase(), Values, [&TableName](TDLSQLiteDatabase &Database, QStringList &Names) {
    try {
      // The name comes from the editor text while the user types: it is quoted as one name and the statement
      // is only prepared, never stepped, so that neither a crafted name nor a slow view runs anything.
      Database.GetFieldNamesFromTable(TableName, Names);
    } catch (const std::exception &E) {
      // Text that names no table offers no columns; completion never interrupts typing with a message.
      TLogging::Log(QStringLiteral("No column names for completion: ") + QString::fromUtf8(E.what()));
      // Drops names collected before the failure; FillCompletionNames then replaces the list with
      // an empty one, so the columns of an earlier table do not stay on offer.
      Names.clear();
    }
  });
}

void TTesseraMainViewModel::GetIndexNames(QObject *, TStringList *Values) {
  FillCompletionNames(CurrentDatabase(), Values,
                      [](TDLSQLiteDatabase &Database, QStringList &Names) { Database.GetIndexNames(Names, false); });
}

void TTesseraMainViewModel::GetTriggerNames(QObject *, TStringList *Values) {
  FillCompletionNames(CurrentDatabase(), Values,
                      [](TDLSQLiteDatabase &Database, QStringList &Names) { Database.GetTriggerNames(Names); });
}

// Must run before a TTesseraMainViewModel is constructed, because CreateChildViewModels looks the
// tab classes up by these registered names. The Design tab's class is not registered here and has
// to be there by then as well.
void InitializeMainViewModel() {
  RegisterClass<TTesseraMainViewModel>();
  RegisterClass<TTesseraDbPropertiesViewModel>();
  RegisterClass<TTesseraExtensionsViewModel>();
  RegisterClass<TTesseraSchemaViewModel>();
  RegisterClass<TTesseraDataViewModel>();
  RegisterClass<TTesseraDDLViewModel>();
  RegisterClass<TTesseraQueryBuilderViewModel>();
  RegisterClass<TTesseraSQLViewModel>();
  RegisterClass<TTesseraScriptingViewModel>();
}

// Undoes the registrations in reverse and then ends the two shared completion objects. The main
// view model must be gone before this, since its destructor still takes its handlers off the
// completion object.
void FinalizeMainViewModel() {
  UnregisterClass(&TTesseraScriptingViewModel::staticMetaObject);
  UnregisterClass(&TTesseraSQLViewModel::staticMetaObject);
  UnregisterClass(&TTesseraQueryBuilderViewModel::staticMetaObject);
  UnregisterClass(&TTesseraDDLViewModel::staticMetaObject);
  UnregisterClass(&TTesseraDataViewModel::staticMetaObject);
  UnregisterClass(&TTesseraSchemaViewModel::staticMetaObject);
  UnregisterClass(&TTesseraExtensionsViewModel::staticMetaObject);
  UnregisterClass(&TTesseraDbPropertiesViewModel::staticMetaObject);
  UnregisterClass(&TTesseraMainViewModel::staticMetaObject);
  FinalizeCompletionProposal();
  FinalizeAutoComplete();
}
