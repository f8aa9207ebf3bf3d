/*
 * Checks TFont in three respects: the link between Height and Size, the Changed signal, and the
 * JSON form. Height and Size describe one value in two units, so setting one changes the other.
 * Changed may fire only when an attribute really differs, which SameAs and the signal counter
 * verify together.
 */
#include "Orlo.Graphics.Font.h"

#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.Rtti.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphicsFont, SizeAndHeightConvertAtNinetySixDotsPerInchRounded) {
  struct Case {
    const char *Name;
    int Height;
    int Size;
  };
  // Size is the negated height times 72 / 96, rounded: -13 gives 9.75 and so 10, -15 gives 11.25
  // and so 11. A positive height yields a negative size.
  const Case Cases[] = {
      {"Default", -11, 8}, {"TenPoints", -13, 10}, {"RoundsUp", -15, 11}, {"Large", -96, 72}, {"CellHeight", 16, -12},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TFont Font;
    Font.SetHeight(C.Height);
    EXPECT_EQ(Font.Size(), C.Size);
  }
  TFont Font;
  Font.SetSize(9);
  EXPECT_EQ(Font.Height(), -12);
  Font.SetSize(10);
  EXPECT_EQ(Font.Height(), -13);
}

TEST(GraphicsFont, ChangedFollowsRealChangesOnly) {
  TFont Font;
  int Count = 0;
  QObject::connect(&Font, &TFont::Changed, [&] { ++Count; });
  Font.SetName(Font.Name());
  Font.SetSize(Font.Size());
  Font.SetStyle(Font.Style());
  EXPECT_EQ(Count, 0);
  Font.SetColor(RGBColor(255, 0, 0));
  // Red occupies the lowest byte, so full red is 0x0000FF.
  EXPECT_EQ(Font.Color(), 0x0000FF);
  EXPECT_EQ(Count, 1);

  TFont Other;
  Other.Assign(Font);
  EXPECT_TRUE(Other.SameAs(Font));
  Count = 0;
  Font.Assign(Other);
  EXPECT_EQ(Count, 0);
  Other.SetName(QStringLiteral("Courier new"));
  Other.SetStyle(fsBold | fsItalic);
  Other.SetQuality(fqClearType);
  // Three attributes differ, yet listeners are told once.
  Font.Assign(Other);
  EXPECT_EQ(Count, 1) << "one change for all attributes taken over";
  EXPECT_TRUE(Font.SameAs(Other));
}

TEST(GraphicsFont, StoresTheNineMembersInFileOrderAndReadsThemBack) {
  TFont Font;
  Font.SetName(QStringLiteral("Segoe UI"));
  Font.SetSize(9);
  Font.SetColor(RGBColor(1, 2, 3));
  Font.SetPitch(fpVariable);
  Font.SetStyle(fsItalic | fsStrikeOut);
  Font.SetCharset(0);
  const QString Text = TSerializer::ObjectToJSONString(&Font);
  // The color 197121 is 0x030201, from red 1, green 2 and blue 3.
  EXPECT_EQ(Text, QStringLiteral("{\"Type\":\"TFont\",\"Value\":{\"Charset\":0,\"Color\":197121,\"Height\":-12,"
                                 "\"Name\":\"Segoe UI\",\"Orientation\":0,\"Pitch\":\"fpVariable\",\"Size\":9,"
                                 "\"Style\":\"fsItalic,fsStrikeOut\",\"Quality\":\"fqDefault\"}}"));
  TFont Read;
  TSerializer::JSONStringToObject(Text, &Read);
  EXPECT_TRUE(Read.SameAs(Font));
  EXPECT_TRUE(SameObject(&Read, &Font));
  Read.SetOrientation(900);
  EXPECT_FALSE(SameObject(&Read, &Font));
}

} // namespace
