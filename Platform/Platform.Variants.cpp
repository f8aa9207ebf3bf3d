/*
 * Gives QVariant values dynamic typing: conversion, comparison, arithmetic and logic. A value is
 * first sorted into one of a few kinds, and the functions branch on that kind instead of on the
 * many Qt types. Numeric text is turned into a number, so text and numbers can be mixed in one
 * expression. Sums, differences and products of integers are calculated in 64 bits and move to
 * double on overflow. Null operands give a null result in arithmetic, while conversions to a type
 * other than text raise a cast error for null.
 */
#include "Platform.Variants.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstring>
#include <optional>
#include <limits>

QString EVariantError::ClassName() const { return QStringLiteral("EVariantError"); }

EVariantInvalidOpError::EVariantInvalidOpError(const QString &Msg) : EVariantError(Msg) {}

QString EVariantInvalidOpError::ClassName() const { return QStringLiteral("EVariantInvalidOpError"); }

EVariantTypeCastError::EVariantTypeCastError(const QString &FromType, const QString &ToType)
    : EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(FromType, ToType)) {}

QString EVariantTypeCastError::ClassName() const { return QStringLiteral("EVariantTypeCastError"); }

namespace {

enum class TKind { Null, Boolean, Integer, Double, Currency, DateTime, Text, Bytes, Guid, Other };

// A variant without a value counts as null; one that holds an empty string does not and stays
// text.
TKind KindOf(const QVariant &Value) {
  if (!Value.isValid() || Value.isNull())
    return TKind::Null;
  const QMetaType Type = Value.metaType();
  // The three registered types receive their ids at run time, so they cannot be case labels in the
  // switch below.
  if (Type == QMetaType::fromType<TDateTime>())
    return TKind::DateTime;
  if (Type == QMetaType::fromType<TCurrency>())
    return TKind::Currency;
  if (Type == QMetaType::fromType<TGUID>())
    return TKind::Guid;
  switch (Value.typeId()) {
  case QMetaType::Bool:
    return TKind::Boolean;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Char:
    return TKind::Integer;
  case QMetaType::Double:
  case QMetaType::Float:
    return TKind::Double;
  case QMetaType::QString:
  case QMetaType::QChar:
    return TKind::Text;
  case QMetaType::QByteArray:
    return TKind::Bytes;
  default:
    return TKind::Other;
  }
}

[[noreturn]] void CastError(const QVariant &From, const char *To) {
  throw EVariantTypeCastError(VarTypeName(From), QString::fromLatin1(To));
}

const QDate &DayZero() {
  static const QDate Zero(1899, 12, 30);
  return Zero;
}

// Before day zero the time is subtracted, so 1899-12-29 06:00 is -1 - 0.25 = -1.25. An invalid
// date counts as day zero, which makes a bare 06:00 equal to 0.25. DateTimeToText relies on the
// same layout.
double EncodeDateTime(const QDate &Date, const QTime &Time) {
  const double Days = Date.isValid() ? double(DayZero().daysTo(Date)) : 0.0;
  const double Fraction = Time.isValid() ? Time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
  return Days < 0 ? Days - Fraction : Days + Fraction;
}

// Numeric text: an integer (as qint64 when it fits) or a double; std::nullopt for other text.
std::optional<QVariant> TextToNumber(const QString &Text) {
  static const QRegularExpression Pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  const QString Trimmed = Text.trimmed();
  if (!Pattern.match(Trimmed).hasMatch())
    return std::nullopt;
  bool Ok = false;
  // The integer attempt comes first so that large whole numbers keep all their digits. "1e3" and
  // "1.0" fail here and become doubles, as does a whole number beyond 64 bits.
  const qint64 Integer = Trimmed.toLongLong(&Ok);
  if (Ok)
    return QVariant(Integer);
  const double Real = Trimmed.toDouble(&Ok);
  if (!Ok)
    return std::nullopt;
  return QVariant(Real);
}

// Accepts a date, a time or both, parted by a blank or T; other text is tried as a day number, so
// "36526.5" means noon on 2000-01-01. An impossible date such as 2023-02-30 is refused at once.
std::optional<double> TextToDateTime(const QString &Text) {
  const QString Trimmed = Text.trimmed();
  static const QRegularExpression Pattern(
      QStringLiteral("^(?:(\\d{4})-(\\d{1,2})-(\\d{1,2}))?(?:(?:^|[ T])(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
  const QRegularExpressionMatch Match = Pattern.match(Trimmed);
  if (Match.hasMatch() && !Trimmed.isEmpty()) {
    QDate Date;
    QTime Time;
    if (!Match.captured(1).isEmpty()) {
      Date = QDate(Match.captured(1).toInt(), Match.captured(2).toInt(), Match.captured(3).toInt());
      if (!Date.isValid())
        return std::nullopt;
    }
    if (!Match.captured(4).isEmpty()) {
      QString Millis = Match.captured(7);
      // The digits are a decimal fraction, so they are padded on the right: ".5" becomes 500 ms,
      // not 5.
      while (Millis.size() < 3)
        Millis.append(u'0');
      Time = QTime(Match.captured(4).toInt(), Match.captured(5).toInt(), Match.captured(6).toInt(), Millis.toInt());
      if (!Time.isValid())
        return std::nullopt;
    }
    return EncodeDateTime(Date, Time);
  }
  if (const auto Number = TextToNumber(Trimmed))
    return Number->toDouble();
  return std::nullopt;
}

// Splits the day number into date and time. For -1.25, trunc gives day -1 and the fraction is
// 0.25, hence 1899-12-29 06:00:00. Infinite and NaN values have no date and are written as plain
// numbers.
QString DateTimeToText(double Value) {
  if (!std::isfinite(Value))
    return QString::number(Value);
  const double Days = std::trunc(Value);
  const double Fraction = std::fabs(Value - Days);
  const QDate Date = DayZero().addDays(qint64(Days));
  const QTime Time = QTime::fromMSecsSinceStartOfDay(int(std::llround(Fraction * 86400000.0)) % 86400000);
  const QString TimeText = Time.msec() ? Time.toString(QStringLiteral("HH:mm:ss.zzz")) : Time.toString(QStringLiteral("HH:mm:ss"));
  // A day part of zero reads as a time without a date, so 0.25 gives "06:00:00". Exactly 0 goes on
  // to the next test and gives "1899-12-30".
  if (Days == 0 && Fraction != 0)
    return TimeText;
  if (Fraction == 0)
    return Date.toString(QStringLiteral("yyyy-MM-dd"));
  return Date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + TimeText;
}

QString DoubleToText(double Value) { return QString::number(Value, 'g', QLocale::FloatingPointShortest); }

QString CurrencyToText(TCurrency Value) {
  const qint64 Whole = Value.Value / TCurrency::Scale;
  qint64 Fraction = Value.Value % TCurrency::Scale;
  // Division truncates toward zero, so -0.5 (scaled -5000) has a whole part of 0 and would lose
  // its sign; the minus is added by hand for that case.
  QString Text = (Value.Value < 0 && Whole == 0 ? QStringLiteral("-") : QString()) + QString::number(Whole);
  if (Fraction != 0) {
    // Padding to four digits keeps leading zeros: 12.045 is scaled 120450, the remainder 450
    // becomes "0450", and trimming leaves "045".
    QString Digits = QString::number(std::llabs(Fraction)).rightJustified(4, u'0');
    while (Digits.endsWith(u'0'))
      Digits.chop(1);
    Text += u'.' + Digits;
  }
  return Text;
}

// The integer value of an integer or Boolean value.
qint64 IntegerOf(const QVariant &Value) {
  if (Value.typeId() == QMetaType::Bool)
    return Value.toBool() ? 1 : 0;
  // Unsigned values above the qint64 range raise a cast error; a plain cast would turn them
  // negative.
  if (Value.typeId() == QMetaType::ULongLong || Value.typeId() == QMetaType::ULong) {
    const quint64 Unsigned = Value.toULongLong();
    if (Unsigned > quint64(std::numeric_limits<qint64>::max()))
      CastError(Value, "Int64");
    return qint64(Unsigned);
  }
  return Value.toLongLong();
}

// A value turned into a numeric kind for arithmetic and comparison: text becomes a number (or raises), other
// kinds stay.
QVariant Numeric(const QVariant &Value, const char *Target) {
  // Null passes through unchanged; the callers here deal with it before they call. Target serves
  // just to name the wanted type in the error.
  switch (KindOf(Value)) {
  case TKind::Boolean:
  case TKind::Integer:
  case TKind::Double:
  case TKind::Currency:
  case TKind::DateTime:
  case TKind::Null:
    return Value;
  case TKind::Text:
    if (const auto Number = TextToNumber(Value.toString()))
      return *Number;
    CastError(Value, Target);
  default:
    CastError(Value, Target);
  }
}

double DoubleOf(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Currency:
    return Value.value<TCurrency>().ToDouble();
  case TKind::DateTime:
    return Value.value<TDateTime>().Value;
  case TKind::Boolean:
  case TKind::Integer:
    return double(IntegerOf(Value));
  default:
    return Value.toDouble();
  }
}

bool IsIntegral(TKind Kind) { return Kind == TKind::Integer || Kind == TKind::Boolean; }

QVariant RealOrDate(double Value, bool AsDate) {
  return AsDate ? QVariant::fromValue(TDateTime(Value)) : QVariant(Value);
}

// Tries whole numbers first, then scaled currency, then double. IntFn writes its result and
// returns false on overflow, which sends the operands on to RealFn. The null test comes before the
// conversion, so null with non-numeric text gives null and does not raise.
template <typename IntOp, typename RealOp>
QVariant Arithmetic(const QVariant &A0, const QVariant &B0, IntOp IntFn, RealOp RealFn, bool CurrencyOk,
                    bool DateOk, const char *OpName) {
  if (VarIsNull(A0) || VarIsNull(B0))
    return QVariant();
  const QVariant A = Numeric(A0, "Double"), B = Numeric(B0, "Double");
  const TKind KA = KindOf(A), KB = KindOf(B);
  if (IsIntegral(KA) && IsIntegral(KB)) {
    qint64 Result = 0;
    if (IntFn(IntegerOf(A), IntegerOf(B), Result))
      return QVariant(Result);
    return QVariant(RealFn(DoubleOf(A), DoubleOf(B)));
  }
  // Integers are brought to the currency scale first, so currency 1.5 plus 2 is 15000 + 20000 =
  // 35000, or 3.5. This suits sums and differences; a product of two scaled values would carry the
  // scale twice, so multiplication passes CurrencyOk as false. A double operand skips this branch
  // and makes the result a double.
  if (CurrencyOk && (KA == TKind::Currency || KB == TKind::Currency) &&
      (KA == TKind::Currency || IsIntegral(KA)) && (KB == TKind::Currency || IsIntegral(KB))) {
    const qint64 SA = KA == TKind::Currency ? A.value<TCurrency>().Value : IntegerOf(A) * TCurrency::Scale;
    const qint64 SB = KB == TKind::Currency ? B.value<TCurrency>().Value : IntegerOf(B) * TCurrency::Scale;
    qint64 Result = 0;
    if (IntFn(SA, SB, Result))
      return QVariant::fromValue(TCurrency::FromScaled(Result));
  }
  Q_UNUSED(OpName);
  // A date combined with a number gives a date; two dates give a plain number, so their difference
  // is a count of days.
  const bool AnyDate = KA == TKind::DateTime || KB == TKind::DateTime;
  const bool BothDates = KA == TKind::DateTime && KB == TKind::DateTime;
  return RealOrDate(RealFn(DoubleOf(A), DoubleOf(B)), DateOk && AnyDate && !BothDates);
}

// Callers run this before their null test, so null plus bytes raises instead of giving null. Text
// passes; whether it is numeric shows later, in Numeric.
void CheckArithmetic(const QVariant &Value) {
  const TKind Kind = KindOf(Value);
  if (Kind == TKind::Bytes || Kind == TKind::Guid || Kind == TKind::Other)
    throw EVariantInvalidOpError();
}

} // namespace

bool VarIsNull(const QVariant &Value) { return KindOf(Value) == TKind::Null; }

bool VarIsNumeric(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Boolean:
  case TKind::Integer:
  case TKind::Double:
  case TKind::Currency:
  case TKind::DateTime:
    return true;
  default:
    return false;
  }
}

