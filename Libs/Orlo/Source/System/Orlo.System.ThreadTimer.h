// A timer whose ticks arrive on the thread that created it, through that thread's event loop.
#pragma once

#include "Orlo.System.ThreadAllocHWND.h"

#include <QObject>

#include <memory>

/// A timer over a hidden window (`THiddenWindow`) of the thread that creates it, so that any thread with an
/// event loop can have timer events. A new timer is disabled with `Interval` 1000 ms; it ticks while `Enabled`
/// is true and `Interval` is not 0, and each tick calls `Timer`, which fires `OnTimer` with the timer as
/// sender. Ticks are not queued up while the thread is busy. Create, use and destroy it on one thread.
class TThreadTimer : public QObject {
  Q_OBJECT
public:
  TThreadTimer();
  /// Stops the timer and destroys its window.
  ~TThreadTimer() override;
  TThreadTimer(const TThreadTimer &) = delete;
  TThreadTimer &operator=(const TThreadTimer &) = delete;

  /// The event fired on every tick; may be unassigned (the timer then runs and does nothing). An exception
  /// it raises goes to `HandleApplicationException` and the timer keeps ticking.
  const TNotifyEvent &OnTimer() const { return FOnTimer; }
  /// Stores the event and re-arms the timer (even when the event is the same). Throws `EOutOfResources`
  /// ("Not enough timers available") when the timer is enabled and cannot be armed.
  void SetOnTimer(const TNotifyEvent &Value);

  /// Milliseconds between ticks; 0 stops the timer while keeping `Enabled`.
  quint32 Interval() const { return FInterval; }
  /// Changes the interval and re-arms the timer when Value differs; the next tick comes Value ms from now.
  /// Throws `EOutOfResources` ("Not enough timers available") when the timer is enabled and cannot be armed:
  /// the calling thread is not the timer's thread or has no event dispatcher.
  void SetInterval(quint32 Value);

  /// True while the timer is switched on.
  bool Enabled() const { return FEnabled; }
  /// Switches the timer on or off when Value differs. Throws `EOutOfResources` ("Not enough timers
  /// available") as `SetInterval` does; the timer then stays enabled but does not tick.
  void SetEnabled(bool Value);

protected:
  /// Called on every tick; fires `OnTimer`. Descendants may override it.
  virtual void Timer();

private:
  void UpdateTimer();
  void WndProc(TMessage &Message);

  quint32 FInterval = 1000;
  std::unique_ptr<THiddenWindow> FWindowHandle;
  TNotifyEvent FOnTimer;
  bool FEnabled = false;
};
