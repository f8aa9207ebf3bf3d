// A 100,000-statement INSERT script inside one transaction run through the connection's Execute, next to the
// sqlite3 program running the same script on a fresh file in the same run.
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.System.Registration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int InsertCount = 100000;

QString InsertScript() {
  QString Script = QStringLiteral("BEGIN;\nCREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, amount REAL);\n");
  for (int Row = 1; Row <= InsertCount; ++Row)
    Script += QStringLiteral("INSERT INTO items VALUES(%1, 'name %1', %2.5);\n").arg(Row).arg(Row % 977);
  Script += QStringLiteral("COMMIT;\n");
  return Script;
}

// The connection needs the process-wide services that start-up makes; made once for this benchmark.
void EnsureServices() {
  static int Argc = 1;
  static char Name[] = "OrloDataBench";
  static char *Argv[] = {Name, nullptr};
  static bool Ready = false;
  if (Ready)
    return;
  if (!QCoreApplication::instance())
    new QCoreApplication(Argc, Argv);
  RegisterOrloSystem();
  RegisterOrloData();
  Ready = true;
}

void ConnectionExecuteInsertScript(benchmark::State &State) {
  EnsureServices();
  static TSQLite3Driver Driver;
  if (!Driver.DriverLoaded() && !Driver.sqlite3drv_load_library(DefaultSQLite3LibraryName())) {
    State.SkipWithError("libsqlite3 does not load");
    return;
  }
  const QString Script = InsertScript();
  QTemporaryDir Dir;
  const QString ScriptFile = Dir.filePath(QStringLiteral("script.sql"));
  {
    QFile F(ScriptFile);
    F.open(QIODevice::WriteOnly);
    F.write(Script.toUtf8());
  }
  double OwnSeconds = 0, ProgramSeconds = 0;
  std::vector<double> Ratios;
  double LastOwn = 0;
  int Run = 0;
  for (auto _ : State) {
    ++Run;
    const QString OwnFile = Dir.filePath(QStringLiteral("own%1.db").arg(Run));
    const QString ProgramFile = Dir.filePath(QStringLiteral("program%1.db").arg(Run));
    {
      TDLSQLiteDatabase Db;
      Db.SetSQLite3Driver(&Driver);
      Db.SetFileName(OwnFile);
      Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
      QElapsedTimer Timer;
      Timer.start();
      Db.Execute(Script);
      const double Seconds = Timer.nsecsElapsed() / 1e9;
      LastOwn = Seconds;
      OwnSeconds += Seconds;
      State.SetIterationTime(Seconds);
    }
    QProcess Program;
    Program.setStandardInputFile(ScriptFile);
    QElapsedTimer Timer;
    Timer.start();
    Program.start(QStringLiteral("sqlite3"), {ProgramFile});
    Program.waitForFinished(600000);
    const double ProgramRound = Timer.nsecsElapsed() / 1e9;
    ProgramSeconds += ProgramRound;
    Ratios.push_back(ProgramRound > 0 ? LastOwn / ProgramRound : 0);
  }
  State.counters["sqlite3_program_s"] = ProgramSeconds / Run;
  State.counters["execute_s"] = OwnSeconds / Run;
  // Each round against the program's run on the same script right after it; the goal holds for the median
  // round, and no round may stray far from it.
  std::sort(Ratios.begin(), Ratios.end());
  const double Median = Ratios.empty() ? 0 : Ratios[Ratios.size() / 2];
  const double Worst = Ratios.empty() ? 0 : Ratios.back();
  State.counters["ratio"] = Median;
  State.counters["worst_ratio"] = Worst;
  std::printf("Execute of %d INSERT statements takes %.2f x the time of the sqlite3 program in the median round "
              "(goal <= 1.20), %.2f x in the slowest (limit 1.50): %s\n",
              InsertCount, Median, Worst, Median <= 1.2 && Worst <= 1.5 ? "ok" : "TOO SLOW");
  std::fflush(stdout);
}

} // namespace

BENCHMARK(ConnectionExecuteInsertScript)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
