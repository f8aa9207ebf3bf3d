/*
 * Exercises the builder of menus and toolbars, the recent-file lists and the shortcut dispatcher
 * on real Qt widgets. A fixture declares actions, a menu and a toolbar by name; SetupBarManager
 * turns them into widgets and items below the fixture's window, and the tests find these by their
 * object names. Changes then have to flow from a declared action to its built items, while a
 * triggered item has to end in the fixture's counter. The recent-file and toolbar visibility tests
 * also change a bound property and expect the built objects to follow. The dispatcher test needs
 * no declarations and registers its actions directly.
 */
#include "Orlo.UI.DX.h"

#include "Orlo.UI.Settings.Intf.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.Menus.h"
#include "Platform.Interfaces.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// A settings service with fixed answers, where only ShowToolbar has state behind it. The other
// setters drop their value, so a test cannot change those settings by calling them. ShowToolbar is
// also a Qt property, which lets property binding read it by name.
class TFakeUISettings : public QObject, public IInterface, public IUISettings {
  Q_OBJECT
  Q_PROPERTY(bool ShowToolbar READ ShowToolbar WRITE SetShowToolbar)
public:
  void SetApplicationFont(const TFont *) override {}
  void SetMenuFont(const TFont *) override {}
  void SetEditorFont(const TFont *) override {}
  TFont *ApplicationFont() const override { return nullptr; }
  TFont *MenuFont() const override { return nullptr; }
  TFont *EditorFont() const override { return nullptr; }
  bool ShowFilter() const override { return true; }
  void SetShowFilter(bool) override {}
  bool CellSelect() const override { return false; }
  void SetCellSelect(bool) override {}
  bool ShowCellHints() const override { return false; }
  void SetShowCellHints(bool) override {}
  bool CellAutoHeight() const override { return false; }
  void SetCellAutoHeight(bool) override {}
  bool ShowImages() const override { return false; }
  void SetShowImages(bool) override {}
  bool ShowNullValues() const override { return true; }
  void SetShowNullValues(bool) override {}
  bool ShowHyperlinks() const override { return false; }
  void SetShowHyperlinks(bool) override {}
  bool ThumbTracking() const override { return false; }
  void SetThumbTracking(bool) override {}
  int MaxTextSize() const override { return 1; }
  TShowResults ShowResults() const override { return srGrid; }
  void SetMaxTextSize(int) override {}
  void SetShowResults(TShowResults) override {}
  bool WordWrap() const override { return true; }
  void SetWordWrap(bool) override {}
  int TabWidth() const override { return 2; }
  void SetTabWidth(int) override {}
  bool AutoSaveFiles() const override { return true; }
  void SetAutoSaveFiles(bool) override {}
  bool ShowEditButtons() const override { return true; }
  void SetShowEditButtons(bool) override {}
  bool HighlightSuspiciousValues() const override { return true; }
  void SetHighlightSuspiciousValues(bool) override {}
  bool LargeToolbarIcons() const override { return false; }
  void SetLargeToolbarIcons(bool) override {}
  bool SmartTabs() const override { return true; }
  void SetSmartTabs(bool) override {}
  TOrloObjectListBase *Highlighters() const override { return nullptr; }
  void SetHighlighters(const TOrloObjectListBase *) override {}
  bool ImmediateEditor() const override { return false; }
  void SetImmediateEditor(bool) override {}
  bool ShowToolbar() const { return FShowToolbar; }
  void SetShowToolbar(bool Value) {
    FShowToolbar = Value;
    // Calling an empty std::function throws, so the callback is run only when one is set. It runs
    // after the value is stored and therefore can read the new state back.
    if (FNotify)
      FNotify(Value);
  }
  std::function<void(bool)> FNotify;

private:
  bool FShowToolbar = true;
};

