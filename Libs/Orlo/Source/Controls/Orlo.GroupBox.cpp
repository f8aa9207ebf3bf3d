/*
 * Reports resizes after QGroupBox has handled them. SetAutoSize changes only the vertical policy:
 * Minimum stops layouts from shrinking the box below its size hint.
 */
#include "Orlo.GroupBox.h"

TOrloGroupBox::TOrloGroupBox(QWidget *Parent) : QGroupBox(Parent) {}

TOrloGroupBox::~TOrloGroupBox() = default;

void TOrloGroupBox::SetAutoSize(bool Value) {
  FAutoSize = Value;
  setSizePolicy(sizePolicy().horizontalPolicy(), Value ? QSizePolicy::Minimum : QSizePolicy::Preferred);
}

void TOrloGroupBox::resizeEvent(QResizeEvent *Event) {
  QGroupBox::resizeEvent(Event);
  FOnResize(this);
}
