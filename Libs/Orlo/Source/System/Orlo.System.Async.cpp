#include "Orlo.System.Async.h"

#include "Orlo.System.AppException.h"
#include "Orlo.System.Logging.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <exception>
#include <list>
#include <mutex>

namespace {

std::atomic<bool> &ShutdownFlag() {
  static std::atomic<bool> Flag{false};
  return Flag;
}

std::atomic<int> &ScheduledCallCount() {
  static std::atomic<int> Count{0};
  return Count;
}

// Parent of the main thread's call objects, so that calls still waiting at finalization are freed. Main thread
// only.
QObject *&MainThreadAnchor() {
  static QObject *Anchor = nullptr;
  return Anchor;
}

bool IsMainThread() {
  const QCoreApplication *App = QCoreApplication::instance();
  return App && QThread::currentThread() == App->thread();
}

void LogBodyException() noexcept {
  const std::exception_ptr Error = std::current_exception();
  const QString Message = ExceptionMessage(Error);
  TLogging::Log(QStringLiteral("Async call raised ") + ExceptionClassName(Error) +
                (Message.isEmpty() ? QString() : QStringLiteral(": ") + Message));
}

// A one-off call waiting to run; the ticket tells its scheduled call which entry is its own.
template <typename T> struct TPending {
  quint64 Ticket;
  T Callable;
};

using TPendingMethod = TPending<TThreadMethod>;
using TPendingProc = TPending<TThreadProcedure>;

// Takes the entry of Ticket out of List; an empty callable (which does nothing) when it is no longer there.
template <typename T> T TakePending(std::list<TPending<T>> &List, quint64 Ticket) {
  const auto Found =
      std::find_if(List.begin(), List.end(), [Ticket](const TPending<T> &Entry) { return Entry.Ticket == Ticket; });
  if (Found == List.end())
    return T();
  T Callable = std::move(Found->Callable);
  List.erase(Found);
  return Callable;
}

// What an owner shares with its scheduled calls. Calls hold it by shared pointer, so they can tell, after the
// owner is gone, that it is gone, without reading the owner.
struct TAsyncState {
  std::mutex Lock;
  bool Alive = true;
  bool Active = true;
  // Advanced by every stop: a periodic call started in an earlier epoch ends, even when the owner has been
  // made active again before the call was next due.
  quint64 Epoch = 0;
  quint64 NextTicket = 0;
  std::list<TPendingMethod> Methods;
  std::list<TPendingProc> Procs;

  bool CanRunLocked() const { return Alive && Active && !ShutdownFlag().load(); }

  // Empties both lists under the lock; the caller lets the returned entries go after unlocking, because
  // releasing a procedure can run arbitrary destructors.
  void StopLocked(std::list<TPendingMethod> &DroppedMethods, std::list<TPendingProc> &DroppedProcs) {
    Active = false;
    ++Epoch;
    DroppedMethods.swap(Methods);
    DroppedProcs.swap(Procs);
  }
};

enum class TCallKind { Method, Procedure, Periodic };

QEvent::Type StartEventType() {
  static const QEvent::Type Type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return Type;
}

QThread *BodyThread(QThread *Thread) {
  if (Thread)
    return Thread;
  if (QAbstractEventDispatcher::instance())
    return QThread::currentThread();
  const QCoreApplication *App = QCoreApplication::instance();
  return App ? App->thread() : nullptr;
}

// One scheduled call: an object of the body thread that waits with a timer (or a posted event for delay 0),
// runs the body there and then deletes itself.
class TAsyncCall final : public QObject {
public:
  TAsyncCall(std::shared_ptr<TAsyncState> State, TCallKind Kind, quint64 Ticket, quint64 Epoch, int Delay,
             TThreadBoolFunction Periodic)
      : FState(std::move(State)), FKind(Kind), FTicket(Ticket), FEpoch(Epoch), FDelay(qMax(0, Delay)),
        FPeriodic(std::move(Periodic)) {
    ++ScheduledCallCount();
  }

  ~TAsyncCall() override { --ScheduledCallCount(); }

  // Called once, on the asking thread, right after construction.
  void Schedule(QThread *Target) {
    if (Target != thread())
      moveToThread(Target);
    else
      AttachToAnchor();
    QCoreApplication::postEvent(this, new QEvent(StartEventType()));
  }

protected:
  bool event(QEvent *Event) override {
    if (Event->type() != StartEventType())
      return QObject::event(Event);
    AttachToAnchor();
    if (FDelay == 0)
      Fire();
    else
      FTimerId = startTimer(FDelay, Qt::PreciseTimer);
    return true;
  }

  void timerEvent(QTimerEvent *Event) override {
    if (Event->timerId() != FTimerId)
      return;
    killTimer(FTimerId);
    FTimerId = 0;
    Fire();
  }

private:
  void AttachToAnchor() {
    if (!parent() && IsMainThread() && MainThreadAnchor())
      setParent(MainThreadAnchor());
  }

  void Fire() {
    if (FKind == TCallKind::Periodic && RunPeriodic()) {
      // Re-armed only now, so the interval runs from the end of one call to the start of the next.
      FTimerId = startTimer(FDelay, Qt::PreciseTimer);
      if (FTimerId != 0)
        return;
    }
    if (FKind != TCallKind::Periodic)
      RunOnce();
    deleteLater();
  }

