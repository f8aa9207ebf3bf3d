/*
 * Reads, converts, compares and writes property values through Qt's meta-object data, and looks up
 * methods and checks event parameters the same way. A value usually passes through ReadProperty or
 * GetPropValue, then ConvertToPropertyType, which chooses a conversion by the declared type of the
 * target, and finally WriteProperty. The number helpers report an unusable value as an empty
 * optional, and their callers turn that into an exception. The string list functions hide whether
 * a property holds a TStringList object or a QStringList value. No state is kept between calls.
 */
#include "Orlo.Binding.Meta.h"

#include "Orlo.Binding.Exceptions.h"

#include "Platform.Classes.h"
#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"
#include "Platform.Types.h"
#include "Platform.Variants.h"

#include <QLocale>
#include <QMetaEnum>
#include <QObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Only an invalid variant or a nullptr variant counts as null. An empty string or a typed null
// pointer is still a value here.
bool IsNullValue(const QVariant &Value) { return !Value.isValid() || Value.typeId() == QMetaType::Nullptr; }

bool IsIntegerType(int TypeId) {
  switch (TypeId) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
    return true;
  default:
    return false;
  }
}

bool IsFloatType(int TypeId) { return TypeId == QMetaType::Double || TypeId == QMetaType::Float; }

bool IsEnumerationValue(const QVariant &Value) { return Value.metaType().flags().testFlag(QMetaType::IsEnumeration); }

// Booleans and enumerations count as numbers, so FloatOf turns true into 1.
bool IsNumberValue(const QVariant &Value) {
  return IsIntegerType(Value.typeId()) || IsFloatType(Value.typeId()) || Value.typeId() == QMetaType::Bool ||
         IsEnumerationValue(Value);
}

bool IsTextValue(const QVariant &Value) {
  return Value.typeId() == QMetaType::QString || Value.metaType() == QMetaType::fromType<TIdentString>() ||
         Value.typeId() == QMetaType::QChar;
}

QString TextOf(const QVariant &Value) {
  if (Value.metaType() == QMetaType::fromType<TIdentString>())
    return Value.value<TIdentString>().Value;
  return Value.toString();
}

// Marked noreturn so that converters can end in this call without a return value.
[[noreturn]] void RaiseCastError(const QVariant &Value, QMetaType Target) {
  throw EVariantTypeCastError(VariantTypeName(Value), QString::fromLatin1(Target.name()));
}

/// The whole-number value of a number variant; floating point rounded to even (the default rounding mode).
std::optional<qint64> IntegerOf(const QVariant &Value) {
  if (Value.typeId() == QMetaType::Bool)
    return Value.toBool() ? 1 : 0;
  if (IsFloatType(Value.typeId())) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double Rounded = std::nearbyint(Value.toDouble());
    // The limits are -2^63, which fits, and 2^63, which does not, hence "<" below and ">=" above.
    // The check must precede the cast, whose result is undefined for NaN, infinity or a value out
    // of range.
    if (!std::isfinite(Rounded) || Rounded < -9.2233720368547758e18 || Rounded >= 9.2233720368547758e18)
      return std::nullopt;
    return static_cast<qint64>(Rounded);
  }
  if (Value.typeId() == QMetaType::ULongLong || Value.typeId() == QMetaType::ULong) {
    const quint64 Unsigned = Value.toULongLong();
    // A value above 2^63 - 1 is refused here; converted to signed it would turn negative.
    if (Unsigned > static_cast<quint64>(std::numeric_limits<qint64>::max()))
      return std::nullopt;
    return static_cast<qint64>(Unsigned);
  }
  if (IsIntegerType(Value.typeId()) || IsEnumerationValue(Value))
    return Value.toLongLong();
  if (IsTextValue(Value)) {
    bool Ok = false;
    // Surrounding blanks are allowed, but the rest must be a decimal whole number: " 12 " gives
    // 12, while "1.5" gives no value.
    const qint64 Parsed = TextOf(Value).trimmed().toLongLong(&Ok, 10);
    if (Ok)
      return Parsed;
  }
  return std::nullopt;
}

