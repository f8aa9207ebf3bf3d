// Tests of the extended connection with our SQLCipher 4 build and with automatic extensions: worker threads
// opened with the main key and restarted when it changes, tasks an in-memory database hands back, and the
// automatic extensions recorded for each new connection.
#include "Orlo.SQLite3.DatabaseExt.h"

#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.QueryQueue.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "Orlo.SQLite3.Types.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// Collects what the tasks report, in arrival order.
class TResults : public QObject {
public:
  void Done(QObject *Sender) { Values << static_cast<TQueryTask *>(Sender)->Result(); }
  void Loaded(QObject *) { ++Loads; }
  TNotifyEvent Event() { return TNotifyEvent(this, &TResults::Done); }
  QVariantList Values;
  int Loads = 0;
};

std::unique_ptr<TBaseQueryTask> NewTask(const QString &SQL, TResults &Results) {
  return std::make_unique<TQueryTask>(SQL, Results.Event());
}

// A result as "type:value" ("null" when unset), readable in failure messages.
QString Show(const QVariant &Value) {
  return Value.isValid() ? QString::fromUtf8(Value.typeName()) + QLatin1Char(':') + Value.toString()
                         : QStringLiteral("null");
}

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

TEST_F(DatabaseExtKeysTest, SameKeyKeepsTheWorkersAndTheirTasks) {
  // Restarting the workers drops the tasks they have not reported yet, so a task queued just before setting
  // the same key again is reported only when the workers were kept.
  TResults Results;
  for (const QString &Schema : {QStringLiteral("main"), QStringLiteral("MAIN"), QString()}) {
    SCOPED_TRACE(Schema.toStdString());
    Results.Values.clear();
    std::unique_ptr<TBaseQueryTask> Task = NewTask(Count, Results);
    ASSERT_TRUE(Db.RunAsyncTask(Task, false));
    Db.SetEncryptionKeys(Schema, QByteArray("first-key"));
    EXPECT_TRUE(WaitFor([&] { return Results.Values.size() == 1; }));
    EXPECT_EQ(Show(Results.Values), QStringList{Three});
  }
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
