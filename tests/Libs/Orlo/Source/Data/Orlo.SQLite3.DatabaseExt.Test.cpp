// Tests of the extended connection against Debian's SQLite: another process's
// write noticed through the file watcher, worker threads and their tasks, and
// the record of loaded extensions.
#include "Orlo.SQLite3.DatabaseExt.h"

#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.QueryQueue.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "QueryTask.TestSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Receives the notifications the tests wait for. The counters only grow, so a test compares them
// with a value it took earlier.
class TCounter : public QObject {
public:
  void Changed(QObject *) { ++Changes; }
  void Loaded(QObject *) { ++Loads; }
  // The cast is unchecked, so this handler may be given only to tasks that are TQueryTask or
  // derive from it. The calling thread is kept beside the result so that a test can check where
  // the report arrived.
  void Done(QObject *Sender) {
    Results << static_cast<TQueryTask *>(Sender)->Result();
    Threads << QThread::currentThread();
  }
  int Changes = 0;
  int Loads = 0;
  QVariantList Results;
  QList<QThread *> Threads;
};

class DatabaseExtTest : public ::testing::Test {
protected:
  // The database is created and filled before the handlers are set, so nothing of that is counted.
  // The second opening runs with the handlers in place, like an existing file opened by a program.
  // Table t starts with two rows, which the count test relies on.
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Db.SetFileName(Dir.filePath(QStringLiteral("ext.db")));
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db.Execute(
        QStringLiteral("create table t(a); insert into t values (1), (2);"));
    Db.SetConnected(false);
    Db.SetOnChange(TNotifyEvent(&Counter, &TCounter::Changed));
    Db.SetOnLoadExtension(TNotifyEvent(&Counter, &TCounter::Loaded));
    Db.SetConnected(true);
  }

  // Members are destroyed in reverse order: the connection goes first, while the counter its
  // handlers point to and the folder holding its file still exist.
  QTemporaryDir Dir;
  TCounter Counter;
  TDLSQLiteDatabaseExt Db;
};

} // namespace

TEST_F(DatabaseExtTest, NoticesAnotherProcessWriting) {
  EXPECT_EQ(Db.WatchedFiles(), QStringList{Db.FileName()});
  // Taken after the opening in SetUp, so a notification raised there does not distort the
  // comparison.
  const int Before = Counter.Changes;
  // The insert has to come from a separate process, because the test is about a change this
  // connection did not make itself.
  ASSERT_EQ(TestSupport::RunProcess(QStringLiteral("sqlite3"), {Db.FileName(), QStringLiteral("insert into t values (3);")})
                .ExitCode,
            0);
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Counter.Changes > Before; }));
  // One foreign commit gives one notification: the wait ends at the first, and a second one by
  // then would fail here.
  EXPECT_EQ(Counter.Changes, Before + 1);

  // While the user's SQL runs on the connection the check waits, and comes once the run has ended.
  Db.SetBusy(true);
  ASSERT_EQ(TestSupport::RunProcess(QStringLiteral("sqlite3"), {Db.FileName(), QStringLiteral("insert into t values (4);")})
                .ExitCode,
            0);
  // The wait has to run out for this to pass, so the step always costs its full 1500.
  EXPECT_FALSE(SQLiteTestLibraries::WaitFor([&] { return Counter.Changes > Before + 1; }, 1500));
  Db.SetBusy(false);
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Counter.Changes > Before + 1; }));
  // The change held back is reported once, neither lost nor doubled. With Before = 0 the count is
  // 1 after the first insert, stays 1 while busy and becomes 2 here.
  EXPECT_EQ(Counter.Changes, Before + 2);
}

