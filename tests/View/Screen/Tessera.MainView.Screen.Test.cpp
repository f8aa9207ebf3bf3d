// The main window's content panel in a real window under X: layout keys, progress texts, tabs, focus tracking, the
// look and feel, and the whole window with the declared menus and toolbars, driven with keys and the mouse.
#include "MainViewScreenTestClasses.h"

#include "Tessera.ActionCatalogue.h"
#include "Tessera.FileLabel.h"
#include "Tessera.LookAndFeel.h"
#include "Tessera.MainView.h"
#include "Tessera.MainViewFactory.h"
#include "Tessera.Registration.h"
#include "Tessera.Settings.h"

#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.PageControl.h"
#include "Orlo.Splitter.h"
#include "Orlo.StatusBar.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Services.Testing.h"
#include "Tessera.ObjectTree.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.Menus.h"
#include "Orlo.UI.Scaling.h"
#include "Orlo.Graphics.Font.h"
#include "Orlo.UI.ViewForm.Vcl.h"
#include "Orlo.UI.ViewPanel.Vcl.h"
#include "Platform.Classes.h"

#include "UITestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

QString Text(const char *S) { return QString::fromUtf8(S); }

/// The page control a sheet lies in.
QTabWidget *PagesOf(QWidget *Sheet) {
  // The climb starts at the parent, so a page control passed in yields the one around it and not
  // itself. The nearest one wins, and a null sheet gives null. QTabWidget keeps its pages in an
  // inner stack, so looking at the direct parent would not do.
  for (QWidget *W = Sheet ? Sheet->parentWidget() : nullptr; W; W = W->parentWidget())
    if (auto *Pages = qobject_cast<QTabWidget *>(W))
      return Pages;
  return nullptr;
}

void ClickTab(QTabWidget *Pages, int Index) {
  // tabRect is in the tab bar's coordinates, so the click must go to the bar and not to the page
  // control. It takes the path of a real mouse click, unlike setCurrentIndex.
  QTabBar *Bar = Pages->tabBar();
  QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier, Bar->tabRect(Index).center());
}

/// A settings object served as every settings interface, a main form and its panel.
class MainViewPanel : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running; TearDown still runs.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    InitializeTypeMappings();
    Settings = std::make_unique<TTesseraSettings>();
    // The aliasing constructor with an empty owner makes a shared pointer that owns nothing.
    // Settings stays the only owner and must outlive the overrides that hand this pointer out.
    const std::shared_ptr<IInterface> Served(std::shared_ptr<IInterface>(), static_cast<IInterface *>(Settings.get()));
    // Four interface ids lead to the same object, so a value written through one is seen through
    // the others. They are in place before the panel is built, which therefore finds this object
    // from the start.
    for (const TGUID &IID : {IUISettings::IID, ITesseraUISettings::IID, IKeyValueSettings::IID, IPlacementSettings::IID})
      Overrides.push_back(std::make_unique<TServiceOverride>(IID, Served));
    Form = std::make_unique<TViewForm>();
    Form->SetCaption(QStringLiteral("Tessera Meridian"));
    // The panel belongs to the form. After Form.reset() this pointer must not be used any more.
    Panel = new TTesseraMainViewPanel(Form.get());
  }

  void TearDown() override {
    // The form goes first, while the services its panel uses still answer, then the overrides, and
    // last the settings object they point to.
    Form.reset();
    Overrides.clear();
    Settings.reset();
    // From here on process-wide state is put back: closing a form sets the shutdown flag, and a
    // tick source may still refer to a local variable of the finished test.
    SetAsyncShutdown(false);
    TTesseraMainViewPanel::SetTickSource({});
    ApplyLookAndFeelName(QStringLiteral("Native"));
    FinalizeTypeMappings();
  }

  void Show(int Width = 900, int Height = 600) {
    // The size is set before the first show, so the first layout already uses it.
    Form->resize(Width, Height);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->activateWindow();
    // Widgets get the keyboard focus only in an active window, so the focus checks depend on this
    // wait. A failed ASSERT here leaves Show but not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  /// The declared actions, main menu and toolbars made real on the form.
  void SetupBars() {
    // The lists are declared first and made into widgets by the last call. They are members, not
    // locals, so they last as long as the bars built from them, and one test builds a second
    // window from the same lists.
    DeclareActions(Actions, &Handlers);
    DeclareMenu(MainMenu, TMenuKind::MainMenu);
    DeclareMenu(Toolbars, TMenuKind::ToolbarMenu);
    SetupBarManager(&Actions, &MainMenu, &Toolbars, Form.get());
  }

  std::unique_ptr<TTesseraSettings> Settings;
  // These hold a pointer to Settings without owning it, so they have to be cleared before Settings
  // is reset.
  std::vector<std::unique_ptr<TServiceOverride>> Overrides;
  std::unique_ptr<TViewForm> Form;
  TTesseraMainViewPanel *Panel = nullptr;
  QObject Handlers;
  TOrloActionList Actions;
  TOrloMenu MainMenu;
  TOrloMenu Toolbars;
};

TEST(MainViewProgress, ComposesTheText) {
  struct Case {
    const char *Name;
    qint32 Value;
    qint32 Total;
    const char *Expected;
  };
  // The total decides the form of the text. Any total other than zero gives "of" and a percentage
  // with two decimals, so 1 of 3 is 33.33% and 2 of -4 is -50.00%. With a total of zero only the
  // value is added, and a value of zero leaves the message alone.
  const Case Cases[] = {
      {"Half", 5, 10, "Copying 5 of 10, 50.00%"},
      {"Third", 1, 3, "Copying 1 of 3, 33.33%"},
      {"CountOnly", 7, 0, "Copying 7"},
      {"MessageOnly", 0, 0, "Copying"},
      {"NegativeTotal", 2, -4, "Copying 2 of -4, -50.00%"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TTesseraMainViewPanel::ProgressText(QStringLiteral("Copying"), C.Value, C.Total), Text(C.Expected));
  }
}

