// The program's list of open databases: one schema model per open connection, the selection of the object tree,
// the hand-over of that selection across refreshes and designer applies, and the layout texts per alias.
#pragma once

#include "Tessera.LayoutCache.Intf.h"

#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Services.h"

#include "Platform.Interfaces.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

/// The list of open databases. It owns the schema models (its items) and, in a second list, their connections;
/// every model's connection is in that second list, and a model always leaves the list before its connection is
/// freed. Files are matched by their canonical path, letter case counting; every ":memory:" open makes a new
/// database, found again only by its alias.
///
/// The selection is `CurrentItem` (what the object tree shows selected), `CurrentObject` (the table, view or
/// virtual table the item belongs to) and `CurrentMetadata` (the model of the object, or of the item when there
/// is no object); the three are consistent after every setter call, and each change is announced with the list
/// as sender ("CurrentItem", "CurrentObject", "CurrentMetadata"). A destroyed current item is replaced by no
/// item.
///
/// While it exists it is the process-wide list that `LayoutCache` answers (the last one made). Its interfaces are
/// not reference counted: its owner (the main view model) frees it. Main thread only.
class TMetadataList : public TOrloObjectList<TDLSQLiteMetadata>,
                      public IInterface,
                      public ILayoutCache,
                      public INotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QObject *CurrentItem READ CurrentItem WRITE SetCurrentItem)
  Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
  Q_PROPERTY(TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
  Q_PROPERTY(TSQLEvent AfterExecute READ AfterExecute WRITE SetAfterExecute)
  Q_PROPERTY(TNotifyEvent AfterRefresh READ AfterRefresh WRITE SetAfterRefresh)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  /// An empty list; becomes the process-wide list and listens for destroyed objects.
  TMetadataList();
  /// Gives every model no connection, frees the connections, then the models; nothing is announced. The
  /// process-wide list is none afterwards.
  ~TMetadataList() override;

  TMetadataList(const TMetadataList &) = delete;
  TMetadataList &operator=(const TMetadataList &) = delete;

  /// The process-wide list, or nullptr while none exists.
  static TMetadataList *Instance();

  /// The selected object: a model, a schema object, a column, index, trigger or constraint, a list shown as a
  /// folder, or nullptr.
  QObject *CurrentItem() const { return FCurrentItem; }
  /// Stores Value (nothing when it is stored already), sets `CurrentObject` to its object and announces
  /// "CurrentItem".
  void SetCurrentItem(QObject *Value);
  /// The table, view or virtual table the current item belongs to (the model for one of a model's folders), or
  /// nullptr.
  QObject *CurrentObject() const { return FCurrentObject; }
  /// Stores Value, then sets `CurrentMetadata` to the model of the current object, or of the current item when
  /// there is no object; announces "CurrentObject" when Value was not stored already.
  void SetCurrentObject(QObject *Value);
  /// The model of the current database, or nullptr.
  TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
  /// Stores Value (nothing when it is stored already); when the current item belongs to another model, Value
  /// itself becomes the current item; announces "CurrentMetadata".
  void SetCurrentMetadata(TDLSQLiteMetadata *Value);

  /// Fired with the connection and the statement after a statement ran on any of the connections.
  const TSQLEvent &AfterExecute() const { return FAfterExecute; }
  void SetAfterExecute(const TSQLEvent &Value) { FAfterExecute = Value; }
  /// Fired with the model after every refresh of any model, once the selection is handed over.
  const TNotifyEvent &AfterRefresh() const { return FAfterRefresh; }
  void SetAfterRefresh(const TNotifyEvent &Value) { FAfterRefresh = Value; }
  /// Fired with the model when any model's schema or data changed.
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }

  /// The connections of the open databases, in the order they were opened (owned).
  TOrloObjectList<TDLSQLiteDatabase> *Databases() const { return FDatabases.get(); }

  /// Opens FileName under Alias, or, when a database of that file is open already (same canonical path), only
  /// selects it. A new connection gets the process-wide driver, the key for "main", the settings'
  /// `AutoInstallGenericCollations` and a copy of the settings' "TypeMappings", which it keeps following through
  /// a property binding when the settings object is a QObject that publishes them; its model and it enter the
  /// lists before it opens, read-only when OpenReadOnly. The opened
  /// (or found) database becomes current. Raises what the settings, the binding and the open raise: a fatal
  /// `ESQLiteException` removes the new model and connection again; any other exception leaves whatever was
  /// already added (after a failed open, the model and its unconnected connection) and the current database
  /// unchanged.
  void OpenDatabase(const QString &FileName, const QString &Alias, bool OpenReadOnly,
                    const QByteArray &EncryptionKey);
  /// Closes the current database (model, then connection) and selects the model before it (the new first one
  /// when it was first), or nothing when none is left. Nothing without a current database.
  void CloseCurrentDatabase();
  /// Selects nothing, frees every model (last to first, in one update), then every connection.
  void CloseAllDatabases();
  /// The first model whose connection's file is FileName by canonical path (letter case counts); nullptr when
  /// none, and always for ":memory:" (any letter case). Never raises.
  TDLSQLiteMetadata *GetMetadata(const QString &FileName) const;
  /// With the setting `SortDatabases` on: orders the models by alias ignoring ASCII letter case (stable) and
  /// announces `qnListModified` with the list as item; otherwise nothing. Raises when the settings cannot be
  /// reached.
  void AlphaSort();

  /// The first model whose alias equals Alias ignoring ASCII letter case (no unquoting), or nullptr. Never
  /// raises.
  Q_INVOKABLE TDLSQLiteMetadata *FindAlias(const QString &Alias) const;
  /// As `GetMetadata`.
  Q_INVOKABLE TDLSQLiteMetadata *FindAliasByFileName(const QString &FileName) const;
  /// The current model's alias and the name of the current object when it is a schema object; otherwise two
  /// empty texts.
  Q_INVOKABLE void GetCurrentItemName(QString &AliasName, QString &ItemName) const;
  /// Selects the object ItemName of the database AliasName (`FindAlias`, the model's `FindObject`); nothing
  /// when either is not found. Never raises.
  Q_INVOKABLE void SelectItem(const QString &AliasName, const QString &ItemName);

  /// Bound to every model's `BeforeRefresh`: remembers the name of the current object (unless a name is saved
  /// already) and the current item as JSON text.
  Q_INVOKABLE void MetadataBeforeRefresh(QObject *Sender);
  /// Bound to every model's `AfterRefresh`: when the refresh changed the model (or left it empty), announces
  /// `qnModified` for it and, unless another database is selected, selects the object of the saved name in it,
  /// or the model itself; then fires `AfterRefresh` and forgets the saved name.
  Q_INVOKABLE void MetadataAfterRefresh(QObject *Sender);
  /// Bound to every model's `OnRenameAlias`: `AlphaSort`, then announces `qnListModified` with the list as item.
  Q_INVOKABLE void MetadataRenameAlias(QObject *Sender);
  /// Bound by the Design tab before a designer applies: opens the current model's update bracket.
  Q_INVOKABLE void EditorBeforeApplyChanges(QObject *Sender, QObject *Source, QObject *Target);
  /// Bound by the Design tab after a designer applied: saves Target's name (schema temp for a temporary table
  /// or view) as the object to select, then closes the current model's update bracket, whose refresh selects it.
  Q_INVOKABLE void EditorAfterApplyChanges(QObject *Sender, QObject *Source, QObject *Target);
  /// Target of every connection's `AfterExecute`: fires `AfterExecute`.
  Q_INVOKABLE void DatabaseAfterExecute(QObject *Sender, const QString &SQL);
  /// Target of every model's `OnChange`: fires `OnChange`.
  Q_INVOKABLE void DatabaseChange(QObject *Sender);

  /// The layout text kept for Alias (exact comparison), or the empty text.
  QString GetLayout(const QString &Alias) const override;
  /// Keeps Value as the layout text of Alias.
  void SetLayout(const QString &Alias, const QString &Value) override;

  void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) override;
  void AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;
  void RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;

  /// The schema model in this list that Item belongs to (a schema model itself, an object of one, or one of its
  /// object lists); null for null or an item of no model in the list.
  TDLSQLiteMetadata *MetadataOf(QObject *Item) const;

