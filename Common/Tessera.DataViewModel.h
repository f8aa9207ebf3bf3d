// The Data tab's view model: the rows of the selected table, view or virtual table, kept in step with the database.
#pragma once

#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.UI.ViewModel.h"

#include <QPointer>
#include <QString>

#include <memory>

class IAsync;
class TDLTable;

/// The Data tab's view model. It holds the tab's table dataset (owned), follows the schema object it is given
/// (`CurrentObject`: a table, view or virtual table of an open database opens it; null closes it; anything else
/// keeps what is shown), builds the dataset's fields in the user's saved column order (`CreateDataSetFields`
/// with the layout of the column layout cache and the table's key fields; a layout that fails is forgotten and
/// the table opened plainly) and reloads the rows when the database changed, staying on the row with the same key
/// values. Every 100 ms it compares the connection's recorded schema version, data version and total-changes
/// count with those of its last refresh and queues one refresh when they moved, but only while the setting
/// `AutoRefreshData` is on, the main window is active, the dataset is open in browse state and no grid cell is
/// being edited. With `AutoRefreshData` off a new selection stays closed until `Refresh`. Settings are read
/// through the service registry (`ITesseraBaseSettings`, `ITesseraDbCacheSettings`); missing services count as
/// `AutoRefreshData` on and no stored layouts. Whether the main window is active and a grid cell is being edited
/// is asked of the main window (`ITesseraWindowState`); without that service the main window counts as inactive,
/// so nothing is read. Registered for creation by name. Main thread.
class TTesseraDataViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(TDLTable *DataSet READ DataSet)
  Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
  Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
  Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
  Q_PROPERTY(bool ShowRecordNumbers READ ShowRecordNumbers WRITE SetShowRecordNumbers)
  Q_PROPERTY(bool ShowRecordCount READ ShowRecordCount WRITE SetShowRecordCount)
  Q_PROPERTY(OrloStorage::TNumTimeType NumTimeType READ NumTimeType WRITE SetNumTimeType)
  Q_PROPERTY(QObject *MetadataList READ MetadataList WRITE SetMetadataList)
  Q_MOC_INCLUDE("Orlo.SQLite3.DataSet.h")
public:
  Q_INVOKABLE explicit TTesseraDataViewModel(QObject *Parent = nullptr);
  /// Stops the periodic check and frees the dataset.
  ~TTesseraDataViewModel() override;

  /// The tab's dataset (owned).
  TDLTable *DataSet() const { return FDataSet.get(); }
  /// The schema object shown (not owned), or null.
  QObject *CurrentObject() const { return FCurrentObject; }
  /// A different object is applied (see the class comment); the connection's current change marks become the
  /// refresh baseline; announces "CurrentObject".
  void SetCurrentObject(QObject *Value);
  bool ShowImages() const { return FShowImages; }
  /// Also the dataset's `CacheBlobs`; a refresh is queued when the dataset is open in browse state and
  /// `AutoRefreshData` is on.
  void SetShowImages(bool Value);
  int MaxBlobSize() const { return FMaxBlobSize; }
  void SetMaxBlobSize(int Value);
  /// Whether a new build of the fields puts the record-number column first (the next rebuild shows it).
  bool ShowRecordNumbers() const { return FShowRecordNumbers; }
  void SetShowRecordNumbers(bool Value);
  /// The dataset's `RecordCounting`; not announced.
  bool ShowRecordCount() const;
  void SetShowRecordCount(bool Value);
  TNumTimeType NumTimeType() const { return FNumTimeType; }
  void SetNumTimeType(TNumTimeType Value);
  /// The list of open databases (not owned; a `TMetadataList`), used to find the database of a schema object.
  QObject *MetadataList() const { return FMetadataList; }
  void SetMetadataList(QObject *Value);

  /// Reloads the rows now, when the main window is active and the dataset has a connection: an unchanged schema
  /// refreshes the rows in place keeping the fields and the grid's sort; a changed schema or changed type
  /// mappings rebuild the fields; a closed dataset is opened. Afterwards the row with the key values of the
  /// row current before is made current again. A failure closes the dataset and goes no further.
  Q_INVOKABLE void Refresh(QObject *Sender = nullptr);
  /// Handler of the open-database list's `OnChange` (Sender: the changed schema model): checks for a refresh
  /// at once when the change concerns this tab's connection.
  Q_INVOKABLE void MetadataChange(QObject *Sender);
  /// Handler of the main view model's `OnTypeMappingsChanged`: with `AutoRefreshData` on, the next refresh
  /// rebuilds the fields, and one is queued.
  Q_INVOKABLE void TypeMappingsChanged(QObject *Sender);
  /// The periodic check (also run by `MetadataChange`); see the class comment. Public for the view and tests.
  void CheckForRefresh();
  /// True while a queued refresh has not run yet.
  bool RefreshPending() const { return FRefreshPending; }

private:
  void ApplyCurrentObject();
  void ApplyColumnLayout();
  void ScheduleRefresh();
  void ScheduleRefreshIfBrowsing();
  void RunScheduledRefresh();
  bool IsBrowsing() const;
  void TakeBaseline();

  std::shared_ptr<IAsync> FAsync;
  std::unique_ptr<TDLTable> FDataSet;
  QPointer<QObject> FCurrentObject;
  QObject *FMetadataList = nullptr;
  QString FLastSchemaVersion;
  QString FLastDataVersion;
  qint32 FLastChanges = 0;
  int FLastRollbacks = 0;
  TNumTimeType FNumTimeType = ntJulianDay;
  int FMaxBlobSize = 0;
  bool FShowImages = false;
  bool FShowRecordNumbers = false;
  bool FRefreshPending = false;
  bool FTypeMappingsChanged = false;
};
