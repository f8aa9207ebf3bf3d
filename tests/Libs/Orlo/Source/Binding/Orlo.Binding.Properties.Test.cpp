/*
 * Exercises TPropertyBinding, the engine that copies a property of one object to a property of
 * another and repeats the copy when the source changes. A source reports a change either by
 * notifying its observers or through a change event named in the fifth argument of Add, which the
 * engine then occupies with its own handler. The tests bind TModel and TControl objects, change or
 * destroy one side, and read the other side, the write counts or BindingCount. The Persist tests
 * replace the second object with a list of Name=Value strings, held by the engine and by a
 * settings service that must be overridden before Persist is called.
 */
#include "Orlo.Binding.Properties.h"

#include "BindingTestClasses.h"
#include "BindingTestSupport.h"

#include "Orlo.Binding.Exceptions.h"
#include "Orlo.Binding.PersistedProperties.Intf.h"
#include "Orlo.System.Services.Testing.h"

#include "Platform.Interfaces.h"
#include "Platform.Variants.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BindingTest;

namespace {

// Locals of a test body are destroyed before the fixture's members. Unless a test resets Engine
// itself, the engine is therefore still alive when the bound objects go, and their destruction has
// to clear its bindings.
class PropertyBindingTest : public ::testing::Test {
protected:
  // Objects first, engine last: the engine outlives nothing it binds in a real program either.
  std::unique_ptr<TPropertyBinding> Engine = std::make_unique<TPropertyBinding>();
};

} // namespace

TEST_F(PropertyBindingTest, AddCopiesTheSourceValueBeforeItReturns) {
  TModel Model;
  Model.SetTitle(QStringLiteral("Customers"));
  TControl Control;
  // Without a change event the engine relies on the source's own notifications, so the later
  // SetTitle is enough to move the caption.
  Engine->Add(&Model, QStringLiteral("Title"), &Control, QStringLiteral("Caption"));
  EXPECT_EQ(Control.Caption(), QStringLiteral("Customers"));
  Model.SetTitle(QStringLiteral("Orders"));
  EXPECT_EQ(Control.Caption(), QStringLiteral("Orders"));
}

TEST_F(PropertyBindingTest, NotificationNamesMatchIgnoringCaseAndAnEmptyNameUpdatesEveryBinding) {
  TModel Model;
  TControl TitleControl;
  TControl CountControl;
  Engine->Add(&Model, QStringLiteral("Title"), &TitleControl, QStringLiteral("Caption"));
  Engine->Add(&Model, QStringLiteral("Count"), &CountControl, QStringLiteral("Value"));

  // The quiet setters change the model without telling the engine, so both controls stay stale
  // until a notification is sent by hand.
  Model.SetTitleQuietly(QStringLiteral("lower"));
  Model.SetCountQuietly(7);
  Model.NotifyPropertyChanged(QStringLiteral("title"));
  EXPECT_EQ(TitleControl.Caption(), QStringLiteral("lower"));
  // The model already holds 7 here. The 0 shows that a notification for "title" leaves the binding
  // on Count alone.
  EXPECT_EQ(CountControl.Value(), 0);

  Model.SetTitleQuietly(QStringLiteral("both"));
  // An empty name selects no single property but all of them, so the 7 that was held back now
  // arrives together with the new title.
  Model.NotifyPropertyChanged(QString());
  EXPECT_EQ(TitleControl.Caption(), QStringLiteral("both"));
  EXPECT_EQ(CountControl.Value(), 7);
}

