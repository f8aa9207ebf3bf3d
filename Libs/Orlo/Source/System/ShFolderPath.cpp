/*
 * Resolves an application-data folder identifier to an absolute path, for the user from the
 * environment and for the machine from a constant, and throws instead of returning a relative or
 * empty folder.
 */
#include "ShFolderPath.h"

#include "Orlo.System.Exceptions.h"

#include <QDir>

namespace {

// An absolute, cleaned path, or empty when the variable is unset, empty or relative.
QString AbsoluteEnvPath(const char *Name) {
  const QString Value = qEnvironmentVariable(Name);
  if (Value.isEmpty() || !QDir::isAbsolutePath(Value))
    return QString();
  // Cleaning drops a trailing slash and doubled ones, so "/home/u//data/" becomes "/home/u/data"
  // and callers can append "/name".
  return QDir::cleanPath(Value);
}

} // namespace

QString GetShellFolder(int CSIDL) {
  switch (CSIDL) {
  case CSIDL_APPDATA:
    return GetAppDataFolder();
  case CSIDL_COMMON_APPDATA:
    return GetCommonAppDataFolder();
  default:
    throw ECustomException(QStringLiteral("Unknown shell folder identifier %1").arg(CSIDL));
  }
}

QString GetAppDataFolder() {
  const QString DataHome = AbsoluteEnvPath("XDG_DATA_HOME");
  if (!DataHome.isEmpty())
    return DataHome;
  const QString Home = AbsoluteEnvPath("HOME");
  if (!Home.isEmpty())
    return QDir::cleanPath(Home + QStringLiteral("/.local/share"));
  throw ECustomException(QStringLiteral(
      "Cannot determine the user data folder: neither XDG_DATA_HOME nor HOME is set to an absolute path."));
}

QString GetCommonAppDataFolder() { return QStringLiteral("/etc/xdg"); }
