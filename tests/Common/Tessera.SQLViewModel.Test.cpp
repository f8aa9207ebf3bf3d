// The SQL tab's document: save state and caption, files read and written back in their encoding, auto-saved
// texts from the settings folder, the close question, and the result that follows changes of the database only
// when it is a single statement that only reads.
#include "Tessera.SQLViewModel.h"

#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"
#include "TesseraMainViewModelFakes.h"
#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include "Orlo.InputQuery.Intf.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.Types.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.OpenDialog.Intf.h"

#include "Platform.DB.h"
#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

using TestSupport::TDialogAnswerer;
using TestSupport::TQueuedOpenDialog;

namespace {

/// The main window as the tab sees it.
class TFakeWindowState : public IInterface, public ITesseraWindowState {
public:
  bool IsMainWindowActive() override { return Active; }
  bool IsGridEditorActive() override { return Editing; }
  // The tests flip these two flags between cases through the shared Window object. The accessors
  // read them at call time, so a change takes effect without installing the service again.
  bool Active = true;
  bool Editing = false;
};

/// The parameter prompt: answers the queued texts in turn (an empty optional cancels) and keeps what it was
/// asked; OnAsk runs inside each prompt, as the user's time in a modal window.
class TScriptedInputQuery : public IInterface, public IInputQuery {
public:
  // One prompt as it arrived. Value is copied before the answer is written into it, so it holds
  // the text offered to the user and not the reply.
  struct TQuestion {
    QString Caption;
    QString Prompt;
    QString Value;
    QString DefaultValue;
    bool AcceptSameValue;
    bool ShowGutter;
    bool Multiline;
  };
  // Answers one prompt in four steps: record the question, run OnAsk, take the front answer, and
  // write it to Value unless it is a cancel. The return value tells the caller whether the user
  // confirmed, and a cancel leaves Value as it came in.
  bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value, const QString &DefaultValue,
                  bool AcceptSameValue, bool ShowGutter, bool Multiline) override {
    Questions.push_back({Caption, Prompt, Value, DefaultValue, AcceptSameValue, ShowGutter, Multiline});
    // Runs before the answer leaves the queue and while the caller is still inside its run, so a
    // hook can look at the state in the middle of a run or let the event loop turn.
    if (OnAsk)
      OnAsk();
    // A question without a queued answer marks the test as failed and then behaves as a cancel, so
    // the code under test can return instead of the fake calling front() on an empty queue.
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << Prompt.toStdString();
      return false;
    }
    const std::optional<QString> Answer = Answers.front();
    Answers.pop_front();
    if (Answer)
      Value = *Answer;
    return Answer.has_value();
  }
  // One entry is used up by each question, front first. std::nullopt stands for a cancelled
  // prompt, while an optional holding an empty string is a confirmed empty answer.
  std::deque<std::optional<QString>> Answers;
  std::vector<TQuestion> Questions;
  std::function<void()> OnAsk;
};

// Gives each test a settings fake, a window fake and a scripted prompt, served in place of the
// real services, plus two temporary folders. The tests build their own view models. OpenDatabase
// supplies the model they work on, and ShowResult or ExecuteScript puts a result in the tab.
// Change the fakes through Settings, Window and Prompt, and the open tabs see it.
class SQLViewModel : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    // The driver list is shared by the whole process, so the library is loaded here only if
    // nothing has loaded it yet. Without the driver none of the database helpers below can work.
    if (!Driver->sqlite3drv_driver_present()) {
      ASSERT_TRUE(Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")));
    }
  }
  void SetUp() override {
    ASSERT_TRUE(Work.isValid());
    ASSERT_TRUE(Data.isValid());
    // XDG_DATA_HOME is the base of a user's data on Linux. Pointing it at the temporary folder
    // before any tab exists keeps the Settings folder of the tests away from the real one.
    DataHome = std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_HOME", Data.path().toUtf8());
    // Settings is a plain member of the fixture, so the shared pointer gets a deleter that does
    // nothing. With the default deleter the last release would try to delete an object that was
    // not allocated on its own.
    const std::shared_ptr<IInterface> Served(static_cast<IInterface *>(&Settings), [](IInterface *) {});
    Overrides.push_back(std::make_unique<TServiceOverride>(ITesseraBaseSettings::IID, Served));
    // The same object answers for both settings interfaces, so a value written through one is
    // there for code that asks for the other.
    Overrides.push_back(std::make_unique<TServiceOverride>(IKeyValueSettings::IID, Served));
    Overrides.push_back(std::make_unique<TServiceOverride>(ITesseraWindowState::IID, Window));
    Overrides.push_back(std::make_unique<TServiceOverride>(IInputQuery::IID, Prompt));
  }
  void TearDown() override {
    // Takes the fakes out of service while the objects behind them still exist, then restores the
    // environment. A list that the test has not reset lives a little longer and goes with the
    // fixture's members.
    Overrides.clear();
    DataHome.reset();
  }

  // Worked out on each call from the current data folder, so it gives the temporary location only
  // between SetUp and TearDown.
  QString SettingsFolder() const { return GetUserDataFolder() + QStringLiteral("Settings"); }

  // Builds a database file from Script and opens it as the alias "t" on a connection of its own.
  // The rows made by Script were written by another connection, so the change total of the
  // returned one starts without them; the row counts expected in the tests depend on that. The
  // next call replaces List, so do not keep the returned pointer across calls.
  TDLSQLiteMetadata *OpenDatabase(const QString &Script) {
    // The counter gives every call a new file, t1.db, then t2.db, so a loop over cases starts each
    // one from the script's rows and not from what the previous case left.
    const QString Path = Work.filePath(QStringLiteral("t%1.db").arg(++Databases));
    {
      // The block ends the creating connection before the list opens the file, so no lock or open
      // transaction of it can get in the way.
      TDLSQLiteDatabase Db;
      Db.SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
      Db.SetFileName(Path);
      Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
      Db.Execute(Script);
      Db.Close();
    }
    List = std::make_unique<TMetadataList>();
    List->OpenDatabase(Path, QStringLiteral("t"), false, QByteArray());
    return List->FindAlias(QStringLiteral("t"));
  }

  /// Shows SQL as the tab's result, as a run would.
  static void ShowResult(TTesseraSQLViewModel &Tab, TDLSQLiteMetadata *Model, const QString &SQL) {
    // Sets up the query by hand and opens it, without going through ExecuteScript. Tests that use
    // this look at how a result is refreshed, apart from how a script is split and run.
    Tab.SetMetadata(Model);
    Tab.Query()->SetDatabase(Model->Database());
    Tab.Query()->SetSQL(QStringList{SQL});
    Tab.OpenResultDataSet();
  }

  static qint64 Count(TDLSQLiteMetadata *Model, const QString &Table) {
    // Asks on the model's own connection, so rows of a transaction still open there are counted
    // too. Table is pasted into the statement as it is and must be a plain name that needs no
    // quotes.
    return Model->Database()->GetStringValue(QStringLiteral("select count(*) from ") + Table).toLongLong();
  }

  // Keeps the event loop turning for the given time, so timers and queued calls of the tabs get to
  // run. A plain sleep would block them and the refresh tests would see nothing happen.
  static void RunEvents(int Milliseconds) { QTest::qWait(Milliseconds); }

  /// The values of the result's first column, joined with ",".
  static QString ResultColumn(TTesseraSQLViewModel &Tab) {
    QStringList Values;
    TDLQuery *Query = Tab.Query();
    // A closed query gets a marker of its own, because an open result without rows gives an empty
    // string. "select 1 where 0" therefore reads as "", and a script of updates alone as
    // "<closed>".
    if (!Query->Active())
      return QStringLiteral("<closed>");
    // The walk moves the query's cursor and leaves it at the end. A test that checks the current
    // row must do so before calling this, or position the query again.
    for (Query->First(); !Query->Eof(); Query->Next())
      Values << Query->Fields()[0]->AsString();
    return Values.join(QLatin1Char(','));
  }

  /// A tab on a database with t(a, b) holding (1, 'x') and (2, 'y'), counting its events.
  TDLSQLiteMetadata *OpenSample() {
    // Column a is the rowid, so an insert that names only b gets the next key, 3. A second insert
    // with an existing key fails, which the failing script further down makes use of.
    return OpenDatabase(QStringLiteral("create table t(a integer primary key, b); insert into t values (1, 'x'), (2, 'y');"));
  }

  // Declared before Overrides and held by value; the served pointer does not own it, so the
  // overrides must be gone before it is.
  TFakeMainSettings Settings;
  std::shared_ptr<TFakeWindowState> Window = std::make_shared<TFakeWindowState>();
  std::shared_ptr<TScriptedInputQuery> Prompt = std::make_shared<TScriptedInputQuery>();
  QTemporaryDir Work;
  QTemporaryDir Data;
  std::unique_ptr<TestSupport::TScopedEnv> DataHome;
  std::vector<std::unique_ptr<TServiceOverride>> Overrides;
  // Holds the list of the latest OpenDatabase call. Tests that loop over cases reset it at the end
  // of each pass.
  std::unique_ptr<TMetadataList> List;
  int Databases = 0;
};

} // namespace

