// The SQL tab's view: the statement at the caret, the result as grid or text, dropped files, the Stop button's
// progress handling on a real connection, and the view as its factory binds it into the main window.
#include "Tessera.SQLView.h"

#include "Tessera.DBGrid.h"
#include "Tessera.MainView.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.Settings.h"

#include "Orlo.Button.h"
#include "Orlo.Labels.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SynMemo.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ViewFactory.h"

#include "Platform.Classes.h"
#include "Platform.DB.h"

#include "TestSupport.DialogAnswerer.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::TDialogAnswerer;

namespace {

// A handled event may post further work, so five passes let a short chain of deferred calls
// settle. Nothing here sleeps, so a timer that is not yet due is not waited for.
void RunDeferredCalls() {
  for (int Round = 0; Round < 5; ++Round)
    QCoreApplication::processEvents();
}

/// Puts the editor's caret at the UTF-16 offset Offset of its text.
void SetCaret(TTesseraSQLView &View, qsizetype Offset) {
  TOrloSynMemo *Memo = View.SynMemo();
  // Scintilla positions count bytes of the document, not UTF-16 units, so the offset is converted
  // before the jump. Passing Offset unchanged would put the caret too early as soon as non-ASCII
  // text stands before it.
  Memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(Memo->EditorPosition(Offset)));
}

/// The SQLite engine of the plain-window tests, loaded once for the run.
TSQLite3Driver &SharedDriver() {
  // The lambda runs on the first call and later calls return the same object. The driver is not
  // deleted, so it outlasts the databases that borrow its address through SetSQLite3Driver.
  static auto *Driver = [] {
    auto *D = new TSQLite3Driver;
    D->SetManagesKeywords(false);
    D->sqlite3drv_load_library(DefaultSQLite3LibraryName());
    return D;
  }();
  return *Driver;
}

/// The clock the views read while it lives; `Time` is set by the test.
struct TFakeClock {
  // SetClock is static, so one clock serves all views and two of these must not live at once: the
  // destructor of either would take the clock from both. The lambda holds this, so the destructor
  // has to replace it before the object is gone.
  TFakeClock() {
    TTesseraSQLView::SetClock([this] { return Time; });
  }
  ~TFakeClock() { TTesseraSQLView::SetClock({}); }
  // Milliseconds. The tests add offsets to this start, so the differences count and not the value
  // itself.
  qint64 Time = 100000;
};

/// A plain window holding one SQL view.
class SQLView : public ::testing::Test {
protected:
  // The page is shown because isVisible() answers true just for widgets whose parents are shown
  // too, and it gets a size so that the layout tests have heights to measure. View belongs to Page
  // through the Qt parent.
  void SetUp() override {
    Page = std::make_unique<QWidget>();
    Page->resize(800, 600);
    View = new TTesseraSQLView(Page.get());
    Page->show();
    RunDeferredCalls();
  }

