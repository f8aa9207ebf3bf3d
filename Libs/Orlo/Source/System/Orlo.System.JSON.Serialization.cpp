/*
 * Turns QObjects into JSON envelopes and fills existing objects from them, driven by Qt
 * meta-properties. ObjectToJSON and ValueObject recurse through PropertyValue for object
 * properties and through the item loop for lists, while a per-thread stack of the objects being
 * written stops cycles. Reading mirrors this: JSONToObject checks the envelope, then refills list
 * items and passes each matching member to ReadProperty, which recurses for nested objects. A
 * class with its own serializer hook bypasses both the list and the property handling. Failures
 * surface as exceptions, which the Try functions turn into a false result with a message.
 */
#include "Orlo.System.JSON.Serialization.h"

#include "Orlo.System.Collections.h"
#include "Orlo.System.JSON.Serializer.h"
#include "Orlo.System.ObjectList.h"
#include "Orlo.System.Rtti.h"
#include "Platform.Classes.h"
#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"
#include "Platform.Types.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QStringConverter>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

QString PropertyName(const QMetaProperty &Prop) { return QString::fromLatin1(Prop.name()); }

// Returned rather than thrown, so that the writer and the reader report the same text and each
// throw stays visible at its call site.
Exception UnsupportedProperty(const QObject *Obj, const QMetaProperty &Prop, TTypeKind Kind) {
  return Exception(QStringLiteral("TSerializer: Unsupported property type: ") + ClassName(Obj) + QLatin1Char('.') +
                   PropertyName(Prop) + QStringLiteral(" :") + TypeKindName(Kind));
}

/// The objects being written, outermost first, so that a reference back to one of them is refused instead of
/// recursing without end.
class TWriteGuard {
public:
  explicit TWriteGuard(const QObject *Obj) {
    // The search comes before the push. If it throws, the destructor does not run for this guard,
    // so nothing may have been added to the stack yet.
    if (std::find(Stack().begin(), Stack().end(), Obj) != Stack().end())
      throw Exception(QStringLiteral("TSerializer: Circular object reference: ") + ClassName(Obj));
    Stack().push_back(Obj);
  }
  // Guards are local variables and end in reverse order, also during unwinding, so the last entry
  // is the one this guard pushed.
  ~TWriteGuard() { Stack().pop_back(); }
  // A copy would pop a second entry that it never pushed.
  TWriteGuard(const TWriteGuard &) = delete;
  TWriteGuard &operator=(const TWriteGuard &) = delete;

private:
  // Only enclosing objects are on the stack. An object referenced by two sibling properties is
  // therefore written twice without an error, while one that refers back to its parent is refused.
  // Being thread_local, the stack needs no lock.
  static std::vector<const QObject *> &Stack() {
    thread_local std::vector<const QObject *> Objects;
    return Objects;
  }
};

// Tells the writer when to read a value as unsigned; a 64-bit value above 9223372036854775807
// would not survive the signed route.
bool IsUnsignedType(int TypeId) {
  return TypeId == QMetaType::UInt || TypeId == QMetaType::UShort || TypeId == QMetaType::UChar ||
         TypeId == QMetaType::ULong || TypeId == QMetaType::ULongLong;
}

/// Exact decimal text of a currency: the scaled integer with up to four decimals, trailing zeros dropped.
QString CurrencyText(TCurrency Value) {
  const bool Negative = Value.Value < 0;
  // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
  // counterpart does not fit in a signed integer.
  const quint64 Magnitude = Negative ? 0 - static_cast<quint64>(Value.Value) : static_cast<quint64>(Value.Value);
  const auto Scale = static_cast<quint64>(TCurrency::Scale);
  QString Result = QString::number(Magnitude / Scale);
  // Padding to four digits keeps the leading zeros of the fraction. With a scale of 10000, -12500
  // splits into 1 and "2500", which ends as "-1.25", and 5 gives "0005" and so "0.0005".
  QString Fraction = QStringLiteral("%1").arg(Magnitude % Scale, 4, 10, QLatin1Char('0'));
  while (Fraction.endsWith(QLatin1Char('0')))
    Fraction.chop(1);
  // A whole amount has lost all four zeros by now, so it gets no decimal point.
  if (!Fraction.isEmpty())
    Result += QLatin1Char('.') + Fraction;
  return Negative ? QLatin1Char('-') + Result : Result;
}

