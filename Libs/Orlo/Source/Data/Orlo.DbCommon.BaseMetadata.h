// The database-neutral schema model: observable metadata items (columns, indexes, triggers, views, tables,
// constraints) and the container of one database's tables and views.
#pragma once

#include "Orlo.System.Cloneable.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Rtti.h"

#include "Platform.Classes.h"
#include "Platform.DB.h"
#include "Platform.Events.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// ---------------------------------------------------------------------------------------------------------
// Conventions of every item below. A setter compares, assigns only a different value, then announces the
// property's published name through `NotifyPropertyChanged` (the virtual one-argument form of
// `TCloneableItem`, which subclasses extend). Names of columns, constraints and collations are stored
// unquoted. A parent sets the `Owner` of a child when the child enters one of its lists and clears it when
// the child leaves. Everything runs on the main thread.
// ---------------------------------------------------------------------------------------------------------

/// A column was renamed (Sender: the column or its table).
using TRenameEvent = TMethod<void(QObject *Sender, const QString &OldName, const QString &NewName)>;
/// A column left its table (Sender: the table).
using TDeleteEvent = TMethod<void(QObject *Sender, const QString &FieldName)>;

/// A string list that tells its owner of every change: adding, inserting, deleting, replacing, assigning or
/// clearing lines (also a copy made by `CopyObject`, through `CopyProperties`). Changes made through a plain
/// `TStringList` pointer (other than a copy) are not announced, so holders hand it out only as this class.
class TMetadataStringList : public TStringList, public ICopyProperties {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TMetadataStringList(QObject *Parent = nullptr);

  /// Called after every change; nullptr for none.
  void SetOnChange(std::function<void()> Handler) { FOnChange = std::move(Handler); }

  /// Appends S and answers its index; announces.
  qsizetype Add(const QString &S);
  /// Inserts S at Index (0 to `Count`); announces.
  void Insert(qsizetype Index, const QString &S);
  /// Removes the line at Index; announces.
  void Delete(qsizetype Index);
  /// Replaces the line at Index; announces only when it differs.
  void SetStrings(qsizetype Index, const QString &Value);
  /// Removes every line; announces only when there was one.
  void Clear();
  /// Replaces the lines; announces only when they differ.
  void SetLines(const QStringList &Value);
  /// Replaces the lines by those of Value split at line breaks; announces only when they differ.
  void SetText(const QString &Value);
  /// Replaces the lines by Source's; announces only when they differ.
  void Assign(const TStringList &Source) { SetLines(Source.Lines()); }
  /// Announces a change (the copier has just assigned the lines).
  void CopyProperties(QObject *Source) override;

private:
  void Changed();

  std::function<void()> FOnChange;
};

/// The base of every schema item: observable, with the object that holds it (`Owner`, never owned). Its
/// observers are not tracked for destruction.
class TCloneableItem : public TNotifyPropertyChanged, public ICopyProperties {
  Q_OBJECT
public:
  Q_INVOKABLE TCloneableItem();

  /// The object that holds the item, or nullptr; becomes nullptr when that object is destroyed.
  QObject *Owner() const { return FOwner; }
  /// Assigns and announces "Owner" when the value differs.
  void SetOwner(QObject *Value);

  /// False: the objects of observers are not tracked.
  bool TrackObservers() const override;

  using TNotifyPropertyChanged::NotifyPropertyChanged;
  /// Announces PropertyName to the observers. Subclasses extend it (to rebuild derived texts); every setter
  /// of the schema items announces through it. Exceptions of observers and extensions pass to the caller.
  virtual void NotifyPropertyChanged(const QString &PropertyName);

  /// Takes Source's owner without announcing it (a clone is held by the same object as its original).
  void CopyProperties(QObject *Source) override;

protected:
  /// Assigns Value to Field and announces Name when they differ.
  template <typename T> void SetField(T &Field, const T &Value, const char *Name) {
    if (Field == Value)
      return;
    Field = Value;
    NotifyPropertyChanged(QString::fromLatin1(Name));
  }

private:
  QPointer<QObject> FOwner;
};

/// A named constraint; the name is empty for an unnamed one.
class TBaseConstraintInfo : public TCloneableItem {
  Q_OBJECT
  Q_PROPERTY(TIdentString ConstraintName READ ConstraintName WRITE SetConstraintName)
public:
  Q_INVOKABLE TBaseConstraintInfo();

