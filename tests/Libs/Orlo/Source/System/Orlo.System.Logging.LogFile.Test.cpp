/*
 * Checks the log file from the layout of a line to the start and stop of a program run. A
 * TFileLogger writes either directly, before Log returns, or cached, through a writer thread that
 * takes lines from a bounded queue. Lines reach it through the TLogging front once it is
 * registered, or straight through its own Log. StartLogFile and StopLogFile do the registration
 * according to a startup file beside the executable. The switches and the executable path are
 * global, so the fixture saves or resets them around each test.
 */
#include "Orlo.System.Logging.LogFile.h"

#include "Orlo.AppFolders.h"
#include "Orlo.System.Exceptions.h"
#include "Orlo.System.StartupFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The three bytes of the UTF-8 byte order mark, as they stand at the start of a file.
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Counts the warnings about lost log lines while it lives.
class TLossWarnings {
public:
  // Qt has one message handler for the whole process. The previous one is kept and put back by the
  // destructor, so objects of this class must end in the reverse order of their creation.
  TLossWarnings() { FPrevious = qInstallMessageHandler(&Handler); }
  ~TLossWarnings() { qInstallMessageHandler(FPrevious); }
  TLossWarnings(const TLossWarnings &) = delete;
  TLossWarnings &operator=(const TLossWarnings &) = delete;
  int Count() const { return Counter().load(); }
  // The count is shared by all objects and outlives them, so it has to be cleared before each new
  // measurement.
  static void Reset() { Counter() = 0; }

private:
  // The handler is a plain function without an object to work on, so the counter is static. It is
  // atomic because a warning may come from the writer thread while the test reads the count.
  static std::atomic<int> &Counter() {
    static std::atomic<int> Value{0};
    return Value;
  }
  // While it is installed, other Qt messages are swallowed and not passed on.
  static void Handler(QtMsgType, const QMessageLogContext &, const QString &Msg) {
    if (Msg.contains(QStringLiteral("log lines are being lost")))
      ++Counter();
  }
  QtMessageHandler FPrevious = nullptr;
};

// Switches logging on for the test and restores the switches, the executable path and the log file after it.
class LogFile : public ::testing::Test {
protected:
  // The old switch values are read before they are overwritten, since the other tests in the
  // process share them.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FWasEnabled = TLogging::LoggingEnabled();
    FWasReady = TLogging::LoggingReady();
    TLogging::SetLoggingEnabled(true);
    TLogging::SetLoggingReady(true);
    TLossWarnings::Reset();
  }
  // Stopping comes first, while the temporary folder still exists: FDir is a member and is removed
  // after this method.
  void TearDown() override {
    StopLogFile();
    SetExecutableFileName(QString());
    TLogging::SetLoggingEnabled(FWasEnabled);
    TLogging::SetLoggingReady(FWasReady);
  }

  // Builds the path but creates nothing.
  QString Path(const QString &Name) const { return FDir.path() + QLatin1Char('/') + Name; }

  // A started logger writing into Folder/test.log, registered with the front for the scope of the test.
  std::shared_ptr<TFileLogger> MakeLogger(bool Cached, const QString &Folder) {
    // The logger is returned without being known to the front. Tests that go through TLogging
    // register it themselves, and others call its Log directly.
    auto Logger = std::make_shared<TFileLogger>(Cached);
    Logger->SetFolder(Folder);
    Logger->SetFileName(QStringLiteral("test.log"));
    return Logger;
  }

  // Lines end in CR LF, so splitting leaves an empty piece after the last one: "a\r\nb\r\n" gives
  // a, b and "". Dropping it makes the count 2, and an empty file gives 0.
  static QStringList FileLines(const QByteArray &Bytes) {
    QByteArray Body = Bytes.startsWith(Utf8Bom) ? Bytes.mid(3) : Bytes;
    QStringList Lines = QString::fromUtf8(Body).split(QStringLiteral("\r\n"));
    if (!Lines.isEmpty() && Lines.last().isEmpty())
      Lines.removeLast();
    return Lines;
  }

  // Waits until Condition holds, for at most a generous deadline.
  template <typename TCondition> static bool WaitFor(TCondition Condition) {
    // The steady clock is not moved by changes to the system time. The limit turns a writer that
    // hangs into a failed test.
    const auto Deadline = std::chrono::steady_clock::now() + 30s;
    while (!Condition()) {
      if (std::chrono::steady_clock::now() > Deadline)
        return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  QTemporaryDir FDir;
  bool FWasEnabled = false;
  bool FWasReady = false;
};

// "hh:nn:ss.zzz", five blanks, the milliseconds right-aligned in six places, a blank, the rest.
const QRegularExpression &LineLayout() {
  // The fifth group takes five blanks or digits and then at least one digit, so 12 appears as four
  // blanks and "12", and a number above 999999 may widen the column.
  static const QRegularExpression Pattern(
      QStringLiteral("^(\\d\\d):([0-5]\\d):([0-5]\\d)\\.(\\d{3}) {5}([ \\d]{5}\\d+) (.*)$"));
  return Pattern;
}

} // namespace

