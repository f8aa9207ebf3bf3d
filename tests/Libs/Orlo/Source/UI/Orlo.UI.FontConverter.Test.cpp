#include "FontConverterTestClasses.h"

#include "Orlo.UI.FontConverter.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Graphics.Font.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

/// A stored font with one attribute changed per case.
struct FontCase {
  const char *Name;
  std::function<void(TFont &)> Change;
  std::function<bool(const QFont &)> Holds;
};

} // namespace

TEST(FontConverterTest, DisplayFontTakesTheStoredAttributes) {
  const FontCase Cases[] = {
      {"SizeInPoints", [](TFont &F) { F.SetSize(14); }, [](const QFont &Q) { return Q.pointSize() == 14; }},
      // A positive height is a cell height: the size in points is then negative, and the pixels are taken.
      {"CellHeightInPixels", [](TFont &F) { F.SetHeight(20); }, [](const QFont &Q) { return Q.pixelSize() == 20; }},
      {"Bold", [](TFont &F) { F.SetStyle(fsBold); }, [](const QFont &Q) { return Q.bold() && !Q.italic(); }},
      {"ItalicUnderline", [](TFont &F) { F.SetStyle(TFontStyles(fsItalic) | fsUnderline); },
       [](const QFont &Q) { return Q.italic() && Q.underline() && !Q.strikeOut(); }},
      {"FixedPitch", [](TFont &F) { F.SetPitch(fpFixed); }, [](const QFont &Q) { return Q.fixedPitch(); }},
  };
  for (const FontCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TFont Font;
    Font.SetName(QStringLiteral("Serif"));
    C.Change(Font);
    const QFont Display = DisplayFont(Font);
    EXPECT_EQ(Display.family(), QStringLiteral("Serif"));
    EXPECT_TRUE(C.Holds(Display));
  }
}

// A stored font bound to a widget's font reaches it, and so does every later change of the stored font.
TEST(FontConverterTest, StoredFontBindsToAWidgetFont) {
  FontConverterTest::TFontOwner Owner;
  Owner.Font()->SetName(QStringLiteral("Serif"));
  Owner.Font()->SetSize(15);
  QWidget Widget;
  TPropertyBinding Engine;
  Engine.Add(&Owner, QStringLiteral("Font"), &Widget, QStringLiteral("font"));
  EXPECT_EQ(Widget.font().family(), QStringLiteral("Serif"));
  EXPECT_EQ(Widget.font().pointSize(), 15);
  Owner.Font()->SetStyle(fsItalic);
  EXPECT_TRUE(Widget.font().italic());
  Owner.Font()->SetSize(18);
  EXPECT_EQ(Widget.font().pointSize(), 18);
}
