/*
 * Tests how a later start of a program hands its arguments to the running one, with real helper
 * processes, and checks the socket path, the refusal of other users and the message format in this
 * process. The helpers share a private runtime folder and write the lists they receive to one
 * file. Their output lines set the pace: a test waits for "first" before it starts the next
 * process, and for "got" before it reads the file while the first instance runs on.
 */
#include "Platform.OneInstance.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Helper = QStringLiteral(ONE_INSTANCE_HELPER);

/// A private runtime folder and a working folder per test, so that tests running side by side never meet.
class OneInstance : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FRoot.isValid());
    Runtime = FRoot.filePath(QStringLiteral("run"));
    Work = FRoot.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(Runtime));
    ASSERT_TRUE(QDir().mkpath(Work));
    // The component serves only in a runtime folder closed to group and others, as
    // WithoutAPrivateRuntimeFolderEveryStartIsFirst shows.
    ASSERT_EQ(chmod(Runtime.toLocal8Bit().constData(), 0700), 0);
    // The helpers inherit this variable, so it must be set before the first Start.
    FEnv = std::make_unique<TestSupport::TScopedEnv>("XDG_RUNTIME_DIR", Runtime.toLocal8Bit());
    Received = FRoot.filePath(QStringLiteral("received.txt"));
  }
  void TearDown() override {
    for (auto &Process : FProcesses)
      if (Process->state() != QProcess::NotRunning) {
        // A silent helper sleeps for two minutes, so it is killed. Waiting for its end keeps it
        // from using the folder while that is being removed.
        Process->kill();
        Process->waitForFinished(5000);
      }
  }

  /// Starts the helper in Mode with Arguments in the working folder.
  QProcess &Start(const QString &Mode, const QStringList &Arguments) {
    auto Process = std::make_unique<QProcess>();
    Process->setWorkingDirectory(Work);
    Process->setProcessChannelMode(QProcess::SeparateChannels);
    Process->start(Helper, QStringList{Mode, Received} + Arguments);
    // The vector holds pointers, so the returned reference stays valid when later starts make it
    // grow.
    FProcesses.push_back(std::move(Process));
    return *FProcesses.back();
  }

  /// Reads the process's output until it holds Line (or the process ends); true when it came.
  static bool WaitForLine(QProcess &Process, const QByteArray &Line, QByteArray &Output) {
    for (;;) {
      const qsizetype At = Output.indexOf(Line + '\n');
      if (At >= 0) {
        Output.remove(0, At + Line.size() + 1);
        return true;
      }
      if (!Process.waitForReadyRead(30000))
        return false;
      Output += Process.readAllStandardOutput();
    }
  }

  /// The lists the first instance wrote, one per hand-over.
  QList<QStringList> ReceivedLists() const {
    QList<QStringList> Result;
    for (const QByteArray &Line : TestSupport::ReadFile(Received).split('\n')) {
      // Skips only the piece behind the last line break. A hand-over without arguments is stored
      // as "[]" and gives an empty list.
      if (Line.isEmpty())
        continue;
      QStringList List;
      for (const QJsonValue &Value : QJsonDocument::fromJson(Line).array())
        List << Value.toString();
      Result << List;
    }
    return Result;
  }

  QString Runtime;
  QString Work;
  QString Received;

private:
  // Members are destroyed in reverse order, so the folder goes last, after the processes and the
  // environment setting.
  QTemporaryDir FRoot;
  std::unique_ptr<TestSupport::TScopedEnv> FEnv;
  std::vector<std::unique_ptr<QProcess>> FProcesses;
};

} // namespace

TEST_F(OneInstance, LaterStartsHandTheirArgumentsOverAndEnd) {
  // Makes shop.db exist in the working folder, so it is handed over as an absolute path, while
  // missing.db stays as typed.
  ASSERT_TRUE(TestSupport::WriteFile(Work + QStringLiteral("/shop.db"), "x"));
  const QString Long(400, QLatin1Char('a'));
  QStringList Twelve;
  for (int Index = 1; Index <= 12; ++Index)
    Twelve << QStringLiteral("arg%1").arg(Index);

  QProcess &First = Start(QStringLiteral("serve"), {});
  QByteArray FirstOutput;
  ASSERT_TRUE(WaitForLine(First, "first", FirstOutput));

  struct Case {
    const char *Name;
    QStringList Arguments;
    QStringList Expected;
  };
  const Case Cases[] = {
      {"ExistingFileMadeAbsolute",
       {QStringLiteral("shop.db"), QStringLiteral("missing.db"), QStringLiteral("-ns")},
       {Work + QStringLiteral("/shop.db"), QStringLiteral("missing.db"), QStringLiteral("-ns")}},
      {"NoArguments", {}, {}},
      {"LongListCutToTen", Twelve, Twelve.mid(0, 10)},
      {"LongTextCutTo300", {Long, QStringLiteral("b")}, {Long.left(300), QStringLiteral("b")}},
  };
  QList<QStringList> Expected;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QProcess &Later = Start(QStringLiteral("serve"), C.Arguments);
    QElapsedTimer Clock;
    Clock.start();
    ASSERT_TRUE(Later.waitForFinished(30000));
    // A start whose hand-over is not answered waits for the timeout; ending within 2 seconds shows
    // that this one was answered.
    EXPECT_LT(Clock.elapsed(), 2000);
    EXPECT_EQ(Later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Later.exitCode(), 0);
    // Printing "first" would mean that the later start had become an instance of its own.
    EXPECT_FALSE(Later.readAllStandardOutput().contains("first"));
    // The helper prints "got" after it has closed the file, so the list can be read from here on.
    ASSERT_TRUE(WaitForLine(First, "got", FirstOutput));
    // The file is only appended to, so the expected lists pile up over the cases.
    Expected << C.Expected;
    EXPECT_EQ(ReceivedLists(), Expected);
  }

  QProcess &Quit = Start(QStringLiteral("serve"), {QStringLiteral("quit")});
  ASSERT_TRUE(Quit.waitForFinished(30000));
  ASSERT_TRUE(First.waitForFinished(30000));
  EXPECT_EQ(First.exitCode(), 0);
}

