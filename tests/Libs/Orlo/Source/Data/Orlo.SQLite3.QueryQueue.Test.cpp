// Tests of the background query workers against Debian's SQLite: values of
// every storage class, failures that leave the result unset, delivery on the
// main thread and the retry while another connection holds a lock.
#include "Orlo.SQLite3.QueryQueue.h"

#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "QueryTask.TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// Collects what the tasks report and on which thread.
class TReceiver : public QObject {
public:
  void Done(QObject *Sender) {
    auto *Task = static_cast<TQueryTask *>(Sender);
    Results.insert(Task->SQL(), Task->Result());
    Threads << QThread::currentThread();
  }
  QHash<QString, QVariant> Results;
  QList<QThread *> Threads;
};

class QueryQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Db.SetFileName(Dir.filePath(QStringLiteral("queue.db")));
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db.Execute(QStringLiteral("create table t(i, r, s, b, n); insert into t "
                              "values (7, 2.5, 'text', x'01', null);"
                              "insert into t values (8, 0, '', x'', null);"));
  }
  std::unique_ptr<TQueryQueue> StartQueue(const QString &File) {
    auto Queue =
        std::make_unique<TQueryQueue>(&SQLiteTestLibraries::SharedSQLiteDriver(), File, QByteArray());
    Queue->start();
    return Queue;
  }
  void Add(TQueryQueue &Queue, const QString &SQL) {
    Queue.AddTask(
        new TQueryTask(SQL, TNotifyEvent(&Receiver, &TReceiver::Done)), false);
  }

  QTemporaryDir Dir;
  TDLSQLiteDatabase Db;
  TReceiver Receiver;
};

// Starts a long count only once its worker was asked to stop, so that the statement begins after the
// interrupt; answers what the first step returned, or what the prepare returned when it failed (it reads the
// schema, which the stop can interrupt as well).
class TLateCountTask : public TBaseQueryTask {
public:
  TLateCountTask(std::atomic<bool> &Waiting, int &StepResult)
      : TBaseQueryTask(QStringLiteral("late count"), TNotifyEvent()), FWaiting(Waiting), FStepResult(StepResult) {}
  void ExecuteTask() override {
    FWaiting = true;
    while (!QueryQueue()->StopRequested())
      QThread::yieldCurrentThread();
    TSQLite3Driver *Driver = QueueDriver();
    sqlite3_stmt *Stmt = nullptr;
    FStepResult =
        Driver->sqlite3_prepare_v2(QueueDB(), "select count(*) from big a, big b, big c", -1, &Stmt, nullptr);
    if (FStepResult != 0)
      return;
    FStepResult = Driver->sqlite3_step(Stmt);
    Driver->sqlite3_finalize(Stmt);
  }

private:
  std::atomic<bool> &FWaiting;
  int &FStepResult;
};

} // namespace

TEST_F(QueryQueueTest, FirstValueByStorageClassOnTheMainThread) {
  auto Queue = StartQueue(Db.FileName());
  const struct {
    const char *SQL;
    QVariant Expected;
  } Cases[] = {
      {"select count(*) from t", QVariant(qint64(2))},
      {"select i from t order by i desc", QVariant(qint64(8))},
      {"select r from t where i = 7", QVariant(2.5)},
      {"select s from t where i = 7", QVariant(QStringLiteral("text"))},
      {"select b from t", QVariant()},
      {"select n from t", QVariant()},
      {"select i from t where 0", QVariant()},
      {"select * from missing", QVariant()},
      {"insert into t values (1, 2, 3, 4, 5)", QVariant()},
  };
  for (const auto &C : Cases)
    Add(*Queue, QString::fromUtf8(C.SQL));
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor(
      [&] { return Receiver.Results.size() == int(std::size(Cases)); }));
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.SQL);
    const QVariant Result = Receiver.Results.value(QString::fromUtf8(C.SQL),
                                                   QStringLiteral("<missing>"));
    EXPECT_EQ(Result.metaType(), C.Expected.metaType());
    EXPECT_EQ(Result, C.Expected);
  }
  for (QThread *Thread : std::as_const(Receiver.Threads))
    EXPECT_EQ(Thread, QThread::currentThread());
  EXPECT_EQ(Db.GetStringValue(QStringLiteral("select count(*) from t")),
            QStringLiteral("2"))
      << "the worker's connection is read-only";
}

