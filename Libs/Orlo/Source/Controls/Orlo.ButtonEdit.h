// The text box with a button at its end (a "..." picker).
#pragma once

#include "Orlo.Edit.h"

/// A `TOrloEdit` with a trailing button; `OnButtonClick` fires when it is pressed.
class TOrloButtonEdit : public TOrloEdit {
  Q_OBJECT
  Q_PROPERTY(TNotifyEvent OnButtonClick READ OnButtonClick WRITE SetOnButtonClick)
public:
  explicit TOrloButtonEdit(QWidget *Parent = nullptr);
  ~TOrloButtonEdit() override;
  const TNotifyEvent &OnButtonClick() const { return FOnButtonClick; }
  void SetOnButtonClick(const TNotifyEvent &Value) { FOnButtonClick = Value; }
  /// The trailing button's action (for tests and styling).
  QAction *ButtonAction() const { return FButton; }

private:
  QAction *FButton;
  TNotifyEvent FOnButtonClick;
};
