// A stopwatch over the monotonic clock with pause and resume, and the text of a millisecond count.
#pragma once

#include <QString>

/// A stopwatch measuring whole milliseconds on the monotonic clock (never set back). Use it as Start …
/// Pause … Resume … `Total`: time between `Pause` and `Resume` is not counted. A plain value: copies measure
/// independently. Start it before reading it (an unstarted stopwatch counts from the clock's epoch). Not
/// shared between threads.
class THiresTimer {
public:
  /// Zeroes the accumulated total and starts a new span now.
  void Start();
  /// Milliseconds of the current span (truncated); also takes the reading that `Pause` adds up.
  qint64 Elapsed();
  /// Adds the current span to the total and returns that span. Call `Resume` before reading the total
  /// again: until then the span keeps running and would be counted twice.
  qint64 Pause();
  /// Starts a new span now; the accumulated total stays.
  void Resume();
  /// The accumulated total plus the current span, in milliseconds.
  qint64 Total();
  /// The same as `Total` (the name the document views use).
  qint64 TotalElapsed() { return Total(); }

  /// Ticks of the clock per second (the counter's frequency).
  static qint64 PerformanceFrequency();

private:
  qint64 FTotal = 0;
  qint64 FStart = 0;
  qint64 FStop = 0;
};

/// The text of a millisecond count: the number in decimal, a space and "ms" ("1500 ms", "0 ms", "-3 ms").
QString FormatMilliseconds(qint64 Milliseconds);
