/*
 * Drives the asynchronous call scheduler through owners made by CreateAsync and checks when, on
 * which thread and whether the requested bodies run. A test queues lambdas or counter methods,
 * then waits either for an effect or for the global count of scheduled calls to fall back to the
 * value noted before the test. That fallback is what lets a test prove a call was dropped and not
 * merely late. The shutdown switch and the call count are shared by the whole process, so the
 * fixture restores the first and waits on the second after each test.
 */
#include "Orlo.System.Async.h"

#include "TestEventWait.h"
#include "TestLogCapture.h"

#include "Orlo.System.TaskPool.h"
#include "Platform.SysUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Waits until every call scheduled since Baseline has run or been dropped and its object is gone, so that a
// call that was going to run would have run by then.
bool WaitForScheduledCalls(int Baseline = 0) {
  // Compares with at most, not equal, because calls left from before the baseline was taken may
  // end meanwhile and bring the count below it.
  return WaitUntil([Baseline] { return AsyncScheduledCallCount() <= Baseline; });
}

// Needs a living QCoreApplication, as its thread is what counts as the main thread here.
QThread *MainThread() { return QCoreApplication::instance()->thread(); }

// An owner whose methods count their calls.
class TCounter {
public:
  void First() { ++FFirst; }
  void Second() { ++FSecond; }
  // Counts first and compares afterwards: with FStopAt 2 the first call gives 1 and true, the
  // second gives 2 and false, so FTicks ends at 2.
  bool Tick() { return ++FTicks < FStopAt; }

  int FFirst = 0;
  int FSecond = 0;
  int FTicks = 0;
  int FStopAt = 1000000;
};

// Brackets each test with the scheduled call count, so that a call that leaks out of one test
// fails that test and does not disturb the next.
class Async : public ::testing::Test {
protected:
  void SetUp() override { FBaseline = AsyncScheduledCallCount(); }
  void TearDown() override {
    // Reset here and not in the test itself, so that a test that stops at a failed assertion
    // cannot leave the switch set, which would keep later tests from scheduling.
    SetAsyncShutdown(false);
    EXPECT_TRUE(WaitForScheduledCalls(FBaseline));
  }

  int FBaseline = 0;
};

} // namespace

TEST_F(Async, LaterCallsRunOnTheMainThreadInTheOrderAsked) {
  auto Owner = CreateAsync();
  std::vector<int> Order;
  std::vector<QThread *> Threads;
  for (int Call = 1; Call <= 3; ++Call)
    Owner->DoLater([&, Call] {
      Order.push_back(Call);
      Threads.push_back(QThread::currentThread());
    });
  // Asking on the main thread does not run the body in place; nothing may happen before the test
  // starts to wait.
  EXPECT_TRUE(Order.empty());

  ASSERT_TRUE(WaitUntil([&] { return Order.size() == 3; }));
  EXPECT_EQ(Order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Threads, (std::vector<QThread *>(3, MainThread())));
}

TEST_F(Async, CallsAskedOnAThreadWithoutEventLoopRunOnTheMainThread) {
  auto Owner = CreateAsync();
  QThread *RanOn = nullptr;
  // A std::thread runs no Qt event loop, so a call bound to the asking thread could never be
  // delivered. RanOn may be a plain pointer because the body writes it on the main thread, which
  // also reads it.
  std::thread Worker([&] { Owner->DoLater([&] { RanOn = QThread::currentThread(); }); });
  Worker.join();
  ASSERT_TRUE(WaitUntil([&] { return RanOn != nullptr; }));
  EXPECT_EQ(RanOn, MainThread());
}

TEST_F(Async, CallsRunOnTheGivenThread) {
  QThread Worker;
  Worker.start();
  auto Owner = CreateAsync();
  // Atomic because the worker thread writes it while the main thread polls it.
  std::atomic<QThread *> RanOn = nullptr;
  Owner->DoAfter([&] { RanOn = QThread::currentThread(); }, 5, toAlways, &Worker);
  ASSERT_TRUE(WaitUntil([&] { return RanOn.load() != nullptr; }));
  EXPECT_EQ(RanOn.load(), &Worker);
  // RanOn is set inside the body, before the call is counted as gone, so the worker's event loop
  // has to keep running until the count is back.
  EXPECT_TRUE(WaitForScheduledCalls(FBaseline));
  Worker.quit();
  Worker.wait();
}