TEST_F(MainViewPanel, ProgressTextsAreThrottledAndFollowedByReady) {
  quint32 Now = 5000;
  // The clock reads Now by reference, so the test moves time by adding to it. TearDown removes the
  // source, since Now ends with this test.
  TTesseraMainViewPanel::SetTickSource([&Now] { return Now; });
  TOrloStatusBar *Bar = Panel->StatusBar();
  // Both sides have to be compared as IProgress, because a base class part can lie at another
  // address than the whole object.
  ASSERT_EQ(GetProgress().get(), static_cast<IProgress *>(Panel)) << "the panel is the global progress sink";
  GetProgress()->DoProgress(QStringLiteral("Copying"), 1, 10);
  EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Copying 1 of 10, 10.00%"));
  // Within 100 ms of the last text, calls with a total write nothing.
  for (const qint32 Step : {2, 3, 4}) {
    // The clock goes 5040, 5080, 5100. The last step is exactly 100 ms after the text written at
    // 5000, and that is still too early.
    Now += Step == 4 ? 20 : 40;
    Panel->DoProgress(QStringLiteral("Copying"), Step, 10);
    EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Copying 1 of 10, 10.00%")) << Step;
  }
  // At 5101 more than 100 ms have passed, so this text is written.
  Now += 1;
  Panel->DoProgress(QStringLiteral("Copying"), 5, 10);
  EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Copying 5 of 10, 50.00%"));
  // Without a total every call writes.
  Panel->DoProgress(QStringLiteral("Counting"), 7, 0);
  EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Counting 7"));
  // Neither value nor total: the message stands alone. The clock has not moved since 5101, so the
  // delay does not hold this text back either.
  Panel->DoProgress(QStringLiteral("Done"), 0, 0);
  EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Done"));
  EXPECT_TRUE(Panel->StatusTimer()->isActive());
  EXPECT_EQ(Panel->StatusTimer()->interval(), 100);

  // "Ready!" only once more than 1000 ms passed since the last text.
  Now += 1000;
  // The clock is at 6101 and the last text came at 5101. Exactly 1000 ms are not enough, so the
  // text stays and the timer keeps running.
  Panel->StatusTimerTick();
  EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Done"));
  EXPECT_TRUE(Panel->StatusTimer()->isActive());
  // 1001 ms bring "Ready!" and stop the timer, which has nothing left to do.
  Now += 1;
  Panel->StatusTimerTick();
  EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Ready!"));
  EXPECT_FALSE(Panel->StatusTimer()->isActive());

  // The tick count wraps around without stopping the texts.
  Now = 0xFFFFFFF0u;
  Panel->DoProgress(QStringLiteral("Wrap"), 1, 10);
  EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Wrap 1 of 10, 10.00%"));
  // 0xFFFFFFF0 + 0x80 wraps around to 0x70. In unsigned arithmetic the difference is still 0x80,
  // that is 128 ms, so the text is written. Comparing the two readings directly would hold it
  // back.
  Now += 0x80;
  Panel->DoProgress(QStringLiteral("Wrap"), 2, 10);
  EXPECT_EQ(Bar->currentMessage(), QStringLiteral("Wrap 2 of 10, 20.00%"));

  // The real timer brings "Ready!" once the clock is past the delay.
  Now += 5000;
  EXPECT_TRUE(QTest::qWaitFor([Bar] { return Bar->currentMessage() == QStringLiteral("Ready!"); }, 10000));

  // Another panel takes over the sink; the first one's going leaves the second in place.
  TViewForm Second;
  // Owned by the form Second, so it outlives the fixture's panel, which goes with Form.reset()
  // below. The panel being destroyed must not clear a sink that has passed to another.
  auto *Other = new TTesseraMainViewPanel(&Second);
  EXPECT_EQ(GetProgress().get(), static_cast<IProgress *>(Other));
  Form.reset();
  EXPECT_EQ(GetProgress().get(), static_cast<IProgress *>(Other));
}

TEST_F(MainViewPanel, SelectedTabIsClampedAndWrittenBack) {
  // Without tabs the current index is -1, and it is stored as it is.
  Panel->SaveLayout();
  EXPECT_EQ(Settings->GetValues(QStringLiteral("SelectedTab")), QStringLiteral("-1")) << "no tab";
  for (int Index = 0; Index < 3; ++Index)
    Panel->CreateViewContainer();
  struct Case {
    const char *Stored;
    int Expected;
  };
  // Three tabs allow 0 to 2. "7" is cut down to 2 and "-3" raised to 0. Text that is no number
  // counts as 0, and so does "99999999999", which does not fit an int: it gives 0 and not the last
  // tab.
  const Case Cases[] = {{"7", 2}, {"-3", 0}, {"1", 1}, {"x", 0}, {"", 0}, {"2", 2}, {"99999999999", 0}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Stored);
    // Starts on a tab other than the expected one, so a LoadLayout that does nothing fails.
    Panel->PageControl()->setCurrentIndex(C.Expected == 1 ? 2 : 1);
    Settings->SetValues(QStringLiteral("SelectedTab"), Text(C.Stored));
    Panel->LoadLayout();
    EXPECT_EQ(Panel->PageControl()->currentIndex(), C.Expected);
    Panel->SaveLayout();
    // What is saved is the tab really shown: after "7" the setting reads "2".
    EXPECT_EQ(Settings->GetValues(QStringLiteral("SelectedTab")), QString::number(C.Expected));
  }
}

// A tab whose view does not exist yet is hidden: the stored index moves on to the next visible tab, or back to
// the last visible one before it, never onto an empty page without a tab.
TEST_F(MainViewPanel, SelectedTabSkipsHiddenTabs) {
  for (int Index = 0; Index < 5; ++Index)
    Panel->CreateViewContainer();
  QTabWidget *Pages = Panel->PageControl();
  // Only tabs 2 and 3 stay visible.
  for (const int Hidden : {0, 1, 4})
    Pages->setTabVisible(Hidden, false);
  struct Case {
    const char *Stored;
    int Expected;
  };
  // An empty text means 0, and the search forward from there ends at 2. From 4 there is nothing
  // further on, so it goes back to 3. "9" is first cut down to 4 and then ends at 3 as well.
  const Case Cases[] = {{"", 2}, {"0", 2}, {"1", 2}, {"3", 3}, {"4", 3}, {"9", 3}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Stored);
    // Starts on the other visible tab, so that staying put cannot pass.
    Pages->setCurrentIndex(C.Expected == 2 ? 3 : 2);
    Settings->SetValues(QStringLiteral("SelectedTab"), Text(C.Stored));
    Panel->LoadLayout();
    EXPECT_EQ(Pages->currentIndex(), C.Expected);
  }
}

