// The SQLite schema items: columns, tables, indexes and their columns, keys, UNIQUE and CHECK constraints,
// foreign keys, triggers, views and virtual tables, each keeping the parts of its SQL clause as properties.
#pragma once

#include "Orlo.DbCommon.BaseMetadata.h"

#include <memory>

class TTableGeneratedSQL;

// ---------------------------------------------------------------------------------------------------------
// Texts are stored as the parser delivered them; names of columns, constraints and collations unquoted. A
// table, view or virtual table rebuilds its `GeneratedSQL` (through Orlo.SQLite3.SQLGen) after every
// announced change of itself or of anything it holds, or once at the end of an update bracket
// (`BeginUpdate` ... `EndUpdate`). When the text cannot be built (an expression that does not parse raises
// "Could not parse expression"), the exception reaches the code that made the change, which stays made, and
// `GeneratedSQL` keeps its previous value. A table's first script is built (and fails) at that point too,
// but written out when first read. Main thread.
// ---------------------------------------------------------------------------------------------------------

/// One column of an index or key: a column name or an expression (never both), a collation and a direction.
class TSQLiteIndexFieldInfo : public TBaseIndexFieldInfo {
  Q_OBJECT
  Q_PROPERTY(QString Collate READ Collate WRITE SetCollate)
  Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
public:
  Q_INVOKABLE TSQLiteIndexFieldInfo();

  /// Inherited; then, when the name is not empty, empties `Expression`.
  void SetFieldName(const QString &Value) override;
  /// The collation name, unquoted; empty for none.
  QString Collate() const { return FCollate; }
  void SetCollate(const QString &Value) { SetField(FCollate, Value, "Collate"); }
  /// The indexed expression's text; empty for a plain column. A different, non-empty expression empties
  /// `FieldName` after announcing "Expression".
  QString Expression() const { return FExpression; }
  void SetExpression(const QString &Value);

private:
  QString FCollate;
  QString FExpression;
};

/// One column of a primary key.
class TSQLitePrimaryKeyFieldInfo : public TSQLiteIndexFieldInfo {
  Q_OBJECT
  Q_PROPERTY(bool Autoincrement READ Autoincrement WRITE SetAutoincrement)
public:
  Q_INVOKABLE TSQLitePrimaryKeyFieldInfo();

  /// AUTOINCREMENT was asked for (written only on a one-column key of a column declared INTEGER).
  bool Autoincrement() const { return FAutoincrement; }
  void SetAutoincrement(bool Value) { SetField(FAutoincrement, Value, "Autoincrement"); }

private:
  bool FAutoincrement = false;
};

using TSQLiteIndexFieldInfoList = TOrloObjectList<TSQLiteIndexFieldInfo>;
using TSQLitePrimaryKeyFieldInfoList = TOrloObjectList<TSQLitePrimaryKeyFieldInfo>;

/// An index of a table.
class TSQLiteIndexInfo : public TBaseIndexInfo {
  Q_OBJECT
  Q_PROPERTY(bool Unique READ Unique WRITE SetUnique)
  Q_PROPERTY(QString Where READ Where WRITE SetWhere)
public:
  Q_INVOKABLE TSQLiteIndexInfo();

  /// True when `Options` holds `ixUnique`; setting adds or removes it through `SetOptions`.
  bool Unique() const { return Options().testFlag(ixUnique); }
  void SetUnique(bool Value);
  /// The WHERE expression of a partial index; empty for a full index.
  QString Where() const { return FWhere; }
  void SetWhere(const QString &Value) { SetField(FWhere, Value, "Where"); }

  /// A new `TSQLiteIndexFieldInfo`.
  std::unique_ptr<TBaseIndexFieldInfo> CreateIndexField() const override;
  /// Every column's name quoted only when needed, or its expression as it is; joined by ", ".
  QString GetIndexFieldsDisplay() const override;

private:
  QString FWhere;
};

/// A UNIQUE table constraint.
class TSQLiteUniqueConstraintInfo : public TBaseConstraintInfo {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Fields")
  Q_PROPERTY(TOrloObjectListBase *Fields READ Fields WRITE SetFields)
  Q_PROPERTY(QString FieldsDisplay READ FieldsDisplay)
  Q_PROPERTY(QString ConflictClause READ ConflictClause WRITE SetConflictClause)
public:
  Q_INVOKABLE TSQLiteUniqueConstraintInfo();
  ~TSQLiteUniqueConstraintInfo() override;

