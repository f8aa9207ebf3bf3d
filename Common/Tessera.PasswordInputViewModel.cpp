/*
 * Holds the state of a key question and works out again whether OK is enabled when the key or its
 * confirmation changes. Each setter returns early on an equal value and stores a new one before it
 * signals or calls EnableControls, because that method reads the stored fields and emits only when
 * the answer flips. The texts, the alias list and the confirm flag are set at construction.
 */
#include "Tessera.PasswordInputViewModel.h"

TPasswordInputViewModel::TPasswordInputViewModel(const QString &Caption, const QString &Prompt,
                                                 const QString &ConfirmPrompt, bool Confirm, QObject *Parent)
    : QObject(Parent), FCaption(Caption), FPrompt(Prompt), FConfirmPrompt(ConfirmPrompt), FConfirm(Confirm) {}

TPasswordInputViewModel::TPasswordInputViewModel(const QString &Caption, const QString &AliasPrompt,
                                                 const QString &Prompt, const QString &ConfirmPrompt,
                                                 const QStringList &Aliases, bool Confirm, QObject *Parent)
    : QObject(Parent), FCaption(Caption), FAliasPrompt(AliasPrompt), FPrompt(Prompt), FConfirmPrompt(ConfirmPrompt),
      FAliases(Aliases), FHasAliases(true), FConfirm(Confirm), FAliasIndex(Aliases.isEmpty() ? -1 : 0) {}

void TPasswordInputViewModel::SetAliasIndex(int Value) {
  // An index outside the list becomes -1 before the comparison: with two aliases, 2 is stored as
  // -1, and Alias() then returns an empty text instead of indexing past the end.
  if (Value < 0 || Value >= FAliases.size())
    Value = -1;
  if (Value == FAliasIndex)
    return;
  FAliasIndex = Value;
  emit AliasIndexChanged();
  EnableControls();
}

QString TPasswordInputViewModel::Alias() const { return FAliasIndex >= 0 ? FAliases[FAliasIndex] : QString(); }

QStringList TPasswordInputViewModel::Prompts() const {
  QStringList Result;
  if (FHasAliases)
    Result << FAliasPrompt;
  Result << FPrompt;
  if (FConfirm)
    Result << FConfirmPrompt;
  return Result;
}

void TPasswordInputViewModel::SetPassword(const QString &Value) {
  if (Value == FPassword)
    return;
  FPassword = Value;
  EnableControls();
}

void TPasswordInputViewModel::SetConfirmValue(const QString &Value) {
  if (Value == FConfirmValue)
    return;
  FConfirmValue = Value;
  EnableControls();
}

void TPasswordInputViewModel::SetShowCharacters(bool Value) {
  if (Value == FShowCharacters)
    return;
  FShowCharacters = Value;
  emit ShowCharactersChanged();
}

void TPasswordInputViewModel::EnableControls() {
  // With FConfirm on, "abc" against "ab" gives false. Two empty entries are equal, which agrees
  // with the initial true of FOkEnabled.
  const bool Enabled = !FConfirm || FPassword == FConfirmValue;
  if (Enabled == FOkEnabled)
    return;
  FOkEnabled = Enabled;
  emit OkEnabledChanged();
}
