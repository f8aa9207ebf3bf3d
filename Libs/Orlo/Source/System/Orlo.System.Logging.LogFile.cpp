/*
 * Writes the log of a run to a file, either directly in the calling thread or through a bounded
 * queue that a background thread empties. TFileLogger stamps each line under the thread's FLock,
 * then appends it at once or queues it for TLogThread::run. FLock guards the queue, the flags and
 * the path, while FFileLock serializes file access and may be taken while FLock is held, so the
 * reverse order must not occur. NoteLoss takes FLock itself and has to be called without it.
 * StartLogFile publishes and registers the logger; StopLogFile withdraws it and writes the closing
 * line.
 */
#include "Orlo.System.Logging.LogFile.h"

#include "Orlo.AppFolders.h"
#include "Orlo.System.Exceptions.h"
#include "Orlo.System.StartupFile.h"

#include "Platform.IniFiles.h"
#include "Platform.SysUtils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <utility>

namespace {

using namespace std::chrono_literals;

constexpr auto WritePeriod = 50ms;
const char Utf8Bom[] = "\xEF\xBB\xBF";

// Truncates to whole milliseconds, so 3723004 ms becomes "01:02:03.004". Hours wrap at 24: a run
// of 25 hours shows 01 again.
QString FormatElapsed(std::chrono::steady_clock::duration Elapsed) {
  const qint64 TotalMs = std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed).count();
  const qint64 Hours = (TotalMs / 3600000) % 24;
  const qint64 Minutes = (TotalMs / 60000) % 60;
  const qint64 Seconds = (TotalMs / 1000) % 60;
  const qint64 Ms = TotalMs % 1000;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(Hours, 2, 10, QLatin1Char('0'))
      .arg(Minutes, 2, 10, QLatin1Char('0'))
      .arg(Seconds, 2, 10, QLatin1Char('0'))
      .arg(Ms, 3, 10, QLatin1Char('0'));
}

// Rounds to the nearest millisecond, unlike FormatElapsed: a gap of 1.6 ms is shown as 2.
qint64 RoundedMs(std::chrono::steady_clock::duration Span) {
  return std::llround(std::chrono::duration<double, std::milli>(Span).count());
}

bool HasNonAscii(const QByteArray &Bytes) {
  for (const char Byte : Bytes) {
    // char may be signed, in which case bytes from 0x80 up would compare as negative without the
    // cast.
    if (static_cast<unsigned char>(Byte) >= 0x80)
      return true;
  }
  return false;
}

struct TFileLoggerState {
  std::mutex Lock;
  std::shared_ptr<TFileLogger> Logger;
};

// A function-local static is created on first use, and the language makes that initialization
// thread-safe.
TFileLoggerState &FileLoggerState() {
  static TFileLoggerState State;
  return State;
}

