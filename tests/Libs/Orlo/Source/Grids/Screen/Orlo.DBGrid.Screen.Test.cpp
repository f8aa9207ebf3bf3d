// The data grid on a real X server over a real table: NULL and BLOB labels, a picture, long texts, a suspicious
// value, a sorted column, the filter row typed into, keys inside an editor, a click below the rows and the
// focus frame, read back from the screen and saved as DataGrid.png.
#include "Orlo.DBGrid.h"

#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Driver.h"
#include "GridTestSupport.h"

#include "UITestSupport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Encodes one flat colour as PNG in memory; the buffer writes straight into Bytes through the
// pointer it was given. As every pixel has blue 255, the test can sample the drawn picture at its
// centre without knowing how it was scaled.
QByteArray Picture() {
  QImage Image(64, 32, QImage::Format_RGB32);
  Image.fill(QColor(0, 128, 255));
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes;
}

// Reads the area from the root window (id 0) instead of asking the widget to render itself, so the
// image holds what is really on the screen. Pixel positions count from the top-left of Window, so
// viewport coordinates must be mapped to it first.
QImage Grab(QWidget *Window) {
  const QRect Area(Window->mapToGlobal(QPoint(0, 0)), Window->size());
  return QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).toImage();
}

} // namespace

TEST(GridScreen, RealTableDrivenByMouseAndKeys) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  // Locals are destroyed in reverse order: the grid goes before its source, the table and the
  // database, and the directory holding the database file goes last.
  QTemporaryDir Dir;
  TDLSQLiteDatabase Db;
  Db.SetSQLite3Driver(&GridTest::SharedDriver());
  Db.SetFileName(Dir.filePath(QStringLiteral("screen.db")));
  Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  // Four hand-written rows plus the recursive ids 5 to 40 make 40 rows, so the last model row is
  // 39. Model rows count from 0: id 2 with its nulls and raw blob is row 1, id 3 with the number
  // 42 as name and the PNG is row 2. Both placeholders are filled by one arg call, so inserted
  // text isn't searched for markers again.
  Db.Execute(QStringLiteral("create table items (id integer primary key, name string, \"group\" text, amount real,"
                            " picture blob, note text);"
                            "insert into items values (1, 'Anchor', 'tools', 12.5, null, 'plain note'),"
                            " (2, null, 'tools', 3, x'0102030405', 'https://example.org/anchor'),"
                            " (3, 42, 'garden', null, x'%1', '%2'),"
                            " (4, 'Bucket', 'garden', 7.25, null, 'second line follows\nhere');"
                            "with recursive n(x) as (select 5 union all select x + 1 from n where x < 40)"
                            " insert into items select x, 'item ' || x, 'misc', x * 1.5, null, null from n;")
                 .arg(QString::fromLatin1(Picture().toHex()), QString(1500, u'w')));
  TDLTable Table;
  Table.SetDatabase(&Db);
  Table.SetTableName(QStringLiteral("items"));
  Table.Open();
  TDataSource Source;
  Source.SetDataSet(&Table);

  TOrloDBGrid Grid;
  Grid.setWindowTitle(QStringLiteral("Data grid"));
  Grid.resize(900, 520);
  Grid.SetDataSource(&Source);
  Grid.SetShowFilter(true);
  Grid.SetShowHyperlinks(true);
  Grid.SetSorting(true);
  Grid.verticalHeader()->setDefaultSectionSize(36);
  Grid.show();
  // The window must be on the screen before anything is grabbed or clicked; the wait after it
  // leaves time for painting.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
  QTest::qWait(100);

  // The labels and the picture are drawn as such.
  TOrloGridModel *Model = Grid.GridModel();
  EXPECT_EQ(Model->index(1, 1).data().toString(), QStringLiteral("(null)"));
  EXPECT_EQ(Model->index(1, 4).data().toString(), QStringLiteral("(blob)"));
  EXPECT_EQ(TCellKind(Model->index(2, 4).data(TOrloGridModel::CellKindRole).toInt()), TCellKind::Picture);
  EXPECT_TRUE(Model->index(2, 1).data(TOrloGridModel::SuspiciousRole).toBool());
  const QRect PictureCell = Grid.visualRect(Model->index(2, 4));
  const QImage Shot = Grab(&Grid);
  // visualRect answers in viewport coordinates, while the grab also includes the headers, hence
  // the mapping.
  const QPoint Centre = Grid.viewport()->mapTo(&Grid, PictureCell.center());
  EXPECT_EQ(QColor(Shot.pixel(Centre)).blue(), 255) << "the picture is drawn in its cell";

  // A click on the header of "group" sorts by it on the server, its name quoted.
  const int GroupX = Grid.horizontalHeader()->sectionViewportPosition(2) + 10;
  QTest::mouseClick(Grid.horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(GroupX, 5));
  EXPECT_EQ(Table.OrderClause(), QStringLiteral("order by [group]"));
  // A second click on the same section keeps the column and reverses its direction.
  QTest::mouseClick(Grid.horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(GroupX, 5));
  EXPECT_EQ(Table.OrderClause(), QStringLiteral("order by [group] DESC"));

  // Typing into the filter row filters the dataset.
  QLineEdit *GroupFilter = Grid.FilterRow()->Editor(2);
  ASSERT_NE(GroupFilter, nullptr);
  QTest::mouseClick(GroupFilter, Qt::LeftButton);
  QTest::keyClicks(GroupFilter, QStringLiteral("t"));
  // The filter needn't be set as soon as the key is handled, so the event loop runs until the
  // table reports it, for at most five seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Table.Filtered(); }, 5000));
  EXPECT_EQ(Table.Filter(), QStringLiteral("[group] like 't%'"));
  QTest::qWait(50);
  // The pattern 't%' matches "tools" of ids 1 and 2, but neither "garden" nor "misc".
  EXPECT_EQ(Model->rowCount(), 2);
  QTest::keyClick(GroupFilter, Qt::Key_Backspace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Table.Filtered(); }, 5000));
  QTest::qWait(50);

  // Keys inside an editor move the record; a click below the rows selects the last one.
  const QModelIndex First = Model->index(0, 1);
  QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, Grid.visualRect(First).center());
  QTest::mouseDClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, Grid.visualRect(First).center());
  QTest::keyClick(&Grid, Qt::Key_F2);
  // The editor is looked for first as a direct child of the grid, then anywhere below the
  // viewport, where the last match is taken.
  auto *Editor = Grid.findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
  if (!Editor)
    for (QLineEdit *Line : Grid.viewport()->findChildren<QLineEdit *>())
      Editor = Line;
  ASSERT_NE(Editor, nullptr);
  // The key goes to the editor, not to the grid, yet the current row must move from 0 to 1.
  QTest::keyClick(Editor, Qt::Key_Down);
  EXPECT_EQ(Grid.currentIndex().row(), 1);
  // Drops the descending sort left by the header clicks before the jumps to the last and first
  // rows.
  Grid.SetSortColumns({});
  ApplyGridSortOrder(&Grid);
  Grid.setFocus();
  QTest::keyClick(&Grid, Qt::Key_End, Qt::ControlModifier);
  // A row of zero or more is still pending, so the current row is read only once this turns
  // negative.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Model->PendingRow() < 0; }, 5000));
  EXPECT_EQ(Grid.currentIndex().row(), 39);
  QTest::keyClick(&Grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Grid.currentIndex().row(), 0);
  // 40 rows of 36 pixels take 1440; the other 200 leave room for the headers, the filter row and
  // an empty strip below the last row.
  Grid.resize(900, 40 * 36 + 200);
  QTest::qWait(50);
  const QPoint Below(20, Grid.viewport()->height() - 3);
  // If the point still hits a cell, there is no empty strip and the click is skipped. Otherwise
  // the current row, 0 since Ctrl+Home, can reach 39 only through this click.
  if (!Grid.indexAt(Below).isValid()) {
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, Below);
    EXPECT_EQ(Grid.currentIndex().row(), 39);
  }
  Grid.resize(900, 520);
  Grid.activateWindow();
  Grid.setFocus();
  Grid.setCurrentIndex(Model->index(2, 5));
  Grid.scrollToTop();
  // Activation is a request to the window system, so focus may arrive later; the frame is grabbed
  // only after that and a further pause for the repaint.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Grid.hasFocus(); }, 2000));
  QTest::qWait(150);

  // The focused cell has the solid black frame on its top-left corner.
  const QImage Final = Grab(&Grid);
  const QRect Focused = Grid.visualRect(Model->index(2, 5));
  // Five pixels along the top edge, so the sample lies on the upper line of the frame.
  const QPoint Corner = Grid.viewport()->mapTo(&Grid, Focused.topLeft() + QPoint(5, 0));
  EXPECT_EQ(QColor(Final.pixel(Corner)), QColor(Qt::black));
  // The directory macro is joined to the file name at compile time, so it must expand to a string
  // literal.
  EXPECT_TRUE(Final.save(QStringLiteral(TM_SCREENSHOT_DIR "/DataGrid.png")));
}

int main(int argc, char **argv) { return UITestSupport::RunAllWidgetTests(argc, argv, &RegisterOrloData); }
