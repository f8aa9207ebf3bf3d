// The SQL tab's document: save state and caption, files read and written back in their encoding, auto-saved
// texts from the settings folder, the close question, and the result that follows changes of the database only
// when it is a single statement that only reads.
#include "Tessera.SQLViewModel.h"

#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"
#include "TesseraMainViewModelFakes.h"
#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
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
#include <memory>

using TestSupport::TDialogAnswerer;

namespace {

/// A file dialog that answers the queued names in turn (an empty name cancels).
class TQueuedFileDialog : public IInterface, public IOpenDialog {
public:
  TQueuedFileDialog() : FOverride(IID, std::shared_ptr<IInterface>(static_cast<IInterface *>(this), [](IInterface *) {})) {}
  ~TQueuedFileDialog() override { EXPECT_TRUE(Files.empty()) << "file answers unused"; }
  QString GetDefaultExt() override { return QString(); }
  QString GetFileName() override { return FileName; }
  QString GetFilter() override { return QString(); }
  QString GetInitialDir() override { return QString(); }
  TOpenOptions GetOptions() override { return {}; }
  QString GetTitle() override { return QString(); }
  void SetDefaultExt(const QString &) override {}
  void SetFileName(const QString &Value) override { FileName = Value; }
  void SetFilter(const QString &) override {}
  void SetInitialDir(const QString &) override {}
  void SetOptions(TOpenOptions) override {}
  void SetTitle(const QString &) override {}
  bool GetIsSaveDialog() override { return IsSave; }
  void SetIsSaveDialog(bool Value) override { IsSave = Value; }
  TOpenOptionsEx GetOptionsEx() override { return {}; }
  void SetOptionsEx(TOpenOptionsEx) override {}
  bool Execute() override {
    ++Shown;
    if (Files.empty())
      return false;
    FileName = Files.front();
    Files.pop_front();
    return !FileName.isEmpty();
  }
  std::deque<QString> Files;
  QString FileName;
  bool IsSave = false;
  int Shown = 0;

private:
  TServiceOverride FOverride;
};

/// The main window as the tab sees it.
class TFakeWindowState : public IInterface, public ITesseraWindowState {
public:
  bool IsMainWindowActive() override { return Active; }
  bool IsGridEditorActive() override { return Editing; }
  bool Active = true;
  bool Editing = false;
};

class SQLViewModel : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    if (!Driver->sqlite3drv_driver_present()) {
      ASSERT_TRUE(Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")));
    }
  }
  void SetUp() override {
    ASSERT_TRUE(Work.isValid());
    ASSERT_TRUE(Data.isValid());
    DataHome = std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_HOME", Data.path().toUtf8());
    const std::shared_ptr<IInterface> Served(static_cast<IInterface *>(&Settings), [](IInterface *) {});
    Overrides.push_back(std::make_unique<TServiceOverride>(ITesseraBaseSettings::IID, Served));
    Overrides.push_back(std::make_unique<TServiceOverride>(IKeyValueSettings::IID, Served));
    Overrides.push_back(std::make_unique<TServiceOverride>(ITesseraWindowState::IID, Window));
  }
  void TearDown() override {
    Overrides.clear();
    DataHome.reset();
  }

  QString SettingsFolder() const { return GetUserDataFolder() + QStringLiteral("Settings"); }

  TDLSQLiteMetadata *OpenDatabase(const QString &Script) {
    const QString Path = Work.filePath(QStringLiteral("t%1.db").arg(++Databases));
    {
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
    Tab.SetMetadata(Model);
    Tab.Query()->SetDatabase(Model->Database());
    Tab.Query()->SetSQL(QStringList{SQL});
    Tab.OpenResultDataSet();
  }

  static qint64 Count(TDLSQLiteMetadata *Model, const QString &Table) {
    return Model->Database()->GetStringValue(QStringLiteral("select count(*) from ") + Table).toLongLong();
  }

  static void RunEvents(int Milliseconds) { QTest::qWait(Milliseconds); }

  TFakeMainSettings Settings;
  std::shared_ptr<TFakeWindowState> Window = std::make_shared<TFakeWindowState>();
  QTemporaryDir Work;
  QTemporaryDir Data;
  std::unique_ptr<TestSupport::TScopedEnv> DataHome;
  std::vector<std::unique_ptr<TServiceOverride>> Overrides;
  std::unique_ptr<TMetadataList> List;
  int Databases = 0;
};

} // namespace

