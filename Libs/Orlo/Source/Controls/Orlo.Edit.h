// The one-line text box of every view.
#pragma once

#include "Platform.Events.h"

#include <QColor>
#include <QLineEdit>

/// A one-line text box. `OnChange` fires after every change of `Text` (typed or set in code).
class TOrloEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString Text READ text WRITE SetText)
  Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
  Q_PROPERTY(int BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  explicit TOrloEdit(QWidget *Parent = nullptr);
  ~TOrloEdit() override;
  void SetText(const QString &Value);
  QColor Color() const;
  void SetColor(const QColor &Value);
  /// 0 none, 1 single.
  int BorderStyle() const { return hasFrame() ? 1 : 0; }
  void SetBorderStyle(int Value) { setFrame(Value != 0); }
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }

private:
  TNotifyEvent FOnChange;
};
