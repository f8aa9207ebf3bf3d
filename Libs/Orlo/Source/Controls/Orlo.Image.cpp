/*
 * Holds one picture and leaves decoding, encoding and placement to the shared image tools.
 * Changing the picture or the fit mode schedules a repaint, which asks PictureRect for the target
 * area.
 */
#include "Orlo.Image.h"

#include "Orlo.UI.ImageTools.h"

#include <QPainter>

TOrloImage::TOrloImage(QWidget *Parent) : QWidget(Parent) {}

TOrloImage::~TOrloImage() = default;

void TOrloImage::SetPicture(const TPicture &Value) {
  FPicture = Value;
  update();
}

void TOrloImage::LoadFromBytes(const QByteArray &Bytes) {
  // Without a TImageTools behind ImageTools() the old picture is cleared rather than left showing;
  // saving then gives no bytes.
  auto *Tools = dynamic_cast<TImageTools *>(ImageTools());
  if (Tools)
    Tools->LoadPictureFromBytes(FPicture, Bytes);
  else
    FPicture.Clear();
  update();
}

QByteArray TOrloImage::SaveToBytes() const {
  auto *Tools = dynamic_cast<TImageTools *>(ImageTools());
  return Tools ? Tools->SaveImageToBytes(FPicture) : QByteArray();
}

void TOrloImage::SetFitMode(int Value) {
  FFitMode = Value;
  update();
}

// Computed afresh from the current control size, so a resize needs no stored state. An empty
// picture passes an invalid size.
QRect TOrloImage::PictureRect() const {
  auto *Tools = dynamic_cast<TImageTools *>(ImageTools());
  if (!Tools)
    return QRect();
  const QSize Size = FPicture.IsEmpty() ? QSize() : FPicture.Image().size();
  return Tools->ResizeImage(Size, rect(), static_cast<TImageFitMode>(FFitMode)).Bounds;
}

void TOrloImage::paintEvent(QPaintEvent *) {
  if (FPicture.IsEmpty())
    return;
  QPainter Painter(this);
  Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  Painter.drawImage(PictureRect(), FPicture.Image());
}