bool VarIsStr(const QVariant &Value) { return KindOf(Value) == TKind::Text; }

QString VarTypeName(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Null:
    return QStringLiteral("Null");
  case TKind::Boolean:
    return QStringLiteral("Boolean");
  case TKind::Integer:
    return Value.typeId() == QMetaType::Int ? QStringLiteral("Integer") : QStringLiteral("Int64");
  case TKind::Double:
    return QStringLiteral("Double");
  case TKind::Currency:
    return QStringLiteral("Currency");
  case TKind::DateTime:
    return QStringLiteral("Date");
  case TKind::Text:
    return QStringLiteral("String");
  case TKind::Bytes:
    return QStringLiteral("Bytes");
  case TKind::Guid:
    return QStringLiteral("GUID");
  case TKind::Other:
    break;
  }
  // Types outside the known kinds are reported under Qt's own type name.
  return QString::fromLatin1(Value.typeName());
}

QString VarToStr(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Null:
    return QString();
  case TKind::Boolean:
    return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  case TKind::Integer:
    return Value.toString();
  case TKind::Double:
    return DoubleToText(Value.toDouble());
  case TKind::Currency:
    return CurrencyToText(Value.value<TCurrency>());
  case TKind::DateTime:
    return DateTimeToText(Value.value<TDateTime>().Value);
  case TKind::Text:
    return Value.toString();
  // Bytes are decoded as UTF-8, so a sequence that is not valid UTF-8 does not come back unchanged
  // through VarToBytes.
  case TKind::Bytes:
    return QString::fromUtf8(Value.toByteArray());
  case TKind::Guid:
    return Value.value<TGUID>().ToString();
  case TKind::Other:
    break;
  }
  CastError(Value, "String");
}

