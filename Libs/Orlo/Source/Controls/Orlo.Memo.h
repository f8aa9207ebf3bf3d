// The multi-line plain-text box of every view.
#pragma once

#include "Platform.Events.h"

#include <QPlainTextEdit>

/// A multi-line plain-text box. `TabWidth` reads 2 and `SmartTabs` false whatever is assigned. `OnChange`
/// fires after every change of `Text`.
class TOrloMemo : public QPlainTextEdit {
  Q_OBJECT
  Q_PROPERTY(QString Text READ toPlainText WRITE SetText)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
  Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
  Q_PROPERTY(QFont Font READ font WRITE setFont)
  Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
  Q_PROPERTY(bool SmartTabs READ SmartTabs WRITE SetSmartTabs)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  explicit TOrloMemo(QWidget *Parent = nullptr);
  ~TOrloMemo() override;
  void SetText(const QString &Value);
  bool WordWrap() const { return lineWrapMode() != NoWrap; }
  void SetWordWrap(bool Value) { setLineWrapMode(Value ? WidgetWidth : NoWrap); }
  int TabWidth() const { return 2; }
  void SetTabWidth(int) {}
  bool SmartTabs() const { return false; }
  void SetSmartTabs(bool) {}
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }

private:
  TNotifyEvent FOnChange;
};
