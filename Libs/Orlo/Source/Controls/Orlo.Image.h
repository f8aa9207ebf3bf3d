// The image control of every view: a picture placed by a fit mode.
#pragma once

#include "Orlo.UI.ImageTools.Intf.h"

#include <QWidget>

/// Shows a `TPicture` placed inside the control for `FitMode` (imNormal, imFitWindow, imFitWidth, imStretch).
/// Loading data that is not an image empties the picture without an error.
class TOrloImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int FitMode READ FitMode WRITE SetFitMode)
public:
  explicit TOrloImage(QWidget *Parent = nullptr);
  ~TOrloImage() override;
  const TPicture &Picture() const { return FPicture; }
  void SetPicture(const TPicture &Value);
  /// Loads Bytes through the image tools (empty picture for undecodable data) and repaints.
  void LoadFromBytes(const QByteArray &Bytes);
  /// The bytes of the picture in its own format (empty without a picture).
  QByteArray SaveToBytes() const;
  int FitMode() const { return FFitMode; }
  void SetFitMode(int Value);
  /// Where the picture is drawn inside the control.
  QRect PictureRect() const;

protected:
  void paintEvent(QPaintEvent *Event) override;

private:
  TPicture FPicture;
  int FFitMode = imNormal;
};
