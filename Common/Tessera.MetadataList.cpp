/*
 * Keeps the open databases as a list of models, next to a second list that holds their
 * connections, and maintains one selection for the views. The selection has three levels, item,
 * object and metadata; the setters derive them from one another and announce what changed to
 * observers. Opening a file adds the model, then its connection, opens it and selects the model,
 * while closing takes the model out before the connection. Two refresh hooks remember the selected
 * name and contents and afterwards find the selection again. The current list is also reachable
 * globally, which is how the layout cache service is handed out.
 */
#include "Tessera.MetadataList.h"

#include "Tessera.BaseSettings.Intf.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.Types.h"
#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.SmartReferences.h"

#include "Platform.SysUtils.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A function-local static, so the pointer exists from the first call on, whatever the order in
// which other static objects are initialised.
TMetadataList *&CurrentList() {
  static TMetadataList *List = nullptr;
  return List;
}

bool IsMemoryDatabaseName(const QString &FileName) { return SameTextAscii(FileName, u":memory:"); }

/// The path by which two names of one file compare equal: the canonical path (symbolic links resolved) of an
/// existing file, otherwise the clean absolute path.
QString CanonicalFileName(const QString &FileName) {
  const QFileInfo Info(FileName);
  const QString Canonical = Info.canonicalFilePath();
  return Canonical.isEmpty() ? QDir::cleanPath(Info.absoluteFilePath()) : Canonical;
}

