/*
 * Exercises the image helper from format detection through loading and saving to pixel effects,
 * thumbnails, strips and icon lookup. Inputs are small images made in memory, encoded by Qt or
 * written as raw header bytes, so the expected sizes and colours can be worked out by hand. One
 * shared helper object serves every test through Tools(). Several tests feed one operation's
 * output into another, such as saving a picture and detecting the format of the bytes.
 */
#include "Orlo.UI.ImageTools.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The function-local static is built on first use and then shared by the tests.
TImageTools &Tools() {
  static TImageTools Value;
  return Value;
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. A failed
// write is reported with the format name, and the bytes written so far are returned.
QByteArray Encode(const QImage &Image, const char *Format) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  QImageWriter Writer(&Buffer, Format);
  EXPECT_TRUE(Writer.write(Image)) << Format;
  return Bytes;
}

QImage Sample(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  Image.fill(QColor(10, 120, 200));
  return Image;
}

/// The classic 1 × 1 GIF, which Qt reads but cannot write.
const QByteArray TinyGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// QBuffer needs a modifiable array, hence the copy. Offset may be null when the caller wants the
// format alone.
TImageFormat Detect(const QByteArray &Bytes, int *Offset = nullptr) {
  QByteArray Copy = Bytes;
  QBuffer Buffer(&Copy);
  Buffer.open(QIODevice::ReadOnly);
  TImageFormat Format;
  int At;
  Tools().GetImageFormat(Buffer, Format, At);
  if (Offset)
    *Offset = At;
  return Format;
}

// Builds just enough of a bitmap file for detection: the letters BM and, at byte 14, the size of
// the header that follows. One byte of the size is stored, so it must stay below 256.
QByteArray Bmp(quint32 HeaderSize) {
  QByteArray B(30, '\0');
  B[0] = 'B';
  B[1] = 'M';
  B[14] = static_cast<char>(HeaderSize & 0xFF);
  return B;
}
} // namespace

TEST(ImageTools, DetectsFormatsByTheirFirstBytes) {
  struct Case {
    const char *Name;
    QByteArray Data;
    TImageFormat Expected;
    int Offset;
  };
  const QByteArray Png = Encode(Sample(4, 4), "png");
  // Near misses sit beside the hits: three JPEG bytes are too few and four are enough, header
  // sizes 12 and 40 are accepted but 108 is not, and icon type 1 is accepted but cursor type 2 is
  // not. The PNG behind eight bytes is the one case with an offset other than 0.
  const Case Cases[] = {
      {"Png", Png, ifPNG, 0},
      {"PngBehindPrefix", QByteArray(8, 'x') + Png, ifPNG, 8},
      {"Jpeg", Encode(Sample(4, 4), "jpeg"), ifJPG, 0},
      {"JpegSignatureOnly", QByteArray("\xFF\xD8\xFF", 3), ifUnknown, 0},
      {"JpegOneMoreByte", QByteArray("\xFF\xD8\xFF\xE0", 4), ifJPG, 0},
      {"Gif", TinyGif, ifGIF, 0},
      {"GifLowerCase", QByteArray("gif89a0123456789"), ifGIF, 0},
      {"TiffIntel", QByteArray("II\x2A\x00\x08\x00\x00\x00\x00", 9), ifTIFF, 0},
      {"TiffMotorola", QByteArray("MM\x00\x2A\x00\x00\x00\x08\x00", 9), ifTIFF, 0},
      {"Bmp40", Bmp(40), ifBMP, 0},
      {"Bmp12", Bmp(12), ifBMP, 0},
      {"Bmp108", Bmp(108), ifUnknown, 0},
      {"IcoType1", QByteArray("\x00\x00\x01\x00\x01\x00\x10", 7), ifICO, 0},
      {"CurType2", QByteArray("\x00\x00\x02\x00\x01\x00\x10", 7), ifUnknown, 0},
      {"Text", QByteArray("hello, this is no image"), ifUnknown, 0},
      {"Empty", QByteArray(), ifUnknown, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Starts at -1 so that an offset left unset would show: unknown data must report 0 too.
    int Offset = -1;
    EXPECT_EQ(Detect(C.Data, &Offset), C.Expected);
    EXPECT_EQ(Offset, C.Offset);
    EXPECT_EQ(Tools().GetImageFormat(C.Data), C.Expected);
  }
}

TEST(ImageTools, LoadsAndSavesInTheirOwnFormat) {
  TPicture Picture;
  {
    SCOPED_TRACE("PNG behind a prefix loads from byte 8");
    Tools().LoadPictureFromBytes(Picture, QByteArray(8, 'x') + Encode(Sample(5, 3), "png"));
    EXPECT_EQ(Picture.Format(), ifPNG);
    EXPECT_EQ(Picture.Image().size(), QSize(5, 3));
  }
  {
    SCOPED_TRACE("GIF saves byte-identical");
    Tools().LoadPictureFromBytes(Picture, TinyGif);
    ASSERT_FALSE(Picture.IsEmpty());
    EXPECT_EQ(Picture.Format(), ifGIF);
    // Qt has no GIF writer, so the picture has to keep the bytes it was loaded from.
    EXPECT_EQ(Tools().SaveImageToBytes(Picture), TinyGif);
  }
  {
    SCOPED_TRACE("TIFF loads but is not supported");
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("a.tif"));
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Encode(Sample(6, 6), "tiff"));
    // Closing flushes the data before the file is opened again by its path.
    File.close();
    Tools().LoadPictureFromFile(Picture, Path);
    EXPECT_EQ(Picture.Format(), ifTIFF);
    EXPECT_EQ(Picture.Image().size(), QSize(6, 6));
    EXPECT_FALSE(Tools().IsSupportedImage(Path));
    EXPECT_THROW(Tools().LoadPictureFromFile(Picture, Dir.filePath(QStringLiteral("missing.png"))), Exception);
  }
  {
    SCOPED_TRACE("text gives an empty picture and empty bytes");
    Tools().LoadPictureFromBytes(Picture, QByteArray("not an image at all"));
    EXPECT_TRUE(Picture.IsEmpty());
    EXPECT_TRUE(Tools().SaveImageToBytes(Picture).isEmpty());
  }
  {
    SCOPED_TRACE("a truncated PNG gives an empty picture");
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes are enough to
    // recognise the format but hold no complete image data.
    Tools().LoadPictureFromBytes(Picture, Encode(Sample(50, 50), "png").left(40));
    EXPECT_TRUE(Picture.IsEmpty());
  }
  {
    SCOPED_TRACE("a picture made in code is encoded in its format");
    // There are no loaded bytes to hand back here, so saving has to encode the pixels.
    Picture.SetImage(Sample(3, 3), ifBMP);
    EXPECT_EQ(Tools().GetImageFormat(Tools().SaveImageToBytes(Picture)), ifBMP);
  }
}

