// Localization: user-interface texts, identified by their English wording, translated from language files.
#pragma once

#include "Orlo.Localization.Format.h"

#include "Orlo.System.NotifyProperty.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

/// One translation: the language, the English text it translates (its identifier) and the translation.
class TTextEntry {
public:
  TTextEntry(const QString &ALanguage, const QString &ATextID, const QString &AText)
      : FLanguage(ALanguage), FTextID(ATextID), FText(AText) {}

  const QString &Language() const { return FLanguage; }
  const QString &TextID() const { return FTextID; }
  const QString &Text() const { return FText; }

private:
  QString FLanguage;
  QString FTextID;
  QString FText;
};

/// The translator of user-interface texts. A text is identified by its own English wording; language files
/// ("*.lng") list English texts with their translations:
///   Language=<name>
///   TextID=<English text>
///   Text=<translation>
/// A line's kind is decided by how it begins ("Language", then "TextID", then any other "Text"; letter case
/// counts); its value is what follows the first "=", without surrounding blanks and control characters, and
/// without one pair of enclosing double quotes (which keep blanks). Other lines are ignored. A "Text" line
/// registers a translation of the last "TextID" in the file's language (the first "Language" line).
///
/// The dictionary is filled at start-up and only read afterwards. Main thread.
class TLocalizer : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QStringList Languages READ Languages)
public:
  /// Current language and chosen language "English", an empty dictionary, `Languages` = ("English").
  Q_INVOKABLE explicit TLocalizer(QObject *Parent = nullptr);
  ~TLocalizer() override;

  /// The language chosen in the settings, as set at start.
  QString FLanguage = QStringLiteral("English");
  /// The language whose texts are looked up.
  QString FCurrentLanguage = QStringLiteral("English");

  /// The available languages: sorted, each once (letter case ignored). Changes announce "Languages".
  const QStringList &Languages() const { return FLanguages; }
  /// Adds Name to `Languages` unless it is there (letter case ignored).
  void AddLanguage(const QString &Name);

  /// Loads every "*.lng" file of `LanguageFolders`, folder by folder, each folder's files in name order. A file
  /// that cannot be read or holds a text twice is reported with a "***** " log line (what it registered
  /// before the failure stays) and loading goes on with the next file.
  void LoadLanguages();
  /// The same for the given folders (an empty or missing folder is skipped).
  void LoadLanguages(const QStringList &Folders);
  /// Loads one language file. The encoding is told by a byte-order mark (UTF-8, UTF-16, UTF-32); without one,
  /// the bytes are UTF-8 when they are valid UTF-8, otherwise the encoding the registered detector reports,
  /// otherwise windows-1252. Raises `EInOutError` when the file cannot be read and what `RegisterText` raises.
  void LoadLanguageFile(const QString &FileName);
  /// Parses language-file text (see the class comment) and registers its translations.
  void LoadLanguageText(const QString &Text);
  /// Adds one translation; an empty Text is not stored. Raises `Exception` "Text already exists in dictionary:
  /// %s %s" (TextID, Language) when a translation of TextID in Language is stored (both compared ignoring ASCII
  /// case).
  void RegisterText(const QString &Language, const QString &TextID, const QString &Text);
  /// The translation of TextID in Language (both compared ignoring ASCII case; the first stored wins), or
  /// std::nullopt.
  std::optional<QString> Lookup(const QString &TextID, const QString &Language) const;

  /// The text to show for TextID: its translation in the current language; else its English file text in
  /// upper case (ASCII letters); else, when the current language is not exactly "English", "###" + TextID in
  /// upper case + "###"; else TextID unchanged.
  QString Localize(const QString &TextID) const;
  /// `Localize`(TextID) used as a format string with Args (`Format`); raises `EConvertError` when the text's
  /// specifiers do not fit Args.
  QString Localize(const QString &TextID, const QList<TFormatArg> &Args) const;

  /// The folders searched by `LoadLanguages`: the executable's folder, then "../share/<program>/languages"
  /// beside it (<program> is the executable's file name). Never the current folder.
  static QStringList LanguageFolders();

private:
  static QString Key(const QString &TextID, const QString &Language);

  std::vector<TTextEntry> FDictionary;
  QHash<QString, size_t> FIndex;
  QStringList FLanguages;
};

/// The process-wide localizer, or null before `InitializeLocalizer` and after `FinalizeLocalizer`. Main thread.
TLocalizer *Localizer();
/// Every user-interface literal passes through here: `Localize`(Text) of the localizer, or Text unchanged while
/// there is none.
QString Res(const QString &Text);
/// `Res`(Text) used as a format string with Args (`Format`). Raises `EConvertError` on a mismatch.
QString Res(const QString &Text, const QList<TFormatArg> &Args);

/// The unit's initialization: creates the localizer.
void InitializeLocalizer();
/// The unit's finalization: frees the localizer and clears the reference.
void FinalizeLocalizer();