TEST_F(LogFile, DirectModeWritesExactLayoutBeforeLogReturns) {
  auto Logger = MakeLogger(false, FDir.path() + QLatin1Char('/'));
  // The front holds a reference from here on, so the logger lives until it is unregistered and the
  // local pointer is gone as well.
  TLogging::RegisterLogger(Logger);
  TLogging::Log(QStringLiteral("first"), QStringLiteral("p=1"));
  // The file is read while the logger is still open, which shows that direct mode leaves nothing
  // waiting in memory.
  const QByteArray AfterFirst = TestSupport::ReadFile(Logger->FilePath());
  TLogging::Log(QStringLiteral("second"));
  const QByteArray AfterSecond = TestSupport::ReadFile(Logger->FilePath());
  TLogging::UnregisterLogger(Logger);

  EXPECT_TRUE(AfterFirst.endsWith("\r\n"));
  EXPECT_EQ(FileLines(AfterFirst).size(), 1);
  EXPECT_FALSE(AfterSecond.startsWith(Utf8Bom));
  const QStringList Lines = FileLines(AfterSecond);
  ASSERT_EQ(Lines.size(), 2);
  // The separating blank is written even when the second text is empty, so such a line ends in a
  // blank. Many checks further down rely on this.
  const QString Expected[] = {TLogging::StampMessage(QStringLiteral("first")) + QStringLiteral(" p=1"),
                              TLogging::StampMessage(QStringLiteral("second")) + QStringLiteral(" ")};
  for (int Index = 0; Index < 2; ++Index) {
    SCOPED_TRACE(Index);
    const QRegularExpressionMatch Match = LineLayout().match(Lines[Index]);
    ASSERT_TRUE(Match.hasMatch()) << Lines[Index].toStdString();
    // The hour is expected to be 00 at any time of day, so the first column is elapsed time and
    // not the clock.
    EXPECT_EQ(Match.captured(1), QStringLiteral("00"));
    // The layout pattern would also accept blanks between digits. This check demands that the
    // blanks come before the number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ *\\d+$")).match(Match.captured(5)).hasMatch());
    EXPECT_EQ(Match.captured(6), Expected[Index]);
  }
}

TEST_F(LogFile, FileNameFollowsStartTime) {
  struct Case {
    const char *Name;
    QDateTime Time;
    QString Expected;
  };
  // Each part is padded with zeros, so 7:08:09 becomes 070809 and the names sort by time.
  const Case Cases[] = {
      {"Morning", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), QStringLiteral("2024-03-05_070809.log")},
      {"Evening", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)), QStringLiteral("1999-12-31_235958.log")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(LogFileNameFor(C.Time), C.Expected);
  }
}