// Numbers are true when not zero. Text is trimmed, read as true or false in either case, then as a
// number, so " 0 " is false and "2" is true; other text raises.
bool VarToBool(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Boolean:
    return Value.toBool();
  case TKind::Integer:
    return IntegerOf(Value) != 0;
  case TKind::Double:
  case TKind::Currency:
  case TKind::DateTime:
    return DoubleOf(Value) != 0;
  case TKind::Text: {
    const QString Text = Value.toString().trimmed();
    if (Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      return true;
    if (Text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
      return false;
    if (const auto Number = TextToNumber(Text))
      return Number->toDouble() != 0;
    break;
  }
  default:
    break;
  }
  CastError(Value, "Boolean");
}

qint64 VarToInt64(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Boolean:
  case TKind::Integer:
    return IntegerOf(Value);
  case TKind::Currency: {
    const qint64 Scaled = Value.value<TCurrency>().Value;
    const qint64 Whole = Scaled / TCurrency::Scale, Rest = Scaled % TCurrency::Scale;
    // Halves round away from zero, as std::round does in the double branch: currency 2.5 has whole
    // 2 and rest 5000, giving 3, and -2.5 gives -3.
    return Whole + (Rest >= TCurrency::Scale / 2 ? 1 : Rest <= -TCurrency::Scale / 2 ? -1 : 0);
  }
  case TKind::Double:
  case TKind::DateTime: {
    const double Real = std::round(DoubleOf(Value));
    // 2^63 does not fit a qint64 but -2^63 does, hence the uneven bounds. The check must precede
    // the cast, which is undefined for values out of range.
    if (!std::isfinite(Real) || Real < -9223372036854775808.0 || Real >= 9223372036854775808.0)
      CastError(Value, "Int64");
    return qint64(Real);
  }
  case TKind::Text:
    if (const auto Number = TextToNumber(Value.toString()))
      return VarToInt64(*Number);
    break;
  default:
    break;
  }
  CastError(Value, "Int64");
}

