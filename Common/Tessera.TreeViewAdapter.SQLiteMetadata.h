// The schema tree of the main window: the open databases, optionally their schemas and groups by kind, their
// tables, views and virtual tables with row counts, and optionally the columns, indexes and triggers.
#pragma once

#include "Tessera.MetadataList.h"
#include "Tessera.RecordCounter.h"

#include "Orlo.UI.TreeViewAdapter.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

/// The tree model behind the object tree. Its root is the list of open databases; the nodes are the schema
/// model's own objects (databases, schema groups, object lists, tables, views, virtual tables, columns, indexes,
/// triggers), so a node's identity is the object it shows. Every question is answered from the schema model at
/// the moment it is asked.
///
/// Children, first match by the parent's kind: a list (the list of open databases and every list shown as a
/// group) gives its items; a database gives its schemas with `GroupObjectsByAttached`, otherwise its objects; a
/// schema gives its objects; a table gives its column, index and trigger lists with `ShowObjectDetails`; a view
/// its column and trigger lists; anything else none. The objects of a database or schema are, with
/// `GroupObjectsByType`, the groups "Tables", "Virtual Tables", "Views" (then "System Tables" with
/// `ShowSystemTables`, "Shadow Tables" with `ShowShadowTables`), and otherwise the user tables, virtual
/// tables, views (then system tables, then shadow tables, as switched on) in one run, each in its list's order.
///
/// Row counts arrive through `CounterRecordCount` and are kept, 64-bit, under the key alias + U+0000 + object
/// name; a table, view or virtual table of a database shows its count as "name (count)". The passes of the
/// list of open databases reach this model's observers unchanged. Main thread only.
class TTreeViewAdapterSQLiteMetadata : public TTreeViewAdapter {
  Q_OBJECT
  Q_PROPERTY(bool ShowObjectDetails READ ShowObjectDetails WRITE SetShowObjectDetails)
  Q_PROPERTY(bool GroupObjectsByType READ GroupObjectsByType WRITE SetGroupObjectsByType)
  Q_PROPERTY(bool GroupObjectsByAttached READ GroupObjectsByAttached WRITE SetGroupObjectsByAttached)
  Q_PROPERTY(bool ShowRecordCounts READ ShowRecordCounts WRITE SetShowRecordCounts)
  Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
  Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)
  Q_PROPERTY(TMetadataList *MetadataList READ MetadataList WRITE SetMetadataList)
