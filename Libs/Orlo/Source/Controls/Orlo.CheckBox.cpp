/*
 * Forwards clicked to OnClick, and toggled, which setChecked can also raise, to OnChange.
 */
#include "Orlo.CheckBox.h"

TOrloCheckBox::TOrloCheckBox(QWidget *Parent) : QCheckBox(Parent) {
  connect(this, &QCheckBox::clicked, this, [this] { FOnClick(this); });
  connect(this, &QCheckBox::toggled, this, [this] { FOnChange(this); });
}

TOrloCheckBox::~TOrloCheckBox() = default;
