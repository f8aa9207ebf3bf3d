// Worker threads with a task queue each, a pool that deals tasks to them in
// turn, and the hand-back of finished tasks to the thread that made the queue.
#pragma once

#include "Orlo.System.Deque.h"
#include "Orlo.System.ThreadAllocHWND.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <memory>
#include <vector>

class TThreadQueue;

/// The message a queue's hidden window receives when tasks have finished.
inline constexpr quint32 WM_THREADQUEUE_TASKDONE = WM_USER + 20;

/// One unit of work: `ExecuteTask` runs on a worker thread, `OnTerminate`
/// afterwards on the thread that made the queue, which then deletes the task.
class TThreadTask : public QObject {
  Q_OBJECT
public:
  TThreadTask() = default;
  ~TThreadTask() override = default;
  /// The work, on the worker thread; exceptions are discarded. Empty here.
  virtual void ExecuteTask() {}
  /// Called with the task as sender on the queue's thread once the task has
  /// run.
  const TNotifyEvent &OnTerminate() const { return FOnTerminate; }
  void SetOnTerminate(const TNotifyEvent &Value) { FOnTerminate = Value; }
  /// The queue that runs the task; null before it is queued.
  TThreadQueue *Queue() const { return FQueue; }

private:
  friend class TThreadQueue;
  TNotifyEvent FOnTerminate;
  TThreadQueue *FQueue = nullptr;
};

/// A locked list of tasks (not owning). Any thread.
class TTaskList {
public:
  /// Puts Task at the front when HighPriority, else at the back.
  void Add(TThreadTask *Task, bool HighPriority);
  /// Takes the front task off; nullptr when empty.
  TThreadTask *Get();
  bool IsEmpty() const;
  int Count() const;
  /// Takes every task off at once, front first.
  std::vector<TThreadTask *> TakeAll();

private:
  TDeque<TThreadTask> FList{false};
  mutable QMutex FCriticalSection;
};

/// One worker thread that runs its tasks in queue order and reports each
/// finished task on the thread that made the queue (through a posted message,
/// drained in batches). The owner calls `start()` after creation. Tasks still
/// waiting or unreported when the queue is destroyed are deleted without
/// running or reporting; an owner that replaces a queue takes them out first
/// (`TakeWaitingTasks`, `ReportFinishedTasks`).
class TThreadQueue : public QThread {
  Q_OBJECT
public:
  /// A queue whose finished tasks are reported on the calling thread.
  TThreadQueue();
  /// `Terminate`, waits for the worker, then deletes the tasks left.
  ~TThreadQueue() override;

  /// Queues Task (the queue owns it from now on): at the front when
  /// HighPriority. Any thread.
  virtual void AddTask(TThreadTask *Task, bool HighPriority);
  /// Asks the worker to stop after its current task, wakes it and lets the
  /// running task know at once (`DoInterrupt`). The task that was running
  /// still goes to the finished tasks. Any thread.
  void Terminate();
  /// Whether the worker was asked to stop; long work may check it. Any thread.
  bool Terminated() const;
  /// Takes every task still waiting out of the stopped queue, in the order
  /// they would have run (high-priority ones at the front where they were
  /// queued), and gives them to the caller, no longer bound to a queue. Raises
  /// the assertion failure while the worker still runs (call `Terminate` and
  /// `wait` first).
  std::vector<std::unique_ptr<TThreadTask>> TakeWaitingTasks();
  /// Reports every finished task now, as the posted notification would:
  /// `OnTerminate` (exceptions discarded), then deletes it. On the thread that
  /// made the queue. A receiver may delete the queue; the tasks not yet
  /// reported are then deleted without report.
  void ReportFinishedTasks();
  /// Reports Task as a finished task is reported (`OnTerminate`, exceptions
  /// discarded) and deletes it; for a task that will not run. On the thread
  /// that receives the reports; a null Task is ignored.
  static void ReportTask(std::unique_ptr<TThreadTask> Task);
  /// Waiting plus finished but unreported tasks.
  int ActiveTasks() const { return FNewTasks.Count() + FFinishedTasks.Count(); }

protected:
  void run() override;
  /// On the worker thread before the loop. Empty here.
  virtual void DoThreadStart() {}
  /// On the worker thread after the loop. Empty here.
  virtual void DoThreadStop() {}
  /// On the thread that asks the worker to stop, right after the request:
  /// cuts short the work of the running task. Empty here.
  virtual void DoInterrupt() {}

private:
  void NotifyHandler(TMessage &Message);
  void DeleteTasks(TTaskList &List);

  TTaskList FNewTasks;
  TTaskList FFinishedTasks;
  mutable QMutex FWakeLock;
  QWaitCondition FWakeUp;
  bool FSignalled = false;
  bool FTerminated = false;
  std::unique_ptr<THiddenWindow> FNotify;
};

/// Worker queues that take tasks in strict rotation.
class TThreadPool {
public:
  TThreadPool() = default;
  /// Asks every queue to stop, then deletes them in order.
  ~TThreadPool();
  TThreadPool(const TThreadPool &) = delete;
  TThreadPool &operator=(const TThreadPool &) = delete;

  /// Adds Queue; the pool owns it.
  void AddQueue(std::unique_ptr<TThreadQueue> Queue);
  /// Hands Task to the next queue in turn and leaves Task empty; returns false
  /// and leaves Task with the caller when the pool has no queue.
  bool AddTask(std::unique_ptr<TThreadTask> &Task, bool HighPriority);
  int ThreadCount() const { return static_cast<int>(FThreads.size()); }
  /// The queue at Index.
  TThreadQueue *Threads(int Index) const {
    return FThreads.at(static_cast<size_t>(Index)).get();
  }
  /// The sum of the queues' active tasks.
  int ActiveTasks() const;
  /// Asks every queue to stop after its current task (which each queue may
  /// cut short, `DoInterrupt`) and waits for all of them; their tasks stay in
  /// the queues. Main thread; blocks while a task still runs.
  void Stop();
  /// Moves the waiting tasks of Stopped's queues (which must have stopped) to
  /// the back of this pool's queues, queue N's tasks in their order to queue N
  /// modulo `ThreadCount`, so each keeps its place in line. Answers, in order,
  /// the tasks it cannot place because this pool has no queue.
  std::vector<std::unique_ptr<TThreadTask>>
  TakeOverWaitingTasks(TThreadPool &Stopped);
  /// `ReportFinishedTasks` of each queue in order. Main thread.
  void ReportFinishedTasks();

private:
  std::vector<std::unique_ptr<TThreadQueue>> FThreads;
  int FCurrent = 0;
};