TEST_F(LogFile, CachedLinesAreAllWrittenByDestruction) {
  auto Logger = MakeLogger(true, FDir.path());
  const QString FilePath = Logger->FilePath();
  // The folder was set without a closing slash, and the path still gets exactly one between folder
  // and name.
  EXPECT_EQ(FilePath, Path(QStringLiteral("test.log")));
  TLogging::RegisterLogger(Logger);
  constexpr int ThreadCount = 4;
  constexpr int LinesPerThread = 300;
  std::vector<std::thread> Threads;
  for (int ThreadIndex = 0; ThreadIndex < ThreadCount; ++ThreadIndex) {
    Threads.emplace_back([ThreadIndex] {
      for (int LineIndex = 0; LineIndex < LinesPerThread; ++LineIndex)
        TLogging::Log(QStringLiteral("t%1 n%2").arg(ThreadIndex).arg(LineIndex));
    });
  }
  // The threads must have ended before the logger is unregistered, or some of their lines would
  // find no logger.
  for (std::thread &Thread : Threads)
    Thread.join();
  TLogging::UnregisterLogger(Logger);
  // LogLast closes the log for further text: the Log call after it leaves no line.
  Logger->LogLast(TLogging::StampMessage(QStringLiteral("Program stopped")), QString());
  Logger->Log(QStringLiteral("after the last line"), QString());
  // Unregistering has dropped the front's reference, so this destroys the logger, which must write
  // what is still queued before it returns.
  Logger.reset();

  const QStringList Lines = FileLines(TestSupport::ReadFile(FilePath));
  // 4 threads with 300 lines give 1200, plus the one from LogLast. The text logged after it would
  // make 1202.
  ASSERT_EQ(Lines.size(), ThreadCount * LinesPerThread + 1);
  std::vector<int> NextOfThread(ThreadCount, 0);
  const QRegularExpression Body(QStringLiteral(" main=False t(\\d) n(\\d+) $"));
  for (int Index = 0; Index + 1 < Lines.size(); ++Index) {
    ASSERT_TRUE(LineLayout().match(Lines[Index]).hasMatch()) << Lines[Index].toStdString();
    const QRegularExpressionMatch Match = Body.match(Lines[Index]);
    ASSERT_TRUE(Match.hasMatch()) << Lines[Index].toStdString();
    const int ThreadIndex = Match.captured(1).toInt();
    // Lines of different threads may be mixed, but each thread's numbers must run 0, 1, 2 without
    // a gap or a repeat.
    EXPECT_EQ(Match.captured(2).toInt(), NextOfThread[ThreadIndex]++);
  }
  EXPECT_TRUE(Lines.last().endsWith(QStringLiteral(" main=True Program stopped "))) << Lines.last().toStdString();
}

TEST_F(LogFile, CachedLinesReachFileWhileLoggerLives) {
  auto Logger = MakeLogger(true, FDir.path());
  const QString FilePath = Logger->FilePath();
  for (int Round = 1; Round <= 3; ++Round) {
    SCOPED_TRACE(Round);
    Logger->Log(QStringLiteral("round %1").arg(Round), QString());
    // The logger is not destroyed between the rounds, so the writer thread has to write on its
    // own. Waiting for the exact count also shows that a line is not written twice.
    ASSERT_TRUE(WaitFor([&] { return FileLines(TestSupport::ReadFile(FilePath)).size() == Round; }));
  }
  EXPECT_TRUE(FileLines(TestSupport::ReadFile(FilePath)).last().endsWith(QStringLiteral(" round 3 ")));
}

TEST_F(LogFile, NonAsciiTextTurnsFileIntoUtf8WithBom) {
  for (const bool Cached : {false, true}) {
    SCOPED_TRACE(Cached ? "cached" : "direct");
    const QString Folder = Path(Cached ? QStringLiteral("cached/") : QStringLiteral("direct/"));
    QDir().mkpath(Folder);
    auto Logger = MakeLogger(Cached, Folder);
    const QString FilePath = Logger->FilePath();
    Logger->Log(QStringLiteral("plain one"), QStringLiteral("x"));
    // The plain line has to be on disk before the next one is logged. Otherwise the writer could
    // take both together, and the check for a file without a mark would depend on timing.
    if (Cached) {
      ASSERT_TRUE(WaitFor([&] { return !TestSupport::ReadFile(FilePath).isEmpty(); }));
    }
    EXPECT_FALSE(TestSupport::ReadFile(FilePath).startsWith(Utf8Bom));
    Logger->Log(QStringLiteral("Gr\u00FC\u00DFe \u2713"), QStringLiteral("\u00E9"));
    Logger->Log(QStringLiteral("plain two"), QString());
    // In cached mode the two later lines may still be queued, so the file is read after the logger
    // has ended.
    Logger.reset();

    const QByteArray Bytes = TestSupport::ReadFile(FilePath);
    EXPECT_TRUE(Bytes.startsWith(Utf8Bom));
    // The mark must be put before text that is already in the file, and later writes must not add
    // another.
    EXPECT_EQ(Bytes.count(QByteArray(Utf8Bom)), 1);
    const QStringList Lines = FileLines(Bytes);
    ASSERT_EQ(Lines.size(), 3);
    EXPECT_TRUE(Lines[0].endsWith(QStringLiteral(" plain one x")));
    EXPECT_TRUE(Lines[1].endsWith(QStringLiteral(" Gr\u00FC\u00DFe \u2713 \u00E9")));
    EXPECT_TRUE(Lines[2].endsWith(QStringLiteral(" plain two ")));
  }
}