TEST_F(MainViewPanel, TreeWidthComesBackBadValuesKeepItAndTheTreePanelWidensIt) {
  Show();
  Settings->SetValues(QStringLiteral("TreeWidth"), QStringLiteral("260"));
  Panel->LoadLayout();
  EXPECT_EQ(Panel->TreeWidth(), 260);
  // None of these is a usable width: four do not read as a whole number and one is negative. The
  // panel then keeps the 260 it has instead of going to a default.
  for (const char *Bad : {"abc", "12px", "", "-40", "3.5"}) {
    SCOPED_TRACE(Bad);
    Settings->SetValues(QStringLiteral("TreeWidth"), Text(Bad));
    Panel->LoadLayout();
    EXPECT_EQ(Panel->TreeWidth(), 260);
  }
  Panel->SaveLayout();
  EXPECT_EQ(Settings->GetValues(QStringLiteral("TreeWidth")), QStringLiteral("260"));

  struct Case {
    int Before;
    int After;
  };
  // ViewTreePanel raises a width below 200 to 200 and leaves 200 and 300 as they are.
  for (const Case &C : {Case{150, 200}, Case{300, 300}, Case{200, 200}}) {
    SCOPED_TRACE(C.Before);
    Settings->SetValues(QStringLiteral("TreeWidth"), QString::number(C.Before));
    Panel->LoadLayout();
    ASSERT_EQ(Panel->TreeWidth(), C.Before);
    // Takes the focus away from the tree, so that the check below proves ViewTreePanel gave it
    // back.
    Panel->PageControl()->setFocus();
    Panel->ViewTreePanel(nullptr);
    EXPECT_EQ(Panel->TreeWidth(), C.After);
    EXPECT_TRUE(Panel->TreeView()->hasFocus());
    // geometry() is relative to the parent, so the page control's corner is mapped into the
    // splitter before the two are compared.
    EXPECT_LT(Panel->TreeView()->geometry().right(), Panel->PageControl()->mapTo(Panel->LeftSplitter(), QPoint(0, 0)).x())
        << "the splitter is right of the tree";
  }
}

TEST_F(MainViewPanel, HiddenToolbarsStayHiddenButMenuAndHeaderAlwaysShow) {
  SetupBars();
  QStringList Names;
  for (const QWidget *Bar : Panel->Bars())
    Names.append(Bar->objectName());
  // The header panel and the main menu come first, so index 2 is the first real toolbar and at
  // least one more follows that must stay visible.
  ASSERT_GE(Names.size(), 4);
  EXPECT_EQ(Names[0], QStringLiteral("HeaderPanel"));
  EXPECT_EQ(Names[1], QStringLiteral("bar_MainMenu"));
  const QString Hidden = Names[2];
  TStringList Stored;
  // Besides the real toolbar the list names two bars that must always show and one that does not
  // exist. These three must have no effect, and they are gone from the list when it is stored
  // again.
  for (const QString &Name : {Hidden, QStringLiteral("bar_MainMenu"), QStringLiteral("HeaderPanel"),
                              QStringLiteral("bar_NoSuchBar")})
    Stored.Add(Name);
  Settings->SetHiddenToolbars(&Stored);
  // The names are applied when the form is first shown, so they have to be in the settings by now.
  Show();
  for (const QWidget *Bar : Panel->Bars()) {
    SCOPED_TRACE(Bar->objectName().toStdString());
    EXPECT_EQ(Bar->isVisible(), Bar->objectName() != Hidden);
  }
  // The menu bar sits above the toolbars, the header panel below them.
  auto *Layout = qobject_cast<QBoxLayout *>(Form->layout());
  ASSERT_NE(Layout, nullptr);
  QWidget *Dock = Form->findChild<QWidget *>(QStringLiteral("ToolbarDock"));
  ASSERT_NE(Dock, nullptr);
  EXPECT_EQ(Layout->indexOf(Panel->HeaderPanel()), Layout->indexOf(Dock) + 1);
  EXPECT_LT(Dock->geometry().bottom(), Panel->HeaderPanel()->geometry().top());

  // Closing writes the list back from the bars as they are, which is why only the one hidden
  // toolbar remains.
  Form->close();
  EXPECT_EQ(Settings->HiddenToolbars()->Text().split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringList{Hidden})
      << Settings->HiddenToolbars()->Text().toStdString();

  // The next start hides it again.
  TViewForm Second;
  new TTesseraMainViewPanel(&Second);
  // A second window is built from the same declarations, and the stored list reaches it through
  // the settings alone.
  SetupBarManager(&Actions, &MainMenu, &Toolbars, &Second);
  Second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Second));
  auto *Bar = Second.findChild<QWidget *>(Hidden);
  ASSERT_NE(Bar, nullptr);
  EXPECT_FALSE(Bar->isVisible());
  EXPECT_TRUE(Second.findChild<QWidget *>(QStringLiteral("bar_MainMenu"))->isVisible());
}

