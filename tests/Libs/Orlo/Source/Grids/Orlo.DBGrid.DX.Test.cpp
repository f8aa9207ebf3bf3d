// The data grid over real tables of Debian's SQLite, offscreen: cell texts and labels, pictures, suspicious
// values, ORDER BY clauses, windows read one at a time towards a far row, the count of the query threads, the
// filter row, keys inside editors, the empty area below the rows, hints and their wrapping, widths, links.
#include "Orlo.DBGrid.DX.h"
#include "Orlo.DBGrid.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.h"
#include "GridTestSupport.h"

#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QByteArray PngBytes(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  Image.fill(Qt::red);
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes;
}

// PNG's CRC-32 of a chunk's type and data.
quint32 Crc32(const QByteArray &Data) {
  quint32 Crc = 0xFFFFFFFFu;
  for (const char Byte : Data) {
    Crc ^= quint8(Byte);
    for (int Bit = 0; Bit < 8; ++Bit)
      Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
  }
  return ~Crc;
}

class GridTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&::GridTest::SharedDriver());
    Db->SetFileName(Dir.filePath(QStringLiteral("grid.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  }
  void TearDown() override {
    Grid.reset();
    Source.reset();
    Table.reset();
    Db.reset();
  }

  // Opens Name in a table dataset shown by a new grid of 600 x 300 pixels.
  void Show(const QString &Name, TDLSQLiteDatabase *On = nullptr) {
    Table = std::make_unique<TDLTable>();
    Table->SetDatabase(On ? On : Db.get());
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

  // The open cell editor (closed ones wait hidden for their deletion).
  QLineEdit *OpenEditor() {
    Grid->edit(Grid->currentIndex());
    for (QLineEdit *Editor : Grid->viewport()->findChildren<QLineEdit *>())
      if (Editor->isVisible())
        return Editor;
    return nullptr;
  }

  QString Text(int Row, int Column) const { return Grid->GridModel()->index(Row, Column).data().toString(); }
  QVariant Role(int Row, int Column, int Role) const { return Grid->GridModel()->index(Row, Column).data(Role); }

  // Runs the model's queued reads until its wish is met.
  void Settle() {
    for (int Turn = 0; Turn < 100000 && Grid->GridModel()->PendingRow() >= 0; ++Turn)
      QCoreApplication::processEvents();
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
  std::unique_ptr<TDLTable> Table;
  std::unique_ptr<TDataSource> Source;
  std::unique_ptr<TOrloDBGrid> Grid;
};

TEST_F(GridTest, CellTextsLabelsAndPictures) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name string, data blob, note text)"));
  const QByteArray Png = PngBytes(40, 20);
  QByteArray Large = PngBytes(8, 8);
  Large.append(QByteArray(MaxBlobSize() + 10, '\0'));
  const QString Word = QString(2000, u'x');
  const QString Broken = QString(10, u'y') + QLatin1Char('\n') + QString(1990, u'y');
  auto Literal = [](const QVariant &Value) -> QString {
    if (Value.isNull())
      return QStringLiteral("null");
    if (Value.typeId() == QMetaType::QByteArray)
      return QStringLiteral("x'") + QString::fromLatin1(Value.toByteArray().toHex()) + QLatin1Char('\'');
    if (Value.typeId() == QMetaType::LongLong)
      return Value.toString();
    return QLatin1Char('\'') + Value.toString().replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
  };
  auto Insert = [&](qint64 Id, const QVariant &Name, const QVariant &Data, const QVariant &Note) {
    Db->Execute(QStringLiteral("insert into t values (%1, %2, %3, %4)")
                    .arg(Id)
                    .arg(Literal(Name), Literal(Data), Literal(Note)));
  };
  Insert(1, QStringLiteral("plain"), QVariant(), Word);
  Insert(2, QVariant(), QByteArray("not a picture"), Broken);
  Insert(3, QVariant(qint64(42)), Png, QStringLiteral("http://example.org/"));
  Insert(4, QStringLiteral("big"), Large, QVariant());
  Show(QStringLiteral("t"));
  ASSERT_EQ(Grid->GridModel()->columnCount(), 4);

  struct Case {
    const char *Name;
    int Row, Column;
    QString Text;
    TCellKind Kind;
  };
  const Case Cases[] = {
      {"Text", 0, 1, QStringLiteral("plain"), TCellKind::Text},
      {"NullBlob", 0, 2, QStringLiteral("(null)"), TCellKind::Null},
      {"NullText", 1, 1, QStringLiteral("(null)"), TCellKind::Null},
      {"BytesThatAreNoPicture", 1, 2, QStringLiteral("(blob)"), TCellKind::Blob},
      {"Picture", 2, 2, QString(), TCellKind::Picture},
      {"PictureOverTheLimit", 3, 2, QStringLiteral("(blob)"), TCellKind::Blob},
      {"LongWordCut", 0, 3, QString(1024, u'x') + QStringLiteral("(...)"), TCellKind::Text},
      {"LongTextWithBreakWhole", 1, 3, Broken, TCellKind::Text},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Text(C.Row, C.Column), C.Text);
    EXPECT_EQ(TCellKind(Role(C.Row, C.Column, TOrloGridModel::CellKindRole).toInt()), C.Kind);
  }
  EXPECT_EQ(Role(2, 2, TOrloGridModel::PictureRole).toByteArray(), Png);
  const QImage Thumbnail = TOrloGridDelegate::DecodeThumbnail(Png, QSize(20, 20));
  EXPECT_EQ(Thumbnail.size(), QSize(20, 10));
  // A picture that declares a giant size is not decoded.
  QByteArray Bomb = PngBytes(1, 1);
  Bomb[16] = 0x00, Bomb[17] = 0x01, Bomb[18] = 0x00, Bomb[19] = 0x00; // width 65536
  Bomb[20] = 0x00, Bomb[21] = 0x01, Bomb[22] = 0x00, Bomb[23] = 0x00; // height 65536
  const quint32 Crc = Crc32(Bomb.mid(12, 17));
  for (int Byte = 0; Byte < 4; ++Byte)
    Bomb[29 + Byte] = char((Crc >> (24 - 8 * Byte)) & 0xFF);
  {
    QByteArray Copy = Bomb;
    QBuffer Stream(&Copy);
    Stream.open(QIODevice::ReadOnly);
    EXPECT_EQ(QImageReader(&Stream).size(), QSize(65536, 65536)) << "the header is well formed";
  }
  EXPECT_TRUE(TOrloGridDelegate::DecodeThumbnail(Bomb, QSize(20, 20)).isNull());

  // A text column holding an integer is suspicious; the text holding text is not.
  EXPECT_TRUE(Role(2, 1, TOrloGridModel::SuspiciousRole).toBool());
  EXPECT_FALSE(Role(0, 1, TOrloGridModel::SuspiciousRole).toBool());

  Grid->SetShowNullValues(false);
  EXPECT_EQ(Text(1, 1), QString());
  Grid->SetShowImages(false);
  EXPECT_EQ(Text(2, 2), QStringLiteral("(blob)"));
}

// Cell texts are drawn where the text layout would put them, whichever way they are drawn: Latin texts as
// runs of glyphs, other scripts and combining marks by the text layout. Read back from the rendered rows.
TEST_F(GridTest, CellTextsAreDrawnWhereTheLayoutPutsThem) {
  Db->Execute(QStringLiteral("create table t (a text, b text)"));
  QStringList Texts = {QStringLiteral("plain words"), QStringLiteral("Latin-1 \u00c4\u00f6\u00df\u00e9 AVAWay"),
                       QStringLiteral("\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430"),
                       QStringLiteral("e\u0301e\u0301 combining"), QStringLiteral("mmmmmmmmmm")};
  for (const QString &Text : Texts)
    Db->Execute(QStringLiteral("insert into t values ('%1', null)").arg(Text));
  Show(QStringLiteral("t"));
  Grid->setColumnWidth(0, 300);
  Grid->setColumnWidth(1, 120);
  Grid->selectionModel()->clear();
  QCoreApplication::processEvents();
  const QColor Base = Grid->viewport()->palette().color(QPalette::Base);
  const QFontMetrics Metrics(Grid->font());
  auto Check = [&] {
    QImage Image(Grid->viewport()->size(), QImage::Format_RGB32);
    Grid->viewport()->render(&Image);
    // The columns of a cell's rectangle holding ink (pixels far from the background).
    auto Ink = [&](const QRect &Cell) {
      int First = -1, Last = -1;
      for (int X = Cell.left(); X <= Cell.right(); ++X)
        for (int Y = Cell.top() + 1; Y < Cell.bottom() - 1; ++Y) {
          const QColor Pixel(Image.pixel(X, Y));
          if (std::abs(Pixel.red() - Base.red()) + std::abs(Pixel.green() - Base.green()) +
                  std::abs(Pixel.blue() - Base.blue()) > 150) {
            First = First < 0 ? X : First;
            Last = X;
            break;
          }
        }
      return std::make_pair(First, Last);
    };
    for (int Row = 0; Row < Texts.size(); ++Row) {
      SCOPED_TRACE(Texts[Row].toStdString());
      const QRect Cell = Grid->visualRect(Grid->GridModel()->index(Row, 0)).adjusted(0, 0, -2, 0);
      const auto [First, Last] = Ink(Cell);
      ASSERT_GE(First, 0) << "the text is drawn";
      // Left-aligned after the padding, as wide as the layout makes it (glyph sides may overhang a little).
      EXPECT_NEAR(First, Cell.left() + 3, 2);
      EXPECT_NEAR(Last - First + 1, Metrics.horizontalAdvance(Texts[Row]), 4);
      // The label in the other column is centred.
      const QRect Label = Grid->visualRect(Grid->GridModel()->index(Row, 1));
      const auto [LabelFirst, LabelLast] = Ink(Label);
      ASSERT_GE(LabelFirst, 0);
      EXPECT_NEAR((LabelFirst + LabelLast) / 2.0, Label.center().x(), 3);
    }
  };
  {
    SCOPED_TRACE("as read");
    Check();
  }
  // Texts drawn once are kept as glyph runs; values that change are drawn as they are now, not as they were.
  Db->Execute(QStringLiteral("update t set a = case rowid when 1 then 'wide WWWWWWWWWWWWWWWW' when 5 then 'ii' "
                             "else a end"));
  Texts[0] = QStringLiteral("wide WWWWWWWWWWWWWWWW");
  Texts[4] = QStringLiteral("ii");
  Table->Refresh();
  QCoreApplication::processEvents();
  Grid->selectionModel()->clear();
  ASSERT_EQ(Text(0, 0), Texts[0]);
  {
    SCOPED_TRACE("after a change");
    Check();
  }
}

// The grid paints its usual cells itself; whatever it draws must be what the table view draws for the same
// cells. Hover tracking on the viewport makes the grid leave the painting to the table view, with nothing
// under the mouse to change a pixel.
TEST_F(GridTest, OwnCellPaintingMatchesTheTableView) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text, amount real, pic blob)"));
  for (int Row = 1; Row <= 40; ++Row)
    Db->Execute(QStringLiteral("insert into t values (%1, %2, %3, %4)")
                    .arg(Row)
                    .arg(Row % 5 == 0 ? QStringLiteral("null") : QStringLiteral("'name \u00e9 %1'").arg(Row))
                    .arg(Row % 3 == 0 ? QStringLiteral("null") : QString::number(Row * 1.25))
                    .arg(Row % 4 == 0 ? QStringLiteral("x'00ff'") : QStringLiteral("null")));
  Show(QStringLiteral("t"));
  Grid->activateWindow();
  Grid->setFocus();
  auto Painted = [&] {
    QImage Image(Grid->viewport()->size(), QImage::Format_RGB32);
    Image.fill(Qt::magenta);
    Grid->viewport()->render(&Image);
    return Image;
  };
  struct TCase {
    const char *Name;
    std::function<void()> Set;
  };
  const std::vector<TCase> Cases = {
      {"as bound", [] {}},
      {"cells selected, another current",
       [&] {
         Grid->setCurrentIndex(Grid->GridModel()->index(2, 1));
         Grid->selectionModel()->select(QItemSelection(Grid->GridModel()->index(4, 0), Grid->GridModel()->index(6, 2)),
                                        QItemSelectionModel::Select);
       }},
      {"scrolled, narrow and wide columns",
       [&] {
         Grid->setColumnWidth(1, 37);
         Grid->setColumnWidth(2, 260);
         Grid->horizontalScrollBar()->setValue(Grid->horizontalScrollBar()->maximum());
         Grid->scrollTo(Grid->GridModel()->index(20, 0));
       }},
      {"alternating colours, no grid lines",
       [&] {
         Grid->SetAlternateRowColor(true);
         Grid->setShowGrid(false);
       }},
      {"disabled", [&] { Grid->setEnabled(false); }},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Set();
    QCoreApplication::processEvents();
    Grid->viewport()->setAttribute(Qt::WA_Hover, false);
    const QImage Own = Painted();
    Grid->viewport()->setAttribute(Qt::WA_Hover, true);
    const QImage Table = Painted();
    Grid->viewport()->setAttribute(Qt::WA_Hover, false);
    ASSERT_EQ(Own.size(), Table.size());
    int Differing = 0;
    QPoint First(-1, -1);
    for (int Y = 0; Y < Own.height(); ++Y)
      for (int X = 0; X < Own.width(); ++X)
        if (Own.pixel(X, Y) != Table.pixel(X, Y) && Differing++ == 0)
          First = QPoint(X, Y);
    EXPECT_EQ(Differing, 0) << "first at " << First.x() << "," << First.y();
  }
}

