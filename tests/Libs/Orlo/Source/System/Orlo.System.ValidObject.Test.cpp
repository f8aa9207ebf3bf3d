/*
 * Checks how addresses of TValidObject instances are judged live, destroyed or never registered,
 * and which text or log line follows. ValidateObject rejects only destroyed addresses, while
 * CheckAddress also rejects nil and unregistered objects. IsValidObject and ReportInvalidObject
 * write to the log, which the tests read through TTestLogCapture. The registry and the diagnostic
 * switch outlive a single test, so tests end the objects they build in slots and turn the switch
 * back on.
 */
#include "Orlo.System.ValidObject.h"

#include "TestLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace {

// Storage for objects whose address the test chooses: destroying and re-creating an object in the same slot
// is the only reliable way to make an address be reused.
struct alignas(TValidObject) TSlot {
  // Raw bytes: a slot neither constructs nor destroys an object, so the tests pair placement new
  // with an explicit destructor call.
  unsigned char Bytes[sizeof(TValidObject)];
};

// The bracketed names are the caller's arguments, not anything read from the object.
const QString DestroyedText = QStringLiteral("Error 100224. Accessing destroyed object. [TFoo] [TBar.Baz]");

} // namespace

TEST(ValidObject, VerdictsOfValidateObject) {
  // Created before the delete below: a TValidObject allocated afterwards could receive the freed
  // address and make the Destroyed case live again.
  auto Live = std::make_unique<TValidObject>();
  QObject PlainObject;
  auto *Destroyed = new TValidObject;
  delete Destroyed;
  TSlot Slot;
  auto *First = new (Slot.Bytes) TValidObject;
  First->~TValidObject();
  auto *Reused = new (Slot.Bytes) TValidObject;

  struct Case {
    const char *Name;
    const QObject *Obj;
    bool Valid;
    QString Msg;
  };
  const Case Cases[] = {
      {"Nil", nullptr, true, QString()},
      {"Live", Live.get(), true, QString()},
      {"Destroyed", Destroyed, false, DestroyedText},
      {"NotAValidObject", &PlainObject, true, QString()},
      {"AddressReusedByNewObject", Reused, true, QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Starts non-empty so that a passing verdict must clear the text, not merely leave it alone.
    QString Msg = QStringLiteral("stale");
    EXPECT_EQ(ValidateObject(C.Obj, QStringLiteral("TFoo"), QStringLiteral("TBar.Baz"), Msg), C.Valid);
    EXPECT_EQ(Msg, C.Msg);
  }
  Reused->~TValidObject();
}

TEST(ValidObject, VerdictsOfIsValidAndCheckAddress) {
  TValidObject Live;
  QObject PlainObject;
  auto *Destroyed = new TValidObject;
  delete Destroyed;

  QString Msg = QStringLiteral("stale");
  EXPECT_TRUE(Live.IsValid(QStringLiteral("TFoo"), QStringLiteral("TBar.Baz"), Msg));
  EXPECT_EQ(Msg, QString());

  struct Case {
    const char *Name;
    const QObject *Obj;
    QString Msg;
  };
  const Case Cases[] = {
      {"Nil", nullptr, QStringLiteral("Error 100223. Accessing nil object.")},
      {"Live", &Live, QString()},
      {"Destroyed", Destroyed, DestroyedText},
      {"NeverRegistered", &PlainObject,
       QStringLiteral("Error 100225. Accessing uninitialized object. [TFoo] [TBar.Baz]")},
  };
  // Msg carries over between cases: Live comes after Nil and so has to wipe the nil error text.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TValidObject::CheckAddress(C.Obj, QStringLiteral("TFoo"), QStringLiteral("TBar.Baz"), Msg),
              C.Msg.isEmpty());
    EXPECT_EQ(Msg, C.Msg);
  }
}

TEST(ValidObject, IsValidObjectLogsFailuresOnly) {
  const TTestLogCapture Log;
  TValidObject Live;
  auto *Destroyed = new TValidObject;
  delete Destroyed;

  EXPECT_TRUE(IsValidObject(&Live, QStringLiteral("TFoo"), QStringLiteral("TBar.Baz")));
  EXPECT_TRUE(IsValidObject(nullptr, QStringLiteral("TFoo"), QStringLiteral("TBar.Baz")));
  EXPECT_TRUE(Log.Messages().isEmpty());

  EXPECT_FALSE(IsValidObject(Destroyed, QStringLiteral("TFoo"), QStringLiteral("TBar.Baz")));
  // An empty class name still prints its brackets, giving "[] [Caller]".
  ReportInvalidObject(Destroyed, QString(), QStringLiteral("Caller"));
  EXPECT_EQ(Log.Messages(),
            QStringList({QStringLiteral("***** ") + DestroyedText,
                         QStringLiteral("***** Error 100224. Accessing destroyed object. [] [Caller]")}));
}