  /// The name after CONSTRAINT, unquoted.
  QString ConstraintName() const { return FConstraintName; }
  void SetConstraintName(const QString &Value) { SetField(FConstraintName, Value, "ConstraintName"); }
  void SetConstraintName(const TIdentString &Value) { SetConstraintName(Value.Value); }

private:
  QString FConstraintName;
};

/// The list of the items an object depends on; it never owns them.
using TCloneableItemList = TOrloObjectList<TCloneableItem>;

/// The base of every schema object (table, view, index, trigger, virtual table): a name, a sort order, the
/// objects it depends on and its DDL text. Its observers are tracked for destruction.
class TMetadataBaseItem : public TCloneableItem {
  Q_OBJECT
public:
  Q_INVOKABLE TMetadataBaseItem();
  ~TMetadataBaseItem() override;

  /// The object's name (`GetName`).
  QString Name() const { return GetName(); }
  /// The sort group of the object's kind (`GetSortOrder`): table 1, view 2, index 3, trigger 4, other 0.
  qint32 SortOrder() const { return GetSortOrder(); }
  /// The objects this one depends on (not owned by the list).
  TCloneableItemList *References() const { return FReferences.get(); }
  /// Replaces the contents of `References` by Value's (`CopyFrom`); a null Value empties it.
  void SetReferences(const TOrloObjectListBase *Value);
  /// The DDL text as last produced by `RefreshDDL`.
  QString DDL() const { return FDDL; }

  /// True: the objects of observers are tracked.
  bool TrackObservers() const override;

  /// Rebuilds the DDL text (`GetDDLText`) and stores and announces "DDL" when it differs.
  void RefreshDDL();

  /// The empty text here; each kind answers its own name property.
  virtual QString GetName() const;
  /// 0 here (see `SortOrder`).
  virtual qint32 GetSortOrder() const;
  /// The empty text here; kinds with statements of their own build their DDL text.
  virtual QString GetDDLText() const;
  /// Returns the item to its empty state without freeing it; here: empties `References`.
  virtual void Clear();

private:
  void ReferencesChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  QString FDDL;
  std::unique_ptr<TCloneableItemList> FReferences;
  bool FNotifyingReferences = false;
};

/// One column of a table or view.
class TBaseFieldInfo : public TCloneableItem {
  Q_OBJECT
  Q_PROPERTY(TIdentString FieldName READ FieldName WRITE SetFieldName)
  Q_PROPERTY(QString SQLType READ SQLType WRITE SetSQLType)
  Q_PROPERTY(QString Size READ Size WRITE SetSize)
  Q_PROPERTY(QString Precision READ Precision WRITE SetPrecision)
  Q_PROPERTY(QString Scale READ Scale WRITE SetScale)
  Q_PROPERTY(bool PKDisplay READ PKDisplay WRITE SetPKDisplay)
  Q_PROPERTY(QString DefaultValue READ DefaultValue WRITE SetDefaultValue)
  Q_PROPERTY(bool NotNull READ NotNull WRITE SetNotNull)
public:
  Q_INVOKABLE TBaseFieldInfo();

  /// The column name, unquoted. A different name is stored, `DoRename`(old, new) is called, then "FieldName"
  /// is announced.
  QString FieldName() const { return FFieldName; }
  void SetFieldName(const QString &Value);
  void SetFieldName(const TIdentString &Value) { SetFieldName(Value.Value); }
  /// The declared type as written, without the numbers in parentheses.
  QString SQLType() const { return FSQLType; }
  void SetSQLType(const QString &Value) { SetField(FSQLType, Value, "SQLType"); }
  /// The first number of the declared type; empty when none.
  QString Size() const { return FSize; }
  void SetSize(const QString &Value) { SetField(FSize, Value, "Size"); }
  /// The precision; not written into the declared type.
  QString Precision() const { return FPrecision; }
  void SetPrecision(const QString &Value) { SetField(FPrecision, Value, "Precision"); }
  /// The second number of the declared type; empty when none.
  QString Scale() const { return FScale; }
  void SetScale(const QString &Value) { SetField(FScale, Value, "Scale"); }
  /// Display flag: the column carries PRIMARY KEY in its own definition. Stored without announcement.
  bool PKDisplay() const { return FPKDisplay; }
  void SetPKDisplay(bool Value) { FPKDisplay = Value; }
  /// The default value expression as text; empty for none.
  QString DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const QString &Value) { SetField(FDefaultValue, Value, "DefaultValue"); }
  /// The column is NOT NULL.
  bool NotNull() const { return FNotNull; }
  void SetNotNull(bool Value) { SetField(FNotNull, Value, "NotNull"); }

  /// `SQLType`, then "(" `Size` [", " `Scale`] ")" when `Size` is set; a scale without a size gives the bare
  /// type.
  QString FullSQLType() const;

  /// Fired by `DoRename` with (the column, old name, new name).
  const TRenameEvent &OnRename() const { return FOnRename; }
  void SetOnRename(const TRenameEvent &Value) { FOnRename = Value; }

  /// Fires `OnRename` when assigned.
  virtual void DoRename(const QString &OldName, const QString &NewName);

