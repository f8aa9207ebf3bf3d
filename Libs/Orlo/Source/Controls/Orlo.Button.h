// The push button of every view: caption, automatic width, default and cancel roles, action binding.
#pragma once

#include "Platform.Events.h"

#include <QPointer>
#include <QPushButton>

class QAction;

/// A push button. With `AutoWidth` its width follows the caption (accelerator marks removed) and font, never
/// below the layout metrics' command button width. A button with a non-zero `ModalResult` closes its dialog
/// with that result; `Default` answers Enter and `Cancel` answers Esc in a view form. Bound to an action it
/// shows the action's caption, hint, icon and enabled state and triggers it. `Flat` buttons take no focus.
class TOrloButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool AutoWidth READ AutoWidth WRITE SetAutoWidth)
  Q_PROPERTY(bool Default READ Default WRITE SetDefault)
  Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
  Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
  Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
public:
  explicit TOrloButton(QWidget *Parent = nullptr);
  ~TOrloButton() override;

  QString Caption() const { return text(); }
  void SetCaption(const QString &Value);
  bool AutoWidth() const { return FAutoWidth; }
  /// Turning it on adjusts the width at once.
  void SetAutoWidth(bool Value);
  bool Default() const { return isDefault(); }
  void SetDefault(bool Value) { setDefault(Value); }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }
  bool Flat() const { return isFlat(); }
  void SetFlat(bool Value);
  const TNotifyEvent &OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent &Value) { FOnClick = Value; }
  /// Follows Action (null: none).
  void SetAction(QAction *Action);
  QAction *Action() const { return FAction; }

  /// The caption's width without accelerator marks (a blank for none) + 3 × width of "R" + 16, at least the
  /// command button width.
  int GetOptimalWidth() const;
  /// Width := `GetOptimalWidth`, keeping position and height.
  void AdjustWidth();
  /// With `AutoWidth`, layouts are asked for `GetOptimalWidth`.
  QSize sizeHint() const override;

protected:
  void changeEvent(QEvent *Event) override;

private:
  void Clicked();
  void SyncAction();

  bool FAutoWidth = false;
  bool FCancel = false;
  int FModalResult = 0;
  TNotifyEvent FOnClick;
  QPointer<QAction> FAction;
};
