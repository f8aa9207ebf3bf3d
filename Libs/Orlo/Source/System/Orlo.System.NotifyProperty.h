// The observable base of settings, view models, metadata items and editors.
#pragma once

#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.ValidObject.h"

#include <vector>

/// A valid object with a list of property-change observers. A setter of a descendant compares, assigns only a
/// different value, then calls `NotifyPropertyChanged` with the property's published name. Observers are
/// called in registration order on the calling (owning) thread; the object is not locked, so observers are
/// added, removed and called on the thread that owns the object. When `TrackObservers` answers true, the
/// objects of observers are tracked, and an observer is dropped when its object is destroyed. Tracking needs
/// the observer's object to be a QObject (`TPropertyChangedEvent::Object()`); an observer bound to any other
/// object is kept until it is removed.
class TNotifyPropertyChanged : public TValidObject, public INotifyPropertyChanged {
  Q_OBJECT
public:
  /// An object without observers; nothing is registered with the destroy listeners until the first observer.
  explicit TNotifyPropertyChanged(QObject *Parent = nullptr);
  /// Stops listening for destroyed objects (when it did) and drops the observers; observers are not told.
  ~TNotifyPropertyChanged() override;

  /// True here; descendants answer false to opt out of observer tracking. Consulted when the first observer is
  /// added (not in the constructor, where C++ would answer for this class only).
  virtual bool TrackObservers() const;

  /// Calls `NotifyPropertyChanged(this, PropertyName)` when at least one observer is registered.
  void NotifyPropertyChanged(const QString &PropertyName);
  /// Calls every observer with (Sender, PropertyName). Every observer registered when the round starts and not
  /// removed before its turn is called exactly once; one added during the round is called in the same round;
  /// one removed during the round is not called afterwards. An observer may notify again (a nested round), and
  /// may destroy this object (the round then ends). An observer's exception ends the round and passes to the
  /// caller.
  void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) override;
  /// Adds the observer unless an equal one is registered; an unassigned observer is ignored. With
  /// `TrackObservers`, when the observer's object is a QObject, this object registers its interest in that
  /// object's destruction (`AddDestroyInterest`, which tracks it).
  void AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;
  /// Removes every equal observer; an unknown observer is ignored. Logs "***** Error 100224. Accessing destroyed
  /// object. [] [TNotifyPropertyChanged.RemoveObserver]" and returns when this object is no longer valid.
  void RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;

  /// The number of registered observers.
  int ObserverCount() const;

protected:
  /// Assigns Value to Field; true when they differed (the caller then announces the change).
  template <typename T> static bool AssignField(T &Field, const T &Value) {
    if (Field == Value)
      return false;
    Field = Value;
    return true;
  }

private:
  struct TObserverEntry {
    TPropertyChangedEvent Event;
    bool Removed = false;
  };

  void ObjectDestroyed(QObject *Sender);
  void RemoveEntry(size_t Index);
  void CompactObservers();

  std::vector<TObserverEntry> FOnPropertyChanged;
  TNotifyEvent FDestroyListener;
  bool FListening = false;
  int FRoundDepth = 0;
  int FObserverCount = 0;
};
