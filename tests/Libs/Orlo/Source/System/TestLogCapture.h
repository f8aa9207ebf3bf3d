// Test helper: collects the lines logged through TLogging while it lives, with logging switched on.
#pragma once

#include "Orlo.System.Logging.h"

#include <QStringList>

#include <memory>
#include <mutex>

/// Registers a logger and switches `LoggingEnabled` and `LoggingReady` on; the destructor unregisters it and
/// restores both switches. `Messages()` answers the logged texts without the thread/main-thread front.
class TTestLogCapture {
public:
  TTestLogCapture()
      : FLogger(std::make_shared<TLogger>()), FWasEnabled(TLogging::LoggingEnabled()),
        FWasReady(TLogging::LoggingReady()) {
    TLogging::RegisterLogger(FLogger);
    TLogging::SetLoggingEnabled(true);
    TLogging::SetLoggingReady(true);
  }
  ~TTestLogCapture() {
    TLogging::UnregisterLogger(FLogger);
    TLogging::SetLoggingEnabled(FWasEnabled);
    TLogging::SetLoggingReady(FWasReady);
  }
  TTestLogCapture(const TTestLogCapture &) = delete;
  TTestLogCapture &operator=(const TTestLogCapture &) = delete;

  QStringList Messages() const {
    const std::lock_guard<std::mutex> Guard(FLogger->Lock);
    return FLogger->Messages;
  }
  void Clear() {
    const std::lock_guard<std::mutex> Guard(FLogger->Lock);
    FLogger->Messages.clear();
  }

private:
  struct TLogger : ILogger {
    void Log(const QString &Msg, const QString &) override {
      // The front is "%10d main=True|False ": the message starts after the first space following "main=".
      const qsizetype Main = Msg.indexOf(QStringLiteral(" main="));
      const qsizetype Start = Main < 0 ? -1 : Msg.indexOf(QLatin1Char(' '), Main + 1);
      const std::lock_guard<std::mutex> Guard(Lock);
      Messages.append(Start < 0 ? Msg : Msg.mid(Start + 1));
    }
    std::mutex Lock;
    QStringList Messages;
  };

  std::shared_ptr<TLogger> FLogger;
  bool FWasEnabled;
  bool FWasReady;
};
