/*
 * Presents the schema model as a tree without nodes of its own: children are the model's lists and
 * objects, and the option flags decide which levels exist. ContentCount and ContentItem must agree
 * on order and number, because GetItemCount and GetItem build on them. Record counts take another
 * path: the counter calls CounterRecordCount, which caches the number and announces a text change,
 * and ItemText then adds it to the name. List changes reach MetadataListNotify, which drops the
 * object index, passes the change on and prunes the cached counts. The free functions at the end
 * create the model and install its factory in the main view model.
 */
#include "Tessera.TreeViewAdapter.SQLiteMetadata.h"

#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.MainViewModel.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.Localization.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.System.Services.h"

#include "Platform.Interfaces.h"

#include <QSet>

namespace {

// The list classes are told apart by their C++ type or item class: the schema model's lists are plain
// instances of the owned-object list.
bool IsSystemTableList(const QObject *Item) { return dynamic_cast<const TSystemTableInfoList *>(Item) != nullptr; }
bool IsShadowTableList(const QObject *Item) { return dynamic_cast<const TSQLiteTableInfoList *>(Item) != nullptr; }

// Recognizes a list by the class of its items, so it also works for an empty list. Derived item
// classes match too; a list without an item class does not.
bool ListOf(const QObject *Item, const QMetaObject &ItemClass) {
  const auto *List = qobject_cast<const TOrloObjectListBase *>(Item);
  return List != nullptr && List->ItemClass() != nullptr && List->ItemClass()->inherits(&ItemClass);
}

// The database object that holds Item (a table, view or virtual table of it), or nullptr.
TDLSQLiteMetadata *DatabaseOf(const TMetadataBaseItem *Item) { return qobject_cast<TDLSQLiteMetadata *>(Item->Owner()); }

} // namespace

TTreeViewAdapterSQLiteMetadata::TTreeViewAdapterSQLiteMetadata(QObject *Parent)
    : TTreeViewAdapter(Parent), FRecordCounter(std::make_unique<TRecordCounter>()) {
  // The counter calls back into this object, so it must not outlive it; the destructor sees to
  // that.
  FRecordCounter->SetOnRecordCount(TRecordCountEvent(this, &TTreeViewAdapterSQLiteMetadata::CounterRecordCount));
}

TTreeViewAdapterSQLiteMetadata::~TTreeViewAdapterSQLiteMetadata() {
  // Takes this object off the list's observers and makes the counter let go of the list. The
  // counter is then destroyed while the count cache its callback writes to still exists.
  SetMetadataList(nullptr);
  FRecordCounter.reset();
}

// Shared by the plain flags. Name must be the property's published name, since observers and
// bindings go by it; nothing is announced when the value stays the same.
void TTreeViewAdapterSQLiteMetadata::SetOption(bool &Field, bool Value, const char *Name) {
  if (AssignField(Field, Value))
    NotifyPropertyChanged(QLatin1String(Name));
}

void TTreeViewAdapterSQLiteMetadata::SetShowObjectDetails(bool Value) {
  SetOption(FShowObjectDetails, Value, "ShowObjectDetails");
}

void TTreeViewAdapterSQLiteMetadata::SetGroupObjectsByType(bool Value) {
  SetOption(FGroupObjectsByType, Value, "GroupObjectsByType");
}

void TTreeViewAdapterSQLiteMetadata::SetGroupObjectsByAttached(bool Value) {
  SetOption(FGroupObjectsByAttached, Value, "GroupObjectsByAttached");
}

void TTreeViewAdapterSQLiteMetadata::SetShowSystemTables(bool Value) {
  SetOption(FShowSystemTables, Value, "ShowSystemTables");
}

void TTreeViewAdapterSQLiteMetadata::SetShowShadowTables(bool Value) {
  SetOption(FShowShadowTables, Value, "ShowShadowTables");
}