std::optional<double> FloatOf(const QVariant &Value) {
  if (IsNumberValue(Value))
    return Value.toDouble();
  if (IsTextValue(Value)) {
    bool Ok = false;
    // The C locale keeps "1.5" readable whatever the user's regional settings are.
    const double Parsed = QLocale::c().toDouble(TextOf(Value).trimmed(), &Ok);
    if (Ok)
      return Parsed;
  }
  return std::nullopt;
}

/// The value of Key in Enum, ASCII case ignored.
std::optional<int> EnumValueOf(const QMetaEnum &Enum, QStringView Key) {
  for (int Index = 0; Index < Enum.keyCount(); ++Index) {
    if (SameTextAscii(QString::fromLatin1(Enum.key(Index)), Key))
      return Enum.value(Index);
  }
  return std::nullopt;
}

// Text has to be one of the enumeration's keys, while a number is taken as the ordinal without
// comparing it with the keys. That lets through the plain number GetPropValue returns for a value
// that has no key.
QVariant ConvertToEnumeration(const QVariant &Value, const QMetaProperty &Prop) {
  const QMetaEnum Enum = Prop.enumerator();
  if (IsTextValue(Value)) {
    const QString Text = TextOf(Value).trimmed();
    if (const std::optional<int> Found = EnumValueOf(Enum, Text))
      return QVariant(*Found);
    throw EPropertyConvertError(QStringLiteral("Invalid property element: ") + Text);
  }
  if (const std::optional<qint64> Ordinal = IntegerOf(Value))
    return QVariant(static_cast<int>(*Ordinal));
  RaiseCastError(Value, Prop.metaType());
}

QVariant ConvertToSet(const QVariant &Value, const QMetaProperty &Prop) {
  const QMetaEnum Enum = Prop.enumerator();
  if (IsTextValue(Value)) {
    QString Text = TextOf(Value).trimmed();
    // Brackets are optional, and "[]" or empty text gives the empty set, mask 0.
    if (Text.startsWith(u'[') && Text.endsWith(u']'))
      Text = Text.mid(1, Text.size() - 2);
    int Mask = 0;
    // Comma and bar both separate names. With keys A = 1 and C = 4, "[A, C]" gives 1 | 4 = 5. One
    // unknown name fails the whole conversion.
    for (QString Name : Text.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
      Name = Name.trimmed();
      if (Name.isEmpty())
        continue;
      const std::optional<int> Found = EnumValueOf(Enum, Name);
      if (!Found)
        throw EPropertyConvertError(QStringLiteral("Invalid property element: ") + Name);
      Mask |= *Found;
    }
    return QVariant(Mask);
  }
  if (const std::optional<qint64> Ordinal = IntegerOf(Value))
    return QVariant(static_cast<int>(*Ordinal));
  RaiseCastError(Value, Prop.metaType());
}

QVariant ConvertToBoolean(const QVariant &Value, QMetaType Target) {
  if (IsTextValue(Value)) {
    const QString Text = TextOf(Value).trimmed();
    if (SameTextAscii(Text, u"True"))
      return QVariant(true);
    if (SameTextAscii(Text, u"False"))
      return QVariant(false);
    bool Ok = false;
    // Other text must be a whole number, and any but zero is true: "2" gives true, "1.5" raises
    // the cast error.
    const qint64 Number = Text.toLongLong(&Ok);
    if (Ok)
      return QVariant(Number != 0);
    RaiseCastError(Value, Target);
  }
  // Compared as a double without rounding, so 0.5 is true.
  if (IsNumberValue(Value))
    return QVariant(Value.toDouble() != 0);
  RaiseCastError(Value, Target);
}

// In the unsigned branch the sign is tested before the cast, since -1 cast to quint64 would become
// the largest value instead of failing.
template <typename T> bool Fits(qint64 Value) {
  if constexpr (std::is_signed_v<T>)
    return Value >= std::numeric_limits<T>::min() && Value <= std::numeric_limits<T>::max();
  else
    return Value >= 0 && static_cast<quint64>(Value) <= std::numeric_limits<T>::max();
}

