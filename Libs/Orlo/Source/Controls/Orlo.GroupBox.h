// The group box of every view.
#pragma once

#include "Platform.Events.h"

#include <QGroupBox>

/// A titled group; `OnResize` fires after every resize. `AutoSize` (default true) lets its layout size it.
class TOrloGroupBox : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ title WRITE setTitle)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(TNotifyEvent OnResize READ OnResize WRITE SetOnResize)
public:
  explicit TOrloGroupBox(QWidget *Parent = nullptr);
  ~TOrloGroupBox() override;
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  const TNotifyEvent &OnResize() const { return FOnResize; }
  void SetOnResize(const TNotifyEvent &Value) { FOnResize = Value; }

protected:
  void resizeEvent(QResizeEvent *Event) override;

private:
  bool FAutoSize = true;
  TNotifyEvent FOnResize;
};
