// Screen density: the logical DPI of the primary screen, the scale percent derived from it and icon sizes.
#pragma once

/// Reads the primary screen's horizontal logical DPI once (96 when there is no screen). Called by
/// `InitializeUiFramework` after the QApplication exists; later calls read it again (tests only).
void InitializeScaling();
/// The horizontal logical pixels per inch read by `InitializeScaling` (96 before it ran).
int ScreenLogPixelsX();
/// The scale percent for a DPI: up to 96 → 100, then 25 more per 24 DPI started, up to 300.
int ScalePercentForDpi(int LogPixels);
/// `ScalePercentForDpi(ScreenLogPixelsX())`.
int GetScreenScalePercent();
/// Value × `GetScreenScalePercent` / 100, rounded to the nearest integer (halves away from zero).
int ScaleByDpi(int Value);
/// 16 up to 96 DPI, 24 up to 120 DPI, else 32.
int GetSmallIconSize();
/// 24 up to 96 DPI, 32 up to 120 DPI, else 48.
int GetLargeIconSize();
/// Multiplies then divides, rounding to the nearest integer with halves away from zero; 0 when Denominator is 0.
int MulDiv(int Number, int Numerator, int Denominator);
