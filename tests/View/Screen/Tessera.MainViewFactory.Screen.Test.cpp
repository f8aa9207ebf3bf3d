// The main window as the main view factory makes it, on an X server: title, menus, toolbars, header and status
// bar, and the keys shared by several commands firing by focus. Saved as TesseraMainViewFactory.png. Files that
// do not open through File > Open are reported and left as they were; a window with an open database, an
// attached schema and record counts is saved as TesseraMainViewDatabases.png.
#include "MainWindowScreenFixture.h"

#include "Tessera.MainView.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.Settings.h"

#include "Orlo.PageControl.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.StatusBar.h"
#include "Orlo.System.Collections.h"
#include "Tessera.ObjectTree.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.OpenDialog.Intf.h"
#include "Orlo.MessageDlg.Intf.h"
#include "TesseraDatabaseDialogsAnswerer.h"
#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace MainViewFactoryScreenStandIns {

/// A focusable data grid as the main window recognises it.
class TFakeGrid : public QWidget {
  Q_OBJECT
  Q_PROPERTY(TField *SelectedField READ SelectedField)
public:
  // A plain QWidget takes no focus from Tab or a click; StrongFocus lets it take both, as a real
  // grid would.
  explicit TFakeGrid(QWidget *Parent) : QWidget(Parent) { setFocusPolicy(Qt::StrongFocus); }
  // The property needs a getter to be readable. No column is ever selected here, so it answers
  // null.
  TField *SelectedField() const { return nullptr; }
};

} // namespace MainViewFactoryScreenStandIns

using namespace MainViewFactoryScreenStandIns;
using namespace MainWindowScreenTesting;

namespace {

using TestSupport::FileDigest;
using TestSupport::RunSQLite3;

/// Every text of the tree's model, depth first.
QStringList TreeTexts(const QAbstractItemModel *Model, const QModelIndex &Parent = QModelIndex()) {
  // The default invalid index stands for the root, so a call without a parent covers the whole
  // model. A row's text goes in before its children's: A with child B, then C, gives A, B, C.
  // Column 0 alone is read, and a null model gives an empty list.
  QStringList Result;
  if (!Model)
    return Result;
  for (int Row = 0; Row < Model->rowCount(Parent); ++Row) {
    const QModelIndex Index = Model->index(Row, 0, Parent);
    Result << Index.data().toString();
    Result << TreeTexts(Model, Index);
  }
  return Result;
}

/// The File menu's item of the named command.
QAction *FileMenuItem(QWidget *Form, const QString &ActionName) {
  // Looks the command up first, then goes through every menu under the form for the first bar item
  // bound to that same action object. Null when the form has no such command or no menu carries
  // it, so callers must check.
  QAction *Command = FindBarAction(Form, ActionName);
  if (!Command)
    return nullptr;
  for (QMenu *Menu : Form->findChildren<QMenu *>())
    for (QAction *Item : Menu->actions())
      if (auto *Entry = qobject_cast<TBarItem *>(Item); Entry && Entry->Action() == Command)
        return Item;
  return nullptr;
}

// The path is fixed when the tests are built. An empty string means that the build has no such
// library, and the encryption test skips itself on it.
QString SQLCipher4() {
#if defined(TM_SQLCIPHER4_PATH)
  return QStringLiteral(TM_SQLCIPHER4_PATH);
#else
  return QString();
#endif
}

/// The window of the main view model with every command that has no handler of its own recorded in `Executed`
/// when it runs.
class MainWindowScreen : public TMainWindowScreenFixture {
protected:
  // Commands that already have a handler keep it, so opening and closing files still does the real
  // work in these tests. The others get a handler that merely notes their name, which lets a key
  // press be checked without side effects.
  void PrepareViewModel() override {
    for (TOrloAction *Action : *ViewModel->Actions())
      if (!Action->OnExecute()) {
        // The handler holds plain pointers to the fixture and the action, so both must outlive any
        // run of the command.
        Action->SetOnExecute(TNotifyEvent(this, Action, [this, Action](QObject *) { Executed << Action->Name(); }));
        Action->SetDisabledReason(QString());
      }
  }