TEST_F(GridTest, OrderClausesAndServerSort) {
  Db->Execute(QStringLiteral("create table t (\"Order\" integer, A integer, B integer, \"a]b\" text, \"x\"\"]y\" text);"
                             "insert into t values (2, 1, 1, 'q', 'r'), (1, 2, 2, 'p', 's'), (3, 1, 3, 'o', 't');"));
  Show(QStringLiteral("t"));
  struct Case {
    const char *Name;
    QList<std::pair<int, bool>> Sort;
    QString Clause;
    QString FirstOrder;
  };
  const Case Cases[] = {
      {"None", {}, QString(), QStringLiteral("2")},
      {"Keyword", {{0, false}}, QStringLiteral("order by [Order]"), QStringLiteral("1")},
      {"TwoColumns", {{1, false}, {2, true}}, QStringLiteral("order by [A], [B] DESC"), QStringLiteral("3")},
      {"ClosingBracket", {{3, false}}, QStringLiteral("order by \"a]b\""), QStringLiteral("3")},
      {"QuoteAndBracket", {{4, true}}, QStringLiteral("order by \"x\"\"]y\" DESC"), QStringLiteral("3")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Grid->SetSortColumns(C.Sort);
    EXPECT_EQ(Grid->OrderClause(), C.Clause);
    ApplyGridSortOrder(Grid.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(Table->OrderClause(), C.Clause);
    EXPECT_EQ(Text(0, 0), C.FirstOrder);
  }
  // Header clicks sort only while sorting is on.
  Grid->SetSortColumns({});
  Grid->horizontalHeader()->sectionClicked(1);
  EXPECT_TRUE(Grid->SortColumns().isEmpty());
  Grid->SetSorting(true);
  Grid->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(Table->OrderClause(), QStringLiteral("order by [Order]"));
  Grid->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(Table->OrderClause(), QStringLiteral("order by [Order] DESC"));
}

// The arrow and the rows agree: a filter set, changed and cleared keeps the sort the header asked for, and a new
// table (the dataset closed and opened on it) starts unsorted, without an arrow.
TEST_F(GridTest, TheSortArrowAndTheRowsFollowTheDataSetsOrder) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text, n integer);"
                             "insert into t values (1, 'c', 10), (2, 'a', 20), (3, 'd', 30), (4, 'b', 40);"
                             "create table u (k integer primary key, v text);"
                             "insert into u values (7, 'x'), (8, 'y');"));
  Show(QStringLiteral("t"));
  Grid->SetSorting(true);
  Grid->SetShowFilter(true);
  const auto Column = [this](int Index) {
    QCoreApplication::processEvents();
    QStringList Values;
    for (int Row = 0; Row < Grid->GridModel()->rowCount(); ++Row)
      Values << Text(Row, Index);
    return Values;
  };
  QHeaderView *Header = Grid->horizontalHeader();
  emit Header->sectionClicked(1);
  emit Header->sectionClicked(1);
  ASSERT_EQ(Table->OrderClause(), QStringLiteral("order by [name] DESC"));
  EXPECT_EQ(Column(0), (QStringList{"3", "1", "4", "2"}));

  QLineEdit *Number = Grid->FilterRow()->Editor(2);
  ASSERT_NE(Number, nullptr);
  Number->setText(QStringLiteral(">15"));
  Grid->FilterRow()->Apply();
  ASSERT_TRUE(Table->Filtered());
  EXPECT_EQ(Column(0), (QStringList{"3", "4", "2"}));
  EXPECT_TRUE(Header->isSortIndicatorShown());
  EXPECT_EQ(Header->sortIndicatorSection(), 1);
  EXPECT_EQ(Table->OrderClause(), QStringLiteral("order by [name] DESC"));

  Number->clear();
  Grid->FilterRow()->Apply();
  ASSERT_FALSE(Table->Filtered());
  EXPECT_EQ(Column(0), (QStringList{"3", "1", "4", "2"})) << "not the rowid order under the arrow";
  EXPECT_TRUE(Header->isSortIndicatorShown());

  // Another table in the same dataset: no arrow, rows in their own order.
  Table->Close();
  Table->SetTableName(QStringLiteral("u"));
  Table->Open();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Header->isSortIndicatorShown());
  EXPECT_TRUE(Grid->SortColumns().isEmpty());
  EXPECT_EQ(Column(0), (QStringList{"7", "8"}));
}

