// Object view models: the edited properties of one class, each with a descriptor and an attribute text.
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.UI.OpenDialog.Intf.h"

#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/// A file name: a string type of its own, so that a property declared with it gets the file-name descriptor
/// and editor.
struct TFileName {
  QString Value;
  TFileName() = default;
  TFileName(const QString &AValue) : Value(AValue) {}
  friend bool operator==(const TFileName &L, const TFileName &R) { return L.Value == R.Value; }
};
Q_DECLARE_METATYPE(TFileName)

/// A directory name: a string type of its own, so that a property declared with it gets the directory-name
/// descriptor and editor.
struct TDirectoryName {
  QString Value;
  TDirectoryName() = default;
  TDirectoryName(const QString &AValue) : Value(AValue) {}
  friend bool operator==(const TDirectoryName &L, const TDirectoryName &R) { return L.Value == R.Value; }
};
Q_DECLARE_METATYPE(TDirectoryName)

/// One attribute item "Key=Value" for an attribute text. The item is enclosed in double quotes (inner quotes
/// doubled) when Value holds a comma or a double quote, so that a translated caption stays one item; any
/// other item is the plain "Key=Value".
QString AttributeItem(const QString &Key, const QString &Value);
/// An attribute text of the given items, joined by commas (each built by `AttributeItem`).
QString AttributeText(std::initializer_list<std::pair<QString, QString>> Items);

/// Splits an attribute text into its items: at commas only; an item that begins with a double quote runs to
/// the matching closing quote (a doubled quote inside stands for one) and the quotes are removed.
QStringList ParseAttributeText(const QString &Text);

/// True when an attribute that is off by default is on: Value equals "True" (letter case ignored).
bool AttributeIsTrue(const QString &Value);
/// True when an attribute that is on by default is off: Value equals "False" (letter case ignored).
bool AttributeIsFalse(const QString &Value);

class TObjectViewModel;
class TProperty;

/// The class of a descriptor, as a value: its meta-object, its constructor and its class function
/// `HandlesProperty`. One static instance per class (`PropertyClassOf<T>()`).
struct TPropertyClassInfo {
  const QMetaObject *Meta = nullptr;
  std::function<std::unique_ptr<TProperty>()> Create;
  std::function<bool(const QMetaProperty &)> HandlesProperty;
};
using TPropertyClass = const TPropertyClassInfo *;

template <typename T> TPropertyClass PropertyClassOf() {
  static const TPropertyClassInfo Info{&T::staticMetaObject, [] { return std::unique_ptr<TProperty>(new T()); },
                                       [](const QMetaProperty &Prop) { return T::HandlesProperty(Prop); }};
  return &Info;
}

/// The class of a view model, as a value: its meta-object, its constructor and its class function
/// `SourceClassType`.
struct TObjectViewModelClassInfo {
  const QMetaObject *Meta = nullptr;
  std::function<std::unique_ptr<TObjectViewModel>()> Create;
  std::function<const QMetaObject *()> SourceClassType;
};
using TObjectViewModelClass = const TObjectViewModelClassInfo *;

template <typename T> TObjectViewModelClass ObjectViewModelClassOf() {
  static const TObjectViewModelClassInfo Info{&T::staticMetaObject,
                                              [] { return std::unique_ptr<TObjectViewModel>(new T()); },
                                              [] { return T::SourceClassType(); }};
  return &Info;
}

/// Supplier of the items of pick lists, field lists and list-grid combo columns for the edited object Source.
using TGetItemsEvent = std::function<void(QObject *Sender, QObject *Source, QStringList &Items)>;
/// Called for each descriptor added to a view model.
using TPropertyInit = std::function<void(QObject *Sender, TProperty *AProperty)>;