TEST_F(MainViewPanel, FontsAndIconSizeFollowTheSettings) {
  SetupBars();
  TFont Font;
  // QFont::family() gives back the name asked for, installed or not, so the checks do not depend
  // on the fonts of the machine.
  Font.SetName(QStringLiteral("DejaVu Serif"));
  Font.SetSize(13);
  // No reload follows: setting the value alone must reach the living form and, from there, the
  // header panel.
  Settings->SetApplicationFont(&Font);
  EXPECT_EQ(Form->font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(Panel->HeaderPanel()->font().pointSize(), 13);
  // The same font object is changed and passed on again. The form has to keep the serif font it
  // was given before.
  Font.SetName(QStringLiteral("DejaVu Sans Mono"));
  Font.SetSize(11);
  Settings->SetMenuFont(&Font);
  for (QMenu *Menu : {Panel->TreePopupMenu(), Panel->TextPopupMenu(), Panel->DataPopupMenu(),
                      Panel->MainDataPopupMenu(), Panel->SQLTabPopupMenu()}) {
    SCOPED_TRACE(Menu->objectName().toStdString());
    EXPECT_EQ(Menu->font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(Menu->font().pointSize(), 11);
  }
  EXPECT_EQ(Form->font().family(), QStringLiteral("DejaVu Serif")) << "the menu font is the menus' own";
  // Switching to large and then to small makes at least one of the two a real change, whatever the
  // setting was before.
  for (const bool Large : {true, false}) {
    Settings->SetLargeToolbarIcons(Large);
    const int Size = Large ? GetLargeIconSize() : GetSmallIconSize();
    for (QWidget *Bar : Panel->Bars()) {
      auto *Toolbar = qobject_cast<QToolBar *>(Bar);
      // The cast leaves out bars that are no QToolBar, and the header panel is excluded by name
      // because the icon size is not meant for it.
      if (Toolbar && Toolbar != Panel->HeaderPanel()) {
        EXPECT_EQ(Toolbar->iconSize(), QSize(Size, Size)) << Toolbar->objectName().toStdString();
      }
    }
  }
}

TEST_F(MainViewPanel, SubContainersShareOneNestedPageControlPerTitle) {
  QWidget *First = Panel->CreateViewContainer();
  QWidget *Sql1 = Panel->CreateViewSubContainer(QStringLiteral("SQL"));
  QWidget *Second = Panel->CreateViewContainer();
  // Titles are compared without regard to case, so "sql" joins the tab that "SQL" opened and that
  // tab keeps its first spelling.
  QWidget *Sql2 = Panel->CreateViewSubContainer(QStringLiteral("sql"));
  QWidget *Other = Panel->CreateViewSubContainer(QStringLiteral("Scripts"));
  TOrloPageControl *Pages = Panel->PageControl();
  // Five calls make four outer tabs: the first container, "SQL" with two sheets inside, the second
  // container, and "Scripts".
  ASSERT_EQ(Pages->count(), 4);
  EXPECT_EQ(PagesOf(First), Pages);
  EXPECT_EQ(PagesOf(Second), Pages);
  EXPECT_EQ(Pages->tabText(0), QString());
  EXPECT_EQ(Pages->tabText(1), QStringLiteral("SQL"));
  EXPECT_EQ(Pages->tabText(3), QStringLiteral("Scripts"));
  QTabWidget *Nested = PagesOf(Sql1);
  ASSERT_NE(Nested, nullptr);
  EXPECT_NE(Nested, Pages);
  EXPECT_EQ(PagesOf(Sql2), Nested);
  EXPECT_EQ(Nested->count(), 2);
  EXPECT_EQ(Nested->indexOf(Sql1), 0);
  EXPECT_EQ(Nested->indexOf(Sql2), 1);
  EXPECT_EQ(Nested->tabText(1), QString());
  EXPECT_NE(PagesOf(Other), Nested);
  // The outer call starts above the nested page control, so it finds the main one that holds it.
  EXPECT_EQ(PagesOf(PagesOf(Sql1)->parentWidget()), Pages);

  // A press on a nested tab remembers its sheet.
  TPanelEvents Events;
  Panel->AddObserver(TPropertyChangedEvent(&Events, &TPanelEvents::Changed));
  Show();
  // The nested tab bar has to be on screen before it can be clicked, so its outer tab is made
  // current first.
  Pages->setCurrentIndex(1);
  QTabBar *Bar = Nested->tabBar();
  // Press and release are sent separately because the press alone counts. With the right button
  // the sheet is already remembered before the release, in time for a popup menu.
  QTest::mousePress(Bar, Qt::LeftButton, Qt::NoModifier, Bar->tabRect(1).center());
  QTest::mouseRelease(Bar, Qt::LeftButton, Qt::NoModifier, Bar->tabRect(1).center());
  EXPECT_EQ(Panel->LastPopupTab(), Sql2);
  EXPECT_TRUE(Events.Heard.contains(QStringLiteral("LastPopupTab")));
  QTest::mousePress(Bar, Qt::RightButton, Qt::NoModifier, Bar->tabRect(0).center());
  EXPECT_EQ(Panel->LastPopupTab(), Sql1);
  QTest::mouseRelease(Bar, Qt::RightButton, Qt::NoModifier, Bar->tabRect(0).center());
}

TEST_F(MainViewPanel, DisabledUiKeepsTheCurrentTabUnlessTheSheetIsTaggedOne) {
  QWidget *Database = Panel->CreateViewContainer();
  QWidget *Data = Panel->CreateViewContainer();
  QWidget *Ddl = Panel->CreateViewContainer();
  QWidget *Sql = Panel->CreateViewSubContainer(QStringLiteral("SQL"));
  QWidget *Sql2 = Panel->CreateViewSubContainer(QStringLiteral("SQL"));
  // The property "Tag" with the value 1 on the sheet is what lets a tab through while the user
  // interface is disabled.
  Ddl->setProperty("Tag", 1);
  TOrloPageControl *Pages = Panel->PageControl();
  for (int Index = 0; Index < 3; ++Index)
    Pages->setTabText(Index, Text(Index == 0 ? "Database" : Index == 1 ? "Data" : "DDL"));
  PagesOf(Sql)->setTabText(0, QStringLiteral("Query 1"));
  PagesOf(Sql)->setTabText(1, QStringLiteral("Query 2"));
  // The view inside the Data sheet shows whether a change of tab also selects the view and gives
  // its editor the focus.
  auto *View = new TViewPanel(Data);
  auto *ViewBox = new QVBoxLayout(Data);
  ViewBox->addWidget(View);
  auto *Edit = new QLineEdit(View);
  (new QVBoxLayout(View))->addWidget(Edit);
  Show();
  ASSERT_EQ(Pages->currentWidget(), Database);

  Panel->SetDisableUI(true);
  EXPECT_FALSE(Panel->TreeView()->isEnabled());
  ClickTab(Pages, 1);
  EXPECT_EQ(Pages->currentWidget(), Database) << "an untagged tab is refused";
  Pages->setCurrentIndex(3);
  EXPECT_EQ(Pages->currentWidget(), Database) << "also when changed in code";
  ClickTab(Pages, 2);
  EXPECT_EQ(Pages->currentWidget(), Ddl) << "a sheet tagged 1 stays reachable";
  // Database was the starting tab but has no tag, so there is no way back to it while the user
  // interface is disabled.
  ClickTab(Pages, 0);
  EXPECT_EQ(Pages->currentWidget(), Ddl);
  // The refused click on Data must not have selected that tab's view either.
  EXPECT_FALSE(View->Selected());

  Panel->SetDisableUI(false);
  EXPECT_TRUE(Panel->TreeView()->isEnabled());
  ClickTab(Pages, 1);
  EXPECT_EQ(Pages->currentWidget(), Data);
  EXPECT_TRUE(View->Selected()) << "the tab's view is selected";
  EXPECT_TRUE(QTest::qWaitFor([Edit] { return Edit->hasFocus(); }, 5000));
  ClickTab(Pages, 3);
  EXPECT_EQ(Pages->currentIndex(), 3);
  // The nested tabs follow the same rule.
  Panel->SetDisableUI(true);
  ClickTab(PagesOf(Sql), 1);
  EXPECT_EQ(PagesOf(Sql)->currentWidget(), Sql);
  // The tag is read at the moment of the click, so setting it now, with the user interface still
  // disabled, opens the tab at once.
  Sql2->setProperty("Tag", 1);
  ClickTab(PagesOf(Sql), 1);
  EXPECT_EQ(PagesOf(Sql)->currentWidget(), Sql2);
}

TEST_F(MainViewPanel, FocusFindsTheGridItsEditorDataSetAndField) {
  QWidget *Sheet = Panel->CreateViewContainer();
  auto *Box = new QVBoxLayout(Sheet);
  auto *Grid = new TStandInGrid(Sheet);
  // An item view puts its cell editors into its viewport. A line edit placed there by hand is
  // therefore taken for an editor in use.
  auto *Editor = new QLineEdit(Grid->viewport());
  auto *Outside = new QLineEdit(Sheet);
  Box->addWidget(Grid);
  Box->addWidget(Outside);
  // The data set, source and fields are locals and end before TearDown destroys the form. The grid
  // that points to them is deleted at the end of this test, so it does not outlive them.
  TDataSet DataSet;
  TDataSource Source;
  Source.SetDataSet(&DataSet);
  Grid->SetDataSource(&Source);
  TField Name;
  TField Price;
  Grid->SetSelectedField(&Name);
  TPanelEvents Events;
  Panel->AddObserver(TPropertyChangedEvent(&Events, &TPanelEvents::Changed));
  Show();

  Grid->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([Grid] { return Grid->hasFocus(); }, 5000));
  EXPECT_EQ(Panel->ActiveControl(), Grid);
  EXPECT_EQ(Panel->CurrentGrid(), Grid);
  EXPECT_FALSE(Panel->IsGridEditing());
  EXPECT_EQ(Panel->CurrentDataSet(), &DataSet);
  EXPECT_EQ(Panel->CurrentField(), &Name);
  EXPECT_EQ(Grid->PopupMenu(), Panel->DataPopupMenu()) << "a grid without popup menu gets the data popup";
  // Only the selected field changes here, not the focus, so the panel has to listen to the grid as
  // well.
  Grid->SetSelectedField(&Price);
  EXPECT_EQ(Panel->CurrentField(), &Price) << "the grid's selected field is followed";

  Editor->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([Editor] { return Editor->hasFocus(); }, 5000));
  EXPECT_EQ(Panel->CurrentGrid(), Grid);
  EXPECT_TRUE(Panel->IsGridEditing()) << "an in-place editor has the focus";

  // Leaving the grid clears the grid, its editing state, the data set and the field together.
  Outside->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([Outside] { return Outside->hasFocus(); }, 5000));
  EXPECT_EQ(Panel->ActiveControl(), Outside);
  EXPECT_EQ(Panel->CurrentGrid(), nullptr);
  EXPECT_FALSE(Panel->IsGridEditing());
  EXPECT_EQ(Panel->CurrentDataSet(), nullptr);
  EXPECT_EQ(Panel->CurrentField(), nullptr);
  Grid->SetSelectedField(&Name);
  EXPECT_EQ(Panel->CurrentField(), nullptr) << "the former grid is no longer followed";

  // One observer hears these five names. Every event it collected must also name the panel as its
  // sender.
  for (const char *Name : {"ActiveControl", "CurrentGrid", "IsGridEditing", "CurrentDataSet", "CurrentField"})
    EXPECT_TRUE(Events.Heard.contains(Text(Name))) << Name;
  for (QObject *Sender : Events.Senders)
    EXPECT_EQ(Sender, Panel);

  // A grid that goes away while current leaves nothing behind.
  Grid->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([Grid] { return Grid->hasFocus(); }, 5000));
  ASSERT_EQ(Panel->CurrentGrid(), Grid);
  // The grid is destroyed while it has the focus and is the current one, so the panel must drop
  // its pointers without any help from the test.
  delete Grid;
  EXPECT_EQ(Panel->CurrentGrid(), nullptr);
  EXPECT_EQ(Panel->CurrentDataSet(), nullptr);
}

