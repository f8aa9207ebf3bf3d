// The property-change observer and the observable interface.
#pragma once

#include "Platform.Events.h"
#include "Platform.Types.h"

#include <QString>

class QObject;

/// An observer: a method bound to an object, called with the sender and the published name of the changed
/// property. Two observers are equal when both method and object are equal.
using TPropertyChangedEvent = TMethod<void(QObject *Sender, const QString &PropertyName)>;

/// An object that announces changes of its published properties.
class INotifyPropertyChanged {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{0ACCB905-CF8D-4E86-B0E5-552BC7D4DE4F}");

  virtual void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) = 0;
  virtual void AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) = 0;
  virtual void RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) = 0;

protected:
  ~INotifyPropertyChanged() = default;
};
