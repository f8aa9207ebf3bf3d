// The object tree of a database with 5,000 tables of ten columns: rebuilding every node from the schema tree
// model, next to filling Qt's own item model with the same 5,000 texts in a tree view; and a row count arriving
// for one table, next to setting the text of one item of Qt's model. Both run in the same process; the build
// time is printed against its goal of one second, and the count shows how many nodes it touched.
#include "Tessera.ObjectTree.h"

#include "Tessera.MetadataList.h"
#include "Tessera.TreeViewAdapter.SQLiteMetadata.h"
#include "TesseraFakeSettings.h"

#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.System.Registration.h"
#include "Orlo.System.Services.Testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int TableCount = 5000;
constexpr double BuildGoalSeconds = 1.0;

// One transaction around all the statements spares a commit per table. The tables are named t1 to
// t5000, and the row count benchmark relies on t2500 being among them.
QString SchemaScript() {
  QString Script = QStringLiteral("BEGIN;\n");
  for (int Table = 1; Table <= TableCount; ++Table)
    Script += QStringLiteral("CREATE TABLE t%1(id INTEGER PRIMARY KEY, c1 TEXT, c2 TEXT, c3 INTEGER, c4 REAL, "
                             "c5 NUMERIC(10,2), c6 BLOB, c7 TEXT NOT NULL DEFAULT '', c8 INTEGER, c9 TEXT);\n")
                  .arg(Table);
  return Script + QStringLiteral("COMMIT;\n");
}

/// The open database with its schema tree model, made once per process.
struct TFixture {
  // When the SQLite library can't be loaded, the constructor returns with List still null. Ready()
  // then answers false and the benchmarks that use the fixture skip with an error.
  TFixture() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    if (!Driver->sqlite3drv_driver_present() && !Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")))
      return;
    const QString File = Dir.filePath(QStringLiteral("tree.db"));
    {
      // This connection creates the file and is closed and destroyed before the metadata list
      // opens the same path.
      TDLSQLiteDatabase Db;
      Db.SetSQLite3Driver(Driver);
      Db.SetFileName(File);
      Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
      Db.Execute(SchemaScript());
      Db.Close();
    }
    List = std::make_unique<TMetadataList>();
    List->OpenDatabase(File, QStringLiteral("Bench"), false, QByteArray());
    Model = CreateSchemaTreeModel(List.get(), nullptr);
    Model->SetShowRecordCounts(true);
  }
  // The null check comes first because a failed constructor leaves no list. A schema that was read
  // only in part also fails here, since the table count must be exactly 5000.
  bool Ready() const { return List && List->Count() == 1 && List->Items(0)->UserTables()->Count() == TableCount; }

  // Member order matters: Settings must exist before SettingsServed takes it, and both are in
  // place before the constructor body runs. Destruction goes the other way, so Model and List go
  // before the folder and the settings override.
  std::shared_ptr<TFakeBaseSettings> Settings = std::make_shared<TFakeBaseSettings>();
  TServiceOverride SettingsServed{ITesseraBaseSettings::IID, Settings};
  QTemporaryDir Dir;
  std::unique_ptr<TMetadataList> List;
  std::shared_ptr<TTreeViewAdapterSQLiteMetadata> Model;
};

// Gives main access to the pointer itself, so that it can destroy the fixture before the libraries
// are unregistered instead of leaving that to static destruction after main.
std::unique_ptr<TFixture> &FixtureHolder() {
  static std::unique_ptr<TFixture> Instance;
  return Instance;
}

// Builds the fixture on first use, which falls inside the benchmark run and so after main's
// registrations. A fixture that failed to open is kept as well and is not tried again.
TFixture &Fixture() {
  if (!FixtureHolder())
    FixtureHolder() = std::make_unique<TFixture>();
  return *FixtureHolder();
}

void ObjectTreeBuild(benchmark::State &State) {
  TFixture &F = Fixture();
  if (!F.Ready()) {
    State.SkipWithError("the database did not open");
    return;
  }
  // Argument 1: with every table's columns, indexes and triggers as nodes.
  const bool Details = State.range(0) != 0;
  // The adapter model is shared by the benchmarks through the fixture, so this switch is put back
  // to false at the end of the function.
  F.Model->SetShowObjectDetails(Details);
  TTesseraObjectTree Tree;
  Tree.resize(300, 800);
  Tree.SetTreeViewAdapterShare(F.Model);
  // The goal is judged by the slowest iteration, not the mean: four builds of 0.8 s and one of 1.1
  // s print TOO SLOW. The verdict is only printed and does not change the exit status.
  double Worst = 0;
  for (auto _ : State) {
    QElapsedTimer Timer;
    Timer.start();
    Tree.RefreshTree();
    const double Seconds = Timer.nsecsElapsed() / 1e9;
    Worst = std::max(Worst, Seconds);
    State.SetIterationTime(Seconds);
  }
  State.counters["nodes"] = Tree.TreeModel()->NodeCount();
  std::printf("Building the object tree of %d tables%s: worst %.3f s (goal %.1f s): %s\n", TableCount,
              Details ? " with their details" : "", Worst, BuildGoalSeconds, Worst < BuildGoalSeconds ? "ok" : "TOO SLOW");
  F.Model->SetShowObjectDetails(false);
  std::fflush(stdout);
}

