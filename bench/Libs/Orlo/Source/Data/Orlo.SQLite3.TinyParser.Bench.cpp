// Splitting a generated 50 MB dump script: SplitSQLScript and the streaming walk next to a sqlite3_complete()
// loop over the same text (the way SQLite's shell finds statement ends), with the peak memory of each.
#include "Orlo.SQLite3.TinyParser.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include <dlfcn.h>
#include <malloc.h>

namespace {

constexpr qsizetype DumpBytes = 50 * 1000 * 1000;

// A dump as SQLite's shell writes it, with strings that hold ";" and "--", comments between rows and, when
// WithTrigger is set, a trigger whose body holds several statements.
QString MakeDump(bool WithTrigger) {
  QString Dump;
  Dump.reserve(DumpBytes + 4096);
  Dump += QStringLiteral("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n"
                         "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, note TEXT, data BLOB, amount REAL);\n"
                         "CREATE TABLE log(id INTEGER, what TEXT);\n");
  if (WithTrigger)
    Dump += QStringLiteral("CREATE TRIGGER items_log AFTER INSERT ON items BEGIN\n"
                           "  INSERT INTO log VALUES (new.id, 'insert; logged');\n"
                           "  UPDATE items SET note = CASE WHEN note IS NULL THEN '' ELSE note END WHERE id = new.id;\n"
                           "END;\n");
  for (int Row = 1; Dump.size() < DumpBytes; ++Row) {
    if (Row % 1000 == 0)
      Dump += QStringLiteral("-- rows up to %1; done\n/* block; comment */\n").arg(Row);
    Dump += QStringLiteral("INSERT INTO items VALUES(%1,'name %1%2','it''s; a note -- not a comment',X'%3',%4.25);\n")
                .arg(Row)
                .arg(Row % 100 == 0 ? QStringLiteral(" größe") : QString())
                .arg(QString::number(quint32(Row) * 2654435761U, 16).rightJustified(8, QLatin1Char('0')))
                .arg(Row % 977);
  }
  Dump += QStringLiteral("COMMIT;\n");
  return Dump;
}

struct TDumps {
  QString WithTrigger = MakeDump(true);
  QString Plain = MakeDump(false);
  QByteArray WithTriggerUtf8 = WithTrigger.toUtf8();
  QByteArray PlainUtf8 = Plain.toUtf8();
};

const TDumps &Dumps() {
  static const TDumps Instance;
  return Instance;
}

using TComplete = int (*)(const char *);

TComplete Sqlite3Complete() {
  static const TComplete Function = [] {
    void *Library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    return Library != nullptr ? reinterpret_cast<TComplete>(dlsym(Library, "sqlite3_complete")) : nullptr;
  }();
  return Function;
}

// The shell's loop: append each line to the pending statement; when the line holds a ";", ask
// sqlite3_complete() whether the pending text is complete and, if so, take it as one statement.
QByteArrayList SplitBySqlite3Complete(const QByteArray &Script) {
  const TComplete Complete = Sqlite3Complete();
  QByteArrayList Statements;
  std::string Pending;
  qsizetype LineStart = 0;
  while (LineStart < Script.size()) {
    qsizetype LineEnd = Script.indexOf('\n', LineStart);
    LineEnd = LineEnd < 0 ? Script.size() : LineEnd + 1;
    const char *Line = Script.constData() + LineStart;
    const size_t Length = size_t(LineEnd - LineStart);
    Pending.append(Line, Length);
    if (std::memchr(Line, ';', Length) != nullptr && Complete(Pending.c_str()) != 0) {
      Statements.append(QByteArray(Pending.data(), qsizetype(Pending.size())));
      Pending.clear();
    }
    LineStart = LineEnd;
  }
  if (!Pending.empty())
    Statements.append(QByteArray(Pending.data(), qsizetype(Pending.size())));
  return Statements;
}

const QString &DumpFor(const benchmark::State &State) {
  return State.range(0) != 0 ? Dumps().WithTrigger : Dumps().Plain;
}

const QByteArray &DumpUtf8For(const benchmark::State &State) {
  return State.range(0) != 0 ? Dumps().WithTriggerUtf8 : Dumps().PlainUtf8;
}

void SplitSQLScriptList(benchmark::State &State) {
  const QString &Script = DumpFor(State);
  qsizetype Count = 0;
  for (auto _ : State) {
    QStringList List;
    SplitSQLScript(Script, List);
    Count = List.size();
    benchmark::DoNotOptimize(List.constData());
  }
  State.counters["statements"] = double(Count);
  State.SetBytesProcessed(State.iterations() * DumpUtf8For(State).size());
}

void ForEachSQLStatementStream(benchmark::State &State) {
  const QString &Script = DumpFor(State);
  qsizetype Count = 0;
  for (auto _ : State) {
    Count = 0;
    ForEachSQLStatement(Script, [&](QStringView Statement) {
      benchmark::DoNotOptimize(Statement.data());
      ++Count;
      return true;
    });
  }
  State.counters["statements"] = double(Count);
  State.SetBytesProcessed(State.iterations() * DumpUtf8For(State).size());
}

void Sqlite3CompleteLoop(benchmark::State &State) {
  const QByteArray &Script = DumpUtf8For(State);
  if (Sqlite3Complete() == nullptr) {
    State.SkipWithError("libsqlite3.so.0 with sqlite3_complete is not available");
    return;
  }
  qsizetype Count = 0;
  for (auto _ : State) {
    const QByteArrayList Statements = SplitBySqlite3Complete(Script);
    Count = Statements.size();
    benchmark::DoNotOptimize(Statements.constData());
  }
  State.counters["statements"] = double(Count);
  State.SetBytesProcessed(State.iterations() * Script.size());
}

BENCHMARK(SplitSQLScriptList)->ArgName("trigger")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ForEachSQLStatementStream)->ArgName("trigger")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3CompleteLoop)->ArgName("trigger")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// ----- memory -----

