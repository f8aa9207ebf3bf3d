/*
 * Shows the rows of one schema object through a table dataset and reloads them after the database
 * has changed. SetCurrentObject points the dataset at the object and, with automatic refresh on,
 * queues a refresh; Refresh then opens or reloads the dataset and looks for the former row. A
 * periodic check compares the database's change marks with the FLast values, which TakeBaseline
 * and Refresh record, and queues the next refresh. FRefreshPending is set while one is queued and
 * holds further checks back.
 */
#include "Tessera.DataViewModel.h"

#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.ColumnsCache.h"
#include "Tessera.DataSetFields.h"
#include "Tessera.DbCacheSettings.Intf.h"
#include "Tessera.MetadataList.h"
#include "Tessera.SQLViewModel.h"

#include "Orlo.Data.Tools.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.DbCommon.BaseMetadata.h"
#include "Orlo.Localization.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.System.AppException.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Services.h"

#include "Platform.Classes.h"
#include "Platform.DB.h"

namespace {

constexpr int CheckInterval = 100;

bool AutoRefreshData() {
  const std::shared_ptr<ITesseraBaseSettings> Settings = FindService<ITesseraBaseSettings>();
  return !Settings || Settings->AutoRefreshData();
}

// Null when the service is missing or its cache is of another class; ApplyColumnLayout then works
// without stored layouts.
TColumnsCache *ColumnsCache() {
  const std::shared_ptr<ITesseraDbCacheSettings> Settings = FindService<ITesseraDbCacheSettings>();
  return Settings ? dynamic_cast<TColumnsCache *>(Settings->ColumnsCache()) : nullptr;
}

// Tables, views and virtual tables open in the tab; other schema objects (indexes, triggers) are not shown.
bool IsShownKind(const QObject *Object) {
  return qobject_cast<const TBaseTableInfo *>(Object) || qobject_cast<const TBaseViewInfo *>(Object) ||
         qobject_cast<const TSQLiteVirtualTableInfo *>(Object);
}

// The schema model of Item: asked of the list of open databases, else found up the item's owners.
TDLSQLiteMetadata *MetadataOfItem(QObject *List, QObject *Item) {
  if (auto *Metadata = qobject_cast<TMetadataList *>(List))
    if (TDLSQLiteMetadata *Model = Metadata->MetadataOf(Item))
      return Model;
  // Climbs one step at a time, through Owner for a cloneable item and through the Qt parent for
  // other objects, until a model is met or the chain ends.
  for (QObject *Owner = Item; Owner;) {
    if (auto *Model = qobject_cast<TDLSQLiteMetadata *>(Owner))
      return Model;
    auto *Cloneable = qobject_cast<TCloneableItem *>(Owner);
    Owner = Cloneable ? Cloneable->Owner() : Owner->parent();
  }
  return nullptr;
}

} // namespace

TTesseraDataViewModel::TTesseraDataViewModel(QObject *Parent)
    : TViewModel(Parent), FAsync(CreateAsync()), FDataSet(std::make_unique<TDLTable>()) {
  SetTitle(Res(QStringLiteral("Data")));
  FDataSet->SetCacheBlobs(false);
  // The check runs whether or not the tab is selected; a failing check must not end it.
  FAsync->DoEvery(
      [this] {
        try {
          CheckForRefresh();
        } catch (...) {
        }
        return true;
      },
      CheckInterval);
}

TTesseraDataViewModel::~TTesseraDataViewModel() {
  // The callbacks use the dataset, so the async object is released first. Members are destroyed in
  // reverse order of declaration, which would free the dataset before it.
  FAsync.reset();
  FDataSet.reset();
}