std::unique_ptr<TJSONValue> FloatValue(double Value) {
  // JSON has no NaN or infinity; null keeps the file readable.
  if (!std::isfinite(Value))
    return std::make_unique<TJSONNull>();
  return std::make_unique<TJSONNumber>(Value);
}

// Tests each member against all of its bits, so with members 1, 2 and 4 the value 5 lists the
// first and the third. A member that combines several bits is listed only when all of them are
// set, next to the single members it covers.
QString SetText(const QMetaEnum &Enum, int Value) {
  QStringList Names;
  for (int Index = 0; Index < Enum.keyCount(); ++Index) {
    const int Bit = Enum.value(Index);
    // A member with value 0 would match every set, so it is left out; the empty set becomes an
    // empty text.
    if (Bit != 0 && (Value & Bit) == Bit)
      Names.append(QString::fromLatin1(Enum.key(Index)));
  }
  return Names.join(QLatin1Char(','));
}

std::unique_ptr<TJSONObject> ValueObject(const QObject *Obj);

// Chooses the JSON form by kind first and by exact meta type second, because one kind covers
// several C++ types: tkFloat, for instance, also holds date-times and currencies.
std::unique_ptr<TJSONValue> PropertyValue(const QObject *Obj, const QMetaProperty &Prop, TTypeKind Kind) {
  const QVariant Value = Prop.read(Obj);
  const QMetaType Type = Prop.metaType();
  switch (Kind) {
  case TTypeKind::tkInteger:
  case TTypeKind::tkInt64:
    if (IsUnsignedType(Type.id()))
      return std::make_unique<TJSONNumber>(Value.toULongLong());
    return std::make_unique<TJSONNumber>(Value.toLongLong());
  case TTypeKind::tkChar:
    return std::make_unique<TJSONString>(QString(QLatin1Char(Value.value<char>())));
  case TTypeKind::tkWChar:
    return std::make_unique<TJSONString>(QString(Value.value<QChar>()));
  case TTypeKind::tkUString:
    if (Type == QMetaType::fromType<TIdentString>())
      return std::make_unique<TJSONString>(Value.value<TIdentString>().Value);
    return std::make_unique<TJSONString>(Value.toString());
  case TTypeKind::tkEnumeration:
    // Booleans arrive as an enumeration kind but are written as true or false, so they must be
    // caught before the enumerator is asked for a key.
    if (Type.id() == QMetaType::Bool)
      return std::make_unique<TJSONBool>(Value.toBool());
    return std::make_unique<TJSONString>(QString::fromLatin1(Prop.enumerator().valueToKey(Value.toInt())));
  case TTypeKind::tkSet:
    return std::make_unique<TJSONString>(SetText(Prop.enumerator(), Value.toInt()));
  case TTypeKind::tkFloat:
    if (Type == QMetaType::fromType<TDateTime>())
      return FloatValue(Value.value<TDateTime>().Value);
    // The currency goes out as literal decimal text, so its digits never pass through a binary
    // double.
    if (Type == QMetaType::fromType<TCurrency>())
      return TJSONNumber::FromLiteral(CurrencyText(Value.value<TCurrency>()));
    return FloatValue(Value.toDouble());
  case TTypeKind::tkClass:
    // Recurses with a full envelope for the referenced object; a null pointer comes back as {}.
    return TSerializer::ObjectToJSON(Value.value<QObject *>());
  default:
    throw UnsupportedProperty(Obj, Prop, Kind);
  }
}

