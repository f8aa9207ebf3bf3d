// The memo message window: a long text (a report, a log) read-only and scrollable under a title line.
#pragma once

#include "Orlo.UI.ViewForm.Vcl.h"

class QWidget;
class TOrloButton;
class TOrloLabel;
class TOrloMemo;

/// The memo message form: 90 × 22 base units of client area, the title label, the memo and a "Close" button
/// (default and cancel). Main thread.
class TfrmMemoMessage : public TViewForm {
  Q_OBJECT
public:
  explicit TfrmMemoMessage(QWidget *Parent = nullptr);
  ~TfrmMemoMessage() override;

  QWidget *pnlMain = nullptr;
  TOrloMemo *mmoMessage = nullptr;
  TOrloLabel *lblTitle = nullptr;
  QWidget *pnlBottom = nullptr;
  TOrloButton *btnClose = nullptr;

protected:
  void showEvent(QShowEvent *Event) override;

private:
  void InitControls();
};

/// Shows the memo message window modally with the window caption Caption, the title line Title and the text
/// Text, then frees it. Main thread.
void ShowMemoMessageForm(const QString &Caption, const QString &Title, const QString &Text);
