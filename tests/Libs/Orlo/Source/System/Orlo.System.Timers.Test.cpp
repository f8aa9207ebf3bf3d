#include "Orlo.System.Timers.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>

TEST(FormatMilliseconds, WritesTheNumberASpaceAndMs) {
  struct TCase {
    const char *Name;
    qint64 Milliseconds;
    QString Expected;
  };
  const TCase Cases[] = {
      {"Zero", 0, QStringLiteral("0 ms")},
      {"Plain", 1500, QStringLiteral("1500 ms")},
      {"NoGrouping", 1234567, QStringLiteral("1234567 ms")},
      {"Negative", -3, QStringLiteral("-3 ms")},
      {"Largest", std::numeric_limits<qint64>::max(), QStringLiteral("9223372036854775807 ms")},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(FormatMilliseconds(Case.Milliseconds), Case.Expected);
  }
}

// The stopwatch is checked against independent clocks that bracket each span, so the checks hold however
// slowly the machine runs; the sleeps only make the spans long enough to be told apart.
TEST(HiresTimer, CountsRunningSpansAndLeavesOutPauses) {
  THiresTimer Timer;
  QElapsedTimer Outer;
  Outer.start();
  Timer.Start();
  QThread::msleep(30);
  const qint64 FirstSpan = Timer.Pause();
  const qint64 OuterFirst = Outer.elapsed();
  EXPECT_GE(FirstSpan, 30);
  EXPECT_LE(FirstSpan, OuterFirst + 1);

  QThread::msleep(200);

  QElapsedTimer Second;
  Second.start();
  Timer.Resume();
  QThread::msleep(30);
  const qint64 Total = Timer.Total();
  const qint64 TotalElapsed = Timer.TotalElapsed();
  const qint64 SecondBound = Second.elapsed();
  EXPECT_GE(Total, FirstSpan + 30);
  EXPECT_LE(Total, FirstSpan + SecondBound + 1);
  EXPECT_GE(TotalElapsed, Total);
  EXPECT_LE(TotalElapsed, FirstSpan + SecondBound + 1);

  // Start begins again from zero: the new total fits in a span that starts just before it.
  QElapsedTimer Third;
  Third.start();
  Timer.Start();
  const qint64 Restarted = Timer.Total();
  EXPECT_LE(Restarted, Third.elapsed());
  EXPECT_GT(THiresTimer::PerformanceFrequency(), 0);
}

TEST(HiresTimer, CopiesMeasureIndependently) {
  THiresTimer Timer;
  Timer.Start();
  QThread::msleep(20);
  Timer.Pause();
  THiresTimer Copy = Timer;
  Copy.Resume();
  Timer.Start();
  // Read in this order: the copy's current span began before the restarted one, so it is at least as long.
  const qint64 Restarted = Timer.Total();
  const qint64 CopyTotal = Copy.Total();
  EXPECT_GE(CopyTotal, 20);
  EXPECT_GE(CopyTotal, Restarted + 20);
}
