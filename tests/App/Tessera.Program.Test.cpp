// The program's start-up and shut-down: in-process with the whole unit initialization, and the built executable
// as a process of its own.
#include "Tessera.Program.h"

#include "Orlo.Localization.h"
#include "Orlo.System.Logging.LogFile.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.StartupFile.h"
#include "Orlo.UI.Application.h"
#include "Orlo.UI.ViewFactory.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.Settings.h"
#include "Tessera.SettingsFile.h"

#include "Platform.SysUtils.h"

#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString MainTitle = QStringLiteral("Tessera Meridian 5.4 (x64)");

/// One in-process run of the program between `InitializeProgram` and `FinalizeProgram`, with the log file
/// switched on through a start-up file beside a stand-in executable path, the splash routines and the settings
/// file routines recorded in `Events`, and an empty `Language` as if the settings file lacked it. `InLoop` runs
/// once the event loop runs; it must end the loop (by closing the main form). Some units register their service
/// factories only the first time they start, so each test program runs the program at most once: CTest starts
/// every such test in a process of its own.
class TProgramRun {
public:
  /// StoredLanguage: the setting `Language` as the settings file gives it.
  explicit TProgramRun(const QString &StoredLanguage = QString()) {
    FDefaults = SettingsFileRoutines();
    SetExecutableFileName(FFolder.filePath(QStringLiteral("TesseraMeridian")));
    TestSupport::WriteFile(FFolder.filePath(QStringLiteral("TesseraMeridian.ini")),
                           "[Log]\r\nEnabled=1\r\nCached=0\r\n");
    SetSplashRoutines({[this] {
                         Events << QStringLiteral("MakeSplash");
                         TLogging::Log(QStringLiteral("splash made"));
                       },
                       [this] { Events << QStringLiteral("ShowSplash"); }});
    SetSettingsFileRoutines({[this, StoredLanguage] {
                               Events << QStringLiteral("LoadSettings");
                               if (FDefaults.Load)
                                 FDefaults.Load();
                               TesseraSettings()->SetLanguage(StoredLanguage);
                             },
                             [this] {
                               Events << QStringLiteral("StoreSettings");
                               LanguageAtStore = TesseraSettings()->Language();
                               if (FDefaults.Store)
                                 FDefaults.Store();
                               SettingsText = TestSupport::ReadFile(SettingsFileName());
                             }});
  }
  ~TProgramRun() {
    SetSplashRoutines({});
    SetSettingsFileRoutines(FDefaults);
    SetExecutableFileName(QString());
  }
  TProgramRun(const TProgramRun &) = delete;
  TProgramRun &operator=(const TProgramRun &) = delete;

  void Run(const QStringList &Arguments, const std::function<void(QWidget *Form, TTesseraMainViewModel *)> &InLoop) {
    InitializeProgram();
    if (const std::shared_ptr<TFileLogger> Logger = FileLogger())
      LogFile = Logger->FilePath();
    TLogging::Log(QStringLiteral("logged before the ready switch"));
    {
      TestSupport::TDialogAnswerer Answers;
      FAnswers = &Answers;
      QTimer::singleShot(0, [&InLoop] {
        QWidget *Form = ApplicationMainForm();
        auto *ViewModel = qobject_cast<TTesseraMainViewModel *>(TViewFactory::MainViewModel());
        if (!Form || !ViewModel) {
          ADD_FAILURE() << "no main form or main view model in the event loop";
          QCoreApplication::quit();
          return;
        }
        InLoop(Form, ViewModel);
      });
      RunProgram(Arguments);
      EventsAfterLoop = Events;
      MainViewModelAfterLoop = TViewFactory::MainViewModel();
      FAnswers = nullptr;
    }
    FinalizeProgram();
  }

  TestSupport::TDialogAnswerer &Answers() { return *FAnswers; }

  /// The lines of the log file of the run.
  QStringList LogLines() const {
    QStringList Lines = QString::fromUtf8(TestSupport::ReadFile(LogFile)).split(QStringLiteral("\r\n"));
    while (!Lines.isEmpty() && Lines.last().isEmpty())
      Lines.removeLast();
    return Lines;
  }

  QStringList Events;
  QStringList EventsAfterLoop;
  QPointer<QObject> MainViewModelAfterLoop;
  QString LanguageAtStore;
  /// The settings file as the run wrote it.
  QByteArray SettingsText;
  QString LogFile;

private:
  QTemporaryDir FFolder;
  TSettingsFileRoutines FDefaults;
  TestSupport::TDialogAnswerer *FAnswers = nullptr;
};

bool AnyLineContains(const QStringList &Lines, const QString &Text) {
  for (const QString &Line : Lines)
    if (Line.contains(Text))
      return true;
  return false;
}

} // namespace

