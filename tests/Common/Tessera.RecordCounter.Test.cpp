// The record counter over real databases: one count per object after a burst of changes, names that are
// keywords, attached and in-memory databases, a count that fails, and a main thread that stays free while the
// query threads count.
#include "Tessera.RecordCounter.h"

#include "Tessera.MetadataList.h"
#include "TesseraFakeSettings.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.System.Services.Testing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

/// Records every count with the moment it arrived.
class TCountRecorder : public QObject {
  Q_OBJECT
public:
  struct TCount {
    QString Alias;
    QString Object;
    qint64 Count;
    qint64 At;
  };
  TCountRecorder() { Clock.start(); }
  void RecordCount(QObject *, const QString &Alias, const QString &Object, qint64 Count) {
    Counts.push_back({Alias, Object, Count, Clock.elapsed()});
  }
  /// The counts of Object (an unquoted name, "schema.name" for another schema), in arrival order.
  QList<qint64> Of(const QString &Object) const {
    QList<qint64> Result;
    for (const TCount &C : Counts)
      if (Unquoted(C.Object) == Object)
        Result << C.Count;
    return Result;
  }
  static QString Unquoted(const QString &Name) {
    QString Schema, Object;
    SplitObjectName(Name, Schema, Object);
    return Schema.isEmpty() ? Object : Schema + QLatin1Char('.') + Object;
  }
  QElapsedTimer Clock;
  std::vector<TCount> Counts;
};

/// Counts the statements prepared on a connection that count rows of a name containing Needle.
class TPrepareCounter : public QObject {
  Q_OBJECT
public:
  explicit TPrepareCounter(const QString &ANeedle) : Needle(ANeedle) {}
  void BeforePrepare(QObject *, const QString &SQL) {
    if (SQL.startsWith(QLatin1String("select * from ")) && SQL.contains(Needle))
      ++Prepares;
  }
  QString Needle;
  int Prepares = 0;
};

class RecordCounterTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    if (!Driver->sqlite3drv_driver_present()) {
      ASSERT_TRUE(Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")));
    }
  }

  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    List = std::make_unique<TMetadataList>();
    Counter = std::make_unique<TRecordCounter>();
    Counter->SetOnRecordCount(TRecordCountEvent(&Recorder, &TCountRecorder::RecordCount));
  }

  void TearDown() override {
    Counter->SetMetadataList(nullptr);
    Counter.reset();
    List.reset();
  }

  QString MakeFile(const QString &Name, const QString &Script) {
    const QString Path = Dir.filePath(Name);
    TDLSQLiteDatabase Db;
    Db.SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
    Db.SetFileName(Path);
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db.Execute(Script);
    Db.Close();
    return Path;
  }

  TDLSQLiteMetadata *Open(const QString &FileName, const QString &Alias) {
    List->OpenDatabase(FileName, Alias, false, QByteArray());
    return List->FindAlias(Alias);
  }

  /// Runs the event loop until Done answers true or TimeoutMs pass; answers Done().
  static bool RunUntil(const std::function<bool()> &Done, int TimeoutMs = 20000) {
    return QTest::qWaitFor(Done, TimeoutMs);
  }

  std::shared_ptr<TFakeBaseSettings> Settings = std::make_shared<TFakeBaseSettings>();
  TServiceOverride SettingsServed{ITesseraBaseSettings::IID, Settings};
  QTemporaryDir Dir;
  TCountRecorder Recorder;
  std::unique_ptr<TMetadataList> List;
  std::unique_ptr<TRecordCounter> Counter;
};

} // namespace

