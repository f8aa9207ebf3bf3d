// The column layouts: the columns the user chose to show for a table on the Data tab, kept between runs.
#pragma once

#include "Orlo.System.Collections.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TStringList;

/// The columns to show for one table of one alias, in display order. `Columns` is owned: assigning copies the
/// lines, assigning nothing empties it. Setters announce nothing. Registered for creation by name. Main thread.
class TColumnsCacheItem : public QObject {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Columns")
  Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
  Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
  Q_PROPERTY(TStringList *Columns READ Columns WRITE SetColumns)
  Q_MOC_INCLUDE("Platform.Classes.h")
public:
  /// An entry with empty names and no columns.
  Q_INVOKABLE TColumnsCacheItem();
  ~TColumnsCacheItem() override;

  const QString &AliasName() const { return FAliasName; }
  void SetAliasName(const QString &Value) { FAliasName = Value; }
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The field names to show, owned by the entry.
  TStringList *Columns() const { return FColumns.get(); }
  /// Copies Value's lines; a null Value empties the list.
  void SetColumns(const TStringList *Value);

private:
  QString FAliasName;
  QString FTableName;
  std::unique_ptr<TStringList> FColumns;
};

/// The column layouts of all tables. Alias and table names are compared exactly, letter case included: a
/// layout stored for "Main"."T1" is not the one of "main"."t1". Registered for creation by name. Main thread.
class TColumnsCache : public TOrloObjectList<TColumnsCacheItem> {
  Q_OBJECT
public:
  Q_INVOKABLE TColumnsCache();
  ~TColumnsCache() override;

  /// The first entry whose alias and table name equal the given ones exactly; null when there is none.
  TColumnsCacheItem *Find(const QString &AliasName, const QString &TableName) const;
  /// Stores the columns of a table: finds its entry, appending a new one when there is none; then the entry's
  /// columns become a copy of Columns when it holds at least one line, otherwise (null or empty) the entry is
  /// removed, so that storing no columns forgets the table's layout.
  void SetColumns(const QString &AliasName, const QString &TableName, const TStringList *Columns);
  /// As above with the lines of Columns.
  void SetColumns(const QString &AliasName, const QString &TableName, const QStringList &Columns);
  /// Gives every entry of OldAliasName the new alias, visiting from the last entry to the first. Changes the
  /// entries only: observers are not told.
  void RenameAlias(const QString &OldAliasName, const QString &NewAliasName);
  /// Gives the entry that `Find`(AliasName, OldTableName) answers the new table name; nothing when there is
  /// none. Observers are not told.
  void RenameTable(const QString &AliasName, const QString &OldTableName, const QString &NewTableName);
  /// Deletes every entry of AliasName, visiting from the last entry to the first.
  void ClearAlias(const QString &AliasName);
};

/// Initialization of this unit: registers `TColumnsCacheItem` and `TColumnsCache` for creation by name. Called
/// by `RegisterTesseraCommon`.
void InitializeColumnsCache();
/// Finalization: forgets those classes.
void FinalizeColumnsCache();