TEST(Program, SplashIsSuppressedByNsInAnyCaseAnywhere) {
  struct Case {
    const char *Name;
    QStringList Arguments;
    bool Suppressed;
  };
  const Case Cases[] = {
      {"None", {}, false},
      {"Lower", {QStringLiteral("-ns")}, true},
      {"Upper", {QStringLiteral("-NS")}, true},
      {"Mixed", {QStringLiteral("-nS")}, true},
      {"AfterAFile", {QStringLiteral("shop.db"), QStringLiteral("-Ns")}, true},
      {"OnlyAFile", {QStringLiteral("shop.db")}, false},
      {"Longer", {QStringLiteral("-nsx")}, false},
      {"WithoutDash", {QStringLiteral("ns")}, false},
      {"DoubleDash", {QStringLiteral("--ns")}, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsSplashSuppressed(C.Arguments), C.Suppressed);
  }
}

TEST(Program, StartsInOrderKeepsRunningAfterARefusedCloseAndStopsLast) {
  TProgramRun Run;
  Run.Run({}, [&Run](QWidget *Form, TTesseraMainViewModel *ViewModel) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
    EXPECT_EQ(Form->windowTitle(), MainTitle);
    EXPECT_EQ(Form->objectName(), QStringLiteral("TTesseraMainViewModel"));
    EXPECT_EQ(ViewModel->QueryStatus(), QStringLiteral("Ready"));
    EXPECT_TRUE(Form->grab().save(QStringLiteral(TM_SCREENSHOT_PATH)));
    TLogging::Log(QStringLiteral("logged inside the loop"));

    // An error raised by an event handler is shown by the application's handler, and the loop goes on.
    Run.Answers().AnswerMessage(mrOk);
    bool Thrown = false;
    QTimer::singleShot(0, [&Thrown] {
      Thrown = true;
      throw Exception(QStringLiteral("raised inside the loop"));
    });
    while (!Thrown)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(Run.Answers().Questions.size(), 1u);
    if (!Run.Answers().Questions.empty()) {
      EXPECT_EQ(Run.Answers().Questions[0].Text, QStringLiteral("raised inside the loop"));
    }
    EXPECT_TRUE(Form->isVisible());

    // An unsaved SQL tab that is not saved by itself: the user cancels the prompt, and everything keeps running.
    TesseraSettings()->SetAutoSaveFiles(false);
    ViewModel->ViewModels()->Items(7)->setProperty("SQL", QStringLiteral("select 1"));
    Run.Answers().AnswerOption(2);
    Form->close();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Run.Events.contains(QStringLiteral("StoreSettings")));
    EXPECT_FALSE(QFile::exists(SettingsFileName())) << "a refused close writes no settings file";
    EXPECT_EQ(TViewFactory::MainViewModel(), ViewModel);
    EXPECT_EQ(Run.Answers().Questions.size(), 2u);
    if (Run.Answers().Questions.size() == 2u) {
      EXPECT_EQ(Run.Answers().Questions[1].Caption, QStringLiteral("Unsaved files"));
    }

    // Discarding closes the window, which ends the loop.
    Run.Answers().AnswerOption(1);
    Form->close();
  });

  EXPECT_EQ(Run.EventsAfterLoop,
            (QStringList{QStringLiteral("LoadSettings"), QStringLiteral("MakeSplash"), QStringLiteral("ShowSplash")}));
  EXPECT_TRUE(Run.MainViewModelAfterLoop.isNull()) << "the closed window's view model is freed";
  EXPECT_EQ(Run.Events.last(), QStringLiteral("StoreSettings"));
  EXPECT_EQ(Run.LanguageAtStore, QStringLiteral("English"));
  EXPECT_TRUE(Run.SettingsText.contains("\"Language\":\"English\"")) << Run.SettingsText.left(300).constData();

  const QStringList Lines = Run.LogLines();
  ASSERT_FALSE(Lines.isEmpty()) << Run.LogFile.toStdString();
  EXPECT_FALSE(AnyLineContains(Lines, QStringLiteral("logged before the ready switch")));
  EXPECT_FALSE(AnyLineContains(Lines, QStringLiteral("Program started")));
  EXPECT_TRUE(AnyLineContains(Lines, QStringLiteral("splash made")));
  EXPECT_TRUE(AnyLineContains(Lines, QStringLiteral("logged inside the loop")));
  EXPECT_TRUE(Lines.last().trimmed().endsWith(QStringLiteral("Program stopped"))) << Lines.last().toStdString();
  EXPECT_FALSE(TLogging::LoggingReady());
}

