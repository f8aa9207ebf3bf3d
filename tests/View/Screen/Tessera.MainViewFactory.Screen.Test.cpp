// The main window as the main view factory makes it, on an X server: title, menus, toolbars, header and status
// bar, and the keys shared by several commands firing by focus. Saved as TesseraMainViewFactory.png.
#include "Tessera.MainView.h"
#include "Tessera.MainViewFactory.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.Settings.h"

#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.PageControl.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.StatusBar.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.Testing.h"
#include "Tessera.ObjectTree.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.ViewFactory.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace MainViewFactoryScreenStandIns {

/// The Design tab's view model: its real class lives in a library above the views.
class TTesseraDesignViewModel : public TViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TTesseraDesignViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

/// A focusable data grid as the main window recognises it.
class TFakeGrid : public QWidget {
  Q_OBJECT
  Q_PROPERTY(TField *SelectedField READ SelectedField)
public:
  explicit TFakeGrid(QWidget *Parent) : QWidget(Parent) { setFocusPolicy(Qt::StrongFocus); }
  TField *SelectedField() const { return nullptr; }
};

} // namespace MainViewFactoryScreenStandIns

using namespace MainViewFactoryScreenStandIns;

namespace {

void RunDeferredCalls() {
  for (int Round = 0; Round < 5; ++Round)
    QCoreApplication::processEvents();
}

class MainWindowScreen : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ASSERT_TRUE(Work.isValid());
    // The panel's tests free the type mappings after each test.
    InitializeTypeMappings();
    RegisterClass<TTesseraDesignViewModel>();
    Settings = std::make_unique<TTesseraSettings>();
    Settings->SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
    const std::shared_ptr<IInterface> Served(std::shared_ptr<IInterface>(), static_cast<IInterface *>(Settings.get()));
    for (const TGUID &IID : {ITesseraBaseSettings::IID, IUISettings::IID, ITesseraUISettings::IID,
                             IKeyValueSettings::IID, IPlacementSettings::IID})
      Overrides.push_back(std::make_unique<TServiceOverride>(IID, Served));
    ViewModel = new TTesseraMainViewModel();
    for (TOrloAction *Action : *ViewModel->Actions())
      if (!Action->OnExecute())
        Action->SetOnExecute(TNotifyEvent(this, Action, [this, Action](QObject *) { Executed << Action->Name(); }));
    Form = qobject_cast<QWidget *>(TViewFactory::CreateView(ViewModel));
    ASSERT_TRUE(Form);
    Panel = TTesseraMainViewPanel::Instance();
    ASSERT_TRUE(Panel);
    Form->resize(1100, 700);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.data()));
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.data()));
    RunDeferredCalls();
  }

  void TearDown() override {
    delete ViewModel.data();
    delete Form.data();
    Overrides.clear();
    Settings.reset();
    UnregisterClass(&TTesseraDesignViewModel::staticMetaObject);
    SetAsyncShutdown(false);
    FinalizeTypeMappings();
  }

  QTemporaryDir Work;
  std::unique_ptr<TTesseraSettings> Settings;
  std::vector<std::unique_ptr<TServiceOverride>> Overrides;
  QPointer<TTesseraMainViewModel> ViewModel;
  QPointer<QWidget> Form;
  TTesseraMainViewPanel *Panel = nullptr;
  QStringList Executed;
};

TEST_F(MainWindowScreen, OpensWithTitleMenusToolbarsHeaderAndStatusBar) {
  EXPECT_EQ(Form->windowTitle(), ViewModel->Title());
  auto *MenuBar = Form->findChild<QMenuBar *>(QStringLiteral("bar_MainMenu"));
  ASSERT_TRUE(MenuBar);
  EXPECT_TRUE(MenuBar->isVisible());
  EXPECT_GE(MenuBar->actions().size(), 5);
  int VisibleToolbars = 0;
  for (const QToolBar *Bar : Form->findChildren<QToolBar *>())
    VisibleToolbars += Bar->isVisible() && Bar != Panel->HeaderPanel() ? 1 : 0;
  EXPECT_GE(VisibleToolbars, 1);
  EXPECT_TRUE(Panel->HeaderPanel()->isVisible());
  EXPECT_TRUE(Panel->StatusBar()->isVisible());
  EXPECT_EQ(Panel->DriverLabelCaption(), ViewModel->DriverDescription());
  EXPECT_EQ(Panel->QueryStatus(), QStringLiteral("Ready"));

  const QImage Shot = Form->grab().toImage();
  ASSERT_FALSE(Shot.isNull());
  QFile::remove(QStringLiteral(TM_FACTORY_SCREENSHOT_PATH));
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_FACTORY_SCREENSHOT_PATH)));
}

TEST_F(MainWindowScreen, SharedKeysFireTheCommandOfTheFocusedPart) {
  const QString File = Work.filePath(QStringLiteral("keys.db"));
  QFile(File).open(QIODevice::WriteOnly);
  ViewModel->MetadataList()->OpenDatabase(File, QStringLiteral("keys"), false, QByteArray());
  TDLSQLiteMetadata *Metadata = ViewModel->CurrentMetadata();
  Metadata->Database()->Execute(QStringLiteral("create table t1(id integer primary key, a)"));
  Metadata->Database()->Execute(QStringLiteral("insert into t1(a) values (1), (2)"));
  Metadata->Refresh();
  QObject *T1 = Metadata->Tables()->GetItem(0);
  TOrloObjectListBase Selection(false);
  Selection.Add(T1);
  ViewModel->MetadataList()->SetCurrentItem(T1);
  ViewModel->SetSelection(&Selection);

  // The tree: Del deletes the selected object. The tree answers focus and current item with its own
  // selection from the event loop; the test's selection comes after that.
  Panel->TreeView()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this] { return ViewModel->ActiveControl() == Panel->TreeView(); }, 2000));
  RunDeferredCalls();
  ViewModel->SetSelection(&Selection);
  RunDeferredCalls();
  ASSERT_TRUE(FindBarAction(Form, QStringLiteral("acDeleteItem"))->isEnabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_EQ(Executed, QStringList{QStringLiteral("acDeleteItem")});

  // A grid in a tab: Ctrl+C copies its records.
  QWidget *Page = Panel->CreateViewContainer();
  auto *Layout = new QVBoxLayout(Page);
  auto *Grid = new TFakeGrid(Page);
  auto *Editor = new QPlainTextEdit(Page);
  Layout->addWidget(Grid);
  Layout->addWidget(Editor);
  qobject_cast<QTabWidget *>(Panel->PageControl())->setCurrentWidget(Page);
  TDLSQLDataSet DataSet;
  DataSet.SetDatabase(Metadata->Database());
  DataSet.SetSQLStr(QStringLiteral("select * from t1"));
  DataSet.Open();
  Grid->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this, Grid] { return ViewModel->ActiveControl() == Grid; }, 2000));
  ViewModel->SetCurrentDataSet(&DataSet);
  RunDeferredCalls();
  Executed.clear();
  QTest::keyClick(Grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Executed, QStringList{QStringLiteral("acCopyRecords")});

  // An editor keeps its own copy: no command runs.
  Editor->setPlainText(QStringLiteral("select 1"));
  Editor->selectAll();
  Editor->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this, Editor] { return ViewModel->ActiveControl() == Editor; }, 2000));
  RunDeferredCalls();
  Executed.clear();
  QTest::keyClick(Editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Executed, QStringList());

  ViewModel->SetCurrentDataSet(nullptr);
  DataSet.Close();
  ViewModel->SetSelection(nullptr);
}

} // namespace

#include "Tessera.MainViewFactory.Screen.Test.moc"
