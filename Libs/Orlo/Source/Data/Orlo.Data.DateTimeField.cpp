/*
 * Gives date and time fields a locale-independent SQL text and turns entered text back into a
 * value. Both directions live once in the base class, which picks the form by the field's data
 * type; the two descendants differ only in the type their constructors set. The closing function
 * registers one class for each of the three types.
 */
#include "Orlo.Data.DateTimeField.h"

#include "Orlo.Data.Utils.h"

#include "Platform.SysUtils.h"

TDLDateTimeField::TDLDateTimeField(QObject *Owner) : TDateTimeField(Owner) {}
TDLDateTimeField::~TDLDateTimeField() = default;

QString TDLDateTimeField::GetText(bool DisplayText) const {
  Q_UNUSED(DisplayText);
  if (IsNull())
    return QString();
  const TDateTime Value = AsDateTime();
  try {
    switch (DataType()) {
    case ftDate:
      return DateToSQLText(Value);
    case ftTime:
      return TimeToSQLText(Value);
    default:
      return DateTimeToSQLText(Value);
    }
  } catch (const EConvertError &) {
    // A stored number that is no date in the calendar's range has no text; the cell shows empty.
    return QString();
  }
}

void TDLDateTimeField::SetAsStringValue(const QString &Value) {
  if (Value.isEmpty()) {
    // GetText shows null as empty, so writing that text back gives null again.
    Clear();
    return;
  }
  SetAsDateTime(TextToDateTime(Value, ntJulianDay));
}

TDLDateField::TDLDateField(QObject *Owner) : TDLDateTimeField(Owner) { SetDataType(ftDate); }
TDLDateField::~TDLDateField() = default;

TDLTimeField::TDLTimeField(QObject *Owner) : TDLDateTimeField(Owner) { SetDataType(ftTime); }
TDLTimeField::~TDLTimeField() = default;

void InitializeDateTimeField() {
  SetDefaultFieldClass(ftDateTime, &TDLDateTimeField::staticMetaObject);
  SetDefaultFieldClass(ftDate, &TDLDateField::staticMetaObject);
  SetDefaultFieldClass(ftTime, &TDLTimeField::staticMetaObject);
}
