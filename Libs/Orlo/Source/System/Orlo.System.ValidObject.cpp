#include "Orlo.System.ValidObject.h"

#include "Orlo.System.Logging.h"
#include "Orlo.System.SmartReferences.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr std::array<char, 10> LiveMarker{'4', '7', '1', '1', '0', '8', '1', '5', '2', '9'};
constexpr std::array<char, 10> DestroyedMarker{'9', '0', '3', '6', '2', '7', '4', '4', '1', '8'};

// Enough to catch the typical stale reference (an observer or binding target destroyed a moment ago) while
// keeping the memory of the registry small; older addresses fall back to "unknown, therefore valid".
constexpr size_t DestroyedCapacity = ValidObjectDestroyedCapacity;

enum class TAddressState { Unknown, Live, Destroyed };

// A table from object addresses to values, with open addressing: one probe sequence in one array, no node per
// entry. Every model object registers and unregisters itself, so this sits on the path of every construction
// and destruction. The null address marks a free slot (a live object never has it).
template <typename TValue> class TAddressTable {
public:
  TValue *Find(const void *Address) {
    if (FCount == 0)
      return nullptr;
    for (size_t Slot = Home(Address);; Slot = (Slot + 1) & FMask) {
      if (FSlots[Slot].Key == Address)
        return &FSlots[Slot].Value;
      if (FSlots[Slot].Key == nullptr)
        return nullptr;
    }
  }

  const TValue *Find(const void *Address) const { return const_cast<TAddressTable *>(this)->Find(Address); }

  /// Inserts Address with Value, or overwrites the value it has.
  void Put(const void *Address, TValue Value) {
    if ((FCount + 1) * 2 > FSlots.size())
      Grow();
    size_t Slot = Home(Address);
    while (FSlots[Slot].Key != nullptr && FSlots[Slot].Key != Address)
      Slot = (Slot + 1) & FMask;
    if (FSlots[Slot].Key == nullptr)
      ++FCount;
    FSlots[Slot] = TEntry{Address, Value};
  }

  /// Removes Address (nothing when absent), moving back the entries of its probe run so none is lost.
  void Erase(const void *Address) {
    if (FCount == 0)
      return;
    size_t Slot = Home(Address);
    while (FSlots[Slot].Key != Address) {
      if (FSlots[Slot].Key == nullptr)
        return;
      Slot = (Slot + 1) & FMask;
    }
    --FCount;
    size_t Hole = Slot;
    for (size_t Next = (Hole + 1) & FMask; FSlots[Next].Key != nullptr; Next = (Next + 1) & FMask) {
      const size_t Wanted = Home(FSlots[Next].Key);
      // The entry may fill the hole when its home is not within (Hole, Next], cyclically.
      const bool Stays = Hole <= Next ? (Wanted > Hole && Wanted <= Next) : (Wanted > Hole || Wanted <= Next);
      if (Stays)
        continue;
      FSlots[Hole] = FSlots[Next];
      Hole = Next;
    }
    FSlots[Hole] = TEntry{};
  }

private:
  struct TEntry {
    const void *Key = nullptr;
    TValue Value{};
  };

  size_t Home(const void *Address) const {
    // Addresses are aligned: the multiplication spreads the significant bits over the top ones taken.
    const auto Bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Address));
    return static_cast<size_t>((Bits * 0x9E3779B97F4A7C15ull) >> FShift) & FMask;
  }

  void Grow() {
    std::vector<TEntry> Old = std::move(FSlots);
    const size_t Size = Old.empty() ? 1024 : Old.size() * 2;
    FSlots.assign(Size, TEntry{});
    FMask = Size - 1;
    FShift = 64 - static_cast<unsigned>(std::countr_zero(Size));
    FCount = 0;
    for (const TEntry &Entry : Old)
      if (Entry.Key != nullptr)
        Put(Entry.Key, Entry.Value);
  }

  std::vector<TEntry> FSlots;
  size_t FMask = 0;
  unsigned FShift = 64;
  size_t FCount = 0;
};

class TObjectRegistry {
public:
  void AddLive(const void *Address) {
    const std::lock_guard<std::mutex> Guard(FLock);
    // Replaces a destroyed record of the same address.
    FStates.Put(Address, LiveState);
  }

  void MarkDestroyed(const void *Address) {
    const std::lock_guard<std::mutex> Guard(FLock);
    const std::uint64_t Sequence = ++FSequence;
    FStates.Put(Address, Sequence);
    FOrder.emplace_back(Address, Sequence);
    while (FOrder.size() > DestroyedCapacity) {
      const auto [Oldest, OldestSequence] = FOrder.front();
      FOrder.pop_front();
      // A stale queue entry (the address was reused, and maybe destroyed again later) must not drop the newer
      // record.
      const std::uint64_t *Found = FStates.Find(Oldest);
      if (Found != nullptr && *Found == OldestSequence)
        FStates.Erase(Oldest);
    }
  }