  /// A file database with table t(id, name) of two rows and the query over it, opened.
  void OpenFixtureQuery() {
    ASSERT_TRUE(Work.isValid());
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&SharedDriver());
    Db->SetFileName(Work.filePath(QStringLiteral("tiny.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db->Execute(QStringLiteral("create table t(id integer primary key, name text)"));
    // No id is given, so SQLite numbers the rows 1 and 2, and the query's order by id puts alpha
    // before beta.
    Db->Execute(QStringLiteral("insert into t(name) values ('alpha'), ('beta')"));
    Query = std::make_unique<TDLQuery>();
    Query->SetDatabase(Db.get());
    Query->SetSQL({QStringLiteral("select id, name from t order by id")});
    Query->Open();
  }

  void TearDown() override {
    // The view goes first because its data source may still point at Query, then the query, then
    // the database it reads. Left to the members' own destruction the order would be Query, Db,
    // Page, with the view outliving its data.
    Page.reset();
    Query.reset();
    Db.reset();
  }

  // Declared first and so destroyed last: the directory is removed after the database file in it
  // has been let go.
  QTemporaryDir Work;
  std::unique_ptr<QWidget> Page;
  TTesseraSQLView *View = nullptr;
  std::unique_ptr<TDLSQLiteDatabase> Db;
  std::unique_ptr<TDLQuery> Query;
};

} // namespace

TEST_F(SQLView, TheStatementAtTheCaretIsTheWholeStatementAroundIt) {
  // The first ';' is at offset 8, so a caret at 9 already belongs to the second statement. That
  // one runs from the newline at 9 to its own ';' at 39, which is why the expected text begins
  // with a newline and takes the comment along. At offset 50, the end of the text, no statement is
  // left.
  const QString Three = QStringLiteral("select 1;\n-- the second\nselect 2 from t;\nselect 3;");
  // The quote before " as a" is at UTF-16 offset 11, but in UTF-8 at byte 14, because é takes two
  // bytes for one unit and 😀 four bytes for two. The case fails if the two counts are mixed up on
  // the way to the editor or back.
  const QString Wide = QStringLiteral("select 'é😀' as a;\nselect 'ü', 'ß' as b;");
  struct TCase {
    const char *Name;
    QString Text;
    qsizetype Caret;
    QString Expected;
  };
  // The ';' after "select 1" stands between begin and end and must not end the statement. A caret
  // in the body therefore gives the whole first line up to "end;", and the text after it starts a
  // new statement.
  const QString Trigger =
      QStringLiteral("create trigger tr after insert on t begin select 1; end;\n-- next\nselect 2;");
  // Expected texts are exact, with leading blanks and newlines kept. In "select 1; select 2" a
  // caret at 14 gives " select 2": the space after the ';' stays, and a missing final ';' is no
  // obstacle. In the string case, offset 8 lies just before the quoted ';', which does not split
  // the statement.
  const std::vector<TCase> Cases = {
      {"empty editor", QString(), 0, QString()},
      {"inside a trigger's body", Trigger, Trigger.indexOf(QStringLiteral("1;")), Trigger.left(Trigger.indexOf(u'\n'))},
      {"after a trigger", Trigger, Trigger.indexOf(QStringLiteral("2;")), QStringLiteral("\n-- next\nselect 2;")},
      {"caret at the start", Three, 0, QStringLiteral("select 1;")},
      {"inside the second of three, with the comment before it", Three, Three.indexOf(QStringLiteral("2 from")),
       QStringLiteral("\n-- the second\nselect 2 from t;")},
      {"right after the first ';'", Three, Three.indexOf(QLatin1Char(';')) + 1,
       QStringLiteral("\n-- the second\nselect 2 from t;")},
      {"inside the comment before the second", Three, Three.indexOf(QStringLiteral("second")),
       QStringLiteral("\n-- the second\nselect 2 from t;")},
      {"after the last ';' of the text", Three, Three.size(), QString()},
      {"inside the last", Three, Three.size() - 2, QStringLiteral("\nselect 3;")},
      {"an unfinished last statement", QStringLiteral("select 1; select 2"), 14, QStringLiteral(" select 2")},
      {"a ';' inside a string", QStringLiteral("select ';' as x;\nselect 2;"), 8, QStringLiteral("select ';' as x;")},
      {"after a surrogate pair in the first", Wide, Wide.indexOf(QStringLiteral("' as a")),
       QStringLiteral("select 'é😀' as a;")},
      {"inside the second after non-ASCII text", Wide, Wide.indexOf(QStringLiteral("'ß'")),
       QStringLiteral("\nselect 'ü', 'ß' as b;")},
  };
  for (const TCase &Case : Cases) {
    View->SetSQL(Case.Text);
    SetCaret(*View, Case.Caret);
    // Some cases expect an empty statement, so the variable starts with a text no case expects. A
    // call that left it untouched would otherwise pass there.
    QString Statement = QStringLiteral("not asked");
    View->GetCurrentSQLStatement(nullptr, Statement);
    EXPECT_EQ(Statement, Case.Expected) << Case.Name;
  }
}

TEST_F(SQLView, SplittingAtTheCaretKeepsEveryCharacterAndTrimmingFindsTheStatement) {
  const QStringList Lines = {QStringLiteral("select 1;"), QStringLiteral("select 2;"), QStringLiteral("select 3;")};
  QString Before;
  QString After;
  TTesseraSQLView::SplitTextAtCaret(Lines, 1, 3, Before, After);
  EXPECT_EQ(Before, QStringLiteral("select 1;\nsel"));
  EXPECT_EQ(After, QStringLiteral("ect 2;\nselect 3;"));
  // Trimming changes both strings in place: Before loses the finished first statement and After
  // loses the third. The newline behind the first ';' stays, as it does in the statement at the
  // caret.
  TTesseraSQLView::TrimToStatement(Before, After);
  EXPECT_EQ(Before + After, QStringLiteral("\nselect 2;"));
}

TEST_F(SQLView, EditingKeepsTheTextsCurrentAndReportsEachChange) {
  int Changes = 0;
  View->SetOnChange(TNotifyEvent(this, this, [&Changes](QObject *) { ++Changes; }));
  View->SetSQL(QStringLiteral("select 1;\nselect 2;"));
  EXPECT_EQ(View->SQL(), QStringLiteral("select 1;\nselect 2;"));
  EXPECT_EQ(View->SelectedSQL(), View->SQL()) << "without a selection the whole text is selected SQL";
  // One SetSQL may report more than one change, so the test asks for at least one instead of an
  // exact count.
  EXPECT_GT(Changes, 0);
  Changes = 0;
  // Setting an equal text must stay silent. With the text bound both ways, as the factory does it,
  // a value handed back to the view would otherwise count as a fresh edit.
  View->SetSQL(View->SQL());
  EXPECT_EQ(Changes, 0) << "the same text changes nothing";

  // Keys and the mouse update the caret line and the selection at once.
  TOrloSynMemo *Memo = View->SynMemo();
  Memo->setFocus();
  Memo->setCursorPosition(1, 0);
  QTest::keyClick(Memo, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(View->SelectedSQL(), QStringLiteral("select 2;"));
  EXPECT_EQ(View->CurrentSQLLine(), QStringLiteral("select 2;"));
  const QPoint FirstLine(Memo->viewport()->width() / 2, Memo->textHeight(0) / 2);
  QTest::mouseClick(Memo->viewport(), Qt::LeftButton, Qt::NoModifier, FirstLine);
  EXPECT_EQ(View->CurrentSQLLine(), QStringLiteral("select 1;"));
  // The click has already released the button, so this move must not be taken for a drag that
  // selects text. No selection shows as SelectedSQL being the whole text.
  QTest::mouseMove(Memo->viewport(), FirstLine + QPoint(5, 0));
  EXPECT_EQ(View->SelectedSQL(), View->SQL()) << "the click left no selection";

  // "select 2;" has nine characters, so column 9 is behind its ';' and the typed text is appended
  // to the line.
  Memo->setCursorPosition(1, 9);
  QTest::keyClicks(Memo, QStringLiteral(" -- "));
  // The key events for é are built by hand: the key code says nothing and the character is carried
  // in the event's text alone, where the editor has to find it.
  QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"));
  QApplication::sendEvent(Memo, &Press);
  QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"));
  QApplication::sendEvent(Memo, &Release);
  EXPECT_EQ(View->SQL(), QStringLiteral("select 1;\nselect 2; -- é"));
  EXPECT_EQ(View->CurrentSQLLine(), QStringLiteral("select 2; -- é"));
}

TEST_F(SQLView, ResultsShowAsGridOrTextAndFollowTheDataset) {
  OpenFixtureQuery();
  View->SetMaxTextSize(1);
  View->DataSource()->SetDataSet(Query.get());
  EXPECT_TRUE(View->Grid()->isVisible());
  EXPECT_FALSE(View->TextResults()->isVisible());
  EXPECT_TRUE(View->TextResults()->toPlainText().isEmpty()) << "grid mode builds no text";

  View->SetShowResults(srText);
  EXPECT_FALSE(View->Grid()->isVisible());
  EXPECT_TRUE(View->TextResults()->isVisible());
  const QString Text = View->TextResults()->toPlainText();
  EXPECT_TRUE(Text.contains(QStringLiteral("alpha")) && Text.contains(QStringLiteral("beta"))) << Text.toStdString();

  // The text follows the dataset's state: closed, it is empty; open again, it shows the new rows.
  Query->Close();
  // The query was closed behind the view's back; the view has to learn of it through the data
  // source. Blank characters may remain, hence trimmed().
  EXPECT_TRUE(View->TextResults()->toPlainText().trimmed().isEmpty());
  // Added while the query is closed, so it first appears after the reopening. With the two fixture
  // rows it makes the three rows the grid must count at the end.
  Db->Execute(QStringLiteral("insert into t(name) values ('gamma')"));
  Query->Open();
  EXPECT_TRUE(View->TextResults()->toPlainText().contains(QStringLiteral("gamma")));

  View->SetShowResults(srGrid);
  EXPECT_TRUE(View->Grid()->isVisible());
  EXPECT_FALSE(View->TextResults()->isVisible());
  EXPECT_EQ(View->Grid()->model()->rowCount(), 3);
}

TEST_F(SQLView, TheTextTableKeepsToItsBudget) {
  OpenFixtureQuery();
  // Eight references to a table of two rows give 2^8 = 256 rows, and the precision in the format
  // repeats 'x' 5000 times. That is 1,280,000 characters, more than the budget of 1 MiB, which is
  // 1,048,576 bytes.
  Db->Execute(QStringLiteral("insert into t(name) select printf('%.5000c', 'x') from t, t, t, t, t, t, t, t"));
  // The query was opened before the insert, so it is run again to pick up the long rows.
  Query->Close();
  Query->Open();
  View->DataSource()->SetDataSet(Query.get());
  // The limit is set before switching to text, since the switch is what builds the table. The
  // value counts MiB: 1 appears in the message as 1048576 bytes.
  View->SetMaxTextSize(1);
  View->SetShowResults(srText);
  const QString Text = View->TextResults()->toPlainText();
  EXPECT_TRUE(Text.contains(QStringLiteral("memory limit of 1048576 bytes reached"))) << Text.right(200).toStdString();
}

TEST_F(SQLView, EditorFontReachesEditorGutterAndText) {
  QFont Font(QStringLiteral("Monospace"));
  Font.setPointSize(13);
  View->SetEditorFont(Font);
  EXPECT_EQ(View->EditorFont(), Font);
  EXPECT_EQ(View->TextResults()->font(), Font);
  EXPECT_EQ(View->SynMemo()->Font(), Font);

  // The settings bind the font by name, through the property the result views share: it reaches the editor too.
  QFont Bound(QStringLiteral("Monospace"));
  Bound.setPointSize(15);
  // setProperty answers false when the class declares no such property and merely stores a dynamic
  // one, so the assertion catches a lost declaration. Size 15 differs from the 13 set above, so a
  // font that did not change cannot pass.
  ASSERT_TRUE(View->setProperty("EditorFont", Bound));
  EXPECT_EQ(View->TextResults()->font(), Bound);
  EXPECT_EQ(View->SynMemo()->Font(), Bound);
}

TEST_F(SQLView, OnlyASingleDroppedFileIsOpened) {
  QStringList Opened;
  View->SetOnDropFile(TFileEvent(this, this, [&Opened](QObject *, const QString &Name) { Opened << Name; }));
  struct TCase {
    QStringList Files;
    QString Text;
    QStringList Expected;
    QString ExpectedSQL;
  };
  // The text case has to come last: the editor is not cleared between cases, and the file cases
  // expect it empty. The files need not exist, because the handler just records the names.
  const std::vector<TCase> Cases = {
      {{QStringLiteral("/tmp/a.sql")}, {}, {QStringLiteral("/tmp/a.sql")}, {}},
      {{QStringLiteral("/tmp/a.sql"), QStringLiteral("/tmp/b.sql")}, {}, {}, {}},
      // Text is no file: it goes into the editor.
      {{}, QStringLiteral("select 9;"), {}, QStringLiteral("select 9;")},
  };
  // Drag and drop events of a scroll area arrive at its viewport, so they are sent there and not
  // to the editor itself.
  QWidget *Target = View->SynMemo()->viewport();
  for (const TCase &Case : Cases) {
    Opened.clear();
    QMimeData Data;
    QList<QUrl> Urls;
    for (const QString &File : Case.Files)
      Urls << QUrl::fromLocalFile(File);
    if (!Urls.isEmpty())
      Data.setUrls(Urls);
    if (!Case.Text.isEmpty())
      Data.setText(Case.Text);
    const QPointF Point(10, 10);
    QDragEnterEvent Enter(Point.toPoint(), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Enter);
    QDropEvent Drop(Point, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Drop);
    EXPECT_EQ(Opened, Case.Expected) << Case.Files.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(View->SQL(), Case.ExpectedSQL) << "a file drop never inserts text";
  }
}

TEST_F(SQLView, ControlsAreLaidOutByTheMetrics) {
  const auto Guide = UxGuide();
  const int V = Guide->GetSpacingSmallestSpaceBetweenControlsVert();
  EXPECT_EQ(View->ExecuteButton()->height(), Guide->GetCommandButtonHeight());
  EXPECT_EQ(View->ExecuteButton()->Caption(), QStringLiteral("Execute"));
  EXPECT_EQ(View->StopButton()->Caption(), QStringLiteral("Stop Query"));
  EXPECT_FALSE(View->StopButton()->isEnabled());
  // The bar is as high as a button plus one vertical gap above and one below.
  EXPECT_EQ(View->ExecuteButton()->parentWidget()->height(), Guide->GetCommandButtonHeight() + 2 * V);
  EXPECT_LT(View->ExecuteButton()->x(), View->StopButton()->x());
  EXPECT_LT(View->StopButton()->x(), View->FileNameLabel()->x());
  EXPECT_EQ(View->BottomPanel()->height(), 0) << "no results before a run";
  EXPECT_GT(View->SynMemo()->height(), 0);

  View->ShowSQLResults(nullptr);
  RunDeferredCalls();
  // Half of the view's height, give or take two pixels for rounding and the splitter.
  EXPECT_NEAR(View->BottomPanel()->height(), View->height() / 2, 2);
}

TEST_F(SQLView, AStoppedRunMakesRoomOnlyForAnOpenResultWithTooLittle) {
  OpenFixtureQuery();
  struct TCase {
    const char *Name;
    bool Open;
    int Height;
    bool Grows;
  };
  const std::vector<TCase> Cases = {
      {"open result, hidden panel", true, 0, true},
      {"open result, the user's tall panel", true, 400, false},
      {"closed result", false, 0, false},
  };
  View->DataSource()->SetDataSet(Query.get());
  for (const TCase &Case : Cases) {
    // The first two cases call Open on a query that is already open, and the last closes it. The
    // state is set before the height, so that whatever the view does on a dataset change is over
    // before Before is measured.
    Case.Open ? Query->Open() : Query->Close();
    View->SetResultsHeight(Case.Height);
    RunDeferredCalls();
    // The height really reached is kept for comparison, since the layout need not grant exactly
    // the one asked for.
    const int Before = View->BottomPanel()->height();
    View->QueryStarted(nullptr);
    View->QueryStopped(nullptr);
    RunDeferredCalls();
    if (Case.Grows)
      EXPECT_NEAR(View->BottomPanel()->height(), View->height() / 2, 2) << Case.Name;
    else
      EXPECT_EQ(View->BottomPanel()->height(), Before) << Case.Name;
  }
}

namespace SQLViewStandIns {

/// The Design tab's view model: its real class lives in a library above the views.
class TTesseraDesignViewModel : public TViewModel {
  Q_OBJECT
public:
  // Q_INVOKABLE makes the constructor callable through the meta-object, which lets a registered
  // class be created without its C++ type being known.
  Q_INVOKABLE explicit TTesseraDesignViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

} // namespace SQLViewStandIns

// --- the Stop button --------------------------------------------------------------------------------------

namespace {

/// The main window made by the factories, with a database open, so that the SQL tab's view has a current
/// connection to hook.
class SQLViewInMainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Work.isValid());
    // The class is registered and the settings are served before the main view model is made, so
    // that its construction and the views' already find them.
    RegisterClass<SQLViewStandIns::TTesseraDesignViewModel>();
    Settings = std::make_unique<TTesseraSettings>();
    Settings->SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
    // A shared_ptr with an empty owner: it points at the settings without owning them. Settings
    // keeps the ownership and so has to outlive the overrides that hand this pointer out.
    const std::shared_ptr<IInterface> Served(std::shared_ptr<IInterface>(), static_cast<IInterface *>(Settings.get()));
    for (const TGUID &IID : {ITesseraBaseSettings::IID, IUISettings::IID, ITesseraUISettings::IID,
                             IKeyValueSettings::IID, IPlacementSettings::IID})
      Overrides.push_back(std::make_unique<TServiceOverride>(IID, Served));
    ViewModel = new TTesseraMainViewModel();
    Form = qobject_cast<QWidget *>(TViewFactory::CreateView(ViewModel));
    ASSERT_TRUE(Form);
    RunDeferredCalls();
    for (TViewModel *Tab : *ViewModel->ViewModels())
      if (auto *SQL = qobject_cast<TTesseraSQLViewModel *>(Tab)) {
        SQLTab = SQL;
        break;
      }
    ASSERT_TRUE(SQLTab);
    View = qobject_cast<QWidget *>(SQLTab->FViewContainer)->findChild<TTesseraSQLView *>();
    ASSERT_TRUE(View);
  }

  void TearDown() override {
    // View model and window go while the settings are still served, then the overrides, and after
    // them the settings they point to. Both are QPointers, which turn null when their object dies,
    // so the second delete does nothing if the first took the window along.
    delete ViewModel.data();
    delete Form.data();
    Overrides.clear();
    Settings.reset();
    UnregisterClass(&SQLViewStandIns::TTesseraDesignViewModel::staticMetaObject);
  }

  TDLSQLiteDatabase *OpenFixture() {
    const QString File = Work.filePath(QStringLiteral("shop.db"));
    // An empty file is a valid empty database to SQLite, so OpenDatabase finds an existing file.
    // The temporary QFile closes it again at the end of the statement.
    QFile(File).open(QIODevice::WriteOnly);
    ViewModel->MetadataList()->OpenDatabase(File, QStringLiteral("shop"), false, QByteArray());
    TDLSQLiteDatabase *Db = ViewModel->CurrentMetadata()->Database();
    Db->Execute(QStringLiteral("create table t(id integer primary key, name text)"));
    Db->Execute(QStringLiteral("insert into t(name) values ('alpha'), ('beta')"));
    return Db;
  }

  QTemporaryDir Work;
  std::unique_ptr<TTesseraSettings> Settings;
  std::vector<std::unique_ptr<TServiceOverride>> Overrides;
  QPointer<TTesseraMainViewModel> ViewModel;
  QPointer<QWidget> Form;
  TTesseraSQLViewModel *SQLTab = nullptr;
  TTesseraSQLView *View = nullptr;
};

// The count to 10^12 will not end within a test run, and the aggregate gives no row before the
// counting is done. The engine thus stays inside one step, where the progress handler is the way
// to stop it.
const QString LongStatement = QStringLiteral(
    "with recursive c(x) as (select 1 union all select x + 1 from c limit 1000000000000) select count(*) from c");

} // namespace

