// The base of the program's own exceptions: a fatal flag and named string parameters.
#pragma once

#include "Platform.SysUtils.h"

#include <QStringList>

/// Base of every exception the program raises for its own failures. Besides the message it carries
/// `IsFatal` (the operation cannot go on at all) and named string parameters that travel from the code that
/// knows the details (a result code, an alias, a file, a statement) to the code that reports them. Parameter
/// names compare without regard to letter case (as a string list does by default, not only ASCII letters); the
/// spelling of the first setting is kept. Nothing here throws.
class ECustomException : public Exception {
public:
  explicit ECustomException(const QString &Msg = QString());

  QString ClassName() const override;

  /// False for a new exception.
  bool IsFatal() const { return FIsFatal; }
  void SetIsFatal(bool Value) { FIsFatal = Value; }

  /// Parameter names in the order of their first setting.
  const QStringList &Names() const { return FNames; }
  /// Parameter values, parallel to `Names`.
  const QStringList &Values() const { return FValues; }

  /// Replaces the value of Name (compared without regard to case) or appends Name with Value.
  void SetParam(const QString &Name, const QString &Value);
  /// The value of Name, or the empty text when it was never set.
  QString GetParam(const QString &Name) const;
  /// Appends "name=value" for each parameter, in parameter order, nothing escaped.
  void AddDataFields(QStringList &DataFields) const;

private:
  qsizetype IndexOfName(const QString &Name) const;

  bool FIsFatal = false;
  QStringList FNames;
  QStringList FValues;
};