TEST_F(RecordCounterTest, CountsEachObjectOnceAfterABurstOfChanges) {
  TDLSQLiteMetadata *Model = Open(MakeFile(QStringLiteral("burst.db"), QStringLiteral("create table t(a);"
                                                                                       "create table \"order\"(a);"
                                                                                       "insert into \"order\" values (1), (2);"
                                                                                       "create view v as select * from t;")),
                                  QStringLiteral("Burst"));
  ASSERT_NE(Model, nullptr);
  Counter->SetMetadataList(List.get());
  Counter->SetEnabled(true);
  // Switching on schedules the open database: one round of counts of every table (sqlite_master included),
  // view and virtual table, the keyword-named table included.
  ASSERT_TRUE(RunUntil([this] { return Recorder.Counts.size() == 4; }));
  EXPECT_EQ(Recorder.Of(QStringLiteral("sqlite_master")), QList<qint64>({3}));
  EXPECT_EQ(Recorder.Of(QStringLiteral("order")), QList<qint64>({2}));
  EXPECT_EQ(Recorder.Of(QStringLiteral("t")), QList<qint64>({0}));
  EXPECT_EQ(Recorder.Of(QStringLiteral("v")), QList<qint64>({0}));
  Recorder.Counts.clear();

  // Three inserts a little apart, each well inside the quiet second: nothing is counted during the burst.
  qint64 LastChange = 0;
  for (int Index = 0; Index < 3; ++Index) {
    Model->Database()->Execute(QStringLiteral("insert into t values (%1)").arg(Index));
    LastChange = Recorder.Clock.elapsed();
    QTest::qWait(200);
  }
  ASSERT_TRUE(RunUntil([this] { return Recorder.Counts.size() >= 4; }));
  // Give a second round every chance to show up before checking there is none.
  QTest::qWait(2 * TRecordCounter::QuietPeriodMs);
  ASSERT_EQ(Recorder.Counts.size(), 4u);
  for (const auto &Count : Recorder.Counts) {
    SCOPED_TRACE(Count.Object.toStdString());
    EXPECT_EQ(Count.Alias, QStringLiteral("Burst"));
    EXPECT_GE(Count.At, LastChange);
  }
  EXPECT_EQ(Recorder.Of(QStringLiteral("t")), QList<qint64>({3}));
  EXPECT_EQ(Recorder.Of(QStringLiteral("v")), QList<qint64>({3}));
  EXPECT_EQ(Recorder.Of(QStringLiteral("order")), QList<qint64>({2}));
}

TEST_F(RecordCounterTest, CountsAttachedKeywordTablesInMemoryDatabasesAndTablesInATransaction) {
  const QString Aux = MakeFile(QStringLiteral("aux.db"), QStringLiteral("create table \"group\"(a);"
                                                                        "insert into \"group\" values (1), (2), (3);"));
  TDLSQLiteMetadata *Main = Open(MakeFile(QStringLiteral("main.db"), QStringLiteral("create table \"select\"(a);"
                                                                                    "insert into \"select\" values (1);")),
                                 QStringLiteral("Main"));
  ASSERT_NE(Main, nullptr);
  Main->Database()->Attach(Aux, QStringLiteral("aux"), QByteArray());
  Main->Refresh();
  TDLSQLiteMetadata *Memory = Open(QStringLiteral(":memory:"), QStringLiteral("Memory"));
  ASSERT_NE(Memory, nullptr);
  Memory->Database()->Execute(QStringLiteral("create table \"from\"(a); insert into \"from\" values (1), (2), (3), (4)"));
  Memory->Refresh();

  Counter->SetMetadataList(List.get());
  Counter->SetEnabled(true);
  ASSERT_TRUE(RunUntil([this] {
    return !Recorder.Of(QStringLiteral("select")).isEmpty() && !Recorder.Of(QStringLiteral("aux.group")).isEmpty() &&
           !Recorder.Of(QStringLiteral("from")).isEmpty();
  }));
  EXPECT_EQ(Recorder.Of(QStringLiteral("select")), QList<qint64>({1}));
  EXPECT_EQ(Recorder.Of(QStringLiteral("aux.group")), QList<qint64>({3}));
  EXPECT_EQ(Recorder.Of(QStringLiteral("from")), QList<qint64>({4}));

  // Inside a transaction the query threads cannot see the uncommitted row: the main connection counts it.
  Recorder.Counts.clear();
  Main->Database()->Execute(QStringLiteral("begin"));
  Main->Database()->Execute(QStringLiteral("insert into \"select\" values (2)"));
  ASSERT_TRUE(RunUntil([this] { return !Recorder.Of(QStringLiteral("select")).isEmpty(); }));
  EXPECT_EQ(Recorder.Of(QStringLiteral("select")), QList<qint64>({2}));
  Main->Database()->Execute(QStringLiteral("rollback"));
}

TEST_F(RecordCounterTest, AFailedCountWaitsForTheNextChange) {
  TDLSQLiteMetadata *Memory = Open(QStringLiteral(":memory:"), QStringLiteral("Memory"));
  ASSERT_NE(Memory, nullptr);
  Memory->Database()->Execute(QStringLiteral("create table t(a); create view broken as select * from missing"));
  Memory->Refresh();
  TPrepareCounter Prepares(QStringLiteral("broken"));
  Memory->Database()->SetBeforePrepare(TSQLEvent(&Prepares, &TPrepareCounter::BeforePrepare));

  Counter->SetMetadataList(List.get());
  Counter->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&Prepares] { return Prepares.Prepares > 0; }));
  const int AfterFirstTry = Prepares.Prepares;
  // Many ticks later the broken view has not been tried again, and nothing was reported for it.
  QTest::qWait(3 * TRecordCounter::QuietPeriodMs);
  EXPECT_EQ(Prepares.Prepares, AfterFirstTry);
  EXPECT_EQ(Counter->PendingCount(), 0);
  EXPECT_TRUE(Recorder.Of(QStringLiteral("broken")).isEmpty());

  // A change of the database schedules it again: one more try.
  Memory->Database()->Execute(QStringLiteral("insert into t values (1)"));
  ASSERT_TRUE(RunUntil([&Prepares, AfterFirstTry] { return Prepares.Prepares > AfterFirstTry; }));
  QTest::qWait(2 * TRecordCounter::QuietPeriodMs);
  EXPECT_EQ(Prepares.Prepares, 2 * AfterFirstTry);
  Memory->Database()->SetBeforePrepare({});
}