// Holds the file list that the recent-files menu follows. The announced name has to match the Qt
// property and the name given to AddRecentFilesList, or the menu would not learn of a change.
class TRecentSource : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QStringList RecentFiles READ RecentFiles WRITE SetRecentFiles)
public:
  QStringList RecentFiles() const { return FRecentFiles; }
  void SetRecentFiles(const QStringList &Value) {
    // The list is stored before the announcement, so a listener that reads the property at once
    // gets the new files. An equal list is announced too.
    FRecentFiles = Value;
    NotifyPropertyChanged(QStringLiteral("RecentFiles"));
  }

private:
  QStringList FRecentFiles;
};

namespace {
// Stands in for a command handler: it ignores the sender and only counts, so a test can tell how
// often a command ran.
class TCounter : public QObject {
public:
  void Execute(QObject *) { ++Count; }
  int Count = 0;
};

/// A window with the declarations of a small main menu and one toolbar.
struct TBarFixture {
  TBarFixture() {
    // Declarations refer to each other by name: a menu or toolbar entry gives its own name, then
    // its parent's, then its action's. The key code 0x4000 | 'O' means Ctrl+O.
    Actions.Add(QStringLiteral("actOpen"), QStringLiteral("&Open"), QStringLiteral("pngFileOpen"),
                TNotifyEvent(&Counter, &TCounter::Execute), 0x4000 | 'O');
    Actions.Add(QStringLiteral("actExit"), QStringLiteral("E&xit"), QString());
    Menu.AddSubItem(QStringLiteral("miFile"), QString(), QStringLiteral("&File"));
    Menu.Add(QStringLiteral("miFileOpen"), QStringLiteral("miFile"), QStringLiteral("actOpen"), QString());
    Menu.AddSeparator(QStringLiteral("miFile"));
    Menu.AddSubItem(QStringLiteral("miFileReopen"), QStringLiteral("miFile"), QStringLiteral("&Reopen"));
    Menu.Add(QStringLiteral("miFileExit"), QStringLiteral("miFile"), QStringLiteral("actExit"), QString());
    Toolbars.Add(QStringLiteral("Standard"), QString(), QString(), QStringLiteral("Standard"));
    Toolbars.Add(QStringLiteral("Open"), QStringLiteral("Standard"), QStringLiteral("actOpen"), QString());
    new QVBoxLayout(&Window);
  }
  // Members are destroyed in reverse order, so Window and the widgets it owns go first, while the
  // declarations and the counter they may refer to still exist.
  TCounter Counter;
  TOrloActionList Actions;
  TOrloMenu Menu;
  TOrloMenu Toolbars;
  QWidget Window;
};

// Searches all levels below Root but not Root itself, and gives null when no child has both this
// type and this name. Callers therefore assert the result before they use it.
template <typename T> T *Find(QObject *Root, const QString &Name) {
  return Root->findChild<T *>(Name);
}
} // namespace