TEST(Program, NsMakesAndShowsNoSplashAndAStoredLanguageIsKept) {
  TProgramRun Run(QStringLiteral("Deutsch"));
  Run.Run({QStringLiteral("-NS"), QStringLiteral("shop.db")}, [](QWidget *Form, TTesseraMainViewModel *) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
    EXPECT_EQ(Localizer()->FCurrentLanguage, QStringLiteral("Deutsch"));
    EXPECT_EQ(Localizer()->FLanguage, QStringLiteral("Deutsch"));
    Form->close();
  });
  EXPECT_EQ(Run.LanguageAtStore, QStringLiteral("Deutsch"));
  EXPECT_EQ(Run.EventsAfterLoop, QStringList{QStringLiteral("LoadSettings")});
  EXPECT_EQ(Run.Events, (QStringList{QStringLiteral("LoadSettings"), QStringLiteral("StoreSettings")}));
}

namespace {

/// A private home and XDG folders for started programs, and a copy of the program beside a switches file that
/// turns its log on (a hard link; a copy on another file system).
class TProcessHome {
public:
  TProcessHome() {
    for (const char *Sub : {"/data", "/config", "/cache", "/run", "/bin"})
      QDir().mkpath(FHome.path() + QString::fromLatin1(Sub));
    QFile::setPermissions(FHome.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment Result = QProcessEnvironment::systemEnvironment();
    Result.insert(QStringLiteral("HOME"), FHome.path());
    Result.insert(QStringLiteral("XDG_DATA_HOME"), FHome.path() + QStringLiteral("/data"));
    Result.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.path() + QStringLiteral("/config"));
    Result.insert(QStringLiteral("XDG_CACHE_HOME"), FHome.path() + QStringLiteral("/cache"));
    Result.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome.path() + QStringLiteral("/run"));
    Result.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return Result;
  }

  QString DataFolder() const { return FHome.path() + QStringLiteral("/data/Tessera/Meridian 5 - 64bit/"); }

  /// The program with its log switched on; empty when it cannot be placed.
  QString LoggingProgram() const {
    const QString Program = FHome.path() + QStringLiteral("/bin/TesseraMeridian");
    if (!QFile::exists(Program) && ::link(TM_PROGRAM_PATH, QFile::encodeName(Program).constData()) != 0 &&
        !QFile::copy(QStringLiteral(TM_PROGRAM_PATH), Program))
      return QString();
    if (!TestSupport::WriteFile(Program + QStringLiteral(".ini"), "[Log]\r\nEnabled=1\r\nCached=0\r\n"))
      return QString();
    return Program;
  }

  /// The log files of the runs so far, oldest first.
  QStringList LogFiles() const {
    return QDir(DataFolder() + QStringLiteral("Log")).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
  }

private:
  QTemporaryDir FHome;
};

/// The number of windows with the main title the X server lists.
int MainWindowCount() {
  QProcess Windows;
  Windows.start(QStringLiteral(TM_XWININFO), {QStringLiteral("-root"), QStringLiteral("-tree")});
  Windows.waitForFinished();
  return QString::fromLocal8Bit(Windows.readAllStandardOutput()).count(QLatin1Char('"') + MainTitle + QLatin1Char('"'));
}

/// Waits until Program shows its main window (one more than Before); false when it ends or never does.
bool WaitForMainWindow(QProcess &Program, int Before = 0) {
  if (!Program.waitForStarted())
    return false;
  const QDeadlineTimer Deadline(120000);
  while (!Deadline.hasExpired() && Program.state() == QProcess::Running) {
    if (MainWindowCount() > Before)
      return true;
    QThread::msleep(200);
  }
  return false;
}

/// Ends Program with SIGTERM; true when it closed with status 0.
bool TerminateCleanly(QProcess &Program) {
  Program.terminate();
  return Program.waitForFinished(120000) && Program.exitStatus() == QProcess::NormalExit && Program.exitCode() == 0;
}

} // namespace

// A build that is run where it was made (scripts/run.sh) has what the program looks for beside it: the demo
// database in its Data folder and the SQLCipher 4 engine the library scan offers for encrypted files.
TEST(ProgramProcess, TheBuildPutsTheDemoDatabaseAndTheCipherLibraryBesideTheProgram) {
  const QString Folder = QFileInfo(QStringLiteral(TM_PROGRAM_PATH)).absolutePath();
  const QString Demo = Folder + QStringLiteral("/Data/dbdemos.db3");
  ASSERT_TRUE(QFileInfo::exists(Demo)) << Demo.toStdString();
  EXPECT_EQ(TestSupport::RunSQLite3(Demo, QStringLiteral("pragma integrity_check;")), QStringLiteral("ok"));
  EXPECT_GT(TestSupport::RunSQLite3(Demo, QStringLiteral("select count(*) from sqlite_master where type = 'table';"))
                .toInt(),
            0);
#if defined(TM_SQLCIPHER4_PATH)
  EXPECT_EQ(QFileInfo(QStringLiteral(TM_SQLCIPHER4_PATH)).canonicalPath(), QFileInfo(Folder).canonicalFilePath());
#endif
}

