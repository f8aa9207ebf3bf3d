/*
 * Exercises the reports sent when tracked objects are destroyed. A listener is registered either
 * for every tracked object or, as an interest, for one object; destroying a tracked object then
 * calls the matching listeners with its address. The registry is shared by the whole process, so
 * tests that leave a general listener registered remove it at their end. Probes write each call
 * into a log owned by the test, which is declared before them because they hold a reference to it.
 */
#include "Orlo.System.SmartReferences.h"

#include "Orlo.System.Exceptions.h"
#include "Orlo.System.ValidObject.h"
#include "TestLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// One logged report. The sender is kept as a bare address because the object is gone when the log
// is examined; it is compared, not dereferenced.
struct TCall {
  QString Listener;
  const void *Sender;
  // Needed by std::find and by the comparison of whole logs, which also checks the order of calls.
  friend bool operator==(const TCall &L, const TCall &R) { return L.Listener == R.Listener && L.Sender == R.Sender; }
};
using TCallLog = std::vector<TCall>;

// A listener owner that records each report in a log shared by the test, and may act when called.
// Deliberately leaves its listener registered when destroyed, as a careless owner would.
template <typename Base> class TProbeOf : public Base {
public:
  TProbeOf(QString Name, TCallLog &Log) : FName(std::move(Name)), FLog(Log) {}

  // Builds a new event on each call, yet events for the same probe and method count as equal:
  // tests add one result and remove the listener with another.
  TNotifyEvent Listener() { return TNotifyEvent(this, &TProbeOf::Destroyed); }
  // Optional action run inside the report, used to throw or to destroy another owner.
  std::function<void()> OnCall;

private:
  void Destroyed(QObject *Sender) {
    // Logged before the action runs, so a call whose action throws is still on record.
    FLog.push_back({FName, Sender});
    if (OnCall)
      OnCall();
  }

  QString FName;
  TCallLog &FLog;
};
using TProbe = TProbeOf<TValidObject>;
using TPlainProbe = TProbeOf<QObject>;

// A new TValidObject reports nothing until TrackObjectLifetime is called for it. Resetting the
// returned pointer is what triggers a report.
std::unique_ptr<TValidObject> NewTrackedObject() {
  auto Obj = std::make_unique<TValidObject>();
  TrackObjectLifetime(Obj.get());
  return Obj;
}

} // namespace

TEST(DestroyListeners, UntrackedObjectCallsNoListener) {
  TCallLog Calls;
  TProbe Probe(QStringLiteral("P"), Calls);
  AddDestroyListener(Probe.Listener());
  // Neither object was passed to TrackObjectLifetime, so a registered listener hears nothing of
  // them.
  delete new TValidObject;
  delete new QObject;
  EXPECT_TRUE(Calls.empty());
  RemoveDestroyListener(Probe.Listener());
}

TEST(DestroyListeners, TrackedObjectCallsEachListenerOnceThenForgetsIt) {
  TCallLog Calls;
  TProbe A(QStringLiteral("A"), Calls);
  TProbe B(QStringLiteral("B"), Calls);
  AddDestroyListener(A.Listener());
  // Adds an equal listener a second time; the count below stays at 1 and A is called once per
  // object.
  AddDestroyListener(A.Listener());
  AddDestroyListener(B.Listener());
  EXPECT_EQ(DestroyListenerCount(&A), 1);

  auto First = NewTrackedObject();
  auto Second = NewTrackedObject();
  // First is already tracked by NewTrackedObject. The second request must not double the report.
  TrackObjectLifetime(First.get());
  const void *FirstAddress = First.get();
  First.reset();
  // Two calls, one for A and one for B, despite the repeated registration and tracking. The
  // entries are searched for rather than compared in sequence because the order among different
  // owners is not fixed.
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), TCall{QStringLiteral("A"), FirstAddress}), Calls.end());
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), TCall{QStringLiteral("B"), FirstAddress}), Calls.end());
  // Asks about the former address only: tracking has ended with the object.
  EXPECT_FALSE(IsObjectTracked(static_cast<const QObject *>(FirstAddress)));

  Calls.clear();
  RemoveDestroyListener(B.Listener());
  EXPECT_EQ(DestroyListenerCount(&B), 0);
  const void *SecondAddress = Second.get();
  Second.reset();
  // A is still registered after reporting First. A report uses up the tracked object, not a
  // general listener.
  EXPECT_EQ(Calls, TCallLog({{QStringLiteral("A"), SecondAddress}}));
  RemoveDestroyListener(A.Listener());
}

