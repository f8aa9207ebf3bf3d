// The whole program on a music-store database, driven only by key and mouse events on an X server. The test runs
// the program's own `TesseraMain` with private HOME and XDG folders and, from inside its event loop, opens the
// database through File > Open and the file dialog, selects a table in the object tree, reads the Data tab's first
// row, types a query into the SQL tab and runs it with F5, reads the result's first row and the status bar, types
// a second query over the first after Ctrl+A and runs it at once with F5, types a value the foreign key refuses
// into a grid cell (the error is shown, the editor keeps the value, Escape gives it up), edits a cell of another
// table, and leaves through File > Exit. Every value read is compared with the sqlite3 program's answer; the
// program must end with status 0, write its settings file and leave the database as built but for the one edited
// value. Screenshots of the Data and SQL tabs are saved in the build folder for review.
#include "Tessera.Program.h"

#include "Orlo.PageControl.h"
#include "Orlo.StatusBar.h"
#include "Orlo.SynMemo.h"
#include "Orlo.UI.Application.h"
#include "Tessera.DBGrid.h"

#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

const QString Sqlite3Program = QStringLiteral(TM_SQLITE3_PROGRAM);

// Deterministic content: 75 artists with 4 albums each, 10 tracks per album, 150 customers, 900 invoices with 4
// lines each; the first track's name and composer hold non-ASCII letters, a comma, a quote and a slash.
const char *const MusicStoreScript = R"SQL(
PRAGMA foreign_keys = ON;
BEGIN;
CREATE TABLE artists (ArtistId INTEGER PRIMARY KEY, Name TEXT NOT NULL);
CREATE TABLE albums (AlbumId INTEGER PRIMARY KEY, Title TEXT NOT NULL,
  ArtistId INTEGER NOT NULL REFERENCES artists (ArtistId));
CREATE TABLE genres (GenreId INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE);
CREATE TABLE tracks (TrackId INTEGER PRIMARY KEY, Name TEXT NOT NULL,
  AlbumId INTEGER NOT NULL REFERENCES albums (AlbumId), GenreId INTEGER REFERENCES genres (GenreId),
  Composer TEXT, Milliseconds INTEGER NOT NULL, UnitPrice NUMERIC(10,2) NOT NULL);
CREATE TABLE customers (CustomerId INTEGER PRIMARY KEY, FirstName TEXT NOT NULL, LastName TEXT NOT NULL,
  Email TEXT NOT NULL UNIQUE, Country TEXT NOT NULL);
CREATE TABLE invoices (InvoiceId INTEGER PRIMARY KEY,
  CustomerId INTEGER NOT NULL REFERENCES customers (CustomerId), InvoiceDate TEXT NOT NULL,
  BillingCountry TEXT NOT NULL, Total NUMERIC(10,2) NOT NULL DEFAULT 0);
CREATE TABLE invoice_lines (InvoiceLineId INTEGER PRIMARY KEY,
  InvoiceId INTEGER NOT NULL REFERENCES invoices (InvoiceId), TrackId INTEGER NOT NULL REFERENCES tracks (TrackId),
  UnitPrice NUMERIC(10,2) NOT NULL, Quantity INTEGER NOT NULL);
CREATE INDEX albums_artist ON albums (ArtistId);
CREATE INDEX tracks_album ON tracks (AlbumId);
CREATE INDEX invoices_customer ON invoices (CustomerId);
CREATE INDEX invoice_lines_invoice ON invoice_lines (InvoiceId);
CREATE INDEX invoice_lines_track ON invoice_lines (TrackId);

INSERT INTO genres (GenreId, Name) VALUES (1, 'Rock'), (2, 'Jazz'), (3, 'Metal'), (4, 'Blues'), (5, 'Classical'),
  (6, 'Electronica'), (7, 'Folk'), (8, 'Bossa Nova');

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 75)
INSERT INTO artists (ArtistId, Name)
SELECT i, json_extract('["The Velvet","Midnight","Blue","Electric","Silver","Northern","Crimson","Hollow","Golden","Paper"]',
                       '$[' || (i % 10) || ']') || ' ' ||
          json_extract('["Foxes","Engines","Lanterns","Rivers","Saints","Harbours","Echoes","Wolves"]',
                       '$[' || ((i / 10) % 8) || ']') || ' ' || i
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO albums (AlbumId, Title, ArtistId)
SELECT i, 'Volume ' || i || ': ' ||
          json_extract('["Sunrise","Low Tide","Static","Wildflowers","Overdrive","Night Shift"]', '$[' || (i % 6) || ']'),
       (i - 1) / 4 + 1
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
INSERT INTO tracks (TrackId, Name, AlbumId, GenreId, Composer, Milliseconds, UnitPrice)
SELECT i,
       CASE i WHEN 1 THEN 'Überall, Señor' ELSE
         json_extract('["Falling","Broken","Endless","Quiet","Burning","Lonely","Dancing","Frozen","Hidden","Wild","Lost","Bright"]',
                      '$[' || (i % 12) || ']') || ' ' ||
         json_extract('["Heart","Road","Sky","Train","Mirror","Garden","Storm","City","Letter","Shadow","Fire","Ocean","Dream","Song","Light"]',
                      '$[' || ((i / 12) % 15) || ']') || ' #' || i END,
       (i - 1) / 10 + 1,
       i % 8 + 1,
       CASE WHEN i = 1 THEN 'J. Sørensen / M. O''Brien' WHEN i % 5 = 0 THEN NULL ELSE
         json_extract('["A. Lind","B. Okafor","C. Duarte","D. Novak","E. Tanaka","F. Moreau"]', '$[' || (i % 6) || ']') END,
       150000 + (i * 7919) % 210000,
       CASE WHEN i % 7 = 0 THEN 1.99 ELSE 0.99 END
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)
INSERT INTO customers (CustomerId, FirstName, LastName, Email, Country)
SELECT i, json_extract('["Ana","Bruno","Chloé","Dmitri","Elif","Finn","Grace","Hiro","Ines","Jonas"]', '$[' || (i % 10) || ']'),
       json_extract('["Almeida","Berg","Costa","Dubois","Eriksen","Fischer","García","Holm","Ito","Jensen","Kowalski","Larsen","Moreno","Nagy","Ortiz"]',
                    '$[' || ((i / 10) % 15) || ']'),
       'customer' || i || '@example.com',
       json_extract('["Brazil","Norway","France","Germany","Japan","Spain","Poland","Denmark","Canada"]', '$[' || (i % 9) || ']')
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900)
INSERT INTO invoices (InvoiceId, CustomerId, InvoiceDate, BillingCountry)
SELECT i, (i * 37) % 150 + 1, date('2024-01-01', '+' || ((i * 11) % 366) || ' days'),
       (SELECT Country FROM customers WHERE CustomerId = (i * 37) % 150 + 1)
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3600)
INSERT INTO invoice_lines (InvoiceLineId, InvoiceId, TrackId, UnitPrice, Quantity)
SELECT i, (i - 1) / 4 + 1, (i * 1237) % 3000 + 1,
       (SELECT UnitPrice FROM tracks WHERE TrackId = (i * 1237) % 3000 + 1), 1 + i % 3