TEST(ProgramProcess, ShowsItsWindowAndClosesOnSigterm) {
  TProcessHome Home;
  ASSERT_TRUE(Home.Environment().contains(QStringLiteral("DISPLAY"))) << "run under xvfb-run";
  QProcess Program;
  Program.setProcessEnvironment(Home.Environment());
  Program.setProcessChannelMode(QProcess::ForwardedChannels);
  Program.start(QStringLiteral(TM_PROGRAM_PATH), {QStringLiteral("-ns")});
  EXPECT_TRUE(WaitForMainWindow(Program)) << "no window titled " << MainTitle.toStdString();
  EXPECT_TRUE(TerminateCleanly(Program));
  // The close query ran, as for the close box: the untitled SQL tab was kept in the settings folder; then the
  // settings file was written, with the language the start-up filled in.
  EXPECT_TRUE(QFile::exists(Home.DataFolder() + QStringLiteral("Settings/Query_1.sql")));
  const QByteArray Settings = TestSupport::ReadFile(Home.DataFolder() + QStringLiteral("Settings/Settings.json"));
  EXPECT_TRUE(Settings.contains("\"Language\":\"English\""));
}

TEST(ProgramProcess, ASecondStartHandsOverShowsNothingAndClosesItsLog) {
  TProcessHome Home;
  const QString Program = Home.LoggingProgram();
  ASSERT_FALSE(Program.isEmpty());
  // A first run writes the settings file; the single-instance setting is then switched on in it.
  {
    QProcess First;
    First.setProcessEnvironment(Home.Environment());
    First.start(Program, {QStringLiteral("-ns")});
    ASSERT_TRUE(WaitForMainWindow(First));
    ASSERT_TRUE(TerminateCleanly(First));
  }
  const QString SettingsFile = Home.DataFolder() + QStringLiteral("Settings/Settings.json");
  QByteArray Settings = TestSupport::ReadFile(SettingsFile);
  ASSERT_TRUE(Settings.contains("\"SingleInstance\":false"));
  Settings.replace("\"SingleInstance\":false", "\"SingleInstance\":true");
  ASSERT_TRUE(TestSupport::WriteFile(SettingsFile, Settings));

  QProcess Running;
  Running.setProcessEnvironment(Home.Environment());
  Running.start(Program, {QStringLiteral("-ns")});
  ASSERT_TRUE(WaitForMainWindow(Running));
  const QStringList LogsBefore = Home.LogFiles();

  QProcess Second;
  Second.setProcessEnvironment(Home.Environment());
  Second.start(Program, {QStringLiteral("-ns")});
  EXPECT_TRUE(Second.waitForFinished(120000));
  EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Second.exitCode(), 0);
  EXPECT_EQ(MainWindowCount(), 1) << "the second start shows no window";

  QStringList NewLogs = Home.LogFiles();
  for (const QString &Name : LogsBefore)
    NewLogs.removeOne(Name);
  ASSERT_EQ(NewLogs.size(), 1);
  const QByteArray Log = TestSupport::ReadFile(Home.DataFolder() + QStringLiteral("Log/") + NewLogs.first());
  EXPECT_TRUE(Log.trimmed().endsWith("Program stopped")) << Log.right(300).constData();
  EXPECT_TRUE(TerminateCleanly(Running));
}

TEST(ProgramProcess, StartupErrorIsReportedWithABacktraceAndEndsWithStatusOne) {
  // The log switch on and no home: the start-up cannot place the log file and raises before any window.
  TProcessHome Home;
  const QString Program = Home.LoggingProgram();
  ASSERT_FALSE(Program.isEmpty());
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.remove(QStringLiteral("HOME"));
  Environment.remove(QStringLiteral("XDG_DATA_HOME"));
  Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

  QProcess Process;
  Process.setProcessEnvironment(Environment);
  Process.start(Program, {QStringLiteral("-ns")});
  ASSERT_TRUE(Process.waitForFinished(120000));
  EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Process.exitCode(), 1);
  const QByteArray Report = Process.readAllStandardError();
  EXPECT_TRUE(Report.startsWith("Exception\r\nCannot determine the user data folder")) << Report.left(300).constData();
  EXPECT_TRUE(Report.contains("RunProgram") || Report.contains("TesseraMain"))
      << "a backtrace with the program's names";
}
