// Tests of the extended connection with our SQLCipher 4 build and with automatic extensions: worker threads
// opened with the main key and restarted when it changes (queued tasks carried over), tasks an in-memory
// database hands back, and the automatic extensions recorded for each new connection.
#include "Orlo.SQLite3.DatabaseExt.h"

#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.QueryQueue.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "Orlo.SQLite3.Types.h"
#include "QueryTask.TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

using namespace SQLiteTestLibraries;

QString EntryPoint() { return QStringLiteral("sqlite3_tmtestext_init"); }

// Kept for the whole run: the engine stays loaded until the process ends.
TSQLite3Driver &CipherDriver() {
  static auto *Driver = [] {
    auto *D = new TSQLite3Driver;
    D->SetManagesKeywords(false);
    D->sqlite3drv_load_library(SQLCipher4());
    return D;
  }();
  return *Driver;
}

// A result as "type:value" ("null" when unset), readable in failure messages.
QString Show(const QVariant &Value) {
  return Value.isValid() ? QString::fromUtf8(Value.typeName()) + QLatin1Char(':') + Value.toString()
                         : QStringLiteral("null");
}

// Collects what the tasks report, in arrival order: the result, "SQL = result" and the queue that ran the task.
class TResults : public QObject {
public:
  void Done(QObject *Sender) {
    auto *Task = static_cast<TBaseQueryTask *>(Sender);
    auto *Query = qobject_cast<TQueryTask *>(Task);
    Values << (Query ? Query->Result() : QVariant());
    Reports << Task->SQL() + QStringLiteral(" = ") + Show(Values.last());
    Queues << Task->Queue();
  }
  void Loaded(QObject *) { ++Loads; }
  TNotifyEvent Event() { return TNotifyEvent(this, &TResults::Done); }
  QVariantList Values;
  QStringList Reports;
  QList<TThreadQueue *> Queues;
  int Loads = 0;
};

std::unique_ptr<TBaseQueryTask> NewTask(const QString &SQL, TResults &Results) {
  return std::make_unique<TQueryTask>(SQL, Results.Event());
}

// Holds its worker until the worker is asked to stop, so that the tasks queued behind it cannot start before
// a restart begins.
class THoldTask : public TBaseQueryTask {
public:
  THoldTask(std::atomic<int> &Started, TResults &Results)
      : TBaseQueryTask(QStringLiteral("hold"), Results.Event()), FStarted(Started) {}
  void ExecuteTask() override {
    ++FStarted;
    QMutex Lock;
    QWaitCondition Nothing;
    QMutexLocker Locker(&Lock);
    while (!Queue()->Terminated())
      Nothing.wait(&Lock, 1);
  }

private:
  std::atomic<int> &FStarted;
};

// Reads the first row of t and keeps the statement open, and with it a read lock on the file, until its
// worker is asked to stop.
class TReadHoldTask : public TBaseQueryTask {
public:
  TReadHoldTask(std::atomic<int> &Reading, TResults &Results)
      : TBaseQueryTask(QStringLiteral("read hold"), Results.Event()), FReading(Reading) {}
  void ExecuteTask() override {
    TSQLite3Driver *Driver = QueueDriver();
    sqlite3_stmt *Stmt = nullptr;
    if (QueueDB() && Driver->sqlite3_prepare_v2(QueueDB(), "select a from t", -1, &Stmt, nullptr) == 0 && Stmt &&
        Driver->sqlite3_step(Stmt) == 100)
      ++FReading;
    QMutex Lock;
    QWaitCondition Nothing;
    QMutexLocker Locker(&Lock);
    while (!Queue()->Terminated())
      Nothing.wait(&Lock, 1);
    if (Stmt)
      Driver->sqlite3_finalize(Stmt);
  }

private:
  std::atomic<int> &FReading;
};

// A query task that counts how many tasks of its kind have run.
class TCountedTask : public TQueryTask {
public:
  TCountedTask(const QString &SQL, const TNotifyEvent &OnTerminate, std::atomic<int> &Ran)
      : TQueryTask(SQL, OnTerminate), FRan(Ran) {}
  void ExecuteTask() override {
    TQueryTask::ExecuteTask();
    ++FRan;
  }

private:
  std::atomic<int> &FRan;
};

QStringList Show(const QVariantList &Values) {
  QStringList Result;
  for (const QVariant &Value : Values)
    Result << Show(Value);
  return Result;
}

