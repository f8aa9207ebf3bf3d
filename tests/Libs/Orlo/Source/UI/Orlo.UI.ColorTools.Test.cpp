/*
 * Checks the colour helpers: the darkness test, the lookup of system colours in the application
 * palette, the blend of two colours and the conversions to and from QColor. Fixed colours run
 * through tables whose row name is traced on failure. System colours depend on the
 * application-wide palette, so that test swaps it through a guard object which puts the old one
 * back.
 */
#include "Orlo.UI.ColorTools.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Sets the application palette for one test and restores the one before.
class TScopedPalette {
public:
  // The initialiser saves the current palette before the body replaces it; setting the new one
  // first would lose the old.
  explicit TScopedPalette(const QPalette &Palette) : FSaved(QApplication::palette()) { QApplication::setPalette(Palette); }
  ~TScopedPalette() { QApplication::setPalette(FSaved); }

private:
  QPalette FSaved;
};

} // namespace

TEST(ColorTools, IsDarkColorUsesTheWeightedSumBelow16500) {
  struct Case { const char *Name; TColor Color; bool Dark; };
  const Case Cases[] = {
      {"White", 0xFFFFFF, false},       {"Black", 0x000000, true},
      {"MidGrey12800", 0x808080, true}, {"Grey16000", 0xA0A0A0, true},
      {"Grey16600", 0xA6A6A6, false},   {"PureRedIsDark", 0x0000FF, true},
      // 255 × 59 = 15045 for green, 255 × 11 for blue: only the channel order of $00BBGGRR tells them apart.
      {"GreenAndRed17595", 0x00FFFF, false}, {"BlueAndRed10455", 0xFF00FF, true},
      {"HighByteIgnoredForPlainColours", 0x00FFFFFF, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsDarkColor(C.Color), C.Dark);
  }
  // The weights add up to 100, so a grey scores 100 times its level: 164 gives 16400 and is dark,
  // while 165 gives exactly 16500 and already counts as light.
  EXPECT_TRUE(IsDarkColor(QColor(164, 164, 164)));
  EXPECT_FALSE(IsDarkColor(QColor(165, 165, 165)));
}

TEST(ColorTools, SystemColoursAreJudgedByTheCurrentPalette) {
  QPalette Dark = QApplication::palette();
  Dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  Dark.setColor(QPalette::Text, QColor(0xF0, 0xE0, 0xD0));
  {
    // The inner block ends this guard, so the light palette further down is derived from the
    // restored palette and not from the dark one.
    const TScopedPalette Scope(Dark);
    EXPECT_TRUE(IsDarkColor(clWindow));
    EXPECT_EQ(ColorToRGB(clWindow), 0x202020);
    EXPECT_EQ(ColorToRGB(clWindowText), RGBColor(0xF0, 0xE0, 0xD0));
  }
  QPalette Light = QApplication::palette();
  Light.setColor(QPalette::Base, Qt::white);
  const TScopedPalette Scope(Light);
  EXPECT_FALSE(IsDarkColor(clWindow));
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
}

TEST(ColorTools, BlendColorsMixesEachChannelAndRoundsHalvesToEven) {
  struct Case { const char *Name; TColor Color1; TColor Color2; quint8 Alpha; TColor Expected; };
  // Alpha is the share of Color1 out of 255. For grey 128 toward white at 128 each channel is (128
  // × 128 + 255 × 127) / 255 = 191.25, which rounds to 191, or $BF.
  const Case Cases[] = {
      {"GreyHalfToBlack", 0x808080, 0x000000, 128, 0x404040},
      {"GreyHalfToWhite", 0x808080, 0xFFFFFF, 128, 0xBFBFBF},
      {"WhiteOverBlack192", 0xFFFFFF, 0x000000, 192, 0xC0C0C0},
      {"BlackOverWhite192", 0x000000, 0xFFFFFF, 192, 0x3F3F3F},
      {"Alpha255GivesColor1", 0x123456, 0xABCDEF, 255, 0x123456},
      {"Alpha0GivesColor2", 0x123456, 0xABCDEF, 0, 0xABCDEF},
      // Channels stay apart: red low, blue high.
      {"ChannelsKeepTheirPlaces", 0x0000FF, 0xFF0000, 128, 0x7F0080},
      {"HighByteCleared", 0x00FFFFFF, 0x00FFFFFF, 128, 0xFFFFFF},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(BlendColors(C.Color1, C.Color2, C.Alpha), C.Expected);
  }
}

TEST(ColorTools, ColoursConvertBetweenStoredAndQtForms) {
  EXPECT_EQ(QColorToColor(QColor(0x12, 0x34, 0x56)), 0x563412);
  EXPECT_EQ(ColorToQColor(0x563412), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(ColorToRGB(TColor(0xFF0000FFu)), clBlack) << "an unknown system colour index gives black";
}
