// Helpers of the binding tests: the text of a raised exception and the lines the program logs.
#pragma once

#include "Orlo.System.Logging.h"

#include "Platform.SysUtils.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace BindingTest {

/// The message of the `Exception` that Action raises, or "<no exception>".
template <typename E = Exception> QString RaisedMessage(const std::function<void()> &Action) {
  try {
    Action();
  } catch (const E &Error) {
    return Error.Message();
  }
  return QStringLiteral("<no exception>");
}

/// Collects the lines logged while it lives (logging switched on meanwhile).
class TLogCapture {
public:
  TLogCapture()
      : FLogger(std::make_shared<TLogger>()), FWasEnabled(TLogging::LoggingEnabled()),
        FWasReady(TLogging::LoggingReady()) {
    TLogging::RegisterLogger(FLogger);
    TLogging::SetLoggingEnabled(true);
    TLogging::SetLoggingReady(true);
  }
  ~TLogCapture() {
    TLogging::UnregisterLogger(FLogger);
    TLogging::SetLoggingEnabled(FWasEnabled);
    TLogging::SetLoggingReady(FWasReady);
  }
  TLogCapture(const TLogCapture &) = delete;
  TLogCapture &operator=(const TLogCapture &) = delete;

  /// The logged lines joined by line feeds.
  QString Text() const {
    const std::lock_guard<std::mutex> Guard(FLogger->Lock);
    return FLogger->Lines.join(u'\n');
  }

private:
  struct TLogger : ILogger {
    void Log(const QString &Msg, const QString &) override {
      const std::lock_guard<std::mutex> Guard(Lock);
      Lines.append(Msg);
    }
    std::mutex Lock;
    QStringList Lines;
  };

  std::shared_ptr<TLogger> FLogger;
  bool FWasEnabled;
  bool FWasReady;
};

} // namespace BindingTest