std::unique_ptr<TJSONObject> ValueObject(const QObject *Obj) {
  // The hook is asked first and returns at once, so for such a class neither "Items" nor any
  // published property is added.
  if (const auto *Own = dynamic_cast<const IJSONObjectSerializer *>(Obj)) {
    std::unique_ptr<TJSONObject> Result = Own->ToJSON();
    return Result ? std::move(Result) : std::make_unique<TJSONObject>();
  }
  auto Result = std::make_unique<TJSONObject>();
  // List contents go in before the properties, and the code then falls through to the property
  // loop, so a list's own published properties are written as well.
  if (const auto *List = dynamic_cast<const IObjectList *>(Obj)) {
    auto Items = std::make_unique<TJSONArray>();
    for (int Index = 0; Index < List->GetCount(); ++Index)
      Items->Add(TSerializer::ObjectToJSON(List->GetItem(Index)));
    Result->AddPair(QStringLiteral("Items"), std::move(Items));
  } else if (const auto *Lines = qobject_cast<const TStringList *>(Obj)) {
    auto Items = std::make_unique<TJSONArray>();
    for (const QString &Line : Lines->Lines())
      Items->Add(std::make_unique<TJSONString>(Line));
    Result->AddPair(QStringLiteral("Items"), std::move(Items));
  }
  for (const QMetaProperty &Prop : GetPublishedProperties(Obj->metaObject())) {
    const TTypeKind Kind = PropertyKind(Prop);
    // Events must be skipped here, since PropertyValue would raise for them as an unsupported
    // kind.
    if (Kind == TTypeKind::tkMethod)
      continue;
    Result->AddPair(PropertyName(Prop), PropertyValue(Obj, Prop, Kind));
  }
  return Result;
}

// The kind check is what makes the static_cast valid; AsArray and AsNumber work the same way. The
// returned reference points into the caller's JSON tree and lives no longer than that tree.
const TJSONObject &AsObject(const TJSONValue &Value) {
  if (Value.Kind() != TJSONKind::Object)
    throw EInvalidCast();
  return static_cast<const TJSONObject &>(Value);
}

const TJSONArray &AsArray(const TJSONValue &Value) {
  if (Value.Kind() != TJSONKind::Array)
    throw EInvalidCast();
  return static_cast<const TJSONArray &>(Value);
}

const TJSONNumber &AsNumber(const TJSONValue &Value) {
  if (Value.Kind() != TJSONKind::Number)
    throw EInvalidCast();
  return static_cast<const TJSONNumber &>(Value);
}

EConvertError InvalidInteger(const QString &Text) {
  return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
}