TEST_F(PropertyBindingTest, OppositeBindingsSettleAfterOneEcho) {
  TModel A;
  TModel B;
  Engine->Add(&A, QStringLiteral("Count"), &B, QStringLiteral("Count"));
  Engine->Add(&B, QStringLiteral("Count"), &A, QStringLiteral("Count"));
  // Each Add has already copied a value, so the counters are cleared to measure only what the
  // following changes cause.
  A.Writes.clear();
  B.Writes.clear();

  // The 5 goes from A to B, and B's own change triggers the opposite binding back to A. One
  // counted write on each side shows that the echo ends there instead of circling.
  A.SetCount(5);
  EXPECT_EQ(B.Count(), 5);
  EXPECT_EQ(A.Writes.value(QStringLiteral("Count")), 1);
  EXPECT_EQ(B.Writes.value(QStringLiteral("Count")), 1);

  // The same in the other direction: 9 reaches A and raises its counter from 1 to 2, not further.
  B.SetCount(9);
  EXPECT_EQ(A.Count(), 9);
  EXPECT_EQ(A.Writes.value(QStringLiteral("Count")), 2);
}

TEST_F(PropertyBindingTest, ChangeEventsAreTakenOverOnlyWhenFreeOrAlreadyOurs) {
  TControl Control;
  TModel Model;
  Engine->Add(&Control, QStringLiteral("Value"), &Model, QStringLiteral("Count"), QStringLiteral("OnChange"));
  Control.UserSetsValue(42);
  EXPECT_EQ(Model.Count(), 42);

  // A second property of the same source on the same change event binds.
  Control.SetCaption(QStringLiteral("c"));
  // OnChange is already taken, but by this engine, so a second binding may share it.
  Engine->Add(&Control, QStringLiteral("Caption"), &Model, QStringLiteral("Title"), QStringLiteral("OnChange"));
  Control.SetCaption(QStringLiteral("changed"));
  // OnChange does not say which property changed. After this one user change the model must
  // therefore hold both the new caption and 43.
  Control.UserSetsValue(43);
  EXPECT_EQ(Model.Title(), QStringLiteral("changed"));
  EXPECT_EQ(Model.Count(), 43);

  // A foreign handler keeps its event and no binding is made.
  TControl Other;
  THandler Foreign(QStringLiteral("F"), nullptr);
  // The slot is filled before Add is called, which is what makes the event foreign to the engine.
  Other.SetOnResize(TNotifyEvent(&Foreign, &THandler::Clicked2));
  EXPECT_EQ(RaisedMessage<EBindingException>([&] {
              Engine->Add(&Other, QStringLiteral("Value"), &Model, QStringLiteral("Height"),
                          QStringLiteral("OnResize"));
            }),
            QStringLiteral("Change event handler already assigned"));
  // The exception alone is not enough. A failed Add must also leave no record for Other, and the
  // event must still hold the same object and method as before.
  EXPECT_TRUE(Engine->BindingsOf(&Other).empty());
  EXPECT_EQ(Other.OnResize(), TNotifyEvent(&Foreign, &THandler::Clicked2));
}

