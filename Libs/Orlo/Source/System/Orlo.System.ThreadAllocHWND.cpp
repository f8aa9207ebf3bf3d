/*
 * Gives a thread a message target without a visible window, built on a QObject. Posted messages
 * travel as custom Qt events and timer ticks as Qt timer events; both become a TMessage and meet
 * in Dispatch, which calls the window's method. Handles share a record with the window, so a
 * handle can outlive it, and posting then returns false. Other threads may post, whereas timers
 * must be set on the window's own thread.
 */
#include "Orlo.System.ThreadAllocHWND.h"

#include "Orlo.System.AppException.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QThread>
#include <QTimerEvent>

#include <limits>
#include <mutex>

// Posters read `Window` under `Lock`, and the window clears it under the same lock before QObject's destructor
// removes the events still queued for it, so a post either lands before that removal or sees no window.
struct HWND::TRecord {
  std::mutex Lock;
  THiddenWindow *Window = nullptr;
};

// Two maps kept as inverses of each other, so that a timer is found by the caller's id when it is
// killed and by Qt's id when it fires.
struct THiddenWindow::TTimers {
  QHash<quintptr, int> QtIdByEvent;
  QHash<int, quintptr> EventByQtId;
};

namespace {

QEvent::Type WindowMessageEventType() {
  // Registered once per process, so that posting and receiving compare the same number.
  static const QEvent::Type Type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return Type;
}

class TWindowMessageEvent final : public QEvent {
public:
  TWindowMessageEvent(quint32 Msg, quintptr WParam, qintptr LParam)
      : QEvent(WindowMessageEventType()), FMsg(Msg), FWParam(WParam), FLParam(LParam) {}

  quint32 FMsg;
  quintptr FWParam;
  qintptr FLParam;
};

} // namespace

THiddenWindow::THiddenWindow(const TWndMethod &Method)
    : FMethod(Method), FHandle(std::make_shared<HWND::TRecord>()), FTimers(std::make_unique<TTimers>()) {
  FHandle.FRecord->Window = this;
}

THiddenWindow::~THiddenWindow() {
  std::lock_guard Guard(FHandle.FRecord->Lock);
  FHandle.FRecord->Window = nullptr;
}

bool THiddenWindow::SetTimer(quintptr IDEvent, quint32 Elapse) {
  if (Elapse == 0 || Elapse > quint32(std::numeric_limits<int>::max()))
    return false;
  if (QThread::currentThread() != thread() || !QAbstractEventDispatcher::instance(thread()))
    return false;
  // Setting an id again replaces its timer. The refusals above come first and so leave a running
  // timer alone.
  KillTimer(IDEvent);
  const int QtId = startTimer(int(Elapse), Qt::PreciseTimer);
  if (QtId == 0)
    return false;
  FTimers->QtIdByEvent.insert(IDEvent, QtId);
  FTimers->EventByQtId.insert(QtId, IDEvent);
  return true;
}

bool THiddenWindow::KillTimer(quintptr IDEvent) {
  const auto Found = FTimers->QtIdByEvent.constFind(IDEvent);
  if (Found == FTimers->QtIdByEvent.cend())
    return false;
  // Copied out before the erase, which invalidates Found.
  const int QtId = *Found;
  FTimers->QtIdByEvent.erase(Found);
  FTimers->EventByQtId.remove(QtId);
  killTimer(QtId);
  return true;
}

bool THiddenWindow::event(QEvent *Event) {
  if (Event->type() != WindowMessageEventType())
    return QObject::event(Event);
  const auto *Posted = static_cast<TWindowMessageEvent *>(Event);
  TMessage Message;
  Message.Msg = Posted->FMsg;
  Message.WParam = Posted->FWParam;
  Message.LParam = Posted->FLParam;
  Dispatch(Message);
  return true;
}

void THiddenWindow::timerEvent(QTimerEvent *Event) {
  // The timer keeps repeating until it is killed; a tick whose id is no longer mapped is ignored.
  const auto Found = FTimers->EventByQtId.constFind(Event->timerId());
  if (Found == FTimers->EventByQtId.cend())
    return;
  TMessage Message;
  Message.Msg = WM_TIMER;
  Message.WParam = *Found;
  Dispatch(Message);
}

void THiddenWindow::Dispatch(TMessage &Message) {
  // An exception must not unwind into Qt's event delivery; it is reported like any unhandled error.
  try {
    FMethod(Message);
  } catch (...) {
    HandleApplicationException();
  }
}

std::unique_ptr<THiddenWindow> ThreadAllocateHWnd(const TWndMethod &Method) {
  return std::make_unique<THiddenWindow>(Method);
}

void ThreadDeallocateHWnd(std::unique_ptr<THiddenWindow> &Wnd) { Wnd.reset(); }

bool PostMessage(const HWND &Wnd, quint32 Msg, quintptr WParam, qintptr LParam) {
  if (!Wnd.FRecord)
    return false;
  std::lock_guard Guard(Wnd.FRecord->Lock);
  if (!Wnd.FRecord->Window)
    return false;
  // postEvent takes ownership of the event, so it must be on the heap and is not deleted here.
  QCoreApplication::postEvent(Wnd.FRecord->Window, new TWindowMessageEvent(Msg, WParam, LParam));
  return true;
}

// The answer can be outdated as soon as the lock is released, so PostMessage makes its own test
// under the lock.
bool IsWindow(const HWND &Wnd) {
  if (!Wnd.FRecord)
    return false;
  std::lock_guard Guard(Wnd.FRecord->Lock);
  return Wnd.FRecord->Window != nullptr;
}