bool FitsType(qint64 Value, int TypeId) {
  switch (TypeId) {
  case QMetaType::Int:
    return Fits<int>(Value);
  case QMetaType::UInt:
    return Fits<unsigned>(Value);
  case QMetaType::Short:
    return Fits<short>(Value);
  case QMetaType::UShort:
    return Fits<unsigned short>(Value);
  case QMetaType::SChar:
    return Fits<signed char>(Value);
  case QMetaType::UChar:
    return Fits<unsigned char>(Value);
  case QMetaType::Long:
    return Fits<long>(Value);
  case QMetaType::ULong:
    return Fits<unsigned long>(Value);
  case QMetaType::ULongLong:
    // A non-negative qint64 fits into 64 unsigned bits, so only the sign matters.
    return Value >= 0;
  default:
    return true;
  }
}

QVariant ConvertToInteger(const QVariant &Value, QMetaType Target) {
  // IntegerOf stops at 2^63 - 1, so text for an unsigned 64-bit target is parsed directly first:
  // "18446744073709551615" is accepted. Text that fails here, such as "-5", falls through to the
  // general path and is refused by the range check.
  if (Target.id() == QMetaType::ULongLong && IsTextValue(Value)) {
    bool Ok = false;
    const quint64 Parsed = TextOf(Value).trimmed().toULongLong(&Ok, 10);
    if (Ok)
      return QVariant::fromValue(Parsed);
  }
  const std::optional<qint64> Number = IntegerOf(Value);
  // The range is checked before converting, so 300 for an unsigned char raises an error instead of
  // wrapping to 44.
  if (!Number || !FitsType(*Number, Target.id()))
    RaiseCastError(Value, Target);
  QVariant Result(*Number);
  Result.convert(Target);
  return Result;
}

// Not-a-number and the infinities get fixed spellings; other values use the fewest digits that
// read back as the same double, so 0.1 gives "0.1".
QString FloatText(double Value) {
  if (std::isnan(Value))
    return QStringLiteral("NAN");
  if (std::isinf(Value))
    return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  return QString::number(Value, 'g', QLocale::FloatingPointShortest);
}

// Null becomes empty text, whereas the number and boolean conversions raise an error for it.
// Booleans are spelled "True" and "False", the words ConvertToBoolean reads back.
QVariant ConvertToText(const QVariant &Value, QMetaType Target) {
  QString Text;
  if (IsNullValue(Value))
    Text = QString();
  else if (IsTextValue(Value))
    Text = TextOf(Value);
  else if (Value.typeId() == QMetaType::Bool)
    Text = Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  else if (IsFloatType(Value.typeId()))
    Text = FloatText(Value.toDouble());
  else if (IsIntegerType(Value.typeId()) || IsEnumerationValue(Value))
    Text = Value.toString();
  else if (Value.canConvert(QMetaType::fromType<QString>()))
    Text = Value.toString();
  else
    RaiseCastError(Value, Target);
  if (Target == QMetaType::fromType<TIdentString>())
    return QVariant::fromValue(TIdentString(Text));
  return QVariant(Text);
}

} // namespace

bool IsStringKind(TTypeKind Kind) {
  return Kind == TTypeKind::tkString || Kind == TTypeKind::tkLString || Kind == TTypeKind::tkWString ||
         Kind == TTypeKind::tkUString;
}

// Judges by the declared type, not by the object held: a property declared as QObject* is not a
// string list even while it holds a TStringList.
bool IsStringListProperty(const QMetaProperty &Prop) {
  if (Prop.metaType() == QMetaType::fromType<QStringList>())
    return true;
  if (!Prop.metaType().flags().testFlag(QMetaType::PointerToQObject))
    return false;
  const QMetaObject *Class = Prop.metaType().metaObject();
  return Class && Class->inherits(&TStringList::staticMetaObject);
}

QStringList ReadStringList(const QObject *Obj, const QMetaProperty &Prop) {
  const QVariant Value = ReadProperty(Obj, Prop);
  if (Prop.metaType() == QMetaType::fromType<QStringList>())
    return Value.toStringList();
  // A null object fails the cast like one of another class, so both raise EInvalidCast.
  const auto *List = qobject_cast<const TStringList *>(Value.value<QObject *>());
  if (!List)
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
  return List->Lines();
}

void WriteStringList(QObject *Obj, const QMetaProperty &Prop, const QStringList &Lines) {
  if (Prop.metaType() == QMetaType::fromType<QStringList>()) {
    WriteProperty(Obj, Prop, QVariant(Lines));
    return;
  }
  // For a TStringList property the lines go into the object already there. The property itself is
  // not written, so it needs no WRITE accessor, but it must hold an object.
  auto *List = qobject_cast<TStringList *>(ReadProperty(Obj, Prop).value<QObject *>());
  if (!List)
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
  List->SetLines(Lines);
}