// A REAL reads as the sqlite3 program writes it, in a REAL column and in one without a type; a BLOB in a column
// without a type reads "(blob)" as it does in a BLOB column.
TEST_F(GridTest, RealsAndBlobsReadAsTheEngineHoldsThem) {
  Db->Execute(QStringLiteral("create table r (id integer primary key, v real, x, b blob);"
                             "insert into r values (1, 5000000.0, 3.0, x'0102'), (2, 1e20, x'0304', x'05'),"
                             " (3, 1.5e-7, 42, null), (4, -0.0, 0.1, 'text');"));
  Show(QStringLiteral("r"));
  QCoreApplication::processEvents();
  QStringList Rows;
  for (int Row = 0; Row < Grid->GridModel()->rowCount(); ++Row)
    Rows << QStringList{Text(Row, 0), Text(Row, 1), Text(Row, 2), Text(Row, 3)}.join(u'|');
  EXPECT_EQ(Rows, (QStringList{"1|5000000.0|3.0|(blob)", "2|1.0e+20|(blob)|(blob)", "3|1.5e-07|42|(null)",
                               "4|0.0|0.1|(blob)"}));
}

TEST_F(GridTest, FarRowsAreReadAtOnce) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 5000)"
                             " insert into t select x, 'row ' || x from n;"));
  Show(QStringLiteral("t"));
  TOrloGridModel *Model = Grid->GridModel();
  EXPECT_FALSE(Model->EndKnown());
  const qint64 Known = Model->KnownRowCount();
  ASSERT_GT(Known, 0);
  ASSERT_LT(Known, 5000);
  EXPECT_GT(Model->rowCount(), Known) << "room to scroll on while the end is unknown";
  const qint64 ReadsBefore = Model->WindowReads();

  // A wish reads nothing at once; one step finds the end of rows read in key order and reads the last window.
  Model->RequestLastRow();
  EXPECT_EQ(Model->WindowReads(), ReadsBefore);
  EXPECT_FALSE(Model->IsRowLoaded(4999));
  EXPECT_FALSE(Model->Step());
  EXPECT_EQ(Model->WindowReads(), ReadsBefore + 1);
  EXPECT_TRUE(Model->EndKnown());
  EXPECT_EQ(Model->rowCount(), 5000);
  EXPECT_EQ(Text(4999, 1), QStringLiteral("row 5000"));
  EXPECT_FALSE(Model->IsRowLoaded(4000)) << "the rows between are not read";

  // Rows above the last window are read as they are wished, each wish one window; the newest wish wins.
  Model->RequestRow(4000);
  EXPECT_FALSE(Model->Step());
  EXPECT_EQ(Text(4000, 1), QStringLiteral("row 4001"));
  Model->SetWindowCapacity(4);
  const qint64 ReadsAtStart = Model->WindowReads();
  Model->RequestRow(1000);
  Model->RequestRow(2600);
  Settle();
  EXPECT_EQ(Text(2600, 1), QStringLiteral("row 2601"));
  EXPECT_FALSE(Model->IsRowLoaded(1000));
  EXPECT_EQ(Model->WindowReads() - ReadsAtStart, 1);

  // Ctrl+End in the view shows the last row with the current row on it.
  Grid->SetDataSource(nullptr);
  Table->Close();
  Table->Open();
  Grid->SetDataSource(Source.get());
  Grid->setFocus();
  QTest::keyClick(Grid.get(), Qt::Key_End, Qt::ControlModifier);
  Settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->CurrentRow(), 4999);
  EXPECT_EQ(Table->RecNo(), 5000) << "the dataset's record follows the current row once it is read";
}