/// The member's integer value in the range of the property's type, as a variant of that type.
QVariant IntegerValue(const TJSONNumber &Number, QMetaType Type) {
  // After the parsing steps exactly one of the two flags is true and tells which variable holds
  // the number. Unsigned is used only for values that do not fit in qint64.
  qint64 Signed = 0;
  quint64 Unsigned = 0;
  bool IsSigned = Number.TryAsInt64(Signed);
  bool IsUnsigned = !IsSigned && Number.TryAsUInt64(Unsigned);
  if (!IsSigned && !IsUnsigned) {
    // An integral value written in another form ("1.0", "1e3") is accepted when it fits.
    const double Value = Number.AsDouble();
    // The upper bound is exclusive because 2^63 itself does not fit in qint64, and casting it
    // would be undefined. "1e3" passes as 1000, while "1.5" fails the trunc test.
    if (!(std::isfinite(Value) && std::trunc(Value) == Value && Value >= -9223372036854775808.0 &&
          Value < 9223372036854775808.0))
      throw InvalidInteger(Number.Value());
    Signed = static_cast<qint64>(Value);
    IsSigned = true;
  }
  // Compares without mixing signs: a negative number needs only the Min test, and only a
  // non-negative one is cast to unsigned for the Max test. For a uchar, 300 exceeds 255 and -1 is
  // below 0, so both are refused.
  auto InRange = [&](qint64 Min, quint64 Max) {
    if (IsSigned)
      return Signed >= Min && (Signed < 0 || static_cast<quint64>(Signed) <= Max);
    return Unsigned <= Max;
  };
  // Limits are widened to 64 bits, so one range test serves every narrower type.
  const auto Low = [](auto Limits) { return static_cast<qint64>(Limits.min()); };
  const auto High = [](auto Limits) { return static_cast<quint64>(Limits.max()); };
  switch (Type.id()) {
  case QMetaType::Int:
    // A number held in Unsigned is too large for this type and fails the range test, so Signed
    // holds the value whenever the cast is reached. The short and char cases rely on the same
    // fact.
    if (InRange(Low(std::numeric_limits<int>()), High(std::numeric_limits<int>())))
      return QVariant::fromValue(static_cast<int>(Signed));
    break;
  case QMetaType::UInt:
    if (InRange(0, High(std::numeric_limits<uint>())))
      return QVariant::fromValue(static_cast<uint>(IsSigned ? static_cast<quint64>(Signed) : Unsigned));
    break;
  case QMetaType::Short:
    if (InRange(Low(std::numeric_limits<short>()), High(std::numeric_limits<short>())))
      return QVariant::fromValue(static_cast<short>(Signed));
    break;
  case QMetaType::UShort:
    if (InRange(0, High(std::numeric_limits<ushort>())))
      return QVariant::fromValue(static_cast<ushort>(Signed));
    break;
  case QMetaType::SChar:
    if (InRange(Low(std::numeric_limits<signed char>()), High(std::numeric_limits<signed char>())))
      return QVariant::fromValue(static_cast<signed char>(Signed));
    break;
  case QMetaType::UChar:
    if (InRange(0, High(std::numeric_limits<uchar>())))
      return QVariant::fromValue(static_cast<uchar>(Signed));
    break;
  case QMetaType::Long:
  case QMetaType::LongLong:
    // A value that needed the unsigned parse is too large for a signed 64-bit property and ends in
    // the error below.
    if (IsSigned) {
      QVariant Result = QVariant::fromValue(Signed);
      // long and long long are different meta types even where they have the same size, so the
      // variant is converted to the property's own type.
      Result.convert(Type);
      return Result;
    }
    break;
  case QMetaType::ULong:
  case QMetaType::ULongLong:
    // Refuses negative numbers and accepts the upper half of the range, such as
    // 18446744073709551615, from Unsigned.
    if (!IsSigned || Signed >= 0) {
      QVariant Result = QVariant::fromValue(IsSigned ? static_cast<quint64>(Signed) : Unsigned);
      Result.convert(Type);
      return Result;
    }
    break;
  // An integer type without a case of its own ends in the same error as a number out of range.
  default:
    break;
  }
  throw InvalidInteger(Number.Value());
}

/// The value of the enumeration member named Text (ASCII case ignored).
int EnumValue(const QMetaEnum &Enum, QStringView Text) {
  // Goes through the keys in declaration order, and the first match wins.
  for (int Index = 0; Index < Enum.keyCount(); ++Index)
    if (SameTextAscii(QString::fromLatin1(Enum.key(Index)), Text))
      return Enum.value(Index);
  throw EPropertyConvertError(QStringLiteral("Invalid property element: ") + Text.toString());
}

/// The set whose member names Text lists: names separated by ",", optionally in brackets, blanks ignored.
int SetValue(const QMetaEnum &Enum, const QString &Text) {
  // Undoes SetText and also takes looser input: "[a, b]" loses its brackets, splits into "a" and "
  // b", and each trimmed name adds its bits to the result.
  QString Inner = Text.trimmed();
  if (Inner.startsWith(QLatin1Char('[')) && Inner.endsWith(QLatin1Char(']')))
    Inner = Inner.mid(1, Inner.size() - 2).trimmed();
  int Result = 0;
  // Must come before the split, which returns one empty name for an empty text; EnumValue would
  // raise for that name. An empty entry between two commas does raise.
  if (Inner.isEmpty())
    return Result;
  for (const QString &Name : Inner.split(QLatin1Char(',')))
    Result |= EnumValue(Enum, Name.trimmed());
  return Result;
}

