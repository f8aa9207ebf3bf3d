/*
 * Checks the colours that editor themes give for text and gutter. The plain theme answers with
 * system colours and silver, while the palette-following theme derives its values from a look, if
 * it has one. Tests either hand it a fixed look or change the application palette and let it find
 * the look itself. All getters are read into one value record, so that themes can be compared
 * field by field. The last test covers the shared theme that the whole process uses.
 */
#include "Orlo.UI.ColorTools.h"
#include "Orlo.UI.EditorThemes.DX.h"
#include "Orlo.UI.EditorThemes.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// A palette-following theme whose look is given by the test.
class TFixedSkinTheme : public TEditorThemeDX {
public:
  // Overriding SkinColors cuts the theme off from the application palette, so the derived colours
  // depend only on the given look; std::nullopt stands for having none.
  explicit TFixedSkinTheme(std::optional<TSkinColors> Skin) : FSkin(Skin) {}
  std::optional<TSkinColors> SkinColors() const override { return FSkin; }

private:
  std::optional<TSkinColors> FSkin;
};

struct TThemeValues {
  TColor Color, FontColor, GutterColor, GutterFontColor, GutterBorderColor, RightEdgeColor;
  bool GutterGradient;
  TColor GutterGradientEndColor, GutterGradientStartColor;
};

// The values fill the record by position, so their order must follow its fields. Most are of the
// same type, and a swap, say of the gradient's end and start, would still compile.
TThemeValues ValuesOf(const IEditorTheme &Theme) {
  return {Theme.GetColor(),          Theme.GetFontColor(),          Theme.GetGutterColor(),
          Theme.GetGutterFontColor(), Theme.GetGutterBorderColor(), Theme.GetRightEdgeColor(),
          Theme.GetGutterGradient(), Theme.GetGutterGradientEndColor(), Theme.GetGutterGradientStartColor()};
}

} // namespace

TEST(EditorThemes, PlainThemeGivesSystemColoursAndSilver) {
  const TThemeValues Values = ValuesOf(TEditorTheme());
  EXPECT_EQ(Values.Color, clWindow);
  EXPECT_EQ(Values.FontColor, clWindowText);
  EXPECT_EQ(Values.GutterColor, clBtnFace);
  EXPECT_EQ(Values.GutterFontColor, clWindowText);
  EXPECT_EQ(Values.GutterBorderColor, 0xC0C0C0);
  EXPECT_EQ(Values.RightEdgeColor, 0xC0C0C0);
  EXPECT_TRUE(Values.GutterGradient);
  EXPECT_EQ(Values.GutterGradientEndColor, clBtnFace);
  EXPECT_EQ(Values.GutterGradientStartColor, clWindow);
}

TEST(EditorThemes, WithoutALookTheFollowingThemeGivesThePlainValuesButNoGradient) {
  const TThemeValues Plain = ValuesOf(TEditorTheme());
  const TThemeValues NoLook = ValuesOf(TFixedSkinTheme(std::nullopt));
  EXPECT_EQ(NoLook.Color, Plain.Color);
  EXPECT_EQ(NoLook.FontColor, Plain.FontColor);
  EXPECT_EQ(NoLook.GutterColor, Plain.GutterColor);
  EXPECT_EQ(NoLook.GutterFontColor, Plain.GutterFontColor);
  EXPECT_EQ(NoLook.GutterBorderColor, Plain.GutterBorderColor);
  EXPECT_EQ(NoLook.RightEdgeColor, Plain.RightEdgeColor);
  // The gradient is the one value that differs from the plain theme when there is no look.
  EXPECT_FALSE(NoLook.GutterGradient);
  EXPECT_EQ(NoLook.GutterGradientEndColor, Plain.GutterGradientEndColor);
  EXPECT_EQ(NoLook.GutterGradientStartColor, Plain.GutterGradientStartColor);
}

