/*
 * Keeps one process-wide logging state and passes each message, stamped with its thread, to the
 * registered loggers. A line gets through only while both atomic flags are on; it is then
 * delivered synchronously on the calling thread. Brackets use the same path: creating an item logs
 * its enter line and destroying it logs the exit line. One mutex guards the logger list and the
 * profiler, and it is not held while a logger runs.
 */
#include "Orlo.System.Logging.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Lock guards Loggers and Profiler; the atomics are read and written without it, so a disabled Log
// call costs no locking.
struct TLoggingState {
  std::mutex Lock;
  std::vector<std::shared_ptr<ILogger>> Loggers;
  std::shared_ptr<IProfiler> Profiler;
  std::atomic<bool> Enabled{false};
  std::atomic<bool> Ready{false};
  std::atomic<qint64> NextID{0};
};

// Built on first use, which C++ makes thread-safe, so logging also works from the initializers of
// other static objects.
TLoggingState &State() {
  static TLoggingState Instance;
  return Instance;
}

bool IsMainThread() {
  const QCoreApplication *App = QCoreApplication::instance();
  if (App)
    return QThread::currentThread() == App->thread();
  // Before the application object exists, the process's first thread is the main thread.
  return gettid() == getpid();
}

// Thread 4321 on the main thread with Msg "Start" gives six blanks, then "4321 main=True Start";
// an id longer than ten digits would not be cut.
QString Stamp(const QString &Msg) {
  return QString::number(static_cast<qint64>(gettid())).rightJustified(10, QLatin1Char(' ')) +
         QStringLiteral(" main=") + (IsMainThread() ? QStringLiteral("True") : QStringLiteral("False")) +
         QLatin1Char(' ') + Msg;
}

class TLogItem final : public ILogItem {
public:
  // fetch_add returns the value before the increment, so the first bracket gets "0000000000" and
  // concurrent brackets never share a number.
  TLogItem(const QString &Name, const QString &Params)
      : FID(QStringLiteral("%1").arg(State().NextID.fetch_add(1), 10, 10, QLatin1Char('0'))), FName(Name),
        FParams(Params) {
    TLogging::Log(FName + QStringLiteral(" enter ") + FID, FParams);
  }
  // Log tests the flags again here, so a bracket entered while logging was on leaves no exit line
  // if a flag has been turned off since.
  ~TLogItem() override { TLogging::Log(FName + QStringLiteral(" exit  ") + FID, FParams); }
  TLogItem(const TLogItem &) = delete;
  TLogItem &operator=(const TLogItem &) = delete;

private:
  QString FID;
  QString FName;
  QString FParams;
};

} // namespace

void TLogging::RegisterLogger(const std::shared_ptr<ILogger> &Logger) {
  if (!Logger)
    return;
  TLoggingState &S = State();
  const std::lock_guard<std::mutex> Guard(S.Lock);
  S.Loggers.push_back(Logger);
}

// Matches by pointer identity. A Log call already under way may hold a copy of the list, so Logger
// can still receive a line after this returns.
void TLogging::UnregisterLogger(const std::shared_ptr<ILogger> &Logger) {
  std::shared_ptr<ILogger> Removed;
  {
    TLoggingState &S = State();
    const std::lock_guard<std::mutex> Guard(S.Lock);
    for (auto It = S.Loggers.begin(); It != S.Loggers.end(); ++It) {
      if (*It == Logger) {
        Removed = std::move(*It);
        S.Loggers.erase(It);
        break;
      }
    }
  }
  // Removed is released here, outside the lock: a logger's destructor may itself log.
}

void TLogging::Log(const QString &Msg, const QString &Params) noexcept {
  try {
    TLoggingState &S = State();
    if (!S.Enabled.load() || !S.Ready.load())
      return;
    const QString Stamped = Stamp(Msg);
    std::vector<std::shared_ptr<ILogger>> Loggers;
    {
      const std::lock_guard<std::mutex> Guard(S.Lock);
      // The copy keeps each logger alive during the calls and lets a logger log or unregister
      // itself without deadlocking on the non-recursive mutex.
      Loggers = S.Loggers;
    }
    for (const std::shared_ptr<ILogger> &Logger : Loggers) {
      try {
        Logger->Log(Stamped, Params);
      } catch (...) {
        // A failing logger must not take the line from the others nor reach the caller.
      }
    }
  } catch (...) {
    // Out of memory while formatting: the line is lost, the caller carries on.
  }
}

std::shared_ptr<ILogItem> TLogging::BeginProc(const QString &Name, const QString &Params) {
  if (!LoggingEnabled() || !LoggingReady())
    return nullptr;
  return std::make_shared<TLogItem>(Name, Params);
}

QString TLogging::StampMessage(const QString &Msg) { return Stamp(Msg); }

qint64 TLogging::NextLogItemID() { return State().NextID.load(); }

bool TLogging::LoggingEnabled() { return State().Enabled.load(); }

void TLogging::SetLoggingEnabled(bool Value) { State().Enabled.store(Value); }

bool TLogging::LoggingReady() { return State().Ready.load(); }

void TLogging::SetLoggingReady(bool Value) { State().Ready.store(Value); }

std::shared_ptr<IProfiler> TLogging::GlobalProfiler() {
  TLoggingState &S = State();
  const std::lock_guard<std::mutex> Guard(S.Lock);
  return S.Profiler;
}

void TLogging::SetGlobalProfiler(const std::shared_ptr<IProfiler> &Profiler) {
  // Declared before Guard and so destroyed after it: the replaced profiler is released once the
  // lock is free.
  std::shared_ptr<IProfiler> Old;
  TLoggingState &S = State();
  const std::lock_guard<std::mutex> Guard(S.Lock);
  Old = std::exchange(S.Profiler, Profiler);
}

int TLogging::LoggerCount() {
  TLoggingState &S = State();
  const std::lock_guard<std::mutex> Guard(S.Lock);
  return static_cast<int>(S.Loggers.size());
}