TEST_F(Async, DelayedCallWaitsAtLeastItsDelay) {
  auto Owner = CreateAsync();
  QElapsedTimer Clock;
  Clock.start();
  // Starts at -1 because 0 would be a possible elapsed time and could not mean that nothing has
  // run yet.
  qint64 RanAfter = -1;
  Owner->DoAfter([&] { RanAfter = Clock.elapsed(); }, 30);
  ASSERT_TRUE(WaitUntil([&] { return RanAfter >= 0; }));
  EXPECT_GE(RanAfter, 30);
}

TEST_F(Async, CallOfAnOwnerDestroyedBeforeItIsDueNeverRuns) {
  TCounter Counter;
  bool ProcRan = false;
  auto Owner = CreateAsync();
  Owner->DoAfter([&] { ProcRan = true; }, 20);
  Owner->DoAfter(&Counter, &TCounter::First, 20);
  Owner->DoLater(&Counter, &TCounter::Second);
  // Lambda and method requests count alike, delayed or not, so three requests add three.
  EXPECT_EQ(AsyncScheduledCallCount(), FBaseline + 3);
  Owner.reset();

  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_FALSE(ProcRan);
  EXPECT_EQ(Counter.FFirst, 0);
  EXPECT_EQ(Counter.FSecond, 0);
}

TEST_F(Async, CancelledCallNeverRunsEvenWhenTheOwnerIsActiveAgainWithAnotherCallPending) {
  TCounter Counter;
  auto Owner = CreateAsync();
  Owner->DoAfter(&Counter, &TCounter::First, 20);
  Owner->StopAllTasks();
  EXPECT_FALSE(Owner->GetActive());
  // Makes the owner active again before the cancelled call was due, so a check of the active state
  // alone at that moment would let First run.
  Owner->SetActive(true);
  Owner->DoAfter(&Counter, &TCounter::Second, 20);
  // The same method again: only this new request may run, once.
  Owner->DoAfter(&Counter, &TCounter::Second, 40);
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_EQ(Counter.FFirst, 0);
  EXPECT_EQ(Counter.FSecond, 2);

  int ProcRuns = 0;
  // One procedure object serves both requests, so the cancelled one has to be told from the new
  // one by something other than the procedure. Only the second may run, which leaves ProcRuns at
  // 1.
  const TThreadProcedure Proc = [&] { ++ProcRuns; };
  Owner->DoLater(Proc);
  Owner->SetActive(false);
  Owner->SetActive(true);
  Owner->DoLater(Proc);

  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_EQ(ProcRuns, 1);
}

TEST_F(Async, IfNotQueuedDropsARequestWhileTheSameProcedureIsPending) {
  // A row gives the option used for two identical rounds of requests and how often the method and
  // the procedure should have run afterwards.
  struct TCase {
    const char *Name;
    TTaskOption Option;
    bool SameProcedure;
    int MethodRuns;
    int ProcRuns;
  };
  const TCase Cases[] = {
      {"IfNotQueuedSame", toIfNotQueued, true, 1, 1},
      {"AlwaysSame", toAlways, true, 2, 2},
      {"IfNotQueuedDistinctLambdas", toIfNotQueued, false, 1, 2},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TCounter Counter;
    int ProcRuns = 0;
    auto Owner = CreateAsync();
    const TThreadProcedure Proc = [&] { ++ProcRuns; };
    for (int Request = 0; Request < 2; ++Request) {
      Owner->DoLater(&Counter, &TCounter::First, Case.Option);
      // A copy of Proc is recognised as the same procedure, while the lambda below is converted
      // anew in each round and counts as a different one, so toIfNotQueued lets both run.
      if (Case.SameProcedure)
        Owner->DoLater(Proc, Case.Option);
      else
        Owner->DoLater([&] { ++ProcRuns; }, Case.Option);
    }
    ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
    EXPECT_EQ(Counter.FFirst, Case.MethodRuns);
    EXPECT_EQ(ProcRuns, Case.ProcRuns);

    // Once it has run, the same method may be queued again.
    Owner->DoLater(&Counter, &TCounter::First, toIfNotQueued);
    ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
    EXPECT_EQ(Counter.FFirst, Case.MethodRuns + 1);
  }
}

