// The grid's foreign-key lookups on a real X server over real tables: the lookup column's ellipsis button opens
// the table value selector, which writes only a changed value and nothing on Cancel, over a parent table whose
// name holds a quote, a bracket and a blank. The selector is read back from the screen and saved as
// TableValueSelector.png.
#include "Tessera.DBGrid.h"
#include "Tessera.MetadataList.h"
#include "Tessera.TableValueSelector.h"

#include "GridTestSupport.h"
#include "Orlo.Data.Registration.h"
#include "UITestSupport.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Metadata.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <QToolButton>


namespace {

const QString ParentName = QStringLiteral("we\"ird [par] ent");

class SelectorScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Db.SetSQLite3Driver(&GridTest::SharedDriver());
    Db.SetFileName(Dir.filePath(QStringLiteral("lookup.db")));
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db.Execute(QStringLiteral(
        "create table \"we\"\"ird [par] ent\" (code integer primary key, label text, x, y, unique (x, y));"
        "insert into \"we\"\"ird [par] ent\" values (1, 'one', 1, 1), (2, 'two', 2, 2), (3, 'three', 3, 3);"
        "create table ghost_parent (id integer primary key); insert into ghost_parent values (7);"
        "create table kids (id integer primary key, parent_code integer references \"we\"\"ird [par] ent\"(code),"
        " pair_a, pair_b, name text, other integer references \"we\"\"ird [par] ent\", ghost references ghost_parent(id),"
        " foreign key (pair_a, pair_b) references \"we\"\"ird [par] ent\"(x, y));"
        "insert into kids values (10, 1, 1, 1, 'first', 3, 7), (11, 2, 2, 2, 'second', null, null);"));
    auto Model = std::make_unique<TDLSQLiteMetadata>();
    Model->SetDatabase(&Db);
    Model->Refresh();
    List->Add(std::move(Model));
    Table.SetDatabase(&Db);
    Table.SetTableName(QStringLiteral("kids"));
    Table.Open();
    Source.SetDataSet(&Table);
    Grid = std::make_unique<TSQLiteDBGrid>();
    Grid->resize(700, 300);
    Grid->SetMetadataList(List.get());
    Grid->SetShowEditButtons(true);
    Grid->SetDataSource(&Source);
    Grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    QTest::qWait(50);
  }

  void TearDown() override {
    TfrmTableValueSelector::OnBeforeShow = nullptr;
    Grid.reset();
    Source.SetDataSet(nullptr);
    Table.Close();
    List.reset();
  }

  int ColumnOf(const QString &Name) {
    TOrloGridModel *Model = Grid->GridModel();
    for (int C = 0; C < Model->columnCount(); ++C)
      if (Model->ColumnField(C)->FieldName() == Name)
        return C;
    return -1;
  }

  /// Clicks the lookup cell of Row and its button; Drive runs on the shown selector.
  void ClickLookupButton(int Row, const std::function<void(TfrmTableValueSelector *)> &Drive) {
    const QModelIndex Cell = Grid->GridModel()->index(Row, ColumnOf(QStringLiteral("parent_code")));
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, Grid->visualRect(Cell).center());
    ASSERT_TRUE(Grid->EditButton()->isVisible());
    bool Driven = false;
    TfrmTableValueSelector::OnBeforeShow = [&](TfrmTableValueSelector *Form) {
      QTimer::singleShot(0, Form, [&, Form] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
        Drive(Form);
        Driven = true;
      });
    };
    QTest::mouseClick(Grid->EditButton(), Qt::LeftButton);
    EXPECT_TRUE(Driven);
  }

  QTemporaryDir Dir;
  TDLSQLiteDatabase Db;
  std::unique_ptr<TMetadataList> List = std::make_unique<TMetadataList>();
  TDLTable Table;
  TDataSource Source;
  std::unique_ptr<TSQLiteDBGrid> Grid;
};

TEST_F(SelectorScreenTest, OnlySingleColumnForeignKeysAreLookupColumns) {
  EXPECT_TRUE(Grid->IsLookupColumn(ColumnOf(QStringLiteral("parent_code"))));
  for (const QString &Name : {QStringLiteral("id"), QStringLiteral("pair_a"), QStringLiteral("pair_b")})
    EXPECT_FALSE(Grid->IsLookupColumn(ColumnOf(Name))) << Name.toStdString();
  // A key without parent columns refers to the parent's primary key.
  EXPECT_TRUE(Grid->IsLookupColumn(ColumnOf(QStringLiteral("other"))));
  const auto &Keys = Grid->ForeignKeys(Table.FindField(QStringLiteral("other")));
  ASSERT_EQ(Keys.size(), 4U);
  const auto Other = std::find_if(Keys.begin(), Keys.end(),
                                  [](const auto &Key) { return Key->ChildColumns.first() == QStringLiteral("other"); });
  ASSERT_NE(Other, Keys.end());
  EXPECT_EQ((*Other)->ParentColumns, QStringList{QStringLiteral("code")});
  EXPECT_EQ((*Other)->ParentTable, ParentName);
  // Without a registered text editor a text column has no button; a lookup column has one.
  EXPECT_FALSE(Grid->HasEditButton(ColumnOf(QStringLiteral("name"))));
  EXPECT_TRUE(Grid->HasEditButton(ColumnOf(QStringLiteral("parent_code"))));
  RegisterFieldValueEditor(TFieldValueEditor::Text, [](TField *) {});
  EXPECT_TRUE(Grid->HasEditButton(ColumnOf(QStringLiteral("name"))));
  RegisterFieldValueEditor(TFieldValueEditor::Text, nullptr);

  // A read-only dataset gets no buttons.
  Table.Close();
  Table.SetReadOnly(true);
  Table.Open();
  QTest::qWait(50);
  EXPECT_FALSE(Grid->HasEditButton(ColumnOf(QStringLiteral("parent_code"))));
}

