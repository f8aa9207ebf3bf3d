// The settings the data layer and the non-visual parts need, with the key-value store.
#pragma once

#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.FileAssociations.h"

#include "Orlo.Binding.PersistedProperties.Intf.h"
#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.System.Collections.Common.h"
#include "Orlo.System.NotifyProperty.h"
#include "Platform.Classes.h"
#include "Platform.Interfaces.h"

#include <QString>

#include <memory>

/// The first part of the settings object: 31 published settings, in the order of the settings file. Every
/// setting is announced under its published name when it changes; changes inside the owned lists are announced
/// too (`StoredProperties` as "Properties", `StoredValues` as "Values", a type-mapping or file-association item
/// or list change as "TypeMappings" or "FileAssociations", every change of the recent lists under their name).
/// Setters of Boolean, enumeration, integer and text settings apply the limit, compare and announce only a
/// different value. The object owns all its lists; setters copy the content in and never keep the caller's
/// object. Only `TTesseraSettings` is made for real use. Main thread only; nothing is locked.
class TTesseraBaseSettings : public TNotifyPropertyChanged,
                             public IInterface,
                             public IKeyValueSettings,
                             public ITesseraBaseSettings,
                             public IPersistedProperties {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties",
              "StoredProperties,StoredValues,TypeMappings,RecentDatabases,RecentSQLScripts,RecentScripts,"
              "FileAssociations")
  Q_PROPERTY(QString Language READ Language WRITE SetLanguage)
  Q_PROPERTY(TStringList *StoredProperties READ StoredProperties)
  Q_PROPERTY(TStringList *StoredValues READ StoredValues)
  Q_PROPERTY(bool RememberOpenDatabases READ RememberOpenDatabases WRITE SetRememberOpenDatabases)
  Q_PROPERTY(bool RememberEncryptionKeys READ RememberEncryptionKeys WRITE SetRememberEncryptionKeys)
  Q_PROPERTY(bool SortDatabases READ SortDatabases WRITE SetSortDatabases)
  Q_PROPERTY(bool UseDefaultAlias READ UseDefaultAlias WRITE SetUseDefaultAlias)
  Q_PROPERTY(bool OpenDatabasesAsReadOnly READ OpenDatabasesAsReadOnly WRITE SetOpenDatabasesAsReadOnly)
  Q_PROPERTY(bool AlwaysShowOpenOptionsDialog READ AlwaysShowOpenOptionsDialog WRITE SetAlwaysShowOpenOptionsDialog)
  Q_PROPERTY(TesseraSettingsTypes::TCapitalization Capitalization READ Capitalization WRITE SetCapitalization)
  Q_PROPERTY(TesseraSettingsTypes::TQuoteChars QuoteChars READ QuoteChars WRITE SetQuoteChars)
  Q_PROPERTY(QString DefaultEncryptionKey READ DefaultEncryptionKey WRITE SetDefaultEncryptionKey)
  Q_PROPERTY(QString SQLiteLibrary READ SQLiteLibrary WRITE SetSQLiteLibrary)
  Q_PROPERTY(TDLTypeMappingsExt *TypeMappings READ TypeMappings WRITE SetTypeMappings)
  Q_PROPERTY(int CheckUpdateDays READ CheckUpdateDays WRITE SetCheckUpdateDays)
  Q_PROPERTY(bool ShowRecordNumbers READ ShowRecordNumbers WRITE SetShowRecordNumbers)
  Q_PROPERTY(bool ShowRowid READ ShowRowid WRITE SetShowRowid)
  Q_PROPERTY(bool AutoRefreshData READ AutoRefreshData WRITE SetAutoRefreshData)
  Q_PROPERTY(TStringList *RecentDatabases READ RecentDatabases WRITE SetRecentDatabases)
  Q_PROPERTY(TStringList *RecentSQLScripts READ RecentSQLScripts WRITE SetRecentSQLScripts)
  Q_PROPERTY(TStringList *RecentScripts READ RecentScripts WRITE SetRecentScripts)
  Q_PROPERTY(TFileAssociationList *FileAssociations READ FileAssociations WRITE SetFileAssociations)
  Q_PROPERTY(bool CodeCompletionEnabled READ CodeCompletionEnabled WRITE SetCodeCompletionEnabled)
  Q_PROPERTY(bool CodeCompletionAutoInvoke READ CodeCompletionAutoInvoke WRITE SetCodeCompletionAutoInvoke)
  Q_PROPERTY(int CodeCompletionDelay READ CodeCompletionDelay WRITE SetCodeCompletionDelay)
  Q_PROPERTY(bool CodeTemplateEnabled READ CodeTemplateEnabled WRITE SetCodeTemplateEnabled)
  Q_PROPERTY(QString CodeTemplates READ CodeTemplates WRITE SetCodeTemplates)
  Q_PROPERTY(bool AutoInstallGenericCollations READ AutoInstallGenericCollations WRITE SetAutoInstallGenericCollations)
  Q_PROPERTY(OrloStorage::TTimeType TimeType READ TimeType WRITE SetTimeType)
  Q_PROPERTY(OrloStorage::TNumTimeType NumTimeType READ NumTimeType WRITE SetNumTimeType)
  Q_PROPERTY(OrloStorage::TGuidType GuidType READ GuidType WRITE SetGuidType)
