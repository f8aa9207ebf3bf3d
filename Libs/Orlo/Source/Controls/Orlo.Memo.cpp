/*
 * Forwards text changes to `OnChange`; an equal text is not set again, which would reset the
 * cursor and undo history.
 */
#include "Orlo.Memo.h"

TOrloMemo::TOrloMemo(QWidget *Parent) : QPlainTextEdit(Parent) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] { FOnChange(this); });
}

TOrloMemo::~TOrloMemo() = default;

void TOrloMemo::SetText(const QString &Value) {
  if (Value != toPlainText())
    setPlainText(Value);
}
