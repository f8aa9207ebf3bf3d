// The meta adapter: published properties read and written as values, published methods found by name, and
// the signatures of event types, over Qt's meta-object system.
#pragma once

#include "Orlo.System.Rtti.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>
#include <type_traits>

class QObject;
class TStringList;

/// True for the text kinds of property (short, ANSI, wide and Unicode strings; `QString`, `TIdentString`).
bool IsStringKind(TTypeKind Kind);
/// True when Prop holds a string list: a `TStringList` (or descendant) object property, or a `QStringList`.
bool IsStringListProperty(const QMetaProperty &Prop);
/// The lines of the string list that Prop of Obj holds (see `IsStringListProperty`). Raises `EInvalidCast`
/// "Invalid class typecast" when an object property holds no `TStringList`.
QStringList ReadStringList(const QObject *Obj, const QMetaProperty &Prop);
/// Replaces the lines of the string list that Prop of Obj holds: a `TStringList` is filled in place, a
/// `QStringList` property is written. Raises as `ReadStringList`.
void WriteStringList(QObject *Obj, const QMetaProperty &Prop, const QStringList &Lines);
/// The whole text of Lines as a string list gives it: every line followed by a line feed; empty for none.
QString StringListText(const QStringList &Lines);
/// Text split into lines at CR LF, LF or CR; a break at the very end makes no empty last line.
QStringList TextToStringList(const QString &Text);

/// The published method of Class named Name: a public `Q_INVOKABLE` method or slot, the name compared
/// ignoring ASCII case, the most-derived class searched first (the first overload found there wins); or
/// std::nullopt.
std::optional<QMetaMethod> FindPublishedMethod(const QMetaObject *Class, QStringView Name);

/// Reads Prop of Obj; raises `EBindingException` "Property %s of class %s cannot be read" when the read fails.
QVariant ReadProperty(const QObject *Obj, const QMetaProperty &Prop);
/// Writes Value, which already has Prop's type (see `ConvertToPropertyType`), into Prop of Obj; raises
/// `EBindingException` "Property %s of class %s cannot be written" for a read-only property and
/// `EVariantTypeCastError` when Qt refuses the value (for example an object of an unrelated class).
void WriteProperty(QObject *Obj, const QMetaProperty &Prop, const QVariant &Value);

/// The value of Prop of Obj as the platform reads a property into a variant: enumerations (not Booleans) as
/// their member name, sets as the names of their members joined by "," (empty for the empty set); every
/// other kind as read.
QVariant GetPropValue(const QObject *Obj, const QMetaProperty &Prop);
/// Value converted to the type of Prop as the platform converts a variant on assignment:
/// - enumerations from a member name (ASCII case ignored) or a number; Booleans from "True"/"False" (case
///   ignored) or a number; sets from member names separated by "," or "|" (brackets allowed) or a number;
/// - integers from numbers (floating-point values rounded to even), Booleans and decimal text (blanks around
///   it allowed); floating point from numbers and text with "." as decimal separator;
/// - texts from texts, from integers as decimal text, from floating point as the shortest text that reads back
///   the same, from Booleans as "True"/"False", a null value as the empty text;
/// - any other type when the value has that type already or Qt converts it.
/// Raises `EPropertyConvertError` "Invalid property element: <text>" for an unknown member name and
/// `EVariantTypeCastError` for any other value that does not convert (text that is not a number, a number out
/// of the target's range, a null value for a non-text target).
QVariant ConvertToPropertyType(const QVariant &Value, const QMetaProperty &Prop);
/// The text a property value is stored as: texts as they are, integers and enumerations as their text,
/// floating point as the shortest text that reads back the same, Booleans as "True"/"False", a null or empty
/// value as the empty text. Raises `EVariantTypeCastError` for a value without a text form.
QString PropertyValueText(const QVariant &Value);
/// `ConvertToPropertyType`, then `WriteProperty`.
void SetPropValue(QObject *Obj, const QMetaProperty &Prop, const QVariant &Value);
/// True when A and B hold the same value: both invalid or null, or the same type and equal (texts exactly).
bool SameVariantValue(const QVariant &A, const QVariant &B);
/// The value of Value's type name as the conversion errors name it ("Null" for an empty value).
QString VariantTypeName(const QVariant &Value);

/// The ordinal value of an enumeration, Boolean, set (its bit mask) or integer property.
qint64 GetOrdProp(const QObject *Obj, const QMetaProperty &Prop);
/// Writes an ordinal value into an enumeration, Boolean, set or integer property (raises as `WriteProperty`).
void SetOrdProp(QObject *Obj, const QMetaProperty &Prop, qint64 Value);

/// The signature of an event type (a `TMethod<void(Args...)>`), as the signature checks compare it: the
/// return type name and, per parameter, its type and whether it is passed by (non-const) reference. A `const
/// T &` parameter counts as passed by value, as moc normalizes it.
struct TEventSignature {
  struct TParameter {
    QMetaType Type;
    QByteArray TypeName;
    bool ByReference = false;
  };
  QByteArray ReturnTypeName = QByteArrayLiteral("void");
  QList<TParameter> Parameters;

  /// The signature of TMethod<void(Args...)>.
  template <typename... Args> static TEventSignature Of() {
    TEventSignature Result;
    (Result.Parameters.append(ParameterOf<Args>()), ...);
    return Result;
  }

  /// True when the parameter at Index of Method has this signature's parameter's type and passing.
  bool SameParameter(const QMetaMethod &Method, int Index) const;

private:
  template <typename A> static TParameter ParameterOf() {
    using Bare = std::remove_cvref_t<A>;
    constexpr bool ByRef = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;
    const QMetaType Type = QMetaType::fromType<Bare>();
    return TParameter{Type, QByteArray(Type.name()), ByRef};
  }
};
