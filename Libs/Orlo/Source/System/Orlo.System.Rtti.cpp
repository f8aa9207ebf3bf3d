/*
 * Gives QObject classes run-time services driven by their Qt properties: creation of registered
 * classes, copying, cloning, comparison and listing of differences. CloneObject creates through
 * the class registry and then calls CopyObject; SameObject and GetDifferentProperties ask the
 * comparer registered for a property's type, or the default one. PropertyKind decides how a
 * property is treated. Copying fills an owned sub-object but shares a merely referenced one, while
 * the default comparison looks at the content of both. The two registries are process-wide and
 * have no locks, so changing them must not overlap with use on another thread.
 */
#include "Orlo.System.Rtti.h"

#include "Orlo.System.Cloneable.h"
#include "Orlo.System.ObjectList.h"
#include "Platform.Classes.h"
#include "Platform.Types.h"

#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace {

// The Q_CLASSINFO key under which a class lists its owned properties, separated by commas.
const char OwnedPropertiesInfo[] = "OwnedProperties";

// Holds plain pointers without owning them; a meta-object must outlive its entry.
QList<const QMetaObject *> &ClassRegistry() {
  static QList<const QMetaObject *> Registry;
  return Registry;
}

// Owns the comparers, so removing an entry destroys its comparer and ends references obtained from
// GetComparer.
std::vector<std::unique_ptr<TPropertyComparer>> &ComparerRegistry() {
  static std::vector<std::unique_ptr<TPropertyComparer>> Registry;
  return Registry;
}

/// The index of the constructor `CreateClassInstance` uses: the first invocable one without parameters or with
/// only a QObject parent; -1 when there is none.
int CreationConstructor(const QMetaObject *Class) {
  // Qt lists only constructors marked Q_INVOKABLE here. When both accepted forms exist, the one
  // with the lower index is used.
  for (int Index = 0; Index < Class->constructorCount(); ++Index) {
    const QMetaMethod Constructor = Class->constructor(Index);
    if (Constructor.parameterCount() == 0)
      return Index;
    if (Constructor.parameterCount() == 1 && Constructor.parameterType(0) == QMetaType::QObjectStar)
      return Index;
  }
  return -1;
}

// Also works for a null class, whose name is then empty.
Exception ConstructorNotFound(const QMetaObject *Class) {
  return Exception(QStringLiteral("Constructor not found for class ") + ClassName(Class));
}

// Qt converts a pointer to a QObject subclass on the way out of the variant; a null property gives
// null.
QObject *ReadObject(const QMetaProperty &Prop, const QObject *Obj) { return Prop.read(Obj).value<QObject *>(); }

// These kinds are copied and compared through QVariant alone; the others need a rule of their own
// or are rejected by the callers.
bool IsSimpleKind(TTypeKind Kind) {
  switch (Kind) {
  case TTypeKind::tkInteger:
  case TTypeKind::tkInt64:
  case TTypeKind::tkChar:
  case TTypeKind::tkWChar:
  case TTypeKind::tkEnumeration:
  case TTypeKind::tkFloat:
  case TTypeKind::tkSet:
  case TTypeKind::tkString:
  case TTypeKind::tkLString:
  case TTypeKind::tkWString:
  case TTypeKind::tkUString:
  case TTypeKind::tkVariant:
    return true;
  default:
    return false;
  }
}