private:
  QString FFieldName;
  QString FSQLType;
  QString FSize;
  QString FPrecision;
  QString FScale;
  QString FDefaultValue;
  bool FNotNull = false;
  TRenameEvent FOnRename;
  bool FPKDisplay = false;
};

/// One column of an index.
class TBaseIndexFieldInfo : public TCloneableItem {
  Q_OBJECT
  Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
  Q_PROPERTY(QString SortOrder READ SortOrder WRITE SetSortOrder)
public:
  Q_INVOKABLE TBaseIndexFieldInfo();

  /// The column name.
  QString FieldName() const { return FFieldName; }
  /// Compares, stores, announces "FieldName".
  virtual void SetFieldName(const QString &Value);
  /// The sort direction keyword as written (ASC, DESC) or empty.
  QString SortOrder() const { return FSortOrder; }
  void SetSortOrder(const QString &Value) { SetField(FSortOrder, Value, "SortOrder"); }

private:
  QString FFieldName;
  QString FSortOrder;
};

using TBaseIndexFieldInfoList = TOrloObjectList<TBaseIndexFieldInfo>;

/// An index of a table.
class TBaseIndexInfo : public TMetadataBaseItem {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "IndexFields")
  Q_PROPERTY(TIdentString IndexName READ IndexName WRITE SetIndexName)
  Q_PROPERTY(TOrloObjectListBase *IndexFields READ IndexFields WRITE SetIndexFields)
  Q_PROPERTY(QString IndexFieldsDisplay READ IndexFieldsDisplay)
public:
  Q_INVOKABLE TBaseIndexInfo();
  ~TBaseIndexInfo() override;

  /// The index name as the model keeps object names (quoted only where needed).
  QString IndexName() const { return FIndexName; }
  void SetIndexName(const QString &Value) { SetField(FIndexName, Value, "IndexName"); }
  void SetIndexName(const TIdentString &Value) { SetIndexName(Value.Value); }
  /// The index columns in index order (owned; the list owns its items).
  TBaseIndexFieldInfoList *IndexFields() const { return FIndexFields.get(); }
  /// Replaces the columns by clones of Value's (`CopyFrom`); a null Value empties the list.
  void SetIndexFields(const TOrloObjectListBase *Value);
  /// The index columns as one line (`GetIndexFieldsDisplay`).
  QString IndexFieldsDisplay() const { return GetIndexFieldsDisplay(); }
  /// The CREATE INDEX statement as stored in the database.
  QString SQL() const { return FSQL; }
  void SetSQL(const QString &Value) { SetField(FSQL, Value, "SQL"); }
  /// The index options.
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions Value);

  /// "PRIMARY KEY" with `ixPrimary`, else "UNIQUE" with `ixUnique`, else empty.
  QString OptionsStr() const;

  QString GetName() const override;
  qint32 GetSortOrder() const override;
  /// Inherited, then empties `IndexFields`, `IndexName`, `Options` and `SQL`, in this order.
  void Clear() override;

  /// A new index column of the kind this index holds (caller owns it).
  virtual std::unique_ptr<TBaseIndexFieldInfo> CreateIndexField() const;
  /// The columns' names, each quoted only when needed, joined by ", ".
  virtual QString GetIndexFieldsDisplay() const;

private:
  void IndexFieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  std::unique_ptr<TBaseIndexFieldInfoList> FIndexFields;
  QString FIndexName;
  TIndexOptions FOptions;
  QString FSQL;
};

