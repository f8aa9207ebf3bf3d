/*
 * Maps an alignment value and a first-pane size onto the orientation and size list of a QSplitter.
 */
#include "Orlo.Splitter.h"

#include "Orlo.UI.UxGuide.Intf.h"

#include <algorithm>

TOrloSplitter::TOrloSplitter(QWidget *Parent) : QSplitter(Qt::Horizontal, Parent) {
  setHandleWidth(UxGuide()->GetDefaultSplitterWidth());
}

TOrloSplitter::~TOrloSplitter() = default;

void TOrloSplitter::SetAlign(int Value) {
  if (Value != alTop && Value != alBottom && Value != alLeft && Value != alRight)
    return;
  FAlign = Value;
  setOrientation(Value == alTop || Value == alBottom ? Qt::Vertical : Qt::Horizontal);
}

int TOrloSplitter::Position() const { return sizes().isEmpty() ? 0 : sizes().first(); }

void TOrloSplitter::SetPosition(int Value) {
  QList<int> Sizes = sizes();
  if (Sizes.size() < 2)
    return;
  const int Total = Sizes[0] + Sizes[1];
  // Only the first two panes trade space: with 200 and 300, a Value of 600 is clamped to 500 and
  // the second pane is given 0.
  Sizes[0] = std::clamp(Value, 0, Total);
  Sizes[1] = Total - Sizes[0];
  setSizes(Sizes);
}
