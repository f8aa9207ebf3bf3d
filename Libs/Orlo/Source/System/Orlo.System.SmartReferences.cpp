#include "Orlo.System.SmartReferences.h"

#include "Orlo.System.AppException.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.ValidObject.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct TSmartReferences {
  std::mutex Lock;
  std::atomic<bool> Finalizing{false};
  std::unordered_set<const void *> Tracked;
  // QObjects that are not TValidObjects and whose `destroyed` signal is connected to the report.
  std::unordered_set<const void *> Watched;
  std::unordered_map<const void *, std::vector<TNotifyEvent>> Listeners;
};

TSmartReferences &References() {
  // Never destroyed: objects may still be destroyed during static destruction at exit.
  static TSmartReferences *Instance = new TSmartReferences;
  return *Instance;
}

const void *ListenerKey(const TNotifyEvent &Listener) {
  if (Listener.Object())
    return Listener.Object();
  return Listener.Data();
}

// Call with the lock held. True when the caller must connect Obj's `destroyed` signal.
bool NeedsWatch(TSmartReferences &Refs, const QObject *Obj, bool IsValidObject) {
  if (!Obj || IsValidObject)
    return false;
  return Refs.Watched.insert(Obj).second;
}

void Watch(QObject *Obj) {
  QObject::connect(Obj, &QObject::destroyed, [](QObject *Destroyed) { ObjectDestroying(Destroyed); });
}

bool IsRegistered(TSmartReferences &Refs, const TNotifyEvent &Listener) {
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  const auto Found = Refs.Listeners.find(ListenerKey(Listener));
  if (Found == Refs.Listeners.end())
    return false;
  return std::find(Found->second.begin(), Found->second.end(), Listener) != Found->second.end();
}

void LogFailure(const QString &What, const std::exception_ptr &Error) noexcept {
  try {
    TLogging::Log(QStringLiteral("***** ObjectDestroying: ") + What + QLatin1Char(' ') + ExceptionClassName(Error) +
                  QStringLiteral(": ") + ExceptionMessage(Error));
  } catch (...) {
    // Nothing left to report with.
  }
}

} // namespace

void TrackObjectLifetime(QObject *Obj) {
  if (!Obj)
    return;
  TSmartReferences &Refs = References();
  if (Refs.Finalizing.load())
    return;
  const bool IsValidObject = IsLiveValidObject(Obj);
  bool Connect = false;
  {
    const std::lock_guard<std::mutex> Guard(Refs.Lock);
    if (!Refs.Tracked.insert(Obj).second)
      return;
    Connect = NeedsWatch(Refs, Obj, IsValidObject);
  }
  if (Connect)
    Watch(Obj);
}

void AddDestroyListener(const TNotifyEvent &Listener) {
  if (!Listener.IsAssigned())
    return;
  TSmartReferences &Refs = References();
  if (Refs.Finalizing.load())
    return;
  const QObject *Owner = Listener.Object();
  const bool IsValidObject = Owner && IsLiveValidObject(Owner);
  bool Connect = false;
  {
    const std::lock_guard<std::mutex> Guard(Refs.Lock);
    std::vector<TNotifyEvent> &List = Refs.Listeners[ListenerKey(Listener)];
    if (std::find(List.begin(), List.end(), Listener) != List.end())
      return;
    List.push_back(Listener);
    Connect = NeedsWatch(Refs, Owner, IsValidObject);
  }
  // The owner's entry must go with the owner, or a later report would call into a destroyed object.
  if (Connect)
    Watch(const_cast<QObject *>(Owner));
}

void RemoveDestroyListener(const TNotifyEvent &Listener) {
  TSmartReferences &Refs = References();
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  const auto Found = Refs.Listeners.find(ListenerKey(Listener));
  if (Found == Refs.Listeners.end())
    return;
  std::vector<TNotifyEvent> &List = Found->second;
  List.erase(std::remove(List.begin(), List.end(), Listener), List.end());
  if (List.empty())
    Refs.Listeners.erase(Found);
}

void ObjectDestroying(QObject *Obj) noexcept {
  if (!Obj)
    return;
  TSmartReferences &Refs = References();
  if (Refs.Finalizing.load())
    return;
  try {
    // The round works on a copy: listeners may add or remove listeners, or destroy other tracked objects.
    std::vector<TNotifyEvent> Round;
    {
      const std::lock_guard<std::mutex> Guard(Refs.Lock);
      if (Refs.Tracked.count(Obj) != 0) {
        // Obj's own listeners are left out: its derived parts are already destroyed when the report runs.
        for (const auto &Entry : Refs.Listeners) {
          if (Entry.first != Obj)
            Round.insert(Round.end(), Entry.second.begin(), Entry.second.end());
        }
      }
    }
    for (const TNotifyEvent &Listener : Round) {
      if (Refs.Finalizing.load())
        return;
      if (!IsRegistered(Refs, Listener))
        continue;
      try {
        Listener(Obj);
      } catch (...) {
        LogFailure(QStringLiteral("a destroy listener raised"), std::current_exception());
      }
    }
  } catch (...) {
    LogFailure(QStringLiteral("the destroy report failed"), std::current_exception());
  }
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  Refs.Listeners.erase(Obj);
  Refs.Tracked.erase(Obj);
  Refs.Watched.erase(Obj);
}

bool IsObjectTracked(const QObject *Obj) {
  TSmartReferences &Refs = References();
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  return Refs.Tracked.count(Obj) != 0;
}

int DestroyListenerCount(const void *Key) {
  TSmartReferences &Refs = References();
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  const auto Found = Refs.Listeners.find(Key);
  return Found == Refs.Listeners.end() ? 0 : static_cast<int>(Found->second.size());
}

void InitializeSmartReferences() { References().Finalizing.store(false); }

void FinalizeSmartReferences() {
  TSmartReferences &Refs = References();
  Refs.Finalizing.store(true);
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  Refs.Tracked.clear();
  Refs.Watched.clear();
  Refs.Listeners.clear();
}