// Runs SQL once on each of the connection's workers (the pool deals tasks in turn) and answers their results.
QStringList RunOnEveryWorker(TDLSQLiteDatabaseExt &Db, const QString &SQL) {
  TResults Results;
  const int Workers = Db.QueryThreadCount();
  for (int I = 0; I < Workers; ++I) {
    std::unique_ptr<TBaseQueryTask> Task = NewTask(SQL, Results);
    EXPECT_TRUE(Db.RunAsyncTask(Task, false));
  }
  EXPECT_TRUE(WaitFor([&] { return Results.Values.size() == Workers; }));
  return Show(Results.Values);
}

QStringList Repeated(const QString &Value, int Count) {
  QStringList Result;
  for (int I = 0; I < Count; ++I)
    Result << Value;
  return Result;
}

class DatabaseExtKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (SQLCipher4().isEmpty())
      GTEST_SKIP() << "no SQLCipher 4 build";
    ASSERT_TRUE(Dir.isValid());
    Db.SetSQLite3Driver(&CipherDriver());
    Db.SetFileName(Path());
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray("first-key"));
    Db.Execute(QStringLiteral("create table t(a); insert into t values (1), (2), (3);"));
  }
  QString Path() const { return Dir.filePath(QStringLiteral("keys.db")); }
  // What a worker opened with Key answers for the row count, to show that a stale key would be noticed.
  QString CountWithKey(const QByteArray &Key) {
    TResults Results;
    TThreadPool Pool;
    auto Queue = std::make_unique<TQueryQueue>(&CipherDriver(), Path(), Key);
    Queue->start();
    Pool.AddQueue(std::move(Queue));
    std::unique_ptr<TThreadTask> Task = std::make_unique<TQueryTask>(Count, Results.Event());
    EXPECT_TRUE(Pool.AddTask(Task, false));
    EXPECT_TRUE(WaitFor([&] { return Results.Values.size() == 1; }));
    return Results.Values.size() == 1 ? Show(Results.Values[0]) : QStringLiteral("<missing>");
  }

  const QString Count = QStringLiteral("select count(*) from t");
  const QString Three = QStringLiteral("qlonglong:3");
  QTemporaryDir Dir;
  TDLSQLiteDatabaseExt Db;
};

} // namespace

TEST_F(DatabaseExtKeysTest, WorkersOpenWithTheMainKey) {
  ASSERT_EQ(Db.QueryThreadCount(), 4);
  EXPECT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4)) << "after create";
  EXPECT_EQ(CountWithKey(QByteArray()), QStringLiteral("null")) << "a worker without the key cannot read the file";

  Db.SetConnected(false);
  EXPECT_EQ(Db.QueryThreadCount(), 0);
  TDLSQLiteDatabaseExt Other;
  Other.SetSQLite3Driver(&CipherDriver());
  Other.SetFileName(Path());
  Other.SetEncryptionKeys(QStringLiteral("main"), QByteArray("first-key"));
  Other.SetConnected(true);
  ASSERT_EQ(Other.QueryThreadCount(), 4);
  EXPECT_EQ(RunOnEveryWorker(Other, Count), Repeated(Three, 4)) << "after open";
}

TEST_F(DatabaseExtKeysTest, NewMainKeyRestartsTheWorkers) {
  ASSERT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4));

  Db.SetEncryptionKeys(QStringLiteral("main"), QByteArray("second-key"));
  EXPECT_EQ(CountWithKey(QByteArray("first-key")), QStringLiteral("null")) << "a worker with the old key fails";
  ASSERT_EQ(Db.QueryThreadCount(), 4);
  EXPECT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4)) << "re-keyed through the connection";

  // A key pragma run as the user's own statement changes the main key as well.
  Db.Execute(QStringLiteral("pragma rekey = 'third-key'"));
  ASSERT_EQ(Db.GetEncryptionKeys(QStringLiteral("main")), QByteArray("third-key"));
  EXPECT_EQ(CountWithKey(QByteArray("second-key")), QStringLiteral("null"));
  ASSERT_EQ(Db.QueryThreadCount(), 4);
  EXPECT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4)) << "re-keyed by a pragma";
}