TEST(BarManager, NamesGroupsAndFollowsTheDeclarations) {
  auto Settings = std::make_shared<TFakeUISettings>();
  // The fake is in place before the bars are built, because the end of the test changes its
  // ShowToolbar and expects the built toolbar to follow.
  TServiceOverride Override(IUISettings::IID, Settings);
  TBarFixture F;
  SetupBarManager(&F.Actions, &F.Menu, &F.Toolbars, &F.Window);

  auto *FileMenu = Find<QMenu>(&F.Window, QStringLiteral("bar_MainMenu_miFile"));
  ASSERT_NE(FileMenu, nullptr);
  EXPECT_NE(Find<QMenuBar>(&F.Window, QStringLiteral("bar_MainMenu")), nullptr);
  auto *Open = Find<TBarItem>(&F.Window, QStringLiteral("bar_MainMenu_miFileOpen"));
  ASSERT_NE(Open, nullptr);
  auto *Reopen = Find<QMenu>(&F.Window, QStringLiteral("bar_MainMenu_miFileReopen"));
  ASSERT_NE(Reopen, nullptr);
  EXPECT_FALSE(Open->property("BeginGroup").toBool());
  EXPECT_TRUE(Reopen->menuAction()->property("BeginGroup").toBool());
  const QList<QAction *> Entries = FileMenu->actions();
  // The four entries are Open, the separator, Reopen and Exit. The declared separator shows in two
  // ways: as an action of its own at index 1 and as the BeginGroup mark on Reopen, the entry after
  // it.
  ASSERT_EQ(Entries.size(), 4);
  EXPECT_TRUE(Entries[1]->isSeparator());
  // The key is part of the text, after a tab, which Qt menus draw in the shortcut column. The
  // native form of the key differs between platforms, so the expected text is computed.
  EXPECT_EQ(Open->text(), QStringLiteral("&Open\t") + QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText));
  EXPECT_FALSE(Open->icon().isNull());
  EXPECT_FALSE(Open->icon().pixmap(16, QIcon::Disabled).isNull());

  // Caption, enabled and visible of the declared action reach the menu item and the toolbar button.
  TOrloAction *Declared = F.Actions.GetItemByName(QStringLiteral("actOpen"));
  auto *Button = Find<TBarItem>(&F.Window, QStringLiteral("tbitem_Open"));
  ASSERT_NE(Button, nullptr);
  Declared->SetCaption(QStringLiteral("&Load"));
  EXPECT_TRUE(Open->text().startsWith(QStringLiteral("&Load\t")));
  EXPECT_EQ(Button->toolTip(), QStringLiteral("&Load"));
  Declared->SetEnabled(false);
  EXPECT_FALSE(Open->isEnabled());
  EXPECT_FALSE(Button->isEnabled());
  Declared->SetEnabled(true);
  Declared->SetVisible(false);
  EXPECT_FALSE(Open->isVisible());
  Declared->SetVisible(true);
  // Both items have to be enabled again by now, since QAction::trigger does nothing on a disabled
  // action. Each one runs the same declared command, which makes the count two.
  Open->trigger();
  Button->trigger();
  EXPECT_EQ(F.Counter.Count, 2);

  auto *Bar = Find<QToolBar>(&F.Window, QStringLiteral("bar_Standard"));
  ASSERT_NE(Bar, nullptr);
  // A child widget counts as visible only while its window is shown; without this call the toolbar
  // would report hidden from the start and the next check would fail.
  F.Window.show();
  EXPECT_TRUE(Bar->isVisible());
  Settings->SetShowToolbar(false);
  // The setter of the fake announces nothing, so the change is passed to the binding by hand; the
  // toolbar hides in response to this call.
  PropertyBinding().ComponentChange(Settings.get());
  EXPECT_FALSE(Bar->isVisible());
}