/// The kind of Qt's built-in type TypeId, or std::nullopt for the types it leaves to `PropertyKind`.
std::optional<TTypeKind> BuiltinKind(int TypeId) {
  switch (TypeId) {
  // Counting bool as an enumeration keeps it out of IsNumericType, so a variant holding true is
  // not the same as one holding 1.
  case QMetaType::Bool:
    return TTypeKind::tkEnumeration;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::SChar:
  case QMetaType::UChar:
    return TTypeKind::tkInteger;
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
    return TTypeKind::tkInt64;
  case QMetaType::Char:
    return TTypeKind::tkChar;
  case QMetaType::QChar:
  case QMetaType::Char16:
    return TTypeKind::tkWChar;
  case QMetaType::Double:
  case QMetaType::Float:
    return TTypeKind::tkFloat;
  case QMetaType::QString:
    return TTypeKind::tkUString;
  case QMetaType::QVariant:
    return TTypeKind::tkVariant;
  case QMetaType::QByteArray:
  case QMetaType::QStringList:
  case QMetaType::QByteArrayList:
  case QMetaType::QVariantList:
    return TTypeKind::tkDynArray;
  case QMetaType::UnknownType:
  case QMetaType::Void:
    return TTypeKind::tkUnknown;
  // Unlike tkUnknown, which is a final answer, nullopt makes PropertyKind go on with its own
  // tests.
  default:
    return std::nullopt;
  }
}

bool IsNumericType(int TypeId) {
  const std::optional<TTypeKind> Kind = BuiltinKind(TypeId);
  return Kind == TTypeKind::tkInteger || Kind == TTypeKind::tkInt64 || Kind == TTypeKind::tkFloat;
}

/// True for the value types of Qt's GUI module (colours, fonts, pens, brushes, ...): implicitly shared values
/// with equality, copied and compared as values. They are told by their type id, so this library needs no GUI.
bool IsGuiValueType(const QMetaType &Type) {
  return Type.id() >= QMetaType::FirstGuiType && Type.id() <= QMetaType::LastGuiType;
}

/// True for a property copied and compared as a whole value: Qt's GUI values, and records (such as file and
/// folder names, string types of their own) whose type can be compared for equality.
bool IsCopiedByValue(const QMetaType &Type, TTypeKind Kind) {
  // Tested before the kind, so GUI values need not pass the equality check that records do.
  if (IsGuiValueType(Type))
    return true;
  return Kind == TTypeKind::tkRecord && Type.isEqualityComparable();
}

bool IsFloatType(int TypeId) { return BuiltinKind(TypeId) == TTypeKind::tkFloat; }

// Two NaNs count as the same; with plain equality an object holding a NaN would differ from its
// own clone.
bool SameDouble(double A, double B) { return A == B || (std::isnan(A) && std::isnan(B)); }

/// The variant same-value test: both empty, both null, or equal (texts exactly, numbers by value).
bool SameValue(const QVariant &A, const QVariant &B) {
  if (!A.isValid() || !B.isValid())
    return !A.isValid() && !B.isValid();
  const bool NullA = A.typeId() == QMetaType::Nullptr;
  const bool NullB = B.typeId() == QMetaType::Nullptr;
  if (NullA || NullB)
    return NullA && NullB;
  // Numbers of different types may match, so int 1 and double 1.0 are the same. One floating-point
  // side is enough to compare both as doubles.
  if (IsNumericType(A.typeId()) && IsNumericType(B.typeId())) {
    if (IsFloatType(A.typeId()) || IsFloatType(B.typeId()))
      return SameDouble(A.toDouble(), B.toDouble());
    // Example: int -1 converted to unsigned 64 bits reads as 18446744073709551615 and would equal
    // that value. The sign test leaves out the unsigned types, because a large unsigned value
    // reads as negative through toLongLong.
    if (A.typeId() == QMetaType::ULongLong || B.typeId() == QMetaType::ULongLong ||
        A.typeId() == QMetaType::ULong || B.typeId() == QMetaType::ULong) {
      // Compared as unsigned only when neither is negative; a negative never equals an unsigned value.
      if ((A.toLongLong() < 0 && !(A.typeId() == QMetaType::ULongLong || A.typeId() == QMetaType::ULong)) ||
          (B.toLongLong() < 0 && !(B.typeId() == QMetaType::ULongLong || B.typeId() == QMetaType::ULong)))
        return false;
      return A.toULongLong() == B.toULongLong();
    }
    return A.toLongLong() == B.toLongLong();
  }
  // Handled apart from the general equality below so that two dates holding NaN are the same.
  if (A.metaType() == QMetaType::fromType<TDateTime>() && B.metaType() == A.metaType())
    return SameDouble(A.value<TDateTime>().Value, B.value<TDateTime>().Value);
  // Outside the numeric types no conversion is tried: a QString and a QByteArray with the same
  // text differ.
  if (A.metaType() != B.metaType())
    return false;
  return A == B;
}

