/*
 * Fills object-editor rows with controls for simple values such as flags, integers, enumerations,
 * sets, colours, fonts and folder names, and ties each control to one property of the bound
 * source. An `AddPropertyEditor` creates a `TValueEditorHelper`, the control, a `Show` function
 * that carries the property's value to the control, and connections that carry the user's change
 * back through `Store`. `Refresh` reads the property and calls `Show`, and a flag held meanwhile
 * makes `Store` ignore signals the control sends while it is being filled. `Control` and `Show`
 * must both be set before `Refresh` has any effect, so it is called last. Descriptor settings are
 * read while the row is built, not at each refresh.
 */
#include "Orlo.UI.ObjectEditor.Values.h"

#include "Orlo.UI.ObjectEditor.Text.h"

#include "Orlo.Localization.h"
#include "Orlo.System.Rtti.h"

#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// The row must be a widget that already has a box layout: the editors pass stretch factors to
// `addWidget`, which only a box layout takes. Either assertion fails when a container was prepared
// differently.
QBoxLayout *RowLayout(QObject *Container) {
  auto *Row = qobject_cast<QWidget *>(Container);
  ORLO_ASSERT(Row != nullptr);
  auto *Layout = qobject_cast<QBoxLayout *>(Row->layout());
  ORLO_ASSERT(Layout != nullptr);
  return Layout;
}

bool ReadOnly(TProperty *Property) { return AttributeIsTrue(Property->GetValue(QStringLiteral("ReadOnly"))); }

// The helper starts without `Control` and `Show`, so `Refresh` returns at once until the calling
// editor has set both.
TValueEditorHelper *NewHelper(TObjectEditorHelper *Helper, const QString &PropertyName) {
  auto *Editor = new TValueEditorHelper(Helper);
  Editor->SetPropertyName(PropertyName);
  return Editor;
}

// The enumeration checks of the combo box and the radio group: ordinal 0 first, at most 32 values, and a pick
// list descriptor with one item per value.
TPickListProperty *CheckedPickList(const QMetaProperty &Prop, TProperty *Property) {
  auto *PickList = qobject_cast<TPickListProperty *>(Property);
  ORLO_ASSERT(PickList != nullptr);
  // A property of another kind, such as a string with a radio group, passes with only the
  // descriptor's type checked, because its value is matched by item text and not by position.
  if (PropertyKind(Prop) == TTypeKind::tkEnumeration) {
    const QMetaEnum Enum = Prop.enumerator();
    ORLO_ASSERT(Enum.keyCount() > 0 && Enum.value(0) == 0);
    ORLO_ASSERT(Enum.keyCount() <= 32);
    // The item's position is stored as the enumeration's ordinal and an ordinal is shown by
    // selecting that position, so the items must match the values in number and start at 0.
    ORLO_ASSERT(PickList->Items().size() == Enum.keyCount());
  }
  return PickList;
}

// A control placed in a row as a plain widget that fills the rest of it.
QWidget *AddPanel(QObject *Container) {
  auto *Panel = new QWidget(qobject_cast<QWidget *>(Container));
  // The callers add their controls through `Panel->layout()`, one below the other.
  auto *Layout = new QVBoxLayout(Panel);
  Layout->setContentsMargins(0, 0, 0, 0);
  RowLayout(Container)->addWidget(Panel, 1);
  return Panel;
}

} // namespace

// --- TInt64SpinEdit

TInt64SpinEdit::TInt64SpinEdit(QWidget *Parent) : QAbstractSpinBox(Parent) {
  lineEdit()->setText(QStringLiteral("0"));
  // `textEdited` fires for the user's typing but not for `setText`, so `SetValue` can rewrite the
  // text without coming back through `TextEdited`.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { TextEdited(); });
}

// A maximum below the minimum is raised to it, so `std::clamp` always gets an ordered range. The
// current value is then clamped again, which can emit `ValueChanged`: with 5 to 10 set, a value of
// 0 becomes 5.
void TInt64SpinEdit::SetRange(qint64 Minimum, qint64 Maximum) {
  FMinimum = Minimum;
  FMaximum = std::max(Minimum, Maximum);
  SetValue(FValue);
}