public:
  /// Creates the owned lists (the file associations as the user's registrations give them, which reads the
  /// per-user registration files), sets the constructor's values and applies this class's defaults. Needs the
  /// data layer's default type mappings (`RegisterOrloData`).
  Q_INVOKABLE explicit TTesseraBaseSettings(QObject *Parent = nullptr);
  /// Stops observing the owned lists and frees them; observers are not told.
  ~TTesseraBaseSettings() override;

  /// Sets every setting this class resets to its default, through the setters (announced), then the
  /// type mappings to the sorted default table, then, without announcement, `AutoInstallGenericCollations`
  /// off, `TimeType` `ttText`, `NumTimeType` `ntJulianDay` and `GuidType` `gtBlob`. Descendants call it first.
  virtual void SetDefaults();

  /// The default template definitions of `CodeTemplates`: 46 templates, lines separated by CR LF.
  static QString DefaultCodeTemplates();

  // IKeyValueSettings
  /// The value of the `StoredValues` line whose name (the text before the first "=") is Key, ignoring case;
  /// empty when there is none.
  QString GetValues(const QString &Key) const override;
  /// Sets that line to "Key=Value", appending it when absent; an empty Value removes the line. A line that
  /// holds Value already is left as it is. Announces "Values" when the list changes.
  void SetValues(const QString &Key, const QString &Value) override;

  // IPersistedProperties
  QStringList GetStoredProperties() const override;
  /// Replaces the lines of `StoredProperties` (announces "Properties").
  void SetStoredProperties(const QStringList &Value) override;

  /// The remembered view properties, lines "name=value" (owned).
  TStringList *StoredProperties() const { return FStoredProperties.get(); }
  /// The key-value store's lines "name=value" (owned).
  TStringList *StoredValues() const { return FStoredValues.get(); }

  // ITesseraBaseSettings
  bool AutoRefreshData() const override { return FAutoRefreshData; }
  void SetAutoRefreshData(bool Value) override;
  QString Language() const override { return FLanguage; }
  void SetLanguage(const QString &Value) override;
  bool RememberOpenDatabases() const override { return FRememberOpenDatabases; }
  void SetRememberOpenDatabases(bool Value) override;
  bool RememberEncryptionKeys() const override { return FRememberEncryptionKeys; }
  void SetRememberEncryptionKeys(bool Value) override;
  bool SortDatabases() const override { return FSortDatabases; }
  void SetSortDatabases(bool Value) override;
  bool UseDefaultAlias() const override { return FUseDefaultAlias; }
  void SetUseDefaultAlias(bool Value) override;
  bool OpenDatabasesAsReadOnly() const override { return FOpenDatabasesAsReadOnly; }
  void SetOpenDatabasesAsReadOnly(bool Value) override;
  bool AlwaysShowOpenOptionsDialog() const override { return FAlwaysShowOpenOptionsDialog; }
  void SetAlwaysShowOpenOptionsDialog(bool Value) override;
  TCapitalization Capitalization() const override { return FCapitalization; }
  void SetCapitalization(TCapitalization Value) override;
  TQuoteChars QuoteChars() const override { return FQuoteChars; }
  void SetQuoteChars(TQuoteChars Value) override;
  QString DefaultEncryptionKey() const override { return FDefaultEncryptionKey; }
  void SetDefaultEncryptionKey(const QString &Value) override;
  QString SQLiteLibrary() const override { return FSQLiteLibrary; }
  void SetSQLiteLibrary(const QString &Value) override;
  TDLTypeMappingsExt *TypeMappings() const override { return FTypeMappings.get(); }
  /// Nothing when Value is null or deep-equal to the current mappings; otherwise copies the rows in and
  /// announces "TypeMappings".
  void SetTypeMappings(const TDLTypeMappingsExt *Value) override;
  int CheckUpdateDays() const override { return FCheckUpdateDays; }
  void SetCheckUpdateDays(int Value) override;
  bool ShowRecordNumbers() const override { return FShowRecordNumbers; }
  void SetShowRecordNumbers(bool Value) override;
  bool ShowRowid() const override { return FShowRowid; }
  void SetShowRowid(bool Value) override;
  TStringList *RecentDatabases() const override { return FRecentDatabases.get(); }
  /// Copies Value's lines in (one change, announced); null empties the list.
  void SetRecentDatabases(const TStringList *Value) override;
  TStringList *RecentSQLScripts() const override { return FRecentSQLScripts.get(); }
  void SetRecentSQLScripts(const TStringList *Value) override;
  TStringList *RecentScripts() const override { return FRecentScripts.get(); }
  void SetRecentScripts(const TStringList *Value) override;
  TFileAssociationList *FileAssociations() const override { return FFileAssociations.get(); }
  /// Replaces the items by copies of Value's (null: no items) and announces "FileAssociations".
  void SetFileAssociations(const TFileAssociationList *Value) override;
  bool CodeCompletionEnabled() const override { return FCodeCompletionEnabled; }
  void SetCodeCompletionEnabled(bool Value) override;
  bool CodeCompletionAutoInvoke() const override { return FCodeCompletionAutoInvoke; }
  void SetCodeCompletionAutoInvoke(bool Value) override;
  int CodeCompletionDelay() const override { return FCodeCompletionDelay; }
  void SetCodeCompletionDelay(int Value) override;
  bool CodeTemplateEnabled() const override { return FCodeTemplateEnabled; }
  void SetCodeTemplateEnabled(bool Value) override;
  QString CodeTemplates() const override { return FCodeTemplates; }
  void SetCodeTemplates(const QString &Value) override;
  bool AutoInstallGenericCollations() const override { return FAutoInstallGenericCollations; }
  void SetAutoInstallGenericCollations(bool Value) override;
  TNumTimeType NumTimeType() const override { return FNumTimeType; }
  TTimeType TimeType() const override { return FTimeType; }
  void SetNumTimeType(TNumTimeType Value) override;
  void SetTimeType(TTimeType Value) override;
  TGuidType GuidType() const override { return FGuidType; }
  void SetGuidType(TGuidType Value) override;

