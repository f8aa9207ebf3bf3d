#include "Orlo.System.ValidObject.h"

#include "Orlo.System.Logging.h"
#include "Orlo.System.SmartReferences.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::array<char, 10> LiveMarker{'4', '7', '1', '1', '0', '8', '1', '5', '2', '9'};
constexpr std::array<char, 10> DestroyedMarker{'9', '0', '3', '6', '2', '7', '4', '4', '1', '8'};

// Enough to catch the typical stale reference (an observer or binding target destroyed a moment ago) while
// keeping the memory of the registry small; older addresses fall back to "unknown, therefore valid".
constexpr size_t DestroyedCapacity = ValidObjectDestroyedCapacity;

enum class TAddressState { Unknown, Live, Destroyed };

class TObjectRegistry {
public:
  void AddLive(const void *Address) {
    const std::lock_guard<std::mutex> Guard(FLock);
    FDestroyed.erase(Address);
    FLive.insert(Address);
  }

  void MarkDestroyed(const void *Address) {
    const std::lock_guard<std::mutex> Guard(FLock);
    FLive.erase(Address);
    const std::uint64_t Sequence = ++FSequence;
    FDestroyed[Address] = Sequence;
    FOrder.emplace_back(Address, Sequence);
    while (FOrder.size() > DestroyedCapacity) {
      const auto [Oldest, OldestSequence] = FOrder.front();
      FOrder.pop_front();
      // A stale queue entry (the address was reused and destroyed again later) must not drop the newer record.
      const auto Found = FDestroyed.find(Oldest);
      if (Found != FDestroyed.end() && Found->second == OldestSequence)
        FDestroyed.erase(Found);
    }
  }

  TAddressState State(const void *Address) const {
    const std::lock_guard<std::mutex> Guard(FLock);
    if (FLive.count(Address) != 0)
      return TAddressState::Live;
    if (FDestroyed.count(Address) != 0)
      return TAddressState::Destroyed;
    return TAddressState::Unknown;
  }

private:
  mutable std::mutex FLock;
  std::unordered_set<const void *> FLive;
  std::unordered_map<const void *, std::uint64_t> FDestroyed;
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