  /// The columns (owned; the list owns its items). Changes announce "Fields" and "FieldsDisplay".
  TSQLiteIndexFieldInfoList *Fields() const { return FFields.get(); }
  /// Replaces the columns by clones of Value's; a null Value empties the list.
  void SetFields(const TOrloObjectListBase *Value);
  /// Every column's name quoted only when needed (an expression column gives an empty text), joined by ", ".
  QString FieldsDisplay() const;
  /// The ON CONFLICT action; empty for none.
  QString ConflictClause() const { return FConflictClause; }
  void SetConflictClause(const QString &Value) { SetField(FConflictClause, Value, "ConflictClause"); }

private:
  void FieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  std::unique_ptr<TSQLiteIndexFieldInfoList> FFields;
  QString FConflictClause;
};

/// A CHECK constraint (of a column or of the table).
class TSQLiteCheckConstraintInfo : public TBaseConstraintInfo {
  Q_OBJECT
  Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
public:
  Q_INVOKABLE TSQLiteCheckConstraintInfo();

  /// The condition's text, written back as it is.
  QString Expression() const { return FExpression; }
  void SetExpression(const QString &Value) { SetField(FExpression, Value, "Expression"); }

private:
  QString FExpression;
};

/// A foreign key with column lists (column-level and table-level alike).
class TSQLiteForeignKeyInfo : public TBaseConstraintInfo {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "ChildKey,ParentKey")
  Q_PROPERTY(TIdentString ParentTableName READ ParentTableName WRITE SetParentTableName)
  Q_PROPERTY(TStringList *ChildKey READ ChildKey WRITE SetChildKey)
  Q_PROPERTY(TStringList *ParentKey READ ParentKey WRITE SetParentKey)
  Q_PROPERTY(QString ChildKeyDisplay READ ChildKeyDisplay)
  Q_PROPERTY(QString ParentKeyDisplay READ ParentKeyDisplay)
  Q_PROPERTY(QString OnDeleteAction READ OnDeleteAction WRITE SetOnDeleteAction)
  Q_PROPERTY(QString OnUpdateAction READ OnUpdateAction WRITE SetOnUpdateAction)
  Q_PROPERTY(QString MatchIdentifier READ MatchIdentifier WRITE SetMatchIdentifier)
  Q_PROPERTY(QString Deferrable READ Deferrable WRITE SetDeferrable)
  Q_PROPERTY(QString Initially READ Initially WRITE SetInitially)
public:
  Q_INVOKABLE TSQLiteForeignKeyInfo();
  ~TSQLiteForeignKeyInfo() override;

  /// The referenced table, unquoted. A different name is stored and announced, then `ParentKey` is emptied:
  /// set the parent table before the parent columns.
  QString ParentTableName() const { return FParentTableName; }
  void SetParentTableName(const QString &Value);
  void SetParentTableName(const TIdentString &Value) { SetParentTableName(Value.Value); }
  /// The referencing columns, unquoted, in key order. Changes announce "ChildKey" and "ChildKeyDisplay".
  TMetadataStringList *ChildKey() const { return FChildKey.get(); }
  /// Assigns Value's lines (a null Value empties the key).
  void SetChildKey(const TStringList *Value);
  /// The referenced columns, unquoted; empty for the parent's primary key. Changes announce "ParentKey" and
  /// "ParentKeyDisplay".
  TMetadataStringList *ParentKey() const { return FParentKey.get(); }
  /// Assigns Value's lines (a null Value empties the key).
  void SetParentKey(const TStringList *Value);
  /// The child columns, each quoted only when needed, joined by ", ".
  QString ChildKeyDisplay() const;
  /// The parent columns, likewise.
  QString ParentKeyDisplay() const;
  /// SET NULL, SET DEFAULT, CASCADE, RESTRICT or NO ACTION; empty when absent.
  QString OnDeleteAction() const { return FOnDeleteAction; }
  void SetOnDeleteAction(const QString &Value) { SetField(FOnDeleteAction, Value, "OnDeleteAction"); }
  /// The ON UPDATE action, likewise.
  QString OnUpdateAction() const { return FOnUpdateAction; }
  void SetOnUpdateAction(const QString &Value) { SetField(FOnUpdateAction, Value, "OnUpdateAction"); }
  /// The MATCH name; empty when absent.
  QString MatchIdentifier() const { return FMatchIdentifier; }
  void SetMatchIdentifier(const QString &Value) { SetField(FMatchIdentifier, Value, "MatchIdentifier"); }
  /// "DEFERRABLE" or "NOT DEFERRABLE"; empty when absent.
  QString Deferrable() const { return FDeferrable; }
  void SetDeferrable(const QString &Value) { SetField(FDeferrable, Value, "Deferrable"); }
  /// "DEFERRED" or "IMMEDIATE"; empty when absent.
  QString Initially() const { return FInitially; }
  void SetInitially(const QString &Value) { SetField(FInitially, Value, "Initially"); }

