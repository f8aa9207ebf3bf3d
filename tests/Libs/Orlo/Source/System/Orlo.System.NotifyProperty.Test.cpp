/*
 * Checks how a subject keeps its property observers and calls them in rounds. An observer hands
 * out an event value made of its object and a method; the subject stores that value, and a
 * notification calls the stored events in order, which the observers write to a shared string
 * list. The tests compare that list with the expected call sequence, including rounds in which an
 * observer changes the registrations, notifies again, throws or destroys the subject. Others check
 * that destroying an observer or a subject removes the tracking between them. Logs are declared
 * before the observers that refer to them, so they outlive them.
 */
#include "Orlo.System.NotifyProperty.h"

#include "Orlo.System.Exceptions.h"
#include "Orlo.System.SmartReferences.h"
#include "TestLogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace {

// An observer that records "Name:Property" for each call, and may act when called.
template <typename Base> class TObserverOf : public Base {
public:
  TObserverOf(QString Name, QStringList &Log) : FName(std::move(Name)), FLog(Log) {}

  // Builds a new value on each call. Adding and removing still work with separate values, because
  // the subject matches them by what they are bound to.
  TPropertyChangedEvent Event() { return TPropertyChangedEvent(this, &TObserverOf::Changed); }
  std::function<void(const QString &PropertyName)> OnCall;
  QObject *LastSender = nullptr;

private:
  void Changed(QObject *Sender, const QString &PropertyName) {
    LastSender = Sender;
    // The entry is written before OnCall runs, so calls caused by the action appear after this one
    // in the log.
    FLog.append(FName + QLatin1Char(':') + PropertyName);
    if (OnCall)
      OnCall(PropertyName);
  }

  QString FName;
  QStringList &FLog;
};
using TObserver = TObserverOf<QObject>;
using TValidObserver = TObserverOf<TValidObject>;

// Counts the rounds that get as far as the overload with a sender. The using declaration is needed
// because the override would otherwise hide the overload that takes just a property name.
class TCountingSubject : public TNotifyPropertyChanged {
public:
  void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) override {
    ++Rounds;
    TNotifyPropertyChanged::NotifyPropertyChanged(Sender, PropertyName);
  }
  using TNotifyPropertyChanged::NotifyPropertyChanged;
  int Rounds = 0;
};

class TUntrackingSubject : public TNotifyPropertyChanged {
public:
  // Turns off destruction tracking for this subject, so an observer must outlive it or be removed
  // by hand.
  bool TrackObservers() const override { return false; }
};

// Builds the expected log: Calls("P", {"O1", "O2"}) gives "O1:P", "O2:P".
QStringList Calls(const QString &Property, std::initializer_list<const char *> Names) {
  QStringList Result;
  for (const char *Name : Names)
    Result.append(QString::fromLatin1(Name) + QLatin1Char(':') + Property);
  return Result;
}

} // namespace

TEST(NotifyProperty, ObserverAddedTwiceIsCalledOnce) {
  QStringList Log;
  TNotifyPropertyChanged Subject;
  TObserver Observer(QStringLiteral("O"), Log);
  Subject.AddObserver(Observer.Event());
  Subject.AddObserver(Observer.Event());
  EXPECT_EQ(Subject.ObserverCount(), 1);

  Subject.NotifyPropertyChanged(QStringLiteral("Extension"));
  EXPECT_EQ(Log, QStringList(QStringLiteral("O:Extension")));
  // Without an explicit sender the subject passes itself.
  EXPECT_EQ(Observer.LastSender, &Subject);

  QObject OtherSender;
  Subject.NotifyPropertyChanged(&OtherSender, QStringLiteral("Name"));
  EXPECT_EQ(Observer.LastSender, &OtherSender);
}

TEST(NotifyProperty, NoObserverMeansNoRound) {
  QStringList Log;
  TCountingSubject Subject;
  TObserver Observer(QStringLiteral("O"), Log);
  Subject.NotifyPropertyChanged(QStringLiteral("Name"));
  // With no observers, the short overload returns without reaching the one that counts.
  EXPECT_EQ(Subject.Rounds, 0);

  Subject.AddObserver(Observer.Event());
  Subject.NotifyPropertyChanged(QStringLiteral("Name"));
  EXPECT_EQ(Subject.Rounds, 1);

  TObserver Unknown(QStringLiteral("U"), Log);
  // Removing an event that was not added must leave the registered one in place.
  Subject.RemoveObserver(Unknown.Event());
  EXPECT_EQ(Subject.ObserverCount(), 1);
  Subject.RemoveObserver(Observer.Event());
  Subject.NotifyPropertyChanged(QStringLiteral("Name"));
  EXPECT_EQ(Subject.Rounds, 1);
  EXPECT_EQ(Log, QStringList(QStringLiteral("O:Name")));
}

