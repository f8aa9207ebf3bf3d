// Tests of the worker queues and the pool: order of work, priority, rotation
// and the hand-back of finished tasks on the thread that made the queue.
#include "Orlo.System.ThreadQueue.h"

#include "Platform.SysUtils.h"
#include "TestEventWait.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shared by the tasks of one test: the order they ran in, the thread they were
// reported on, and a gate that holds a blocking task until the test opens it.
struct TLog {
  // Guards Ran and the gate fields, which workers and the test both use. The Reported lists and
  // Live are changed without it, which relies on tasks being made, reported and freed on the
  // test's thread.
  QMutex Lock;
  QWaitCondition Changed;
  QStringList Ran;
  QStringList Reported;
  QList<QThread *> ReportThreads;
  QList<TThreadQueue *> ReportQueues;
  bool GateOpen = false;
  // Stays true once any task has reached the gate; BlockedCount tells how many have, and never
  // goes down.
  bool Blocked = false;
  int BlockedCount = 0;
  // Tasks constructed less tasks destroyed. Zero at the end of a test means that no task leaked.
  int Live = 0;
};

class TLogTask : public TThreadTask {
public:
  TLogTask(TLog &Log, const QString &Name, bool Block = false,
           bool Throw = false)
      : FLog(Log), FName(Name), FBlock(Block), FThrow(Throw) {
    ++FLog.Live;
    // The task is its own receiver by default; a test can replace this with another SetOnTerminate
    // call before queuing it.
    SetOnTerminate(TNotifyEvent(this, &TLogTask::Done));
  }
  ~TLogTask() override { --FLog.Live; }
  void ExecuteTask() override {
    QMutexLocker Lock(&FLog.Lock);
    if (FBlock) {
      FLog.Blocked = true;
      ++FLog.BlockedCount;
      FLog.Changed.wakeAll();
      // Waiting releases the lock, so other tasks and the test can go on. A task that starts after
      // the gate opened skips the loop.
      while (!FLog.GateOpen)
        FLog.Changed.wait(&FLog.Lock);
    }
    // Noted before the throw, so a failing task still shows up in the run order; the locker frees
    // the mutex as the exception leaves.
    FLog.Ran << FName;
    if (FThrow)
      throw std::runtime_error("task failed");
  }
  void Done(QObject *Sender) {
    EXPECT_EQ(Sender, this);
    FLog.Reported << FName;
    FLog.ReportThreads << QThread::currentThread();
    // Taken at report time, so a task moved to another pool shows its new queue.
    FLog.ReportQueues << Queue();
    if (FThrow)
      throw std::runtime_error("receiver failed");
  }

private:
  TLog &FLog;
  QString FName;
  bool FBlock;
  bool FThrow;
};

void WaitBlocked(TLog &Log) {
  QMutexLocker Lock(&Log.Lock);
  while (!Log.Blocked)
    Log.Changed.wait(&Log.Lock);
}

// Needed with several workers, because the Blocked flag is already set when the first of them
// reaches the gate.
void WaitBlocked(TLog &Log, int Count) {
  QMutexLocker Lock(&Log.Lock);
  while (Log.BlockedCount < Count)
    Log.Changed.wait(&Log.Lock);
}

void OpenGate(TLog &Log) {
  QMutexLocker Lock(&Log.Lock);
  Log.GateOpen = true;
  Log.Changed.wakeAll();
}

} // namespace