// Each line gets a break, the last one too. This keeps an empty list, "", apart from a list with
// one empty line, "\n".
QString StringListText(const QStringList &Lines) {
  QString Text;
  for (const QString &Line : Lines) {
    Text += Line;
    Text += u'\n';
  }
  return Text;
}

// Splitting is left to TStringList, so the text breaks into lines just as it does when assigned to
// such an object.
QStringList TextToStringList(const QString &Text) {
  TStringList List;
  List.SetText(Text);
  return List.Lines();
}

std::optional<QMetaMethod> FindPublishedMethod(const QMetaObject *Class, QStringView Name) {
  for (; Class; Class = Class->superClass()) {
    // Starting at methodOffset limits each pass to the methods the class itself declares, so a
    // derived class's method is found before one of the same name in its base. Signals and
    // non-public methods are skipped, and among overloads the first declared one is returned.
    for (int Index = Class->methodOffset(); Index < Class->methodCount(); ++Index) {
      const QMetaMethod Method = Class->method(Index);
      if (Method.access() != QMetaMethod::Public)
        continue;
      if (Method.methodType() != QMetaMethod::Method && Method.methodType() != QMetaMethod::Slot)
        continue;
      if (SameTextAscii(QString::fromLatin1(Method.name()), Name))
        return Method;
    }
  }
  return std::nullopt;
}

QVariant ReadProperty(const QObject *Obj, const QMetaProperty &Prop) {
  QVariant Value = Prop.read(Obj);
  // An invalid variant means the read failed. A property holding a null object still reads as a
  // valid variant and passes.
  if (!Value.isValid())
    throw EBindingException(
        QStringLiteral("Property %1 of class %2 cannot be read").arg(QString::fromLatin1(Prop.name()), ClassName(Obj)));
  return Value;
}

void WriteProperty(QObject *Obj, const QMetaProperty &Prop, const QVariant &Value) {
  // Tested separately so that a read-only property is reported as such, not as a value of the
  // wrong type.
  if (!Prop.isWritable())
    throw EBindingException(QStringLiteral("Property %1 of class %2 cannot be written")
                                .arg(QString::fromLatin1(Prop.name()), ClassName(Obj)));
  if (!Prop.write(Obj, Value))
    RaiseCastError(Value, Prop.metaType());
}

// Gives sets and enumerations as key names, so that they can be matched by name with a target of
// another type; other values come back as read.
QVariant GetPropValue(const QObject *Obj, const QMetaProperty &Prop) {
  const QVariant Value = ReadProperty(Obj, Prop);
  if (Prop.isFlagType()) {
    const QMetaEnum Enum = Prop.enumerator();
    const int Mask = Value.toInt();
    QStringList Names;
    for (int Index = 0; Index < Enum.keyCount(); ++Index) {
      const int Bit = Enum.value(Index);
      // A key of value 0 would match any mask, so it is left out. With A = 1, B = 2 and C = 4,
      // mask 5 gives "A,C". A key covering several bits is listed when all of them are set.
      if (Bit != 0 && (Mask & Bit) == Bit)
        Names.append(QString::fromLatin1(Enum.key(Index)));
    }
    return QVariant(Names.join(u','));
  }
  if (Prop.isEnumType()) {
    const QMetaEnum Enum = Prop.enumerator();
    const char *Key = Enum.valueToKey(Value.toInt());
    // A value without a key is returned as its number.
    return Key ? QVariant(QString::fromLatin1(Key)) : QVariant(Value.toInt());
  }
  return Value;
}