/// A trigger of a table or view.
class TBaseTriggerInfo : public TMetadataBaseItem {
  Q_OBJECT
  Q_PROPERTY(TIdentString TriggerName READ TriggerName WRITE SetTriggerName)
  Q_PROPERTY(bool IsTemporary READ IsTemporary WRITE SetIsTemporary)
public:
  Q_INVOKABLE TBaseTriggerInfo();

  /// The CREATE TRIGGER statement as stored.
  QString SQL() const { return FSQL; }
  void SetSQL(const QString &Value) { SetField(FSQL, Value, "SQL"); }
  /// The trigger name as the model keeps object names (quoted only where needed).
  QString TriggerName() const { return FTriggerName; }
  void SetTriggerName(const QString &Value) { SetField(FTriggerName, Value, "TriggerName"); }
  void SetTriggerName(const TIdentString &Value) { SetTriggerName(Value.Value); }
  /// The trigger lives in the temp schema.
  bool IsTemporary() const { return FIsTemporary; }
  void SetIsTemporary(bool Value) { SetField(FIsTemporary, Value, "IsTemporary"); }

  QString GetName() const override;
  qint32 GetSortOrder() const override;
  /// Inherited, then empties `SQL` and `TriggerName` and clears `IsTemporary`.
  void Clear() override;

private:
  QString FSQL;
  QString FTriggerName;
  bool FIsTemporary = false;
};

using TBaseFieldInfoList = TOrloObjectList<TBaseFieldInfo>;
using TBaseIndexInfoList = TOrloObjectList<TBaseIndexInfo>;
using TBaseTriggerInfoList = TOrloObjectList<TBaseTriggerInfo>;

/// A view.
class TBaseViewInfo : public TMetadataBaseItem {
  Q_OBJECT
  Q_PROPERTY(TIdentString ViewName READ ViewName WRITE SetViewName)
  Q_PROPERTY(bool IsTemporary READ IsTemporary WRITE SetIsTemporary)
public:
  Q_INVOKABLE TBaseViewInfo();
  ~TBaseViewInfo() override;

  /// The CREATE VIEW statement as stored.
  QString SQL() const { return FSQL; }
  void SetSQL(const QString &Value) { SetField(FSQL, Value, "SQL"); }
  /// The view's name (the model's short name).
  QString ViewName() const { return FViewName; }
  void SetViewName(const QString &Value) { SetField(FViewName, Value, "ViewName"); }
  void SetViewName(const TIdentString &Value) { SetViewName(Value.Value); }
  /// The view's columns (owned; the list owns its items).
  TBaseFieldInfoList *Fields() const { return FFields.get(); }
  /// Replaces the columns by clones of Value's (`CopyFrom`); a null Value empties the list.
  void SetFields(const TOrloObjectListBase *Value);
  /// The view lives in the temp schema.
  bool IsTemporary() const { return FIsTemporary; }
  void SetIsTemporary(bool Value) { SetField(FIsTemporary, Value, "IsTemporary"); }
  /// `GetFullViewName`.
  QString FullViewName() const { return GetFullViewName(); }
  /// `GetNativeFullViewName`.
  QString NativeFullViewName() const { return GetNativeFullViewName(); }

  /// Clears List, then appends every column's name in column order.
  void GetFieldNames(QStringList &List) const;

  QString GetName() const override;
  qint32 GetSortOrder() const override;
  /// Inherited, then empties `SQL` and `ViewName`, clears `Fields` and `IsTemporary`.
  void Clear() override;

  /// A new column of the kind this view holds (caller owns it).
  virtual std::unique_ptr<TBaseFieldInfo> CreateField() const;
  /// `ViewName` here.
  virtual QString GetFullViewName() const;
  /// `ViewName` here.
  virtual QString GetNativeFullViewName() const;

private:
  void FieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  QString FSQL;
  QString FViewName;
  std::unique_ptr<TBaseFieldInfoList> FFields;
  bool FIsTemporary = false;
};

/// A table with its columns, indexes and triggers. Renaming a column renames the index columns that named it;
/// a column leaving `Fields` removes them (subclasses extend both cascades).
class TBaseTableInfo : public TMetadataBaseItem {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Fields,Indexes,Triggers")
  Q_PROPERTY(TOrloObjectListBase *Fields READ Fields WRITE SetFields)
  Q_PROPERTY(TOrloObjectListBase *Indexes READ Indexes WRITE SetIndexes)
  Q_PROPERTY(TIdentString TableName READ TableName WRITE SetTableName)
  Q_PROPERTY(TOrloObjectListBase *Triggers READ Triggers WRITE SetTriggers)
  Q_PROPERTY(bool IsTemporary READ IsTemporary WRITE SetIsTemporary)
public:
  TBaseTableInfo();
  ~TBaseTableInfo() override;

