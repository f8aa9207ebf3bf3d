// The database dialogs service on Qt widgets: the text, key and alias-and-key forms, and the object-editor
// dialogs for a new alias, an attached database and extension options.
#pragma once

#include "Tessera.DatabaseDialogs.Intf.h"

#include "Orlo.System.Services.h"

/// Shows each question as a new modal dialog. Main thread.
class TDatabaseDialogsVcl : public IInterface, public ITesseraDatabaseDialogs {
public:
  bool InputGenericText(const QString &Caption, const QString &Prompt, const QStringList *Values,
                        QString &Value) override;
  bool InputPassword(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt, QString &Password,
                     bool Confirm) override;
  bool InputAliasPassword(const QString &Caption, const QString &AliasPrompt, const QString &PasswordPrompt,
                          const QString &ConfirmPrompt, const QStringList &Aliases, QString &Alias, QString &Password,
                          bool Confirm) override;
  bool PickAlias(const QStringList &AliasesInUse, const QString &DefaultAlias, QString &Alias) override;
  bool SelectAttachedDatabase(const QStringList &Aliases, QString &Alias) override;
  bool EditExtensionOptions(TExtensionOptions &Options) override;
};

/// Makes a new `TDatabaseDialogsVcl` per request.
class TDatabaseDialogsVclFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override;
  TServiceClass ClassType() const override;
};

/// Registers `TDatabaseDialogsVclFactory`. Called once at start-up of the views, after the object editor's
/// registration.
void RegisterDatabaseDialogs();