TEST_F(LogFile, UnwritableFolderNeitherThrowsNorHangs) {
  // A folder below a regular file cannot be made, whatever the user's rights.
  ASSERT_TRUE(TestSupport::WriteFile(Path(QStringLiteral("blocker")), "x"));
  for (const bool Cached : {false, true}) {
    SCOPED_TRACE(Cached ? "cached" : "direct");
    // The second pass would otherwise start with the warning counted in the first.
    TLossWarnings::Reset();
    const TLossWarnings Warnings;
    auto Logger = MakeLogger(Cached, Path(QStringLiteral("blocker/Log/")));
    TLogging::RegisterLogger(Logger);
    // Twenty lines are lost but one warning is expected, so a logger reports the loss once and not
    // per line.
    for (int Index = 0; Index < 20; ++Index)
      EXPECT_NO_THROW(TLogging::Log(QStringLiteral("lost %1").arg(Index)));
    TLogging::UnregisterLogger(Logger);
    // In cached mode this ends the writer thread even though its queue cannot be written.
    Logger.reset();
    EXPECT_EQ(Warnings.Count(), 1);
  }
}

TEST_F(LogFile, FailingWriterKeepsBoundedQueueAndRecovers) {
  const QString Blocked = Path(QStringLiteral("later"));
  // A regular file under the folder's name keeps the folder from being made until the test removes
  // it.
  ASSERT_TRUE(TestSupport::WriteFile(Blocked, "x"));
  const TLossWarnings Warnings;
  auto Logger = MakeLogger(true, Blocked + QLatin1Char('/'));
  const QString FilePath = Logger->FilePath();
  constexpr int Extra = 100;
  // Goes 100 lines past the limit while nothing can be written, so the queue fills up and some
  // lines have to be dropped.
  for (int Index = 0; Index < TLogThread::MaxQueuedLines + Extra; ++Index)
    Logger->Log(QStringLiteral("n%1").arg(Index), QString());
  ASSERT_TRUE(WaitFor([&] { return Warnings.Count() == 1; }));

  // The folder becomes writable: the thread is still alive and writes the oldest lines it kept.
  ASSERT_TRUE(QFile::remove(Blocked));
  ASSERT_TRUE(QDir().mkpath(Blocked));
  // A new line gives the writer a reason to try again. If the queue is still full, this line
  // itself may be dropped.
  Logger->Log(QStringLiteral("wake"), QString());
  // Waits until the kept lines are on disk, so that there is room for the line "after" and it
  // cannot be lost.
  ASSERT_TRUE(WaitFor([&] { return FileLines(TestSupport::ReadFile(FilePath)).size() >= TLogThread::MaxQueuedLines; }));
  Logger->Log(QStringLiteral("after"), QString());
  Logger.reset();

  // Lines are dropped only while the queue is full, so the oldest MaxQueuedLines lines always survive, in order.
  // Which later lines got in depends on when the writer took the queue away (the scheduling), but they keep
  // their order, and not all of them did, since a loss was reported.
  QStringList Lines = FileLines(TestSupport::ReadFile(FilePath));
  ASSERT_GT(Lines.size(), TLogThread::MaxQueuedLines);
  EXPECT_TRUE(Lines.takeLast().endsWith(QStringLiteral(" after ")));
  for (int Index = 0; Index < TLogThread::MaxQueuedLines; ++Index)
    ASSERT_TRUE(Lines[Index].endsWith(QStringLiteral(" n%1 ").arg(Index))) << Lines[Index].toStdString();
  const QRegularExpression Numbered(QStringLiteral(" n(\\d+) $"));
  // The highest number in the block just checked. Each later line must carry a higher one, though
  // numbers may be skipped.
  int Previous = TLogThread::MaxQueuedLines - 1;
  int Later = 0;
  for (int Index = TLogThread::MaxQueuedLines; Index < Lines.size(); ++Index) {
    // Where this line lands, or whether it got in, depends on timing, so it is neither required
    // nor counted.
    if (Lines[Index].endsWith(QStringLiteral(" wake ")))
      continue;
    const QRegularExpressionMatch Match = Numbered.match(Lines[Index]);
    ASSERT_TRUE(Match.hasMatch()) << Lines[Index].toStdString();
    ASSERT_GT(Match.captured(1).toInt(), Previous) << Lines[Index].toStdString();
    Previous = Match.captured(1).toInt();
    ++Later;
  }
  EXPECT_LT(Later, Extra);
  EXPECT_EQ(Warnings.Count(), 1);
}

