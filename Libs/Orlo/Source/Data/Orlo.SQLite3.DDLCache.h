// The schema-table snapshot of a connection: every row of the schema table of every schema (main, temp and
// the attached ones), read with one statement per schema, and the tables and views that were added, deleted
// or modified since the previous snapshot.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TDLSQLiteDatabase;
class TDatabaseDDL;
class TDDLInternalCache;

/// One row of a schema table, or the synthetic row that stands for the schema table itself. Names are stored
/// quoted only where needed; names read from the engine are quoted as they are, never unquoted first.
class TDDLItem {
public:
  TDDLItem() = default;
  TDDLItem(const TDDLItem &) = delete;
  TDDLItem &operator=(const TDDLItem &) = delete;

  /// table, view, index or trigger, as stored.
  const QString &ItemType() const { return FItemType; }
  void SetItemType(const QString &Value) { FItemType = Value; }
  /// The name column, quoted only where needed.
  const QString &Name() const { return FName; }
  void SetName(const QString &Value) { FName = Value; }
  /// The tbl_name column, quoted only where needed.
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The sql column (empty when NULL).
  const QString &SQL() const { return FSQL; }
  void SetSQL(const QString &Value) { FSQL = Value; }
  bool IsVirtual() const { return FIsVirtual; }
  void SetIsVirtual(bool Value) { FIsVirtual = Value; }
  bool IsFtsShadow() const { return FIsFtsShadow; }
  void SetIsFtsShadow(bool Value) { FIsFtsShadow = Value; }
  bool IsRtreeShadow() const { return FIsRtreeShadow; }
  void SetIsRtreeShadow(bool Value) { FIsRtreeShadow = Value; }
  /// A table whose table name begins with "sqlite_" (ASCII case ignored).
  bool IsSystem() const { return FIsSystem; }
  void SetIsSystem(bool Value) { FIsSystem = Value; }
  /// A virtual table's module, unquoted; empty otherwise.
  const QString &ModuleName() const { return FModuleName; }
  void SetModuleName(const QString &Value) { FModuleName = Value; }
  /// A virtual table's module arguments, one per line, trimmed; empty otherwise.
  const QString &ModuleArguments() const { return FModuleArguments; }
  void SetModuleArguments(const QString &Value) { FModuleArguments = Value; }
  /// Schema and name, each quoted only where needed, joined by "." (tables and views); the name alone for
  /// indexes and triggers.
  const QString &FullName() const { return FFullName; }
  void SetFullName(const QString &Value) { FFullName = Value; }
  /// The name as the model uses it: unqualified in main, `FullName` elsewhere (tables and views).
  const QString &ShortName() const { return FShortName; }
  void SetShortName(const QString &Value) { FShortName = Value; }
  /// The schema name as the connection lists it.
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The index items of this table (not owned).
  const std::vector<TDDLItem *> &Indexes() const { return FIndexes; }
  std::vector<TDDLItem *> &Indexes() { return FIndexes; }
  /// The trigger items of this table or view (not owned).
  const std::vector<TDDLItem *> &Triggers() const { return FTriggers; }
  std::vector<TDDLItem *> &Triggers() { return FTriggers; }
  /// The name and tbl_name columns as the engine stores them (before quoting).
  const QString &RawName() const { return FRawName; }
  void SetRawName(const QString &Value) { FRawName = Value; }
  const QString &RawTableName() const { return FRawTableName; }
  void SetRawTableName(const QString &Value) { FRawTableName = Value; }
  /// The schema entry that holds the item.
  TDatabaseDDL *DatabaseDDL() const { return FDatabaseDDL; }
  void SetDatabaseDDL(TDatabaseDDL *Value) { FDatabaseDDL = Value; }

