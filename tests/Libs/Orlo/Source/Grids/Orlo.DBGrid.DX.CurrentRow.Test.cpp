// The dataset's record is the grid's highlighted row, also after moving through rows the grid had read before
// (whose record lies outside the dataset's window): the record number, an edit and a delete act on the
// highlighted row. A cell editor takes a text of any length, whatever size its column declares; an empty
// blob and an empty text show as values, not as NULL. The sqlite3 program checks which row changed and what it
// holds.
#include "Orlo.DBGrid.DX.h"
#include "Orlo.DBGrid.h"

#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Driver.h"
#include "GridTestSupport.h"

#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GridCurrentRowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&::GridTest::SharedDriver());
    Db->SetFileName(File());
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                               "with recursive n(x) as (select 1 union all select x + 1 from n where x < 3000)"
                               " insert into t select x, 'row ' || x from n;"));
    Show(QStringLiteral("t"));
  }
  void TearDown() override {
    Close();
    Db.reset();
  }

  // Opens Name in a table dataset shown by a new grid of 600 x 300 pixels.
  void Show(const QString &Name) {
    Close();
    Table = std::make_unique<TDLTable>();
    Table->SetDatabase(Db.get());
    Table->SetTableName(Name);
    Table->Open();
    Source = std::make_unique<TDataSource>();
    Source->SetDataSet(Table.get());
    Grid = std::make_unique<TOrloDBGrid>();
    Grid->resize(600, 300);
    Grid->SetDataSource(Source.get());
    Grid->show();
    QCoreApplication::processEvents();
  }

  void Close() {
    Grid.reset();
    Source.reset();
    Table.reset();
  }

  QString File() const { return Dir.filePath(QStringLiteral("rows.db")); }

  // Runs the model's queued reads until its wish is met.
  void Settle() {
    for (int Turn = 0; Turn < 100000 && Grid->GridModel()->PendingRow() >= 0; ++Turn)
      QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  // The id shown in the highlighted row.
  qint64 HighlightedId() const { return Grid->currentIndex().siblingAtColumn(0).data().toLongLong(); }

  // Every row read once (so the grid holds their texts), then back to the first; then Presses times Page Down.
  void PageDownThroughReadRows(int Presses) {
    Grid->setFocus();
    QTest::keyClick(Grid.get(), Qt::Key_End, Qt::ControlModifier);
    Settle();
    QTest::keyClick(Grid.get(), Qt::Key_Home, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(Table->RecNo(), 1);
    for (int Press = 0; Press < Presses; ++Press) {
      QTest::keyClick(Grid.get(), Qt::Key_PageDown);
      QCoreApplication::processEvents();
    }
    ASSERT_GT(Grid->CurrentRow(), 600) << "past the dataset's first window";
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
  std::unique_ptr<TDLTable> Table;
  std::unique_ptr<TDataSource> Source;
  std::unique_ptr<TOrloDBGrid> Grid;
};

TEST_F(GridCurrentRowTest, EditAndDeleteActOnTheRowReachedByPageDown) {
  const int Page = std::max(1, Grid->VisibleRowCount());
  PageDownThroughReadRows(700 / Page + 1);
  const qint64 Id = HighlightedId();
  EXPECT_EQ(Id, Grid->CurrentRow() + 1);
  EXPECT_EQ(Table->RecNo(), Grid->CurrentRow() + 1) << "the record number the status shows";
  EXPECT_EQ(Table->FieldByName(QStringLiteral("id"))->AsLargeInt(), Id) << "the key a refresh comes back to";

  // A value typed into the highlighted cell goes to its row and to no other.
  Grid->setCurrentIndex(Grid->currentIndex().siblingAtColumn(1));
  Grid->edit(Grid->currentIndex());
  QLineEdit *Editor = nullptr;
  for (QLineEdit *Line : Grid->viewport()->findChildren<QLineEdit *>())
    if (Line->isVisible())
      Editor = Line;
  ASSERT_NE(Editor, nullptr);
  Editor->setText(QStringLiteral("typed"));
  QTest::keyClick(Editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(TestSupport::RunSQLite3(File(), QStringLiteral("select group_concat(id) from t where name not like 'row %';")),
            QString::number(Id));
  EXPECT_EQ(Table->RecNo(), Grid->CurrentRow() + 1);

  // The dataset's own edit, as the record editor and the value editors make it, goes to the same row.
  Table->Edit();
  Table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("direct"));
  Table->Post();
  EXPECT_EQ(TestSupport::RunSQLite3(File(), QStringLiteral("select group_concat(id) from t where name = 'direct';")),
            QString::number(Id));

  // "Delete record?" answered Yes deletes the highlighted row.
  {
    TestSupport::TDialogAnswerer Answerer;
    Answerer.AnswerMessage(mrYes);
    Grid->DeleteSelected(true);
    ASSERT_EQ(Answerer.Questions.size(), 1u);
    EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Delete record?"));
  }
  EXPECT_EQ(TestSupport::RunSQLite3(File(), QStringLiteral("select count(*), sum(id = %1) from t;").arg(Id)),
            QStringLiteral("2999|0"));
}

TEST_F(GridCurrentRowTest, CellEditorsTakeTextsLongerThanTheDeclaredSize) {
  Db->Execute(QStringLiteral("create table s (id integer primary key, v varchar(10));"
                             "insert into s values (1, 'short'), (2, 'short');"));
  Show(QStringLiteral("s"));
  const QString Texts[] = {QString(80, QLatin1Char('a')), QString(40000, QLatin1Char('b'))};
  for (int Row = 0; Row < 2; ++Row) {
    Grid->setCurrentIndex(Grid->GridModel()->index(Row, 1));
    Grid->edit(Grid->currentIndex());
    QLineEdit *Editor = nullptr;
    for (QLineEdit *Line : Grid->viewport()->findChildren<QLineEdit *>())
      if (Line->isVisible())
        Editor = Line;
    ASSERT_NE(Editor, nullptr);
    Editor->setText(Texts[Row]);
    EXPECT_EQ(Editor->text().size(), Texts[Row].size());
    QTest::keyClick(Editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(TestSupport::RunSQLite3(File(), QStringLiteral("select group_concat(length(v)) from s order by id;")),
            QStringLiteral("80,40000"));
  EXPECT_EQ(Grid->GridModel()->index(0, 1).data(Qt::EditRole).toString(), Texts[0]);
}

TEST_F(GridCurrentRowTest, EmptyBlobsAndTextsAreShownAndKeptApartFromNull) {
  Db->Execute(QStringLiteral("create table e (b blob, s text); insert into e values (x'', ''), (null, null);"));
  Show(QStringLiteral("e"));
  TOrloGridModel *Model = Grid->GridModel();
  EXPECT_EQ(TCellKind(Model->index(0, 0).data(TOrloGridModel::CellKindRole).toInt()), TCellKind::Blob);
  EXPECT_EQ(TCellKind(Model->index(0, 1).data(TOrloGridModel::CellKindRole).toInt()), TCellKind::Text);
  EXPECT_EQ(TCellKind(Model->index(1, 0).data(TOrloGridModel::CellKindRole).toInt()), TCellKind::Null);
  EXPECT_EQ(TCellKind(Model->index(1, 1).data(TOrloGridModel::CellKindRole).toInt()), TCellKind::Null);
  EXPECT_EQ(Model->index(0, 1).data().toString(), QString());

  // Editors opened and left with Enter without a change keep NULL and the empty text apart.
  Db->Execute(QStringLiteral("create table f (id integer primary key, s text); insert into f values (1, ''), (2, null);"));
  Show(QStringLiteral("f"));
  for (int Row = 0; Row < 2; ++Row) {
    Grid->setCurrentIndex(Grid->GridModel()->index(Row, 1));
    Grid->edit(Grid->currentIndex());
    QLineEdit *Editor = nullptr;
    for (QLineEdit *Line : Grid->viewport()->findChildren<QLineEdit *>())
      if (Line->isVisible())
        Editor = Line;
    ASSERT_NE(Editor, nullptr);
    QTest::keyClick(Editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(TestSupport::RunSQLite3(File(), QStringLiteral("select group_concat(typeof(s)) from f order by id;")),
            QStringLiteral("text,null"));
}

} // namespace