TEST_F(DatabaseExtKeysTest, RemovingTheKeyReopensWithWorkersAndLoadedExtensions) {
  Db.LoadExtension(TestExtension(), EntryPoint());
  ASSERT_EQ(Db.GetStringValue(QStringLiteral("select tm_test_ext()")), QStringLiteral("tm_test_ext"));

  // The main file is replaced by a plain copy and opened again.
  Db.SetEncryptionKeys(QStringLiteral("main"), QByteArray());
  EXPECT_TRUE(Db.GetEncryptionKeys(QStringLiteral("main")).isEmpty());
  EXPECT_EQ(CountWithKey(QByteArray()), Three) << "a worker without a key reads the plain file";
  ASSERT_EQ(Db.QueryThreadCount(), 4);
  EXPECT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4));
  EXPECT_EQ(Db.GetStringValue(QStringLiteral("select tm_test_ext()")), QStringLiteral("tm_test_ext"));
  EXPECT_EQ(Db.WatchedFiles(), QStringList{Path()});

  Db.SetEncryptionKeys(QStringLiteral("main"), QByteArray("again-key"));
  EXPECT_EQ(CountWithKey(QByteArray()), QStringLiteral("null"));
  EXPECT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4));
}

TEST_F(DatabaseExtKeysTest, SameKeyKeepsTheWorkersAndTheirTasks) {
  // The same queues run the tasks before and after: new workers would be new queues, made while the old ones
  // still exist.
  TResults Results;
  const auto Round = [&] {
    Results.Queues.clear();
    RunOnEveryWorker(Db, Count);
    for (int I = 0; I < Db.QueryThreadCount(); ++I) {
      std::unique_ptr<TBaseQueryTask> Task = NewTask(Count, Results);
      EXPECT_TRUE(Db.RunAsyncTask(Task, false));
    }
    EXPECT_TRUE(WaitFor([&] { return Results.Queues.size() == Db.QueryThreadCount(); }));
    QList<TThreadQueue *> Queues = Results.Queues;
    std::sort(Queues.begin(), Queues.end());
    return Queues;
  };
  const QList<TThreadQueue *> Before = Round();
  for (const QString &Schema : {QStringLiteral("main"), QStringLiteral("MAIN"), QString()}) {
    SCOPED_TRACE(Schema.toStdString());
    Results.Values.clear();
    std::unique_ptr<TBaseQueryTask> Task = NewTask(Count, Results);
    ASSERT_TRUE(Db.RunAsyncTask(Task, false));
    Db.SetEncryptionKeys(Schema, QByteArray("first-key"));
    EXPECT_TRUE(WaitFor([&] { return Results.Values.size() == 1; }));
    EXPECT_EQ(Show(Results.Values), QStringList{Three});
    Results.Values.clear();
    EXPECT_EQ(Round(), Before);
  }
}

TEST_F(DatabaseExtKeysTest, RestartCarriesQueuedTasksOverToTheNewKey) {
  TResults Results;
  std::atomic<int> Held{0};
  ASSERT_EQ(Db.QueryThreadCount(), 4);
  for (int I = 0; I < 4; ++I) {
    std::unique_ptr<TBaseQueryTask> Task = std::make_unique<THoldTask>(Held, Results);
    ASSERT_TRUE(Db.RunAsyncTask(Task, false));
  }
  ASSERT_TRUE(WaitFor([&] { return Held.load() == 4; }));
  // Ten tasks behind the four held ones: tasks 1 to 8 in turn, then 9 and 10 at the front of the first two
  // queues. Each has its own answer (3 times its number).
  const auto Times = [](int K) { return QStringLiteral("select count(*) * %1 from t").arg(K); };
  QStringList Expected;
  for (int K = 1; K <= 10; ++K) {
    std::unique_ptr<TBaseQueryTask> Task = NewTask(Times(K), Results);
    ASSERT_TRUE(Db.RunAsyncTask(Task, K > 8));
    Expected << Times(K) + QStringLiteral(" = qlonglong:") + QString::number(3 * K);
  }

  Db.SetEncryptionKeys(QStringLiteral("main"), QByteArray("second-key"));
  // The running tasks end on their old workers and are reported during the restart.
  EXPECT_EQ(Results.Reports, Repeated(QStringLiteral("hold = null"), 4));
  ASSERT_TRUE(WaitFor([&] { return Results.Reports.size() == 14; })) << Results.Reports.join(u'\n').toStdString();
  // The waiting ones ran after the restart (a worker with the old key cannot read the file any more), each
  // once, and in their old order on each queue.
  QStringList Ran = Results.Reports.mid(4);
  Ran.sort();
  Expected.sort();
  EXPECT_EQ(Ran, Expected);
  QMap<TThreadQueue *, QStringList> Lines;
  for (qsizetype I = 4; I < Results.Reports.size(); ++I)
    Lines[Results.Queues[I]] << Results.Reports[I].section(QLatin1Char(' '), 3, 3);
  QStringList Orders;
  for (const QStringList &Line : std::as_const(Lines))
    Orders << Line.join(QLatin1Char(','));
  Orders.sort();
  EXPECT_EQ(Orders, QStringList({QStringLiteral("10,2,6"), QStringLiteral("3,7"), QStringLiteral("4,8"),
                                 QStringLiteral("9,1,5")}));

  EXPECT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4));
  EXPECT_EQ(Results.Reports.size(), 14) << "nothing is reported twice";
}

