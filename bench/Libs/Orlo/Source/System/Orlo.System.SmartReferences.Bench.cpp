// Destroying observed objects: N observables, each with an observer of its own, and N observables sharing one
// observer, are destroyed (observers first, then observables); next to destroying as many plain QObjects in
// the same run. Only the destruction is timed.
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.ValidObject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class TObserver : public TValidObject {
public:
  TPropertyChangedEvent Event() { return TPropertyChangedEvent(this, &TObserver::Changed); }

private:
  void Changed(QObject * /*Sender*/, const QString & /*PropertyName*/) {}
};

void EnsureApplication() {
  static int Argc = 1;
  static char Name[] = "OrloSystemBench";
  static char *Argv[] = {Name, nullptr};
  if (!QCoreApplication::instance())
    new QCoreApplication(Argc, Argv);
}

double Seconds(const QElapsedTimer &Timer) { return double(Timer.nsecsElapsed()) / 1e9; }

// Reference: as many plain QObjects as the observed case destroys objects (observers and observables).
void DestroyPlainObjects(benchmark::State &State) {
  EnsureApplication();
  const auto Count = static_cast<size_t>(State.range(0));
  for (auto _ : State) {
    std::vector<std::unique_ptr<QObject>> Objects;
    Objects.reserve(2 * Count);
    for (size_t Index = 0; Index < 2 * Count; ++Index)
      Objects.push_back(std::make_unique<QObject>());
    QElapsedTimer Timer;
    Timer.start();
    Objects.clear();
    State.SetIterationTime(Seconds(Timer));
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

// Each observable has an observer of its own.
void DestroyObservedObjects(benchmark::State &State) {
  EnsureApplication();
  const auto Count = static_cast<size_t>(State.range(0));
  for (auto _ : State) {
    std::vector<std::unique_ptr<TObserver>> Observers;
    std::vector<std::unique_ptr<TNotifyPropertyChanged>> Observables;
    Observers.reserve(Count);
    Observables.reserve(Count);
    for (size_t Index = 0; Index < Count; ++Index) {
      Observers.push_back(std::make_unique<TObserver>());
      Observables.push_back(std::make_unique<TNotifyPropertyChanged>());
      Observables.back()->AddObserver(Observers.back()->Event());
    }
    QElapsedTimer Timer;
    Timer.start();
    Observers.clear();
    Observables.clear();
    State.SetIterationTime(Seconds(Timer));
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

// All observables share one observer (a list or a view model watching its items).
void DestroyObjectsWithSharedObserver(benchmark::State &State) {
  EnsureApplication();
  const auto Count = static_cast<size_t>(State.range(0));
  for (auto _ : State) {
    auto Observer = std::make_unique<TObserver>();
    std::vector<std::unique_ptr<TNotifyPropertyChanged>> Observables;
    Observables.reserve(Count);
    for (size_t Index = 0; Index < Count; ++Index) {
      Observables.push_back(std::make_unique<TNotifyPropertyChanged>());
      Observables.back()->AddObserver(Observer->Event());
    }
    QElapsedTimer Timer;
    Timer.start();
    Observer.reset();
    Observables.clear();
    State.SetIterationTime(Seconds(Timer));
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

} // namespace

BENCHMARK(DestroyPlainObjects)->Arg(1000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DestroyObservedObjects)->Arg(1000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DestroyObjectsWithSharedObserver)->Arg(1000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