  // Names in the order the commands ran. Comparing it with a one-name list proves both that the
  // right command ran and that no other command sharing the key ran with it.
  QStringList Executed;
};

TEST_F(MainWindowScreen, OpensWithTitleMenusToolbarsHeaderAndStatusBar) {
  EXPECT_EQ(Form->windowTitle(), ViewModel->Title());
  auto *MenuBar = Form->findChild<QMenuBar *>(QStringLiteral("bar_MainMenu"));
  ASSERT_TRUE(MenuBar);
  EXPECT_TRUE(MenuBar->isVisible());
  EXPECT_GE(MenuBar->actions().size(), 5);
  // The header panel is left out of the count, so it cannot pass for a visible toolbar by itself.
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
  // The old picture goes first, so that a failed save cannot leave one from an earlier run in its
  // place.
  QFile::remove(QStringLiteral(TM_FACTORY_SCREENSHOT_PATH));
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_FACTORY_SCREENSHOT_PATH)));
}

// At 1280x800 every toolbar shows whole, with large icons and with small ones: the bars take as many rows as
// they need instead of sharing one row, where each would be cut down to a few buttons and a "»".
TEST_F(MainWindowScreen, ToolbarsFitUncutAt1280x800) {
  for (const bool Large : {true, false}) {
    SCOPED_TRACE(Large ? "large icons" : "small icons");
    // The icon size changes while no window exists, so each pass lays out a fresh window built
    // with the size under test.
    FreeWindow();
    Settings->SetLargeToolbarIcons(Large);
    // A fatal failure inside a helper returns from that helper alone; this wrapper makes it end
    // the test too.
    ASSERT_NO_FATAL_FAILURE(MakeWindow(QSize(1280, 800)));
    // The limits below are measured against the form's width, so a window forced wider than 1280
    // would let the bars pass unfairly.
    ASSERT_EQ(Form->width(), 1280);
    QList<QToolBar *> Bars;
    for (QToolBar *Bar : Form->findChildren<QToolBar *>())
      if (Bar->objectName().startsWith(QLatin1String("bar_")))
        Bars << Bar;
    ASSERT_GE(Bars.size(), 8);
    // Distinct top edges in form coordinates, which is the number of rows: bars at y 30, 30 and 62
    // would count as two.
    QSet<int> Rows;
    for (QToolBar *Bar : Bars) {
      SCOPED_TRACE(Bar->objectName().toStdString());
      EXPECT_TRUE(Bar->isVisible());
      Rows.insert(Bar->mapTo(Form, QPoint(0, 0)).y());
      EXPECT_LE(Bar->mapTo(Form, QPoint(Bar->width(), 0)).x(), Form->width());
      // Qt's own button for items that did not fit. The bar may hold it hidden, so its visibility
      // is what tells whether the bar is cut.
      if (auto *More = Bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
        EXPECT_FALSE(More->isVisible()) << "cut";
      }
      // Separators and other actions that are not bar items have no button of interest, and items
      // hidden on purpose are not expected to show.
      for (QAction *Item : Bar->actions()) {
        if (!Item->isVisible() || !qobject_cast<TBarItem *>(Item))
          continue;
        QWidget *Button = Bar->widgetForAction(Item);
        ASSERT_TRUE(Button) << Item->objectName().toStdString();
        EXPECT_TRUE(Button->isVisible()) << Item->objectName().toStdString();
        // A visible button can still be clipped by its bar. Its geometry is in the bar's
        // coordinates, so the two rectangles compare directly.
        EXPECT_TRUE(Bar->rect().contains(Button->geometry())) << Item->objectName().toStdString();
      }
    }
    EXPECT_LE(Rows.size(), 2);
    // The bars end above the header panel.
    for (QToolBar *Bar : Bars)
      EXPECT_LE(Bar->mapTo(Form, QPoint(0, Bar->height())).y(), Panel->HeaderPanel()->mapTo(Form, QPoint(0, 0)).y());
    if (Large) {
      const QString Path = QFileInfo(QStringLiteral(TM_FACTORY_SCREENSHOT_PATH)).absolutePath() +
                           QStringLiteral("/TesseraMainWindow1280x800.png");
      QFile::remove(Path);
      EXPECT_TRUE(Form->grab().toImage().save(Path));
    }
  }
}

