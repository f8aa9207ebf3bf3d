// The engine libraries and test modules the data tests load, and small helpers around them.
#pragma once

#include <QFileInfo>
#include <QString>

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

/// The loadable test extension (entry point "sqlite3_tmtestext_init", SQL function "tm_test_ext").
inline QString TestExtension() { return QStringLiteral(TM_TEST_EXTENSION_PATH); }
/// A stand-in engine with every required entry point and no optional one; opening always fails.
inline QString StubEngine() { return QStringLiteral(TM_STUB_ENGINE_PATH); }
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

} // namespace SQLiteTestLibraries