FROM n;

UPDATE invoices SET Total = (SELECT round(sum(UnitPrice * Quantity), 2) FROM invoice_lines l
                             WHERE l.InvoiceId = invoices.InvoiceId);
COMMIT;
)SQL";

// The query typed into the SQL tab: revenue per artist, best first, ties by artist.
const QString RevenueQuery = QStringLiteral(
    "select ar.Name as Artist, count(*) as Lines, sum(l.Quantity) as Units, "
    "round(sum(l.UnitPrice * l.Quantity), 2) as Revenue from invoice_lines l "
    "join tracks t on t.TrackId = l.TrackId join albums al on al.AlbumId = t.AlbumId "
    "join artists ar on ar.ArtistId = al.ArtistId group by ar.ArtistId order by Revenue desc, ar.ArtistId limit 10;");

// The query typed over the first one after Ctrl+A, without moving the caret, and run with F5: the longest tracks.
const QString LongestTracksQuery = QStringLiteral(
    "select TrackId, Name, Milliseconds from tracks order by Milliseconds desc, TrackId limit 5;");

// The table selected in the object tree.
const QString BrowsedTable = QStringLiteral("tracks");
// The value typed into the first track's album: no album has it, so the foreign key refuses the row.
const QString MissingAlbum = QStringLiteral("99999");
// The table edited after that, and the first artist's new name.
const QString EditedTable = QStringLiteral("artists");
const QString EditedName = QStringLiteral("O'Hara & the \"Edited\" Band");

/// The sqlite3 program's answer: the column names and the rows, each value as the program prints it (a NULL as
/// an empty text).
struct TSqliteAnswer {
  bool Ok = false;
  QString Error;
  QStringList Columns;
  QList<QStringList> Rows;
};

/// Starts the sqlite3 program with Arguments (an argument list: no shell) in Process.
void StartSqlite3(QProcess &Process, const QStringList &Arguments) {
  Process.setProgram(Sqlite3Program);
  Process.setArguments(Arguments);
  Process.start();
}

/// Asks the sqlite3 program, on Database opened read-only, for the rows of SQL.
TSqliteAnswer AskSqlite3(const QString &Database, const QString &SQL) {
  const QString Unit(QChar(0x1F));
  const QString Record(QChar(0x1E));
  QProcess Process;
  StartSqlite3(Process, {QStringLiteral("-batch"), QStringLiteral("-bail"), QStringLiteral("-readonly"),
                         QStringLiteral("-header"), QStringLiteral("-list"), QStringLiteral("-separator"), Unit,
                         QStringLiteral("-newline"), Record, Database, SQL});
  TSqliteAnswer Answer;
  if (!Process.waitForFinished(120000) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0) {
    Answer.Error = QString::fromUtf8(Process.readAllStandardError());
    return Answer;
  }
  QStringList Lines = QString::fromUtf8(Process.readAllStandardOutput()).split(Record);
  if (!Lines.isEmpty() && Lines.last().isEmpty())
    Lines.removeLast();
  // A statement without rows prints no header either.
  if (!Lines.isEmpty())
    Answer.Columns = Lines.takeFirst().split(Unit);
  for (const QString &Line : Lines)
    Answer.Rows.append(Line.split(Unit));
  Answer.Ok = true;
  return Answer;
}

/// The sqlite3 program's dump of Database, line by line.
QStringList Dump(const QString &Database) {
  QProcess Process;
  StartSqlite3(Process, {QStringLiteral("-batch"), QStringLiteral("-readonly"), Database, QStringLiteral(".dump")});
  if (!Process.waitForFinished(120000) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0)
    return {};
  return QString::fromUtf8(Process.readAllStandardOutput()).split(QLatin1Char('\n'));
}

/// Builds the music-store database at Path with the sqlite3 program; answers its error output (empty on success).
QString BuildMusicStore(const QString &Path) {
  QProcess Process;
  StartSqlite3(Process, {QStringLiteral("-batch"), QStringLiteral("-bail"), Path});
  Process.write(MusicStoreScript);
  Process.closeWriteChannel();
  if (!Process.waitForFinished(120000))
    return QStringLiteral("sqlite3 did not finish");
  const QString Errors = QString::fromUtf8(Process.readAllStandardError());
  if (Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0)
    return Errors.isEmpty() ? QStringLiteral("sqlite3 failed") : Errors;
  return Errors;
}

/// A caption as shown, without mnemonic marks, a trailing ellipsis and a shortcut part.
QString PlainCaption(QString Text) {
  Text = Text.section(QLatin1Char('\t'), 0, 0);
  Text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  Text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  if (Text.endsWith(QStringLiteral("...")))
    Text.chop(3);
  return Text.trimmed();
}

