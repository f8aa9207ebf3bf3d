// A real window under X: the menu bar, a themed toolbar and the wrappers, driven with keys and the mouse.
#include "Orlo.Button.h"
#include "Orlo.CheckBox.h"
#include "Orlo.ComboBox.h"
#include "Orlo.Edit.h"
#include "Orlo.Labels.h"
#include "Orlo.Memo.h"
#include "Orlo.SpinEdit.h"
#include "Orlo.StatusBar.h"

#include "Orlo.UI.DX.h"
#include "Orlo.UI.ImageTools.h"
#include "Orlo.UI.ViewForm.Vcl.h"

#include "Orlo.UI.Menus.h"

#include "UITestSupport.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Receives the event of actOpen; Count tells how often that action has run. It is declared before
// the action list below so that it outlives the event bound to it.
class TCounter : public QObject {
public:
  void Execute(QObject *) { ++Count; }
  int Count = 0;
};

/// The share of pixels of Image inside R that differ from its top-left pixel.
double DrawnShare(const QImage &Image, const QRect &R) {
  // QImage::pixel() has no valid result outside the image, so the rectangle is clipped first. A
  // button lying partly off the captured area is measured on its visible part.
  const QRect Area = R.intersected(Image.rect());
  // Returning here also keeps the division at the end from dividing by zero.
  if (Area.isEmpty())
    return 0;
  // The corner pixel counts as background, so a plainly filled rectangle gives 0 whatever its
  // colour.
  const QRgb Background = Image.pixel(Area.topLeft());
  int Drawn = 0;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      Drawn += Image.pixel(X, Y) != Background;
  // The cast forces a floating-point division; two integers would give 0 for every share below 1.
  return static_cast<double>(Drawn) / (Area.width() * Area.height());
}
} // namespace