private:
  std::unique_ptr<TMetadataStringList> FChildKey;
  QString FDeferrable;
  QString FOnDeleteAction;
  QString FOnUpdateAction;
  QString FParentTableName;
  QString FInitially;
  std::unique_ptr<TMetadataStringList> FParentKey;
  QString FMatchIdentifier;
};

/// A one-column foreign key, as the editors show it (the model itself does not make it). Setting the parent
/// table keeps the parent column.
class TSQLiteColumnForeignKeyInfo : public TBaseConstraintInfo {
  Q_OBJECT
  Q_PROPERTY(TIdentString ParentTableName READ ParentTableName WRITE SetParentTableName)
  Q_PROPERTY(TIdentString ParentColumn READ ParentColumn WRITE SetParentColumn)
  Q_PROPERTY(QString OnDeleteAction READ OnDeleteAction WRITE SetOnDeleteAction)
  Q_PROPERTY(QString OnUpdateAction READ OnUpdateAction WRITE SetOnUpdateAction)
  Q_PROPERTY(QString MatchIdentifier READ MatchIdentifier WRITE SetMatchIdentifier)
  Q_PROPERTY(QString Deferrable READ Deferrable WRITE SetDeferrable)
  Q_PROPERTY(QString Initially READ Initially WRITE SetInitially)
public:
  Q_INVOKABLE TSQLiteColumnForeignKeyInfo();

  /// The referenced table and column, unquoted; the actions and clauses as `TSQLiteForeignKeyInfo` has them.
  QString ParentTableName() const { return FParentTableName; }
  void SetParentTableName(const QString &Value) { SetField(FParentTableName, Value, "ParentTableName"); }
  void SetParentTableName(const TIdentString &Value) { SetParentTableName(Value.Value); }
  QString ParentColumn() const { return FParentColumn; }
  void SetParentColumn(const QString &Value) { SetField(FParentColumn, Value, "ParentColumn"); }
  void SetParentColumn(const TIdentString &Value) { SetParentColumn(Value.Value); }
  QString OnDeleteAction() const { return FOnDeleteAction; }
  void SetOnDeleteAction(const QString &Value) { SetField(FOnDeleteAction, Value, "OnDeleteAction"); }
  QString OnUpdateAction() const { return FOnUpdateAction; }
  void SetOnUpdateAction(const QString &Value) { SetField(FOnUpdateAction, Value, "OnUpdateAction"); }
  QString MatchIdentifier() const { return FMatchIdentifier; }
  void SetMatchIdentifier(const QString &Value) { SetField(FMatchIdentifier, Value, "MatchIdentifier"); }
  QString Deferrable() const { return FDeferrable; }
  void SetDeferrable(const QString &Value) { SetField(FDeferrable, Value, "Deferrable"); }
  QString Initially() const { return FInitially; }
  void SetInitially(const QString &Value) { SetField(FInitially, Value, "Initially"); }

private:
  QString FParentColumn;
  QString FDeferrable;
  QString FMatchIdentifier;
  QString FParentTableName;
  QString FInitially;
  QString FOnUpdateAction;
  QString FOnDeleteAction;
};

