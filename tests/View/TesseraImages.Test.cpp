// The pictures the views carry as resources: the object tree's kinds of schema objects, drawn at every size the
// program asks for, with their disabled and hot variants.
#include "Orlo.UI.ImageTools.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace {

/// The share of pixels that are not fully transparent.
double CoveredShare(const QImage &Image) {
  qint64 Covered = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      Covered += qAlpha(Image.pixel(X, Y)) > 0;
  return static_cast<double>(Covered) / (qint64(Image.width()) * Image.height());
}

} // namespace

TEST(TesseraImages, TreeObjectKindsAreDrawnAtEverySize) {
  const char *const Names[] = {"pngTable",   "pngTables",  "pngVirtualTable", "pngVirtualTables",
                               "pngColumns", "pngIndexes", "pngTrigger"};
  for (const char *Name : Names)
    for (const int Size : {16, 24, 32}) {
      const QString Resource = QString::fromLatin1(Name) + QLatin1Char('_') + QString::number(Size);
      SCOPED_TRACE(Resource.toStdString());
      QImage Image;
      ASSERT_TRUE(TImageTools().LoadBitmapFromRCData(Image, Resource, itNormal));
      EXPECT_EQ(Image.size(), QSize(Size, Size));
      EXPECT_GT(CoveredShare(Image), 0.15) << "an empty picture";
      EXPECT_LT(CoveredShare(Image), 1.0) << "no transparent background";
      QImage Disabled;
      ASSERT_TRUE(TImageTools().LoadBitmapFromRCData(Disabled, Resource, itDisabled));
      EXPECT_EQ(Disabled.size(), Image.size());
      EXPECT_NE(Disabled, Image);
    }
}