  /// Columns in table order (owned; the list owns its items).
  TBaseFieldInfoList *Fields() const { return FFields.get(); }
  void SetFields(const TOrloObjectListBase *Value);
  /// Indexes (owned; the list owns its items).
  TBaseIndexInfoList *Indexes() const { return FIndexes.get(); }
  void SetIndexes(const TOrloObjectListBase *Value);
  /// The table name: the model's short name (unqualified in main, schema-qualified otherwise).
  QString TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { SetField(FTableName, Value, "TableName"); }
  void SetTableName(const TIdentString &Value) { SetTableName(Value.Value); }
  /// Triggers (owned; the list owns its items).
  TBaseTriggerInfoList *Triggers() const { return FTriggers.get(); }
  void SetTriggers(const TOrloObjectListBase *Value);
  /// The table lives in the temp schema.
  bool IsTemporary() const { return FIsTemporary; }
  void SetIsTemporary(bool Value) { SetField(FIsTemporary, Value, "IsTemporary"); }
  /// An internal table of the engine.
  bool IsSystemTable() const { return FIsSystemTable; }
  void SetIsSystemTable(bool Value) { SetField(FIsSystemTable, Value, "IsSystemTable"); }
  /// The CREATE TABLE statement as stored.
  QString SQL() const { return FSQL; }
  void SetSQL(const QString &Value) { SetField(FSQL, Value, "SQL"); }
  /// `GetFullTableName`.
  QString FullTableName() const { return GetFullTableName(); }
  /// `GetNativeFullTableName`.
  QString NativeFullTableName() const { return GetNativeFullTableName(); }

  /// Fired by `DoFieldRename` with (the table, old name, new name).
  const TRenameEvent &OnFieldRename() const { return FOnFieldRename; }
  void SetOnFieldRename(const TRenameEvent &Value) { FOnFieldRename = Value; }
  /// Fired by `DoFieldDelete` with (the table, column name).
  const TDeleteEvent &OnFieldDelete() const { return FOnFieldDelete; }
  void SetOnFieldDelete(const TDeleteEvent &Value) { FOnFieldDelete = Value; }

  /// Clears List, then appends every column's name in column order.
  void GetFieldNames(QStringList &List) const;
  /// The first column whose name is `SameIdentifier` with FieldName, or nullptr.
  TBaseFieldInfo *FieldByName(const QString &FieldName) const;

  QString GetName() const override;
  qint32 GetSortOrder() const override;
  /// Inherited, then empties `TableName`, clears `Fields`, `Indexes` and `Triggers` (in this order; every
  /// column leaving fires the delete cascade) and clears `IsSystemTable` and `IsTemporary`. `SQL` stays.
  void Clear() override;

  /// Fires `OnFieldRename` when assigned.
  virtual void DoFieldRename(const QString &OldName, const QString &NewName);
  /// Fires `OnFieldDelete` when assigned.
  virtual void DoFieldDelete(const QString &FieldName);
  /// The rename cascade: `DoFieldRename`, then every index column whose name equals OldName ignoring case
  /// (no unquoting) becomes NewName.
  virtual void FieldRenamed(QObject *Sender, const QString &OldName, const QString &NewName);
  /// The delete cascade: `DoFieldDelete`, then every index column named FieldName (ignoring case) is removed,
  /// each index walked from its last column; indexes stay, also when empty.
  virtual void FieldDeleted(const QString &FieldName);
  /// A new index of the kind this table holds (caller owns it).
  virtual std::unique_ptr<TBaseIndexInfo> CreateIndex() const = 0;
  /// A new column of the kind this table holds (caller owns it); `TBaseFieldInfo` here.
  virtual std::unique_ptr<TBaseFieldInfo> CreateField() const;
  /// A new trigger of the kind this table holds (caller owns it); `TBaseTriggerInfo` here.
  virtual std::unique_ptr<TBaseTriggerInfo> CreateTrigger() const;
  /// `TableName` here.
  virtual QString GetFullTableName() const;
  /// `TableName` here.
  virtual QString GetNativeFullTableName() const;

private:
  void FieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  void IndexesChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  void TriggersChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  QString FTableName;
  std::unique_ptr<TBaseFieldInfoList> FFields;
  std::unique_ptr<TBaseIndexInfoList> FIndexes;
  std::unique_ptr<TBaseTriggerInfoList> FTriggers;
  bool FIsSystemTable = false;
  bool FIsTemporary = false;
  TRenameEvent FOnFieldRename;
  TDeleteEvent FOnFieldDelete;
  QString FSQL;
};

