// Windows of a 10,000,000-row table read through TDLTable next to C code on the same file in the same run:
// open and first window against a prepare + step loop, the window after a deep one against the C key seek
// `WHERE rowid > ? LIMIT 512`, a jump to a random deep window against the same C LIMIT/OFFSET query, and
// the resident memory while the whole table is scrolled window by window; Last on the table against the C
// count and backward key read, and Last on a query that has to read on, against the C code stepping it.
#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.System.Registration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

namespace {

constexpr qint64 RowCount = 10000000;
constexpr qint64 Window = 512;
constexpr int SqliteRow = 100;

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

TSQLite3Driver &Driver() {
  static TSQLite3Driver Instance;
  if (!Instance.DriverLoaded())
    Instance.sqlite3drv_load_library(DefaultSQLite3LibraryName());
  return Instance;
}

double ResidentMB() {
  QFile Statm(QStringLiteral("/proc/self/statm"));
  if (!Statm.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> Parts = Statm.readAll().split(' ');
  return Parts.size() > 1 ? double(Parts[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The table, built once per run: 10,000,000 rows made by a recursive CTE.
struct TFixture {
  QTemporaryDir Dir;
  QString FileName;
  std::unique_ptr<TDLSQLiteDatabase> Db;
  sqlite3 *C = nullptr;

  TFixture() {
    EnsureServices();
    // TM_BENCH_TABLE_FILE keeps the table between runs (made there when missing).
    const QString Kept = qEnvironmentVariable("TM_BENCH_TABLE_FILE");
    FileName = Kept.isEmpty() ? Dir.filePath(QStringLiteral("big.db")) : Kept;
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&Driver());
    Db->SetFileName(FileName);
    if (!Kept.isEmpty() && QFile::exists(Kept)) {
      Db->SetConnected(true);
      Driver().sqlite3_open_v2(FileName.toUtf8().constData(), &C, 0x02, nullptr);
      return;
    }
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db->Execute(QStringLiteral("pragma journal_mode = off; pragma synchronous = off;"
                               "create table t (a integer, b text, c real);"
                               "with recursive n(x) as (select 1 union all select x + 1 from n where x < %1)"
                               " insert into t select x, 'row ' || x, x * 0.5 from n;")
                    .arg(RowCount));
    Driver().sqlite3_open_v2(FileName.toUtf8().constData(), &C, 0x02, nullptr);
  }
  ~TFixture() {
    if (C)
      Driver().sqlite3_close(C);
  }
};

TFixture &Fixture() {
  static TFixture Instance;
  return Instance;
}

// Steps a prepared statement over its rows, reading every column as the loader does; answers the rows read.
qint64 StepAll(sqlite3_stmt *Stmt, qint64 Limit, qint64 *LastRowID = nullptr) {
  TSQLite3Driver &D = Driver();
  qint64 Rows = 0;
  const int Columns = D.sqlite3_column_count(Stmt);
  while (Rows < Limit && D.sqlite3_step(Stmt) == SqliteRow) {
    for (int I = 0; I < Columns; ++I) {
      switch (D.sqlite3_column_type(Stmt, I)) {
      case 1:
        benchmark::DoNotOptimize(D.sqlite3_column_int64(Stmt, I));
        break;
      case 2:
        benchmark::DoNotOptimize(D.sqlite3_column_double(Stmt, I));
        break;
      case 3:
        benchmark::DoNotOptimize(D.sqlite3_column_text16(Stmt, I));
        benchmark::DoNotOptimize(D.sqlite3_column_bytes16(Stmt, I));
        break;
      default:
        break;
      }
    }
    if (LastRowID)
      *LastRowID = D.sqlite3_column_int64(Stmt, 0);
    ++Rows;
  }
  return Rows;
}

qint64 CQuery(const char *SQL, qint64 Bind = -1, qint64 *LastRowID = nullptr) {
  TSQLite3Driver &D = Driver();
  sqlite3_stmt *Stmt = nullptr;
  D.sqlite3_prepare_v2(Fixture().C, SQL, -1, &Stmt, nullptr);
  if (Bind >= 0)
    D.sqlite3_bind_int64(Stmt, 1, Bind);
  const qint64 Rows = StepAll(Stmt, Window, LastRowID);
  D.sqlite3_finalize(Stmt);
  return Rows;
}

// Median of the timed rounds, in microseconds.
double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values.empty() ? 0 : Values[Values.size() / 2];
}

template <typename Ours, typename Theirs>
void Compare(benchmark::State &State, int Rounds, double Target, Ours &&RunOurs, Theirs &&RunTheirs) {
  for (auto _ : State) {
    std::vector<double> A, B;
    for (int Round = 0; Round < Rounds; ++Round) {
      QElapsedTimer Timer;
      // The sides alternate which one runs first.
      for (int Side = 0; Side < 2; ++Side) {
        const bool OursNow = (Side == 0) == (Round % 2 == 0);
        Timer.start();
        if (OursNow)
          RunOurs(Round);
        else
          RunTheirs(Round);
        (OursNow ? A : B).push_back(double(Timer.nsecsElapsed()) / 1000.0);
      }
    }
    const double Ratio = Median(A) / Median(B);
    State.counters["ours_us"] = Median(A);
    State.counters["c_us"] = Median(B);
    State.counters["ratio"] = Ratio;
    State.counters["target"] = Target;
    State.counters["met"] = Ratio <= Target ? 1 : 0;
  }
}

void OpenTableAndFirstWindow(benchmark::State &State) {
  TFixture &F = Fixture();
  Compare(
      State, 31, 2.0,
      [&](int) {
        TDLTable Table;
        Table.SetDatabase(F.Db.get());
        Table.SetTableName(QStringLiteral("t"));
        Table.Open();
        benchmark::DoNotOptimize(Table.FieldByName(QStringLiteral("a"))->AsLargeInt());
      },
      [&](int) { CQuery("select rowid as rowid, * from t"); });
}

void WindowAfterADeepWindowPrepared(benchmark::State &State) {
  // Ours: the window before is read first (not timed), the timed one continues from its last key.
  TFixture &F = Fixture();
  TDLTable Table;
  Table.SetDatabase(F.Db.get());
  Table.SetTableName(QStringLiteral("t"));
  Table.Open();
  for (auto _ : State) {
    std::vector<double> A, B;
    for (int Round = 0; Round < 31; ++Round) {
      const qint64 Depth = 9000000 + Round * 4 * Window;
      Table.LoadRecords(Depth - Window, Window);
      qint64 CLast = 0;
      CQuery(QStringLiteral("select rowid as rowid, * from t limit 512 offset %1").arg(Depth - Window).toUtf8().constData(),
             -1, &CLast);
      QElapsedTimer Timer;
      for (int Side = 0; Side < 2; ++Side) {
        const bool OursNow = (Side == 0) == (Round % 2 == 0);
        Timer.start();
        if (OursNow)
          Table.LoadRecords(Depth, Window);
        else
          CQuery("select rowid as rowid, * from t where rowid > ? limit 512", CLast);
        (OursNow ? A : B).push_back(double(Timer.nsecsElapsed()) / 1000.0);
      }
    }
    State.counters["ours_us"] = Median(A);
    State.counters["c_us"] = Median(B);
    State.counters["ratio"] = Median(A) / Median(B);
    State.counters["target"] = 2.0;
    State.counters["met"] = Median(A) / Median(B) <= 2.0 ? 1 : 0;
    State.counters["key_windows"] = Table.KeyWindowCount();
  }
}

// The same comparison in a steady run: 200 windows one after the other from depth 9,000,000 on each side.
void ConsecutiveDeepWindows(benchmark::State &State) {
  TFixture &F = Fixture();
  TDLTable Table;
  Table.SetDatabase(F.Db.get());
  Table.SetTableName(QStringLiteral("t"));
  Table.Open();
  constexpr int Windows = 200;
  Compare(
      State, 5, 2.0,
      [&](int) {
        Table.LoadRecords(9000000 - Window, Window);
        for (int I = 0; I < Windows; ++I)
          Table.LoadRecords(9000000 + I * Window, Window);
      },
      [&](int) {
        qint64 Last = 0;
        CQuery("select rowid as rowid, * from t limit 512 offset 8999488", -1, &Last);
        for (int I = 0; I < Windows; ++I)
          CQuery("select rowid as rowid, * from t where rowid > ? limit 512", Last, &Last);
      });
}

void JumpToRandomDeepWindow(benchmark::State &State) {
  TFixture &F = Fixture();
  TDLTable Table;
  Table.SetDatabase(F.Db.get());
  Table.SetTableName(QStringLiteral("t"));
  Table.Open();
  std::mt19937_64 Random(42);
  std::vector<qint64> Offsets;
  for (int I = 0; I < 15; ++I)
    Offsets.push_back(qint64(Random() % quint64(RowCount - 2000000)) + 1000000);
  Compare(
      State, 15, 1.2, [&](int Round) { Table.LoadRecords(Offsets[size_t(Round)], Window); },
      [&](int Round) {
        CQuery(QStringLiteral("select rowid as rowid, * from t limit 512 offset %1")
                   .arg(Offsets[size_t(Round)])
                   .toUtf8()
                   .constData());
      });
}

void ResidentMemoryWhileScrolling(benchmark::State &State) {
  TFixture &F = Fixture();
  for (auto _ : State) {
    TDLTable Table;
    Table.SetDatabase(F.Db.get());
    Table.SetTableName(QStringLiteral("t"));
    Table.Open();
    const double AfterOpen = ResidentMB();
    double Peak = AfterOpen;
    qint64 Rows = 0;
    for (qint64 Offset = 0; !Table.EofReached(); Offset += Window) {
      Table.LoadRecords(Offset, Window);
      Rows += Table.Recs() ? static_cast<TDLBufferedData *>(Table.Recs())->LoadedCount() : 0;
      if ((Offset / Window) % 256 == 0)
        Peak = std::max(Peak, ResidentMB());
    }
    Peak = std::max(Peak, ResidentMB());
    State.counters["rows"] = double(Rows);
    State.counters["rss_after_open_mb"] = AfterOpen;
    State.counters["rss_growth_mb"] = Peak - AfterOpen;
    State.counters["target_mb"] = 50;
    State.counters["met"] = Peak - AfterOpen <= 50 ? 1 : 0;
    State.counters["key_windows"] = Table.KeyWindowCount();
  }
}

// Last on the open table: a count and the last window read backwards by the rowid, against the same two C
// queries (`select count(*)` and `order by rowid desc limit 512`); the resident memory stays flat.
void LastOfTheTable(benchmark::State &State) {
  TFixture &F = Fixture();
  for (auto _ : State) {
    std::vector<double> A, B;
    const double Before = ResidentMB();
    double Peak = Before;
    qint64 LastA = 0, Count = 0;
    for (int Round = 0; Round < 15; ++Round) {
      TDLTable Table;
      Table.SetDatabase(F.Db.get());
      Table.SetTableName(QStringLiteral("t"));
      Table.Open();
      QElapsedTimer Timer;
      for (int Side = 0; Side < 2; ++Side) {
        const bool OursNow = (Side == 0) == (Round % 2 == 0);
        Timer.start();
        if (OursNow) {
          Table.Last();
          LastA = Table.FieldByName(QStringLiteral("a"))->AsLargeInt();
          Count = Table.RecordCount();
        } else {
          qint64 Rows = 0;
          TSQLite3Driver &D = Driver();
          sqlite3_stmt *Stmt = nullptr;
          D.sqlite3_prepare_v2(F.C, "select count(*) from t", -1, &Stmt, nullptr);
          if (D.sqlite3_step(Stmt) == SqliteRow)
            Rows = D.sqlite3_column_int64(Stmt, 0);
          D.sqlite3_finalize(Stmt);
          benchmark::DoNotOptimize(Rows);
          CQuery("select rowid as rowid, * from t order by rowid desc limit 512");
        }
        (OursNow ? A : B).push_back(double(Timer.nsecsElapsed()) / 1000.0);
      }
      Peak = std::max(Peak, ResidentMB());
    }
    State.counters["ours_us"] = Median(A);
    State.counters["c_us"] = Median(B);
    State.counters["ratio"] = Median(A) / Median(B);
    State.counters["target"] = 1.2;
    State.counters["met"] = Median(A) / Median(B) <= 1.2 && LastA == RowCount && Count == RowCount ? 1 : 0;
    State.counters["rss_growth_mb"] = Peak - Before;
  }
}

// Last on a query whose rows are in no key order (an expression in the select list): the rows after the
// first window are read on to the end by the window loader, against the C code stepping the same statement
// and reading every column; the last 1,000,000 rows of the table, so a round takes about a second.
void LastOfAQueryReadsOn(benchmark::State &State) {
  TFixture &F = Fixture();
  constexpr qint64 From = RowCount - 1000000;
  const QString SQL = QStringLiteral("select a, b, c, a + 1 as d from t where rowid > %1").arg(From);
  for (auto _ : State) {
    std::vector<double> A, B;
    const double Before = ResidentMB();
    double Peak = Before;
    qint64 Count = 0, CRows = 0;
    for (int Round = 0; Round < 5; ++Round) {
      QElapsedTimer Timer;
      for (int Side = 0; Side < 2; ++Side) {
        const bool OursNow = (Side == 0) == (Round % 2 == 0);
        Timer.start();
        if (OursNow) {
          TDLQuery Query;
          Query.SetDatabase(F.Db.get());
          Query.SetSQL({SQL});
          Query.Open();
          Query.Last();
          Count = Query.RecordCount();
          Peak = std::max(Peak, ResidentMB());
        } else {
          TSQLite3Driver &D = Driver();
          sqlite3_stmt *Stmt = nullptr;
          D.sqlite3_prepare_v2(F.C, SQL.toUtf8().constData(), -1, &Stmt, nullptr);
          CRows = StepAll(Stmt, RowCount);
          D.sqlite3_finalize(Stmt);
        }
        (OursNow ? A : B).push_back(double(Timer.nsecsElapsed()) / 1000.0);
      }
    }
    State.counters["ours_us"] = Median(A);
    State.counters["c_us"] = Median(B);
    State.counters["ratio"] = Median(A) / Median(B);
    State.counters["rows_per_s"] = double(Count) / (Median(A) / 1e6);
    State.counters["target"] = 2.0;
    State.counters["met"] = Median(A) / Median(B) <= 2.0 && Count == CRows && Count == RowCount - From ? 1 : 0;
    State.counters["rss_growth_mb"] = Peak - Before;
  }
}

} // namespace

BENCHMARK(OpenTableAndFirstWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowAfterADeepWindowPrepared)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsecutiveDeepWindows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(JumpToRandomDeepWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ResidentMemoryWhileScrolling)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LastOfTheTable)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LastOfAQueryReadsOn)->Iterations(1)->Unit(benchmark::kMillisecond);