void TInt64SpinEdit::SetValue(qint64 Value) {
  Value = std::clamp(Value, FMinimum, FMaximum);
  const QString Text = QString::number(Value);
  // The text is compared apart from the value, because the two can differ: after the user typed
  // something out of range, `FValue` still holds the last accepted number, and setting that same
  // number must restore the text without emitting a change.
  if (lineEdit()->text() != Text)
    lineEdit()->setText(Text);
  if (Value == FValue)
    return;
  FValue = Value;
  emit ValueChanged(FValue);
}

void TInt64SpinEdit::stepBy(int Steps) {
  qint64 Next = FValue;
  if (Steps > 0)
    Next = FMaximum - FValue < Steps ? FMaximum : FValue + Steps;
  else if (Steps < 0)
    Next = FValue - FMinimum < -qint64(Steps) ? FMinimum : FValue + Steps;
  SetValue(Next);
}

// Decides what may stand in the edit while the user types. A number outside the range is
// Intermediate, not Invalid, since it may be the start of a good one: with 10 to 20, "1" must be
// allowed on the way to "15". "25" is also let through here and is left to `fixup`. Text that is
// no 64-bit integer is refused.
QValidator::State TInt64SpinEdit::validate(QString &Input, int &) const {
  // Empty text is tolerated so that the user can clear the edit before typing, and a lone minus
  // sign only when the range has negative numbers.
  if (Input.isEmpty() || Input == QStringLiteral("-"))
    return FMinimum < 0 || Input.isEmpty() ? QValidator::Intermediate : QValidator::Invalid;
  bool Ok = false;
  const qint64 V = Input.toLongLong(&Ok);
  if (!Ok)
    return QValidator::Invalid;
  return V >= FMinimum && V <= FMaximum ? QValidator::Acceptable : QValidator::Intermediate;
}

// Turns unfinished input into a valid number: with 10 to 20, "25" becomes "20" and "1" becomes
// "10". Empty text or a lone minus sign has no number to clamp and falls back to the last accepted
// value.
void TInt64SpinEdit::fixup(QString &Input) const {
  bool Ok = false;
  const qint64 V = Input.toLongLong(&Ok);
  Input = QString::number(Ok ? std::clamp(V, FMinimum, FMaximum) : FValue);
}

// Stepping is offered only in directions that still have room, so at the maximum only down
// remains, and neither when both bounds are equal or the control is read-only.
QAbstractSpinBox::StepEnabled TInt64SpinEdit::stepEnabled() const {
  StepEnabled Result = StepNone;
  if (isReadOnly())
    return Result;
  if (FValue > FMinimum)
    Result |= StepDownEnabled;
  if (FValue < FMaximum)
    Result |= StepUpEnabled;
  return Result;
}

// Takes over the typed number as soon as it is valid, without waiting for Enter. Unfinished or
// out-of-range text leaves `FValue` alone and emits nothing, so the buffer keeps the last good
// number. The text is not rewritten, which would disturb the cursor.
void TInt64SpinEdit::TextEdited() {
  bool Ok = false;
  const qint64 V = lineEdit()->text().toLongLong(&Ok);
  if (Ok && V >= FMinimum && V <= FMaximum && V != FValue) {
    FValue = V;
    emit ValueChanged(FValue);
  }
}

// --- TValueEditorHelper

TValueEditorHelper::TValueEditorHelper(QObject *Owner) : TControlEditorHelper(Owner) {}

// Passes the property's current value to `Show`. Without a source, `Show` gets an invalid variant
// and false, from which the editors show an empty or default state and disable their controls.
void TValueEditorHelper::Refresh() {
  if (!Show || !Control)
    return;
  FRefreshing = true;
  try {
    Show(Source() ? Source()->property(PropertyName().toLatin1().constData()) : QVariant(), Source() != nullptr);
  } catch (...) {
    // The flag must be cleared on this path too; if it stayed set, `Store` would drop every later
    // change by the user.
    FRefreshing = false;
    throw;
  }
  FRefreshing = false;
}

// Writes the control's value to the property. Does nothing without a source, or while `Refresh` is
// filling the control, since that value has just come from the property and may be shown in an
// altered form, for instance clamped.
void TValueEditorHelper::Store(const QVariant &Value) {
  if (!Source() || FRefreshing)
    return;
  Source()->setProperty(PropertyName().toLatin1().constData(), Value);
}