TEST_F(SQLViewInMainWindow, StopIsOfferedFromThreeSecondsOnAndActsAtMostEveryTenMilliseconds) {
  TFakeClock Clock;
  TDLSQLiteDatabase *Db = OpenFixture();
  View->QueryStarted(nullptr);
  ASSERT_TRUE(Db->OnProgress()) << "the run hooks the current connection";
  struct TStep {
    qint64 Since;
    bool Enabled;
  };
  // The start is at 0; the handler acts after 3 s and then only 10 ms after its last action.
  const std::vector<TStep> Steps = {{0, false}, {2999, false}, {3000, false}, {3001, true}};
  // The start is 100000, so the steps run at 100000, 102999, 103000 and 103001. At exactly 3000 ms
  // the button is still off; the offer needs more than that.
  const qint64 Start = Clock.Time;
  for (const TStep &Step : Steps) {
    Clock.Time = Start + Step.Since;
    bool Continue = true;
    // The handler is called directly, in place of the engine, so that the clock alone decides what
    // happens. Continue goes in as true and the handler may lower it.
    Db->OnProgress()(Db, Continue);
    EXPECT_EQ(View->StopButton()->isEnabled(), Step.Enabled) << Step.Since;
    EXPECT_TRUE(Continue);
  }

  // The user stops: the next call that acts answers false, a call within 10 ms of the last one does not act.
  TDialogAnswerer Answers;
  // The answer is queued before the click, because the question is answered while StopButtonClick
  // is still running.
  Answers.AnswerMessage(mrYes);
  View->StopButtonClick();
  ASSERT_EQ(Answers.Questions.size(), 1u);
  EXPECT_EQ(Answers.Questions[0].Text, QStringLiteral("Stop query execution?"));
  EXPECT_EQ(Answers.Questions[0].Kind, mtConfirmation);
  EXPECT_EQ(Answers.Questions[0].Buttons, TMsgDlgButtons({mbYes, mbNo}));
  bool Continue = true;
  // The last action was at 3001, so 3005 is 4 ms later and too early. At 3011 exactly 10 ms have
  // passed, which is enough, and the stop takes effect.
  Clock.Time = Start + 3005;
  Db->OnProgress()(Db, Continue);
  EXPECT_TRUE(Continue) << "within 10 ms of the last action";
  Clock.Time = Start + 3011;
  Db->OnProgress()(Db, Continue);
  EXPECT_FALSE(Continue);

  View->QueryStopped(nullptr);
  EXPECT_FALSE(View->StopButton()->isEnabled());
  EXPECT_FALSE(Db->OnProgress()) << "later work on the connection is not throttled";

  // A new run starts without the old answer.
  View->QueryStarted(nullptr);
  EXPECT_FALSE(View->Aborted());
  View->QueryStopped(nullptr);
}

