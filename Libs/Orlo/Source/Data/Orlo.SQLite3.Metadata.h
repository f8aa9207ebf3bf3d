// The schema model of one open SQLite connection: every table, view and virtual table of every schema, built
// from the stored CREATE statements, kept up to date by applying only the differences the DDL cache reports,
// with the references between objects, the whole schema as one DDL text and one group per schema.
#pragma once

#include "Orlo.DbCommon.BaseMetadata.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.MetadataInfo.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class TDDLCache;
class TDDLItem;
class TSQLStmt;

using TSQLiteVirtualTableInfoList = TOrloObjectList<TSQLiteVirtualTableInfo>;
using TSQLiteTableInfoList = TOrloObjectList<TSQLiteTableInfo>;

/// The read-only view of a set of schema objects (the whole connection, or one schema). It does not control
/// the lifetime of the object behind it.
class ISQLiteDB {
public:
  virtual ~ISQLiteDB() = default;
  virtual TBaseTableInfoList *GetTables() const = 0;
  virtual TBaseTableInfoList *GetUserTables() const = 0;
  virtual TSystemTableInfoList *GetSystemTables() const = 0;
  virtual TBaseViewInfoList *GetViews() const = 0;
  virtual TSQLiteVirtualTableInfoList *GetVirtualTables() const = 0;
  virtual TSQLiteTableInfoList *GetShadowTables() const = 0;
};

/// The objects of one schema of the connection (main, temp or an attached one). Owns none of them; the model
/// (its `Owner`) rebuilds the groups at the end of every refresh that found changes.
class TAttachedDatabase : public TCloneableItem, public ISQLiteDB {
  Q_OBJECT
  Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
public:
  Q_INVOKABLE TAttachedDatabase();
  ~TAttachedDatabase() override;

  /// The schema name as the connection lists it.
  QString DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  TBaseTableInfoList *Tables() const { return FTables.get(); }
  TBaseTableInfoList *UserTables() const { return FUserTables.get(); }
  TSystemTableInfoList *SystemTables() const { return FSystemTables.get(); }
  TBaseViewInfoList *Views() const { return FViews.get(); }
  TSQLiteVirtualTableInfoList *VirtualTables() const { return FVirtualTables.get(); }
  TSQLiteTableInfoList *ShadowTables() const { return FShadowTables.get(); }

  TBaseTableInfoList *GetTables() const override { return Tables(); }
  TBaseTableInfoList *GetUserTables() const override { return UserTables(); }
  TSystemTableInfoList *GetSystemTables() const override { return SystemTables(); }
  TBaseViewInfoList *GetViews() const override { return Views(); }
  TSQLiteVirtualTableInfoList *GetVirtualTables() const override { return VirtualTables(); }
  TSQLiteTableInfoList *GetShadowTables() const override { return ShadowTables(); }

private:
  QString FDatabaseName;
  std::unique_ptr<TBaseTableInfoList> FTables;
  std::unique_ptr<TBaseTableInfoList> FUserTables;
  std::unique_ptr<TSystemTableInfoList> FSystemTables;
  std::unique_ptr<TBaseViewInfoList> FViews;
  std::unique_ptr<TSQLiteVirtualTableInfoList> FVirtualTables;
  std::unique_ptr<TSQLiteTableInfoList> FShadowTables;
};

/// One foreign key that refers to a table: the referring table's name and the key.
struct TReferenceEntry {
  QString TableName;
  TSQLiteForeignKeyInfo *ForeignKey = nullptr;
};
using TReferenceList = QList<TReferenceEntry>;

/// The groups of a model, one per schema (owns them).
using TAttachedDatabases = TOrloObjectList<TAttachedDatabase>;