// Accepts a number or null; any other JSON kind raises in AsNumber. The number is then wrapped in
// the property's own floating type.
QVariant FloatVariant(const TJSONValue &Member, QMetaType Type) {
  // null is what the writer emits for NaN and infinities.
  const double Value = Member.IsNull() ? std::numeric_limits<double>::quiet_NaN() : AsNumber(Member).AsDouble();
  if (Type == QMetaType::fromType<TDateTime>())
    return QVariant::fromValue(TDateTime(Value));
  if (Type == QMetaType::fromType<TCurrency>())
    return QVariant::fromValue(TCurrency::FromDouble(Value));
  if (Type.id() == QMetaType::Float)
    return QVariant::fromValue(static_cast<float>(Value));
  return QVariant::fromValue(Value);
}

// Turns the plain integer into a variant of the property's enumeration or flags type before it is
// written.
QVariant EnumVariant(const QMetaProperty &Prop, int Value) {
  QVariant Result = QVariant::fromValue(Value);
  Result.convert(Prop.metaType());
  return Result;
}

void ReadProperty(QObject *Obj, const QMetaProperty &Prop, const TJSONValue &Member) {
  const TTypeKind Kind = PropertyKind(Prop);
  // Object properties are handled before the writable test, because the existing sub-object is
  // filled through its pointer and the property itself is never assigned. A read-only object
  // property is thus still read.
  if (Kind == TTypeKind::tkClass) {
    TSerializer::JSONToObject(&AsObject(Member), Prop.read(Obj).value<QObject *>());
    return;
  }
  const bool Supported = Kind == TTypeKind::tkInteger || Kind == TTypeKind::tkInt64 || Kind == TTypeKind::tkChar ||
                         Kind == TTypeKind::tkWChar || Kind == TTypeKind::tkUString ||
                         Kind == TTypeKind::tkEnumeration || Kind == TTypeKind::tkFloat || Kind == TTypeKind::tkSet;
  // Comes before the writable test, so a member for an unsupported property raises even when that
  // property is read-only.
  if (!Supported)
    throw UnsupportedProperty(Obj, Prop, Kind);
  // A read-only property is passed over without looking at its member, so a member of the wrong
  // JSON kind raises nothing here.
  if (!Prop.isWritable())
    return;
  const QMetaType Type = Prop.metaType();
  QVariant Value;
  switch (Kind) {
  case TTypeKind::tkInteger:
  case TTypeKind::tkInt64:
    Value = IntegerValue(AsNumber(Member), Type);
    break;
  case TTypeKind::tkChar: {
    const QString Text = Member.Value();
    // Only the first character counts and the rest is ignored. Empty text gives a zero character,
    // as does a character outside Latin-1.
    Value = QVariant::fromValue(Text.isEmpty() ? '\0' : Text[0].toLatin1());
    break;
  }
  case TTypeKind::tkWChar: {
    const QString Text = Member.Value();
    Value = QVariant::fromValue(Text.isEmpty() ? QChar() : Text[0]);
    break;
  }
  case TTypeKind::tkUString:
    Value = Type == QMetaType::fromType<TIdentString>() ? QVariant::fromValue(TIdentString(Member.Value()))
                                                        : QVariant::fromValue(Member.Value());
    break;
  case TTypeKind::tkEnumeration:
    if (Type.id() == QMetaType::Bool) {
      // Boolean members are strict: the text "true" or the number 1 raises. The check also makes
      // the cast below valid.
      if (Member.Kind() != TJSONKind::Boolean)
        throw EInvalidCast();
      Value = QVariant::fromValue(static_cast<const TJSONBool &>(Member).AsBoolean());
    } else {
      Value = EnumVariant(Prop, EnumValue(Prop.enumerator(), Member.Value()));
    }
    break;
  case TTypeKind::tkSet:
    Value = EnumVariant(Prop, SetValue(Prop.enumerator(), Member.Value()));
    break;
  case TTypeKind::tkFloat:
    Value = FloatVariant(Member, Type);
    break;
  // Not reached, because the Supported test has already refused every kind without a case above.
  default:
    break;
  }
  // The write is a statement of its own, so it takes place whether or not ORLO_ASSERT evaluates
  // its argument.
  const bool Written = Prop.write(Obj, Value);
  ORLO_ASSERT(Written);
}

