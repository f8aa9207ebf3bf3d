/*
 * Checks how the folders for user data, common data and the startup file are worked out from the
 * environment and from the path of the executable. The free functions are tested first, then
 * TAppFolders, which builds its paths on them, and at last the process-wide service. Environment
 * variables and the executable path are state of the whole process, so the tests change them
 * through scope objects that live no longer than one test or one case.
 */
#include "Orlo.AppFolders.h"

#include "Orlo.System.Exceptions.h"
#include "Orlo.System.StartupFile.h"
#include "ShFolderPath.h"

#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const QString NoHomeMessage = QStringLiteral(
    "Cannot determine the user data folder: neither XDG_DATA_HOME nor HOME is set to an absolute path.");

// Names an application folder as well, to show that portable mode leaves it out: the expected path
// is "/opt/app/bin/", without "Vendor/Product/".
class TPortableFolders : public TAppFolders {
public:
  bool IsPortable() override { return true; }
  QString GetAppDir() override { return QStringLiteral("Vendor/Product/"); }
};

// Keeps the inherited IsPortable, which is false, so its folder is appended to the base paths.
class TEditionFolders : public TAppFolders {
public:
  QString GetAppDir() override { return QStringLiteral("Vendor/Product/"); }
};

// Restores the executable path after the test.
class TExecutableScope {
public:
  explicit TExecutableScope(const QString &FileName) { SetExecutableFileName(FileName); }
  // With the name cleared, ExecutableFileName() falls back to the path Qt reports, which the
  // StartupFile test checks after its scope ends.
  ~TExecutableScope() { SetExecutableFileName(QString()); }
  // A copy would reset the path when it is destroyed, while the original scope is still in use.
  TExecutableScope(const TExecutableScope &) = delete;
  TExecutableScope &operator=(const TExecutableScope &) = delete;
};

} // namespace

TEST(StartupFile, LiesBesideTheExecutable) {
  EXPECT_EQ(ExecutableFileName(), QCoreApplication::applicationFilePath());
  EXPECT_EQ(StartupFileName(), QCoreApplication::applicationFilePath() + QStringLiteral(".ini"));
  {
    const TExecutableScope Executable(QStringLiteral("/opt/tessera-5.0/bin/tessera-meridian"));
    // The suffix is added to the whole name, so the dot in "tessera-5.0" does not matter.
    EXPECT_EQ(StartupFileName(), QStringLiteral("/opt/tessera-5.0/bin/tessera-meridian.ini"));
    EXPECT_EQ(ExecutableFolder(), QStringLiteral("/opt/tessera-5.0/bin/"));
  }
  EXPECT_EQ(ExecutableFileName(), QCoreApplication::applicationFilePath());
}

TEST(ShellFolders, UserFolderFollowsXdgDataHome) {
  struct Case {
    const char *Name;
    std::optional<QByteArray> DataHome;
    std::optional<QByteArray> Home;
    QString Expected;
  };
  // An empty or relative XDG_DATA_HOME counts as unset and HOME is used instead. Trailing slashes
  // are dropped on both ways: "/x/data//" gives "/x/data" and "/h/" gives "/h/.local/share".
  const Case Cases[] = {
      {"DataHomeSet", QByteArray("/x/data"), QByteArray("/h"), QStringLiteral("/x/data")},
      {"DataHomeTrailingSlash", QByteArray("/x/data//"), QByteArray("/h"), QStringLiteral("/x/data")},
      {"DataHomeUnset", std::nullopt, QByteArray("/h"), QStringLiteral("/h/.local/share")},
      {"DataHomeEmpty", QByteArray(""), QByteArray("/h/"), QStringLiteral("/h/.local/share")},
      {"DataHomeRelativeIgnored", QByteArray("rel/data"), QByteArray("/h"), QStringLiteral("/h/.local/share")},
      {"DataHomeWithoutHome", QByteArray("/x/data"), std::nullopt, QStringLiteral("/x/data")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", C.DataHome);
    const TestSupport::TScopedEnv Home("HOME", C.Home);
    EXPECT_EQ(GetAppDataFolder(), C.Expected);
    EXPECT_EQ(GetShellFolder(CSIDL_APPDATA), C.Expected);
  }
  EXPECT_EQ(GetCommonAppDataFolder(), QStringLiteral("/etc/xdg"));
  EXPECT_EQ(GetShellFolder(CSIDL_COMMON_APPDATA), QStringLiteral("/etc/xdg"));
}

TEST(ShellFolders, NoUsableHomeIsAClearError) {
  struct Case {
    const char *Name;
    std::optional<QByteArray> DataHome;
    std::optional<QByteArray> Home;
  };
  const Case Cases[] = {
      {"NeitherSet", std::nullopt, std::nullopt},
      {"BothEmpty", QByteArray(""), QByteArray("")},
      {"BothRelative", QByteArray("data"), QByteArray("home")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", C.DataHome);
    const TestSupport::TScopedEnv Home("HOME", C.Home);
    try {
      GetAppDataFolder();
      // Unlike FAIL, this does not leave the test, so the remaining checks and cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ECustomException &E) {
      EXPECT_EQ(E.Message(), NoHomeMessage);
    }
    // The error also passes through the service, while the common path needs no home folder and
    // still works.
    EXPECT_THROW(TAppFolders().GetUserDataPath(), ECustomException);
    EXPECT_EQ(TAppFolders().GetCommonDataPath(), QStringLiteral("/etc/xdg/"));
  }
}

TEST(ShellFolders, UnknownIdentifierIsAnError) {
  try {
    GetShellFolder(0x0005);
    FAIL() << "no error";
  } catch (const ECustomException &E) {
    // The message gives the identifier in decimal.
    EXPECT_EQ(E.Message(), QStringLiteral("Unknown shell folder identifier 5"));
  }
}

TEST(AppFolders, BaseServiceGivesBareFoldersWithDelimiter) {
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", QByteArray("/x/data"));
  const TExecutableScope Executable(QStringLiteral("/opt/app/bin/tessera"));
  TAppFolders Base;
  EXPECT_FALSE(Base.IsPortable());
  EXPECT_EQ(Base.GetAppDir(), QString());
  EXPECT_EQ(Base.GetUserDataPath(), QStringLiteral("/x/data/"));
  EXPECT_EQ(Base.GetCommonDataPath(), QStringLiteral("/etc/xdg/"));

  TEditionFolders Edition;
  EXPECT_EQ(Edition.GetUserDataPath(), QStringLiteral("/x/data/Vendor/Product/"));
  EXPECT_EQ(Edition.GetCommonDataPath(), QStringLiteral("/etc/xdg/Vendor/Product/"));

  TPortableFolders Portable;
  EXPECT_EQ(Portable.GetUserDataPath(), QStringLiteral("/opt/app/bin/"));
  EXPECT_EQ(Portable.GetCommonDataPath(), QStringLiteral("/opt/app/bin/"));
}

TEST(AppFolders, ProcessWideServiceIsReplaceable) {
  // Held until the end so that the service can be put back for later tests in the same process.
  const std::shared_ptr<IAppFolders> Registered = AppFolders();
  ASSERT_NE(Registered, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TAppFolders>(Registered), nullptr);

  auto Replacement = std::make_shared<TPortableFolders>();
  SetAppFolders(Replacement);
  EXPECT_EQ(AppFolders(), Replacement);
  SetAppFolders(Registered);
  EXPECT_EQ(AppFolders(), Registered);
  // Only the local pointer is left: putting the old service back must release the reference to the
  // replacement.
  EXPECT_EQ(Replacement.use_count(), 1);
}