// --- Boolean

bool TBooleanPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  return Prop.metaType() == QMetaType::fromType<bool>();
}

void TBooleanPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName, TProperty *Property,
                                               QObject *Container, TObjectEditorHelper *Helper) const {
  TValueEditorHelper *Editor = NewHelper(Helper, PropertyName);
  auto *Box = new QCheckBox(Property->GetValue(QStringLiteral("Caption")), qobject_cast<QWidget *>(Container));
  Box->setObjectName(QStringLiteral("Edit_") + PropertyName);
  const bool Locked = ReadOnly(Property);
  RowLayout(Container)->addWidget(Box, 1);
  Editor->Control = Box;
  // A check box has no read-only mode, so a locked one is disabled instead.
  Editor->Show = [Box, Locked](const QVariant &V, bool Bound) {
    const QSignalBlocker Block(Box);
    Box->setChecked(V.toBool());
    Box->setEnabled(Bound && !Locked);
  };
  QObject::connect(Box, &QCheckBox::toggled, Editor, [Editor](bool Checked) { Editor->Store(Checked); });
  Editor->Refresh();
}

// --- Integer

bool TIntegerPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  const TTypeKind Kind = PropertyKind(Prop);
  return Kind == TTypeKind::tkInteger || Kind == TTypeKind::tkInt64;
}

void TIntegerPropertyEditor::AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName,
                                               TProperty *Property, QObject *Container,
                                               TObjectEditorHelper *Helper) const {
  TValueEditorHelper *Editor = NewHelper(Helper, PropertyName);
  auto *Spin = new TInt64SpinEdit(qobject_cast<QWidget *>(Container));
  Spin->setObjectName(QStringLiteral("Edit_") + PropertyName);
  // The type's own range, narrowed by "Min" and "Max" when they are integers.
  qint64 Min = std::numeric_limits<qint64>::min();
  qint64 Max = std::numeric_limits<qint64>::max();
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(SourceClass, PropertyName);
  // A 32-bit property gets the bounds of its type, which for unsigned is 0 to 4294967295; a 64-bit
  // one keeps the full `qint64` range set above.
  if (Prop && PropertyKind(*Prop) == TTypeKind::tkInteger) {
    Min = std::numeric_limits<qint32>::min();
    Max = std::numeric_limits<qint32>::max();
    if (Prop->metaType() == QMetaType::fromType<unsigned>()) {
      Min = 0;
      Max = std::numeric_limits<quint32>::max();
    }
  }
  bool Ok = false;
  // Text that `toInt` cannot parse, including an empty setting, leaves the bound taken from the
  // type.
  if (const int V = Property->GetValue(QStringLiteral("Min")).toInt(&Ok); Ok)
    Min = V;
  if (const int V = Property->GetValue(QStringLiteral("Max")).toInt(&Ok); Ok)
    Max = V;
  // The range is set before `ValueChanged` is connected, so a start value moved into the range,
  // such as 0 to 5 for "Min=5", is not written to the buffer.
  Spin->SetRange(Min, Max);
  Spin->setReadOnly(ReadOnly(Property));
  RowLayout(Container)->addWidget(Spin, 1);
  CenterInRow(Spin, Helper);
  Editor->Control = Spin;
  // A buffer value outside the range is shown clamped, but with the signals blocked the buffer
  // keeps its own value until the user changes the number.
  Editor->Show = [Spin](const QVariant &V, bool Bound) {
    const QSignalBlocker Block(Spin);
    Spin->SetValue(V.toLongLong());
    Spin->setEnabled(Bound);
  };
  QObject::connect(Spin, &TInt64SpinEdit::ValueChanged, Editor,
                   [Editor](qint64 Value) { Editor->Store(QVariant::fromValue(Value)); });
  Editor->Refresh();
}

// --- Combo box

