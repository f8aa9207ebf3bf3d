/*
 * Checks the order in which before-hooks, the widget and after-hooks see an event, and what a
 * dispatch does when a hook adds or removes hooks, sends another event, throws or destroys the
 * widget. The tests register hooks taken from a THooks object, send a probe event and compare the
 * log, which hooks and widget share, with the expected order. What a hook does is looked up by its
 * name at each call, so a test can change it between two dispatches without registering the hook
 * again.
 */
#include "Orlo.WndProcHook.h"

#include "Platform.SysUtils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {
// Lies in the range Qt leaves to applications, so the ordinary events a widget receives never add
// to the log.
const QEvent::Type Probe = QEvent::Type(QEvent::User + 17);

/// A widget that logs the probe events it handles itself.
class TLoggingWidget : public QWidget {
public:
  explicit TLoggingWidget(QStringList &Log) : FLog(Log) {}

protected:
  bool event(QEvent *Event) override {
    if (Event->type() == Probe)
      FLog << QStringLiteral("widget");
    return QWidget::event(Event);
  }

private:
  QStringList &FLog;
};

/// Named hooks whose behaviour a test sets: log the name, then run an action, then maybe handle the event.
class THooks : public QObject {
public:
  explicit THooks(QStringList &Log) : FLog(Log) {}
  void A(QEvent *E, bool &Handled) { Run(QStringLiteral("A"), E, Handled); }
  void B(QEvent *E, bool &Handled) { Run(QStringLiteral("B"), E, Handled); }
  void C(QEvent *E, bool &Handled) { Run(QStringLiteral("C"), E, Handled); }
  void D(QEvent *E, bool &Handled) { Run(QStringLiteral("D"), E, Handled); }

  QHash<QString, std::function<void()>> Actions;
  QSet<QString> Handles;

private:
  void Run(const QString &Name, QEvent *E, bool &Handled) {
    if (E->type() != Probe)
      return;
    FLog << Name;
    // The action is a copy, so it stays callable even if the entry in Actions changes while it
    // runs. A name without an entry gives an empty function, which is skipped.
    if (const auto Action = Actions.value(Name))
      Action();
    // Written after the action, even one that destroyed the widget, so the caller's flag has to
    // outlive the widget.
    Handled = Handles.contains(Name);
  }
  QStringList &FLog;
};

// sendEvent returns only after the event is delivered, so the log is complete here. Clearing it
// first limits the result to this one event.
QStringList Dispatch(QWidget *Widget, QStringList &Log) {
  Log.clear();
  QEvent Event(Probe);
  QCoreApplication::sendEvent(Widget, &Event);
  return Log;
}

class WndProcHookTest : public ::testing::Test {
protected:
  void TearDown() override {
    // The pointer is null if the test has already destroyed the widget, and deleting null does
    // nothing.
    delete Widget.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Declared first because Hooks and the widget keep references to it.
  QStringList Log;
  THooks Hooks{Log};
  QPointer<TLoggingWidget> Widget = new TLoggingWidget(Log);
  TControlHook A{&Hooks, &THooks::A}, B{&Hooks, &THooks::B}, C{&Hooks, &THooks::C}, D{&Hooks, &THooks::D};
};
} // namespace

TEST_F(WndProcHookTest, BeforeHooksThenTheWidgetThenAfterHooks) {
  // C is registered first and still runs last: its chain decides, not the order of registration.
  ASSERT_TRUE(RegisterControlHook(Widget, C, hoAfterMsg));
  ASSERT_TRUE(RegisterControlHook(Widget, A, hoBeforeMsg));
  ASSERT_TRUE(RegisterControlHook(Widget, B, hoBeforeMsg));
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"A", "B", "widget", "C"}));

  Hooks.Handles = {QStringLiteral("A")};
  // A handles the event, so B, the widget and the after-hook C are all left out.
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"A"}));
  Hooks.Handles = {QStringLiteral("B")};
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"A", "B"}));
}

TEST_F(WndProcHookTest, HooksAddedOrRemovedDuringADispatch) {
  RegisterControlHook(Widget, A, hoBeforeMsg);
  RegisterControlHook(Widget, B, hoBeforeMsg);
  // A removes itself and adds D to the end of the before-chain and C to the after-chain: B, D and C still run.
  Hooks.Actions.insert(QStringLiteral("A"), [this] {
    UnregisterControlHook(Widget, A, hoBeforeMsg);
    RegisterControlHook(Widget, D, hoBeforeMsg);
    RegisterControlHook(Widget, C, hoAfterMsg);
  });
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"A", "B", "D", "widget", "C"}));
  Hooks.Actions.clear();
  // A second dispatch shows that the changes last: A stays away, D and C stay registered.
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"B", "D", "widget", "C"}));

  // B removes the hook that would run next (D): it is skipped, not run from freed memory.
  Hooks.Actions.insert(QStringLiteral("B"), [this] { UnregisterControlHook(Widget, D, hoBeforeMsg); });
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"B", "widget", "C"}));
}