/// A trigger of a table or view. Its statement is part of the DDL text of its table or view.
class TSQLiteTriggerInfo : public TBaseTriggerInfo {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Columns")
  Q_PROPERTY(TStringList *Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(QString ColumnsDisplay READ ColumnsDisplay)
  Q_PROPERTY(QString TriggerBody READ TriggerBody WRITE SetTriggerBody)
  Q_PROPERTY(QString WhenClause READ WhenClause WRITE SetWhenClause)
  Q_PROPERTY(QString DatabaseEvent READ DatabaseEvent WRITE SetDatabaseEvent)
  Q_PROPERTY(QString TriggerAction READ TriggerAction WRITE SetTriggerAction)
  Q_PROPERTY(QString WhenExpression READ WhenExpression WRITE SetWhenExpression)
public:
  Q_INVOKABLE TSQLiteTriggerInfo();
  ~TSQLiteTriggerInfo() override;

  /// The columns of UPDATE OF, as written. Changes announce "Columns" and "ColumnsDisplay".
  TMetadataStringList *Columns() const { return FColumns.get(); }
  /// Assigns Value's lines (a null Value empties the list).
  void SetColumns(const TStringList *Value);
  /// The columns, each quoted only when needed, joined by ", ".
  QString ColumnsDisplay() const;
  /// The body statements between BEGIN and END.
  QString TriggerBody() const { return FTriggerBody; }
  void SetTriggerBody(const QString &Value) { SetField(FTriggerBody, Value, "TriggerBody"); }
  /// BEFORE, AFTER or INSTEAD OF; empty when absent.
  QString WhenClause() const { return FWhenClause; }
  void SetWhenClause(const QString &Value) { SetField(FWhenClause, Value, "WhenClause"); }
  /// DELETE, INSERT, UPDATE or UPDATE OF. A different event is stored and announced; then `Columns` is
  /// emptied unless the event is UPDATE OF (any letter case).
  QString DatabaseEvent() const { return FDatabaseEvent; }
  void SetDatabaseEvent(const QString &Value);
  /// FOR EACH ROW; empty when absent.
  QString TriggerAction() const { return FTriggerAction; }
  void SetTriggerAction(const QString &Value) { SetField(FTriggerAction, Value, "TriggerAction"); }
  /// The WHEN condition's text; empty when absent.
  QString WhenExpression() const { return FWhenExpression; }
  void SetWhenExpression(const QString &Value) { SetField(FWhenExpression, Value, "WhenExpression"); }

private:
  QString FWhenExpression;
  QString FWhenClause;
  QString FTriggerAction;
  QString FDatabaseEvent;
  std::unique_ptr<TMetadataStringList> FColumns;
  QString FTriggerBody;
};

/// One column of a table with its column constraints.
class TSQLiteFieldInfo : public TBaseFieldInfo {
  Q_OBJECT
  Q_PROPERTY(TIdentString NotNullConstraintName READ NotNullConstraintName WRITE SetNotNullConstraintName)
  Q_PROPERTY(QString NotNullConflictClause READ NotNullConflictClause WRITE SetNotNullConflictClause)
  Q_PROPERTY(bool Unique READ Unique WRITE SetUnique)
  Q_PROPERTY(TIdentString UniqueConstraintName READ UniqueConstraintName WRITE SetUniqueConstraintName)
  Q_PROPERTY(QString UniqueConflictClause READ UniqueConflictClause WRITE SetUniqueConflictClause)
  Q_PROPERTY(TIdentString CollateConstraintName READ CollateConstraintName WRITE SetCollateConstraintName)
  Q_PROPERTY(QString CollateValue READ CollateValue WRITE SetCollateValue)
  Q_PROPERTY(TIdentString DefaultConstraintName READ DefaultConstraintName WRITE SetDefaultConstraintName)
  Q_PROPERTY(TIdentString GeneratedConstraintName READ GeneratedConstraintName WRITE SetGeneratedConstraintName)
  Q_PROPERTY(QString GeneratedExpr READ GeneratedExpr WRITE SetGeneratedExpr)
  Q_PROPERTY(QString GeneratedStorage READ GeneratedStorage WRITE SetGeneratedStorage)
  Q_PROPERTY(QString FKDisplay READ FKDisplay WRITE SetFKDisplay)
public:
  Q_INVOKABLE TSQLiteFieldInfo();