/// Marks a pair of objects as being compared, so that references that lead back to them compare as the same
/// instead of recursing without end.
class TComparisonGuard {
public:
  TComparisonGuard(const QObject *A, const QObject *B) : FPair(A, B) {
    // The pair is ordered, so (A, B) does not cover (B, A). The outcome is kept because the
    // destructor needs it.
    FAlready = std::find(Pairs().begin(), Pairs().end(), FPair) != Pairs().end();
    if (!FAlready)
      Pairs().push_back(FPair);
  }
  ~TComparisonGuard() {
    // Only the guard that added the pair removes it. Guards are locals of nested calls and end in
    // reverse order, so the last entry is this guard's own.
    if (!FAlready)
      Pairs().pop_back();
  }
  // A copied guard would remove an entry twice.
  TComparisonGuard(const TComparisonGuard &) = delete;
  TComparisonGuard &operator=(const TComparisonGuard &) = delete;

  bool AlreadyComparing() const { return FAlready; }

private:
  static std::vector<std::pair<const QObject *, const QObject *>> &Pairs() {
    // One stack for each thread, so comparisons running in parallel do not take each other's pairs
    // for their own.
    thread_local std::vector<std::pair<const QObject *, const QObject *>> Stack;
    return Stack;
  }

  std::pair<const QObject *, const QObject *> FPair;
  bool FAlready = false;
};

void CopyProperty(const QMetaProperty &Prop, const QObject *Source, QObject *Target) {
  const TTypeKind Kind = PropertyKind(Prop);
  // The target keeps its own sub-object and receives the content; copying the pointer would leave
  // two owners of one object.
  if (Kind == TTypeKind::tkClass && IsOwnedProperty(Prop)) {
    if (!Prop.isReadable())
      return;
    QObject *SourceSub = ReadObject(Prop, Source);
    QObject *TargetSub = ReadObject(Prop, Target);
    // Covers two null sub-objects, and also one object shared by both sides. A null on just one
    // side raises below, since no sub-object is created here.
    if (SourceSub == TargetSub)
      return;
    if (!SourceSub || !TargetSub)
      throw Exception(QStringLiteral("No object in owned property ") + QString::fromLatin1(Prop.name()));
    CopyObject(SourceSub, TargetSub);
    return;
  }
  // Comes before the type check, so a read-only property of an unsupported type is skipped instead
  // of raising.
  if (!Prop.isReadable() || !Prop.isWritable())
    return;
  if (!IsSimpleKind(Kind) && Kind != TTypeKind::tkClass && Kind != TTypeKind::tkMethod &&
      !IsCopiedByValue(Prop.metaType(), Kind))
    throw Exception(QStringLiteral("Unsupported property type: ") + QString::fromLatin1(Prop.name()));
  // For an object property that is not owned this copies the pointer, so source and target then
  // refer to the same object.
  const bool Written = Prop.write(Target, Prop.read(Source));
  ORLO_ASSERT(Written);
}

/// The verdict of the comparer of Prop's type on A and B; its failure is raised as "Can not compare property
/// <class>.<name>" with the failure nested.
bool SamePublishedProperty(const QMetaProperty &Prop, const QObject *A, const QObject *B) {
  const QString Name = QString::fromLatin1(Prop.name());
  // The nested exception keeps the original cause, and the added text tells which property of a
  // deep comparison failed.
  try {
    return TPropertyComparer::GetComparer(Prop.metaType()).SameProperty(A, B, Name);
  } catch (...) {
    std::throw_with_nested(
        Exception(QStringLiteral("Can not compare property ") + ClassName(A) + QLatin1Char('.') + Name));
  }
}

} // namespace