/// Waits, running the event loop, until Condition holds; false when it never does within a generous bound.
bool WaitUntil(const std::function<bool()> &Condition) { return QTest::qWaitFor(Condition, 60000); }

/// The X server runs no window manager: a shown window gets the activation one would give it.
bool MakeActive(QWidget *Window) {
  if (!QTest::qWaitForWindowExposed(Window))
    return false;
  Window->activateWindow();
  if (!QTest::qWaitFor([Window] { return Window->isActiveWindow(); }, 2000))
    QApplication::setActiveWindow(Window);
  return WaitUntil([Window] { return Window->isActiveWindow(); });
}

void Click(QWidget *Widget, const QPoint &At) { QTest::mouseClick(Widget, Qt::LeftButton, Qt::NoModifier, At); }

/// The first visible widget of class T named Name inside Parent (Parent itself not counted), or null.
template <typename T> T *VisibleChild(QWidget *Parent, const QString &Name) {
  if (!Parent)
    return nullptr;
  for (T *Child : Parent->findChildren<T *>(Name))
    if (Child->isVisible())
      return Child;
  return nullptr;
}

/// The index of the tab captioned Caption in Pages (mnemonic marks ignored), or -1.
int TabIndex(QTabWidget *Pages, const QString &Caption) {
  for (int Index = 0; Index < Pages->count(); ++Index)
    if (PlainCaption(Pages->tabText(Index)) == Caption && Pages->isTabVisible(Index))
      return Index;
  return -1;
}

/// The texts a grid shows: its column captions and the display texts of its first row.
struct TGridRow {
  QStringList Columns;
  QStringList Values;
};

/// True once the grid shows a first row that has been read (the grid reads its rows in windows, from the event
/// loop, as they come into view).
bool FirstRowShown(QAbstractItemView *Grid) {
  QAbstractItemModel *Model = Grid ? Grid->model() : nullptr;
  if (!Model || Model->rowCount() == 0 || Model->columnCount() == 0)
    return false;
  const QModelIndex First = Model->index(0, 0);
  // Asking for the text asks for the row to be read.
  First.data(Qt::DisplayRole);
  return First.data(TOrloGridModel::LoadedRole).toBool();
}

TGridRow FirstGridRow(QAbstractItemView *Grid) {
  TGridRow Row;
  QAbstractItemModel *Model = Grid->model();
  if (!Model || Model->rowCount() == 0)
    return Row;
  for (int Column = 0; Column < Model->columnCount(); ++Column) {
    Row.Columns.append(Model->headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString());
    Row.Values.append(Model->index(0, Column).data(Qt::DisplayRole).toString());
  }
  return Row;
}