// Rows whose end is found only by reading them (no key order) are walked to window by window; rows drawn
// meanwhile wait: only ending the walk lets another row be read first.
TEST_F(GridTest, AWalkToTheEndGoesOnUntilEnded) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 5000)"
                             " insert into t select x, 'row ' || x from n;"));
  auto Query = std::make_unique<TDLQuery>();
  Query->SetDatabase(Db.get());
  Query->SetSQL({QStringLiteral("select id, name from t order by id desc")});
  Query->Open();
  Source = std::make_unique<TDataSource>();
  Source->SetDataSet(Query.get());
  TOrloGridModel Model;
  Model.SetDataSource(Source.get());
  Model.SetWindowCapacity(4);
  Model.RequestLastRow();
  for (int Turn = 0; Turn < 6; ++Turn)
    ASSERT_TRUE(Model.Step());
  ASSERT_FALSE(Model.IsRowLoaded(0));
  Model.RequestRow(0);
  while (Model.Step()) {
  }
  EXPECT_TRUE(Model.EndKnown());
  EXPECT_TRUE(Model.IsRowLoaded(4999));
  EXPECT_EQ(Model.index(4999, 1).data().toString(), QStringLiteral("row 1"));
  EXPECT_FALSE(Model.IsRowLoaded(0));

  Model.SetDataSource(nullptr);
  Query->Close();
  Query->Open();
  Model.SetDataSource(Source.get());
  Model.RequestLastRow();
  ASSERT_TRUE(Model.Step());
  Model.EndLastRowWish();
  EXPECT_LT(Model.PendingRow(), 0);
  Model.RequestRow(3000);
  EXPECT_EQ(Model.PendingRow(), 3000);
  Model.SetDataSource(nullptr);
  Source.reset();
}

// A large table: Ctrl+End, the thumb anywhere and Ctrl+Home show the rows there without reading the rows
// between; what they show is what the sqlite3 program finds at that place.
TEST_F(GridTest, FarPlacesOfALargeTableAreShownAtOnce) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text, amount real, note text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 200000)"
                             " insert into t select 3 * x + 7, 'name ' || x, x / 4.0, null from n;"));
  Show(QStringLiteral("t"));
  TOrloGridModel *Model = Grid->GridModel();
  QScrollBar *Bar = Grid->RowScrollBar();
  const QString File = Db->FileName();
  auto ShownText = [&](qint64 Row, int Column) { return Text(Model->ModelRow(Row), Column); };
  const qint64 ReadsBefore = Model->WindowReads();

  Grid->setFocus();
  QTest::keyClick(Grid.get(), Qt::Key_End, Qt::ControlModifier);
  Settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->CurrentRow(), 199999);
  EXPECT_EQ(Grid->currentIndex().siblingAtColumn(0).data().toString(),
            TestSupport::RunSQLite3(File, QStringLiteral("select max(id) from t;")));
  EXPECT_EQ(Model->TotalRowCount(), 200000);
  EXPECT_EQ(Bar->value(), Bar->maximum());
  EXPECT_LE(Model->WindowReads() - ReadsBefore, 2) << "the rows between are not read";

  // The rows above fill in as the view moves up.
  QTest::keyClick(Grid.get(), Qt::Key_PageUp);
  QTest::keyClick(Grid.get(), Qt::Key_PageUp);
  Settle();
  QCoreApplication::processEvents();
  const qint64 Up = Grid->TopRow();
  ASSERT_LT(Up, 199999);
  EXPECT_EQ(ShownText(Up, 0), QString::number(3 * (Up + 1) + 7));

  // The thumb set half-way, and the thumb dragged: only the place where it rests is read.
  const int Half = Bar->maximum() / 2;
  Bar->setValue(Half);
  Settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->TopRow(), Half);
  EXPECT_EQ(ShownText(Half, 0),
            TestSupport::RunSQLite3(File, QStringLiteral("select id from t order by id limit 1 offset %1;").arg(Half)));
  EXPECT_EQ(ShownText(Half, 1), QStringLiteral("name %1").arg(Half + 1));
  Bar->setSliderDown(true);
  Bar->setValue(30000);
  QCoreApplication::processEvents();
  EXPECT_EQ(ShownText(30000, 0), QString()) << "rows not read yet are empty";
  Bar->setValue(150000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Model->IsRowLoaded(150000); }, 10000));
  Settle();
  EXPECT_FALSE(Model->IsRowLoaded(30000)) << "a place the thumb passed is not read";
  Bar->setSliderDown(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(ShownText(150000, 0), QString::number(3 * 150001 + 7));

  QTest::keyClick(Grid.get(), Qt::Key_Home, Qt::ControlModifier);
  Settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->CurrentRow(), 0);
  EXPECT_EQ(Grid->currentIndex().siblingAtColumn(0).data().toString(),
            TestSupport::RunSQLite3(File, QStringLiteral("select min(id) from t;")));
}

