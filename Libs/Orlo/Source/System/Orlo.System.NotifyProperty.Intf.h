// The property-change observer and the observable interface.
#pragma once

#include "Platform.Events.h"

#include <QString>

class QObject;

/// An observer: a method bound to an object, called with the sender and the published name of the changed
/// property. Two observers are equal when both method and object are equal.
using TPropertyChangedEvent = TMethod<void(QObject *Sender, const QString &PropertyName)>;

/// An object that announces changes of its published properties.
class INotifyPropertyChanged {
public:
  virtual void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) = 0;
  virtual void AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) = 0;
  virtual void RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) = 0;

protected:
  ~INotifyPropertyChanged() = default;
};