using TBaseTableInfoList = TOrloObjectList<TBaseTableInfo>;
using TBaseViewInfoList = TOrloObjectList<TBaseViewInfo>;

/// The system tables of a schema (a list type of its own).
class TSystemTableInfoList : public TOrloObjectList<TBaseTableInfo> {
public:
  using TOrloObjectList<TBaseTableInfo>::TOrloObjectList;
};

/// Orders List (a plain list, not owned) so that every object comes after the objects it depends on: sorts
/// it with Compare (stable), then runs passes that move an item j found after item i with References(i, j)
/// in front of i, while a pass moved something and fewer than 2 x Count passes ran. True when the passes
/// settled before that limit; false when they did not (objects that depend on each other in a circle) and
/// for an empty list. The list keeps its last order either way.
bool SortByReferences(QList<QObject *> &List, const std::function<int(const QObject *, const QObject *)> &Compare,
                      const std::function<bool(const QObject *, const QObject *)> &References);
/// `SortByReferences` with `CompareMetadataItems` and `MetadataItemReferences`.
bool SortByReferences(QList<QObject *> &List);
/// Items of exactly the same class: their `Name`s unquoted, compared ignoring ASCII case; otherwise A's
/// `SortOrder` minus B's. Both must be `TMetadataBaseItem`s.
int CompareMetadataItems(const QObject *A, const QObject *B);
/// Sorts List (stable) as `std::stable_sort` with `CompareMetadataItems` would, reading each item's class,
/// `SortOrder` and unquoted `Name` once rather than at every comparison.
void SortMetadataItems(QList<QObject *> &List);
/// True for the list announcements that change a list's contents (added, removed, extracted, modified, list
/// modified); false for the begin and end of a list update. Items that mirror their lists announce only these.
bool ChangesContents(TOrloCollectionNotification Action);
/// True when B is in A's `References` (A a `TMetadataBaseItem`).
bool MetadataItemReferences(const QObject *A, const QObject *B);

/// The tables and views of one database. Reading the schema is left to subclasses through the virtual
/// operations; the base fixes the lists, their ownership, the refresh order, the error report and the name
/// look-ups. Main thread.
class TBaseMetadata : public QObject {
  Q_OBJECT
  Q_PROPERTY(TOrloObjectListBase *Tables READ Tables)
  Q_PROPERTY(TOrloObjectListBase *UserTables READ UserTables)
  Q_PROPERTY(TOrloObjectListBase *SystemTables READ SystemTables)
  Q_PROPERTY(TOrloObjectListBase *Views READ Views)
  Q_PROPERTY(bool IncludeSystemTables READ IncludeSystemTables WRITE SetIncludeSystemTables)
  Q_PROPERTY(bool IgnoreRefreshErrors READ IgnoreRefreshErrors WRITE SetIgnoreRefreshErrors)
public:
  /// Empty lists, `IgnoreRefreshErrors` true, `IncludeSystemTables` false.
  Q_INVOKABLE explicit TBaseMetadata(QObject *AOwner = nullptr);
  /// Frees the tables and views (without notifications) and the lists.
  ~TBaseMetadata() override;

  /// Every table (owned).
  TBaseTableInfoList *Tables() const { return FTables.get(); }
  /// The tables that are not system tables, in `Tables` order (not owned by the list).
  TBaseTableInfoList *UserTables() const { return FUserTables.get(); }
  /// The system tables, in `Tables` order (not owned by the list).
  TSystemTableInfoList *SystemTables() const { return FSystemTables.get(); }
  /// Every view (owned).
  TBaseViewInfoList *Views() const { return FViews.get(); }
  /// A request to subclasses to include the engine's system tables; false after construction and `Clear`.
  bool IncludeSystemTables() const { return FIncludeSystemTables; }
  void SetIncludeSystemTables(bool Value) { FIncludeSystemTables = Value; }
  /// Read by subclasses: when false, a failed object is also handed to the application's error handler.
  bool IgnoreRefreshErrors() const { return FIgnoreRefreshErrors; }
  void SetIgnoreRefreshErrors(bool Value) { FIgnoreRefreshErrors = Value; }
  /// The number of indexes of all tables.
  qint32 IndexCount() const;
  /// The number of triggers of all tables (triggers of views are not counted).
  qint32 TriggerCount() const;