TEST(ImageTools, DisabledAndHotPixels) {
  // The bottom-left pixel is fuchsia, so fuchsia is the key colour that stays as it is.
  QImage Opaque(4, 1, QImage::Format_RGB888);
  Opaque.setPixel(0, 0, qRgb(255, 0, 255));
  Opaque.setPixel(1, 0, qRgb(255, 255, 255));
  Opaque.setPixel(2, 0, qRgb(0, 0, 0));
  Opaque.setPixel(3, 0, qRgb(10, 20, 30));
  QImage Disabled;
  // The expected greys fit 64 plus three quarters of the mean: black gives 64, and 10, 20, 30 has
  // the mean 20 and gives 64 + 15 = 79. White stays at 255.
  Tools().MakeDisabled(Opaque, Disabled);
  EXPECT_EQ(Disabled.pixel(0, 0), qRgb(255, 0, 255));
  EXPECT_EQ(Disabled.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(Disabled.pixel(2, 0), qRgb(64, 64, 64));
  EXPECT_EQ(Disabled.pixel(3, 0), qRgb(79, 79, 79));

  QImage Channels(3, 1, QImage::Format_RGB888);
  Channels.setPixel(0, 0, qRgb(255, 0, 255));
  Channels.setPixel(1, 0, qRgb(0, 255, 128));
  Channels.setPixel(2, 0, qRgb(60, 60, 60));
  QImage Hot;
  // Channels change independently: 0 and 255 stay, 128 falls to 86 and 60 falls to 0. The fuchsia
  // key pixel is again left alone.
  Tools().MakeHot(Channels, Hot);
  EXPECT_EQ(Hot.pixel(0, 0), qRgb(255, 0, 255));
  EXPECT_EQ(Hot.pixel(1, 0), qRgb(0, 255, 86));
  EXPECT_EQ(Hot.pixel(2, 0), qRgb(0, 0, 0));

  QImage Alpha(2, 1, QImage::Format_ARGB32_Premultiplied);
  Alpha.setPixel(0, 0, qRgba(0, 0, 0, 255));
  Alpha.setPixel(1, 0, qRgba(0, 0, 0, 0));
  // Source and result are the same image, so the effect must work in place. With an alpha channel
  // black becomes 128 instead of 64, and a fully transparent pixel stays transparent.
  Tools().MakeDisabled(Alpha, Alpha);
  EXPECT_EQ(Alpha.pixel(0, 0), qRgba(128, 128, 128, 255));
  EXPECT_EQ(Alpha.pixel(1, 0), qRgba(0, 0, 0, 0));

  QImage HotAlpha(4, 1, QImage::Format_ARGB32_Premultiplied);
  HotAlpha.setPixel(0, 0, qRgba(128, 129, 255, 255));
  HotAlpha.setPixel(1, 0, qRgba(2, 2, 2, 255));
  // The alpha format follows another curve than the one above: 128 becomes 96 here, not 86, and a
  // very dark pixel is unchanged.
  Tools().MakeHot(HotAlpha, HotAlpha);
  EXPECT_EQ(HotAlpha.pixel(0, 0), qRgba(96, 98, 255, 255));
  EXPECT_EQ(HotAlpha.pixel(1, 0), qRgba(2, 2, 2, 255));

  EXPECT_THROW(Tools().MakeHot(QImage(2, 2, QImage::Format_RGB16), Hot), EAssertionFailed);
}

TEST(ImageTools, ThumbnailsAndFitModes) {
  QByteArray Dest("untouched");
  // A refusal, for size or for unreadable data, returns false and must leave the destination as it
  // was.
  EXPECT_FALSE(Tools().MakeThumbnail(Encode(Sample(300, 100), "png"), Dest));
  EXPECT_EQ(Dest, QByteArray("untouched"));
  EXPECT_FALSE(Tools().MakeThumbnail(QByteArray("text"), Dest));
  ASSERT_TRUE(Tools().MakeThumbnail(Encode(Sample(400, 300), "png"), Dest));
  TPicture Thumb;
  Tools().LoadPictureFromBytes(Thumb, Dest);
  EXPECT_EQ(Thumb.Format(), ifBMP);
  EXPECT_EQ(Thumb.Image().size(), QSize(200, 150));

  QImage Source(100, 50, QImage::Format_RGB32);
  Source.fill(Qt::black);
  // 100 × 50 fits into 40 × 40 at a scale of 0.4, giving 40 × 20. The margin is (40 - 20) / 2 =
  // 10, so rows 10 to 29 show the image and the rows around them the background.
  const QImage Thumbnail = Tools().CreateThumbnail(Source, 40, 40, Qt::white);
  EXPECT_EQ(Thumbnail.pixelColor(20, 9), QColor(Qt::white));
  EXPECT_EQ(Thumbnail.pixelColor(20, 10), QColor(Qt::black));
  EXPECT_EQ(Thumbnail.pixelColor(20, 29), QColor(Qt::black));
  EXPECT_EQ(Thumbnail.pixelColor(20, 30), QColor(Qt::white));
  try {
    Tools().CreateThumbnail(Source, 0, 40, Qt::white);
    ADD_FAILURE();
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Cannot create thumbnail: invalid width"));
  }

  const QRect R(0, 0, 200, 100);
  EXPECT_EQ(Tools().ResizeImage(QSize(50, 20), R, imNormal).Bounds, QRect(0, 0, 50, 20));
  // Fitting also enlarges: 50 × 50 doubles to 100 × 100 and is centred at (200 - 100) / 2 = 50.
  // 400 × 100 halves to 200 × 50 with 25 rows above.
  EXPECT_EQ(Tools().ResizeImage(QSize(50, 50), R, imFitWindow).Bounds, QRect(50, 0, 100, 100));
  EXPECT_EQ(Tools().ResizeImage(QSize(400, 100), R, imFitWindow).Bounds, QRect(0, 25, 200, 50));
  EXPECT_EQ(Tools().ResizeImage(QSize(400, 100), R, imFitWidth).Bounds, QRect(0, 25, 200, 50));
  EXPECT_TRUE(Tools().ResizeImage(QSize(), R, imStretch).AlignClient);
  // An image without a size gives an empty rectangle at the origin.
  EXPECT_EQ(Tools().ResizeImage(QSize(), R, imFitWindow).Bounds, QRect(0, 0, 0, 0));
}

TEST(ImageTools, CombinesImages) {
  const QImage Strip = Tools().CombineImages(Sample(3, 4), Sample(5, 4));
  EXPECT_EQ(Strip.size(), QSize(8, 4));
  EXPECT_EQ(Tools().CombineImages(QImage(), Sample(2, 2)).size(), QSize(2, 2));
  // Images are joined side by side, so their heights must agree. A null image adds nothing and is
  // accepted.
  EXPECT_THROW(Tools().CombineImages(Sample(3, 4), Sample(3, 5)), Exception);
  QImage Disabled;
  QImage Hot;
  // Three cells of 16 make 48. The null disabled image passed in is filled by the call.
  EXPECT_EQ(Tools().MakeCompositeImage(Sample(16, 16), Disabled, Hot).size(), QSize(48, 16));
  EXPECT_FALSE(Disabled.isNull());
}

TEST(ImageTools, ProgramImagesResolveThroughTheIconThemes) {
  QImage Bitmap;
  Tools().LoadBitmapFromRCData(Bitmap, QStringLiteral("PNGAPPLY_16"));
  EXPECT_EQ(Bitmap.size(), QSize(16, 16));
  QImage Hot;
  ASSERT_TRUE(Tools().LoadBitmapFromRCData(Hot, QStringLiteral("pngApply_24"), itHot));
  EXPECT_EQ(Hot.size(), QSize(24, 24));
  // With a state argument an unknown name returns false, while the two-argument form below throws.
  // Names ignore case, and the suffix _H selects the same image as itHot.
  EXPECT_FALSE(Tools().LoadBitmapFromRCData(Hot, QStringLiteral("pngNoSuch_16"), itHot));
  QImage Named;
  Tools().LoadBitmapFromRCData(Named, QStringLiteral("pngApply_24_H"));
  EXPECT_EQ(Named, Hot);
  QImage Plain;
  Tools().LoadBitmapFromRCData(Plain, QStringLiteral("pngapply_24"));
  EXPECT_NE(Plain, Hot);
  EXPECT_THROW(Tools().LoadBitmapFromRCData(Named, QStringLiteral("pngNoSuch_16")), Exception);

  TImageList List(16, 16);
  EXPECT_EQ(Tools().AddImageToImageList(List, QStringLiteral("pngFileOpen"), itNormal), 0);
  // An empty name means no image and returns -1 without an error, whereas an unknown name throws.
  // Neither adds to the list, so the count stays 1.
  EXPECT_EQ(Tools().AddImageToImageList(List, QString(), itNormal), -1);
  try {
    Tools().AddImageToImageList(List, QStringLiteral("pngNoSuch"), itNormal);
    ADD_FAILURE();
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Image not found: pngNoSuch"));
  }
  EXPECT_EQ(List.Count(), 1);
}

TEST(ImageTools, OverlayAndImageLookup) {
  QImage Base(4, 4, QImage::Format_RGB32);
  Base.fill(Qt::blue);
  QImage Badge(4, 4, QImage::Format_RGB32);
  // Fuchsia is the badge's transparent colour, so the blue base shows through everywhere but at
  // the one red pixel.
  Badge.fill(QColor(255, 0, 255));
  Badge.setPixel(3, 3, qRgb(255, 0, 0));
  const QImage Combined = Tools().OverlayImages(Base, Badge);
  EXPECT_EQ(Combined.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(Combined.pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(Tools().OverlayImages(QImage(), Badge).size(), QSize(4, 4));
  EXPECT_THROW(Tools().OverlayImages(Base, QImage(5, 4, QImage::Format_RGB32)), Exception);

  TImageList List(10, 10);
  QImage First(10, 10, QImage::Format_RGB32);
  First.fill(Qt::green);
  QImage Second(10, 10, QImage::Format_RGB32);
  Second.fill(Qt::yellow);
  List.Add(First);
  List.Add(Second);
  EXPECT_EQ(Tools().FindImageIndex(List, Second), 1);
  QImage NearlySecond = Second;
  // One differing pixel out of 100 still counts as a match; the second one below ends it.
  NearlySecond.setPixel(0, 0, qRgb(0, 0, 0));
  EXPECT_EQ(Tools().FindImageIndex(List, NearlySecond), 1);
  NearlySecond.setPixel(1, 0, qRgb(0, 0, 0));
  EXPECT_EQ(Tools().FindImageIndex(List, NearlySecond), -1);
  EXPECT_EQ(Tools().FindImageIndex(List, QImage()), -1);
  EXPECT_EQ(Tools().SimpleToCompositeImage(First).size(), QSize(30, 10));
  // A missing file gives a null image here, unlike LoadPictureFromFile, which throws.
  EXPECT_TRUE(Tools().LoadBitmap(QStringLiteral("/nonexistent/file.png")).isNull());
}
