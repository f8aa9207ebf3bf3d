// The object editor on a real X server: a two-page editor with every copyable editor kind, shown through EditObject,
// read back from the screen and saved as PNG files.
#include "ScreenTestClasses.h"

#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.EditorModel.Registration.h"
#include "Orlo.UI.ObjectEditor.Vcl.h"

#include "DialogsTestSupport.h"
#include "UITestSupport.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>

using namespace ObjectEditorScreenTest;

namespace {

/// The share of pixels of Image that differ from its top-left pixel.
double DrawnShare(const QImage &Image) {
  if (Image.isNull())
    return 0;
  const QRgb Background = Image.pixel(0, 0);
  qint64 Drawn = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      Drawn += Image.pixel(X, Y) != Background;
  return static_cast<double>(Drawn) / (qint64(Image.width()) * Image.height());
}

/// Reads Window back from the screen and saves it as Name.png.
void Capture(QWidget *Window, const char *Name) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  Window->activateWindow();
  QTest::qWait(150);
  const QRect Area = Window->geometry();
  const QImage Shot =
      QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).toImage();
  EXPECT_EQ(Shot.size(), Area.size());
  EXPECT_GT(DrawnShare(Shot), 0.02);
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_SCREENSHOT_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png")));
}

} // namespace

TEST(ObjectEditorScreen, TwoPagesWithEveryEditorKind) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  TEverything Source;
  DialogsTest::WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("TEverything_Editor"));
    Form->resize(720, 520);
    Capture(Form, "ObjectEditorGeneral");
    auto *List = Form->findChild<QListWidget *>(QStringLiteral("PageList"));
    ASSERT_NE(List, nullptr);
    List->setCurrentRow(1);
    Capture(Form, "ObjectEditorLook");
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  EXPECT_FALSE(TObjectEditor::EditObject(&Source));
  EXPECT_EQ(Source.FName, QStringLiteral("orders"));
}

int main(int argc, char **argv) {
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterOrloControls();
    RegisterOrloEditorModel();
    RegisterOrloObjectEditor();
    RegisterClass<TEverything>();
    RegisterObjectViewModel<TEverythingViewModel>();
  });
}