TEST(NotifyProperty, ObserverIsDroppedWhenItsObjectIsDestroyed) {
  struct Case {
    const char *Name;
    // Make returns the observer as a plain QObject and also fills in a function that casts it back
    // to its real type. The cast in each case must therefore name the type which that case
    // creates.
    std::function<std::unique_ptr<QObject>(QStringList &, std::function<TPropertyChangedEvent(QObject *)> &)>
        Make;
  };
  const Case Cases[] = {
      {"PlainQObject",
       [](QStringList &Log, std::function<TPropertyChangedEvent(QObject *)> &Event) -> std::unique_ptr<QObject> {
         Event = [](QObject *Obj) { return static_cast<TObserver *>(Obj)->Event(); };
         return std::make_unique<TObserver>(QStringLiteral("O"), Log);
       }},
      {"ValidObject",
       [](QStringList &Log, std::function<TPropertyChangedEvent(QObject *)> &Event) -> std::unique_ptr<QObject> {
         Event = [](QObject *Obj) { return static_cast<TValidObserver *>(Obj)->Event(); };
         return std::make_unique<TValidObserver>(QStringLiteral("O"), Log);
       }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QStringList Log;
    std::function<TPropertyChangedEvent(QObject *)> EventOf;
    std::unique_ptr<QObject> Observer = C.Make(Log, EventOf);
    TNotifyPropertyChanged First;
    TNotifyPropertyChanged Second;
    First.AddObserver(EventOf(Observer.get()));
    Second.AddObserver(EventOf(Observer.get()));
    EXPECT_TRUE(IsObjectTracked(Observer.get()));

    // Kept as a lookup key for after the destruction; the pointer is not dereferenced from then
    // on.
    const QObject *Address = Observer.get();
    // Two subjects hold the same observer, so its destruction has to reach both of them, not just
    // the first one registered.
    Observer.reset();
    EXPECT_EQ(First.ObserverCount(), 0);
    EXPECT_EQ(Second.ObserverCount(), 0);
    EXPECT_FALSE(IsObjectTracked(Address));
    // A registration left behind would call into the destroyed observer here.
    First.NotifyPropertyChanged(QStringLiteral("Name"));
    Second.NotifyPropertyChanged(QStringLiteral("Name"));
    EXPECT_TRUE(Log.isEmpty());
  }
}

TEST(NotifyProperty, DestroyListenerFollowsTrackObservers) {
  QStringList Log;
  TObserver Observer(QStringLiteral("O"), Log);
  {
    TUntrackingSubject Subject;
    // The observer is still called although nothing is tracked; this block supplies the single
    // entry expected in the log at the end.
    Subject.AddObserver(Observer.Event());
    EXPECT_FALSE(IsObjectTracked(&Observer));
    EXPECT_EQ(DestroyListenerCount(static_cast<QObject *>(&Subject)), 0);
    Subject.NotifyPropertyChanged(QStringLiteral("Name"));
  }
  auto Subject = std::make_unique<TNotifyPropertyChanged>();
  const QObject *Address = Subject.get();
  EXPECT_EQ(DestroyListenerCount(Address), 0) << "nothing is registered before the first observer";
  Subject->AddObserver(Observer.Event());
  EXPECT_EQ(DestroyListenerCount(Address), 1);
  Subject->RemoveObserver(Observer.Event());
  EXPECT_EQ(DestroyListenerCount(Address), 0) << "the last observer bound to an object withdraws the interest";
  Subject->AddObserver(Observer.Event());
  EXPECT_EQ(DestroyListenerCount(Address), 1);
  // The subject still has an observer here, so its own destruction has to withdraw the listener.
  Subject.reset();
  EXPECT_EQ(DestroyListenerCount(Address), 0);
  EXPECT_EQ(Log, QStringList(QStringLiteral("O:Name")));
}

TEST(NotifyProperty, ObserversChangedDuringTheRound) {
  // O1..O4 are registered; O2 acts once, in the first round ("P"); the second round ("Q") shows what stayed.
  struct TContext {
    // Held by pointer so that an action can destroy the subject in mid-round. As the first member
    // it is destroyed last, after the observers.
    std::unique_ptr<TNotifyPropertyChanged> Subject;
    std::array<std::unique_ptr<TObserver>, 5> Observers;
    // Numbers start at 1 to match the names, so EventOf(2) uses Observers[1]. The slot must still
    // hold an observer.
    TPropertyChangedEvent EventOf(int Number) { return Observers[Number - 1]->Event(); }
  };
  struct Case {
    const char *Name;
    std::function<void(TContext &)> Action;
    QStringList FirstRound;
    QStringList SecondRound;
  };
  const Case Cases[] = {
      {"RemovesItself", [](TContext &X) { X.Subject->RemoveObserver(X.EventOf(2)); },
       Calls(QStringLiteral("P"), {"O1", "O2", "O3", "O4"}), Calls(QStringLiteral("Q"), {"O1", "O3", "O4"})},
      {"RemovesEarlierObserver", [](TContext &X) { X.Subject->RemoveObserver(X.EventOf(1)); },
       Calls(QStringLiteral("P"), {"O1", "O2", "O3", "O4"}), Calls(QStringLiteral("Q"), {"O2", "O3", "O4"})},
      {"RemovesLaterObserver", [](TContext &X) { X.Subject->RemoveObserver(X.EventOf(3)); },
       Calls(QStringLiteral("P"), {"O1", "O2", "O4"}), Calls(QStringLiteral("Q"), {"O1", "O2", "O4"})},
      {"AddsObserver", [](TContext &X) { X.Subject->AddObserver(X.EventOf(5)); },
       Calls(QStringLiteral("P"), {"O1", "O2", "O3", "O4", "O5"}),
       Calls(QStringLiteral("Q"), {"O1", "O2", "O3", "O4", "O5"})},
      {"RemovesItselfAndAddsAgain",
       [](TContext &X) {
         X.Subject->RemoveObserver(X.EventOf(2));
         // The new registration goes to the end and is reached in the running round, so O2 is
         // called a second time after O4.
         X.Subject->AddObserver(X.EventOf(2));
       },
       Calls(QStringLiteral("P"), {"O1", "O2", "O3", "O4", "O2"}), Calls(QStringLiteral("Q"), {"O1", "O3", "O4", "O2"})},
      {"DestroysLaterObserversObject", [](TContext &X) { X.Observers[2].reset(); },
       Calls(QStringLiteral("P"), {"O1", "O2", "O4"}), Calls(QStringLiteral("Q"), {"O1", "O2", "O4"})},
      {"NotifiesAgain", [](TContext &X) { X.Subject->NotifyPropertyChanged(QStringLiteral("Inner")); },
       Calls(QStringLiteral("P"), {"O1", "O2"}) + Calls(QStringLiteral("Inner"), {"O1", "O2", "O3", "O4"}) +
           Calls(QStringLiteral("P"), {"O3", "O4"}),
       Calls(QStringLiteral("Q"), {"O1", "O2", "O3", "O4"})},
      {"RemovesLaterObserverThenNotifiesAgain",
       [](TContext &X) {
         X.Subject->RemoveObserver(X.EventOf(3));
         // O3 is already removed, so both the inner round and the rest of the outer one skip it.
         X.Subject->NotifyPropertyChanged(QStringLiteral("Inner"));
       },
       Calls(QStringLiteral("P"), {"O1", "O2"}) + Calls(QStringLiteral("Inner"), {"O1", "O2", "O4"}) +
           Calls(QStringLiteral("P"), {"O4"}),
       Calls(QStringLiteral("Q"), {"O1", "O2", "O4"})},
      {"DestroysTheSubject", [](TContext &X) { X.Subject.reset(); }, Calls(QStringLiteral("P"), {"O1", "O2"}),
       QStringList()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QStringList Log;
    TContext X;
    X.Subject = std::make_unique<TNotifyPropertyChanged>();
    // Five observers are created but four are registered; O5 is kept for the case that adds one.
    for (int Number = 1; Number <= 5; ++Number)
      X.Observers[Number - 1] = std::make_unique<TObserver>(QStringLiteral("O%1").arg(Number), Log);
    for (int Number = 1; Number <= 4; ++Number)
      X.Subject->AddObserver(X.EventOf(Number));
    bool Acted = false;
    X.Observers[1]->OnCall = [&](const QString &) {
      // The flag is set before the action runs. When O2 notifies again, the nested call finds it
      // true and returns, which prevents endless recursion. For "NotifiesAgain" the log becomes
      // O1:P, O2:P, then O1 to O4 with Inner, then O3:P, O4:P.
      if (std::exchange(Acted, true))
        return;
      C.Action(X);
    };

    X.Subject->NotifyPropertyChanged(QStringLiteral("P"));
    EXPECT_EQ(Log, C.FirstRound);
    Log.clear();
    // The case that destroys the subject ends here; its first round must have stopped after O2.
    if (!X.Subject)
      continue;
    // Each remaining observer is called once in the second round, so the expected calls also give
    // the count.
    EXPECT_EQ(X.Subject->ObserverCount(), C.SecondRound.size());
    X.Subject->NotifyPropertyChanged(QStringLiteral("Q"));
    EXPECT_EQ(Log, C.SecondRound);
  }
}

TEST(NotifyProperty, ObserverExceptionEndsTheRoundAndPropagates) {
  QStringList Log;
  TNotifyPropertyChanged Subject;
  TObserver O1(QStringLiteral("O1"), Log);
  TObserver O2(QStringLiteral("O2"), Log);
  TObserver O3(QStringLiteral("O3"), Log);
  for (TObserver *Observer : {&O1, &O2, &O3})
    Subject.AddObserver(Observer->Event());
  // O1 removes itself before O2 throws, so the aborted round already contains a removal that has
  // to last.
  O1.OnCall = [&](const QString &) { Subject.RemoveObserver(O1.Event()); };
  // Throws for "P" alone, so the later "Q" round can run to its end.
  O2.OnCall = [](const QString &PropertyName) {
    if (PropertyName == QStringLiteral("P"))
      throw ECustomException(QStringLiteral("observer failed"));
  };

  try {
    Subject.NotifyPropertyChanged(QStringLiteral("P"));
    ADD_FAILURE() << "no exception";
  } catch (const ECustomException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("observer failed"));
  }
  EXPECT_EQ(Log, Calls(QStringLiteral("P"), {"O1", "O2"}));

  Log.clear();
  // Three observers minus O1 leave two: the exception neither undoes the removal nor blocks the
  // next round.
  EXPECT_EQ(Subject.ObserverCount(), 2);
  Subject.NotifyPropertyChanged(QStringLiteral("Q"));
  EXPECT_EQ(Log, Calls(QStringLiteral("Q"), {"O2", "O3"}));
}

TEST(NotifyProperty, ValidityCheckOfRemoveObserverOnDestroyedObject) {
  // RemoveObserver cannot be called on a destroyed object in C++; its check is the free routine on the
  // object's address, which never reads the object.
  const TTestLogCapture Log;
  auto *Subject = new TNotifyPropertyChanged;
  const QObject *Address = Subject;
  delete Subject;
  EXPECT_FALSE(IsValidObject(Address, QString(), QStringLiteral("TNotifyPropertyChanged.RemoveObserver")));
  EXPECT_EQ(Log.Messages(),
            QStringList(QStringLiteral(
                "***** Error 100224. Accessing destroyed object. [] [TNotifyPropertyChanged.RemoveObserver]")));
}

TEST(NotifyProperty, ObserverOfNonQObjectIsKeptUntracked) {
  struct TPlainObserver {
    void Changed(QObject *, const QString &PropertyName) { Names.append(PropertyName); }
    QStringList Names;
  };
  TPlainObserver Observer;
  const TPropertyChangedEvent Event(&Observer, &TPlainObserver::Changed);
  // The receiver is not a QObject, so there is no object whose destruction could be followed. The
  // observer has to stay alive until it is removed.
  EXPECT_EQ(Event.Object(), nullptr);
  TNotifyPropertyChanged Subject;
  Subject.AddObserver(Event);
  Subject.NotifyPropertyChanged(QStringLiteral("Name"));
  // Removal still finds the registration without a tracked object, so "Other" does not reach the
  // observer.
  Subject.RemoveObserver(Event);
  Subject.NotifyPropertyChanged(QStringLiteral("Other"));
  EXPECT_EQ(Observer.Names, QStringList(QStringLiteral("Name")));
}