/// The schema model of one connection. Names of tables, views and virtual tables are the DDL cache's short
/// names: unqualified in main, schema-qualified elsewhere, each part quoted only where needed. Main thread.
class TDLSQLiteMetadata : public TBaseMetadata, public ISQLiteDB {
  Q_OBJECT
  Q_PROPERTY(TDLSQLiteDatabase *Database READ Database WRITE SetDatabase)
  Q_PROPERTY(QString AliasName READ AliasName)
  Q_PROPERTY(TOrloObjectListBase *VirtualTables READ VirtualTables)
  Q_PROPERTY(TOrloObjectListBase *ShadowTables READ ShadowTables)
  Q_PROPERTY(QString DDL READ DDL)
  Q_PROPERTY(TNotifyEvent AfterRefresh READ AfterRefresh WRITE SetAfterRefresh)
  Q_PROPERTY(TNotifyEvent BeforeRefresh READ BeforeRefresh WRITE SetBeforeRefresh)
  Q_PROPERTY(TNotifyEvent OnRenameAlias READ OnRenameAlias WRITE SetOnRenameAlias)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
  Q_PROPERTY(bool Modified READ Modified)
  Q_PROPERTY(TOrloObjectListBase *AttachedDatabases READ AttachedDatabases)
public:
  Q_INVOKABLE explicit TDLSQLiteMetadata(QObject *AOwner = nullptr);
  /// Unbinds and clears when a connection is assigned, then frees the lists.
  ~TDLSQLiteMetadata() override;

  /// The connection (not owned). Assigning another one unbinds the old one's events, clears the model and
  /// binds the new one's AfterConnect, BeforeDisconnect, OnChange and OnRenameAlias by name. Assigning does
  /// not refresh.
  TDLSQLiteDatabase *Database() const { return FDatabase; }
  void SetDatabase(TDLSQLiteDatabase *Value);
  /// The connection's alias; empty without a connection.
  QString AliasName() const;
  /// The connection's status; `dsUnavailable` without a connection.
  TDatabaseStatus Status() const;
  /// The virtual tables of all schemas (owned).
  TSQLiteVirtualTableInfoList *VirtualTables() const { return FVirtualTables.get(); }
  /// The shadow tables of full-text and R-tree tables (not owned: they belong to `Tables`).
  TSQLiteTableInfoList *ShadowTables() const { return FShadowTables.get(); }
  /// The whole schema as one DDL text, every object after the objects it depends on; the shadow tables of
  /// full-text and R-tree tables are left out (their virtual table creates them).
  QString DDL() const { return FDDL; }
  const TNotifyEvent &AfterRefresh() const { return FAfterRefresh; }
  void SetAfterRefresh(const TNotifyEvent &Value) { FAfterRefresh = Value; }
  const TNotifyEvent &BeforeRefresh() const { return FBeforeRefresh; }
  void SetBeforeRefresh(const TNotifyEvent &Value) { FBeforeRefresh = Value; }
  const TNotifyEvent &OnRenameAlias() const { return FOnRenameAlias; }
  void SetOnRenameAlias(const TNotifyEvent &Value) { FOnRenameAlias = Value; }
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }
  /// The last refresh found at least one added, deleted or modified object.
  bool Modified() const { return FModified; }
  /// One group per schema of the connection (owned).
  TAttachedDatabases *AttachedDatabases() const { return FAttachedDatabases.get(); }
  /// The DDL cache (owned).
  TDDLCache *DDLCache() const { return FDDLCache.get(); }
  /// The nesting depth of `BeginUpdate`.
  qint32 LockCount() const { return FLockCount; }

  TBaseTableInfoList *GetTables() const override { return Tables(); }
  TBaseTableInfoList *GetUserTables() const override { return UserTables(); }
  TSystemTableInfoList *GetSystemTables() const override { return SystemTables(); }
  TBaseViewInfoList *GetViews() const override { return Views(); }
  TSQLiteVirtualTableInfoList *GetVirtualTables() const override { return VirtualTables(); }
  TSQLiteTableInfoList *GetShadowTables() const override { return ShadowTables(); }

  /// Opens an update bracket: connection change events are ignored until the outermost `EndUpdate`.
  void BeginUpdate();
  /// Closes one; the outermost refreshes and fires `OnChange` when the schema version moved, or fires
  /// `OnChange` alone when only the data version moved. Nothing without an open bracket.
  void EndUpdate();

  /// The names of one schema from the DDL cache (nothing is queried).
  void GetTableNames(const QString &DatabaseName, QStringList &TableNames, bool IncludeSystemTables);
  void GetViewNames(const QString &DatabaseName, QStringList &ViewNames);
  void GetVirtualTableNames(const QString &DatabaseName, QStringList &ViewNames);
  /// Appends (List is not emptied) the referring table's name with the foreign key as object for every
  /// foreign key of another table whose parent is TableName (with FieldName, only keys whose parent columns
  /// hold it).
  void GetReferences(const QString &TableName, const QString &FieldName, TReferenceList &List);
  void GetReferences(TBaseTableInfo *TableInfo, const QString &FieldName, TReferenceList &List);
  /// The number of entries `GetReferences` gives.
  int GetReferenceCount(const QString &TableName, const QString &FieldName);

  // Overrides of the base model.
  void SplitTables() override;
  void RefreshTables(QStringList &Errors) override;
  void RefreshViews(QStringList &Errors) override;
  /// Not supported: raises `EAssertionFailed` ("Assertion failure").
  void GetTableNames(QStringList &List, bool SystemTables) override;
  void GetViewNames(QStringList &List) override;
  std::unique_ptr<TBaseTableInfo> CreateTableInfo() const override;
  std::unique_ptr<TBaseViewInfo> CreateViewInfo() const override;
  QString GetTableDDL(const QString &FullName) override;
  QString GetViewDDL(const QString &FullName) override;
  QString GetObjectDDL(const QString &OwnerName, const QString &ObjectName) override;
  QString GetTriggerDDL(const QString &OwnerName, const QString &ObjectName, bool IsTemporary) override;
  void GetTriggerNames(const QString &TableName, QStringList &TriggerNames) override;
  void GetTemporaryTriggerNames(const QString &TableName, QStringList &TriggerNames) override;
  bool IsSystemTable(const QString &TableName) override;
  bool IsTemporaryTable(const QString &TableName) override;
  bool IsTemporaryView(const QString &ViewName) override;
  std::unique_ptr<TBaseFieldInfo> CreateFieldInfo() const override;
  void RefreshObjects(QStringList &Errors) override;
  void Clear() override;
  void Refresh() override;
  bool FindObject(const QString &ObjectName, TMetadataBaseItem *&Obj) const override;

  virtual void DoAfterRefresh();
  virtual void DoBeforeRefresh();
  virtual void DoRenameAlias();
  virtual void RefreshVirtualTables(QStringList &Errors);

  // Targets of the connection's events (bound by name).
  Q_INVOKABLE void DatabaseAfterConnect(QObject *Sender);
  Q_INVOKABLE void DatabaseBeforeDisconnect(QObject *Sender);
  Q_INVOKABLE void DatabaseChange(QObject *Sender);
  Q_INVOKABLE void DatabaseRenameAlias(QObject *Sender);

