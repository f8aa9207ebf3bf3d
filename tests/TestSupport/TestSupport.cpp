#include "TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

namespace {
QString &HomePath() {
  static QString Path;
  return Path;
}
} // namespace

int RunAllTests(int argc, char **argv, const std::function<void()> &Register,
                const std::function<void()> &Unregister) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::unique_ptr<QTemporaryDir> Home = MakePrivateHome();
  if (!Home)
    return 2;

  QCoreApplication App(argc, argv);
  if (Register)
    Register();
  const int Result = RUN_ALL_TESTS();
  if (Unregister)
    Unregister();
  return Result;
}

std::unique_ptr<QTemporaryDir> MakePrivateHome() {
  auto Home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tm-test-home-XXXXXX"));
  if (!Home->isValid())
    return nullptr;
  HomePath() = Home->path();
  const QByteArray Root = QFile::encodeName(Home->path());
  for (const char *Sub : {"/.local/share", "/.config", "/.cache", "/run"})
    QDir().mkpath(Home->path() + QString::fromLatin1(Sub));
  QFile::setPermissions(Home->path() + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", Root);
  qputenv("XDG_DATA_HOME", Root + "/.local/share");
  qputenv("XDG_CONFIG_HOME", Root + "/.config");
  qputenv("XDG_CACHE_HOME", Root + "/.cache");
  qputenv("XDG_RUNTIME_DIR", Root + "/run");
  return Home;
}

QString TestHome() { return HomePath(); }

TScopedEnv::TScopedEnv(const char *Name, const std::optional<QByteArray> &Value) : FName(Name) {
  if (qEnvironmentVariableIsSet(Name))
    FOld = qgetenv(Name);
  if (Value)
    qputenv(Name, *Value);
  else
    qunsetenv(Name);
}

TScopedEnv::~TScopedEnv() {
  if (FOld)
    qputenv(FName.constData(), *FOld);
  else
    qunsetenv(FName.constData());
}

bool WriteFile(const QString &Path, const QByteArray &Bytes) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  return File.write(Bytes) == Bytes.size();
}

QByteArray ReadFile(const QString &Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly))
    return {};
  return File.readAll();
}

QByteArray FileDigest(const QString &Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly))
    return {};
  return QCryptographicHash::hash(File.readAll(), QCryptographicHash::Sha256).toHex();
}

QString RunSQLite3(const QString &File, const QString &Script, const QString &Program) {
  QProcess Process;
  Process.start(Program, {QStringLiteral("-batch"), File});
  Process.write(Script.toUtf8());
  Process.closeWriteChannel();
  Process.waitForFinished(30000);
  return QString::fromUtf8(Process.readAllStandardOutput()).trimmed();
}

} // namespace TestSupport
