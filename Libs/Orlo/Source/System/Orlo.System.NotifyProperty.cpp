#include "Orlo.System.NotifyProperty.h"

#include "Orlo.System.SmartReferences.h"

#include <QPointer>

#include <algorithm>

TNotifyPropertyChanged::TNotifyPropertyChanged(QObject *Parent) : TValidObject(Parent) {}

TNotifyPropertyChanged::~TNotifyPropertyChanged() {
  if (FListening)
    RemoveDestroyListener(FDestroyListener);
}

bool TNotifyPropertyChanged::TrackObservers() const { return true; }

void TNotifyPropertyChanged::NotifyPropertyChanged(const QString &PropertyName) {
  if (FObserverCount == 0)
    return;
  NotifyPropertyChanged(this, PropertyName);
}

void TNotifyPropertyChanged::NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) {
  // Leaving the outermost round drops the entries removed while rounds ran; nothing is touched when an
  // observer destroyed this object.
  struct TRound {
    explicit TRound(TNotifyPropertyChanged *Object) : Self(Object) { ++Object->FRoundDepth; }
    ~TRound() {
      if (Self && --Self->FRoundDepth == 0)
        Self->CompactObservers();
    }
    TRound(const TRound &) = delete;
    TRound &operator=(const TRound &) = delete;
    QPointer<TNotifyPropertyChanged> Self;
  };
  const TRound Round(this);
  // The count is re-read at every step, so that observers added during the round are reached; removals during
  // a round only mark the entry, so positions never shift under the loop.
  for (size_t Index = 0; Index < FOnPropertyChanged.size(); ++Index) {
    if (FOnPropertyChanged[Index].Removed)
      continue;
    // A copy: the call may append observers (moving the list) or remove this one.
    const TPropertyChangedEvent Event = FOnPropertyChanged[Index].Event;
    Event(Sender, PropertyName);
    if (!Round.Self)
      return;
  }
}

void TNotifyPropertyChanged::AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  if (!PropertyChangedEvent.IsAssigned())
    return;
  for (auto Entry = FOnPropertyChanged.rbegin(); Entry != FOnPropertyChanged.rend(); ++Entry) {
    if (!Entry->Removed && Entry->Event == PropertyChangedEvent)
      return;
  }
  FOnPropertyChanged.push_back(TObserverEntry{PropertyChangedEvent});
  ++FObserverCount;
  if (!TrackObservers())
    return;
  // Only a QObject can be tracked: its destruction is what reports the observer's end. The listener hears of
  // the destruction of its observers' objects only, so destroying objects costs nothing here otherwise.
  const QObject *ObserverObject = PropertyChangedEvent.Object();
  if (!ObserverObject)
    return;
  if (!FListening) {
    FDestroyListener = TNotifyEvent(this, &TNotifyPropertyChanged::ObjectDestroyed);
    FListening = true;
  }
  AddDestroyInterest(FDestroyListener, const_cast<QObject *>(ObserverObject));
}

void TNotifyPropertyChanged::RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  if (!IsValidObject(this, QString(), QStringLiteral("TNotifyPropertyChanged.RemoveObserver")))
    return;
  try {
    for (size_t Index = FOnPropertyChanged.size(); Index-- > 0;) {
      const TObserverEntry &Entry = FOnPropertyChanged[Index];
      if (!Entry.Removed && Entry.Event == PropertyChangedEvent)
        RemoveEntry(Index);
    }
    // The interest in the observer's object stays while another observer is bound to it.
    const QObject *ObserverObject = PropertyChangedEvent.Object();
    const auto BoundToObserverObject = [ObserverObject](const TObserverEntry &Entry) {
      return !Entry.Removed && Entry.Event.Object() == ObserverObject;
    };
    if (FListening && ObserverObject &&
        std::none_of(FOnPropertyChanged.begin(), FOnPropertyChanged.end(), BoundToObserverObject))
      RemoveDestroyInterest(FDestroyListener, ObserverObject);
  } catch (...) {
    // Removal is best effort: a failure leaves the remaining entries registered.
  }
}

int TNotifyPropertyChanged::ObserverCount() const { return FObserverCount; }

void TNotifyPropertyChanged::ObjectDestroyed(QObject *Sender) {
  for (size_t Index = FOnPropertyChanged.size(); Index-- > 0;) {
    const TObserverEntry &Entry = FOnPropertyChanged[Index];
    if (!Entry.Removed && (Entry.Event.Object() == Sender || Entry.Event.Data() == Sender))
      RemoveEntry(Index);
  }
}

void TNotifyPropertyChanged::RemoveEntry(size_t Index) {
  --FObserverCount;
  if (FRoundDepth > 0) {
    FOnPropertyChanged[Index].Removed = true;
    return;
  }
  FOnPropertyChanged.erase(FOnPropertyChanged.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TNotifyPropertyChanged::CompactObservers() {
  FOnPropertyChanged.erase(std::remove_if(FOnPropertyChanged.begin(), FOnPropertyChanged.end(),
                                          [](const TObserverEntry &Entry) { return Entry.Removed; }),
                           FOnPropertyChanged.end());
}