// Reserves a fresh file for this run, so that two runs started in the same second never share a file.
QString ReserveLogFileName(const QString &Folder, const QDateTime &Time) {
  const QString Base = LogFileNameFor(Time);
  for (int Number = 1; Number <= 100; ++Number) {
    // The four characters cut off are ".log", so the second attempt for "x.log" is "x_2.log".
    const QString Name =
        Number == 1 ? Base : Base.left(Base.size() - 4) + QStringLiteral("_%1.log").arg(Number);
    QFile File(Folder + Name);
    // NewOnly creates the file or fails in one step. The empty file left behind when File closes
    // is the reservation.
    if (File.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      return Name;
    // Opening failed although no such file exists, so the name is not the problem and further
    // numbers would fail alike.
    if (!File.exists())
      return Name;
  }
  return Base;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TLogThread

TLogThread::TLogThread() = default;

// run uses the members of this object, so destruction has to wait until it has returned. The stop
// request lets it write the queued lines first.
TLogThread::~TLogThread() {
  RequestStop();
  wait();
}

void TLogThread::RequestStop() {
  {
    // Setting the flag under the lock keeps the writer from missing it between testing its
    // condition and falling asleep.
    const std::lock_guard<std::mutex> Guard(FLock);
    FStopRequested = true;
  }
  FWake.notify_all();
}

// The caller must hold FLock, because folder and file name can be changed from other threads.
QString TLogThread::FilePathLocked() const { return IncludeTrailingPathDelimiter(FFolder) + FFileName; }

// Holds FLock except while writing the file or noting a loss. Each pass takes the whole queue as
// one batch, so many lines cost one file append.
void TLogThread::run() {
  std::unique_lock<std::mutex> Guard(FLock);
  // Dated one period back, so the first batch does not wait.
  auto LastWrite = std::chrono::steady_clock::now() - WritePeriod;
  bool LastFailed = false;
  for (;;) {
    FWake.wait(Guard, [this] { return FStopRequested || FNewLines; });
    // A half-full queue is written early, but a failing file is tried at most once per period.
    FWake.wait_until(Guard, LastWrite + WritePeriod, [this, &LastFailed] {
      return FStopRequested || (!LastFailed && FMessages.size() >= MaxQueuedLines / 2);
    });
    // Read in the same locked step as the queue. A stop that arrives during the write is seen in
    // the next pass, which then takes the remaining lines.
    const bool Stopping = FStopRequested;
    QStringList Batch;
    // Leaves an empty queue behind, so callers can go on logging while the batch is written
    // without the lock.
    Batch.swap(FMessages);
    FNewLines = false;
    const QString Path = FilePathLocked();
    Guard.unlock();

    bool Written = true;
    if (!Batch.isEmpty())
      Written = AppendToFile(Path, Batch.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    LastWrite = std::chrono::steady_clock::now();
    LastFailed = !Written;

    Guard.lock();
    if (!Written) {
      // When stopping there is no second try: the batch counts as lost, and the destructor does
      // not hang on a file that keeps failing.
      if (Stopping) {
        Guard.unlock();
        NoteLoss(Path, Batch.size());
        return;
      }
      // The failed lines go back in front of the newer ones; what exceeds the bound is lost.
      Batch.append(FMessages);
      qint64 Lost = 0;
      if (Batch.size() > MaxQueuedLines) {
        Lost = Batch.size() - MaxQueuedLines;
        // Cuts from the end, so the newest lines go. With a bound of 12, 10 failed lines and 5 new
        // ones keep the first 12 and lose 3.
        Batch.resize(MaxQueuedLines);
      }
      FMessages = std::move(Batch);
      if (Lost > 0) {
        // NoteLoss locks FLock, which is not recursive, so holding it here would deadlock.
        Guard.unlock();
        NoteLoss(Path, Lost);
        Guard.lock();
      }
      // Without new lines the thread sleeps instead of retrying a file that keeps failing.
      continue;
    }
    // Lines queued during the write call for another pass; with the stop flag set, neither wait
    // blocks any more.
    if (Stopping && FMessages.isEmpty())
      return;
  }
}

bool TLogThread::AppendToFile(const QString &Path, const QString &Text) {
  // An exception that left run would end the program, so each failure, including lack of memory,
  // becomes false.
  try {
    const std::lock_guard<std::mutex> Guard(FFileLock);
    const QByteArray Bytes = Text.toUtf8();
    // A pure ASCII log needs no mark. The first text with other characters triggers the check, and
    // FHasBom spares later calls from reading the file again.
    if (!FHasBom && HasNonAscii(Bytes)) {
      QByteArray Existing;
      {
        QFile Old(Path);
        if (Old.exists()) {
          if (!Old.open(QIODevice::ReadOnly))
            return false;
          Existing = Old.readAll();
        }
      }
      if (!Existing.startsWith(Utf8Bom)) {
        // The file so far is ASCII, so behind a byte-order mark it reads the same as UTF-8.
        QSaveFile Rewritten(Path);
        if (!Rewritten.open(QIODevice::WriteOnly))
          return false;
        Rewritten.write(Utf8Bom, 3);
        Rewritten.write(Existing);
        Rewritten.write(Bytes);
        // QSaveFile remembers failed writes and reports them in commit, so one test covers all
        // three. Until commit succeeds, the old file stays as it was.
        if (!Rewritten.commit())
          return false;
        FHasBom = true;
        return true;
      }
      // The file already starts with the mark, so the text is simply appended below.
      FHasBom = true;
    }
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append))
      return false;
    const bool Complete = File.write(Bytes) == Bytes.size();
    File.close();
    // Buffered data reaches the file at close, so an error such as a full disk may show up only
    // now.
    return Complete && File.error() == QFileDevice::NoError;
  } catch (...) {
    return false;
  }
}

// Adds every loss to the count but warns once per thread object. The warning is issued after FLock
// is released, so a message handler that logs again cannot block on it.
void TLogThread::NoteLoss(const QString &Path, qint64 Count) {
  bool First = false;
  {
    const std::lock_guard<std::mutex> Guard(FLock);
    FLostLines += Count;
    First = !FLossNoted;
    FLossNoted = true;
  }
  if (First)
    qWarning("The log file %s cannot be written; log lines are being lost.", qUtf8Printable(Path));
}

// ---------------------------------------------------------------------------------------------------------
// TFileLogger

TFileLogger::TFileLogger(bool Cached)
    : FStartTime(QDateTime::currentDateTime()), FStartTick(std::chrono::steady_clock::now()),
      FLastTick(FStartTick), FLogThread(std::make_unique<TLogThread>()), FCached(Cached) {
  // Set before start, while no other thread can see the object, so no lock is needed.
  FLogThread->FEnabled = true;
  FLogThread->start();
}

// Destroying FLogThread stops the writer and waits for it, so queued lines are still tried before
// the logger is gone.
TFileLogger::~TFileLogger() = default;

void TFileLogger::Log(const QString &Msg, const QString &Params) {
  std::unique_lock<std::mutex> Guard(FLogThread->FLock);
  if (!FLogThread->FEnabled)
    return;
  WriteLineLocked(Guard, Msg, Params);
}

void TFileLogger::LogLast(const QString &Msg, const QString &Params) {
  std::unique_lock<std::mutex> Guard(FLogThread->FLock);
  if (!FLogThread->FEnabled)
    return;
  // Switched off under the same lock that covers the write. Callers waiting for the lock then find
  // logging disabled, and no line can follow this one. WriteLineLocked does not test the flag
  // itself.
  FLogThread->FEnabled = false;
  WriteLineLocked(Guard, Msg, Params);
}

// Needs Guard locked on entry but may return with it released, so callers must not touch guarded
// state afterwards.
void TFileLogger::WriteLineLocked(std::unique_lock<std::mutex> &Guard, const QString &Msg,
                                  const QString &Params) {
  const auto Now = std::chrono::steady_clock::now();
  const QString Line = FormatElapsed(Now - FStartTick) + QStringLiteral("     ") +
                       QString::number(RoundedMs(Now - FLastTick)).rightJustified(6, QLatin1Char(' ')) +
                       QLatin1Char(' ') + Msg + QLatin1Char(' ') + Params;
  // The gap shown in a line is measured from the previous one: lines at 12 ms and 17 ms after the
  // start show 5 in the second.
  FLastTick = Now;
  TLogThread &Thread = *FLogThread;
  // Copied while the lock is held, because NoteLoss needs the path after it is released.
  const QString Path = Thread.FilePathLocked();

  if (!FCached) {
    // Appending under the lock keeps lines of concurrent callers in the order of their time stamps.
    if (Thread.AppendToFile(Path, Line + QStringLiteral("\r\n")))
      return;
    Guard.unlock();
    Thread.NoteLoss(Path, 1);
    return;
  }

  // A full queue drops the new line instead of making the caller wait for the disk.
  const bool Full = Thread.FMessages.size() >= TLogThread::MaxQueuedLines;
  if (!Full)
    Thread.FMessages.append(Line);
  // A dropped line still wakes the writer: the file may be writable again, and the queue must drain.
  const bool Wake = !Thread.FNewLines || Thread.FMessages.size() == TLogThread::MaxQueuedLines / 2;
  // Set only after Wake was computed, which needs the old value: the writer is woken by the first
  // line since its last batch and again at half full, not by each line.
  Thread.FNewLines = true;
  Guard.unlock();
  if (Wake)
    Thread.FWake.notify_one();
  if (Full)
    Thread.NoteLoss(Path, 1);
}

bool TFileLogger::Enabled() const {
  const std::lock_guard<std::mutex> Guard(FLogThread->FLock);
  return FLogThread->FEnabled;
}

// Lines queued earlier are still written after switching off; the flag stops only new ones.
void TFileLogger::SetEnabled(bool Value) {
  const std::lock_guard<std::mutex> Guard(FLogThread->FLock);
  FLogThread->FEnabled = Value;
}

QString TFileLogger::Folder() const {
  const std::lock_guard<std::mutex> Guard(FLogThread->FLock);
  return FLogThread->FFolder;
}

// Queued lines do not carry a path, so those not yet taken by the writer go to the new folder too.
void TFileLogger::SetFolder(const QString &Value) {
  const std::lock_guard<std::mutex> Guard(FLogThread->FLock);
  FLogThread->FFolder = Value;
}

QString TFileLogger::FileName() const {
  const std::lock_guard<std::mutex> Guard(FLogThread->FLock);
  return FLogThread->FFileName;
}

void TFileLogger::SetFileName(const QString &Value) {
  const std::lock_guard<std::mutex> Guard(FLogThread->FLock);
  FLogThread->FFileName = Value;
}

QString TFileLogger::FilePath() const {
  const std::lock_guard<std::mutex> Guard(FLogThread->FLock);
  return FLogThread->FilePathLocked();
}

// ---------------------------------------------------------------------------------------------------------
// The log of the run

QString LogFileNameFor(const QDateTime &Time) {
  return Time.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".log");
}