TEST_F(MainWindowScreen, SharedKeysFireTheCommandOfTheFocusedPart) {
  const QString File = Work.filePath(QStringLiteral("keys.db"));
  // Creates a file of zero length, which SQLite accepts as an empty database. The temporary QFile
  // closes it at the end of the statement.
  QFile(File).open(QIODevice::WriteOnly);
  ViewModel->MetadataList()->OpenDatabase(File, QStringLiteral("keys"), false, QByteArray());
  TDLSQLiteMetadata *Metadata = ViewModel->CurrentMetadata();
  Metadata->Database()->Execute(QStringLiteral("create table t1(id integer primary key, a)"));
  Metadata->Database()->Execute(QStringLiteral("insert into t1(a) values (1), (2)"));
  // The table was made by direct SQL, so the metadata has to be read again before Tables() can
  // give it as item 0.
  Metadata->Refresh();
  QObject *T1 = Metadata->Tables()->GetItem(0);
  TOrloObjectListBase Selection(false);
  Selection.Add(T1);
  ViewModel->MetadataList()->SetCurrentItem(T1);
  ViewModel->SetSelection(&Selection);

  // The tree: Del deletes the selected object. The tree answers focus and current item with its own
  // selection from the event loop; the test's selection comes after that.
  Panel->TreeView()->setFocus();
  // The view model learns of a focus change through the event loop, so the test waits for it
  // before it relies on the active control.
  ASSERT_TRUE(QTest::qWaitFor([this] { return ViewModel->ActiveControl() == Panel->TreeView(); }, 2000));
  RunDeferredCalls();
  ViewModel->SetSelection(&Selection);
  RunDeferredCalls();
  // Checked before the key press, so that a disabled command is told apart from a key that went to
  // the wrong place.
  ASSERT_TRUE(FindBarAction(Form, QStringLiteral("acDeleteItem"))->isEnabled());
  // The key goes to whatever widget really holds the focus, as a typed key would, and not to the
  // tree by name.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_EQ(Executed, QStringList{QStringLiteral("acDeleteItem")});

  // A grid in a tab: Ctrl+C copies its records.
  QWidget *Page = Panel->CreateViewContainer();
  auto *Layout = new QVBoxLayout(Page);
  auto *Grid = new TFakeGrid(Page);
  auto *Editor = new QPlainTextEdit(Page);
  Layout->addWidget(Grid);
  Layout->addWidget(Editor);
  // The page has to be the current tab, because a widget on a hidden page cannot take the focus.
  qobject_cast<QTabWidget *>(Panel->PageControl())->setCurrentWidget(Page);
  TDLSQLDataSet DataSet;
  DataSet.SetDatabase(Metadata->Database());
  DataSet.SetSQLStr(QStringLiteral("select * from t1"));
  DataSet.Open();
  Grid->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this, Grid] { return ViewModel->ActiveControl() == Grid; }, 2000));
  // The data set is handed over once the grid is the active control, so it describes the part that
  // has the focus when the key arrives.
  ViewModel->SetCurrentDataSet(&DataSet);
  RunDeferredCalls();
  // Drops the acDeleteItem of the step before; otherwise the exact comparison below would find two
  // names.
  Executed.clear();
  QTest::keyClick(Grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Executed, QStringList{QStringLiteral("acCopyRecords")});

  // An editor keeps its own copy: no command runs.
  Editor->setPlainText(QStringLiteral("select 1"));
  // With text selected the editor has something to copy, so Ctrl+C is a real copy for it and not
  // an idle key.
  Editor->selectAll();
  Editor->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this, Editor] { return ViewModel->ActiveControl() == Editor; }, 2000));
  RunDeferredCalls();
  Executed.clear();
  QTest::keyClick(Editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Executed, QStringList());

  // The view model was given the addresses of the local DataSet and Selection. Both are withdrawn
  // before the function ends and destroys them.
  ViewModel->SetCurrentDataSet(nullptr);
  DataSet.Close();
  ViewModel->SetSelection(nullptr);
}

/// Opens File through the File menu's "Open Database" item, as a click would (from the event loop), and waits
/// for the error message box; the message it showed.
QString OpenThroughMenuExpectingError(QWidget *Form, const QString &File) {
  // Both stand for the user's answers and have to exist before the command runs: the file dialog
  // yields File, and the message box is answered with OK.
  TestSupport::TDialogAnswerer Answerer;
  TestSupport::TQueuedOpenDialog FileDialog;
  FileDialog.Files = {File};
  Answerer.AnswerMessage(mrOk);
  QAction *Item = FileMenuItem(Form, QStringLiteral("acFileOpen"));
  EXPECT_TRUE(Item);
  // The fatal assertions of gtest cannot be used in a function that returns a value, so each
  // failed check returns by hand. The empty string then fails the caller's check for the file name
  // as well.
  if (!Item)
    return QString();
  EXPECT_TRUE(Item->isEnabled());
  // Queued, so the command starts inside the wait below and not within this call.
  QMetaObject::invokeMethod(Item, &QAction::trigger, Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Answerer.Questions.empty(); }, 30000));
  // After a timeout the list is empty, and front() on it would be undefined.
  if (Answerer.Questions.empty())
    return QString();
  EXPECT_EQ(Answerer.Questions.front().Kind, mtError);
  return Answerer.Questions.front().Text;
}

