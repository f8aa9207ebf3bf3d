/*
 * Exercises TThreadTimer on the main thread, on a QThread worker with its own loop and on a bare
 * std::thread. Handlers count ticks into locals of the test, and ticks arrive only while events
 * are handled, by Loop.exec or by WaitUntil. The checks cover the silent zero interval, a handler
 * that throws, a thread that cannot run timers and a handler that deletes its timer.
 */
#include "Orlo.System.ThreadTimer.h"

#include "TestEventWait.h"
#include "TestExceptionHook.h"

#include "Orlo.System.AppException.h"
#include "Platform.SysUtils.h"

#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A tick handler bound to a caller's counter.
TNotifyEvent CountingEvent(int &Ticks, QObject **LastSender = nullptr) {
  // Ticks is captured by reference, so the counter must outlive the timer; the tests declare it
  // first.
  return TNotifyEvent(&Ticks, nullptr, [&Ticks, LastSender](QObject *Sender) {
    ++Ticks;
    if (LastSender)
      *LastSender = Sender;
  });
}

} // namespace

TEST(ThreadTimer, StartsDisabledWithOneSecond) {
  TThreadTimer Timer;
  EXPECT_FALSE(Timer.Enabled());
  EXPECT_EQ(Timer.Interval(), 1000u);
  EXPECT_FALSE(Timer.OnTimer().IsAssigned());
}

TEST(ThreadTimer, TicksOnAWorkerThreadWithAnEventLoop) {
  QThread *TickThread = nullptr;
  QThread *WorkerThread = nullptr;
  QObject *Sender = nullptr;
  const void *TimerAddress = nullptr;
  int Ticks = 0;
  std::unique_ptr<QThread> Worker(QThread::create([&] {
    QEventLoop Loop;
    TThreadTimer Timer;
    TimerAddress = &Timer;
    WorkerThread = QThread::currentThread();
    Timer.SetOnTimer(TNotifyEvent(&Ticks, nullptr, [&](QObject *From) {
      TickThread = QThread::currentThread();
      Sender = From;
      if (++Ticks == 3)
        Loop.quit();
    }));
    // The handler, interval and enabling all come before exec, because exec blocks until the third
    // tick calls quit.
    Timer.SetInterval(5);
    Timer.SetEnabled(true);
    Loop.exec();
  }));
  Worker->start();
  ASSERT_TRUE(Worker->wait(QDeadlineTimer(20000)));
  // Read only after wait has seen the worker finish, so the plain variables need no lock. Exactly
  // 3 also shows that no tick slipped in after quit.
  EXPECT_EQ(Ticks, 3);
  EXPECT_EQ(TickThread, WorkerThread);
  EXPECT_EQ(Sender, TimerAddress);
}

TEST(ThreadTimer, IntervalZeroKeepsAnEnabledTimerSilentUntilAnIntervalIsSet) {
  int SilentTicks = 0;
  QObject *Sender = nullptr;
  TThreadTimer Silent;
  Silent.SetOnTimer(CountingEvent(SilentTicks, &Sender));
  Silent.SetInterval(0);
  Silent.SetEnabled(true);
  EXPECT_TRUE(Silent.Enabled());

  // A reference timer measures the wait in ticks: a zero-interval system timer would fire on every pass.
  int ReferenceTicks = 0;
  TThreadTimer Reference;
  Reference.SetOnTimer(CountingEvent(ReferenceTicks));
  Reference.SetInterval(5);
  Reference.SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return ReferenceTicks >= 5; }));
  EXPECT_EQ(SilentTicks, 0);

  Silent.SetInterval(5);
  ASSERT_TRUE(WaitUntil([&] { return SilentTicks >= 2; }));
  EXPECT_EQ(Sender, &Silent);

  Silent.SetEnabled(false);
  // Reference runs at the same 5 ms, so a Silent that was still running would tick during the next
  // five reference ticks.
  const int TicksAtStop = SilentTicks;
  ReferenceTicks = 0;
  ASSERT_TRUE(WaitUntil([&] { return ReferenceTicks >= 5; }));
  EXPECT_EQ(SilentTicks, TicksAtStop);
}

TEST(ThreadTimer, ExceptionGoesToTheApplicationHandlerAndTicksGoOn) {
  QStringList Reported;
  TScopedExceptionHook Hook([&](const std::exception_ptr &Error) {
    Reported << ExceptionClassName(Error) + QStringLiteral(": ") + ExceptionMessage(Error);
  });
  int Ticks = 0;
  TThreadTimer Timer;
  Timer.SetOnTimer(TNotifyEvent(&Ticks, nullptr, [&](QObject *) {
    // The count rises before the throw, so only the first tick fails and reaching 3 proves two
    // ticks after it.
    if (++Ticks == 1)
      throw EConvertError(QStringLiteral("tick failed"));
  }));
  Timer.SetInterval(5);
  Timer.SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return Ticks >= 3; }));
  EXPECT_EQ(Reported, QStringList{QStringLiteral("EConvertError: tick failed")});
}

TEST(ThreadTimer, EnablingOnAThreadWithoutEventLoopRaisesOutOfResources) {
  QString Raised;
  QString ClassName;
  std::thread([&] {
    TThreadTimer Timer;
    // With interval 0, enabling starts no system timer and cannot fail here. The failure is thus
    // left to SetInterval(10) inside the try; an exception leaving the thread function would end
    // the process.
    Timer.SetInterval(0);
    Timer.SetEnabled(true);
    try {
      Timer.SetInterval(10);
    } catch (const EOutOfResources &E) {
      Raised = E.Message();
      ClassName = E.ClassName();
    }
  }).join();
  EXPECT_EQ(Raised, QStringLiteral("Not enough timers available"));
  EXPECT_EQ(ClassName, QStringLiteral("EOutOfResources"));
}

TEST(ThreadTimer, TickHandlerMayDestroyItsTimer) {
  auto Timer = std::make_unique<TThreadTimer>();
  // Timer is captured by reference so that the handler empties the test's own pointer, which
  // WaitUntil then sees as null.
  Timer->SetOnTimer(TNotifyEvent(&Timer, nullptr, [&](QObject *) { Timer.reset(); }));
  Timer->SetInterval(1);
  Timer->SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return !Timer; }));
}