// Returns a shared owner, so the logger stays alive for the caller even if StopLogFile runs
// meanwhile; null when no log is running.
std::shared_ptr<TFileLogger> FileLogger() {
  TFileLoggerState &State = FileLoggerState();
  const std::lock_guard<std::mutex> Guard(State.Lock);
  return State.Logger;
}

void StartLogFile() {
  if (FileLogger())
    return;
  const TIniFile StartupFile(StartupFileName());
  // Logging is off unless the startup file turns it on, whereas caching is on unless it is turned
  // off there.
  if (!StartupFile.ReadBool(QStringLiteral("Log"), QStringLiteral("Enabled"), false))
    return;
  const bool Cached = StartupFile.ReadBool(QStringLiteral("Log"), QStringLiteral("Cached"), true);
  const std::shared_ptr<IAppFolders> Folders = AppFolders();
  if (!Folders)
    throw ECustomException(QStringLiteral("The log file cannot be started before the data folders are set."));
  const QString Folder = QDir::cleanPath(Folders->GetUserDataPath() + QStringLiteral("/Log")) + QLatin1Char('/');

  TLogging::SetLoggingEnabled(true);
  auto Logger = std::make_shared<TFileLogger>(Cached);
  Logger->SetFolder(Folder);
  // A folder that cannot be made shows up as lost lines at the first write, reported once.
  QDir().mkpath(Folder);
  // Comes after mkpath, since reserving the name creates the file in that folder.
  Logger->SetFileName(ReserveLogFileName(Folder, Logger->StartTime()));
  {
    TFileLoggerState &State = FileLoggerState();
    const std::lock_guard<std::mutex> Guard(State.Lock);
    State.Logger = Logger;
  }
  // Registered only once folder and file name are set, so no line is written to an incomplete
  // path.
  TLogging::RegisterLogger(Logger);
  TLogging::Log(QStringLiteral("Program started"));
}

void StopLogFile() {
  std::shared_ptr<TFileLogger> Logger;
  {
    TFileLoggerState &State = FileLoggerState();
    const std::lock_guard<std::mutex> Guard(State.Lock);
    // Takes the logger out in one locked step, so of two concurrent calls only one closes it and
    // the other finds null.
    Logger = std::exchange(State.Logger, nullptr);
  }
  if (!Logger)
    return;
  TLogging::UnregisterLogger(Logger);
  // Threads that fetched the logger list earlier may still call it: LogLast closes it in the same step, so
  // "Program stopped" stays the last line.
  if (TLogging::LoggingEnabled() && TLogging::LoggingReady())
    Logger->LogLast(TLogging::StampMessage(QStringLiteral("Program stopped")), QString());
  else
    Logger->SetEnabled(false);
}