void TTreeViewAdapterSQLiteMetadata::SetShowRecordCounts(bool Value) {
  if (!AssignField(FShowRecordCounts, Value))
    return;
  // Switching off empties the cache and announces every counted row, so that the numbers disappear
  // from the tree.
  if (!Value)
    ClearCounts();
  FRecordCounter->SetEnabled(Value);
  NotifyPropertyChanged(QStringLiteral("ShowRecordCounts"));
}

void TTreeViewAdapterSQLiteMetadata::SetMetadataList(TMetadataList *Value) {
  if (FMetadataList.data() == Value)
    return;
  // One pair of object and method serves both for leaving the old list and for joining the new
  // one.
  const TOrloCollectionNotifyEvent Observer(this, &TTreeViewAdapterSQLiteMetadata::MetadataListNotify);
  if (FMetadataList)
    FMetadataList->TOrloObjectListBase::RemoveObserver(Observer);
  // The counter lets go of the old list while that list still exists.
  FRecordCounter->SetMetadataList(Value);
  FMetadataList = Value;
  // The index refers to objects of the previous list, and its databases are known by address only,
  // so neither may be used with another list.
  FObjectIndex.clear();
  FIndexedDatabases.clear();
  if (Value)
    Value->TOrloObjectListBase::AddObserver(Observer);
  NotifyPropertyChanged(QStringLiteral("MetadataList"));
}

QObject *TTreeViewAdapterSQLiteMetadata::GetRoot() const { return FMetadataList.data(); }

void TTreeViewAdapterSQLiteMetadata::SetRoot(QObject *Value) {
  if (Value == FMetadataList.data())
    return;
  auto *List = qobject_cast<TMetadataList *>(Value);
  // Null is a valid root and gives an empty tree. Any other object must be a TMetadataList, and
  // the exception comes before a field has changed.
  if (Value && !List)
    throw EInvalidCast();
  FMetadataList = List;
  FObjectIndex.clear();
  FIndexedDatabases.clear();
  NotifyPropertyChanged(QStringLiteral("Root"));
}

int TTreeViewAdapterSQLiteMetadata::ContentCount(const ISQLiteDB *Db) const {
  // Grouped by type, the children are the lists themselves: tables, virtual tables and views, plus
  // one for each optional list shown. With system tables on and shadow tables off that makes 4,
  // even if the lists are empty.
  if (FGroupObjectsByType)
    return 3 + (FShowSystemTables ? 1 : 0) + (FShowShadowTables ? 1 : 0);
  int Count = Db->GetUserTables()->Count() + Db->GetVirtualTables()->Count() + Db->GetViews()->Count();
  if (FShowSystemTables)
    Count += Db->GetSystemTables()->Count();
  if (FShowShadowTables)
    Count += Db->GetShadowTables()->Count();
  return Count;
}

// Treats the lists as runs laid end to end, in the order that ContentCount assumes. A list added
// in one of the two methods must be added in the other.
QObject *TTreeViewAdapterSQLiteMetadata::ContentItem(const ISQLiteDB *Db, int Index) const {
  if (Index < 0)
    return nullptr;
  TOrloObjectListBase *Runs[5] = {Db->GetUserTables(), Db->GetVirtualTables(), Db->GetViews(), nullptr, nullptr};
  int RunCount = 3;
  // The optional lists take the next free place, so shadow tables sit at index 3 when system
  // tables are hidden and at index 4 otherwise.
  if (FShowSystemTables)
    Runs[RunCount++] = Db->GetSystemTables();
  if (FShowShadowTables)
    Runs[RunCount++] = Db->GetShadowTables();
  if (FGroupObjectsByType)
    return Index < RunCount ? Runs[Index] : nullptr;
  // Index is reduced by the length of each run passed. With 5 tables and 2 virtual tables, index 6
  // skips the tables, becomes 1 and gives the second virtual table.
  for (int Run = 0; Run < RunCount; ++Run) {
    if (Index < Runs[Run]->Count())
      return Runs[Run]->GetItem(Index);
    Index -= Runs[Run]->Count();
  }
  return nullptr;
}

