// A settings object for tests of the parts that read the settings through their main interface.
#pragma once

#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Services.h"
#include "Platform.Classes.h"
#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.FileAssociations.h"

#include <memory>

/// Plain fields behind the interface, published as the settings object publishes them, so that they can be
/// bound by name; every setter that changes a value announces it. The type mappings start empty.
class TFakeBaseSettings : public TNotifyPropertyChanged, public IInterface, public ITesseraBaseSettings {
  Q_OBJECT
  Q_PROPERTY(bool SortDatabases READ SortDatabases WRITE SetSortDatabases)
  Q_PROPERTY(bool AutoInstallGenericCollations READ AutoInstallGenericCollations WRITE
                 SetAutoInstallGenericCollations)
  Q_PROPERTY(TDLTypeMappingsExt *TypeMappings READ TypeMappings)
  Q_CLASSINFO("OwnedProperties", "TypeMappings")
public:
  // Most pairs below are bare storage: the setter overwrites the field and raises no notification.
  // A test that waits for a change signal can rely on three setters only, those of SortDatabases,
  // TypeMappings and AutoInstallGenericCollations.
  bool AutoRefreshData() const override { return FAutoRefreshData; }
  void SetAutoRefreshData(bool Value) override { FAutoRefreshData = Value; }
  QString Language() const override { return FLanguage; }
  void SetLanguage(const QString &Value) override { FLanguage = Value; }
  bool RememberOpenDatabases() const override { return FRememberOpenDatabases; }
  void SetRememberOpenDatabases(bool Value) override { FRememberOpenDatabases = Value; }
  bool RememberEncryptionKeys() const override { return FRememberEncryptionKeys; }
  void SetRememberEncryptionKeys(bool Value) override { FRememberEncryptionKeys = Value; }
  bool SortDatabases() const override { return FSortDatabases; }
  void SetSortDatabases(bool Value) override {
    // The announcement depends on the result of AssignField, which also does the store. The text
    // passed on must match the Q_PROPERTY name exactly, because a binding made by name looks for
    // that spelling; rename both together.
    if (AssignField(FSortDatabases, Value))
      NotifyPropertyChanged(QStringLiteral("SortDatabases"));
  }
  bool UseDefaultAlias() const override { return FUseDefaultAlias; }
  void SetUseDefaultAlias(bool Value) override { FUseDefaultAlias = Value; }
  bool OpenDatabasesAsReadOnly() const override { return FOpenDatabasesAsReadOnly; }
  void SetOpenDatabasesAsReadOnly(bool Value) override { FOpenDatabasesAsReadOnly = Value; }
  bool AlwaysShowOpenOptionsDialog() const override { return FAlwaysShowOpenOptionsDialog; }
  void SetAlwaysShowOpenOptionsDialog(bool Value) override { FAlwaysShowOpenOptionsDialog = Value; }
  TCapitalization Capitalization() const override { return FCapitalization; }
  void SetCapitalization(TCapitalization Value) override { FCapitalization = Value; }
  TQuoteChars QuoteChars() const override { return FQuoteChars; }
  void SetQuoteChars(TQuoteChars Value) override { FQuoteChars = Value; }
  QString DefaultEncryptionKey() const override { return FDefaultEncryptionKey; }
  void SetDefaultEncryptionKey(const QString &Value) override { FDefaultEncryptionKey = Value; }
  QString SQLiteLibrary() const override { return FSQLiteLibrary; }
  void SetSQLiteLibrary(const QString &Value) override { FSQLiteLibrary = Value; }
  // Lends out the object this class owns, so callers must not delete it or keep it beyond the life
  // of the settings. The pointer is not const even though the method is: a test may edit rows in
  // place, but such edits do not pass through SetTypeMappings and so skip its announcement.
  TDLTypeMappingsExt *TypeMappings() const override { return FTypeMappings.get(); }
  /// Copies Value's rows and announces "TypeMappings".
  void SetTypeMappings(const TDLTypeMappingsExt *Value) override {
    // Null is ignored: the present rows stay and nothing is announced. The recent lists differ,
    // since null empties them.
    if (Value == nullptr)
      return;
    // Rows are copied into the existing object instead of replacing it, so pointers obtained
    // earlier from TypeMappings() stay valid and see the new rows.
    FTypeMappings->Assign(*Value);
    // Sent after the copy, so a listener that reads TypeMappings() in response finds the new rows.
    // There is no comparison first, so assigning equal rows announces again.
    NotifyPropertyChanged(QStringLiteral("TypeMappings"));
  }
  int CheckUpdateDays() const override { return FCheckUpdateDays; }
  void SetCheckUpdateDays(int Value) override { FCheckUpdateDays = Value; }
  bool ShowRecordNumbers() const override { return FShowRecordNumbers; }
  void SetShowRecordNumbers(bool Value) override { FShowRecordNumbers = Value; }
  bool ShowRowid() const override { return FShowRowid; }
  void SetShowRowid(bool Value) override { FShowRowid = Value; }
  // The three recent lists follow one pattern: the getter lends a pointer to a list owned here,
  // and the setter copies lines into that same list without a notification.
  TStringList *RecentDatabases() const override { return FRecentDatabases.get(); }
  void SetRecentDatabases(const TStringList *Value) override { CopyLines(*FRecentDatabases, Value); }
  TStringList *RecentSQLScripts() const override { return FRecentSQLScripts.get(); }
  void SetRecentSQLScripts(const TStringList *Value) override { CopyLines(*FRecentSQLScripts, Value); }
  TStringList *RecentScripts() const override { return FRecentScripts.get(); }
  void SetRecentScripts(const TStringList *Value) override { CopyLines(*FRecentScripts, Value); }
  TFileAssociationList *FileAssociations() const override {
    // The list is built on the first request, and later calls return the same object. Creating it
    // inside a const getter is why the field is mutable.
    if (!FFileAssociations)
      FFileAssociations = std::make_unique<TFileAssociationList>();
    return FFileAssociations.get();
  }
  void SetFileAssociations(const TFileAssociationList *Value) override {
    // Goes through the getter, not the field, so that the list exists before it is copied into.
    // Null leaves the current associations untouched and does not create the list.
    if (Value)
      FileAssociations()->CopyFrom(*Value);
  }
  bool CodeCompletionEnabled() const override { return FCodeCompletionEnabled; }
  void SetCodeCompletionEnabled(bool Value) override { FCodeCompletionEnabled = Value; }
  bool CodeCompletionAutoInvoke() const override { return FCodeCompletionAutoInvoke; }
  void SetCodeCompletionAutoInvoke(bool Value) override { FCodeCompletionAutoInvoke = Value; }
  int CodeCompletionDelay() const override { return FCodeCompletionDelay; }
  void SetCodeCompletionDelay(int Value) override { FCodeCompletionDelay = Value; }
  bool CodeTemplateEnabled() const override { return FCodeTemplateEnabled; }
  void SetCodeTemplateEnabled(bool Value) override { FCodeTemplateEnabled = Value; }
  QString CodeTemplates() const override { return FCodeTemplates; }
  void SetCodeTemplates(const QString &Value) override { FCodeTemplates = Value; }
  bool AutoInstallGenericCollations() const override { return FAutoInstallGenericCollations; }
  void SetAutoInstallGenericCollations(bool Value) override {
    // Works as SetSortDatabases does: the name is announced only if AssignField returns true, and
    // it must match the Q_PROPERTY declaration.
    if (AssignField(FAutoInstallGenericCollations, Value))
      NotifyPropertyChanged(QStringLiteral("AutoInstallGenericCollations"));
  }
  TNumTimeType NumTimeType() const override { return FNumTimeType; }
  TTimeType TimeType() const override { return FTimeType; }
  void SetNumTimeType(TNumTimeType Value) override { FNumTimeType = Value; }
  void SetTimeType(TTimeType Value) override { FTimeType = Value; }
  TGuidType GuidType() const override { return FGuidType; }
  void SetGuidType(TGuidType Value) override { FGuidType = Value; }

private:
  // Shared by the setters of the three recent lists. The target is passed by reference because
  // those lists exist for the whole life of the object.
  static void CopyLines(TStringList &Target, const TStringList *Value) {
    // Null counts as an empty list: with two recent databases stored, SetRecentDatabases(nullptr)
    // leaves none. Only the contents change, so pointers already handed out remain good.
    Target.SetLines(Value ? Value->Lines() : QStringList());
  }

