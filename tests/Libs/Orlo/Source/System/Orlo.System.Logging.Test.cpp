/*
 * Checks the logging calls by registering in-memory loggers and comparing what reached them. The
 * registered loggers, the two switches and the log item number are shared by the tests, so a scope
 * object sets up the first two on entry and undoes that on exit. A line passes from TLogging::Log,
 * which puts the thread id and main-thread flag in front, to the registered loggers, and the
 * assertions read it back from a recorder. Counts and item numbers are compared with values taken
 * at the start of a test, since earlier tests may have moved them.
 */
#include "Orlo.System.Logging.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

class TRecordingLogger : public ILogger {
public:
  // Runs on whichever thread logs, so the append is locked. Lines takes the same mutex and returns
  // a copy, which stays stable while logging goes on.
  void Log(const QString &Msg, const QString &Params) override {
    const std::lock_guard<std::mutex> Guard(FLock);
    FLines.emplace_back(Msg, Params);
  }
  std::vector<std::pair<QString, QString>> Lines() const {
    const std::lock_guard<std::mutex> Guard(FLock);
    return FLines;
  }

private:
  mutable std::mutex FLock;
  std::vector<std::pair<QString, QString>> FLines;
};

class TThrowingLogger : public ILogger {
public:
  explicit TThrowingLogger(bool StdException) : FStdException(StdException) {}
  void Log(const QString &, const QString &) override {
    if (FStdException)
      throw std::runtime_error("disk full");
    // An int is not a std::exception, so a handler for that type alone would let this one through.
    throw 42;
  }

private:
  bool FStdException;
};

// Registers the given loggers, sets both switches and undoes all of it at the end of the test.
class TLoggingScope {
public:
  TLoggingScope(std::vector<std::shared_ptr<ILogger>> Loggers, bool Enabled, bool Ready)
      : FLoggers(std::move(Loggers)), FWasEnabled(TLogging::LoggingEnabled()), FWasReady(TLogging::LoggingReady()) {
    for (const auto &Logger : FLoggers)
      TLogging::RegisterLogger(Logger);
    TLogging::SetLoggingEnabled(Enabled);
    TLogging::SetLoggingReady(Ready);
  }
  ~TLoggingScope() {
    for (const auto &Logger : FLoggers)
      TLogging::UnregisterLogger(Logger);
    TLogging::SetLoggingEnabled(FWasEnabled);
    TLogging::SetLoggingReady(FWasReady);
  }
  TLoggingScope(const TLoggingScope &) = delete;
  TLoggingScope &operator=(const TLoggingScope &) = delete;

private:
  std::vector<std::shared_ptr<ILogger>> FLoggers;
  bool FWasEnabled;
  bool FWasReady;
};

// Pads the id on the left to ten characters: 1234 becomes six spaces followed by "1234".
QString ThreadField(pid_t Tid) { return QString::number(Tid).rightJustified(10, QLatin1Char(' ')); }

} // namespace

TEST(Logging, LinesReachLoggersOnlyWhenEnabledAndReady) {
  struct Case {
    const char *Name;
    bool Enabled;
    bool Ready;
    size_t Expected;
  };
  const Case Cases[] = {
      {"Off", false, false, 0},
      {"EnabledButNotReady", true, false, 0},
      {"ReadyButNotEnabled", false, true, 0},
      {"EnabledAndReady", true, true, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Recorder = std::make_shared<TRecordingLogger>();
    // Lives for one iteration, so the recorder and switches of one case are undone before the next
    // case starts.
    const TLoggingScope Scope({Recorder}, C.Enabled, C.Ready);
    TLogging::Log(QStringLiteral("hello"), QStringLiteral("p=1"));
    EXPECT_EQ(Recorder->Lines().size(), C.Expected);
  }
}

TEST(Logging, StampsThreadIdAndMainThread) {
  auto Recorder = std::make_shared<TRecordingLogger>();
  const TLoggingScope Scope({Recorder}, true, true);
  TLogging::Log(QStringLiteral("on main"), QStringLiteral("a"));
  pid_t WorkerTid = 0;
  std::thread Worker([&WorkerTid] {
    WorkerTid = gettid();
    TLogging::Log(QStringLiteral("on worker"));
  });
  // The join makes reading WorkerTid and the order of the two recorded lines well defined.
  Worker.join();

  const auto Lines = Recorder->Lines();
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0].first, ThreadField(gettid()) + QStringLiteral(" main=True on main"));
  EXPECT_EQ(Lines[0].second, QStringLiteral("a"));
  EXPECT_EQ(Lines[1].first, ThreadField(WorkerTid) + QStringLiteral(" main=False on worker"));
  EXPECT_EQ(Lines[1].second, QString());
  EXPECT_NE(WorkerTid, gettid());
  EXPECT_EQ(TLogging::StampMessage(QStringLiteral("x")), ThreadField(gettid()) + QStringLiteral(" main=True x"));
}

TEST(Logging, ThrowingLoggerDoesNotEscapeNorSilenceOthers) {
  auto First = std::make_shared<TRecordingLogger>();
  auto Last = std::make_shared<TRecordingLogger>();
  // The order matters: Last gets the line only if both exceptions are swallowed and the loop over
  // the loggers goes on after them.
  const TLoggingScope Scope({First, std::make_shared<TThrowingLogger>(true), std::make_shared<TThrowingLogger>(false),
                             Last},
                            true, true);
  EXPECT_NO_THROW(TLogging::Log(QStringLiteral("survives")));
  ASSERT_EQ(First->Lines().size(), 1u);
  ASSERT_EQ(Last->Lines().size(), 1u);
  EXPECT_TRUE(Last->Lines()[0].first.endsWith(QStringLiteral(" survives")));
}