TEST_F(SQLViewModel, TypingMarksTheScriptUnsavedAndTheCaptionFollows) {
  TTesseraSQLViewModel Tab;
  EXPECT_TRUE(Tab.Saved());
  EXPECT_EQ(Tab.FileNameCaption(), QStringLiteral("<Untitled>"));
  EXPECT_EQ(Tab.Title(), QStringLiteral("<Untitled>"));

  // This first call also fills the empty selection with the blank, which is why SelectedSQL still
  // answers " " after the text has become "s".
  Tab.SetSQL(QStringLiteral(" "));
  EXPECT_TRUE(Tab.Saved()) << "blank text of an untitled script is nothing to save";
  Tab.SetSQL(QStringLiteral("s"));
  EXPECT_FALSE(Tab.Saved());
  EXPECT_EQ(Tab.FileNameCaption(), QStringLiteral("*<Untitled>"));
  EXPECT_EQ(Tab.FileNameHint(), QString());
  EXPECT_EQ(Tab.SelectedSQL(), QStringLiteral(" ")) << "a selection already set is kept";

  const QString File = Work.filePath(QStringLiteral("a.sql"));
  // Saving gives the script a name: the star goes, the caption shows the bare file name and the
  // hint the full path. Before that the hint was empty.
  ASSERT_TRUE(Tab.SaveAs(File));
  EXPECT_EQ(Tab.FileNameCaption(), QStringLiteral("a.sql"));
  EXPECT_EQ(Tab.FileNameHint(), File);
  // Blank text counted as saved while the script was untitled. With a file behind it the same
  // emptiness differs from what is on disk, so both caption and hint get their star.
  Tab.SetSQL(QString());
  EXPECT_FALSE(Tab.Saved()) << "emptying a script that has a file is an edit";
  EXPECT_EQ(Tab.FileNameCaption(), QStringLiteral("*a.sql"));
  EXPECT_EQ(Tab.FileNameHint(), QStringLiteral("*") + File);
  EXPECT_EQ(Settings.RecentSQLScripts()->Lines(), QStringList{File});
}

TEST_F(SQLViewModel, FilesAreWrittenBackInTheEncodingTheyWereReadIn) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    QString Added;
    QByteArray ExpectedStart;
  };
  // The accented letter lies outside ASCII, so its bytes differ between the encodings: C3 A9 in
  // UTF-8, E9 00 in little-endian and 00 E9 in big-endian UTF-16.
  const QString Text = QStringLiteral("select 'caf\u00e9';");
  // Three files carry a mark and must keep it. The other two have none: one hides its first
  // non-ASCII byte behind more than a million blanks, the other is pure ASCII and gets an arrow
  // added that even a Cyrillic code page such as Windows-1251 cannot hold, so both end up with the
  // UTF-8 mark.
  const Case Cases[] = {
      {"Utf16LittleEndian", QByteArray("\xFF\xFE", 2) + TEncoding::Unicode()->GetBytes(Text), QStringLiteral("\u0416"),
       QByteArray("\xFF\xFE", 2)},
      {"Utf16BigEndian", QByteArray("\xFE\xFF", 2) + TEncoding::BigEndianUnicode()->GetBytes(Text),
       QStringLiteral("\u0416"), QByteArray("\xFE\xFF", 2)},
      {"Utf8WithMark", QByteArray("\xEF\xBB\xBF") + Text.toUtf8(), QStringLiteral("\u0416"), QByteArray("\xEF\xBB\xBF")},
      // Characters the file's 8-bit encoding cannot hold are not lost: the file becomes UTF-8 with its mark.
      // Only the head of a large file is looked at: plain ASCII there must not make UTF-8 further down legacy text.
      {"LargeAsciiHeadThenUtf8", QByteArray(1000100, ' ') + Text.toUtf8(), QStringLiteral("\u0416"),
       QByteArray("\xEF\xBB\xBF")},
      {"LegacyTakingCyrillic", QByteArray("select 1;"), QStringLiteral("\u0416\u2192"), QByteArray("\xEF\xBB\xBF")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString File = Work.filePath(QString::fromLatin1(C.Name) + QStringLiteral(".sql"));
    ASSERT_TRUE(TestSupport::WriteFile(File, C.Bytes));
    TTesseraSQLViewModel Tab;
    Tab.Open(File);
    EXPECT_TRUE(Tab.Saved());
    EXPECT_EQ(Tab.FileName(), File);
    // The edit appends to the text as it was decoded, so saving has to encode both the old
    // characters and the new ones.
    const QString Edited = Tab.SQL() + C.Added;
    Tab.SetSQL(Edited);
    ASSERT_TRUE(Tab.Save());
    const QByteArray Written = TestSupport::ReadFile(File);
    EXPECT_TRUE(Written.startsWith(C.ExpectedStart)) << Written.toHex().toStdString();
    // A second view model reads the file from disk, so the comparison covers the written bytes and
    // not the text that the first one still has in memory. The check above looks at the mark
    // alone.
    TTesseraSQLViewModel Again;
    Again.Open(File);
    EXPECT_EQ(Again.SQL(), Edited);
  }
}