int TTreeViewAdapterSQLiteMetadata::GetItemCount(QObject *Parent) const {
  // A null parent has no children here; the top level is reached by passing the root list, which
  // the list branch below handles.
  if (Parent == nullptr)
    return 0;
  if (const auto *List = qobject_cast<const TOrloObjectListBase *>(Parent))
    return List->Count();
  // With grouping by attached database the children are the schemas, which show their content one
  // level down; otherwise the database shows its own content directly.
  if (const auto *Database = qobject_cast<const TDLSQLiteMetadata *>(Parent))
    return FGroupObjectsByAttached ? Database->AttachedDatabases()->Count() : ContentCount(Database);
  if (const auto *Schema = qobject_cast<const TAttachedDatabase *>(Parent))
    return ContentCount(Schema);
  // The three children are the lists of columns, indexes and triggers, in the order GetItem
  // returns them. Without details a table is a leaf.
  if (qobject_cast<const TBaseTableInfo *>(Parent))
    return FShowObjectDetails ? 3 : 0;
  if (qobject_cast<const TBaseViewInfo *>(Parent))
    return FShowObjectDetails ? 2 : 0;
  return 0;
}

QObject *TTreeViewAdapterSQLiteMetadata::GetItem(QObject *Parent, int Index) const {
  if (Parent == nullptr || Index < 0)
    return nullptr;
  if (const auto *List = qobject_cast<const TOrloObjectListBase *>(Parent))
    return Index < List->Count() ? List->GetItem(Index) : nullptr;
  if (const auto *Database = qobject_cast<const TDLSQLiteMetadata *>(Parent)) {
    // The same flag decides in GetItemCount whether schemas or content are counted, so the two
    // branches have to change together.
    if (!FGroupObjectsByAttached)
      return ContentItem(Database, Index);
    TAttachedDatabases *Schemas = Database->AttachedDatabases();
    return Index < Schemas->Count() ? Schemas->Items(Index) : nullptr;
  }
  if (const auto *Schema = qobject_cast<const TAttachedDatabase *>(Parent))
    return ContentItem(Schema, Index);
  // Must follow the flag and the order behind the count of 3 in GetItemCount.
  if (const auto *Table = qobject_cast<const TBaseTableInfo *>(Parent)) {
    if (!FShowObjectDetails)
      return nullptr;
    switch (Index) {
    case 0:
      return Table->Fields();
    case 1:
      return Table->Indexes();
    case 2:
      return Table->Triggers();
    default:
      return nullptr;
    }
  }
  if (const auto *View = qobject_cast<const TBaseViewInfo *>(Parent)) {
    if (!FShowObjectDetails)
      return nullptr;
    if (Index == 0)
      return View->Fields();
    if (Index == 1)
      if (const auto *SQLiteView = qobject_cast<const TSQLiteViewInfo *>(View))
        return SQLiteView->Triggers();
    return nullptr;
  }
  return nullptr;
}

