// Helpers shared by every test program: a private home, temporary folders, scoped environment changes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace TestSupport {

/// Runs the GoogleTest suite of one test program. Before any test: creates the QCoreApplication, points HOME,
/// XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR at a private temporary folder (so no test
/// touches the real home), then calls Register (the library's registration in start-up order). After the tests
/// calls Unregister. Returns the exit code of the run.
int RunAllTests(int argc, char **argv, const std::function<void()> &Register = {},
                const std::function<void()> &Unregister = {});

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

} // namespace TestSupport