TEST_F(SelectorScreenTest, QueryOfTwoTablesHasNoLookupColumns) {
  TDLQuery Query;
  Query.SetDatabase(&Db);
  Query.SetSQLStr(QStringLiteral("select k.parent_code, p.label from kids k join \"we\"\"ird [par] ent\" p"
                                 " on p.code = k.parent_code"));
  Query.Open();
  TDataSource QuerySource;
  QuerySource.SetDataSet(&Query);
  Grid->SetDataSource(&QuerySource);
  QTest::qWait(50);
  EXPECT_FALSE(Grid->IsForeignKeyField(Query.FindField(QStringLiteral("parent_code"))));
  Grid->SetDataSource(&Source);
}

TEST_F(SelectorScreenTest, SelectorWritesOnlyAChangedValue) {
  TField *Field = Table.FindField(QStringLiteral("parent_code"));
  ASSERT_NE(Field, nullptr);

  // A different row confirmed: the record goes into edit mode with the picked key.
  ClickLookupButton(0, [&](TfrmTableValueSelector *Form) {
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Select foreign key \"we\"\"ird [par] ent\".code"));
    EXPECT_EQ(Form->Query()->FindField(QStringLiteral("code"))->Value().toInt(), 1) << "the cell's row is current";
    Form->Query()->Locate(QStringLiteral("code"), 3, {});
    QTest::qWait(100);
    const QRect Area(Form->mapToGlobal(QPoint(0, 0)), Form->size());
    const QImage Shot =
        QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).toImage();
    EXPECT_TRUE(Shot.save(QStringLiteral(TM_SCREENSHOT_DIR "/TableValueSelector.png")));
    QTest::mouseClick(Form->OKButton(), Qt::LeftButton);
  });
  EXPECT_EQ(Table.State(), dsEdit);
  EXPECT_EQ(Field->Value().toInt(), 3);
  Table.Cancel();

  // The same row confirmed: nothing is written.
  ClickLookupButton(0, [&](TfrmTableValueSelector *Form) { QTest::mouseClick(Form->OKButton(), Qt::LeftButton); });
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Field->Value().toInt(), 1);

  // Another row, then Cancel (by button and by Esc): nothing is written.
  ClickLookupButton(0, [&](TfrmTableValueSelector *Form) {
    Form->Query()->Locate(QStringLiteral("code"), 2, {});
    // A new sort keeps the row the user was on.
    QHeaderView *Header = Form->DataGrid()->horizontalHeader();
    QTest::mouseClick(Header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(Header->sectionViewportPosition(1) + 10, 5));
    EXPECT_EQ(Form->Query()->OrderClause(), QStringLiteral("order by [label]"));
    EXPECT_EQ(Form->Query()->FindField(QStringLiteral("code"))->Value().toInt(), 2);
    QTest::mouseClick(Form->CancelButton(), Qt::LeftButton);
  });
  EXPECT_EQ(Table.State(), dsBrowse);
  ClickLookupButton(1, [&](TfrmTableValueSelector *Form) {
    Form->Query()->Locate(QStringLiteral("code"), 3, {});
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Field->Value().toInt(), 2);
}

TEST_F(SelectorScreenTest, MissingParentTableWritesNothing) {
  // The parent disappears after the schema was read: the selector's query fails.
  Db.Execute(QStringLiteral("pragma foreign_keys = off; drop table ghost_parent;"));
  const QModelIndex Cell = Grid->GridModel()->index(0, ColumnOf(QStringLiteral("ghost")));
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, Grid->visualRect(Cell).center());
  ASSERT_TRUE(Grid->EditButton()->isVisible());
  bool Shown = false;
  TfrmTableValueSelector::OnBeforeShow = [&](TfrmTableValueSelector *) { Shown = true; };
  QTest::mouseClick(Grid->EditButton(), Qt::LeftButton);
  EXPECT_FALSE(Shown);
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Table.FindField(QStringLiteral("ghost"))->Value().toInt(), 7);
}

TEST_F(SelectorScreenTest, StatementAlwaysQuotesTheTableName) {
  // Names that would otherwise read as SQL or be cut: each lists its rows.
  for (const QString &Name : {QStringLiteral("order"), QStringLiteral("plain"), ParentName}) {
    TDLQuery Query;
    Query.SetDatabase(&Db);
    Db.Execute(QStringLiteral("create table if not exists \"order\"(code); create table if not exists plain(code);"));
    Query.SetSQLStr(TfrmTableValueSelector::SelectStatement(Name));
    EXPECT_NO_THROW(Query.Open()) << Name.toStdString();
  }
}

} // namespace

int main(int argc, char **argv) {
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    InitializeMetadataList();
  });
}
