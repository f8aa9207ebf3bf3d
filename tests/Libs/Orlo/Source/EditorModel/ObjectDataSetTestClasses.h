// Items listed by the object dataset tests.
#pragma once

#include "Orlo.System.NotifyProperty.h"

#include "Platform.Events.h"

#include <QObject>
#include <QString>

namespace ObjectDataSetTest {

/// An item of every supported kind; its name setter trims, and a float property gets no field.
class TItem : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(int Count MEMBER FCount)
  Q_PROPERTY(bool Flag MEMBER FFlag)
  Q_PROPERTY(TKind Kind MEMBER FKind)
  Q_PROPERTY(qint64 Big MEMBER FBig)
  Q_PROPERTY(float Ratio MEMBER FRatio)
public:
  enum TKind { kNone, kTable, kView };
  Q_ENUM(TKind)
  Q_INVOKABLE explicit TItem(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  TItem(const QString &AName, int ACount) : FName(AName), FCount(ACount) {}

  QString Name() const { return FName; }
  void SetName(const QString &V) { FName = V.trimmed(); }
  int Count() const { return FCount; }
  TKind Kind() const { return FKind; }
  qint64 Big() const { return FBig; }

private:
  QString FName;
  int FCount = 7;
  bool FFlag = false;
  TKind FKind = kNone;
  qint64 FBig = 0;
  float FRatio = 0;
};

/// An item with an event property, which no field can show.
class TEventItem : public QObject {
  Q_OBJECT
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  Q_INVOKABLE explicit TEventItem(QObject *Parent = nullptr) : QObject(Parent) {}
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &V) { FOnChange = V; }

private:
  TNotifyEvent FOnChange;
};

/// An item that announces the changes of its properties.
class TNotifyItem : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(bool Done READ Done WRITE SetDone)
public:
  Q_INVOKABLE explicit TNotifyItem(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  explicit TNotifyItem(const QString &AName) : FName(AName) {}

  QString Name() const { return FName; }
  void SetName(const QString &V) {
    if (AssignField(FName, V))
      NotifyPropertyChanged(QStringLiteral("Name"));
  }
  bool Done() const { return FDone; }
  void SetDone(bool V) {
    if (AssignField(FDone, V))
      NotifyPropertyChanged(QStringLiteral("Done"));
  }

private:
  QString FName;
  bool FDone = false;
};

} // namespace ObjectDataSetTest
