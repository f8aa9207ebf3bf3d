/*
 * Forwards clicks and row changes to the events and exposes the rows as a string list.
 */
#include "Orlo.ListBox.h"

TOrloListBox::TOrloListBox(QWidget *Parent) : QListWidget(Parent) {
  connect(this, &QListWidget::itemClicked, this, [this] { FOnClick(this); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { FOnDblClick(this); });
  connect(this, &QListWidget::currentRowChanged, this, [this] { FOnChange(this); });
}

TOrloListBox::~TOrloListBox() = default;

QStringList TOrloListBox::Items() const {
  QStringList Result;
  for (int Row = 0; Row < count(); ++Row)
    Result.append(item(Row)->text());
  return Result;
}

void TOrloListBox::SetItems(const QStringList &Value) {
  // An equal list keeps the current row; a different one clears it, and it is not restored.
  if (Value == Items())
    return;
  clear();
  addItems(Value);
}

// With 3 items, 0 to 2 select a row, while 3 or -5 become -1.
void TOrloListBox::SetItemIndex(int Value) { setCurrentRow(Value >= 0 && Value < count() ? Value : -1); }
