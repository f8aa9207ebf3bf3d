// The engine's date and time field classes: their texts are the fixed SQL forms, whatever the locale.
#pragma once

#include "Platform.DB.h"

/// The engine's date-and-time field (ftDateTime). Its display and edit text is "yyyy-mm-dd hh:nn:ss.zzz"
/// (`DateTimeToSQLText`; dates and times of the descendants by `DateToSQLText` and `TimeToSQLText`), empty for
/// null and for a value that has no such text (not a number, outside the years 1 to 9999). A text written is
/// read by `TextToDateTime` with the Julian-day kind; the empty text clears the field.
class TDLDateTimeField : public TDateTimeField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLDateTimeField(QObject *Owner = nullptr);
  ~TDLDateTimeField() override;

protected:
  QString GetText(bool DisplayText) const override;
  void SetAsStringValue(const QString &Value) override;
};

/// The engine's date field (ftDate).
class TDLDateField : public TDLDateTimeField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLDateField(QObject *Owner = nullptr);
  ~TDLDateField() override;
};

/// The engine's time field (ftTime).
class TDLTimeField : public TDLDateTimeField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLTimeField(QObject *Owner = nullptr);
  ~TDLTimeField() override;
};

/// Installs `TDLDateTimeField`, `TDLDateField` and `TDLTimeField` for ftDateTime, ftDate and ftTime in the
/// platform's table of default field classes. Called by the library's registration; main thread.
void InitializeDateTimeField();
