/*
 * Tests hidden windows, whose messages are queued by PostMessage or a timer and handed to the
 * window's method by the event loop of the thread that made the window. One test runs that loop on
 * a worker thread; the others make the window on the test thread, where nothing is delivered until
 * events are processed. That delay lets them destroy a window with a message still queued.
 */
#include "Orlo.System.ThreadAllocHWND.h"

#include "TestEventWait.h"
#include "TestExceptionHook.h"

#include "Orlo.System.AppException.h"
#include "Platform.SysUtils.h"

#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr quint32 WM_TEST_DATA = WM_USER + 100;
constexpr quint32 WM_TEST_STOP = WM_USER + 1;

// Records the messages a hidden window receives, with the thread each arrived on.
struct TRecorder {
  struct TEntry {
    quint32 Msg;
    quintptr WParam;
    qintptr LParam;
    QThread *Thread;
  };

  void WndProc(TMessage &Message) {
    std::lock_guard Guard(Lock);
    Entries.push_back({Message.Msg, Message.WParam, Message.LParam, QThread::currentThread()});
  }
  // Returns a copy, so callers can walk the entries without the lock while further messages
  // arrive.
  std::vector<TEntry> Snapshot() {
    std::lock_guard Guard(Lock);
    return Entries;
  }

  std::mutex Lock;
  std::vector<TEntry> Entries;
};

} // namespace

TEST(HiddenWindow, ReceivesPostedMessagesInOrderOnTheThreadThatMadeIt) {
  TRecorder Recorder;
  std::promise<HWND> Made;
  QThread *WindowThread = nullptr;
  std::unique_ptr<QThread> Worker(QThread::create([&] {
    QEventLoop Loop;
    auto Wnd = ThreadAllocateHWnd(TWndMethod(&Recorder, nullptr, [&](TMessage &Message) {
      // Recorded before the loop is told to quit, so the stop message counts as the third entry.
      Recorder.WndProc(Message);
      if (Message.Msg == WM_TEST_STOP)
        Loop.quit();
    }));
    WindowThread = QThread::currentThread();
    // The handle is published before the loop starts; messages posted in between have to wait in
    // the queue until exec picks them up.
    Made.set_value(Wnd->Handle());
    Loop.exec();
    ThreadDeallocateHWnd(Wnd);
    EXPECT_EQ(Wnd, nullptr);
  }));
  Worker->start();
  const HWND Handle = Made.get_future().get();
  EXPECT_TRUE(IsWindow(Handle));

  EXPECT_TRUE(PostMessage(Handle, WM_TEST_DATA, 7, -3));
  EXPECT_TRUE(PostMessage(Handle, WM_TEST_DATA, 8));
  EXPECT_TRUE(PostMessage(Handle, WM_TEST_STOP));
  // Once the worker has ended, WindowThread and the entries no longer change and can be read here.
  ASSERT_TRUE(Worker->wait(QDeadlineTimer(20000)));

  const auto Entries = Recorder.Snapshot();
  ASSERT_EQ(Entries.size(), 3u);
  // WM_USER is 1024, so WM_TEST_DATA is 1124.
  EXPECT_EQ(Entries[0].Msg, 1124u);
  EXPECT_EQ(Entries[0].WParam, 7u);
  EXPECT_EQ(Entries[0].LParam, -3);
  EXPECT_EQ(Entries[1].WParam, 8u);
  EXPECT_EQ(Entries[1].LParam, 0);
  EXPECT_EQ(Entries[2].Msg, WM_TEST_STOP);
  for (const auto &Entry : Entries)
    EXPECT_EQ(Entry.Thread, WindowThread);

  // The window is gone with its thread's work: posting through any copy of the handle fails.
  EXPECT_FALSE(IsWindow(Handle));
  EXPECT_FALSE(PostMessage(Handle, WM_TEST_DATA));
}

