// The base panel of every tab view: selection that follows the focus and moves it to the panel's first input.
#pragma once

#include "Platform.Events.h"

#include <QFrame>

/// The base of tab views. Selecting it (`Selected` := true) brings it forward through enclosing tab widgets and
/// focuses `FocusControl` unless the focus already is on an input control inside it; `OnSelectedChange` fires on
/// every change. `Selected` follows the input focus. Input controls: line edits, text editors, spin boxes, combo
/// boxes, check boxes, push buttons, item views, and radio buttons that are on. Main thread.
class TViewPanel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
  Q_PROPERTY(TNotifyEvent OnSelectedChange READ OnSelectedChange WRITE SetOnSelectedChange)
  Q_PROPERTY(TNotifyEvent OnShow READ OnShow WRITE SetOnShow)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
  explicit TViewPanel(QWidget *Parent = nullptr);
  ~TViewPanel() override;

  bool Selected() const { return FSelected; }
  virtual void SetSelected(bool Value);
  const TNotifyEvent &OnSelectedChange() const { return FOnSelectedChange; }
  void SetOnSelectedChange(const TNotifyEvent &Value) { FOnSelectedChange = Value; }
  const TNotifyEvent &OnShow() const { return FOnShow; }
  void SetOnShow(const TNotifyEvent &Value) { FOnShow = Value; }
  bool Visible() const { return isVisible(); }
  /// Changes the visibility; becoming visible fires `OnShow`.
  void SetVisible(bool Value);

  /// The input control to focus: the top-most, then left-most focusable input control inside the panel (only
  /// the current page of a tab widget competes), or null.
  virtual QWidget *FocusControl();
  /// Called when the screens change; nothing here.
  virtual void DisplayChange() {}
  /// True for the kinds of widget that count as input controls.
  static bool IsInputControl(const QWidget *W);

protected:
  virtual void DoOnShow() { FOnShow(this); }

private:
  void FocusChanged(QWidget *Old, QWidget *Now);
  void Collect(QWidget *W, QList<QWidget *> &Found);

  bool FSelected = false;
  TNotifyEvent FOnSelectedChange;
  TNotifyEvent FOnShow;
};
