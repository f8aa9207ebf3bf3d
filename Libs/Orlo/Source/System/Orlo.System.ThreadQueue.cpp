// Worker threads with a task queue each, a pool that deals tasks to them in
// turn, and the hand-back of finished tasks to the thread that made the queue.
#include "Orlo.System.ThreadQueue.h"

#include <QMutexLocker>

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

TThreadQueue::TThreadQueue()
    : FNotify(
          ThreadAllocateHWnd(TWndMethod(this, &TThreadQueue::NotifyHandler))) {}

TThreadQueue::~TThreadQueue() {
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
  Task->FQueue = this;
  FNewTasks.Add(Task, HighPriority);
  QMutexLocker Lock(&FWakeLock);
  FSignalled = true;
  FWakeUp.wakeAll();
}

void TThreadQueue::Terminate() {
  QMutexLocker Lock(&FWakeLock);
  FTerminated = true;
  FSignalled = true;
  FWakeUp.wakeAll();
}

void TThreadQueue::run() {
  DoThreadStart();
  const HWND Notify = FNotify->Handle();
  for (;;) {
    {
      QMutexLocker Lock(&FWakeLock);
      while (!FSignalled)
        FWakeUp.wait(&FWakeLock);
      FSignalled = false;
      if (FTerminated)
        break;
    }
    for (;;) {
      {
        QMutexLocker Lock(&FWakeLock);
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
      FFinishedTasks.Add(Task, false);
      PostMessage(Notify, WM_THREADQUEUE_TASKDONE);
    }
  }
  DoThreadStop();
}

void TThreadQueue::NotifyHandler(TMessage &Message) {
  if (Message.Msg != WM_THREADQUEUE_TASKDONE)
    return;
  while (TThreadTask *Task = FFinishedTasks.Get()) {
    try {
      if (Task->OnTerminate())
        Task->OnTerminate()(Task);
    } catch (...) {
      // The receiver's failure must not stop the other tasks from being
      // reported.
    }
    delete Task;
  }
}

TThreadPool::~TThreadPool() {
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

int TThreadPool::ActiveTasks() const {
  int Result = 0;
  for (const auto &Queue : FThreads)
    Result += Queue->ActiveTasks();
  return Result;
}
