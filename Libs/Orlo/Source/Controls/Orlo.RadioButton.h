// The radio button of every view.
#pragma once

#include "Platform.Events.h"

#include <QRadioButton>

/// A radio button with a transparent background; `OnClick` fires when the user picks it.
class TOrloRadioButton : public QRadioButton {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ text WRITE setText)
  Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
public:
  explicit TOrloRadioButton(QWidget *Parent = nullptr);
  ~TOrloRadioButton() override;
  const TNotifyEvent &OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent &Value) { FOnClick = Value; }

private:
  TNotifyEvent FOnClick;
};
