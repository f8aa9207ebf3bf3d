// The key dialog: a masked key typed once or twice, "Show characters", OK and Cancel.
#pragma once

#include "Orlo.UI.ViewForm.Vcl.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class TOrloButton;
class TOrloCheckBox;
class TPasswordInputViewModel;

/// The form of the key question over its view model (not owned). The entries mask every character with "*"
/// until "Show characters" is ticked; the confirmation row is there only when a confirmation is asked for, and
/// OK follows the view model's `OkEnabled`. The key is never logged or shown elsewhere. Main thread.
class TfrmPasswordInput : public TViewForm {
  Q_OBJECT
public:
  explicit TfrmPasswordInput(TPasswordInputViewModel *ViewModel, QWidget *Owner = nullptr);
  ~TfrmPasswordInput() override;

  QWidget *pnlBottom = nullptr;
  TOrloButton *btnOK = nullptr;
  TOrloButton *btnCancel = nullptr;
  QWidget *pnlValue = nullptr;
  QLabel *lblPrompt = nullptr;
  QLineEdit *edValue = nullptr;
  QWidget *pnlConfirmValue = nullptr;
  QLabel *lblConfirmPrompt = nullptr;
  QLineEdit *edConfirmValue = nullptr;
  TOrloCheckBox *cbShowChars = nullptr;

  /// Builds the rows (`AddFirstRows` adds those above the key row), opens masked and focuses the first input.
  /// Called once, after construction.
  void CreateControls();

protected:
  /// A row of a prompt label and an input, docked at the top of the form.
  QWidget *AddRow(const QString &Name, QLabel *&Label, const QString &LabelName, QWidget *Input);
  /// Gives every prompt label the width of the widest prompt (measured with a trailing blank).
  void AlignPrompts();
  virtual void AddFirstRows() {}
  /// The input that has the focus when the form opens.
  virtual QWidget *FirstInput() const;

  TPasswordInputViewModel *FViewModel;
  QVBoxLayout *FFormLayout = nullptr;

private:
  void cbShowCharsClick();
  void EnableControls();
};

/// Asks for one key (see `ITesseraDatabaseDialogs::InputPassword`); true on OK, and Password then holds it.
/// Main thread; modal.
bool InputPassword(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt, QString &Password,
                   bool Confirm);
