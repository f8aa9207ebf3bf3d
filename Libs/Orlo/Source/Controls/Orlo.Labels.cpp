/*
 * Shows plain text and turns the numeric alignment settings into Qt flags. With `AutoSize` on,
 * setting the caption also resizes the label, which can lead to `OnResize`.
 */
#include "Orlo.Labels.h"

TOrloLabel::TOrloLabel(QWidget *Parent) : QLabel(Parent) {
  setTextFormat(Qt::PlainText);
  setAttribute(Qt::WA_TranslucentBackground);
  // QLabel starts out vertically centred, while `Layout` 0 means top.
  UpdateAlignment();
}

TOrloLabel::TOrloLabel(const QString &Caption, QWidget *Parent) : TOrloLabel(Parent) { SetCaption(Caption); }

TOrloLabel::~TOrloLabel() = default;

void TOrloLabel::SetCaption(const QString &Value) {
  setText(Value);
  if (FAutoSize)
    adjustSize();
}

void TOrloLabel::SetAlignment(int Value) {
  FAlignment = Value;
  UpdateAlignment();
}

void TOrloLabel::SetLayout(int Value) {
  FLayout = Value;
  UpdateAlignment();
}

void TOrloLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  if (Value)
    adjustSize();
}

// The numbers do not run left to right: 1 is right and 2 is centre. `Alignment` 2 with `Layout` 1
// centres both ways; other values fall back to left and top.
void TOrloLabel::UpdateAlignment() {
  const Qt::Alignment Horizontal = FAlignment == 1 ? Qt::AlignRight : FAlignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
  const Qt::Alignment Vertical = FLayout == 1 ? Qt::AlignVCenter : FLayout == 2 ? Qt::AlignBottom : Qt::AlignTop;
  setAlignment(Horizontal | Vertical);
}

void TOrloLabel::resizeEvent(QResizeEvent *Event) {
  QLabel::resizeEvent(Event);
  FOnResize(this);
}