TEST_F(SQLViewModel, AutoSavedTextsComeBackUntitledAndStayOutOfTheRecentList) {
  ASSERT_TRUE(QDir().mkpath(SettingsFolder()));
  ASSERT_TRUE(QDir().mkpath(Work.filePath(QStringLiteral("Other/Settings"))));
  // A second path to the same folder, whose text shares nothing with the settings path at its end.
  // Comparing the paths as strings would miss it.
  ASSERT_TRUE(QFile::link(SettingsFolder(), Work.filePath(QStringLiteral("Link"))));
  struct Case {
    const char *Name;
    QString File;
    bool Untitled;
  };
  // What counts is the folder that directly holds the file, after links and ".." are resolved. A
  // folder that is merely called Settings, or one below the real folder, holds ordinary scripts
  // that keep their name and enter the recent list.
  const Case Cases[] = {
      {"SettingsFolder", SettingsFolder() + QStringLiteral("/Query_1.sql"), true},
      {"ThroughALink", Work.filePath(QStringLiteral("Link/Query_2.sql")), true},
      {"DotDotPath", SettingsFolder() + QStringLiteral("/../Settings/Query_3.sql"), true},
      {"AnotherSettingsFolder", Work.filePath(QStringLiteral("Other/Settings/Query_4.sql")), false},
      {"SubfolderOfSettings", SettingsFolder() + QStringLiteral("/Sub/Query_5.sql"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Emptied for every case, since the last check asks whether this one open added an entry.
    Settings.RecentSQLScripts()->Clear();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(C.File).absolutePath()));
    ASSERT_TRUE(TestSupport::WriteFile(C.File, "select 7;"));
    TTesseraSQLViewModel Tab;
    Tab.Open(C.File);
    EXPECT_EQ(Tab.SQL(), QStringLiteral("select 7;"));
    EXPECT_TRUE(Tab.Saved());
    // Both effects hang on the same condition: a text from the settings folder has no file name
    // and adds no recent entry, any other file has both.
    EXPECT_EQ(Tab.FileName().isEmpty(), C.Untitled);
    EXPECT_EQ(Settings.RecentSQLScripts()->Count() == 0, C.Untitled);
  }
  // Auto-saving into the folder does not list the file either.
  Settings.RecentSQLScripts()->Clear();
  TTesseraSQLViewModel Tab;
  Tab.SetSQL(QStringLiteral("select 8"));
  ASSERT_TRUE(Tab.SaveAs(SettingsFolder() + QStringLiteral("/Query_9.sql")));
  EXPECT_EQ(Settings.RecentSQLScripts()->Count(), 0);
}

TEST_F(SQLViewModel, AFailedOpenOrSaveChangesNothing) {
  TTesseraSQLViewModel Tab;
  Tab.SetSQL(QStringLiteral("keep"));
  // The read fails before the document is touched, so the text typed earlier and the missing file
  // name both survive.
  EXPECT_THROW(Tab.Open(Work.filePath(QStringLiteral("missing.sql"))), EInOutError);
  EXPECT_EQ(Tab.SQL(), QStringLiteral("keep"));
  EXPECT_TRUE(Tab.FileName().isEmpty());

  // An ordinary file takes the place of a parent folder, so creating "plain/sub" must fail
  // whatever rights the user has.
  ASSERT_TRUE(TestSupport::WriteFile(Work.filePath(QStringLiteral("plain")), "x"));
  const QString Blocked = Work.filePath(QStringLiteral("plain/sub/q.sql"));
  try {
    Tab.SaveAs(Blocked);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    // The message names the folder that could not be made, not the script file inside it.
    EXPECT_EQ(E.Message(), QStringLiteral("Failed to create folder: ") + Work.filePath(QStringLiteral("plain/sub")));
  }
  EXPECT_FALSE(Tab.Saved());
  EXPECT_TRUE(Tab.FileName().isEmpty());

  // Neither "new" nor "deeper" exists yet, so the save has to create both levels. A script that
  // was not read from a file is written as UTF-8 with its mark, followed by the text.
  const QString Deep = Work.filePath(QStringLiteral("new/deeper/q.sql"));
  ASSERT_TRUE(Tab.SaveAs(Deep));
  EXPECT_EQ(TestSupport::ReadFile(Deep), QByteArray("\xEF\xBB\xBFkeep"));
}

