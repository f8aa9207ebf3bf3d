// The data grid on an X server over a 10,000,000-row table t(id INTEGER PRIMARY KEY, name TEXT, amount REAL,
// note TEXT): its first rows shown against the table dataset's own open-to-first-window time in the same run,
// both as painted (the end of the view's paint event) and as flushed (the window's backing store handed to the X
// server, which is what the user sees), with the paint events the rows had and the flush alone, and once more
// through the event loop as a program shows them; what a repaint costs in parts, next to a plain table view of
// Qt's over the same texts; the way to the last row by Ctrl+End and by the scroll thumb dragged to the bottom, with the longest gap a
// 10 ms main-thread timer sees on the way, the time to the last row and the resident memory above idle.
// Run by hand under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb OrloGridsBench
#include "Orlo.Binding.Registration.h"
#include "Orlo.DBGrid.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.System.Registration.h"
#include "Orlo.UI.Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr qint64 RowCount = 10000000;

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

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values.empty() ? 0 : Values[Values.size() / 2];
}

// The table, built once: kept beside the dataset bench's table (TM_BENCH_TABLE_FILE) as "<name>.grid.db",
// since that file holds a table t of another shape.
struct TFixture {
  QTemporaryDir Dir;
  QString FileName;
  std::unique_ptr<TDLSQLiteDatabase> Db;

  TFixture() {
    const QString Kept = qEnvironmentVariable("TM_BENCH_TABLE_FILE");
    FileName = Kept.isEmpty() ? Dir.filePath(QStringLiteral("grid.db")) : Kept + QStringLiteral(".grid.db");
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&Driver());
    Db->SetFileName(FileName);
    if (QFile::exists(FileName)) {
      Db->SetConnected(true);
      return;
    }
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db->Execute(QStringLiteral("pragma journal_mode = off; pragma synchronous = off;"
                               "create table t (id integer primary key, name text, amount real, note text);"
                               "with recursive n(x) as (select 1 union all select x + 1 from n where x < %1)"
                               " insert into t select x, 'name ' || x, x * 0.25, 'note of row ' || x from n;")
                    .arg(RowCount));
  }
};

TFixture &Fixture() {
  static TFixture Instance;
  return Instance;
}

// Records the longest gap between the ticks of a 10 ms timer and the peak resident memory.
struct TGapWatch {
  QTimer Timer;
  QElapsedTimer Clock;
  qint64 Last = 0;
  qint64 Longest = 0;
  double PeakMB = 0;
  int Ticks = 0;

  TGapWatch() {
    Timer.setInterval(10);
    Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      const qint64 Now = Clock.elapsed();
      Longest = std::max(Longest, Now - Last);
      Last = Now;
      if (++Ticks % 10 == 0)
        PeakMB = std::max(PeakMB, ResidentMB());
    });
  }
  void Start() {
    Clock.start();
    Last = 0;
    Longest = 0;
    PeakMB = ResidentMB();
    Timer.start();
  }
  void Stop() {
    Timer.stop();
    Longest = std::max(Longest, Clock.elapsed() - Last);
    PeakMB = std::max(PeakMB, ResidentMB());
  }
};

// Notes when a widget's paint event ends (before the backing store is flushed to the window system) and how
// many paint events it had: the event is delivered from inside the filter, which then reads the clock.
class TPaintClock : public QObject {
public:
  QElapsedTimer *Clock = nullptr;
  double EndedUs = 0;
  int Paints = 0;
  // Paint events are dropped: what a repaint then costs is the window system's part alone.
  bool Swallow = false;

  bool eventFilter(QObject *Object, QEvent *Event) override {
    if (Event->type() != QEvent::Paint || FInside)
      return false;
    FInside = true;
    if (!Swallow)
      QCoreApplication::sendEvent(Object, Event);
    FInside = false;
    ++Paints;
    if (Clock)
      EndedUs = double(Clock->nsecsElapsed()) / 1000.0;
    return true;
  }

private:
  bool FInside = false;
};

struct TShown {
  TDLTable Table;
  TDataSource Source;
  TOrloDBGrid Grid;

