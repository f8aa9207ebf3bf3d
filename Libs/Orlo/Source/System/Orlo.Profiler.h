// The optional call profiler of the main thread: timed brackets summed by title and a CSV report at the end.
#pragma once

#include "Orlo.Containers.Hash.h"
#include "Orlo.Containers.LIFO.h"
#include "Orlo.System.Logging.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

/// The handle of one timed bracket, handed out by `TProfiler::BeginProc`. Releasing the last reference ends
/// the bracket (as `End` does, but a bracket released out of order is then logged and dropped instead of
/// raising, because a release cannot raise).
class IFunctionCall : public ILogItem {
public:
  /// Ends the bracket: reads the counter, takes the bracket off the profiler's stack, adds its time to the
  /// enclosing bracket's nested time and counts it. Raises `Exception` "Expected "<title>", found "<top
  /// title>" on stack" when it is not the innermost open bracket; it then stays open and uncounted. A second
  /// call does nothing. Main thread.
  virtual void End() = 0;
};

/// The summed figures of all brackets of one title. Owned by the profiler's container.
class TProfilerEntry : public TIndexableObject {
public:
  explicit TProfilerEntry(const QString &Title) : FTitle(Title) {}

  /// The title (the container's key).
  QString GetKeyValue() const override { return FTitle; }

  /// The title: the bracket's name, a blank and its parameters.
  const QString &Title() const { return FTitle; }
  /// The number of finished brackets.
  qint32 Calls() const { return FCalls; }
  /// Own time in counter ticks: the brackets' time less the time of brackets nested in them.
  qint64 Time() const { return FTime; }
  /// Total time in counter ticks.
  qint64 TotalTime() const { return FTotalTime; }

private:
  friend class TProfiler;

  QString FTitle;
  qint32 FCalls = 0;
  qint64 FTime = 0;
  qint64 FTotalTime = 0;
};

/// The performance counter a profiler reads: ticks of a monotonic clock.
using TProfilerCounter = std::function<qint64()>;

/// One open bracket: pushed on the profiler's stack at creation (its start read last), popped when it ends.
class TFunctionCall : public IFunctionCall {
public:
  /// The procedure told about a finished bracket.
  using TLogProc = std::function<void(const TFunctionCall &Call)>;

  /// Stores the arguments, pushes itself on Stack and reads Counter into `Start` as its last step. KeepAlive
  /// keeps the owner of Stack and Log alive while the bracket exists.
  TFunctionCall(const QString &Name, TLIFO<TFunctionCall> &Stack, TLogProc Log, TProfilerCounter Counter,
                std::shared_ptr<void> KeepAlive);
  /// Ends the bracket when it is still open; out of order it is logged, taken off the stack and not counted.
  ~TFunctionCall() override;
  TFunctionCall(const TFunctionCall &) = delete;
  TFunctionCall &operator=(const TFunctionCall &) = delete;

  /// See `IFunctionCall::End`.
  void End() override;

  /// The title: the bracket's name, a blank and its parameters.
  const QString &Title() const { return FTitle; }
  /// The counter reading at the start.
  qint64 Start() const { return FStart; }
  /// The counter reading at the end (0 while open).
  qint64 Stop() const { return FStop; }
  /// Ticks spent in brackets nested in this one.
  qint64 Children() const { return FChildren; }

private:
  QString FTitle;
  qint64 FStart = 0;
  qint64 FStop = 0;
  qint64 FChildren = 0;
  TLIFO<TFunctionCall> *FStack = nullptr;
  TLogProc FLog;
  TProfilerCounter FCounter;
  std::shared_ptr<void> FKeepAlive;
  bool FEnded = false;
};

/// The profiler: sums finished brackets by title and writes them as a CSV report. Create it with
/// std::make_shared (brackets keep it alive). Main thread only: nothing is locked.
class TProfiler : public IProfiler, public std::enable_shared_from_this<TProfiler> {
public:
  /// A profiler reading Counter (Frequency ticks per second); without a counter it reads the monotonic clock
  /// in nanoseconds. Folder and file name are empty until set.
  explicit TProfiler(TProfilerCounter Counter = {}, qint64 Frequency = 0);
  /// Writes the report when `WriteReport` has not run (a failure is reported on standard error, since a
  /// destructor cannot raise), then frees the entries.
  ~TProfiler() override;
  TProfiler(const TProfiler &) = delete;
  TProfiler &operator=(const TProfiler &) = delete;

