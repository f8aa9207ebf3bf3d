// Image kinds, the picture container and the image-tools interface with its global reference.
#pragma once

#include "Platform.Types.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

class QIODevice;
class TField;

/// Image formats recognised by their first bytes.
enum TImageFormat { ifUnknown, ifJPG, ifPNG, ifGIF, ifTIFF, ifBMP, ifICO };
/// Variants of a program image.
enum TImageType { itNormal, itDisabled, itHot };
/// How a picture is placed in an image control.
enum TImageFitMode { imNormal, imFitWindow, imFitWidth, imStretch };

/// A decoded picture that keeps the bytes it was decoded from and their format, so that it is saved as it came
/// (a GIF, which Qt cannot encode, stays the very same bytes). Replacing the image drops the kept bytes.
class TPicture {
public:
  /// True when there is no image (or it has no pixels).
  bool IsEmpty() const { return FImage.isNull() || FImage.width() == 0 || FImage.height() == 0; }
  const QImage &Image() const { return FImage; }
  /// The encoded bytes the image was loaded from (empty for a picture made in code).
  const QByteArray &Data() const { return FData; }
  TImageFormat Format() const { return FFormat; }
  int Width() const { return FImage.width(); }
  int Height() const { return FImage.height(); }
  /// Replaces the image; it will be saved encoded in Format (GIF and TIFF, which are not written, as PNG).
  void SetImage(const QImage &Image, TImageFormat Format);
  /// Sets a decoded image together with the bytes it came from.
  void SetLoaded(const QImage &Image, const QByteArray &Data, TImageFormat Format);
  void Clear();

private:
  QImage FImage;
  QByteArray FData;
  TImageFormat FFormat = ifUnknown;
};

/// The image-tools service. Main thread (Qt's images are not shared between threads here).
class IImageTools {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{617F54DE-BC0B-40E6-8FFB-23E6DC1CAF8D}");
  virtual ~IImageTools() = default;
  /// The greyed variant of Source into Dest (they may be the same image). 8 and 24 bits per pixel use the opaque
  /// method, 32 bits the alpha method; any other depth fails with an assertion.
  virtual void MakeDisabled(const QImage &Source, QImage &Dest) = 0;
  /// The contrasted variant, under the same rules as `MakeDisabled`.
  virtual void MakeHot(const QImage &Source, QImage &Dest) = 0;
  /// Detects the format of Stream's data at offset 0, then 8; Offset is where the image starts (0 for unknown).
  virtual void GetImageFormat(QIODevice &Stream, TImageFormat &ImageFormat, int &Offset) = 0;
  virtual TImageFormat GetImageFormat(QIODevice &Stream) = 0;
  /// True for JPEG, PNG, GIF, BMP and ICO; TIFF is recognised and loads but is not supported.
  virtual bool IsSupportedImage(const QString &FileName) = 0;
  /// Loads Stream into Picture; unrecognised or undecodable data leaves it empty (no error).
  virtual void LoadPictureFromStream(TPicture &Picture, QIODevice &Stream) = 0;
  /// Writes Picture to Stream (from position 0) in its own format; nothing for an empty picture.
  virtual void SaveImageToStream(const TPicture &Picture, QIODevice &Stream) = 0;
  /// The format of Field's value, read through the blob stream its dataset opens (Offset as for a stream).
  /// Field must be given (`EAssertionFailed`); a dataset that opens no stream gives ifUnknown.
  virtual void GetImageFormat(TField *Field, TImageFormat &ImageFormat, int &Offset) = 0;
  virtual TImageFormat GetImageFormat(TField *Field) = 0;
  /// True when Field's value is a supported image.
  virtual bool IsSupportedImage(TField *Field) = 0;
  /// Loads the blob field's value into Picture (the picture of an image control); "Not a blob field" for any
  /// other field.
  virtual void LoadImageFromBlobField(TPicture &Picture, TField *Field) = 0;
  /// Replaces the blob field's value by Picture in its own format (through a write stream, so the dataset must
  /// be editing); "Not a blob field" for any other field.
  virtual void SaveImageToBlobField(const TPicture &Picture, TField *Field) = 0;
  /// As `LoadImageFromBlobField`, for a picture that no control shows.
  virtual void LoadPictureFromBlobField(TPicture &Picture, TField *Field) = 0;
  /// A BMP thumbnail of at most 200 pixels of supported image data whose both sides exceed 200; false and Dest
  /// untouched otherwise.
  virtual bool MakeThumbnail(const QByteArray &Source, QByteArray &Dest) = 0;
  /// Loads the program image ResourceName (for example "pngApply_16_h", any letter case); raises `Exception`
  /// "Resource <name> not found" when it does not exist.
  virtual void LoadBitmapFromRCData(QImage &Bitmap, const QString &ResourceName) = 0;
};

/// The one image-tools object, set by `InitializeImageTools` (null before and after).
IImageTools *ImageTools();
/// Sets the global reference (used by `InitializeImageTools`).
void SetImageTools(std::shared_ptr<IImageTools> Value);
