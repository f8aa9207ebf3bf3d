/*
 * Runs procedures on background threads, either on a fixed pool that deals them out in rotation or
 * on a detached thread apiece. A pool moves each procedure into the queue of one worker, which
 * sleeps until it has work or is told to end, and logs whatever a task throws. The process-wide
 * pool sits in a single slot that is read and changed only under one lock; finalization empties
 * the slot before it joins the workers.
 */
#include "Orlo.System.TaskPool.h"

#include "Orlo.System.AppException.h"
#include "Orlo.System.Logging.h"
#include "Platform.SysUtils.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

void LogTaskException(const QString &Where) noexcept {
  const std::exception_ptr Error = std::current_exception();
  const QString Message = ExceptionMessage(Error);
  TLogging::Log(Where + QStringLiteral(" raised ") + ExceptionClassName(Error) +
                (Message.isEmpty() ? QString() : QStringLiteral(": ") + Message));
}

std::mutex &PoolLock() {
  static std::mutex Lock;
  return Lock;
}

std::unique_ptr<TOrloTaskPool> &PoolInstance() {
  static std::unique_ptr<TOrloTaskPool> Pool;
  return Pool;
}

} // namespace

// One worker: FLock guards FFuncs and FTerminated, while FWakeUps is atomic so that it can be read
// without the lock.
class TOrloPoolThread {
public:
  TOrloPoolThread() : FThread([this] { Execute(); }) {}

  ~TOrloPoolThread() {
    Terminate();
    FThread.join();
  }

  void Terminate() {
    {
      std::lock_guard Guard(FLock);
      FTerminated = true;
    }
    FWake.notify_one();
  }

  void Add(TProc Func) {
    {
      std::lock_guard Guard(FLock);
      FFuncs.push_back(std::move(Func));
    }
    FWake.notify_one();
  }

  quint64 WakeUpCount() const { return FWakeUps.load(); }

private:
  void Execute() {
    for (;;) {
      TProc Func;
      {
        // The lock is held just to wait and to take a task, so Add is not blocked while Func runs.
        std::unique_lock Lock(FLock);
        while (FFuncs.empty() && !FTerminated) {
          FWake.wait(Lock);
          ++FWakeUps;
        }
        // Tested before the queue is read, which is why tasks still waiting are dropped once the
        // flag is set.
        if (FTerminated)
          return;
        Func = std::move(FFuncs.front());
        FFuncs.pop_front();
      }
      try {
        if (Func)
          Func();
      } catch (...) {
        LogTaskException(QStringLiteral("TOrloTaskPool: a task"));
      }
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TProc> FFuncs;
  bool FTerminated = false;
  std::atomic<quint64> FWakeUps{0};
  // Last, so that the queue and the lock exist before the thread starts using them.
  std::thread FThread;
};

TOrloTaskPool::TOrloTaskPool(int ThreadCount) {
  // Add takes a remainder by the number of threads, so a pool without threads must not come into
  // being.
  if (ThreadCount < 1)
    throw EArgumentOutOfRangeException(QStringLiteral("Thread count must be at least 1: %1").arg(ThreadCount));
  FPoolThreads.reserve(size_t(ThreadCount));
  for (int Index = 0; Index < ThreadCount; ++Index)
    FPoolThreads.push_back(std::make_unique<TOrloPoolThread>());
}

TOrloTaskPool::~TOrloTaskPool() {
  // Every worker is told to end before the first is joined; otherwise later ones would go on
  // starting queued tasks during that wait.
  Terminate();
  for (auto &PoolThread : FPoolThreads)
    PoolThread.reset();
}

void TOrloTaskPool::Terminate() {
  for (auto &PoolThread : FPoolThreads)
    PoolThread->Terminate();
}

int TOrloTaskPool::Add(TProc Func) {
  // fetch_add gives concurrent callers different counts: with 8 threads, counts 7, 8 and 9 go to
  // threads 7, 0 and 1.
  const int Index = int(FTaskCount.fetch_add(1) % FPoolThreads.size());
  FPoolThreads[size_t(Index)]->Add(std::move(Func));
  return Index;
}

int TOrloTaskPool::ThreadCount() const { return int(FPoolThreads.size()); }

quint64 TOrloTaskPool::WakeUpCount(int Index) const {
  if (Index < 0 || Index >= ThreadCount())
    throw EArgumentOutOfRangeException(QStringLiteral("Pool thread index out of range: %1").arg(Index));
  return FPoolThreads[size_t(Index)]->WakeUpCount();
}

int TOrloTaskPool::DefaultThreadCount(int ProcessorCount) { return qMax(8, 2 * ProcessorCount); }

int TOrloTaskPool::DefaultThreadCount() { return DefaultThreadCount(QThread::idealThreadCount()); }

bool TOrloTaskPool::Run(TProc Func) {
  // Held across Add as well, so that finalization cannot take the pool away between the test and
  // the call.
  std::lock_guard Guard(PoolLock());
  if (!PoolInstance())
    return false;
  PoolInstance()->Add(std::move(Func));
  return true;
}

TOrloTaskPool *TOrloTaskPool::Instance() {
  std::lock_guard Guard(PoolLock());
  return PoolInstance().get();
}

void TOrloSimpleTask::Run(TProc Func) {
  std::thread([Func = std::move(Func)] {
    // An exception leaving a std::thread's function would end the whole process, hence the
    // catch-all.
    try {
      if (Func)
        Func();
    } catch (...) {
      LogTaskException(QStringLiteral("TOrloSimpleTask: a task"));
    }
  }).detach();
}

void InitializeOrloTaskPool() {
  std::lock_guard Guard(PoolLock());
  if (!PoolInstance())
    PoolInstance() = std::make_unique<TOrloTaskPool>(TOrloTaskPool::DefaultThreadCount());
}

void FinalizeOrloTaskPool() {
  std::unique_ptr<TOrloTaskPool> Pool;
  {
    std::lock_guard Guard(PoolLock());
    Pool = std::move(PoolInstance());
  }
  // Joined outside the lock: a task that is still running may itself call Run, which then finds no pool.
  Pool.reset();
}
