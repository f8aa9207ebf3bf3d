// The virtual-table designer's editor: compares an edited copy of a virtual table with the table in the
// database and writes the script that moves the old table aside, creates the new one and drops the old one,
// in two halves between which the rows are copied.
#pragma once

#include "Orlo.SQLite3.Editor.Base.h"

#include "Orlo.SQLite3.MetadataInfo.h"

#include <QStringList>

#include <memory>

/// Watches an edited copy of a virtual table (the destination) against the virtual table in the database (the
/// source). Every change of the destination's generated DDL queues one script update on the main thread: the
/// whole script goes into the destination's `ChangeScript`, its halves into `ChangeScript1` and
/// `ChangeScript2`, the name of the moved-aside old table into `OldTableName`, and `Modified` becomes "source
/// and destination differ". Source and destination are not owned; the editor forgets either when it is
/// destroyed and stops observing the destination when the editor itself goes. Main thread.
class TSQLiteVirtualTableEditor : public TSQLiteObjectEditor {
  Q_OBJECT
  Q_PROPERTY(TSQLiteVirtualTableInfo *DestTableInfo READ DestTableInfo WRITE SetDestTableInfo)
  Q_PROPERTY(TSQLiteVirtualTableInfo *SourceTableInfo READ SourceTableInfo WRITE SetSourceTableInfo)
public:
  /// Change kinds: 0 nothing to do, 1 a new virtual table; otherwise these flags or-ed.
  enum TChangeKind { ckNone = 0, ckNew = 1, ckName = 2, ckModule = 4 };

  /// The line that stands between the two halves of the whole script.
  static QString CopyCommentLine();

  Q_INVOKABLE explicit TSQLiteVirtualTableEditor(QObject *Parent = nullptr);
  /// Stops observing the destination and drops pending script updates.
  ~TSQLiteVirtualTableEditor() override;

  /// The edited copy, or nullptr.
  TSQLiteVirtualTableInfo *DestTableInfo() const { return static_cast<TSQLiteVirtualTableInfo *>(DestObject()); }
  /// Detaches from the former destination, observes Value and announces "DestTableInfo" when Value differs;
  /// in every case queues a script update.
  void SetDestTableInfo(TSQLiteVirtualTableInfo *Value);
  /// The virtual table in the database; nullptr for a new one.
  TSQLiteVirtualTableInfo *SourceTableInfo() const { return static_cast<TSQLiteVirtualTableInfo *>(SourceObject()); }
  /// Assigns and announces "SourceTableInfo" when Value differs; nothing else.
  void SetSourceTableInfo(TSQLiteVirtualTableInfo *Value);

  /// ckNone without destination; ckNew without source; otherwise "TableName" gives ckName and "ModuleName"
  /// or "ModuleArguments" ckModule.
  int GetChangeKind() const;
  /// The change script in two halves, each statement one string followed by ";" and CR LF. SQL1: SAVEPOINT;
  /// with a source, ALTER TABLE source RENAME TO a free "_tessera_temp_table_<n>" of the destination's schema
  /// (asked of the source's connection); CREATE VIRTUAL TABLE of the destination; with a source,
  /// `CopyCommentLine`. SQL2: with a source, DROP TABLE IF EXISTS of the moved table; RELEASE. SourceTableName
  /// receives the moved table's schema-qualified, quoted name (empty without source or change). Nothing is
  /// appended without destination or change. Raises the SQL generation's errors, the connection's errors, and
  /// `EAssertionFailed` for a source that belongs to no connected schema model.
  void GetSplitSQL(QStringList &SQL1, QStringList &SQL2, QString &SourceTableName);
  /// Appends both halves of `GetSplitSQL`, one after the other.
  void GetSQL(QStringList &SQL) override;
  /// Writes `ChangeScript`, `ChangeScript1`, `ChangeScript2` and `OldTableName` of the destination, then sets
  /// `Modified`. Run by the queued update; on an error all keep their values and the error passes on.
  void UpdateChangeScript() override;
};
