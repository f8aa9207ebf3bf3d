/*
 * Keeps two registries, one of descriptor classes and one of view-model classes, and turns the
 * published properties of a class into a list of editable descriptors. A property is matched
 * against the descriptor classes, the chosen one is created and initialized from the
 * meta-property, and the view model takes ownership when it enters its list. An observer on that
 * list sets the owner and runs the init hook, whichever way a descriptor was added. Attribute
 * texts are split into "Key=Value" lines, which the getters search on each call. The built-in
 * classes must be registered before discovery can find them.
 */
#include "Orlo.UI.ObjectViewModel.h"

#include "Orlo.UI.ObjectEditor.h"

#include "Platform.SysUtils.h"

#include <QMetaEnum>

#include <algorithm>

namespace {

// Built on the first call, so a registration made during static initialization elsewhere still
// finds a constructed vector.
std::vector<TObjectViewModelClass> &ViewModelRegistry() {
  static std::vector<TObjectViewModelClass> Registry;
  return Registry;
}

std::vector<TPropertyClass> &PropertyRegistry() {
  static std::vector<TPropertyClass> Registry;
  return Registry;
}

bool SameText(QStringView A, QStringView B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// The index of the first line whose key (the text before its first "=") is Name; -1 when none.
qsizetype IndexOfName(const QStringList &Lines, QStringView Name) {
  for (qsizetype I = 0; I < Lines.size(); ++I) {
    const qsizetype Eq = Lines[I].indexOf(u'=');
    // A line without "=" has no key and is skipped. Blanks are not trimmed, so "Label =x" does not
    // answer to "Label".
    if (Eq >= 0 && SameText(QStringView(Lines[I]).left(Eq), Name))
      return I;
  }
  return -1;
}

// The enumerator of an enumeration or flag property, asserting that its lowest value is 0.
QMetaEnum CheckedEnumerator(const QMetaProperty &Prop) {
  const QMetaEnum Enum = Prop.enumerator();
  ORLO_ASSERT(Enum.isValid());
  qint64 Lowest = 0;
  for (int I = 0; I < Enum.keyCount(); ++I)
    Lowest = I == 0 ? Enum.value(I) : std::min<qint64>(Lowest, Enum.value(I));
  ORLO_ASSERT(Enum.keyCount() == 0 || Lowest == 0);
  return Enum;
}

} // namespace

// ParseAttributeText undoes this quoting. The quotes enclose the whole item, not just the value:
// key Label with value a,b gives "Label=a,b" in quotes. Only Value is examined, so Key itself must
// hold no comma.
QString AttributeItem(const QString &Key, const QString &Value) {
  const QString Item = Key + u'=' + Value;
  if (!Value.contains(u',') && !Value.contains(u'"'))
    return Item;
  QString Quoted = Item;
  Quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + Quoted + u'"';
}

QString AttributeText(std::initializer_list<std::pair<QString, QString>> Items) {
  QStringList Parts;
  for (const auto &[Key, Value] : Items)
    Parts << AttributeItem(Key, Value);
  return Parts.join(u',');
}

// Blanks are kept, and a quote is special only as the first character of an item. An unclosed
// quote takes in the rest of the text, commas included.
QStringList ParseAttributeText(const QString &Text) {
  QStringList Result;
  if (Text.isEmpty())
    return Result;
  qsizetype P = 0;
  const qsizetype N = Text.size();
  while (true) {
    QString Item;
    if (P < N && Text[P] == u'"') {
      ++P;
      while (P < N) {
        if (Text[P] == u'"') {
          if (P + 1 < N && Text[P + 1] == u'"') {
            Item += u'"';
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        Item += Text[P++];
      }
    }
    // Reads an unquoted item, and also appends whatever stands between a closing quote and the
    // next comma.
    while (P < N && Text[P] != u',')
      Item += Text[P++];
    Result << Item;
    // Tested before the comma is skipped, so a trailing comma still yields a last, empty item:
    // "A=1," gives "A=1" and "".
    if (P >= N)
      break;
    ++P; // the comma
  }
  return Result;
}

bool AttributeIsTrue(const QString &Value) { return SameText(Value, u"True"); }
bool AttributeIsFalse(const QString &Value) { return SameText(Value, u"False"); }

// --- TProperty

TProperty::TProperty() = default;
TProperty::~TProperty() = default;

bool TProperty::HandlesProperty(const QMetaProperty &) { return true; }

void TProperty::Initialize(const QMetaProperty &Prop) {
  FName = QString::fromLatin1(Prop.name());
  FProperties = QStringList{QStringLiteral("Label=") + FName};
}

// Cuts at the first "=" only, so "Filter=a=b" returns "a=b". A missing key and a key with an empty
// value look the same to the caller.
QString TProperty::GetValue(const QString &Name) const {
  const qsizetype I = IndexOfName(FProperties, Name);
  if (I < 0)
    return {};
  return FProperties[I].mid(FProperties[I].indexOf(u'=') + 1);
}

void TProperty::SetValue(const QString &Name, const QString &Value) {
  const qsizetype I = IndexOfName(FProperties, Name);
  if (Value.isEmpty()) {
    // Removes only the first line of the key; a later duplicate, if present, then becomes the one
    // GetValue finds.
    if (I >= 0)
      FProperties.removeAt(I);
  } else if (I >= 0) {
    // Keeps the key as it was first spelled: setting "label" to X on "Label=Old" gives "Label=X".
    FProperties[I] = FProperties[I].left(FProperties[I].indexOf(u'=') + 1) + Value;
  } else {
    FProperties << Name + u'=' + Value;
  }
}

// Drops the "Label" line made by Initialize unless Text brings its own.
void TProperty::SetProperties(const QString &Text) { FProperties = ParseAttributeText(Text); }

void TProperty::SetEditorClass(const QMetaObject *Value) {
  if (Value && !Value->inherits(&TPropertyEditor::staticMetaObject))
    throw Exception(QStringLiteral("Invalid Value parameter in TAttribute.SetEditorClass"));
  FEditorClass = Value;
}

// --- descriptor kinds

TStringProperty::TStringProperty() = default;
bool TStringProperty::HandlesProperty(const QMetaProperty &Prop) {
  return Prop.metaType() == QMetaType::fromType<QString>() || Prop.metaType() == QMetaType::fromType<TIdentString>();
}
bool TStringProperty::MultiLine() const { return AttributeIsTrue(GetValue(QStringLiteral("MultiLine"))); }

TFileNameProperty::TFileNameProperty() = default;
bool TFileNameProperty::HandlesProperty(const QMetaProperty &Prop) {
  return Prop.metaType() == QMetaType::fromType<TFileName>();
}

TBaseListProperty::TBaseListProperty() = default;
bool TBaseListProperty::HandlesProperty(const QMetaProperty &) { return false; }
QString TBaseListProperty::GetDisplayValue(int Index) const {
  if (Index >= 0 && Index < FDisplayValues.size())
    return FDisplayValues[Index];
  // Reached when the display list is shorter than the items. An index outside both lists gives an
  // empty string.
  return FItems.value(Index);
}

TPickListProperty::TPickListProperty() = default;
bool TPickListProperty::HandlesProperty(const QMetaProperty &Prop) {
  // bool is excluded here, so it falls through to a class registered earlier, TProperty among the
  // built-in ones.
  return PropertyKind(Prop) == TTypeKind::tkEnumeration && Prop.metaType() != QMetaType::fromType<bool>();
}
void TPickListProperty::Initialize(const QMetaProperty &Prop) {
  TBaseListProperty::Initialize(Prop);
  FItems.clear();
  FItemValues.clear();
  FDisplayValues.clear();
  const QMetaEnum Enum = CheckedEnumerator(Prop);
  for (int I = 0; I < Enum.keyCount(); ++I) {
    FItems << QString::fromLatin1(Enum.key(I));
    FItemValues << Enum.value(I);
  }
  // Starts as a copy, so captions can later be replaced through SetDisplayValues while Items keeps
  // the enumerator names.
  FDisplayValues = FItems;
}

TCheckListProperty::TCheckListProperty() = default;
bool TCheckListProperty::HandlesProperty(const QMetaProperty &Prop) { return PropertyKind(Prop) == TTypeKind::tkSet; }
void TCheckListProperty::Initialize(const QMetaProperty &Prop) {
  TBaseListProperty::Initialize(Prop);
  FItems.clear();
  FItemValues.clear();
  const QMetaEnum Enum = Prop.enumerator();
  ORLO_ASSERT(Enum.isValid());
  // Set elements are flag bits; the element's ordinal is the bit number (bit 0 is the element of ordinal 0).
  std::vector<std::pair<int, QString>> Elements;
  for (int I = 0; I < Enum.keyCount(); ++I) {
    // Going through quint32 stops sign extension: a flag in bit 31 is a negative int, and widening
    // it directly would set the upper 32 bits and fail the single-bit test below.
    const quint64 Bit = static_cast<quint64>(static_cast<quint32>(Enum.value(I)));
    // Clearing the lowest set bit leaves zero only for a single flag: 4 & 3 is 0 and is kept, 6 &
    // 5 is 4 and is skipped.
    if (Bit == 0 || (Bit & (Bit - 1)) != 0)
      continue; // not a single element (an empty set or a combination)
    int Ordinal = 0;
    // Ends because exactly one bit is set; 4 shifted right by 2 is 1, so its ordinal is 2.
    while ((Bit >> Ordinal) != 1)
      ++Ordinal;
    Elements.emplace_back(Ordinal, QString::fromLatin1(Enum.key(I)));
  }
  // Stable, so two names for the same bit stay in declaration order.
  std::stable_sort(Elements.begin(), Elements.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
  ORLO_ASSERT(Elements.empty() || Elements.front().first == 0);
  for (const auto &[Ordinal, Name] : Elements) {
    FItems << Name;
    FItemValues << Ordinal;
  }
}

TDirectoryNameProperty::TDirectoryNameProperty() = default;
bool TDirectoryNameProperty::HandlesProperty(const QMetaProperty &Prop) {
  return Prop.metaType() == QMetaType::fromType<TDirectoryName>();
}

TFieldListProperty::TFieldListProperty() = default;
bool TFieldListProperty::HandlesProperty(const QMetaProperty &) { return false; }

// --- TObjectViewModel

TObjectViewModel::TObjectViewModel() {
  FProperties.AddObserver(TOrloCollectionNotifyEvent(this, &TObjectViewModel::ListNotify));
}

TObjectViewModel::~TObjectViewModel() {
  // Must happen in the destructor body: the list member is destroyed after it, and no notification
  // may reach this object by then.
  FProperties.RemoveObserver(TOrloCollectionNotifyEvent(this, &TObjectViewModel::ListNotify));
}

const QMetaObject *TObjectViewModel::SourceClassType() { return &QObject::staticMetaObject; }
// The registry matches on the static function, AddPublishedProperties on this virtual one, so a
// descendant for another class has to redefine both consistently.
const QMetaObject *TObjectViewModel::GetSourceClassType() const { return SourceClassType(); }

void TObjectViewModel::DoAttributeInit(TProperty *AProperty) {
  if (OnAttributeInit)
    OnAttributeInit(this, AProperty);
}

void TObjectViewModel::ListNotify(QObject *, QObject *Item, TOrloCollectionNotification Action) {
  if (Action != qnAdded)
    return;
  auto *Prop = static_cast<TProperty *>(Item);
  // Set before the hook runs, so a handler can already use Owner().
  Prop->FOwner = this;
  DoAttributeInit(Prop);
}

// Name and attributes are set before the descriptor enters the list, because entering it triggers
// OnAttributeInit. Initialize is not called, so there is no default "Label" line and a pick list
// starts without items. Duplicate names are not rejected; GetPropertyByName returns the first.
TProperty *TObjectViewModel::Add(TPropertyClass AClass, const QString &Name, const QString &AttributeText) {
  ORLO_ASSERT(AClass != nullptr);
  std::unique_ptr<TProperty> Prop = AClass->Create();
  Prop->SetName(Name);
  Prop->SetProperties(AttributeText);
  TProperty *Result = Prop.get();
  FProperties.Add(std::move(Prop));
  return Result;
}

TProperty *TObjectViewModel::GetPropertyByName(const QString &Name) const {
  for (TProperty *Prop : FProperties)
    if (SameText(Prop->Name(), Name))
      return Prop;
  return nullptr;
}

void TObjectViewModel::Clear() { FProperties.Clear(); }

void TObjectViewModel::AddPublishedProperties(const QMetaObject *SourceClass) {
  for (const QMetaProperty &Prop : GetPublishedProperties(SourceClass ? SourceClass : GetSourceClassType())) {
    // Descriptors added by hand beforehand win over discovered ones, and a name differing only in
    // letter case counts as present.
    if (GetPropertyByName(QString::fromLatin1(Prop.name())))
      continue;
    std::unique_ptr<TProperty> Descriptor = CreateProperty(Prop);
    if (Descriptor)
      FProperties.Add(std::move(Descriptor));
  }
}

// --- registries

void RegisterObjectViewModel(TObjectViewModelClass AClass) { ViewModelRegistry().push_back(AClass); }

void UnregisterObjectViewModel(TObjectViewModelClass AClass) {
  auto &R = ViewModelRegistry();
  // Removes every entry of the class, even if it was registered twice. Comparing pointers works
  // because ObjectViewModelClassOf returns the same static instance for a class.
  R.erase(std::remove(R.begin(), R.end(), AClass), R.end());
}

TObjectViewModelClass FindViewModelClass(const QMetaObject *SourceClass) {
  for (TObjectViewModelClass C : ViewModelRegistry())
    if (C->SourceClassType() == SourceClass)
      return C;
  return nullptr;
}

void RegisterPropertyClass(TPropertyClass AClass) { PropertyRegistry().push_back(AClass); }

TPropertyClass FindPropertyClass(const QMetaProperty &Prop) {
  const auto &R = PropertyRegistry();
  // Searched backwards, so a later registration overrides an earlier one. With the built-in
  // classes a QString property stops at TStringProperty, while an int goes on to TProperty.
  for (auto It = R.rbegin(); It != R.rend(); ++It)
    if ((*It)->HandlesProperty(Prop))
      return *It;
  return nullptr;
}

std::unique_ptr<TProperty> CreateProperty(const QMetaProperty &Prop) {
  const TPropertyClass C = FindPropertyClass(Prop);
  if (!C)
    return nullptr;
  std::unique_ptr<TProperty> Result = C->Create();
  Result->Initialize(Prop);
  return Result;
}

void RegisterObjectViewModelUnit() {
  // Makes a repeated call harmless, but one entry already present is enough to skip all the
  // built-in classes, so this has to run before other descriptor classes are registered.
  if (!PropertyRegistry().empty())
    return;
  // Stays first: it accepts every property, and the backward search would never get past it to
  // classes registered before it.
  RegisterPropertyClass(PropertyClassOf<TProperty>());
  RegisterPropertyClass(PropertyClassOf<TStringProperty>());
  RegisterPropertyClass(PropertyClassOf<TFileNameProperty>());
  RegisterPropertyClass(PropertyClassOf<TBaseListProperty>());
  RegisterPropertyClass(PropertyClassOf<TPickListProperty>());
  RegisterPropertyClass(PropertyClassOf<TCheckListProperty>());
  RegisterPropertyClass(PropertyClassOf<TDirectoryNameProperty>());
  RegisterPropertyClass(PropertyClassOf<TFieldListProperty>());
}

// Also drops classes registered by other code, which must register again; the emptied descriptor
// registry lets RegisterObjectViewModelUnit fill it anew.
void UnregisterObjectViewModelUnit() {
  PropertyRegistry().clear();
  ViewModelRegistry().clear();
}
