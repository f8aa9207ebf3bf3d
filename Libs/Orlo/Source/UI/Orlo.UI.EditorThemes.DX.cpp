/*
 * Derives the editor colours from the application palette when that differs from the style's
 * standard one, and otherwise hands over to the plain theme. Each colour getter asks SkinColors
 * afresh and keeps the answer for its whole calculation, so nothing is cached between calls.
 */
#include "Orlo.UI.EditorThemes.DX.h"

#include "Orlo.UI.ColorTools.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace {

// Half-way toward black on a dark look, toward white on a light one.
TColor Lightened(TColor Color, bool Dark) { return BlendColors(Color, Dark ? clBlack : clWhite, 128); }

} // namespace

std::optional<TSkinColors> TEditorThemeDX::SkinColors() const {
  const QStyle *Style = QApplication::style();
  const QPalette Palette = QApplication::palette();
  if (!Style || Palette == Style->standardPalette())
    return std::nullopt;
  TSkinColors Result;
  // Reads the Active group by name, so the colours do not depend on whether a window has the
  // focus.
  Result.Content = QColorToColor(Palette.color(QPalette::Active, QPalette::Base));
  Result.ContentText = QColorToColor(Palette.color(QPalette::Active, QPalette::Text));
  Result.Header = QColorToColor(Palette.color(QPalette::Active, QPalette::Button));
  Result.GridLine = QColorToColor(Palette.color(QPalette::Active, QPalette::Mid));
  return Result;
}

TColor TEditorThemeDX::GetColor() const {
  const std::optional<TSkinColors> Skin = SkinColors();
  if (!Skin)
    return TEditorTheme::GetColor();
  // Weight 128 of 255 keeps about half of the colour: a dark content of $202020 becomes $101010.
  return Lightened(Skin->Content, IsDarkColor(Skin->Content));
}

TColor TEditorThemeDX::GetFontColor() const {
  const std::optional<TSkinColors> Skin = SkinColors();
  return Skin ? Skin->ContentText : TEditorTheme::GetFontColor();
}

TColor TEditorThemeDX::GetGutterColor() const {
  const std::optional<TSkinColors> Skin = SkinColors();
  if (!Skin)
    return TEditorTheme::GetGutterColor();
  // Darkness is judged by the content, not the header, so gutter and background move the same way
  // even when a light header sits beside dark content.
  return Lightened(Skin->Header, IsDarkColor(Skin->Content));
}

TColor TEditorThemeDX::GetGutterFontColor() const {
  const std::optional<TSkinColors> Skin = SkinColors();
  if (!Skin)
    return TEditorTheme::GetGutterFontColor();
  // The first colour has weight 192 of 255: white over black gives 255 * 192 / 255 = 192 ($C0),
  // black over white leaves 63 ($3F).
  return IsDarkColor(Skin->Content) ? BlendColors(clWhite, clBlack, 192) : BlendColors(clBlack, clWhite, 192);
}

TColor TEditorThemeDX::GetGutterBorderColor() const {
  const std::optional<TSkinColors> Skin = SkinColors();
  return Skin ? Skin->GridLine : TEditorTheme::GetGutterBorderColor();
}

TColor TEditorThemeDX::GetRightEdgeColor() const {
  const std::optional<TSkinColors> Skin = SkinColors();
  return Skin ? Skin->GridLine : TEditorTheme::GetRightEdgeColor();
}

// Holds without a look too, where the plain theme would answer true.
bool TEditorThemeDX::GetGutterGradient() const { return false; }

void InitializeEditorThemeDX() { SetEditorTheme(std::make_shared<TEditorThemeDX>()); }
