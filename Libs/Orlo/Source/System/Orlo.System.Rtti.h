// Reflection helpers: create, copy, clone and compare objects by their published properties.
#pragma once

#include "Platform.SysUtils.h"

#include <QMetaProperty>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

class QObject;

/// The text type of SQL identifiers (column, index, trigger, view, table and constraint names). It behaves as
/// a string; it is a type of its own only so that reflection can pick a comparer for its properties (see
/// `TPropertyComparer`) and the serializer writes and reads it as a string.
struct TIdentString {
  QString Value;

  TIdentString() = default;
  /// Implicit, so that a text can be assigned where an identifier is expected.
  TIdentString(const QString &AValue) : Value(AValue) {}

  friend bool operator==(const TIdentString &L, const TIdentString &R) { return L.Value == R.Value; }
};

Q_DECLARE_METATYPE(TIdentString)

/// The platform's kinds of property type, named as the platform names them in messages (`TypeKindName`).
enum class TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString,
  tkClassRef,
  tkPointer,
  tkProcedure,
  tkMRecord
};

/// The platform's name of Kind ("tkInteger", "tkMethod", ...).
QString TypeKindName(TTypeKind Kind);

/// The kind of a published property's type:
/// - `int`, `unsigned`, `short`, `unsigned short`, `signed char`, `unsigned char`: tkInteger; `qint64`,
///   `quint64`, `long`, `unsigned long`: tkInt64; `char`: tkChar; `QChar`, `char16_t`: tkWChar;
/// - `bool` and `Q_ENUM` enumerations: tkEnumeration; `Q_FLAG` flags (sets, bit = ordinal of the member): tkSet;
/// - `double`, `float`, `TDateTime`, `TCurrency`: tkFloat; `QString` and `TIdentString`: tkUString;
/// - pointers to QObject classes: tkClass; event types (`TMethod<...>`, e.g. `TNotifyEvent`): tkMethod;
/// - `QVariant`: tkVariant; `const QMetaObject *`: tkClassRef; other pointers: tkPointer; lists, byte arrays and
///   other containers: tkDynArray; other value types: tkRecord; anything else: tkUnknown.
/// Enumerations and flags need `Q_ENUM`/`Q_FLAG` so that their member names are known; a `Q_FLAG` property
/// needs READ and WRITE accessors (moc cannot serve it through MEMBER).
TTypeKind PropertyKind(const QMetaProperty &Prop);

/// Raised when a class is asked for by a name that is not registered for creation (`FindClass`). Message:
/// "Class <name> not found".
class EClassNotFound : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// Raised when an enumeration or set text names a member its type lacks. Message: "Invalid property element:
/// <text>".
class EPropertyConvertError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// The simple name of a class: its C++ name without namespaces ("TFileAssociation", "TFont"). Empty for null.
QString ClassName(const QMetaObject *Class);
/// The simple class name of Obj's run-time class; empty for null.
QString ClassName(const QObject *Obj);

/// The published properties of Class, in the platform's order: those of the root class first, then each
/// descendant's, each class's in declaration order. QObject's own `objectName` is not published.
QList<QMetaProperty> GetPublishedProperties(const QMetaObject *Class);
/// The published property of Class named Name (ASCII case ignored; the most-derived class is searched
/// first), or std::nullopt.
std::optional<QMetaProperty> FindPublishedProperty(const QMetaObject *Class, QStringView Name);
/// The type of the published property of Obj's class named PropertyName (case ignored), or an invalid
/// QMetaType when there is none or Obj is null.
QMetaType GetPropertyTypeInfo(const QObject *Obj, const QString &PropertyName);

/// True when Prop is an owned sub-object property: an object property named in a `Q_CLASSINFO("OwnedProperties",
/// "Name1,Name2")` of its class or of an ancestor (names comma-separated, letter case as declared). The object
/// owns what such a property refers to (a font, a list, a string list held by a settings object), so copying
/// fills the target's own sub-object instead of sharing the source's (`CopyObject`); such properties need no
/// WRITE accessor and are copied and compared whether or not they have one. Every other object property is a
/// non-owning reference, copied as the pointer.
bool IsOwnedProperty(const QMetaProperty &Prop);

/// Registers Class for creation by class reference (`CreateClassInstance`, `CloneObject`) and by name
/// (`FindClass`, the JSON reader). Class needs a `Q_INVOKABLE` constructor that takes no arguments or only a
/// QObject parent (created with no parent); otherwise raises the general exception "Constructor not found for
/// class <name>". Registering a registered class again does nothing; another class of the same simple name
/// raises "A class named <name> already exists". Ancestors are not registered with it. Main thread; called at
/// start-up (registration functions).
void RegisterClass(const QMetaObject *Class);
/// `RegisterClass(&T::staticMetaObject)`.
template <typename T> void RegisterClass() { RegisterClass(&T::staticMetaObject); }
/// Forgets Class; unknown classes are ignored. Main thread.
void UnregisterClass(const QMetaObject *Class);
/// The registered class whose simple name is ClassName (ASCII case ignored), or nullptr.
const QMetaObject *GetClass(QStringView ClassName);
/// As `GetClass`, but raises `EClassNotFound` "Class <name> not found" when there is none.
const QMetaObject *FindClass(QStringView ClassName);

