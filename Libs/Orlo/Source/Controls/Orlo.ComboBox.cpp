/*
 * Maps the VCL styles and events onto QComboBox. Style decides whether the text can be edited and
 * whether typing is held to the items, and the text, completion and key handling all branch on it.
 * Key presses pass through the handler first, then the item match, and only then reach Qt.
 */
#include "Orlo.ComboBox.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

TOrloComboBox::TOrloComboBox(QWidget *Parent) : QComboBox(Parent) {
  SetStyle(csDropDown);
  connect(this, &QComboBox::currentTextChanged, this, [this] { FOnChange(this); });
  connect(this, &QComboBox::activated, this, [this] { FOnClick(this); });
}

TOrloComboBox::~TOrloComboBox() = default;

int TOrloComboBox::Style() const { return isEditable() ? csDropDown : csDropDownList; }

// Every style but csDropDownList is editable, and csOwnerDrawFixed also turns on item matching.
// NoInsert keeps Enter from adding the typed text to the list.
void TOrloComboBox::SetStyle(int Value) {
  const bool Editable = Value != csDropDownList;
  setEditable(Editable);
  FMustMatch = Value == csOwnerDrawFixed;
  if (Editable) {
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(Value == csOwnerDrawVariable ? QComboBox::AdjustToContents
                                                     : QComboBox::AdjustToContentsOnFirstShow);
  }
}

bool TOrloComboBox::AutoComplete() const { return completer() != nullptr; }

void TOrloComboBox::SetAutoComplete(bool Value) {
  if (!isEditable())
    return;
  if (Value && !completer()) {
    auto *Completer = new QCompleter(model(), this);
    Completer->setCompletionMode(QCompleter::InlineCompletion);
    Completer->setCaseSensitivity(Qt::CaseInsensitive);
    setCompleter(Completer);
  } else if (!Value) {
    setCompleter(nullptr);
  }
}

// On a fixed list a text matching no item gives index -1, which clears the selection.
void TOrloComboBox::SetText(const QString &Value) {
  if (isEditable()) {
    setEditText(Value);
    return;
  }
  setCurrentIndex(findText(Value));
}

QStringList TOrloComboBox::Items() const {
  QStringList Result;
  for (int Index = 0; Index < count(); ++Index)
    Result.append(itemText(Index));
  return Result;
}

// An equal list returns early, so the selection stays and `OnChange` is silent. Otherwise clear()
// drops the text and adding items may select the first one, hence the saved text is put back last.
void TOrloComboBox::SetItems(const QStringList &Value) {
  if (Value == Items())
    return;
  const QString Text = currentText();
  clear();
  addItems(Value);
  SetText(Text);
}

void TOrloComboBox::showPopup() {
  // Runs before the flag is set and the list opens, so a handler can still fill `Items`.
  FOnDropDown(this);
  FDroppedDown = true;
  QComboBox::showPopup();
}

void TOrloComboBox::hidePopup() {
  QComboBox::hidePopup();
  FOnCloseUp(this);
  // Cleared only after the events already queued: their handlers still see the list as dropped down.
  QMetaObject::invokeMethod(
      this, [Self = QPointer<TOrloComboBox>(this)] {
        if (Self)
          Self->FDroppedDown = false;
      },
      Qt::QueuedConnection);
}

void TOrloComboBox::keyPressEvent(QKeyEvent *Event) {
  const QString Typed = Event->text();
  if (FOnKeyPress && Typed.size() == 1) {
    QChar Key = Typed[0];
    FOnKeyPress(this, Key);
    if (Key.isNull())
      return;
    if (Key != Typed[0]) {
      QKeyEvent Changed(Event->type(), Event->key(), Event->modifiers(), QString(Key));
      QComboBox::keyPressEvent(&Changed);
      return;
    }
  }
  // Inline completion leaves its suggested tail selected, so only the text before the selection
  // counts. With "Be" typed and "rlin" selected, "r" gives "Ber" and passes for an item "Berlin",
  // while "x" gives "Bex" and is dropped. Backspace and Enter are not printable and skip the test.
  if (FMustMatch && isEditable() && Typed.size() == 1 && Typed[0].isPrint()) {
    // A typed text must stay the beginning of an item.
    const QString Next = lineEdit()->text().left(lineEdit()->selectionStart() >= 0 ? lineEdit()->selectionStart()
                                                                                   : lineEdit()->cursorPosition()) +
                         Typed;
    if (findText(Next, Qt::MatchStartsWith) < 0)
      return;
  }
  QComboBox::keyPressEvent(Event);
}
