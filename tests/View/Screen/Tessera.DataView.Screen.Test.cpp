// The Data tab in the real main window on an X server: a table picked in the object tree with the mouse shows its
// rows, a cell edited with the keys is posted to the file, the rows switch to text and back, and with automatic
// refreshing off the Refresh button opens the table; after Page Down through rows read before the record status
// and a refresh keep to the highlighted row; the sort arrow and the record counter belong to the table shown, and
// a rollback shows at once. Every value read is compared with the sqlite3 program's answer. Saved as
// TesseraDataView.png, TesseraDataViewText.png and TesseraDataViewNextTable.png in the build folder for review.
#include "MainWindowScreenFixture.h"

#include "Tessera.DBGrid.h"
#include "Tessera.DataView.h"
#include "Tessera.DataViewModel.h"
#include "Tessera.MainView.h"
#include "Tessera.MainViewFactory.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.ObjectTree.h"
#include "Tessera.Registration.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.Settings.h"

#include "Orlo.Button.h"
#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.Dialogs.Registration.h"
#include "Orlo.PageControl.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.UI.Actions.h"
#include "UITestSupport.h"

#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace MainWindowScreenTesting;

namespace {

using TestSupport::RunSQLite3;

void SaveShot(QWidget *Form, const char *Name) {
  const QImage Shot = Form->grab().toImage();
  ASSERT_FALSE(Shot.isNull());
  const QString Path = QStringLiteral(TM_SCREENSHOT_DIR "/") + QLatin1String(Name);
  QFile::remove(Path);
  EXPECT_TRUE(Shot.save(Path)) << Path.toStdString();
}

class DataViewScreen : public TMainWindowScreenFixture {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpServices());
    Settings->SetUseDefaultAlias(true);
    Settings->SetShowRowid(false);

    File = Work.filePath(QStringLiteral("music.db"));
    RunSQLite3(File, QStringLiteral(
                         "create table artists(id integer primary key, name text not null, country text);"
                         "insert into artists(name, country) values ('Nina Simone','US'),('Fela Kuti','NG'),"
                         "('Björk','IS');"
                         "create table albums(id integer primary key, artist integer references artists(id),"
                         " title text, year integer);"
                         "insert into albums(artist, title, year) values (2,'Zombie',1976),(1,'Pastel Blues',1965),"
                         "(3,'Homogenic',1997);"
                         "create view plain_artists as select id, name from artists;"
                         "create view named_artists as select id, name from artists;"
                         "create trigger named_artists_update instead of update on named_artists begin"
                         " update artists set name = new.name where id = old.id; end;"
                         "create table tracks(id integer primary key, title text);"
                         "with recursive n(x) as (select 1 union all select x + 1 from n where x < 3000)"
                         " insert into tracks select x, 'track ' || x from n;"));

    ASSERT_NO_FATAL_FAILURE(MakeWindow());

    for (TViewModel *Tab : *ViewModel->ViewModels())
      if (auto *Data = qobject_cast<TTesseraDataViewModel *>(Tab))
        DataTab = Data;
    ASSERT_TRUE(DataTab);
    View = Panel->PageControl()->findChild<TTesseraDataView *>();
    ASSERT_TRUE(View);
    Grid = View->Grid();
    WindowState = FindService<ITesseraWindowState>();
    ASSERT_TRUE(WindowState) << "the main window answers the window state";