TEST_F(MainViewPanel, HeaderLabelsShortenTheFileToTheRoomLeft) {
  Show(700, 500);
  Panel->SetDatabaseLabelCaption(QStringLiteral("main"));
  Panel->SetDriverLabelCaption(QStringLiteral("SQLite 3.40.1"));
  QString Path = QStringLiteral("/home/tessera");
  // Twelve folders make a path of 121 characters, too long for a window 700 pixels wide.
  for (int Index = 0; Index < 12; ++Index)
    Path += QStringLiteral("/folder%1").arg(Index);
  Path += QStringLiteral("/orders.db");
  Panel->SetFileDescription(Path);

  const QFontMetrics Metrics(Panel->HeaderPanel()->font());
  // Repeats the panel's own sum for a label: the width of the text, both side margins and 5
  // pixels. It has to stay the same as the panel's, or the expected text differs.
  const auto WidthOf = [&Metrics](const QLabel *Label) {
    return Metrics.horizontalAdvance(Label->text()) + Label->contentsMargins().left() +
           Label->contentsMargins().right() + 5;
  };
  // Everything is captured by reference and worked out again at each call, so the same function
  // serves after the resize and after the item caption has changed. The room is what the form's
  // inner width leaves after the three other labels, the file label's margins and 37 pixels.
  const auto Expected = [&] {
    const int Room = Form->contentsRect().width() - WidthOf(Panel->DatabaseLabel()) - WidthOf(Panel->ItemLabel()) -
                     WidthOf(Panel->DriverLabel()) - Panel->FileLabel()->contentsMargins().left() -
                     Panel->FileLabel()->contentsMargins().right() - 37;
    return ShortenFileName(Path, Room, Form.get(), Form->font());
  };
  EXPECT_EQ(Panel->DatabaseLabel()->width(), WidthOf(Panel->DatabaseLabel()));
  const QString Short = Panel->FileLabel()->text();
  EXPECT_EQ(Short, Expected());
  EXPECT_NE(Short, Path);
  EXPECT_TRUE(Short.startsWith(QStringLiteral("/.../"))) << Short.toStdString();
  EXPECT_TRUE(Short.endsWith(QStringLiteral("/orders.db")));
  // The shortened text loses folders, so the tooltip keeps the whole path.
  EXPECT_EQ(Panel->FileLabel()->toolTip(), Path);

  // A wider window shows more of the path.
  Form->resize(1200, 500);
  // The new size takes effect only when the X server has answered, so the test waits for it before
  // measuring.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form->width() == 1200; }, 5000));
  EXPECT_EQ(Panel->FileLabel()->text(), Expected());
  EXPECT_GT(Panel->FileLabel()->text().size(), Short.size());

  // The item caption follows from the event loop, the last write winning.
  Panel->SetItemLabelCaption(QStringLiteral("orders"));
  Panel->SetItemLabelCaption(QStringLiteral("customers"));
  // Neither caption is there yet, because they are set from the event loop. A caption set at once
  // would fail here.
  EXPECT_EQ(Panel->ItemLabelCaption(), QString());
  EXPECT_TRUE(QTest::qWaitFor([this] { return Panel->ItemLabelCaption() == QStringLiteral("customers"); }, 5000));
  // The longer caption leaves less room for the file, so Expected() is computed again with the
  // item label's new width.
  EXPECT_EQ(Panel->FileLabel()->text(), Expected()) << "laid out again";

  Panel->SetQueryStatus(QStringLiteral("Ready"));
  Panel->SetRecordNumberStatus(QStringLiteral("1 / 20"));
  Panel->SetRowsAffectedStatus(QStringLiteral("Rows affected: 3"));
  EXPECT_EQ(Panel->StatusBar()->PanelText(0), QStringLiteral("Ready"));
  EXPECT_EQ(Panel->RecordNumberStatus(), QStringLiteral("1 / 20"));
  EXPECT_EQ(Panel->RowsAffectedStatus(), QStringLiteral("Rows affected: 3"));
}

