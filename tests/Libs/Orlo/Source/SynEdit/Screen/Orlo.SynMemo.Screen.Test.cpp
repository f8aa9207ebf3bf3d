// The syntax memo on a real X server in a light and a dark palette: the theme's colours as drawn on the screen,
// saved as PNG files for review.
#include "Orlo.SynMemo.h"

#include "Orlo.UI.ColorTools.h"

#include "UITestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QPalette DarkPalette() {
  QPalette Palette = QApplication::style()->standardPalette();
  Palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  Palette.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  Palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
  Palette.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
  Palette.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
  Palette.setColor(QPalette::ButtonText, QColor(0xE8, 0xE8, 0xE8));
  Palette.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
  return Palette;
}

QPalette LightPalette() {
  QPalette Palette = QApplication::style()->standardPalette();
  Palette.setColor(QPalette::Base, QColor(0xFA, 0xFA, 0xFA));
  Palette.setColor(QPalette::Text, QColor(0x10, 0x10, 0x10));
  Palette.setColor(QPalette::Button, QColor(0xD8, 0xD8, 0xD8));
  Palette.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
  return Palette;
}

/// Reads Window back from the screen and saves it as Name.png.
QImage Capture(QWidget *Window, const char *Name) {
  EXPECT_TRUE(QTest::qWaitForWindowExposed(Window));
  Window->activateWindow();
  QTest::qWait(150);
  const QRect Area = Window->geometry();
  const QImage Shot =
      QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).toImage();
  EXPECT_EQ(Shot.size(), Area.size());
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_SCREENSHOT_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png")));
  return Shot;
}

} // namespace

// One memo with line numbers and a long line, shown in a light palette and then, without being made again, in a
// dark one: the text area and the gutter on the screen take the theme's colours of each.
TEST(SynMemoScreen, FollowsALightAndADarkPalette) {
  const QPalette Saved = QApplication::palette();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(LightPalette());
  TOrloSynMemo Memo;
  Memo.resize(640, 260);
  Memo.move(40, 40);
  Memo.Gutter()->SetShowLineNumbers(true);
  Memo.SetText(QStringLiteral("select id, name, amount\n  from t\n where name like 'a%'\n order by amount desc;\n"
                              "-- a line long enough to pass the right edge at column eighty, drawn as a thin line\n"));
  Memo.show();

  struct Case { const char *Name; QPalette Palette; bool Dark; };
  const Case Cases[] = {{"SynMemo-light", LightPalette(), false}, {"SynMemo-dark", DarkPalette(), true}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QApplication::setPalette(C.Palette);
    QApplication::processEvents();
    const QImage Shot = Capture(&Memo, C.Name);
    // A point in the text area far below the text, and one in the gutter below the numbers.
    const QColor Text = Shot.pixelColor(Memo.Gutter()->Width() + 200, Shot.height() - 30);
    const QColor Gutter = Shot.pixelColor(4, Shot.height() - 30);
    EXPECT_EQ(QColorToColor(Text), Memo.Color());
    EXPECT_EQ(QColorToColor(Gutter), Memo.GutterColor());
    EXPECT_EQ(IsDarkColor(Text), C.Dark);
  }
  QApplication::setPalette(Saved);
}

int main(int argc, char **argv) { return UITestSupport::RunAllWidgetTests(argc, argv); }
