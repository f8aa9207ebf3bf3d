// The one-text dialog: a prompt over a free edit or a fixed pick list, with OK and Cancel.
#pragma once

#include "Orlo.UI.ViewForm.Vcl.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class TGenericTextInputViewModel;
class TOrloButton;

/// The form of the one-text question over its view model (not owned). The combo box exists only with a pick
/// list, the edit only without one. Enter accepts, Esc cancels. Main thread.
class TfrmGenericTextInput : public TViewForm {
  Q_OBJECT
public:
  explicit TfrmGenericTextInput(TGenericTextInputViewModel *ViewModel, QWidget *Owner = nullptr);
  ~TfrmGenericTextInput() override;

  QWidget *pnlTop = nullptr;
  QWidget *pnlBottom = nullptr;
  TOrloButton *btnOK = nullptr;
  TOrloButton *btnCancel = nullptr;
  QLabel *lblPrompt = nullptr;
  QComboBox *cbValues = nullptr;
  QLineEdit *edValue = nullptr;

private:
  void CreateControls();

  TGenericTextInputViewModel *FViewModel;
};

/// Asks for one text (see `ITesseraDatabaseDialogs::InputGenericText`); true on OK, and Value then holds the
/// answer. Main thread; modal.
bool InputGenericText(const QString &Caption, const QString &Prompt, const QStringList *Values, QString &Value);