// The list of watched files has to follow each attach, detach and close, so the test checks it
// after a first detach, with two more databases attached, after another detach and after closing.
TEST_F(DatabaseExtTest, AttachRenewsTheWatchers) {
  {
    // A connection opened without the create flag attaches existing files only.
    TDLSQLiteDatabase Maker;
    Maker.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Maker.SetFileName(Dir.filePath(QStringLiteral("aux.db")));
    // Maker goes out of scope right after this, so the new file is no longer held by it when Db
    // attaches it.
    Maker.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  }
  Db.Attach(Dir.filePath(QStringLiteral("aux.db")), QStringLiteral("aux"),
            QByteArray());
  // Writing to the attached database first makes the detach follow a real use of the file, not
  // just an attach and detach in a row.
  Db.Execute(QStringLiteral("create table aux.u(x)"));
  Db.Detach(QStringLiteral("aux"));
  EXPECT_EQ(Db.WatchedFiles(), QStringList{Db.FileName()});
  Db.Attach(Dir.filePath(QStringLiteral("aux.db")), QStringLiteral("aux"),
            QByteArray());
  // An in-memory database has no file to watch, so three databases are open below but two names
  // are expected, the main file first.
  Db.Attach(QStringLiteral(":memory:"), QStringLiteral("mem"), QByteArray());
  EXPECT_EQ(
      Db.WatchedFiles(),
      QStringList({Db.FileName(), Dir.filePath(QStringLiteral("aux.db"))}));
  Db.Detach(QStringLiteral("aux"));
  EXPECT_EQ(Db.WatchedFiles(), QStringList{Db.FileName()});
  // Closing has to release the watchers and the worker threads together.
  Db.SetConnected(false);
  EXPECT_TRUE(Db.WatchedFiles().isEmpty());
  EXPECT_EQ(Db.QueryThreadCount(), 0);
}

TEST_F(DatabaseExtTest, TasksRunOnWorkersAndReportOnTheMainThread) {
  EXPECT_EQ(Db.QueryThreadCount(), 4);
  // Five tasks for four workers, so they cannot all have a worker of their own. The last call
  // passes true as second argument, so both values are covered.
  for (int I = 0; I < 5; ++I) {
    std::unique_ptr<TBaseQueryTask> Task =
        std::make_unique<TQueryTask>(QStringLiteral("select count(*) from t"),
                                     TNotifyEvent(&Counter, &TCounter::Done));
    EXPECT_TRUE(Db.RunAsyncTask(Task, I == 4));
    // The pointer is passed by reference and is emptied when the task is accepted: from then on
    // the caller no longer owns it.
    EXPECT_EQ(Task, nullptr);
  }
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Counter.Results.size() == 5; }));
  for (const QVariant &Result : std::as_const(Counter.Results))
    EXPECT_EQ(Result, QVariant(qint64(2)));
  // The queries run on workers, yet each report has to arrive on the thread that runs this test,
  // so handlers need no locking.
  for (QThread *Thread : std::as_const(Counter.Threads))
    EXPECT_EQ(Thread, QThread::currentThread());

  // A task the connection cannot run stays with the caller.
  TDLSQLiteDatabaseExt Memory;
  Memory.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
  Memory.SetFileName(QStringLiteral(":memory:"));
  std::unique_ptr<TBaseQueryTask> Task = std::make_unique<TQueryTask>(
      QStringLiteral("select 1"), TNotifyEvent(&Counter, &TCounter::Done));
  EXPECT_FALSE(Memory.RunAsyncTask(Task, false)) << "closed";
  Memory.SetConnected(true);
  // An in-memory SQLite database belongs to its own connection, so workers with connections of
  // their own could not see its data; none are started.
  EXPECT_EQ(Memory.QueryThreadCount(), 0);
  // The same task is offered again, which is possible only because the first refusal left it in
  // the pointer.
  EXPECT_FALSE(Memory.RunAsyncTask(Task, false)) << "no file";
  EXPECT_NE(Task, nullptr);
}