  TShown() {
    Table.SetDatabase(Fixture().Db.get());
    Table.SetTableName(QStringLiteral("t"));
    Source.SetDataSet(&Table);
    Grid.resize(1000, 700);
    Grid.show();
    // The empty grid is on the screen before anything is timed: the window's first exposure (its backing store
    // allocated and mapped) is the window system's cost, not the grid's.
    QElapsedTimer Waited;
    Waited.start();
    while (!(Grid.windowHandle() && Grid.windowHandle()->isExposed()) && Waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Grid.repaint();
    QCoreApplication::processEvents();
  }
};

// The table dataset's own open-to-first-window time, in microseconds.
double DatasetOpenUs() {
  TDLTable Table;
  Table.SetDatabase(Fixture().Db.get());
  Table.SetTableName(QStringLiteral("t"));
  QElapsedTimer Clock;
  Clock.start();
  Table.Open();
  benchmark::DoNotOptimize(Table.FieldByName(QStringLiteral("name"))->AsString());
  return double(Clock.nsecsElapsed()) / 1000.0;
}

// Runs a grid round and a dataset round in turn, each going first in every other round so that both meet the
// same state of the machine (TM_BENCH_ROUNDS rounds, 15 by default); answers the dataset's times.
template <typename GridRound> std::vector<double> Alternately(GridRound &&Grid) {
  std::vector<double> Dataset;
  const int Rounds = qEnvironmentVariableIsSet("TM_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TM_BENCH_ROUNDS") : 15;
  for (int Round = 0; Round < Rounds; ++Round)
    for (int Side = 0; Side < 2; ++Side) {
      if ((Side == 0) == (Round % 2 == 0))
        Grid();
      else
        Dataset.push_back(DatasetOpenUs());
    }
  return Dataset;
}

void FirstRowsShown(benchmark::State &State) {
  Fixture();
  for (auto _ : State) {
    std::vector<double> Grid, Opened, Bound, Painted, Offscreen, Paints, FlushOnly, Settled;
    const std::vector<double> Dataset = Alternately([&] {
      QElapsedTimer Clock;
      TShown Shown;
      TPaintClock PaintClock;
      PaintClock.Clock = &Clock;
      Shown.Grid.viewport()->installEventFilter(&PaintClock);
      Clock.start();
      Shown.Table.Open();
      Opened.push_back(double(Clock.nsecsElapsed()) / 1000.0);
      Shown.Grid.SetDataSource(&Shown.Source);
      Bound.push_back(double(Clock.nsecsElapsed()) / 1000.0);
      Shown.Grid.viewport()->repaint();
      Grid.push_back(double(Clock.nsecsElapsed()) / 1000.0);
      Painted.push_back(PaintClock.EndedUs);
      // Whatever the binding left queued runs too (the row bar painted, the rest of the first window taken):
      // the rows should be painted once, not twice.
      QCoreApplication::processEvents();
      Settled.push_back(double(Clock.nsecsElapsed()) / 1000.0);
      for (int Turn = 0; Turn < 5; ++Turn)
        QCoreApplication::processEvents();
      Paints.push_back(PaintClock.Paints);
      // The same region repainted with nothing drawn: the flush to the X server alone.
      PaintClock.Swallow = true;
      QElapsedTimer Flushed;
      Flushed.start();
      Shown.Grid.viewport()->repaint();
      FlushOnly.push_back(double(Flushed.nsecsElapsed()) / 1000.0);
      Shown.Grid.viewport()->removeEventFilter(&PaintClock);
      // The same rows painted again into an image: the painting alone, without the window system.
      QImage Image(Shown.Grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
      Shown.Grid.viewport()->render(&Image);
      QElapsedTimer Rendered;
      Rendered.start();
      Shown.Grid.viewport()->render(&Image);
      Offscreen.push_back(double(Rendered.nsecsElapsed()) / 1000.0);
      benchmark::DoNotOptimize(Shown.Grid.GridModel()->index(0, 1).data().toString());
    });
    const double Ratio = Median(Grid) / Median(Dataset);
    State.counters["grid_us"] = Median(Grid);
    State.counters["dataset_us"] = Median(Dataset);
    // The grid's time in parts: the table opened, the grid bound to it, the rows painted.
    // "flushed": the window's backing store handed to the X server (what the user sees); "painted": the end of
    // the view's paint event.
    std::vector<double> Bind, Paint, PaintedOnly, BindPaint;
    for (size_t Index = 0; Index < Grid.size(); ++Index) {
      Bind.push_back(Bound[Index] - Opened[Index]);
      Paint.push_back(Grid[Index] - Bound[Index]);
      PaintedOnly.push_back(Painted[Index] - Bound[Index]);
      BindPaint.push_back(Grid[Index] - Opened[Index]);
    }
    const double PaintedRatio = Median(Painted) / Median(Dataset);
    State.counters["grid_painted_us"] = Median(Painted);
    State.counters["ratio_painted"] = PaintedRatio;
    State.counters["grid_paint_event_us"] = Median(PaintedOnly);
    State.counters["grid_bind_paint_us"] = Median(BindPaint);
    State.counters["paint_events"] = Median(Paints);
    State.counters["flush_only_us"] = Median(FlushOnly);
    State.counters["grid_settled_us"] = Median(Settled);
    State.counters["grid_open_us"] = Median(Opened);
    State.counters["grid_bind_us"] = Median(Bind);
    State.counters["grid_paint_us"] = Median(Paint);
    State.counters["paint_offscreen_us"] = Median(Offscreen);
    State.counters["ratio"] = Ratio;
    State.counters["target"] = 2.0;
    State.counters["met"] = Ratio <= 2.0 ? 1 : 0;
    State.counters["met_painted"] = PaintedRatio <= 2.0 ? 1 : 0;
  }
}

// Notes when the window's update request (the paint of everything pending, then the flush to the window
// system) ends, and how many of them painted the rows.
class TUpdateClock : public QObject {
public:
  QElapsedTimer *Clock = nullptr;
  TPaintClock *Rows = nullptr;
  double FirstRowsUs = -1;

  bool eventFilter(QObject *Object, QEvent *Event) override {
    if (Event->type() != QEvent::UpdateRequest || FInside)
      return false;
    FInside = true;
    const int Before = Rows->Paints;
    QCoreApplication::sendEvent(Object, Event);
    FInside = false;
    if (FirstRowsUs < 0 && Rows->Paints > Before)
      FirstRowsUs = double(Clock->nsecsElapsed()) / 1000.0;
    return true;
  }

private:
  bool FInside = false;
};

// The same, the way a program shows the rows: the table opened and the grid bound, then the event loop runs
// until the window's pending paint has drawn the rows and handed them to the X server (whatever else the
// binding queued runs in that loop too, before or after the paint, as the event loop orders it).
void FirstRowsShownByEventLoop(benchmark::State &State) {
  Fixture();
  for (auto _ : State) {
    std::vector<double> Grid;
    const std::vector<double> Dataset = Alternately([&] {
      QElapsedTimer Clock;
      TShown Shown;
      TPaintClock PaintClock;
      TUpdateClock UpdateClock;
      UpdateClock.Clock = &Clock;
      UpdateClock.Rows = &PaintClock;
      Shown.Grid.viewport()->installEventFilter(&PaintClock);
      Shown.Grid.installEventFilter(&UpdateClock);
      Clock.start();
      Shown.Table.Open();
      Shown.Grid.SetDataSource(&Shown.Source);
      while (UpdateClock.FirstRowsUs < 0 && Clock.elapsed() < 5000)
        QCoreApplication::processEvents();
      Grid.push_back(UpdateClock.FirstRowsUs);
      Shown.Grid.removeEventFilter(&UpdateClock);
      Shown.Grid.viewport()->removeEventFilter(&PaintClock);
    });
    const double Ratio = Median(Grid) / Median(Dataset);
    State.counters["grid_us"] = Median(Grid);
    State.counters["dataset_us"] = Median(Dataset);
    State.counters["ratio"] = Ratio;
    State.counters["target"] = 2.0;
    State.counters["met"] = Ratio <= 2.0 ? 1 : 0;
  }
}

// Runs the event loop until the grid stands at the last row of the whole table; false when the reads stopped
// for 10 s short of it (the state is then printed).
template <typename Arrived> bool RunUntil(const TOrloDBGridDX &Grid, Arrived &&Done) {
  TOrloGridModel *Model = Grid.GridModel();
  QElapsedTimer Still;
  Still.start();
  qint64 Reads = Model->WindowReads();
  while (!Done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (Model->WindowReads() != Reads) {
      Reads = Model->WindowReads();
      Still.start();
    } else if (Still.elapsed() > 10000) {
      qWarning("stalled: end known %d, pending %lld, known %lld, total %lld, block %lld+%d, current %lld, top %lld",
               int(Model->EndKnown()), Model->PendingRow(), Model->KnownRowCount(), Model->TotalRowCount(),
               Model->BlockStart(), Model->rowCount(), Grid.CurrentRow(), Grid.TopRow());
      return false;
    }
  }
  return true;
}

void ReportWayToTheEnd(benchmark::State &State, const TGapWatch &Watch, double IdleMB, double Seconds,
                       const TShown &Shown) {
  State.counters["seconds_to_last_row"] = Seconds;
  State.counters["longest_gap_ms"] = double(Watch.Longest);
  State.counters["gap_target_ms"] = 100;
  State.counters["rss_idle_mb"] = IdleMB;
  State.counters["rss_above_idle_mb"] = Watch.PeakMB - IdleMB;
  State.counters["rss_target_mb"] = 50;
  State.counters["windows"] = double(Shown.Grid.GridModel()->WindowReads());
  State.counters["key_windows"] = Shown.Table.KeyWindowCount();
  State.counters["met"] = Watch.Longest <= 100 && Watch.PeakMB - IdleMB <= 50 ? 1 : 0;
  State.counters["block_rows"] = Shown.Grid.GridModel()->rowCount();
}

void LastRowByCtrlEnd(benchmark::State &State) {
  Fixture();
  for (auto _ : State) {
    TShown Shown;
    Shown.Table.Open();
    Shown.Grid.SetDataSource(&Shown.Source);
    QCoreApplication::processEvents();
    const double IdleMB = ResidentMB();
    TGapWatch Watch;
    Watch.Start();
    QElapsedTimer Clock;
    Clock.start();
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(&Shown.Grid, &Press);
    TOrloGridModel *Model = Shown.Grid.GridModel();
    const bool Reached = RunUntil(Shown.Grid, [&] {
      return Model->EndKnown() && Model->PendingRow() < 0 && Shown.Grid.CurrentRow() == RowCount - 1;
    });
    const double Seconds = double(Clock.nsecsElapsed()) / 1e9;
    Watch.Stop();
    ReportWayToTheEnd(State, Watch, IdleMB, Seconds, Shown);
    State.counters["reached"] = Reached ? 1 : 0;
  }
}

void LastRowByThumb(benchmark::State &State) {
  Fixture();
  for (auto _ : State) {
    TShown Shown;
    Shown.Table.Open();
    Shown.Grid.SetDataSource(&Shown.Source);
    QCoreApplication::processEvents();
    const double IdleMB = ResidentMB();
    TGapWatch Watch;
    Watch.Start();
    QElapsedTimer Clock;
    Clock.start();
    // The thumb is taken and put down at the bottom, as a drag does.
    QScrollBar *Bar = Shown.Grid.RowScrollBar();
    Bar->setSliderDown(true);
    Bar->setSliderPosition(Bar->maximum());
    Bar->setSliderDown(false);
    TOrloGridModel *Model = Shown.Grid.GridModel();
    const bool Reached = RunUntil(Shown.Grid, [&] {
      return Model->EndKnown() && Model->PendingRow() < 0 && Bar->value() == Bar->maximum() &&
             Shown.Grid.RecordRowAt(Shown.Grid.viewport()->height() - 1) == RowCount - 1;
    });
    const double Seconds = double(Clock.nsecsElapsed()) / 1e9;
    Watch.Stop();
    ReportWayToTheEnd(State, Watch, IdleMB, Seconds, Shown);
    State.counters["reached"] = Reached ? 1 : 0;
  }
}

// Ctrl+End and the thumb put down half-way, each next to the dataset's own jump to the same row (`Last`, and
// `SetRecNo` half-way) on a table opened the same way, in the same run.
void JumpsAgainstTheDataSet(benchmark::State &State) {
  Fixture();
  for (auto _ : State) {
    auto Seconds = [](QElapsedTimer &Clock) { return double(Clock.nsecsElapsed()) / 1e9; };
    {
      TShown Shown;
      Shown.Table.Open();
      Shown.Grid.SetDataSource(&Shown.Source);
      QCoreApplication::processEvents();
      TOrloGridModel *Model = Shown.Grid.GridModel();
      QElapsedTimer Clock;
      Clock.start();
      QKeyEvent Press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
      QCoreApplication::sendEvent(&Shown.Grid, &Press);
      const bool Reached = RunUntil(Shown.Grid, [&] {
        return Model->EndKnown() && Model->PendingRow() < 0 && Shown.Grid.CurrentRow() == RowCount - 1;
      });
      State.counters["ctrl_end_s"] = Seconds(Clock);
      State.counters["ctrl_end_reached"] = Reached ? 1 : 0;
      State.counters["ctrl_end_windows"] = double(Model->WindowReads());

      QScrollBar *Bar = Shown.Grid.RowScrollBar();
      const int Half = Bar->maximum() / 2;
      Clock.start();
      Bar->setSliderDown(true);
      Bar->setSliderPosition(Half);
      Bar->setSliderDown(false);
      const bool Shown50 = RunUntil(Shown.Grid, [&] {
        return Model->PendingRow() < 0 && Shown.Grid.TopRow() == Half && Model->IsRowLoaded(Half);
      });
      State.counters["thumb_50_s"] = Seconds(Clock);
      State.counters["thumb_50_reached"] = Shown50 ? 1 : 0;
    }
    {
      TDLTable Table;
      Table.SetDatabase(Fixture().Db.get());
      Table.SetTableName(QStringLiteral("t"));
      Table.Open();
      QElapsedTimer Clock;
      Clock.start();
      Table.Last();
      State.counters["dataset_last_s"] = Seconds(Clock);
      Clock.start();
      Table.SetRecNo(RowCount / 2);
      State.counters["dataset_recno_50_s"] = Seconds(Clock);
    }
  }
}

// What a repaint of the bound grid costs in parts (the rows' area, the headers, the row bar, the background
// fill and the flush alone), and, as the reference, a plain table view of Qt's over a model of the same
// texts: bound, and repainted, at the same size and column widths.
void RepaintCosts(benchmark::State &State) {
  Fixture();
  TShown Shown;
  Shown.Table.Open();
  Shown.Grid.SetDataSource(&Shown.Source);
  for (int Turn = 0; Turn < 5; ++Turn)
    QCoreApplication::processEvents();
  TOrloGridModel *Model = Shown.Grid.GridModel();
  const int Rows = std::min(Model->rowCount(), Shown.Grid.VisibleRowCount() + 1);
  QStandardItemModel Texts(Rows, Model->columnCount());
  for (int Column = 0; Column < Model->columnCount(); ++Column) {
    Texts.setHorizontalHeaderItem(Column, new QStandardItem(Model->headerData(Column, Qt::Horizontal).toString()));
    for (int Row = 0; Row < Rows; ++Row)
      Texts.setItem(Row, Column, new QStandardItem(Model->index(Row, Column).data().toString()));
  }
  QTableView Plain;
  Plain.resize(Shown.Grid.size());
  Plain.show();
  QElapsedTimer Waited;
  Waited.start();
  while (!(Plain.windowHandle() && Plain.windowHandle()->isExposed()) && Waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QElapsedTimer Clock;
  Clock.start();
  Plain.setModel(&Texts);
  for (int Column = 0; Column < Model->columnCount(); ++Column)
    Plain.setColumnWidth(Column, Shown.Grid.columnWidth(Column));
  Plain.verticalHeader()->setDefaultSectionSize(Shown.Grid.rowHeight(0));
  Plain.viewport()->repaint();
  const double PlainFirstUs = double(Clock.nsecsElapsed()) / 1000.0;
  QCoreApplication::processEvents();
  TPaintClock PaintClock;
  const int Repaints = qEnvironmentVariableIsSet("TM_REPAINTS") ? qEnvironmentVariableIntValue("TM_REPAINTS") : 300;
  auto Cost = [&](QWidget *Widget, const QRect &Area, bool Swallow) {
    std::vector<double> Times;
    PaintClock.Swallow = Swallow;
    Widget->installEventFilter(&PaintClock);
    for (int Index = 0; Index < Repaints; ++Index) {
      Clock.start();
      Widget->repaint(Area.isNull() ? Widget->rect() : Area);
      Times.push_back(double(Clock.nsecsElapsed()) / 1000.0);
    }
    Widget->removeEventFilter(&PaintClock);
    return Median(Times);
  };
  for (auto _ : State) {
    QWidget *RowArea = Shown.Grid.viewport();
    State.counters["grid_rows_us"] = Cost(RowArea, QRect(), false);
    State.counters["grid_rows_fill_flush_us"] = Cost(RowArea, QRect(), true);
    State.counters["grid_cells_only_us"] =
        Cost(RowArea, QRect(0, 0, Shown.Grid.horizontalHeader()->length(), RowArea->height()), false);
    State.counters["grid_column_header_us"] = Cost(Shown.Grid.horizontalHeader()->viewport(), QRect(), false);
    State.counters["grid_row_header_us"] = Cost(Shown.Grid.verticalHeader()->viewport(), QRect(), false);
    State.counters["grid_row_bar_us"] = Cost(Shown.Grid.RowScrollBar(), QRect(), false);
    State.counters["plain_view_rows_us"] = Cost(Plain.viewport(), QRect(), false);
    State.counters["plain_view_bound_and_painted_us"] = PlainFirstUs;
    State.counters["cells_width"] = Shown.Grid.horizontalHeader()->length();
    State.counters["rows_width"] = RowArea->width();
  }
}

} // namespace

BENCHMARK(FirstRowsShown)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRowsShownByEventLoop)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintCosts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LastRowByCtrlEnd)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LastRowByThumb)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(JumpsAgainstTheDataSet)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  TOrloApplication App(argc, argv);
  RegisterOrloSystem();
  RegisterOrloBinding();
  InitializeUiFramework();
  RegisterOrloData();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinalizeUiFramework();
  UnregisterOrloBinding();
  UnregisterOrloSystem();
  return 0;
}