// The hint, and the reason a command cannot run, are what its button and menu entry show on hover and in the
// status bar; a menu entry shows a tooltip only when it says more than the entry's caption.
TEST(BarManager, HintsAndReasonsReachTooltipsAndStatusTips) {
  TBarFixture F;
  SetupBarManager(&F.Actions, &F.Menu, &F.Toolbars, &F.Window);
  TOrloAction *Declared = F.Actions.GetItemByName(QStringLiteral("actOpen"));
  auto *Open = Find<TBarItem>(&F.Window, QStringLiteral("bar_MainMenu_miFileOpen"));
  auto *Button = Find<TBarItem>(&F.Window, QStringLiteral("tbitem_Open"));
  auto *FileMenu = Find<QMenu>(&F.Window, QStringLiteral("bar_MainMenu_miFile"));
  ASSERT_TRUE(Open && Button && FileMenu);
  EXPECT_TRUE(FileMenu->toolTipsVisible());
  // One row of hint and disabled reason with the result expected from them. A reason wins over a
  // hint and disables the command; with neither, the button falls back to the caption. ButtonTip
  // is also the status tip of both items.
  struct TCase {
    const char *Name;
    QString Hint;
    QString Reason;
    bool Enabled;
    QString ButtonTip;
    QString MenuTip;
  };
  const QString Caption = QStringLiteral("&Open");
  const QString Hint = QStringLiteral("Opens a database file");
  const QString Reason = QStringLiteral("Opening is not available in this version.");
  const TCase Cases[] = {
      {"CaptionOnly", QString(), QString(), true, Caption, QString()},
      {"Hint", Hint, QString(), true, Hint, Hint},
      {"ReasonOverHint", Hint, Reason, false, Reason, Reason},
      {"ReasonAlone", QString(), Reason, false, Reason, Reason},
      {"HintBackWhenLifted", Hint, QString(), true, Hint, Hint},
  };
  // The rows share one action and run in order, so state carries over. The last row passes only if
  // clearing the reason both enables the command again and brings the hint back.
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    Declared->SetHint(C.Hint);
    Declared->SetDisabledReason(C.Reason);
    EXPECT_EQ(Button->isEnabled(), C.Enabled);
    EXPECT_EQ(Open->isEnabled(), C.Enabled);
    EXPECT_EQ(Button->toolTip(), C.ButtonTip);
    EXPECT_EQ(Button->statusTip(), C.ButtonTip);
    EXPECT_EQ(Open->statusTip(), C.ButtonTip);
    // A row without a menu tip is not compared, because QAction::toolTip makes up a tip from the
    // text when none is set and so would not come back empty.
    if (!C.MenuTip.isEmpty()) {
      EXPECT_EQ(Open->toolTip(), C.MenuTip);
    }
  }
  // While the reason holds, the command-state rules cannot enable it.
  Declared->SetDisabledReason(Reason);
  // The reason is set first and the enable request comes second, so this checks that a later
  // request does not override the reason. The trigger below must then leave the counter at zero.
  Declared->SetEnabled(true);
  EXPECT_FALSE(Button->isEnabled());
  Button->trigger();
  EXPECT_EQ(F.Counter.Count, 0);
}

// A declaration that names an unknown action or an unknown bar has to stop the build with an
// assertion. The first case catches it by hand to check that the message names the missing action;
// the second only needs the type.
TEST(BarManager, MissingActionOrBarIsAnAssertion) {
  TBarFixture F;
  F.Menu.Add(QStringLiteral("miBroken"), QString(), QStringLiteral("actNoSuch"), QStringLiteral("Broken"));
  try {
    SetupBarManager(&F.Actions, &F.Menu, &F.Toolbars, &F.Window);
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("Action not found: actNoSuch")));
  }
  TBarFixture G;
  // The button's toolbar declaration is renamed after the button was declared, so no bar carries its name.
  TOrloMenu Orphans;
  Orphans.Add(QStringLiteral("Other"), QString(), QString(), QStringLiteral("Other"));
  Orphans.Add(QStringLiteral("Btn"), QStringLiteral("Other"), QStringLiteral("actOpen"), QString());
  // Only the bar's own name changes. The button still gives "Other" as its parent, and that name
  // no longer leads anywhere.
  Orphans.Items(0)->SetName(QStringLiteral("Renamed"));
  EXPECT_THROW(SetupBarManager(&G.Actions, &G.Menu, &Orphans, &G.Window), EAssertionFailed);
}

TEST(BarManager, PopupsAreNumberedPerBuild) {
  TBarFixture F;
  SetupBarManager(&F.Actions, &F.Menu, &F.Toolbars, &F.Window);
  TOrloMenu PopupMenu;
  PopupMenu.Add(QStringLiteral("miOpen"), QString(), QStringLiteral("actOpen"), QString());
  QMenu Popup;
  Popup.setObjectName(QStringLiteral("pmGrid"));
  // Building twice into the same popup adds entries and keeps the earlier ones, so two actions are
  // expected, told apart by the build number in their names.
  BuildPopupMenu(&F.Actions, &PopupMenu, &Popup, &F.Window);
  BuildPopupMenu(&F.Actions, &PopupMenu, &Popup, &F.Window);
  QStringList Names;
  for (const QAction *Action : Popup.actions())
    Names.append(Action->objectName());
  ASSERT_EQ(Names.size(), 2);
  // An entry is named popup, number, item, joined by underscores, and section 1 is the number.
  // Only the step from one build to the next is checked, since the starting number can depend on
  // builds made before.
  const QString First = Names[0].section(QLatin1Char('_'), 1, 1);
  const QString Second = Names[1].section(QLatin1Char('_'), 1, 1);
  EXPECT_EQ(Second.toInt(), First.toInt() + 1);
  EXPECT_EQ(Names[0], QStringLiteral("pmGrid_") + First + QStringLiteral("_miOpen"));
}