/// The storage classes (typeof) of the first row of the query SQL, by the sqlite3 program, for its Columns.
QStringList AskSqlite3Types(const QString &Database, QString SQL, const QStringList &Columns) {
  SQL = SQL.trimmed();
  if (SQL.endsWith(QLatin1Char(';')))
    SQL.chop(1);
  QStringList Types;
  for (const QString &Column : Columns)
    Types << QStringLiteral("typeof(\"%1\")").arg(QString(Column).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
  const TSqliteAnswer Answer =
      AskSqlite3(Database, QStringLiteral("select %1 from (%2) limit 1;").arg(Types.join(u','), SQL));
  return Answer.Rows.value(0);
}

/// Compares what a grid shows in its first row with the sqlite3 program's first row of SQL, column by column
/// name; the grid may show columns of its own (a record number) besides. Texts, integers and NULLs must read as
/// the sqlite3 program prints them; a floating-point value must read as the same number (the program prints
/// 117.0 where the grid shows 117).
void ExpectRowMatches(const TGridRow &Shown, const QString &Database, const QString &SQL, const char *What) {
  SCOPED_TRACE(What);
  const TSqliteAnswer Expected = AskSqlite3(Database, SQL);
  ASSERT_TRUE(Expected.Ok) << Expected.Error.toStdString();
  ASSERT_FALSE(Expected.Rows.isEmpty());
  const QStringList Types = AskSqlite3Types(Database, SQL, Expected.Columns);
  ASSERT_EQ(Types.size(), Expected.Columns.size());
  ASSERT_FALSE(Shown.Columns.isEmpty()) << "the grid shows no row";
  for (int Column = 0; Column < Expected.Columns.size(); ++Column) {
    const QString &Name = Expected.Columns[Column];
    const QString Want = Expected.Rows.first().value(Column);
    const qsizetype At = Shown.Columns.indexOf(Name);
    EXPECT_GE(At, 0) << "no column " << Name.toStdString() << " among " << Shown.Columns.join(u',').toStdString();
    if (At < 0)
      continue;
    const QString &Got = Shown.Values[At];
    if (Types[Column] == QLatin1String("real")) {
      bool GotNumber = false;
      const double GotValue = Got.toDouble(&GotNumber);
      EXPECT_TRUE(GotNumber && GotValue == Want.toDouble())
          << "column " << Name.toStdString() << ": " << Got.toStdString() << " for " << Want.toStdString();
    } else {
      EXPECT_EQ(Got.toStdString(), Want.toStdString()) << "column " << Name.toStdString();
    }
  }
}

/// One run of the whole program on the fixture, its steps driven from inside the event loop.
class TMusicStoreSession {
public:
  explicit TMusicStoreSession(QString Database) : FDatabase(std::move(Database)) {}

  /// What the steps read from the screen.
  QString TreeTableText;
  bool FileDialogIsWidget = false;
  TGridRow DataRow;
  QString EditorText;
  TGridRow ResultRow;
  QString SecondEditorText;
  TGridRow SecondResultRow;
  QString QueryStatus;
  QString RowsAffectedStatus;
  QString HeaderOverlap;
  /// The error shown for the refused row, and the text its editor kept.
  QString PostError;
  QString KeptText;
  bool WindowClosed = false;
  /// How the window was closed: "File > Exit", or "close box" when that command was not offered.
  QString ClosedBy;
  /// Each step reached, in order; a step that failed is the last one named.
  QStringList Steps;

  /// Runs every step; the window is closed at the end in any case, so that the event loop ends.
  void Drive() {
    TestSupport::TDialogAnswerer Answers;
    QWidget *Form = ApplicationMainForm();
    if (!Form) {
      ADD_FAILURE() << "no main form";
      QCoreApplication::exit(3);
      return;
    }
    const bool Done = OpenThroughFileMenu(Form) && SelectTableInTree(Form, BrowsedTable) && ReadDataTab(Form) &&
                      RunQuery(Form) && RunQueryTypedOverTheFirst(Form) && RefusedPost(Form, Answers) &&
                      SelectTableInTree(Form, EditedTable) && GoodEdit(Form);
    if (!Done)
      ADD_FAILURE() << "the session stopped at step " << Steps.value(Steps.size() - 1).toStdString();
    Steps << QStringLiteral("Exit");
    if (MenuEntryEnabled(Form, QStringLiteral("File"), QStringLiteral("Exit"))) {
      ClosedBy = QStringLiteral("File > Exit");
      ClickMenu(Form, QStringLiteral("File"), QStringLiteral("Exit"));
    } else {
      // The loop must end all the same: the window is closed as its close box closes it.
      ADD_FAILURE() << "File > Exit is not enabled";
      ClosedBy = QStringLiteral("close box");
      Form->close();
    }
    const QPointer<QWidget> Window(Form);
    WindowClosed = WaitUntil([&Window] { return !Window || !Window->isVisible(); });
    if (!WindowClosed) {
      ADD_FAILURE() << "closing by the " << ClosedBy.toStdString() << " left the window open";
      QCoreApplication::exit(3);
    }
  }

private:
  /// True when the main menu's item Title has an enabled, visible entry Entry (read without opening it).
  static bool MenuEntryEnabled(QWidget *Form, const QString &Title, const QString &Entry) {
    auto *Bar = Form->findChild<QMenuBar *>(QStringLiteral("bar_MainMenu"));
    for (QAction *Top : Bar ? Bar->actions() : QList<QAction *>())
      if (PlainCaption(Top->text()) == Title && Top->menu())
        for (QAction *Action : Top->menu()->actions())
          if (PlainCaption(Action->text()) == Entry)
            return Action->isVisible() && Action->isEnabled();
    return false;
  }

  /// Opens the main menu's item Title with a click, then clicks its entry Entry. InDialog, when given, runs from
  /// the event loop of the modal dialog the entry opens (the click returns only when that dialog closes); a
  /// click that opens no dialog never runs it.
  bool ClickMenu(QWidget *Form, const QString &Title, const QString &Entry,
                 const std::function<void()> &InDialog = {}) {
    auto *Bar = Form->findChild<QMenuBar *>(QStringLiteral("bar_MainMenu"));
    if (!Bar) {
      ADD_FAILURE() << "no main menu";
      return false;
    }
    QAction *Top = nullptr;
    for (QAction *Action : Bar->actions())
      if (PlainCaption(Action->text()) == Title)
        Top = Action;
    if (!Top || !Top->menu()) {
      ADD_FAILURE() << "no menu " << Title.toStdString();
      return false;
    }
    Click(Bar, Bar->actionGeometry(Top).center());
    QMenu *Menu = Top->menu();
    if (!WaitUntil([Menu] { return Menu->isVisible(); })) {
      ADD_FAILURE() << "the menu " << Title.toStdString() << " did not open";
      return false;
    }
    QAction *Item = nullptr;
    for (QAction *Action : Menu->actions())
      if (PlainCaption(Action->text()) == Entry && Action->isVisible())
        Item = Action;
    if (!Item || !Item->isEnabled()) {
      QStringList Entries;
      for (QAction *Action : Menu->actions())
        Entries << PlainCaption(Action->text()) + (Action->isEnabled() ? QString() : QStringLiteral(" (disabled)")) +
                       (Action->isVisible() ? QString() : QStringLiteral(" (hidden)"));
      ADD_FAILURE() << "no enabled entry " << Entry.toStdString() << " in " << Title.toStdString() << ": "
                    << Entries.join(u',').toStdString();
      QTest::keyClick(Menu, Qt::Key_Escape);
      return false;
    }
    QTimer DialogStep;
    DialogStep.setSingleShot(true);
    if (InDialog) {
      QObject::connect(&DialogStep, &QTimer::timeout, &DialogStep, [InDialog] {
        if (QApplication::activeModalWidget())
          InDialog();
        else
          ADD_FAILURE() << "the menu entry opened no dialog";
      });
      DialogStep.start(0);
    }
    Click(Menu, Menu->actionGeometry(Item).center());
    return true;
  }

  /// File > Open Database; the file dialog (the Qt dialog: its file name box is typed into) gets the fixture's
  /// path, and its Open button is clicked. The database shows as the tree's top node.
  bool OpenThroughFileMenu(QWidget *Form) {
    Steps << QStringLiteral("File > Open");
    bool Typed = false;
    if (!ClickMenu(Form, QStringLiteral("File"), QStringLiteral("Open Database"), [this, &Typed] { Typed = FillFileDialog(); }))
      return false;
    if (!Typed)
      return false;
    // The dialog has closed: the main window gets back the activation a window manager would give it.
    if (!MakeActive(Form)) {
      ADD_FAILURE() << "the main window never became active again";
      return false;
    }
    auto *Tree = Form->findChild<QTreeView *>(QStringLiteral("TreeView"));
    if (!Tree || !WaitUntil([Tree] { return Tree->model() && Tree->model()->rowCount() > 0; })) {
      ADD_FAILURE() << "the object tree shows no database";
      return false;
    }
    return true;
  }

  bool FillFileDialog() {
    auto *Dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!Dialog) {
      ADD_FAILURE() << "the modal window is a " << QApplication::activeModalWidget()->metaObject()->className();
      QApplication::activeModalWidget()->close();
      return false;
    }
    auto *NameEdit = Dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *Buttons = Dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QPushButton *Open = Buttons ? Buttons->button(QDialogButtonBox::Open) : nullptr;
    // A native dialog has no widgets of its own to type into.
    FileDialogIsWidget = NameEdit && NameEdit->isVisible() && Open;
    if (!FileDialogIsWidget) {
      ADD_FAILURE() << "the file dialog is not Qt's own dialog";
      Dialog->reject();
      return false;
    }
    // No window manager gives the dialog the focus; the file name box must have it, or the dialog replaces
    // what is typed with the file it selects in its list.
    if (!MakeActive(Dialog))
      ADD_FAILURE() << "the file dialog never became active";
    Click(NameEdit, NameEdit->rect().center());
    QTest::keyClick(NameEdit, Qt::Key_A, Qt::ControlModifier);
    if (!NameEdit->hasFocus()) {
      ADD_FAILURE() << "the click left the focus on " << QApplication::focusWidget();
      Dialog->reject();
      return false;
    }
    QTest::keyClicks(NameEdit, FDatabase);
    if (NameEdit->text() != FDatabase) {
      ADD_FAILURE() << "the file name box holds " << NameEdit->text().toStdString();
      Dialog->reject();
      return false;
    }
    if (!WaitUntil([Open] { return Open->isEnabled(); })) {
      ADD_FAILURE() << "the Open button stays disabled";
      Dialog->reject();
      return false;
    }
    Click(Open, Open->rect().center());
    return true;
  }

  /// Finds the node whose text is Text (or Text followed by a count in parentheses) among the children of Parent.
  static QModelIndex ChildNode(QAbstractItemModel *Model, const QModelIndex &Parent, const QString &Text) {
    for (int Row = 0; Row < Model->rowCount(Parent); ++Row) {
      const QModelIndex Index = Model->index(Row, 0, Parent);
      const QString Shown = Index.data(Qt::DisplayRole).toString();
      if (Shown == Text || Shown.startsWith(Text + QStringLiteral(" (")))
        return Index;
    }
    return QModelIndex();
  }

  /// The texts of Parent's children, for messages.
  static QString ChildTexts(QAbstractItemModel *Model, const QModelIndex &Parent) {
    QStringList Texts;
    for (int Row = 0; Row < Model->rowCount(Parent); ++Row)
      Texts << Model->index(Row, 0, Parent).data(Qt::DisplayRole).toString();
    return Texts.join(u',');
  }

  /// Makes Index's children shown: a click on the node, then the Right key, as a user expands it.
  static bool ExpandNode(QTreeView *Tree, const QModelIndex &Index) {
    if (Tree->isExpanded(Index) && Tree->model()->rowCount(Index) > 0)
      return true;
    Click(Tree->viewport(), Tree->visualRect(Index).center());
    QTest::keyClick(Tree, Qt::Key_Right);
    return WaitUntil([Tree, Index] { return Tree->isExpanded(Index) && Tree->model()->rowCount(Index) > 0; });
  }

  /// The database node, its "Tables" node and the table are expanded and clicked in turn.
  bool SelectTableInTree(QWidget *Form, const QString &Table) {
    Steps << QStringLiteral("tree ") + Table;
    auto *Tree = Form->findChild<QTreeView *>(QStringLiteral("TreeView"));
    QAbstractItemModel *Model = Tree->model();
    const QString Alias = QFileInfo(FDatabase).completeBaseName();
    const QModelIndex DatabaseNode = ChildNode(Model, QModelIndex(), Alias);
    if (!DatabaseNode.isValid()) {
      ADD_FAILURE() << "no database node " << Alias.toStdString();
      return false;
    }
    if (!ExpandNode(Tree, DatabaseNode)) {
      ADD_FAILURE() << "the database node does not expand";
      return false;
    }
    // Grouped by type, the tables sit under a "Tables" node; otherwise right under the database.
    QModelIndex TablesNode = ChildNode(Model, DatabaseNode, QStringLiteral("Tables"));
    if (TablesNode.isValid()) {
      if (!ExpandNode(Tree, TablesNode)) {
        ADD_FAILURE() << "the Tables node does not expand";
        return false;
      }
    } else {
      TablesNode = DatabaseNode;
    }
    const QModelIndex TableNode = ChildNode(Model, TablesNode, Table);
    if (!TableNode.isValid()) {
      ADD_FAILURE() << "no node " << Table.toStdString() << " among " << ChildTexts(Model, TablesNode).toStdString();
      return false;
    }
    Tree->scrollTo(TableNode);
    Click(Tree->viewport(), Tree->visualRect(TableNode).center());
    if (!WaitUntil([Tree, TableNode] { return Tree->currentIndex() == TableNode; })) {
      ADD_FAILURE() << "the click did not select " << Table.toStdString();
      return false;
    }
    if (Table == BrowsedTable)
      TreeTableText = TableNode.data(Qt::DisplayRole).toString();
    return true;
  }

  /// The Data tab's grid once it shows the first row of a table with the column Column.
  static TSQLiteDBGrid *DataGridShowing(QWidget *Form, const QString &Column) {
    auto *Pages = Form->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QWidget *Page = Pages ? ClickTab(Pages, QStringLiteral("Data")) : nullptr;
    TSQLiteDBGrid *Grid = nullptr;
    if (!Page || !WaitUntil([&] {
          Grid = VisibleChild<TSQLiteDBGrid>(VisibleChild<QWidget>(Page, QStringLiteral("DataView")),
                                             QStringLiteral("Grid"));
          return FirstRowShown(Grid) && FirstGridRow(Grid).Columns.contains(Column);
        })) {
      ADD_FAILURE() << "the Data tab shows no column " << Column.toStdString();
      return nullptr;
    }
    return Grid;
  }

  /// A click on the first row's cell of Column, F2, the text typed over the cell's text and Enter; answers the
  /// cell editor.
  static QLineEdit *TypeIntoFirstRow(TSQLiteDBGrid *Grid, const QString &Column, const QString &Text) {
    const int At = int(FirstGridRow(Grid).Columns.indexOf(Column));
    const QModelIndex Cell = Grid->model()->index(0, At);
    Grid->scrollTo(Cell);
    Click(Grid->viewport(), Grid->visualRect(Cell).center());
    if (!WaitUntil([Grid, Cell] { return Grid->currentIndex() == Cell; })) {
      ADD_FAILURE() << "the click did not make the cell of " << Column.toStdString() << " current";
      return nullptr;
    }
    QTest::keyClick(Grid, Qt::Key_F2);
    auto *Editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!Editor) {
      ADD_FAILURE() << "F2 opened no cell editor";
      return nullptr;
    }
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Editor, Text);
    QTest::keyClick(Editor, Qt::Key_Return);
    return Editor;
  }

  /// The first track gets an album that does not exist: the error is shown, the editor keeps the value; Escape
  /// gives the edit up.
  bool RefusedPost(QWidget *Form, TestSupport::TDialogAnswerer &Answers) {
    Steps << QStringLiteral("refused post");
    TSQLiteDBGrid *Grid = DataGridShowing(Form, QStringLiteral("AlbumId"));
    if (!Grid)
      return false;
    Answers.AnswerMessage(mrOk);
    QLineEdit *Editor = TypeIntoFirstRow(Grid, QStringLiteral("AlbumId"), MissingAlbum);
    if (!Editor)
      return false;
    if (!WaitUntil([&Answers] { return !Answers.Questions.empty(); })) {
      ADD_FAILURE() << "the refused row showed no error";
      return false;
    }
    PostError = Answers.Questions.back().Text;
    const QPointer<QLineEdit> Kept(Editor);
    // The error is shown from the event loop; the editor gets the focus back afterwards.
    if (!WaitUntil([&Kept] { return Kept && QApplication::focusWidget() == Kept; })) {
      ADD_FAILURE() << "the cell editor did not stay";
      return false;
    }
    KeptText = Kept->text();
    QTest::keyClick(Kept, Qt::Key_Escape);
    if (!WaitUntil([Grid] { return !Grid->IsEditing(); })) {
      ADD_FAILURE() << "Escape left the cell editor open";
      return false;
    }
    return true;
  }

  /// The first artist's name, typed and posted with Enter.
  bool GoodEdit(QWidget *Form) {
    Steps << QStringLiteral("edit");
    TSQLiteDBGrid *Grid = DataGridShowing(Form, QStringLiteral("ArtistId"));
    if (!Grid || !TypeIntoFirstRow(Grid, QStringLiteral("Name"), EditedName))
      return false;
    if (!WaitUntil([Grid] { return !Grid->IsEditing(); })) {
      ADD_FAILURE() << "Enter left the cell editor open";
      return false;
    }
    return true;
  }

  /// Clicks the tab captioned Caption of Pages; answers its page.
  static QWidget *ClickTab(QTabWidget *Pages, const QString &Caption) {
    const int Index = TabIndex(Pages, Caption);
    if (Index < 0) {
      QStringList Shown;
      for (int I = 0; I < Pages->count(); ++I)
        if (Pages->isTabVisible(I))
          Shown << Pages->tabText(I);
      ADD_FAILURE() << "no tab " << Caption.toStdString() << " among " << Shown.join(u',').toStdString();
      return nullptr;
    }
    QTabBar *Bar = Pages->tabBar();
    Click(Bar, Bar->tabRect(Index).center());
    QWidget *Page = Pages->widget(Index);
    if (!WaitUntil([Pages, Page] { return Pages->currentWidget() == Page && Page->isVisible(); })) {
      ADD_FAILURE() << "the tab " << Caption.toStdString() << " did not come up";
      return nullptr;
    }
    return Page;
  }

  /// The Data tab, clicked: its grid shows the selected table; its first row is read.
  bool ReadDataTab(QWidget *Form) {
    Steps << QStringLiteral("Data tab");
    auto *Pages = Form->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QWidget *Page = Pages ? ClickTab(Pages, QStringLiteral("Data")) : nullptr;
    if (!Page)
      return false;
    TSQLiteDBGrid *Grid = nullptr;
    if (!WaitUntil([&] {
          Grid = VisibleChild<TSQLiteDBGrid>(VisibleChild<QWidget>(Page, QStringLiteral("DataView")),
                                             QStringLiteral("Grid"));
          return FirstRowShown(Grid);
        })) {
      ADD_FAILURE() << "the Data tab shows no rows; the main window is " << (Form->isActiveWindow() ? "" : "not ")
                    << "active";
      return false;
    }
    DataRow = FirstGridRow(Grid);
    Form->grab().save(QStringLiteral(TM_DATA_SCREENSHOT_PATH));
    return true;
  }

  /// The SQL tab, clicked: the query is typed into its editor and run with F5; the result's first row and the
  /// status bar are read.
  bool RunQuery(QWidget *Form) {
    Steps << QStringLiteral("SQL tab");
    auto *Pages = Form->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QWidget *Page = Pages ? ClickTab(Pages, QStringLiteral("SQL")) : nullptr;
    if (!Page)
      return false;
    // The SQL tabs are pages of their own page control inside the "SQL" tab; the current one is used.
    QWidget *View = nullptr;
    TOrloSynMemo *Editor = nullptr;
    if (!WaitUntil([&] {
          View = VisibleChild<QWidget>(Page, QStringLiteral("SQLView"));
          return (Editor = VisibleChild<TOrloSynMemo>(View, QStringLiteral("SynMemo"))) != nullptr;
        })) {
      ADD_FAILURE() << "the SQL tab shows no editor";
      return false;
    }
    // A click into the text, then everything in the editor replaced by the query.
    Click(Editor->viewport(), QPoint(40, 10));
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_Delete);
    QTest::keyClicks(Editor, RevenueQuery);
    EditorText = Editor->Text();
    if (EditorText != RevenueQuery) {
      ADD_FAILURE() << "the editor holds " << EditorText.toStdString();
      return false;
    }
    auto *Status = Form->findChild<TOrloStatusBar *>(QStringLiteral("StatusBar"));
    if (!Status) {
      ADD_FAILURE() << "no status bar";
      return false;
    }
    // The command follows the focus and the editor's text from the event loop: F5 once the menu offers it.
    if (!WaitUntil([Form] { return MenuEntryEnabled(Form, QStringLiteral("SQL"), QStringLiteral("Execute SQL")); })) {
      ADD_FAILURE() << "SQL > Execute SQL stays disabled";
      return false;
    }
    QTest::keyClick(Editor, Qt::Key_F5);
    // The run is over when the result's columns are shown and the status tells the time.
    TSQLiteDBGrid *Grid = nullptr;
    if (!WaitUntil([&] {
          Grid = VisibleChild<TSQLiteDBGrid>(View, QStringLiteral("Grid"));
          return FirstRowShown(Grid) && FirstGridRow(Grid).Columns.contains(QStringLiteral("Revenue")) &&
                 Status->PanelText(0).startsWith(QStringLiteral("Query "));
        })) {
      ADD_FAILURE() << "F5 showed no result; the status reads " << Status->PanelText(0).toStdString();
      return false;
    }
    ResultRow = FirstGridRow(Grid);
    QueryStatus = Status->PanelText(0);
    RowsAffectedStatus = Status->PanelText(2);
    Form->grab().save(QStringLiteral(TM_SQL_SCREENSHOT_PATH));
    // The header's labels stand side by side: each starts where the one before ends.
    int Right = 0;
    for (const char *Name : {"DatabaseLabel", "ItemLabel", "FileLabel"}) {
      const auto *Label = Form->findChild<QWidget *>(QLatin1String(Name));
      if (!Label || !Label->isVisible())
        continue;
      if (Label->x() < Right)
        HeaderOverlap = QLatin1String(Name);
      Right = Label->x() + Label->width();
    }
    return true;
  }

  /// In the same editor: Ctrl+A, the next query typed over the selection, F5 at once; the new result's first row
  /// is read.
  bool RunQueryTypedOverTheFirst(QWidget *Form) {
    Steps << QStringLiteral("Second query");
    auto *Pages = Form->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QWidget *Page = Pages ? Pages->currentWidget() : nullptr;
    QWidget *View = Page ? VisibleChild<QWidget>(Page, QStringLiteral("SQLView")) : nullptr;
    auto *Editor = View ? VisibleChild<TOrloSynMemo>(View, QStringLiteral("SynMemo")) : nullptr;
    if (!Editor) {
      ADD_FAILURE() << "the SQL tab's editor is gone";
      return false;
    }
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Editor, LongestTracksQuery);
    SecondEditorText = Editor->Text();
    if (!WaitUntil([Form] { return MenuEntryEnabled(Form, QStringLiteral("SQL"), QStringLiteral("Execute SQL")); })) {
      ADD_FAILURE() << "SQL > Execute SQL stays disabled after typing over a selection";
      return false;
    }
    QTest::keyClick(Editor, Qt::Key_F5);
    TSQLiteDBGrid *Grid = nullptr;
    if (!WaitUntil([&] {
          Grid = VisibleChild<TSQLiteDBGrid>(View, QStringLiteral("Grid"));
          return FirstRowShown(Grid) && FirstGridRow(Grid).Columns.contains(QStringLiteral("Milliseconds"));
        })) {
      ADD_FAILURE() << "F5 showed no result for the second query";
      return false;
    }
    SecondResultRow = FirstGridRow(Grid);
    return true;
  }

  QString FDatabase;
};

