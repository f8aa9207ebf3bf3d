// Live-object checks: tells a live object from a destroyed one without reading freed memory.
#pragma once

#include "Platform.Types.h"

#include <QObject>
#include <QString>

#include <array>

/// How many recently destroyed addresses the registry remembers; older ones count as unknown (valid).
constexpr int ValidObjectDestroyedCapacity = 16384;

/// The validity check of long-lived objects.
class IValidObject {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{422017DB-4E5C-4548-813B-C84D33E242E4}");

  /// True when the object is live; otherwise fills Msg with the "Error 1002xx" text (see `TValidObject`).
  virtual bool IsValid(const QString &ClassName, const QString &Location, QString &Msg) const = 0;

protected:
  ~IValidObject() = default;
};

/// Base of long-lived objects. Construction registers the object's address (its QObject address) as live in a
/// process-wide, mutex-guarded registry; destruction reports the object to the destroy listeners
/// (`ObjectDestroying`, after the destructors of derived classes have run, so listeners may only use the
/// address) and then moves the address to a bounded set of recently destroyed addresses. An address leaves
/// that set when a new `TValidObject` is made at it, or when the set is full and the address is the oldest.
/// The free checks below consult the registry and never read the object.
class TValidObject : public QObject, public IValidObject {
  Q_OBJECT
public:
  /// Registers the object as live. Parent owns the object as QObject children are owned. Throws only when
  /// out of memory.
  explicit TValidObject(QObject *Parent = nullptr);
  /// Reports the object to the destroy listeners, then records its address as destroyed. Never throws.
  ~TValidObject() override;

  /// Msg := empty; then, from the registry and this object's marker: a live object with the live marker is
  /// valid; a destroyed one gives "Error 100224. Accessing destroyed object."; an address never registered (or
  /// aged out of the destroyed set) gives "Error 100225. Accessing uninitialized object."; a registered object
  /// whose marker was overwritten gives "Error 100226. Accessing uninitialized object.". Each failure text is
  /// followed by " [" + ClassName + "] [" + Location + "]". True exactly when Msg stays empty. Never throws.
  bool IsValid(const QString &ClassName, const QString &Location, QString &Msg) const override;

  /// The verdict of `IsValid` for the object at Obj, decided from the registry alone (nothing is read at Obj):
  /// a null Obj gives "Error 100223. Accessing nil object." (nothing appended), a live object is valid, a
  /// destroyed one gives 100224 and an address that is in neither set gives 100225, each with the suffix.
  /// Never throws; any thread.
  static bool CheckAddress(const QObject *Obj, const QString &ClassName, const QString &Location, QString &Msg);

private:
  std::array<char, 10> FSignature{};
};

/// Msg := empty; a live `TValidObject`, a null pointer and any pointer the registry does not know (not a
/// `TValidObject`) are valid; a destroyed `TValidObject` whose address is still in the destroyed set fills Msg
/// with "Error 100224. Accessing destroyed object. [ClassName] [Location]". Obj is never dereferenced, so a
/// dangling pointer may be passed. A non-`TValidObject` made at the address of a recently destroyed
/// `TValidObject` is reported as destroyed: the registry cannot tell the two apart without reading memory.
/// Ignores the diagnostic switch. Never throws; any thread. True exactly when Msg stays empty.
bool ValidateObject(const QObject *Obj, const QString &ClassName, const QString &Location, QString &Msg);
/// `ValidateObject`, logging "***** " + Msg on failure. True without any check while the validity diagnostic
/// is switched off. Never throws; any thread.
bool IsValidObject(const QObject *Obj, const QString &ClassName, const QString &Location);
/// The same check as `IsValidObject`, for callers that only want the log line.
void ReportInvalidObject(const QObject *Obj, const QString &ClassName, const QString &Location);

/// The process-wide switch of the validity diagnostic (`IsValidObject`, `ReportInvalidObject`); on at start.
/// Any thread.
bool ValidityCheckEnabled();
/// Switches the validity diagnostic on or off for the whole process. Any thread.
void SetValidityCheckEnabled(bool Value);

/// True when Obj is the address of a live `TValidObject` (such an object reports its own destruction).
/// Nothing is read at Obj. Any thread.
bool IsLiveValidObject(const QObject *Obj);
