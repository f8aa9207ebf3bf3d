// The option dialog behind `IOptionDialog`: a question over a row of answer buttons.
#pragma once

#include "Orlo.UI.ViewForm.Vcl.h"

#include "Orlo.UI.Dialogs.Intf.h"

#include "Orlo.System.Services.h"

#include <QList>
#include <QStringList>

class TOrloButton;
class TOrloLabel;

/// The option dialog form: button i answers i; the button of CancelAction (when it names one) is the cancel
/// button, the one of DefaultAction the default button. The close box answers CancelAction; Esc presses the
/// cancel button and does nothing without one. The form is exactly as wide as its button row. Main thread.
class TfrmOptionDialog : public TViewForm {
  Q_OBJECT
public:
  TfrmOptionDialog(QWidget *Owner, const QString &Caption, const QString &Prompt, const QStringList &Options,
                   int DefaultAction, int CancelAction);
  ~TfrmOptionDialog() override;

  /// Shows the form modally: the index of the button pressed, CancelAction when cancelled.
  int Execute();
  /// The answer buttons in option order.
  const QList<TOrloButton *> &Buttons() const { return FButtons; }

protected:
  void showEvent(QShowEvent *Event) override;

private:
  void ButtonClick(QObject *Sender);

  QList<TOrloButton *> FButtons;
  TOrloLabel *FPromptLabel = nullptr;
  QWidget *FPromptPanel = nullptr;
  QWidget *FButtonPanel = nullptr;
  int FCancelAction = -1;
  int FDefaultAction = 0;
  QString FPrompt;
  int FResult = -1;
};

/// The option dialog service: a new form per question.
class TOptionDialogVcl : public IInterface, public IOptionDialog {
public:
  int GetOption(const QString &Caption, const QString &Prompt, const QStringList &Options, int DefaultAction,
                int CancelAction) override;
};

/// Makes a new `TOptionDialogVcl` per request.
class TOptionDialogVclFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override;
  TServiceClass ClassType() const override;
};
