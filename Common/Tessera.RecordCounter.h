// The record counter: counts the rows of every table, view and virtual table of the open databases once a
// database has been quiet for a second, so that the object tree can show the counts.
#pragma once

#include "Orlo.System.Collections.Common.h"

#include "Platform.Events.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class IAsync;
class TDLSQLiteMetadata;
class TMetadataList;

/// Where a count arrives: the alias of the database, the object's name as the schema model gives it and its
/// number of rows.
using TRecordCountEvent =
    TMethod<void(QObject *Sender, const QString &AliasName, const QString &ObjectName, qint64 RecordCount)>;

/// One database waiting to be counted: when it last asked (a monotonic clock, so that a change of the wall
/// clock neither stalls nor hurries a count).
struct TMetadataTask {
  TDLSQLiteMetadata *Metadata = nullptr;
  QElapsedTimer LastModified;
};

/// Counts the rows of the objects of the open databases of its list. A database is scheduled when its schema
/// was refreshed, when it reported a change of data or schema, or when a statement that can change rows ran on
/// it; it is counted once it has been quiet for `QuietPeriodMs`, so that a burst of changes costs one count of
/// each object. Objects of the main schema are counted on the connection's query threads (each statement
/// bounded by `BackgroundBudgetMs` and interrupted when the connection closes); objects of other schemas,
/// unqualified objects while a transaction is open, and every object of a database without a file (such as
/// ":memory:") are counted at once on the main connection, since the query threads see neither. Names are
/// always quoted in the counting statements. A count that fails reports nothing, and the database is not
/// counted again before its next change. Main thread only.
class TRecordCounter : public QObject {
  Q_OBJECT
public:
  /// How long a database must be quiet before it is counted.
  static constexpr int QuietPeriodMs = 1000;
  /// The period of the tick that looks for quiet databases.
  static constexpr int TickMs = 100;
  /// How long one background count may run.
  static constexpr int BackgroundBudgetMs = 30000;

  /// Starts the tick; disabled and without a list.
  explicit TRecordCounter(QObject *Parent = nullptr);
  /// Ends the tick, unbinds from its list (which must still exist, or be unset first) and drops the pending
  /// tasks; counts still running in the background report to nobody.
  ~TRecordCounter() override;

  TMetadataList *MetadataList() const { return FMetadataList.data(); }
  /// Unbinds from the old list's events and observer, then binds to Value (which is not owned) and, when it
  /// is enabled, schedules every open database. A database that leaves the list loses its pending task.
  void SetMetadataList(TMetadataList *Value);
  bool Enabled() const { return FEnabled; }
  /// Switching on schedules every open database; while off, schedules are ignored and due tasks count nothing.
  void SetEnabled(bool Value);
  /// Fired on the main thread with each count; a count is fired only when a handler is set.
  const TRecordCountEvent &OnRecordCount() const { return FOnRecordCount; }
  void SetOnRecordCount(const TRecordCountEvent &Value) { FOnRecordCount = Value; }

  /// The databases waiting to be counted, for tests.
  int PendingCount() const { return static_cast<int>(FMetadataTasks.size()); }

  /// Bound to the list's "AfterRefresh": schedules the refreshed database.
  Q_INVOKABLE void MetadataAfterRefresh(QObject *Sender);
  /// Bound to the list's "OnChange": schedules the changed database.
  Q_INVOKABLE void MetadataChange(QObject *Sender);
  /// Bound to the list's "AfterExecute": schedules the database of connection Sender when SQL is a statement
  /// that may change rows (insert, update, delete, commit, rollback, release, end, analyze, explain, with, or
  /// a statement of unknown kind). Creating, dropping, altering and attaching schedule through the refresh.
  Q_INVOKABLE void MetadataAfterExecute(QObject *Sender, const QString &SQL);

private:
  void ScheduleCount(TDLSQLiteMetadata *Metadata);
  void ScheduleAll();
  bool Tick();
  void CountObjects(TDLSQLiteMetadata *Metadata);
  void CountObject(TDLSQLiteMetadata *Metadata, const QString &ObjectName);
  void CountTaskTerminate(QObject *Sender);
  void ListNotify(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  void RemoveTasks(const TDLSQLiteMetadata *Metadata);
  void Bind();
  void Unbind();

  TRecordCountEvent FOnRecordCount;
  // Cleared by Qt when the list is destroyed first (the schema tree model that owns this counter may outlive
  // it): nothing is then unbound from, or counted in, a list that is gone.
  QPointer<TMetadataList> FMetadataList;
  bool FEnabled = false;
  std::shared_ptr<IAsync> FAsync;
  std::vector<TMetadataTask> FMetadataTasks;
};