  /// The same object; or the same SQL (exact), schema name, numbers of indexes and triggers and shadow
  /// flags, and every index and trigger item equal to Source's at the same position.
  bool Equals(const TDDLItem *Source) const;
  /// A copy of the stored columns and flags (not the index and trigger lists, not the back reference).
  std::unique_ptr<TDDLItem> CloneRow() const;

private:
  QString FDatabaseName;
  QString FName;
  QString FItemType;
  QString FTableName;
  QString FSQL;
  bool FIsVirtual = false;
  QString FModuleName;
  bool FIsFtsShadow = false;
  bool FIsRtreeShadow = false;
  bool FIsSystem = false;
  QString FFullName;
  QString FShortName;
  QString FModuleArguments;
  std::vector<TDDLItem *> FIndexes;
  std::vector<TDDLItem *> FTriggers;
  TDatabaseDDL *FDatabaseDDL = nullptr;
  QString FRawName;
  QString FRawTableName;
};

/// The items of one schema, keyed by type "|" name with ASCII letters folded (so "Ä" and "ä" are two keys,
/// as they are two tables to the engine). Owns its items; keeps the order in which they were added.
class TDatabaseDDL {
public:
  explicit TDatabaseDDL(TDDLInternalCache *Cache) : FDDLCache(Cache) {}
  TDatabaseDDL(const TDatabaseDDL &) = delete;
  TDatabaseDDL &operator=(const TDatabaseDDL &) = delete;

  /// The key of an item: type "|" name, ASCII letters folded.
  static QString Key(const QString &ItemType, const QString &ItemName);
  /// Adds Item under Item's type and ItemName; raises `EListError` "Duplicate key" when the key is present.
  TDDLItem *Add(const QString &ItemName, std::unique_ptr<TDDLItem> Item);
  /// The item of that type and stored name, or nullptr.
  TDDLItem *Find(const QString &ItemType, const QString &ItemName) const;
  bool TryGetValue(const QString &ItemType, const QString &ItemName, TDDLItem *&Item) const;
  /// The items in the order they were added.
  const std::vector<std::unique_ptr<TDDLItem>> &Items() const { return FItems; }
  TDDLInternalCache *DDLCache() const { return FDDLCache; }
  void SetDDLCache(TDDLInternalCache *Value) { FDDLCache = Value; }
  /// A copy of every item with the index and trigger lists rebuilt the same way (for a schema whose new
  /// snapshot could not be read).
  std::unique_ptr<TDatabaseDDL> Clone(TDDLInternalCache *Cache) const;

private:
  std::vector<std::unique_ptr<TDDLItem>> FItems;
  QHash<QString, TDDLItem *> FIndex;
  TDDLInternalCache *FDDLCache;
};

/// One snapshot of every schema of a connection, keyed by the schema name with ASCII letters folded, in the
/// connection's order.
class TDDLInternalCache {
public:
  TDDLInternalCache() = default;
  TDDLInternalCache(const TDDLInternalCache &) = delete;
  TDDLInternalCache &operator=(const TDDLInternalCache &) = delete;

  /// Empties the snapshot.
  void Clear();
  /// Reads every schema of Database into the emptied snapshot (nothing when Database is null or closed).
  /// An error reading "main" raises the engine's error. A schema other than main that cannot be read takes
  /// a copy of its entry in Previous (when given) and adds a line to Errors. An index or trigger whose table
  /// is missing is left out with a line in Errors.
  void Refresh(TDLSQLiteDatabase *Database, const TDDLInternalCache *Previous, QStringList &Errors);

  /// True when Database lists the same schemas and every schema table holds exactly the rows this snapshot
  /// was read from (one statement per schema, nothing copied). False on any difference or error.
  bool Matches(TDLSQLiteDatabase *Database);
  /// The entry of a schema name (unquoted first, empty meaning main), or nullptr.
  TDatabaseDDL *FindDatabase(const QString &DatabaseName) const;
  /// The item of that type by schema and stored name (brought to the stored form first), or nullptr.
  TDDLItem *FindItem(const QString &DatabaseName, const QString &ItemType, const QString &ItemName) const;
  /// The item of that type by a full name (schema optional; empty means main), or nullptr.
  TDDLItem *FindItemByFullName(const QString &ItemType, const QString &FullName) const;
  /// The schema entries, in the connection's order, with their keys.
  const std::vector<std::pair<QString, std::unique_ptr<TDatabaseDDL>>> &Databases() const { return FDatabases; }
  /// Rows read by the last `Refresh`, one synthetic row per schema included.
  qint32 TotalObjectCount() const { return FTotalObjectCount; }