TEST_F(SQLViewInMainWindow, NoIsAnAnswerThatLetsTheRunGoOn) {
  TFakeClock Clock;
  TDLSQLiteDatabase *Db = OpenFixture();
  View->QueryStarted(nullptr);
  TDialogAnswerer Answers;
  Answers.AnswerMessage(mrNo);
  View->StopButtonClick();
  // Well past both the 3 s and the 10 ms, so the handler does act here and the true that comes
  // back is due to the answer No.
  Clock.Time += 5000;
  bool Continue = true;
  Db->OnProgress()(Db, Continue);
  EXPECT_TRUE(Continue);
  View->QueryStopped(nullptr);
  // Outside a run the button asks nothing.
  View->StopButtonClick();
}

TEST_F(SQLViewInMainWindow, WithoutACurrentConnectionNothingIsHooked) {
  TFakeClock Clock;
  // No database has been opened in this test, so the start finds no connection and the view does
  // not count a run as begun.
  View->QueryStarted(nullptr);
  EXPECT_FALSE(View->QueryInProgress());
  View->QueryStopped(nullptr);
  EXPECT_FALSE(View->StopButton()->isEnabled());
}

TEST_F(SQLViewInMainWindow, AClickOnStopInterruptsALongStatementWhileOtherInputWaits) {
  // Every progress call moves the clock on by 5 ms, so the run reaches the Stop offer after 600 calls.
  TFakeClock Clock;
  // This replaces the function that Clock has just set, so it must come after it. The destructor
  // of Clock removes this one too, before the reference to it could dangle.
  TTesseraSQLView::SetClock([&Clock] { return Clock.Time += 5; });
  TDLSQLiteDatabase *Db = OpenFixture();
  View->SetSQL(QStringLiteral("select 1;"));
  View->SynMemo()->setFocus();
  TDialogAnswerer Answers;
  Answers.AnswerMessage(mrYes);
  bool Clicked = false;
  // Posted now, delivered by the first progress call that lets events through: typing into the editor must
  // wait, a click on Stop gets through.
  QTimer::singleShot(0, View, [this, &Clicked] {
    // Typing and the Execute button come before Stop, so both are tried while the run is on. The
    // unchanged text and the single question at the end show that neither had an effect.
    QTest::keyClicks(View->SynMemo(), QStringLiteral("xyz"));
    QTest::mouseClick(View->ExecuteButton(), Qt::LeftButton);
    QTest::mouseClick(View->StopButton(), Qt::LeftButton);
    Clicked = true;
  });
  // The tab's own run: it marks the connection busy and starts and stops the view's handling. A result whose
  // reading is stopped ends the run as aborted.
  SQLTab->ExecuteScript(LongStatement);
  EXPECT_TRUE(SQLTab->Query()->Aborted());
  EXPECT_TRUE(SQLTab->QueryStatus().startsWith(QStringLiteral("Query aborted after")))
      << SQLTab->QueryStatus().toStdString();
  EXPECT_FALSE(View->QueryInProgress());
  EXPECT_FALSE(View->StopButton()->isEnabled());
  EXPECT_FALSE(Db->OnProgress());
  EXPECT_TRUE(Clicked);
  // The view keeps its answer after the run; the next QueryStarted clears it.
  EXPECT_TRUE(View->Aborted());
  EXPECT_EQ(View->SQL(), QStringLiteral("select 1;")) << "typing waited out the run";
  EXPECT_EQ(Answers.Questions.size(), 1u);
  // The connection works on.
  EXPECT_NO_THROW(Db->Execute(QStringLiteral("insert into t(name) values ('after')")));
}

