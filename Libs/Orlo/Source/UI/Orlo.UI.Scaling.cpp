/*
 * Keeps the primary screen's horizontal DPI in one function-local static and works out the scale
 * percent and icon sizes from it on each call, so a repeated InitializeScaling shows in the next
 * result.
 */
#include "Orlo.UI.Scaling.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace {
int &LogPixelsX() {
  static int Value = 96;
  return Value;
}
} // namespace

void InitializeScaling() {
  const QScreen *Screen = QGuiApplication::primaryScreen();
  LogPixelsX() = Screen ? qRound(Screen->logicalDotsPerInchX()) : 96;
}

int ScreenLogPixelsX() { return LogPixelsX(); }

int ScalePercentForDpi(int LogPixels) {
  if (LogPixels <= 96)
    return 100;
  if (LogPixels > 264)
    return 300;
  // Adding 23 before the division rounds a started step up: 97 gives 24 / 24 = 1 and so 125, 120
  // still gives 125, and 121 gives 48 / 24 = 2 and so 150.
  return 100 + 25 * ((LogPixels - 96 + 23) / 24);
}

int GetScreenScalePercent() { return ScalePercentForDpi(ScreenLogPixelsX()); }

int ScaleByDpi(int Value) { return MulDiv(Value, GetScreenScalePercent(), 100); }

int GetSmallIconSize() {
  if (ScreenLogPixelsX() <= 96)
    return 16;
  return ScreenLogPixelsX() <= 120 ? 24 : 32;
}

int GetLargeIconSize() {
  if (ScreenLogPixelsX() <= 96)
    return 24;
  return ScreenLogPixelsX() <= 120 ? 32 : 48;
}

int MulDiv(int Number, int Numerator, int Denominator) {
  if (Denominator == 0)
    return 0;
  const long long Product = static_cast<long long>(Number) * Numerator;
  // Rounding works on magnitudes and the sign is put back last: -5 × 1 / 2 becomes (5 + 1) / 2 =
  // 3, returned as -3.
  const long long Half = std::llabs(static_cast<long long>(Denominator)) / 2;
  const bool Negative = (Product < 0) != (Denominator < 0);
  const long long Magnitude = (std::llabs(Product) + Half) / std::llabs(static_cast<long long>(Denominator));
  return static_cast<int>(Negative ? -Magnitude : Magnitude);
}
