// Background queries: worker threads with their own read-only connection to a
// database file, and the tasks that run one statement there and hand its first
// value back.
#pragma once

#include "Orlo.System.ThreadQueue.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <atomic>

class TSQLite3Driver;
class TQueryQueue;
struct sqlite3;

/// A task that runs one statement on a `TQueryQueue`.
class TBaseQueryTask : public TThreadTask {
  Q_OBJECT
public:
  /// A task for SQL that reports to OnTerminate.
  TBaseQueryTask(const QString &SQL, const TNotifyEvent &OnTerminate);
  const QString &SQL() const { return FSQL; }
  /// Whether the task was cut short because its worker was asked to stop (a
  /// closing connection, a new key): it then has no result. Read on the
  /// queue's thread once `OnTerminate` is called.
  bool Cancelled() const { return FCancelled; }

protected:
  /// The connection of the queue that runs the task (worker thread; the task
  /// must run on a `TQueryQueue`).
  sqlite3 *QueueDB() const;
  /// The driver of that queue.
  TSQLite3Driver *QueueDriver() const;
  /// The queue that runs the task as a `TQueryQueue`.
  TQueryQueue *QueryQueue() const;
  /// Marks the task as cut short by a stop request (worker thread).
  void SetCancelled() { FCancelled = true; }

private:
  QString FSQL;
  bool FCancelled = false;
};

/// A task whose `Result` is the first column of the statement's first row: a
/// 64-bit integer, a double or a text; null for a blob, a NULL, no row, a
/// statement that does not prepare, no connection, or a database that stays
/// busy or locked through every retry. A stop request that ends the retries or
/// interrupts the statement leaves the result null and the task `Cancelled`.
class TQueryTask : public TBaseQueryTask {
  Q_OBJECT
public:
  TQueryTask(const QString &SQL, const TNotifyEvent &OnTerminate);
  void ExecuteTask() override;
  /// Read on the queue's thread once `OnTerminate` is called.
  const QVariant &Result() const { return FResult; }
  /// How long the statement may run, in milliseconds, before it is interrupted (0, the default: no bound).
  /// A statement stopped by its budget leaves the result null; the task is not `Cancelled`. Set before the
  /// task is queued.
  int TimeBudget() const { return FTimeBudget; }
  void SetTimeBudget(int Value) { FTimeBudget = Value; }

private:
  QVariant FResult;
  int FTimeBudget = 0;
};

/// A worker with its own read-only connection (full mutex) to DBFileName,
/// opened with the main key when given. A busy or locked database (at prepare
/// or step) is retried up to `BusyRetryCount` times per task, `BusyRetryMs`
/// apart. A stop request (`Terminate`) interrupts the statement that runs on
/// the connection and ends the retries, so the worker stops at once.
class TQueryQueue : public TThreadQueue {
  Q_OBJECT
public:
  static constexpr int BusyRetryCount = 100;
  static constexpr int BusyRetryMs = 100;

  /// Keeps the driver (not owned), the file and a copy of the key; the caller
  /// starts the thread.
  TQueryQueue(TSQLite3Driver *SQLite3Driver, const QString &DBFileName,
              const QByteArray &EncryptionKey);
  ~TQueryQueue() override;

  /// The worker's connection; null when it could not be opened. Worker thread
  /// only.
  sqlite3 *DB() const { return FDB; }
  TSQLite3Driver *SQLite3Driver() const { return FSQLite3Driver; }
  const QString &DBFileName() const { return FDBFileName; }
  /// How many times a statement of this queue has found the database busy or
  /// locked. Any thread.
  int BusyRetries() const { return FBusyRetries.load(); }
  /// Counts one busy retry (worker thread).
  void CountBusyRetry() { ++FBusyRetries; }
  /// Whether the worker was asked to stop. Cheap; any thread.
  bool StopRequested() const { return FStopRequested.load(); }
  /// Bounds the statements that run from now on: past the moment Deadline (nanoseconds of the steady clock)
  /// the running statement is interrupted. 0 lifts the bound. Worker thread.
  void SetDeadline(qint64 Deadline) { FDeadline = Deadline; }

protected:
  void DoThreadStart() override;
  void DoThreadStop() override;
  /// Interrupts the statement running on the worker's connection.
  void DoInterrupt() override;

private:
  static int ProgressHandler(void *Queue);

  QString FDBFileName;
  QByteArray FEncryptionKey;
  // Guards FDB against the interrupt from another thread while the worker opens
  // or closes it; the worker reads it without the lock.
  QMutex FDBLock;
  std::atomic<bool> FStopRequested{false};
  std::atomic<qint64> FDeadline{0};
  sqlite3 *FDB = nullptr;
  TSQLite3Driver *FSQLite3Driver = nullptr;
  std::atomic<int> FBusyRetries{0};
};
