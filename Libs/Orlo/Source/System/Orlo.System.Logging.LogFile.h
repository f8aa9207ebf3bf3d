// The per-run log file: a logger that writes one text file per run, directly or through a writer thread.
#pragma once

#include "Orlo.System.Logging.h"

#include <QDateTime>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class TFileLogger;

/// The writer thread of a cached file logger, and the keeper of the logger's file name, folder, `Enabled` flag
/// and queue. It sleeps on a condition variable while the queue is empty; once lines are queued it appends
/// them at most once per 50 ms (sooner when the queue is half full or a stop is requested). A failed write
/// keeps the thread running: the lines stay queued (at most `MaxQueuedLines`; later lines are dropped and the
/// loss is reported once on standard error) and are tried again when new lines arrive or at the stop. Owned by
/// its `TFileLogger`.
class TLogThread : public QThread {
public:
  /// Most lines kept in memory while the file cannot be written.
  static constexpr qsizetype MaxQueuedLines = 10000;

  TLogThread();
  /// Requests the stop, waits for the last pass (which writes every queued line) and ends.
  ~TLogThread() override;
  TLogThread(const TLogThread &) = delete;
  TLogThread &operator=(const TLogThread &) = delete;

  /// Asks the thread to write what is queued and end. Any thread; returns at once.
  void RequestStop();

protected:
  void run() override;

private:
  friend class TFileLogger;

  /// Folder + FileName, with "/" between them when the folder lacks it. Caller holds FLock.
  QString FilePathLocked() const;
  /// Appends Text as UTF-8 to Path: plain while every text is ASCII, with the whole file rewritten behind a
  /// UTF-8 byte-order mark at the first non-ASCII text. False when the file cannot be written. Never throws.
  bool AppendToFile(const QString &Path, const QString &Text);
  /// Reports the first loss of log lines on standard error; later losses are only counted.
  void NoteLoss(const QString &Path, qint64 Count);

  QString FFileName;
  bool FEnabled = false;
  QStringList FMessages;
  mutable std::mutex FLock;
  QString FFolder;
  std::condition_variable FWake;
  bool FStopRequested = false;
  bool FNewLines = false;
  std::mutex FFileLock;
  bool FHasBom = false;
  bool FLossNoted = false;
  qint64 FLostLines = 0;
};

/// The file logger: formats each line as "hh:nn:ss.zzz   " (time since creation, hours wrapping after 24),
/// two blanks, the milliseconds since the previous line right-aligned in 6 places, a blank, the message, a
/// blank, the parameters and CR LF; then queues it for the writer thread (cached) or appends it at once
/// (direct). Never throws into the caller: a failed direct append loses the line and is reported once on
/// standard error. All members may be called from any thread.
class TFileLogger : public ILogger {
public:
  /// Records the creation time and starts the writer thread. Enabled is on; Folder and FileName are empty
  /// until set (they must be set before the logger is registered).
  explicit TFileLogger(bool Cached = true);
  /// Stops the writer thread after it has written every queued line.
  ~TFileLogger() override;
  TFileLogger(const TFileLogger &) = delete;
  TFileLogger &operator=(const TFileLogger &) = delete;

  /// Writes one line (see the class) when `Enabled`; nothing otherwise.
  void Log(const QString &Msg, const QString &Params) override;
  /// Writes one line as `Log` does and turns `Enabled` off in the same step, so that no line can follow it.
  void LogLast(const QString &Msg, const QString &Params);

  /// Whether lines are written; on from creation, off after `LogLast`.
  bool Enabled() const;
  /// Switches writing on or off; takes effect for the next line.
  void SetEnabled(bool Value);
  /// The log folder (normally ending with "/").
  QString Folder() const;
  /// Sets the log folder; set once, before the logger is registered. The folder is not created here.
  void SetFolder(const QString &Value);
  /// The file name inside `Folder`.
  QString FileName() const;
  /// Sets the file name; set once, before the logger is registered.
  void SetFileName(const QString &Value);
  /// The full path of the log file.
  QString FilePath() const;

  /// True when lines go through the writer thread.
  bool Cached() const { return FCached; }
  /// The local time at creation; the file name is made from it.
  const QDateTime &StartTime() const { return FStartTime; }

private:
  /// Builds the line and queues or appends it. Caller holds the writer thread's lock (passed as Guard).
  void WriteLineLocked(std::unique_lock<std::mutex> &Guard, const QString &Msg, const QString &Params);

  QDateTime FStartTime;
  std::chrono::steady_clock::time_point FStartTick;
  std::chrono::steady_clock::time_point FLastTick;
  std::unique_ptr<TLogThread> FLogThread;
  bool FCached = true;
};

/// "yyyy-mm-dd_hhnnss.log" for Time (24-hour clock).
QString LogFileNameFor(const QDateTime &Time);

/// The process-wide file logger, or nullptr while logging to a file is off. Any thread.
std::shared_ptr<TFileLogger> FileLogger();

/// Starts the log file of the run. Call once at start-up, after `RegisterOrloSystem` and after the
/// application has fixed its data folders (`AppFolders` holds the final service): see Tessera.Registration.h.
/// Reads section "Log" of the start-up file (`StartupFileName`); when "Enabled" is on: sets
/// `TLogging::LoggingEnabled`, creates the file logger (cached unless "Cached" is 0), points it at
/// `AppFolders()->GetUserDataPath()` + "Log/" (created with its parents when missing), names the file after the
/// start time ("yyyy-mm-dd_hhnnss.log"; "_2", "_3", ... are added before ".log" when a file of that name
/// exists already), registers it with `TLogging` and logs "Program started" (dropped unless
/// `LoggingReady`). Nothing happens when the switch is off or the log file is already started. Throws
/// ECustomException (before changing anything) when the switch is on but the user data folder cannot be
/// determined. Main thread.
void StartLogFile();

/// Ends the log file: logs "Program stopped" as the last line (when `LoggingEnabled` and `LoggingReady`),
/// unregisters the file logger and releases it, which writes every queued line. Nothing when no log file was
/// started. Does not change `LoggingEnabled`. Main thread.
void StopLogFile();
