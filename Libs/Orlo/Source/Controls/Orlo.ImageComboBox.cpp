/*
 * Fills a fixed list with items whose value is stored as item data, which SetValue searches.
 */
#include "Orlo.ImageComboBox.h"

TOrloImageComboBox::TOrloImageComboBox(QWidget *Parent) : TOrloComboBox(Parent) { SetStyle(csDropDownList); }

TOrloImageComboBox::~TOrloImageComboBox() = default;

// The icon is taken from `Images` now, so SetImages must come before the items that use it.
int TOrloImageComboBox::AddItem(const QString &Description, const QVariant &Value, int ImageIndex) {
  if (ImageIndex >= 0 && ImageIndex < FImages.size())
    addItem(FImages[ImageIndex], Description, Value);
  else
    addItem(Description, Value);
  return count() - 1;
}

void TOrloImageComboBox::SetValue(const QVariant &Value) { setCurrentIndex(findData(Value)); }
