// Test helper: waits for a condition while the calling thread's events (and deferred deletions) are handled.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

/// Handles the calling thread's events until Done answers true or TimeoutMs pass (a generous bound that only a
/// failing test reaches); answers Done's last result. Objects released with deleteLater are deleted on the way.
template <typename F> bool WaitUntil(F Done, int TimeoutMs = 20000) {
  const QDeadlineTimer Deadline(TimeoutMs);
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Done())
      return true;
    if (Deadline.hasExpired())
      return false;
    QThread::msleep(1);
  }
}
