// The small modal dialogs of the database commands (alias, attached database, keys, extension options) as one
// service, so that the main view model asks through it and the views or a test script answer.
#pragma once

#include "Platform.Interfaces.h"

#include <QString>
#include <QStringList>

#include <memory>

/// The dialogs the database commands of the main view model open. Every operation is modal, answers true on OK
/// and leaves its out-values unchanged on Cancel. Main thread.
class ITesseraDatabaseDialogs {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{6E0C4B8D-2F57-4C1B-9A63-51D0E8B7C2A4}");

  virtual ~ITesseraDatabaseDialogs() = default;

  /// "Select Alias": a new alias into Alias, proposed as DefaultAlias. A blank alias ("Alias is blank") and one
  /// of AliasesInUse ("Alias already exists", letter case ignored) are refused, except DefaultAlias itself.
  virtual bool PickAlias(const QStringList &AliasesInUse, const QString &DefaultAlias, QString &Alias) = 0;
  /// "Select Attached Database": picks one of Aliases (a drop-down list without typing) into Alias.
  virtual bool SelectAttachedDatabase(const QStringList &Aliases, QString &Alias) = 0;
  /// One key (or password) under Caption with Prompt; with Confirm a second entry under ConfirmPrompt must
  /// match before OK is possible. Entries are masked until "Show characters" is ticked.
  virtual bool InputPassword(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt,
                             QString &Text, bool Confirm) = 0;
  /// The same with a choice of one of Aliases first (the first one selected when shown).
  virtual bool InputAliasPassword(const QString &Caption, const QString &AliasPrompt, const QString &KeyPrompt,
                                  const QString &ConfirmPrompt, const QStringList &Aliases, QString &Alias,
                                  QString &Key, bool Confirm) = 0;
  /// The extension options (`FileName`, `Auto`, `EntryPoint`) of an extension to load, starting at the values
  /// given.
  virtual bool EditExtensionOptions(QString &FileName, bool &Auto, QString &EntryPoint) = 0;
};

/// The registered dialogs; raises the registry's "Service factory not found for ..." without one. Main thread.
std::shared_ptr<ITesseraDatabaseDialogs> TesseraDatabaseDialogs();
