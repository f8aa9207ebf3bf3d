// The layout-metrics service: every size, margin and spacing of the windows, from the main font's base units.
#pragma once

#include "Platform.Types.h"

#include <QFont>

#include <memory>

class QWidget;

/// Layout metrics in pixels, derived from dialog units of the main form's font (H across, V down). Main thread.
class IUxGuide {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{C066A258-30C6-4D25-93F7-FDF19DA35D73}");
  virtual ~IUxGuide() = default;
  /// 50 dialog units across, at least 75.
  virtual int GetCommandButtonWidth() = 0;
  /// 12 dialog units down, at least 24.
  virtual int GetCommandButtonHeight() = 0;
  virtual int GetCheckBoxHeight() = 0;
  /// `GetTextLabelHeight` + 8.
  virtual int GetComboBoxHeight() = 0;
  virtual int GetOptionButtonHeight() = 0;
  /// `GetTextLabelHeight` + 8.
  virtual int GetTextBoxHeight() = 0;
  virtual int GetTextLabelHeight() = 0;
  virtual int GetScreenTextHeight() = 0;
  virtual int GetProgressBarHeight() = 0;
  virtual int GetRadioButtonHeight() = 0;
  virtual int GetSliderHeight() = 0;
  virtual int GetSpacingDialogBoxMarginVert() = 0;
  virtual int GetSpacingDialogBoxMarginHorz() = 0;
  virtual int GetSpacingTextParagraphVert() = 0;
  virtual int GetSpacingTextLabelVert() = 0;
  virtual int GetSpacingTextLabelHorz() = 0;
  virtual int GetSpacingRelatedControlsHorz() = 0;
  virtual int GetSpacingRelatedControlsVert() = 0;
  virtual int GetSpacingUnrelatedControlsHorz() = 0;
  virtual int GetSpacingUnrelatedControlsVert() = 0;
  virtual int GetSpacingFirstControlInGroupBoxVert() = 0;
  virtual int GetSpacingBetweenControlsInGroupBoxVert() = 0;
  virtual int GetSpacingLastControlInGroupBoxVert() = 0;
  virtual int GetSpacingBetweenButtonsVert() = 0;
  virtual int GetSpacingBetweenButtonsHorz() = 0;
  virtual int GetSpacingFromLeftEdgeOfGroupBoxHorz() = 0;
  virtual int GetSpacingSmallestSpaceBetweenControlsHorz() = 0;
  virtual int GetSpacingSmallestSpaceBetweenControlsVert() = 0;
  virtual int GetSpacingTextLabelBesideControlVert() = 0;
  virtual int GetSpacingCheckBoxBesideButtonVert() = 0;
  /// 10 × `GetTextBoxHeight`.
  virtual int GetDefaultMemoHeight() = 0;
  /// 10 × `GetTextBoxHeight`.
  virtual int GetDefaultGridHeight() = 0;
  /// 4 eighths of H, at least 5.
  virtual int GetDefaultSplitterWidth() = 0;
  virtual int GetDefaultSplitterHeight() = 0;
  /// The horizontal base unit; re-measured on every call until a main form has been seen.
  virtual int GetHorzBaseUnits() = 0;
  /// The vertical base unit; re-measured on every call until a main form has been seen.
  virtual int GetVertBaseUnits() = 0;
  /// The main form's font, else the application main form's font, else the application font.
  virtual QFont GetMainFont() = 0;
  /// The form set by `SetMainForm` (not owned), or null; forgotten when that form is destroyed.
  virtual QWidget *GetMainForm() = 0;
  virtual void SetMainForm(QWidget *Value) = 0;
  /// Re-measures and announces "BaseUnits" (once) when either unit changed.
  virtual void CheckModified() = 0;
};

/// The `IUxGuide` service of the registry; raises "Service factory not found for {C066A258-...}" when it is not
/// registered (before `InitializeUiFramework`).
std::shared_ptr<IUxGuide> UxGuide();