TEST(ThreadQueue, HighPriorityTaskRunsFirstAndResultsArriveOnTheMakingThread) {
  TLog Log;
  {
    TThreadQueue Queue;
    Queue.start();
    Queue.AddTask(new TLogTask(Log, QStringLiteral("busy"), true), false);
    // Until busy is running, the worker could still pick the high-priority C ahead of it, and busy
    // would be counted among the waiting tasks.
    WaitBlocked(Log);
    Queue.AddTask(new TLogTask(Log, QStringLiteral("A")), false);
    Queue.AddTask(new TLogTask(Log, QStringLiteral("B"), false, true), false);
    Queue.AddTask(new TLogTask(Log, QStringLiteral("C")), true);
    // A, B and C wait; the running task is not counted.
    EXPECT_EQ(Queue.ActiveTasks(), 3);
    OpenGate(Log);
    // Reports need this thread's event handling. B is among the four although both its body and
    // its receiver throw.
    ASSERT_TRUE(WaitUntil([&] { return Log.Reported.size() == 4; }));
    EXPECT_EQ(Queue.ActiveTasks(), 0);
  }
  EXPECT_EQ(Log.Ran, QStringList({QStringLiteral("busy"), QStringLiteral("C"),
                                  QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(Log.Reported, Log.Ran)
      << "a failing task and a failing receiver do not stop the others";
  for (QThread *Thread : std::as_const(Log.ReportThreads))
    EXPECT_EQ(Thread, QThread::currentThread());
  EXPECT_EQ(Log.Live, 0);
}

TEST(ThreadQueue, TasksLeftAtDestructionAreFreedWithoutReport) {
  TLog Log;
  {
    TThreadQueue Queue;
    Queue.start();
    Queue.AddTask(new TLogTask(Log, QStringLiteral("busy"), true), false);
    WaitBlocked(Log);
    Queue.AddTask(new TLogTask(Log, QStringLiteral("waiting")), false);
    // Asked for while busy still blocks the worker; otherwise the worker could go on to the
    // waiting task once the gate opens.
    Queue.Terminate();
    OpenGate(Log);
  }
  EXPECT_EQ(Log.Ran, QStringList{QStringLiteral("busy")});
  // Even busy, which did run, goes unreported, because no events were handled before the queue was
  // destroyed.
  EXPECT_TRUE(Log.Reported.isEmpty());
  EXPECT_EQ(Log.Live, 0);
}

TEST(ThreadPool, DealsTasksInRotationAndHandsBackWhatItCannotTake) {
  TLog Log;
  {
    TThreadPool Empty;
    std::unique_ptr<TThreadTask> Task =
        std::make_unique<TLogTask>(Log, QStringLiteral("none"));
    // AddTask takes the pointer by reference and empties it only when a queue accepts the task, so
    // a refusal leaves ownership here.
    EXPECT_FALSE(Empty.AddTask(Task, false));
    EXPECT_NE(Task, nullptr) << "the caller keeps a task the pool cannot take";
  }
  EXPECT_EQ(Log.Live, 0);

  TThreadPool Pool;
  std::vector<TThreadQueue *> Queues;
  for (int I = 0; I < 4; ++I) {
    auto Queue = std::make_unique<TThreadQueue>();
    Queue->start();
    Queues.push_back(Queue.get());
    Pool.AddQueue(std::move(Queue));
  }
  EXPECT_EQ(Pool.ThreadCount(), 4);
  std::vector<TThreadQueue *> Dealt;
  for (int I = 1; I <= 5; ++I) {
    // The unique_ptr is empty after the hand-over, so this raw pointer is the way to ask for the
    // queue. It stays valid because tasks are reported on this thread, and the loop handles no
    // events.
    auto *Raw = new TLogTask(Log, QString::number(I));
    std::unique_ptr<TThreadTask> Task(Raw);
    EXPECT_TRUE(Pool.AddTask(Task, false));
    EXPECT_EQ(Task, nullptr);
    Dealt.push_back(Raw->Queue());
  }
  EXPECT_EQ(Dealt, (std::vector<TThreadQueue *>{Queues[0], Queues[1], Queues[2],
                                                Queues[3], Queues[0]}));
  ASSERT_TRUE(WaitUntil([&] { return Log.Reported.size() == 5; }));
  EXPECT_EQ(Pool.ActiveTasks(), 0);
}

TEST(ThreadPool, StoppedPoolHandsWaitingTasksOverAndReportsFinishedOnes) {
  TLog Log;
  TThreadPool Old;
  for (int I = 0; I < 2; ++I) {
    auto Queue = std::make_unique<TThreadQueue>();
    Queue->start();
    Old.AddQueue(std::move(Queue));
  }
  const auto Add = [&](TThreadPool &Pool, const QString &Name, bool Block,
                       bool HighPriority) {
    std::unique_ptr<TThreadTask> Task =
        std::make_unique<TLogTask>(Log, Name, Block);
    // A failed assertion leaves only this lambda, not the test.
    ASSERT_TRUE(Pool.AddTask(Task, HighPriority));
  };
  Add(Old, QStringLiteral("busy0"), true, false);
  Add(Old, QStringLiteral("busy1"), true, false);
  // Both workers must be held before more is added, or one of them could run A or H before the
  // pool is stopped.
  WaitBlocked(Log, 2);
  Add(Old, QStringLiteral("A"), false, false);
  Add(Old, QStringLiteral("B"), false, false);
  Add(Old, QStringLiteral("C"), false, false);
  // The sixth task in rotation, so it goes to queue 1 after busy0, A, C went to queue 0 and busy1,
  // B to queue 1. Its priority puts it ahead of B.
  Add(Old, QStringLiteral("H"), false, true);
  // Queue 0 waits with A, C and queue 1 with H, B. The running tasks must end
  // after the stop request, or the workers would go on to the waiting ones.
  for (int I = 0; I < Old.ThreadCount(); ++I) {
    EXPECT_FALSE(Old.Threads(I)->Terminated());
    Old.Threads(I)->Terminate();
    EXPECT_TRUE(Old.Threads(I)->Terminated());
  }
  OpenGate(Log);
  Old.Stop();
  // Two finished but unreported tasks plus the four waiting ones.
  EXPECT_EQ(Old.ActiveTasks(), 6) << "the tasks stay in the stopped queues";

  TThreadPool New;
  std::vector<TThreadQueue *> Queues;
  for (int I = 0; I < 2; ++I) {
    auto Queue = std::make_unique<TThreadQueue>();
    Queues.push_back(Queue.get());
    Queue->start();
    New.AddQueue(std::move(Queue));
  }
  // Returns the tasks that found no place; with two queues on each side there are none. The
  // finished tasks stay behind in Old.
  EXPECT_TRUE(New.TakeOverWaitingTasks(Old).empty());
  EXPECT_TRUE(Log.Reported.isEmpty()) << "nothing is reported behind the back";
  // Reports at once on the calling thread, with no event handling in between, as the next check
  // shows.
  Old.ReportFinishedTasks();
  EXPECT_EQ(Log.Reported,
            QStringList({QStringLiteral("busy0"), QStringLiteral("busy1")}));
  EXPECT_EQ(Old.ActiveTasks(), 0);
  ASSERT_TRUE(WaitUntil([&] { return Log.Reported.size() == 6; }));

  // Each queue's tasks run and are reported in their old order.
  QStringList First;
  QStringList Second;
  // Skips busy0 and busy1. The rest is split by queue because two workers finish in no fixed order
  // relative to each other, while the order within a queue is fixed.
  for (qsizetype I = 2; I < Log.Reported.size(); ++I) {
    if (Log.ReportQueues[I] == Queues[0])
      First << Log.Reported[I];
    else if (Log.ReportQueues[I] == Queues[1])
      Second << Log.Reported[I];
  }
  EXPECT_EQ(First, QStringList({QStringLiteral("A"), QStringLiteral("C")}));
  EXPECT_EQ(Second, QStringList({QStringLiteral("H"), QStringLiteral("B")}));
  for (QThread *Thread : std::as_const(Log.ReportThreads))
    EXPECT_EQ(Thread, QThread::currentThread());
  EXPECT_EQ(Log.Live, 0);
}

TEST(ThreadPool, WaitingTasksAPoolCannotPlaceComeBackInOrder) {
  TLog Log;
  TThreadPool Old;
  auto Queue = std::make_unique<TThreadQueue>();
  TThreadQueue *Raw = Queue.get();
  Old.AddQueue(std::move(Queue));
  // Never started: every task waits.
  for (const QString &Name : {QStringLiteral("A"), QStringLiteral("B")})
    Raw->AddTask(new TLogTask(Log, Name), false);
  Raw->AddTask(new TLogTask(Log, QStringLiteral("H")), true);

  TThreadPool Empty;
  // A pool without queues can place nothing, so all three tasks come back, with H ahead of A and
  // B.
  std::vector<std::unique_ptr<TThreadTask>> Back =
      Empty.TakeOverWaitingTasks(Old);
  ASSERT_EQ(Back.size(), 3u);
  EXPECT_EQ(Raw->ActiveTasks(), 0);
  for (auto &Task : Back) {
    EXPECT_EQ(Task->Queue(), nullptr);
    // Takes ownership, calls the receiver and frees the task. These tasks never ran, so they
    // appear in Reported but not in Ran.
    TThreadQueue::ReportTask(std::move(Task));
  }
  // Null is accepted and adds no report.
  TThreadQueue::ReportTask(nullptr);
  EXPECT_EQ(Log.Reported, QStringList({QStringLiteral("H"), QStringLiteral("A"),
                                       QStringLiteral("B")}));
  EXPECT_TRUE(Log.Ran.isEmpty());
  EXPECT_EQ(Log.Live, 0);
}

TEST(ThreadQueue, WaitingTasksStayWhileTheWorkerRuns) {
  TLog Log;
  TThreadQueue Queue;
  Queue.start();
  Queue.AddTask(new TLogTask(Log, QStringLiteral("busy"), true), false);
  WaitBlocked(Log);
  Queue.AddTask(new TLogTask(Log, QStringLiteral("A")), false);
  try {
    // Taking tasks from a queue whose worker is running raises an assertion and leaves the waiting
    // list as it was, so A still runs later.
    Queue.TakeWaitingTasks();
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Assertion failure")))
        << qPrintable(E.Message());
  }
  EXPECT_EQ(Queue.ActiveTasks(), 1) << "the running task is in neither list";
  OpenGate(Log);
  ASSERT_TRUE(WaitUntil([&] { return Log.Reported.size() == 2; }));
}

TEST(ThreadPool, ReceiverMayFreeThePoolWhileItsTasksAreReported) {
  // A receiver that closes the connection (or re-keys it) frees the pool from
  // inside the report of one of its queue's tasks.
  struct TFreer {
    // Refers to the test's own pointer, so the reset both frees the pool and lets the test see
    // that it has gone.
    std::unique_ptr<TThreadPool> &Pool;
    TLog &Log;
    void Done(QObject *) {
      Log.Reported << QStringLiteral("A");
      Pool.reset();
    }
  };
  TLog Log;
  auto Pool = std::make_unique<TThreadPool>();
  TFreer Freer{Pool, Log};
  auto Owned = std::make_unique<TThreadQueue>();
  TThreadQueue *Queue = Owned.get();
  Owned->start();
  Pool->AddQueue(std::move(Owned));
  Queue->AddTask(new TLogTask(Log, QStringLiteral("busy"), true), false);
  WaitBlocked(Log);
  auto *A = new TLogTask(Log, QStringLiteral("A"));
  // Replaces the receiver set by the constructor, so A's entry in Reported comes from Freer; B and
  // C keep their own.
  A->SetOnTerminate(TNotifyEvent(&Freer, &TFreer::Done));
  Queue->AddTask(A, false);
  Queue->AddTask(new TLogTask(Log, QStringLiteral("B")), false);
  Queue->AddTask(new TLogTask(Log, QStringLiteral("C")), false);
  OpenGate(Log);
  // All four wait to be reported before the first report is handled (no
  // events are handled while waiting).
  const QDeadlineTimer Deadline(20000);
  for (bool Finished = false; !Finished;) {
    {
      QMutexLocker Lock(&Log.Lock);
      // Both conditions are needed. Ran reaches 4 while the last task is still inside its body,
      // and ActiveTasks is also 4 earlier, with busy finished and A, B and C waiting.
      Finished = Log.Ran.size() == 4 && Queue->ActiveTasks() == 4;
    }
    ASSERT_FALSE(!Finished && Deadline.hasExpired());
    QThread::yieldCurrentThread();
  }
  // Events are handled from here on: busy is reported first, then A, whose receiver frees the pool
  // with B and C still unreported.
  ASSERT_TRUE(WaitUntil([&] { return !Pool; }));
  // Lets any report still queued for the freed pool come through, so that the check on Reported
  // would catch it.
  QCoreApplication::processEvents();
  EXPECT_EQ(Log.Reported,
            QStringList({QStringLiteral("busy"), QStringLiteral("A")}))
      << "the tasks of the freed queue are freed without report";
  // Covers A as well, which was being reported when its queue was destroyed and must still be
  // freed exactly once.
  EXPECT_EQ(Log.Live, 0);
}
