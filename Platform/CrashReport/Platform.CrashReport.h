// The crash report: "Exception", CR LF, what is known of the failure and a backtrace, written to the log file of
// the run and to standard error when the program dies.
#pragma once

#include <QString>

/// Installs the handlers of a dying process: `std::set_terminate`, and SIGSEGV, SIGABRT, SIGBUS, SIGFPE and
/// SIGILL. Each writes the report (`WriteCrashReport`, from a signal with only async-signal-safe calls) once per
/// process; then the handler that was in place before (a sanitizer's report, for one) or the default action ends
/// the process, never with status 0. Installing again changes nothing. Main thread, at start-up.
void InstallCrashReport();
/// Restores the handlers that were in place before `InstallCrashReport`.
void UninstallCrashReport();

/// The file the report is appended to besides standard error (the log file of the run); empty: standard error
/// only. A name longer than the system's path limit is ignored. Any thread.
void SetCrashReportFile(const QString &FileName);
/// The file set with `SetCrashReportFile`.
QString CrashReportFile();

/// Appends "Exception" CR LF, Details followed by CR LF (when not empty) and one line per frame of the calling
/// thread's stack to the report file (when set) and to standard error. Never throws; nothing is allocated
/// once the first call or `InstallCrashReport` has run, apart from Details' conversion.
void WriteCrashReport(const QString &Details) noexcept;