// Serves both the display text and the plain name. ForName returns an object's name as the model
// spells it; otherwise the name is unquoted and a known record count is added. For the other kinds
// of item both forms are the same.
QString TTreeViewAdapterSQLiteMetadata::ItemText(QObject *Item, bool ForName) const {
  if (Item == nullptr)
    return QString();
  if (const auto *Database = qobject_cast<const TDLSQLiteMetadata *>(Item))
    return Database->AliasName();
  if (const auto *Schema = qobject_cast<const TAttachedDatabase *>(Item))
    return Schema->DatabaseName();
  if (const auto *Object = qobject_cast<const TMetadataBaseItem *>(Item)) {
    const QString Name = Object->GetName();
    if (ForName)
      return Name;
    const QString Shown = UnquoteIdentifier(Name);
    // Counts are kept per database alias, so an object not owned directly by a TDLSQLiteMetadata
    // is shown without one. The key uses the unchanged name, not the unquoted one: with 42 cached
    // for orders, the text is "orders (42)".
    if (const TDLSQLiteMetadata *Database = DatabaseOf(Object)) {
      const auto Found = FCountCache.constFind(CountKey(Database->AliasName(), Name));
      if (Found != FCountCache.cend())
        return QStringLiteral("%1 (%2)").arg(Shown, QString::number(*Found));
    }
    return Shown;
  }
  // The first matching test names the list, so the two tests by C++ type stand ahead of the tests
  // by item class.
  if (IsSystemTableList(Item))
    return Res(QStringLiteral("System Tables"));
  if (IsShadowTableList(Item))
    return Res(QStringLiteral("Shadow Tables"));
  if (ListOf(Item, TBaseTableInfo::staticMetaObject))
    return Res(QStringLiteral("Tables"));
  if (ListOf(Item, TBaseViewInfo::staticMetaObject))
    return Res(QStringLiteral("Views"));
  if (ListOf(Item, TSQLiteVirtualTableInfo::staticMetaObject))
    return Res(QStringLiteral("Virtual Tables"));
  if (ListOf(Item, TBaseFieldInfo::staticMetaObject))
    return Res(QStringLiteral("Columns"));
  if (ListOf(Item, TBaseIndexInfo::staticMetaObject))
    return Res(QStringLiteral("Indexes"));
  if (ListOf(Item, TBaseTriggerInfo::staticMetaObject))
    return Res(QStringLiteral("Triggers"));
  if (const auto *Field = qobject_cast<const TBaseFieldInfo *>(Item))
    // Column names are kept as the engine stores them, so they are quoted as raw names.
    return QStringLiteral("%1: %2").arg(QuoteRawName(Field->FieldName()), Field->FullSQLType());
  return QString();
}

QString TTreeViewAdapterSQLiteMetadata::GetText(QObject *Item) const { return ItemText(Item, false); }

QString TTreeViewAdapterSQLiteMetadata::GetName(QObject *Item) const { return ItemText(Item, true); }

QString TTreeViewAdapterSQLiteMetadata::GetIconName(QObject *Item) const {
  if (Item == nullptr)
    return QString();
  // Any status other than dsConnected gets the error icon.
  if (const auto *Database = qobject_cast<const TDLSQLiteMetadata *>(Item))
    return Database->Status() == dsConnected ? QStringLiteral("pngDatabaseConnected")
                                             : QStringLiteral("pngDatabaseAccessError");
  if (qobject_cast<const TAttachedDatabase *>(Item))
    return QStringLiteral("pngFileAttach");
  // Shadow table lists share the icon of ordinary table lists, although ItemText gives them a
  // caption of their own.
  if (IsShadowTableList(Item) || ListOf(Item, TBaseTableInfo::staticMetaObject))
    return QStringLiteral("pngTables");
  if (ListOf(Item, TBaseViewInfo::staticMetaObject))
    return QStringLiteral("pngViews");
  if (ListOf(Item, TSQLiteVirtualTableInfo::staticMetaObject))
    return QStringLiteral("pngVirtualTables");
  if (ListOf(Item, TBaseFieldInfo::staticMetaObject))
    return QStringLiteral("pngColumns");
  if (ListOf(Item, TBaseIndexInfo::staticMetaObject))
    return QStringLiteral("pngIndexes");
  if (ListOf(Item, TBaseTriggerInfo::staticMetaObject))
    return QStringLiteral("pngTrigger");
  if (qobject_cast<const TBaseTableInfo *>(Item))
    return QStringLiteral("pngTable");
  if (qobject_cast<const TBaseViewInfo *>(Item))
    return QStringLiteral("pngView");
  if (qobject_cast<const TSQLiteVirtualTableInfo *>(Item))
    return QStringLiteral("pngVirtualTable");
  if (qobject_cast<const TBaseFieldInfo *>(Item))
    return QStringLiteral("pngColumns");
  if (qobject_cast<const TBaseIndexInfo *>(Item))
    return QStringLiteral("pngIndexes");
  if (qobject_cast<const TBaseTriggerInfo *>(Item))
    return QStringLiteral("pngTrigger");
  return QString();
}