// The view shows a small block of the rows; the grid's own scroll bar spans all of them.
TEST_F(GridTest, ABlockOfRowsFollowsTheViewThroughTheWholeTable) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 5000)"
                             " insert into t select x, 'row ' || x from n;"));
  Show(QStringLiteral("t"));
  TOrloGridModel *Model = Grid->GridModel();
  Model->SetBlockRows(256);
  QCoreApplication::processEvents();
  QScrollBar *Bar = Grid->RowScrollBar();
  const int Page = Grid->VisibleRowCount();
  ASSERT_GT(Page, 2);
  auto ShownText = [&](qint64 Row) { return Text(Model->ModelRow(Row), 1); };
  auto Bounded = [&] {
    return Model->rowCount() <= 256 && Grid->verticalHeader()->count() <= 256 &&
           Grid->selectionModel()->selection().size() <= 4;
  };

  // Ctrl+Home at once after Ctrl+End ends the walk to the end: the first rows are what is wanted now.
  Grid->setFocus();
  QTest::keyClick(Grid.get(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(Grid.get(), Qt::Key_Home, Qt::ControlModifier);
  Settle();
  EXPECT_FALSE(Model->EndKnown());
  EXPECT_EQ(Grid->CurrentRow(), 0);

  // Ctrl+End: the last row of all, its record current, the bar at its end, the view still holding one block.
  QTest::keyClick(Grid.get(), Qt::Key_End, Qt::ControlModifier);
  Settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->CurrentRow(), 4999);
  EXPECT_EQ(Model->TotalRowCount(), 5000);
  EXPECT_EQ(Table->RecNo(), 5000);
  EXPECT_EQ(ShownText(4999), QStringLiteral("row 5000"));
  EXPECT_EQ(Bar->maximum(), 5000 - Page);
  ASSERT_FALSE(Bar->geometry().isEmpty());
  EXPECT_LT(Grid->viewport()->geometry().right(), Bar->geometry().left()) << "the bar covers no cells";
  EXPECT_EQ(Bar->value(), Bar->maximum());
  EXPECT_EQ(Grid->RecordRowAt(Grid->viewport()->height() - 1), 4999);
  EXPECT_GT(Model->BlockStart(), 0);
  EXPECT_TRUE(Bounded());

  // Ctrl+Home back to the first row.
  QTest::keyClick(Grid.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Grid->CurrentRow(), 0);
  EXPECT_EQ(Model->BlockStart(), 0);
  EXPECT_EQ(Table->RecNo(), 1);
  EXPECT_EQ(Bar->value(), 0);

  // Page Down through several blocks: every press moves by the same step, and the record follows.
  QTest::keyClick(Grid.get(), Qt::Key_PageDown);
  QCoreApplication::processEvents();
  const qint64 Step = Grid->CurrentRow();
  ASSERT_GT(Step, 0);
  for (int Press = 2; Press <= 60; ++Press) {
    QTest::keyClick(Grid.get(), Qt::Key_PageDown);
    QCoreApplication::processEvents();
    ASSERT_EQ(Grid->CurrentRow(), Press * Step) << Press;
  }
  Settle();
  QCoreApplication::processEvents();
  EXPECT_GT(Model->BlockStart(), 0);
  EXPECT_EQ(Grid->currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("row %1").arg(60 * Step + 1));
  EXPECT_EQ(Bar->value(), Grid->TopRow());
  QTest::keyClick(Grid.get(), Qt::Key_Down);
  EXPECT_EQ(Grid->CurrentRow(), 60 * Step + 1);

  // The thumb far away: the rows there are read and shown; the current row stays where it was and the keys
  // go on from it.
  const qint64 Current = Grid->CurrentRow();
  const int Record = Table->RecNo();
  Bar->setValue(2500);
  Settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->TopRow(), 2500);
  EXPECT_EQ(Grid->RecordRowAt(0), 2500);
  EXPECT_EQ(ShownText(2500), QStringLiteral("row 2501"));
  EXPECT_EQ(Grid->CurrentRow(), Current);
  EXPECT_EQ(Table->RecNo(), Record) << "scrolling moves no record";
  QTest::keyClick(Grid.get(), Qt::Key_Down);
  EXPECT_EQ(Grid->CurrentRow(), Current + 1);
  EXPECT_TRUE(Bounded());

  // The wheel scrolls the rows, and the bar follows.
  const qint64 BeforeWheel = Grid->TopRow();
  for (int Turn = 0; Turn < 40; ++Turn) {
    const QPointF At(50, 50);
    QWheelEvent Wheel(At, Grid->viewport()->mapToGlobal(At), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Grid->viewport(), &Wheel);
    QCoreApplication::processEvents();
  }
  Settle();
  EXPECT_GT(Grid->TopRow(), BeforeWheel + 100) << "forty turns of the wheel move past the block's edge";
  EXPECT_EQ(Bar->value(), Grid->TopRow());
  EXPECT_EQ(ShownText(Grid->TopRow()), QStringLiteral("row %1").arg(Grid->TopRow() + 1));

  // A selection of all rows survives the block's moves; a plain click starts a new one.
  Grid->selectAll();
  EXPECT_EQ(Grid->GetSelectedCount(), 5000);
  Grid->ScrollToRow(4000);
  Settle();
  EXPECT_EQ(Grid->GetSelectedCount(), 5000);
  Grid->ScrollToRow(10);
  Settle();
  EXPECT_EQ(Grid->GetSelectedCount(), 5000);
  EXPECT_TRUE(Bounded());
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Grid->visualRect(Model->index(Model->ModelRow(12), 1)).center());
  EXPECT_EQ(Grid->CurrentRow(), 12);
  EXPECT_EQ(Grid->GetSelectedCount(), 1);

  // An editor open while the block moves away keeps its text: it is posted.
  QLineEdit *Editor = OpenEditor();
  ASSERT_NE(Editor, nullptr);
  Editor->setText(QStringLiteral("edited"));
  Bar->setValue(4500);
  Settle();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Grid->IsEditing());
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select name from t where id = 13")), QStringLiteral("edited"));
  EXPECT_EQ(ShownText(4500), QStringLiteral("row 4501"));
}

