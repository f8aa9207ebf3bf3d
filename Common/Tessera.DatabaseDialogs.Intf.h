// The service behind the small dialogs of the database commands: one text, a key (typed once or twice, with or
// without a database to pick), a new alias, an attached database and the options of an extension to load.
#pragma once

#include "Platform.Types.h"

#include <QString>
#include <QStringList>

#include <memory>

class TExtensionOptions;

/// Asks the questions of the database commands. The view library implements it with modal dialogs and
/// registers it (`RegisterDatabaseDialogs`); tests of view models override it with scripted answers. Every
/// method answers true when the user confirmed, and only then writes its out-values; Cancel, Esc or closing
/// the window answer false and leave them as they were. Keys pass through here as the user typed them and are
/// never logged, shown or stored by an implementation. Main thread; modal.
class ITesseraDatabaseDialogs {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{6CF75833-AF95-4C26-AD05-315D92132B42}");

  /// One text, typed freely (Values null or empty: an edit prefilled with Value) or picked from the fixed list
  /// Values (the entry equal to Value preselected; none when Value is not listed, and OK then answers an empty
  /// text). Nothing is validated: an empty text is a valid answer.
  virtual bool InputGenericText(const QString &Caption, const QString &Prompt, const QStringList *Values,
                                QString &Value) = 0;
  /// One key, masked until "Show characters" is ticked. With Confirm a second edit under ConfirmPrompt must hold
  /// exactly the same text (letter case counts) before OK is enabled.
  virtual bool InputPassword(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt,
                             QString &Password, bool Confirm) = 0;
  /// As `InputPassword`, with a first row that picks one of Aliases (a fixed list, the first entry selected);
  /// on OK Alias is the picked entry.
  virtual bool InputAliasPassword(const QString &Caption, const QString &AliasPrompt, const QString &PasswordPrompt,
                                  const QString &ConfirmPrompt, const QStringList &Aliases, QString &Alias,
                                  QString &Password, bool Confirm) = 0;
  /// "Select Alias": a new alias, proposed as DefaultAlias. OK is possible only while the alias is not blank and
  /// is not one of AliasesInUse (letter case ignored) other than DefaultAlias itself.
  virtual bool PickAlias(const QStringList &AliasesInUse, const QString &DefaultAlias, QString &Alias) = 0;
  /// "Select Attached Database": one of Aliases from a drop-down list without typing, the first one offered
  /// chosen when the dialog opens.
  virtual bool SelectAttachedDatabase(const QStringList &Aliases, QString &Alias) = 0;
  /// "Select extension options": the library file, its entry point and the auto switch, edited in Options (which
  /// holds the answer only when the result is true). OK needs a file name; an empty entry point leaves the
  /// choice of the library's initialisation routine to the engine.
  virtual bool EditExtensionOptions(TExtensionOptions &Options) = 0;

protected:
  ~ITesseraDatabaseDialogs() = default;
};

/// The registered dialogs, through `GetService`: raises `Exception` "Service factory not found for
/// {6CF75833-AF95-4C26-AD05-315D92132B42}" when none is registered. Main thread.
std::shared_ptr<ITesseraDatabaseDialogs> TesseraDatabaseDialogs();
