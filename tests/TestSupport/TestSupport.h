// Helpers shared by every test program: a private home, temporary folders, scoped environment changes, files
// read, written and digested, and the sqlite3 program's answers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace TestSupport {

/// Runs the GoogleTest suite of one test program. Before any test: creates the QCoreApplication, points HOME,
/// XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR at a private temporary folder (so no test
/// touches the real home), then calls Register (the library's registration in start-up order). After the tests
/// calls Unregister. Returns the exit code of the run.
int RunAllTests(int argc, char **argv, const std::function<void()> &Register = {},
                const std::function<void()> &Unregister = {});

/// Makes a private temporary home folder with .local/share, .config, .cache and run (owner-only) in it, points
/// HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR at it, points
/// DBUS_SESSION_BUS_ADDRESS at a socket that does not exist (no bus is launched) and makes it `TestHome()`.
/// The folder is removed with the returned object; null when it cannot be made. For test programs with a main of
/// their own; `RunAllTests` does this itself.
std::unique_ptr<QTemporaryDir> MakePrivateHome();

/// The private home folder made for this test run (no trailing slash).
QString TestHome();

/// Sets (or with std::nullopt unsets) an environment variable for the lifetime of the object, then restores it.
class TScopedEnv {
public:
  TScopedEnv(const char *Name, const std::optional<QByteArray> &Value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv &) = delete;
  TScopedEnv &operator=(const TScopedEnv &) = delete;

private:
  QByteArray FName;
  std::optional<QByteArray> FOld;
};

/// Writes Bytes to Path (creating parent folders); returns false when the file cannot be written.
bool WriteFile(const QString &Path, const QByteArray &Bytes);

/// The whole content of Path, or an empty array when it cannot be read.
QByteArray ReadFile(const QString &Path);

/// The SHA-256 digest of the file at Path in hexadecimal, or an empty array when it cannot be read.
QByteArray FileDigest(const QString &Path);

/// What a program run by `RunProcess` left: its exit code (-1 when it could not start or did not exit
/// normally), its standard output and its standard error.
struct TProcessResult {
  int ExitCode = -1;
  QByteArray Output;
  QByteArray Error;
};

/// Runs Program (found on the path unless a path is given) with Arguments, without a shell, Input on its standard
/// input, and waits for it to end. Started by posix_spawn rather than QProcess: Qt starts children with vfork
/// semantics through ThreadSanitizer's fork handling, which leaves the parent unchecked for the rest of the run.
TProcessResult RunProcess(const QString &Program, const QStringList &Arguments, const QByteArray &Input = {});

/// Runs Program (the sqlite3 program, found on the path unless a path is given) in batch mode on File with
/// Script on its standard input, without a shell; its standard output, trimmed.
QString RunSQLite3(const QString &File, const QString &Script, const QString &Program = QStringLiteral("sqlite3"));

} // namespace TestSupport
