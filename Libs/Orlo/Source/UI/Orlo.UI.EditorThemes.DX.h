// The editor theme that follows the application's look: colours derived from the palette of the current style.
#pragma once

#include "Orlo.UI.EditorThemes.h"

#include <optional>

/// The four colours of a look that the editor theme derives its own from ($00BBGGRR).
struct TSkinColors {
  /// The background of content (lists, editors).
  TColor Content = 0;
  /// The text on content.
  TColor ContentText = 0;
  /// The background of headers.
  TColor Header = 0;
  /// The lines between grid cells.
  TColor GridLine = 0;
};

/// The palette-following theme. While a look is in force (`SkinColors` answers), the background is the content
/// colour moved half-way toward black on a dark look and toward white on a light one, the gutter the header
/// colour moved the same way, the gutter text $C0C0C0 on a dark look and $3F3F3F on a light one, border and
/// right edge the grid-line colour; without a look every value is the plain theme's. The gutter is never a
/// gradient. Every call reads the look anew, so a change of look needs no notification. Main thread.
class TEditorThemeDX : public TEditorTheme {
public:
  TColor GetColor() const override;
  TColor GetFontColor() const override;
  TColor GetGutterColor() const override;
  TColor GetGutterFontColor() const override;
  TColor GetGutterBorderColor() const override;
  TColor GetRightEdgeColor() const override;
  bool GetGutterGradient() const override;

  /// The colours of the look in force, or nothing when the application shows the style's own standard palette
  /// (no look chosen). The palette's base, text, button and mid colours stand for content, content text, header
  /// and grid line.
  virtual std::optional<TSkinColors> SkinColors() const;
};

/// Installs a new `TEditorThemeDX` as the process-wide editor theme (user-interface start-up).
void InitializeEditorThemeDX();