TEST_F(RecordCounterTest, TheMainThreadKeepsRunningWhileFourLargeTablesAreCounted) {
  QString Script;
  for (int Table = 1; Table <= 4; ++Table)
    Script += QStringLiteral("create table big%1(a, b);"
                             "insert into big%1 with recursive n(i) as (select 1 union all select i + 1 from n where i < 50000)"
                             " select i, hex(randomblob(16)) from n;")
                  .arg(Table);
  const QString Path = MakeFile(QStringLiteral("big.db"), Script);
  ASSERT_NE(Open(Path, QStringLiteral("Big")), nullptr);

  // Another connection holds the file locked, so the query threads wait (and retry) for as long as the test
  // wants: the counts are outstanding for a known stretch of time.
  TDLSQLiteDatabase Locker;
  Locker.SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
  Locker.SetFileName(Path);
  Locker.Open();
  Locker.Execute(QStringLiteral("begin exclusive"));

  int Ticks = 0;
  QTimer Timer;
  QObject::connect(&Timer, &QTimer::timeout, [&Ticks] { ++Ticks; });
  Timer.start(10);
  Counter->SetMetadataList(List.get());
  Counter->SetEnabled(true);
  // The counts were handed to the query threads (the task left the list)...
  ASSERT_TRUE(RunUntil([this] { return Counter->PendingCount() == 0; }));
  const int TicksAtHandOver = Ticks;
  // ...and the main thread's timer goes on firing while they wait for the lock.
  ASSERT_TRUE(RunUntil([&Ticks, TicksAtHandOver] { return Ticks >= TicksAtHandOver + 20; }));
  EXPECT_TRUE(Recorder.Counts.empty());
  Locker.Execute(QStringLiteral("rollback"));
  Locker.Close();
  ASSERT_TRUE(RunUntil([this] { return Recorder.Counts.size() == 5; }));
  for (int Table = 1; Table <= 4; ++Table)
    EXPECT_EQ(Recorder.Of(QStringLiteral("big%1").arg(Table)), QList<qint64>({50000}));
}

TEST_F(RecordCounterTest, ClosedDatabasesAndADisabledCounterCountNothing) {
  TDLSQLiteMetadata *Model =
      Open(MakeFile(QStringLiteral("closed.db"), QStringLiteral("create table t(a)")), QStringLiteral("Closed"));
  ASSERT_NE(Model, nullptr);
  Counter->SetMetadataList(List.get());
  // Disabled: schedules are ignored.
  Model->Database()->Execute(QStringLiteral("insert into t values (1)"));
  EXPECT_EQ(Counter->PendingCount(), 0);
  Counter->SetEnabled(true);
  EXPECT_EQ(Counter->PendingCount(), 1);
  // A database closed while its count is pending is never counted.
  List->CloseCurrentDatabase();
  EXPECT_EQ(Counter->PendingCount(), 0);
  QTest::qWait(TRecordCounter::QuietPeriodMs + 3 * TRecordCounter::TickMs);
  EXPECT_TRUE(Recorder.Counts.empty());
}

TEST_F(RecordCounterTest, ADatabaseIsCountedOnlyAfterTheUsersSQLHasRunOnIt) {
  TDLSQLiteMetadata *Memory = Open(QStringLiteral(":memory:"), QStringLiteral("Memory"));
  ASSERT_NE(Memory, nullptr);
  Memory->Database()->Execute(QStringLiteral("create table t(a); insert into t values (1), (2)"));
  Memory->Refresh();
  // A run of the SQL tab marks the connection; its progress handling may let the counter's tick through.
  Memory->Database()->SetBusy(true);
  Counter->SetMetadataList(List.get());
  Counter->SetEnabled(true);
  QTest::qWait(3 * TRecordCounter::QuietPeriodMs);
  EXPECT_TRUE(Recorder.Counts.empty());
  EXPECT_EQ(Counter->PendingCount(), 1) << "the count waits, it is not dropped";
  Memory->Database()->SetBusy(false);
  ASSERT_TRUE(RunUntil([this] { return !Recorder.Of(QStringLiteral("t")).isEmpty(); }));
  EXPECT_EQ(Recorder.Of(QStringLiteral("t")), QList<qint64>({2}));
}

#include "Tessera.RecordCounter.Test.moc"