TEST_F(OneInstance, SilentFirstInstanceIsTakenOverAfterTenSeconds) {
  QProcess &Silent = Start(QStringLiteral("silent"), {});
  QByteArray SilentOutput;
  ASSERT_TRUE(WaitForLine(Silent, "first", SilentOutput));

  QElapsedTimer Clock;
  Clock.start();
  QProcess &Second = Start(QStringLiteral("serve"), {QStringLiteral("a")});
  QByteArray SecondOutput;
  ASSERT_TRUE(WaitForLine(Second, "first", SecondOutput));
  // The clock starts before the process does, so the measured time covers at least the whole
  // hand-over timeout.
  EXPECT_GE(Clock.elapsed(), TOneInstance::HandOverTimeoutMs);

  // Later starts now meet the second process.
  QProcess &Third = Start(QStringLiteral("serve"), {QStringLiteral("quit")});
  ASSERT_TRUE(Third.waitForFinished(30000));
  EXPECT_EQ(Third.exitCode(), 0);
  ASSERT_TRUE(Second.waitForFinished(30000));
  // The argument "a" is absent: the second process became the first instance, and its own
  // arguments are not reported as a hand-over.
  EXPECT_EQ(ReceivedLists(), QList<QStringList>{QStringList{QStringLiteral("quit")}});
  // The place was taken over without ending the silent process.
  EXPECT_EQ(Silent.state(), QProcess::Running);
}

