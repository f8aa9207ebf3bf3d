#include "Orlo.UI.Application.h"

#include "Orlo.System.AppException.h"
#include "Platform.SysUtils.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
/// Counts the exceptions the application hook receives while it lives.
class THookCounter {
public:
  THookCounter() {
    FOld = SetApplicationExceptionHook([this](const std::exception_ptr &Error) {
      ++Count;
      Last = ExceptionMessage(Error);
    });
  }
  ~THookCounter() { SetApplicationExceptionHook(FOld); }
  int Count = 0;
  QString Last;

private:
  TApplicationExceptionHook FOld;
};
} // namespace

TEST(OrloApplication, HandlerExceptionsReachTheHookAndTheLoopGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  // Qt's own frames are built without exception clean-up: an exception that crosses them (which the override is
  // the last resort for, not the normal path) strands the few bytes those frames hold.
  __lsan::ScopedDisabler NoLeakCheck;
#endif
  THookCounter Hook;
  bool LaterTimerFired = false;
  QTimer::singleShot(0, qApp, [] { throw Exception(QStringLiteral("from a timer")); });
  QTimer::singleShot(20, qApp, [&] { LaterTimerFired = true; });
  QTimer::singleShot(40, qApp, [] { QCoreApplication::exit(3); });
  EXPECT_EQ(QCoreApplication::exec(), 3);
  EXPECT_TRUE(LaterTimerFired);
  EXPECT_EQ(Hook.Count, 1);
  EXPECT_EQ(Hook.Last, QStringLiteral("from a timer"));

  QPushButton Button(QStringLiteral("Throw"));
  QObject::connect(&Button, &QPushButton::clicked, [] { throw Exception(QStringLiteral("from a click")); });
  Button.show();
  QTest::mouseClick(&Button, Qt::LeftButton);
  EXPECT_EQ(Hook.Count, 2);
  EXPECT_EQ(Hook.Last, QStringLiteral("from a click"));
}

TEST(OrloApplication, ClosingTheMainFormQuits) {
  QWidget Main;
  QWidget Other;
  SetApplicationMainForm(&Main);
  Main.show();
  Other.show();
  // Another window closing leaves the run going; the main form closing ends it.
  QTimer::singleShot(0, &Other, [&Other] { Other.close(); });
  QTimer::singleShot(20, &Main, [&Main] { Main.close(); });
  // A guard against a run that would never end; it dies with the test.
  QTimer Guard;
  Guard.setSingleShot(true);
  QObject::connect(&Guard, &QTimer::timeout, [] { QCoreApplication::exit(9); });
  Guard.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(Other.isVisible());
  SetApplicationMainForm(nullptr);
}
