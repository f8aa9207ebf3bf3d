/*
 * Starts at 0 of 100; a fresh QProgressBar holds -1, below its minimum.
 */
#include "Orlo.ProgressBar.h"

TOrloProgressBar::TOrloProgressBar(QWidget *Parent) : QProgressBar(Parent) {
  setRange(0, 100);
  setValue(0);
}

TOrloProgressBar::~TOrloProgressBar() = default;