TEST(DestroyListeners, DestroyedOwnerIsForgottenAndNeverCalled) {
  // Both kinds of owner: one that reports its own destruction and a plain QObject reached through `destroyed`.
  TCallLog Calls;
  auto Owner = std::make_unique<TProbe>(QStringLiteral("Owner"), Calls);
  auto PlainOwner = std::make_unique<TPlainProbe>(QStringLiteral("PlainOwner"), Calls);
  AddDestroyListener(Owner->Listener());
  AddDestroyListener(PlainOwner->Listener());
  // Owner is both a listener's owner and a tracked object, so its own destruction is a report that
  // its listener must not receive.
  TrackObjectLifetime(Owner.get());
  // Kept as numbers the compiler cannot follow: once the objects are gone only their former addresses are asked
  // about, which an optimized build would otherwise take for a use after delete.
  const volatile quintptr OwnerAddress = reinterpret_cast<quintptr>(Owner.get());
  const volatile quintptr PlainAddress = reinterpret_cast<quintptr>(PlainOwner.get());

  PlainOwner.reset();
  EXPECT_EQ(DestroyListenerCount(reinterpret_cast<const void *>(PlainAddress)), 0);
  Owner.reset();
  EXPECT_EQ(DestroyListenerCount(reinterpret_cast<const void *>(OwnerAddress)), 0);
  EXPECT_TRUE(Calls.empty()) << "listeners of the object being destroyed are not called with it";

  // A later report finds no listener left, which shows that both owners were dropped for good and
  // not merely skipped once.
  auto Tracked = NewTrackedObject();
  Tracked.reset();
  EXPECT_TRUE(Calls.empty());
}

TEST(DestroyListeners, PlainQObjectReportsThroughDestroyedSignal) {
  TCallLog Calls;
  TProbe Probe(QStringLiteral("P"), Calls);
  AddDestroyListener(Probe.Listener());
  auto *Plain = new QObject;
  TrackObjectLifetime(Plain);
  // Tracking a plain QObject twice must still lead to one call; a second connection to its signal
  // would show up as a second log entry.
  TrackObjectLifetime(Plain);
  EXPECT_TRUE(IsObjectTracked(Plain));
  const void *Address = Plain;
  delete Plain;
  EXPECT_EQ(Calls, TCallLog({{QStringLiteral("P"), Address}}));
  EXPECT_FALSE(IsObjectTracked(static_cast<const QObject *>(Address)));
  RemoveDestroyListener(Probe.Listener());
}

TEST(DestroyListeners, ThrowingListenerIsLoggedAndDoesNotEscape) {
  const TTestLogCapture Log;
  TCallLog Calls;
  TProbe Thrower(QStringLiteral("Thrower"), Calls);
  TProbe Other(QStringLiteral("Other"), Calls);
  // Throws after the probe has logged its call, so Thrower still counts in the log.
  Thrower.OnCall = [] { throw ECustomException(QStringLiteral("listener failed")); };
  AddDestroyListener(Thrower.Listener());
  AddDestroyListener(Other.Listener());

  auto Obj = NewTrackedObject();
  // The report runs inside a destructor called by reset, which is noexcept. An exception that got
  // out would end the program, so it has to be caught within the report.
  EXPECT_NO_THROW(Obj.reset());
  // Both were called, in whichever order: the exception did not cut the report short.
  EXPECT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Log.Messages(),
            QStringList(QStringLiteral(
                "***** ObjectDestroying: a destroy listener raised ECustomException: listener failed")));
  RemoveDestroyListener(Thrower.Listener());
  RemoveDestroyListener(Other.Listener());
}

