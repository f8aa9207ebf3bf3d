/*
 * Drives the task pool and the one-off task runner through their public calls and forces each
 * interleaving with gates, latches and promises. A task blocked on a gate pins a pool thread, so
 * work can be queued behind it and the resulting order, thread or count checked once the gate
 * opens. The tasks capture locals of the test body by reference, so a test waits for them before
 * it reads what they wrote.
 */
#include "Orlo.System.TaskPool.h"

#include "TestEventWait.h"
#include "TestLogCapture.h"

#include "Platform.SysUtils.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A gate that tasks wait on until the test opens it.
class TGate {
public:
  void Open() {
    {
      // The flag changes under the lock, so a waiter that has just seen it false cannot miss the
      // notification before it falls asleep.
      std::lock_guard Guard(FLock);
      FOpen = true;
    }
    FChanged.notify_all();
  }
  void Wait() {
    std::unique_lock Lock(FLock);
    // The predicate covers spurious wake-ups and a gate opened before the wait; nothing closes it
    // again, so later waiters pass straight through.
    FChanged.wait(Lock, [this] { return FOpen; });
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FOpen = false;
};

} // namespace

TEST(TaskPool, HandsOutTasksInStrictRotationWhateverTheLoad) {
  TOrloTaskPool Pool(4);
  TGate Gate;
  std::latch Done(5);
  // Each task writes only its own element, so no lock is needed; the latch makes the writes
  // visible to the test.
  std::vector<std::thread::id> RanOn(5);
  std::vector<int> Queues;
  // The first task keeps thread 0 busy; the fifth still goes to thread 0 and waits behind it.
  Queues.push_back(Pool.Add([&] {
    Gate.Wait();
    RanOn[0] = std::this_thread::get_id();
    Done.count_down();
  }));
  // Counts tasks 1 to 3 only. Task 4 sits behind the gate on thread 0, so including it would
  // deadlock the wait below, which comes before the gate opens.
  std::latch OthersDone(3);
  for (int Task = 1; Task < 5; ++Task)
    Queues.push_back(Pool.Add([&, Task] {
      RanOn[size_t(Task)] = std::this_thread::get_id();
      if (Task < 4)
        OthersDone.count_down();
      Done.count_down();
    }));
  // Add returns the index of the chosen queue. With four threads the fifth task wraps round to 0,
  // although that thread is blocked and others may be idle.
  EXPECT_EQ(Queues, (std::vector<int>{0, 1, 2, 3, 0}));

  OthersDone.wait();
  Gate.Open();
  Done.wait();
  EXPECT_EQ(RanOn[4], RanOn[0]);
  // Compares all six pairs. Thread ids are unique only among living threads, and the pool is still
  // alive here.
  for (int First = 0; First < 4; ++First)
    for (int Second = First + 1; Second < 4; ++Second)
      EXPECT_NE(RanOn[size_t(First)], RanOn[size_t(Second)]) << First << " and " << Second;
}

TEST(TaskPool, RunsTheTasksOfOneQueueFirstInFirstOut) {
  TOrloTaskPool Pool(1);
  TGate Gate;
  std::vector<int> Order;
  std::latch Done(20);
  // Holds the only thread until all twenty tasks are queued, so the order comes from the queue and
  // not from the timing of the Add calls.
  Pool.Add([&] { Gate.Wait(); });
  for (int Task = 0; Task < 20; ++Task)
    Pool.Add([&, Task] {
      Order.push_back(Task);
      Done.count_down();
    });
  Gate.Open();
  Done.wait();
  std::vector<int> Expected;
  for (int Task = 0; Task < 20; ++Task)
    Expected.push_back(Task);
  EXPECT_EQ(Order, Expected);
}

TEST(TaskPool, ExceptionOfATaskIsLoggedAndLaterTasksOfItsQueueRun) {
  TTestLogCapture Log;
  TOrloTaskPool Pool(1);
  std::promise<void> Ran;
  Pool.Add([] { throw Exception(QStringLiteral("task failed")); });
  // An int has no class name or message to report, so it takes the "Unknown exception" path.
  Pool.Add([] { throw 42; });
  // With one thread this task runs after both failing ones, so their log lines must exist once the
  // promise is set.
  Pool.Add([&] { Ran.set_value(); });
  Ran.get_future().wait();
  const QStringList Messages = Log.Messages();
  EXPECT_TRUE(Messages.contains(QStringLiteral("TOrloTaskPool: a task raised Exception: task failed")))
      << Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Messages.contains(QStringLiteral("TOrloTaskPool: a task raised Unknown exception")))
      << Messages.join(QLatin1Char('\n')).toStdString();
}

