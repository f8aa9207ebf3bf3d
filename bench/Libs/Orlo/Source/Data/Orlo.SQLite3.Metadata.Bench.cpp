// The schema model of a 2,000-table database (ten columns, an index and a foreign key each): loading it,
// next to a C loop through the same engine that reads "pragma table_info" of every table; and a refresh that
// finds no change, next to a C loop that reads the rows of every schema's sqlite_master. Both run in the same
// process on the same file; the ratios are printed with their limits.
#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.System.Encoding.h"
#include "Orlo.System.Registration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <sqlite3.h>

namespace {

// Sets the size of the generated schema and also the counts the rounds are checked against, so the
// script, the C loops and the checks change together. The tables are named t1 to t2000.
constexpr int TableCount = 2000;
// Both limits apply to total model time over total loop time, not to the worst round, and
// exceeding one changes only the printed verdict.
constexpr double LoadRatioLimit = 5.0;
constexpr double RefreshRatioLimit = 2.0;

// The application object keeps using Argc and Argv after its constructor returns, so both are
// static rather than locals.
void EnsureModelServices() {
  static int Argc = 1;
  static char Name[] = "OrloDataBench";
  static char *Argv[] = {Name, nullptr};
  if (!QCoreApplication::instance())
    new QCoreApplication(Argc, Argv);
  // A detector class other than TEncodingDetector is taken as the sign that the registrations
  // below have already run in this process, so they are not repeated.
  if (EncodingDetectorClass() != TEncodingDetector::Class())
    return;
  RegisterOrloSystem();
  RegisterOrloBinding();
  RegisterOrloData();
}

// Each table has exactly ten columns, and the load check relies on that number, so a column added
// here must be matched there. Every table refers to the one before it: t2 points to t1, and t1,
// having no predecessor, points to itself. One transaction around the whole script avoids a commit
// per statement.
QString SchemaScript() {
  QString Script = QStringLiteral("BEGIN;\n");
  for (int Table = 1; Table <= TableCount; ++Table) {
    Script += QStringLiteral("CREATE TABLE t%1(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES t%2(id), "
                             "name TEXT NOT NULL, code VARCHAR(20) UNIQUE, amount NUMERIC(10,2) DEFAULT 0, "
                             "qty INTEGER CHECK (qty >= 0), note TEXT COLLATE NOCASE, created TEXT, flag INTEGER, "
                             "data BLOB);\n")
                  .arg(Table)
                  .arg(Table > 1 ? Table - 1 : 1);
    Script += QStringLiteral("CREATE INDEX t%1_name ON t%1(name, created DESC);\n").arg(Table);
  }
  Script += QStringLiteral("COMMIT;\n");
  return Script;
}

// Both benchmarks share one driver, loaded on the first call. If loading fails the result is null
// and the caller must skip; a later call tries again, because the driver still reports that it is
// not loaded.
TSQLite3Driver *LoadedDriver() {
  static TSQLite3Driver Driver;
  if (!Driver.DriverLoaded() && !Driver.sqlite3drv_load_library(DefaultSQLite3LibraryName()))
    return nullptr;
  return &Driver;
}

// The database file, made once per process.
const QString &DatabaseFile(TSQLite3Driver &Driver) {
  // The directory is static because QTemporaryDir deletes its contents when destroyed; the file
  // has to outlive the benchmark that happens to create it.
  static QTemporaryDir Dir;
  static QString File;
  // A non-empty path marks the file as made, so the schema script runs only for the first caller
  // and stays outside the timed sections.
  if (File.isEmpty()) {
    File = Dir.filePath(QStringLiteral("model.db"));
    TDLSQLiteDatabase Db;
    Db.SetSQLite3Driver(&Driver);
    Db.SetFileName(File);
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db.Execute(SchemaScript());
  }
  return File;
}

// Keeps the reads of the C loops from being optimized away.
qint64 Checksum = 0;

// Runs one statement to its end and returns its row count. A statement that does not prepare gives
// 0 rows, which the callers' count checks then notice.
int StepAll(TSQLite3Driver &Driver, sqlite3 *Db, const QByteArray &SQL) {
  sqlite3_stmt *Stmt = nullptr;
  int Rows = 0;
  if (Driver.sqlite3_prepare_v2(Db, SQL.constData(), int(SQL.size()), &Stmt, nullptr) == SQLITE_OK) {
    const int Columns = Driver.sqlite3_column_count(Stmt);
    while (Driver.sqlite3_step(Stmt) == SQLITE_ROW) {
      // Every column of the row is read, as text.
      for (int Column = 0; Column < Columns; ++Column)
        if (Driver.sqlite3_column_text(Stmt, Column) != nullptr)
          Checksum += Driver.sqlite3_column_bytes(Stmt, Column);
      ++Rows;
    }
    Driver.sqlite3_finalize(Stmt);
  }
  return Rows;
}

// The reference of the load: every table's columns.
int CLoopTableInfo(TSQLite3Driver &Driver, sqlite3 *Db) {
  int Columns = 0;
  for (int Table = 1; Table <= TableCount; ++Table)
    Columns += StepAll(Driver, Db, QByteArray("pragma table_info(t") + QByteArray::number(Table) + ')');
  return Columns;
}

// The reference of the refresh: every schema's rows.
int CLoopSchemaRows(TSQLite3Driver &Driver, sqlite3 *Db) {
  // Each table brings three rows to the main schema: the table, its named index and the automatic
  // index behind the UNIQUE column, about 6,000 rows in all. The temp schema of this connection
  // adds none.
  return StepAll(Driver, Db, "select name, type, tbl_name, sql from main.sqlite_master") +
         StepAll(Driver, Db, "select name, type, tbl_name, sql from sqlite_temp_master");
}

// Sums the times of both sides and divides only at the end, so long rounds weigh more than short
// ones. Rounds of 2 s against 1 s and 3 s against 3 s give a Value of 5 / 4 = 1.25 and a Worst of
// 2.
struct TRatio {
  double Own = 0, Loop = 0, Worst = 0;
  int Runs = 0;
  void Add(double OwnSeconds, double LoopSeconds) {
    ++Runs;
    Own += OwnSeconds;
    Loop += LoopSeconds;
    Worst = std::max(Worst, OwnSeconds / LoopSeconds);
  }
  double Value() const { return Loop > 0 ? Own / Loop : 0; }
};

// The verdict depends on the overall ratio alone; the worst run is printed for information. With
// 10 s against 4 s the ratio is 2.50, which is "ok" under a limit of 5.
void Report(benchmark::State &State, const TRatio &Ratio, const char *What, double Limit) {
  State.counters["model_ms"] = Ratio.Own / Ratio.Runs * 1000;
  State.counters["c_loop_ms"] = Ratio.Loop / Ratio.Runs * 1000;
  State.counters["ratio"] = Ratio.Value();
  std::printf("%s of %d tables takes %.2f x the time of its C loop (worst run %.2f; limit %.2f): %s\n", What,
              TableCount, Ratio.Value(), Ratio.Worst, Limit, Ratio.Value() <= Limit ? "ok" : "TOO SLOW");
  std::fflush(stdout);
}

void SchemaModelLoad(benchmark::State &State) {
  EnsureModelServices();
  TSQLite3Driver *Driver = LoadedDriver();
  if (Driver == nullptr) {
    State.SkipWithError("libsqlite3 does not load");
    return;
  }
  const QString &File = DatabaseFile(*Driver);
  // The C loop has its own connection to the same file. Both connections are opened before the
  // rounds, so neither side's time includes opening.
  sqlite3 *CDb = nullptr;
  Driver->sqlite3_open_v2(File.toUtf8().constData(), &CDb, SQLITE_OPEN_READWRITE, nullptr);
  TDLSQLiteDatabase Db;
  Db.SetSQLite3Driver(Driver);
  Db.SetFileName(File);
  Db.SetConnected(true);
  TRatio Ratio;
  int Iteration = 0;
  for (auto _ : State) {
    // Alternate which side runs first, so that neither always finds the pages warm.
    const bool ModelFirst = (Iteration++ % 2) == 0;
    double Own = 0, Loop = 0;
    int Columns = 0, Tables = 0;
    const auto RunModel = [&] {
      // A new model in every round makes Refresh load the whole schema; a reused one would measure
      // a refresh instead. The clock stops before the tables are counted and before the model is
      // destroyed.
      TDLSQLiteMetadata Model;
      Model.SetDatabase(&Db);
      QElapsedTimer Timer;
      Timer.start();
      Model.Refresh();
      Own = Timer.nsecsElapsed() / 1e9;
      Tables = Model.UserTables()->Count();
    };
    const auto RunLoop = [&] {
      QElapsedTimer Timer;
      Timer.start();
      Columns = CLoopTableInfo(*Driver, CDb);
      Loop = Timer.nsecsElapsed() / 1e9;
    };
    if (ModelFirst) {
      RunModel();
      RunLoop();
    } else {
      RunLoop();
      RunModel();
    }
    // A ratio means something only if both sides did all their work, so a short count ends the run
    // before the round is added.
    if (Tables != TableCount || Columns != TableCount * 10) {
      State.SkipWithError("the model or the loop is incomplete");
      break;
    }
    Ratio.Add(Own, Loop);
    // Only the model's time becomes the benchmark's reported time; the loop's time shows up in the
    // counters.
    State.SetIterationTime(Own);
  }
  Driver->sqlite3_close(CDb);
  Report(State, Ratio, "Loading the schema model", LoadRatioLimit);
}

void SchemaModelRefreshWithoutChange(benchmark::State &State) {
  EnsureModelServices();
  TSQLite3Driver *Driver = LoadedDriver();
  if (Driver == nullptr) {
    State.SkipWithError("libsqlite3 does not load");
    return;
  }
  const QString &File = DatabaseFile(*Driver);
  sqlite3 *CDb = nullptr;
  Driver->sqlite3_open_v2(File.toUtf8().constData(), &CDb, SQLITE_OPEN_READWRITE, nullptr);
  TDLSQLiteDatabase Db;
  Db.SetSQLite3Driver(Driver);
  Db.SetFileName(File);
  Db.SetConnected(true);
  TDLSQLiteMetadata Model;
  Model.SetDatabase(&Db);
  // This first load is not timed. It fills the model, which is then kept across all rounds, so
  // that the timed refreshes meet a schema they already know.
  Model.Refresh();
  TRatio Ratio;
  int Iteration = 0;
  for (auto _ : State) {
    const bool ModelFirst = (Iteration++ % 2) == 0;
    double Own = 0, Loop = 0;
    int Rows = 0;
    const auto RunModel = [&] {
      QElapsedTimer Timer;
      Timer.start();
      Model.Refresh();
      Own = Timer.nsecsElapsed() / 1e9;
    };
    const auto RunLoop = [&] {
      QElapsedTimer Timer;
      Timer.start();
      Rows = CLoopSchemaRows(*Driver, CDb);
      Loop = Timer.nsecsElapsed() / 1e9;
    };
    if (ModelFirst) {
      RunModel();
      RunLoop();
    } else {
      RunLoop();
      RunModel();
    }
    // The row check is only a lower bound, since indexes add rows beyond the 2,000 tables. A model
    // that reports a modification would mean the round did not measure the unchanged case.
    if (Model.Modified() || Rows < TableCount) {
      State.SkipWithError("the refresh found a change or the loop is incomplete");
      break;
    }
    Ratio.Add(Own, Loop);
    State.SetIterationTime(Own);
  }
  Driver->sqlite3_close(CDb);
  Report(State, Ratio, "A refresh without change", RefreshRatioLimit);
}

} // namespace

// The even iteration counts here and below give each side the first turn equally often: three
// times each in 6 rounds, fifteen in 30.
BENCHMARK(SchemaModelLoad)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(SchemaModelRefreshWithoutChange)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
