// A change notified to 1, 10 and 100 bindings of one source among 10,000 bindings, next to the same number of
// raw property writes by name (what each binding does in the end), and to plain setter calls.
#include "Orlo.Binding.Properties.h"
#include "Orlo.Binding.Registration.h"

#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Registration.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace BindingBench {

class TSource : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(int Count READ Count WRITE SetCount)
public:
  int Count() const { return FCount; }
  void SetCount(int V) {
    if (FCount == V)
      return;
    FCount = V;
    NotifyPropertyChanged(QStringLiteral("Count"));
  }

private:
  int FCount = 0;
};

class TTarget : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Value READ Value WRITE SetValue)
public:
  int Value() const { return FValue; }
  void SetValue(int V) { FValue = V; }

private:
  int FValue = 0;
};

} // namespace BindingBench

namespace {

using namespace BindingBench;

constexpr int TotalBindings = 10000;

/// One source with Bound bindings among TotalBindings bindings of other sources.
struct TFixture {
  explicit TFixture(int Bound) {
    for (int Index = 0; Index < TotalBindings - Bound; ++Index) {
      Others.push_back(std::make_unique<TSource>());
      Targets.push_back(std::make_unique<TTarget>());
      PropertyBinding().Add(Others.back().get(), QStringLiteral("Count"), Targets.back().get(),
                            QStringLiteral("Value"));
    }
    for (int Index = 0; Index < Bound; ++Index) {
      Targets.push_back(std::make_unique<TTarget>());
      BoundTargets.push_back(Targets.back().get());
      PropertyBinding().Add(&Source, QStringLiteral("Count"), Targets.back().get(), QStringLiteral("Value"));
    }
  }
  ~TFixture() {
    // Targets first: each takes its binding with it.
    Targets.clear();
    Others.clear();
  }
  TSource Source;
  std::vector<std::unique_ptr<TSource>> Others;
  std::vector<std::unique_ptr<TTarget>> Targets;
  std::vector<TTarget *> BoundTargets;
};

std::map<int, std::unique_ptr<TFixture>> &Fixtures() {
  static std::map<int, std::unique_ptr<TFixture>> Instance;
  return Instance;
}

/// Built once per count: Google Benchmark calls a benchmark several times while it settles the iterations.
TFixture &FixtureFor(int Bound) {
  std::unique_ptr<TFixture> &Fixture = Fixtures()[Bound];
  if (!Fixture)
    Fixture = std::make_unique<TFixture>(Bound);
  return *Fixture;
}

void NotifyBindings(benchmark::State &State) {
  TFixture &Fixture = FixtureFor(static_cast<int>(State.range(0)));
  int Value = 0;
  for (auto _ : State)
    Fixture.Source.SetCount(++Value);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void RawPropertyWrites(benchmark::State &State) {
  TFixture &Fixture = FixtureFor(static_cast<int>(State.range(0)));
  int Value = 0;
  for (auto _ : State) {
    ++Value;
    for (TTarget *Target : Fixture.BoundTargets)
      Target->setProperty("Value", Value);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void PlainSetterCalls(benchmark::State &State) {
  TFixture &Fixture = FixtureFor(static_cast<int>(State.range(0)));
  int Value = 0;
  for (auto _ : State) {
    ++Value;
    for (TTarget *Target : Fixture.BoundTargets)
      Target->SetValue(Value);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

BENCHMARK(NotifyBindings)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(RawPropertyWrites)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(PlainSetterCalls)->Arg(1)->Arg(10)->Arg(100);

} // namespace

int main(int Argc, char **Argv) {
  QCoreApplication App(Argc, Argv);
  RegisterOrloSystem();
  RegisterOrloBinding();
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Left to the process's end: 30,000 destroy broadcasts to 30,000 observed objects take most of a minute and
  // measure nothing of the bindings.
  for (auto &Entry : Fixtures())
    (void)Entry.second.release();
  return 0;
}

#include "Orlo.Binding.Properties.Bench.moc"