  /// The CONSTRAINT names of the column constraints (unquoted; empty for unnamed ones) and their ON CONFLICT
  /// actions (empty for none).
  QString NotNullConstraintName() const { return FNotNullConstraintName; }
  void SetNotNullConstraintName(const QString &Value) {
    SetField(FNotNullConstraintName, Value, "NotNullConstraintName");
  }
  void SetNotNullConstraintName(const TIdentString &Value) { SetNotNullConstraintName(Value.Value); }
  QString NotNullConflictClause() const { return FNotNullConflictClause; }
  void SetNotNullConflictClause(const QString &Value) {
    SetField(FNotNullConflictClause, Value, "NotNullConflictClause");
  }
  /// The column carries a column-level UNIQUE.
  bool Unique() const { return FUnique; }
  void SetUnique(bool Value) { SetField(FUnique, Value, "Unique"); }
  QString UniqueConstraintName() const { return FUniqueConstraintName; }
  void SetUniqueConstraintName(const QString &Value) { SetField(FUniqueConstraintName, Value, "UniqueConstraintName"); }
  void SetUniqueConstraintName(const TIdentString &Value) { SetUniqueConstraintName(Value.Value); }
  QString UniqueConflictClause() const { return FUniqueConflictClause; }
  void SetUniqueConflictClause(const QString &Value) { SetField(FUniqueConflictClause, Value, "UniqueConflictClause"); }
  QString CollateConstraintName() const { return FCollateConstraintName; }
  void SetCollateConstraintName(const QString &Value) {
    SetField(FCollateConstraintName, Value, "CollateConstraintName");
  }
  void SetCollateConstraintName(const TIdentString &Value) { SetCollateConstraintName(Value.Value); }
  /// The collation name as written in the DDL (quotes kept); empty for none.
  QString CollateValue() const { return FCollateValue; }
  void SetCollateValue(const QString &Value) { SetField(FCollateValue, Value, "CollateValue"); }
  QString DefaultConstraintName() const { return FDefaultConstraintName; }
  void SetDefaultConstraintName(const QString &Value) {
    SetField(FDefaultConstraintName, Value, "DefaultConstraintName");
  }
  void SetDefaultConstraintName(const TIdentString &Value) { SetDefaultConstraintName(Value.Value); }
  QString GeneratedConstraintName() const { return FGeneratedConstraintName; }
  void SetGeneratedConstraintName(const QString &Value) {
    SetField(FGeneratedConstraintName, Value, "GeneratedConstraintName");
  }
  void SetGeneratedConstraintName(const TIdentString &Value) { SetGeneratedConstraintName(Value.Value); }
  /// The generating expression; empty for an ordinary column.
  QString GeneratedExpr() const { return FGeneratedExpr; }
  void SetGeneratedExpr(const QString &Value) { SetField(FGeneratedExpr, Value, "GeneratedExpr"); }
  /// STORED or VIRTUAL as written; empty when not given.
  QString GeneratedStorage() const { return FGeneratedStorage; }
  void SetGeneratedStorage(const QString &Value) { SetField(FGeneratedStorage, Value, "GeneratedStorage"); }
  /// Display text of the column's foreign keys ("parent.column" pairs joined by ", "); stored without
  /// announcement.
  QString FKDisplay() const { return FFKDisplay; }
  void SetFKDisplay(const QString &Value) { FFKDisplay = Value; }

private:
  QString FCollateValue;
  bool FUnique = false;
  QString FUniqueConflictClause;
  QString FNotNullConflictClause;
  QString FUniqueConstraintName;
  QString FCollateConstraintName;
  QString FNotNullConstraintName;
  QString FDefaultConstraintName;
  QString FGeneratedConstraintName;
  QString FGeneratedExpr;
  QString FGeneratedStorage;
  QString FFKDisplay;
};

/// The generated-script bracket shared by tables, views and virtual tables: while a bracket is open,
/// announcements are only counted; the outermost `EndUpdate` after at least one counted change builds the text
/// once.
struct TGeneratedSQLLock {
  qint32 LockCount = 0;
  qint32 UpdateCount = 0;
};

using TSQLiteUniqueConstraintInfoList = TOrloObjectList<TSQLiteUniqueConstraintInfo>;
using TSQLiteCheckConstraintInfoList = TOrloObjectList<TSQLiteCheckConstraintInfo>;
using TSQLiteForeignKeyInfoList = TOrloObjectList<TSQLiteForeignKeyInfo>;
using TSQLiteTriggerInfoList = TOrloObjectList<TSQLiteTriggerInfo>;

/// One table with its columns, keys, constraints, indexes and triggers, and its generated CREATE script.
class TSQLiteTableInfo : public TBaseTableInfo {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "ForeignKeys,UniqueConstraints,CheckConstraints,PrimaryKeyColumns")
  Q_PROPERTY(TOrloObjectListBase *ForeignKeys READ ForeignKeys WRITE SetForeignKeys)
  Q_PROPERTY(TOrloObjectListBase *UniqueConstraints READ UniqueConstraints WRITE SetUniqueConstraints)
  Q_PROPERTY(TOrloObjectListBase *CheckConstraints READ CheckConstraints WRITE SetCheckConstraints)
  Q_PROPERTY(TIdentString PrimaryKeyConstraintName READ PrimaryKeyConstraintName WRITE SetPrimaryKeyConstraintName)
  Q_PROPERTY(QString PrimaryKeyConflictClause READ PrimaryKeyConflictClause WRITE SetPrimaryKeyConflictClause)
  Q_PROPERTY(TOrloObjectListBase *PrimaryKeyColumns READ PrimaryKeyColumns WRITE SetPrimaryKeyColumns)
  Q_PROPERTY(QString GeneratedSQL READ GeneratedSQL)
  Q_PROPERTY(QString ChangeScript READ ChangeScript WRITE SetChangeScript)
  Q_PROPERTY(bool WithoutRowID READ WithoutRowID WRITE SetWithoutRowID)
  Q_PROPERTY(bool Strict READ Strict WRITE SetStrict)
public:
  Q_INVOKABLE TSQLiteTableInfo();
  ~TSQLiteTableInfo() override;

