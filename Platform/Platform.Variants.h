// The errors of the platform's variant operations and the rules by which values (QVariant) are compared,
// converted and combined.
#pragma once

#include "Platform.SysUtils.h"
#include "Platform.Types.h"

#include <QVariant>

/// Base of the variant errors.
class EVariantError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// An operation that the variants' types do not support. Default message: "Invalid variant operation".
class EVariantInvalidOpError : public EVariantError {
public:
  explicit EVariantInvalidOpError(const QString &Msg = QStringLiteral("Invalid variant operation"));
  QString ClassName() const override;
};

/// A variant that cannot be converted to the type asked for. The message reads "Could not convert variant of
/// type (<from>) into type (<to>)".
class EVariantTypeCastError : public EVariantError {
public:
  EVariantTypeCastError(const QString &FromType, const QString &ToType);
  QString ClassName() const override;
};

// Values are QVariants. The rules below are the ones every comparison, conversion and arithmetic of the data
// layer uses (filters, Locate, Lookup, typed field access); Qt's own QVariant comparison is not used.
//
// Kinds of value: null (an invalid or null QVariant), Boolean, integer (every signed and unsigned integer
// type), floating point (double, float), currency (`TCurrency`), date-time (`TDateTime`), text (QString,
// QChar, QByteArray is NOT text), bytes (QByteArray) and GUID (`TGUID`).
//
// Conversions (the `VarTo...` functions):
// - null converts to nothing: every `VarTo...` except `VarToStr` raises `EVariantTypeCastError` for null
//   (`VarToStr` gives the empty text);
// - Boolean is 1 (true) or 0 (false) as a number, "True" or "False" as text; a number is true when not 0;
//   the texts "true" and "false" (any case) and numeric texts convert to Boolean;
// - text converts to a number when it is a decimal number ("." as the decimal point, optional sign and
//   exponent, blanks around it allowed) and to a date-time when it is "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]",
//   "hh:mm[:ss[.zzz]]" or a number (the day number); any other text raises `EVariantTypeCastError`;
// - a floating-point value converts to an integer by rounding half away from zero; a value outside the target
//   range raises `EVariantTypeCastError`;
// - a number is written as text with "." and the shortest digits that read back the same value; a date-time
//   as "yyyy-mm-dd hh:mm:ss.zzz" (the time part left out at midnight, the date part left out on day 0);
//   a GUID in registry form; bytes as UTF-8 text.

/// True for an invalid or null QVariant.
bool VarIsNull(const QVariant &Value);
/// True when the value is of one of the numeric kinds (integer, floating point, currency, date-time, Boolean).
bool VarIsNumeric(const QVariant &Value);
/// True for text.
bool VarIsStr(const QVariant &Value);
/// The name of the value's kind for messages: "Null", "Boolean", "Integer", "Int64", "Double", "Currency",
/// "Date", "String", "Bytes", "GUID" or Qt's type name for anything else.
QString VarTypeName(const QVariant &Value);

QString VarToStr(const QVariant &Value);
bool VarToBool(const QVariant &Value);
qint32 VarToInt(const QVariant &Value);
qint64 VarToInt64(const QVariant &Value);
double VarToDouble(const QVariant &Value);
TCurrency VarToCurrency(const QVariant &Value);
TDateTime VarToDateTime(const QVariant &Value);
QByteArray VarToBytes(const QVariant &Value);
/// A GUID, its registry-form text or its 16 memory-order bytes as a GUID.
TGUID VarToGuidValue(const QVariant &Value);

/// The result of comparing two values.
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

/// Compares A with B:
/// - two nulls are equal; a null and a value are `vrNotEqual` (neither less nor greater);
/// - two texts compare by UTF-16 code units, or ignoring case (locale-independent full case folding) when
///   CaseInsensitive is true;
/// - two byte arrays compare byte by byte as unsigned values, then by length;
/// - two GUIDs compare by their memory-order bytes;
/// - a text and a date-time: the text is converted to a date-time; a text and another numeric kind: the text
///   is converted to a number; a text that does not convert raises `EVariantTypeCastError`;
/// - two numeric kinds compare as numbers: exactly as 64-bit integers when both are integers or Booleans,
///   as scaled currency when one is currency and the other an integer or currency, otherwise as doubles
///   (NaN compares `vrNotEqual`);
/// - any other pair raises `EVariantTypeCastError`.
TVariantRelationship VarCompareValue(const QVariant &A, const QVariant &B, bool CaseInsensitive = false);
/// True when `VarCompareValue` gives `vrEqual`.
bool VarSameValue(const QVariant &A, const QVariant &B, bool CaseInsensitive = false);

// Arithmetic and logic. A null operand gives null (except where AND and OR are decided by the other operand:
// false AND null is false, true OR null is true). The result kind: integers (and Booleans) give a 64-bit
// integer while the result fits, else a double; currency with currency or an integer gives currency; a
// date-time plus or minus a number gives a date-time, a date-time minus a date-time gives a double; any
// double gives a double; text + text concatenates; text with a number is converted to a number first.
// Bytes and GUIDs take part in no arithmetic (`EVariantInvalidOpError`).
QVariant VarAdd(const QVariant &A, const QVariant &B);
QVariant VarSub(const QVariant &A, const QVariant &B);
QVariant VarMul(const QVariant &A, const QVariant &B);
/// The real quotient (a double); division by zero raises `EVariantInvalidOpError` "Division by zero".
QVariant VarDiv(const QVariant &A, const QVariant &B);
/// Arithmetic negation.
QVariant VarNeg(const QVariant &A);
/// Logical negation for Booleans (and texts that convert to Boolean), bitwise for integers.
QVariant VarNot(const QVariant &A);
/// Logical for Booleans, bitwise for integers; mixing a Boolean with an integer is bitwise on the integer
/// value of the Boolean (0 or 1).
QVariant VarAnd(const QVariant &A, const QVariant &B);
QVariant VarOr(const QVariant &A, const QVariant &B);
