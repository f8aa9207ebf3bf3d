// Background queries: worker threads with their own read-only connection to a
// database file, and the tasks that run one statement there and hand its first
// value back.
#include "Orlo.SQLite3.QueryQueue.h"

#include "Orlo.SQLite3.Driver.h"
#include "Platform.SysUtils.h"

#include <QThread>

namespace {

constexpr int OpenReadOnlyFullMutex = 0x00000001 | 0x00010000;
constexpr int ResultBusy = 5;
constexpr int ResultLocked = 6;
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
  if (!DB)
    return;
  // A fresh connection reads the schema while preparing, so a lock held
  // elsewhere can stop the prepare as well as the step; both share one retry
  // budget. A stop request ends the retries: the main thread waits for the
  // worker then, possibly holding the very lock (closing inside a transaction).
  int Retries = 0;
  const auto Retry = [&](int Rc) {
    if ((Rc != ResultBusy && Rc != ResultLocked) ||
        Retries >= TQueryQueue::BusyRetryCount || QueryQueue()->Terminated())
      return false;
    ++Retries;
    QueryQueue()->CountBusyRetry();
    QThread::msleep(TQueryQueue::BusyRetryMs);
    return true;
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
    if (Stmt)
      Driver->sqlite3_finalize(Stmt);
    return;
  }
  do
    Rc = Driver->sqlite3_step(Stmt);
  while (Retry(Rc));
  if (Rc == ResultRow) {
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
  FDB = nullptr;
  if (FSQLite3Driver->sqlite3_open_v2(FDBFileName.toUtf8().constData(), &FDB,
                                      OpenReadOnlyFullMutex, nullptr) != 0 &&
      FDB) {
    FSQLite3Driver->sqlite3_close(FDB);
    FDB = nullptr;
  }
  if (!FDB || FEncryptionKey.isEmpty())
    return;
  if (FSQLite3Driver->sqlite3_key)
    FSQLite3Driver->sqlite3_key(FDB, FEncryptionKey.constData(),
                                static_cast<int>(FEncryptionKey.size()));
  else if (FSQLite3Driver->sqlite3_key_v2)
    FSQLite3Driver->sqlite3_key_v2(FDB, "main", FEncryptionKey.constData(),
                                   static_cast<int>(FEncryptionKey.size()));
}

void TQueryQueue::DoThreadStop() {
  if (FDB)
    FSQLite3Driver->sqlite3_close(FDB);
  FDB = nullptr;
}