// The zero character keeps the two parts apart: alias "ab" with object "c" and alias "a" with
// object "bc" would otherwise give the same key.
QString TTreeViewAdapterSQLiteMetadata::CountKey(const QString &AliasName, const QString &ObjectName) {
  return AliasName + QChar(u'\0') + ObjectName;
}

qint64 TTreeViewAdapterSQLiteMetadata::CachedCount(const QString &AliasName, const QString &ObjectName) const {
  // -1 means that no count is known, as distinct from 0 for an empty table.
  return FCountCache.value(CountKey(AliasName, ObjectName), -1);
}

void TTreeViewAdapterSQLiteMetadata::CounterRecordCount(QObject *, const QString &AliasName,
                                                        const QString &ObjectName, qint64 RecordCount) {
  // Stored before the row is announced, because ItemText reads the cache when the text is asked
  // for again. The count is kept even if the database or object is not found.
  FCountCache.insert(CountKey(AliasName, ObjectName), RecordCount);
  if (!FMetadataList)
    return;
  TDLSQLiteMetadata *Database = FMetadataList->FindAlias(AliasName);
  if (Database == nullptr)
    return;
  if (TMetadataBaseItem *Object = FindCountedObject(Database, ObjectName))
    DoTextChange(Object);
}

TMetadataBaseItem *TTreeViewAdapterSQLiteMetadata::FindCountedObject(TDLSQLiteMetadata *Database,
                                                                     const QString &ObjectName) {
  // Counts arrive for every object of a database in turn; the schema model's own look-up walks all objects and
  // normalizes every name, so the names as the model gives them are indexed once per state of the list.
  const QString Key = CountKey(Database->AliasName(), ObjectName);
  // An index entry is only a hint: the object may have been deleted, moved to another database or
  // renamed since, so it is checked against the live model before use.
  const auto Valid = [&](TMetadataBaseItem *Object) {
    return Object && Object->Owner() == Database && Object->GetName() == ObjectName;
  };
  // Each database is indexed once, when its first count arrives; later counts need only a hash
  // look-up until the list reports a change.
  if (!FIndexedDatabases.contains(Database)) {
    FIndexedDatabases.insert(Database);
    const QString Alias = Database->AliasName();
    for (TBaseTableInfo *Table : *Database->Tables())
      FObjectIndex.insert(CountKey(Alias, Table->GetName()), Table);
    for (TBaseViewInfo *View : *Database->Views())
      FObjectIndex.insert(CountKey(Alias, View->GetName()), View);
    for (TSQLiteVirtualTableInfo *Virtual : *Database->VirtualTables())
      FObjectIndex.insert(CountKey(Alias, Virtual->GetName()), Virtual);
  }
  // Gives null for an unknown name, which Valid rejects, so the slower search below takes over.
  TMetadataBaseItem *Indexed = FObjectIndex.value(Key).data();
  if (Valid(Indexed))
    return Indexed;
  // Another spelling of the name (quoted, qualified with main), or the model changed without telling the list.
  TMetadataBaseItem *Object = nullptr;
  return Database->FindObject(ObjectName, Object) ? Object : nullptr;
}

void TTreeViewAdapterSQLiteMetadata::MetadataListNotify(QObject *, QObject *Item, TOrloCollectionNotification Action) {
  // Any change can make indexed objects or names out of date, so the index is dropped for every
  // action and rebuilt when the next count arrives.
  FObjectIndex.clear();
  FIndexedDatabases.clear();
  NotifyObservers(Item, Action);
  // Pruning walks the whole model, so it runs only for the actions listed here; after the others
  // the cached counts stay as they are.
  switch (Action) {
  case qnRemoved:
  case qnExtracted:
  case qnModified:
  case qnListModified:
  case qnEndUpdate:
    PruneCountCache();
    break;
  default:
    break;
  }
}