/// The object as JSON text, or nothing when it cannot be written (for example an object that refers back to
/// itself).
std::optional<QString> JsonText(const QObject *Obj) {
  try {
    return TSerializer::ObjectToJSONString(Obj);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

// A missing text counts as different, even from another missing one. An object that cannot be
// written is therefore treated as changed after a refresh.
bool SameJson(const std::optional<QString> &A, const std::optional<QString> &B) { return A && B && *A == *B; }

/// True when List is one of the object lists of a model or of one of its schema groups.
bool IsListOf(const ISQLiteDB &Db, const QObject *List) {
  return List == Db.GetTables() || List == Db.GetUserTables() || List == Db.GetViews() ||
         List == Db.GetVirtualTables() || List == Db.GetSystemTables() || List == Db.GetShadowTables();
}

} // namespace

TMetadataList::TMetadataList()
    : FDatabases(std::make_unique<TOrloObjectList<TDLSQLiteDatabase>>()),
      FNotifier(std::make_unique<TNotifyPropertyChanged>()), FLayouts(std::make_unique<QHash<QString, QString>>()) {
  // The list constructed last is the one Instance() returns.
  CurrentList() = this;
  AddDestroyListener(TNotifyEvent(this, &TMetadataList::ObjectDestroyed));
}

TMetadataList::~TMetadataList() {
  // Unhooked first, so that objects dying during the teardown no longer reach ObjectDestroyed and
  // change the selection of a half-destroyed list.
  RemoveDestroyListener(TNotifyEvent(this, &TMetadataList::ObjectDestroyed));
  // A list constructed later may have taken the place; it must stay registered.
  if (CurrentList() == this)
    CurrentList() = nullptr;
  // From here on GetLayout returns an empty string, SetLayout does nothing and Notify skips its
  // layout clean-up.
  FLayouts.reset();
  // Silences Announce for the rest of the teardown, although FNotifier still exists until the end.
  FDestroying = true;
  // The connections are freed below while the models are still in the list, so the models must let
  // go of their pointers first.
  for (TDLSQLiteMetadata *Model : *this)
    Model->SetDatabase(nullptr);
  // Closing a connection may still run statements; nobody is to hear of them through a list that is going.
  for (TDLSQLiteDatabase *Database : *FDatabases)
    Database->SetAfterExecute(TSQLEvent());
  FDatabases.reset();
  FNotifier.reset();
}

TMetadataList *TMetadataList::Instance() { return CurrentList(); }

// --- Selection ------------------------------------------------------------------------------------------

void TMetadataList::SetCurrentItem(QObject *Value) {
  // Besides saving work, this test means that selecting the same pointer again announces nothing.
  // MetadataAfterRefresh has to pass through null to force an announcement.
  if (Value == FCurrentItem)
    return;
  // Stored before the other two levels are derived, because SetCurrentObject falls back on
  // FCurrentItem and SetCurrentMetadata compares against it.
  FCurrentItem = Value;
  // Its destruction must reach the destroy listener, which then clears the selection.
  TrackObjectLifetime(Value);
  // All three fields are set before the first announcement goes out, so an observer told of one
  // level already reads matching values for the others.
  SetCurrentObject(ObjectOf(Value));
  Announce(QStringLiteral("CurrentItem"));
}

void TMetadataList::SetCurrentObject(QObject *Value) {
  // The metadata is derived again even when the object is unchanged: two items of different models
  // can both have a null object, and the model must still follow the item.
  const bool Changed = Value != FCurrentObject;
  if (Changed)
    FCurrentObject = Value;
  TDLSQLiteMetadata *Model = MetadataOf(FCurrentObject);
  // An item without an object of its own, such as a model selected directly, still gives its model
  // through FCurrentItem.
  SetCurrentMetadata(Model != nullptr ? Model : MetadataOf(FCurrentItem));
  if (Changed)
    Announce(QStringLiteral("CurrentObject"));
}

void TMetadataList::SetCurrentMetadata(TDLSQLiteMetadata *Value) {
  if (Value == FCurrentMetadata)
    return;
  // Must be set before SetCurrentItem is called. That call comes back here by way of
  // SetCurrentObject, and the equality test above then ends the recursion.
  FCurrentMetadata = Value;
  // True when the model was chosen directly, as OpenDatabase does: the old item belongs elsewhere,
  // so the model itself becomes the item. When the call came from SetCurrentItem, the item
  // normally fits already and is left alone.
  if (MetadataOf(FCurrentItem) != Value)
    SetCurrentItem(Value);
  Announce(QStringLiteral("CurrentMetadata"));
}

// Finds the table, view or model an item belongs to. Tables, views and virtual tables stand for
// themselves; other cloneable items climb through Owner(), and whatever remains is looked up as a
// list. A field whose owner is the Fields() list of a table thus gives that table. The result is
// null if nothing matches.
QObject *TMetadataList::ObjectOf(QObject *Item) const {
  if (Item == nullptr)
    return nullptr;
  if (qobject_cast<TSQLiteTableInfo *>(Item) || qobject_cast<TSQLiteViewInfo *>(Item) ||
      qobject_cast<TSQLiteVirtualTableInfo *>(Item))
    return Item;
  if (auto *Cloneable = qobject_cast<TCloneableItem *>(Item))
    return ObjectOf(Cloneable->Owner());
  return OwnerOfList(Item);
}

// Climbs until it meets a model. From a field the steps are its Fields() list, the table, the
// Tables() list holding that table, and then the model. Null at any step ends the climb with null.
TDLSQLiteMetadata *TMetadataList::MetadataOf(QObject *Item) const {
  if (Item == nullptr)
    return nullptr;
  if (auto *Cloneable = qobject_cast<TCloneableItem *>(Item))
    return MetadataOf(Cloneable->Owner());
  if (auto *Model = qobject_cast<TDLSQLiteMetadata *>(Item))
    return Model;
  return MetadataOf(ObjectOf(Item));
}

// Lists are recognised by address alone, by walking through the open models, so a list of a model
// outside this one gives null. Lists of an attached database are answered with the model, not with
// the schema group.
QObject *TMetadataList::OwnerOfList(const QObject *List) const {
  for (TDLSQLiteMetadata *Model : *this) {
    if (IsListOf(*Model, List))
      return Model;
    for (TAttachedDatabase *Group : *Model->AttachedDatabases())
      if (IsListOf(*Group, List))
        return Model;
    for (TBaseTableInfo *Table : *Model->Tables()) {
      if (List == Table->Fields() || List == Table->Indexes() || List == Table->Triggers())
        return Table;
      if (auto *SQLiteTable = qobject_cast<TSQLiteTableInfo *>(Table); SQLiteTable && List == SQLiteTable->ForeignKeys())
        return Table;
    }
    for (TBaseViewInfo *View : *Model->Views()) {
      if (List == View->Fields())
        return View;
      if (auto *SQLiteView = qobject_cast<TSQLiteViewInfo *>(View); SQLiteView && List == SQLiteView->Triggers())
        return View;
    }
  }
  return nullptr;
}

void TMetadataList::ObjectDestroyed(QObject *Sender) {
  // Only the address is compared: the object is already partly destroyed.
  if (Sender != nullptr && Sender == FCurrentItem)
    SetCurrentItem(nullptr);
}

// Both results are empty unless a model is selected and the current object is a named item; a
// selected model without such an object gives two empty strings.
void TMetadataList::GetCurrentItemName(QString &AliasName, QString &ItemName) const {
  AliasName.clear();
  ItemName.clear();
  auto *Item = qobject_cast<TMetadataBaseItem *>(FCurrentObject);
  if (FCurrentMetadata == nullptr || Item == nullptr)
    return;
  AliasName = FCurrentMetadata->AliasName();
  ItemName = Item->Name();
}

// An unknown alias or name leaves the present selection as it is.
void TMetadataList::SelectItem(const QString &AliasName, const QString &ItemName) {
  TDLSQLiteMetadata *Model = FindAlias(AliasName);
  TMetadataBaseItem *Item = nullptr;
  if (Model != nullptr && Model->FindObject(ItemName, Item))
    SetCurrentItem(Item);
}

// --- Opening, closing, finding ------------------------------------------------------------------------

void TMetadataList::OpenDatabase(const QString &FileName, const QString &Alias, bool OpenReadOnly,
                                 const QByteArray &EncryptionKey) {
  // A file that is already open is just selected again; the alias, read-only flag and key passed
  // in are then ignored. In-memory names never match here, so each such call opens a new database.
  TDLSQLiteMetadata *Model = GetMetadata(FileName);
  if (Model == nullptr) {
    TDLSQLiteMetadata *AddedModel = nullptr;
    TDLSQLiteDatabase *AddedDatabase = nullptr;
    try {
      const std::shared_ptr<ITesseraBaseSettings> Settings = TesseraBaseSettings();
      auto Database = std::make_unique<TDLSQLiteDatabaseExt>();
      Database->SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
      Database->SetFileName(FileName);
      Database->SetAliasName(Alias);
      Database->SetEncryptionKeys(QStringLiteral("main"), EncryptionKey);
      Database->SetAutoInstallGenericCollations(Settings->AutoInstallGenericCollations());

      auto NewModel = std::make_unique<TDLSQLiteMetadata>();
      // The handlers are bound by name, so renaming one of these methods means changing its string
      // here too.
      TActionBinding &Events = ActionBinding();
      Events.Add(NewModel.get(), QStringLiteral("AfterRefresh"), this, QStringLiteral("MetadataAfterRefresh"));
      Events.Add(NewModel.get(), QStringLiteral("BeforeRefresh"), this, QStringLiteral("MetadataBeforeRefresh"));
      Events.Add(NewModel.get(), QStringLiteral("OnRenameAlias"), this, QStringLiteral("MetadataRenameAlias"));

      // The connection keeps its own copy of the mappings; the binding copies every later change of the setting.
      if (auto *SettingsObject = dynamic_cast<QObject *>(Settings.get()))
        PropertyBinding().Add(SettingsObject, QStringLiteral("TypeMappings"), Database.get(),
                              QStringLiteral("TypeMappings"));
      if (const TDLTypeMappingsExt *Mappings = Settings->TypeMappings())
        Mappings->AssignTo(*Database->TypeMappings());

      // The model needs its connection before Add, because Notify installs the AfterExecute hook
      // on whatever connection the entering model has. Statements run while opening are then
      // reported as well.
      NewModel->SetDatabase(Database.get());
      // Each list takes its object before it tells anyone, so an observer's failure cannot leak it.
      AddedModel = NewModel.release();
      Add(AddedModel);
      AddedDatabase = Database.release();
      FDatabases->Add(AddedDatabase);

      AddedDatabase->SetOpenReadOnly(OpenReadOnly);
      AddedDatabase->Open();
      AlphaSort();
      Notify(this, qnListModified);
    } catch (const ESQLiteException &E) {
      // After a non-fatal error the model and its connection stay in the list, but the exception
      // still goes to the caller, so the sorting and the selection below are skipped.
      if (E.IsFatal()) {
        // The model leaves first: its removal reads the connection's alias.
        if (AddedModel != nullptr)
          Remove(AddedModel);
        if (AddedDatabase != nullptr)
          FDatabases->Remove(AddedDatabase);
      }
      throw;
    }
    Model = AddedModel;
  }
  SetCurrentMetadata(Model);
}

void TMetadataList::CloseCurrentDatabase() {
  const int Index = IndexOf(FCurrentMetadata);
  if (Index < 0)
    return;
  // Read now, because Delete takes the model out of the list and the connection is needed
  // afterwards.
  TDLSQLiteDatabase *Database = Items(Index)->Database();
  // The model leaves before its connection is freed: its removal reads the connection's alias.
  Delete(Index);
  if (Database != nullptr)
    FDatabases->Remove(Database);
  // Selects the neighbour before the closed one. Closing index 2 of three selects index 1; closing
  // index 0 selects the new first model; closing the last one left selects nothing.
  SetCurrentItem(Count() > 0 ? Items(std::max(Index - 1, 0)) : nullptr);
}

// The selection goes first, so that it points at nothing that is about to be freed, and the models
// go before the connections they refer to.
void TMetadataList::CloseAllDatabases() {
  SetCurrentItem(nullptr);
  Clear();
  FDatabases->Clear();
}

// Compares canonical paths, so a relative name or a symbolic link finds the model of the same
// file. In-memory databases are left out on both sides, as their shared name does not identify one
// of them.
TDLSQLiteMetadata *TMetadataList::GetMetadata(const QString &FileName) const {
  if (IsMemoryDatabaseName(FileName))
    return nullptr;
  const QString Wanted = CanonicalFileName(FileName);
  for (TDLSQLiteMetadata *Model : *this) {
    const TDLSQLiteDatabase *Database = Model->Database();
    if (Database == nullptr || IsMemoryDatabaseName(Database->FileName()))
      continue;
    if (CanonicalFileName(Database->FileName()) == Wanted)
      return Model;
  }
  return nullptr;
}

TDLSQLiteMetadata *TMetadataList::FindAlias(const QString &Alias) const {
  for (TDLSQLiteMetadata *Model : *this)
    if (SameTextAscii(Model->AliasName(), Alias))
      return Model;
  return nullptr;
}

TDLSQLiteMetadata *TMetadataList::FindAliasByFileName(const QString &FileName) const { return GetMetadata(FileName); }

void TMetadataList::AlphaSort() {
  // With sorting switched off, the order and the observers are left alone; callers that changed
  // the list therefore send qnListModified themselves.
  if (!TesseraBaseSettings()->SortDatabases())
    return;
  Sort([](const TDLSQLiteMetadata *A, const TDLSQLiteMetadata *B) {
    return CompareTextAscii(A->AliasName(), B->AliasName());
  });
  Notify(this, qnListModified);
}

// --- Hooks ----------------------------------------------------------------------------------------------

void TMetadataList::Notify(QObject *Item, TOrloCollectionNotification Action) {
  const bool Entering = Action == qnAdded;
  const bool Leaving = Action == qnRemoved || Action == qnExtracted;
  // The condition covers both Entering and Leaving. For other actions, such as qnListModified with
  // the list itself as Item, Model stays null and just the inherited Notify runs.
  auto *Model = Entering || Leaving ? qobject_cast<TDLSQLiteMetadata *>(Item) : nullptr;
  // The layout is stored under the alias, which a model reads from its connection, so it is
  // dropped while both are still there. FLayouts is already null during destruction.
  if (Model != nullptr && Leaving && FLayouts)
    FLayouts->remove(Model->AliasName());
  TOrloObjectList<TDLSQLiteMetadata>::Notify(Item, Action);
  if (Model == nullptr)
    return;
  TDLSQLiteDatabase *Database = Model->Database();
  if (Entering) {
    if (Database != nullptr)
      Database->SetAfterExecute(TSQLEvent(this, &TMetadataList::DatabaseAfterExecute));
    Model->SetOnChange(TNotifyEvent(this, &TMetadataList::DatabaseChange));
    return;
  }
  // Both callbacks point at this list. A model that leaves may live on after extraction and must
  // not call back into it.
  if (Database != nullptr)
    Database->SetAfterExecute(TSQLEvent());
  Model->SetOnChange(TNotifyEvent());
}

void TMetadataList::MetadataBeforeRefresh(QObject *Sender) {
  Q_UNUSED(Sender);
  // A name already stored by EditorAfterApplyChanges wins: after a rename in the editor the object
  // must be looked up under its new name, not under the one still selected.
  if (FSavedItemName.isEmpty())
    if (auto *Item = qobject_cast<TMetadataBaseItem *>(FCurrentObject))
      FSavedItemName = Item->Name();
  // Taken before the refresh so that MetadataAfterRefresh can tell whether the same object has
  // come back with other contents.
  FCurrentItemJson = JsonText(FCurrentItem);
}

void TMetadataList::MetadataAfterRefresh(QObject *Sender) {
  // Clears the saved name on every way out, including the early return and an exception. A name
  // left behind would be taken for the editor's at the next refresh.
  struct TForgetSavedName {
    QString &Name;
    ~TForgetSavedName() { Name.clear(); }
  } Forget{FSavedItemName};

  auto *Model = qobject_cast<TDLSQLiteMetadata *>(Sender);
  // An empty model passes even if it is not marked as modified, so a database without tables or
  // views still gets selected. Otherwise the selection stays and just the event is forwarded.
  if (Model != nullptr && (Model->Modified() || (Model->Tables()->Count() == 0 &&
                                                  Model->VirtualTables()->Count() == 0 && Model->Views()->Count() == 0))) {
    Notify(Model, qnModified);
    // A refresh of another database than the selected one leaves the selection where the user put it.
    if (FCurrentMetadata != nullptr && FCurrentMetadata != Model) {
      if (FAfterRefresh)
        FAfterRefresh(Sender);
      return;
    }
    // The model itself is the fallback when no name was saved or the object no longer exists, for
    // example after it was dropped.
    QObject *Selected = Model;
    TMetadataBaseItem *Found = nullptr;
    if (!FSavedItemName.isEmpty() && Model->FindObject(FSavedItemName, Found))
      Selected = Found;
    // The same object with other contents is selected anew, so that views showing it hear of the change.
    if (Selected == FCurrentItem && !SameJson(JsonText(Selected), FCurrentItemJson))
      SetCurrentItem(nullptr);
    SetCurrentItem(Selected);
  }
  if (FAfterRefresh)
    FAfterRefresh(Sender);
}

void TMetadataList::MetadataRenameAlias(QObject *Sender) {
  Q_UNUSED(Sender);
  AlphaSort();
  Notify(this, qnListModified);
}

void TMetadataList::EditorBeforeApplyChanges(QObject *Sender, QObject *Source, QObject *Target) {
  Q_UNUSED(Sender);
  Q_UNUSED(Source);
  Q_UNUSED(Target);
  // Paired with EndUpdate in EditorAfterApplyChanges. Both act on FCurrentMetadata, so the
  // selection has to stay within the same model between the two calls.
  if (FCurrentMetadata != nullptr)
    FCurrentMetadata->BeginUpdate();
}

void TMetadataList::EditorAfterApplyChanges(QObject *Sender, QObject *Source, QObject *Target) {
  Q_UNUSED(Sender);
  Q_UNUSED(Source);
  // If Target is not a named item the name stays empty, and the next refresh falls back on the
  // current object.
  FSavedItemName.clear();
  if (auto *Item = qobject_cast<TMetadataBaseItem *>(Target)) {
    QString Schema;
    QString Name;
    SplitObjectName(Item->Name(), Schema, Name);
    const auto *Table = qobject_cast<TSQLiteTableInfo *>(Target);
    const auto *View = qobject_cast<TSQLiteViewInfo *>(Target);
    // The temporary flag overrides any schema in the name: a temporary table named t is saved from
    // the schema temp and the name t.
    if ((Table != nullptr && Table->IsTemporary()) || (View != nullptr && View->IsTemporary()))
      Schema = QStringLiteral("temp");
    FSavedItemName = QuoteObjectNameIfNeeded(Schema, Name);
  }
  // Comes after the name is saved, so that a refresh following the update already finds it.
  if (FCurrentMetadata != nullptr)
    FCurrentMetadata->EndUpdate();
}

void TMetadataList::DatabaseAfterExecute(QObject *Sender, const QString &SQL) {
  if (FAfterExecute)
    FAfterExecute(Sender, SQL);
}

void TMetadataList::DatabaseChange(QObject *Sender) {
  if (FOnChange)
    FOnChange(Sender);
}

// --- Layouts and announcements --------------------------------------------------------------------------

QString TMetadataList::GetLayout(const QString &Alias) const { return FLayouts ? FLayouts->value(Alias) : QString(); }

void TMetadataList::SetLayout(const QString &Alias, const QString &Value) {
  if (FLayouts)
    FLayouts->insert(Alias, Value);
}

// Used for the list's own properties, with the list as sender. NotifyPropertyChanged instead
// passes on a sender of the caller's choice and does not look at FDestroying.
void TMetadataList::Announce(const QString &PropertyName) {
  if (FDestroying || !FNotifier)
    return;
  FNotifier->NotifyPropertyChanged(this, PropertyName);
}

void TMetadataList::NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) {
  if (FNotifier)
    FNotifier->NotifyPropertyChanged(Sender, PropertyName);
}

void TMetadataList::AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  if (FNotifier)
    FNotifier->AddObserver(PropertyChangedEvent);
}

void TMetadataList::RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  if (FNotifier)
    FNotifier->RemoveObserver(PropertyChangedEvent);
}

// --- Service factory ------------------------------------------------------------------------------------

std::shared_ptr<IInterface> TLayoutCacheServiceFactory::CreateService() const {
  TMetadataList *List = TMetadataList::Instance();
  if (List == nullptr)
    return nullptr;
  // The list is owned by the main view model, not by the requester.
  return std::shared_ptr<IInterface>(static_cast<IInterface *>(List), [](IInterface *) {});
}

TServiceClass TLayoutCacheServiceFactory::ClassType() const { return TServiceClass::Of<TMetadataList, ILayoutCache>(); }

// Registers the factory without creating a list, so it may run before one exists.
void InitializeMetadataList() { RegisterServiceFactory<TLayoutCacheServiceFactory>(); }
