// The crash report: written to the report file and standard error by a dying process, with a backtrace.
#include "Platform.CrashReport.h"

#include "TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <exception>
#include <stdexcept>

#include <sys/mman.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace {

// The report as written: "Exception", CR LF, the details, CR LF, then at least one frame line.
void ExpectReport(const QByteArray &Text, const QByteArray &Details) {
  ASSERT_TRUE(Text.startsWith("Exception\r\n")) << Text.left(200).constData();
  const QByteArray Rest = Text.mid(11);
  EXPECT_TRUE(Rest.startsWith(Details + "\r\n")) << Rest.left(200).constData();
  const QByteArray Frames = Rest.mid(Details.size() + 2);
  EXPECT_GE(Frames.count('\n'), 1) << "no backtrace";
  // backtrace_symbols_fd names the binary of every frame, followed by the frame's address in brackets.
  EXPECT_TRUE(Frames.contains("[0x")) << Frames.left(200).constData();
}

[[noreturn]] void ThrowIntoTerminate() {
  InstallCrashReport();
  try {
    throw std::runtime_error("escaped on purpose");
  } catch (...) {
    std::terminate();
  }
}

// A real fault, not a sent signal: the write to a read-only page faults again once the handler returns.
[[noreturn]] void WriteToReadOnlyPage() {
  InstallCrashReport();
  void *Page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int *>(Page) = 1;
  std::abort();
}

[[noreturn]] void RaiseSignal(int Signal) {
  InstallCrashReport();
  ::raise(Signal);
  std::abort();
}

} // namespace

TEST(CrashReport, WritesExceptionDetailsAndFramesToTheFile) {
  QTemporaryDir Folder;
  const QString File = Folder.filePath(QStringLiteral("run.log"));
  ASSERT_TRUE(TestSupport::WriteFile(File, "12:00:00.000      0 earlier line \r\n"));
  SetCrashReportFile(File);
  EXPECT_EQ(CrashReportFile(), File);
  WriteCrashReport(QStringLiteral("Something failed"));
  SetCrashReportFile(QString());
  EXPECT_TRUE(CrashReportFile().isEmpty());

  const QByteArray Text = TestSupport::ReadFile(File);
  ASSERT_TRUE(Text.startsWith("12:00:00.000      0 earlier line \r\n")) << "the log so far must stay";
  ExpectReport(Text.mid(Text.indexOf("Exception")), "Something failed");
}

// The process ended by a signal, or with a status other than 0 (a sanitizer's handler, called after the report,
// ends the process with its own status).
bool DiedBadly(int Status) { return WIFSIGNALED(Status) || (WIFEXITED(Status) && WEXITSTATUS(Status) != 0); }

TEST(CrashReportDeathTest, DyingProcessReportsOnceAndNeverEndsWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char *Name;
    void (*Die)();
    QByteArray Details;
  };
  const Case Cases[] = {
      {"TerminateAfterAnException", [] { ThrowIntoTerminate(); },
       "std::terminate after an unhandled exception (std::runtime_error): escaped on purpose"},
      {"TerminateWithoutException", [] { InstallCrashReport(); std::terminate(); }, "std::terminate"},
      {"SegmentationFault", [] { RaiseSignal(SIGSEGV); }, "Fatal signal: SIGSEGV"},
      {"WriteToReadOnlyMemory", [] { WriteToReadOnlyPage(); }, "Fatal signal: SIGSEGV"},
      {"Abort", [] { RaiseSignal(SIGABRT); }, "Fatal signal: SIGABRT"},
      {"BusError", [] { RaiseSignal(SIGBUS); }, "Fatal signal: SIGBUS"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QTemporaryDir Folder;
    const QString File = Folder.filePath(QStringLiteral("run.log"));
    SetCrashReportFile(File);
    EXPECT_EXIT(C.Die(), DiedBadly, "Exception");
    SetCrashReportFile(QString());
    const QByteArray Text = TestSupport::ReadFile(File);
    ExpectReport(Text, C.Details);
    EXPECT_EQ(Text.count("Exception\r\n"), 1) << "reported once";
  }
}

TEST(CrashReport, UninstallRestoresThePreviousHandlers) {
  std::terminate_handler Before = std::get_terminate();
  struct sigaction Previous = {};
  sigaction(SIGSEGV, nullptr, &Previous);
  InstallCrashReport();
  InstallCrashReport();
  EXPECT_NE(std::get_terminate(), Before);
  UninstallCrashReport();
  EXPECT_EQ(std::get_terminate(), Before);
  struct sigaction After = {};
  sigaction(SIGSEGV, nullptr, &After);
  EXPECT_EQ(After.sa_handler, Previous.sa_handler);
}
