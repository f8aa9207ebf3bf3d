/*
 * Gives test programs a private home, scoped environment changes, small file helpers and a way to
 * run other programs. RunAllTests makes the home first and then the application, so that code
 * reading the environment later finds the temporary folders. MakePrivateHome also records the path
 * that TestHome returns. RunProcess spawns a child on three pipes and serves them from one poll
 * loop, and RunSQLite3 is a thin layer over it.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {
// Built on first use and shared by MakePrivateHome, which sets it, and TestHome; it is empty until
// a home has been made.
QString &HomePath() {
  static QString Path;
  return Path;
}
} // namespace

int RunAllTests(int argc, char **argv, const std::function<void()> &Register,
                const std::function<void()> &Unregister) {
  ::testing::InitGoogleTest(&argc, argv);
  // Declared before the application, so it is destroyed after it and the folder outlasts
  // everything the application still does on its way out.
  const std::unique_ptr<QTemporaryDir> Home = MakePrivateHome();
  if (!Home)
    return 2;

  QCoreApplication App(argc, argv);
  if (Register)
    Register();
  // The result is kept so that Unregister can run while the application still exists.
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
  // These changes are process-wide, and children started by RunProcess inherit them through
  // environ.
  qputenv("HOME", Root);
  qputenv("XDG_DATA_HOME", Root + "/.local/share");
  qputenv("XDG_CONFIG_HOME", Root + "/.config");
  qputenv("XDG_CACHE_HOME", Root + "/.cache");
  qputenv("XDG_RUNTIME_DIR", Root + "/run");
  // No session bus: without an address libdbus launches one through the X server, and Qt's accessibility bridge
  // waits on that launch, which can hang a program's start for good on a loaded machine.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Root + "/run/no-session-bus");
  return Home;
}

QString TestHome() { return HomePath(); }

TScopedEnv::TScopedEnv(const char *Name, const std::optional<QByteArray> &Value) : FName(Name) {
  // FOld stays empty for a variable that was not set, so the destructor can tell "unset it again"
  // from "restore an empty value".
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
  // A short write counts as failure, as does the -1 that write returns on an error.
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
  // An empty file still gives 64 hexadecimal digits, so an empty result means that the file could
  // not be opened.
  return QCryptographicHash::hash(File.readAll(), QCryptographicHash::Sha256).toHex();
}

TProcessResult RunProcess(const QString &Program, const QStringList &Arguments, const QByteArray &Input) {
  TProcessResult Result;
  // A program that ends before reading all its input must fail the write, not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  QList<QByteArray> Words{QFile::encodeName(Program)};
  for (const QString &Argument : Arguments)
    Words.append(QFile::encodeName(Argument));
  // These pointers lead into the arrays in Words, which must stay alive and unchanged until the
  // spawn.
  std::vector<char *> Argv;
  for (QByteArray &Word : Words)
    Argv.push_back(Word.data());
  Argv.push_back(nullptr);

  int Pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  for (auto &Pipe : Pipes) {
    // Close-on-exec keeps the parent's pipe ends out of the child; if the child held the write end
    // of its own input, it would never see the end of it. The copies made by dup2 below do not
    // carry the flag.
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
      return Result;
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipes[0][0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Pipes[1][1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Pipes[2][1], STDERR_FILENO);
  pid_t Child = 0;
  const int Spawned = ::posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
  // The child has its own copies by now. The parent must close its duplicates next, since a write
  // end left open here would keep read from ever returning 0 and the loop below from ending.
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipes[0][0]);
  ::close(Pipes[1][1]);
  ::close(Pipes[2][1]);
  if (Spawned != 0) {
    ::close(Pipes[0][1]);
    ::close(Pipes[1][0]);
    ::close(Pipes[2][0]);
    return Result;
  }

  // Input and output go together, so that neither side waits on a full pipe.
  int InputFd = Pipes[0][1];
  qsizetype Written = 0;
  if (Input.isEmpty()) {
    ::close(InputFd);
    InputFd = -1;
  }
  int OutputFds[2] = {Pipes[1][0], Pipes[2][0]};
  QByteArray *Targets[2] = {&Result.Output, &Result.Error};
  while (InputFd >= 0 || OutputFds[0] >= 0 || OutputFds[1] >= 0) {
    // poll skips negative descriptors, so a closed pipe simply drops out of the round.
    pollfd Polls[3] = {{InputFd, POLLOUT, 0}, {OutputFds[0], POLLIN, 0}, {OutputFds[1], POLLIN, 0}};
    if (::poll(Polls, 3, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (InputFd >= 0 && (Polls[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t Count = ::write(InputFd, Input.constData() + Written, static_cast<size_t>(Input.size() - Written));
      if (Count > 0)
        Written += Count;
      if (Count < 0 || Written == Input.size()) {
        ::close(InputFd);
        InputFd = -1;
      }
    }
    for (int Index = 0; Index < 2; ++Index) {
      // A hang-up can arrive with output still in the pipe, so reading goes on until read returns
      // 0.
      if (OutputFds[Index] < 0 || !(Polls[Index + 1].revents & (POLLIN | POLLERR | POLLHUP)))
        continue;
      char Buffer[65536];
      const ssize_t Count = ::read(OutputFds[Index], Buffer, sizeof(Buffer));
      if (Count > 0) {
        Targets[Index]->append(Buffer, Count);
      } else if (Count == 0 || errno != EINTR) {
        ::close(OutputFds[Index]);
        OutputFds[Index] = -1;
      }
    }
  }
  // Descriptors are still open here only when poll failed and broke off the loop.
  if (InputFd >= 0)
    ::close(InputFd);
  for (int Fd : OutputFds) {
    if (Fd >= 0)
      ::close(Fd);
  }
  int Status = 0;
  while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code, so the result keeps its -1.
  if (WIFEXITED(Status))
    Result.ExitCode = WEXITSTATUS(Status);
  return Result;
}

// Standard error and the exit code are dropped, so a program that could not start gives an empty
// string.
QString RunSQLite3(const QString &File, const QString &Script, const QString &Program) {
  const TProcessResult Result = RunProcess(Program, {QStringLiteral("-batch"), File}, Script.toUtf8());
  return QString::fromUtf8(Result.Output).trimmed();
}

} // namespace TestSupport