/// A new object of exactly AClass, made by its invocable constructor without arguments (or with a null
/// parent), owned by the caller. Only registered classes can be created: for any other class, and for a null
/// AClass, raises the general exception "Constructor not found for class " followed by the class name.
std::unique_ptr<QObject> CreateClassInstance(const QMetaObject *AClass);

/// Copies every published read-write property of Source's class from Source to Target, in property order:
/// simple values (numbers, texts, enumerations, sets, date-times, currencies, variants), the value types of Qt's
/// GUI module (QColor, QFont, ...) and events by value,
/// non-owning object references as the pointer, owned sub-objects (`IsOwnedProperty`) by copying Source's
/// sub-object into Target's own sub-object (recursively; a missing sub-object on one side raises). Then, when
/// both are string lists (`TStringList`), Target's lines become Source's; then, when Target implements
/// `ICopyProperties`, calls its `CopyProperties`(Source).
/// Raises "Cannot copy <Source class> to <Target class>" when Target's class is neither Source's class nor a
/// descendant. A failure while copying one property (also "Unsupported property type: <name>" for a kind that
/// cannot be copied) is raised as "Can not copy property <Source class>.<name>" with the failure attached as
/// its nested exception (`std::nested_exception`); the copy stops there and Target keeps the properties copied
/// before. Source and Target must not be null (assertion). Main thread.
void CopyObject(const QObject *Source, QObject *Target);

/// A new object of Source's class (`CreateClassInstance`) with Source copied into it (`CopyObject`), owned by
/// the caller; nullptr for a null Source. Raises what those raise, and "Error creating class: expected <Source
/// class> actual <created class>" when the created object is of another class; the new object is then freed.
std::unique_ptr<QObject> CloneObject(const QObject *Source);
/// `CloneObject` for a typed source.
template <typename T> std::unique_ptr<T> CloneObjectAs(const T *Source) {
  return std::unique_ptr<T>(static_cast<T *>(CloneObject(Source).release()));
}

/// Deep equality: true for the same pointer (both null included); false when only one is null or their classes
/// differ; otherwise every published property must be the same by the comparer of its type
/// (`TPropertyComparer::GetComparer`), then, for object lists (`IObjectList`), the counts and the items at each
/// position (`SameObject`), and for string lists the lines. A comparer's failure is raised as "Can not compare
/// property <class>.<name>" with the failure as its nested exception. Objects that refer to each other in a
/// cycle compare as the same along the cycle. Main thread.
bool SameObject(const QObject *A, const QObject *B);

/// Appends to List the names of the published properties in which A and B differ, in property order (by the
/// comparers, as `SameObject`; list and string-list contents are not compared). Nothing when A and B are the same
/// pointer or either is null; the single name "ClassType" when their classes differ. Failures as `SameObject`.
void GetDifferentProperties(const QObject *A, const QObject *B, QStringList &List);

/// Compares one published property of two objects. The base class compares by kind: a property without read
/// or write access (owned sub-objects excepted) is never different; simple values and the value types of Qt's GUI
/// module (QColor, QFont, ...) by the variant same-value test (both empty, both null, or equal; texts exactly,
/// numbers by value); object references by `SameObject`;
/// events by bound object and method; other kinds raise the general exception "Unsupported property type".
/// Derived comparers serve one property type (`GetTypeInfo`) and are registered once
/// (`RegisterComparer`); all of them are stateless and used from the main thread.
class TPropertyComparer {
public:
  virtual ~TPropertyComparer();

  /// The property type this comparer serves; invalid for the base class.
  virtual QMetaType GetTypeInfo() const;
  /// True when the property named PropertyName (case ignored) has the same value on Source and Target, which
  /// are of the same class. Raises "Property <name> does not exist" when the class has no such property.
  virtual bool SameProperty(const QObject *Source, const QObject *Target, const QString &PropertyName) const;

  /// Appends Comparer to the registry. Raises "Property comparer already registered" when a comparer for its
  /// type is registered already (Comparer is then freed). Called at start-up (registration functions).
  static void RegisterComparer(std::unique_ptr<TPropertyComparer> Comparer);
  /// `RegisterComparer(std::make_unique<C>())`.
  template <typename C> static void RegisterComparer() { RegisterComparer(std::make_unique<C>()); }
  /// Removes and frees the comparer registered for TypeInfo; nothing when there is none. Called at shutdown.
  static void UnregisterComparer(QMetaType TypeInfo);
  /// The first registered comparer whose `GetTypeInfo` is TypeInfo, or the base comparer (`Default`) when none
  /// is.
  static const TPropertyComparer &GetComparer(QMetaType TypeInfo);
  /// The base comparer.
  static const TPropertyComparer &Default();
};

/// Initialization of this unit: registers the run-time library's classes that can be created by name
/// (`TStringList`). Called by `RegisterOrloSystem`.
void InitializeRtti();
/// Finalization: empties the class and comparer registries. Called by `UnregisterOrloSystem`.
void FinalizeRtti();
