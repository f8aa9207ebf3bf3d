// The engine libraries and test modules the data tests load, and small helpers around them.
#pragma once

#include "Orlo.SQLite3.Driver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QString>

#include <functional>

#include <dlfcn.h>

namespace SQLiteTestLibraries {

/// Debian's SQLite, by the name the system loader finds.
inline QString SQLite() { return QStringLiteral("libsqlite3.so.0"); }
/// The folder of the system's libraries.
inline QString SystemFolder() { return QStringLiteral("/usr/lib/x86_64-linux-gnu"); }
/// Debian's SQLCipher 3 (package libsqlcipher0), by the name the system loader finds.
inline QString SQLCipher() { return QStringLiteral("libsqlcipher.so.0"); }
/// True when Debian's SQLCipher is installed.
inline bool HasSQLCipher() { return QFileInfo::exists(SystemFolder() + QStringLiteral("/libsqlcipher.so.0")); }

/// SQLCipher 4 as our build makes it (libsqlcipher.so), or empty when the build has none.
inline QString SQLCipher4() {
#if defined(TM_SQLCIPHER4_PATH)
  return QStringLiteral(TM_SQLCIPHER4_PATH);
#else
  return QString();
#endif
}

/// One driver of Debian's SQLite kept for the whole run (the engine stays loaded until the process ends), for
/// tests that only need a working engine. It leaves the shared keyword list alone.
inline TSQLite3Driver &SharedSQLiteDriver() {
  static auto *Driver = [] {
    auto *D = new TSQLite3Driver;
    D->SetManagesKeywords(false);
    D->sqlite3drv_load_library(SQLite());
    return D;
  }();
  return *Driver;
}

/// Handles events until Done answers true; false when TimeoutMs passed first (only a failing test waits
/// that long).
template <typename F> bool WaitFor(F Done, int TimeoutMs = 30000) {
  const QDeadlineTimer Deadline(TimeoutMs);
  while (!Done()) {
    if (Deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

/// The loadable test extension (entry point "sqlite3_tmtestext_init", SQL function "tm_test_ext").
inline QString TestExtension() { return QStringLiteral(TM_TEST_EXTENSION_PATH); }
/// A stand-in engine with every required entry point and no optional one; opening always fails.
inline QString FakeEngine() { return QStringLiteral(TM_FAKE_ENGINE_PATH); }
/// The stand-in engine without "sqlite3_db_readonly".
inline QString IncompleteEngine() { return QStringLiteral(TM_INCOMPLETE_ENGINE_PATH); }

/// The version text a library reports, read straight from the library (not through a driver).
inline QString LibraryVersion(const QString &Library) {
  void *Handle = dlopen(Library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle)
    return QString();
  QString Result;
  if (auto Function = reinterpret_cast<const char *(*)()>(dlsym(Handle, "sqlite3_libversion")))
    Result = QString::fromUtf8(Function());
  dlclose(Handle);
  return Result;
}

/// True while the module Path is loaded in this process.
inline bool IsResident(const QString &Path) {
  void *Handle = dlopen(Path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
  if (!Handle)
    return false;
  dlclose(Handle);
  return true;
}

/// The message of the `Exception` Body raises, or "<nothing raised>".
inline QString RaisedMessage(const std::function<void()> &Body) {
  try {
    Body();
  } catch (const Exception &E) {
    return E.Message();
  }
  return QStringLiteral("<nothing raised>");
}

} // namespace SQLiteTestLibraries
