// The positive control of ThreadSanitizer.HandOffs: for each modelled hand-off (named by the first argument:
// post, wait, thread; process is the thread hand-off after a process started as the tests start theirs) a value handed over through it (Guarded...) and, beside it, a value written by the
// other thread just after the hand-off (Planted...). Run under ThreadSanitizer, the planted race must be
// reported and the handed-over value must not; with TM_TSAN_HANDOFFS=off the handed-over value is reported too,
// which shows that the model is what keeps it quiet.
#include "ThreadSanitizer.HandOffs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <cstdio>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

namespace {

int GuardedPost = 0;
int PlantedPost = 0;
int GuardedWait = 0;
int PlantedWait = 0;
int GuardedThread = 0;
int PlantedThread = 0;
int GuardedProcess = 0;
int PlantedProcess = 0;

// Reads both values when the event posted from the other thread arrives.
class TReceiver : public QObject {
public:
  bool event(QEvent *Event) override {
    if (Event->type() != QEvent::User)
      return QObject::event(Event);
    Sum = GuardedPost + PlantedPost;
    Arrived = true;
    return true;
  }
  int Sum = 0;
  bool Arrived = false;
};

int Post() {
  TReceiver Receiver;
  std::thread Poster([&Receiver] {
    GuardedPost = 1;
    QCoreApplication::postEvent(&Receiver, new QEvent(QEvent::User));
    PlantedPost = 1;
  });
  while (!Receiver.Arrived)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Poster.join();
  return Receiver.Sum;
}

int Wait() {
  QMutex Mutex;
  QWaitCondition Condition;
  bool Ready = false;
  QMutexLocker Lock(&Mutex);
  std::thread Signaller([&] {
    {
      QMutexLocker Inner(&Mutex);
      GuardedWait = 1;
      Ready = true;
      Condition.wakeAll();
    }
    PlantedWait = 1;
  });
  while (!Ready)
    Condition.wait(&Mutex);
  const int Sum = GuardedWait + PlantedWait;
  Lock.unlock();
  Signaller.join();
  return Sum;
}

class TWorker : public QThread {
protected:
  void run() override {
    GuardedThread = 1;
    PlantedThread = 1;
  }
};

class TProcessWorker : public QThread {
protected:
  void run() override {
    GuardedProcess = 1;
    PlantedProcess = 1;
  }
};

int Thread() {
  TWorker Worker;
  Worker.start();
  // Seeing the thread finished is no hand-off; its wait is.
  while (!Worker.isFinished())
    QThread::yieldCurrentThread();
  int Sum = PlantedThread;
  Worker.wait();
  Sum += GuardedThread;
  return Sum;
}

// A process started and ended first, by posix_spawn as TestSupport::RunProcess does: races after it are still
// reported (a QProcess would have left the rest of the program unchecked).
int Process() {
  char Program[] = "/bin/true";
  char *Arguments[] = {Program, nullptr};
  pid_t Child = 0;
  if (posix_spawn(&Child, Program, nullptr, nullptr, Arguments, environ) != 0)
    return -1;
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child)
    return -1;
  TProcessWorker Worker;
  Worker.start();
  while (!Worker.isFinished())
    QThread::yieldCurrentThread();
  int Sum = PlantedProcess;
  Worker.wait();
  Sum += GuardedProcess;
  return Sum;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication App(argc, argv);
  const char *Case = argc > 1 ? argv[1] : "";
  int Sum = -1;
  if (std::strcmp(Case, "post") == 0)
    Sum = Post();
  else if (std::strcmp(Case, "wait") == 0)
    Sum = Wait();
  else if (std::strcmp(Case, "thread") == 0)
    Sum = Thread();
  else if (std::strcmp(Case, "process") == 0)
    Sum = Process();
  else {
    std::fprintf(stderr, "usage: %s post|wait|thread|process\n", argv[0]);
    return 2;
  }
  std::printf("%s: %d\n", Case, Sum);
  return 0;
}