// Takes ownership of Item. If the class check raises, Item still belongs to this function and is
// freed while unwinding.
void AddListItem(QObject *Obj, IObjectList &List, std::unique_ptr<QObject> Item) {
  auto *Owning = dynamic_cast<TOrloObjectListBase *>(Obj);
  if (!Owning) {
    // The interface takes a raw pointer, so ownership is given up here; no item class is known on
    // this path and none is checked.
    List.Add(Item.release());
    return;
  }
  // An item of a foreign class would later be used as the list's item type.
  if (!Item->metaObject()->inherits(Owning->ItemClass()))
    throw EInvalidCast();
  Owning->Add(std::move(Item));
}

// Called with the class name of the object being filled, not with the "Type" text from the JSON.
bool IsTypeCheckExempt(const QString &Name) {
  return Name == QLatin1String("TDLTypeMappingsExt") || Name == QLatin1String("TDLTypeMappingExt") ||
         Name == QLatin1String("TExtensionListExt");
}

/// The text without a leading byte-order mark.
QStringView WithoutBom(const QString &Text) {
  // The result is a view into Text, so Text must outlive it. One leading mark is removed, not a
  // run of them.
  QStringView View(Text);
  if (View.startsWith(QChar(0xFEFF)))
    View = View.mid(1);
  return View;
}

QString ExceptionText(const std::exception &E) {
  // The platform's own exceptions carry their message as a QString; for the others what() is taken
  // as UTF-8.
  if (const auto *Platform = dynamic_cast<const Exception *>(&E))
    return Platform->Message();
  return QString::fromUtf8(E.what());
}

} // namespace

std::unique_ptr<TJSONObject> TSerializer::ObjectToJSON(const QObject *Obj) {
  auto Result = std::make_unique<TJSONObject>();
  // Returns before the guard, so null never enters the stack of objects being written.
  if (!Obj)
    return Result;
  // Has to live until the function returns, since the nested calls under ValueObject compare their
  // objects with it.
  const TWriteGuard Guard(Obj);
  Result->AddPair(QStringLiteral("Type"), ClassName(Obj));
  Result->AddPair(QStringLiteral("Value"), ValueObject(Obj));
  return Result;
}

QString TSerializer::ObjectToJSONString(const QObject *Obj) { return ObjectToJSON(Obj)->ToJSON(); }

