// Measures the processor time of an idle process that has the worker pool started and periodic calls running.
//
// Usage: OrloSystemIdleCpuBench [seconds] [periodic calls] [interval ms]   (defaults: 5, 1, 100)

#include "Orlo.System.Async.h"
#include "Orlo.System.TaskPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

// Sums the user and system time of the whole process, so the pool's threads count too. The
// counters only grow from process start, so a span is the difference of two calls. A reading of 1
// s and 250000 us becomes 1250.0 ms.
double ProcessCpuMilliseconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  const auto ToMs = [](const timeval &Time) { return double(Time.tv_sec) * 1000.0 + double(Time.tv_usec) / 1000.0; };
  return ToMs(Usage.ru_utime) + ToMs(Usage.ru_stime);
}

// A missing argument gives Default. A given one is raised to at least 1, so "0", "-3" and text
// that atoi reads as 0 all become 1.
int Argument(int Argc, char **Argv, int Index, int Default) {
  return Argc > Index ? std::max(1, std::atoi(Argv[Index])) : Default;
}

} // namespace

int main(int Argc, char **Argv) {
  QCoreApplication App(Argc, Argv);
  const int Seconds = Argument(Argc, Argv, 1, 5);
  const int PeriodicCount = Argument(Argc, Argv, 2, 1);
  const int Interval = Argument(Argc, Argv, 3, 100);

  InitializeOrloTaskPool();
  InitializeOrloAsync();
  long long Calls = 0;
  {
    // Holds the shared pointers through the measurement and releases them at the end of this
    // block, before the finalizers run. Calls is declared outside because the callbacks refer to
    // it.
    std::vector<std::shared_ptr<IAsync>> Owners;
    for (int Index = 0; Index < PeriodicCount; ++Index) {
      Owners.push_back(CreateAsync());
      Owners.back()->DoEvery(
          [&Calls] {
            ++Calls;
            return true;
          },
          Interval);
    }
    // Measured from the first event-loop pass on, so that start-up costs stay out.
    double CpuAtStart = 0;
    QElapsedTimer Wall;
    // Runs inside App.exec(), so capturing the locals by reference holds. The quit timer is
    // started here as well, which makes the measured span begin and end in the event loop.
    QTimer::singleShot(0, [&] {
      CpuAtStart = ProcessCpuMilliseconds();
      Wall.start();
      QTimer::singleShot(Seconds * 1000, &App, &QCoreApplication::quit);
    });
    App.exec();
    const double Cpu = ProcessCpuMilliseconds() - CpuAtStart;
    const double WallMs = double(Wall.elapsed());
    std::printf("%d pool threads, %d periodic call(s) every %d ms, %lld calls in %.0f ms wall time\n",
                TOrloTaskPool::Instance()->ThreadCount(), PeriodicCount, Interval, Calls, WallMs);
    // Time of several threads adds up, so the share can pass 100%. For example, 12.5 ms over 5000
    // ms prints 0.250%.
    std::printf("processor time: %.1f ms (%.3f%% of one processor)\n", Cpu, WallMs > 0 ? 100.0 * Cpu / WallMs : 0.0);
  }
  FinalizeOrloAsync();
  FinalizeOrloTaskPool();
  return 0;
}