TEST_F(SQLViewModel, CloseAsksWhetherToSave) {
  struct Case {
    const char *Name;
    bool Titled;
    int Answer;
    QString SaveTo; // empty: the save dialog is cancelled
    bool CanClose;
    bool Written;
  };
  const Case Cases[] = {
      {"Cancel", true, mrCancel, QString(), false, false},
      {"No", true, mrNo, QString(), true, false},
      {"YesTitled", true, mrYes, QString(), true, true},
      {"YesUntitledDialogCancelled", false, mrYes, QString(), false, false},
      {"YesUntitledDialogConfirmed", false, mrYes, Work.filePath(QStringLiteral("chosen.sql")), true, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // For an untitled script this is the path the dialog will answer, and it is empty when the
    // dialog is cancelled. The last check is skipped then, because there is no file to look at.
    const QString File = C.Titled ? Work.filePath(QStringLiteral("close.sql")) : C.SaveTo;
    if (C.Titled) {
      // Written anew for each titled case, as they share one file: what an earlier case saved
      // there must not pass for the result of this one.
      ASSERT_TRUE(TestSupport::WriteFile(File, "old"));
    }
    TDialogAnswerer Answerer;
    // The answer has to be in place before CanClose, which asks its question and waits for the
    // reply within the call.
    Answerer.AnswerMessage(C.Answer);
    TQueuedOpenDialog Dialog;
    if (!C.Titled)
      Dialog.Files.push_back(C.SaveTo);
    TTesseraSQLViewModel Tab;
    if (C.Titled)
      Tab.Open(File);
    Tab.SetSQL(QStringLiteral("new"));
    EXPECT_EQ(Tab.CanClose(), C.CanClose);
    // An assertion that ends the test, because the next line reads the first element.
    ASSERT_EQ(Answerer.Questions.size(), 1u);
    EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Save SQL script?"));
    // A script with a file is saved straight back to it. The dialog comes up for an untitled one,
    // once, also when it is then cancelled.
    EXPECT_EQ(Dialog.Shown, C.Titled ? 0 : 1);
    if (!File.isEmpty()) {
      // Compares the end of the file, since a UTF-8 mark may stand before the text.
      EXPECT_EQ(TestSupport::ReadFile(File).endsWith("new"), C.Written);
    }
  }
  TTesseraSQLViewModel Saved;
  EXPECT_TRUE(Saved.CanClose()) << "nothing is asked for a saved script";
}

TEST_F(SQLViewModel, OnlyASingleReadingResultFollowsChangesOfTheDatabase) {
  struct Case {
    const char *Name;
    bool AutoRefresh;
    bool Active;
    bool Editing;
    bool Follows;
  };
  // The first case meets all three conditions and each of the others breaks exactly one, so a
  // failure points to the condition concerned.
  const Case Cases[] = {
      {"Follows", true, true, false, true},
      {"AutoRefreshOff", false, true, false, false},
      {"OtherWindowActive", true, false, false, false},
      {"CellBeingEdited", true, true, true, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDLSQLiteMetadata *Model = OpenDatabase(QStringLiteral("create table t(a integer primary key, b);"
                                                           "insert into t values (1, 'x'), (2, 'y'), (3, 'z');"));
    ASSERT_NE(Model, nullptr);
    Settings.SetAutoRefreshData(C.AutoRefresh);
    Window->Active = C.Active;
    Window->Editing = C.Editing;
    TTesseraSQLViewModel Tab;
    ShowResult(Tab, Model, QStringLiteral("select * from t order by a"));
    // Leaves the cursor on row 2, the normal situation of a user in the middle of a result when
    // the data changes.
    Tab.Query()->Next();
    ASSERT_EQ(Tab.Query()->FieldByName(QStringLiteral("a"))->AsInteger(), 2);
    Tab.SetSelected(true);
    // Key 0 sorts before the existing 1, 2 and 3. The first row is therefore 0 if the result was
    // read again and still 1 if the old rows are shown.
    Model->Database()->Execute(QStringLiteral("insert into t values (0, 'w')"));
    RunEvents(400);
    // A refresh stays on the row it was on, so the query must go back to the start before its
    // first value tells anything.
    Tab.Query()->First();
    EXPECT_EQ(Tab.Query()->FieldByName(QStringLiteral("a"))->AsInteger(), C.Follows ? 0 : 1);
    // The display options read an open result again at once, only with auto-refresh on and the window active.
    Tab.SetShowRecordNumbers(true);
    Tab.Query()->First();
    // Editing is missing from this condition on purpose of the case table: with a cell being
    // edited the periodic check leaves the result alone, but the changed display option reads it
    // again and 0 appears.
    EXPECT_EQ(Tab.Query()->FieldByName(QStringLiteral("a"))->AsInteger(), C.AutoRefresh && C.Active ? 0 : 1);
    Tab.SetSelected(false);
    // The list and its model go while Tab still exists, so each pass also takes the tab through
    // losing its database before it is destroyed.
    List.reset();
  }
}

// A rollback undoes rows without moving the change count: the result reads the rows again all the same, after a
// ROLLBACK and after a ROLLBACK TO.
TEST_F(SQLViewModel, TheResultFollowsARollback) {
  TDLSQLiteMetadata *Model = OpenSample();
  TDLSQLiteDatabase *Database = Model->Database();
  Settings.SetAutoRefreshData(true);
  TTesseraSQLViewModel Tab;
  ShowResult(Tab, Model, QStringLiteral("select b from t order by a"));
  Tab.SetSelected(true);
  // Polls the result for up to three seconds instead of waiting a fixed time, so the test goes on
  // as soon as the refresh has come. Each poll walks the whole result.
  const auto Shows = [&Tab](const QString &Values) {
    return QTest::qWaitFor([&] { return ResultColumn(Tab) == Values; }, 3000);
  };
  // A plain rollback ends the transaction, while "rollback to s" undoes the update and leaves the
  // transaction open. The result must follow in both situations.
  for (const QString &Undo : {QStringLiteral("rollback"), QStringLiteral("rollback to s")}) {
    SCOPED_TRACE(Undo.toStdString());
    Database->Execute(QStringLiteral("begin; savepoint s; update t set b = 'changed' where a = 1"));
    // The changed value has to be on screen first. Otherwise "x,y" after the undo could simply be
    // the rows read at the beginning.
    ASSERT_TRUE(Shows(QStringLiteral("changed,y")));
    Database->Execute(Undo);
    EXPECT_TRUE(Shows(QStringLiteral("x,y"))) << ResultColumn(Tab).toStdString();
    // Needed after "rollback to s": the transaction is still open, and the next "begin" would fail
    // inside it.
    if (Database->GetInTransaction())
      Database->Execute(QStringLiteral("commit"));
  }
  Tab.SetSelected(false);
}

TEST_F(SQLViewModel, ARefreshKeepsTheCurrentRow) {
  TDLSQLiteMetadata *Model =
      OpenDatabase(QStringLiteral("create table t(a integer primary key); insert into t values (1), (2), (3);"));
  Settings.SetAutoRefreshData(true);
  TTesseraSQLViewModel Tab;
  ShowResult(Tab, Model, QStringLiteral("select a from t"));
  Tab.Query()->Next();
  Tab.Query()->Next();
  // Touches every row without altering a value. The database counts as changed, yet the rows and
  // their order stay the same, so the position can be compared afterwards.
  Model->Database()->Execute(QStringLiteral("update t set a = a"));
  // The tab is not selected in this test, so the check is called directly instead of being left to
  // the periodic one.
  Tab.CheckForRefresh();
  RunEvents(50);
  EXPECT_EQ(Tab.Query()->FieldByName(QStringLiteral("a"))->AsInteger(), 3);
}

TEST_F(SQLViewModel, AResultThatWroteIsNeverRunAgain) {
  struct Case {
    const char *Name;
    QString SQL;
    qint64 RowsAfter;
    QString Values;
  };
  // Running a statement twice would show in the table: the insert would leave three rows instead
  // of two, and the update "x++" instead of "x+".
  const Case Cases[] = {
      {"InsertReturning", QStringLiteral("insert into t(b) values ('new') returning a, b"), 2, QStringLiteral("x,new")},
      {"UpdateReturning", QStringLiteral("update t set b = b || '+' returning b"), 1, QStringLiteral("x+")},
      {"DeleteReturning", QStringLiteral("delete from t where a > 0 returning a"), 0, QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDLSQLiteMetadata *Model =
        OpenDatabase(QStringLiteral("create table t(a integer primary key, b); insert into t values (1, 'x');"));
    Settings.SetAutoRefreshData(true);
    Window->Active = true;
    TTesseraSQLViewModel Tab;
    ShowResult(Tab, Model, C.SQL);
    ASSERT_TRUE(Tab.Query()->Active());
    Tab.SetSelected(true);
    // Another change of the data makes the periodic check look at the result.
    Model->Database()->Execute(QStringLiteral("create table other(x)"));
    // Long enough for the periodic check to come round several times over the waits used
    // elsewhere, where 400 ms suffice for one refresh.
    RunEvents(1000);
    // Display options read an ordinary result again at once. This result must be left out of that
    // too, since reading it again means running the write again.
    Tab.SetMaxBlobSize(5);
    Tab.SetShowImages(true);
    RunEvents(200);
    EXPECT_EQ(Count(Model, QStringLiteral("t")), C.RowsAfter);
    // group_concat over no rows gives null, which arrives here as an empty string and matches the
    // empty expectation of the delete case.
    EXPECT_EQ(Model->Database()->GetStringValue(QStringLiteral("select group_concat(b) from t")), C.Values);
    EXPECT_TRUE(Tab.Query()->Active()) << "the rows it gave stay shown";
    Tab.SetSelected(false);
    List.reset();
  }
}

TEST_F(SQLViewModel, DotCommandLinesCountOnlyOutsideStringsNamesAndComments) {
  struct Case {
    const char *Name;
    QString Text;
    QStringList Items;
  };
  // A dot opens a command only as the first visible character of a line that begins outside quotes
  // and comments. In the line comment case the lone quote must not open a string, or the command
  // on the next line would be swallowed.
  const Case Cases[] = {
      {"StatementsAroundADotLine", QStringLiteral("select 1;\n.set param :a = 5\nselect :a;"),
       {QStringLiteral("select 1;"), QStringLiteral(".set param :a = 5"), QStringLiteral("select :a;")}},
      {"BlockComment", QStringLiteral("/*\n.reset params\nDELETE FROM t; */"),
       {QStringLiteral("/*\n.reset params\nDELETE FROM t; */")}},
      {"MultiLineString", QStringLiteral("select 'a\n.b';"), {QStringLiteral("select 'a\n.b';")}},
      {"StringWithDoubledQuote", QStringLiteral("select 'it''s\n.b';"), {QStringLiteral("select 'it''s\n.b';")}},
      {"QuotedName", QStringLiteral("select \"x\n.y\" from t;"), {QStringLiteral("select \"x\n.y\" from t;")}},
      {"BacktickName", QStringLiteral("select `x\n.y` from t;"), {QStringLiteral("select `x\n.y` from t;")}},
      {"BracketName", QStringLiteral("select [x\n.y] from t;"), {QStringLiteral("select [x\n.y] from t;")}},
      {"LineCommentEndsWithItsLine", QStringLiteral("select 1; -- 'open\n.reset params"),
       {QStringLiteral("select 1;"), QStringLiteral("-- 'open"), QStringLiteral(".reset params")}},
      {"ClosedCommentBefore", QStringLiteral("/* a */ select 1;\n  .reset params"),
       {QStringLiteral("/* a */ select 1;"), QStringLiteral(".reset params")}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QStringList Items;
    TTesseraSQLViewModel::SplitScriptItems(C.Text, Items);
    // Items are trimmed and blank ones dropped, so the expectations say nothing about the white
    // space that the splitter leaves around or between items.
    QStringList Trimmed;
    for (const QString &Item : Items)
      if (!Item.trimmed().isEmpty())
        Trimmed << Item.trimmed();
    EXPECT_EQ(Trimmed, C.Items);
  }
  // Digits in front of the dot do not make the item SQL, so "1.5;" falls on the side of the dot
  // commands, whereas "123", with no dot at all, is SQL. A dot inside a comment does not count
  // either.
  EXPECT_FALSE(TTesseraSQLViewModel::IsSQLItem(QStringLiteral("1.5;"))) << "taken for a dot command";
  EXPECT_FALSE(TTesseraSQLViewModel::IsSQLItem(QStringLiteral(" .set")));
  EXPECT_TRUE(TTesseraSQLViewModel::IsSQLItem(QStringLiteral("(select 1)")));
  EXPECT_TRUE(TTesseraSQLViewModel::IsSQLItem(QStringLiteral("-- .x")));
  EXPECT_TRUE(TTesseraSQLViewModel::IsSQLItem(QStringLiteral("123")));
}

TEST_F(SQLViewModel, TypedParameterValues) {
  struct Case {
    const char *Name;
    QString Text;
    QVariant Expected; // null: a null value
    TFieldType Type;
  };
  // Quotes force text, x'..' gives bytes, and bare digits become an integer unless they start with
  // a zero: "0123" stays text, because a number would lose the zero.
  const Case Cases[] = {
      {"Null", QStringLiteral("null"), QVariant(), ftUnknown},
      {"Quoted", QStringLiteral("'abc'"), QStringLiteral("abc"), ftString},
      {"QuotedWithDoubledQuote", QStringLiteral("'it''s'"), QStringLiteral("it's"), ftString},
      {"Blob", QStringLiteral("x'0A0B'"), QByteArray("\x0A\x0B", 2), ftBlob},
      {"LeadingZero", QStringLiteral("0123"), QStringLiteral("0123"), ftString},
      {"Integer", QStringLiteral("123"), QVariant(qint64(123)), ftLargeint},
      {"NegativeInteger", QStringLiteral("-5"), QVariant(qint64(-5)), ftLargeint},
      {"Float", QStringLiteral("1.5"), QVariant(1.5), ftFloat},
      {"Text", QStringLiteral("abc"), QStringLiteral("abc"), ftString},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TParam Param(nullptr, QStringLiteral(":p"));
    TTesseraSQLViewModel::AssignParamValue(C.Text, Param);
    // A null has no value or type to compare, so this branch checks the two flags and moves on.
    // The type in the table's null row is not looked at.
    if (C.Expected.isNull()) {
      EXPECT_TRUE(Param.IsNull());
      EXPECT_TRUE(Param.Bound()) << "a null typed by the user is a value";
      continue;
    }
    EXPECT_EQ(Param.DataType(), C.Type);
    EXPECT_EQ(Param.Value(), C.Expected);
  }
}

TEST_F(SQLViewModel, DotCommandsSetAndResetTheRunsParameters) {
  // Numbers read with "." whatever the user's locale says.
  const QLocale Saved;
  // German writes the decimal sign as a comma, so a reader that followed the locale would not take
  // "1.5" for one and a half.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TParams Params;
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".SET PARAM :x = 1;"), Params);
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".set param :y = 1.5"), Params);
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".set param :z = -2.5"), Params);
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".set param :s = 'it''s'"), Params);
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".set param :n = NULL"), Params);
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".set param :w = abc"), Params);
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".set param :X = 2"), Params);
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".set param :m = - 3"), Params);
  // Put back before the first assertion, because a failed ASSERT leaves the function and would
  // carry the German locale into later tests.
  QLocale::setDefault(Saved);
  // The six are :x, :y, :z, :s, :n and :m. Bare text such as abc is not accepted here, unlike in
  // the parameter prompt, and is passed over without an error.
  ASSERT_EQ(Params.Count(), 6) << ":w is not set, :X is :x";
  // The blank between sign and digits is allowed, and whole numbers are stored as floats here:
  // -3.0 and not an integer.
  EXPECT_EQ(Params.FindParam(QStringLiteral(":m"))->Value(), QVariant(-3.0));
  EXPECT_EQ(Params.FindParam(QStringLiteral(":x"))->Value(), QVariant(2.0));
  EXPECT_EQ(Params.FindParam(QStringLiteral(":y"))->Value(), QVariant(1.5));
  EXPECT_EQ(Params.FindParam(QStringLiteral(":z"))->Value(), QVariant(-2.5));
  EXPECT_EQ(Params.FindParam(QStringLiteral(":s"))->Value(), QVariant(QStringLiteral("it's")));
  EXPECT_TRUE(Params.FindParam(QStringLiteral(":n"))->IsNull());

  // Neither an incomplete command nor extra words after a valid start is forgiven, and text that
  // is no dot command at all gets the same error.
  for (const char *Line : {".reset", "1.5;", "select 1", ".set param", ".reset these params now"}) {
    SCOPED_TRACE(Line);
    try {
      TTesseraSQLViewModel::ExecuteDotCommand(QString::fromLatin1(Line), Params);
      ADD_FAILURE() << "no error";
    } catch (const Exception &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Extended syntax error"));
    }
  }
  TTesseraSQLViewModel::ExecuteDotCommand(QStringLiteral(".reset params"), Params);
  EXPECT_EQ(Params.Count(), 0);
}