TEST(HiddenWindow, PostingToNoWindowFailsAndQueuedMessagesDieWithTheWindow) {
  EXPECT_FALSE(PostMessage(HWND(), WM_TEST_DATA));
  EXPECT_FALSE(IsWindow(HWND()));

  TRecorder Recorder;
  auto Wnd = ThreadAllocateHWnd(TWndMethod(&Recorder, &TRecorder::WndProc));
  const HWND Handle = Wnd->Handle();
  EXPECT_TRUE(Handle);
  EXPECT_EQ(Handle, Wnd->Handle());
  EXPECT_TRUE(PostMessage(Handle, WM_TEST_DATA, 1));
  ThreadDeallocateHWnd(Wnd);
  // The first call emptied the pointer, so this one checks that deallocating nothing is accepted.
  ThreadDeallocateHWnd(Wnd);
  // Gives the message posted above its chance to arrive; without this an empty recorder would
  // prove nothing.
  QCoreApplication::processEvents();
  EXPECT_TRUE(Recorder.Snapshot().empty());
  EXPECT_FALSE(PostMessage(Handle, WM_TEST_DATA, 2));
}

TEST(HiddenWindow, TimerTicksArriveAsTimerMessagesWithTheirIdentifier) {
  TRecorder Recorder;
  auto Wnd = ThreadAllocateHWnd(TWndMethod(&Recorder, &TRecorder::WndProc));
  // An interval of 0 is refused and sets no timer, which is why the KillTimer that follows has
  // nothing to stop.
  EXPECT_FALSE(Wnd->SetTimer(3, 0));
  EXPECT_FALSE(Wnd->KillTimer(3));
  ASSERT_TRUE(Wnd->SetTimer(3, 5));
  // Waiting for two ticks shows that the timer repeats.
  ASSERT_TRUE(WaitUntil([&] { return Recorder.Snapshot().size() >= 2; }));
  EXPECT_TRUE(Wnd->KillTimer(3));
  EXPECT_FALSE(Wnd->KillTimer(3));
  for (const auto &Entry : Recorder.Snapshot()) {
    EXPECT_EQ(Entry.Msg, WM_TIMER);
    EXPECT_EQ(Entry.WParam, 3u);
  }

  // A timer is set only on the window's own thread.
  bool SetElsewhere = true;
  // Joined at once, so the result is written before it is read; it starts as true so that only a
  // real refusal passes.
  std::thread([&] { SetElsewhere = Wnd->SetTimer(4, 5); }).join();
  EXPECT_FALSE(SetElsewhere);
}

TEST(HiddenWindow, ExceptionOfTheMethodGoesToTheApplicationHandler) {
  QStringList Reported;
  TScopedExceptionHook Hook([&](const std::exception_ptr &Error) { Reported << ExceptionMessage(Error); });
  int Handled = 0;
  auto Wnd = ThreadAllocateHWnd(TWndMethod(&Handled, nullptr, [&](TMessage &Message) {
    // Counted before the throw, so reaching 2 shows that the second message is still delivered
    // after the first one failed.
    ++Handled;
    if (Message.WParam == 1)
      throw Exception(QStringLiteral("handler failed"));
  }));
  PostMessage(Wnd->Handle(), WM_TEST_DATA, 1);
  PostMessage(Wnd->Handle(), WM_TEST_DATA, 2);
  ASSERT_TRUE(WaitUntil([&] { return Handled == 2; }));
  EXPECT_EQ(Reported, QStringList{QStringLiteral("handler failed")});
}

TEST(HiddenWindow, MethodMayDestroyItsOwnWindow) {
  std::unique_ptr<THiddenWindow> Posted;
  // The lambda destroys the window that owns it while it is still running, so neither the lambda
  // nor the code delivering the message may touch the window afterwards. Posted is assigned before
  // events are processed, so the lambda finds it filled.
  Posted = ThreadAllocateHWnd(TWndMethod(&Posted, nullptr, [&](TMessage &) { Posted.reset(); }));
  PostMessage(Posted->Handle(), WM_TEST_DATA);
  ASSERT_TRUE(WaitUntil([&] { return !Posted; }));

  // The same again from a timer tick, where the timer dies together with its window.
  std::unique_ptr<THiddenWindow> Ticking;
  Ticking = ThreadAllocateHWnd(TWndMethod(&Ticking, nullptr, [&](TMessage &) { Ticking.reset(); }));
  ASSERT_TRUE(Ticking->SetTimer(1, 1));
  ASSERT_TRUE(WaitUntil([&] { return !Ticking; }));
}