TEST_F(LogFile, StartupFileSwitchesTheLogFile) {
  struct Case {
    const char *Name;
    // No value means that no startup file is written, which differs from a file without the
    // setting.
    std::optional<QByteArray> Ini;
    bool Started;
    bool Cached;
  };
  // Enabled is read as a number: 2 switches the log on, while the word yes does not. Section and
  // key names match in any case, and blanks around the equals sign are ignored. Cached counts as
  // on when it is missing and has no effect while Enabled is 0.
  const Case Cases[] = {
      {"NoStartupFile", std::nullopt, false, false},
      {"EnabledCachedByDefault", QByteArray("[Log]\nEnabled=1\n"), true, true},
      {"DirectAnyCase", QByteArray("[log]\r\nENABLED = 2\r\ncached=0\r\n"), true, false},
      {"CachedOffAloneChangesNothing", QByteArray("[Log]\nEnabled=0\nCached=0\n"), false, false},
      {"WordIsOff", QByteArray("[Log]\nEnabled=yes\n"), false, false},
      {"OtherSection", QByteArray("[Settings]\nEnabled=1\n"), false, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case has its own folder tree, so a log folder made by one case cannot be seen by the
    // next.
    const QString Root = Path(QString::fromLatin1(C.Name));
    const QString Executable = Root + QStringLiteral("/bin/tessera");
    QDir().mkpath(Root + QStringLiteral("/bin"));
    if (C.Ini) {
      ASSERT_TRUE(TestSupport::WriteFile(Executable + QStringLiteral(".ini"), *C.Ini));
    }
    SetExecutableFileName(Executable);
    // The log folder is made below this variable's folder. The setting lasts until the end of the
    // loop pass, past StopLogFile.
    const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", QFile::encodeName(Root + QStringLiteral("/data")));
    // SetUp turned logging on. It is turned off here so that the check below shows what
    // StartLogFile did.
    TLogging::SetLoggingEnabled(false);
    const int Loggers = TLogging::LoggerCount();

    StartLogFile();
    const std::shared_ptr<TFileLogger> Logger = FileLogger();
    EXPECT_EQ(Logger != nullptr, C.Started);
    EXPECT_EQ(TLogging::LoggingEnabled(), C.Started);
    EXPECT_EQ(TLogging::LoggerCount(), Loggers + (C.Started ? 1 : 0));
    // A run without logging must not leave an empty folder behind.
    EXPECT_EQ(QDir(Root + QStringLiteral("/data/Log")).exists(), C.Started);
    if (Logger) {
      EXPECT_EQ(Logger->Cached(), C.Cached);
      EXPECT_EQ(Logger->Folder(), Root + QStringLiteral("/data/Log/"));
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d{6}\\.log$"))
                      .match(Logger->FileName())
                      .hasMatch())
          << Logger->FileName().toStdString();
    }
    // Also runs for the cases that started nothing, where it must leave the number of loggers
    // alone.
    StopLogFile();
    EXPECT_EQ(FileLogger(), nullptr);
    EXPECT_EQ(TLogging::LoggerCount(), Loggers);
  }
}