TEST_F(GridTest, CountFromTheQueryThreadsArrivesLater) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 3000)"
                             " insert into t select x, 'row ' || x from n;"));
  const QString File = Db->FileName();
  Db.reset();
  auto Ext = std::make_unique<TDLSQLiteDatabaseExt>();
  Ext->SetSQLite3Driver(&::GridTest::SharedDriver());
  Ext->SetFileName(File);
  Ext->SetConnected(true);
  Table = std::make_unique<TDLTable>();
  Table->SetDatabase(Ext.get());
  Table->SetTableName(QStringLiteral("t"));
  Table->SetRecordCounting(true);
  Table->Open();
  EXPECT_FALSE(Table->EofReached()) << "the count is not made on the main thread";
  EXPECT_TRUE(Table->CountPending());
  Source = std::make_unique<TDataSource>();
  Source->SetDataSet(Table.get());
  Grid = std::make_unique<TOrloDBGrid>();
  Grid->resize(600, 300);
  Grid->SetDataSource(Source.get());
  Grid->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Table->EofReached(); }, 10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->GridModel()->rowCount(), 3000);
  // The scroll bar spans the rows counted.
  EXPECT_EQ(Grid->RowScrollBar()->maximum(), 3000 - Grid->VisibleRowCount());
  // The rows between are empty until read; a wish for one far row reads only up to it.
  EXPECT_EQ(Text(2000, 1), QString());
  Settle();
  EXPECT_EQ(Text(2000, 1), QStringLiteral("row 2001"));
  EXPECT_FALSE(Grid->GridModel()->IsRowLoaded(2999));
  Grid.reset();
  Source.reset();
  Table.reset();
  Ext.reset();
}

TEST_F(GridTest, FilterRowBecomesTheDataSetFilter) {
  Db->Execute(QStringLiteral("create table t (\"order\" text, name text, born date);"
                             "insert into t values ('apple', 'x', '2020-01-02'), ('avocado', 'y', '2021-05-06'),"
                             " ('banana', 'z', '2020-01-02');"));
  Show(QStringLiteral("t"));
  Grid->SetShowFilter(true);
  ASSERT_TRUE(Grid->FilterRow()->isVisible());
  QLineEdit *Order = Grid->FilterRow()->Editor(0);
  ASSERT_NE(Order, nullptr);
  int KeysSeen = 0;
  Grid->OnKeyDown = [&](QKeyEvent *) { ++KeysSeen; };
  Order->setFocus();
  QTest::keyClicks(Order, QStringLiteral("a"));
  EXPECT_TRUE(Grid->IsFilterRowFocused());
  // A text column applies after a short pause while typing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Table->Filtered(); }, 5000));
  EXPECT_EQ(Table->Filter(), QStringLiteral("[order] like 'a%'"));
  EXPECT_EQ(KeysSeen, 0) << "keys of the filter row reach no host event";
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->GridModel()->rowCount(), 2);

  // A date column applies when its editor is left.
  QLineEdit *Born = Grid->FilterRow()->Editor(2);
  ASSERT_NE(Born, nullptr);
  Born->setText(QStringLiteral("2020-01-02"));
  emit Born->editingFinished();
  EXPECT_EQ(Table->Filter(), QStringLiteral("[order] like 'a%' and born = '2020-01-02'"));
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->GridModel()->rowCount(), 1);

  // No condition left: the dataset is no longer filtered.
  Order->clear();
  Born->clear();
  Grid->FilterRow()->Apply();
  EXPECT_FALSE(Table->Filtered());
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->GridModel()->rowCount(), 3);

  struct Case {
    const char *Name;
    QString Text;
    bool TextColumn;
    QString Condition;
  };
  const Case Cases[] = {
      {"Empty", QStringLiteral("  "), true, QString()},
      {"Prefix", QStringLiteral("it's"), true, QStringLiteral("c like 'it''s%'")},
      {"Pattern", QStringLiteral("%an_"), true, QStringLiteral("c like '%an_'")},
      {"Number", QStringLiteral("12"), false, QStringLiteral("c = 12")},
      {"Operator", QStringLiteral(">= 5"), false, QStringLiteral("c >= 5")},
      {"OperatorText", QStringLiteral("<>x"), true, QStringLiteral("c <> 'x'")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TOrloFilterRow::Condition(QStringLiteral("c"), C.Text, C.TextColumn), C.Condition);
  }
  EXPECT_EQ(TOrloFilterRow::FilterName(QStringLiteral("select")), QStringLiteral("[select]"));
  EXPECT_EQ(TOrloFilterRow::FilterName(QStringLiteral("two words")), QStringLiteral("[two words]"));
  EXPECT_EQ(TOrloFilterRow::FilterName(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(GridTest, KeysInsideEditorsMoveTheRecord) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 100)"
                             " insert into t select x, 'row ' || x from n;"));
  Show(QStringLiteral("t"));
  const int Page = Grid->VisibleRowCount();
  ASSERT_GT(Page, 2);
  Grid->setCurrentIndex(Grid->GridModel()->index(0, 1));
  QLineEdit *Editor = OpenEditor();
  ASSERT_NE(Editor, nullptr);
  ASSERT_TRUE(Grid->IsEditing());
  QTest::keyClick(Editor, Qt::Key_PageDown);
  EXPECT_EQ(Grid->currentIndex().row(), Page);
  EXPECT_EQ(Table->RecNo(), Page + 1);
  Editor = OpenEditor();
  ASSERT_NE(Editor, nullptr);
  Editor->setText(QStringLiteral("changed"));
  QTest::keyClick(Editor, Qt::Key_Down);
  EXPECT_EQ(Grid->currentIndex().row(), Page + 1);
  QCoreApplication::processEvents();
  // The edit was posted, not typed over by the key.
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select name from t where id = %1").arg(Page + 1)),
            QStringLiteral("changed"));
  Editor = OpenEditor();
  ASSERT_NE(Editor, nullptr);
  QTest::keyClick(Editor, Qt::Key_PageUp);
  EXPECT_EQ(Grid->currentIndex().row(), 1);
  QTest::keyClick(Grid.get(), Qt::Key_Up);
  EXPECT_EQ(Grid->currentIndex().row(), 0);
}