void StandardModelBuild(benchmark::State &State) {
  TFixture &F = Fixture();
  if (!F.Ready()) {
    State.SkipWithError("the database did not open");
    return;
  }
  // The names are collected before the loop, so reading the metadata is not charged to Qt's model.
  QStringList Names;
  for (TBaseTableInfo *Table : *F.List->Items(0)->UserTables())
    Names.append(Table->TableName());
  QTreeView View;
  View.resize(300, 800);
  for (auto _ : State) {
    QElapsedTimer Timer;
    Timer.start();
    auto *Items = new QStandardItemModel(&View);
    auto *Top = new QStandardItem(QStringLiteral("Bench"));
    for (const QString &Name : Names)
      Top->appendRow(new QStandardItem(Name));
    Items->appendRow(Top);
    // The old model is deleted only after the view has switched to the new one and the time has
    // been taken, so its destruction is not measured. Whatever model() gives on the first pass,
    // deleting a null pointer does nothing.
    QAbstractItemModel *Old = View.model();
    View.setModel(Items);
    View.expand(Items->index(0, 0));
    State.SetIterationTime(Timer.nsecsElapsed() / 1e9);
    delete Old;
  }
}

void ObjectTreeCountArrives(benchmark::State &State) {
  TFixture &F = Fixture();
  if (!F.Ready()) {
    State.SkipWithError("the database did not open");
    return;
  }
  TTesseraObjectTree Tree;
  Tree.resize(300, 800);
  Tree.SetTreeViewAdapterShare(F.Model);
  Tree.RefreshTree();
  int Changed = 0;
  int Resets = 0;
  // Connected after RefreshTree(), so that the signals of the first build are not counted, only
  // those that the arriving counts cause.
  QObject::connect(Tree.TreeModel(), &QAbstractItemModel::dataChanged, [&Changed] { ++Changed; });
  QObject::connect(Tree.TreeModel(), &QAbstractItemModel::modelReset, [&Resets] { ++Resets; });
  // Every count differs from the one before, also across the runs of the benchmark.
  static qint64 Count = 0;
  for (auto _ : State)
    F.Model->CounterRecordCount(nullptr, QStringLiteral("Bench"), QStringLiteral("t2500"), ++Count);
  // Divides the dataChanged signals by the iterations: 2000 signals for 1000 counts give 2.00.
  State.counters["nodes_touched_per_count"] = double(Changed) / double(State.iterations());
  State.counters["rebuilds"] = Resets;
  std::printf("A count for one table touched %.2f nodes per count and rebuilt the tree %d times\n",
              double(Changed) / double(State.iterations()), Resets);
  std::fflush(stdout);
}

void StandardModelSetText(benchmark::State &State) {
  QStandardItemModel Items;
  auto *Top = new QStandardItem(QStringLiteral("Bench"));
  for (int Table = 1; Table <= TableCount; ++Table)
    Top->appendRow(new QStandardItem(QStringLiteral("t%1").arg(Table)));
  Items.appendRow(Top);
  // Declared after Items, so the view is destroyed before the model it shows. With the view
  // attached, the timed setText also includes its reaction to the change.
  QTreeView View;
  View.setModel(&Items);
  // Rows count from zero, so row 2499 is t2500, the same table that the object tree benchmark
  // updates.
  QStandardItem *Target = Top->child(2499);
  qint64 Count = 0;
  for (auto _ : State)
    Target->setText(QStringLiteral("t2500 (%1)").arg(++Count));
}

} // namespace

// Manual time makes the library use only what SetIterationTime reports. Arg(0) builds the plain
// tree and Arg(1) the one with details, five iterations each.
BENCHMARK(ObjectTreeBuild)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StandardModelBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Without a fixed iteration count the library chooses one itself and may call the function several
// times while doing so.
BENCHMARK(ObjectTreeCountArrives)->Unit(benchmark::kMicrosecond);
BENCHMARK(StandardModelSetText)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
  // The platform plugin is chosen when QApplication is constructed, so the variable must be set
  // before that. A value set by the caller is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  RegisterOrloSystem();
  RegisterOrloBinding();
  RegisterOrloData();
  InitializeMetadataList();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The fixture must go while QApplication and the registrations still exist. The libraries are
  // then unregistered in the reverse of the order they were registered in.
  FixtureHolder().reset();
  UnregisterOrloData();
  UnregisterOrloBinding();
  UnregisterOrloSystem();
  return 0;
}