public:
  /// Every option off, no list, an empty count cache.
  explicit TTreeViewAdapterSQLiteMetadata(QObject *Parent = nullptr);
  /// Detaches from the list of open databases first (when the list still exists), then frees the cache.
  ~TTreeViewAdapterSQLiteMetadata() override;

  /// The options; each setter stores a different value and announces the property's name (the view rebuilds
  /// its tree when it sees the change).
  bool ShowObjectDetails() const { return FShowObjectDetails; }
  void SetShowObjectDetails(bool Value);
  bool GroupObjectsByType() const { return FGroupObjectsByType; }
  void SetGroupObjectsByType(bool Value);
  bool GroupObjectsByAttached() const { return FGroupObjectsByAttached; }
  void SetGroupObjectsByAttached(bool Value);
  bool ShowSystemTables() const { return FShowSystemTables; }
  void SetShowSystemTables(bool Value);
  bool ShowShadowTables() const { return FShowShadowTables; }
  void SetShowShadowTables(bool Value);
  /// Whether row counts are gathered. Switching it off empties the count cache and fires `DoTextChange` for
  /// every table, view and virtual table of every open database, so their texts lose the count; then
  /// "ShowRecordCounts" is announced.
  bool ShowRecordCounts() const { return FShowRecordCounts; }
  void SetShowRecordCounts(bool Value);

  /// The list of open databases (not owned). Writing a different list moves this model's observer from the
  /// old list to the new one and announces "MetadataList". A list destroyed while set is forgotten.
  TMetadataList *MetadataList() const { return FMetadataList.data(); }
  void SetMetadataList(TMetadataList *Value);

  /// The list of open databases.
  QObject *GetRoot() const override;
  /// Stores Value (a `TMetadataList` or nullptr; any other object raises `EInvalidCast`) and announces "Root";
  /// the observer stays where it is (`MetadataList` moves it).
  void SetRoot(QObject *Value) override;
  QString GetText(QObject *Item) const override;
  /// As `GetText`, except that a schema object gives its name exactly as the model keeps it, never with a
  /// count.
  QString GetName(QObject *Item) const override;
  QString GetIconName(QObject *Item) const override;
  /// The child at Index; nullptr past the last child and for a null Parent.
  QObject *GetItem(QObject *Parent, int Index) const override;
  /// The number of children; 0 for a null Parent.
  int GetItemCount(QObject *Parent) const override;

  /// The key of a row count: the database's alias, U+0000, the object's name.
  static QString CountKey(const QString &AliasName, const QString &ObjectName);
  /// The count kept for that object, or -1 when none is kept.
  qint64 CachedCount(const QString &AliasName, const QString &ObjectName) const;
  /// The number of counts kept.
  int CountCacheSize() const { return static_cast<int>(FCountCache.size()); }

  /// The record counter this model owns (its list and enabled state follow this model's).
  TRecordCounter *RecordCounter() const { return FRecordCounter.get(); }

  /// Where a row count arrives (the record counter's `OnRecordCount`): stores RecordCount under the object's
  /// key (replacing an older one), then, when an open database bears AliasName (ASCII case ignored) and has an
  /// object of that name, fires `DoTextChange` for it. A count for a database or object that is gone is kept
  /// until the next pruning and shows nowhere. Never raises.
  Q_INVOKABLE void CounterRecordCount(QObject *Sender, const QString &AliasName, const QString &ObjectName,
                                      qint64 RecordCount);
  /// The observer on the list of open databases: passes every notification on to this model's observers,
  /// then, for removed, extracted, modified, list-modified and end-of-update notifications, drops the counts
  /// of objects that no open database has any more (only while `ShowRecordCounts` is on).
  void MetadataListNotify(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

private:
  void SetOption(bool &Field, bool Value, const char *Name);
  int ContentCount(const ISQLiteDB *Db) const;
  QObject *ContentItem(const ISQLiteDB *Db, int Index) const;
  QString ItemText(QObject *Item, bool ForName) const;
  TMetadataBaseItem *FindCountedObject(TDLSQLiteMetadata *Database, const QString &ObjectName);
  void PruneCountCache();
  void ClearCounts();

  QPointer<TMetadataList> FMetadataList;
  // Counts the rows of the open databases' objects while `ShowRecordCounts` is on; follows `MetadataList`.
  std::unique_ptr<TRecordCounter> FRecordCounter;
  bool FShowObjectDetails = false;
  bool FGroupObjectsByType = false;
  bool FGroupObjectsByAttached = false;
  QHash<QString, qint64> FCountCache;
  bool FShowRecordCounts = false;
  bool FShowSystemTables = false;
  bool FShowShadowTables = false;
  // The objects of the databases by count key, filled per database on the first count after a change of the
  // list; entries are checked before use.
  QHash<QString, QPointer<TMetadataBaseItem>> FObjectIndex;
  QSet<const TDLSQLiteMetadata *> FIndexedDatabases;
};

/// A schema tree model over List whose six options follow the properties of the same names of Settings (bound
/// by name, so each takes the setting's value at once); nothing is bound when Settings is null. The model
/// detaches from List when the last share is released.
std::shared_ptr<TTreeViewAdapterSQLiteMetadata> CreateSchemaTreeModel(TMetadataList *List, QObject *Settings);

/// Initialization of this unit: the main view model makes its schema tree model with `CreateSchemaTreeModel`,
/// the options bound to the settings object served as `ITesseraBaseSettings` (none bound when none is served).
/// Called by `RegisterTesseraCommon` after the main view model's unit.
void InitializeSchemaTreeModel();
/// Finalization: the main view model makes no schema tree model any more.
void FinalizeSchemaTreeModel();
