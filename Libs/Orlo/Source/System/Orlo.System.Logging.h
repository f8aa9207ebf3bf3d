// The logging front: stamps each message with the calling thread and hands it to the registered loggers.
#pragma once

#include "Platform.Types.h"

#include <QString>

#include <memory>

/// A destination of log lines (the file logger is the only one in the program).
class ILogger {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{626E71D9-94DF-47A1-A343-2FF3218992E1}");

  virtual ~ILogger() = default;
  /// Writes one stamped message with its parameters. May be called from any thread.
  virtual void Log(const QString &Msg, const QString &Params) = 0;
};

/// The handle `TLogging::BeginProc` returns; releasing the last reference logs the end of the bracket.
class ILogItem {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{3CED4086-2861-485A-BF0E-35023898D31F}");

  virtual ~ILogItem() = default;
};

/// The call profiler's interface, declared here so that the profiler can install itself without this unit
/// knowing it.
class IProfiler {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{B87BF6F6-CFE5-4310-9024-EF4EE5163412}");

  virtual ~IProfiler() = default;
  /// Opens a timed bracket titled Name + " " + Params and returns its handle (releasing it ends the bracket),
  /// or nullptr when profiling is off or the caller is not the main thread.
  virtual std::shared_ptr<ILogItem> BeginProc(const QString &Name, const QString &Params) = 0;
};

/// Class-only logging front (no instances). `Log` may be called from any thread and never throws.
class TLogging {
public:
  TLogging() = delete;

  /// Appends Logger to the registered loggers (no duplicate test). Called at start-up, before other threads log.
  static void RegisterLogger(const std::shared_ptr<ILogger> &Logger);
  /// Removes the first registration of Logger and drops the list's reference; nothing when absent.
  static void UnregisterLogger(const std::shared_ptr<ILogger> &Logger);

  /// Formats Msg as "%10d main=%s %s" (thread id, True/False for the main thread, Msg) and, when both
  /// `LoggingEnabled` and `LoggingReady` are on, hands it with Params to every logger in registration order on
  /// the calling thread. A logger's failure is swallowed (and the remaining loggers still get the line): logging
  /// is called from destructors and validity checks, so it never throws.
  static void Log(const QString &Msg, const QString &Params = QString()) noexcept;
  /// The stamped form of Msg that `Log` hands to the loggers: the calling thread's Linux thread id
  /// right-aligned in 10 places, " main=", "True" or "False", a blank and Msg. Any thread.
  static QString StampMessage(const QString &Msg);

  /// Opens a bracket: when both flags are on, logs Name + " enter " + ID with Params and returns the item whose
  /// release logs Name + " exit  " + ID; otherwise returns nullptr and takes no sequence number. IDs are ten
  /// digits from a process-wide counter starting at 0.
  static std::shared_ptr<ILogItem> BeginProc(const QString &Name, const QString &Params = QString());
  /// The sequence number the next bracket will take (read only: nothing is consumed). Any thread.
  static qint64 NextLogItemID();

  /// Set by the log-file unit when the "Log" switch is on and by the profiler when "Profiler" is on.
  static bool LoggingEnabled();
  static void SetLoggingEnabled(bool Value);
  /// Set by the program's start-up once the application object is initialized; lines before it are dropped.
  static bool LoggingReady();
  static void SetLoggingReady(bool Value);

  /// The installed profiler, or nullptr.
  static std::shared_ptr<IProfiler> GlobalProfiler();
  static void SetGlobalProfiler(const std::shared_ptr<IProfiler> &Profiler);

  /// The number of registered loggers (for start-up checks and tests).
  static int LoggerCount();
};