TEST_F(SQLViewModel, TypingMarksTheScriptUnsavedAndTheCaptionFollows) {
  TTesseraSQLViewModel Tab;
  EXPECT_TRUE(Tab.Saved());
  EXPECT_EQ(Tab.FileNameCaption(), QStringLiteral("<Untitled>"));
  EXPECT_EQ(Tab.Title(), QStringLiteral("<Untitled>"));

  Tab.SetSQL(QStringLiteral(" "));
  EXPECT_TRUE(Tab.Saved()) << "blank text of an untitled script is nothing to save";
  Tab.SetSQL(QStringLiteral("s"));
  EXPECT_FALSE(Tab.Saved());
  EXPECT_EQ(Tab.FileNameCaption(), QStringLiteral("*<Untitled>"));
  EXPECT_EQ(Tab.FileNameHint(), QString());
  EXPECT_EQ(Tab.SelectedSQL(), QStringLiteral(" ")) << "a selection already set is kept";

  const QString File = Work.filePath(QStringLiteral("a.sql"));
  ASSERT_TRUE(Tab.SaveAs(File));
  EXPECT_EQ(Tab.FileNameCaption(), QStringLiteral("a.sql"));
  EXPECT_EQ(Tab.FileNameHint(), File);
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
  const QString Text = QStringLiteral("select 'caf\u00e9';");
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
    const QString Edited = Tab.SQL() + C.Added;
    Tab.SetSQL(Edited);
    ASSERT_TRUE(Tab.Save());
    const QByteArray Written = TestSupport::ReadFile(File);
    EXPECT_TRUE(Written.startsWith(C.ExpectedStart)) << Written.toHex().toStdString();
    TTesseraSQLViewModel Again;
    Again.Open(File);
    EXPECT_EQ(Again.SQL(), Edited);
  }
}