long StatusKiB(const char *Key) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  const size_t KeyLength = std::strlen(Key);
  while (std::getline(Status, Line))
    if (Line.compare(0, KeyLength, Key) == 0)
      return std::stol(Line.substr(KeyLength + 1));
  return -1;
}

// Peak resident memory that Action adds on top of what the process holds before it, in bytes; -1 when the
// kernel does not let the peak be reset.
template <class TAction> long PeakGrowth(TAction &&Action) {
  malloc_trim(0);
  {
    std::ofstream ClearRefs("/proc/self/clear_refs");
    ClearRefs << "5";
    if (!ClearRefs)
      return -1;
  }
  const long Before = StatusKiB("VmRSS:");
  Action();
  const long Peak = StatusKiB("VmHWM:");
  return (Peak - Before) * 1024;
}

void ReportMemory() {
  const TDumps &D = Dumps();
  const double Utf16Bytes = double(D.WithTrigger.size()) * 2;
  const double Utf8Bytes = double(D.WithTriggerUtf8.size());
  auto Report = [&](const char *Name, long Growth) {
    if (Growth < 0) {
      std::printf("%-36s peak RSS growth: not measurable here\n", Name);
      return;
    }
    std::printf("%-36s peak RSS growth %7.1f MB = %.2f x script in memory (UTF-16), %.2f x dump file (UTF-8)\n",
                Name, double(Growth) / 1e6, double(Growth) / Utf16Bytes, double(Growth) / Utf8Bytes);
  };
  std::printf("dump with trigger: %lld characters, %.1f MB as UTF-8, %.1f MB as UTF-16 in memory\n",
              static_cast<long long>(D.WithTrigger.size()), Utf8Bytes / 1e6, Utf16Bytes / 1e6);
  Report("SplitSQLScript (statement list)", PeakGrowth([&] {
           QStringList List;
           SplitSQLScript(D.WithTrigger, List);
           benchmark::DoNotOptimize(List.constData());
         }));
  Report("ForEachSQLStatement (streaming)", PeakGrowth([&] {
           qsizetype Count = 0;
           ForEachSQLStatement(D.WithTrigger, [&](QStringView) { return ++Count > 0; });
           benchmark::DoNotOptimize(Count);
         }));
  if (Sqlite3Complete() != nullptr)
    Report("sqlite3_complete loop (UTF-8 list)", PeakGrowth([&] {
             const QByteArrayList Statements = SplitBySqlite3Complete(D.WithTriggerUtf8);
             benchmark::DoNotOptimize(Statements.constData());
           }));
  std::fflush(stdout);
}

// Keeps the CPU time of every run (the median when runs are repeated) to print the ratio of the split to the
// sqlite3_complete loop at the end. CPU time, because other work on a shared machine inflates real time.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &Runs) override {
    for (const Run &Item : Runs) {
      if (Item.run_type == Run::RT_Aggregate && Item.aggregate_name != "median")
        continue;
      FTimes[Item.run_name.str()] = Item.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(Runs);
  }

  void PrintRatios() const {
    for (const char *Variant : {"1", "0"}) {
      const auto Reference = FTimes.find(std::string("Sqlite3CompleteLoop/trigger:") + Variant);
      if (Reference == FTimes.end() || Reference->second <= 0)
        continue;
      // The rate (bytes per CPU second) of each form against the loop's; the list form also builds every
      // statement as a string of its own.
      const struct {
        const char *Name;
        double Goal;
      } Forms[] = {{"SplitSQLScriptList", 0.6}, {"ForEachSQLStatementStream", 0.5}};
      for (const auto &Form : Forms) {
        const auto Own = FTimes.find(std::string(Form.Name) + "/trigger:" + Variant);
        if (Own == FTimes.end() || Own->second <= 0)
          continue;
        const double Rate = Reference->second / Own->second;
        std::printf("%s/trigger:%s runs at %.2f x the rate of the sqlite3_complete loop (goal >= %.2f): %s\n",
                    Form.Name, Variant, Rate, Form.Goal, Rate >= Form.Goal ? "ok" : "TOO SLOW");
      }
    }
  }

private:
  std::map<std::string, double> FTimes;
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  ReportMemory();
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
