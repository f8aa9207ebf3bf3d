// What the views tell the settings object (system font, skin text colour) and the fonts' display form.
#pragma once

#include "Tessera.Settings.h"

#include <QColor>
#include <QFont>

/// The display font of Font: its name, its size in points (or its height in pixels when the size is not
/// positive), styles, fixed pitch and antialiasing choice. The colour is not part of a display font (see
/// `FontColor`); the orientation and character set have no display meaning here.
QFont FontToQFont(const TFont &Font);
/// Takes Source's family, size in points (pixels when it has no point size), styles and fixed pitch into Target
/// (one change); colour, character set, orientation and quality stay.
void QFontToFont(const QFont &Source, TFont &Target);
/// The colour of Font as a display colour.
QColor FontColor(const TFont &Font);
/// The stored form ($00BBGGRR) of a display colour; the alpha channel is dropped.
TColor ColorToTColor(const QColor &Color);

/// The views' side of the settings: the icon-title font is the platform's general font, the content text
/// colour the application palette's text colour, and no default highlighters yet. Main thread.
class TTesseraSettingsViewHook : public ITesseraSettingsViewHook {
public:
  bool GetIconTitleFont(TFont &Font) const override;
  TColor ContentTextColor() const override;
  void CreateDefaultHighlighters(TOrloObjectListBase &List) const override;
};

/// Installs `TTesseraSettingsViewHook` with the settings and listens to the application's palette changes,
/// each of which calls `NotifyLookAndFeelChanged`. Needs the QApplication; called once at start-up before the
/// settings object is made. Installing again changes nothing.
void InstallSettingsViewHook();
/// Stops listening and removes the hook. Called at shutdown.
void UninstallSettingsViewHook();
