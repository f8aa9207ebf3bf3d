// Delayed, later and periodic calls of an owner object, run by an event loop and dropped with their owner.
#pragma once

#include "Platform.Events.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <type_traits>

class QThread;

/// Whether a one-off call is scheduled when the same procedure is already pending for its owner.
enum TTaskOption {
  toAlways,     ///< always schedule
  toIfNotQueued ///< drop the request while the same procedure is pending
};

/// A parameterless procedure for one-off calls, with an identity: copies of one `TThreadProcedure` are the
/// same procedure (which `toIfNotQueued` compares); two procedures made from separate callables are distinct,
/// even when the callables are alike. Made implicitly from any callable; a default-constructed one is empty
/// and calling it does nothing.
class TThreadProcedure {
public:
  TThreadProcedure() = default;
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, TThreadProcedure> &&
                                                    std::is_invocable_v<F &>>>
  TThreadProcedure(F &&Func) : FFunc(std::make_shared<const std::function<void()>>(std::forward<F>(Func))) {}

  /// Calls the procedure; exceptions pass to the caller.
  void operator()() const {
    if (FFunc && *FFunc)
      (*FFunc)();
  }
  explicit operator bool() const { return FFunc && *FFunc; }
  friend bool operator==(const TThreadProcedure &L, const TThreadProcedure &R) { return L.FFunc == R.FFunc; }
  friend bool operator!=(const TThreadProcedure &L, const TThreadProcedure &R) { return !(L == R); }

private:
  std::shared_ptr<const std::function<void()>> FFunc;
};

/// A parameterless method of an object for one-off calls; equal when bound to the same object and method.
using TThreadMethod = TMethod<void()>;
/// A function for periodic calls: they go on while it returns true.
using TThreadBoolFunction = std::function<bool()>;

/// The delayed, later and periodic calls of one owner object (made with `CreateAsync`, held by shared pointer;
/// releasing the last reference destroys it). Bodies run on one thread's event loop: the asking thread (for
/// every caller in this program the main thread), or `Thread` when one is given (it must keep running its event
/// loop until the call has run; the calls of a thread that has ended are lost); a thread without an event
/// dispatcher has its bodies run on the main thread. While the object is inactive, after it is destroyed, and
/// while `AsyncShutdown` is set, no body of it runs: pending one-off calls are dropped and periodic calls end
/// for good when next due. An exception a body raises is logged and goes no further. Scheduling, `StopAllTasks`
/// and `Active` may be used from any thread. Waiting costs no thread and no polling: each call is a timer or
/// a posted event of its thread's event loop.
class IAsync {
public:
  virtual ~IAsync() = default;

  /// `DoAfter` with a delay of 0: the call runs once the thread's event loop handles the events already
  /// queued; calls asked on one thread with delay 0 run in the order asked.
  virtual void DoLater(const TThreadProcedure &Proc, TTaskOption TaskOption = toAlways, QThread *Thread = nullptr) = 0;
  virtual void DoLater(const TThreadMethod &Proc, TTaskOption TaskOption = toAlways, QThread *Thread = nullptr) = 0;
  /// Schedules one call of Proc on the body thread after at least Delay milliseconds (a negative Delay counts
  /// as 0) and returns at once. Dropped without notice when the owner cannot run calls, and, with
  /// `toIfNotQueued`, when Proc is already pending (procedures by identity, methods by object and method). A
  /// pending call that `StopAllTasks` or deactivation cancelled never runs, even when the owner is active again
  /// by the time it falls due.
  virtual void DoAfter(const TThreadProcedure &Proc, int Delay, TTaskOption TaskOption = toAlways,
                       QThread *Thread = nullptr) = 0;
  virtual void DoAfter(const TThreadMethod &Proc, int Delay, TTaskOption TaskOption = toAlways,
                       QThread *Thread = nullptr) = 0;
  /// Starts a periodic call: Proc runs Delay milliseconds from now and again Delay milliseconds after each
  /// call returns, for as long as it returns true (a negative Delay counts as 0, which runs it whenever the
  /// loop is idle). It ends for good when Proc returns false or raises (logged), and when the owner is stopped,
  /// deactivated or destroyed or `AsyncShutdown` is set. Nothing happens when the owner cannot run calls.
  /// Periodic calls are not pending calls: `toIfNotQueued` does not see them.
  virtual void DoEvery(const TThreadBoolFunction &Proc, int Delay, QThread *Thread = nullptr) = 0;
  /// Makes the owner inactive and drops its pending one-off calls; its periodic calls end when next due. The
  /// owner stays inactive until `SetActive(true)`.
  virtual void StopAllTasks() = 0;
  /// True while calls may be scheduled and run (from creation until deactivation).
  virtual bool GetActive() const = 0;
  /// Activates or deactivates the owner; deactivation is `StopAllTasks`. Reactivation lets new calls be
  /// scheduled; calls cancelled earlier stay cancelled.
  virtual void SetActive(bool Value) = 0;

  /// `DoLater` of the method Method of Obj.
  template <typename O, typename C>
  void DoLater(O *Obj, void (C::*Method)(), TTaskOption TaskOption = toAlways, QThread *Thread = nullptr) {
    DoLater(TThreadMethod(Obj, Method), TaskOption, Thread);
  }
  /// `DoAfter` of the method Method of Obj.
  template <typename O, typename C>
  void DoAfter(O *Obj, void (C::*Method)(), int Delay, TTaskOption TaskOption = toAlways, QThread *Thread = nullptr) {
    DoAfter(TThreadMethod(Obj, Method), Delay, TaskOption, Thread);
  }
  /// `DoEvery` of the method Method of Obj (the form whose method answers whether to go on). Obj must outlive the periodic
  /// call, which it does when Obj owns this `IAsync`.
  template <typename O, typename C> void DoEvery(O *Obj, bool (C::*Method)(), int Delay, QThread *Thread = nullptr) {
    DoEvery(TThreadBoolFunction([Obj, Method] { return (Obj->*Method)(); }), Delay, Thread);
  }
};

/// A new, active `IAsync` for one owner; the caller's reference is the only one.
std::shared_ptr<IAsync> CreateAsync();

/// The process-wide stop switch of asynchronous calls: while it is set, no delayed, later or periodic body of
/// any owner runs (pending ones are dropped when due, periodic ones end). Off after `InitializeOrloAsync`; set
/// by `FinalizeOrloAsync` and by the shell when the main window closes. Any thread.
bool AsyncShutdown();
void SetAsyncShutdown(bool Value);

/// The number of scheduled calls (one-off and periodic) whose event-loop objects still exist: each counts
/// from scheduling until it has run or been dropped and its object is gone. For diagnostics and tests. Any
/// thread.
int AsyncScheduledCallCount();

/// Clears `AsyncShutdown` and prepares the main thread's calls. Called by `RegisterOrloSystem`, on the main
/// thread.
void InitializeOrloAsync();
/// Sets `AsyncShutdown` and frees the main thread's calls that have not run yet. Called by
/// `UnregisterOrloSystem`, on the main thread.
void FinalizeOrloAsync();