TEST_F(SQLViewModel, ARunRunsItsItemsInOrderAndShowsTheLastStatementThatGivesRows) {
  struct Case {
    const char *Name;
    QString Script;
    QString Result; // the result's first column after the run
    QString Table;  // group_concat(b) of t after the run
    int Changed;
  };
  // The result shown is that of the last statement that returns columns, even if it has no rows:
  // the script ending in "select 1 where 0" shows an empty result, not the 7 * 2 of the insert
  // before it.
  const Case Cases[] = {
      {"SetParamBetweenTwoSelects", QStringLiteral("select 1;\n.set param :a = 5\nselect :a;"), QStringLiteral("5"),
       QStringLiteral("x,y"), 0},
      // The SELECT is opened at its place, before the UPDATE runs.
      {"SelectThenUpdate", QStringLiteral("select b from t order by a;\nupdate t set b = 'z';"),
       QStringLiteral("x,y"), QStringLiteral("z,z"), 2},
      {"OneChangedRow", QStringLiteral("update t set b = 'q' where a = 1"), QStringLiteral("<closed>"),
       QStringLiteral("q,y"), 1},
      {"DotCommandsOnly", QStringLiteral(".set param :a = 1\n  .reset params"), QStringLiteral("<closed>"),
       QStringLiteral("x,y"), 0},
      {"InsertReturningAfterASelect", QStringLiteral("select 1; insert into t(b) values ('n') returning b;"),
       QStringLiteral("n"), QStringLiteral("x,y,n"), 1},
      {"TableMadeInTheSameScript",
       QStringLiteral("create table u(c); insert into u values (7) returning c * 2; select 1 where 0;"),
       QStringLiteral(""), QStringLiteral("x,y"), 1},
      {"CommentedOutDotCommandAndDelete", QStringLiteral("/*\n.reset params\nDELETE FROM t; */"),
       QStringLiteral("<closed>"), QStringLiteral("x,y"), 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDLSQLiteMetadata *Model = OpenSample();
    TDLSQLiteDatabase *Database = Model->Database();
    // Touches two rows, so the connection's total is 2 before the run. An update of two rows must
    // then report "2 rows affected, 4 total", which tells the run's own changes from the total.
    Database->Execute(QStringLiteral("update t set a = a")); // a total that differs from the run's changes
    TTesseraSQLViewModel Tab;
    Tab.SetMetadata(Model);
    Tab.ExecuteScript(C.Script);
    EXPECT_TRUE(Prompt->Questions.empty());
    // Read after the whole script has ended, so "x,y" in the case with the later update proves
    // that the rows were taken before the values became "z".
    EXPECT_EQ(ResultColumn(Tab), C.Result);
    EXPECT_EQ(Database->GetStringValue(QStringLiteral("select group_concat(b) from t")), C.Table);
    EXPECT_TRUE(Tab.QueryStatus().startsWith(QStringLiteral("Query executed in "))) << Tab.QueryStatus().toStdString();
    EXPECT_TRUE(Tab.QueryStatus().endsWith(QStringLiteral(" ms")));
    const QString Form = C.Changed == 1 ? QStringLiteral("%1 row affected, %2 total") : QStringLiteral("%1 rows affected, %2 total");
    EXPECT_EQ(Tab.RowsAffectedStatus(), Form.arg(C.Changed).arg(C.Changed + 2));
    // The run holds the schema model and marks the connection busy while it works. Both must be
    // released at its end, or refreshes on this database would stay blocked.
    EXPECT_EQ(Model->LockCount(), 0);
    EXPECT_FALSE(Database->Busy());
    List.reset();
  }
}

TEST_F(SQLViewModel, ASetParamNumberIsAFloatTheStatementIsNotAskedFor) {
  TTesseraSQLViewModel Tab;
  Tab.SetMetadata(OpenSample());
  // A single answer is queued: if the second statement asked as well, the prompt would find the
  // queue empty and fail the test.
  Prompt->Answers = {QStringLiteral("0")};
  Tab.ExecuteScript(QStringLiteral("select :a;\n.set param :a = 5\nselect typeof(:A), :a;"));
  ASSERT_EQ(Prompt->Questions.size(), 1u) << "only the first statement asks";
  EXPECT_EQ(Prompt->Questions[0].Prompt, QStringLiteral("Please enter the value for :a:"));
  // The value 5 was set through the dot command, which stores a float, hence "real". Typed into
  // the prompt, the same digits would have become an integer. :A and :a are one parameter.
  EXPECT_EQ(Tab.Query()->Fields()[0]->AsString(), QStringLiteral("real"));
  EXPECT_EQ(Tab.Query()->Fields()[1]->AsFloat(), 5.0);
}

TEST_F(SQLViewModel, EveryRunIsFramedByItsStartAndStopEvents) {
  struct Case {
    const char *Name;
    bool WithDatabase;
    QString Script;
    bool Raises;
    QString Table;
    QString RowsAffected; // empty: the status texts stay as they were
  };
  // In the failing script key 10 is used twice. The two inserts before it stay and are counted,
  // and 12 is missing from the table. The malformed command likewise stops the script after one
  // deleted row, so row 2 survives.
  const Case Cases[] = {
      {"EmptyText", true, QString(), false, QStringLiteral("1,2"), QString()},
      {"NoDatabase", false, QStringLiteral("delete from t"), false, QStringLiteral("1,2"), QString()},
      // The statements before the failing one stay done; the ones after it are not run.
      {"FailsAtTheThirdStatement", true,
       QStringLiteral("insert into t values (10, 'a');\ninsert into t values (11, 'b');\ninsert into t values (10, 'c');\n"
                      "insert into t values (12, 'd');"),
       true, QStringLiteral("1,2,10,11"), QStringLiteral("2 rows affected, 2 total")},
      {"MalformedDotCommand", true, QStringLiteral("delete from t where a = 1;\n.reset\ndelete from t;"), true,
       QStringLiteral("2"), QStringLiteral("1 row affected, 1 total")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDLSQLiteMetadata *Model = OpenSample();
    TTesseraSQLViewModel Tab;
    if (C.WithDatabase)
      Tab.SetMetadata(Model);
    // A marker text, so that a run that does nothing can be told from one that writes a status.
    Tab.SetQueryStatus(QStringLiteral("before"));
    Tab.SetRowsAffectedStatus(QStringLiteral("before"));
    QStringList Events;
    static const int Key = 0;
    Tab.SetOnQueryStarted(TNotifyEvent(this, &Key, [&](QObject *) { Events << QStringLiteral("started"); }));
    Tab.SetOnQueryStopped(TNotifyEvent(this, &Key, [&](QObject *) {
      // Checked inside the handler because the order matters: whoever reacts to the stop event
      // must find the model unlocked and the connection free.
      Events << QStringLiteral("stopped");
      EXPECT_EQ(Model->LockCount(), 0) << "the schema model's update ends before the stop";
      EXPECT_FALSE(Model->Database()->Busy());
    }));
    bool Raised = false;
    try {
      Tab.ExecuteScript(C.Script);
    } catch (const Exception &) {
      Raised = true;
    }
    EXPECT_EQ(Raised, C.Raises);
    // Exactly one of each and in this order, also for an empty script, for a tab without a
    // database and for a run that ends in an exception. A view that switches its buttons on these
    // events depends on the pair.
    EXPECT_EQ(Events, (QStringList{QStringLiteral("started"), QStringLiteral("stopped")}));
    EXPECT_EQ(Model->Database()->GetStringValue(QStringLiteral("select group_concat(a) from t")), C.Table);
    if (C.RowsAffected.isEmpty()) {
      EXPECT_EQ(Tab.QueryStatus(), QStringLiteral("before"));
      EXPECT_EQ(Tab.RowsAffectedStatus(), QStringLiteral("before"));
    } else {
      EXPECT_TRUE(Tab.QueryStatus().startsWith(QStringLiteral("Query executed in ")));
      EXPECT_EQ(Tab.RowsAffectedStatus(), C.RowsAffected);
    }
    List.reset();
  }
  // The engine's error reaches the caller as it is.
  TTesseraSQLViewModel Tab;
  Tab.SetMetadata(OpenSample());
  EXPECT_THROW(Tab.ExecuteScript(QStringLiteral("insert into nothing values (1)")), ESQLiteException);
}

// A run stopped through the connection's progress event, as the Stop button stops it, says so in its status,
// whether the stop hit a statement run for its effect (which then fails with the engine's interrupt error) or
// the result while its rows load; a run nobody stops reports its time.
TEST_F(SQLViewModel, AStoppedRunSaysItWasAborted) {
  // Counts up to 10^12 rows before it gives its single one, far more than a test can wait for. In
  // practice the progress handler is what ends it.
  const QString Endless = QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                         "limit 1000000000000) select count(*) from c");
  struct Case {
    const char *Name;
    QString Script;
    bool Stop;
    bool Raises;
    QString Status;
  };
  // A stopped statement that runs for its effect raises the error, and the statements after it do
  // not run. A stop while the result loads raises nothing. The status text says "aborted" in both.
  const Case Cases[] = {
      {"StatementStopped", QStringLiteral("create temp table n as ") + Endless + QStringLiteral(";"), true, true,
       QStringLiteral("Query aborted after ")},
      {"StatementBeforeTheResultStopped",
       QStringLiteral("create temp table n as ") + Endless + QStringLiteral(";\nselect 1;"), true, true,
       QStringLiteral("Query aborted after ")},
      {"ResultStopped", Endless + QStringLiteral(";"), true, false, QStringLiteral("Query aborted after ")},
      {"NotStopped", QStringLiteral("create temp table n as select 1; select 2;"), false, false,
       QStringLiteral("Query executed in ")},
  };
  struct TStopper : QObject {
    // Setting Continue to false asks the engine to interrupt. With Stop set, the very first
    // progress call does so, which makes the moment of the stop independent of the machine's
    // speed.
    void Progress(QObject *, bool &Continue) { Continue = !Stop; }
    bool Stop = false;
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDLSQLiteMetadata *Model = OpenSample();
    TDLSQLiteDatabase *Database = Model->Database();
    TStopper Stopper;
    Stopper.Stop = C.Stop;
    TTesseraSQLViewModel Tab;
    Tab.SetMetadata(Model);
    static const int Key = 0;
    // The view hooks the connection when the run starts and lets go when it stops.
    Tab.SetOnQueryStarted(TNotifyEvent(this, &Key, [&](QObject *) {
      Database->SetOnProgress(TProgressEvent(&Stopper, &TStopper::Progress));
    }));
    Tab.SetOnQueryStopped(TNotifyEvent(this, &Key, [&](QObject *) {
      // Compares the handler with the one set at the start, so a run that hooks the progress event
      // for itself must have restored the view's handler before it raises this event.
      EXPECT_TRUE(Database->OnProgress() == TProgressEvent(&Stopper, &TStopper::Progress))
          << "the view's handler is back in place when the run stops";
      // Stopper lives for one pass of the loop, so the connection must not keep a handler that
      // points to it.
      Database->SetOnProgress({});
    }));
    bool Raised = false;
    try {
      Tab.ExecuteScript(C.Script);
    } catch (const ESQLiteException &Error) {
      Raised = true;
      EXPECT_TRUE(Error.Message().contains(QStringLiteral("interrupt"), Qt::CaseInsensitive))
          << Error.Message().toStdString();
    }
    EXPECT_EQ(Raised, C.Raises);
    EXPECT_TRUE(Tab.QueryStatus().startsWith(C.Status)) << Tab.QueryStatus().toStdString();
    EXPECT_TRUE(Tab.QueryStatus().endsWith(QStringLiteral(" ms"))) << Tab.QueryStatus().toStdString();
    List.reset();
  }
}

TEST_F(SQLViewModel, MissingParametersAreAskedForWithTheLastAnswerOffered) {
  TDLSQLiteMetadata *Model = OpenSample();
  TTesseraSQLViewModel Tab;
  Tab.SetMetadata(Model);

  Prompt->Answers = {QStringLiteral("7")};
  Tab.ExecuteScript(QStringLiteral("select :p + 1;"));
  ASSERT_EQ(Prompt->Questions.size(), 1u);
  // Refers into the vector of questions, which may move its elements when the next one is added.
  // Use it up to the next run and no further.
  const TScriptedInputQuery::TQuestion &First = Prompt->Questions[0];
  EXPECT_EQ(First.Caption, QStringLiteral("Missing parameter value"));
  EXPECT_EQ(First.Prompt, QStringLiteral("Please enter the value for :p:"));
  EXPECT_EQ(First.Value, QString());
  EXPECT_TRUE(First.AcceptSameValue);
  EXPECT_FALSE(First.ShowGutter);
  EXPECT_TRUE(First.Multiline);
  // "7" was typed without quotes and so is bound as an integer, which makes :p + 1 equal 8.
  EXPECT_EQ(ResultColumn(Tab), QStringLiteral("8"));

  // A value set by a dot command is not asked for; after RESET PARAMS it is, with the last answer offered.
  Prompt->Answers = {QStringLiteral("'it''s'")};
  Tab.ExecuteScript(QStringLiteral(".set param :P = 1\nselect :p;\n.reset params\nselect :p;"));
  // Two in total: one from the first run and one from this script, for the select after the reset.
  // The select before it used the value 1 set under the name :P.
  ASSERT_EQ(Prompt->Questions.size(), 2u);
  EXPECT_EQ(Prompt->Questions[1].Value, QStringLiteral("7")) << "names compare in any case";
  EXPECT_EQ(Prompt->Questions[1].DefaultValue, QStringLiteral("7"));
  EXPECT_EQ(ResultColumn(Tab), QStringLiteral("it's"));

  // An EXPLAIN never asks; its parameters stay without a value.
  Tab.ExecuteScript(QStringLiteral("explain select :never;"));
  EXPECT_EQ(Prompt->Questions.size(), 2u);
  EXPECT_TRUE(Tab.Query()->Active());

  // A cancelled prompt ends the run there without an error: the statement and the ones after it do not run.
  Prompt->Answers = {std::nullopt};
  QStringList Events;
  static const int Key = 0;
  Tab.SetOnQueryStopped(TNotifyEvent(this, &Key, [&](QObject *) { Events << QStringLiteral("stopped"); }));
  // Row 20 is inserted before the prompt and stays. The statement with :b is given up at the
  // cancelled prompt, and row 22 is not reached although it needs no parameter.
  EXPECT_NO_THROW(Tab.ExecuteScript(
      QStringLiteral("insert into t values (20, 'a');\ninsert into t values (21, :b);\ninsert into t values (22, 'c');")));
  EXPECT_EQ(Model->Database()->GetStringValue(QStringLiteral("select group_concat(a) from t")), QStringLiteral("1,2,20"));
  EXPECT_EQ(Events, QStringList{QStringLiteral("stopped")});
  EXPECT_TRUE(Tab.QueryStatus().startsWith(QStringLiteral("Query executed in ")));
  // The earlier runs in this test only read and the sample rows came from another connection, so
  // the single insert is both the run's count and the total.
  EXPECT_EQ(Tab.RowsAffectedStatus(), QStringLiteral("1 row affected, 1 total"));
  EXPECT_EQ(Tab.CachedParamValue(QStringLiteral(":b")), QString()) << "a cancelled answer is not remembered";
}

TEST_F(SQLViewModel, AResultThatWritesRunsOnceAndIsNeverRunAgain) {
  struct Case {
    const char *Name;
    QString Script;
    std::optional<QString> Answer;
    QString Result;
  };
  // The third script starts with WITH, as many queries do, and still writes. Its first word is
  // therefore not enough to decide whether a result may be run again.
  const Case Cases[] = {
      {"InsertReturning", QStringLiteral("insert into t(b) values ('new') returning b;"), std::nullopt,
       QStringLiteral("new")},
      {"WithAParameter", QStringLiteral("insert into t(b) values (:v) returning b;"), QStringLiteral("'p'"),
       QStringLiteral("p")},
      {"LedByWith", QStringLiteral("with n(v) as (select 'w') insert into t(b) select v from n returning b;"),
       std::nullopt, QStringLiteral("w")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDLSQLiteMetadata *Model = OpenSample();
    Settings.SetAutoRefreshData(true);
    Window->Active = true;
    TTesseraSQLViewModel Tab;
    Tab.SetMetadata(Model);
    // Showing a record count is one more reason to read a result a second time, so it is switched
    // on before the run.
    Tab.SetShowRecordCount(true);
    Tab.SetSelected(true);
    if (C.Answer)
      Prompt->Answers = {*C.Answer};
    Tab.ExecuteScript(C.Script);
    EXPECT_EQ(ResultColumn(Tab), C.Result);
    RunEvents(1000);
    // Scrolling, counting, sorting and the display options read what the one run gave.
    Tab.Query()->Last();
    EXPECT_EQ(Tab.Query()->RecordCount(), 1);
    // Sorting normally means a new statement with another ORDER BY. Here it must not execute the
    // insert again.
    Tab.Query()->SetOrderClause(QStringLiteral("order by 1 desc"));
    Tab.SetShowRecordNumbers(true);
    Tab.SetMaxBlobSize(7);
    RunEvents(200);
    // Two sample rows and the one inserted. Each further execution would add another row.
    EXPECT_EQ(Count(Model, QStringLiteral("t")), 3);
    EXPECT_EQ(ResultColumn(Tab), C.Result);
    Tab.SetSelected(false);
    List.reset();
  }
}

TEST_F(SQLViewModel, PeriodicWorkOnTheConnectionWaitsWhileARunExecutes) {
  TDLSQLiteMetadata *Model = OpenSample();
  TDLSQLiteDatabase *Database = Model->Database();
  Settings.SetAutoRefreshData(true);
  Window->Active = true;
  // A second tab shows the table and follows its changes.
  TTesseraSQLViewModel Viewer;
  // Sorted downwards so that the newest key comes first: 2 while the viewer shows its old rows, 3
  // as soon as it has read the inserted one.
  ShowResult(Viewer, Model, QStringLiteral("select a from t order by a desc"));
  Viewer.SetSelected(true);
  TTesseraSQLViewModel Runner;
  Runner.SetMetadata(Model);
  bool BusyWhileAsking = false;
  QString ShownWhileAsking;
  Prompt->Answers = {QStringLiteral("1")};
  // The hook runs between the insert and the select of the other tab's script, so the viewer
  // already has a change to follow while the connection is still busy.
  Prompt->OnAsk = [&] {
    BusyWhileAsking = Database->Busy();
    // Messages are handled while the run goes on (the prompt here, the stop button's progress elsewhere).
    RunEvents(400);
    Viewer.Query()->First();
    ShownWhileAsking = Viewer.Query()->Fields()[0]->AsString();
  };
  Runner.ExecuteScript(QStringLiteral("insert into t values (3, 'z');\nselect :x;"));
  EXPECT_TRUE(BusyWhileAsking);
  EXPECT_EQ(ShownWhileAsking, QStringLiteral("2")) << "the other tab did not refresh during the run";
  EXPECT_FALSE(Database->Busy());
  // The change that was held back must not be lost: the next periodic check after the run picks it
  // up without another write.
  RunEvents(400);
  Viewer.Query()->First();
  EXPECT_EQ(Viewer.Query()->Fields()[0]->AsString(), QStringLiteral("3")) << "it refreshes once the run has ended";
  Viewer.SetSelected(false);
}

namespace {
// Shared by all cases and not set back, so compare it with an earlier reading and not with a fixed
// number. The function sets no result, so reads() gives null in each row.
int ResultReads = 0;
// reads(): counts the rows a statement produced; shows how often the result was read.
void CountReads(sqlite3_context *, int, sqlite3_value **) { ++ResultReads; }
} // namespace

// The result a run has just opened is current: the periodic check reads it again only for changes made after it
// was opened (a write later in the same run), not for the writes that came before it.
TEST_F(SQLViewModel, TheRunsOwnResultIsReadAgainOnlyForLaterChanges) {
  struct Case {
    const char *Name;
    QString Script;
    bool ReadAgain;
  };
  // In the first script the update comes before the result is opened, so the rows are current. In
  // the second the result is older than the write and has to be read once more.
  const Case Cases[] = {
      {"WriteThenSelect", QStringLiteral("update t set b = 'z' where a = 1;\nselect reads(), b from t;"), false},
      {"SelectThenWrite", QStringLiteral("select reads(), b from t;\nupdate t set b = 'z' where a = 1;"), true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TDLSQLiteMetadata *Model = OpenSample();
    // Registered on the connection that the tab will use, since SQLite keeps such functions per
    // connection. It takes no arguments and must exist before the script that calls it is
    // prepared.
    ASSERT_EQ(SQLite3DriverList().SQLite3Driver()->sqlite3_create_function(Model->Database()->Handle(), "reads", 0, 1,
                                                                           nullptr, &CountReads, nullptr, nullptr),
              0);
    Settings.SetAutoRefreshData(true);
    Window->Active = true;
    TTesseraSQLViewModel Tab;
    Tab.SetMetadata(Model);
    Tab.SetSelected(true);
    Tab.ExecuteScript(C.Script);
    ASSERT_TRUE(Tab.Query()->Active());
    // Taken once the run is over, so the reads of the run itself are left out and any increase
    // comes from the refresh during the wait.
    const int AfterRun = ResultReads;
    RunEvents(600);
    EXPECT_EQ(ResultReads > AfterRun, C.ReadAgain);
    Tab.SetSelected(false);
    List.reset();
  }
}
