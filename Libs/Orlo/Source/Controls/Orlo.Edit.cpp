/*
 * Forwards text changes to `OnChange` and keeps the background colour in the palette's Base role.
 */
#include "Orlo.Edit.h"

#include <QPalette>

TOrloEdit::TOrloEdit(QWidget *Parent) : QLineEdit(Parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { FOnChange(this); });
}

TOrloEdit::~TOrloEdit() = default;

void TOrloEdit::SetText(const QString &Value) {
  // Setting an equal text again would still move the cursor and drop the undo history.
  if (Value != text())
    setText(Value);
}

QColor TOrloEdit::Color() const { return palette().color(QPalette::Base); }

void TOrloEdit::SetColor(const QColor &Value) {
  QPalette P = palette();
  P.setColor(QPalette::Base, Value);
  setPalette(P);
}