TEST_F(WndProcHookTest, ANestedDispatchKeepsItsOwnPlace) {
  RegisterControlHook(Widget, A, hoBeforeMsg);
  RegisterControlHook(Widget, B, hoBeforeMsg);
  bool Nested = false;
  Hooks.Actions.insert(QStringLiteral("A"), [&] {
    // Stops the inner run of A from sending yet another event.
    if (Nested)
      return;
    Nested = true;
    QEvent Inner(Probe);
    QCoreApplication::sendEvent(Widget, &Inner);
  });
  // The outer A logs first, then the inner event runs A, B and the widget to the end, and only
  // then does the outer one go on with B and the widget.
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"A", "A", "B", "widget", "B", "widget"}));
}

TEST_F(WndProcHookTest, DestroyingTheWidgetInAHookEndsTheDispatch) {
  RegisterControlHook(Widget, A, hoBeforeMsg);
  RegisterControlHook(Widget, B, hoBeforeMsg);
  RegisterControlHook(Widget, C, hoAfterMsg);
  THookInfos *Infos = WndProcHook().Find(Widget);
  ASSERT_NE(Infos, nullptr);
  QPointer<THookInfos> Record(Infos);
  Hooks.Actions.insert(QStringLiteral("A"), [this] { delete Widget.data(); });
  // Neither B, the widget nor the after-hook C may run once A has destroyed the widget.
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"A"}));
  EXPECT_TRUE(Widget.isNull());
  // The record outlives the event and goes with the deferred deletes.
  ASSERT_FALSE(Record.isNull());
  EXPECT_TRUE(Record->Destroyed());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Record.isNull());

  // The same from the after-chain, once the widget has handled the event.
  QStringList Log2;
  auto *Other = new TLoggingWidget(Log2);
  THooks Hooks2(Log2);
  Hooks2.Actions.insert(QStringLiteral("C"), [Other] { delete Other; });
  RegisterControlHook(Other, TControlHook(&Hooks2, &THooks::C), hoAfterMsg);
  // D stands behind C in the after-chain only to show that it no longer runs.
  RegisterControlHook(Other, TControlHook(&Hooks2, &THooks::D), hoAfterMsg);
  EXPECT_EQ(Dispatch(Other, Log2), QStringList({"widget", "C"}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WndProcHookTest, TheFilterGoesWithTheLastHook) {
  EXPECT_FALSE(RegisterControlHook(nullptr, A, hoBeforeMsg));
  EXPECT_FALSE(RegisterControlHook(Widget, TControlHook(), hoBeforeMsg));
  EXPECT_FALSE(UnregisterControlHook(Widget, A, hoBeforeMsg));
  RegisterControlHook(Widget, A, hoBeforeMsg);
  RegisterControlHook(Widget, C, hoAfterMsg);
  THookInfos *Infos = WndProcHook().Find(Widget);
  ASSERT_NE(Infos, nullptr);
  // B is not registered, yet the call returns true, while the similar call before the first
  // registration returned false.
  EXPECT_TRUE(UnregisterControlHook(Widget, B, hoBeforeMsg));
  UnregisterControlHook(Widget, A, hoBeforeMsg);
  EXPECT_TRUE(Infos->Hooked());
  UnregisterControlHook(Widget, C, hoAfterMsg);
  EXPECT_FALSE(Infos->Hooked());
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"widget"}));
  RegisterControlHook(Widget, B, hoBeforeMsg);
  // Reads the same record as before: it stays in place without hooks and is used again by the next
  // registration.
  EXPECT_TRUE(Infos->Hooked());
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"B", "widget"}));
}

TEST_F(WndProcHookTest, AnErrorInAHookLeavesTheRecordConsistent) {
  RegisterControlHook(Widget, A, hoBeforeMsg);
  RegisterControlHook(Widget, B, hoBeforeMsg);
  Hooks.Actions.insert(QStringLiteral("A"), [] { throw Exception(QStringLiteral("hook failed")); });
  THookInfos *Infos = WndProcHook().Find(Widget);
  QEvent Event(Probe);
  // Calls the filter directly, because Qt does not support exceptions that pass through its event
  // delivery.
  EXPECT_THROW(Infos->eventFilter(Widget, &Event), Exception);
  Hooks.Actions.clear();
  EXPECT_EQ(Dispatch(Widget, Log), QStringList({"A", "B", "widget"}));
}