bool TComboPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const {
  // An enumeration is accepted whatever its descriptor's editor type, though `CheckedPickList`
  // later demands a pick list. Other properties need a pick list of one of the two drop-down
  // types.
  if (PropertyKind(Prop) == TTypeKind::tkEnumeration && Prop.metaType() != QMetaType::fromType<bool>())
    return true;
  auto *PickList = qobject_cast<TPickListProperty *>(Property);
  return PickList && (PickList->EditorType == plDropDown || PickList->EditorType == plDropDownList);
}

void TComboPropertyEditor::AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName,
                                             TProperty *Property, QObject *Container,
                                             TObjectEditorHelper *Helper) const {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(SourceClass, PropertyName);
  ORLO_ASSERT(Prop.has_value());
  const bool IsEnum = PropertyKind(*Prop) == TTypeKind::tkEnumeration;
  TPickListProperty *PickList = IsEnum ? CheckedPickList(*Prop, Property) : qobject_cast<TPickListProperty *>(Property);
  TValueEditorHelper *Editor = NewHelper(Helper, PropertyName);
  auto *Combo = new QComboBox(qobject_cast<QWidget *>(Container));
  Combo->setObjectName(QStringLiteral("Edit_") + PropertyName);
  Combo->setMaxVisibleItems(20);
  // Free text is possible only for a drop-down on a property that is not an enumeration; an
  // enumeration is stored by position and has no place for text that is not an item.
  const bool Editable = !IsEnum && PickList && PickList->EditorType == plDropDown;
  Combo->setEditable(Editable);
  if (PickList)
    Combo->addItems(PickList->Items());
  const bool Locked = ReadOnly(Property);
  RowLayout(Container)->addWidget(Combo, 1);
  CenterInRow(Combo, Helper);
  Editor->Control = Combo;
  const TGetItemsEvent GetItems = PickList ? PickList->OnGetItems : TGetItemsEvent();
  Editor->Show = [Combo, IsEnum, Editable, Locked, Editor, GetItems](const QVariant &V, bool Bound) {
    // Clearing and refilling the list changes the current text along the way; without the blocker
    // those passing values would be signalled as if the user had chosen them.
    const QSignalBlocker Block(Combo);
    if (IsEnum) {
      // The ordinal serves directly as the item index; with no source nothing is selected.
      Combo->setCurrentIndex(V.isValid() ? V.toInt() : -1);
    } else {
      const QString Text = V.toString();
      // The items are asked for again at each refresh, as they may depend on the source. Without a
      // source the previous items stay.
      if (GetItems && Editor->Source()) {
        QStringList Items;
        GetItems(Editor, Editor->Source(), Items);
        Combo->clear();
        Combo->addItems(Items);
      }
      // An editable box can show a text that is not among the items. A fixed list cannot:
      // `findText` then gives -1 and nothing is selected, while the buffer keeps its text.
      if (Editable)
        Combo->setEditText(Text);
      else
        Combo->setCurrentIndex(Combo->findText(Text));
    }
    Combo->setEnabled(Bound && !Locked);
  };
  // An enumeration stores the index and skips -1, which means no selection and is no ordinal.
  // Other properties store the text, which in an editable box happens with each change while
  // typing.
  if (IsEnum)
    QObject::connect(Combo, &QComboBox::currentIndexChanged, Editor, [Editor](int Index) {
      if (Index >= 0)
        Editor->Store(Index);
    });
  else
    QObject::connect(Combo, &QComboBox::currentTextChanged, Editor,
                     [Editor](const QString &Text) { Editor->Store(Text); });
  Editor->Refresh();
}

// --- Radio group

bool TRadioPropertyEditor::HandlesProperty(const QMetaProperty &, TProperty *Property) const {
  // Only the descriptor decides here. An enumeration with a radio group descriptor is also
  // accepted by `TComboPropertyEditor`, so the choice between the two lies with the caller.
  auto *PickList = qobject_cast<TPickListProperty *>(Property);
  return PickList && PickList->EditorType == plRadioGroup;
}