qint32 VarToInt(const QVariant &Value) {
  qint64 Result = 0;
  // The error is raised anew so that its message names Integer and the type of the original value.
  try {
    Result = VarToInt64(Value);
  } catch (const EVariantTypeCastError &) {
    CastError(Value, "Integer");
  }
  if (Result < std::numeric_limits<qint32>::min() || Result > std::numeric_limits<qint32>::max())
    CastError(Value, "Integer");
  return qint32(Result);
}

double VarToDouble(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Boolean:
  case TKind::Integer:
  case TKind::Double:
  case TKind::Currency:
  case TKind::DateTime:
    return DoubleOf(Value);
  case TKind::Text:
    if (const auto Number = TextToNumber(Value.toString()))
      return Number->toDouble();
    break;
  default:
    break;
  }
  CastError(Value, "Double");
}

// Integers take a path of their own, as a double would lose digits above 2^53. Other kinds go
// through VarToDouble and are rounded in FromDouble; a failure in either becomes a cast error that
// names Currency.
TCurrency VarToCurrency(const QVariant &Value) {
  const TKind Kind = KindOf(Value);
  if (Kind == TKind::Currency)
    return Value.value<TCurrency>();
  if (IsIntegral(Kind)) {
    const qint64 Integer = IntegerOf(Value);
    // The division truncates, so an integer that passes can be multiplied by the scale without
    // overflow; the largest is 922337203685477.
    if (Integer > std::numeric_limits<qint64>::max() / TCurrency::Scale ||
        Integer < std::numeric_limits<qint64>::min() / TCurrency::Scale)
      CastError(Value, "Currency");
    return TCurrency::FromScaled(Integer * TCurrency::Scale);
  }
  double Real = 0;
  try {
    Real = VarToDouble(Value);
  } catch (const EVariantTypeCastError &) {
    CastError(Value, "Currency");
  }
  try {
    return TCurrency::FromDouble(Real);
  } catch (const EConvertError &) {
    CastError(Value, "Currency");
  }
}