TEST_F(OneInstance, PeerOfAnotherUserIsDroppedUnread) {
  // The helper changes its user id with setuid, which needs root.
  if (getuid() != 0)
    GTEST_SKIP() << "needs root to connect as another user";
  const QString Executable = Work + QStringLiteral("/program");
  TOneInstance Server(Executable);
  QStringList Delivered;
  bool Called = false;
  Server.SetOnInstanceStarted(TInstanceStartedEvent(&Server, &Called, [&](QObject *, const QStringList &List) {
    Called = true;
    Delivered = List;
  }));
  ASSERT_TRUE(Server.Initialize({}));
  ASSERT_TRUE(Server.IsServing());
  const QString Socket = TOneInstance::SocketPath(Executable);
  // Open the way to the socket, as a careless system might; the server must still refuse the stranger.
  ASSERT_EQ(chmod(QFileInfo(Work).path().toLocal8Bit().constData(), 0711), 0);
  // 0711 lets another user pass through a folder, and connecting needs write permission on the
  // socket. Without these the stranger would end with status 2 and never get as far as the
  // server's check.
  ASSERT_EQ(chmod(Runtime.toLocal8Bit().constData(), 0711), 0);
  ASSERT_EQ(chmod(Socket.toLocal8Bit().constData(), 0777), 0);

  struct Case {
    const char *Name;
    QString User;
    int ExpectedExit;
  };
  // The helper ends with 0 when the server closes the connection unanswered and with 1 when it is
  // acknowledged.
  const Case Cases[] = {
      {"Stranger", QStringLiteral("65534"), 0},
      {"SameUser", QStringLiteral("0"), 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Called = false;
    QProcess Peer;
    Peer.start(Helper, {QStringLiteral("foreign"), C.User, Socket, QStringLiteral("/etc/passwd")});
    // The server lives in this process and needs its event loop to answer the peer. Waiting with
    // waitForFinished would block both sides.
    QEventLoop Loop;
    QObject::connect(&Peer, &QProcess::finished, &Loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &Loop, &QEventLoop::quit);
    // A peer that has already ended or could not start may send no further signal, and the loop
    // would then run into its 30-second limit.
    if (Peer.state() != QProcess::NotRunning)
      Loop.exec();
    ASSERT_EQ(Peer.state(), QProcess::NotRunning);
    EXPECT_EQ(Peer.exitCode(), C.ExpectedExit);
    // Lets a delivery that is still queued arrive before Called is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(Called, C.ExpectedExit == 1);
  }
  EXPECT_EQ(Delivered, QStringList{QStringLiteral("/etc/passwd")});
}

TEST_F(OneInstance, WithoutAPrivateRuntimeFolderEveryStartIsFirst) {
  struct Case {
    const char *Name;
    mode_t Mode;
    bool Unset;
  };
  const Case Cases[] = {
      {"OpenToGroup", 0750, false},
      {"OpenToAll", 0777, false},
      {"Unset", 0700, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_EQ(chmod(Runtime.toLocal8Bit().constData(), C.Mode), 0);
    TestSupport::TScopedEnv Env("XDG_RUNTIME_DIR", C.Unset ? std::nullopt : std::optional(Runtime.toLocal8Bit()));
    // An empty path means that there is no usable folder. Initialize still returns true, so the
    // program starts, but it does not serve.
    EXPECT_TRUE(TOneInstance::SocketPath(Work + QStringLiteral("/program")).isEmpty());
    TOneInstance Instance(Work + QStringLiteral("/program"));
    EXPECT_TRUE(Instance.Initialize({}));
    EXPECT_FALSE(Instance.IsServing());
  }
  // Undoes the mode left by the last cases, since the path checks below need a private folder.
  ASSERT_EQ(chmod(Runtime.toLocal8Bit().constData(), 0700), 0);
  const QString Path = TOneInstance::SocketPath(Work + QStringLiteral("/program"));
  EXPECT_TRUE(Path.startsWith(Runtime + QStringLiteral("/TesseraMeridian-") + QString::number(getuid()) + u'-'));
  // The path depends on the executable too, so different programs do not meet.
  EXPECT_NE(Path, TOneInstance::SocketPath(Work + QStringLiteral("/other")));
}

TEST(OneInstanceMessage, RoundTripsAndRefusesWhatBreaksTheRules) {
  const QStringList Arguments{QStringLiteral("/a b/ü.db"), QString(), QStringLiteral("x")};
  EXPECT_EQ(TOneInstance::DecodeMessage(TOneInstance::EncodeMessage(Arguments)), Arguments);

  QStringList Eleven;
  for (int Index = 0; Index < 11; ++Index)
    Eleven << QStringLiteral("a");
  QByteArray BadUtf8 = TOneInstance::EncodeMessage({QStringLiteral("ab")});
  // The byte 0xff occurs nowhere in valid UTF-8. It replaces the last byte of the argument and
  // leaves all lengths as they were.
  BadUtf8[BadUtf8.size() - 1] = '\xff';
  QByteArray Trailing = TOneInstance::EncodeMessage({QStringLiteral("a")});
  Trailing.append('z');
  // Byte 3 is the lowest byte of the length prefix. Raising it by one counts the added byte in, so
  // the prefix is right and only the leftover byte breaks the rules.
  Trailing[3] = static_cast<char>(Trailing[3] + 1);
  QByteArray ShortPrefix = TOneInstance::EncodeMessage({QStringLiteral("a")});
  // Here the prefix says one byte less than the message holds.
  ShortPrefix[3] = static_cast<char>(ShortPrefix[3] - 1);
  struct Case {
    const char *Name;
    QByteArray Message;
  };
  const Case Cases[] = {
      {"Empty", QByteArray()},
      {"ElevenArguments", TOneInstance::EncodeMessage(Eleven)},
      {"Argument301Long", TOneInstance::EncodeMessage({QString(301, QLatin1Char('a'))})},
      {"NotUtf8", BadUtf8},
      {"BytesAfterLastArgument", Trailing},
      {"LengthPrefixTooShort", ShortPrefix},
      {"HugeLengthPrefix", QByteArray("\x7f\xff\xff\xff", 4)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_FALSE(TOneInstance::DecodeMessage(C.Message).has_value());
  }
}

TEST(OneInstanceMessage, PrepareMakesExistingFilesAbsoluteAndCuts) {
  QTemporaryDir Work;
  ASSERT_TRUE(TestSupport::WriteFile(Work.filePath(QStringLiteral("sub/a.db")), "x"));
  // 299 letters and a two-unit character make 301 units, one more than the limit of 300.
  QString Emoji = QString(299, QLatin1Char('e'));
  Emoji += QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair at units 300 and 301
  const QStringList Prepared = TOneInstance::PrepareArguments(
      {QStringLiteral("sub/../sub/a.db"), QStringLiteral("sub"), QStringLiteral("b.db"), Emoji, QString()},
      Work.path());
  // A cut at 300 would split the surrogate pair, so the whole character goes and 299 letters
  // remain. The folder "sub" exists and becomes absolute like a file, and the empty argument is
  // kept.
  EXPECT_EQ(Prepared, (QStringList{Work.filePath(QStringLiteral("sub/a.db")), Work.filePath(QStringLiteral("sub")),
                                   QStringLiteral("b.db"), QString(299, QLatin1Char('e')), QString()}));
}
