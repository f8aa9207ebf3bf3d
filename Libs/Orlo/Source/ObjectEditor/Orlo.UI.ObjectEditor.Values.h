// Property editors for single values and choices: Boolean, 64-bit integer, combo box, radio group, check list,
// colour, font and directory name.
#pragma once

#include "Orlo.UI.ObjectEditor.Vcl.h"

#include <QAbstractSpinBox>
#include <QList>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QRadioButton;

/// A spin edit of 64-bit integers: values are never narrowed to 32 bits.
class TInt64SpinEdit : public QAbstractSpinBox {
  Q_OBJECT
public:
  explicit TInt64SpinEdit(QWidget *Parent = nullptr);
  qint64 Value() const { return FValue; }
  /// Clamps into the bounds; emits `ValueChanged` when the value changes.
  void SetValue(qint64 Value);
  qint64 Minimum() const { return FMinimum; }
  qint64 Maximum() const { return FMaximum; }
  void SetRange(qint64 Minimum, qint64 Maximum);
  void stepBy(int Steps) override;

signals:
  void ValueChanged(qint64 Value);

protected:
  QValidator::State validate(QString &Input, int &Pos) const override;
  void fixup(QString &Input) const override;
  StepEnabled stepEnabled() const override;

private:
  void TextEdited();
  qint64 FValue = 0;
  qint64 FMinimum = std::numeric_limits<qint64>::min();
  qint64 FMaximum = std::numeric_limits<qint64>::max();
};

/// Connects one control to a property of the buffer through two functions: show and store.
class TValueEditorHelper : public TControlEditorHelper {
  Q_OBJECT
public:
  explicit TValueEditorHelper(QObject *Owner);
  void Refresh() override;
  /// Writes Value into the buffer's property (nothing while unbound or while refreshing).
  void Store(const QVariant &Value);

  /// Shows a value in the control; not called once the control is gone.
  std::function<void(const QVariant &Value, bool Bound)> Show;
  /// The row's control (the panel of button lists).
  QPointer<QWidget> Control;

private:
  bool FRefreshing = false;
};

/// Boolean properties: a check box captioned by "Caption"; "ReadOnly" disables it.
class TBooleanPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
};

/// Integer and 64-bit integer properties: a 64-bit spin edit bounded by "Min" and "Max" (decimal integers).
class TIntegerPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
};

/// Enumerations (other than Boolean) and drop-down pick lists: a combo box of the descriptor's items.
class TComboPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
};

/// Pick lists shown as radio groups: one radio button per item, captioned by the display values.
class TRadioPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
  bool RequiresSeparators() const override { return true; }
  /// One text box per item.
  int GetHeightUnits(TProperty *Property) const override;
};

/// Set properties: one check box per element; bit i is set exactly when box i is checked.
class TCheckListPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
  bool RequiresSeparators() const override { return true; }
  /// One text box per element.
  int GetHeightUnits(TProperty *Property) const override;
};

/// Colour properties (QColor): a button showing the colour that opens the colour dialog; "ReadOnly" disables it.
class TColorPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
};

/// Font properties (QFont): the font's name and size, a Modify button that opens the font dialog ("ReadOnly"
/// hides it) and a sample text in the font.
class TFontPropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
  /// Four text boxes: the font's name with the Modify button above a sample text.
  int GetHeightUnits(TProperty *Property) const override;
};

/// Directory-name properties (`TDirectoryName`): a line edit without length limit and a square browse button
/// that opens the folder dialog (`BrowseForFolder`) in the edit's folder, with the title of the
/// `TDirectoryNameProperty` (another descriptor raises `EInvalidCast`); a cancelled dialog changes nothing.
/// "ReadOnly" makes the edit read-only; the button stays.
class TDirectoryNamePropertyEditor : public TVclPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
};