// --- the factory --------------------------------------------------------------------------------------------

TEST_F(SQLViewInMainWindow, TheFactoryBindsTheViewToItsViewModelTheMainWindowAndTheSettings) {
  // Text both ways.
  SQLTab->SetSQL(QStringLiteral("select 1;"));
  EXPECT_EQ(View->SQL(), QStringLiteral("select 1;"));
  View->SetSQL(QStringLiteral("select 2;\nselect 3;"));
  EXPECT_EQ(SQLTab->SQL(), QStringLiteral("select 2;\nselect 3;"));
  EXPECT_EQ(SQLTab->SelectedSQL(), QStringLiteral("select 2;\nselect 3;"));
  EXPECT_EQ(ViewModel->SQL(), SQLTab->SQL()) << "the main view model follows the tab";
  // The arrow key follows because keys bring the caret line up to date at once. The line comes
  // without its newline, while the statement starts right behind the previous ';' and so includes
  // it.
  View->SynMemo()->setCursorPosition(1, 0);
  QTest::keyClick(View->SynMemo(), Qt::Key_Right);
  EXPECT_EQ(SQLTab->CurrentSQLLine(), QStringLiteral("select 3;"));
  EXPECT_EQ(SQLTab->GetCurrentSQLStatement(), QStringLiteral("\nselect 3;"));

  // The file name, the tab's caption and the result dataset.
  SQLTab->SetFileNameCaption(QStringLiteral("*a.sql"));
  SQLTab->SetFileNameHint(QStringLiteral("*/tmp/a.sql"));
  EXPECT_EQ(View->FileNameLabel()->text(), QStringLiteral("*a.sql"));
  EXPECT_EQ(View->FileNameLabel()->toolTip(), QStringLiteral("*/tmp/a.sql"));
  SQLTab->SetTitle(QStringLiteral("Query 7"));
  EXPECT_EQ(qobject_cast<QWidget *>(SQLTab->FViewContainer)->property("Caption").toString(), QStringLiteral("Query 7"));
  EXPECT_EQ(View->DataSource()->DataSet(), SQLTab->DataSet());

  // Execute is the main window's command.
  QWidget *MainForm = UxGuide()->GetMainForm();
  ASSERT_TRUE(MainForm);
  TBarAction *Execute = FindBarAction(MainForm, QStringLiteral("acExecuteSQL"));
  ASSERT_TRUE(Execute);
  int Triggered = 0;
  QObject::connect(Execute, &QAction::triggered, View, [&Triggered] { ++Triggered; });
  // A disabled QAction does not trigger, and no database is open yet, so the action is enabled by
  // hand.
  Execute->setEnabled(true);
  QTest::mouseClick(View->ExecuteButton(), Qt::LeftButton);
  EXPECT_EQ(Triggered, 1) << "the Execute button triggers the main command";
  EXPECT_FALSE(View->SQLPopupMenu()->actions().isEmpty()) << "the SQL popup menu is built from the main declaration";

  // Settings reach the view, its editor and the view model.
  Settings->SetShowResults(srText);
  EXPECT_EQ(View->ShowResults(), srText);
  Settings->SetTabWidth(7);
  EXPECT_EQ(View->SynMemo()->TabWidth(), 7);
  Settings->SetShowFilter(false);
  EXPECT_FALSE(View->ShowFilter());
  Settings->SetShowRecordNumbers(true);
  EXPECT_TRUE(SQLTab->ShowRecordNumbers());
  Settings->SetMaxTextSize(3);
  EXPECT_EQ(View->MaxTextSize(), 3);

  // The current database reaches the view model; a run of the tab hooks its connection for the run only.
  TDLSQLiteDatabase *Db = OpenFixture();
  EXPECT_EQ(SQLTab->Metadata(), ViewModel->CurrentMetadata());
  bool HookedDuringRun = false;
  // The handler bound by the factory is kept and called first, since it leads to the view's
  // hooking of the connection. Replacing it without that call would leave OnProgress empty during
  // the run.
  const TNotifyEvent Started = SQLTab->OnQueryStarted();
  SQLTab->SetOnQueryStarted(TNotifyEvent(this, this, [&](QObject *Sender) {
    Started(Sender);
    HookedDuringRun = static_cast<bool>(Db->OnProgress());
  }));
  SQLTab->ExecuteScript(QStringLiteral("select 1"));
  EXPECT_TRUE(HookedDuringRun);
  EXPECT_FALSE(Db->OnProgress());
}