TEST_F(DatabaseExtKeysTest, ClosingDropsQueuedTasksUnreported) {
  TResults Results;
  std::atomic<int> Held{0};
  for (int I = 0; I < 4; ++I) {
    std::unique_ptr<TBaseQueryTask> Task = std::make_unique<THoldTask>(Held, Results);
    ASSERT_TRUE(Db.RunAsyncTask(Task, false));
  }
  ASSERT_TRUE(WaitFor([&] { return Held.load() == 4; }));
  for (int I = 0; I < 6; ++I) {
    std::unique_ptr<TBaseQueryTask> Task = NewTask(Count, Results);
    ASSERT_TRUE(Db.RunAsyncTask(Task, I == 5));
  }
  Db.SetConnected(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Results.Reports.isEmpty()) << Results.Reports.join(u'\n').toStdString();
}

TEST_F(DatabaseExtKeysTest, InMemoryDatabaseHandsTheTaskBack) {
  TResults Results;
  TDLSQLiteDatabaseExt Memory;
  Memory.SetSQLite3Driver(&CipherDriver());
  Memory.SetFileName(QStringLiteral(":memory:"));
  Memory.SetEncryptionKeys(QStringLiteral("main"), QByteArray("memory-key"));
  Memory.SetConnected(true);
  Memory.Execute(QStringLiteral("create table t(a); insert into t values (1);"));
  EXPECT_EQ(Memory.QueryThreadCount(), 0);

  std::unique_ptr<TBaseQueryTask> Task = NewTask(Count, Results);
  const TBaseQueryTask *Given = Task.get();
  EXPECT_FALSE(Memory.RunAsyncTask(Task, true));
  ASSERT_EQ(Task.get(), Given);
  EXPECT_EQ(Task->SQL(), Count);
  EXPECT_EQ(Task->OnTerminate(), Results.Event());
  // The connection stays usable; a task for a file-backed connection is still taken.
  EXPECT_EQ(Memory.GetStringValue(Count), QStringLiteral("1"));
  std::unique_ptr<TBaseQueryTask> Handed(Task.release());
  EXPECT_TRUE(Db.RunAsyncTask(Handed, false));
  EXPECT_EQ(Handed, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Results.Values.size() == 1; }));
  EXPECT_EQ(Show(Results.Values), QStringList{Three});
}

TEST_F(DatabaseExtKeysTest, ReKeyStopsTheWorkersReadsFirst) {
  // A worker's open read would hold the re-key off until it fails busy, whether the key changes through the
  // connection or through the user's own pragma (which the engine carries out while preparing it).
  const struct {
    const char *Name;
    std::function<void()> ReKey;
    QByteArray NewKey;
  } Cases[] = {
      {"SetEncryptionKeys", [&] { Db.SetEncryptionKeys(QStringLiteral("main"), QByteArray("second-key")); },
       QByteArray("second-key")},
      {"pragma rekey", [&] { Db.Execute(QStringLiteral("pragma main.rekey = 'third-key'")); },
       QByteArray("third-key")},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TResults Results;
    std::atomic<int> Reading{0};
    for (int I = 0; I < 4; ++I) {
      std::unique_ptr<TBaseQueryTask> Task = std::make_unique<TReadHoldTask>(Reading, Results);
      ASSERT_TRUE(Db.RunAsyncTask(Task, false));
    }
    ASSERT_TRUE(WaitFor([&] { return Reading.load() == 4; }));
    try {
      Case.ReKey();
    } catch (const std::exception &E) {
      FAIL() << E.what();
    }
    EXPECT_EQ(Db.GetEncryptionKeys(QStringLiteral("main")), Case.NewKey);
    EXPECT_EQ(Results.Reports, Repeated(QStringLiteral("read hold = null"), 4));
    EXPECT_EQ(CountWithKey(Case.NewKey), Three);
    EXPECT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4));
  }
}