  /// Foreign keys, column and table level (owned; the list owns its items).
  TSQLiteForeignKeyInfoList *ForeignKeys() const { return FForeignKeys.get(); }
  void SetForeignKeys(const TOrloObjectListBase *Value);
  /// UNIQUE table constraints (owned; the list owns its items).
  TSQLiteUniqueConstraintInfoList *UniqueConstraints() const { return FUniqueConstraints.get(); }
  void SetUniqueConstraints(const TOrloObjectListBase *Value);
  /// CHECK constraints, column and table level (owned; the list owns its items).
  TSQLiteCheckConstraintInfoList *CheckConstraints() const { return FCheckConstraints.get(); }
  void SetCheckConstraints(const TOrloObjectListBase *Value);
  /// The CONSTRAINT name of the primary key, unquoted.
  QString PrimaryKeyConstraintName() const { return FPrimaryKeyConstraintName; }
  void SetPrimaryKeyConstraintName(const QString &Value) {
    SetField(FPrimaryKeyConstraintName, Value, "PrimaryKeyConstraintName");
  }
  void SetPrimaryKeyConstraintName(const TIdentString &Value) { SetPrimaryKeyConstraintName(Value.Value); }
  /// The ON CONFLICT action of the primary key; empty for none.
  QString PrimaryKeyConflictClause() const { return FPrimaryKeyConflictClause; }
  void SetPrimaryKeyConflictClause(const QString &Value) {
    SetField(FPrimaryKeyConflictClause, Value, "PrimaryKeyConflictClause");
  }
  /// The primary-key columns in key order (owned; the list owns its items).
  TSQLitePrimaryKeyFieldInfoList *PrimaryKeyColumns() const { return FPrimaryKeyColumns.get(); }
  void SetPrimaryKeyColumns(const TOrloObjectListBase *Value);
  /// The generated CREATE script of the table with its indexes and triggers.
  QString GeneratedSQL() const;
  /// The script that turns the table in the database into this one (set by the table designer).
  QString ChangeScript() const { return FChangeScript; }
  void SetChangeScript(const QString &Value) { SetField(FChangeScript, Value, "ChangeScript"); }
  /// The table is declared WITHOUT ROWID.
  bool WithoutRowID() const { return FWithoutRowID; }
  void SetWithoutRowID(bool Value) { SetField(FWithoutRowID, Value, "WithoutRowID"); }
  /// The table is declared STRICT.
  bool Strict() const { return FStrict; }
  void SetStrict(bool Value) { SetField(FStrict, Value, "Strict"); }
  /// A shadow table of a full-text or R-tree virtual table.
  bool IsShadow() const { return FIsShadow; }
  void SetIsShadow(bool Value) { SetField(FIsShadow, Value, "IsShadow"); }

  /// Opens an update bracket (the first resets the change count).
  void BeginUpdate();
  /// Closes one; the outermost after a counted change rebuilds `GeneratedSQL` once. Nothing without an open
  /// bracket.
  void EndUpdate();
  /// Rebuilds `GeneratedSQL` now and announces "GeneratedSQL" when the text changed; raises what building
  /// raises (the text then stays).
  void UpdateGeneratedSQL();