TEST(BarManager, RecentFilesShowTenAndFollowTheirList) {
  TBarFixture F;
  SetupBarManager(&F.Actions, &F.Menu, &F.Toolbars, &F.Window);
  TRecentSource Source;
  QStringList Clicked;
  // The menu entry was declared as miFileReopen, so this spelling also checks that the lookup
  // ignores case. The source is still empty here; the files arrive later through its property
  // announcement.
  AddRecentFilesList(&F.Window, QStringLiteral("miFILEREOPEN"),
                     [&Clicked](const QString &FileName) { Clicked.append(FileName); }, &Source,
                     QStringLiteral("RecentFiles"));
  // The manager is shared by the whole process and may hold other lists, so the later checks
  // compare with this count and not with fixed numbers.
  const int Registered = TRecentFilesManager::Instance().Count();
  QStringList Files;
  for (int Index = 0; Index < 12; ++Index)
    Files.append(QStringLiteral("/data/db%1.sqlite").arg(Index));
  // Qt takes a single ampersand in a menu text as a mnemonic mark, so the entry has to show it
  // doubled, while the click handler must still get the real path.
  Files[0] = QStringLiteral("/data/a&b.db");
  Source.SetRecentFiles(Files);
  auto *Reopen = Find<QMenu>(&F.Window, QStringLiteral("bar_MainMenu_miFileReopen"));
  ASSERT_NE(Reopen, nullptr);
  auto *List = Reopen->findChild<TRecentFileList *>();
  ASSERT_NE(List, nullptr);
  // Twelve files were set, and the menu keeps the first ten of them in their order.
  ASSERT_EQ(List->Entries().size(), 10);
  EXPECT_EQ(List->Entries()[0]->text(), QStringLiteral("/data/a&&b.db"));
  List->Entries()[0]->trigger();
  EXPECT_EQ(Clicked, QStringList{QStringLiteral("/data/a&b.db")});
  // A click without a file name must not reach the handler, so the number of clicks stays at one.
  TRecentFilesManager::Instance().RecentFileClick(List, QString());
  EXPECT_EQ(Clicked.size(), 1);
  // Registering the list again replaces its handler.
  QStringList Replaced;
  // The same list is already registered, so the count stays as it was and the old handler hears
  // nothing of the next click.
  TRecentFilesManager::Instance().Register(List, [&Replaced](const QString &FileName) { Replaced.append(FileName); });
  EXPECT_EQ(TRecentFilesManager::Instance().Count(), Registered);
  List->Entries()[1]->trigger();
  EXPECT_EQ(Clicked.size(), 1);
  EXPECT_EQ(Replaced, QStringList{QStringLiteral("/data/db1.sqlite")});
  // The list is a child of this menu and is destroyed with it, which has to take its registration
  // away too. The menu leaves its parent while it is deleted, so the fixture's window does not
  // delete it again.
  delete Reopen;
  EXPECT_EQ(TRecentFilesManager::Instance().Count(), Registered - 1);
}