/// One edited property: its published name, its attribute list ("Key=Value" lines, keys compared without
/// regard to letter case, the first line of a key wins), the editor class forced for it and the supplier of
/// list items.
class TProperty : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
public:
  Q_INVOKABLE TProperty();
  ~TProperty() override;

  /// True for every property: the descriptor of last resort.
  static bool HandlesProperty(const QMetaProperty &Prop);
  /// Sets `Name` to the property's name and makes the attribute list the single line "Label=<name>".
  virtual void Initialize(const QMetaProperty &Prop);

  const QString &Name() const { return FName; }
  void SetName(const QString &Value) { FName = Value; }
  TObjectViewModel *Owner() const { return FOwner; }

  /// The attribute lines.
  const QStringList &Properties() const { return FProperties; }
  /// The value of the first line whose key is Name (letter case ignored); empty when there is none.
  QString GetValue(const QString &Name) const;
  /// Replaces the value of the first line of key Name, appends "Name=Value" when there is none, and deletes
  /// the line when Value is empty.
  void SetValue(const QString &Name, const QString &Value);
  /// Replaces the attribute list by the items of an attribute text (`ParseAttributeText`).
  void SetProperties(const QString &Text);

  /// The property-editor class forced for this property (a `TPropertyEditor` descendant's meta-object), or
  /// null to let the registered editors choose.
  const QMetaObject *EditorClass() const { return FEditorClass; }
  /// Accepts null or a descendant of `TPropertyEditor`; anything else raises "Invalid Value parameter in
  /// TAttribute.SetEditorClass" and leaves the value unchanged.
  void SetEditorClass(const QMetaObject *Value);

  TGetItemsEvent OnGetItems;

private:
  friend class TObjectViewModel;
  QString FName;
  QStringList FProperties;
  TObjectViewModel *FOwner = nullptr;
  const QMetaObject *FEditorClass = nullptr;
};

/// A string property; `MultiLine` is on when the attribute "MultiLine" is "True".
class TStringProperty : public TProperty {
  Q_OBJECT
public:
  Q_INVOKABLE TStringProperty();
  /// Properties of the types QString and `TIdentString`.
  static bool HandlesProperty(const QMetaProperty &Prop);
  bool MultiLine() const;
};

/// A file-name property with the settings of its file dialog.
class TFileNameProperty : public TProperty {
  Q_OBJECT
public:
  Q_INVOKABLE TFileNameProperty();
  /// Properties of the type `TFileName`.
  static bool HandlesProperty(const QMetaProperty &Prop);

  QString DefaultExt;
  QString Title;
  QString Filter;
  TOpenOptionsEx OptionsEx;
  TOpenOptions Options;
  QString InitialDir;
};

/// The base of the list descriptors: the items and their display texts. It handles no property by itself
/// (it is only a base class), so discovery never picks it.
class TBaseListProperty : public TProperty {
  Q_OBJECT
public:
  Q_INVOKABLE TBaseListProperty();
  static bool HandlesProperty(const QMetaProperty &Prop);

  const QStringList &Items() const { return FItems; }
  void SetItems(const QStringList &Value) { FItems = Value; }
  /// The value that stands behind each line of `Items` (the ordinal of an enumeration value or set element).
  const QList<qint64> &ItemValues() const { return FItemValues; }
  void SetItemValues(const QList<qint64> &Value) { FItemValues = Value; }
  const QStringList &DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const QStringList &Value) { FDisplayValues = Value; }
  /// The display line at Index when there is one, else the item line.
  QString GetDisplayValue(int Index) const;

protected:
  QStringList FDisplayValues;
  QStringList FItems;
  QList<qint64> FItemValues;
};

enum TPickListEditorType { plRadioGroup, plDropDown, plDropDownList };

/// An enumeration property (other than Boolean): its value names become the items.
class TPickListProperty : public TBaseListProperty {
  Q_OBJECT
public:
  Q_INVOKABLE TPickListProperty();
  static bool HandlesProperty(const QMetaProperty &Prop);
  /// The inherited initialization, then the enumeration's names as items (the ordinal as value), copied to the
  /// display values. Asserts that the lowest ordinal is 0.
  void Initialize(const QMetaProperty &Prop) override;

  TPickListEditorType EditorType = plRadioGroup;
};

