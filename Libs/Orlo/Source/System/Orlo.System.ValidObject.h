// Live-object checks: tells a live object from a destroyed one without reading freed memory.
#pragma once

#include <QObject>
#include <QString>

/// The validity check of long-lived objects.
class IValidObject {
public:
  /// True when the object is live; otherwise fills Msg with the "Error 1002xx" text (see `TValidObject`).
  virtual bool IsValid(const QString &ClassName, const QString &Location, QString &Msg) const = 0;

protected:
  ~IValidObject() = default;
};

/// Base of long-lived objects. Construction registers the object's address as live in a process-wide,
/// mutex-guarded registry; destruction moves it to a bounded set of recently destroyed addresses (an address
/// leaves that set when a new object is made at it). Checks consult the registry and never read the object.
/// Destruction also reports the object to the destroy listeners (`ObjectDestroying`). Derived classes keep
/// this class (through QObject) as their first base, so the object's address is the registry key.
class TValidObject : public QObject, public IValidObject {
  Q_OBJECT
public:
  explicit TValidObject(QObject *Parent = nullptr);
  ~TValidObject() override;

  bool IsValid(const QString &ClassName, const QString &Location, QString &Msg) const override;
};

/// Msg := empty; a live object or an object that is not a `TValidObject` (and a null pointer) is valid; a
/// destroyed one fills Msg with "Error 100224. Accessing destroyed object. [ClassName] [Location]". Never
/// throws; any thread. True exactly when Msg stays empty.
bool ValidateObject(const QObject *Obj, const QString &ClassName, const QString &Location, QString &Msg);
/// `ValidateObject`, logging "***** " + Msg on failure. Never throws.
bool IsValidObject(const QObject *Obj, const QString &ClassName, const QString &Location);
/// The same check as `IsValidObject`, for callers that only want the log line.
void ReportInvalidObject(const QObject *Obj, const QString &ClassName, const QString &Location);