TEST(LookAndFeelNames, GiveTheirKind) {
  struct Case {
    const char *Name;
    TLookKind Kind;
  };
  // "Native" is matched with its exact spelling, so "native" falls through to plain Fusion like an
  // unknown name. The dark skin is found in small letters too. An empty name asks for no change.
  const Case Cases[] = {
      {"", TLookKind::Unchanged},
      {"Native", TLookKind::Native},
      {"native", TLookKind::PlainFusion},
      {"Flat", TLookKind::LightFusion},
      {"Standard", TLookKind::LightFusion},
      {"Ultra Flat", TLookKind::LightFusion},
      {"Office", TLookKind::LightFusion},
      {"VisualStudio2013Light", TLookKind::LightFusion},
      {"visualstudio2013dark", TLookKind::DarkFusion},
      {"Office2019Black", TLookKind::DarkFusion},
      {"Nonesuch", TLookKind::PlainFusion},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(LookKindOf(Text(C.Name)), C.Kind);
  }
}

TEST_F(MainViewPanel, FirstLookIsAppliedAtOnceLaterOnesFromTheLoop) {
  const auto WindowColour = [] { return QApplication::palette().color(QPalette::Window); };
  // The case of a style's name is not fixed, so it is ignored.
  const auto StyleIs = [](const QString &Name) {
    return QApplication::style()->name().compare(Name, Qt::CaseInsensitive) == 0;
  };
  EXPECT_FALSE(Panel->SkinApplied());
  // The first look is applied within the call, so the palette can be checked without running the
  // event loop.
  Panel->SetLookAndFeel(QStringLiteral("VisualStudio2013Dark"));
  EXPECT_TRUE(Panel->SkinApplied());
  EXPECT_TRUE(StyleIs(QStringLiteral("Fusion")));
  EXPECT_EQ(WindowColour(), DarkPalette().color(QPalette::Window));

  Panel->SetLookAndFeel(QStringLiteral("Flat"));
  // The setter has returned but the palette is still the dark one: a later look is only queued.
  EXPECT_EQ(WindowColour(), DarkPalette().color(QPalette::Window)) << "not before the loop runs";
  EXPECT_TRUE(QTest::qWaitFor([&] { return WindowColour() == LightPalette().color(QPalette::Window); }, 5000));

  // An unknown name gives Fusion with the style's standard palette, while the property keeps the
  // name as it was set.
  Panel->SetLookAndFeel(QStringLiteral("Nonesuch"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return WindowColour() == QApplication::style()->standardPalette().color(QPalette::Window); }, 5000));
  EXPECT_TRUE(StyleIs(QStringLiteral("Fusion")));
  EXPECT_EQ(Panel->LookAndFeel(), QStringLiteral("Nonesuch")) << "the name is kept";

  Panel->SetLookAndFeel(QStringLiteral("Native"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return StyleIs(NativeStyleName()); }, 5000));
  Panel->SetLookAndFeel(QString());
  // Runs whatever may have been queued, so an unwanted change would show in the next check.
  QCoreApplication::processEvents();
  EXPECT_TRUE(StyleIs(NativeStyleName())) << "an empty name changes nothing";
}

TEST_F(MainViewPanel, PopupServicesAnswerTheLivingPanel) {
  // Serves the text popup until the end of the test. The two data popups are not overridden; they
  // come from the panel itself.
  const TServiceOverride Served(std::make_shared<TTesseraTextPopupServiceFactory>());
  EXPECT_EQ(TesseraDataPopup()->GetPopupMenu(), Panel->DataPopupMenu());
  EXPECT_EQ(TesseraMainDataPopup()->GetPopupMenu(), Panel->MainDataPopupMenu());
  EXPECT_NE(Panel->DataPopupMenu(), Panel->MainDataPopupMenu());
  Show();
  struct Case {
    const char *Name;
    std::function<void()> Popup;
    QMenu *Menu;
  };
  const Case Cases[] = {
      {"Text", [] { GetTextPopup()->Popup(); }, Panel->TextPopupMenu()},
      {"Data", [] { TesseraDataPopup()->Popup(); }, Panel->DataPopupMenu()},
      {"MainData", [] { TesseraMainDataPopup()->Popup(); }, Panel->MainDataPopupMenu()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Menu->addAction(QStringLiteral("Copy"));
    C.Popup();
    EXPECT_TRUE(QTest::qWaitFor([&C] { return C.Menu->isVisible(); }, 5000));
    C.Menu->hide();
  }
  // The data popup services live and die with the panel, so after this the request has to raise an
  // exception.
  Form.reset();
  try {
    TesseraDataPopup();
    // Reached only if the line above did not throw.
    ADD_FAILURE() << "no panel, no service";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Service factory not found for {2C3A88CB-7084-4ABC-8733-599D9D6A84B8}"));
  }
}

namespace {

/// Counts the paints of one window's widgets and notes how many there had been when AfterInitialization came.
class TPaintsBeforeInitialization : public QObject {
public:
  // The filter sits on the application, because a filter on the window alone would not see the
  // paints of the widgets inside it.
  explicit TPaintsBeforeInitialization(QWidget *Window) : FWindow(Window) { qApp->installEventFilter(this); }
  ~TPaintsBeforeInitialization() override { qApp->removeEventFilter(this); }
  void Notify(QObject *) {
    ++Count;
    // Freezes the number at the moment of the call; Paints itself goes on counting afterwards.
    PaintsAtCall = Paints;
  }
  int Count = 0;
  int Paints = 0;
  // -1 means that the call has not come. 0 would mean that it came before anything was painted.
  int PaintsAtCall = -1;

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    // The type check comes before the cast, since the application filter also sees objects that
    // are no widgets. Comparing window() leaves out popups and other windows.
    if (Event->type() == QEvent::Paint && Watched->isWidgetType() && static_cast<QWidget *>(Watched)->window() == FWindow)
      ++Paints;
    // The event is only counted and goes on to its receiver.
    return false;
  }

private:
  QWidget *FWindow;
};

} // namespace