TEST_F(MainWindowScreen, FilesThatDoNotOpenAreReportedByNameAndLeftAsTheyWere) {
  TErrorMessages Errors;
  Settings->SetUseDefaultAlias(true);
  const QString NotADatabase = Work.filePath(QStringLiteral("notes.db"));
  // 28 bytes repeated 64 times make 1792, well past SQLite's 100-byte header, so the file is
  // judged by its content and not by being too short.
  ASSERT_TRUE(TestSupport::WriteFile(NotADatabase, QByteArray("Plain text, not a database.\n").repeated(64)));
  const QString Locked = Work.filePath(QStringLiteral("locked.db"));
  RunSQLite3(Locked, QStringLiteral("create table t(id integer primary key, name text);"
                                    "insert into t(name) values ('one'),('two');"));
  // Taken before the first attempt to open either file; the end of the test compares against
  // these.
  const QByteArray TextBefore = FileDigest(NotADatabase);
  const QByteArray LockedBefore = FileDigest(Locked);

  const QString Message = OpenThroughMenuExpectingError(Form, NotADatabase);
  EXPECT_TRUE(Message.contains(NotADatabase)) << Message.toStdString();
  EXPECT_TRUE(Message.contains(QStringLiteral("not a database"))) << Message.toStdString();
  // Runs the updates still queued, so that a late entry in the list or the tree would be seen by
  // the checks that follow.
  RunDeferredCalls();
  EXPECT_EQ(ViewModel->MetadataList()->Count(), 0);
  EXPECT_FALSE(TreeTexts(Panel->TreeView()->model()).join(QLatin1Char('\n')).contains(QStringLiteral("notes")));

  // The lock is held by another process, so the window meets it as it would meet a file in use by
  // another program.
  QProcess Holder;
  Holder.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), Locked});
  ASSERT_TRUE(Holder.waitForStarted());
  // The select prints after the begin has been carried out, so reading "held" tells the test that
  // the lock is in place.
  Holder.write("begin exclusive; select 'held';\n");
  // Keeps this process's events running while waiting in steps of up to 100 ms, for at most 30
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Holder.canReadLine() || Holder.waitForReadyRead(100); }, 30000));
  ASSERT_EQ(Holder.readAllStandardOutput().trimmed(), QByteArray("held"));
  const QString LockedMessage = OpenThroughMenuExpectingError(Form, Locked);
  EXPECT_TRUE(LockedMessage.contains(Locked)) << LockedMessage.toStdString();
  EXPECT_TRUE(LockedMessage.contains(QStringLiteral("locked"))) << LockedMessage.toStdString();
  RunDeferredCalls();
  EXPECT_EQ(ViewModel->MetadataList()->Count(), 0);
  EXPECT_FALSE(TreeTexts(Panel->TreeView()->model()).join(QLatin1Char('\n')).contains(QStringLiteral("locked")));
  // The lock ends without a write, so the digest of the file can still be compared with the one
  // taken before.
  Holder.write("rollback;\n.quit\n");
  Holder.closeWriteChannel();
  EXPECT_TRUE(Holder.waitForFinished(30000));

  EXPECT_EQ(FileDigest(NotADatabase), TextBefore);
  EXPECT_EQ(FileDigest(Locked), LockedBefore);
  // A journal or write-ahead log left beside the files would be a trace of the failed opens that
  // the digests do not show.
  EXPECT_EQ(QDir(Work.path()).entryList({QStringLiteral("*-journal"), QStringLiteral("*-wal")}, QDir::Files),
            QStringList());
}