// Two actions share Ctrl+C. One is registered for a single widget and the other for the whole
// window, and focus decides between them. A read-only line edit plays the part of the tree.
TEST(ShortcutDispatcher, SharedKeyPicksByFocusAndEditorsKeepTheirKeys) {
  QWidget Window;
  auto *Layout = new QVBoxLayout(&Window);
  auto *Edit = new QLineEdit(QStringLiteral("copied text"), &Window);
  auto *Tree = new QLineEdit(&Window);
  Tree->setReadOnly(true);
  Layout->addWidget(Edit);
  Layout->addWidget(Tree);
  TCounter TreeCopy;
  TCounter RecordsCopy;
  auto *TreeAction = new TBarAction(&Window);
  auto *RecordsAction = new TBarAction(&Window);
  QObject::connect(TreeAction, &QAction::triggered, [&] { TreeCopy.Execute(nullptr); });
  QObject::connect(RecordsAction, &QAction::triggered, [&] { RecordsCopy.Execute(nullptr); });
  TreeAction->SetShortCut(0x4000 | 'C');
  RecordsAction->SetShortCut(0x4000 | 'C');
  TShortcutDispatcher *Dispatcher = TShortcutDispatcher::Of(&Window);
  Dispatcher->Register(TreeAction, Tree);
  Dispatcher->Register(RecordsAction);
  Window.show();
  // Keyboard focus takes effect only in the active window, so the window is shown and activated
  // before any focus is set.
  QApplication::setActiveWindow(&Window);

  QApplication::clipboard()->clear();
  Edit->setFocus();
  Edit->selectAll();
  // This goes through real key handling: the focused editor has a use for Ctrl+C and copies its
  // selection, so neither action may run. The clipboard was cleared before, so the text can only
  // come from this key press.
  QTest::keyClick(Edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied text"));
  EXPECT_EQ(TreeCopy.Count + RecordsCopy.Count, 0);

  // Calling Dispatch directly passes over the editor's own claim to the key. Focus is in Edit,
  // outside the widget of the first action, so the window-wide action runs.
  EXPECT_TRUE(Dispatcher->Dispatch(QKeySequence(Qt::CTRL | Qt::Key_C)));
  EXPECT_EQ(RecordsCopy.Count, 1);
  Tree->setFocus();
  EXPECT_TRUE(Dispatcher->Dispatch(QKeySequence(Qt::CTRL | Qt::Key_C)));
  EXPECT_EQ(TreeCopy.Count, 1);
  // With focus still in Tree, the disabled action is passed over and the key falls back to the
  // window-wide one. Once that is disabled too, Dispatch reports that nothing took the key.
  TreeAction->setEnabled(false);
  EXPECT_TRUE(Dispatcher->Dispatch(QKeySequence(Qt::CTRL | Qt::Key_C)));
  EXPECT_EQ(RecordsCopy.Count, 2);
  RecordsAction->setEnabled(false);
  EXPECT_FALSE(Dispatcher->Dispatch(QKeySequence(Qt::CTRL | Qt::Key_C)));
}

TEST(BarManager, ShortcutCodesAndLookAndFeel) {
  // A code is a key in the low byte plus modifier bits, 0x4000 for Ctrl and 0x2000 for Shift. Plus
  // and minus on the keypad must keep the keypad modifier, or they would equal the keys of the
  // main block.
  EXPECT_EQ(ShortCutToKeySequence(0x4000 | 'C'), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_EQ(ShortCutToKeySequence(0x2000 | 0x74), QKeySequence(Qt::SHIFT | Qt::Key_F5));
  EXPECT_EQ(ShortCutToKeySequence(0x2E), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(ShortCutToKeySequence(0x4000 | 0x6B), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
  EXPECT_EQ(ShortCutToKeySequence(0x4000 | 0x6D), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));
  EXPECT_EQ(ShortCutToKeySequence(0x4000 | 0xBF), QKeySequence(Qt::CTRL | Qt::Key_Slash));
  EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
  EXPECT_EQ(GetLookAndFeelNames(), (QStringList{QStringLiteral("Flat"), QStringLiteral("Standard"),
                                                QStringLiteral("Ultra Flat"), QStringLiteral("Office"),
                                                QStringLiteral("Native")}));
}

#include "Orlo.UI.DX.Test.moc"