void TTesseraDataViewModel::SetCurrentObject(QObject *Value) {
  if (FCurrentObject == Value)
    return;
  FCurrentObject = Value;
  ApplyCurrentObject();
  // The connection may have changed with the object. Without a new baseline the next check would
  // compare one database's marks with those of another.
  if (FDataSet->Database())
    TakeBaseline();
  NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TTesseraDataViewModel::SetMetadataList(QObject *Value) {
  if (!AssignField(FMetadataList, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("MetadataList"));
}

// The old value is not compared, so setting the same value again still queues a refresh and
// notifies.
void TTesseraDataViewModel::SetShowImages(bool Value) {
  FShowImages = Value;
  FDataSet->SetCacheBlobs(Value);
  ScheduleRefreshIfBrowsing();
  NotifyPropertyChanged(QStringLiteral("ShowImages"));
}

void TTesseraDataViewModel::SetMaxBlobSize(int Value) {
  FMaxBlobSize = Value;
  ScheduleRefreshIfBrowsing();
  NotifyPropertyChanged(QStringLiteral("MaxBlobSize"));
}

void TTesseraDataViewModel::SetShowRecordNumbers(bool Value) {
  FShowRecordNumbers = Value;
  ScheduleRefreshIfBrowsing();
  NotifyPropertyChanged(QStringLiteral("ShowRecordNumbers"));
}

bool TTesseraDataViewModel::ShowRecordCount() const { return FDataSet->RecordCounting(); }

void TTesseraDataViewModel::SetShowRecordCount(bool Value) { FDataSet->SetRecordCounting(Value); }

void TTesseraDataViewModel::SetNumTimeType(TNumTimeType Value) {
  FNumTimeType = Value;
  ScheduleRefreshIfBrowsing();
  NotifyPropertyChanged(QStringLiteral("NumTimeType"));
}

void TTesseraDataViewModel::ApplyCurrentObject() {
  if (!FCurrentObject) {
    FDataSet->Close();
    return;
  }
  if (!IsShownKind(FCurrentObject))
    return;
  TDLSQLiteMetadata *Model = MetadataOfItem(FMetadataList, FCurrentObject);
  if (!Model)
    return;
  // The cast relies on IsShownKind having let through only tables, views and virtual tables.
  auto *Item = static_cast<TMetadataBaseItem *>(FCurrentObject.data());
  FDataSet->SetDatabase(Model->Database());
  FDataSet->Close();
  FDataSet->SetTableName(QuoteQualifiedName(Item->Name()));
  // A filter written for the former table may name columns that this one does not have.
  FDataSet->SetFilterText(QString());
  FDataSet->SetFiltered(false);
  if (AutoRefreshData())
    ScheduleRefresh();
}

void TTesseraDataViewModel::ApplyColumnLayout() {
  TDLSQLiteDatabase *Database = FDataSet->Database();
  if (!Database)
    return;
  const QString Alias = Database->AliasName();
  const QString Table = FDataSet->TableName();
  TColumnsCache *Cache = ColumnsCache();
  const TColumnsCacheItem *Stored = Cache ? Cache->Find(Alias, Table) : nullptr;
  const QStringList Layout = Stored ? Stored->Columns()->Lines() : QStringList();
  // CreateDataSetFields has a fallback of its own, so the handler is reached when that failed or
  // was ruled out, or when the key lookup or the building of the fields threw.
  try {
    CreateDataSetFields(FDataSet.get(), Stored ? &Layout : nullptr, Database->GetKeyFieldNames(Table),
                        FShowRecordNumbers);
  } catch (const std::exception &) {
    // A layout that no longer fits is forgotten; the table still opens with its own columns.
    if (Cache)
      Cache->SetColumns(Alias, Table, QStringList());
    try {
      // No key names are passed this time, since looking them up may be what failed.
      CreateDataSetFields(FDataSet.get(), nullptr, QString(), FShowRecordNumbers);
    } catch (...) {
      // The error ends here, so Refresh carries on with a closed dataset and has to test Active
      // before it locates a row.
      FDataSet->Close();
      HandleApplicationException();
    }
  }
}

void TTesseraDataViewModel::Refresh(QObject *) {
  TDLSQLiteDatabase *Database = FDataSet->Database();
  if (!IsMainWindowActive() || !Database)
    return;
  // Cleared before loading, so that a change noticed from here on can queue another refresh.
  FRefreshPending = false;
  QString Key;
  TVariantDynArray KeyValues;
  // The key values must be read before the reload moves the cursor. A failure only costs the
  // position, so it does not stop the refresh.
  try {
    Key = Database->GetKeyFieldNames(FDataSet->TableName());
    if (FDataSet->Active() && !FDataSet->IsEmpty() && !Key.isEmpty())
      KeyValues = GetFieldValues(FDataSet.get(), Key);
  } catch (const std::exception &) {
    KeyValues.clear();
  }
  // The marks are read before the rows and stored after them. A change that arrives during the
  // load then still differs from the stored marks and leads to another refresh; marks read
  // afterwards would hide it.
  const QString SchemaVersion = Database->SchemaVersion();
  const QString DataVersion = Database->DataVersion();
  const qint32 Changes = Database->TotalChanges();
  const int Rollbacks = Database->Rollbacks();
  {
    const TDataSetControlsDisabled Disabled(FDataSet.get());
    try {
      if (FDataSet->Active()) {
        FDataSet->SetKeepOrderClause(true);
        // A plain refresh keeps the existing fields, so new columns or type mappings need a close
        // and a rebuild.
        if (SchemaVersion != FLastSchemaVersion || FTypeMappingsChanged) {
          FDataSet->Close();
          ApplyColumnLayout();
        } else {
          FDataSet->Refresh();
        }
        // Locate gets the bare value for a single key field and the whole array for several: 7 for
        // "id", but the list of both values for "a;b".
        if (FDataSet->Active() && !Key.isEmpty() && !KeyValues.isEmpty())
          FDataSet->Locate(Key, KeyValues.size() == 1 ? KeyValues.first() : QVariant(KeyValues), {});
      } else {
        ApplyColumnLayout();
      }
    } catch (...) {
      FDataSet->Close();
    }
  }
  // Recorded after a failure as well. The dataset is then closed and IsBrowsing holds the periodic
  // check back, so the next attempt comes from a new object, changed type mappings or a direct
  // call of Refresh.
  FLastSchemaVersion = SchemaVersion;
  FLastDataVersion = DataVersion;
  FLastChanges = Changes;
  FLastRollbacks = Rollbacks;
  FTypeMappingsChanged = false;
}

void TTesseraDataViewModel::MetadataChange(QObject *Sender) {
  // A null sender or one of another class gives a null Model and is ignored.
  auto *Model = qobject_cast<TDLSQLiteMetadata *>(Sender);
  if (!AutoRefreshData() || FRefreshPending || !Model || Model->Database() != FDataSet->Database() || !IsBrowsing())
    return;
  CheckForRefresh();
}

void TTesseraDataViewModel::TypeMappingsChanged(QObject *) {
  if (!AutoRefreshData())
    return;
  // Stays set when RunScheduledRefresh skips its turn, so the rebuild is still due at the next
  // Refresh that runs.
  FTypeMappingsChanged = true;
  ScheduleRefresh();
}

void TTesseraDataViewModel::CheckForRefresh() {
  if (!IsMainWindowActive() || !AutoRefreshData() || FRefreshPending || !IsBrowsing() ||
      IsDatabaseBusy(FDataSet->Database()))
    return;
  const TDLSQLiteDatabase *Database = FDataSet->Database();
  // One differing mark is enough. SQLite's data version moves for commits of other connections and
  // its total changes for rows changed by this one, so neither can replace the other.
  const bool Moved = Database->SchemaVersion() != FLastSchemaVersion ||
                     Database->DataVersion() != FLastDataVersion || Database->TotalChanges() != FLastChanges ||
                     Database->Rollbacks() != FLastRollbacks;
  // While a cell is being edited the stored marks stay as they are, so the same change is found
  // again once the editor has closed.
  if (Moved && !IsGridEditorActive())
    ScheduleRefresh();
}

void TTesseraDataViewModel::ScheduleRefresh() {
  FRefreshPending = true;
  // Several requests before the queue runs end in one reload, for example when ShowImages and
  // MaxBlobSize are set in a row.
  FAsync->DoLater(this, &TTesseraDataViewModel::RunScheduledRefresh, toIfNotQueued);
}

void TTesseraDataViewModel::ScheduleRefreshIfBrowsing() {
  if (IsBrowsing() && AutoRefreshData())
    ScheduleRefresh();
}

void TTesseraDataViewModel::RunScheduledRefresh() {
  // Skipped while another window is active or a cell editor opened since it was queued (reloading would take the
  // editor and its text away): the mark is cleared so that the next check queues a new refresh when it may.
  if (!IsMainWindowActive() || IsDatabaseBusy(FDataSet->Database()) || IsGridEditorActive()) {
    FRefreshPending = false;
    return;
  }
  Refresh(nullptr);
}

// The state test keeps a reload away from a record that is being edited or inserted.
bool TTesseraDataViewModel::IsBrowsing() const {
  return FDataSet->Active() && FDataSet->State() == dsBrowse && FDataSet->Database();
}

// Needs a connection; SetCurrentObject tests for one before the call.
void TTesseraDataViewModel::TakeBaseline() {
  const TDLSQLiteDatabase *Database = FDataSet->Database();
  FLastSchemaVersion = Database->SchemaVersion();
  FLastDataVersion = Database->DataVersion();
  FLastChanges = Database->TotalChanges();
  FLastRollbacks = Database->Rollbacks();
}
