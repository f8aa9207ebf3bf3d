/*
 * Converts fonts and colours between the settings' TFont and TColor forms and Qt's own, and
 * answers the settings object's questions about the system font and text colour. Installing sets
 * the hook first and then puts one listener on the application object, whose event filter turns a
 * palette change into NotifyLookAndFeelChanged. The static listener holder doubles as the
 * installed flag, which is how a repeated install or uninstall returns early.
 */
#include "Tessera.SettingsViewHook.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

#include <memory>

namespace {

/// Turns the application's palette changes into look-and-feel notifications.
class TPaletteListener : public QObject {
public:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    // A filter on the application object also sees events bound for other objects in its thread,
    // so the receiver is checked as well as the type.
    if (Watched == QCoreApplication::instance() && Event->type() == QEvent::ApplicationPaletteChange)
      NotifyLookAndFeelChanged();
    return false;
  }
};

std::unique_ptr<TPaletteListener> &Listener() {
  static std::unique_ptr<TPaletteListener> Instance;
  return Instance;
}

} // namespace

QFont FontToQFont(const TFont &Font) {
  QFont Result(Font.Name());
  if (Font.Size() > 0)
    Result.setPointSize(Font.Size());
  else if (Font.Height() != 0)
    Result.setPixelSize(qAbs(Font.Height()));
  Result.setBold(Font.Style().testFlag(fsBold));
  Result.setItalic(Font.Style().testFlag(fsItalic));
  Result.setUnderline(Font.Style().testFlag(fsUnderline));
  Result.setStrikeOut(Font.Style().testFlag(fsStrikeOut));
  if (Font.Pitch() == fpFixed) {
    Result.setFixedPitch(true);
    Result.setStyleHint(QFont::TypeWriter);
  }
  // Default, draft and proof quality leave Qt's own strategy in place; the remaining qualities ask
  // for antialiasing.
  if (Font.Quality() == fqNonAntialiased)
    Result.setStyleStrategy(QFont::NoAntialias);
  else if (Font.Quality() != fqDefault && Font.Quality() != fqDraft && Font.Quality() != fqProof)
    Result.setStyleStrategy(QFont::PreferAntialias);
  return Result;
}

void QFontToFont(const QFont &Source, TFont &Target) {
  TFont Font;
  Font.Assign(Target);
  Font.SetName(Source.family());
  // QFont answers -1 for the size unit it was not set in: a font of 12 pixels has pointSize -1 and
  // is stored as height -12.
  if (Source.pointSize() > 0)
    Font.SetSize(Source.pointSize());
  else if (Source.pixelSize() > 0)
    Font.SetHeight(-Source.pixelSize());
  TFontStyles Style;
  if (Source.bold())
    Style |= fsBold;
  if (Source.italic())
    Style |= fsItalic;
  if (Source.underline())
    Style |= fsUnderline;
  if (Source.strikeOut())
    Style |= fsStrikeOut;
  Font.SetStyle(Style);
  Font.SetPitch(Source.fixedPitch() ? fpFixed : fpDefault);
  Target.Assign(Font);
}

QColor FontColor(const TFont &Font) {
  const TColor Color = Font.Color();
  // Red sits in the lowest byte: $00FF8000 gives red 0, green 128, blue 255.
  return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

TColor ColorToTColor(const QColor &Color) { return RGBColor(Color.red(), Color.green(), Color.blue()); }

bool TTesseraSettingsViewHook::GetIconTitleFont(TFont &Font) const {
  QFontToFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), Font);
  return true;
}

TColor TTesseraSettingsViewHook::ContentTextColor() const {
  return ColorToTColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Text));
}

void TTesseraSettingsViewHook::CreateDefaultHighlighters(TOrloObjectListBase &) const {}

void InstallSettingsViewHook() {
  if (Listener())
    return;
  SetTesseraSettingsViewHook(std::make_shared<TTesseraSettingsViewHook>());
  Listener() = std::make_unique<TPaletteListener>();
  QCoreApplication::instance()->installEventFilter(Listener().get());
}

void UninstallSettingsViewHook() {
  if (!Listener())
    return;
  // The application must let go of the filter before the listener is destroyed.
  QCoreApplication::instance()->removeEventFilter(Listener().get());
  Listener().reset();
  SetTesseraSettingsViewHook(nullptr);
}
