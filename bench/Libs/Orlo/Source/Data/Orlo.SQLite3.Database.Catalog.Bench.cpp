// Opening a 2,000-table database with the connection and listing its tables (GetTableNames), next to a plain C
// loop through the same engine that opens the file and steps "select name from sqlite_schema where type =
// 'table'", in the same run; prints the ratio of the two.
#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.System.Encoding.h"
#include "Orlo.System.Registration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <sqlite3.h>

namespace {

constexpr int TableCount = 2000;
// Open and table list over the C loop that is still fast enough.
constexpr double RatioLimit = 2.0;

// The connection needs the process-wide services that start-up makes. Start-up runs once per process, and
// another benchmark of this program may have run it already (it then registered the encoding detector).
void EnsureCatalogServices() {
  static int Argc = 1;
  static char Name[] = "OrloDataBench";
  static char *Argv[] = {Name, nullptr};
  if (!QCoreApplication::instance())
    new QCoreApplication(Argc, Argv);
  if (EncodingDetectorClass() != TEncodingDetector::Class())
    return;
  RegisterOrloSystem();
  RegisterOrloBinding();
  RegisterOrloData();
}

// Tables of a few everyday shapes, each with a key and some with an index, as a large schema has them.
QString SchemaScript() {
  QString Script = QStringLiteral("BEGIN;\n");
  for (int Table = 1; Table <= TableCount; ++Table) {
    Script += QStringLiteral("CREATE TABLE t%1(id INTEGER PRIMARY KEY, name TEXT NOT NULL, amount REAL, note TEXT);\n")
                  .arg(Table);
    if (Table % 4 == 0)
      Script += QStringLiteral("CREATE INDEX t%1_name ON t%1(name);\n").arg(Table);
  }
  Script += QStringLiteral("COMMIT;\n");
  return Script;
}

// The reference: what a C program does to list the tables of a file.
int CLoopTableCount(TSQLite3Driver &Driver, const QByteArray &File) {
  sqlite3 *Db = nullptr;
  int Count = 0;
  if (Driver.sqlite3_open_v2(File.constData(), &Db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt *Stmt = nullptr;
    if (Driver.sqlite3_prepare_v2(Db, "select name from sqlite_schema where type = 'table'", -1, &Stmt, nullptr) ==
        SQLITE_OK) {
      while (Driver.sqlite3_step(Stmt) == SQLITE_ROW)
        if (Driver.sqlite3_column_text(Stmt, 0))
          ++Count;
      Driver.sqlite3_finalize(Stmt);
    }
  }
  Driver.sqlite3_close(Db);
  return Count;
}

void CatalogOpenAndTableList(benchmark::State &State) {
  EnsureCatalogServices();
  static TSQLite3Driver Driver;
  if (!Driver.DriverLoaded() && !Driver.sqlite3drv_load_library(DefaultSQLite3LibraryName())) {
    State.SkipWithError("libsqlite3 does not load");
    return;
  }
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("tables.db"));
  {
    TDLSQLiteDatabase Db;
    Db.SetSQLite3Driver(&Driver);
    Db.SetFileName(File);
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db.Execute(SchemaScript());
  }
  const QByteArray EncodedFile = File.toUtf8();
  double OwnSeconds = 0, LoopSeconds = 0, WorstRatio = 0;
  int Runs = 0;
  for (auto _ : State) {
    ++Runs;
    QElapsedTimer Timer;
    Timer.start();
    QStringList Names;
    {
      TDLSQLiteDatabase Db;
      Db.SetSQLite3Driver(&Driver);
      Db.SetFileName(File);
      Db.SetConnected(true);
      Db.GetTableNames(QStringLiteral("main"), Names, false, false, false);
    }
    const double Own = Timer.nsecsElapsed() / 1e9;
    Timer.restart();
    const int LoopCount = CLoopTableCount(Driver, EncodedFile);
    const double Loop = Timer.nsecsElapsed() / 1e9;
    if (Names.size() != TableCount || LoopCount != TableCount) {
      State.SkipWithError("the table lists are incomplete");
      return;
    }
    OwnSeconds += Own;
    LoopSeconds += Loop;
    WorstRatio = std::max(WorstRatio, Own / Loop);
    State.SetIterationTime(Own);
  }
  const double Ratio = LoopSeconds > 0 ? OwnSeconds / LoopSeconds : 0;
  State.counters["table_list_ms"] = OwnSeconds / Runs * 1000;
  State.counters["c_loop_ms"] = LoopSeconds / Runs * 1000;
  State.counters["ratio"] = Ratio;
  std::printf("Open and table list of %d tables takes %.2f x the time of a C loop over sqlite_schema (worst run "
              "%.2f; limit %.2f): %s\n",
              TableCount, Ratio, WorstRatio, RatioLimit, Ratio <= RatioLimit ? "ok" : "TOO SLOW");
  std::fflush(stdout);
}

} // namespace

BENCHMARK(CatalogOpenAndTableList)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