TEST_F(Async, MethodsAreTheSameWhenObjectAndMethodAre) {
  TCounter A;
  TCounter B;
  auto Owner = CreateAsync();
  Owner->DoLater(&A, &TCounter::First, toIfNotQueued);
  Owner->DoLater(&B, &TCounter::First, toIfNotQueued);
  Owner->DoLater(&A, &TCounter::Second, toIfNotQueued);
  // Spelled as a TThreadMethod, this equals the first request and is dropped, so four requests
  // give three runs.
  Owner->DoLater(TThreadMethod(&A, &TCounter::First), toIfNotQueued);
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_EQ(A.FFirst, 1);
  EXPECT_EQ(B.FFirst, 1);
  EXPECT_EQ(A.FSecond, 1);
}

TEST_F(Async, PeriodicCallRunsOnTheMainThreadUntilItAnswersFalse) {
  auto Owner = CreateAsync();
  int Calls = 0;
  std::vector<QThread *> Threads;
  Owner->DoEvery(
      [&] {
        Threads.push_back(QThread::currentThread());
        // Answers true at 1 and 2 and false at 3, so the body runs three times, and only then does
        // the count fall to the baseline.
        return ++Calls < 3;
      },
      5);
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(Threads, (std::vector<QThread *>(3, MainThread())));

  TCounter Counter;
  Counter.FStopAt = 2;
  Owner->DoEvery(&Counter, &TCounter::Tick, 5);
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_EQ(Counter.FTicks, 2);
}

TEST_F(Async, PeriodicCallStopsWhenItsOwnerIsDeactivatedEvenIfReactivatedAtOnce) {
  auto Owner = CreateAsync();
  int Calls = 0;
  // The answer stays true, so the call can end only through its owner.
  Owner->DoEvery([&] { return ++Calls > 0; }, 5);
  ASSERT_TRUE(WaitUntil([&] { return Calls >= 2; }));
  // Off and on again with no waiting between, so no due call gets to see the inactive state; the
  // running series must still end.
  Owner->SetActive(false);
  Owner->SetActive(true);
  const int CallsAtStop = Calls;

  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_EQ(Calls, CallsAtStop);
  EXPECT_TRUE(Owner->GetActive());
}

TEST_F(Async, PeriodicCallEndsWithItsOwner) {
  auto Owner = CreateAsync();
  int Calls = 0;
  Owner->DoEvery([&] { return ++Calls > 0; }, 5);
  ASSERT_TRUE(WaitUntil([&] { return Calls >= 1; }));
  Owner.reset();
  const int CallsAtRelease = Calls;
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_EQ(Calls, CallsAtRelease);
}

TEST_F(Async, InactiveOwnerSchedulesNothing) {
  auto Owner = CreateAsync();
  EXPECT_TRUE(Owner->GetActive());
  Owner->SetActive(false);
  bool Ran = false;
  Owner->DoLater([&] { Ran = true; });
  Owner->DoAfter([&] { Ran = true; }, 1);
  // The assignment is intended: it records the run and answers true at once.
  Owner->DoEvery([&] { return Ran = true; }, 1);
  // Checked before any waiting, which shows the requests were refused when asked and not dropped
  // later.
  EXPECT_EQ(AsyncScheduledCallCount(), FBaseline);
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_FALSE(Ran);
}

