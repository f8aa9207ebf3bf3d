// The label of every view: plain text only (data is never taken for markup).
#pragma once

#include "Platform.Events.h"

#include <QLabel>
#include <QPointer>

/// A label that shows its caption as plain text. `Alignment` (0 left, 1 right, 2 centre) and `Layout` (0 top,
/// 1 centre, 2 bottom) set the text's alignment; `FocusControl` is the control its accelerator focuses;
/// `AutoSize` keeps the label at its text size; `OnResize` fires after every resize.
class TOrloLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ text WRITE SetCaption)
  Q_PROPERTY(int Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(int Layout READ Layout WRITE SetLayout)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
  Q_PROPERTY(QWidget *FocusControl READ FocusControl WRITE SetFocusControl)
  Q_PROPERTY(QFont Font READ font WRITE setFont)
  Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
  Q_PROPERTY(TNotifyEvent OnResize READ OnResize WRITE SetOnResize)
public:
  explicit TOrloLabel(QWidget *Parent = nullptr);
  explicit TOrloLabel(const QString &Caption, QWidget *Parent = nullptr);
  ~TOrloLabel() override;

  void SetCaption(const QString &Value);
  int Alignment() const { return FAlignment; }
  void SetAlignment(int Value);
  int Layout() const { return FLayout; }
  void SetLayout(int Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  QWidget *FocusControl() const { return buddy(); }
  void SetFocusControl(QWidget *Value) { setBuddy(Value); }
  const TNotifyEvent &OnResize() const { return FOnResize; }
  void SetOnResize(const TNotifyEvent &Value) { FOnResize = Value; }

protected:
  void resizeEvent(QResizeEvent *Event) override;

private:
  void UpdateAlignment();

  int FAlignment = 0;
  int FLayout = 0;
  bool FAutoSize = true;
  TNotifyEvent FOnResize;
};