TEST(DestroyListeners, ListenersChangedDuringTheReport) {
  // All four listeners are bound to one owner, so they form one list called in registration order. A removes
  // B (not yet called) and adds D: B is skipped, C is still called, D only from the next report on.
  TCallLog Calls;
  // The owner serves as an address only; an int will do. The addresses of the Keys elements tell
  // its four listeners apart.
  const int Owner = 0;
  const int Keys[4] = {};
  std::function<void()> ActionOfA;
  // Action is passed as a pointer so that it is read at call time. ActionOfA needs B and D, which
  // do not exist when A is made, and it is cleared again before the second report.
  const auto Make = [&](const char *Name, const int *Key, std::function<void()> *Action) {
    return TNotifyEvent(&Owner, Key, [&Calls, Name, Action](QObject *Sender) {
      Calls.push_back({QString::fromLatin1(Name), Sender});
      if (Action && *Action)
        (*Action)();
    });
  };
  const TNotifyEvent A = Make("A", &Keys[0], &ActionOfA);
  const TNotifyEvent B = Make("B", &Keys[1], nullptr);
  const TNotifyEvent C = Make("C", &Keys[2], nullptr);
  const TNotifyEvent D = Make("D", &Keys[3], nullptr);
  ActionOfA = [&] {
    RemoveDestroyListener(B);
    AddDestroyListener(D);
  };
  for (const TNotifyEvent *Listener : {&A, &B, &C})
    AddDestroyListener(*Listener);

  auto First = NewTrackedObject();
  const void *FirstAddress = First.get();
  First.reset();
  // A runs first and removes B before its turn, C keeps its place, and D, added during the report,
  // waits for the next one.
  EXPECT_EQ(Calls, TCallLog({{QStringLiteral("A"), FirstAddress}, {QStringLiteral("C"), FirstAddress}}));

  Calls.clear();
  ActionOfA = nullptr;
  auto Second = NewTrackedObject();
  const void *SecondAddress = Second.get();
  Second.reset();
  // D was appended behind C, so the second report goes A, C, D. With its action cleared, A changes
  // nothing this time.
  EXPECT_EQ(Calls, TCallLog({{QStringLiteral("A"), SecondAddress},
                             {QStringLiteral("C"), SecondAddress},
                             {QStringLiteral("D"), SecondAddress}}));
  EXPECT_EQ(DestroyListenerCount(&Owner), 3);
  // An int cannot announce its destruction, so these listeners must be removed by hand; their
  // functions refer to the local Calls.
  for (const TNotifyEvent *Listener : {&A, &C, &D})
    RemoveDestroyListener(*Listener);
  EXPECT_EQ(DestroyListenerCount(&Owner), 0);
}

TEST(DestroyListeners, ListenerDestroyingAnotherOwnerSkipsIt) {
  // The owner destroyed in the middle of the report must not be called afterwards (it no longer exists). The
  // order among owners is unspecified: Victim may be called before its destruction, never after it.
  TCallLog Calls;
  TProbe A(QStringLiteral("A"), Calls);
  TProbe B(QStringLiteral("B"), Calls);
  auto Victim = std::make_unique<TProbe>(QStringLiteral("Victim"), Calls);
  // Shared by A and B because either may be called first. The first call destroys Victim and logs
  // a marker, the second finds the pointer empty and returns.
  const auto DestroyVictim = [&] {
    if (!Victim)
      return;
    Victim.reset();
    Calls.push_back({QStringLiteral("VictimDestroyed"), nullptr});
  };
  A.OnCall = DestroyVictim;
  B.OnCall = DestroyVictim;
  AddDestroyListener(A.Listener());
  AddDestroyListener(B.Listener());
  AddDestroyListener(Victim->Listener());
  NewTrackedObject().reset();

  EXPECT_EQ(Victim, nullptr);
  // The marker splits the log: entries for Victim are allowed before it and forbidden after it.
  const auto Marker = std::find_if(Calls.begin(), Calls.end(), [](const TCall &Call) {
    return Call.Listener == QStringLiteral("VictimDestroyed");
  });
  ASSERT_NE(Marker, Calls.end());
  for (auto Call = Marker; Call != Calls.end(); ++Call)
    EXPECT_NE(Call->Listener, QStringLiteral("Victim"));
  // Destroying an owner in mid-report must neither skip the remaining owners nor call one twice.
  for (const QString &Name : {QStringLiteral("A"), QStringLiteral("B")}) {
    EXPECT_EQ(std::count_if(Calls.begin(), Calls.end(), [&Name](const TCall &Call) { return Call.Listener == Name; }),
              1)
        << qPrintable(Name);
  }
  RemoveDestroyListener(A.Listener());
  RemoveDestroyListener(B.Listener());
}