TEST_F(MainWindowScreen, AnEncryptedFileWithAWrongKeyIsReportedByNameAndLeftAsItWas) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  TErrorMessages Errors;
  // The library changes while no window exists; the window made next starts with SQLCipher.
  FreeWindow();
  Settings->SetUseDefaultAlias(true);
  Settings->SetSQLiteLibrary(SQLCipher4());
  MakeWindow();
  ASSERT_TRUE(ViewModel->SupportsEncryption());
  const QString Secret = Work.filePath(QStringLiteral("secret.db"));
  // The file starts out empty, so the key given at the first open becomes its key.
  ASSERT_TRUE(TestSupport::WriteFile(Secret, QByteArray()));
  ViewModel->MetadataList()->OpenDatabase(Secret, QStringLiteral("secret"), false, QByteArray("right key"));
  // Something has to be written under the key: a file still empty would open with any key, and the
  // wrong one would not be noticed.
  ViewModel->CurrentMetadata()->Database()->Execute(QStringLiteral("create table t(id integer primary key, a)"));
  ViewModel->CurrentMetadata()->Database()->Execute(QStringLiteral("insert into t(a) values (1), (2)"));
  // Closes the connection that knows the right key, so the next open starts from the file alone
  // and the digest is taken of a file at rest.
  ViewModel->acFileCloseAllExecute(nullptr);
  RunDeferredCalls();
  ASSERT_EQ(ViewModel->MetadataList()->Count(), 0);
  const QByteArray Before = FileDigest(Secret);
  ASSERT_GT(QFileInfo(Secret).size(), 0);
  // Without its key the file reads as no database at all.
  EXPECT_EQ(RunSQLite3(Secret, QStringLiteral("select count(*) from sqlite_master;")), QString());

  TestSupport::TDatabaseDialogsAnswerer Dialogs;
  // The answer is queued before the menu item is triggered, since the password is asked for while
  // the command runs.
  Dialogs.AnswerPassword(QStringLiteral("wrong key"));
  const QString Message = OpenThroughMenuExpectingError(Form, Secret);
  QStringList Asked;
  for (const TestSupport::TDatabaseDialogQuestion &Question : Dialogs.Questions)
    Asked << Question.Dialog + QStringLiteral(": ") + Question.Caption;
  // Comparing the whole list also proves that the key was asked for once, with no second prompt
  // after the wrong one.
  EXPECT_EQ(Asked, QStringList{QStringLiteral("InputPassword: Enter Encryption Key to access the database")});
  EXPECT_TRUE(Message.contains(Secret)) << Message.toStdString();
  EXPECT_TRUE(Message.contains(QStringLiteral("encryption key does not match"))) << Message.toStdString();
  RunDeferredCalls();
  EXPECT_EQ(ViewModel->MetadataList()->Count(), 0);
  EXPECT_FALSE(TreeTexts(Panel->TreeView()->model()).join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
  EXPECT_EQ(FileDigest(Secret), Before);
  EXPECT_EQ(QDir(Work.path()).entryList({QStringLiteral("*-journal"), QStringLiteral("*-wal")}, QDir::Files),
            QStringList());

  // The window goes before the setting changes, as at the start of the test; the setting then
  // names the ordinary SQLite library again.
  FreeWindow();
  Settings->SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
}

TEST_F(MainWindowScreen, AReadOnlyDatabaseIsMarkedInTheHeader) {
  Settings->SetUseDefaultAlias(true);
  const QString File = Work.filePath(QStringLiteral("kept.db"));
  RunSQLite3(File, QStringLiteral("create table t(id integer primary key);"));
  const QByteArray Before = FileDigest(File);
  // The third argument opens the file read-only. The label follows later, so it is polled, and its
  // last text is printed if the wait runs out.
  ViewModel->OpenDatabase(File, QStringLiteral("kept"), true);
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return Panel->DatabaseLabelCaption() == QStringLiteral("Database: kept (read-only)"); }, 30000))
      << Panel->DatabaseLabelCaption().toStdString();
  // The same file is opened again under the same name, this time writable, so the first one is
  // closed beforehand. The label must then lose its "(read-only)".
  ViewModel->acFileCloseAllExecute(nullptr);
  ViewModel->OpenDatabase(File, QStringLiteral("kept"), false);
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return Panel->DatabaseLabelCaption() == QStringLiteral("Database: kept"); }, 30000))
      << Panel->DatabaseLabelCaption().toStdString();
  ViewModel->acFileCloseAllExecute(nullptr);
  // Neither open wrote anything: even the writable one leaves every byte as it was.
  EXPECT_EQ(FileDigest(File), Before);
}