    ViewModel->OpenDatabase(File, QStringLiteral("music"), false);
    RunDeferredCalls();
  }

  void TearDown() override {
    if (ViewModel)
      ViewModel->acFileCloseAllExecute(nullptr);
    WindowState.reset();
    TMainWindowScreenFixture::TearDown();
  }

  /// Brings the Data tab forward with a click on its tab.
  void ClickDataTab() {
    QTabBar *Bar = Panel->PageControl()->tabBar();
    for (int Index = 0; Index < Bar->count(); ++Index)
      if (Bar->tabText(Index).remove(u'&') == QStringLiteral("Data")) {
        QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(Index).center());
        break;
      }
    ASSERT_TRUE(QTest::qWaitFor([this] { return View->isVisible(); }, 5000));
  }

  /// Clicks the object tree's node whose text starts with Name.
  void ClickTreeNode(const QString &Name) {
    TTesseraObjectTree *Tree = Panel->TreeView();
    QModelIndex Found;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          Tree->expandAll();
          Found = FindNode(Tree->model(), Name, QModelIndex());
          return Found.isValid();
        },
        10000))
        << Name.toStdString();
    Tree->scrollTo(Found);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(Found).center());
  }

  static QModelIndex FindNode(const QAbstractItemModel *Model, const QString &Name, const QModelIndex &Parent) {
    if (!Model)
      return QModelIndex();
    for (int Row = 0; Row < Model->rowCount(Parent); ++Row) {
      const QModelIndex Index = Model->index(Row, 0, Parent);
      const QString Text = Index.data().toString();
      if (Text == Name || Text.startsWith(Name + u' '))
        return Index;
      if (const QModelIndex Inner = FindNode(Model, Name, Index); Inner.isValid())
        return Inner;
    }
    return QModelIndex();
  }

  /// The texts of a grid row joined as sqlite3 prints them.
  QString GridRow(int Row) const {
    QStringList Cells;
    const QAbstractItemModel *Rows = Grid->model();
    for (int Column = 0; Column < Rows->columnCount(); ++Column)
      Cells << Rows->index(Row, Column).data().toString();
    return Cells.join(u'|');
  }

  bool ShowsTable(const QString &Table) {
    return QTest::qWaitFor(
        [&] {
          return DataTab->DataSet()->Active() && DataTab->DataSet()->TableName() == QuoteQualifiedName(Table) &&
                 Grid->model()->rowCount() > 0;
        },
        10000);
  }

  /// Opens the editor of Row's cell in Column with a click and F2, types Text over its text and presses Enter;
  /// answers the editor.
  QLineEdit *TypeIntoCell(int Row, int Column, const QString &Text) {
    const QModelIndex Cell = Grid->model()->index(Row, Column);
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(Cell).center());
    if (Grid->currentIndex() != Cell)
      return nullptr;
    QTest::keyClick(Grid, Qt::Key_F2);
    auto *Editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!Editor)
      return nullptr;
    Editor->selectAll();
    QTest::keyClicks(Editor, Text);
    QTest::keyClick(Editor, Qt::Key_Return);
    return Editor;
  }

  /// True once the grid has no open editor and the dataset is back in browse state.
  bool EditDone() {
    return QTest::qWaitFor(
        [this] { return !Grid->IsEditing() && DataTab->DataSet()->State() == dsBrowse && !DataTab->RefreshPending(); },
        5000);
  }

  QString File;
  TTesseraDataViewModel *DataTab = nullptr;
  TTesseraDataView *View = nullptr;
  TSQLiteDBGrid *Grid = nullptr;
  std::shared_ptr<ITesseraWindowState> WindowState;
};

