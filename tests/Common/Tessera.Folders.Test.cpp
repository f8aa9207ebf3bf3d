/*
 * Checks where the program keeps its user and common data, and that the startup file beside the
 * executable controls portable mode and the run log. The fixture redirects the executable path and
 * XDG_DATA_HOME into a temporary folder. Tests write a startup file there, run the initialization
 * and compare the resulting paths or log files. Folder service, portable switch and logging
 * switches are shared by the whole process, so every test has to leave them as it found them.
 */
#include "Tessera.Folders.h"

#include "Tessera.ColumnsCache.h"
#include "Tessera.DbCache.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.Registration.h"

#include "Orlo.System.Exceptions.h"
#include "Orlo.System.Logging.LogFile.h"
#include "Orlo.System.StartupFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Gives each test a folder with "bin/tessera" as the executable and "data" as XDG_DATA_HOME, and puts the
// executable path, the folder service, the portable switch and the logging switches back afterwards.
class TesseraFolders : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    // Links in the temporary path are resolved first, because the expected folders are built from
    // this text and compared as strings.
    FRoot = QDir(FDir.path()).canonicalPath();
    FExecutable = FRoot + QStringLiteral("/bin/tessera");
    ASSERT_TRUE(QDir().mkpath(FRoot + QStringLiteral("/bin")));
    SetExecutableFileName(FExecutable);
    FDataHome.emplace("XDG_DATA_HOME", QFile::encodeName(FRoot + QStringLiteral("/data")));
    // Holding the shared pointer keeps the previous service alive while a test installs another
    // one.
    FOldFolders = AppFolders();
    FWasEnabled = TLogging::LoggingEnabled();
    FWasReady = TLogging::LoggingReady();
  }
  void TearDown() override {
    // Stopped first, since the log may be open in the temporary folder that is removed after this
    // method.
    StopLogFile();
    SetAppFolders(FOldFolders);
    SetPortableMode(false);
    SetExecutableFileName(QString());
    FDataHome.reset();
    TLogging::SetLoggingEnabled(FWasEnabled);
    TLogging::SetLoggingReady(FWasReady);
  }

  // The startup file is named after the executable with .ini appended, here bin/tessera.ini. A
  // failed assertion leaves only this helper, not the calling test.
  void WriteStartupFile(const QByteArray &Text) {
    ASSERT_TRUE(TestSupport::WriteFile(FExecutable + QStringLiteral(".ini"), Text));
  }

  QTemporaryDir FDir;
  QString FRoot;
  QString FExecutable;
  std::optional<TestSupport::TScopedEnv> FDataHome;
  std::shared_ptr<IAppFolders> FOldFolders;
  bool FWasEnabled = false;
  bool FWasReady = false;
};

} // namespace

TEST_F(TesseraFolders, PortableSwitchChoosesTheFolders) {
  const QString Edition = FRoot + QStringLiteral("/data/Tessera/Meridian 5 - 64bit/");
  const QString Common = QStringLiteral("/etc/xdg/Tessera/Meridian 5 - 64bit/");
  const QString Portable = FRoot + QStringLiteral("/bin/");
  struct Case {
    const char *Name;
    // No value means that no startup file exists, which differs from a file without the switch.
    std::optional<QByteArray> Ini;
    bool Expected;
  };
  // Numbers other than zero switch portable mode on, as 1 and 2 show, while a word such as yes
  // leaves it off. Section and key match in any letter case, even after a byte order mark and with
  // spaces around the equals sign, but the key counts only under Settings.
  const Case Cases[] = {
      {"NoStartupFile", std::nullopt, false},
      {"PortableOne", QByteArray("[Settings]\nPortable=1\n"), true},
      {"PortableTwo", QByteArray("[Settings]\r\nPortable=2\r\n"), true},
      {"PortableWordIsOff", QByteArray("[Settings]\nPortable=yes\n"), false},
      {"PortableZero", QByteArray("[Settings]\nPortable=0\n"), false},
      {"AnyCase", QByteArray("\xEF\xBB\xBF[settings]\nPORTABLE = 1\n"), true},
      {"OtherSection", QByteArray("[Log]\nPortable=1\n"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The cases share one folder, so the previous startup file has to go before NoStartupFile or
    // any other case is meaningful.
    QFile::remove(FExecutable + QStringLiteral(".ini"));
    if (C.Ini)
      WriteStartupFile(*C.Ini);
    EXPECT_EQ(ReadPortableSwitch(), C.Expected);

    InitializeTesseraFolders();
    EXPECT_EQ(PortableMode(), C.Expected);
    const std::shared_ptr<IAppFolders> Folders = AppFolders();
    ASSERT_NE(std::dynamic_pointer_cast<TTesseraAppFolders>(Folders), nullptr);
    // In portable mode the user and common folders are both the executable's folder; otherwise
    // they differ.
    const QString User = C.Expected ? Portable : Edition;
    const QString Shared = C.Expected ? Portable : Common;
    EXPECT_EQ(GetUserDataFolder(), User);
    EXPECT_EQ(GetCommonDataFolder(), Shared);
    EXPECT_EQ(Folders->GetUserDataPath(), User);
    EXPECT_EQ(Folders->GetCommonDataPath(), Shared);
    // Asking for the paths must not create the folders.
    EXPECT_FALSE(QDir(FRoot + QStringLiteral("/data/Tessera")).exists());
    // Also resets portable mode, so the next case does not inherit it.
    FinalizeTesseraFolders();
    EXPECT_FALSE(PortableMode());
  }
}

TEST_F(TesseraFolders, NoUsableHomeIsAClearError) {
  // Hides the fixture's value for this test only. With HOME removed as well, no base for the user
  // folder is left.
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", std::nullopt);
  const TestSupport::TScopedEnv Home("HOME", std::nullopt);
  try {
    GetUserDataFolder();
    FAIL() << "no error";
  } catch (const ECustomException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Cannot determine the user data folder: neither XDG_DATA_HOME nor HOME is "
                                          "set to an absolute path."));
  }
  EXPECT_EQ(GetCommonDataFolder(), QStringLiteral("/etc/xdg/Tessera/Meridian 5 - 64bit/"));
  // Portable mode needs no home.
  SetPortableMode(true);
  EXPECT_EQ(GetUserDataFolder(), FRoot + QStringLiteral("/bin/"));
}