TEST_F(DatabaseExtTest, CountsOfLargeTablesLeaveTheMainThreadResponsive) {
  // Table T gets 50000 * T rows, since the recursion starts at 1 and stops when i reaches the
  // limit. The different sizes let the results be told apart later.
  for (int T = 1; T <= 4; ++T)
    Db.Execute(QStringLiteral("create table big%1(a, b); with recursive n(i) as (select 1 union all select i + 1 "
                              "from n where i < %2) insert into big%1 select i, i * 2 from n;")
                   .arg(T)
                   .arg(50000 * T));
  // While the main connection holds an exclusive lock the workers wait for it; the main thread meanwhile
  // keeps handling its timer.
  Db.Execute(QStringLiteral("begin exclusive"));
  // Declared before the timer, so it outlives the timer whose lambda refers to it.
  int Ticks = 0;
  QTimer Timer;
  Timer.setInterval(2);
  QObject::connect(&Timer, &QTimer::timeout, [&Ticks] { ++Ticks; });
  Timer.start();
  for (int T = 1; T <= 4; ++T) {
    std::unique_ptr<TBaseQueryTask> Task = std::make_unique<TQueryTask>(
        QStringLiteral("select count(*) from big%1").arg(T), TNotifyEvent(&Counter, &TCounter::Done));
    ASSERT_TRUE(Db.RunAsyncTask(Task, false));
  }
  // Ticks are counted only while this thread handles events, so ten of them show that queueing the
  // tasks did not block it.
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Ticks >= 10; }));
  // The lock was taken before the tasks were queued and is still held, so no count can have
  // finished.
  EXPECT_TRUE(Counter.Results.isEmpty());
  Db.Execute(QStringLiteral("commit"));
  ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Counter.Results.size() == 4; }));
  QList<qint64> Counts;
  for (const QVariant &Result : std::as_const(Counter.Results))
    Counts << Result.toLongLong();
  // The workers finish in any order, so the counts are sorted before they are compared.
  std::sort(Counts.begin(), Counts.end());
  EXPECT_EQ(Counts, QList<qint64>({50000, 100000, 150000, 200000}));
  for (QThread *Thread : std::as_const(Counter.Threads))
    EXPECT_EQ(Thread, QThread::currentThread());
}

TEST_F(DatabaseExtTest, ClosingOrDestroyingCutsARunningCountShort) {
  // The count needs about 10^9 row steps, many seconds; stopping the workers interrupts it, so the stop returns
  // long before and the count is freed cancelled, without a result and without a report.
  using namespace QueryTaskTestSupport;
  Db.Execute(LongCountTableSQL());
  // The connection is closed before the file is read, so the bytes kept for comparison are not
  // taken in the middle of its work.
  Db.SetConnected(false);
  QFile File(Db.FileName());
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  const QByteArray Before = File.readAll();
  File.close();
  // Stop gets the owning pointer by reference, so that the second case can destroy the object
  // through it.
  const struct {
    const char *Name;
    std::function<void(std::unique_ptr<TDLSQLiteDatabaseExt> &)> Stop;
  } Cases[] = {
      {"close", [](std::unique_ptr<TDLSQLiteDatabaseExt> &Ext) { Ext->SetConnected(false); }},
      {"destroy", [](std::unique_ptr<TDLSQLiteDatabaseExt> &Ext) { Ext.reset(); }},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Ext = std::make_unique<TDLSQLiteDatabaseExt>();
    Ext->SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Ext->SetFileName(Db.FileName());
    Ext->SetConnected(true);
    TLongCountRecord Record;
    std::unique_ptr<TBaseQueryTask> Task = std::make_unique<TLongCountTask>(Record);
    ASSERT_TRUE(Ext->RunAsyncTask(Task, false));
    // Without this wait the stop could meet a task still in the queue, and the interruption of a
    // running count would go untested.
    ASSERT_TRUE(SQLiteTestLibraries::WaitFor([&] { return Record.Started.load(); }));
    Case.Stop(Ext);
    EXPECT_TRUE(Record.Freed) << "no task is left on a worker";
    EXPECT_TRUE(Record.Cancelled);
    EXPECT_FALSE(Record.Result.isValid()) << Record.Result.toString().toStdString();
    // A report posted to this thread before the stop would be delivered now, so the zero below
    // also covers late ones.
    QCoreApplication::processEvents();
    EXPECT_EQ(Record.Reports, 0);
    // After "destroy" the pointer is null, so the thread count can be asked only after "close".
    if (Ext) {
      EXPECT_EQ(Ext->QueryThreadCount(), 0);
    }
  }
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  // Compared as a bool, so a failure does not print both files in full.
  EXPECT_TRUE(File.readAll() == Before) << "the database file is unchanged";
}

