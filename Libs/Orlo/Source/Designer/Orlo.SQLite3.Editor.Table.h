// The table designer's editor: compares an edited copy of a table with the table in the database, keeps the
// column mapping between them and writes the change script that renames or rebuilds the table.
#pragma once

#include "Orlo.SQLite3.Editor.Base.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.SQLGen.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class IAsync;

/// The savepoint inside which every designer script runs.
inline constexpr const char *DesignSavepointName = "tessera_apply_design_transaction";
/// The prefix of the names of tables moved aside while a table is rebuilt.
inline constexpr const char *DesignTempTablePrefix = "_tessera_temp_table_";

/// What separates an edited table from the table in the database; a set of flags except `ckNewTable`, which
/// comes alone.
enum TTableChangeKind : int {
  ckNone = 0,       ///< no destination, or nothing watched differs
  ckNewTable = 1,   ///< a destination without a source
  ckName = 2,       ///< the table name differs (letter case counts)
  ckIndexes = 4,    ///< the indexes differ
  ckTriggers = 8,   ///< the triggers differ
  ckStructure = 16, ///< columns, keys, constraints or table options (temporary, WITHOUT ROWID, STRICT) differ
};

/// The change kind between Source (the table in the database, null for a new table) and Dest (the edited copy,
/// null for none). Texts are compared as the engine reads them: keywords in any letter case, collation and
/// trigger column names without quotes and in any letter case, ASC as no order. Raises "Can not compare property ..." when a property cannot be compared. Main thread.
int GetTableChangeKind(const TSQLiteTableInfo *Source, const TSQLiteTableInfo *Dest);

/// The name by which the table's rowid can be selected: empty for a WITHOUT ROWID table, else the first of
/// "rowid", "_rowid_", "oid" that no column bears (ASCII case ignored), empty when all three are columns.
QString GetRowIDAlias(const TBaseTableInfo *Table);

/// True when Name is an index the engine makes for a PRIMARY KEY or UNIQUE constraint ("sqlite_autoindex_..."):
/// it is neither dropped nor created by a script, the constraint brings it.
bool IsEngineIndexName(const QString &Name);

/// Watches the destination (the edited copy of a table) against the source (the table as the database holds
/// it, null for a new table). After every change of the destination's generated DDL it writes, once per burst
/// of changes and later on the main thread, the change script into the destination's `ChangeScript` and sets
/// `Modified`. Source and destination are not owned: the editor forgets either one when that one is destroyed,
/// and detaches its handlers from the destination when the editor itself is destroyed. Main thread.
///
/// The script renames the table when only its name changed (with `legacy_alter_table` off, so that foreign
/// keys, views and triggers elsewhere follow the new name, and on engines before 3.26 with foreign keys on,
/// which those need to carry foreign keys along; a change of letter case alone goes through a temporary
/// name). Any other change rebuilds the table: with `legacy_alter_table` on and foreign keys off,
/// inside the savepoint, the source's own indexes and triggers are dropped, the source is moved aside under a
/// temporary name, the new table is created under the source's name, the rows are copied through the column
/// mapping (the rowid through the alias the new table has when the script is made; generated columns are
/// never written), the moved-aside table is dropped and the indexes and triggers are created again (the
/// engine's own indexes of keys and UNIQUE constraints come with the table). Renamed columns (on engines from
/// 3.25 on) are built under their source names and renamed last by the engine, with `legacy_alter_table` off,
/// so that every view and trigger that names them follows; the table's own triggers that the user left as
/// they were are created before those renames, changed and new ones after them. A new name is
/// given last: inside the savepoint with `legacy_alter_table` off on engines from 3.26 on (which rewrite
/// references then even while foreign keys are off), after foreign keys are back on with older ones.
class TSQLiteTableEditor : public TSQLiteBaseEditor {
  Q_OBJECT
  Q_PROPERTY(TSQLiteTableInfo *DestTableInfo READ DestTableInfo WRITE SetDestTableInfo)
  Q_PROPERTY(TSQLiteTableInfo *SourceTableInfo READ SourceTableInfo WRITE SetSourceTableInfo)
public:
  Q_INVOKABLE explicit TSQLiteTableEditor(QObject *Parent = nullptr);
  /// Detaches from the destination, drops pending script updates and frees the mapping.
  ~TSQLiteTableEditor() override;

  /// The edited copy, or null.
  TSQLiteTableInfo *DestTableInfo() const { return FDestTableInfo.data(); }
  /// Attaches Value (detaching the former destination) and rebuilds the column mapping from the source set at
  /// that moment, announcing "DestTableInfo", when it differs; always queues a script update.
  void SetDestTableInfo(TSQLiteTableInfo *Value);
  /// The table in the database, or null for a new table.
  TSQLiteTableInfo *SourceTableInfo() const { return FSourceTableInfo.data(); }
  /// Assigns and announces "SourceTableInfo" when it differs; nothing else (set it before the destination).
  void SetSourceTableInfo(TSQLiteTableInfo *Value);

  /// The source-to-destination column pairs (owned by the editor); the rowid pair first when both tables have
  /// a rowid alias.
  const TColumnMappingList &ColumnMapping() const { return *FColumnMapping; }
  /// `GetTableChangeKind` of the current source and destination.
  int GetChangeKind() const;

  /// Writes the change script into the destination's `ChangeScript` and sets `Modified` now (what the queued
  /// update does later); nothing changes when the script cannot be built, whose error is raised. `Modified` is
  /// false without a destination.
  void UpdateChangeScript();
  /// Appends the change script, one statement per string, each followed by ";" and CR LF; nothing without a
  /// destination or change. Raises what the SQL generation raises (an expression that does not parse gives
  /// "Could not parse expression") and appends nothing then.
  void GetSQL(QStringList &SQL) override;

private:
  void BuildColumnMapping();
  void QueueUpdate();
  void Detach(TSQLiteTableInfo *Table);
  void DestPropertyChanged(QObject *Sender, const QString &PropertyName);
  void DestFieldRenamed(QObject *Sender, const QString &OldName, const QString &NewName);
  void DestFieldDeleted(QObject *Sender, const QString &FieldName);

  std::unique_ptr<TColumnMappingList> FColumnMapping;
  QPointer<TSQLiteTableInfo> FDestTableInfo;
  QPointer<TSQLiteTableInfo> FSourceTableInfo;
  std::shared_ptr<IAsync> FAsync;
};