  using TBaseTableInfo::NotifyPropertyChanged;
  /// Inherited; then counts the change inside a bracket, else rebuilds `GeneratedSQL` (not for "GeneratedSQL").
  void NotifyPropertyChanged(const QString &PropertyName) override;
  /// The stored SQL and ";" CR LF, then for every index and trigger CR LF, its stored SQL and ";" CR LF.
  QString GetDDLText() const override;
  /// Inherited; then `IsShadow`, the key's conflict clause and name and the four own lists are emptied.
  /// `WithoutRowID`, `Strict`, `GeneratedSQL` and `ChangeScript` stay.
  void Clear() override;
  /// Inherited; then every name equal to OldName (ASCII case ignored) becomes NewName in the unique
  /// constraints, the foreign keys' child keys, the primary-key columns and the triggers' column lists.
  /// Parent keys, CHECK texts and trigger bodies are not rewritten.
  void FieldRenamed(QObject *Sender, const QString &OldName, const QString &NewName) override;
  /// Inherited; then every entry naming FieldName is removed from the same lists (each walked from its
  /// end); constraints, keys and triggers stay, also when empty.
  void FieldDeleted(const QString &FieldName) override;
  /// A new `TSQLiteIndexInfo`.
  std::unique_ptr<TBaseIndexInfo> CreateIndex() const override;
  /// A new `TSQLiteFieldInfo`.
  std::unique_ptr<TBaseFieldInfo> CreateField() const override;
  /// A new `TSQLiteTriggerInfo`.
  std::unique_ptr<TBaseTriggerInfo> CreateTrigger() const override;

private:
  void OwnListChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  bool FIsShadow = false;
  QString FPrimaryKeyConflictClause;
  QString FPrimaryKeyConstraintName;
  std::unique_ptr<TSQLitePrimaryKeyFieldInfoList> FPrimaryKeyColumns;
  std::unique_ptr<TSQLiteUniqueConstraintInfoList> FUniqueConstraints;
  std::unique_ptr<TSQLiteCheckConstraintInfoList> FCheckConstraints;
  std::unique_ptr<TSQLiteForeignKeyInfoList> FForeignKeys;
  mutable QString FGeneratedSQL;
  // The first script, built and checked but not yet written: written when first read (or compared).
  mutable std::unique_ptr<TTableGeneratedSQL> FPendingSQL;
  QString FChangeScript;
  TGeneratedSQLLock FLock;
  bool FWithoutRowID = false;
  bool FStrict = false;
};

/// One view with its column names, query and triggers, and its generated CREATE script.
class TSQLiteViewInfo : public TBaseViewInfo {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Columns,Triggers")
  Q_PROPERTY(TStringList *Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(QString ColumnsDisplay READ ColumnsDisplay)
  Q_PROPERTY(QString AsClause READ AsClause WRITE SetAsClause)
  Q_PROPERTY(TOrloObjectListBase *Triggers READ Triggers WRITE SetTriggers)
  Q_PROPERTY(QString GeneratedSQL READ GeneratedSQL)
  Q_PROPERTY(QString ChangeScript READ ChangeScript WRITE SetChangeScript)
public:
  Q_INVOKABLE TSQLiteViewInfo();
  ~TSQLiteViewInfo() override;

  /// The column names after the view name, as written; empty when none. Changes announce "Columns" and
  /// "ColumnsDisplay".
  TMetadataStringList *Columns() const { return FColumns.get(); }
  /// Assigns Value's lines (a null Value empties the list).
  void SetColumns(const TStringList *Value);
  /// The column names, each quoted only when needed, joined by ", ".
  QString ColumnsDisplay() const;
  /// The view's SELECT.
  QString AsClause() const { return FAsClause; }
  void SetAsClause(const QString &Value) { SetField(FAsClause, Value, "AsClause"); }
  /// The triggers on the view (owned; the list owns its items).
  TSQLiteTriggerInfoList *Triggers() const { return FTriggers.get(); }
  void SetTriggers(const TOrloObjectListBase *Value);
  /// The generated CREATE script of the view with its triggers.
  QString GeneratedSQL() const { return FGeneratedSQL; }
  /// The script that turns the view in the database into this one (set by the view designer).
  QString ChangeScript() const { return FChangeScript; }
  void SetChangeScript(const QString &Value) { SetField(FChangeScript, Value, "ChangeScript"); }

  /// As `TSQLiteTableInfo::BeginUpdate`.
  void BeginUpdate();
  /// As `TSQLiteTableInfo::EndUpdate`.
  void EndUpdate();
  /// Rebuilds `GeneratedSQL` (`GetViewGeneratedSQL`) now; announces "GeneratedSQL" when the text changed.
  void UpdateGeneratedSQL();

  using TBaseViewInfo::NotifyPropertyChanged;
  /// As `TSQLiteTableInfo::NotifyPropertyChanged`.
  void NotifyPropertyChanged(const QString &PropertyName) override;
  /// The stored SQL and ";" CR LF, then for every trigger CR LF, its stored SQL and ";" CR LF.
  QString GetDDLText() const override;
  /// Inherited; then `AsClause` empty and `Triggers` emptied; `Columns`, `GeneratedSQL` and `ChangeScript`
  /// stay.
  void Clear() override;

private:
  void TriggersChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  std::unique_ptr<TMetadataStringList> FColumns;
  QString FAsClause;
  std::unique_ptr<TSQLiteTriggerInfoList> FTriggers;
  QString FGeneratedSQL;
  QString FChangeScript;
  TGeneratedSQLLock FLock;
};

/// One virtual table: a module with its arguments, the columns the connection reports, and its generated
/// CREATE VIRTUAL TABLE statement. Not a table of the model's class tree; its sort order is 0.
class TSQLiteVirtualTableInfo : public TMetadataBaseItem {
  Q_OBJECT
  Q_PROPERTY(TIdentString TableName READ TableName WRITE SetTableName)
  Q_PROPERTY(TIdentString ModuleName READ ModuleName WRITE SetModuleName)
  Q_PROPERTY(QString ModuleArguments READ ModuleArguments WRITE SetModuleArguments)
  Q_PROPERTY(QString GeneratedSQL READ GeneratedSQL)
  Q_PROPERTY(QString ChangeScript READ ChangeScript WRITE SetChangeScript)
  Q_PROPERTY(QString ChangeScript1 READ ChangeScript1 WRITE SetChangeScript1)
  Q_PROPERTY(QString ChangeScript2 READ ChangeScript2 WRITE SetChangeScript2)
  Q_PROPERTY(QString OldTableName READ OldTableName WRITE SetOldTableName)
public:
  Q_INVOKABLE TSQLiteVirtualTableInfo();
  ~TSQLiteVirtualTableInfo() override;

