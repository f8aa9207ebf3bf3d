#include "Tessera.MainViewModel.h"

#include "Tessera.TreeViewAdapter.SQLiteMetadata.h"

#include "Orlo.DataSearch.h"
#include "Orlo.SynSearch.h"
#include "Tessera.ActionCatalogue.h"
#include "Tessera.AutoComplete.h"
#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.CompletionProposal.h"
#include "Tessera.DDLViewModel.h"
#include "Tessera.DataViewModel.h"
#include "Tessera.DbPropertiesViewModel.h"
#include "Tessera.ExtensionsViewModel.h"
#include "Tessera.FileAssociations.h"
#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"
#include "Tessera.QueryBuilderViewModel.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.SchemaViewModel.h"
#include "Tessera.ScriptingViewModel.h"
#include "Tessera.TrustedFiles.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.Dialogs.Intf.h"
#include "Orlo.UI.Menus.h"

#include "Platform.Classes.h"
#include "Platform.DB.h"
#include "Platform.OneInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {

// The tab view models in tab order, created by their registered names: the Design tab's class lives in a
// library above this one.
const char *const ChildViewModelClasses[] = {
    "TTesseraDbPropertiesViewModel", "TTesseraExtensionsViewModel",   "TTesseraSchemaViewModel",
    "TTesseraDataViewModel",         "TTesseraDDLViewModel",          "TTesseraDesignViewModel",
    "TTesseraQueryBuilderViewModel", "TTesseraSQLViewModel",          "TTesseraScriptingViewModel",
};

const QDate DayZero(1899, 12, 30);

TDateTime ToDateTime(const QDateTime &Value) {
  return TDateTime(static_cast<double>(DayZero.daysTo(Value.date())) +
                   static_cast<double>(Value.time().msecsSinceStartOfDay()) / 86400000.0);
}

QDateTime FromDateTime(TDateTime Value) {
  const double Days = std::floor(Value.Value);
  const int Msecs = static_cast<int>(std::llround((Value.Value - Days) * 86400000.0));
  return QDateTime(DayZero.addDays(static_cast<qint64>(Days)), QTime(0, 0)).addMSecs(Msecs);
}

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

TDataSet *EditedDataSet(const QObject *ViewModel) {
  if (!InheritsClass(ViewModel, "TTesseraSQLViewModel") && !InheritsClass(ViewModel, "TTesseraDataViewModel"))
    return nullptr;
  auto *DataSet = qvariant_cast<TDataSet *>(ReadProperty(ViewModel, "DataSet"));
  return DataSet && (DataSet->State() == dsEdit || DataSet->State() == dsInsert) ? DataSet : nullptr;
}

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