TEST_F(MainViewPanel, ShowAndCloseRaiseTheirEventsOnceAndStoreTheLayout) {
  TPanelEvents Loaded, Closed, Dropped;
  // Created before the first show, so that no paint is missed.
  TPaintsBeforeInitialization Initialized(Form.get());
  Panel->SetAfterInitialization(TNotifyEvent(&Initialized, &TPaintsBeforeInitialization::Notify));
  Panel->SetAfterLoadSettings(TNotifyEvent(&Loaded, &TPanelEvents::Notify));
  Panel->SetOnViewClose(TNotifyEvent(&Closed, &TPanelEvents::Notify));
  // Two tabs are needed for the stored index 1 to be valid.
  Panel->CreateViewContainer();
  Panel->CreateViewContainer();
  Settings->SetValues(QStringLiteral("SelectedTab"), QStringLiteral("1"));
  Show();
  EXPECT_EQ(Loaded.Count, 1);
  // What the view model reopens waits for the window's first picture.
  EXPECT_TRUE(QTest::qWaitFor([&Initialized] { return Initialized.Count > 0; }));
  EXPECT_EQ(Initialized.Count, 1);
  EXPECT_GT(Initialized.PaintsAtCall, 0) << "AfterInitialization came before the window was painted";
  EXPECT_EQ(Panel->PageControl()->currentIndex(), 1) << "the layout is loaded on first show";
  EXPECT_TRUE(Panel->SplashTimer()->isActive());
  // Moves off the loaded tab, so the "0" found after closing must come from a fresh save and not
  // from the "1" stored before.
  Panel->PageControl()->setCurrentIndex(0);

  Panel->ViewModelClose(nullptr);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Closed.Count, 1);
  EXPECT_EQ(Closed.Senders.value(0), Panel);
  EXPECT_TRUE(AsyncShutdown());
  EXPECT_EQ(Settings->GetValues(QStringLiteral("SelectedTab")), QStringLiteral("0"));
  EXPECT_EQ(Settings->GetValues(QStringLiteral("TreeWidth")), QString::number(Panel->TreeWidth()));

  // The flag holds for the whole process and closing has set it. It is cleared before the same
  // form is shown a second time.
  SetAsyncShutdown(false);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  EXPECT_EQ(Initialized.Count, 1) << "the form is set up on its first show only";
}

TEST_F(MainViewPanel, ARefusedCloseStoresNothing) {
  // Drops the fixture's form and panel, so that the panel on the refusing form is the only one.
  Form.reset();
  TRefusingForm Refusing;
  auto *Own = new TTesseraMainViewPanel(&Refusing);
  TPanelEvents Closed;
  Own->SetOnViewClose(TNotifyEvent(&Closed, &TPanelEvents::Notify));
  Refusing.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Refusing));
  // The refusal must come before the layout is stored, the event is raised and the shutdown flag
  // is set. The same close goes through once Refuse is false, and then all three happen.
  EXPECT_FALSE(Refusing.close());
  EXPECT_TRUE(Refusing.isVisible());
  EXPECT_EQ(Closed.Count, 0);
  EXPECT_FALSE(AsyncShutdown());
  EXPECT_EQ(Settings->GetValues(QStringLiteral("TreeWidth")), QString()) << "no layout stored";
  Refusing.Refuse = false;
  EXPECT_TRUE(Refusing.close());
  EXPECT_EQ(Closed.Count, 1);
  EXPECT_TRUE(AsyncShutdown());
  EXPECT_NE(Settings->GetValues(QStringLiteral("TreeWidth")), QString());
}

TEST_F(MainViewPanel, FilesDroppedOnTheTreeArePassedOnOneByOne) {
  TPanelEvents Dropped;
  Panel->SetOnDropFile(TFileEvent(&Dropped, &TPanelEvents::File));
  Show();
  // A scroll area gets its drag events through the viewport, so they are sent there.
  QWidget *Target = Panel->TreeView()->viewport();
  QMimeData Data;
  // The web address in the middle is no local file and is left out. "b.db" comes before "a.db", so
  // the files must be passed on in the order given and not sorted.
  Data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.db")), QUrl(QStringLiteral("https://example.org/x.db")),
                QUrl::fromLocalFile(QStringLiteral("/tmp/a.db"))});
  const QPoint At = Target->rect().center();
  // Qt sends a drop only after an accepted enter event. The test keeps that order while sending
  // both directly, without a real drag.
  QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(At), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Drop);
  EXPECT_EQ(Dropped.Files, (QStringList{QStringLiteral("/tmp/b.db"), QStringLiteral("/tmp/a.db")}));
}