TDateTime VarToDateTime(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::DateTime:
    return Value.value<TDateTime>();
  case TKind::Boolean:
  case TKind::Integer:
  case TKind::Double:
  case TKind::Currency:
    return TDateTime(DoubleOf(Value));
  case TKind::Text:
    if (const auto Days = TextToDateTime(Value.toString()))
      return TDateTime(*Days);
    break;
  default:
    break;
  }
  CastError(Value, "Date");
}

QByteArray VarToBytes(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Bytes:
    return Value.toByteArray();
  case TKind::Text:
    return Value.toString().toUtf8();
  // The bytes have the layout that VarToGuidValue reads back.
  case TKind::Guid: {
    const auto Bytes = Value.value<TGUID>().ToBytes();
    return QByteArray(reinterpret_cast<const char *>(Bytes.data()), qsizetype(Bytes.size()));
  }
  default:
    break;
  }
  CastError(Value, "Bytes");
}

// Text must be in registry form without surrounding blanks. Bytes must number exactly 16, the
// count that the copy below reads.
TGUID VarToGuidValue(const QVariant &Value) {
  switch (KindOf(Value)) {
  case TKind::Guid:
    return Value.value<TGUID>();
  case TKind::Text:
    if (const auto Guid = TGUID::TryParse(Value.toString()))
      return *Guid;
    break;
  case TKind::Bytes:
    if (Value.toByteArray().size() == 16) {
      std::array<quint8, 16> Bytes{};
      std::memcpy(Bytes.data(), Value.toByteArray().constData(), 16);
      return TGUID::FromBytes(Bytes);
    }
    break;
  default:
    break;
  }
  CastError(Value, "GUID");
}

