// The Data tab in the real main window on an X server: a table picked in the object tree with the mouse shows its
// rows, a cell edited with the keys is posted to the file, the rows switch to text and back, and with automatic
// refreshing off the Refresh button opens the table, and after Page Down through rows read before the record
// status and a refresh keep to the highlighted row. Every value read is compared with the sqlite3 program's
// answer. Saved as TesseraDataView.png and TesseraDataViewText.png in the build folder for review.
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
#include "Orlo.PageControl.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SQLite3.DataSet.h"
#include "UITestSupport.h"

#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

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

} // namespace

int main(int argc, char **argv) {
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterTesseraCommon();
    RegisterOrloControls();
    RegisterTesseraMainView();
    InitializeMainViewFactory();
  });
}