QString TypeKindName(TTypeKind Kind) {
  // Indexed by the numeric value of TTypeKind, so the order must follow that enumeration. The
  // assertion catches a value past the end, not a wrong order.
  static const char *const Names[] = {"tkUnknown", "tkInteger", "tkChar",      "tkEnumeration", "tkFloat",
                                      "tkString",  "tkSet",     "tkClass",     "tkMethod",      "tkWChar",
                                      "tkLString", "tkWString", "tkVariant",   "tkArray",       "tkRecord",
                                      "tkInterface", "tkInt64", "tkDynArray",  "tkUString",     "tkClassRef",
                                      "tkPointer", "tkProcedure", "tkMRecord"};
  const auto Index = static_cast<size_t>(Kind);
  ORLO_ASSERT(Index < std::size(Names));
  return QString::fromLatin1(Names[Index]);
}

TTypeKind PropertyKind(const QMetaProperty &Prop) {
  // The order of these tests matters. A flag type also reports itself as an enumeration, so it is
  // tested first; likewise QObject and QMetaObject pointers must be recognised before the general
  // pointer test.
  if (Prop.isFlagType())
    return TTypeKind::tkSet;
  if (Prop.isEnumType())
    return TTypeKind::tkEnumeration;
  const QMetaType Type = Prop.metaType();
  if (const std::optional<TTypeKind> Kind = BuiltinKind(Type.id()))
    return *Kind;
  if (Type == QMetaType::fromType<TDateTime>() || Type == QMetaType::fromType<TCurrency>())
    return TTypeKind::tkFloat;
  if (Type == QMetaType::fromType<TIdentString>())
    return TTypeKind::tkUString;
  if (Type.flags().testFlag(QMetaType::PointerToQObject))
    return TTypeKind::tkClass;
  // Template types are told by the start of their registered type name, so a type registered under
  // an alias is not recognised here.
  const QByteArray Name(Type.name());
  if (Name.startsWith("TMethod<"))
    return TTypeKind::tkMethod;
  if (Type == QMetaType::fromType<const QMetaObject *>() || Type == QMetaType::fromType<QMetaObject *>())
    return TTypeKind::tkClassRef;
  if (Type.flags().testFlag(QMetaType::IsPointer))
    return TTypeKind::tkPointer;
  if (Name.startsWith("std::function<"))
    return TTypeKind::tkProcedure;
  if (Name.startsWith("std::shared_ptr<"))
    return TTypeKind::tkInterface;
  if (Name.startsWith("QList<") || Name.startsWith("std::vector<") || Name.startsWith("QVector<"))
    return TTypeKind::tkDynArray;
  // A valid type that matched nothing above counts as a record, which is copied and compared only
  // if it has equality.
  return Type.isValid() ? TTypeKind::tkRecord : TTypeKind::tkUnknown;
}

QString EClassNotFound::ClassName() const { return QStringLiteral("EClassNotFound"); }

QString EPropertyConvertError::ClassName() const { return QStringLiteral("EPropertyConvertError"); }

QString ClassName(const QMetaObject *Class) {
  if (!Class)
    return QString();
  // Cuts off namespaces: A::B::TFoo gives TFoo. Registered classes must therefore have different
  // names even across namespaces.
  const QByteArray Name(Class->className());
  const qsizetype Colon = Name.lastIndexOf(':');
  return QString::fromLatin1(Colon < 0 ? Name : Name.mid(Colon + 1));
}

QString ClassName(const QObject *Obj) { return Obj ? ClassName(Obj->metaObject()) : QString(); }