  // A new object starts with every switch off, every number at zero and every text empty, so a
  // test must turn on whatever behaviour it wants to exercise.
  bool FAutoRefreshData = false;
  QString FLanguage;
  bool FRememberOpenDatabases = false;
  bool FRememberEncryptionKeys = false;
  bool FSortDatabases = false;
  bool FUseDefaultAlias = false;
  bool FOpenDatabasesAsReadOnly = false;
  bool FAlwaysShowOpenOptionsDialog = false;
  // The enumerations are given explicit starting values, so a test that never sets them still
  // reads a defined choice.
  TCapitalization FCapitalization = cpUpperCase;
  TQuoteChars FQuoteChars = qcBrackets;
  QString FDefaultEncryptionKey;
  QString FSQLiteLibrary;
  // Created together with the object, so TypeMappings() never returns null and SetTypeMappings can
  // dereference the pointer without a check.
  std::unique_ptr<TDLTypeMappingsExt> FTypeMappings = std::make_unique<TDLTypeMappingsExt>();
  int FCheckUpdateDays = 0;
  bool FShowRecordNumbers = false;
  bool FShowRowid = false;
  std::unique_ptr<TStringList> FRecentDatabases = std::make_unique<TStringList>();
  std::unique_ptr<TStringList> FRecentSQLScripts = std::make_unique<TStringList>();
  std::unique_ptr<TStringList> FRecentScripts = std::make_unique<TStringList>();
  // Stays null until FileAssociations() is first called, so code in this class should reach the
  // list through that getter.
  mutable std::unique_ptr<TFileAssociationList> FFileAssociations;
  bool FCodeCompletionEnabled = false;
  bool FCodeCompletionAutoInvoke = false;
  int FCodeCompletionDelay = 0;
  bool FCodeTemplateEnabled = false;
  QString FCodeTemplates;
  bool FAutoInstallGenericCollations = false;
  TNumTimeType FNumTimeType = ntJulianDay;
  TTimeType FTimeType = ttText;
  TGuidType FGuidType = gtBlob;
};
