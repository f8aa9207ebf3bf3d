// The look-and-feel names of the settings turned into a Qt style and palette.
#pragma once

#include <QPalette>
#include <QString>

/// What a look-and-feel name gives.
enum class TLookKind {
  /// An empty name: nothing changes.
  Unchanged,
  /// "Native": the platform's style with its own palette.
  Native,
  /// Fusion with its standard palette (a name that is neither a kind nor a known skin).
  PlainFusion,
  /// Fusion with the light palette (the four kinds and the light skins).
  LightFusion,
  /// Fusion with the dark palette (the dark skins).
  DarkFusion,
};

/// The kind of look Name gives: "Native" (exact) the platform's; "Flat", "Standard", "Ultra Flat" and "Office"
/// the light Fusion look; a skin name of the shipped table (case ignored) a light or dark Fusion look; any other
/// name plain Fusion.
TLookKind LookKindOf(const QString &Name);

/// The name of the style the application started with (read on the first call, so call it before any style
/// change).
QString NativeStyleName();

/// The palettes of the Fusion looks.
QPalette LightPalette();
QPalette DarkPalette();

/// Sets the application's style and palette for Name (see `LookKindOf`); an empty name changes nothing. The
/// settings follow through their palette listener. Main thread.
void ApplyLookAndFeelName(const QString &Name);