TEST(DestroyListeners, InterestIsToldOfItsOwnObjectsOnly) {
  // Both kinds of watched object: one that reports its own destruction and a plain QObject; an unrelated
  // tracked object tells an interested listener nothing.
  TCallLog Calls;
  TProbe A(QStringLiteral("A"), Calls);
  TProbe B(QStringLiteral("B"), Calls);
  auto Valid = std::make_unique<TValidObject>();
  auto Plain = std::make_unique<QObject>();
  auto Other = NewTrackedObject();
  AddDestroyInterest(A.Listener(), Valid.get());
  // A repeated interest in the same object is kept once: the log below holds a single call for
  // Valid.
  AddDestroyInterest(A.Listener(), Valid.get());
  AddDestroyInterest(A.Listener(), Plain.get());
  AddDestroyInterest(B.Listener(), Plain.get());
  // An interest in a null object is accepted and has no effect on the reports or counts checked
  // below.
  AddDestroyInterest(B.Listener(), nullptr);
  // Neither object was tracked explicitly, so registering the interest started the tracking.
  EXPECT_TRUE(IsObjectTracked(Valid.get()));
  EXPECT_TRUE(IsObjectTracked(Plain.get()));
  // Counts listeners, not watched objects: A watches two objects and still counts as one.
  EXPECT_EQ(DestroyListenerCount(&A), 1);

  Other.reset();
  EXPECT_TRUE(Calls.empty());
  const void *ValidAddress = Valid.get();
  Valid.reset();
  EXPECT_EQ(Calls, TCallLog({{QStringLiteral("A"), ValidAddress}}));
  Calls.clear();
  const void *PlainAddress = Plain.get();
  Plain.reset();
  EXPECT_EQ(Calls, TCallLog({{QStringLiteral("A"), PlainAddress}, {QStringLiteral("B"), PlainAddress}}))
      << "the listeners interested in one object are called in the order of their interests";
  EXPECT_EQ(DestroyListenerCount(&A), 0) << "a listener goes with the last object it watched";
  EXPECT_EQ(DestroyListenerCount(&B), 0);
}