QList<QMetaProperty> GetPublishedProperties(const QMetaObject *Class) {
  QList<QMetaProperty> Result;
  if (!Class)
    return Result;
  // Skips QObject's own properties, such as objectName, so they are neither copied nor compared. A
  // class not derived from QObject starts at 0.
  const int First = Class->inherits(&QObject::staticMetaObject) ? QObject::staticMetaObject.propertyCount() : 0;
  Result.reserve(Class->propertyCount() - First);
  for (int Index = First; Index < Class->propertyCount(); ++Index)
    Result.append(Class->property(Index));
  return Result;
}

std::optional<QMetaProperty> FindPublishedProperty(const QMetaObject *Class, QStringView Name) {
  if (!Class)
    return std::nullopt;
  const int First = Class->inherits(&QObject::staticMetaObject) ? QObject::staticMetaObject.propertyCount() : 0;
  // Runs backwards so that a property redeclared in a derived class is found before the inherited
  // one of the same name.
  for (int Index = Class->propertyCount() - 1; Index >= First; --Index) {
    const QMetaProperty Prop = Class->property(Index);
    if (SameTextAscii(QString::fromLatin1(Prop.name()), Name))
      return Prop;
  }
  return std::nullopt;
}

QMetaType GetPropertyTypeInfo(const QObject *Obj, const QString &PropertyName) {
  if (!Obj)
    return QMetaType();
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Obj->metaObject(), PropertyName);
  return Prop ? Prop->metaType() : QMetaType();
}

bool IsOwnedProperty(const QMetaProperty &Prop) {
  if (!Prop.metaType().flags().testFlag(QMetaType::PointerToQObject))
    return false;
  // The class that declares the property must list it; an entry in a subclass has no effect on an
  // inherited property.
  const QMetaObject *Class = Prop.enclosingMetaObject();
  if (!Class)
    return false;
  const QByteArray Name(Prop.name());
  for (int Index = 0; Index < Class->classInfoCount(); ++Index) {
    const QMetaClassInfo Info = Class->classInfo(Index);
    if (qstrcmp(Info.name(), OwnedPropertiesInfo) != 0)
      continue;
    // For the value "Items, Options" the pieces are trimmed before the comparison. Letter case
    // must match, unlike in FindPublishedProperty.
    for (const QByteArray &Owned : QByteArray(Info.value()).split(','))
      if (Owned.trimmed() == Name)
        return true;
  }
  return false;
}

void RegisterClass(const QMetaObject *Class) {
  ORLO_ASSERT(Class != nullptr);
  QList<const QMetaObject *> &Registry = ClassRegistry();
  // Registering the same class again does nothing. The name check below rejects a different class
  // whose name is equal apart from letter case.
  if (Registry.contains(Class))
    return;
  if (CreationConstructor(Class) < 0)
    throw ConstructorNotFound(Class);
  if (GetClass(ClassName(Class)))
    throw Exception(QStringLiteral("A class named %1 already exists").arg(ClassName(Class)));
  Registry.append(Class);
}

void UnregisterClass(const QMetaObject *Class) { ClassRegistry().removeAll(Class); }

// Returns null for an unknown name, where FindClass raises. Entries are searched in order of
// registration.
const QMetaObject *GetClass(QStringView ClassName) {
  for (const QMetaObject *Class : ClassRegistry())
    if (SameTextAscii(::ClassName(Class), ClassName))
      return Class;
  return nullptr;
}

const QMetaObject *FindClass(QStringView ClassName) {
  const QMetaObject *Result = GetClass(ClassName);
  if (!Result)
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName.toString()));
  return Result;
}