// A command that cannot run is greyed and says why: on its toolbar button's tooltip, on its menu entry's tooltip
// and, under the mouse, in the status bar.
TEST_F(MainWindowScreen, ACommandThatCannotRunSaysWhyOnHover) {
  // Wide enough for the SQL toolbar to show all its buttons.
  Form->resize(1270, 700);
  RunDeferredCalls();
  const QString Reason = QStringLiteral("The SQL Builder is not available in this version.");
  auto *Button = Form->findChild<QToolButton *>(QStringLiteral("tbitem_miBuildSQL_button"));
  ASSERT_TRUE(Button);
  ASSERT_TRUE(QTest::qWaitFor([Button] { return Button->isVisible() && !Button->isEnabled(); }, 3000));
  EXPECT_EQ(Button->toolTip(), Reason);
  // The pointer first rests in the middle of the window, so that the next move truly enters the
  // button and sets off its hover.
  QTest::mouseMove(Form, QPoint(Form->width() / 2, Form->height() / 2));
  QTest::mouseMove(Button);
  auto *Status = Form->findChild<QStatusBar *>(QStringLiteral("StatusBar"));
  ASSERT_TRUE(Status);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status->currentMessage() == Reason; }, 3000))
      << Status->currentMessage().toStdString();

  // The View menu's Schema tab entry, whose tab has no view yet.
  QAction *Schema = nullptr;
  for (QMenu *Menu : Form->findChildren<QMenu *>())
    for (QAction *Item : Menu->actions())
      if (Item->objectName() == QLatin1String("bar_MainMenu_miViewSchemaTab"))
        Schema = Item;
  ASSERT_TRUE(Schema);
  EXPECT_FALSE(Schema->isEnabled());
  EXPECT_EQ(Schema->toolTip(), QStringLiteral("The Schema tab is not available in this version."));
  // QMenu does not show the tooltips of its entries unless told to, so the right text on the entry
  // would not be enough by itself.
  EXPECT_TRUE(qobject_cast<QMenu *>(Schema->parent())->toolTipsVisible());
  // The SQL tab has its view: its entry runs.
  QAction *SQLTab = FindBarAction(Form, QStringLiteral("acViewSQLTab"));
  ASSERT_TRUE(SQLTab);
  // The counterpart of the greyed entry: a command that can run must not be disabled along with
  // it.
  EXPECT_TRUE(SQLTab->isEnabled());
}

TEST_F(MainWindowScreen, TreeShowsAnOpenDatabaseItsAttachedSchemaAndRecordCounts) {
  Settings->SetUseDefaultAlias(true);
  Settings->SetShowRecordCounts(true);
  const QString Main = Work.filePath(QStringLiteral("shop.db"));
  const QString Extra = Work.filePath(QStringLiteral("archive.db"));
  // Three rows in the table, and the view selects all of them, so both are expected to show (3);
  // the attached file's table has five rows and shows (5).
  RunSQLite3(Main, QStringLiteral("create table customers(id integer primary key, name text);"
                                  "insert into customers(name) values ('Ann'),('Bob'),('Cid');"
                                  "create view named as select name from customers;"));
  RunSQLite3(Extra, QStringLiteral("create table orders(id integer primary key, total real);"
                                   "insert into orders(total) values (1.5),(2.5),(3.5),(4.5),(5.5);"));
  ViewModel->OpenDatabase(Main, QStringLiteral("shop"), false);
  ViewModel->AttachDatabase(Extra);
  ViewModel->CurrentMetadata()->Refresh();
  Panel->TreeView()->expandAll();
  // Reads the tree anew at each call, so that every poll and the failure message see its current
  // state.
  const auto Texts = [this] { return TreeTexts(Panel->TreeView()->model()).join(QLatin1Char('\n')); };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Expanded again at each poll, because rows added since the last call would otherwise stay
        // collapsed in the picture.
        Panel->TreeView()->expandAll();
        // Each count arrives on its own from the query threads: the view's may come last.
        return Texts().contains(QStringLiteral("archive.orders (5)")) &&
               Texts().contains(QStringLiteral("customers (3)")) && Texts().contains(QStringLiteral("named (3)"));
      },
      30000))
      << Texts().toStdString();
  RunDeferredCalls();

  // Taken after the counts have arrived and the queued updates have run, so the picture shows the
  // finished tree.
  const QImage Shot = Form->grab().toImage();
  ASSERT_FALSE(Shot.isNull());
  QFile::remove(QStringLiteral(TM_DATABASES_SCREENSHOT_PATH));
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_DATABASES_SCREENSHOT_PATH)));
  ViewModel->acFileCloseAllExecute(nullptr);
}

} // namespace

#include "Tessera.MainViewFactory.Screen.Test.moc"