void TTreeViewAdapterSQLiteMetadata::PruneCountCache() {
  // Nothing to do while counts are off or none are cached, which saves collecting all the names.
  if (!FShowRecordCounts || FCountCache.isEmpty())
    return;
  // Collects the keys of everything that still exists, then removes the cached counts without a
  // match. After table t2 is dropped, the key of its alias and "t2" is no longer in the set and
  // its count goes.
  QSet<QString> Alive;
  if (FMetadataList)
    for (TDLSQLiteMetadata *Database : *FMetadataList) {
      const QString Alias = Database->AliasName();
      for (TBaseTableInfo *Table : *Database->Tables())
        Alive.insert(CountKey(Alias, Table->GetName()));
      for (TBaseViewInfo *View : *Database->Views())
        Alive.insert(CountKey(Alias, View->GetName()));
      for (TSQLiteVirtualTableInfo *Virtual : *Database->VirtualTables())
        Alive.insert(CountKey(Alias, Virtual->GetName()));
    }
  // erase returns the following entry, so the loop advances only in one of the two branches.
  for (auto It = FCountCache.begin(); It != FCountCache.end();)
    It = Alive.contains(It.key()) ? std::next(It) : FCountCache.erase(It);
}

void TTreeViewAdapterSQLiteMetadata::ClearCounts() {
  // Must come before the announcements: a row that asks for its text at once would otherwise still
  // find its old count.
  FCountCache.clear();
  if (!FMetadataList)
    return;
  for (TDLSQLiteMetadata *Database : *FMetadataList) {
    for (TBaseTableInfo *Table : *Database->Tables())
      DoTextChange(Table);
    for (TBaseViewInfo *View : *Database->Views())
      DoTextChange(View);
    for (TSQLiteVirtualTableInfo *Virtual : *Database->VirtualTables())
      DoTextChange(Virtual);
  }
}

// Creates a model on List and binds the options to the properties of the same names on Settings.
// Without Settings the model keeps its own option values. The caller shares ownership of the
// model; List is only observed.
std::shared_ptr<TTreeViewAdapterSQLiteMetadata> CreateSchemaTreeModel(TMetadataList *List, QObject *Settings) {
  auto Model = std::make_shared<TTreeViewAdapterSQLiteMetadata>();
  Model->SetMetadataList(List);
  // Each name here must be a property of both objects, spelled as the setters announce it.
  if (Settings)
    for (const char *Name : {"ShowObjectDetails", "GroupObjectsByType", "GroupObjectsByAttached", "ShowRecordCounts",
                             "ShowSystemTables", "ShowShadowTables"})
      PropertyBinding().Add(Settings, QLatin1String(Name), Model.get(), QLatin1String(Name));
  return Model;
}

// Installs the factory through which the main view model gets its tree model, so it has to run
// before the first one is requested.
void InitializeSchemaTreeModel() {
  TTesseraMainViewModel::SetTreeViewAdapterFactory([](TMetadataList *List) -> std::shared_ptr<QObject> {
    // Looked up at each creation rather than at registration, so the settings service may be
    // registered later. If there is none, or it is not a QObject, the cast gives null and the
    // model is created without bindings.
    const std::shared_ptr<IInterface> Settings = FindService(ITesseraBaseSettings::IID);
    return CreateSchemaTreeModel(List, dynamic_cast<QObject *>(Settings.get()));
  });
}

// Replaces the factory with an empty one, which ends what InitializeSchemaTreeModel set up; models
// already created are not affected.
void FinalizeSchemaTreeModel() { TTesseraMainViewModel::SetTreeViewAdapterFactory({}); }