TEST_F(DatabaseExtKeysTest, ReKeyCutsARunningCountShort) {
  // The count needs about 10^9 row steps, many seconds; the re-key interrupts it, reports it cancelled without
  // a result, and the new workers serve at once.
  using namespace QueryTaskTestSupport;
  Db.Execute(LongCountTableSQL());
  const struct {
    const char *Name;
    std::function<void()> ReKey;
    QByteArray NewKey;
  } Cases[] = {
      {"SetEncryptionKeys", [&] { Db.SetEncryptionKeys(QStringLiteral("main"), QByteArray("second-key")); },
       QByteArray("second-key")},
      {"pragma rekey", [&] { Db.Execute(QStringLiteral("pragma rekey = 'third-key'")); }, QByteArray("third-key")},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLongCountRecord Record;
    std::unique_ptr<TBaseQueryTask> Task = std::make_unique<TLongCountTask>(Record);
    ASSERT_TRUE(Db.RunAsyncTask(Task, false));
    ASSERT_TRUE(WaitFor([&] { return Record.Started.load(); }));
    Case.ReKey();
    EXPECT_EQ(Record.Reports, 1) << "reported during the restart";
    EXPECT_TRUE(Record.Freed);
    EXPECT_TRUE(Record.Cancelled);
    EXPECT_FALSE(Record.Result.isValid()) << Record.Result.toString().toStdString();
    EXPECT_EQ(Db.GetEncryptionKeys(QStringLiteral("main")), Case.NewKey);
    EXPECT_EQ(RunOnEveryWorker(Db, QStringLiteral("select count(*) from big")),
              Repeated(QStringLiteral("qlonglong:1000"), 4));
    EXPECT_EQ(CountWithKey(Case.NewKey), Three);
  }
}

TEST_F(DatabaseExtKeysTest, ReceiverMayReKeyWhileTasksAreReported) {
  // The receiver of task 1 changes the key, which frees the worker whose reports are being handled.
  struct TReKeyer {
    TDLSQLiteDatabaseExt &Db;
    TResults &Results;
    void Done(QObject *Sender) {
      Results.Done(Sender);
      Db.SetEncryptionKeys(QStringLiteral("main"), QByteArray("second-key"));
    }
  };
  TResults Results;
  TReKeyer ReKeyer{Db, Results};
  std::atomic<int> Ran{0};
  const auto Times = [](int K) { return QStringLiteral("select count(*) * %1 from t").arg(K); };
  QStringList Expected;
  TThreadQueue *First = nullptr;
  for (int K = 1; K <= 8; ++K) {
    auto *Raw = new TCountedTask(Times(K), K == 1 ? TNotifyEvent(&ReKeyer, &TReKeyer::Done) : Results.Event(), Ran);
    std::unique_ptr<TBaseQueryTask> Task(Raw);
    ASSERT_TRUE(Db.RunAsyncTask(Task, false));
    if (K == 1)
      First = Raw->Queue();
    Expected << Times(K) + QStringLiteral(" = qlonglong:") + QString::number(3 * K);
  }
  // Tasks 1 and 5 both wait to be reported on the first worker before any report is handled.
  const QDeadlineTimer Deadline(30000);
  while (Ran.load() < 8 || First->ActiveTasks() < 2) {
    ASSERT_FALSE(Deadline.hasExpired());
    QThread::yieldCurrentThread();
  }
  ASSERT_TRUE(WaitFor([&] { return Results.Reports.size() == 8; })) << Results.Reports.join(u'\n').toStdString();
  QCoreApplication::processEvents();
  QStringList Reported = Results.Reports;
  Reported.sort();
  Expected.sort();
  EXPECT_EQ(Reported, Expected) << "each reported once";
  EXPECT_EQ(Db.GetEncryptionKeys(QStringLiteral("main")), QByteArray("second-key"));
  EXPECT_EQ(RunOnEveryWorker(Db, Count), Repeated(Three, 4));
}

