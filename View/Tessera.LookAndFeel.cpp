/*
 * Turns a look-and-feel name from the settings into the application's Qt style and palette. The
 * name is first sorted into a kind, then the kind picks a style name and, for the light and dark
 * looks, a palette built here; both are set on QApplication in one helper. The one piece of state
 * is the style name read on the first request, which the native look needs to find its way back
 * after Fusion has been set.
 */
#include "Tessera.LookAndFeel.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

struct TSkin {
  const char *Name;
  bool Dark;
};

// Skin names a settings file may carry, with the palette each one gets.
constexpr TSkin Skins[] = {
    {"Black", true},
    {"Blue", false},
    {"Blueprint", true},
    {"Caramel", false},
    {"Coffee", false},
    {"Darkroom", true},
    {"DarkSide", true},
    {"DevExpressDarkStyle", true},
    {"DevExpressStyle", false},
    {"Foggy", false},
    {"GlassOceans", false},
    {"HighContrast", true},
    {"iMaginary", false},
    {"Lilian", false},
    {"LiquidSky", false},
    {"LondonLiquidSky", false},
    {"McSkin", false},
    {"Metropolis", false},
    {"MetropolisDark", true},
    {"MoneyTwins", false},
    {"Office2007Black", true},
    {"Office2007Blue", false},
    {"Office2007Green", false},
    {"Office2007Pink", false},
    {"Office2007Silver", false},
    {"Office2010Black", true},
    {"Office2010Blue", false},
    {"Office2010Silver", false},
    {"Office2013DarkGray", true},
    {"Office2013LightGray", false},
    {"Office2013White", false},
    {"Office2016Colorful", false},
    {"Office2016Dark", true},
    {"Office2019Black", true},
    {"Office2019Colorful", false},
    {"Office2019DarkGray", true},
    {"Office2019White", false},
    {"Pumpkin", true},
    {"Seven", false},
    {"SevenClassic", false},
    {"Sharp", true},
    {"SharpPlus", true},
    {"Springtime", false},
    {"Stardust", false},
    {"Summer2008", false},
    {"TheAsphaltWorld", false},
    {"TheBezier", false},
    {"Valentine", false},
    {"VisualStudio2010", false},
    {"VisualStudio2013Blue", false},
    {"VisualStudio2013Dark", true},
    {"VisualStudio2013Light", false},
    {"VS2010", false},
    {"WhitePrint", false},
    {"Xmas2008Blue", false},
};

// The style goes first because a null Palette means the standard palette of the style now in
// force. A style that is already active is not created again. If the factory does not know
// StyleName, the current style stays and the palette is still set.
void SetStyleAndPalette(const QString &StyleName, const QPalette *Palette) {
  if (QApplication::style()->name().compare(StyleName, Qt::CaseInsensitive) != 0)
    if (QStyle *Style = QStyleFactory::create(StyleName))
      QApplication::setStyle(Style);
  QApplication::setPalette(Palette ? *Palette : QApplication::style()->standardPalette());
}

} // namespace

// The tests run from the narrowest to the widest. "Native" and the four kinds must match exactly,
// while skins ignore case: "office2016dark" gives DarkFusion, but "office" matches nothing and
// ends as PlainFusion.
TLookKind LookKindOf(const QString &Name) {
  if (Name.isEmpty())
    return TLookKind::Unchanged;
  if (Name == QLatin1String("Native"))
    return TLookKind::Native;
  for (const char *Kind : {"Flat", "Standard", "Ultra Flat", "Office"})
    if (Name == QLatin1String(Kind))
      return TLookKind::LightFusion;
  for (const TSkin &Skin : Skins)
    if (Name.compare(QLatin1String(Skin.Name), Qt::CaseInsensitive) == 0)
      return Skin.Dark ? TLookKind::DarkFusion : TLookKind::LightFusion;
  return TLookKind::PlainFusion;
}

// The static is filled once, so later calls return the same name even after the application's
// style has changed.
QString NativeStyleName() {
  static const QString Name = QApplication::style()->name();
  return Name;
}

QPalette LightPalette() {
  // This constructor derives every role from one button colour; the lines below replace the roles
  // that need a fixed value.
  QPalette P(QColor(0xF0, 0xF0, 0xF0));
  P.setColor(QPalette::Base, Qt::white);
  P.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
  P.setColor(QPalette::Text, Qt::black);
  P.setColor(QPalette::WindowText, Qt::black);
  P.setColor(QPalette::ButtonText, Qt::black);
  P.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
  P.setColor(QPalette::ToolTipText, Qt::black);
  P.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
  P.setColor(QPalette::HighlightedText, Qt::white);
  return P;
}

QPalette DarkPalette() {
  QPalette P(QColor(0x35, 0x35, 0x35));
  P.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  P.setColor(QPalette::Base, QColor(0x25, 0x25, 0x25));
  P.setColor(QPalette::AlternateBase, QColor(0x2D, 0x2D, 0x2D));
  P.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
  P.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
  P.setColor(QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
  P.setColor(QPalette::ButtonText, QColor(0xE6, 0xE6, 0xE6));
  P.setColor(QPalette::BrightText, Qt::red);
  P.setColor(QPalette::ToolTipBase, QColor(0x25, 0x25, 0x25));
  P.setColor(QPalette::ToolTipText, QColor(0xE6, 0xE6, 0xE6));
  P.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
  P.setColor(QPalette::HighlightedText, Qt::white);
  P.setColor(QPalette::Link, QColor(0x5A, 0xAA, 0xFF));
  // Must follow the calls above: setColor without a group writes the Disabled group too and would
  // overwrite this grey.
  for (const QPalette::ColorRole Role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    P.setColor(QPalette::Disabled, Role, QColor(0x80, 0x80, 0x80));
  return P;
}

void ApplyLookAndFeelName(const QString &Name) {
  // Read before the switch, so that even a first call made from here records the style before a
  // case below replaces it.
  const QString Native = NativeStyleName();
  switch (LookKindOf(Name)) {
  case TLookKind::Unchanged:
    return;
  case TLookKind::Native:
    SetStyleAndPalette(Native, nullptr);
    return;
  case TLookKind::PlainFusion:
    SetStyleAndPalette(QStringLiteral("Fusion"), nullptr);
    return;
  case TLookKind::LightFusion: {
    const QPalette P = LightPalette();
    SetStyleAndPalette(QStringLiteral("Fusion"), &P);
    return;
  }
  case TLookKind::DarkFusion: {
    const QPalette P = DarkPalette();
    SetStyleAndPalette(QStringLiteral("Fusion"), &P);
    return;
  }
  }
}
