/*
 * Answers the application's database questions with modal dialogs. Plain text and key questions go
 * straight to free functions, while the others run the object editor on an object paired with a
 * context that describes the choices. In the two alias choices the object is a local one, and the
 * caller's variable is written only after the editor reports success.
 */
#include "Tessera.DatabaseDialogs.h"

#include "Orlo.Dialogs.AliasPasswordInput.h"
#include "Orlo.Dialogs.GenericTextInput.h"
#include "Orlo.Dialogs.PasswordInput.h"

#include "Tessera.ExtensionOptions.h"
#include "Tessera.PickAlias.h"
#include "Tessera.SelectAttachedDatabase.h"

bool TDatabaseDialogsVcl::InputGenericText(const QString &Caption, const QString &Prompt, const QStringList *Values,
                                           QString &Value) {
  // The leading `::` matters: without it the name would resolve to this method, which would call
  // itself without end.
  return ::InputGenericText(Caption, Prompt, Values, Value);
}

bool TDatabaseDialogsVcl::InputPassword(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt,
                                        QString &Password, bool Confirm) {
  return ::InputPassword(Caption, Prompt, ConfirmPrompt, Password, Confirm);
}

bool TDatabaseDialogsVcl::InputAliasPassword(const QString &Caption, const QString &AliasPrompt,
                                             const QString &PasswordPrompt, const QString &ConfirmPrompt,
                                             const QStringList &Aliases, QString &Alias, QString &Password,
                                             bool Confirm) {
  return ::InputAliasPassword(Caption, AliasPrompt, PasswordPrompt, ConfirmPrompt, Aliases, Alias, Password, Confirm);
}

bool TDatabaseDialogsVcl::PickAlias(const QStringList &AliasesInUse, const QString &DefaultAlias, QString &Alias) {
  TPickAlias Pick;
  Pick.SetAlias(DefaultAlias);
  const auto Context = std::make_shared<TPickAliasContext>(AliasesInUse, DefaultAlias);
  // The alias starts at the default, so the dialog has to accept it unchanged.
  Context->SetAcceptSameValue(true);
  if (!TObjectEditor::EditObject(&Pick, Context))
    return false;
  // Reached only on acceptance; after a cancel the caller's `Alias` keeps its old value.
  Alias = Pick.Alias();
  return true;
}

bool TDatabaseDialogsVcl::SelectAttachedDatabase(const QStringList &Aliases, QString &Alias) {
  TSelectAttachedDatabase Select;
  const auto Context = std::make_shared<TSelectAttachedDatabaseContext>(Aliases);
  // The first database offered is chosen already, so that with one attached database OK is all it takes.
  if (!Context->Aliases().isEmpty()) {
    // Taken from the context rather than the parameter, so the preselected alias is one the dialog
    // really offers. With an empty list nothing is preselected and an unchanged value is not
    // specially allowed.
    Select.SetAlias(Context->Aliases().constFirst());
    Context->SetAcceptSameValue(true);
  }
  if (!TObjectEditor::EditObject(&Select, Context))
    return false;
  Alias = Select.Alias();
  return true;
}

bool TDatabaseDialogsVcl::EditExtensionOptions(TExtensionOptions &Options) {
  // The editor gets the caller's object itself, with no local copy in between as in the alias
  // dialogs.
  return TObjectEditor::EditObject(&Options, std::make_shared<TExtensionOptionsContext>());
}

std::shared_ptr<IInterface> TDatabaseDialogsVclFactory::CreateService() const {
  return std::make_shared<TDatabaseDialogsVcl>();
}

TServiceClass TDatabaseDialogsVclFactory::ClassType() const {
  return TServiceClass::Of<TDatabaseDialogsVcl, ITesseraDatabaseDialogs>(QStringLiteral("TDatabaseDialogsVcl"));
}

void RegisterDatabaseDialogs() { RegisterServiceFactory<TDatabaseDialogsVclFactory>(); }
