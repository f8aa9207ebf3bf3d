// The observable base of settings, view models, metadata items and editors.
#pragma once

#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.ValidObject.h"

#include <QList>

/// A valid object with a list of property-change observers. A setter of a descendant compares, assigns only a
/// different value, then calls `NotifyPropertyChanged` with the property's published name. Observers are
/// called in registration order on the calling (owning) thread. When `TrackObservers` answers true, the
/// objects of observers are tracked, and an observer is dropped when its object is destroyed.
class TNotifyPropertyChanged : public TValidObject, public INotifyPropertyChanged {
  Q_OBJECT
public:
  explicit TNotifyPropertyChanged(QObject *Parent = nullptr);
  ~TNotifyPropertyChanged() override;

  /// True here; descendants answer false to opt out of observer tracking. Consulted when the first observer is
  /// added (not in the constructor, where C++ would answer for this class only).
  virtual bool TrackObservers() const;

  /// Calls `NotifyPropertyChanged(this, PropertyName)` when at least one observer is registered.
  void NotifyPropertyChanged(const QString &PropertyName);
  /// Calls every observer with (Sender, PropertyName). Every observer registered when the round starts and not
  /// removed before its turn is called exactly once; one added during the round is called in the same round.
  /// An observer's exception ends the round and passes to the caller.
  void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) override;
  /// Adds the observer unless an equal one is registered.
  void AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;
  /// Removes every equal observer; logs and returns when this object is no longer valid.
  void RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;

  /// The number of registered observers.
  int ObserverCount() const;

private:
  void ObjectDestroyed(QObject *Sender);

  struct TObserverEntry;
  QList<TObserverEntry *> FOnPropertyChanged;
  bool FListening = false;
  int FRoundDepth = 0;
};
