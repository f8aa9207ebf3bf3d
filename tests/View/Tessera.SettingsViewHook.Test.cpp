/*
 * Checks that fonts and colours convert between Qt and TFont, and that a TTesseraSettings created
 * while the hook is installed takes the system font and follows the palette. The fixture sets up
 * the type mappings and the hook around each test. It also saves the application palette, which is
 * shared by the whole process, so a test that replaces it doesn't affect the next one.
 */
#include "Tessera.SettingsViewHook.h"

#include "Orlo.DbCommon.TypeMapping.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

class SettingsViewHook : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeTypeMappings();
    FPalette = QApplication::palette();
    InstallSettingsViewHook();
  }
  // Undoes SetUp in reverse: the hook goes first, so the palette is restored with no hook
  // installed, and the type mappings go last.
  void TearDown() override {
    UninstallSettingsViewHook();
    QApplication::setPalette(FPalette);
    FinalizeTypeMappings();
  }

private:
  QPalette FPalette;
};

TEST_F(SettingsViewHook, FontsConvertBothWays) {
  struct Case {
    const char *Name;
    QString Family;
    int Points;
    bool Bold;
    bool Italic;
    bool Fixed;
  };
  const Case Cases[] = {
      {"Plain", QStringLiteral("DejaVu Sans"), 9, false, false, false},
      {"BoldItalic", QStringLiteral("Noto Serif"), 12, true, true, false},
      {"Fixed", QStringLiteral("Courier new"), 10, false, false, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QFont Source(C.Family, C.Points);
    Source.setBold(C.Bold);
    Source.setItalic(C.Italic);
    Source.setFixedPitch(C.Fixed);
    TFont Font;
    // A distinctive colour set before the conversion shows whether QFontToFont overwrites it; a
    // default colour could hide that.
    Font.SetColor(RGBColor(1, 2, 3));
    QFontToFont(Source, Font);
    EXPECT_EQ(Font.Name(), C.Family);
    EXPECT_EQ(Font.Size(), C.Points);
    EXPECT_EQ(Font.Style().testFlag(fsBold), C.Bold);
    EXPECT_EQ(Font.Pitch(), C.Fixed ? fpFixed : fpDefault);
    EXPECT_EQ(Font.Color(), RGBColor(1, 2, 3)) << "the colour is not part of a display font";
    const QFont Back = FontToQFont(Font);
    EXPECT_EQ(Back.family(), C.Family);
    EXPECT_EQ(Back.pointSize(), C.Points);
    EXPECT_EQ(Back.bold(), C.Bold);
    EXPECT_EQ(Back.italic(), C.Italic);
    EXPECT_EQ(Back.fixedPitch(), C.Fixed);
  }
  TFont Red;
  Red.SetColor(RGBColor(255, 0, 0));
  EXPECT_EQ(FontColor(Red), QColor(255, 0, 0));
  // Blue sits in the third byte and red in the lowest, so pure blue gives 0xFF0000, not 0x0000FF.
  EXPECT_EQ(ColorToTColor(QColor(0, 0, 255)), 0xFF0000);
}

TEST_F(SettingsViewHook, SettingsTakeTheSystemFontAndFollowThePalettesTextColour) {
  TTesseraSettings Settings;
  const QFont System = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  EXPECT_EQ(Settings.ApplicationFont()->Name(), System.family());
  EXPECT_EQ(Settings.MenuFont()->Name(), System.family());
  EXPECT_EQ(Settings.EditorFont()->Name(), QStringLiteral("Courier new"));

  // Settings already exists here, so its fonts must pick up the change without being rebuilt. The
  // three channels differ, so a swapped pair would fail too.
  QPalette Palette = QApplication::palette();
  Palette.setColor(QPalette::Text, QColor(0x12, 0x34, 0x56));
  QApplication::setPalette(Palette);
  for (const TFont *Font : {Settings.ApplicationFont(), Settings.MenuFont(), Settings.EditorFont()})
    EXPECT_EQ(FontColor(*Font), QColor(0x12, 0x34, 0x56));
}

} // namespace