TEST_F(QueryQueueTest, MissingFileLeavesResultsUnset) {
  auto Queue = StartQueue(Dir.filePath(QStringLiteral("none.db")));
  Add(*Queue, QStringLiteral("select 1"));
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Receiver.Results.size() == 1; }));
  EXPECT_FALSE(Receiver.Results.value(QStringLiteral("select 1")).isValid());
  EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("none.db"))));
}

TEST_F(QueryQueueTest, RetriesWhileAnotherConnectionHoldsTheLock) {
  auto Queue = StartQueue(Db.FileName());
  Db.Execute(QStringLiteral("begin exclusive; insert into t(i) values (9);"));
  Add(*Queue, QStringLiteral("select count(*) from t"));
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Queue->BusyRetries() >= 1; }));
  EXPECT_TRUE(Receiver.Results.isEmpty());
  Db.Commit();
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Receiver.Results.size() == 1; }));
  EXPECT_EQ(Receiver.Results.value(QStringLiteral("select count(*) from t")),
            QVariant(qint64(3)));
}

TEST_F(QueryQueueTest, StopEndsTheRetriesAtOnce) {
  // The main thread waits for the worker while its own connection may still
  // hold the lock the worker retries on (closing inside a transaction).
  auto Queue = StartQueue(Db.FileName());
  Db.Execute(QStringLiteral("begin exclusive; insert into t(i) values (9);"));
  Add(*Queue, QStringLiteral("select count(*) from t"));
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Queue->BusyRetries() >= 1; }));
  Queue->Terminate();
  Queue->wait();
  EXPECT_LT(Queue->BusyRetries(), TQueryQueue::BusyRetryCount);
  Queue->ReportFinishedTasks();
  ASSERT_EQ(Receiver.Results.size(), 1);
  EXPECT_FALSE(Receiver.Results.value(QStringLiteral("select count(*) from t")).isValid());
  Db.Rollback();
}

TEST_F(QueryQueueTest, StopInterruptsAStatementThatStartsAfterIt) {
  // The engine forgets an interrupt that arrives while none of the connection's statements runs; the worker's
  // own check of the stop request must still end a statement started just after it (10^9 row steps else).
  Db.Execute(QueryTaskTestSupport::LongCountTableSQL());
  auto Queue = StartQueue(Db.FileName());
  std::atomic<bool> Waiting{false};
  int StepResult = -1;
  Queue->AddTask(new TLateCountTask(Waiting, StepResult), false);
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Waiting.load(); }));
  Queue->Terminate();
  Queue->wait();
  EXPECT_EQ(StepResult, 9) << "SQLITE_INTERRUPT";
}

TEST_F(QueryQueueTest, ATimeBudgetEndsALongStatementWithoutCancellingTheWorker) {
  // 10^9 row steps: far longer than the budget, so only the budget can end it.
  Db.Execute(QueryTaskTestSupport::LongCountTableSQL());
  auto Queue = StartQueue(Db.FileName());
  static const char Key = 0;
  std::optional<bool> SlowCancelled;
  std::optional<QVariant> SlowResult;
  auto *Slow = new TQueryTask(QStringLiteral("select count(*) from big a, big b, big c"),
                              TNotifyEvent(&Receiver, &Key, [&](QObject *Sender) {
                                auto *Task = static_cast<TQueryTask *>(Sender);
                                SlowCancelled = Task->Cancelled();
                                SlowResult = Task->Result();
                              }));
  Slow->SetTimeBudget(200);
  Queue->AddTask(Slow, false);
  // The budget is the task's own: the next task on the same worker runs unbounded and gets its value.
  Add(*Queue, QStringLiteral("select count(*) from t"));
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] {
    Queue->ReportFinishedTasks();
    return SlowResult.has_value() && Receiver.Results.size() == 1;
  }));
  EXPECT_FALSE(SlowResult->isValid());
  EXPECT_EQ(SlowCancelled, std::optional<bool>(false));
  EXPECT_EQ(Receiver.Results.value(QStringLiteral("select count(*) from t")), QVariant(qint64(2)));
  EXPECT_FALSE(Queue->StopRequested());
}