/// Runs Drive once the main form has been shown, from the event loop.
class TDriveOnShow : public QObject {
public:
  static TDriveOnShow *&Instance() {
    static TDriveOnShow *Value = nullptr;
    return Value;
  }
  std::function<void()> Drive;

  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (Event->type() == QEvent::Show && !FStarted && Watched->isWidgetType() && Watched == ApplicationMainForm()) {
      FStarted = true;
      QCoreApplication::instance()->removeEventFilter(this);
      QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        if (!MakeActive(ApplicationMainForm()))
          ADD_FAILURE() << "the main window never became active";
        Drive();
      });
    }
    return false;
  }

private:
  bool FStarted = false;
};

void InstallDriver() {
  if (TDriveOnShow *Driver = TDriveOnShow::Instance())
    QCoreApplication::instance()->installEventFilter(Driver);
}

} // namespace

TEST(MusicStoreEndToEnd, OpenBrowseQueryEditAndCloseMatchSqlite3) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("DISPLAY")) << "run under xvfb-run";
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Database = Folder.filePath(QStringLiteral("MusicStore.db3"));
  const QString BuildErrors = BuildMusicStore(Database);
  ASSERT_TRUE(BuildErrors.isEmpty()) << BuildErrors.toStdString();

  // The fixture itself: the row counts it promises, consistent keys, a sound file.
  const TSqliteAnswer Counts = AskSqlite3(
      Database, QStringLiteral("select (select count(*) from artists), (select count(*) from albums), "
                               "(select count(*) from tracks), (select count(*) from customers), "
                               "(select count(*) from invoices), (select count(*) from invoice_lines);"));
  ASSERT_TRUE(Counts.Ok) << Counts.Error.toStdString();
  ASSERT_EQ(Counts.Rows.value(0), (QStringList{QStringLiteral("75"), QStringLiteral("300"), QStringLiteral("3000"),
                                               QStringLiteral("150"), QStringLiteral("900"), QStringLiteral("3600")}));
  const TSqliteAnswer Keys = AskSqlite3(Database, QStringLiteral("pragma foreign_key_check;"));
  ASSERT_TRUE(Keys.Ok) << Keys.Error.toStdString();
  EXPECT_TRUE(Keys.Rows.isEmpty());
  const TSqliteAnswer Integrity = AskSqlite3(Database, QStringLiteral("pragma integrity_check;"));
  ASSERT_TRUE(Integrity.Ok) << Integrity.Error.toStdString();
  EXPECT_EQ(Integrity.Rows.value(0), QStringList{QStringLiteral("ok")});
  const QStringList DumpBefore = Dump(Database);
  ASSERT_FALSE(DumpBefore.isEmpty());

  TMusicStoreSession Session(Database);
  TDriveOnShow Driver;
  Driver.Drive = [&Session] { Session.Drive(); };
  TDriveOnShow::Instance() = &Driver;
  qAddPreRoutine(&InstallDriver);
  static char ProgramName[] = "TesseraMeridian";
  static char NoSplash[] = "-ns";
  char *Arguments[] = {ProgramName, NoSplash, nullptr};
  int Count = 2;
  const int ExitStatus = TesseraMain(Count, Arguments);
  TDriveOnShow::Instance() = nullptr;

  EXPECT_EQ(ExitStatus, 0);
  EXPECT_TRUE(Session.WindowClosed);
  EXPECT_EQ(Session.ClosedBy, QStringLiteral("File > Exit"));
  EXPECT_TRUE(Session.FileDialogIsWidget) << "the program's file dialog is Qt's own under test";
  EXPECT_EQ(Session.Steps.value(Session.Steps.size() - 1), QStringLiteral("Exit")) << Session.Steps.join(u',').toStdString();

  // The tree's node, with its record count when it shows one.
  const TSqliteAnswer TableCount = AskSqlite3(Database, QStringLiteral("select count(*) from ") + BrowsedTable);
  ASSERT_TRUE(TableCount.Ok);
  if (Session.TreeTableText != BrowsedTable) {
    EXPECT_EQ(Session.TreeTableText,
              BrowsedTable + QStringLiteral(" (") + TableCount.Rows.value(0).value(0) + QLatin1Char(')'));
  }

  ExpectRowMatches(Session.DataRow, Database,
                   QStringLiteral("select * from ") + BrowsedTable + QStringLiteral(" order by rowid limit 1;"),
                   "Data tab");
  EXPECT_EQ(Session.EditorText, RevenueQuery);
  // The refused row: the engine's error, the value kept in the editor.
  EXPECT_TRUE(Session.PostError.contains(QStringLiteral("FOREIGN KEY constraint failed")))
      << Session.PostError.toStdString();
  EXPECT_EQ(Session.KeptText, MissingAlbum);
  ExpectRowMatches(Session.ResultRow, Database, RevenueQuery, "SQL tab");
  EXPECT_EQ(Session.SecondEditorText, LongestTracksQuery);
  ExpectRowMatches(Session.SecondResultRow, Database, LongestTracksQuery, "SQL tab, query typed over the first");

  // The status bar: the run's time, and the changes the statement made on the program's connection, which the
  // sqlite3 program counts the same way on its own fresh connection.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Query executed in \\d+ ms$")).match(Session.QueryStatus).hasMatch())
      << Session.QueryStatus.toStdString();
  const TSqliteAnswer Changes = AskSqlite3(Database, RevenueQuery + QStringLiteral(" select changes(), total_changes();"));
  ASSERT_TRUE(Changes.Ok) << Changes.Error.toStdString();
  const int Changed = Changes.Rows.last().value(0).toInt();
  const int Total = Changes.Rows.last().value(1).toInt();
  EXPECT_EQ(Session.RowsAffectedStatus,
            QStringLiteral("%1 %2 affected, %3 total").arg(Changed).arg(QLatin1String(Changed == 1 ? "row" : "rows")).arg(Total));

  EXPECT_TRUE(Session.HeaderOverlap.isEmpty()) << "header label overlapped: " << Session.HeaderOverlap.toStdString();

  // The file holds what was built with the one name edited, the refused row left as it was; the program left
  // no journal behind.
  QStringList Expected = DumpBefore;
  const QString FirstArtist = QStringLiteral("INSERT INTO artists VALUES(1,");
  for (QString &Line : Expected)
    if (Line.startsWith(FirstArtist))
      Line = FirstArtist + QLatin1Char('\'') + QString(EditedName).replace(QLatin1Char('\''), QStringLiteral("''")) +
             QStringLiteral("');");
  EXPECT_EQ(Dump(Database), Expected);
  const TSqliteAnswer Edited = AskSqlite3(Database, QStringLiteral("select Name from artists where ArtistId = 1;"));
  ASSERT_TRUE(Edited.Ok) << Edited.Error.toStdString();
  EXPECT_EQ(Edited.Rows, QList<QStringList>{{EditedName}});
  const TSqliteAnswer Refused = AskSqlite3(Database, QStringLiteral("select AlbumId from tracks where TrackId = 1;"));
  ASSERT_TRUE(Refused.Ok) << Refused.Error.toStdString();
  EXPECT_EQ(Refused.Rows, QList<QStringList>{{QStringLiteral("1")}});
  for (const char *Suffix : {"-journal", "-wal", "-shm"})
    EXPECT_FALSE(QFileInfo::exists(Database + QLatin1String(Suffix))) << Suffix;

  // What the program writes at its end is there: the settings file of the private data folder.
  const QString SettingsFile = qEnvironmentVariable("XDG_DATA_HOME") +
                               QStringLiteral("/Tessera/Meridian 5 - 64bit/Settings/Settings.json");
  const QByteArray Settings = TestSupport::ReadFile(SettingsFile);
  EXPECT_TRUE(Settings.contains("\"TTesseraSettings\"")) << SettingsFile.toStdString();
}