TEST_F(PropertyBindingTest, ReportsMissingPropertiesAndUnfitChangeEvents) {
  TModel Model;
  TControl Control;
  struct Case {
    const char *Name;
    QString SourceProperty;
    QString TargetProperty;
    QString ChangeEvent;
    QString Expected;
  };
  // In the first two rows one property name is wrong and no event is given. The last two rows name
  // valid properties, so the event is the only thing to reject: OnNope cannot be found, while
  // OnCloseQuery exists but has another type.
  const Case Cases[] = {
      {"MissingSource", QStringLiteral("Nope"), QStringLiteral("Caption"), QString(),
       QStringLiteral("Property Nope does not exist in class TModel")},
      {"MissingTarget", QStringLiteral("Title"), QStringLiteral("Nope"), QString(),
       QStringLiteral("Property Nope does not exist in class TControl")},
      {"EventNotPublished", QStringLiteral("Caption"), QStringLiteral("Title"), QStringLiteral("OnNope"),
       QStringLiteral("TControl.OnNope is not published")},
      {"EventNotNotify", QStringLiteral("Caption"), QStringLiteral("Title"), QStringLiteral("OnCloseQuery"),
       QStringLiteral("TControl.OnCloseQuery is not TNotifyEvent")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // An empty event name also picks the direction. Those rows bind model to control, the others
    // control to model, which is why the expected messages name TModel for a source and TControl
    // for a target.
    const bool FromModel = C.ChangeEvent.isEmpty();
    EXPECT_EQ(RaisedMessage<EBindingException>([&] {
                if (FromModel)
                  Engine->Add(&Model, C.SourceProperty, &Control, C.TargetProperty);
                else
                  Engine->Add(&Control, C.SourceProperty, &Model, C.TargetProperty, C.ChangeEvent);
              }),
              C.Expected);
  }
  EXPECT_EQ(Engine->BindingCount(), 0);
}

TEST_F(PropertyBindingTest, RemovingOneOfTwoBindingsSilencesBothUntilTheNextAdd) {
  TModel Model;
  TControl First;
  TControl Second;
  Engine->Add(&Model, QStringLiteral("Title"), &First, QStringLiteral("Caption"));
  Engine->Add(&Model, QStringLiteral("Count"), &Second, QStringLiteral("Value"));
  // Remove finds the binding although both property names are written in a different case from the
  // one used in Add.
  Engine->Remove(&Model, QStringLiteral("title"), &First, QStringLiteral("CAPTION"));
  EXPECT_EQ(Engine->BindingCount(), 1);

  Model.SetTitle(QStringLiteral("t"));
  // The binding on Count is still counted, yet 3 does not reach Second: removing one binding of a
  // source stops the engine from following that source at all.
  Model.SetCount(3);
  EXPECT_EQ(First.Caption(), QString());
  EXPECT_EQ(Second.Value(), 0);

  // Adding any binding for the model makes the engine follow it again, which also revives the
  // older binding on Count, so 4 arrives.
  Engine->Add(&Model, QStringLiteral("Title"), &First, QStringLiteral("Caption"));
  Model.SetCount(4);
  EXPECT_EQ(Second.Value(), 4);
}

TEST_F(PropertyBindingTest, RemoveChecksThatTheChangeEventIsOurs) {
  TControl Control;
  TModel Model;
  // Nothing has been added yet and OnChange is empty. Remove looks at the event and raises rather
  // than passing silently over an unknown binding.
  EXPECT_EQ(RaisedMessage<EBindingException>([&] {
              Engine->Remove(&Control, QStringLiteral("Value"), &Model, QStringLiteral("Count"),
                             QStringLiteral("OnChange"));
            }),
            QStringLiteral("Change event handler unassigned"));
  THandler Foreign(QStringLiteral("F"), nullptr);
  Control.SetOnChange(TNotifyEvent(&Foreign, &THandler::Clicked2));
  // A filled event gets a different message from an empty one, so a caller can tell a lost handler
  // from a replaced one.
  EXPECT_EQ(RaisedMessage<EBindingException>([&] {
              Engine->Remove(&Control, QStringLiteral("Value"), &Model, QStringLiteral("Count"),
                             QStringLiteral("OnChange"));
            }),
            QStringLiteral("Change event handler assigned to a different object"));

  // Add accepts only a free event or one held by the engine, so the foreign handler has to be
  // cleared first.
  Control.SetOnChange(TNotifyEvent());
  Engine->Add(&Control, QStringLiteral("Value"), &Model, QStringLiteral("Count"), QStringLiteral("OnChange"));
  Engine->Remove(&Control, QStringLiteral("Value"), &Model, QStringLiteral("Count"), QStringLiteral("OnChange"));
  // Once its last binding is removed, the event is free for other handlers again.
  EXPECT_FALSE(Control.OnChange().IsAssigned());
  EXPECT_EQ(Engine->BindingCount(), 0);
}

TEST_F(PropertyBindingTest, DestroyingASourceOrATargetLeavesNothing) {
  auto Model = std::make_unique<TModel>();
  auto Target = std::make_unique<TControl>();
  TControl Survivor;
  Engine->Add(Model.get(), QStringLiteral("Title"), Target.get(), QStringLiteral("Caption"));
  Engine->Add(Model.get(), QStringLiteral("Count"), &Survivor, QStringLiteral("Value"));
  // Only the binding to the destroyed target goes, so the count falls from 2 to 1 and the model
  // keeps serving Survivor.
  Target.reset();
  EXPECT_EQ(Engine->BindingCount(), 1);
  // This binding's target no longer exists, so the change must pass without a write to it.
  Model->SetTitle(QStringLiteral("after"));
  Model->SetCount(8);
  EXPECT_EQ(Survivor.Value(), 8);
  Model.reset();
  EXPECT_EQ(Engine->BindingCount(), 0);

  // A change-event source destroyed while hooked.
  auto Control = std::make_unique<TControl>();
  TModel Sink;
  Engine->Add(Control.get(), QStringLiteral("Value"), &Sink, QStringLiteral("Count"), QStringLiteral("OnChange"));
  // The engine's handler still sits in OnChange when the control dies, and no Remove is called.
  // Destruction alone must drop the binding.
  Control.reset();
  EXPECT_EQ(Engine->BindingCount(), 0);
}

TEST_F(PropertyBindingTest, ATargetDestroyedByAnEarlierUpdateIsSkipped) {
  TModel Model;
  auto Doomed = std::make_unique<TControl>();
  TControl Killer;
  // Updates run the most recently added binding first: Killer's runs before Doomed's.
  Engine->Add(&Model, QStringLiteral("Title"), Doomed.get(), QStringLiteral("Caption"));
  Engine->Add(&Model, QStringLiteral("Title"), &Killer, QStringLiteral("Caption"));
  // AfterWrite runs inside the engine's update, so Doomed disappears after the update has begun
  // but before its own turn.
  Killer.AfterWrite = [&](const QString &) { Doomed.reset(); };
  Model.SetTitle(QStringLiteral("kill"));
  EXPECT_EQ(Doomed, nullptr);
  EXPECT_EQ(Killer.Caption(), QStringLiteral("kill"));
  // Killer's binding is the one left, and its caption was written normally.
  EXPECT_EQ(Engine->BindingCount(), 1);
}

TEST_F(PropertyBindingTest, ASourceDestroyedByItsOwnUpdateEndsTheUpdate) {
  auto Model = std::make_unique<TModel>();
  TControl First;
  TControl Second;
  Engine->Add(Model.get(), QStringLiteral("Title"), &First, QStringLiteral("Caption"));
  Engine->Add(Model.get(), QStringLiteral("Title"), &Second, QStringLiteral("Caption"));
  // Second was added last and is updated first, so the model dies in the middle of its own
  // SetTitle while First is still waiting.
  Second.AfterWrite = [&](const QString &) { Model.reset(); };
  // Raw holds the address for the call, because the unique_ptr is emptied during it. Once the call
  // returns, Raw dangles and must not be used.
  TModel *Raw = Model.get();
  Raw->SetTitle(QStringLiteral("gone"));
  EXPECT_EQ(Model, nullptr);
  // First never receives "gone": with the source destroyed there is nothing left to read, so the
  // remaining updates are dropped.
  EXPECT_EQ(First.Caption(), QString());
  EXPECT_EQ(Engine->BindingCount(), 0);
}

TEST_F(PropertyBindingTest, ATargetHandedADestroyedObjectGetsNoObject) {
  TModel Source;
  TModel Target;
  auto Referenced = std::make_unique<TModel>();
  Source.SetRef(Referenced.get());
  Engine->Add(&Source, QStringLiteral("Ref"), &Target, QStringLiteral("Ref"));
  EXPECT_EQ(Target.Ref(), Referenced.get());
  // Neither model sets Ref again. Target must still read null afterwards instead of keeping the
  // address of the destroyed object.
  Referenced.reset();
  EXPECT_EQ(Target.Ref(), nullptr);
}

TEST_F(PropertyBindingTest, AnAddWhoseFirstUpdateRaisesLeavesNoBinding) {
  TModel Source;
  Source.SetTitle(QStringLiteral("abc"));
  TControl Target;
  // "abc" cannot become the number that Value needs, so the first copy raises. The exception
  // reaches the caller and the half-made binding is withdrawn.
  EXPECT_THROW(Engine->Add(&Source, QStringLiteral("Title"), &Target, QStringLiteral("Value")), EVariantTypeCastError);
  EXPECT_EQ(Engine->BindingCount(), 0);

  Source.SetCount(5);
  // Here the value would fit, but Fixed has no way to be written, which the engine reports with
  // its own exception type.
  EXPECT_EQ(RaisedMessage<EBindingException>(
                [&] { Engine->Add(&Source, QStringLiteral("Count"), &Target, QStringLiteral("Fixed")); }),
            QStringLiteral("Property Fixed of class TControl cannot be written"));
  EXPECT_EQ(Engine->BindingCount(), 0);

  TControl Control;
  Control.SetCaption(QStringLiteral("xyz"));
  EXPECT_THROW(
      Engine->Add(&Control, QStringLiteral("Caption"), &Source, QStringLiteral("Count"), QStringLiteral("OnChange")),
      EVariantTypeCastError);
  EXPECT_EQ(Engine->BindingCount(), 0);
  // With a change event there is more to undo: the handler must be taken off again, or OnChange
  // would stay occupied without any binding.
  EXPECT_FALSE(Control.OnChange().IsAssigned());
}

TEST_F(PropertyBindingTest, UpdatesNestAtMostThirtyTwoDeep) {
  TModel A;
  TModel B;
  Engine->Add(&A, QStringLiteral("Bumped"), &B, QStringLiteral("Bumped"));
  Engine->Add(&B, QStringLiteral("Bumped"), &A, QStringLiteral("Bumped"));
  // The capture has to exist before the change, since the message is logged while SetBumped is
  // running.
  const TLogCapture Log;
  // Unlike the opposite bindings on Count, this pair does not settle by itself. Only the depth
  // limit ends the exchange, and it does so with a log entry instead of an exception.
  A.SetBumped(100);
  EXPECT_TRUE(Log.Text().contains(QStringLiteral("nested more than 32 deep"))) << qPrintable(Log.Text());
  // Starting from 100, a value below 200 shows that the exchange stopped early.
  EXPECT_LT(A.Bumped(), 200);
  // The engine works on afterwards.
  TModel C;
  TControl D;
  Engine->Add(&C, QStringLiteral("Title"), &D, QStringLiteral("Caption"));
  // A nesting level left too high after the cut-off would block this ordinary update as well.
  C.SetTitle(QStringLiteral("still"));
  EXPECT_EQ(D.Caption(), QStringLiteral("still"));
}

TEST_F(PropertyBindingTest, TwoViewsOfOneModelFollowEachOtherAndNothingDanglesAfterOneGoes) {
  TModel Model;
  auto ViewA = std::make_unique<TControl>();
  TControl ViewB;
  // Each view is bound in both directions, which makes four bindings in total.
  for (TControl *View : {ViewA.get(), &ViewB}) {
    Engine->Add(&Model, QStringLiteral("Count"), View, QStringLiteral("Value"));
    Engine->Add(View, QStringLiteral("Value"), &Model, QStringLiteral("Count"), QStringLiteral("OnChange"));
  }
  Model.SetCount(3);
  EXPECT_EQ(ViewA->Value(), 3);
  EXPECT_EQ(ViewB.Value(), 3);
  // The 11 travels in two steps: OnChange carries it from ViewA to the model, and the model's
  // notification carries it on to ViewB.
  ViewA->UserSetsValue(11);
  EXPECT_EQ(Model.Count(), 11);
  EXPECT_EQ(ViewB.Value(), 11);
  ViewA.reset();
  ViewB.UserSetsValue(12);
  EXPECT_EQ(Model.Count(), 12);
  // ViewA was the target of one binding and the source of another. Both went with it, leaving two
  // of the four.
  EXPECT_EQ(Engine->BindingCount(), 2);
}

TEST_F(PropertyBindingTest, TheEngineGivesBackEventsAndObserversWhenItGoes) {
  TModel Model;
  TControl Control;
  Engine->Add(&Control, QStringLiteral("Value"), &Model, QStringLiteral("Count"), QStringLiteral("OnChange"));
  Engine->Add(&Model, QStringLiteral("Title"), &Control, QStringLiteral("Caption"));
  // The bound objects outlive the engine here, so its destructor must detach from them: a handler
  // left in OnChange or a leftover observer would call into a destroyed engine.
  Engine.reset();
  EXPECT_FALSE(Control.OnChange().IsAssigned());
  EXPECT_EQ(Model.ObserverCount(), 0);
  Model.SetTitle(QStringLiteral("no engine"));
  EXPECT_EQ(Control.Caption(), QString());
}

namespace {

/// The settings' stored list.
class TFakeSettings : public IInterface, public IPersistedProperties {
public:
  QStringList GetStoredProperties() const override { return Stored; }
  void SetStoredProperties(const QStringList &Value) override {
    Stored = Value;
    ++Writes;
  }
  // Public so that a test can fill the list before Persist and read what the engine has written
  // back.
  QStringList Stored;
  int Writes = 0;
};

} // namespace

TEST_F(PropertyBindingTest, PersistAppliesTheStoredValueAndKeepsTheSettingsInStep) {
  const auto Settings = std::make_shared<TFakeSettings>();
  // The key is stored in lower case, while Persist asks for "PanelHeight". The lookup ignores case
  // and finds 120.
  Settings->Stored = {QStringLiteral("Other=1"), QStringLiteral("panelheight=120")};
  const TServiceOverride Override(IPersistedProperties::IID, Settings);
  TModel Model;
  Engine->Persist(&Model, QStringLiteral("Height"), QStringLiteral("PanelHeight"));
  EXPECT_EQ(Model.Height(), 120);
  // No entry named Caption exists, so the title keeps the value it had.
  Engine->Persist(&Model, QStringLiteral("Title"), QStringLiteral("Caption"));
  EXPECT_EQ(Model.Title(), QString());

  Model.SetHeight(240);
  // The entry is replaced in its place and takes the spelling passed to Persist. The unrelated
  // entry "Other=1" is preserved.
  EXPECT_EQ(Engine->StoredProperties(), QStringList({QStringLiteral("Other=1"), QStringLiteral("PanelHeight=240")}));
  EXPECT_EQ(Settings->Stored, Engine->StoredProperties());

  Model.SetTitle(QStringLiteral("x"));
  EXPECT_TRUE(Engine->StoredProperties().contains(QStringLiteral("Caption=x")));
  // An empty value is not stored as "Caption=" but removes the entry, so the list returns to its
  // two earlier lines.
  Model.SetTitle(QString());
  EXPECT_EQ(Settings->Stored, QStringList({QStringLiteral("Other=1"), QStringLiteral("PanelHeight=240")}));
}

TEST_F(PropertyBindingTest, PersistFromAChangeEventAndEnumerationsByName) {
  const auto Settings = std::make_shared<TFakeSettings>();
  Settings->Stored = {QStringLiteral("Mode=mThird"), QStringLiteral("Width=17")};
  const TServiceOverride Override(IPersistedProperties::IID, Settings);
  TControl Panel;
  TModel Model;
  Engine->Persist(&Panel, QStringLiteral("Value"), QStringLiteral("Width"), QStringLiteral("OnChange"));
  EXPECT_EQ(Panel.Value(), 17);
  // A control has to name its change event here just as in Add. The new width then reaches the
  // settings at once, without a separate save.
  Panel.UserSetsValue(30);
  EXPECT_TRUE(Settings->Stored.contains(QStringLiteral("Width=30")));

  Engine->Persist(&Model, QStringLiteral("Mode"), QStringLiteral("Mode"));
  EXPECT_EQ(Model.Mode(), TModel::mThird);
  Model.SetMode(TModel::mSecond);
  // Enumerations are stored by element name, not by number, so the text depends on the names in
  // the type.
  EXPECT_TRUE(Settings->Stored.contains(QStringLiteral("Mode=mSecond")));

  // Sets and Booleans go by name and come back.
  Engine->Persist(&Model, QStringLiteral("Options"), QStringLiteral("Options"));
  Engine->Persist(&Model, QStringLiteral("Flag"), QStringLiteral("Flag"));
  Model.SetOptions(TModel::TOptions(TModel::opOne | TModel::opThree));
  Model.SetFlag(true);
  EXPECT_TRUE(Settings->Stored.contains(QStringLiteral("Options=opOne,opThree")));
  EXPECT_TRUE(Settings->Stored.contains(QStringLiteral("Flag=True")));
  TModel Restored;
  // A second engine starts without the first one's list. What Restored receives must come from the
  // settings, which proves that the stored text can be read back.
  TPropertyBinding Later;
  Later.Persist(&Restored, QStringLiteral("Options"), QStringLiteral("Options"));
  Later.Persist(&Restored, QStringLiteral("Flag"), QStringLiteral("Flag"));
  EXPECT_EQ(Restored.Options(), Model.Options());
  EXPECT_TRUE(Restored.Flag());
}

TEST_F(PropertyBindingTest, AStoredValueThatDoesNotConvertIsSkippedWithALogLine) {
  const auto Settings = std::make_shared<TFakeSettings>();
  Settings->Stored = {QStringLiteral("PanelHeight=abc"), QStringLiteral("Mode=mNope")};
  const TServiceOverride Override(IPersistedProperties::IID, Settings);
  TModel Model;
  // 55 differs from any default or stored value, so finding it later shows that the failed
  // conversion left the property untouched.
  Model.SetHeight(55);
  const TLogCapture Log;
  // Unusable text must not stop the program at start: Persist returns normally and only logs the
  // key, the class and the property.
  Engine->Persist(&Model, QStringLiteral("Height"), QStringLiteral("PanelHeight"));
  Engine->Persist(&Model, QStringLiteral("Mode"), QStringLiteral("Mode"));
  EXPECT_EQ(Model.Height(), 55);
  EXPECT_EQ(Model.Mode(), TModel::mFirst);
  EXPECT_TRUE(Log.Text().contains(QStringLiteral("PanelHeight not applied to TModel.Height")))
      << qPrintable(Log.Text());
  EXPECT_TRUE(Log.Text().contains(QStringLiteral("Invalid property element: mNope"))) << qPrintable(Log.Text());
}

TEST_F(PropertyBindingTest, PersistWithoutSettingsWorksOnItsOwnList) {
  // A null service stands for a program without settings. The engine then keeps the entries in its
  // own list, readable through StoredProperties.
  const TServiceOverride Override(IPersistedProperties::IID, nullptr);
  auto Model = std::make_unique<TModel>();
  Engine->Persist(Model.get(), QStringLiteral("Count"), QStringLiteral("Count"));
  Model->SetCount(3);
  EXPECT_EQ(Engine->StoredProperties(), QStringList({QStringLiteral("Count=3")}));
  // The binding goes with its source.
  Model.reset();
  EXPECT_EQ(Engine->BindingCount(), 0);
}

TEST(PropertyBindingGlobal, TheProcessWideEngineExists) {
  TModel Model;
  TControl Control;
  // This engine is shared by the whole process and is not reset between tests. The binding ends
  // only because Model and Control are destroyed at the end of the test.
  PropertyBinding().Add(&Model, QStringLiteral("Title"), &Control, QStringLiteral("Caption"));
  Model.SetTitle(QStringLiteral("global"));
  EXPECT_EQ(Control.Caption(), QStringLiteral("global"));
}