// Goes from special cases to general ones: null, two texts, two byte arrays, a GUID on either
// side, then numbers. Null equals null and has no order against other values, hence vrNotEqual.
// Kinds that cannot be brought together raise a cast error. CaseInsensitive matters just for two
// texts.
TVariantRelationship VarCompareValue(const QVariant &A, const QVariant &B, bool CaseInsensitive) {
  const TKind KA = KindOf(A), KB = KindOf(B);
  if (KA == TKind::Null || KB == TKind::Null)
    return KA == KB ? vrEqual : vrNotEqual;
  auto FromInt = [](int Order) { return Order < 0 ? vrLessThan : Order > 0 ? vrGreaterThan : vrEqual; };
  if (KA == TKind::Text && KB == TKind::Text)
    return FromInt(A.toString().compare(B.toString(), CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive));
  if (KA == TKind::Bytes && KB == TKind::Bytes) {
    const QByteArray BA = A.toByteArray(), BB = B.toByteArray();
    // Compares the shared length as unsigned bytes; if that part is equal, the shorter array comes
    // first.
    const int Order = std::memcmp(BA.constData(), BB.constData(), size_t(std::min(BA.size(), BB.size())));
    return FromInt(Order != 0 ? Order : (BA.size() < BB.size() ? -1 : BA.size() > BB.size() ? 1 : 0));
  }
  if (KA == TKind::Guid || KB == TKind::Guid) {
    const TGUID GA = VarToGuidValue(A), GB = VarToGuidValue(B);
    const auto Order = GA <=> GB;
    return Order < 0 ? vrLessThan : Order > 0 ? vrGreaterThan : vrEqual;
  }
  // A text against a date-time is read as a date-time; against other numeric kinds as a number.
  QVariant NA = A, NB = B;
  if (KA == TKind::Text)
    NA = KB == TKind::DateTime ? QVariant::fromValue(VarToDateTime(A)) : Numeric(A, "Double");
  if (KB == TKind::Text)
    NB = KA == TKind::DateTime ? QVariant::fromValue(VarToDateTime(B)) : Numeric(B, "Double");
  const TKind NKA = KindOf(NA), NKB = KindOf(NB);
  // Text has become a number or a date by now, so bytes and unsupported types are what stops here.
  // The error names the side that failed.
  if (!VarIsNumeric(NA) || !VarIsNumeric(NB))
    CastError(VarIsNumeric(NA) ? NB : NA, "Double");
  // Compared as qint64, since 9007199254740993 and 9007199254740992 would be equal as doubles.
  if (IsIntegral(NKA) && IsIntegral(NKB)) {
    const qint64 IA = IntegerOf(NA), IB = IntegerOf(NB);
    return IA < IB ? vrLessThan : IA > IB ? vrGreaterThan : vrEqual;
  }
  if ((NKA == TKind::Currency || IsIntegral(NKA)) && (NKB == TKind::Currency || IsIntegral(NKB))) {
    const TCurrency CA = VarToCurrency(NA), CB = VarToCurrency(NB);
    return CA < CB ? vrLessThan : CA > CB ? vrGreaterThan : vrEqual;
  }
  const double DA = DoubleOf(NA), DB = DoubleOf(NB);
  if (DA < DB)
    return vrLessThan;
  if (DA > DB)
    return vrGreaterThan;
  // NaN is neither less, greater nor equal, so it ends here as vrNotEqual.
  return DA == DB ? vrEqual : vrNotEqual;
}

// Two nulls count as the same. Kinds that cannot be compared raise here too instead of giving
// false.
bool VarSameValue(const QVariant &A, const QVariant &B, bool CaseInsensitive) {
  return VarCompareValue(A, B, CaseInsensitive) == vrEqual;
}

QVariant VarAdd(const QVariant &A, const QVariant &B) {
  CheckArithmetic(A);
  CheckArithmetic(B);
  // Two texts are joined even when both look like numbers: "1" and "2" give "12", while "1" and 2
  // give 3.
  if (VarIsStr(A) && VarIsStr(B))
    return A.toString() + B.toString();
  return Arithmetic(
      A, B, [](qint64 X, qint64 Y, qint64 &R) { return !qAddOverflow(X, Y, &R); },
      [](double X, double Y) { return X + Y; }, true, true, "+");
}

QVariant VarSub(const QVariant &A, const QVariant &B) {
  CheckArithmetic(A);
  CheckArithmetic(B);
  return Arithmetic(
      A, B, [](qint64 X, qint64 Y, qint64 &R) { return !qSubOverflow(X, Y, &R); },
      [](double X, double Y) { return X - Y; }, true, true, "-");
}

QVariant VarMul(const QVariant &A, const QVariant &B) {
  CheckArithmetic(A);
  CheckArithmetic(B);
  if (VarIsNull(A) || VarIsNull(B))
    return QVariant();
  // Text is converted before the currency test, which needs the resulting kind: currency 1.5 times
  // "2" is 15000 * 2 = 30000, or currency 3.
  const QVariant NA = Numeric(A, "Double"), NB = Numeric(B, "Double");
  const TKind KA = KindOf(NA), KB = KindOf(NB);
  // Currency times an integer stays currency; currency times currency is a double.
  if ((KA == TKind::Currency && IsIntegral(KB)) || (KB == TKind::Currency && IsIntegral(KA))) {
    // One side alone carries the scale, so the product has it once. On overflow the operands go on
    // to Arithmetic, which then works in double.
    const qint64 Scaled = KA == TKind::Currency ? NA.value<TCurrency>().Value : NB.value<TCurrency>().Value;
    const qint64 Factor = KA == TKind::Currency ? IntegerOf(NB) : IntegerOf(NA);
    qint64 Result = 0;
    if (!qMulOverflow(Scaled, Factor, &Result))
      return QVariant::fromValue(TCurrency::FromScaled(Result));
  }
  return Arithmetic(
      NA, NB, [](qint64 X, qint64 Y, qint64 &R) { return !qMulOverflow(X, Y, &R); },
      [](double X, double Y) { return X * Y; }, false, false, "*");
}