protected:
  /// Assigns Value to Field and announces Name when they differed.
  template <typename T> void Change(T &Field, const T &Value, const char *Name);
  /// Announces Name (a published name in ASCII).
  void Announce(const char *Name);

private:
  void TypeMappingsNotify(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  void FileAssociationsNotify(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  void AnnounceChanges(TStringList *List, const char *Name);

  std::unique_ptr<TStringList> FStoredProperties;
  std::unique_ptr<TStringList> FStoredValues;
  std::unique_ptr<TDLTypeMappingsExt> FTypeMappings;
  std::unique_ptr<TStringList> FRecentDatabases;
  std::unique_ptr<TStringList> FRecentSQLScripts;
  std::unique_ptr<TStringList> FRecentScripts;
  std::unique_ptr<TFileAssociationList> FFileAssociations;
  QString FLanguage;
  bool FRememberOpenDatabases = false;
  bool FRememberEncryptionKeys = false;
  bool FSortDatabases = false;
  bool FUseDefaultAlias = false;
  bool FOpenDatabasesAsReadOnly = false;
  bool FAlwaysShowOpenOptionsDialog = false;
  TCapitalization FCapitalization = cpUpperCase;
  TQuoteChars FQuoteChars = qcDoubleQuotes;
  QString FDefaultEncryptionKey;
  QString FSQLiteLibrary;
  int FCheckUpdateDays = 0;
  bool FShowRecordNumbers = false;
  bool FShowRowid = false;
  bool FAutoRefreshData = false;
  bool FCodeCompletionEnabled = false;
  bool FCodeCompletionAutoInvoke = false;
  int FCodeCompletionDelay = 0;
  bool FCodeTemplateEnabled = false;
  QString FCodeTemplates;
  bool FAutoInstallGenericCollations = false;
  TTimeType FTimeType = ttText;
  TNumTimeType FNumTimeType = ntJulianDay;
  TGuidType FGuidType = gtBlob;
};

template <typename T> void TTesseraBaseSettings::Change(T &Field, const T &Value, const char *Name) {
  if (AssignField(Field, Value))
    Announce(Name);
}
