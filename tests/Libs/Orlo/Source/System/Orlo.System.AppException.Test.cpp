/*
 * Checks how a caught exception is reported, either through an installed hook or as one line on
 * standard error. The tests throw, catch, and call HandleApplicationException inside the catch
 * block, because it takes no argument and works on the exception being handled. The hook is
 * process-wide, so THookScope swaps it for one test, while CaptureStandardError redirects the
 * descriptor around each call.
 */
#include "Orlo.System.AppException.h"

#include "Orlo.System.Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace {

// Runs Body with standard error redirected into a pipe and answers what was written. The output of these
// tests is a line or two, far below a pipe's capacity, so nothing blocks.
QByteArray CaptureStandardError(const std::function<void()> &Body) {
  int Pipe[2];
  if (pipe(Pipe) != 0)
    return "pipe failed";
  // Text buffered earlier must reach the real standard error and not the pipe.
  std::fflush(stderr);
  const int Saved = dup(STDERR_FILENO);
  dup2(Pipe[1], STDERR_FILENO);
  // Descriptor 2 is now the one write end. Restoring it below closes that end, which lets the read
  // loop see the end of the data; with a write end still open, the last read would wait forever.
  close(Pipe[1]);
  Body();
  std::fflush(stderr);
  dup2(Saved, STDERR_FILENO);
  close(Saved);
  QByteArray Output;
  char Buffer[256];
  ssize_t Count;
  while ((Count = read(Pipe[0], Buffer, sizeof(Buffer))) > 0)
    Output.append(Buffer, Count);
  close(Pipe[0]);
  return Output;
}

// Restores the hook that was installed before the test.
class THookScope {
public:
  // Installing a hook returns the one it replaces, which is all the destructor needs.
  explicit THookScope(TApplicationExceptionHook Hook) : FPrevious(SetApplicationExceptionHook(std::move(Hook))) {}
  ~THookScope() { SetApplicationExceptionHook(FPrevious); }
  THookScope(const THookScope &) = delete;
  THookScope &operator=(const THookScope &) = delete;

private:
  TApplicationExceptionHook FPrevious;
};

struct Case {
  const char *Name;
  std::function<void()> Raise;
  QString ClassName;
  QString Message;
  QByteArray StandardError;
};

// The thrown int has no message to show, so a fixed text stands in for the class name, the message
// is empty, and the output has no colon.
std::vector<Case> Cases() {
  return {
      {"CustomException", [] { throw ECustomException(QStringLiteral("Database is locked")); },
       QStringLiteral("ECustomException"), QStringLiteral("Database is locked"),
       "ECustomException: Database is locked\n"},
      {"PlatformException", [] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); },
       QStringLiteral("EConvertError"), QStringLiteral("'x' is not a valid integer value"),
       "EConvertError: 'x' is not a valid integer value\n"},
      {"StandardException", [] { throw std::runtime_error("disk full"); }, QStringLiteral("std::runtime_error"),
       QStringLiteral("disk full"), "std::runtime_error: disk full\n"},
      {"AnythingElse", [] { throw 42; }, QStringLiteral("Unknown exception"), QString(), "Unknown exception\n"},
  };
}

} // namespace

TEST(AppException, WithoutHookWritesClassAndMessageToStandardError) {
  // An empty function means no hook. The braces matter, since parentheses here would declare a
  // function instead of an object.
  const THookScope NoHook{TApplicationExceptionHook()};
  for (const Case &C : Cases()) {
    SCOPED_TRACE(C.Name);
    const QByteArray Output = CaptureStandardError([&C] {
      try {
        C.Raise();
      } catch (...) {
        HandleApplicationException();
      }
    });
    EXPECT_EQ(Output, C.StandardError);
  }
}

TEST(AppException, HookReceivesTheExceptionBeingHandled) {
  int Calls = 0;
  QString ClassName;
  QString Message;
  const THookScope Hook([&](const std::exception_ptr &Error) {
    ++Calls;
    ClassName = ExceptionClassName(Error);
    Message = ExceptionMessage(Error);
  });
  for (const Case &C : Cases()) {
    SCOPED_TRACE(C.Name);
    Calls = 0;
    const QByteArray Output = CaptureStandardError([&C] {
      try {
        C.Raise();
      } catch (...) {
        HandleApplicationException();
      }
    });
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(ClassName, C.ClassName);
    EXPECT_EQ(Message, C.Message);
    EXPECT_TRUE(Output.isEmpty());
  }
}

TEST(AppException, FailingHookFallsBackToStandardError) {
  // The hook's own exception is swallowed, and the output names the original one, not "hook
  // failed".
  const THookScope Hook([](const std::exception_ptr &) { throw std::logic_error("hook failed"); });
  const QByteArray Output = CaptureStandardError([] {
    try {
      throw ECustomException(QStringLiteral("original"));
    } catch (...) {
      HandleApplicationException();
    }
  });
  EXPECT_EQ(Output, QByteArray("ECustomException: original\n"));
}

TEST(AppException, OutsideAHandlerNothingHappens) {
  int Calls = 0;
  const THookScope Hook([&Calls](const std::exception_ptr &) { ++Calls; });
  const QByteArray Output = CaptureStandardError([] { HandleApplicationException(); });
  EXPECT_EQ(Calls, 0);
  EXPECT_TRUE(Output.isEmpty());
  // A null pointer gives an empty name, unlike the thrown int, which gives "Unknown exception".
  EXPECT_EQ(ExceptionClassName(nullptr), QString());
}
