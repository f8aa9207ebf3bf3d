#include "Orlo.System.Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

namespace {

bool IsUserInput(QEvent::Type Type) {
  switch (Type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::NonClientAreaMouseButtonRelease:
  case QEvent::NonClientAreaMouseButtonDblClick:
  case QEvent::NonClientAreaMouseMove:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::Wheel:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TouchCancel:
  case QEvent::TabletPress:
  case QEvent::TabletMove:
  case QEvent::TabletRelease:
  case QEvent::Gesture:
  case QEvent::NativeGesture:
  case QEvent::ContextMenu:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::DragLeave:
  case QEvent::Drop:
  case QEvent::InputMethod:
    return true;
  default:
    return false;
  }
}

bool IsSelfOrDescendant(const QObject *Obj, const QObject *Ancestor) {
  for (; Obj; Obj = Obj->parent())
    if (Obj == Ancestor)
      return true;
  return false;
}

// Installed on the application object, so it sees every event delivered to an object of the main thread.
class TInputFilter final : public QObject {
public:
  explicit TInputFilter(const QObject *Wnd) : FWnd(Wnd) {}

protected:
  bool eventFilter(QObject *Receiver, QEvent *Event) override {
    // Input arrives first at a window-system window, which is not an object child of the widget it shows and
    // hands the event on to the widget under the mouse or in focus; the filter judges it there.
    if (Receiver->isWindowType())
      return false;
    return IsUserInput(Event->type()) && !IsSelfOrDescendant(Receiver, FWnd);
  }

private:
  const QObject *FWnd;
};

} // namespace

void ProcessWindowMessages(QObject *Wnd) {
  QCoreApplication *App = QCoreApplication::instance();
  if (!App)
    return;
  if (!Wnd || QThread::currentThread() != App->thread()) {
    QCoreApplication::processEvents();
    return;
  }
  TInputFilter Filter(Wnd);
  App->installEventFilter(&Filter);
  QCoreApplication::processEvents();
  App->removeEventFilter(&Filter);
}
