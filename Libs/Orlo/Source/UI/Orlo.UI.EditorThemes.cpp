/*
 * Supplies the plain system-colour theme and holds the theme pointer shared by the process. Both
 * accessors work on the static in CurrentTheme, which starts null and is filled on first read, so
 * a theme may be set before or after that.
 */
#include "Orlo.UI.EditorThemes.h"

#include "Orlo.UI.ColorTools.h"

namespace {

std::shared_ptr<IEditorTheme> &CurrentTheme() {
  static std::shared_ptr<IEditorTheme> Theme;
  return Theme;
}

} // namespace

TColor TEditorTheme::GetColor() const { return clWindow; }
TColor TEditorTheme::GetFontColor() const { return clWindowText; }
TColor TEditorTheme::GetGutterColor() const { return clBtnFace; }
TColor TEditorTheme::GetGutterFontColor() const { return clWindowText; }
TColor TEditorTheme::GetGutterBorderColor() const { return clSilver; }
TColor TEditorTheme::GetRightEdgeColor() const { return clSilver; }
bool TEditorTheme::GetGutterGradient() const { return true; }
TColor TEditorTheme::GetGutterGradientEndColor() const { return clBtnFace; }
TColor TEditorTheme::GetGutterGradientStartColor() const { return clWindow; }

std::shared_ptr<IEditorTheme> EditorTheme() {
  if (!CurrentTheme())
    CurrentTheme() = std::make_shared<TEditorTheme>();
  return CurrentTheme();
}

// Null is stored as it is; the next EditorTheme call fills the empty slot.
void SetEditorTheme(std::shared_ptr<IEditorTheme> Value) { CurrentTheme() = std::move(Value); }