TTesseraMainViewModel::TTesseraMainViewModel(QObject *Parent) : TViewModel(Parent) {
  // 1. Deferred calls of this view model.
  FAsync = CreateAsync();
  FSettingsService = GetService(ITesseraBaseSettings::IID);
  FSettings = dynamic_cast<QObject *>(FSettingsService.get());
  if (!FSettings)
    throw EIntfCastError(QStringLiteral("Interface not supported"));

  // 2. Single instance: a later start hands its arguments over and ends here.
  if (Setting("SingleInstance").toBool()) {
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

  // 11. Completion and code templates.
  WireCompletionProposal();

  // 12. Search objects.
  FSynSearch = std::make_unique<TSynSearch>();
  FDataSearch = std::make_unique<TDataSearch>();

  // 15. Own copies of the type mappings and file associations follow the settings.
  PropertyBinding().Add(FSettings, QStringLiteral("TypeMappings"), this, QStringLiteral("TypeMappings"));
  PropertyBinding().Add(FSettings, QStringLiteral("FileAssociations"), this, QStringLiteral("FileAssociations"));

  // 16. The last update check.
  SetLastUpdateCheck(ParseLastUpdateCheck(KeyValueSettings()->GetValues(QStringLiteral("LastUpdateCheck"))));

  // 17. Once the event loop runs.
  FAsync->DoLater(this, &TTesseraMainViewModel::BuildSettingsEditorView, toIfNotQueued);
  FAsync->DoLater(this, &TTesseraMainViewModel::CheckForUpdatesIfDue, toIfNotQueued);

  // 18. The Scripting tab's language and file.
  RestoreScript();
}

TTesseraMainViewModel::~TTesseraMainViewModel() {
  FAsync.reset();
  UnwireCompletionProposal();
  try {
    KeyValueSettings()->SetValues(QStringLiteral("LastUpdateCheck"), FormatLastUpdateCheck(LastUpdateCheck()));
  } catch (const std::exception &E) {
    TLogging::Log(QStringLiteral("LastUpdateCheck not stored: ") + QString::fromUtf8(E.what()));
  }
  if (FCurrentDataSet) {
    FCurrentDataSet->AfterOpen = {};
    FCurrentDataSet->AfterClose = {};
    FCurrentDataSet->AfterPost = {};
    FCurrentDataSet->AfterRefresh = {};
  }
  // The tree model may outlive the list (the main window holds the other share): it lets go of the open
  // databases, and its record counter with it, before the list is freed.
  if (auto *TreeModel = qobject_cast<TTreeViewAdapterSQLiteMetadata *>(FTreeViewAdapter.get()))
    TreeModel->SetMetadataList(nullptr);
  FTreeViewAdapter.reset();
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
  FSupportsEncryption = Driver->DriverLoaded() && Driver->sqlite3drv_supports_encryption();
  FSupportsEncryptionV2 = Driver->DriverLoaded() && Driver->sqlite3drv_supports_encryption_v2();
  FSQLiteLibrary = Library;
  SetDriverDescription(Res(QStringLiteral("SQLite library")) + QStringLiteral(": ") +
                       (Driver->DriverLoaded() ? Driver->GetDescription() : Res(QStringLiteral("<none>"))));
}

void TTesseraMainViewModel::CreateDeclarations() {
  FActions = std::make_unique<TOrloActionList>();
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
    Created.release();
    FViewModels->Add(std::unique_ptr<TViewModel>(ViewModel));
  }
}