TEST(ScreenWindow, ShowsDrivesAndCaptures) {
  // ASSERT rather than EXPECT: the steps below need window activation and a real screen capture,
  // so the test stops at once on another platform.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  TCounter Opened;
  TOrloActionList Actions;
  // Menu and toolbar items refer to these actions by name, so the strings must match those passed
  // to Menu.Add and Toolbars.Add below.
  Actions.Add(QStringLiteral("actNew"), QStringLiteral("&New database"), QStringLiteral("pngFileNew"));
  // This is the one action given a handler here. 0x4000 combined with the letter is the shortcut
  // that the Ctrl+O key press further down triggers.
  Actions.Add(QStringLiteral("actOpen"), QStringLiteral("&Open database..."), QStringLiteral("pngFileOpen"),
              TNotifyEvent(&Opened, &TCounter::Execute), 0x4000 | 'O');
  Actions.Add(QStringLiteral("actCopy"), QStringLiteral("&Copy"), QStringLiteral("pngCopy"), 0x4000 | 'C');
  Actions.Add(QStringLiteral("actPaste"), QStringLiteral("&Paste"), QStringLiteral("pngPaste"), 0x4000 | 'V');
  Actions.Add(QStringLiteral("actExecute"), QStringLiteral("&Execute"), QStringLiteral("pngExecuteSQL"), 0x74);
  Actions.Add(QStringLiteral("actExit"), QStringLiteral("E&xit"), QStringLiteral("pngFileExit"));
  TOrloMenu Menu;
  // An empty parent name puts the item at the top level. Later items name miFile as their parent,
  // so it is added before them.
  Menu.AddSubItem(QStringLiteral("miFile"), QString(), QStringLiteral("&File"));
  Menu.Add(QStringLiteral("miFileNew"), QStringLiteral("miFile"), QStringLiteral("actNew"), QString());
  Menu.Add(QStringLiteral("miFileOpen"), QStringLiteral("miFile"), QStringLiteral("actOpen"), QString());
  Menu.AddSeparator(QStringLiteral("miFile"));
  Menu.Add(QStringLiteral("miFileExit"), QStringLiteral("miFile"), QStringLiteral("actExit"), QString());
  Menu.AddSubItem(QStringLiteral("miEdit"), QString(), QStringLiteral("&Edit"));
  Menu.Add(QStringLiteral("miEditCopy"), QStringLiteral("miEdit"), QStringLiteral("actCopy"), QString());
  Menu.Add(QStringLiteral("miEditPaste"), QStringLiteral("miEdit"), QStringLiteral("actPaste"), QString());
  TOrloMenu Toolbars;
  // The toolbars use the same tree type as the menu: the top-level entry becomes a bar, found
  // below as bar_Standard, and its children become the buttons.
  Toolbars.Add(QStringLiteral("Standard"), QString(), QString(), QStringLiteral("Standard"));
  // The action name is built from the item name: "Open" refers to actOpen, and its toolbar action
  // is found below as tbitem_Open.
  for (const char *Name : {"New", "Open", "Copy", "Paste", "Execute"})
    Toolbars.Add(QString::fromLatin1(Name), QStringLiteral("Standard"), QStringLiteral("act") + QString::fromLatin1(Name),
                 QString());

  // The form lives on the stack and is destroyed before the lists above. The widgets created with
  // new below have it as a direct or indirect parent, so it deletes them.
  TViewForm Form;
  Form.SetCaption(QStringLiteral("Tessera Meridian - screen test"));
  auto *Layout = new QVBoxLayout(&Form);
  Layout->setContentsMargins(0, 0, 0, 0);
  SetupBarManager(&Actions, &Menu, &Toolbars, &Form);
  auto *Body = new QWidget(&Form);
  auto *Grid = new QGridLayout(Body);
  auto *NameLabel = new TOrloLabel(QStringLiteral("&Name <b>not bold</b>:"), Body);
  auto *Edit = new TOrloEdit(Body);
  NameLabel->SetFocusControl(Edit);
  auto *Combo = new TOrloComboBox(Body);
  Combo->SetStyle(csDropDownList);
  Combo->SetItems({QStringLiteral("UTF-8"), QStringLiteral("UTF-16le"), QStringLiteral("UTF-16be")});
  Combo->SetItemIndex(0);
  auto *Spin = new TOrloSpinEdit(Body);
  auto *Check = new TOrloCheckBox(Body);
  Check->setText(QStringLiteral("&Read only"));
  auto *Memo = new TOrloMemo(Body);
  Memo->SetText(QStringLiteral("SELECT * FROM \"t\";"));
  auto *Apply = new TOrloButton(Body);
  Apply->SetCaption(QStringLiteral("&Apply changes"));
  Apply->SetAutoWidth(true);
  Grid->addWidget(NameLabel, 0, 0);
  Grid->addWidget(Edit, 0, 1);
  Grid->addWidget(Combo, 1, 1);
  Grid->addWidget(Spin, 2, 1);
  Grid->addWidget(Check, 3, 1);
  Grid->addWidget(Memo, 4, 0, 1, 2);
  Grid->addWidget(Apply, 5, 1, Qt::AlignRight);
  // Stretch 1 gives the spare height to the body; the status bar is added without stretch.
  Layout->addWidget(Body, 1);
  auto *Status = new TOrloStatusBar(&Form);
  Status->SetSimplePanel(true);
  Status->SetSimpleText(QStringLiteral("Ready"));
  Layout->addWidget(Status);
  Form.resize(720, 480);
  Form.show();
  // Showing and activating a window under X is asynchronous. Without these two waits the clicks
  // and keys could arrive before the window is mapped or has the focus.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));

  // Keys: type a name, step the spin edit, tick the check box.
  QTest::mouseClick(Edit, Qt::LeftButton);
  QTest::keyClicks(Edit, QStringLiteral("orders.db"));
  EXPECT_EQ(Edit->text(), QStringLiteral("orders.db"));
  Spin->setFocus();
  QTest::keyClick(Spin, Qt::Key_Up);
  QTest::keyClick(Spin, Qt::Key_Up);
  // Two single steps reach 2 because the editor starts at 0.
  EXPECT_EQ(Spin->Value(), 2);
  // A click goes to the widget's centre by default, which can lie beyond the caption when the grid
  // stretches the box. Eight pixels from the left edge hits the box itself.
  QTest::mouseClick(Check, Qt::LeftButton, Qt::NoModifier, QPoint(8, Check->height() / 2));
  EXPECT_TRUE(Check->isChecked());

  // Mouse: the toolbar's Open button and the shortcut both run the declared action.
  auto *Bar = Form.findChild<QToolBar *>(QStringLiteral("bar_Standard"));
  ASSERT_NE(Bar, nullptr);
  auto *OpenItem = Form.findChild<QAction *>(QStringLiteral("tbitem_Open"));
  ASSERT_NE(OpenItem, nullptr);
  // The bar holds actions, and the clickable widget has to be asked for. The cast gives null if
  // that widget is not a tool button.
  auto *OpenButton = qobject_cast<QToolButton *>(Bar->widgetForAction(OpenItem));
  ASSERT_NE(OpenButton, nullptr);
  QTest::mouseClick(OpenButton, Qt::LeftButton);
  EXPECT_EQ(Opened.Count, 1);
  // The key goes to the edit field, so the count of 2 also shows that the shortcut works while a
  // text field has the focus.
  Edit->setFocus();
  QTest::keyClick(Edit, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(Opened.Count, 2);

  // The File menu opens from the menu bar and closes with Esc.
  auto *MenuBar = Form.findChild<QMenuBar *>(QStringLiteral("bar_MainMenu"));
  auto *FileMenu = Form.findChild<QMenu *>(QStringLiteral("bar_MainMenu_miFile"));
  ASSERT_TRUE(MenuBar && FileMenu);
  // Menu titles are not widgets of their own. The click is aimed at the title's rectangle, which
  // is in the menu bar's coordinates.
  QTest::mouseClick(MenuBar, Qt::LeftButton, Qt::NoModifier, MenuBar->actionGeometry(FileMenu->menuAction()).center());
  EXPECT_TRUE(QTest::qWaitFor([FileMenu] { return FileMenu->isVisible(); }));
  QTest::keyClick(FileMenu, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([FileMenu] { return !FileMenu->isVisible(); }));

  // What the screen shows: the window at its place, an icon on every toolbar button, the label's tags as text.
  QCoreApplication::processEvents();
  // Painting reaches the X server with a delay, so the closed menu could still be in the picture
  // without this pause.
  QTest::qWait(100);
  auto *Tools = dynamic_cast<TImageTools *>(ImageTools());
  ASSERT_NE(Tools, nullptr);
  const QImage Screen = Tools->ScreenShot(false);
  ASSERT_FALSE(Screen.isNull());
  // Global coordinates index the screenshot directly, which holds while the screen starts at (0,
  // 0) and one logical pixel is one image pixel.
  const QImage Window = Screen.copy(QRect(Form.mapToGlobal(QPoint(0, 0)), Form.size()));
  EXPECT_EQ(Window.size(), Form.size());
  for (QAction *Item : Bar->actions()) {
    SCOPED_TRACE(Item->objectName().toStdString());
    const QWidget *Button = Bar->widgetForAction(Item);
    ASSERT_NE(Button, nullptr);
    // The picture starts at the form's top-left corner, so the button's position is mapped to the
    // form, not to its toolbar.
    const QRect InWindow(Button->mapTo(&Form, QPoint(0, 0)), Button->size());
    // A button of 24 by 24 pixels has 576, so at least 29 must differ from its corner. A button
    // without icon or text stays below that.
    EXPECT_GT(DrawnShare(Window, InWindow), 0.05);
  }
  EXPECT_EQ(NameLabel->text(), QStringLiteral("&Name <b>not bold</b>:"));
  EXPECT_GE(Apply->width(), 100);
  EXPECT_TRUE(Window.save(QStringLiteral(TM_SCREENSHOT_PATH)));
}

int main(int argc, char **argv) { return UITestSupport::RunAllWidgetTests(argc, argv); }
