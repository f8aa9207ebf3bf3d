/*
 * Converts between stored colour values, whose lowest byte is red, and Qt colours, and judges and
 * mixes them. ColorToRGB is the common entry: it resolves system colours through the application
 * palette, and the other conversions, the darkness test and the blending pass their input through
 * it before taking channels apart. No result is cached, so a palette change shows at the next
 * call.
 */
#include "Orlo.UI.ColorTools.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>
#include <optional>

namespace {

constexpr quint32 SystemColorMask = 0xFF000000u;

bool IsSystemColor(TColor Color) { return (static_cast<quint32>(Color) & SystemColorMask) == SystemColorMask; }

// The palette role that stands for a system colour index of the stored form.
std::optional<QPalette::ColorRole> SystemColorRole(int Index) {
  switch (Index) {
  case 5: // window
    return QPalette::Base;
  case 8: // window text
    return QPalette::Text;
  case 13: // highlight
    return QPalette::Highlight;
  case 14: // highlight text
    return QPalette::HighlightedText;
  case 15: // button face
    return QPalette::Button;
  case 16: // button shadow
    return QPalette::Mid;
  case 17: // grey text
    return QPalette::PlaceholderText;
  case 18: // button text
    return QPalette::ButtonText;
  default:
    return std::nullopt;
  }
}

// The channels run from the low byte up: 0xC08040 has red 64, green 128 and blue 192.
int Red(TColor Color) { return Color & 0xFF; }
int Green(TColor Color) { return (Color >> 8) & 0xFF; }
int Blue(TColor Color) { return (Color >> 16) & 0xFF; }

int BlendChannel(float X, int Channel1, int Channel2) {
  const float Value = X * static_cast<float>(Channel1) + (1.0f - X) * static_cast<float>(Channel2);
  // The default rounding mode rounds halves to even.
  return static_cast<int>(std::nearbyint(Value));
}

} // namespace

TColor ColorToRGB(TColor Color) {
  if (!IsSystemColor(Color))
    return Color & 0x00FFFFFF;
  const std::optional<QPalette::ColorRole> Role = SystemColorRole(Color & 0xFF);
  if (!Role)
    return clBlack;
  // The active group is named explicitly, so the answer does not depend on whether a window has
  // the focus.
  return QColorToColor(QGuiApplication::palette().color(QPalette::Active, *Role));
}

QColor ColorToQColor(TColor Color) {
  const TColor Rgb = ColorToRGB(Color);
  return QColor(Red(Rgb), Green(Rgb), Blue(Rgb));
}

TColor QColorToColor(const QColor &Color) {
  const QColor Rgb = Color.toRgb();
  return RGBColor(Rgb.red(), Rgb.green(), Rgb.blue());
}

bool IsDarkColor(TColor Color) {
  const TColor Rgb = ColorToRGB(Color);
  // The weights add up to 100, so a grey level counts a hundredfold: clSilver gives 192 * 100 =
  // 19200 and is not dark, while 0x808080 gives 12800 and is.
  return Red(Rgb) * 30 + Green(Rgb) * 59 + Blue(Rgb) * 11 < 16500;
}

bool IsDarkColor(const QColor &Colour) { return IsDarkColor(QColorToColor(Colour)); }

TColor BlendColors(TColor Color1, TColor Color2, quint8 Alpha) {
  const TColor Rgb1 = ColorToRGB(Color1);
  const TColor Rgb2 = ColorToRGB(Color2);
  const float X = static_cast<float>(Alpha) / 255.0f;
  return RGBColor(BlendChannel(X, Red(Rgb1), Red(Rgb2)), BlendChannel(X, Green(Rgb1), Green(Rgb2)),
                  BlendChannel(X, Blue(Rgb1), Blue(Rgb2)));
}