TEST_F(DatabaseExtTest, LoadedExtensionsAreRecordedOnce) {
  Db.SetLoadExtensionEnabled(true);
  const QString Library = SQLiteTestLibraries::TestExtension();
  const int Loads = Counter.Loads;
  Db.LoadExtension(Library, QStringLiteral("sqlite3_tmtestext_init"));
  ASSERT_EQ(Db.Extensions()->Count(), 1);
  EXPECT_FALSE(Db.Extensions()->Items(0)->Auto());
  EXPECT_EQ(Counter.Loads, Loads + 1);
  // The entry point differs only in case and still counts as the same extension: no second record
  // and no second notification.
  Db.LoadExtension(Library, QStringLiteral("SQLITE3_TMTESTEXT_INIT"));
  EXPECT_EQ(Db.Extensions()->Count(), 1);
  EXPECT_EQ(Counter.Loads, Loads + 1)
      << "a recorded extension is not loaded again";
  EXPECT_EQ(Db.GetStringValue(QStringLiteral("select typeof(tm_test_ext())"))
                .isEmpty(),
            false);

  // A failed load has to throw with the file name in its message and leave the record at the one
  // entry made before.
  try {
    Db.LoadExtension(Dir.filePath(QStringLiteral("missing.so")), QString());
    ADD_FAILURE() << "no exception";
  } catch (const Exception &E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("missing.so")))
        << E.Message().toStdString();
  }
  EXPECT_EQ(Db.Extensions()->Count(), 1);
  Db.SetConnected(false);
  // The record belongs to the open connection and is emptied when it closes.
  EXPECT_EQ(Db.Extensions()->Count(), 0);
}

// An extension loaded by a SQL statement bypasses LoadExtension, yet it has to be recorded and
// reported in the same way.
TEST_F(DatabaseExtTest, SelectThatLoadsAnExtensionIsRecorded) {
  Db.SetLoadExtensionEnabled(true);
  const QString Library = SQLiteTestLibraries::TestExtension();
  const int Loads = Counter.Loads;
  // Whether SQL may call load_extension() depends on the library, so a refusal skips the test
  // instead of failing it.
  try {
    Db.Execute(
        QStringLiteral("select load_extension('%1', 'sqlite3_tmtestext_init')")
            .arg(Library));
  } catch (const Exception &E) {
    GTEST_SKIP() << "this library keeps load_extension() from SQL: "
                 << E.Message().toStdString();
  }
  ASSERT_EQ(Db.Extensions()->Count(), 1);
  EXPECT_EQ(Db.Extensions()->Items(0)->FileName(), Library);
  EXPECT_EQ(Db.Extensions()->Items(0)->EntryPoint(),
            QStringLiteral("sqlite3_tmtestext_init"));
  EXPECT_FALSE(Db.Extensions()->Items(0)->Auto());
  EXPECT_EQ(Counter.Loads, Loads + 1);
  // The record made from the SQL statement has to be recognised here, as one made by LoadExtension
  // would be.
  Db.LoadExtension(Library, QStringLiteral("sqlite3_tmtestext_init"));
  EXPECT_EQ(Db.Extensions()->Count(), 1)
      << "the recorded extension is not loaded a second time";
}