TEST_F(GridTest, CurrentRowFollowsTheDataSet) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 100)"
                             " insert into t select x, 'row ' || x from n;"));
  Show(QStringLiteral("t"));
  Table->SetRecNo(50);
  EXPECT_EQ(Grid->currentIndex().row(), 49);
  Grid->setCurrentIndex(Grid->GridModel()->index(10, 1));
  EXPECT_EQ(Table->RecNo(), 11);
  // The selected field follows the focused column.
  TField *Seen = nullptr;
  Grid->OnSelectedFieldChange = TNotifyEvent(Grid.get(), &Seen, [&](QObject *) { Seen = Grid->SelectedField(); });
  Grid->setCurrentIndex(Grid->GridModel()->index(10, 0));
  EXPECT_EQ(Seen, Table->FieldByName(QStringLiteral("id")));
}

TEST_F(GridTest, ClickBelowTheRowsSelectsTheLastRow) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                             "insert into t values (1, 'a'), (2, 'b'), (3, 'c');"));
  Show(QStringLiteral("t"));
  // Three rows and the end known: nothing below but empty area.
  ASSERT_TRUE(Grid->GridModel()->EndKnown());
  EXPECT_TRUE(Grid->RowScrollBar()->geometry().isEmpty()) << "all rows fit: the scroll bar takes no room";
  const QPoint Below(30, Grid->viewport()->height() - 5);
  ASSERT_FALSE(Grid->indexAt(Below).isValid());
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, Below);
  EXPECT_EQ(Grid->currentIndex().row(), 2);
  EXPECT_EQ(Table->RecNo(), 3);
}

TEST_F(GridTest, HintsWrapAndFollowTheirTiming) {
  QString Long;
  for (int Word = 0; Word < 50; ++Word)
    Long += QStringLiteral("word%1 ").arg(Word, 2, 10, QLatin1Char('0'));
  const QString Wrapped = TOrloDBGridDX::WrapHintText(Long, 80);
  for (const QString &Line : Wrapped.split(QStringLiteral("\r\n")))
    EXPECT_LT(QString(Line).remove(u' ').size(), 80) << Line.toStdString();
  EXPECT_EQ(QString(Wrapped).remove(QStringLiteral("\r\n")).remove(u' '), QString(Long).remove(u' '));
  EXPECT_EQ(TOrloDBGridDX::WrapHintText(QString(120, u'x'), 80), QString(120, u'x')) << "no space: no break";
  EXPECT_EQ(TOrloDBGridDX::WrapHintText(QStringLiteral("ab\ncd"), 80), QStringLiteral("ab\ncd"));

  Db->Execute(QStringLiteral("create table t (a text, b text); insert into t values ('%1', 'other');").arg(Long));
  Show(QStringLiteral("t"));
  Grid->SetShowCellHints(true);
  const QModelIndex Cell = Grid->GridModel()->index(0, 0);
  // First the hint pause, then the hint for a time that grows with its length, then not again for that cell.
  EXPECT_EQ(Grid->CellHint(Cell), QString());
  EXPECT_EQ(Grid->HintInterval(), TOrloDBGridDX::HintPause);
  Grid->HintTimerTick();
  EXPECT_EQ(Grid->CellHint(Cell), Wrapped);
  EXPECT_EQ(Grid->HintInterval(), std::clamp(int(Wrapped.size()) * 100, TOrloDBGridDX::HintHidePause,
                                             10 * TOrloDBGridDX::HintHidePause));
  Grid->HintTimerTick();
  EXPECT_EQ(Grid->CellHint(Cell), QString());
  EXPECT_EQ(Grid->CellHint(Cell), QString());
  // Another cell starts over.
  const QModelIndex Other = Grid->GridModel()->index(0, 1);
  EXPECT_EQ(Grid->CellHint(Other), QString());
  Grid->HintTimerTick();
  EXPECT_EQ(Grid->CellHint(Other), QStringLiteral("other"));
  EXPECT_EQ(Grid->HintInterval(), TOrloDBGridDX::HintHidePause);
}

// Counts the paint events of the widget it watches, and notes what was true at the first one.
class TPaintCounter : public QObject {
public:
  int Paints = 0;
  std::function<bool()> Probe;
  bool ProbedAtFirstPaint = false;
  bool eventFilter(QObject *, QEvent *Event) override {
    if (Event->type() == QEvent::Paint && Paints++ == 0 && Probe)
      ProbedAtFirstPaint = Probe();
    return false;
  }
};

TEST_F(GridTest, ANewlyBoundGridPaintsItsRowsOnceAtTheirMeasuredWidths) {
  // More rows than the first ones a binding takes: the rest of the first window comes on a later turn.
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 300)"
                             " insert into t select x, 'a name of row ' || x from n;"));
  Table = std::make_unique<TDLTable>();
  Table->SetDatabase(Db.get());
  Table->SetTableName(QStringLiteral("t"));
  Table->Open();
  Source = std::make_unique<TDataSource>();
  Source->SetDataSet(Table.get());
  Grid = std::make_unique<TOrloDBGrid>();
  Grid->resize(600, 300);
  Grid->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
  QCoreApplication::processEvents();

  TPaintCounter Counter;
  // The rows are painted by the event loop before the work the binding queued: the rest of the window and
  // the row bar come after them.
  Counter.Probe = [&] { return Grid->GridModel()->IsRowLoaded(250) || Grid->RowScrollBar()->updatesEnabled(); };
  Grid->viewport()->installEventFilter(&Counter);
  Grid->SetDataSource(Source.get());
  const int IdWidth = Grid->columnWidth(0);
  const int NameWidth = Grid->columnWidth(1);
  for (int Turn = 0; Turn < 20; ++Turn)
    QCoreApplication::processEvents();

  EXPECT_EQ(Counter.Paints, 1);
  EXPECT_FALSE(Counter.ProbedAtFirstPaint);
  // The widths the rows were first painted at are the measured ones.
  EXPECT_GE(NameWidth, QFontMetrics(Grid->font()).horizontalAdvance(QStringLiteral("a name of row 49")) + 8);
  EXPECT_EQ(Grid->columnWidth(0), IdWidth);
  EXPECT_EQ(Grid->columnWidth(1), NameWidth);
  // The rest of the window did come, and the row bar, painted a turn later, paints again.
  EXPECT_TRUE(Grid->GridModel()->IsRowLoaded(250));
  EXPECT_EQ(Text(250, 1), QStringLiteral("a name of row 251"));
  EXPECT_TRUE(Grid->RowScrollBar()->updatesEnabled());

  // The same when the bound dataset opens again (a table chosen anew): the rows come first.
  Table->Close();
  for (int Turn = 0; Turn < 5; ++Turn)
    QCoreApplication::processEvents();
  Counter.Paints = 0;
  Table->Open();
  for (int Turn = 0; Turn < 20; ++Turn)
    QCoreApplication::processEvents();
  EXPECT_GE(Counter.Paints, 1);
  EXPECT_FALSE(Counter.ProbedAtFirstPaint);
  EXPECT_TRUE(Grid->GridModel()->IsRowLoaded(250));
  EXPECT_TRUE(Grid->RowScrollBar()->updatesEnabled());
  Grid->viewport()->removeEventFilter(&Counter);
}