TEST(DestroyListeners, WithdrawnInterestsAndDestroyedOwnersAreNeverCalled) {
  // P is interested in Watched; Q in Watched and in Spare. The action runs before Watched is destroyed.
  struct TContext {
    std::unique_ptr<TProbe> P, Q;
    std::unique_ptr<TValidObject> Watched, Spare;
  };
  struct Case {
    const char *Name;
    std::function<void(TContext &)> Action;
    // The names of the probes called for Watched, joined in call order, so "PQ" means P and then
    // Q.
    const char *Called;
    // 1 while Q still watches Spare, otherwise 0. The same number is used for the calls expected
    // when Spare is destroyed.
    int QListenersAfterwards;
  };
  const Case Cases[] = {
      {"Nothing", [](TContext &) {}, "PQ", 1},
      {"InterestWithdrawn", [](TContext &C) { RemoveDestroyInterest(C.P->Listener(), C.Watched.get()); }, "Q", 1},
      {"UnknownInterestWithdrawn",
       [](TContext &C) {
         // P never watched Spare, and null is no object; withdrawing either must leave P's
         // interest in Watched alone.
         RemoveDestroyInterest(C.P->Listener(), C.Spare.get());
         RemoveDestroyInterest(C.P->Listener(), nullptr);
       },
       "PQ", 1},
      {"OtherInterestWithdrawn", [](TContext &C) { RemoveDestroyInterest(C.Q->Listener(), C.Spare.get()); }, "PQ",
       0},
      {"ListenerRemoved", [](TContext &C) { RemoveDestroyListener(C.Q->Listener()); }, "P", 0},
      {"OwnerDestroyed", [](TContext &C) { C.P.reset(); }, "Q", 1},
      {"BothOwnersDestroyed",
       [](TContext &C) {
         C.P.reset();
         C.Q.reset();
       },
       "", 0},
  };
  for (const Case &Each : Cases) {
    SCOPED_TRACE(Each.Name);
    TCallLog Calls;
    TContext C{std::make_unique<TProbe>(QStringLiteral("P"), Calls),
               std::make_unique<TProbe>(QStringLiteral("Q"), Calls), std::make_unique<TValidObject>(),
               std::make_unique<TValidObject>()};
    AddDestroyInterest(C.P->Listener(), C.Watched.get());
    AddDestroyInterest(C.Q->Listener(), C.Watched.get());
    AddDestroyInterest(C.Q->Listener(), C.Spare.get());
    // Runs while both objects are alive, so the report for Watched sees the changed registrations.
    Each.Action(C);
    C.Watched.reset();
    QString Called;
    for (const TCall &Call : Calls)
      Called += Call.Listener;
    EXPECT_EQ(Called, QString::fromLatin1(Each.Called));
    if (C.P) {
      // Watched was P's sole interest, so P has no listener left whether it was called or had
      // withdrawn.
      EXPECT_EQ(DestroyListenerCount(C.P.get()), 0);
    }
    if (C.Q) {
      EXPECT_EQ(DestroyListenerCount(C.Q.get()), Each.QListenersAfterwards);
    }
    Calls.clear();
    C.Spare.reset();
    // Spare reports to Q if Q's interest survived. In the case "OtherInterestWithdrawn" Q was
    // called for Watched but hears nothing here, giving 0.
    EXPECT_EQ(Calls.size(), static_cast<size_t>(Each.QListenersAfterwards));
  }
}

TEST(DestroyListeners, ListenerWithBothRegistrationsIsCalledOnce) {
  TCallLog Calls;
  TProbe P(QStringLiteral("P"), Calls);
  auto Watched = std::make_unique<TValidObject>();
  AddDestroyListener(P.Listener());
  // The same listener is now registered generally and for this object, which must give one count
  // and one call.
  AddDestroyInterest(P.Listener(), Watched.get());
  EXPECT_EQ(DestroyListenerCount(&P), 1);
  const void *Address = Watched.get();
  Watched.reset();
  EXPECT_EQ(Calls, TCallLog({{QStringLiteral("P"), Address}}));
  RemoveDestroyListener(P.Listener());
  // Removing the listener leaves nothing behind; the interest had already ended with Watched.
  EXPECT_EQ(DestroyListenerCount(&P), 0);
}

TEST(DestroyListeners, NothingIsReportedOrRegisteredWhileFinalizing) {
  TCallLog Calls;
  TProbe Probe(QStringLiteral("P"), Calls);
  AddDestroyListener(Probe.Listener());
  auto Obj = NewTrackedObject();

  // Drops the tracked objects and the listeners. Until the matching initialization, the three
  // registrations that follow must be ignored.
  FinalizeSmartReferences();
  EXPECT_FALSE(IsObjectTracked(Obj.get()));
  EXPECT_EQ(DestroyListenerCount(&Probe), 0);
  AddDestroyListener(Probe.Listener());
  AddDestroyInterest(Probe.Listener(), Obj.get());
  TrackObjectLifetime(Obj.get());
  Obj.reset();
  // Has to run before the test ends, since the other tests in this process need a working
  // registry.
  InitializeSmartReferences();

  EXPECT_TRUE(Calls.empty());
  // Still 0 after initialization, so the ignored registrations were not held back and applied
  // later.
  EXPECT_EQ(DestroyListenerCount(&Probe), 0);
}
