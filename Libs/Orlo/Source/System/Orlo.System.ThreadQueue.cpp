// Worker threads with a task queue each, a pool that deals tasks to them in
// turn, and the hand-back of finished tasks to the thread that made the queue.
#include "Orlo.System.ThreadQueue.h"

#include "Platform.SysUtils.h"

#include <QMutexLocker>
#include <QPointer>

void TTaskList::Add(TThreadTask *Task, bool HighPriority) {
  QMutexLocker Lock(&FCriticalSection);
  if (HighPriority)
    FList.PushFront(Task);
  else
    FList.PushBack(Task);
}

TThreadTask *TTaskList::Get() {
  QMutexLocker Lock(&FCriticalSection);
  return FList.ExtractFront();
}

bool TTaskList::IsEmpty() const {
  QMutexLocker Lock(&FCriticalSection);
  return FList.IsEmpty();
}

int TTaskList::Count() const {
  QMutexLocker Lock(&FCriticalSection);
  return FList.Count();
}

// Holds the lock for the whole drain, so a task added meanwhile by another thread lands in the
// emptied list.
std::vector<TThreadTask *> TTaskList::TakeAll() {
  QMutexLocker Lock(&FCriticalSection);
  std::vector<TThreadTask *> Result;
  Result.reserve(static_cast<size_t>(FList.Count()));
  while (TThreadTask *Task = FList.ExtractFront())
    Result.push_back(Task);
  return Result;
}

TThreadQueue::TThreadQueue()
    : FNotify(
          ThreadAllocateHWnd(TWndMethod(this, &TThreadQueue::NotifyHandler))) {}

TThreadQueue::~TThreadQueue() {
  // The order matters: once the worker has ended it no longer touches the lists, and once the
  // window is gone no queued notification can call back into this object. A virtual call made from
  // here does not reach a descendant's `DoInterrupt`.
  Terminate();
  wait();
  ThreadDeallocateHWnd(FNotify);
  DeleteTasks(FFinishedTasks);
  DeleteTasks(FNewTasks);
}

void TThreadQueue::DeleteTasks(TTaskList &List) {
  while (TThreadTask *Task = List.Get())
    delete Task;
}

void TThreadQueue::AddTask(TThreadTask *Task, bool HighPriority) {
  // Set before the task enters the list, because the worker may take it at once. The signal
  // follows the insertion and stays set until the worker clears it, so a wake-up sent while the
  // worker is busy is not lost.
  Task->FQueue = this;
  FNewTasks.Add(Task, HighPriority);
  QMutexLocker Lock(&FWakeLock);
  FSignalled = true;
  FWakeUp.wakeAll();
}

void TThreadQueue::Terminate() {
  {
    QMutexLocker Lock(&FWakeLock);
    FTerminated = true;
    FSignalled = true;
    FWakeUp.wakeAll();
  }
  // Runs after the lock is released, so an override may call `Terminated`, which takes the same
  // non-recursive mutex.
  DoInterrupt();
}

bool TThreadQueue::Terminated() const {
  QMutexLocker Lock(&FWakeLock);
  return FTerminated;
}

std::vector<std::unique_ptr<TThreadTask>> TThreadQueue::TakeWaitingTasks() {
  ORLO_ASSERT(!isRunning());
  std::vector<std::unique_ptr<TThreadTask>> Result;
  for (TThreadTask *Task : FNewTasks.TakeAll()) {
    Task->FQueue = nullptr;
    Result.emplace_back(Task);
  }
  return Result;
}

void TThreadQueue::ReportFinishedTasks() {
  // A receiver may free this queue (closing the connection, a new key); the
  // destructor then frees the tasks left.
  const QPointer<TThreadQueue> Alive(this);
  while (Alive) {
    TThreadTask *Task = FFinishedTasks.Get();
    if (!Task)
      break;
    // The task is already off the list and owned here, so a receiver that deletes the queue does
    // not delete it twice.
    ReportTask(std::unique_ptr<TThreadTask>(Task));
  }
}

void TThreadQueue::ReportTask(std::unique_ptr<TThreadTask> Task) {
  if (!Task)
    return;
  try {
    if (Task->OnTerminate())
      Task->OnTerminate()(Task.get());
  } catch (...) {
    // The receiver's failure must not stop the other tasks from being
    // reported.
  }
}

void TThreadQueue::run() {
  DoThreadStart();
  const HWND Notify = FNotify->Handle();
  for (;;) {
    {
      QMutexLocker Lock(&FWakeLock);
      while (!FSignalled)
        FWakeUp.wait(&FWakeLock);
      // Cleared before the drain: a task added during it sets the flag again, at worst costing one
      // pass that finds nothing.
      FSignalled = false;
      if (FTerminated)
        break;
    }
    for (;;) {
      {
        QMutexLocker Lock(&FWakeLock);
        // Leaves the inner loop with the waiting tasks still listed. `Terminate` set both flags
        // under one lock, so the outer loop does not sleep and ends.
        if (FTerminated)
          break;
      }
      TThreadTask *Task = FNewTasks.Get();
      if (!Task)
        break;
      try {
        Task->ExecuteTask();
      } catch (...) {
        // A failing task is still reported; its result stays unset.
      }
      // Listed before the message is posted, so the handler can find it.
      FFinishedTasks.Add(Task, false);
      PostMessage(Notify, WM_THREADQUEUE_TASKDONE);
    }
  }
  DoThreadStop();
}

void TThreadQueue::NotifyHandler(TMessage &Message) {
  if (Message.Msg != WM_THREADQUEUE_TASKDONE)
    return;
  // One call drains the list: after three quick tasks the first message may report all three, and
  // the other two then find nothing.
  ReportFinishedTasks();
}

TThreadPool::~TThreadPool() {
  // Asking all queues first lets the workers wind down side by side, and reaches each descendant's
  // `DoInterrupt` while that object is still whole.
  for (auto &Queue : FThreads)
    Queue->Terminate();
  FThreads.clear();
}

void TThreadPool::AddQueue(std::unique_ptr<TThreadQueue> Queue) {
  FThreads.push_back(std::move(Queue));
}

bool TThreadPool::AddTask(std::unique_ptr<TThreadTask> &Task,
                          bool HighPriority) {
  if (FThreads.empty() || !Task)
    return false;
  FThreads[static_cast<size_t>(FCurrent)]->AddTask(Task.release(),
                                                   HighPriority);
  FCurrent = (FCurrent + 1) % static_cast<int>(FThreads.size());
  return true;
}

void TThreadPool::Stop() {
  for (auto &Queue : FThreads)
    Queue->Terminate();
  for (auto &Queue : FThreads)
    Queue->wait();
}

std::vector<std::unique_ptr<TThreadTask>>
TThreadPool::TakeOverWaitingTasks(TThreadPool &Stopped) {
  std::vector<std::unique_ptr<TThreadTask>> Unplaced;
  for (size_t I = 0; I < Stopped.FThreads.size(); ++I)
    for (auto &Task : Stopped.FThreads[I]->TakeWaitingTasks()) {
      if (FThreads.empty())
        Unplaced.push_back(std::move(Task));
      else
        FThreads[I % FThreads.size()]->AddTask(Task.release(), false);
    }
  return Unplaced;
}

void TThreadPool::ReportFinishedTasks() {
  for (auto &Queue : FThreads)
    Queue->ReportFinishedTasks();
}

int TThreadPool::ActiveTasks() const {
  int Result = 0;
  // A task being executed is in neither list and is not counted: one running and two waiting give
  // 2.
  for (const auto &Queue : FThreads)
    Result += Queue->ActiveTasks();
  return Result;
}