TEST(EditorThemes, ALookMovesContentAndHeaderTowardBlackOrWhite) {
  struct Case { const char *Name; TSkinColors Skin; TColor Color, GutterColor, GutterFontColor; };
  // Half-way means a blend at 128 of 255: $80 toward black gives $40, and $F0 toward white gives
  // 247, or $F7. The light row's header $80 is dark by itself, yet moves up to $BF because the
  // content decides the direction. The gutter font ignores the look's text colour and is light
  // grey on dark content, dark grey on light.
  const Case Cases[] = {
      // Content $808080 is dark (12800 < 16500): half-way toward black.
      {"DarkLook", {0x808080, 0xEEEEEE, 0x606060, 0x515151}, 0x404040, 0x303030, 0xC0C0C0},
      // Content $F0F0F0 is light: half-way toward white; the header follows the content's darkness.
      {"LightLook", {0xF0F0F0, 0x101010, 0x808080, 0xA0A0A0}, 0xF7F7F7, 0xBFBFBF, 0x3F3F3F},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TThemeValues Values = ValuesOf(TFixedSkinTheme(C.Skin));
    EXPECT_EQ(Values.Color, C.Color);
    EXPECT_EQ(Values.FontColor, C.Skin.ContentText);
    EXPECT_EQ(Values.GutterColor, C.GutterColor);
    EXPECT_EQ(Values.GutterFontColor, C.GutterFontColor);
    EXPECT_EQ(Values.GutterBorderColor, C.Skin.GridLine);
    EXPECT_EQ(Values.RightEdgeColor, C.Skin.GridLine);
    EXPECT_FALSE(Values.GutterGradient);
    EXPECT_EQ(Values.GutterGradientEndColor, clBtnFace);
    EXPECT_EQ(Values.GutterGradientStartColor, clWindow);
  }
}

TEST(EditorThemes, TheLookIsTheApplicationPaletteWhenItIsNotTheStyleStandard) {
  const QPalette Saved = QApplication::palette();
  // Starting from the style's own palette makes the first check independent of the desktop's
  // colours: a palette equal to the standard counts as no look.
  QApplication::setPalette(QApplication::style()->standardPalette());
  EXPECT_FALSE(TEditorThemeDX().SkinColors().has_value());

  QPalette Dark = QApplication::style()->standardPalette();
  // Each role feeds one part of the look: Base the content, Text its text, Button the header and
  // Mid the grid lines. The four values differ, so a mixed-up role would show.
  Dark.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
  Dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
  Dark.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
  Dark.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  QApplication::setPalette(Dark);
  const std::optional<TSkinColors> Skin = TEditorThemeDX().SkinColors();
  ASSERT_TRUE(Skin.has_value());
  EXPECT_EQ(Skin->Content, 0x303030);
  EXPECT_EQ(Skin->ContentText, 0xE0E0E0);
  EXPECT_EQ(Skin->Header, 0x404040);
  EXPECT_EQ(Skin->GridLine, 0x505050);
  // The content $30 is dark, so the editor colour goes half-way to black: 48 × 128 / 255 is about
  // 24, or $18.
  EXPECT_EQ(TEditorThemeDX().GetColor(), 0x181818);
  QApplication::setPalette(Saved);
}

TEST(EditorThemes, TheProcessWideThemeIsReplaceableAndNeverNull) {
  // Holding a shared pointer keeps the current theme alive while others take its place, so it can
  // be put back at the end for later tests.
  const std::shared_ptr<IEditorTheme> Before = EditorTheme();
  auto Replacement = std::make_shared<TFixedSkinTheme>(std::nullopt);
  SetEditorTheme(Replacement);
  EXPECT_EQ(EditorTheme().get(), Replacement.get());
  SetEditorTheme(nullptr);
  ASSERT_NE(EditorTheme(), nullptr);
  // The gradient tells which theme is active: the replacement answers false, so true shows that
  // clearing brought in a plain theme and did not leave the old one.
  EXPECT_TRUE(EditorTheme()->GetGutterGradient()) << "cleared: a new plain theme";
  SetEditorTheme(Before);
}