TEST_F(SQLViewInMainWindow, TheRecentScriptsFillTheSubMenuAndOpenThroughTheMainViewModel) {
  TStringList Recent;
  Recent.Add(QStringLiteral("/tmp/one.sql"));
  Recent.Add(QStringLiteral("/tmp/two.sql"));
  Settings->SetRecentSQLScripts(&Recent);
  QMenu *SubMenu = nullptr;
  // The menu is looked up by the end of its object name, so a prefix in front of the name does not
  // matter.
  for (QMenu *Menu : View->SQLPopupMenu()->findChildren<QMenu *>())
    if (Menu->objectName().endsWith(QLatin1String("OpenRecentSQLScript")))
      SubMenu = Menu;
  ASSERT_TRUE(SubMenu);
  QStringList Shown;
  for (QAction *Entry : SubMenu->actions())
    if (!Entry->text().isEmpty())
      Shown << Entry->text();
  EXPECT_TRUE(Shown.contains(QStringLiteral("/tmp/one.sql")) && Shown.contains(QStringLiteral("/tmp/two.sql")))
      << Shown.join(QLatin1Char(',')).toStdString();

  QStringList Opened;
  // The recorder takes the place of the handler, so triggering an entry notes its name and the
  // script files need not exist.
  View->SetOnOpenRecentSQLScript(
      TFileEvent(this, this, [&Opened](QObject *, const QString &Name) { Opened << Name; }));
  for (QAction *Entry : SubMenu->actions())
    if (Entry->text() == QLatin1String("/tmp/two.sql"))
      Entry->trigger();
  EXPECT_EQ(Opened, QStringList{QStringLiteral("/tmp/two.sql")});
}

TEST_F(SQLViewInMainWindow, AScriptDroppedOnTheEditorOpensInItsTab) {
  const QString File = Work.filePath(QStringLiteral("dropped.sql"));
  {
    // The inner block closes the file, which writes its buffer out before the drop makes the tab
    // read it.
    QFile Out(File);
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(QStringLiteral("select 'dropped é';\n").toUtf8());
  }
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(File)});
  QWidget *Target = View->SynMemo()->viewport();
  QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Enter);
  // Qt delivers no drop to a widget that refused the drag. Events sent by hand skip that rule, so
  // acceptance is checked explicitly.
  EXPECT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Drop);
  EXPECT_EQ(SQLTab->FileName(), File);
  EXPECT_EQ(View->SQL(), QStringLiteral("select 'dropped é';\n"));
  // The label shows the bare file name, while FileName keeps the full path.
  EXPECT_EQ(View->FileNameLabel()->text(), QStringLiteral("dropped.sql"));
}

#include "Tessera.SQLView.Test.moc"
