#include "Orlo.System.Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// An object that records the types of the events delivered to it.
class TEventRecorder : public QObject {
public:
  explicit TEventRecorder(QObject *Parent = nullptr) : QObject(Parent) {}

  std::vector<QEvent::Type> Received;

protected:
  bool event(QEvent *Event) override {
    if (Event->type() != QEvent::ChildAdded && Event->type() != QEvent::ChildRemoved)
      Received.push_back(Event->type());
    return true;
  }
};

const QEvent::Type InputTypes[] = {QEvent::KeyPress,  QEvent::KeyRelease,  QEvent::MouseButtonPress,
                                   QEvent::MouseMove, QEvent::Wheel,       QEvent::TouchBegin,
                                   QEvent::Shortcut,  QEvent::ContextMenu, QEvent::Drop};

QEvent::Type OtherEventType() {
  static const QEvent::Type Type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return Type;
}

// Input events are synthetic here (a plain QEvent of an input type): the filter looks at the type and the
// receiver only, and this test program uses QtCore alone.
void PostInputAndOtherEvents(QObject *Receiver) {
  for (const QEvent::Type Type : InputTypes)
    QCoreApplication::postEvent(Receiver, new QEvent(Type));
  QCoreApplication::postEvent(Receiver, new QEvent(OtherEventType()));
}

std::vector<QEvent::Type> AllTypes() {
  std::vector<QEvent::Type> Types(std::begin(InputTypes), std::end(InputTypes));
  Types.push_back(OtherEventType());
  return Types;
}

// Stands for a window-system window: like the window of a widget, it is no object child of the widget it shows,
// receives the input first and hands it on to that widget.
class TFakeSystemWindow : public QObject {
public:
  explicit TFakeSystemWindow(QObject *Widget) : FWidget(Widget) { d_ptr->isWindow = true; }

protected:
  bool event(QEvent *Event) override {
    if (Event->type() == QEvent::ChildAdded || Event->type() == QEvent::ChildRemoved)
      return QObject::event(Event);
    QEvent Forwarded(Event->type());
    QCoreApplication::sendEvent(FWidget, &Forwarded);
    return true;
  }

private:
  QObject *FWidget;
};

} // namespace

TEST(ProcessWindowMessages, InputThroughSystemWindowsReachesOnlyTheWindowsWidgets) {
  TEventRecorder Window;
  TEventRecorder StopButton(&Window);
  TEventRecorder Other;
  TEventRecorder OtherButton(&Other);
  TFakeSystemWindow WindowOfStop(&StopButton);
  TFakeSystemWindow WindowOfOther(&OtherButton);
  ASSERT_TRUE(WindowOfStop.isWindowType());
  PostInputAndOtherEvents(&WindowOfStop);
  PostInputAndOtherEvents(&WindowOfOther);

  ProcessWindowMessages(&Window);

  EXPECT_EQ(StopButton.Received, AllTypes());
  EXPECT_EQ(OtherButton.Received, std::vector<QEvent::Type>{OtherEventType()});
}

TEST(ProcessWindowMessages, LetsInputReachOnlyTheWindowAndItsDescendants) {
  TEventRecorder Window;
  TEventRecorder Child(&Window);
  TEventRecorder GrandChild(&Child);
  TEventRecorder Other;
  TEventRecorder OtherChild(&Other);
  for (QObject *Receiver :
       {static_cast<QObject *>(&Window), static_cast<QObject *>(&Child), static_cast<QObject *>(&GrandChild),
        static_cast<QObject *>(&Other), static_cast<QObject *>(&OtherChild)})
    PostInputAndOtherEvents(Receiver);

  ProcessWindowMessages(&Window);

  EXPECT_EQ(Window.Received, AllTypes());
  EXPECT_EQ(Child.Received, AllTypes());
  EXPECT_EQ(GrandChild.Received, AllTypes());
  const std::vector<QEvent::Type> OnlyOther{OtherEventType()};
  EXPECT_EQ(Other.Received, OnlyOther);
  EXPECT_EQ(OtherChild.Received, OnlyOther);

  // The filter is gone afterwards.
  Other.Received.clear();
  PostInputAndOtherEvents(&Other);
  QCoreApplication::processEvents();
  EXPECT_EQ(Other.Received, AllTypes());
}

TEST(ProcessWindowMessages, WithoutAWindowEveryEventPasses) {
  TEventRecorder Other;
  PostInputAndOtherEvents(&Other);
  ProcessWindowMessages(nullptr);
  EXPECT_EQ(Other.Received, AllTypes());
}

TEST(ProcessWindowMessages, PendingQuitEndsTheApplicationLoopAndTheRestIsStillHandled) {
  TEventRecorder Window;
  bool Pumped = false;
  QTimer::singleShot(0, [&] {
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    QCoreApplication::postEvent(&Window, new QEvent(QEvent::KeyPress));
    ProcessWindowMessages(&Window);
    Pumped = true;
  });
  // Only a failing test gets here: without the quit the loop would never end.
  QTimer Guard;
  Guard.setSingleShot(true);
  QObject::connect(&Guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  Guard.start(20000);

  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(Pumped);
  EXPECT_EQ(Window.Received, std::vector<QEvent::Type>{QEvent::KeyPress});
}