void TRadioPropertyEditor::AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName,
                                             TProperty *Property, QObject *Container,
                                             TObjectEditorHelper *Helper) const {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(SourceClass, PropertyName);
  ORLO_ASSERT(Prop.has_value());
  TPickListProperty *PickList = CheckedPickList(*Prop, Property);
  const bool IsEnum = PropertyKind(*Prop) == TTypeKind::tkEnumeration;
  TValueEditorHelper *Editor = NewHelper(Helper, PropertyName);
  QWidget *Panel = AddPanel(Container);
  Panel->setObjectName(QStringLiteral("Edit_") + PropertyName);
  Editor->Control = Panel;
  QList<QRadioButton *> Buttons;
  const QStringList Items = PickList->Items();
  for (int I = 0; I < Items.size(); ++I) {
    auto *Button = new QRadioButton(PickList->GetDisplayValue(I), Panel);
    Panel->layout()->addWidget(Button);
    Buttons << Button;
    // Choosing a button toggles two of them, the old one off and the new one on; only the one
    // switched on stores, so there is one write per choice. The button shows the display value,
    // but what is stored is the ordinal or the item itself.
    QObject::connect(Button, &QRadioButton::toggled, Editor, [Editor, I, IsEnum, Items](bool Checked) {
      if (Checked)
        Editor->Store(IsEnum ? QVariant(I) : QVariant(Items[I]));
    });
  }
  const bool Locked = ReadOnly(Property);
  Editor->Show = [Buttons, IsEnum, Items, Locked](const QVariant &V, bool Bound) {
    int Index = IsEnum ? V.toInt() : static_cast<int>(Items.indexOf(V.toString()));
    if (!Buttons.isEmpty()) {
      // One button is always checked when there are any. A text that is not an item gives -1 from
      // `indexOf`, which becomes 0, so the first button is shown; nothing is stored by this.
      Index = std::clamp(Index, 0, static_cast<int>(Buttons.size()) - 1);
      // Blocking the newly checked button is enough: the one it replaces only signals that it was
      // switched off, which the handler ignores.
      const QSignalBlocker Block(Buttons[Index]);
      Buttons[Index]->setChecked(true);
    }
    for (QRadioButton *Button : Buttons)
      Button->setEnabled(Bound && !Locked);
  };
  Editor->Refresh();
}

// One unit for each button, and at least one so that a row without items or with another
// descriptor still has a height.
int TRadioPropertyEditor::GetHeightUnits(TProperty *Property) const {
  auto *PickList = qobject_cast<TPickListProperty *>(Property);
  return PickList ? std::max<int>(1, static_cast<int>(PickList->Items().size())) : 1;
}

// --- Check list

bool TCheckListPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  return PropertyKind(Prop) == TTypeKind::tkSet;
}

void TCheckListPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName,
                                                 TProperty *Property, QObject *Container,
                                                 TObjectEditorHelper *Helper) const {
  auto *CheckList = qobject_cast<TCheckListProperty *>(Property);
  ORLO_ASSERT(CheckList != nullptr);
  const QList<qint64> Bits = CheckList->ItemValues();
  ORLO_ASSERT(Bits.size() <= 32);
  for (int I = 0; I < Bits.size(); ++I)
    ORLO_ASSERT(Bits[I] == I);
  TValueEditorHelper *Editor = NewHelper(Helper, PropertyName);
  QWidget *Panel = AddPanel(Container);
  Panel->setObjectName(QStringLiteral("Edit_") + PropertyName);
  Editor->Control = Panel;
  QList<QCheckBox *> Boxes;
  for (const QString &Caption : CheckList->Items()) {
    auto *Box = new QCheckBox(Caption, Panel);
    Panel->layout()->addWidget(Box);
    Boxes << Box;
  }
  // Builds the mask from all the boxes: with the first and third checked it is 1 + 4 = 5. The
  // lambda copies the list, so it must come after the loop that fills it, or it would see no
  // boxes.
  const auto Value = [Boxes] {
    quint32 Result = 0;
    for (int I = 0; I < Boxes.size(); ++I)
      if (Boxes[I]->isChecked())
        Result |= quint32(1) << I;
    return Result;
  };
  // A toggle stores the whole set and not just its own bit. The cast to int makes a mask with bit
  // 31 negative; `Show` casts it back to `quint32` and gets the same bits.
  for (QCheckBox *Box : Boxes)
    QObject::connect(Box, &QCheckBox::toggled, Editor,
                     [Editor, Value] { Editor->Store(QVariant(static_cast<int>(Value()))); });
  Editor->Show = [Boxes](const QVariant &V, bool Bound) {
    const quint32 Bits = static_cast<quint32>(V.toInt());
    for (int I = 0; I < Boxes.size(); ++I) {
      // The boxes are set one by one, so a signal in mid-loop would report a mix of new and old
      // states.
      const QSignalBlocker Block(Boxes[I]);
      Boxes[I]->setChecked((Bits >> I) & 1U);
      Boxes[I]->setEnabled(Bound);
    }
  };
  Editor->Refresh();
}

