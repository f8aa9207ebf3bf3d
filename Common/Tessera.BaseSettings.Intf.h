// The settings object's main interface, and its accessor.
#pragma once

#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Platform.Types.h"

#include <QObject>
#include <QString>

#include <memory>

class TDLTypeMappingsExt;
class TFileAssociationList;
class TStringList;

// A Qt namespace only so that reflection knows the value names ("cpUpperCase", "qcBrackets"): settings of
// these types are written and read by name. The names are used unqualified.
namespace TesseraSettingsTypes {
Q_NAMESPACE

/// Case of keywords in generated SQL.
enum TCapitalization : quint8 { cpUpperCase, cpLowerCase };
Q_ENUM_NS(TCapitalization)

/// The pair of characters that quote identifiers in generated SQL.
enum TQuoteChars : quint8 { qcDoubleQuotes, qcBrackets };
Q_ENUM_NS(TQuoteChars)
} // namespace TesseraSettingsTypes

using TesseraSettingsTypes::TCapitalization;
using TesseraSettingsTypes::TQuoteChars;
using enum TesseraSettingsTypes::TCapitalization;
using enum TesseraSettingsTypes::TQuoteChars;

/// The settings object of the application under its main interface: the settings the data layer and the
/// non-visual parts read. Getters answer the current value; setters apply the setting's limit and, when the
/// value changes, announce the property's published name. Object values (lists) stay owned by the settings
/// object: setters copy the given object's content in and never keep it. The settings object implements it.
/// Main thread.
class ITesseraBaseSettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{F12F5DB3-460E-4E29-8FBC-4C17940CA85E}");

  virtual ~ITesseraBaseSettings() = default;

  /// The SQL and Data tabs refresh their rows by themselves when the database changed.
  virtual bool AutoRefreshData() const = 0;
  virtual void SetAutoRefreshData(bool Value) = 0;
  /// Name of the user-interface language.
  virtual QString Language() const = 0;
  virtual void SetLanguage(const QString &Value) = 0;
  /// The databases open at exit are reopened at the next start.
  virtual bool RememberOpenDatabases() const = 0;
  virtual void SetRememberOpenDatabases(bool Value) = 0;
  /// Remembered databases keep their encryption keys.
  virtual bool RememberEncryptionKeys() const = 0;
  virtual void SetRememberEncryptionKeys(bool Value) = 0;
  /// The list of open databases is ordered by alias, without regard to case.
  virtual bool SortDatabases() const = 0;
  virtual void SetSortDatabases(bool Value) = 0;
  /// Opening a database takes the default alias without asking.
  virtual bool UseDefaultAlias() const = 0;
  virtual void SetUseDefaultAlias(bool Value) = 0;
  /// Kept in the settings file only.
  virtual bool OpenDatabasesAsReadOnly() const = 0;
  virtual void SetOpenDatabasesAsReadOnly(bool Value) = 0;
  /// Kept in the settings file only.
  virtual bool AlwaysShowOpenOptionsDialog() const = 0;
  virtual void SetAlwaysShowOpenOptionsDialog(bool Value) = 0;
  /// Case of keywords in generated SQL.
  virtual TCapitalization Capitalization() const = 0;
  virtual void SetCapitalization(TCapitalization Value) = 0;
  /// Pair of characters that quote identifiers in generated SQL.
  virtual TQuoteChars QuoteChars() const = 0;
  virtual void SetQuoteChars(TQuoteChars Value) = 0;
  /// Key text tried when a database does not open without a key (plain text in memory).
  virtual QString DefaultEncryptionKey() const = 0;
  virtual void SetDefaultEncryptionKey(const QString &Value) = 0;
  /// File name of the chosen SQLite library; empty for the default.
  virtual QString SQLiteLibrary() const = 0;
  virtual void SetSQLiteLibrary(const QString &Value) = 0;
  /// The declared-type mappings applied to every connection; owned by the settings object (published as
  /// "TypeMappings").
  virtual TDLTypeMappingsExt *TypeMappings() const = 0;
  /// Replaces the content of the mappings with a copy of Value's, unless they are the same.
  virtual void SetTypeMappings(const TDLTypeMappingsExt *Value) = 0;
  /// Days between automatic update checks; 0 means never.
  virtual int CheckUpdateDays() const = 0;
  /// A negative value is stored as 0.
  virtual void SetCheckUpdateDays(int Value) = 0;
  /// Grids show a record-number column.
  virtual bool ShowRecordNumbers() const = 0;
  virtual void SetShowRecordNumbers(bool Value) = 0;
  /// The Data tab shows the "rowid" column.
  virtual bool ShowRowid() const = 0;
  virtual void SetShowRowid(bool Value) = 0;
  /// Recently opened database files (owned; changes announce "RecentDatabases").
  virtual TStringList *RecentDatabases() const = 0;
  virtual void SetRecentDatabases(const TStringList *Value) = 0;
  /// Recently used SQL script files (owned; changes announce "RecentSQLScripts").
  virtual TStringList *RecentSQLScripts() const = 0;
  virtual void SetRecentSQLScripts(const TStringList *Value) = 0;
  /// Recently used Lua and Pascal Script files (owned; changes announce "RecentScripts").
  virtual TStringList *RecentScripts() const = 0;
  virtual void SetRecentScripts(const TStringList *Value) = 0;
  /// Per-user file associations (owned).
  virtual TFileAssociationList *FileAssociations() const = 0;
  /// Replaces the items by copies of Value's and announces "FileAssociations", without comparing first.
  virtual void SetFileAssociations(const TFileAssociationList *Value) = 0;
  /// SQL completion is on.
  virtual bool CodeCompletionEnabled() const = 0;
  virtual void SetCodeCompletionEnabled(bool Value) = 0;
  /// Completion opens by itself while typing.
  virtual bool CodeCompletionAutoInvoke() const = 0;
  virtual void SetCodeCompletionAutoInvoke(bool Value) = 0;
  /// Delay in milliseconds before completion opens by itself.
  virtual int CodeCompletionDelay() const = 0;
  virtual void SetCodeCompletionDelay(int Value) = 0;
  /// Code templates are on.
  virtual bool CodeTemplateEnabled() const = 0;
  virtual void SetCodeTemplateEnabled(bool Value) = 0;
  /// Template definitions.
  virtual QString CodeTemplates() const = 0;
  virtual void SetCodeTemplates(const QString &Value) = 0;
  /// Generic collations are installed in every database when it is opened.
  virtual bool AutoInstallGenericCollations() const = 0;
  virtual void SetAutoInstallGenericCollations(bool Value) = 0;
  /// Meaning of numeric date and time values.
  virtual TNumTimeType NumTimeType() const = 0;
  /// How date and time values are stored.
  virtual TTimeType TimeType() const = 0;
  virtual void SetNumTimeType(TNumTimeType Value) = 0;
  virtual void SetTimeType(TTimeType Value) = 0;
  /// How GUID values are stored.
  virtual TGuidType GuidType() const = 0;
  virtual void SetGuidType(TGuidType Value) = 0;
};

/// The settings object as `ITesseraBaseSettings`, through `GetService`: raises `Exception` "Service factory not
/// found for {F12F5DB3-460E-4E29-8FBC-4C17940CA85E}" when no factory serves it or the settings object does not
/// exist yet, and `EIntfCastError` "Interface not supported" when the service object does not implement it.
std::shared_ptr<ITesseraBaseSettings> TesseraBaseSettings();