// Registers the test extension twice (the library and a copy of it) as automatic extensions of a driver of
// its own, and takes them off again at the end, before the engine is shared with the other tests again.
class DatabaseExtAutoExtensionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Copy = Dir.filePath(QStringLiteral("libtmtestextcopy.so"));
    ASSERT_TRUE(QFile::copy(TestExtension(), Copy));
    Driver.SetManagesKeywords(false);
    ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
    Driver.sqlite3drv_auto_load_extension(TestExtension(), EntryPoint());
    Driver.sqlite3drv_auto_load_extension(Copy, EntryPoint());
    ASSERT_EQ(Driver.AutoExtensions()->Count(), 2);
    Db = std::make_unique<TDLSQLiteDatabaseExt>();
    Db->SetSQLite3Driver(&Driver);
    Db->SetOnLoadExtension(TNotifyEvent(&Results, &TResults::Loaded));
  }
  void TearDown() override {
    Db.reset();
    Driver.sqlite3drv_reset_auto_extension();
  }
  // The extensions the connection lists, as "file|entry point|auto" lines.
  QStringList Listed() const {
    QStringList Result;
    const TExtensionList &List = *Db->Extensions();
    for (int I = 0; I < List.Count(); ++I)
      Result << List.Items(I)->FileName() + QLatin1Char('|') + List.Items(I)->EntryPoint() + QLatin1Char('|') +
                    (List.Items(I)->Auto() ? QStringLiteral("auto") : QStringLiteral("loaded"));
    return Result;
  }
  QStringList BothAuto() const {
    return {TestExtension() + QStringLiteral("|") + EntryPoint() + QStringLiteral("|auto"),
            Copy + QStringLiteral("|") + EntryPoint() + QStringLiteral("|auto")};
  }

  QTemporaryDir Dir;
  QString Copy;
  TSQLite3DriverHackExtensions Driver;
  TResults Results;
  std::unique_ptr<TDLSQLiteDatabaseExt> Db;
};

TEST_F(DatabaseExtAutoExtensionsTest, RecordedForEachNewConnection) {
  const QString File = Dir.filePath(QStringLiteral("auto.db"));
  Db->SetFileName(File);
  Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  EXPECT_EQ(Listed(), BothAuto()) << "after create";
  EXPECT_EQ(Results.Loads, 2);
  EXPECT_EQ(Db->WatchedFiles(), QStringList{File}) << "a created database is watched as well";
  Db->Execute(QStringLiteral("create table t(a)"));
  Db->SetConnected(false);
  EXPECT_TRUE(Listed().isEmpty());

  Results.Loads = 0;
  Db->SetConnected(true);
  EXPECT_EQ(Listed(), BothAuto()) << "after open";
  EXPECT_EQ(Results.Loads, 2);
  // The engine ran them for this connection and for the workers' connections.
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select tm_test_ext()")), QStringLiteral("tm_test_ext"));
  EXPECT_EQ(RunOnEveryWorker(*Db, QStringLiteral("select tm_test_ext()")),
            Repeated(QStringLiteral("QString:tm_test_ext"), 4));

  // A recorded automatic extension is not loaded into the connection a second time.
  Db->LoadExtension(TestExtension(), EntryPoint());
  EXPECT_EQ(Listed(), BothAuto());
  EXPECT_EQ(Results.Loads, 2);

  // Opening again after a reset of the automatic extensions lists none of them.
  Db->SetConnected(false);
  Driver.sqlite3drv_reset_auto_extension();
  Db->SetConnected(true);
  EXPECT_TRUE(Listed().isEmpty());
  EXPECT_EQ(Results.Loads, 2);
  try {
    Db->GetStringValue(QStringLiteral("select tm_test_ext()"));
    ADD_FAILURE() << "no exception";
  } catch (const ESQLiteException &E) {
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("no such function: tm_test_ext"))) << qPrintable(E.Message());
  }
}

TEST_F(DatabaseExtAutoExtensionsTest, RecordedForAnInMemoryDatabase) {
  Db->SetFileName(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  EXPECT_EQ(Listed(), BothAuto());
  EXPECT_EQ(Results.Loads, 2);
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select tm_test_ext()")), QStringLiteral("tm_test_ext"));
}
