#include "Orlo.System.SmartReferences.h"

#include "Orlo.System.AppException.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.ValidObject.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// One listener registered through `AddDestroyInterest`, with the objects it watches and the sequence number
// of each interest. A flat list: a listener mostly watches a few objects, and one watching many (an observable
// with many observers) walks a list as long as its own observers on every change anyway.
struct TInterest {
  const void *Object;
  std::uint64_t Sequence;
};

struct TInterestHolder {
  TNotifyEvent Listener;
  std::vector<TInterest> Objects;

  std::vector<TInterest>::iterator Find(const void *Obj) {
    return std::find_if(Objects.begin(), Objects.end(), [Obj](const TInterest &Entry) { return Entry.Object == Obj; });
  }
};

struct TSmartReferences {
  std::mutex Lock;
  std::atomic<bool> Finalizing{false};
  std::unordered_set<const void *> Tracked;
  // QObjects that are not TValidObjects and whose `destroyed` signal is connected to the report.
  std::unordered_set<const void *> Watched;
  // Listeners told of every tracked destruction, by bound object.
  std::unordered_map<const void *, std::vector<TNotifyEvent>> Listeners;
  // Interests, from both sides: by watched object (ordered by registration) and by the listener's bound object.
  // Either side finds and drops an interest without walking the other's lists.
  std::unordered_map<const void *, std::map<std::uint64_t, TNotifyEvent>> Interests;
  std::unordered_map<const void *, std::vector<TInterestHolder>> Holders;
  std::uint64_t NextInterest = 1;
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

// Call with the lock held.
std::vector<TInterestHolder>::iterator FindHolder(std::vector<TInterestHolder> &List, const TNotifyEvent &Listener) {
  return std::find_if(List.begin(), List.end(),
                      [&Listener](const TInterestHolder &Holder) { return Holder.Listener == Listener; });
}

// Call with the lock held. Drops the interest numbered Sequence in Obj from the watched object's side.
void DropInterestIn(TSmartReferences &Refs, const void *Obj, std::uint64_t Sequence) {
  const auto Found = Refs.Interests.find(Obj);
  if (Found == Refs.Interests.end())
    return;
  Found->second.erase(Sequence);
  if (Found->second.empty())
    Refs.Interests.erase(Found);
}

// Call with the lock held. Drops every interest of the holders bound to Key.
void DropHolders(TSmartReferences &Refs, const void *Key) {
  const auto Found = Refs.Holders.find(Key);
  if (Found == Refs.Holders.end())
    return;
  for (const TInterestHolder &Holder : Found->second) {
    for (const TInterest &Interest : Holder.Objects)
      DropInterestIn(Refs, Interest.Object, Interest.Sequence);
  }
  Refs.Holders.erase(Found);
}

// Call with the lock held. Drops every interest in Obj from the listeners' side, then Obj's entry.
void DropInterestsIn(TSmartReferences &Refs, const void *Obj) {
  const auto Found = Refs.Interests.find(Obj);
  if (Found == Refs.Interests.end())
    return;
  for (const auto &Entry : Found->second) {
    const auto List = Refs.Holders.find(ListenerKey(Entry.second));
    if (List == Refs.Holders.end())
      continue;
    const auto Holder = FindHolder(List->second, Entry.second);
    if (Holder == List->second.end())
      continue;
    const auto Interest = Holder->Find(Obj);
    if (Interest != Holder->Objects.end())
      Holder->Objects.erase(Interest);
    if (Holder->Objects.empty())
      List->second.erase(Holder);
    if (List->second.empty())
      Refs.Holders.erase(List);
  }
  Refs.Interests.erase(Found);
}

bool IsStillInterested(TSmartReferences &Refs, const void *Obj, std::uint64_t Sequence) {
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  const auto Found = Refs.Interests.find(Obj);
  return Found != Refs.Interests.end() && Found->second.count(Sequence) != 0;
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
  const void *Key = ListenerKey(Listener);
  const auto Holders = Refs.Holders.find(Key);
  if (Holders != Refs.Holders.end()) {
    const auto Holder = FindHolder(Holders->second, Listener);
    if (Holder != Holders->second.end()) {
      for (const TInterest &Interest : Holder->Objects)
        DropInterestIn(Refs, Interest.Object, Interest.Sequence);
      Holders->second.erase(Holder);
      if (Holders->second.empty())
        Refs.Holders.erase(Holders);
    }
  }
  const auto Found = Refs.Listeners.find(Key);
  if (Found == Refs.Listeners.end())
    return;
  std::vector<TNotifyEvent> &List = Found->second;
  List.erase(std::remove(List.begin(), List.end(), Listener), List.end());
  if (List.empty())
    Refs.Listeners.erase(Found);
}

void AddDestroyInterest(const TNotifyEvent &Listener, QObject *Obj) {
  if (!Listener.IsAssigned() || !Obj)
    return;
  TSmartReferences &Refs = References();
  if (Refs.Finalizing.load())
    return;
  // Obj's lifetime is tracked (as TrackObjectLifetime does) unless it already is: an observable adds an
  // interest in the same few objects over and over.
  bool Tracked = false;
  {
    const std::lock_guard<std::mutex> Guard(Refs.Lock);
    Tracked = Refs.Tracked.count(Obj) != 0;
  }
  if (!Tracked)
    TrackObjectLifetime(Obj);
  const QObject *Owner = Listener.Object();
  const bool IsValidObject = Owner && IsLiveValidObject(Owner);
  bool Connect = false;
  {
    const std::lock_guard<std::mutex> Guard(Refs.Lock);
    std::vector<TInterestHolder> &List = Refs.Holders[ListenerKey(Listener)];
    auto Holder = FindHolder(List, Listener);
    if (Holder == List.end())
      Holder = List.insert(List.end(), TInterestHolder{Listener, {}});
    if (Holder->Find(Obj) != Holder->Objects.end())
      return;
    Holder->Objects.push_back(TInterest{Obj, Refs.NextInterest});
    Refs.Interests[Obj].emplace(Refs.NextInterest, Listener);
    ++Refs.NextInterest;
    Connect = NeedsWatch(Refs, Owner, IsValidObject);
  }
  // As with every listener, the owner's entry must go with the owner.
  if (Connect)
    Watch(const_cast<QObject *>(Owner));
}

void RemoveDestroyInterest(const TNotifyEvent &Listener, const QObject *Obj) {
  TSmartReferences &Refs = References();
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  const auto List = Refs.Holders.find(ListenerKey(Listener));
  if (List == Refs.Holders.end())
    return;
  const auto Holder = FindHolder(List->second, Listener);
  if (Holder == List->second.end())
    return;
  const auto Interest = Holder->Find(Obj);
  if (Interest == Holder->Objects.end())
    return;
  DropInterestIn(Refs, Obj, Interest->Sequence);
  Holder->Objects.erase(Interest);
  if (Holder->Objects.empty())
    List->second.erase(Holder);
  if (List->second.empty())
    Refs.Holders.erase(List);
}

void ObjectDestroying(QObject *Obj) noexcept {
  if (!Obj)
    return;
  TSmartReferences &Refs = References();
  if (Refs.Finalizing.load())
    return;
  try {
    // The round works on a copy: listeners may add or remove listeners, or destroy other tracked objects. An
    // interest's turn carries its sequence number; a general listener's carries 0.
    struct TTurn {
      TNotifyEvent Listener;
      std::uint64_t Interest;
    };
    std::vector<TTurn> Round;
    {
      const std::lock_guard<std::mutex> Guard(Refs.Lock);
      if (Refs.Tracked.count(Obj) != 0) {
        // Obj's own listeners are left out: its derived parts are already destroyed when the report runs.
        for (const auto &Entry : Refs.Listeners) {
          if (Entry.first == Obj)
            continue;
          for (const TNotifyEvent &Listener : Entry.second)
            Round.push_back(TTurn{Listener, 0});
        }
        const size_t General = Round.size();
        const auto Interests = Refs.Interests.find(Obj);
        if (Interests != Refs.Interests.end()) {
          for (const auto &Interest : Interests->second) {
            // Plain names: clang 14 cannot capture a structured binding in the lambda below.
            const auto &Sequence = Interest.first;
            const TNotifyEvent &Listener = Interest.second;
            if (ListenerKey(Listener) == Obj)
              continue;
            const auto GeneralEnd = Round.begin() + static_cast<std::ptrdiff_t>(General);
            if (std::find_if(Round.begin(), GeneralEnd, [&Listener](const TTurn &Turn) {
                  return Turn.Listener == Listener;
                }) != GeneralEnd)
              continue;
            Round.push_back(TTurn{Listener, Sequence});
          }
        }
      }
    }
    for (const TTurn &Turn : Round) {
      if (Refs.Finalizing.load())
        return;
      if (Turn.Interest == 0 ? !IsRegistered(Refs, Turn.Listener) : !IsStillInterested(Refs, Obj, Turn.Interest))
        continue;
      try {
        Turn.Listener(Obj);
      } catch (...) {
        LogFailure(QStringLiteral("a destroy listener raised"), std::current_exception());
      }
    }
  } catch (...) {
    LogFailure(QStringLiteral("the destroy report failed"), std::current_exception());
  }
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  Refs.Listeners.erase(Obj);
  DropHolders(Refs, Obj);
  DropInterestsIn(Refs, Obj);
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
  int Count = Found == Refs.Listeners.end() ? 0 : static_cast<int>(Found->second.size());
  const auto Holders = Refs.Holders.find(Key);
  if (Holders == Refs.Holders.end())
    return Count;
  for (const TInterestHolder &Holder : Holders->second) {
    if (Found == Refs.Listeners.end() ||
        std::find(Found->second.begin(), Found->second.end(), Holder.Listener) == Found->second.end())
      ++Count;
  }
  return Count;
}

void InitializeSmartReferences() { References().Finalizing.store(false); }

void FinalizeSmartReferences() {
  TSmartReferences &Refs = References();
  Refs.Finalizing.store(true);
  const std::lock_guard<std::mutex> Guard(Refs.Lock);
  Refs.Tracked.clear();
  Refs.Watched.clear();
  Refs.Listeners.clear();
  Refs.Interests.clear();
  Refs.Holders.clear();
}