TEST_F(TesseraFolders, StartupWithLogSwitchWritesRunLogInUserDataFolder) {
  struct Case {
    const char *Name;
    std::optional<QByteArray> Ini;
    // Relative to the test root; empty means that no log may appear.
    QString LogFolder;
  };
  const Case Cases[] = {
      {"LogEnabled", QByteArray("[Log]\nEnabled=1\n"),
       QStringLiteral("/data/Tessera/Meridian 5 - 64bit/Log")},
      {"LogEnabledPortable", QByteArray("[Settings]\nPortable=1\n[Log]\nEnabled=1\nCached=0\n"),
       QStringLiteral("/bin/Log")},
      {"NoStartupFile", std::nullopt, QString()},
  };
  // A line holds the time with milliseconds, five spaces, a number right-aligned to six places, a
  // second number, main=True and the message. Only the message is captured, for example from
  // 12:34:56.789 onwards just the text after main=True.
  const QRegularExpression Line(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} {5}[ \\d]{5}\\d +\\d+ main=True (.*)$"));
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QFile::remove(FExecutable + QStringLiteral(".ini"));
    // Both possible data places are emptied, because each case expects exactly one log file or
    // none at all.
    QDir(FRoot + QStringLiteral("/data")).removeRecursively();
    QDir(FRoot + QStringLiteral("/bin/Log")).removeRecursively();
    if (C.Ini)
      WriteStartupFile(*C.Ini);
    // Switched off beforehand, so that only the startup file can turn logging on.
    TLogging::SetLoggingEnabled(false);
    TLogging::SetLoggingReady(false);

    // The order matters: registering reads the startup file, the ready switch is set before the
    // message is logged, and unregistering adds the closing line that is checked below.
    RegisterTesseraCommon();
    TLogging::SetLoggingReady(true);
    TLogging::Log(QStringLiteral("dpr start"));
    UnregisterTesseraCommon();
    // The test program's own start-up registered these classes; later tests in this process still need them.
    InitializeDbCache();
    InitializeColumnsCache();
    InitializeMainViewModel();

    if (C.LogFolder.isEmpty()) {
      EXPECT_FALSE(QDir(FRoot + QStringLiteral("/data")).exists());
      EXPECT_FALSE(QDir(FRoot + QStringLiteral("/bin/Log")).exists());
      continue;
    }
    const QDir LogDir(FRoot + C.LogFolder);
    const QStringList Files = LogDir.entryList(QDir::Files);
    ASSERT_EQ(Files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d{6}\\.log$")).match(Files[0]).hasMatch())
        << Files[0].toStdString();
    const QStringList Lines =
        QString::fromUtf8(TestSupport::ReadFile(LogDir.filePath(Files[0]))).split(QStringLiteral("\r\n"));
    // Two lines, each ending in CR LF, split into three parts, the last one empty.
    ASSERT_EQ(Lines.size(), 3);
    // The logged text is followed by one space, which the capture includes.
    EXPECT_EQ(Line.match(Lines[0]).captured(1), QStringLiteral("dpr start "));
    EXPECT_EQ(Line.match(Lines[1]).captured(1), QStringLiteral("Program stopped "));
    EXPECT_EQ(Lines[2], QString());
  }
}