TEST_F(GridTest, ColumnWidthsFollowTheData) {
  Db->Execute(QStringLiteral("create table t (id integer, name text, data blob);"
                             "insert into t values (1, 'a rather long name to measure', x'00');"));
  Show(QStringLiteral("t"));
  QCoreApplication::processEvents();
  const QFontMetrics Metrics(Grid->font());
  EXPECT_GE(Grid->columnWidth(1), Metrics.horizontalAdvance(QStringLiteral("a rather long name to measure")) + 8);
  EXPECT_GE(Grid->columnWidth(2), 5 * Metrics.horizontalAdvance(QLatin1Char('W')));
  EXPECT_EQ(Grid->ColumnWidths().GetWidthsByName(QStringLiteral("name")), Grid->columnWidth(1));

  // Widths only grow by typed or drawn text, within 64 .. 400 pixels.
  const int Before = Grid->columnWidth(0);
  Grid->AdjustColumnWidth(0, QStringLiteral("1"));
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->columnWidth(0), std::max(Before, 64));
  Grid->AdjustColumnWidth(0, QString(500, u'9'));
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->columnWidth(0), 400);

  // The stretch column takes up what the others leave.
  Grid->SetStretchColumn(1);
  const int Others = Grid->columnWidth(0) + Grid->columnWidth(2);
  EXPECT_EQ(Grid->columnWidth(1), Grid->viewport()->width() - Others);

  // A closed dataset leaves no columns; opening it again measures again.
  Table->Close();
  EXPECT_EQ(Grid->GridModel()->columnCount(), 0);
  Table->Open();
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->GridModel()->columnCount(), 3);
  EXPECT_GE(Grid->columnWidth(1), Metrics.horizontalAdvance(QStringLiteral("a rather long name to measure")) + 8);
}

// Columns widen (never narrow) for the rows shown, wherever they lie; a header keeps room for its sort arrow.
TEST_F(GridTest, ColumnsWidenForTheRowsShown) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text, a_long_column_label integer);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 3000)"
                             " insert into t select x, 'n' || x, 1 from n;"
                             "update t set name = 'a much wider name than any row above it' where id = 2501;"));
  Show(QStringLiteral("t"));
  const QFontMetrics Metrics(Grid->font());
  const int Wide = Metrics.horizontalAdvance(QStringLiteral("a much wider name than any row above it")) + 8;
  const int Before = Grid->columnWidth(1);
  ASSERT_LT(Before, Wide);
  // The end read (the count known), then the rows far above it shown.
  Grid->GridModel()->RequestLastRow();
  Settle();
  ASSERT_EQ(Grid->GridModel()->TotalRowCount(), 3000);
  QCoreApplication::processEvents();
  Grid->ScrollToRow(2498);
  ASSERT_EQ(Grid->TopRow(), 2498);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Grid->GridModel()->IsRowLoaded(2500); }, 10000));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_EQ(Text(Grid->GridModel()->ModelRow(2500), 1), QStringLiteral("a much wider name than any row above it"));
  EXPECT_GE(Grid->columnWidth(1), Wide);
  EXPECT_LE(Grid->columnWidth(1), 50 * Metrics.horizontalAdvance(QLatin1Char('W')));
  const int Widened = Grid->columnWidth(1);
  Grid->ScrollToRow(0);
  Settle();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid->columnWidth(1), Widened) << "a column never narrows by itself";

  // Sorting on: the header's label and the sort arrow both fit.
  Grid->SetSorting(true);
  Grid->SetSortColumns({{2, false}});
  QCoreApplication::processEvents();
  const int Arrow = Grid->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, Grid->horizontalHeader());
  EXPECT_GE(Grid->columnWidth(2), Metrics.horizontalAdvance(QStringLiteral("a_long_column_label")) + 8 + Arrow);
}

TEST_F(GridTest, LinksAndTheConditionalFormattingNotice) {
  for (const char *Refused : {"file:///etc/passwd", "smb://host/share", "javascript:alert(1)", "x-custom:run",
                              "not a link"})
    EXPECT_FALSE(TOrloDBGridDX::OpenLink(QString::fromLatin1(Refused))) << Refused;
  TestSupport::TDialogAnswerer Answerer;
  Answerer.AnswerMessage(mrOk);
  TOrloDBGridDX Grid;
  Grid.ShowCustomFormatDialog();
  ASSERT_EQ(Answerer.Questions.size(), 1u);
  EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Conditional formatting is not offered."));
}

} // namespace

// The column header answers its height without measuring every label; it must be the height Qt measures.
TEST_F(GridTest, ColumnHeaderHeightIsTheMeasuredOne) {
  Db->Execute(QStringLiteral("create table t (id integer, \"a name\" text, \"Wide label of a column\" real);"
                             "create table u (\"two\nlines\" text, \"\u4e2d\u6587\" text);"));
  struct TCase {
    const char *Name;
    QString Table;
    bool Sorting;
  };
  const TCase Cases[] = {
      {"one-line labels", QStringLiteral("t"), false},
      {"one-line labels with a sort indicator", QStringLiteral("t"), true},
      {"a label of two lines and one in another script", QStringLiteral("u"), false},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Show(Case.Table);
    QHeaderView *Header = Grid->horizontalHeader();
    Header->setSortIndicatorShown(Case.Sorting);
    EXPECT_EQ(Header->sizeHint().height(), Header->QHeaderView::sizeHint().height());
    EXPECT_EQ(Header->height(), Header->QHeaderView::sizeHint().height());
  }
}