TEST(ValidObject, SwitchTurnsTheDiagnosticOff) {
  const TTestLogCapture Log;
  auto *Destroyed = new TValidObject;
  delete Destroyed;
  ASSERT_TRUE(ValidityCheckEnabled());
  // Until the switch is on again, results are only collected in locals. An ASSERT that returned in
  // between would leave the diagnostic off for later tests.
  SetValidityCheckEnabled(false);
  const bool Verdict = IsValidObject(Destroyed, QStringLiteral("TFoo"), QStringLiteral("TBar.Baz"));
  ReportInvalidObject(Destroyed, QStringLiteral("TFoo"), QStringLiteral("TBar.Baz"));
  QString Msg;
  const bool Validated = ValidateObject(Destroyed, QStringLiteral("TFoo"), QStringLiteral("TBar.Baz"), Msg);
  SetValidityCheckEnabled(true);

  // With the diagnostic off, even a destroyed object passes IsValidObject.
  EXPECT_TRUE(Verdict);
  EXPECT_TRUE(Log.Messages().isEmpty());
  // The verdict itself does not depend on the diagnostic switch.
  EXPECT_FALSE(Validated);
  EXPECT_EQ(Msg, DestroyedText);
}

TEST(ValidObject, DestroyedSetForgetsOldestAddressesOnly) {
  // Slot 0 is destroyed twice (its address reused in between), so the queue of destroyed addresses holds an
  // older, stale record of it that must not drop the newer one when it leaves the queue.
  std::vector<TSlot> Slots(ValidObjectDestroyedCapacity + 1);
  // Builds an object and ends it at once, which leaves the slot's address recorded as destroyed.
  const auto Destroy = [&Slots](size_t Index) { (new (Slots[Index].Bytes) TValidObject)->~TValidObject(); };
  const auto Verdict = [&Slots](size_t Index) {
    QString Msg;
    return ValidateObject(reinterpret_cast<const QObject *>(Slots[Index].Bytes), QString(), QString(), Msg);
  };

  // With a capacity of 4 the calls would be 0, 0, 1, 2, 3: five records but four addresses, so
  // slot 0 must still be known. Destroying slot 4 then adds a fifth address and pushes out slot 0,
  // the oldest.
  Destroy(0);
  Destroy(0);
  for (size_t Index = 1; Index < static_cast<size_t>(ValidObjectDestroyedCapacity); ++Index)
    Destroy(Index);
  EXPECT_FALSE(Verdict(0));
  EXPECT_FALSE(Verdict(1));

  Destroy(ValidObjectDestroyedCapacity);
  // A forgotten address counts as never registered, which ValidateObject accepts.
  EXPECT_TRUE(Verdict(0)) << "the oldest address leaves the full set";
  EXPECT_FALSE(Verdict(1));
  EXPECT_FALSE(Verdict(ValidObjectDestroyedCapacity));
}

TEST(ValidObject, ManyObjectsKeepTheirOwnVerdicts) {
  // Enough objects to make the registry grow several times, destroyed in an order that leaves gaps in runs
  // of neighbouring addresses; every address must still give its own verdict.
  constexpr size_t Count = 20000;
  std::vector<TSlot> Slots(Count);
  // The cast relies on the QObject base lying at the very start of the slot.
  const auto Object = [&Slots](size_t Index) { return reinterpret_cast<QObject *>(Slots[Index].Bytes); };
  for (size_t Index = 0; Index < Count; ++Index)
    new (Slots[Index].Bytes) TValidObject;
  // Picks 0, 1, 4, 7, 10, 13, 14 and so on, 8572 of the 20000 slots. ValidObjectDestroyedCapacity
  // must be at least that large, or forgotten addresses would read as valid and be counted in
  // Wrong.
  const auto Destroyed = [](size_t Index) { return Index % 3 == 1 || Index % 7 == 0; };
  for (size_t Step = 0; Step < Count; ++Step) {
    // 7919 shares no factor with 20000, so the steps 0, 7919, 15838, 3757 and onward visit each
    // slot exactly once and no object is destroyed twice.
    const size_t Index = (Step * 7919) % Count;
    if (Destroyed(Index))
      static_cast<TValidObject *>(Object(Index))->~TValidObject();
  }
  size_t Wrong = 0;
  for (size_t Index = 0; Index < Count; ++Index) {
    QString Msg;
    const bool Valid = ValidateObject(Object(Index), QString(), QString(), Msg);
    // A slot is right only when both answers are the opposite of Destroyed. Counting mismatches
    // gives one failure instead of thousands.
    if (IsLiveValidObject(Object(Index)) == Destroyed(Index) || Valid == Destroyed(Index))
      ++Wrong;
  }
  EXPECT_EQ(Wrong, 0u);
  // A new object at a destroyed address is live again.
  for (size_t Index = 0; Index < Count; ++Index)
    if (Destroyed(Index))
      new (Slots[Index].Bytes) TValidObject;
  for (size_t Index = 0; Index < Count; ++Index) {
    EXPECT_TRUE(IsLiveValidObject(Object(Index))) << Index;
    // The vector frees only bytes, so the objects must be ended here, before their storage goes.
    static_cast<TValidObject *>(Object(Index))->~TValidObject();
  }
}