TEST_F(DataViewScreen, ATablePickedInTheTreeShowsEditsAndTurnsToText) {
  // Against the real main view model and settings every binding is made but the double click's, whose handler
  // the main view model does not have yet.
  EXPECT_EQ(TTesseraDataViewFactory::SkippedBindings(),
            QStringList{QStringLiteral("TTesseraDataView.OnGridDblClick -> TTesseraMainViewModel.GridDblClick")});
  ClickDataTab();
  ClickTreeNode(QStringLiteral("artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("artists")));
  EXPECT_TRUE(WindowState->IsMainWindowActive());
  EXPECT_FALSE(WindowState->IsGridEditorActive());
  EXPECT_EQ(GridRow(0), RunSQLite3(File, QStringLiteral("select * from artists order by rowid limit 1;")));
  EXPECT_EQ(Grid->model()->rowCount(), RunSQLite3(File, QStringLiteral("select count(*) from artists;")).toInt());

  // The second cell of the first row, edited with the keys and posted with Enter.
  const QModelIndex Name = Grid->model()->index(0, 1);
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(Name).center());
  ASSERT_EQ(Grid->currentIndex(), Name);
  // The focused grid is the main window's current grid: its dataset and field drive the record commands.
  EXPECT_EQ(Panel->CurrentGrid(), Grid);
  EXPECT_EQ(Panel->CurrentDataSet(), View->DataSource()->DataSet());
  QTest::keyClick(Grid, Qt::Key_F2);
  auto *Editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_TRUE(Editor) << "a cell editor has the focus";
  EXPECT_TRUE(WindowState->IsGridEditorActive());
  EXPECT_TRUE(Panel->IsGridEditing());
  Editor->selectAll();
  QTest::keyClicks(Editor, QStringLiteral("Miriam Makeba"));
  QTest::keyClick(Editor, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !WindowState->IsGridEditorActive(); }, 5000));
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select name from artists order by rowid limit 1;")),
            QStringLiteral("Miriam Makeba"));
  EXPECT_EQ(GridRow(0), RunSQLite3(File, QStringLiteral("select * from artists order by rowid limit 1;")));
  RunDeferredCalls();
  SaveShot(Form, "TesseraDataView.png");

  // Text mode: the grid gives way to the text table, which holds the posted value; back to the grid.
  Settings->SetShowResults(srText);
  ASSERT_TRUE(QTest::qWaitFor([this] { return View->TextResults()->isVisible() && !Grid->isVisible(); }, 5000));
  const QStringList Lines = View->TextResults()->toPlainText().split(u'\n');
  ASSERT_GE(Lines.size(), 3);
  EXPECT_TRUE(Lines[0].startsWith(QStringLiteral("id name"))) << Lines[0].toStdString();
  EXPECT_TRUE(Lines[2].contains(QStringLiteral("Miriam Makeba"))) << Lines[2].toStdString();
  EXPECT_FALSE(View->RefreshButton()->isVisible());
  RunDeferredCalls();
  SaveShot(Form, "TesseraDataViewText.png");
  Settings->SetShowResults(srGrid);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Grid->isVisible() && !View->TextResults()->isVisible(); }, 5000));
  EXPECT_EQ(GridRow(0), RunSQLite3(File, QStringLiteral("select * from artists order by rowid limit 1;")));
}

// Without a stored tab the window starts on a tab that shows something: the Data tab, as the tabs before it have
// no view yet; a table clicked in the tree then shows its rows at once.
TEST_F(DataViewScreen, TheWindowStartsOnTheDataTabAndATableClickedShowsItsRows) {
  QTabWidget *Pages = Panel->PageControl();
  ASSERT_GE(Pages->currentIndex(), 0);
  EXPECT_TRUE(Pages->isTabVisible(Pages->currentIndex()));
  EXPECT_EQ(Pages->tabText(Pages->currentIndex()).remove(u'&'), QStringLiteral("Data"));
  ClickTreeNode(QStringLiteral("artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("artists")));
  EXPECT_TRUE(QTest::qWaitFor([this] { return Grid->isVisible(); }, 5000));
  EXPECT_EQ(GridRow(0), RunSQLite3(File, QStringLiteral("select * from artists order by rowid limit 1;")));
}

TEST_F(DataViewScreen, WithAutomaticRefreshingOffTheRefreshButtonOpensTheTable) {
  Settings->SetAutoRefreshData(false);
  ClickDataTab();
  ClickTreeNode(QStringLiteral("albums"));
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return DataTab->DataSet()->TableName() == QuoteQualifiedName(QStringLiteral("albums")); }, 10000));
  RunDeferredCalls();
  EXPECT_FALSE(DataTab->DataSet()->Active());
  EXPECT_EQ(Grid->model()->rowCount(), 0);

  QTest::mouseClick(View->RefreshButton(), Qt::LeftButton);
  ASSERT_TRUE(ShowsTable(QStringLiteral("albums")));
  EXPECT_EQ(GridRow(0), RunSQLite3(File, QStringLiteral("select * from albums order by rowid limit 1;")));
}

