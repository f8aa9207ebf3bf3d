/*
 * Measures time as differences between readings of a steady clock, kept as raw ticks and converted
 * to milliseconds per span.
 */
#include "Orlo.System.Timers.h"

#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;

qint64 PerformanceCounter() { return TClock::now().time_since_epoch().count(); }

} // namespace

// A tick of 1/1000000000 second gives 1000000000.
qint64 THiresTimer::PerformanceFrequency() { return qint64(TClock::period::den / TClock::period::num); }

void THiresTimer::Start() {
  FTotal = 0;
  FStart = PerformanceCounter();
}

qint64 THiresTimer::Elapsed() {
  FStop = PerformanceCounter();
  // Converted through the clock's own duration type: (Stop - Start) * 1000 would overflow after ~106 days of
  // nanosecond ticks.
  const TClock::duration Span(FStop - FStart);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Span).count();
}

qint64 THiresTimer::Pause() {
  // Each span is truncated before it is added: two spans of 1.9 ms add 1 + 1 = 2, not 3.
  const qint64 Span = Elapsed();
  FTotal += Span;
  return Span;
}

void THiresTimer::Resume() { FStart = PerformanceCounter(); }

qint64 THiresTimer::Total() { return FTotal + Elapsed(); }

QString FormatMilliseconds(qint64 Milliseconds) { return QString::number(Milliseconds) + QStringLiteral(" ms"); }
