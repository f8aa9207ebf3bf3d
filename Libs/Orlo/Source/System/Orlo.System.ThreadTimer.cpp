/*
 * Turns the ticks of a hidden window into calls of `Timer`. The setters store their value and pass
 * through `UpdateTimer`, which alone arms the window's single timer; its messages come back
 * through `WndProc`.
 */
#include "Orlo.System.ThreadTimer.h"

#include "Orlo.System.AppException.h"
#include "Platform.SysUtils.h"

namespace {
constexpr quintptr TimerID = 1;
}

TThreadTimer::TThreadTimer() : FWindowHandle(ThreadAllocateHWnd(TWndMethod(this, &TThreadTimer::WndProc))) {}

TThreadTimer::~TThreadTimer() {
  FEnabled = false;
  FWindowHandle->KillTimer(TimerID);
  ThreadDeallocateHWnd(FWindowHandle);
}

void TThreadTimer::SetOnTimer(const TNotifyEvent &Value) {
  FOnTimer = Value;
  UpdateTimer();
}

void TThreadTimer::SetInterval(quint32 Value) {
  if (Value == FInterval)
    return;
  FInterval = Value;
  UpdateTimer();
}

void TThreadTimer::SetEnabled(bool Value) {
  if (Value == FEnabled)
    return;
  FEnabled = Value;
  UpdateTimer();
}

void TThreadTimer::Timer() { FOnTimer(this); }

void TThreadTimer::UpdateTimer() {
  // Stopping first covers every case: a zero interval or a disabled timer simply stays stopped,
  // otherwise a full new interval begins.
  FWindowHandle->KillTimer(TimerID);
  if (FInterval == 0 || !FEnabled)
    return;
  if (!FWindowHandle->SetTimer(TimerID, FInterval))
    throw EOutOfResources(QStringLiteral("Not enough timers available"));
}

void TThreadTimer::WndProc(TMessage &Message) {
  if (Message.Msg != WM_TIMER)
    return;
  try {
    Timer();
  } catch (...) {
    HandleApplicationException();
  }
}