  /// The model's name of the table (schema-qualified outside main).
  QString TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { SetField(FTableName, Value, "TableName"); }
  void SetTableName(const TIdentString &Value) { SetTableName(Value.Value); }
  /// The module name, unquoted.
  QString ModuleName() const { return FModuleName; }
  void SetModuleName(const QString &Value) { SetField(FModuleName, Value, "ModuleName"); }
  void SetModuleName(const TIdentString &Value) { SetModuleName(Value.Value); }
  /// The module arguments, one per line.
  QString ModuleArguments() const { return FModuleArguments; }
  void SetModuleArguments(const QString &Value) { SetField(FModuleArguments, Value, "ModuleArguments"); }
  /// The generated CREATE VIRTUAL TABLE statement.
  QString GeneratedSQL() const { return FGeneratedSQL; }
  /// The change script of the virtual-table designer, and its two halves.
  QString ChangeScript() const { return FChangeScript; }
  void SetChangeScript(const QString &Value) { SetField(FChangeScript, Value, "ChangeScript"); }
  QString ChangeScript1() const { return FChangeScript1; }
  void SetChangeScript1(const QString &Value) { SetField(FChangeScript1, Value, "ChangeScript1"); }
  QString ChangeScript2() const { return FChangeScript2; }
  void SetChangeScript2(const QString &Value) { SetField(FChangeScript2, Value, "ChangeScript2"); }
  /// The table's name before the designer's change.
  QString OldTableName() const { return FOldTableName; }
  void SetOldTableName(const QString &Value) { SetField(FOldTableName, Value, "OldTableName"); }
  /// `TableName`.
  QString FullTableName() const { return FTableName; }
  /// `TableName`.
  QString NativeFullTableName() const { return FTableName; }
  /// The stored CREATE VIRTUAL TABLE statement.
  QString SQL() const { return FSQL; }
  void SetSQL(const QString &Value) { SetField(FSQL, Value, "SQL"); }
  /// The columns the connection reports (owned; the list owns its items).
  TBaseFieldInfoList *Fields() const { return FFields.get(); }
  void SetFields(const TOrloObjectListBase *Value);

  /// As `TSQLiteTableInfo::BeginUpdate`.
  void BeginUpdate();
  /// As `TSQLiteTableInfo::EndUpdate`.
  void EndUpdate();
  /// Rebuilds `GeneratedSQL` (`GetCreateVirtualTableSQL`) now; announces "GeneratedSQL" when it changed.
  void UpdateGeneratedSQL();

  using TMetadataBaseItem::NotifyPropertyChanged;
  /// As `TSQLiteTableInfo::NotifyPropertyChanged`.
  void NotifyPropertyChanged(const QString &PropertyName) override;
  /// `TableName`.
  QString GetName() const override;
  /// The stored SQL and ";" CR LF.
  QString GetDDLText() const override;
  /// Inherited; then `SQL` and `TableName` empty, `Fields` emptied, `ModuleArguments` and `ModuleName`
  /// empty.
  void Clear() override;

private:
  void FieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  QString FSQL;
  QString FTableName;
  std::unique_ptr<TBaseFieldInfoList> FFields;
  QString FModuleArguments;
  QString FModuleName;
  QString FGeneratedSQL;
  QString FChangeScript;
  TGeneratedSQLLock FLock;
  QString FOldTableName;
  QString FChangeScript1;
  QString FChangeScript2;
};

/// Registers the classes of this unit for creation by class (cloning, object lists). Called by
/// `RegisterOrloData`.
void InitializeSQLiteMetadataInfo();