QVariant ConvertToPropertyType(const QVariant &Value, const QMetaProperty &Prop) {
  const QMetaType Target = Prop.metaType();
  // Flags are tested before enumerations, because isEnumType is also true for a flag property and
  // would send a set to the single-key conversion.
  if (Prop.isFlagType())
    return ConvertToSet(Value, Prop);
  if (Prop.isEnumType())
    return ConvertToEnumeration(Value, Prop);
  if (Target.id() == QMetaType::QVariant)
    return Value;
  if (Target.id() == QMetaType::Bool)
    return ConvertToBoolean(Value, Target);
  if (IsIntegerType(Target.id()))
    return ConvertToInteger(Value, Target);
  if (IsFloatType(Target.id())) {
    const std::optional<double> Number = FloatOf(Value);
    if (!Number)
      RaiseCastError(Value, Target);
    QVariant Result(*Number);
    Result.convert(Target);
    return Result;
  }
  if (Target.id() == QMetaType::QString || Target == QMetaType::fromType<TIdentString>())
    return ConvertToText(Value, Target);
  if (Target.id() == QMetaType::QChar) {
    const QString Text = IsTextValue(Value) ? TextOf(Value) : QString();
    // Exactly one UTF-16 unit is required; empty text, longer text and values that are not text
    // raise the cast error.
    if (Text.size() != 1)
      RaiseCastError(Value, Target);
    return QVariant(Text.at(0));
  }
  if (Value.metaType() == Target)
    return Value;
  if (IsNullValue(Value))
    RaiseCastError(Value, Target);
  // convert changes the variant in place, so a copy is used and the error can still name the
  // original type.
  QVariant Result = Value;
  if (!Result.convert(Target))
    RaiseCastError(Value, Target);
  return Result;
}

QString PropertyValueText(const QVariant &Value) {
  return ConvertToText(Value, QMetaType::fromType<QString>()).toString();
}

void SetPropValue(QObject *Obj, const QMetaProperty &Prop, const QVariant &Value) {
  WriteProperty(Obj, Prop, ConvertToPropertyType(Value, Prop));
}

// Two nulls are equal, and a null never equals a value. Types must match exactly: int 1 and qint64
// 1 differ here, though QVariant's own comparison would call them equal. Callers therefore convert
// both sides to one type first.
bool SameVariantValue(const QVariant &A, const QVariant &B) {
  if (IsNullValue(A) || IsNullValue(B))
    return IsNullValue(A) && IsNullValue(B);
  if (A.metaType() != B.metaType())
    return false;
  return A == B;
}

QString VariantTypeName(const QVariant &Value) {
  if (IsNullValue(Value))
    return QStringLiteral("Null");
  return QString::fromLatin1(Value.metaType().name());
}

// Enumerations and sets give their ordinal or mask, and a floating point value is rounded as in
// IntegerOf. A value without a whole number raises the cast error.
qint64 GetOrdProp(const QObject *Obj, const QMetaProperty &Prop) {
  const QVariant Value = ReadProperty(Obj, Prop);
  if (const std::optional<qint64> Ordinal = IntegerOf(Value))
    return *Ordinal;
  RaiseCastError(Value, QMetaType::fromType<qint64>());
}

void SetOrdProp(QObject *Obj, const QMetaProperty &Prop, qint64 Value) {
  // The ordinal of an enumeration or set is written directly, without going through key names.
  // Other types take the range-checked conversion below.
  if (Prop.isEnumType() || Prop.isFlagType()) {
    WriteProperty(Obj, Prop, QVariant(static_cast<int>(Value)));
    return;
  }
  WriteProperty(Obj, Prop, ConvertToPropertyType(QVariant(Value), Prop));
}

bool TEventSignature::SameParameter(const QMetaMethod &Method, int Index) const {
  // An index outside either parameter list counts as a mismatch, not an error.
  if (Index < 0 || Index >= Parameters.size() || Index >= Method.parameterCount())
    return false;
  const TParameter &Expected = Parameters.at(Index);
  QByteArray Actual = Method.parameterTypes().at(Index);
  // Qt's normalised signatures drop "const T &" to "T", so a trailing "&" marks a non-const
  // reference, which the handler can change. Both sides must agree on that before the types are
  // compared.
  const bool ActualByRef = Actual.endsWith('&');
  if (ActualByRef != Expected.ByReference)
    return false;
  if (ActualByRef)
    Actual.chop(1);
  if (Actual == Expected.TypeName)
    return true;
  // moc writes a type as the declaration spells it; the registered type decides when the spelling differs.
  const QMetaType ActualType = ActualByRef ? QMetaType::fromName(Actual) : Method.parameterMetaType(Index);
  // A name unknown to the meta type system gives an invalid type, which is a mismatch; without the
  // validity test, two unknown types could pass as equal.
  return ActualType.isValid() && ActualType == Expected.Type;
}