void TSerializer::JSONToObject(const TJSONObject *JSON, QObject *Obj) {
  // The writer emits {} for an empty reference; reading it back must not fail.
  if (!JSON || JSON->Count() == 0)
    return;
  if (!Obj)
    throw Exception(QStringLiteral("JSONToObject: no object to fill"));
  const TJSONValue *Type = JSON->GetValue(u"Type");
  if (!Type)
    throw Exception(QStringLiteral("Field [Type] not found in JSONToObject"));
  const QString Name = ClassName(Obj);
  if (!SameTextAscii(Type->Value(), Name) && !IsTypeCheckExempt(Name))
    throw Exception(QStringLiteral("Class type mismatch in JSONToObject"));
  const TJSONValue *ValueMember = JSON->GetValue(u"Value");
  if (!ValueMember)
    throw Exception(QStringLiteral("Field [Value] not found in JSONToObject"));
  const TJSONObject &Value = AsObject(*ValueMember);

  // The envelope has been checked by now, so the hook receives only the inner value object and
  // does all the reading itself.
  if (auto *Own = dynamic_cast<IJSONObjectSerializer *>(Obj)) {
    Own->FromJSON(Value);
    return;
  }
  const TJSONValue *Items = Value.GetValue(u"Items");
  if (auto *List = dynamic_cast<IObjectList *>(Obj)) {
    // The list is emptied even when "Items" is absent, so a value object without that member
    // leaves an empty list rather than the old items.
    List->Clear();
    if (Items) {
      const TJSONArray &Array = AsArray(*Items);
      // Each item is created from its own "Type", filled completely and only then added; an item
      // that fails to load never enters the list.
      for (qsizetype Index = 0; Index < Array.Count(); ++Index)
        AddListItem(Obj, *List, CreateObjectFromJSON(&AsObject(Array.Items(Index))));
    }
  } else if (auto *Lines = qobject_cast<TStringList *>(Obj)) {
    Lines->Clear();
    if (Items) {
      const TJSONArray &Array = AsArray(*Items);
      for (qsizetype Index = 0; Index < Array.Count(); ++Index)
        Lines->Add(Array.Items(Index).Value());
    }
  }
  // The loop follows the object's properties, not the JSON members. Assignment therefore happens
  // in property order whatever the order in the text, and members without a property are not
  // looked at.
  for (const QMetaProperty &Prop : GetPublishedProperties(Obj->metaObject()))
    if (const TJSONValue *Member = Value.GetValue(PropertyName(Prop)))
      ReadProperty(Obj, Prop, *Member);
}

void TSerializer::JSONStringToObject(const QString &Text, QObject *Obj) {
  if (Text.isEmpty())
    return;
  // Parsed owns the whole tree that JSONToObject reads from, so it has to stay alive across that
  // call.
  const std::unique_ptr<TJSONValue> Parsed = ParseJSONValue(WithoutBom(Text));
  if (!Parsed)
    return;
  JSONToObject(&AsObject(*Parsed), Obj);
}

std::unique_ptr<QObject> TSerializer::CreateObjectFromJSON(const TJSONObject *JSON) {
  if (!JSON)
    return nullptr;
  // Checked here as well, because the class must be known before there is an object, and
  // JSONToObject would accept {} without a word.
  const TJSONValue *Type = JSON->GetValue(u"Type");
  if (!Type)
    throw Exception(QStringLiteral("Field [Type] not found in JSONToObject"));
  std::unique_ptr<QObject> Result = CreateClassInstance(FindClass(Type->Value()));
  // Result already owns the new object, so an exception from filling it frees it.
  JSONToObject(JSON, Result.get());
  return Result;
}

bool TSerializer::TryJSONStringToObject(const QString &Text, QObject *Obj, QString &ErrorText) {
  // Cleared first, so that a caller never sees the text of an earlier failure next to a true
  // result.
  ErrorText.clear();
  if (Text.isEmpty())
    return true;
  const std::unique_ptr<TJSONValue> Parsed = ParseJSONValue(WithoutBom(Text), &ErrorText);
  if (!Parsed)
    return false;
  // The object cast sits inside the try, so valid JSON that is not an object, such as an array, is
  // also reported as false.
  try {
    JSONToObject(&AsObject(*Parsed), Obj);
  } catch (const std::exception &E) {
    ErrorText = ExceptionText(E);
    return false;
  }
  return true;
}

bool TSerializer::TryJSONBytesToObject(const QByteArray &Bytes, QObject *Obj, QString &ErrorText) {
  // Detects a byte-order mark only; without one the result is empty and UTF-8 is used.
  const std::optional<QStringConverter::Encoding> Bom = QStringConverter::encodingForData(Bytes);
  QStringDecoder Decoder(Bom.value_or(QStringConverter::Utf8));
  // Assigning to a QString is what runs the decoder, as decode returns a lazy result. hasError
  // tells nothing before this line, so the order matters.
  const QString Text = Decoder.decode(Bytes);
  if (Decoder.hasError()) {
    ErrorText = QStringLiteral("Invalid text encoding");
    return false;
  }
  return TryJSONStringToObject(Text, Obj, ErrorText);
}