TEST(Logging, UnregisterRemovesOneRegistration) {
  const int Before = TLogging::LoggerCount();
  auto Recorder = std::make_shared<TRecordingLogger>();
  // The empty list means the scope handles just the switches; this test does its own registering
  // and must leave the count as it found it.
  const TLoggingScope Scope({}, true, true);
  TLogging::RegisterLogger(Recorder);
  TLogging::RegisterLogger(Recorder);
  EXPECT_EQ(TLogging::LoggerCount(), Before + 2);
  TLogging::Log(QStringLiteral("twice"));
  TLogging::UnregisterLogger(Recorder);
  TLogging::Log(QStringLiteral("once"));
  TLogging::UnregisterLogger(Recorder);
  // The recorder is already gone by now, so this extra call must change nothing.
  TLogging::UnregisterLogger(Recorder);
  TLogging::Log(QStringLiteral("never"));
  EXPECT_EQ(TLogging::LoggerCount(), Before);
  // Two registrations receive "twice", one receives "once" and none receives "never": 2 + 1 + 0 =
  // 3.
  EXPECT_EQ(Recorder->Lines().size(), 3u);
}

TEST(Logging, BeginProcWhileOffTakesNoNumber) {
  auto Recorder = std::make_shared<TRecordingLogger>();
  {
    const TLoggingScope Off({Recorder}, true, false);
    // Reading the next number does not use it up, so an equal value after BeginProc proves that
    // the call took none.
    const qint64 Next = TLogging::NextLogItemID();
    EXPECT_EQ(TLogging::BeginProc(QStringLiteral("Refresh")), nullptr);
    EXPECT_EQ(TLogging::NextLogItemID(), Next);
  }
  EXPECT_TRUE(Recorder->Lines().empty());
}

TEST(Logging, BeginProcLogsEnterAndExitWithTenDigitId) {
  auto Recorder = std::make_shared<TRecordingLogger>();
  const TLoggingScope Scope({Recorder}, true, true);
  const qint64 Id = TLogging::NextLogItemID();
  // Decimal, zero-filled to ten digits: an id of 7 gives "0000000007".
  const QString IdText = QStringLiteral("%1").arg(Id, 10, 10, QLatin1Char('0'));
  {
    auto Item = TLogging::BeginProc(QStringLiteral("RefreshTree"), QStringLiteral("db=main"));
    ASSERT_NE(Item, nullptr);
    ASSERT_EQ(Recorder->Lines().size(), 1u);
    // Declared after Item and therefore destroyed first, which puts the inner exit line before the
    // outer one.
    auto Inner = TLogging::BeginProc(QStringLiteral("Inner"));
    EXPECT_EQ(TLogging::NextLogItemID(), Id + 2);
  }
  const auto Lines = Recorder->Lines();
  ASSERT_EQ(Lines.size(), 4u);
  const QString Front = ThreadField(gettid()) + QStringLiteral(" main=True ");
  const QString InnerId = QStringLiteral("%1").arg(Id + 1, 10, 10, QLatin1Char('0'));
  EXPECT_EQ(Lines[0].first, Front + QStringLiteral("RefreshTree enter ") + IdText);
  EXPECT_EQ(Lines[0].second, QStringLiteral("db=main"));
  EXPECT_EQ(Lines[1].first, Front + QStringLiteral("Inner enter ") + InnerId);
  // "exit" is followed by two spaces, so the ids line up with those after "enter".
  EXPECT_EQ(Lines[2].first, Front + QStringLiteral("Inner exit  ") + InnerId);
  EXPECT_EQ(Lines[3].first, Front + QStringLiteral("RefreshTree exit  ") + IdText);
  EXPECT_EQ(Lines[3].second, QStringLiteral("db=main"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{10}$")).match(IdText).hasMatch());
}

TEST(Logging, ConcurrentLoggingReachesEveryLogger) {
  auto Recorder = std::make_shared<TRecordingLogger>();
  const TLoggingScope Scope({Recorder}, true, true);
  constexpr int ThreadCount = 4;
  constexpr int LinesPerThread = 200;
  std::vector<std::thread> Threads;
  for (int ThreadIndex = 0; ThreadIndex < ThreadCount; ++ThreadIndex) {
    Threads.emplace_back([] {
      for (int LineIndex = 0; LineIndex < LinesPerThread; ++LineIndex)
        TLogging::Log(QStringLiteral("line"));
    });
  }
  // Registration changes while other threads log must neither crash nor lose the recorder's lines.
  for (int Round = 0; Round < 50; ++Round) {
    // How many lines Extra catches depends on timing, so its contents are not checked.
    auto Extra = std::make_shared<TRecordingLogger>();
    TLogging::RegisterLogger(Extra);
    TLogging::UnregisterLogger(Extra);
  }
  // The threads must finish before the count is read and before the scope unregisters the
  // recorder; 4 threads with 200 lines make 800.
  for (std::thread &Thread : Threads)
    Thread.join();
  EXPECT_EQ(Recorder->Lines().size(), static_cast<size_t>(ThreadCount * LinesPerThread));
}