  TAddressState State(const void *Address) const {
    const std::lock_guard<std::mutex> Guard(FLock);
    const std::uint64_t *Found = FStates.Find(Address);
    if (Found == nullptr)
      return TAddressState::Unknown;
    return *Found == LiveState ? TAddressState::Live : TAddressState::Destroyed;
  }

private:
  // One record per address, so that each change is one probe: live, or the sequence number of its
  // destruction (from 1 on).
  static constexpr std::uint64_t LiveState = 0;

  mutable std::mutex FLock;
  TAddressTable<std::uint64_t> FStates;
  std::deque<std::pair<const void *, std::uint64_t>> FOrder;
  std::uint64_t FSequence = 0;
};

TObjectRegistry &Registry() {
  // Never destroyed: objects may still be destroyed during static destruction at exit.
  static TObjectRegistry *Instance = new TObjectRegistry;
  return *Instance;
}

std::atomic<bool> &CheckEnabled() {
  static std::atomic<bool> Enabled{true};
  return Enabled;
}

QString Suffix(const QString &ClassName, const QString &Location) {
  return QStringLiteral(" [") + ClassName + QStringLiteral("] [") + Location + QLatin1Char(']');
}

QString StateMessage(TAddressState State, const QString &ClassName, const QString &Location) {
  switch (State) {
  case TAddressState::Live:
    return QString();
  case TAddressState::Destroyed:
    return QStringLiteral("Error 100224. Accessing destroyed object.") + Suffix(ClassName, Location);
  case TAddressState::Unknown:
    return QStringLiteral("Error 100225. Accessing uninitialized object.") + Suffix(ClassName, Location);
  }
  return QString();
}

QString InvalidObjectMessage(const QString &ClassName, const QString &Location) {
  try {
    return QStringLiteral("Invalid object") + Suffix(ClassName, Location);
  } catch (...) {
    return QStringLiteral("Invalid object");
  }
}

bool LogIfInvalid(const QObject *Obj, const QString &ClassName, const QString &Location) {
  if (!CheckEnabled().load(std::memory_order_relaxed))
    return true;
  QString Msg;
  if (ValidateObject(Obj, ClassName, Location, Msg))
    return true;
  try {
    TLogging::Log(QStringLiteral("***** ") + Msg);
  } catch (...) {
    // Building the line ran out of memory; the verdict still stands.
  }
  return false;
}

} // namespace

TValidObject::TValidObject(QObject *Parent) : QObject(Parent) {
  Registry().AddLive(static_cast<const QObject *>(this));
  FSignature = LiveMarker;
}

TValidObject::~TValidObject() {
  ObjectDestroying(this);
  FSignature = DestroyedMarker;
  try {
    Registry().MarkDestroyed(static_cast<const QObject *>(this));
  } catch (...) {
    // Out of memory for the destroyed record: the address is then merely unknown, which counts as valid.
  }
}

bool TValidObject::IsValid(const QString &ClassName, const QString &Location, QString &Msg) const {
  if (!CheckAddress(this, ClassName, Location, Msg))
    return false;
  // The registry says live, so the memory is ours to read: a marker that differs means it was overwritten.
  if (FSignature == LiveMarker)
    return true;
  try {
    static constexpr std::array<char, 10> Empty{};
    Msg = (FSignature == Empty ? QStringLiteral("Error 100225. Accessing uninitialized object.")
                               : QStringLiteral("Error 100226. Accessing uninitialized object.")) +
          Suffix(ClassName, Location);
  } catch (...) {
    Msg = InvalidObjectMessage(ClassName, Location);
  }
  return false;
}

bool TValidObject::CheckAddress(const QObject *Obj, const QString &ClassName, const QString &Location,
                                QString &Msg) {
  try {
    Msg.clear();
    if (!Obj) {
      Msg = QStringLiteral("Error 100223. Accessing nil object.");
      return false;
    }
    Msg = StateMessage(Registry().State(Obj), ClassName, Location);
  } catch (...) {
    Msg = InvalidObjectMessage(ClassName, Location);
  }
  return Msg.isEmpty();
}

bool ValidateObject(const QObject *Obj, const QString &ClassName, const QString &Location, QString &Msg) {
  try {
    Msg.clear();
    if (!Obj)
      return true;
    // An address the registry does not know belongs to an object that is not a TValidObject: valid.
    const TAddressState State = Registry().State(Obj);
    if (State == TAddressState::Unknown)
      return true;
    Msg = StateMessage(State, ClassName, Location);
  } catch (...) {
    Msg = InvalidObjectMessage(ClassName, Location);
  }
  return Msg.isEmpty();
}

bool IsValidObject(const QObject *Obj, const QString &ClassName, const QString &Location) {
  return LogIfInvalid(Obj, ClassName, Location);
}

void ReportInvalidObject(const QObject *Obj, const QString &ClassName, const QString &Location) {
  LogIfInvalid(Obj, ClassName, Location);
}

bool ValidityCheckEnabled() { return CheckEnabled().load(std::memory_order_relaxed); }

void SetValidityCheckEnabled(bool Value) { CheckEnabled().store(Value, std::memory_order_relaxed); }

bool IsLiveValidObject(const QObject *Obj) {
  if (!Obj)
    return false;
  try {
    return Registry().State(Obj) == TAddressState::Live;
  } catch (...) {
    return false;
  }
}
