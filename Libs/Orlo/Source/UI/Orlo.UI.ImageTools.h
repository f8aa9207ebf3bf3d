// Image tools: format detection, loading and saving pictures, toolbar image variants, thumbnails, fit modes,
// screen shots and the program's named images.
#pragma once

#include "Orlo.UI.ImageTools.Intf.h"

#include "Platform.Interfaces.h"

#include <QColor>
#include <QList>
#include <QRect>

class QWidget;

/// A list of equally sized images addressed by index (the toolbar and menu image lists).
class TImageList {
public:
  TImageList(int AWidth, int AHeight) : FWidth(AWidth), FHeight(AHeight) {}
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FImages.size()); }
  const QImage &Image(int Index) const { return FImages.at(Index); }
  /// Appends Image and answers its index.
  int Add(const QImage &Image);
  void Clear() { FImages.clear(); }

private:
  int FWidth;
  int FHeight;
  QList<QImage> FImages;
};

/// Where `ResizeImage` puts a picture inside R (relative to the image control's parent).
struct TImagePlacement {
  QRect Bounds;
  bool Stretch = false;
  /// True for `imStretch`: the control fills its parent's client area.
  bool AlignClient = false;
};

/// The image tools (stateless). Main thread.
class TImageTools : public IInterface, public IImageTools {
public:
  void MakeDisabled(const QImage &Source, QImage &Dest) override;
  void MakeHot(const QImage &Source, QImage &Dest) override;
  void GetImageFormat(QIODevice &Stream, TImageFormat &ImageFormat, int &Offset) override;
  TImageFormat GetImageFormat(QIODevice &Stream) override;
  bool IsSupportedImage(const QString &FileName) override;
  void LoadPictureFromStream(TPicture &Picture, QIODevice &Stream) override;
  void SaveImageToStream(const TPicture &Picture, QIODevice &Stream) override;
  bool MakeThumbnail(const QByteArray &Source, QByteArray &Dest) override;
  void GetImageFormat(TField *Field, TImageFormat &ImageFormat, int &Offset) override;
  TImageFormat GetImageFormat(TField *Field) override;
  bool IsSupportedImage(TField *Field) override;
  void LoadImageFromBlobField(TPicture &Picture, TField *Field) override;
  void SaveImageToBlobField(const TPicture &Picture, TField *Field) override;
  void LoadPictureFromBlobField(TPicture &Picture, TField *Field) override;
  void LoadBitmapFromRCData(QImage &Bitmap, const QString &ResourceName) override;

  /// The format of a file (ifUnknown when it cannot be read).
  TImageFormat GetImageFormat(const QString &FileName);
  /// The format of at most the first 128 bytes of Blob.
  TImageFormat GetImageFormat(const QByteArray &Blob);
  bool IsSupportedImage(QIODevice &Stream);
  static bool IsSupportedFormat(TImageFormat Format);
  /// Opens FileName for reading (raises `EFOpenError`-like `Exception` "Cannot open file ..." when it cannot)
  /// and loads it.
  void LoadPictureFromFile(TPicture &Picture, const QString &FileName);
  void LoadPictureFromBytes(TPicture &Picture, const QByteArray &Bytes);
  /// Creates or truncates FileName and writes the picture; raises when the file cannot be created.
  void SaveImageToFile(const TPicture &Picture, const QString &FileName);
  /// Exactly the bytes `SaveImageToStream` writes (empty for an empty picture).
  QByteArray SaveImageToBytes(const TPicture &Picture);

  /// True when Bitmap is null or has no width or no height.
  static bool IsEmpty(const QImage &Bitmap);
  /// The loaded variant ImageName + suffix of ImageType, else (not for itNormal) the plain image made disabled
  /// or hot; false when neither exists. Never raises for a missing image.
  bool LoadBitmapFromRCData(QImage &Bitmap, const QString &ImageName, TImageType ImageType);
  /// Adds ImageName at the list's width (else the bare name) in variant ImageType; -1 for an empty name. Raises
  /// `Exception` "Image not found: " + ImageName when neither exists.
  int AddImageToImageList(TImageList &Images, const QString &ImageName, TImageType ImageType);
  /// True when the program image ResourceName exists.
  bool ResourceExists(const QString &ResourceName);

  /// A Width × Height image filled with FillColor, Source centred (unscaled when it fits, else scaled keeping its
  /// ratio). Raises "Cannot create thumbnail: invalid width" / "...invalid height".
  QImage CreateThumbnail(const QImage &Source, int Width, int Height, const QColor &FillColor);
  /// Source scaled so that its longer side is MaxSize, when both sides exceed MaxSize; false otherwise.
  bool ScaleTo(const QImage &Source, QImage &Dest, int MaxSize);
  /// Where a GraphicSize picture goes inside R for FitMode.
  TImagePlacement ResizeImage(const QSize &GraphicSize, const QRect &R, TImageFitMode FitMode);
  /// Source1 and Source2 side by side; raises "Image heights differ".
  QImage CombineImages(const QImage &Source1, const QImage &Source2);
  /// Source1, Source2 and Source3 side by side.
  QImage CombineImages(const QImage &Source1, const QImage &Source2, const QImage &Source3);
  /// Source with Overlay drawn over it except where Overlay has its transparent key colour. An empty Overlay
  /// gives Source, an empty Source gives Overlay; raises "Image sizes differ" for different sizes.
  QImage OverlayImages(const QImage &Source, const QImage &Overlay);
  /// The strip normal, disabled, hot with both variants made from Normal.
  QImage SimpleToCompositeImage(const QImage &Normal);
  /// The image of FileName, or a null image when the file does not exist or does not decode.
  QImage LoadBitmap(const QString &FileName);
  /// The index of the list image whose pixels match Bitmap best, when at least 99 percent of them are equal
  /// (key-coloured pixels count as transparent); -1 otherwise, for an empty Bitmap or list. Ties keep the
  /// lower index.
  int FindImageIndex(const TImageList &ImageList, const QImage &Bitmap);
  /// The strip normal, disabled, hot; empty variants are made (and handed back).
  QImage MakeCompositeImage(const QImage &Normal, QImage &Disabled, QImage &Hot);
  /// The active window with its frame (ActiveWindow) or the whole primary screen; a null image where the window
  /// system refuses screen grabs (Wayland).
  QImage ScreenShot(bool ActiveWindow);
  /// The transparent key colour of Bitmap: fuchsia when it is empty or its top-left or bottom-left pixel is
  /// fuchsia, else its bottom-left pixel.
  static QRgb TransparentKey(const QImage &Bitmap);
};

/// Starts indexing the installed icon themes that program images come from on a thread of its own, so that the
/// first image asked for finds the index ready or nearly so (it waits for it otherwise). Once per process; the
/// thread is joined at exit. Any thread.
void PrepareProgramImages();

/// Creates the global image tools (after QApplication).
void InitializeImageTools();
void FinalizeImageTools();
