// An edited class for the editor tests on widgets.
#pragma once

#include "Orlo.System.NotifyProperty.h"

namespace ObjectEditorVclTest {

/// Two texts, each announced when it changes.
class TPair : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString First READ First WRITE SetFirst)
  Q_PROPERTY(QString Second READ Second WRITE SetSecond)
public:
  Q_INVOKABLE explicit TPair(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  QString First() const { return FFirst; }
  void SetFirst(const QString &V) {
    if (V != FFirst) {
      FFirst = V;
      NotifyPropertyChanged(QStringLiteral("First"));
    }
  }
  QString Second() const { return FSecond; }
  void SetSecond(const QString &V) {
    if (V != FSecond) {
      FSecond = V;
      NotifyPropertyChanged(QStringLiteral("Second"));
    }
  }

private:
  QString FFirst;
  QString FSecond;
};

} // namespace ObjectEditorVclTest
