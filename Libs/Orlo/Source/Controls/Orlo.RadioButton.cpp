/*
 * Forwards clicked, which setChecked does not emit, so setting `Checked` in code leaves `OnClick`
 * silent.
 */
#include "Orlo.RadioButton.h"

TOrloRadioButton::TOrloRadioButton(QWidget *Parent) : QRadioButton(Parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  connect(this, &QRadioButton::clicked, this, [this] { FOnClick(this); });
}

TOrloRadioButton::~TOrloRadioButton() = default;