  /// Opens a bracket titled Name + " " + Params, on the main thread while `ProfilingEnabled`; otherwise
  /// answers nullptr and costs nothing. The caller holds the handle for the duration of the work; its end
  /// counts the bracket and logs Name + " exit" with Params.
  std::shared_ptr<ILogItem> BeginProc(const QString &Name, const QString &Params) override;
  /// `BeginProc` with the bracket handle's own type, for callers that end brackets explicitly.
  std::shared_ptr<IFunctionCall> BeginCall(const QString &Name, const QString &Params);
  /// Adds a finished bracket to the entry of its title (made on first use): one call, its own time
  /// (stop − start − nested time) and its total time.
  void LogCall(const TFunctionCall &Call);

  /// The report's lines: the header "Procedure,Calls,Counter,Time(μs),Time/Call(μs),Percent,TotalTime(μs),
  /// OwnPercent", then per entry, in container order, the quoted title (inner quotes doubled), calls, own
  /// ticks, own µs, own µs per call, own share of all own time in percent (0.00 when all own time is 0),
  /// total µs and own share of total time in percent (0.00 when the total is 0); numbers with two decimals
  /// and "." as separator (a decimal comma would split the columns). Empty when nothing was recorded.
  QStringList ReportLines();
  /// Saves `ReportLines` as UTF-8 (with byte-order mark, for the "μ") to `Folder` + `FileName` ("_2", "_3",
  /// ... before ".csv" when that file exists), unless nothing was recorded or no folder and file name were
  /// set. Runs once; later calls do nothing. Raises `EInOutError` when the file cannot be written.
  void WriteReport();

  /// The entries, keyed by title.
  const THashContainer &LogData() const { return FLogData; }
  /// Counter ticks per second.
  qint64 Frequency() const { return FFrequency; }

  /// The report's folder.
  QString Folder() const { return FFolder; }
  void SetFolder(const QString &Value) { FFolder = Value; }
  /// The report's file name inside `Folder`.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString &Value) { FFileName = Value; }

private:
  void CallEnded(const TFunctionCall &Call, const QString &Name, const QString &Params);

  THashContainer FLogData{true};
  TLIFO<TFunctionCall> FStack{false};
  qint64 Freq = 0;
  qint64 Total = 0;
  qint32 FTotalCalls = 0;
  QStringList FReport;
  QString FFileName;
  QString FFolder;
  TProfilerCounter FCounter;
  qint64 FFrequency = 0;
  bool FReportWritten = false;
};

/// The profiling switch: off at load, on while the profiler started from the start-up file runs. `BeginProc`
/// needs it. Any thread.
bool ProfilingEnabled();
/// Sets the profiling switch (start-up and tests).
void SetProfilingEnabled(bool Value);

/// The profiler started by `StartProfiler`, or nullptr. Main thread.
std::shared_ptr<TProfiler> ProfilerInstance();

/// "yyyy-mm-dd_hhnnss.csv" for Time (24-hour clock).
QString FormatProfileFileName(const QDateTime &Time);

/// Deletes every entry directly in Folder (no sub-folders) whose own last-modification time is more than 7
/// days before Now. Symbolic links are never followed: a link is judged and removed as itself (its target is
/// left alone), and nothing happens when Folder itself is a link or no folder. Deletion failures are ignored.
void DeleteOldProfilerFiles(const QString &Folder, const QDateTime &Now = QDateTime::currentDateTime());

/// The profiler's start, after the log file (see Tessera.Registration.h). When section "Profiler" key
/// "Enabled" of the start-up file is on (default off): makes the user data folder's "Profiling/" folder with
/// its parents, turns `ProfilingEnabled` and `TLogging::LoggingEnabled` on, creates `ProfilerInstance`
/// writing to that folder under `FormatProfileFileName` of now, runs `DeleteOldProfilerFiles` and installs
/// the profiler as `TLogging::GlobalProfiler`. Nothing when the switch is off or the profiler runs already.
/// Raises ECustomException (before changing anything) when no data folder service is set or the user data
/// folder cannot be determined, and `EInOutError` when the folder cannot be made. Main thread.
void StartProfiler();
/// The profiler's end: turns `ProfilingEnabled` off, clears `TLogging::GlobalProfiler` and
/// `ProfilerInstance`, and writes the report (only when something was recorded). Raises `EInOutError` when
/// the report cannot be saved; the profiler is gone either way. Nothing when no profiler runs. Main thread.
void StopProfiler();
