// Hidden message windows: objects of one thread that hand numbered messages, posted from any thread, to a method.
#pragma once

#include "Platform.Events.h"

#include <QObject>

#include <memory>

/// The timer message a hidden window's method receives for each tick of a timer set with `SetTimer`; WParam is
/// the timer's identifier.
inline constexpr quint32 WM_TIMER = 0x0113;
/// The first message number free for the program's own messages (1024). Units define their messages from it
/// as named constants (for example `WM_USER + 100`).
inline constexpr quint32 WM_USER = 0x0400;

/// One message as a hidden window's method receives it. `Result` starts at 0; the method may set it (posted
/// messages have nobody to read it).
struct TMessage {
  quint32 Msg = 0;
  quintptr WParam = 0;
  qintptr LParam = 0;
  qintptr Result = 0;
};

/// The method that handles the messages of a hidden window. Messages it does not handle need no default
/// treatment: it simply leaves them alone.
using TWndMethod = TMethod<void(TMessage &Message)>;

class THiddenWindow;

/// The handle of a hidden window: a small value that may be copied and handed to any thread, so that worker
/// threads can post to the window. A handle never keeps the window alive: once the window is destroyed,
/// posting through any copy of its handle fails (returns false) instead of touching freed memory. A
/// default-constructed handle refers to no window.
class HWND {
public:
  HWND() = default;

  /// True when the handle was made for a window (which may have been destroyed since: see `IsWindow`).
  explicit operator bool() const { return static_cast<bool>(FRecord); }
  /// Two handles are equal when they were made for the same window (or both refer to none).
  friend bool operator==(const HWND &L, const HWND &R) { return L.FRecord == R.FRecord; }
  friend bool operator!=(const HWND &L, const HWND &R) { return !(L == R); }

private:
  friend class THiddenWindow;
  friend bool PostMessage(const HWND &Wnd, quint32 Msg, quintptr WParam, qintptr LParam);
  friend bool IsWindow(const HWND &Wnd);
  struct TRecord;
  explicit HWND(std::shared_ptr<TRecord> Record) : FRecord(std::move(Record)) {}

  std::shared_ptr<TRecord> FRecord;
};

/// A hidden window: a QObject that lives in the thread that created it and hands every message posted to it
/// (`PostMessage`) and every tick of its timers (`SetTimer`) to its method, on that thread, from that thread's
/// event loop. A thread without a running event loop never receives its messages. Create it on the thread
/// that will handle its messages and destroy it on that same thread; messages still queued for it are
/// dropped then. Its timers and its method are used only on its own thread. An exception that the method
/// raises goes to `HandleApplicationException` and never into the event loop. The method may destroy the
/// window while it handles a message: nothing touches the window after the method returns.
class THiddenWindow final : public QObject {
  Q_OBJECT
public:
  /// Makes a window of the calling thread whose messages go to Method (an unassigned Method ignores them).
  explicit THiddenWindow(const TWndMethod &Method);
  ~THiddenWindow() override;
  THiddenWindow(const THiddenWindow &) = delete;
  THiddenWindow &operator=(const THiddenWindow &) = delete;

  /// The handle under which other threads post to this window. Any thread.
  HWND Handle() const { return FHandle; }

  /// Starts (or restarts with the new interval) the timer IDEvent of this window: every Elapse milliseconds
  /// the method receives `WM_TIMER` with WParam = IDEvent. Returns false when the timer cannot be set: Elapse
  /// is 0, or the calling thread is not the window's thread, or that thread has no event dispatcher. Ticks
  /// are not queued up: a tick that falls due while the thread is busy arrives once, when the loop runs.
  bool SetTimer(quintptr IDEvent, quint32 Elapse);
  /// Stops the timer IDEvent; false when this window has no such timer. The window's thread only.
  bool KillTimer(quintptr IDEvent);

protected:
  bool event(QEvent *Event) override;
  void timerEvent(QTimerEvent *Event) override;

private:
  void Dispatch(TMessage &Message);

  struct TTimers;
  TWndMethod FMethod;
  HWND FHandle;
  std::unique_ptr<TTimers> FTimers;
};

/// Creates a hidden window of the calling thread whose messages go to Method. May be called on any thread;
/// the window belongs to that thread. The caller owns the window and destroys it (on the same thread) with
/// `ThreadDeallocateHWnd` or by releasing the pointer. Never returns nullptr.
std::unique_ptr<THiddenWindow> ThreadAllocateHWnd(const TWndMethod &Method);
/// Destroys the window (nothing for an empty pointer) and leaves Wnd empty. The window's own thread only.
void ThreadDeallocateHWnd(std::unique_ptr<THiddenWindow> &Wnd);

/// Queues the message (Msg, WParam, LParam) for the window of Wnd and returns at once; the window's method
/// gets it later on the window's thread, messages from one thread in the order they were posted. Returns false,
/// and queues nothing, when Wnd refers to no window or its window has been destroyed. Any thread.
bool PostMessage(const HWND &Wnd, quint32 Msg, quintptr WParam = 0, qintptr LParam = 0);
/// True while the window of Wnd exists. Any thread (the answer may be stale by the time it is read).
bool IsWindow(const HWND &Wnd);