std::unique_ptr<QObject> CreateClassInstance(const QMetaObject *AClass) {
  // A class must be registered even if it has a usable constructor; a subclass of a registered
  // class does not qualify.
  if (!AClass || !ClassRegistry().contains(AClass))
    throw ConstructorNotFound(AClass);
  const int Constructor = CreationConstructor(AClass);
  if (Constructor < 0)
    throw ConstructorNotFound(AClass);
  // The argument list must match the constructor found. The parent is null, so the returned
  // pointer is the sole owner.
  QObject *Result = AClass->constructor(Constructor).parameterCount() == 0
                        ? AClass->newInstance()
                        : AClass->newInstance(Q_ARG(QObject *, nullptr));
  if (!Result)
    throw ConstructorNotFound(AClass);
  return std::unique_ptr<QObject>(Result);
}

void CopyObject(const QObject *Source, QObject *Target) {
  ORLO_ASSERT(Source != nullptr && Target != nullptr);
  // The target may be of a derived class, since only the source's properties are copied;
  // properties that the derived class adds keep their values.
  if (!Target->metaObject()->inherits(Source->metaObject()))
    throw Exception(QStringLiteral("Cannot copy %1 to %2").arg(ClassName(Source), ClassName(Target)));
  if (Source == Target)
    return;
  for (const QMetaProperty &Prop : GetPublishedProperties(Source->metaObject())) {
    try {
      // Properties copied before a failure stay changed in the target, as nothing is rolled back.
      CopyProperty(Prop, Source, Target);
    } catch (...) {
      std::throw_with_nested(Exception(QStringLiteral("Can not copy property ") + ClassName(Source) +
                                       QLatin1Char('.') + QString::fromLatin1(Prop.name())));
    }
  }
  // The lines of a string list are not among its properties, so they are copied separately.
  const auto *SourceLines = qobject_cast<const TStringList *>(Source);
  auto *TargetLines = qobject_cast<TStringList *>(Target);
  if (SourceLines && TargetLines)
    TargetLines->Assign(*SourceLines);
  // Runs last, so the target's own copying sees the properties already in place and can override
  // them.
  if (auto *Copier = dynamic_cast<ICopyProperties *>(Target))
    Copier->CopyProperties(const_cast<QObject *>(Source));
}

std::unique_ptr<QObject> CloneObject(const QObject *Source) {
  if (!Source)
    return nullptr;
  std::unique_ptr<QObject> Result = CreateClassInstance(Source->metaObject());
  // Guards against a constructor that yields another class than asked for, whose properties would
  // not match the source.
  if (Result->metaObject() != Source->metaObject())
    throw Exception(QStringLiteral("Error creating class: expected %1 actual %2")
                        .arg(ClassName(Source), ClassName(Result.get())));
  // If copying raises, the unfinished clone is destroyed with Result.
  CopyObject(Source, Result.get());
  return Result;
}

bool SameObject(const QObject *A, const QObject *B) {
  if (A == B)
    return true;
  // Demands exactly the same class, where CopyObject also accepts a derived target.
  if (!A || !B || A->metaObject() != B->metaObject())
    return false;
  const TComparisonGuard Guard(A, B);
  // A pair met again further down counts as the same here; a real difference is still found by the
  // outer comparison. With A and B whose children point back to them, the second visit ends the
  // recursion.
  if (Guard.AlreadyComparing())
    return true;
  for (const QMetaProperty &Prop : GetPublishedProperties(A->metaObject()))
    if (!SamePublishedProperty(Prop, A, B))
      return false;
  const auto *ListA = dynamic_cast<const IObjectList *>(A);
  const auto *ListB = dynamic_cast<const IObjectList *>(B);
  if (ListA && ListB) {
    // Items are then compared by position, so the same items in another order make the lists
    // differ.
    if (ListA->GetCount() != ListB->GetCount())
      return false;
    for (int Index = 0; Index < ListA->GetCount(); ++Index)
      if (!SameObject(ListA->GetItem(Index), ListB->GetItem(Index)))
        return false;
    return true;
  }
  const auto *LinesA = qobject_cast<const TStringList *>(A);
  const auto *LinesB = qobject_cast<const TStringList *>(B);
  // The count is compared too, because one item with a line break inside can give the same text as
  // two items.
  if (LinesA && LinesB)
    return LinesA->Count() == LinesB->Count() && LinesA->Text() == LinesB->Text();
  return true;
}

