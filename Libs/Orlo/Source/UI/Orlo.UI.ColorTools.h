// Colour values in the stored $00BBGGRR form, the system colour constants and the helpers that judge and mix them.
#pragma once

#include "Orlo.Graphics.Font.h"

#include <QColor>

/// The system colour constants: the high byte $FF marks a system colour, the low byte its index. `ColorToRGB`
/// turns them into the current value of the application palette.
inline constexpr TColor clSystemColor = TColor(0xFF000000u);
inline constexpr TColor clHighlight = TColor(0xFF00000Du);
inline constexpr TColor clHighlightText = TColor(0xFF00000Eu);
inline constexpr TColor clBtnFace = TColor(0xFF00000Fu);
inline constexpr TColor clBtnShadow = TColor(0xFF000010u);
inline constexpr TColor clGrayText = TColor(0xFF000011u);
inline constexpr TColor clBtnText = TColor(0xFF000012u);
inline constexpr TColor clWindow = TColor(0xFF000005u);
inline constexpr TColor clWindowText = TColor(0xFF000008u);
/// Plain colours.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clWhite = 0xFFFFFF;

/// The RGB value of Color: a system colour constant gives the application palette's current colour of its
/// role (an unknown index gives black); any other value is returned with its high byte cleared. Main thread for
/// system colours.
TColor ColorToRGB(TColor Color);
/// Color (a system colour turned into RGB first) as a Qt colour.
QColor ColorToQColor(TColor Color);
/// The $00BBGGRR value of Color's RGB channels (alpha dropped).
TColor QColorToColor(const QColor &Color);

/// True when R × 30 + G × 59 + B × 11 of Color's RGB value is below 16500 (the sum runs from 0 to 25500, so the
/// threshold lies at about 64.7 % brightness). A system colour is judged by its current value.
bool IsDarkColor(TColor Color);
/// The same test for a Qt colour.
bool IsDarkColor(const QColor &Colour);
/// Color1 laid over Color2 with Alpha (0 to 255): each channel is x × channel1 + (1 − x) × channel2 with
/// x = Alpha / 255 in single precision, rounded to the nearest integer (halves to even). Alpha 255 gives Color1,
/// 0 gives Color2; the result has a zero high byte. System colours are turned into RGB first.
TColor BlendColors(TColor Color1, TColor Color2, quint8 Alpha);
