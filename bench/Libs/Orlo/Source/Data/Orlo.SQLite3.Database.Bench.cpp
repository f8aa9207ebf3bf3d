// A 100,000-statement INSERT script inside one transaction run through the connection's Execute, next to the
// sqlite3 program running the same script on a fresh file in the same run, in wall time and in CPU time.
#include "Orlo.Binding.Registration.h"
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
#include <ctime>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int InsertCount = 100000;

QString InsertScript() {
  QString Script = QStringLiteral("BEGIN;\nCREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, amount REAL);\n");
  for (int Row = 1; Row <= InsertCount; ++Row)
    Script += QStringLiteral("INSERT INTO items VALUES(%1, 'name %1', %2.5);\n").arg(Row).arg(Row % 977);
  Script += QStringLiteral("COMMIT;\n");
  return Script;
}

double ThreadCpuSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return double(Now.tv_sec) + double(Now.tv_nsec) / 1e9;
}

// User and system time of the finished child processes so far.
double ChildrenCpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_CHILDREN, &Usage);
  return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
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
  RegisterOrloBinding();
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
  // Wall time and CPU time of each side per round. The rounds alternate which side runs first, so that a
  // change in the machine's load falls on both alike; CPU time (the calling thread's, the program's own)
  // is what other work on a shared machine inflates least.
  std::vector<double> WallRatios, CpuRatios;
  double OwnSeconds = 0, ProgramSeconds = 0;
  int Run = 0;
  for (auto _ : State) {
    ++Run;
    const QString OwnFile = Dir.filePath(QStringLiteral("own%1.db").arg(Run));
    const QString ProgramFile = Dir.filePath(QStringLiteral("program%1.db").arg(Run));
    double OwnWall = 0, OwnCpu = 0, ProgramWall = 0, ProgramCpu = 0;
    auto RunOwn = [&] {
      TDLSQLiteDatabase Db;
      Db.SetSQLite3Driver(&Driver);
      Db.SetFileName(OwnFile);
      Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
      const double CpuBefore = ThreadCpuSeconds();
      QElapsedTimer Timer;
      Timer.start();
      Db.Execute(Script);
      OwnWall = Timer.nsecsElapsed() / 1e9;
      OwnCpu = ThreadCpuSeconds() - CpuBefore;
    };
    auto RunProgram = [&] {
      QProcess Program;
      Program.setStandardInputFile(ScriptFile);
      const double CpuBefore = ChildrenCpuSeconds();
      QElapsedTimer Timer;
      Timer.start();
      Program.start(QStringLiteral("sqlite3"), {ProgramFile});
      Program.waitForFinished(600000);
      ProgramWall = Timer.nsecsElapsed() / 1e9;
      ProgramCpu = ChildrenCpuSeconds() - CpuBefore;
    };
    if (Run % 2 == 1) {
      RunOwn();
      RunProgram();
    } else {
      RunProgram();
      RunOwn();
    }
    State.SetIterationTime(OwnWall);
    OwnSeconds += OwnWall;
    ProgramSeconds += ProgramWall;
    WallRatios.push_back(ProgramWall > 0 ? OwnWall / ProgramWall : 0);
    CpuRatios.push_back(ProgramCpu > 0 ? OwnCpu / ProgramCpu : 0);
  }
  State.counters["sqlite3_program_s"] = ProgramSeconds / Run;
  State.counters["execute_s"] = OwnSeconds / Run;
  // The goal holds for the median round, and no round may stray far from it.
  auto Report = [](const char *Measure, std::vector<double> Ratios) {
    std::sort(Ratios.begin(), Ratios.end());
    const double Median = Ratios.empty() ? 0 : Ratios[Ratios.size() / 2];
    const double Worst = Ratios.empty() ? 0 : Ratios.back();
    std::printf("Execute of %d INSERT statements takes %.2f x the %s of the sqlite3 program in the median round "
                "(goal <= 1.20), %.2f x in the slowest (limit 1.50): %s\n",
                InsertCount, Median, Measure, Worst, Median <= 1.2 && Worst <= 1.5 ? "ok" : "TOO SLOW");
    return Median;
  };
  State.counters["ratio"] = Report("time", WallRatios);
  State.counters["cpu_ratio"] = Report("CPU time", CpuRatios);
  std::fflush(stdout);
}

} // namespace

BENCHMARK(ConnectionExecuteInsertScript)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
