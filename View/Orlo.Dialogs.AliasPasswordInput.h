// The key dialog with a database to pick: an alias row above the key rows.
#pragma once

#include "Orlo.Dialogs.PasswordInput.h"

#include <QStringList>

class QComboBox;

/// The key form with a first row that picks one database from a fixed list (the first one picked); the key
/// edit is `edPassword` (the inherited `edValue`) in the row `pnlPassword`. Main thread.
class TfrmAliasPasswordInput : public TfrmPasswordInput {
  Q_OBJECT
public:
  explicit TfrmAliasPasswordInput(TPasswordInputViewModel *ViewModel, QWidget *Owner = nullptr);
  ~TfrmAliasPasswordInput() override;

  QWidget *pnlAlias = nullptr;
  QLabel *lblAlias = nullptr;
  QComboBox *cbAlias = nullptr;

protected:
  void AddFirstRows() override;
  QWidget *FirstInput() const override;
};

/// Asks for a database and its key (see `ITesseraDatabaseDialogs::InputAliasPassword`); true on OK, and Alias
/// and Password then hold the answer. Main thread; modal.
bool InputAliasPassword(const QString &Caption, const QString &AliasPrompt, const QString &PasswordPrompt,
                        const QString &ConfirmPrompt, const QStringList &Aliases, QString &Alias, QString &Password,
                        bool Confirm);
