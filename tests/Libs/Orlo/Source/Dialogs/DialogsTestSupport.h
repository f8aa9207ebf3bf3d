// Driving modal dialogs from a test: act on the next modal window once the event loop shows it.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace DialogsTest {

/// Calls Action with the next modal window other than Previous once it is shown (polled from the event loop
/// that shows it). Fails the test when none shows within a few seconds.
inline void WhenModal(std::function<void(QWidget *)> Action, QWidget *Previous = nullptr) {
  auto *Timer = new QTimer(qApp);
  auto Ticks = std::make_shared<int>(0);
  QPointer<QWidget> Skip(Previous);
  QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, Ticks, Skip, Action = std::move(Action)] {
    QWidget *Modal = QApplication::activeModalWidget();
    if (Modal && Modal != Skip.data() && Modal->isVisible()) {
      Timer->stop();
      Timer->deleteLater();
      Action(Modal);
      return;
    }
    if (++*Ticks > 500) {
      Timer->stop();
      Timer->deleteLater();
      ADD_FAILURE() << "no modal window appeared";
    }
  });
  Timer->start(10);
}

} // namespace DialogsTest