TEST_F(Async, ExceptionOfABodyIsLoggedAndLaterCallsStillRun) {
  TTestLogCapture Log;
  auto Owner = CreateAsync();
  bool LaterRan = false;
  int PeriodicCalls = 0;
  Owner->DoLater([] { throw Exception(QStringLiteral("later failed")); });
  Owner->DoLater([&] { LaterRan = true; });
  // The return type is spelled out because a body that only throws would be deduced as void. The
  // exception also ends the series, hence a single periodic call.
  Owner->DoEvery(
      [&]() -> bool {
        ++PeriodicCalls;
        throw EConvertError(QStringLiteral("periodic failed"));
      },
      1);
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_TRUE(LaterRan);
  EXPECT_EQ(PeriodicCalls, 1);
  EXPECT_TRUE(Owner->GetActive());
  const QStringList Messages = Log.Messages();
  EXPECT_TRUE(Messages.contains(QStringLiteral("Async call raised Exception: later failed")))
      << Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Messages.contains(QStringLiteral("Async call raised EConvertError: periodic failed")))
      << Messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Async, ShutdownDropsEveryDueBody) {
  auto Owner = CreateAsync();
  bool Ran = false;
  int PeriodicCalls = 0;
  Owner->DoLater([&] { Ran = true; });
  Owner->DoAfter([&] { Ran = true; }, 5);
  Owner->DoEvery([&] { return ++PeriodicCalls > 0; }, 5);
  // Set after the requests, so this covers calls already queued, which must be dropped when they
  // fall due.
  SetAsyncShutdown(true);
  EXPECT_TRUE(AsyncShutdown());
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_FALSE(Ran);
  EXPECT_EQ(PeriodicCalls, 0);

  // While the switch is set nothing is even scheduled.
  Owner->DoLater([&] { Ran = true; });
  EXPECT_EQ(AsyncScheduledCallCount(), FBaseline);
}

TEST_F(Async, BodyMayScheduleOnAndReleaseItsOwner) {
  auto Owner = CreateAsync();
  TCounter Counter;
  bool Released = false;
  Owner->DoLater([&] {
    // Queued from inside a body of the same owner and the same method kind.
    Owner->DoLater(&Counter, &TCounter::First, toIfNotQueued);
  });
  ASSERT_TRUE(WaitUntil([&] { return Counter.FFirst == 1; }));
  Owner->DoLater([&] {
    // Destroys the owner from within its own body. The next line still uses the captures, so the
    // running procedure has to outlive the owner.
    Owner.reset();
    Released = true;
  });
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_TRUE(Released);
  EXPECT_EQ(Owner, nullptr);
}

TEST_F(Async, FinalizationFreesMainThreadCallsAskedFromOtherThreads) {
  auto Owner = CreateAsync();
  bool Ran = false;
  // Asked from a thread of its own and not yet started by the main thread's event loop at finalization.
  std::thread([&] {
    Owner->DoLater([&] { Ran = true; });
    // The delay of ten seconds keeps this call pending, so only finalization can bring the count
    // down.
    Owner->DoAfter([&] { Ran = true; }, 10000);
  }).join();
  EXPECT_EQ(AsyncScheduledCallCount(), FBaseline + 2);

  FinalizeOrloAsync();
  // No waiting in between: finalization must have freed both calls by the time it returns.
  EXPECT_EQ(AsyncScheduledCallCount(), FBaseline);
  // Starts the scheduler again for the tests that follow in the same process.
  InitializeOrloAsync();
  EXPECT_FALSE(Ran);
}

TEST_F(Async, IdleProcessWithAPoolAndAPeriodicCallNeverWakesThePool) {
  TOrloTaskPool *Pool = TOrloTaskPool::Instance();
  ASSERT_NE(Pool, nullptr);
  // Wake-up counts are taken per pool thread before the periodic call starts and must be equal
  // after its 20 runs, so any other pool work in that time would fail the test too.
  std::vector<quint64> Before;
  for (int Index = 0; Index < Pool->ThreadCount(); ++Index)
    Before.push_back(Pool->WakeUpCount(Index));

  auto Owner = CreateAsync();
  int Calls = 0;
  Owner->DoEvery([&] { return ++Calls < 20; }, 10);
  ASSERT_TRUE(WaitForScheduledCalls(FBaseline));
  EXPECT_EQ(Calls, 20);
  for (int Index = 0; Index < Pool->ThreadCount(); ++Index)
    EXPECT_EQ(Pool->WakeUpCount(Index), Before[size_t(Index)]) << Index;
}
