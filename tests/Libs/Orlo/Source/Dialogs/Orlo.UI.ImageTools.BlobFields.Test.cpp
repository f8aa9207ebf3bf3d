// The image tools' blob-field operations, on the engine's memory dataset (this program links the data library).
#include "Orlo.UI.ImageTools.h"

#include "Orlo.MemDataSet.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {
// The image is encoded in memory through a buffer over Bytes, so no file is needed. The caller
// chooses the size, which later identifies the loaded picture.
QByteArray PngBytes(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_ARGB32);
  Image.fill(QColor(20, 120, 200));
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes;
}

// Yields an open dataset placed on its single record, with Id 1 and a null Picture. The tests can
// call Edit at once and reach that record.
std::unique_ptr<TDLMemDataSet> MakePictures() {
  auto DataSet = std::make_unique<TDLMemDataSet>();
  DataSet->FieldDefs().Add(QStringLiteral("Id"), ftInteger);
  DataSet->FieldDefs().Add(QStringLiteral("Picture"), ftBlob);
  DataSet->Open();
  DataSet->AppendRecord({1, QVariant()});
  DataSet->First();
  return DataSet;
}
} // namespace

TEST(ImageToolsBlobFields, APngValueLoadsAndSavesBack) {
  auto DataSet = MakePictures();
  IImageTools *Tools = ImageTools();
  TField *Picture = DataSet->FieldByName(QStringLiteral("Picture"));
  const QByteArray Png = PngBytes(7, 5);

  // An 8-byte prefix before the image is recognised and skipped.
  DataSet->Edit();
  static_cast<TBlobField *>(Picture)->SetAsBytes(QByteArray(8, 'x') + Png);
  DataSet->Post();
  // Both variables start with values that the call has to replace: an unknown format and an offset
  // of -1.
  TImageFormat Format = ifUnknown;
  int Offset = -1;
  Tools->GetImageFormat(Picture, Format, Offset);
  EXPECT_EQ(Format, ifPNG);
  EXPECT_EQ(Offset, 8);
  EXPECT_TRUE(Tools->IsSupportedImage(Picture));
  TPicture Loaded;
  Tools->LoadImageFromBlobField(Loaded, Picture);
  ASSERT_FALSE(Loaded.IsEmpty());
  // The size matches PngBytes(7, 5), so the image was decoded from behind the prefix.
  EXPECT_EQ(Loaded.Image().size(), QSize(7, 5));

  // Saving writes the picture in its own format and replaces the old value.
  DataSet->Edit();
  Tools->SaveImageToBlobField(Loaded, Picture);
  DataSet->Post();
  // The saved value equals the PNG bytes alone. The eight leading bytes are not carried over, and
  // the image is not encoded into something different.
  EXPECT_EQ(static_cast<TBlobField *>(Picture)->AsBytes(), Png);
  EXPECT_EQ(Tools->GetImageFormat(Picture), ifPNG);
  TPicture Again;
  Tools->LoadPictureFromBlobField(Again, Picture);
  // Point (3, 2) lies inside the 7 by 5 image, and both pictures must agree there after the round
  // trip.
  EXPECT_EQ(Again.Image().pixel(3, 2), Loaded.Image().pixel(3, 2));

  // Text in a blob field leaves an empty picture and no error.
  DataSet->Edit();
  static_cast<TBlobField *>(Picture)->SetAsBytes(QByteArrayLiteral("not an image at all"));
  DataSet->Post();
  // Again still holds the picture from the previous step, so being empty afterwards shows that a
  // failed load clears the old content.
  Tools->LoadPictureFromBlobField(Again, Picture);
  EXPECT_TRUE(Again.IsEmpty());
  EXPECT_FALSE(Tools->IsSupportedImage(Picture));
}

TEST(ImageToolsBlobFields, OtherFieldsAreRefused) {
  auto DataSet = MakePictures();
  IImageTools *Tools = ImageTools();
  TField *Id = DataSet->FieldByName(QStringLiteral("Id"));
  TPicture Picture;
  // The picture is filled, so a refusal to save comes from the field and not from having nothing
  // to store.
  Picture.SetImage(QImage(2, 2, QImage::Format_RGB32), ifPNG);
  // The record is put in edit mode first, so that the dataset's state cannot be the reason for
  // refusing the save.
  DataSet->Edit();
  // The calls are wrapped as functions so that one try block can demand the same message from each
  // of them.
  for (const auto &Call : std::initializer_list<std::function<void()>>{
           [&] { Tools->LoadImageFromBlobField(Picture, Id); },
           [&] { Tools->LoadPictureFromBlobField(Picture, Id); },
           [&] { Tools->SaveImageToBlobField(Picture, Id); }}) {
    try {
      Call();
      ADD_FAILURE() << "an integer field was taken for a blob field";
    } catch (const Exception &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Not a blob field"));
    }
  }
  DataSet->Cancel();
  // After the cancelled edit the integer still has the 1 given by MakePictures.
  EXPECT_EQ(Id->AsInteger(), 1);
  // The cast gives the null pointer the field type, which selects the overload for fields.
  EXPECT_THROW(Tools->GetImageFormat(static_cast<TField *>(nullptr)), EAssertionFailed);
}