TEST_F(MainViewPanel, MainWindowShowsDrivesAndCaptures) {
  SetupBars();
  struct Popup {
    QMenu *Menu;
    TMenuKind Kind;
  };
  // Each menu lies behind its own pointer, so its address stays the same when the vector grows.
  std::vector<std::unique_ptr<TOrloMenu>> PopupMenus;
  for (const Popup &P : {Popup{Panel->TreePopupMenu(), TMenuKind::TreePopupMenu},
                         Popup{Panel->TextPopupMenu(), TMenuKind::TextPopupMenu},
                         Popup{Panel->DataPopupMenu(), TMenuKind::DataPopupMenu},
                         Popup{Panel->MainDataPopupMenu(), TMenuKind::MainDataPopupMenu},
                         Popup{Panel->SQLTabPopupMenu(), TMenuKind::SQLTabPopupMenu}}) {
    PopupMenus.push_back(std::make_unique<TOrloMenu>());
    DeclareMenu(*PopupMenus.back(), P.Kind);
    BuildPopupMenu(&Actions, PopupMenus.back().get(), P.Menu, Form.get());
  }
  TStringList Recent;
  Recent.Add(QStringLiteral("/home/tessera/data/shop.db"));
  Recent.Add(QStringLiteral("/home/tessera/data/orders.db"));
  Settings->SetRecentDatabases(&Recent);
  TPanelEvents Reopened;
  Panel->SetOnOpenRecentDatabase(TFileEvent(&Reopened, &TPanelEvents::File));

  // The document tabs: a database page, a data grid, and two SQL editors in the "SQL" tab.
  TOrloPageControl *Pages = Panel->PageControl();
  QWidget *Database = Panel->CreateViewContainer();
  Pages->setTabText(0, QStringLiteral("Database"));
  (new QVBoxLayout(Database))->addWidget(new QLabel(QStringLiteral("shop.db"), Database));
  QWidget *Data = Panel->CreateViewContainer();
  Pages->setTabText(1, QStringLiteral("Data"));
  auto *Grid = new TStandInGrid(Data);
  // setModel does not take ownership. The model is a local and owns its items; it ends before the
  // form does.
  QStandardItemModel Rows(3, 2);
  for (int Row = 0; Row < 3; ++Row) {
    Rows.setItem(Row, 0, new QStandardItem(QString::number(Row + 1)));
    Rows.setItem(Row, 1, new QStandardItem(QStringLiteral("Customer %1").arg(Row + 1)));
  }
  Grid->setModel(&Rows);
  (new QVBoxLayout(Data))->addWidget(Grid);
  QList<QPlainTextEdit *> Editors;
  for (int Index = 0; Index < 2; ++Index) {
    QWidget *Sheet = Panel->CreateViewSubContainer(QStringLiteral("SQL"));
    // Both sheets share one nested page control, so Index is the position inside it and not among
    // the main tabs.
    PagesOf(Sheet)->setTabText(Index, QStringLiteral("Query %1").arg(Index + 1));
    auto *View = new TViewPanel(Sheet);
    (new QVBoxLayout(Sheet))->addWidget(View);
    Editors.append(new QPlainTextEdit(View));
    (new QVBoxLayout(View))->addWidget(Editors.back());
  }
  Panel->SetDatabaseLabelCaption(QStringLiteral("shop"));
  Panel->SetDriverLabelCaption(QStringLiteral("SQLite 3.40.1"));
  Panel->SetFileDescription(QStringLiteral("/home/tessera/data/shop.db"));
  Panel->SetQueryStatus(QStringLiteral("Ready"));
  Panel->SetRecordNumberStatus(QStringLiteral("1 / 3"));
  Show(1100, 700);

  EXPECT_EQ(Panel->FileLabel()->text(), QStringLiteral("/home/tessera/data/shop.db")) << "a path that fits is whole";
  ASSERT_NE(FindBarAction(Form.get(), QStringLiteral("acFileOpen")), nullptr);

  // Mouse: the Data tab, then the grid; keys: the grid's editor is found.
  ClickTab(Pages, 1);
  EXPECT_EQ(Pages->currentWidget(), Data);
  // visualRect is in viewport coordinates. Row 1, column 1 is the cell with "Customer 2".
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, Grid->visualRect(Rows.index(1, 1)).center());
  EXPECT_TRUE(QTest::qWaitFor([this, Grid] { return Panel->CurrentGrid() == Grid; }, 5000));
  QTest::keyClick(Grid, Qt::Key_F2);
  EXPECT_TRUE(QTest::qWaitFor([this] { return Panel->IsGridEditing(); }, 5000)) << "F2 opens the cell editor";
  // The key goes to the widget with the focus, which is now the cell editor and not the grid. Esc
  // there ends the editing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Panel->IsGridEditing(); }, 5000));

  // The SQL tab selects its current editor's view; typing goes there.
  ClickTab(Pages, 2);
  EXPECT_TRUE(QTest::qWaitFor([&Editors] { return Editors[0]->hasFocus(); }, 5000));
  QTest::keyClicks(Editors[0], QStringLiteral("select * from customers;"));
  EXPECT_EQ(Editors[0]->toPlainText(), QStringLiteral("select * from customers;"));
  // Two steps up from the editor lead over its view to its sheet, and PagesOf finds the nested
  // page control from there.
  ClickTab(PagesOf(Editors[1]->parentWidget()->parentWidget()), 1);
  EXPECT_TRUE(QTest::qWaitFor([&Editors] { return Editors[1]->hasFocus(); }, 5000));

  // The File menu lists the recent databases; a click reopens one; Esc closes the menu.
  auto *MenuBar = Form->findChild<QMenuBar *>(QStringLiteral("bar_MainMenu"));
  auto *FileMenu = Form->findChild<QMenu *>(QStringLiteral("bar_MainMenu_miFile"));
  auto *Reopen = Form->findChild<QMenu *>(QStringLiteral("bar_MainMenu_miFileReopen"));
  ASSERT_TRUE(MenuBar && FileMenu && Reopen);
  QTest::mouseClick(MenuBar, Qt::LeftButton, Qt::NoModifier, MenuBar->actionGeometry(FileMenu->menuAction()).center());
  EXPECT_TRUE(QTest::qWaitFor([FileMenu] { return FileMenu->isVisible(); }, 5000));
  auto *List = Reopen->findChild<TRecentFileList *>();
  ASSERT_NE(List, nullptr);
  ASSERT_EQ(List->Entries().size(), 2);
  // Entry 1 is the second name stored, so the menu keeps the order of the setting. The entry is
  // triggered directly, so the submenu need not be open.
  List->Entries()[1]->trigger();
  EXPECT_EQ(Reopened.Files, QStringList{QStringLiteral("/home/tessera/data/orders.db")});
  QTest::keyClick(FileMenu, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([FileMenu] { return !FileMenu->isVisible(); }, 5000));

  // The styles combo sits at the end of the last toolbar and writes the setting.
  QComboBox *Styles = Panel->StylesCombo();
  ASSERT_NE(Styles, nullptr);
  EXPECT_EQ(Styles->count(), GetLookAndFeelNames().size());
  Styles->setFocus();
  // End goes to the last entry, and the setting then reads "Native", so that name must stand last
  // in the list.
  QTest::keyClick(Styles, Qt::Key_End);
  EXPECT_EQ(Settings->LookAndFeel(), QStringLiteral("Native"));

  // What the window shows, captured.
  Panel->DoProgress(QStringLiteral("Counting records"), 3, 4);
  EXPECT_EQ(Panel->StatusBar()->currentMessage(), QStringLiteral("Counting records 3 of 4, 75.00%"));
  // Lets pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  // grab() lets the form paint itself into an image, so other windows lying over it do not matter.
  // The image is in device pixels, hence the factor in the size check.
  const QImage Shot = Form->grab().toImage();
  ASSERT_FALSE(Shot.isNull());
  EXPECT_EQ(Shot.size(), Form->size() * Form->devicePixelRatio());
  // Removes the file of an earlier run, so that the last check cannot pass on an old picture.
  QFile::remove(QStringLiteral(TM_SCREENSHOT_PATH));
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_SCREENSHOT_PATH)));
  EXPECT_TRUE(QFile::exists(QStringLiteral(TM_SCREENSHOT_PATH)));
}

} // namespace

int main(int argc, char **argv) {
  // The set-up is passed on as a function and run by RunAllWidgetTests. The main view is
  // registered after the libraries and the common part, and its factory is initialized last.
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterTesseraCommon();
    RegisterOrloControls();
    RegisterTesseraMainView();
    InitializeMainViewFactory();
  });
}