protected:
  /// Drops the layout of a model that leaves the list, tells the observers, then hooks the events of a model
  /// that entered (its connection's `AfterExecute`, its `OnChange`) or unhooks those of one that left.
  void Notify(QObject *Item, TOrloCollectionNotification Action) override;

private:
  void Announce(const QString &PropertyName);
  QObject *ObjectOf(QObject *Item) const;
  QObject *OwnerOfList(const QObject *List) const;
  void ObjectDestroyed(QObject *Sender);

  std::unique_ptr<TOrloObjectList<TDLSQLiteDatabase>> FDatabases;
  // Plain pointers: the destroy listener compares a destroyed object's address with them, which a QPointer
  // would already have cleared when a QObject reports its destruction.
  TDLSQLiteMetadata *FCurrentMetadata = nullptr;
  QObject *FCurrentItem = nullptr;
  QObject *FCurrentObject = nullptr;
  QString FSavedItemName;
  // Empty when the current item could not be written as JSON: it then counts as changed by every refresh.
  std::optional<QString> FCurrentItemJson;
  TSQLEvent FAfterExecute;
  TNotifyEvent FAfterRefresh;
  std::unique_ptr<TNotifyPropertyChanged> FNotifier;
  bool FDestroying = false;
  std::unique_ptr<QHash<QString, QString>> FLayouts;
  TNotifyEvent FOnChange;
};

/// Answers `ILayoutCache` with the process-wide list of open databases, or with nothing while there is none.
class TLayoutCacheServiceFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override;
  TServiceClass ClassType() const override;
};

/// Initialization of this unit: registers `TLayoutCacheServiceFactory`. Called by `RegisterTesseraCommon`.
void InitializeMetadataList();