TEST_F(SQLViewModel, AutoSavedTextsComeBackUntitledAndStayOutOfTheRecentList) {
  ASSERT_TRUE(QDir().mkpath(SettingsFolder()));
  ASSERT_TRUE(QDir().mkpath(Work.filePath(QStringLiteral("Other/Settings"))));
  ASSERT_TRUE(QFile::link(SettingsFolder(), Work.filePath(QStringLiteral("Link"))));
  struct Case {
    const char *Name;
    QString File;
    bool Untitled;
  };
  const Case Cases[] = {
      {"SettingsFolder", SettingsFolder() + QStringLiteral("/Query_1.sql"), true},
      {"ThroughALink", Work.filePath(QStringLiteral("Link/Query_2.sql")), true},
      {"DotDotPath", SettingsFolder() + QStringLiteral("/../Settings/Query_3.sql"), true},
      {"AnotherSettingsFolder", Work.filePath(QStringLiteral("Other/Settings/Query_4.sql")), false},
      {"SubfolderOfSettings", SettingsFolder() + QStringLiteral("/Sub/Query_5.sql"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Settings.RecentSQLScripts()->Clear();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(C.File).absolutePath()));
    ASSERT_TRUE(TestSupport::WriteFile(C.File, "select 7;"));
    TTesseraSQLViewModel Tab;
    Tab.Open(C.File);
    EXPECT_EQ(Tab.SQL(), QStringLiteral("select 7;"));
    EXPECT_TRUE(Tab.Saved());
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
  EXPECT_THROW(Tab.Open(Work.filePath(QStringLiteral("missing.sql"))), EInOutError);
  EXPECT_EQ(Tab.SQL(), QStringLiteral("keep"));
  EXPECT_TRUE(Tab.FileName().isEmpty());

  ASSERT_TRUE(TestSupport::WriteFile(Work.filePath(QStringLiteral("plain")), "x"));
  const QString Blocked = Work.filePath(QStringLiteral("plain/sub/q.sql"));
  try {
    Tab.SaveAs(Blocked);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Failed to create folder: ") + Work.filePath(QStringLiteral("plain/sub")));
  }
  EXPECT_FALSE(Tab.Saved());
  EXPECT_TRUE(Tab.FileName().isEmpty());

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
    const QString File = C.Titled ? Work.filePath(QStringLiteral("close.sql")) : C.SaveTo;
    if (C.Titled) {
      ASSERT_TRUE(TestSupport::WriteFile(File, "old"));
    }
    TDialogAnswerer Answerer;
    Answerer.AnswerMessage(C.Answer);
    TQueuedFileDialog Dialog;
    if (!C.Titled)
      Dialog.Files.push_back(C.SaveTo);
    TTesseraSQLViewModel Tab;
    if (C.Titled)
      Tab.Open(File);
    Tab.SetSQL(QStringLiteral("new"));
    EXPECT_EQ(Tab.CanClose(), C.CanClose);
    ASSERT_EQ(Answerer.Questions.size(), 1u);
    EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Save SQL script?"));
    EXPECT_EQ(Dialog.Shown, C.Titled ? 0 : 1);
    if (!File.isEmpty()) {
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
    Tab.Query()->Next();
    ASSERT_EQ(Tab.Query()->FieldByName(QStringLiteral("a"))->AsInteger(), 2);
    Tab.SetSelected(true);
    Model->Database()->Execute(QStringLiteral("insert into t values (0, 'w')"));
    RunEvents(400);
    Tab.Query()->First();
    EXPECT_EQ(Tab.Query()->FieldByName(QStringLiteral("a"))->AsInteger(), C.Follows ? 0 : 1);
    // The display options read an open result again at once, only with auto-refresh on and the window active.
    Tab.SetShowRecordNumbers(true);
    Tab.Query()->First();
    EXPECT_EQ(Tab.Query()->FieldByName(QStringLiteral("a"))->AsInteger(), C.AutoRefresh && C.Active ? 0 : 1);
    Tab.SetSelected(false);
    List.reset();
  }
}

TEST_F(SQLViewModel, ARefreshKeepsTheCurrentRow) {
  TDLSQLiteMetadata *Model =
      OpenDatabase(QStringLiteral("create table t(a integer primary key); insert into t values (1), (2), (3);"));
  Settings.SetAutoRefreshData(true);
  TTesseraSQLViewModel Tab;
  ShowResult(Tab, Model, QStringLiteral("select a from t"));
  Tab.Query()->Next();
  Tab.Query()->Next();
  Model->Database()->Execute(QStringLiteral("update t set a = a"));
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
    RunEvents(1000);
    Tab.SetMaxBlobSize(5);
    Tab.SetShowImages(true);
    RunEvents(200);
    EXPECT_EQ(Count(Model, QStringLiteral("t")), C.RowsAfter);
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
    QStringList Trimmed;
    for (const QString &Item : Items)
      if (!Item.trimmed().isEmpty())
        Trimmed << Item.trimmed();
    EXPECT_EQ(Trimmed, C.Items);
  }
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
  QLocale::setDefault(Saved);
  ASSERT_EQ(Params.Count(), 6) << ":w is not set, :X is :x";
  EXPECT_EQ(Params.FindParam(QStringLiteral(":m"))->Value(), QVariant(-3.0));
  EXPECT_EQ(Params.FindParam(QStringLiteral(":x"))->Value(), QVariant(2.0));
  EXPECT_EQ(Params.FindParam(QStringLiteral(":y"))->Value(), QVariant(1.5));
  EXPECT_EQ(Params.FindParam(QStringLiteral(":z"))->Value(), QVariant(-2.5));
  EXPECT_EQ(Params.FindParam(QStringLiteral(":s"))->Value(), QVariant(QStringLiteral("it's")));
  EXPECT_TRUE(Params.FindParam(QStringLiteral(":n"))->IsNull());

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