/// A set property: its element names become the items.
class TCheckListProperty : public TBaseListProperty {
  Q_OBJECT
public:
  Q_INVOKABLE TCheckListProperty();
  static bool HandlesProperty(const QMetaProperty &Prop);
  /// The inherited initialization, then the element names as items (the bit number as value), lowest first.
  /// Asserts that the lowest element is 0. Display values are not touched.
  void Initialize(const QMetaProperty &Prop) override;
};

/// A directory-name property with the title and start folder of its dialog.
class TDirectoryNameProperty : public TProperty {
  Q_OBJECT
public:
  Q_INVOKABLE TDirectoryNameProperty();
  /// Properties of the type `TDirectoryName`.
  static bool HandlesProperty(const QMetaProperty &Prop);

  QString Title;
  QString InitialDir;
};

/// A field-list property; only ever added explicitly.
class TFieldListProperty : public TProperty {
  Q_OBJECT
public:
  Q_INVOKABLE TFieldListProperty();
  static bool HandlesProperty(const QMetaProperty &Prop);
};

/// The descriptors of the edited properties of one source class, in editor order, with the editor's title and
/// show flags. Owns its descriptors.
class TObjectViewModel : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE TObjectViewModel();
  ~TObjectViewModel() override;

  /// The class whose objects this view model describes; QObject here.
  static const QMetaObject *SourceClassType();
  /// The class of this instance's source (the virtual form of `SourceClassType`).
  virtual const QMetaObject *GetSourceClassType() const;

  /// Calls `OnAttributeInit` when assigned.
  virtual void DoAttributeInit(TProperty *AProperty);

  /// Creates a descriptor of class AClass, names it, applies the attribute text and appends it.
  TProperty *Add(TPropertyClass AClass, const QString &Name, const QString &AttributeText);
  template <typename T> T *Add(const QString &Name, const QString &AttributeText) {
    return static_cast<T *>(Add(PropertyClassOf<T>(), Name, AttributeText));
  }
  /// The first descriptor named Name (letter case ignored), or null.
  TProperty *GetPropertyByName(const QString &Name) const;
  /// Frees every descriptor.
  void Clear();
  /// Appends a descriptor (`CreateProperty`) for each published property of the source class not yet present.
  /// SourceClass stands in for `SourceClassType` when given (a plain view model describes QObject only).
  void AddPublishedProperties(const QMetaObject *SourceClass = nullptr);

  TOrloObjectList<TProperty> &Properties() { return FProperties; }
  const TOrloObjectList<TProperty> &Properties() const { return FProperties; }

  TPropertyInit OnAttributeInit;
  QString Title;
  bool ShowList = true;
  bool ShowTabs = true;
  bool ShowOkButton = true;
  bool ShowCancelButton = true;
  bool ShowApplyButton = true;
  bool ShowResetButton = false;

private:
  void ListNotify(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  TOrloObjectList<TProperty> FProperties;
};

/// Appends a view-model class to the registry.
void RegisterObjectViewModel(TObjectViewModelClass AClass);
template <typename T> void RegisterObjectViewModel() { RegisterObjectViewModel(ObjectViewModelClassOf<T>()); }
/// Removes a view-model class from the registry (tests and shutdown).
void UnregisterObjectViewModel(TObjectViewModelClass AClass);
/// The first registered view-model class whose source class is exactly SourceClass, or null.
TObjectViewModelClass FindViewModelClass(const QMetaObject *SourceClass);

/// Appends a descriptor class to the descriptor registry.
void RegisterPropertyClass(TPropertyClass AClass);
/// The last registered descriptor class that handles Prop, or null.
TPropertyClass FindPropertyClass(const QMetaProperty &Prop);
/// A descriptor of the class `FindPropertyClass` chooses, initialized from Prop.
std::unique_ptr<TProperty> CreateProperty(const QMetaProperty &Prop);

/// Registers the descriptor classes in their fixed order. Called once at start-up.
void RegisterObjectViewModelUnit();
/// Empties both registries.
void UnregisterObjectViewModelUnit();