TEST_F(DataViewScreen, AFailedPostShowsTheErrorKeepsTheValueAndTheNextPostsWork) {
  TErrorMessages Errors;
  TestSupport::TDialogAnswerer Answers;
  ClickDataTab();
  ClickTreeNode(QStringLiteral("albums"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("albums")));

  // An artist that does not exist: the engine refuses the row.
  Answers.AnswerMessage(mrOk);
  QLineEdit *Editor = TypeIntoCell(0, 1, QStringLiteral("99"));
  ASSERT_TRUE(Editor);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Answers.Questions.empty(); }, 5000)) << "no error shown";
  RunDeferredCalls();
  EXPECT_TRUE(Answers.Questions[0].Text.contains(QStringLiteral("FOREIGN KEY constraint failed")))
      << Answers.Questions[0].Text.toStdString();
  EXPECT_EQ(Answers.Questions[0].Kind, mtError);
  ASSERT_TRUE(Grid->IsEditing()) << "the editor stays open";
  EXPECT_EQ(Editor->text(), QStringLiteral("99"));
  EXPECT_EQ(QApplication::focusWidget(), Editor);
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select artist from albums order by rowid limit 1;")), QStringLiteral("2"));
  SaveShot(Form, "TesseraDataViewFailedPost.png");

  // The user corrects the value: this post goes through.
  Editor->selectAll();
  QTest::keyClicks(Editor, QStringLiteral("3"));
  QTest::keyClick(Editor, Qt::Key_Return);
  ASSERT_TRUE(EditDone());
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select artist from albums order by rowid limit 1;")), QStringLiteral("3"));

  // Another refused value, given up with Escape; then another table of the same grid takes edits.
  Answers.AnswerMessage(mrOk);
  Editor = TypeIntoCell(1, 1, QStringLiteral("77"));
  ASSERT_TRUE(Editor);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Answers.Questions.size() == 2; }, 5000));
  RunDeferredCalls();
  ASSERT_TRUE(Grid->IsEditing());
  QTest::keyClick(Editor, Qt::Key_Escape);
  ASSERT_TRUE(EditDone());
  EXPECT_EQ(GridRow(1), RunSQLite3(File, QStringLiteral("select * from albums order by rowid limit 1 offset 1;")));

  ClickTreeNode(QStringLiteral("artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("artists")));
  ASSERT_TRUE(TypeIntoCell(2, 1, QStringLiteral("Sigur Ros")));
  ASSERT_TRUE(EditDone());
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select name from artists where id = 3;")), QStringLiteral("Sigur Ros"));
  EXPECT_EQ(Answers.Questions.size(), 2u);
}

TEST_F(DataViewScreen, ARefusedPostInTheProgramsMessageBoxAsksOnceAndGivesTheEditorBack) {
  TErrorMessages Errors;
  ClickDataTab();
  ClickTreeNode(QStringLiteral("albums"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("albums")));
  int Boxes = 0;
  QString Shown;
  // The box takes the focus from the cell editor: that must neither post again nor close the editor.
  QTimer Poll;
  Poll.setInterval(50);
  QObject::connect(&Poll, &QTimer::timeout, &Poll, [&] {
    QWidget *Box = QApplication::activeModalWidget();
    if (!Box || !Box->isVisible() || Box->property("Answered").toBool())
      return;
    Box->setProperty("Answered", true);
    ++Boxes;
    if (const auto *Label = Box->findChild<QLabel *>(QStringLiteral("Message")))
      Shown = Label->text();
    SaveShot(Box, "TesseraDataViewFailedPostBox.png");
    QTest::keyClick(Box, Qt::Key_Return);
  });
  Poll.start();
  QLineEdit *Editor = TypeIntoCell(0, 1, QStringLiteral("99"));
  ASSERT_TRUE(Editor);
  const QPointer<QLineEdit> Kept(Editor);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Boxes == 1 && Kept && QApplication::focusWidget() == Kept; }, 10000));
  RunDeferredCalls();
  EXPECT_EQ(Boxes, 1);
  EXPECT_TRUE(Shown.contains(QStringLiteral("FOREIGN KEY constraint failed"))) << Shown.toStdString();
  EXPECT_TRUE(Grid->IsEditing());
  EXPECT_EQ(Kept->text(), QStringLiteral("99"));
  QTest::keyClick(Kept, Qt::Key_Escape);
  ASSERT_TRUE(EditDone());
  EXPECT_EQ(Boxes, 1);
  EXPECT_EQ(GridRow(0), RunSQLite3(File, QStringLiteral("select * from albums order by rowid limit 1;")));
}

