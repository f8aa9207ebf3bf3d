// The state of the key questions: a key typed once or twice, optionally with the database it is for.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

/// What the key dialogs show and answer. The key and its confirmation are deliberately not published
/// properties, so that no generic property dump, binding trace or log can reach them. OK is enabled while no
/// confirmation is asked for, or while the key and the confirmation are equal (exactly, letter case counts);
/// before the first change it is enabled. The entries are masked until `ShowCharacters` is on. Main thread.
class TPasswordInputViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption CONSTANT)
  Q_PROPERTY(QString AliasPrompt READ AliasPrompt CONSTANT)
  Q_PROPERTY(QString Prompt READ Prompt CONSTANT)
  Q_PROPERTY(QString ConfirmPrompt READ ConfirmPrompt CONSTANT)
  Q_PROPERTY(bool Confirm READ Confirm CONSTANT)
  Q_PROPERTY(bool HasAliases READ HasAliases CONSTANT)
  Q_PROPERTY(int AliasIndex READ AliasIndex WRITE SetAliasIndex NOTIFY AliasIndexChanged)
  Q_PROPERTY(bool ShowCharacters READ ShowCharacters WRITE SetShowCharacters NOTIFY ShowCharactersChanged)
  Q_PROPERTY(bool OkEnabled READ OkEnabled NOTIFY OkEnabledChanged)
public:
  /// The key question alone (`InputPassword`).
  TPasswordInputViewModel(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt, bool Confirm,
                          QObject *Parent = nullptr);
  /// The key question with a database to pick from Aliases, the first one picked (`InputAliasPassword`).
  TPasswordInputViewModel(const QString &Caption, const QString &AliasPrompt, const QString &Prompt,
                          const QString &ConfirmPrompt, const QStringList &Aliases, bool Confirm,
                          QObject *Parent = nullptr);

  const QString &Caption() const { return FCaption; }
  const QString &AliasPrompt() const { return FAliasPrompt; }
  const QString &Prompt() const { return FPrompt; }
  const QString &ConfirmPrompt() const { return FConfirmPrompt; }
  bool Confirm() const { return FConfirm; }
  /// True for the question with a database to pick.
  bool HasAliases() const { return FHasAliases; }
  const QStringList &Aliases() const { return FAliases; }
  /// The picked database, -1 for none.
  int AliasIndex() const { return FAliasIndex; }
  void SetAliasIndex(int Value);
  /// The picked database's alias; empty when none is picked.
  QString Alias() const;
  /// The prompts shown, in row order: the alias prompt (when there is a list), the key prompt and the
  /// confirmation prompt (with `Confirm`). The view makes their labels as wide as the widest.
  QStringList Prompts() const;

  const QString &Password() const { return FPassword; }
  void SetPassword(const QString &Value);
  const QString &ConfirmValue() const { return FConfirmValue; }
  void SetConfirmValue(const QString &Value);
  bool ShowCharacters() const { return FShowCharacters; }
  void SetShowCharacters(bool Value);
  bool OkEnabled() const { return FOkEnabled; }

signals:
  void AliasIndexChanged();
  void ShowCharactersChanged();
  void OkEnabledChanged();

private:
  void EnableControls();

  QString FCaption;
  QString FAliasPrompt;
  QString FPrompt;
  QString FConfirmPrompt;
  QStringList FAliases;
  bool FHasAliases = false;
  bool FConfirm = false;
  int FAliasIndex = -1;
  QString FPassword;
  QString FConfirmValue;
  bool FShowCharacters = false;
  bool FOkEnabled = true;
};