  void RunOnce() {
    TThreadMethod Method;
    TThreadProcedure Proc;
    {
      std::lock_guard Guard(FState->Lock);
      if (!FState->CanRunLocked())
        return;
      // A call that a stop took out of its list is not found and stays empty: it never runs.
      if (FKind == TCallKind::Method)
        Method = TakePending(FState->Methods, FTicket);
      else
        Proc = TakePending(FState->Procs, FTicket);
    }
    // Outside the lock: the body may schedule, stop or destroy its owner, or wait for threads that do.
    try {
      if (FKind == TCallKind::Method)
        Method();
      else
        Proc();
    } catch (...) {
      LogBodyException();
    }
  }

  bool RunPeriodic() {
    if (!StillCurrent())
      return false;
    try {
      if (!FPeriodic())
        return false;
    } catch (...) {
      LogBodyException();
      return false;
    }
    return StillCurrent();
  }

  bool StillCurrent() {
    std::lock_guard Guard(FState->Lock);
    return FState->CanRunLocked() && FState->Epoch == FEpoch;
  }

  std::shared_ptr<TAsyncState> FState;
  TCallKind FKind;
  quint64 FTicket;
  quint64 FEpoch;
  int FDelay;
  TThreadBoolFunction FPeriodic;
  int FTimerId = 0;
};

class TAsync final : public IAsync {
public:
  TAsync() : FState(std::make_shared<TAsyncState>()) {}

  ~TAsync() override {
    std::list<TPendingMethod> DroppedMethods;
    std::list<TPendingProc> DroppedProcs;
    std::lock_guard Guard(FState->Lock);
    FState->Alive = false;
    FState->StopLocked(DroppedMethods, DroppedProcs);
  }

  void DoLater(const TThreadProcedure &Proc, TTaskOption TaskOption, QThread *Thread) override {
    DoAfter(Proc, 0, TaskOption, Thread);
  }

  void DoLater(const TThreadMethod &Proc, TTaskOption TaskOption, QThread *Thread) override {
    DoAfter(Proc, 0, TaskOption, Thread);
  }

  void DoAfter(const TThreadProcedure &Proc, int Delay, TTaskOption TaskOption, QThread *Thread) override {
    ScheduleOnce(&TAsyncState::Procs, TCallKind::Procedure, Proc, Delay, TaskOption, Thread);
  }

  void DoAfter(const TThreadMethod &Proc, int Delay, TTaskOption TaskOption, QThread *Thread) override {
    ScheduleOnce(&TAsyncState::Methods, TCallKind::Method, Proc, Delay, TaskOption, Thread);
  }

  void DoEvery(const TThreadBoolFunction &Proc, int Delay, QThread *Thread) override {
    QThread *Target = BodyThread(Thread);
    if (!Target || !Proc)
      return;
    quint64 Epoch = 0;
    {
      std::lock_guard Guard(FState->Lock);
      if (!FState->CanRunLocked())
        return;
      Epoch = FState->Epoch;
    }
    (new TAsyncCall(FState, TCallKind::Periodic, 0, Epoch, Delay, Proc))->Schedule(Target);
  }

  void StopAllTasks() override {
    std::list<TPendingMethod> DroppedMethods;
    std::list<TPendingProc> DroppedProcs;
    std::lock_guard Guard(FState->Lock);
    FState->StopLocked(DroppedMethods, DroppedProcs);
  }

  bool GetActive() const override {
    std::lock_guard Guard(FState->Lock);
    return FState->Active;
  }

  void SetActive(bool Value) override {
    if (!Value) {
      StopAllTasks();
      return;
    }
    std::lock_guard Guard(FState->Lock);
    if (FState->Alive)
      FState->Active = true;
  }

private:
  template <typename T>
  void ScheduleOnce(std::list<TPending<T>> TAsyncState::*PendingList, TCallKind Kind, const T &Proc, int Delay,
                    TTaskOption TaskOption, QThread *Thread) {
    QThread *Target = BodyThread(Thread);
    if (!Target)
      return;
    quint64 Ticket = 0;
    {
      std::lock_guard Guard(FState->Lock);
      if (!FState->CanRunLocked())
        return;
      std::list<TPending<T>> &Pending = (*FState).*PendingList;
      const auto IsProc = [&Proc](const TPending<T> &Entry) { return Entry.Callable == Proc; };
      if (TaskOption == toIfNotQueued && std::any_of(Pending.cbegin(), Pending.cend(), IsProc))
        return;
      Ticket = ++FState->NextTicket;
      Pending.push_back({Ticket, Proc});
    }
    (new TAsyncCall(FState, Kind, Ticket, 0, Delay, {}))->Schedule(Target);
  }

  std::shared_ptr<TAsyncState> FState;
};

} // namespace

std::shared_ptr<IAsync> CreateAsync() { return std::make_shared<TAsync>(); }

bool AsyncShutdown() { return ShutdownFlag().load(); }

void SetAsyncShutdown(bool Value) { ShutdownFlag().store(Value); }

int AsyncScheduledCallCount() { return ScheduledCallCount().load(); }

void InitializeOrloAsync() {
  SetAsyncShutdown(false);
  if (!MainThreadAnchor())
    MainThreadAnchor() = new QObject;
}

void FinalizeOrloAsync() {
  SetAsyncShutdown(true);
  // Calls asked from other threads join the anchor only when their start event is handled; without this they
  // would outlive finalization (and run after a later initialization).
  QCoreApplication::sendPostedEvents(nullptr, StartEventType());
  delete MainThreadAnchor();
  MainThreadAnchor() = nullptr;
}
