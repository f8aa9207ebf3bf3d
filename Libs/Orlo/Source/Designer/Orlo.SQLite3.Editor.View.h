// The view designer's editor: compares an edited copy of a view with the view in the database and writes the
// script that drops the view and creates it again with its triggers.
#pragma once

#include "Orlo.SQLite3.Editor.Base.h"

#include "Orlo.SQLite3.MetadataInfo.h"

#include <QStringList>

#include <memory>

/// Watches an edited copy of a view (the destination) against the view in the database (the source). Every
/// change of the destination's generated DDL queues one script update on the main thread: the change script
/// goes into the destination's `ChangeScript` and `Modified` becomes "source and destination differ". Source
/// and destination are not owned; the editor forgets either when it is destroyed and stops observing the
/// destination when the editor itself goes. Main thread.
class TSQLiteViewEditor : public TSQLiteObjectEditor {
  Q_OBJECT
  Q_PROPERTY(TSQLiteViewInfo *DestViewInfo READ DestViewInfo WRITE SetDestViewInfo)
  Q_PROPERTY(TSQLiteViewInfo *SourceViewInfo READ SourceViewInfo WRITE SetSourceViewInfo)
public:
  /// Change kinds: 0 nothing to do, 1 a new view; otherwise these flags or-ed.
  enum TChangeKind { ckNone = 0, ckNew = 1, ckName = 2, ckTriggers = 4, ckDefinition = 8 };

  Q_INVOKABLE explicit TSQLiteViewEditor(QObject *Parent = nullptr);
  /// Stops observing the destination and drops pending script updates.
  ~TSQLiteViewEditor() override;

  /// The edited copy, or nullptr.
  TSQLiteViewInfo *DestViewInfo() const { return static_cast<TSQLiteViewInfo *>(DestObject()); }
  /// Detaches from the former destination, observes Value and announces "DestViewInfo" when Value differs;
  /// in every case queues a script update.
  void SetDestViewInfo(TSQLiteViewInfo *Value);
  /// The view in the database; nullptr for a new view.
  TSQLiteViewInfo *SourceViewInfo() const { return static_cast<TSQLiteViewInfo *>(SourceObject()); }
  /// Assigns and announces "SourceViewInfo" when Value differs; nothing else.
  void SetSourceViewInfo(TSQLiteViewInfo *Value);

  /// ckNone without destination; ckNew without source; otherwise the flags of the differing properties:
  /// "ViewName" ckName, "Triggers" ckTriggers, "IsTemporary", "AsClause" or "Columns" ckDefinition.
  int GetChangeKind() const;
  /// Appends the change script, each statement as one string followed by ";" and CR LF: SAVEPOINT, DROP VIEW
  /// IF EXISTS of the source (when there is one), CREATE VIEW of the destination, CREATE TRIGGER of each of
  /// its triggers, RELEASE. Nothing without destination or change. Raises the SQL generation's errors
  /// ("Could not parse expression").
  void GetSQL(QStringList &SQL) override;
  /// Writes the change script into the destination's `ChangeScript`, then sets `Modified`. Run by the queued
  /// update; on an error of the SQL generation both keep their values and the error passes on.
  void UpdateChangeScript() override;
};
