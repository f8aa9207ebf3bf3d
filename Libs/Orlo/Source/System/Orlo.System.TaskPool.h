// The worker-thread pool: long-lived threads, each with its own queue, fed in strict rotation; and one-off threads.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/// A parameterless procedure run on another thread.
using TProc = std::function<void()>;

class TOrloPoolThread;

/// A fixed set of worker threads, each with its own first-in-first-out queue. Tasks are handed out strictly in
/// turn (thread 0, 1, ... count-1, then 0 again) without regard to how busy a thread is, so a long task delays
/// the tasks queued behind it on the same thread. Idle threads sleep on a condition variable until a task
/// arrives; nothing polls. The process-wide pool is made by `InitializeOrloTaskPool` and used through `Run`;
/// further pools (of any size) may be made for tests.
class TOrloTaskPool {
public:
  /// Starts ThreadCount threads (at least 1). Throws `EArgumentOutOfRangeException` for a count below 1.
  explicit TOrloTaskPool(int ThreadCount);
  /// `Terminate`, then waits for each thread in creation order: a task that is running is finished, tasks still
  /// queued are dropped without being run. Must not be called from one of the pool's threads.
  ~TOrloTaskPool();
  TOrloTaskPool(const TOrloTaskPool &) = delete;
  TOrloTaskPool &operator=(const TOrloTaskPool &) = delete;

  /// Asks every thread to end once its running task returns, without waiting; from then on no further task
  /// starts, and queued or later added tasks are dropped. The destructor does this first. Any thread.
  void Terminate();

  /// Appends Func to the queue of the next thread in turn and returns that thread's index at once; Func runs
  /// later on that thread. An exception Func raises is logged and ends that task only. An empty Func is
  /// queued and does nothing. Any thread.
  int Add(TProc Func);
  /// The number of threads.
  int ThreadCount() const;
  /// How many times thread Index has woken from waiting for work (a measure of idle activity: an idle pool's
  /// threads never wake). Any thread. Throws `EArgumentOutOfRangeException` for an index out of range.
  quint64 WakeUpCount(int Index) const;

  /// The size of the process-wide pool: twice ProcessorCount, but at least 8.
  static int DefaultThreadCount(int ProcessorCount);
  /// The size of the process-wide pool for the processors this system reports.
  static int DefaultThreadCount();

  /// Queues Func on the process-wide pool (see `Add`). Returns false, dropping Func, when there is no
  /// process-wide pool (before `InitializeOrloTaskPool` or after `FinalizeOrloTaskPool`). Any thread.
  static bool Run(TProc Func);
  /// The process-wide pool, or nullptr outside initialization and finalization. The pointer is valid until
  /// `FinalizeOrloTaskPool`; callers on other threads use `Run` instead.
  static TOrloTaskPool *Instance();

private:
  std::vector<std::unique_ptr<TOrloPoolThread>> FPoolThreads;
  std::atomic<quint64> FTaskCount{0};
};

/// Runs procedures on threads of their own.
class TOrloSimpleTask {
public:
  TOrloSimpleTask() = delete;

  /// Starts a thread that runs Func once and then ends and frees itself; returns at once, keeping no handle.
  /// An exception Func raises ends the thread and is logged. An empty Func starts a thread that does nothing.
  /// Any thread. Throws `std::system_error` when the system cannot start a thread.
  static void Run(TProc Func);
};

/// Creates the process-wide pool with `TOrloTaskPool::DefaultThreadCount()` threads (nothing when it exists).
/// Called by `RegisterOrloSystem`, on the main thread.
void InitializeOrloTaskPool();
/// Destroys the process-wide pool: waits for running tasks, drops queued ones. Called by
/// `UnregisterOrloSystem`, on the main thread.
void FinalizeOrloTaskPool();