TEST_F(DataViewScreen, AViewIsReadOnlyUnlessItHasInsteadOfTriggers) {
  ClickDataTab();
  ClickTreeNode(QStringLiteral("plain_artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("plain_artists")));
  const QModelIndex Name = Grid->model()->index(0, 1);
  EXPECT_FALSE(Grid->model()->flags(Name) & Qt::ItemIsEditable);
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(Name).center());
  QTest::keyClick(Grid, Qt::Key_F2);
  EXPECT_FALSE(Grid->IsEditing()) << "no editor opens on a view without INSTEAD OF triggers";

  ClickTreeNode(QStringLiteral("named_artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("named_artists")));
  ASSERT_TRUE(TypeIntoCell(0, 1, QStringLiteral("Nina")));
  ASSERT_TRUE(EditDone());
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select name from artists where id = 1;")), QStringLiteral("Nina"));
}

TEST_F(DataViewScreen, AfterAFailedPostADatabaseClosesAndReopensWithItsCommands) {
  TErrorMessages Errors;
  TestSupport::TDialogAnswerer Answers;
  ClickDataTab();
  ClickTreeNode(QStringLiteral("albums"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("albums")));
  Answers.AnswerMessage(mrOk);
  QLineEdit *Editor = TypeIntoCell(0, 1, QStringLiteral("99"));
  ASSERT_TRUE(Editor);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Answers.Questions.empty(); }, 5000));
  RunDeferredCalls();
  QTest::keyClick(Editor, Qt::Key_Escape);
  EXPECT_TRUE(EditDone());

  ViewModel->acFileCloseExecute(nullptr);
  RunDeferredCalls();
  ViewModel->OpenDatabase(File, QStringLiteral("music"), false);
  auto *Header = Form->findChild<QLabel *>(QStringLiteral("DatabaseLabel"));
  ASSERT_TRUE(Header);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Header->text() == QStringLiteral("Database: music"); }, 5000))
      << Header->text().toStdString();
  for (const char *Name : {"acFileClose", "acFileAttach"}) {
    TOrloAction *Action = ViewModel->Actions()->GetItemByName(QLatin1String(Name));
    ASSERT_TRUE(Action) << Name;
    EXPECT_TRUE(QTest::qWaitFor([Action] { return Action->Enabled(); }, 5000)) << Name;
  }
  ClickTreeNode(QStringLiteral("artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("artists")));
  ASSERT_TRUE(TypeIntoCell(0, 2, QStringLiteral("ZA")));
  ASSERT_TRUE(EditDone());
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select country from artists where id = 1;")), QStringLiteral("ZA"));
}

TEST_F(DataViewScreen, ClosingTheWindowAfterAGridCellWasClickedEndsCleanly) {
  ClickDataTab();
  ClickTreeNode(QStringLiteral("artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("artists")));
  const QModelIndex Name = Grid->model()->index(0, 1);
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(Name).center());
  ASSERT_EQ(Panel->CurrentGrid(), Grid);
  ASSERT_EQ(ViewModel->CurrentDataSet(), DataTab->DataSet());
  // As File > Exit does: the window closes and frees its view model from the event loop.
  Form->close();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !ViewModel; }, 5000));
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(DataViewScreen, TheRecordStatusAndRefreshKeepToTheRowReachedByPageDown) {
  ClickDataTab();
  ClickTreeNode(QStringLiteral("tracks"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("tracks")));
  TOrloGridModel *Model = Grid->GridModel();
  // Every row read once, so that the grid holds their texts; then back to the first and Page Down past the
  // dataset's first window.
  Grid->setFocus();
  QTest::keyClick(Grid, Qt::Key_End, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Model->EndKnown() && Model->PendingRow() < 0; }, 20000));
  QTest::keyClick(Grid, Qt::Key_Home, Qt::ControlModifier);
  RunDeferredCalls();
  while (Grid->CurrentRow() <= 700) {
    QTest::keyClick(Grid, Qt::Key_PageDown);
    QCoreApplication::processEvents();
  }
  RunDeferredCalls();
  const qint64 Id = Grid->currentIndex().siblingAtColumn(0).data().toLongLong();
  ASSERT_EQ(Id, Grid->CurrentRow() + 1);
  EXPECT_TRUE(ViewModel->RecordNumberStatus().startsWith(QStringLiteral("Record %1 of").arg(Id)))
      << ViewModel->RecordNumberStatus().toStdString();

  // Refreshing in place comes back to the highlighted row.
  DataTab->Refresh(nullptr);
  RunDeferredCalls();
  EXPECT_EQ(DataTab->DataSet()->FieldByName(QStringLiteral("id"))->AsLargeInt(), Id);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Grid->currentIndex().siblingAtColumn(0).data().toLongLong() == Id; }, 10000))
      << "the highlighted row after the refresh: " << Grid->CurrentRow();
}

