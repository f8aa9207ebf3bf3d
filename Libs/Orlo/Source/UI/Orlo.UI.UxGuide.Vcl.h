// The layout-metrics service on Qt: base units measured with the main form's font metrics.
#pragma once

#include "Orlo.UI.UxGuide.Intf.h"

#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.Services.h"
#include "Platform.Interfaces.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QTimer;
class QWidget;
class TNotifyPropertyChanged;

/// The horizontal base unit of a font whose 52-letter alphabet is Width pixels wide: (Width / 26 + 1) / 2
/// rounded to the nearest integer, halves to even.
int HorzBaseUnitsFromAlphabetWidth(int Width);

/// The one layout-metrics service. Observers added through `INotifyPropertyChanged` are observers of its
/// notifier and hear "BaseUnits" (sender: this object) once per change. A main-thread `QTimer` re-measures every
/// 100 ms. Without a main form the base units are 8 × 16 scaled by the screen's DPI percent.
class TUxGuide : public QObject, public IInterface, public IUxGuide, public INotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QWidget *MainForm READ GetMainForm WRITE SetMainForm)
  Q_PROPERTY(QFont MainFont READ GetMainFont)
public:
  /// Starts the timer and measures once (without a main form).
  TUxGuide();
  ~TUxGuide() override;

  int GetCommandButtonWidth() override;
  int GetCommandButtonHeight() override;
  int GetCheckBoxHeight() override;
  int GetComboBoxHeight() override;
  int GetOptionButtonHeight() override;
  int GetTextBoxHeight() override;
  int GetTextLabelHeight() override;
  int GetScreenTextHeight() override;
  int GetProgressBarHeight() override;
  int GetRadioButtonHeight() override;
  int GetSliderHeight() override;
  int GetSpacingDialogBoxMarginVert() override;
  int GetSpacingDialogBoxMarginHorz() override;
  int GetSpacingTextParagraphVert() override;
  int GetSpacingTextLabelVert() override;
  int GetSpacingTextLabelHorz() override;
  int GetSpacingRelatedControlsHorz() override;
  int GetSpacingRelatedControlsVert() override;
  int GetSpacingUnrelatedControlsHorz() override;
  int GetSpacingUnrelatedControlsVert() override;
  int GetSpacingFirstControlInGroupBoxVert() override;
  int GetSpacingBetweenControlsInGroupBoxVert() override;
  int GetSpacingLastControlInGroupBoxVert() override;
  int GetSpacingBetweenButtonsVert() override;
  int GetSpacingBetweenButtonsHorz() override;
  int GetSpacingFromLeftEdgeOfGroupBoxHorz() override;
  int GetSpacingSmallestSpaceBetweenControlsHorz() override;
  int GetSpacingSmallestSpaceBetweenControlsVert() override;
  int GetSpacingTextLabelBesideControlVert() override;
  int GetSpacingCheckBoxBesideButtonVert() override;
  int GetDefaultMemoHeight() override;
  int GetDefaultGridHeight() override;
  int GetDefaultSplitterWidth() override;
  int GetDefaultSplitterHeight() override;
  int GetHorzBaseUnits() override;
  int GetVertBaseUnits() override;
  QFont GetMainFont() override;
  QWidget *GetMainForm() override;
  void SetMainForm(QWidget *Value) override;
  void CheckModified() override;
  /// 4 dialog units across (not part of the interface).
  int GetSpacingFirstControlInGroupBoxHorz();

  void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) override;
  void AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;
  void RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) override;

private:
  int Horz(int Units);
  int Vert(int Units);
  int MeasureHorzBaseUnits();
  int MeasureVertBaseUnits();

  std::unique_ptr<TNotifyPropertyChanged> FNotifier;
  int FVertBaseUnits = 0;
  int FHorzBaseUnits = 0;
  QTimer *FTimer = nullptr;
  bool FMainFormCreated = false;
  QPointer<QWidget> FMainForm;
};

/// Hands out the one `TUxGuide` made by `InitializeUxGuide` (empty before it and after `FinalizeUxGuide`).
class TUxGuideServiceFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override;
  TServiceClass ClassType() const override;
};

/// Creates the one `TUxGuide` and registers its factory (once per process). Main thread, after QApplication.
void InitializeUxGuide();
/// Drops the instance (its timer stops); the factory then answers empty.
void FinalizeUxGuide();
