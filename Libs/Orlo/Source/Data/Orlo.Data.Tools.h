// Small helpers for key values and for numbers typed in user formats (thousands separators, negative numbers
// in parentheses).
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QVariant>

class TDataSet;

/// A list of values, one per key field.
using TVariantDynArray = QList<QVariant>;

/// The separators of a number format.
struct TNumberFormat {
  QChar DecimalSeparator = u'.';
  QChar ThousandSeparator = u',';
};

/// The current values of the fields named in FieldNames (";"-separated; items split outside brackets and
/// double quotes, trimmed and unquoted), in list order. A name that DataSet does not have raises
/// `EDatabaseError` "Field '<name>' not found". Empty FieldNames give an empty list.
TVariantDynArray GetFieldValues(TDataSet *DataSet, const QString &FieldNames);
/// Null gives an empty list; a list (variant array) gives its elements; any other value a one-element list.
TVariantDynArray VarToVariantDynArray(const QVariant &Value);
/// True, with Value set, when Text is a 64-bit integer, also with Settings' thousands separator placed exactly
/// every three digits ("1,234,567"). Blanks around the text are allowed. Value is unchanged on false.
bool TryStrToInt64Grouped(const QString &Text, qint64 &Value, const TNumberFormat &Settings);
/// True, with Value set, when Text is a floating number in Settings' format; failing that, thousands
/// separators are accepted and a number in parentheses is taken as negative ("(1,234.50)" is -1234.5).
/// Infinite and NaN texts are refused. Value is unchanged on false.
bool TryStrToFloatEx(const QString &Text, double &Value, const TNumberFormat &Settings);
