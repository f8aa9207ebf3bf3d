#include "Orlo.UI.ImageTools.Intf.h"

namespace {
std::shared_ptr<IImageTools> &Global() {
  static std::shared_ptr<IImageTools> Value;
  return Value;
}
} // namespace

void TPicture::SetImage(const QImage &Image, TImageFormat Format) {
  FImage = Image;
  FData.clear();
  FFormat = Format;
}

void TPicture::SetLoaded(const QImage &Image, const QByteArray &Data, TImageFormat Format) {
  FImage = Image;
  FData = Data;
  FFormat = Format;
}

void TPicture::Clear() {
  FImage = QImage();
  FData.clear();
  FFormat = ifUnknown;
}

IImageTools *ImageTools() { return Global().get(); }

void SetImageTools(std::shared_ptr<IImageTools> Value) { Global() = std::move(Value); }