TEST(TaskPool, DestructionWaitsForTheRunningTaskAndDropsQueuedOnes) {
  auto Pool = std::make_unique<TOrloTaskPool>(2);
  TGate Gate;
  std::promise<void> Started;
  std::atomic<bool> RunningFinished = false;
  std::atomic<int> QueuedRan = 0;
  Pool->Add([&] {
    Started.set_value();
    Gate.Wait();
    RunningFinished = true;
  });
  // Occupies the second thread's queue too; the four counting tasks then go two to each queue,
  // behind a gated task.
  Pool->Add([&] { Gate.Wait(); });
  for (int Task = 0; Task < 4; ++Task)
    Pool->Add([&] { ++QueuedRan; });
  // Without this wait the termination could overtake the first task, which would then be dropped,
  // leaving RunningFinished false.
  Started.get_future().wait();

  // Must come before the gate opens, or the released threads could go on to the counting tasks.
  Pool->Terminate();
  Gate.Open();
  Pool.reset();
  EXPECT_TRUE(RunningFinished);
  EXPECT_EQ(QueuedRan, 0);
}

TEST(TaskPool, SizeIsTwiceTheProcessorsButAtLeastEight) {
  struct TCase {
    int Processors;
    int Threads;
  };
  // Doubling gives 2 and 4 for one and two processors, both raised to 8; four processors land
  // exactly on 8, and six give 12.
  const TCase Cases[] = {{1, 8}, {2, 8}, {4, 8}, {6, 12}, {16, 32}};
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Processors);
    EXPECT_EQ(TOrloTaskPool::DefaultThreadCount(Case.Processors), Case.Threads);
  }
  ASSERT_NE(TOrloTaskPool::Instance(), nullptr);
  EXPECT_EQ(TOrloTaskPool::Instance()->ThreadCount(), TOrloTaskPool::DefaultThreadCount());
}

TEST(TaskPool, RejectsAPoolWithoutThreads) {
  try {
    TOrloTaskPool Pool(0);
    FAIL() << "no exception";
  } catch (const EArgumentOutOfRangeException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Thread count must be at least 1: 0"));
  }
}

TEST(TaskPool, RunQueuesOnTheProcessWidePool) {
  std::promise<std::thread::id> RanOn;
  ASSERT_TRUE(TOrloTaskPool::Run([&] { RanOn.set_value(std::this_thread::get_id()); }));
  EXPECT_NE(RanOn.get_future().get(), std::this_thread::get_id());
}

TEST(TaskPool, IdleThreadsSleepUntilWorkArrives) {
  TOrloTaskPool Pool(4);
  // Let every thread reach its wait: a task on each, done once all four have run.
  std::latch Started(4);
  for (int Task = 0; Task < 4; ++Task)
    Pool.Add([&] { Started.count_down(); });
  Started.wait();
  std::vector<quint64> Before;
  for (int Index = 0; Index < 4; ++Index)
    Before.push_back(Pool.WakeUpCount(Index));

  // An idle period measured in events: ten ticks of a 10 ms timer, long enough for a polling thread to wake
  // dozens of times.
  int Ticks = 0;
  QTimer Timer;
  // The tick handler runs on this thread while events are processed, so a plain int is enough.
  QObject::connect(&Timer, &QTimer::timeout, [&Ticks] { ++Ticks; });
  Timer.start(10);
  ASSERT_TRUE(WaitUntil([&Ticks] { return Ticks >= 10; }));
  Timer.stop();
  for (int Index = 0; Index < 4; ++Index)
    EXPECT_EQ(Pool.WakeUpCount(Index), Before[size_t(Index)]) << Index;

  std::promise<void> Ran;
  // The four earlier tasks completed one rotation, so this one goes to queue 0, whose wake-up
  // count must then rise.
  EXPECT_EQ(Pool.Add([&] { Ran.set_value(); }), 0);
  Ran.get_future().wait();
  EXPECT_GT(Pool.WakeUpCount(0), Before[0]);
}

TEST(SimpleTask, RunsItsProcedureOnAThreadOfItsOwn) {
  TTestLogCapture Log;
  std::promise<std::thread::id> RanOn;
  TOrloSimpleTask::Run([&] { RanOn.set_value(std::this_thread::get_id()); });
  EXPECT_NE(RanOn.get_future().get(), std::this_thread::get_id());

  std::promise<void> Logged;
  TOrloSimpleTask::Run([&] {
    try {
      throw Exception(QStringLiteral("simple task failed"));
    } catch (...) {
      // Signals before rethrowing, so the exception still leaves the procedure and reaches the
      // runner's own handling.
      Logged.set_value();
      throw;
    }
  });
  Logged.get_future().wait();
  // The log line is written after the exception left the procedure; wait for it on the log itself.
  for (int Attempt = 0; Attempt < 20000; ++Attempt) {
    if (Log.Messages().contains(QStringLiteral("TOrloSimpleTask: a task raised Exception: simple task failed")))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(Log.Messages().contains(QStringLiteral("TOrloSimpleTask: a task raised Exception: simple task failed")))
      << Log.Messages().join(QLatin1Char('\n')).toStdString();
}
