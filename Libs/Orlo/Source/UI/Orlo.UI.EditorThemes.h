// The process-wide editor colours every text editor takes: the theme interface and its plain implementation.
#pragma once

#include "Orlo.Graphics.Font.h"

#include <memory>

/// The colours of a text editor (background, text, gutter, gutter text, gutter border, right edge, gutter
/// gradient). Values are $00BBGGRR colours or system colour constants (see `ColorToRGB`). Main thread.
class IEditorTheme {
public:
  virtual ~IEditorTheme() = default;
  /// The editor's background colour.
  virtual TColor GetColor() const = 0;
  /// The editor's text colour.
  virtual TColor GetFontColor() const = 0;
  /// The gutter (line-number margin) colour.
  virtual TColor GetGutterColor() const = 0;
  /// The gutter's text colour.
  virtual TColor GetGutterFontColor() const = 0;
  /// The colour of the line between gutter and text.
  virtual TColor GetGutterBorderColor() const = 0;
  /// The colour of the right-edge marker line.
  virtual TColor GetRightEdgeColor() const = 0;
  /// Whether the gutter is painted as a gradient.
  virtual bool GetGutterGradient() const = 0;
  virtual TColor GetGutterGradientEndColor() const = 0;
  virtual TColor GetGutterGradientStartColor() const = 0;
};

/// The plain theme of system colours: window and window text, a button-face gutter with window text, silver
/// border and right edge, a gradient from window to button face.
class TEditorTheme : public IEditorTheme {
public:
  TColor GetColor() const override;
  TColor GetFontColor() const override;
  TColor GetGutterColor() const override;
  TColor GetGutterFontColor() const override;
  TColor GetGutterBorderColor() const override;
  TColor GetRightEdgeColor() const override;
  bool GetGutterGradient() const override;
  TColor GetGutterGradientEndColor() const override;
  TColor GetGutterGradientStartColor() const override;
};

/// The process-wide editor theme: a `TEditorTheme` until `SetEditorTheme` replaces it (the user-interface start-up
/// installs the palette-following theme). Never null. Main thread.
std::shared_ptr<IEditorTheme> EditorTheme();
/// Makes Value the process-wide theme; null restores a new plain theme.
void SetEditorTheme(std::shared_ptr<IEditorTheme> Value);