// Looks only for the base list descriptor, as the number of items is all it needs; the height is
// one unit per box and at least one.
int TCheckListPropertyEditor::GetHeightUnits(TProperty *Property) const {
  auto *CheckList = qobject_cast<TBaseListProperty *>(Property);
  return CheckList ? std::max<int>(1, static_cast<int>(CheckList->Items().size())) : 1;
}

// --- Colour

bool TColorPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  return Prop.metaType() == QMetaType::fromType<QColor>();
}

void TColorPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName, TProperty *Property,
                                             QObject *Container, TObjectEditorHelper *Helper) const {
  TValueEditorHelper *Editor = NewHelper(Helper, PropertyName);
  auto *Button = new QPushButton(qobject_cast<QWidget *>(Container));
  Button->setObjectName(QStringLiteral("Edit_") + PropertyName);
  RowLayout(Container)->addWidget(Button, 1);
  Editor->Control = Button;
  const bool Locked = ReadOnly(Property);
  Editor->Show = [Button, Locked](const QVariant &V, bool Bound) {
    const QColor Colour = V.value<QColor>();
    Button->setText(Colour.isValid() ? Colour.name() : QString());
    // The icon is cleared first so that an invalid colour does not keep the swatch of the previous
    // one.
    Button->setIcon(QIcon());
    if (Colour.isValid()) {
      QPixmap Swatch(16, 16);
      Swatch.fill(Colour);
      Button->setIcon(QIcon(Swatch));
    }
    Button->setEnabled(Bound && !Locked);
  };
  // Reads the colour afresh from the source and not from the button, whose text and swatch change
  // only through `Show`.
  QObject::connect(Button, &QPushButton::clicked, Editor, [Editor, Button] {
    if (!Editor->Source())
      return;
    const QColor Current = Editor->Source()->property(Editor->PropertyName().toLatin1().constData()).value<QColor>();
    QColorDialog Dialog(Current, Button->window());
    Dialog.setObjectName(QStringLiteral("ColorDialog"));
    Dialog.setOption(QColorDialog::DontUseNativeDialog);
    // `exec` runs its own event loop, so the source may have been unbound while the dialog was
    // open; it is tested again before storing.
    if (Dialog.exec() == QDialog::Accepted && Editor->Source())
      Editor->Store(QVariant::fromValue(Dialog.selectedColor()));
  });
  Editor->Refresh();
}

// --- Font

bool TFontPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  return Prop.metaType() == QMetaType::fromType<QFont>();
}

void TFontPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName, TProperty *Property,
                                            QObject *Container, TObjectEditorHelper *Helper) const {
  TValueEditorHelper *Editor = NewHelper(Helper, PropertyName);
  QWidget *Panel = AddPanel(Container);
  Panel->setObjectName(QStringLiteral("Edit_") + PropertyName);
  auto *Top = new QWidget(Panel);
  auto *TopLayout = new QHBoxLayout(Top);
  TopLayout->setContentsMargins(0, 0, 0, 0);
  auto *FontLabel = new QLabel(Top);
  FontLabel->setObjectName(QStringLiteral("FontLabel"));
  // Plain text keeps a family name with markup characters from being read as rich text.
  FontLabel->setTextFormat(Qt::PlainText);
  TopLayout->addWidget(FontLabel, 1);
  auto *Modify = new QPushButton(Res(QStringLiteral("Modify")), Top);
  Modify->setObjectName(QStringLiteral("btnModify"));
  // `Show` changes only whether the button is enabled, so once hidden for a read-only property it
  // stays hidden.
  Modify->setVisible(!ReadOnly(Property));
  TopLayout->addWidget(Modify);
  Panel->layout()->addWidget(Top);
  auto *Sample = new QLabel(QStringLiteral("AaBbYyZz"), Panel);
  Sample->setObjectName(QStringLiteral("SampleLabel"));
  Sample->setAlignment(Qt::AlignCenter);
  Panel->layout()->addWidget(Sample);
  Editor->Control = Panel;
  Editor->Show = [FontLabel, Sample, Modify](const QVariant &V, bool Bound) {
    const QFont Font = V.value<QFont>();
    // Reads like "Sans, 10". A font sized in pixels has no point size, and `pointSize` then gives
    // -1.
    FontLabel->setText(Bound ? QStringLiteral("%1, %2").arg(Font.family()).arg(Font.pointSize()) : QString());
    Sample->setFont(Font);
    Modify->setEnabled(Bound);
  };
  QObject::connect(Modify, &QPushButton::clicked, Editor, [Editor, Panel] {
    if (!Editor->Source())
      return;
    const QFont Current = Editor->Source()->property(Editor->PropertyName().toLatin1().constData()).value<QFont>();
    QFontDialog Dialog(Current, Panel->window());
    Dialog.setObjectName(QStringLiteral("FontDialog"));
    Dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (Dialog.exec() == QDialog::Accepted && Editor->Source())
      Editor->Store(QVariant::fromValue(Dialog.selectedFont()));
  });
  Editor->Refresh();
}

// A fixed height that leaves room for the label row and the sample below it.
int TFontPropertyEditor::GetHeightUnits(TProperty *) const { return 4; }

// --- Directory name

bool TDirectoryNamePropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  return Prop.metaType() == QMetaType::fromType<TDirectoryName>();
}

void TDirectoryNamePropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName,
                                                     TProperty *Property, QObject *Container,
                                                     TObjectEditorHelper *Helper) const {
  // Checked before anything is created, so a wrong descriptor leaves no half-built row behind.
  auto *Settings = qobject_cast<TDirectoryNameProperty *>(Property);
  if (!Settings)
    throw EInvalidCast();
  TValueEditorHelper *Editor = NewHelper(Helper, PropertyName);
  auto *Row = qobject_cast<QWidget *>(Container);
  auto *Edit = new QLineEdit(Row);
  Edit->setObjectName(QStringLiteral("Edit_") + PropertyName);
  // A `QLineEdit` cuts its text at 32767 characters by default, and a shortened path would then be
  // stored as the value.
  Edit->setMaxLength(std::numeric_limits<int>::max());
  auto *Browse = new QPushButton(QStringLiteral("..."), Row);
  Browse->setObjectName(QStringLiteral("Browse_") + PropertyName);
  const bool Locked = ReadOnly(Property);
  Edit->setReadOnly(Locked);
  RowLayout(Container)->addWidget(Edit, 1);
  RowLayout(Container)->addWidget(Browse);
  CenterInRow(Edit, Helper);
  MakeSquareInRow(Browse, Helper);
  Editor->Control = Edit;
  Editor->Show = [Edit, Browse](const QVariant &V, bool Bound) {
    const QString Text = V.value<TDirectoryName>().Value;
    // `setText` moves the cursor to the end, so the text is left alone when it already matches, as
    // after the user's own typing has been stored.
    if (Edit->text() != Text) {
      const QSignalBlocker Block(Edit);
      Edit->setText(Text);
    }
    Edit->setEnabled(Bound);
    Browse->setEnabled(Bound);
  };
  // `textChanged` also fires for `setText`, unlike `textEdited`, and this is how a folder chosen
  // with the button reaches the buffer.
  QObject::connect(Edit, &QLineEdit::textChanged, Editor,
                   [Editor](const QString &Text) { Editor->Store(QVariant::fromValue(TDirectoryName(Text))); });
  const QString Title = Settings->Title;
  QObject::connect(Browse, &QPushButton::clicked, Editor, [Editor, Edit, Title] {
    QString Folder = Edit->text();
    // Works on a copy of the text, because `BrowseForFolder` empties `Folder` when cancelled; the
    // edit changes only for a chosen folder and while a source is still bound after the dialog.
    if (BrowseForFolder(Title, Folder) && Editor->Source())
      Edit->setText(Folder);
  });
  Editor->Refresh();
}
