/*
 * Checks how an action binding engine connects one event of a source object to several named
 * methods of target objects. Add looks up event and method by name, compares their signatures and
 * puts its own handler into the event; firing the event then runs the targets in turn, and Remove
 * or the death of an object undoes the connection. The tests fire events on a TControl and read
 * the order and arguments of the calls from the list that the THandler targets share.
 * SourceInfoCount and IsAssigned show whether the engine's bookkeeping and the event itself are
 * left clean.
 */
#include "Orlo.Binding.Action.h"

#include "BindingTestClasses.h"
#include "BindingTestSupport.h"

#include "Orlo.Binding.ActionHandlers.h"
#include "Orlo.Binding.Exceptions.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BindingTest;

namespace {

class ActionBindingTest : public ::testing::Test {
protected:
  // The engine knows only the event kinds registered with it. Member initialisers run before this
  // body, so Engine already exists here.
  ActionBindingTest() { RegisterActionHandlers(*Engine); }

  QStringList Calls;
  // Held by pointer so that a test can destroy the engine early. Otherwise it outlives the
  // controls and handlers, which are locals of the test body.
  std::unique_ptr<TActionBinding> Engine = std::make_unique<TActionBinding>();
};

} // namespace

TEST_F(ActionBindingTest, TargetsRunInBindingOrder) {
  TControl Button;
  THandler A(QStringLiteral("A"), &Calls);
  THandler B(QStringLiteral("B"), &Calls);
  // B is bound before A although it is constructed after it, so the expected order can come only
  // from the calls to Add.
  Engine->Add(&Button, QStringLiteral("OnClick"), &B, QStringLiteral("clicked"));
  Engine->Add(&Button, QStringLiteral("onclick"), &A, QStringLiteral("Clicked"));
  Button.Click();
  EXPECT_EQ(Calls, QStringList({QStringLiteral("B:Clicked"), QStringLiteral("A:Clicked")}));
  // "OnClick" and "onclick" name the same event and share one source entry; a case-sensitive key
  // would give 2 here.
  EXPECT_EQ(Engine->SourceInfoCount(), 1);
}