void GetDifferentProperties(const QObject *A, const QObject *B, QStringList &List) {
  // Adds nothing when either side is null. List is never cleared, so names are appended to what
  // the caller already has.
  if (A == B || !A || !B)
    return;
  if (A->metaObject() != B->metaObject()) {
    List.append(QStringLiteral("ClassType"));
    return;
  }
  // Looks at properties only: two lists can differ in their items, and so in SameObject, without a
  // name being added.
  for (const QMetaProperty &Prop : GetPublishedProperties(A->metaObject()))
    if (!SamePublishedProperty(Prop, A, B))
      List.append(QString::fromLatin1(Prop.name()));
}

TPropertyComparer::~TPropertyComparer() = default;

// The invalid type marks the default comparer; a registered one returns the type it serves.
QMetaType TPropertyComparer::GetTypeInfo() const { return QMetaType(); }

bool TPropertyComparer::SameProperty(const QObject *Source, const QObject *Target,
                                     const QString &PropertyName) const {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source->metaObject(), PropertyName);
  if (!Prop)
    throw Exception(QStringLiteral("Property %1 does not exist").arg(PropertyName));
  const TTypeKind Kind = PropertyKind(*Prop);
  const bool Owned = Kind == TTypeKind::tkClass && IsOwnedProperty(*Prop);
  // Matches what CopyProperty skips, so a read-only property cannot make a fresh clone differ from
  // its source.
  if (!Prop->isReadable() || (!Prop->isWritable() && !Owned))
    return true;
  if (IsSimpleKind(Kind) || IsCopiedByValue(Prop->metaType(), Kind))
    return SameValue(Prop->read(Source), Prop->read(Target));
  // Applies to owned and referenced objects alike: different objects with equal content are the
  // same.
  if (Kind == TTypeKind::tkClass)
    return SameObject(ReadObject(*Prop, Source), ReadObject(*Prop, Target));
  if (Kind == TTypeKind::tkMethod)
    return Prop->read(Source) == Prop->read(Target);
  throw Exception(QStringLiteral("Unsupported property type"));
}

void TPropertyComparer::RegisterComparer(std::unique_ptr<TPropertyComparer> Comparer) {
  ORLO_ASSERT(Comparer != nullptr);
  // Compares addresses: getting the default back means that no comparer serves this type yet.
  if (&GetComparer(Comparer->GetTypeInfo()) != &Default())
    throw Exception(QStringLiteral("Property comparer already registered"));
  ComparerRegistry().push_back(std::move(Comparer));
}

void TPropertyComparer::UnregisterComparer(QMetaType TypeInfo) {
  std::vector<std::unique_ptr<TPropertyComparer>> &Registry = ComparerRegistry();
  for (auto It = Registry.begin(); It != Registry.end(); ++It)
    if ((*It)->GetTypeInfo() == TypeInfo) {
      Registry.erase(It);
      // Returns at once because the erase invalidates the iterator; registration allows one
      // comparer for a type, so no other can follow.
      return;
    }
}

const TPropertyComparer &TPropertyComparer::GetComparer(QMetaType TypeInfo) {
  for (const std::unique_ptr<TPropertyComparer> &Comparer : ComparerRegistry())
    if (Comparer->GetTypeInfo() == TypeInfo)
      return *Comparer;
  return Default();
}

const TPropertyComparer &TPropertyComparer::Default() {
  // Lives outside the registry, so it remains available after FinalizeRtti.
  static const TPropertyComparer Instance;
  return Instance;
}

void InitializeRtti() { RegisterClass<TStringList>(); }

void FinalizeRtti() {
  // Drops the registrations of other units too, so nothing may be created by class or compared
  // with a custom comparer afterwards.
  ClassRegistry().clear();
  ComparerRegistry().clear();
}
