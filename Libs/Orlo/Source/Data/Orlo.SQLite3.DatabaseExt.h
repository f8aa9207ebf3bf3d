// The connection the application opens for each database: loaded extensions,
// file watching and background query threads on top of the SQLite connection.
#pragma once

#include "Orlo.SQLite3.Database.h"

#include <memory>
#include <utility>
#include <vector>

class IAsync;
class TBaseQueryTask;
class TExtensionList;
class TOrloFileNotification;
class TThreadPool;

/// A `TDLSQLiteDatabase` that records the extensions loaded into it, watches
/// the files of its schemas (and their "-wal" files) so that another process's
/// writes lead to one change check 250 ms later, and runs query tasks on four
/// worker threads with read-only connections opened with the main key (none for
/// a database without a file). Main thread.
class TDLSQLiteDatabaseExt : public TDLSQLiteDatabase {
  Q_OBJECT
public:
  explicit TDLSQLiteDatabaseExt(QObject *Owner = nullptr);
  /// Closes first, so that watchers and worker threads stop before anything
  /// else is freed.
  ~TDLSQLiteDatabaseExt() override;

  /// The extensions known to be loaded (automatic ones with `Auto` true). Owned
  /// by the connection.
  TExtensionList *Extensions() const { return FExtensions.get(); }
  /// The files being watched, in schema order.
  QStringList WatchedFiles() const;
  /// The number of worker threads (0 while closed or for a database without a
  /// file).
  int QueryThreadCount() const;

  /// Starts the worker threads with the current main key, or restarts them:
  /// the old workers stop at once (a running statement is interrupted and its
  /// task reported cancelled), every task they finished is reported now, and the tasks still waiting
  /// move in order to the new workers, or are reported unrun (null result)
  /// when there is none. Nothing while closed.
  void InitializeQueryQueue();
  /// Stops and frees the worker threads (running statements are interrupted);
  /// tasks still waiting or unreported are freed without a report.
  void FinalizeQueryQueue();
  /// Hands Task to the next worker (at the front of its queue when
  /// HighPriority) and leaves Task empty; its `OnTerminate` runs later on this
  /// thread, then it is freed. Returns false, leaving Task with the caller,
  /// when the connection is closed or has no worker (":memory:").
  bool RunAsyncTask(std::unique_ptr<TBaseQueryTask> &Task, bool HighPriority);
  /// Loads an extension library into the connection (EntryPoint empty: the
  /// engine's default) unless that file and entry point are recorded already,
  /// and records it. Raises "Database not connected." while closed, and
  /// `Exception` with the engine's message when the engine refuses.
  void LoadExtension(const QString &FileName, const QString &EntryPoint);
  /// The inherited key change; when it changes a key of the open connection,
  /// the workers stop before the file changes key (running statements are
  /// interrupted, their tasks reported cancelled) and restart afterwards as `InitializeQueryQueue` does,
  /// also when the change fails (then with the key that still holds). When the
  /// main file was reopened (encrypted or decrypted through an export), the
  /// extensions loaded by `LoadExtension` or SQL are loaded again; one that
  /// fails is logged and left out.
  void SetEncryptionKeys(const QString &DatabaseName,
                         const QByteArray &Value) override;

protected:
  void DoConnect() override;
  void DoDisconnect() override;
  void OpenDatabase(bool Create) override;
  void DoAfterExecute(const QString &SQL,
                      const TSQLStatementFacts &Facts) override;
  /// Stops the workers before a re-key pragma of the main schema is prepared
  /// (the engine re-keys while it prepares it, and the workers' open reads
  /// would hold it off); they restart after the statement, or at once when it
  /// does not prepare.
  void DoBeforePrepare(const QString &SQL) override;
  void DoAfterPrepare(const QString &SQL, int ErrorCode) override;

private:
  void ReloadExtensions(quint64 ConnectsBefore,
                        const QList<std::pair<QString, QString>> &Loaded);
  void RecordExtension(const QString &FileName, const QString &EntryPoint,
                       bool Auto);
  void WatchDatabaseFiles();
  void FileChanged(QObject *Sender);
  // The change check a file change queued; while the user's SQL runs (`Busy`) it waits for another delay.
  void QueuedCheckForChanges();
  void RecordExtensionCalls(const QString &SQL);

  std::vector<std::unique_ptr<TOrloFileNotification>> FFileNotifications;
  std::unique_ptr<TThreadPool> FThreadPool;
  // The workers were stopped for a re-key pragma and wait for their restart.
  bool FWorkersStopped = false;
  std::unique_ptr<TExtensionList> FExtensions;
  std::shared_ptr<IAsync> FChangeAsync;
  // Counts the opens of the main file: a reopen may get the very address of the handle it replaces, so the
  // handle cannot tell that the connection (and its loaded extensions) is new.
  quint64 FConnectCount = 0;
};