private:
  void VirtualTablesChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  void BindDatabase();
  void UnbindDatabase();
  void VersionTest();
  void RefreshAttachedDatabases();
  /// Takes Item out of every list that does not own it (splits, groups, references).
  void Forget(QObject *Item);
  void HandleObjectError(QStringList &Errors, const QString &Message);

  void BuildTableInfo(TSQLiteTableInfo *TableInfo, const TDDLItem *Item);
  void ParseTableDDL(TSQLiteTableInfo *TableInfo);
  void BuildIndexes(TSQLiteTableInfo *TableInfo, const TDDLItem *Item);
  void BuildTriggers(TSQLiteTableInfo *TableInfo, const TDDLItem *Item);
  void BuildTriggerInfo(TSQLiteTriggerInfo *TriggerInfo, const TDDLItem *Item);
  void BuildViewInfo(TSQLiteViewInfo *ViewInfo, const TDDLItem *Item);
  void BuildVirtualTableInfo(TSQLiteVirtualTableInfo *Info, const TDDLItem *Item);
  void LoadFieldsFromDatabase(const QString &ObjectName, TBaseFieldInfoList *Fields);

  void CompleteParentKeys();
  void RefreshReferences();
  void BuildDDLText();

  QPointer<TDLSQLiteDatabase> FDatabase;
  std::unique_ptr<TSQLiteVirtualTableInfoList> FVirtualTables;
  std::unique_ptr<TSQLiteTableInfoList> FShadowTables;
  QString FDDL;
  qint32 FLockCount = 0;
  std::unique_ptr<TDDLCache> FDDLCache;
  TNotifyEvent FAfterRefresh;
  TNotifyEvent FBeforeRefresh;
  TNotifyEvent FOnRenameAlias;
  TNotifyEvent FOnChange;
  bool FModified = false;
  QString FSchemaVersion;
  QString FDataVersion;
  std::unique_ptr<TAttachedDatabases> FAttachedDatabases;
  QMetaObject::Connection FDestroyedConnection;
};

/// Registers the classes of this unit for creation by class. Called by `RegisterOrloData`.
void InitializeSQLiteMetadata();