  /// The first table whose name matches TableName (both brought to `FullObjectName` and compared with
  /// `SameObjectName`, case ignored): t, [t], main.t and MAIN.T find the table t; temp.t does not. TableInfo
  /// is set to nullptr first; false when none matches. Never raises.
  bool FindTable(const QString &TableName, TBaseTableInfo *&TableInfo) const;
  /// The same for views.
  bool FindView(const QString &ViewName, TBaseViewInfo *&ViewInfo) const;
  /// Removes TableInfo from `Tables` and frees it.
  void RemoveTable(TBaseTableInfo *TableInfo);
  /// `RefreshObjects` with an error list; raises `ECustomException` "The following errors were encountered
  /// while refreshing schema: " CR LF CR LF and the lines (each followed by CR LF) when any was recorded. An
  /// exception of `RefreshObjects` passes unchanged.
  void RefreshSchema();

  /// Empties and refills `UserTables` and `SystemTables` from `Tables`, keeping its order.
  virtual void SplitTables();
  /// Brings `Tables` up to date; one line per failed object goes to Errors. Nothing here.
  virtual void RefreshTables(QStringList &Errors);
  /// The same for `Views`. Nothing here.
  virtual void RefreshViews(QStringList &Errors);
  /// Lists the table names (with SystemTables, those of the system tables); List is left untouched here.
  virtual void GetTableNames(QStringList &List, bool SystemTables);
  /// Lists the view names; List is left untouched here.
  virtual void GetViewNames(QStringList &List);
  /// A new table info of the model's kind, or nullptr here.
  virtual std::unique_ptr<TBaseTableInfo> CreateTableInfo() const;
  /// A new view info of the model's kind, or nullptr here.
  virtual std::unique_ptr<TBaseViewInfo> CreateViewInfo() const;
  /// The stored DDL of a table; the empty text here.
  virtual QString GetTableDDL(const QString &FullName);
  /// The stored DDL of a view; the empty text here.
  virtual QString GetViewDDL(const QString &FullName);
  /// The stored DDL of an object of OwnerName's schema; the empty text here.
  virtual QString GetObjectDDL(const QString &OwnerName, const QString &ObjectName);
  /// The stored DDL of a trigger; the empty text here.
  virtual QString GetTriggerDDL(const QString &OwnerName, const QString &ObjectName, bool IsTemporary);
  /// Empties TriggerNames here.
  virtual void GetTriggerNames(const QString &TableName, QStringList &TriggerNames);
  /// Empties TriggerNames here.
  virtual void GetTemporaryTriggerNames(const QString &TableName, QStringList &TriggerNames);
  /// False here.
  virtual bool IsSystemTable(const QString &TableName);
  /// False here.
  virtual bool IsTemporaryTable(const QString &TableName);
  /// False here.
  virtual bool IsTemporaryView(const QString &ViewName);
  /// A new `TBaseFieldInfo` (caller owns it).
  virtual std::unique_ptr<TBaseFieldInfo> CreateFieldInfo() const;
  /// `RefreshTables`, `SplitTables`, `RefreshViews`.
  virtual void RefreshObjects(QStringList &Errors);
  /// Empties `UserTables`, `SystemTables`, `Tables` and `Views` (in this order), then sets
  /// `IgnoreRefreshErrors` true and `IncludeSystemTables` false.
  virtual void Clear();
  /// `RefreshSchema` here.
  virtual void Refresh();
  /// `FindTable`, failing that `FindView`; Obj is written only when the result is true.
  virtual bool FindObject(const QString &ObjectName, TMetadataBaseItem *&Obj) const;

private:
  void ListChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  bool FIncludeSystemTables = false;
  bool FIgnoreRefreshErrors = true;
  std::unique_ptr<TBaseTableInfoList> FTables;
  std::unique_ptr<TBaseTableInfoList> FUserTables;
  std::unique_ptr<TSystemTableInfoList> FSystemTables;
  std::unique_ptr<TBaseViewInfoList> FViews;
};

/// Registers the item classes of this unit for creation by class (cloning). Called by `RegisterOrloData`.
void InitializeBaseMetadata();