TEST_F(ActionBindingTest, ACloseQueryRefusedByOneTargetStaysRefusedUnlessALaterOneAllows) {
  struct Case {
    const char *Name;
    QString First;
    QString Second;
    bool CanClose;
    QStringList Calls;
  };
  // The answer travels by reference from one target to the next. In the first row CloseQuery
  // starts with true, A sets false, B finds false and leaves it, so false is returned. In the
  // second row B overwrites the refusal with true.
  const Case Cases[] = {
      {"RefusedThenLeft",
       QStringLiteral("Refuse"),
       QStringLiteral("Leave"),
       false,
       {QStringLiteral("A:Refuse"), QStringLiteral("B:Leave:False")}},
      {"RefusedThenAllowed",
       QStringLiteral("Refuse"),
       QStringLiteral("Allow"),
       true,
       {QStringLiteral("A:Refuse"), QStringLiteral("B:Allow")}},
      {"LeftThenLeft",
       QStringLiteral("Leave"),
       QStringLiteral("Leave"),
       true,
       {QStringLiteral("A:Leave:True"), QStringLiteral("B:Leave:True")}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The engine and the list serve all rows, so the calls of the row before must be dropped. Its
    // form and handlers have gone out of scope and taken their bindings with them.
    Calls.clear();
    TControl Form;
    THandler A(QStringLiteral("A"), &Calls);
    THandler B(QStringLiteral("B"), &Calls);
    Engine->Add(&Form, QStringLiteral("OnCloseQuery"), &A, C.First);
    Engine->Add(&Form, QStringLiteral("OnCloseQuery"), &B, C.Second);
    EXPECT_EQ(Form.CloseQuery(), C.CanClose);
    EXPECT_EQ(Calls, C.Calls);
  }
}

TEST_F(ActionBindingTest, OtherKindsPassTheirArguments) {
  TControl Form;
  THandler A(QStringLiteral("A"), &Calls);
  Engine->Add(&Form, QStringLiteral("OnClose"), &A, QStringLiteral("Closing"));
  TCloseAction Action = caHide;
  // Fires the event by calling the handler read from the property. Action goes in as caHide and
  // must come back changed, which proves that the reference reaches the target's method.
  Form.OnClose()(&Form, Action);
  EXPECT_EQ(Action, caFree);

  QObject Original;
  Original.setObjectName(QStringLiteral("original"));
  QObject Copy;
  Copy.setObjectName(QStringLiteral("copy"));
  Engine->Add(&Form, QStringLiteral("OnApply"), &A, QStringLiteral("Apply"));
  Form.OnApply()(&Form, &Original, &Copy);
  // Only the last entry is compared, because the list still holds "A:Closing" from the first half.
  EXPECT_EQ(Calls.last(), QStringLiteral("A:Apply:original>copy"));
}

TEST_F(ActionBindingTest, TheDestroyEventCannotBeBoundInAnyLetterCase) {
  TControl Form;
  THandler A(QStringLiteral("A"), &Calls);
  for (const QString &Name : {QStringLiteral("OnDestroy"), QStringLiteral("ondestroy"), QStringLiteral("ONDESTROY")}) {
    SCOPED_TRACE(qPrintable(Name));
    // The message keeps one spelling of the event name whichever spelling was asked for.
    EXPECT_EQ(RaisedMessage([&] { Engine->Add(&Form, Name, &A, QStringLiteral("Clicked")); }),
              QStringLiteral("OnDestroy cannot be bound"));
  }
  EXPECT_FALSE(Form.OnDestroy().IsAssigned());
}

TEST_F(ActionBindingTest, SignaturesMustMatchIncludingHowParametersArePassed) {
  TControl Form;
  THandler A(QStringLiteral("A"), &Calls);
  struct Case {
    const char *Name;
    QString Event;
    QString Method;
    QString Expected;
  };
  // Both ways to fail a lookup and the different mismatches have their own message. "Refuse"
  // against OnClose has the right number of parameters, both passed by reference, and fails on
  // bool against TCloseAction alone.
  const Case Cases[] = {
      {"ByValueAgainstByReference", QStringLiteral("OnCloseQuery"), QStringLiteral("ByValue"),
       QStringLiteral("Type of parameters do not match for ByValue and TCloseQueryEvent")},
      {"DifferentType", QStringLiteral("OnClick"), QStringLiteral("WrongType"),
       QStringLiteral("Type of parameters do not match for WrongType and TNotifyEvent")},
      {"Function", QStringLiteral("OnClick"), QStringLiteral("Function"),
       QStringLiteral("Method types do not match for Function and TNotifyEvent")},
      {"ParameterCount", QStringLiteral("OnClick"), QStringLiteral("TooMany"),
       QStringLiteral("Number of parameters do not match for TooMany and TNotifyEvent")},
      {"WrongEnumeration", QStringLiteral("OnClose"), QStringLiteral("Refuse"),
       QStringLiteral("Type of parameters do not match for Refuse and TCloseEvent")},
      {"MissingMethod", QStringLiteral("OnClick"), QStringLiteral("Nope"),
       QStringLiteral("Method Nope not found in THandler")},
      {"NotPublished", QStringLiteral("OnClick"), QStringLiteral("NotPublished"),
       QStringLiteral("Method NotPublished not found in THandler")},
      {"MissingEvent", QStringLiteral("OnNope"), QStringLiteral("Clicked"),
       QStringLiteral("Method not found TControl.OnNope")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Catches EBindingException alone; an exception of an unrelated type would escape and fail the
    // test, so the class is checked along with the text.
    EXPECT_EQ(RaisedMessage<EBindingException>([&] { Engine->Add(&Form, C.Event, &A, C.Method); }), C.Expected);
  }
  // Here the method fits the event, but no handler is registered for this kind of event. Only the
  // start of the message is compared, which leaves the spelling of the template arguments open.
  EXPECT_TRUE(RaisedMessage<EBindingException>([&] {
                Engine->Add(&Form, QStringLiteral("OnNumber"), &A, QStringLiteral("Number"));
              }).startsWith(QStringLiteral("Event handler not found for TMethod<")));
  // The refused calls all used the same form, so a source entry or a hook left behind by one of
  // them would show up here.
  EXPECT_EQ(Engine->SourceInfoCount(), 0);
  EXPECT_FALSE(Form.OnClick().IsAssigned());
  EXPECT_FALSE(Form.OnCloseQuery().IsAssigned());
}

TEST_F(ActionBindingTest, AFailedAddLeavesNoSourceInfoAndTheEventUnchanged) {
  TControl Button;
  THandler Foreign(QStringLiteral("F"), &Calls);
  THandler A(QStringLiteral("A"), &Calls);
  // A handler assigned by other code, not by the engine. The engine must refuse the event rather
  // than replace it, since the event can hold just one handler.
  const TNotifyEvent ForeignHandler(&Foreign, &THandler::Clicked2);
  Button.SetOnClick(ForeignHandler);
  EXPECT_EQ(RaisedMessage<EBindingException>(
                [&] { Engine->Add(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("Clicked")); }),
            QStringLiteral("Source event handler already assigned"));
  EXPECT_EQ(Engine->SourceInfoCount(), 0);
  EXPECT_EQ(Button.OnClick(), ForeignHandler);

  // Once the event is free, the very same Add succeeds: the earlier failure left nothing that
  // blocks it.
  Button.SetOnClick(TNotifyEvent());
  Engine->Add(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("Clicked"));
  // Kept to show that the refused duplicate below, which differs only in letter case, neither
  // replaces nor clears the engine's handler.
  const TNotifyEvent Hooked = Button.OnClick();
  EXPECT_EQ(RaisedMessage([&] { Engine->Add(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("CLICKED")); }),
            QStringLiteral("Action binding already exists"));
  EXPECT_EQ(Button.OnClick(), Hooked);
  Button.Click();
  // One click gives one call, so the duplicate was not added beside the first binding.
  EXPECT_EQ(Calls, QStringList({QStringLiteral("A:Clicked")}));
}

TEST_F(ActionBindingTest, ATargetRemovingItselfDoesNotStopTheNext) {
  TControl Button;
  THandler A(QStringLiteral("A"), &Calls);
  THandler B(QStringLiteral("B"), &Calls);
  THandler C(QStringLiteral("C"), &Calls);
  Engine->Add(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("Clicked"));
  Engine->Add(&Button, QStringLiteral("OnClick"), &B, QStringLiteral("Clicked"));
  Engine->Add(&Button, QStringLiteral("OnClick"), &C, QStringLiteral("Clicked"));
  // Both callbacks change the list of targets while the engine is going through it: A removes the
  // entry being run, and B removes one whose turn is still to come.
  A.OnCall = [&](QObject *) { Engine->Remove(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("Clicked")); };
  B.OnCall = [&](QObject *) { Engine->Remove(&Button, QStringLiteral("OnClick"), &C, QStringLiteral("Clicked")); };
  Button.Click();
  // B is not skipped when A's entry disappears, and C, removed before its turn, is not called any
  // more.
  EXPECT_EQ(Calls, QStringList({QStringLiteral("A:Clicked"), QStringLiteral("B:Clicked")}));
  Calls.clear();
  Button.Click();
  // B's callback runs again and asks to remove C, which is already gone. That request must pass
  // without an exception for the click to finish.
  EXPECT_EQ(Calls, QStringList({QStringLiteral("B:Clicked")}));
}

TEST_F(ActionBindingTest, RemovingTheLastTargetUnassignsTheEvent) {
  TControl Button;
  THandler A(QStringLiteral("A"), &Calls);
  THandler B(QStringLiteral("B"), &Calls);
  Engine->Add(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("Clicked"));
  Engine->Add(&Button, QStringLiteral("OnClick"), &B, QStringLiteral("Clicked"));
  Engine->Remove(&Button, QStringLiteral("onclick"), &A, QStringLiteral("clicked"));
  // One target is left, so the engine's handler has to stay in the event; it is taken out only
  // with the last one.
  EXPECT_TRUE(Button.OnClick().IsAssigned());
  Engine->Remove(&Button, QStringLiteral("OnClick"), &B, QStringLiteral("Clicked"));
  EXPECT_FALSE(Button.OnClick().IsAssigned());
  EXPECT_EQ(Engine->SourceInfoCount(), 0);

  // The last target removing itself during the fan-out.
  Engine->Add(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("Clicked"));
  // The engine drops the event's entry while its own handler for that event is still running, so
  // the call must be able to return after that.
  A.OnCall = [&](QObject *) { Engine->Remove(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("Clicked")); };
  Button.Click();
  EXPECT_FALSE(Button.OnClick().IsAssigned());
}

TEST_F(ActionBindingTest, DestroyedTargetsAndSourcesTakeTheirBindingsWithThem) {
  TControl Button;
  auto A = std::make_unique<THandler>(QStringLiteral("A"), &Calls);
  auto B = std::make_unique<THandler>(QStringLiteral("B"), &Calls);
  Engine->Add(&Button, QStringLiteral("OnClick"), A.get(), QStringLiteral("Clicked"));
  Engine->Add(&Button, QStringLiteral("OnClick"), B.get(), QStringLiteral("Clicked"));
  // No Remove is called: the engine has to notice the destruction by itself, or the next click
  // would call into a dead object.
  A.reset();
  Button.Click();
  EXPECT_EQ(Calls, QStringList({QStringLiteral("B:Clicked")}));
  B.reset();
  EXPECT_FALSE(Button.OnClick().IsAssigned());
  EXPECT_EQ(Engine->SourceInfoCount(), 0);

  auto Form = std::make_unique<TControl>();
  THandler C(QStringLiteral("C"), &Calls);
  Engine->Add(Form.get(), QStringLiteral("OnClick"), &C, QStringLiteral("Clicked"));
  // Now the source goes first and the target stays alive. The entry must vanish with the source,
  // since nothing could fire or clear that event any more.
  Form.reset();
  EXPECT_EQ(Engine->SourceInfoCount(), 0);
}

TEST_F(ActionBindingTest, ASourceDestroyedDuringItsFanOutEndsIt) {
  auto Button = std::make_unique<TControl>();
  THandler A(QStringLiteral("A"), &Calls);
  THandler B(QStringLiteral("B"), &Calls);
  Engine->Add(Button.get(), QStringLiteral("OnClick"), &A, QStringLiteral("Clicked"));
  Engine->Add(Button.get(), QStringLiteral("OnClick"), &B, QStringLiteral("Clicked"));
  A.OnCall = [&](QObject *) { Button.reset(); };
  // A copy of the handler is called instead of Button->Click(), because A's callback destroys the
  // button and with it the handler stored inside it.
  const TNotifyEvent Handler = Button->OnClick();
  Handler(Button.get());
  // B is alive and still bound when the button dies, yet it is not called: it would be handed a
  // sender that no longer exists.
  EXPECT_EQ(Calls, QStringList({QStringLiteral("A:Clicked")}));
  EXPECT_EQ(Engine->SourceInfoCount(), 0);
}

TEST_F(ActionBindingTest, TheEngineGivesTheEventsBackWhenItGoes) {
  TControl Button;
  THandler A(QStringLiteral("A"), &Calls);
  Engine->Add(&Button, QStringLiteral("OnClick"), &A, QStringLiteral("Clicked"));
  // The button outlives the engine here. A handler left in its event would refer to an engine that
  // is gone, so the engine must clear it on destruction.
  Engine.reset();
  EXPECT_FALSE(Button.OnClick().IsAssigned());
}

TEST(ActionBindingGlobal, TheProcessWideEngineKnowsTheLibraryKinds) {
  for (const QMetaType Type : {QMetaType::fromType<TNotifyEvent>(), QMetaType::fromType<TCloseEvent>(),
                               QMetaType::fromType<TCloseQueryEvent>(), QMetaType::fromType<TApplyChangesEvent>()}) {
    // No handlers are registered in this test: the shared engine must already know these kinds
    // when it is first used.
    SCOPED_TRACE(Type.name());
    EXPECT_NE(ActionBinding().FindEventHandler(Type), nullptr);
  }
  EXPECT_EQ(ActionBinding().FindEventHandler(QMetaType::fromType<TCloseQueryEvent>())->TypeName(),
            QStringLiteral("TCloseQueryEvent"));
}