  void GetTableNames(const QString &DatabaseName, QStringList &List, bool IncludeSystemTables) const;
  void GetTableNames(QStringList &List, bool IncludeSystemTables) const;
  void GetViewNames(const QString &DatabaseName, QStringList &List) const;
  void GetViewNames(QStringList &List) const;
  void GetVirtualTableNames(const QString &DatabaseName, QStringList &List) const;
  void GetVirtualTableNames(QStringList &List) const;

private:
  /// Reads one schema; false (with Error) when it cannot be read.
  bool ReadDatabaseDDL(TDLSQLiteDatabase *Database, const QString &DatabaseName, TDatabaseDDL &DatabaseDDL,
                       QString &Error);
  void Resolve(TDatabaseDDL &DatabaseDDL, TDDLItem &Item, QStringList &Errors);
  void DetectShadowTable(TDatabaseDDL &DatabaseDDL, TDDLItem &Item);
  void AddDatabase(const QString &Key, std::unique_ptr<TDatabaseDDL> DatabaseDDL);

  std::vector<std::pair<QString, std::unique_ptr<TDatabaseDDL>>> FDatabases;
  qint32 FTotalObjectCount = 0;
};

/// The result of comparing two snapshots: items keyed by their short name, ASCII letters folded, in the order
/// they were found.
using TDDLItemDictionary = std::vector<std::pair<QString, TDDLItem *>>;

/// The two snapshots of a schema model and their difference. Main thread.
class TDDLCache {
public:
  TDDLCache();
  ~TDDLCache();
  TDDLCache(const TDDLCache &) = delete;
  TDDLCache &operator=(const TDDLCache &) = delete;

  /// Empties both snapshots, the three results and the error lines.
  void Clear();
  /// Takes a new snapshot and compares it with the last one. When reading "main" fails, the engine's error
  /// passes on and snapshots and results stay as they were.
  void Refresh(TDLSQLiteDatabase *Database);

  /// Tables and views whose stored definition changed (items of the current snapshot).
  const TDDLItemDictionary &Modified() const { return FModified; }
  /// Tables and views that are gone (items of the previous snapshot, valid until the next refresh).
  const TDDLItemDictionary &Deleted() const { return FDeleted; }
  /// Tables and views that are new (items of the current snapshot).
  const TDDLItemDictionary &Added() const { return FAdded; }
  /// The key of an item in the three results.
  static QString ResultKey(const TDDLItem *Item);
  /// The item of Dictionary under Key (see `ResultKey`), or nullptr.
  static TDDLItem *FindResult(const TDDLItemDictionary &Dictionary, const QString &Key);
  /// The lines of the schemas and objects the last refresh could not read (empty when all were read).
  const QStringList &Errors() const { return FErrors; }
  /// The current snapshot.
  const TDDLInternalCache &Current() const { return *FCurrent; }

  TDDLItem *GetTableDDL(const QString &FullName) const;
  TDDLItem *GetTableDDL(const QString &DatabaseName, const QString &TableName) const;
  TDDLItem *GetViewDDL(const QString &FullName) const;
  TDDLItem *GetViewDDL(const QString &DatabaseName, const QString &ViewName) const;
  void GetTableNames(const QString &DatabaseName, QStringList &List, bool IncludeSystemTables) const;
  void GetTableNames(QStringList &List, bool IncludeSystemTables) const;
  void GetViewNames(const QString &DatabaseName, QStringList &List) const;
  void GetViewNames(QStringList &List) const;
  void GetVirtualTableNames(const QString &DatabaseName, QStringList &List) const;
  void GetVirtualTableNames(QStringList &List) const;

private:
  std::unique_ptr<TDDLInternalCache> FOld;
  std::unique_ptr<TDDLInternalCache> FCurrent;
  TDDLItemDictionary FModified;
  TDDLItemDictionary FDeleted;
  TDDLItemDictionary FAdded;
  QStringList FErrors;
};
