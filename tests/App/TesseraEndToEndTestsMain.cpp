// The main of the end-to-end test: a private home and XDG folders, and no application object (the test runs the
// program's whole `TesseraMain`, which makes its own).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir Home;
  if (!Home.isValid())
    return 2;
  const QByteArray Root = QFile::encodeName(Home.path());
  for (const char *Sub : {"/.local/share", "/.config", "/.cache", "/run"})
    QDir().mkpath(Home.path() + QString::fromLatin1(Sub));
  QFile::setPermissions(Home.path() + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", Root);
  qputenv("XDG_DATA_HOME", Root + "/.local/share");
  qputenv("XDG_CONFIG_HOME", Root + "/.config");
  qputenv("XDG_CACHE_HOME", Root + "/.cache");
  qputenv("XDG_RUNTIME_DIR", Root + "/run");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  return RUN_ALL_TESTS();
}
