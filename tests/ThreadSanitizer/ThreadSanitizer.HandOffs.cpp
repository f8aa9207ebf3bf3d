// Qt's hand-offs between threads, told to ThreadSanitizer (see the header).
#include "ThreadSanitizer.HandOffs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <sanitizer/tsan_interface.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// QtCore's own definition of a function wrapped here, found by its mangled name.
template <typename F> F Real(const char *Name) {
  void *Address = dlsym(RTLD_NEXT, Name);
  if (!Address)
    std::abort();
  return reinterpret_cast<F>(Address);
}

void Release(const void *Address) {
  if (ThreadSanitizerHandOffs::Enabled())
    __tsan_release(const_cast<void *>(Address));
}

void Acquire(const void *Address) {
  if (ThreadSanitizerHandOffs::Enabled())
    __tsan_acquire(const_cast<void *>(Address));
}

// QMutex's inline lock and unlock tell ThreadSanitizer about themselves (Qt's headers annotate them in an
// instrumented program); the unlock and relock inside QWaitCondition::wait happen in QtCore and are told here.
void Unlocking(QMutex *Mutex) {
  if (!ThreadSanitizerHandOffs::Enabled())
    return;
  __tsan_mutex_pre_unlock(Mutex, 0);
  __tsan_mutex_post_unlock(Mutex, 0);
}

void Relocked(QMutex *Mutex) {
  if (!ThreadSanitizerHandOffs::Enabled())
    return;
  __tsan_mutex_pre_lock(Mutex, 0);
  __tsan_mutex_post_lock(Mutex, 0, 0);
}

// Every event delivery passes here, on the receiving thread, before the receiver sees the event.
bool EventDelivered(void **Data) {
  Acquire(Data[1]);
  return false;
}

const bool Registered = QInternal::registerCallback(QInternal::EventNotifyCallback, EventDelivered);

} // namespace

bool ThreadSanitizerHandOffs::Enabled() {
  static const bool Value = [] {
    const char *Setting = std::getenv("TM_TSAN_HANDOFFS");
    return !Setting || std::strcmp(Setting, "off") != 0;
  }();
  return Value && Registered;
}

void QCoreApplication::postEvent(QObject *Receiver, QEvent *Event, int Priority) {
  static const auto Post =
      Real<void (*)(QObject *, QEvent *, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
  Release(Event);
  Post(Receiver, Event, Priority);
}

bool QWaitCondition::wait(QMutex *Mutex, QDeadlineTimer Deadline) {
  static const auto Wait =
      Real<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
  Unlocking(Mutex);
  const bool Result = Wait(this, Mutex, Deadline);
  Relocked(Mutex);
  return Result;
}

bool QWaitCondition::wait(QMutex *Mutex, unsigned long Time) {
  static const auto Wait =
      Real<bool (*)(QWaitCondition *, QMutex *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
  Unlocking(Mutex);
  const bool Result = Wait(this, Mutex, Time);
  Relocked(Mutex);
  return Result;
}

void QThread::start(Priority Value) {
  static const auto Start = Real<void (*)(QThread *, Priority)>("_ZN7QThread5startENS_8PriorityE");
  // Emitted on the ending thread after its last work and before a waiter is woken.
  QObject::connect(this, &QThread::finished, [this] { Release(this); });
  Start(this, Value);
}

bool QThread::wait(QDeadlineTimer Deadline) {
  static const auto Wait = Real<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
  const bool Result = Wait(this, Deadline);
  if (Result)
    Acquire(this);
  return Result;
}

// The suppressions of the accesses inside QtCore and GLib, for every program this library is linked into
// (TSAN_OPTIONS adds to or overrides it).
extern "C" const char *__tsan_default_options() { return "suppressions=" TM_TSAN_SUPPRESSIONS; }