// The result is a double for all numeric kinds, so 7 by 2 is 3.5. Null by 0 is null, because the
// null test stands first. The divisor is tested before the dividend is converted, so non-numeric
// text by 0 raises "Division by zero".
QVariant VarDiv(const QVariant &A, const QVariant &B) {
  CheckArithmetic(A);
  CheckArithmetic(B);
  if (VarIsNull(A) || VarIsNull(B))
    return QVariant();
  const double Divisor = DoubleOf(Numeric(B, "Double"));
  if (Divisor == 0)
    throw EVariantInvalidOpError(QStringLiteral("Division by zero"));
  return QVariant(DoubleOf(Numeric(A, "Double")) / Divisor);
}

QVariant VarNeg(const QVariant &A) {
  CheckArithmetic(A);
  if (VarIsNull(A))
    return QVariant();
  const QVariant N = Numeric(A, "Double");
  switch (KindOf(N)) {
  case TKind::Boolean:
  case TKind::Integer: {
    const qint64 Value = IntegerOf(N);
    // The smallest qint64 has no positive counterpart, so its negation is returned as the double
    // 2^63.
    if (Value == std::numeric_limits<qint64>::min())
      return QVariant(-double(Value));
    return QVariant(-Value);
  }
  case TKind::Currency:
    return QVariant::fromValue(TCurrency::FromScaled(-N.value<TCurrency>().Value));
  case TKind::DateTime:
    return QVariant::fromValue(TDateTime(-N.value<TDateTime>().Value));
  default:
    return QVariant(-N.toDouble());
  }
}

// Logical for Booleans and text, bitwise for integers: the number 5 gives -6, but the text "5" is
// read by VarToBool and gives false. Doubles, currency and dates raise, whereas Logic accepts
// them.
QVariant VarNot(const QVariant &A) {
  switch (KindOf(A)) {
  case TKind::Null:
    return QVariant();
  case TKind::Boolean:
    return QVariant(!A.toBool());
  case TKind::Integer:
    return QVariant(~IntegerOf(A));
  case TKind::Text:
    return QVariant(!VarToBool(A));
  default:
    throw EVariantInvalidOpError();
  }
}

namespace {

// Logical when both are Booleans (texts that read as Booleans count as Booleans), bitwise otherwise.
QVariant Logic(const QVariant &A, const QVariant &B, bool IsAnd) {
  CheckArithmetic(A);
  CheckArithmetic(B);
  // Answers empty for numbers and numeric text. Text that is neither a number nor true or false
  // raises in VarToBool.
  auto AsLogical = [](const QVariant &Value) -> std::optional<bool> {
    if (KindOf(Value) == TKind::Boolean)
      return Value.toBool();
    if (KindOf(Value) == TKind::Text && !TextToNumber(Value.toString()))
      return VarToBool(Value);
    return std::nullopt;
  };
  const bool NullA = VarIsNull(A), NullB = VarIsNull(B);
  if (NullA || NullB) {
    // false AND null is false; true OR null is true; otherwise null.
    const QVariant &Other = NullA ? B : A;
    if (!VarIsNull(Other)) {
      // The side that is not null is read as a Boolean even if it is a number: null AND 0 is
      // false, null OR 6 is true, null AND 6 is null.
      const bool Value = VarToBool(Other);
      if (IsAnd && !Value)
        return QVariant(false);
      if (!IsAnd && Value)
        return QVariant(true);
    }
    return QVariant();
  }
  const auto LA = AsLogical(A), LB = AsLogical(B);
  if (LA && LB)
    return QVariant(IsAnd ? (*LA && *LB) : (*LA || *LB));
  // Reached when at least one side is not logical. 6 AND 3 is 2; a Boolean counts as 0 or 1, so
  // true AND 6 is 1 & 6 = 0. VarToInt64 rounds fractions first.
  const qint64 IA = VarToInt64(A), IB = VarToInt64(B);
  return QVariant(IsAnd ? (IA & IB) : (IA | IB));
}

} // namespace

QVariant VarAnd(const QVariant &A, const QVariant &B) { return Logic(A, B, true); }

QVariant VarOr(const QVariant &A, const QVariant &B) { return Logic(A, B, false); }
