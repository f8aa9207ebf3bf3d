/*
 * Adds a combo box of databases above the key row of the inherited key form, and runs that form
 * modally to get the picked database and its key. The view model holds the state, so the answer is
 * read from it after the form closes.
 */
#include "Orlo.Dialogs.AliasPasswordInput.h"

#include "Tessera.PasswordInputViewModel.h"

#include "Orlo.MessageDlg.Intf.h"

#include <QComboBox>
#include <QLabel>

TfrmAliasPasswordInput::TfrmAliasPasswordInput(TPasswordInputViewModel *ViewModel, QWidget *Owner)
    : TfrmPasswordInput(ViewModel, Owner) {
  setObjectName(QStringLiteral("frmAliasPasswordInput"));
}

TfrmAliasPasswordInput::~TfrmAliasPasswordInput() = default;

void TfrmAliasPasswordInput::AddFirstRows() {
  cbAlias = new QComboBox(this);
  cbAlias->setObjectName(QStringLiteral("cbAlias"));
  cbAlias->setEditable(false);
  cbAlias->addItems(FViewModel->Aliases());
  cbAlias->setCurrentIndex(FViewModel->AliasIndex());
  // Connected after the items and the index are set, so that filling the box does not write back
  // to the view model.
  connect(cbAlias, &QComboBox::currentIndexChanged, FViewModel, &TPasswordInputViewModel::SetAliasIndex);
  pnlAlias = AddRow(QStringLiteral("pnlAlias"), lblAlias, QStringLiteral("lblAlias"), cbAlias);
  lblAlias->setText(FViewModel->AliasPrompt());
}

QWidget *TfrmAliasPasswordInput::FirstInput() const { return cbAlias; }

bool InputAliasPassword(const QString &Caption, const QString &AliasPrompt, const QString &PasswordPrompt,
                        const QString &ConfirmPrompt, const QStringList &Aliases, QString &Alias, QString &Password,
                        bool Confirm) {
  TPasswordInputViewModel ViewModel(Caption, AliasPrompt, PasswordPrompt, ConfirmPrompt, Aliases, Confirm);
  TfrmAliasPasswordInput Form(&ViewModel);
  // The rows are built after construction, since a base constructor would not reach the overrides
  // of `AddFirstRows` and `FirstInput`.
  Form.CreateControls();
  if (Form.exec() != mrOk)
    return false;
  Alias = ViewModel.Alias();
  Password = ViewModel.Password();
  return true;
}
