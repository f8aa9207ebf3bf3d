#include "Orlo.UI.FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// Watches the application's paint events until one reaches a widget of the window: the paint itself and the
// flush to the screen finish within that event's handling, so a call posted from there runs after both.
class TFirstPaintWatch : public QObject {
public:
  TFirstPaintWatch(QWidget *Window, std::function<void()> Call, int FallbackMs, bool Urgent)
      : QObject(Window), FWindow(Window), FCall(std::move(Call)), FUrgent(Urgent) {
    QCoreApplication::instance()->installEventFilter(this);
    FFallback.setSingleShot(true);
    connect(&FFallback, &QTimer::timeout, this, &TFirstPaintWatch::Fire);
    FFallback.start(FallbackMs);
  }
  ~TFirstPaintWatch() override {
    if (QCoreApplication *Application = QCoreApplication::instance())
      Application->removeEventFilter(this);
  }
  TFirstPaintWatch(const TFirstPaintWatch &) = delete;
  TFirstPaintWatch &operator=(const TFirstPaintWatch &) = delete;

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (Event->type() == QEvent::Paint && !FPainted && Watched->isWidgetType() &&
        static_cast<QWidget *>(Watched)->window() == FWindow) {
      FPainted = true;
      FFallback.stop();
      QCoreApplication::postEvent(this, new QEvent(FireEvent()), FUrgent ? Qt::HighEventPriority : Qt::NormalEventPriority);
    }
    return false;
  }

  bool event(QEvent *Event) override {
    if (Event->type() != FireEvent())
      return QObject::event(Event);
    Fire();
    return true;
  }

private:
  static QEvent::Type FireEvent() {
    static const auto Type = QEvent::Type(QEvent::registerEventType());
    return Type;
  }

  void Fire() {
    if (FFired)
      return;
    FFired = true;
    QCoreApplication::instance()->removeEventFilter(this);
    const std::function<void()> Call = std::move(FCall);
    deleteLater();
    if (Call)
      Call();
  }

  QPointer<QWidget> FWindow;
  std::function<void()> FCall;
  QTimer FFallback;
  bool FPainted = false;
  bool FFired = false;
  bool FUrgent = false;
};

} // namespace

void CallAfterFirstPaint(QWidget *Window, std::function<void()> Call, int FallbackMs, bool Urgent) {
  if (!Window || !Call)
    return;
  new TFirstPaintWatch(Window, std::move(Call), FallbackMs, Urgent);
}
