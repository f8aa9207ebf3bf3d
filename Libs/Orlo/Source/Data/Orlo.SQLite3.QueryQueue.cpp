// Background queries: worker threads with their own read-only connection to a
// database file, and the tasks that run one statement there and hand its first
// value back.
#include "Orlo.SQLite3.QueryQueue.h"

#include "Orlo.SQLite3.Driver.h"
#include "Platform.SysUtils.h"

#include <QMutexLocker>
#include <QThread>

#include <chrono>

namespace {

constexpr int OpenReadOnlyFullMutex = 0x00000001 | 0x00010000;
constexpr int ResultBusy = 5;
constexpr int ResultLocked = 6;
constexpr int ResultInterrupt = 9;
// Virtual machine steps between two looks at the stop request.
constexpr int ProgressSteps = 1000;
constexpr int ResultRow = 100;
constexpr int TypeInteger = 1;
constexpr int TypeFloat = 2;
constexpr int TypeText = 3;

} // namespace

TBaseQueryTask::TBaseQueryTask(const QString &SQL,
                               const TNotifyEvent &OnTerminate)
    : FSQL(SQL) {
  SetOnTerminate(OnTerminate);
}

TQueryQueue *TBaseQueryTask::QueryQueue() const {
  auto *Result = qobject_cast<TQueryQueue *>(Queue());
  ORLO_ASSERT(Result != nullptr);
  return Result;
}

sqlite3 *TBaseQueryTask::QueueDB() const { return QueryQueue()->DB(); }

TSQLite3Driver *TBaseQueryTask::QueueDriver() const {
  return QueryQueue()->SQLite3Driver();
}

TQueryTask::TQueryTask(const QString &SQL, const TNotifyEvent &OnTerminate)
    : TBaseQueryTask(SQL, OnTerminate) {}

void TQueryTask::ExecuteTask() {
  sqlite3 *DB = QueueDB();
  TSQLite3Driver *Driver = QueueDriver();
  TQueryQueue *Queue = QueryQueue();
  if (!DB)
    return;
  if (Queue->StopRequested()) {
    SetCancelled();
    return;
  }
  struct TDeadlineGuard {
    TQueryQueue *Queue;
    ~TDeadlineGuard() { Queue->SetDeadline(0); }
  } DeadlineGuard{Queue};
  if (FTimeBudget > 0)
    Queue->SetDeadline(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           (std::chrono::steady_clock::now() + std::chrono::milliseconds(FTimeBudget))
                               .time_since_epoch())
                           .count());
  // A fresh connection reads the schema while preparing, so a lock held
  // elsewhere can stop the prepare as well as the step; both share one retry
  // budget. A stop request ends the retries: the main thread waits for the
  // worker then, possibly holding the very lock (closing inside a transaction).
  int Retries = 0;
  const auto Busy = [](int Rc) {
    return Rc == ResultBusy || Rc == ResultLocked;
  };
  const auto Retry = [&](int Rc) {
    if (!Busy(Rc) || Retries >= TQueryQueue::BusyRetryCount ||
        Queue->StopRequested())
      return false;
    ++Retries;
    Queue->CountBusyRetry();
    QThread::msleep(TQueryQueue::BusyRetryMs);
    return true;
  };
  // Cut short by a stop request: interrupted, or no more retries. A statement
  // that ran out of its time budget is interrupted too, but is not cancelled.
  const auto Stopped = [&](int Rc) {
    return Queue->StopRequested() && (Rc == ResultInterrupt || Busy(Rc));
  };
  sqlite3_stmt *Stmt = nullptr;
  int Rc;
  do {
    if (Stmt)
      Driver->sqlite3_finalize(Stmt);
    Stmt = nullptr;
    Rc = Driver->sqlite3_prepare16_v2(DB, SQL().utf16(), -1, &Stmt, nullptr);
  } while (Retry(Rc));
  if (Rc != 0 || !Stmt) {
    if (Stopped(Rc))
      SetCancelled();
    if (Stmt)
      Driver->sqlite3_finalize(Stmt);
    return;
  }
  do
    Rc = Driver->sqlite3_step(Stmt);
  while (Retry(Rc));
  if (Stopped(Rc))
    SetCancelled();
  else if (Rc == ResultRow) {
    switch (Driver->sqlite3_column_type(Stmt, 0)) {
    case TypeInteger:
      FResult = static_cast<qint64>(Driver->sqlite3_column_int64(Stmt, 0));
      break;
    case TypeFloat:
      FResult = Driver->sqlite3_column_double(Stmt, 0);
      break;
    case TypeText: {
      const auto *Text =
          static_cast<const QChar *>(Driver->sqlite3_column_text16(Stmt, 0));
      FResult = QString(Text, Driver->sqlite3_column_bytes16(Stmt, 0) / 2);
      break;
    }
    default:
      break;
    }
    Driver->sqlite3_step(Stmt);
  }
  Driver->sqlite3_finalize(Stmt);
}

TQueryQueue::TQueryQueue(TSQLite3Driver *SQLite3Driver,
                         const QString &DBFileName,
                         const QByteArray &EncryptionKey)
    : FDBFileName(DBFileName), FEncryptionKey(EncryptionKey),
      FSQLite3Driver(SQLite3Driver) {}

TQueryQueue::~TQueryQueue() {
  // The worker must stop (and close its connection) while this object is still
  // a TQueryQueue.
  Terminate();
  wait();
}

void TQueryQueue::DoThreadStart() {
  sqlite3 *DB = nullptr;
  if (FSQLite3Driver->sqlite3_open_v2(FDBFileName.toUtf8().constData(), &DB,
                                      OpenReadOnlyFullMutex, nullptr) != 0 &&
      DB) {
    FSQLite3Driver->sqlite3_close(DB);
    DB = nullptr;
  }
  if (DB && !FEncryptionKey.isEmpty()) {
    if (FSQLite3Driver->sqlite3_key)
      FSQLite3Driver->sqlite3_key(DB, FEncryptionKey.constData(),
                                  static_cast<int>(FEncryptionKey.size()));
    else if (FSQLite3Driver->sqlite3_key_v2)
      FSQLite3Driver->sqlite3_key_v2(DB, "main", FEncryptionKey.constData(),
                                     static_cast<int>(FEncryptionKey.size()));
  }
  // The interrupt only reaches a statement that already runs; the progress
  // handler also stops one that starts just after the stop request.
  if (DB)
    FSQLite3Driver->sqlite3_progress_handler(DB, ProgressSteps,
                                             &TQueryQueue::ProgressHandler,
                                             this);
  QMutexLocker Lock(&FDBLock);
  FDB = DB;
}

void TQueryQueue::DoThreadStop() {
  QMutexLocker Lock(&FDBLock);
  if (FDB)
    FSQLite3Driver->sqlite3_close(FDB);
  FDB = nullptr;
}

void TQueryQueue::DoInterrupt() {
  FStopRequested = true;
  QMutexLocker Lock(&FDBLock);
  if (FDB)
    FSQLite3Driver->sqlite3_interrupt(FDB);
}

int TQueryQueue::ProgressHandler(void *Queue) {
  auto *Self = static_cast<TQueryQueue *>(Queue);
  if (Self->StopRequested())
    return 1;
  const qint64 Deadline = Self->FDeadline.load();
  if (Deadline == 0)
    return 0;
  const qint64 Now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  return Now > Deadline ? 1 : 0;
}