TEST_F(LogFile, RunLogStartsAfterReadyAndEndsWithProgramStopped) {
  const QString Executable = Path(QStringLiteral("bin/tessera"));
  ASSERT_TRUE(TestSupport::WriteFile(Executable + QStringLiteral(".ini"), "[Log]\nEnabled=1\n"));
  SetExecutableFileName(Executable);
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", QFile::encodeName(Path(QStringLiteral("data"))));
  TLogging::SetLoggingEnabled(false);
  // The log file is opened while the front is not yet ready. Lines logged in that state are
  // dropped and not kept for later.
  TLogging::SetLoggingReady(false);

  StartLogFile();
  ASSERT_NE(FileLogger(), nullptr);
  // Taken now because FileLogger returns null once the log has stopped.
  const QString FilePath = FileLogger()->FilePath();
  TLogging::Log(QStringLiteral("before ready"));
  TLogging::SetLoggingReady(true);
  TLogging::Log(QStringLiteral("dpr start"));
  StopLogFile();
  TLogging::Log(QStringLiteral("after stop"));

  const QStringList Files = QDir(Path(QStringLiteral("data/Log"))).entryList(QDir::Files);
  ASSERT_EQ(Files.size(), 1);
  EXPECT_EQ(Path(QStringLiteral("data/Log/")) + Files[0], FilePath);
  const QStringList Lines = FileLines(TestSupport::ReadFile(FilePath));
  // Of the three logged texts one is kept. The second line is written by StopLogFile itself.
  ASSERT_EQ(Lines.size(), 2) << Lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Lines[0].endsWith(QStringLiteral(" main=True dpr start ")));
  EXPECT_TRUE(Lines[1].endsWith(QStringLiteral(" main=True Program stopped ")));
}

TEST_F(LogFile, RunsInTheSameSecondGetTheirOwnFiles) {
  const QString Executable = Path(QStringLiteral("bin/tessera"));
  ASSERT_TRUE(TestSupport::WriteFile(Executable + QStringLiteral(".ini"), "[Log]\nEnabled=1\nCached=0\n"));
  SetExecutableFileName(Executable);
  const QString Data = Path(QStringLiteral("data"));
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", QFile::encodeName(Data));
  // The name of this second's log is taken already (by an earlier run).
  const QString Taken = LogFileNameFor(QDateTime::currentDateTime());
  // Puts a file under the name that StartLogFile would choose in this second.
  ASSERT_TRUE(TestSupport::WriteFile(Data + QStringLiteral("/Log/") + Taken, "earlier run\r\n"));

  StartLogFile();
  ASSERT_NE(FileLogger(), nullptr);
  const QString Name = FileLogger()->FileName();
  TLogging::Log(QStringLiteral("this run"));
  StopLogFile();

  if (Name == Taken)
    GTEST_SKIP() << "the clock moved to the next second between the two runs";
  // A name in use gets _2 before the extension.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d{6}_2\\.log$")).match(Name).hasMatch())
      << Name.toStdString();
  // The earlier run's file must be neither extended nor replaced.
  EXPECT_EQ(TestSupport::ReadFile(Data + QStringLiteral("/Log/") + Taken), QByteArray("earlier run\r\n"));
}

TEST_F(LogFile, NoUsableHomeIsAClearErrorAndStartsNothing) {
  const QString Executable = Path(QStringLiteral("bin/tessera"));
  ASSERT_TRUE(TestSupport::WriteFile(Executable + QStringLiteral(".ini"), "[Log]\nEnabled=1\n"));
  SetExecutableFileName(Executable);
  // No value removes the variable for the scope of the test. HOME is the fallback for the data
  // folder, so both have to go.
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", std::nullopt);
  const TestSupport::TScopedEnv Home("HOME", std::nullopt);
  TLogging::SetLoggingEnabled(false);
  try {
    StartLogFile();
    FAIL() << "no error";
  } catch (const ECustomException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Cannot determine the user data folder: neither XDG_DATA_HOME nor HOME is "
                                          "set to an absolute path."));
  }
  // The exception must come before anything is registered or switched on, so that the program can
  // go on without a log.
  EXPECT_EQ(FileLogger(), nullptr);
  EXPECT_FALSE(TLogging::LoggingEnabled());
}
