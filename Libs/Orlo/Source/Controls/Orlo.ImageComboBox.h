// The combo box whose items carry a description, a value and an image.
#pragma once

#include "Orlo.ComboBox.h"

#include <QIcon>
#include <QVariant>

/// A combo box of items with a description (the shown text), a value and an image index into `Images`.
class TOrloImageComboBox : public TOrloComboBox {
  Q_OBJECT
  Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
public:
  explicit TOrloImageComboBox(QWidget *Parent = nullptr);
  ~TOrloImageComboBox() override;
  /// The images the items refer to by index.
  void SetImages(const QList<QIcon> &Images) { FImages = Images; }
  /// Appends an item; an ImageIndex outside `Images` shows no image. Answers its index.
  int AddItem(const QString &Description, const QVariant &Value, int ImageIndex = -1);
  /// The current item's value (invalid without one).
  QVariant Value() const { return currentData(); }
  /// Makes the first item with Value current (none when there is none).
  void SetValue(const QVariant &Value);

private:
  QList<QIcon> FImages;
};