void TTesseraMainViewModel::WireCompletionProposal() {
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

void TTesseraMainViewModel::RestoreScript() {
  TViewModel *Scripting = FViewModels->Items(FViewModels->Count() - 1);
  Scripting->setProperty("ScriptLanguage", Setting("ScriptLanguage"));
  const QString ScriptFile = Setting("ScriptFile").toString();
  if (!ScriptFile.isEmpty() && QFileInfo(ScriptFile).isFile())
    QMetaObject::invokeMethod(Scripting, "LoadFromFile", Q_ARG(QString, ScriptFile));
}

void TTesseraMainViewModel::InstanceStarted(QObject *, const QStringList &Arguments) {
  // The command line of a later start is handled like the program's own once command-line handling exists.
  TLogging::Log(QStringLiteral("Arguments handed over by a later start: %1").arg(Arguments.size()));
}

void TTesseraMainViewModel::GetDatabases(QObject *, TStringList *) {}
void TTesseraMainViewModel::GetSavepoints(QObject *, TStringList *) {}
void TTesseraMainViewModel::GetCollations(QObject *, TStringList *) {}
void TTesseraMainViewModel::GetTableNames(QObject *, TStringList *) {}
void TTesseraMainViewModel::GetViewNames(QObject *, TStringList *) {}
void TTesseraMainViewModel::GetFieldNames(QObject *, const QString &, TStringList *) {}
void TTesseraMainViewModel::GetIndexNames(QObject *, TStringList *) {}
void TTesseraMainViewModel::GetTriggerNames(QObject *, TStringList *) {}

// --- operations ----------------------------------------------------------------------------------------

void TTesseraMainViewModel::MainViewAfterInitialization(QObject *) {}

void TTesseraMainViewModel::MainViewAfterLoadSettings(QObject *) { SetQueryStatus(Res(QStringLiteral("Ready"))); }

void TTesseraMainViewModel::ViewClose(QObject *) { deleteLater(); }

void TTesseraMainViewModel::ViewCloseQuery(QObject *, bool &CanClose) {
  try {
    if (CanClose)
      CanClose = ConfirmPendingEdits();
    if (CanClose)
      CanClose = ConfirmActiveTransactions();
    if (CanClose)
      CanClose = SaveOpenDocuments();
  } catch (...) {
    // Whatever went wrong (no dialog service, no data folder), the window stays open with the user's work.
    ShowError(ExceptionText(std::current_exception()));
    CanClose = false;
  }
}

void TTesseraMainViewModel::ShowError(const QString &Message) const {
  try {
    MessageDlg(Message, mtError, {mbOK}, 0);
  } catch (const std::exception &E) {
    TLogging::Log(QStringLiteral("Error not shown: ") + Message + QStringLiteral(" (") + QString::fromUtf8(E.what()) +
                  QLatin1Char(')'));
  }
}

bool TTesseraMainViewModel::ConfirmPendingEdits() {
  QList<TDataSet *> Edited;
  for (TViewModel *ViewModel : *FViewModels)
    if (TDataSet *DataSet = EditedDataSet(ViewModel))
      Edited << DataSet;
  if (Edited.isEmpty())
    return true;
  const int Answer = GetService<IOptionDialog>()->GetOption(
      Res(QStringLiteral("Pending changes")), Res(QStringLiteral("Apply pending changes?")),
      {Res(QStringLiteral("Apply")), Res(QStringLiteral("Do not apply")), Res(QStringLiteral("Cancel"))}, 0, 2);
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
  if (AnyModified && !Setting("AutoSaveFiles").toBool()) {
    const int Answer = GetService<IOptionDialog>()->GetOption(
        Res(QStringLiteral("Unsaved files")), Res(QStringLiteral("Save all modified files?")),
        {Res(QStringLiteral("Save")), Res(QStringLiteral("Discard")), Res(QStringLiteral("Cancel"))}, 0, 2);
    if (Answer == 1)
      return true;
    if (Answer != 0)
      return false;
  }
  const QString SettingsFolder = GetUserDataFolder() + QStringLiteral("Settings/");
  int Counter = 0;
  for (TViewModel *Document : Documents) {
    const bool Modified = !ReadProperty(Document, "Saved").toBool();
    const bool Untitled = ReadProperty(Document, "FileName").toString().isEmpty();
    if (!Modified && !Untitled)
      continue;
    bool Saved = false;
    try {
      if (!Untitled) {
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
  if (!IsUpdateCheckDue(ToDateTime(QDateTime::currentDateTime()), LastUpdateCheck(), Days))
    return;
  if (UpdateCheckStarter())
    UpdateCheckStarter()();
}

void TTesseraMainViewModel::BuildSettingsEditorView() {}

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

bool TTesseraMainViewModel::IsUpdateCheckDue(TDateTime Now, TDateTime LastCheck, int Days) {
  if (Days <= 0)
    return false;
  return Now.Value - LastCheck.Value > static_cast<double>(Days);
}

TDateTime TTesseraMainViewModel::ParseLastUpdateCheck(const QString &Text) {
  if (Text.trimmed().isEmpty())
    return TDateTime();
  QDateTime Value = QDateTime::fromString(Text.trimmed(), Qt::ISODate);
  if (!Value.isValid())
    Value = QLocale().toDateTime(Text.trimmed(), QLocale::ShortFormat);
  return Value.isValid() ? ToDateTime(Value) : TDateTime();
}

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

// --- plain setters ---------------------------------------------------------------------------------------

template <typename T> void TTesseraMainViewModel::SetTextField(T &Field, const T &Value, const char *Name) {
  if (AssignField(Field, Value))
    NotifyPropertyChanged(QLatin1String(Name));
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
void TTesseraMainViewModel::SetSelection(QObject *Value) { SetTextField(FSelection, Value, "Selection"); }
void TTesseraMainViewModel::SetCurrentMetadata(TDLSQLiteMetadata *Value) {
  SetTextField(FCurrentMetadata, Value, "CurrentMetadata");
}
void TTesseraMainViewModel::SetCurrentObject(QObject *Value) { SetTextField(FCurrentObject, Value, "CurrentObject"); }
void TTesseraMainViewModel::SetCurrentGrid(QObject *Value) { SetTextField(FCurrentGrid, Value, "CurrentGrid"); }
void TTesseraMainViewModel::SetIsGridEditing(bool Value) { SetTextField(FIsGridEditing, Value, "IsGridEditing"); }
void TTesseraMainViewModel::SetSelectedViewModel(TViewModel *Value) {
  SetTextField(FSelectedViewModel, Value, "SelectedViewModel");
}
void TTesseraMainViewModel::SetCurrentDataSet(TDataSet *Value) {
  SetTextField(FCurrentDataSet, Value, "CurrentDataSet");
}
void TTesseraMainViewModel::SetCurrentField(TField *Value) { SetTextField(FCurrentField, Value, "CurrentField"); }
void TTesseraMainViewModel::SetCurrentExtension(QObject *Value) {
  SetTextField(FCurrentExtension, Value, "CurrentExtension");
}
void TTesseraMainViewModel::SetSQL(const QString &Value) { SetTextField(FSQL, Value, "SQL"); }
void TTesseraMainViewModel::SetSelectedSQL(const QString &Value) { SetTextField(FSelectedSQL, Value, "SelectedSQL"); }
void TTesseraMainViewModel::SetCurrentSQLLine(const QString &Value) {
  SetTextField(FCurrentSQLLine, Value, "CurrentSQLLine");
}
void TTesseraMainViewModel::SetDesignModified(bool Value) { SetTextField(FDesignModified, Value, "DesignModified"); }
void TTesseraMainViewModel::SetActiveControl(QObject *Value) { SetTextField(FActiveControl, Value, "ActiveControl"); }
void TTesseraMainViewModel::SetLastPopupTab(QObject *Value) { SetTextField(FLastPopupTab, Value, "LastPopupTab"); }
void TTesseraMainViewModel::SetScript(const QString &Value) { SetTextField(FScript, Value, "Script"); }
void TTesseraMainViewModel::SetScriptLanguage(const QString &Value) {
  SetTextField(FScriptLanguage, Value, "ScriptLanguage");
}
void TTesseraMainViewModel::SetDblClickOpensRecordEditor(bool Value) {
  SetTextField(FDblClickOpensRecordEditor, Value, "DblClickOpensRecordEditor");
}
void TTesseraMainViewModel::SetSQLiteLibrary(const QString &Value) {
  SetTextField(FSQLiteLibrary, Value, "SQLiteLibrary");
}
void TTesseraMainViewModel::SetSortDatabases(bool Value) { SetTextField(FSortDatabases, Value, "SortDatabases"); }
void TTesseraMainViewModel::SetCellSelect(bool Value) { SetTextField(FCellSelect, Value, "CellSelect"); }
void TTesseraMainViewModel::SetShowImages(bool Value) { SetTextField(FShowImages, Value, "ShowImages"); }
void TTesseraMainViewModel::SetMaxBlobSize(int Value) { SetTextField(FMaxBlobSize, Value, "MaxBlobSize"); }
void TTesseraMainViewModel::SetThumbTracking(bool Value) { SetTextField(FThumbTracking, Value, "ThumbTracking"); }
void TTesseraMainViewModel::SetTabWidth(int Value) { SetTextField(FTabWidth, Value, "TabWidth"); }
void TTesseraMainViewModel::SetCapitalization(TCapitalization Value) {
  SetTextField(FCapitalization, Value, "Capitalization");
}
void TTesseraMainViewModel::SetQuoteChars(TQuoteChars Value) { SetTextField(FQuoteChars, Value, "QuoteChars"); }
void TTesseraMainViewModel::SetTimeType(TTimeType Value) { SetTextField(FTimeType, Value, "TimeType"); }
void TTesseraMainViewModel::SetNumTimeType(TNumTimeType Value) { SetTextField(FNumTimeType, Value, "NumTimeType"); }
void TTesseraMainViewModel::SetGuidType(TGuidType Value) { SetTextField(FGuidType, Value, "GuidType"); }
void TTesseraMainViewModel::SetCanSetEncryptionKey(bool Value) {
  SetTextField(FCanSetEncryptionKey, Value, "CanSetEncryptionKey");
}

void TTesseraMainViewModel::SetTypeMappings(TDLTypeMappingsExt *Value) {
  if (!Value || Value == FTypeMappings.get())
    return;
  FTypeMappings->Assign(*Value);
  NotifyPropertyChanged(QStringLiteral("TypeMappings"));
}

void TTesseraMainViewModel::SetFileAssociations(TFileAssociationList *Value) {
  if (!Value || Value == FFileAssociations.get())
    return;
  FFileAssociations->CopyFrom(*Value);
  NotifyPropertyChanged(QStringLiteral("FileAssociations"));
}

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