// What the window says belongs to the table shown now: the sort arrow and the record counter of one table do not
// carry over to the next one, nor the Data tab's counter to the SQL tab, and the header names the table picked.
TEST_F(DataViewScreen, TheSortArrowAndTheRecordCounterBelongToTheTableShown) {
  RunSQLite3(File, QStringLiteral("insert into albums(artist, title, year) values (1, 'Wild Is the Wind', 1966),"
                                  "(2, 'Expensive Shit', 1975);"));
  ClickDataTab();
  ClickTreeNode(QStringLiteral("artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("artists")));
  QHeaderView *Header = Grid->horizontalHeader();
  QTest::mouseClick(Header->viewport(), Qt::LeftButton, {},
                    QPoint(Header->sectionViewportPosition(1) + Header->sectionSize(1) / 2, Header->height() / 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Header->isSortIndicatorShown(); }, 5000));
  ASSERT_EQ(Header->sortIndicatorSection(), 1);
  EXPECT_EQ(GridRow(0), RunSQLite3(File, QStringLiteral("select * from artists order by name limit 1;")));
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(Grid->model()->index(0, 1)).center());
  ASSERT_TRUE(QTest::qWaitFor([this] { return Panel->RecordNumberStatus() == QStringLiteral("Record 1 of 3"); }, 5000))
      << Panel->RecordNumberStatus().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Panel->ItemLabelCaption() == QStringLiteral("Table: artists"); }, 5000));

  ClickTreeNode(QStringLiteral("albums"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("albums")));
  RunDeferredCalls();
  EXPECT_FALSE(Header->isSortIndicatorShown()) << "no arrow over a table nobody sorted";
  EXPECT_EQ(GridRow(0), RunSQLite3(File, QStringLiteral("select * from albums order by rowid limit 1;")));
  EXPECT_TRUE(QTest::qWaitFor([this] { return Panel->ItemLabelCaption() == QStringLiteral("Table: albums"); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([this] { return Panel->RecordNumberStatus().isEmpty(); }, 5000))
      << "not the counter of the table left: " << Panel->RecordNumberStatus().toStdString();
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(Grid->model()->index(0, 1)).center());
  EXPECT_TRUE(QTest::qWaitFor([this] { return Panel->RecordNumberStatus() == QStringLiteral("Record 1 of 5"); }, 5000))
      << Panel->RecordNumberStatus().toStdString();
  RunDeferredCalls();
  SaveShot(Form, "TesseraDataViewNextTable.png");

  // The SQL tab has no result: it shows no counter, the Data tab's least of all.
  QTabBar *Bar = Panel->PageControl()->tabBar();
  for (int Index = 0; Index < Bar->count(); ++Index)
    if (Bar->tabText(Index).remove(u'&') == QStringLiteral("SQL"))
      QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(Index).center());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !View->isVisible(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([this] { return Panel->RecordNumberStatus().isEmpty(); }, 5000))
      << Panel->RecordNumberStatus().toStdString();
}

// A rollback shows at once: the grid reads the rows again and shows the values the file holds.
TEST_F(DataViewScreen, ARollbackShowsTheValuesThatWereRolledBack) {
  ClickDataTab();
  ClickTreeNode(QStringLiteral("artists"));
  ASSERT_TRUE(ShowsTable(QStringLiteral("artists")));
  const QString Before = RunSQLite3(File, QStringLiteral("select * from artists order by rowid limit 1;"));
  ASSERT_EQ(GridRow(0), Before);
  ViewModel->acBeginTransactionExecute(nullptr);
  ViewModel->CurrentMetadata()->Database()->Execute(QStringLiteral("update artists set name = 'Nobody' where id = 1"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return GridRow(0).contains(QStringLiteral("Nobody")); }, 5000));
  ViewModel->acRollbackExecute(nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return GridRow(0) == Before; }, 5000)) << GridRow(0).toStdString();
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select * from artists order by rowid limit 1;")), Before);
}

} // namespace

int main(int argc, char **argv) {
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterTesseraCommon();
    RegisterOrloControls();
    RegisterOrloDialogs();
    RegisterTesseraMainView();
    InitializeMainViewFactory();
  });
}
