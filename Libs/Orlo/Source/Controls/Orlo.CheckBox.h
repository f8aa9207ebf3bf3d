// The check box of every view.
#pragma once

#include "Platform.Events.h"

#include <QCheckBox>

/// A check box; `OnClick` fires when the user toggles it, `OnChange` on every change of `Checked`.
class TOrloCheckBox : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ text WRITE setText)
  Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  explicit TOrloCheckBox(QWidget *Parent = nullptr);
  ~TOrloCheckBox() override;
  const TNotifyEvent &OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent &Value) { FOnClick = Value; }
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }

private:
  TNotifyEvent FOnClick;
  TNotifyEvent FOnChange;
};
