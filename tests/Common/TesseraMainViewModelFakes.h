// Stand-ins for the main view model's tests: a settings object that publishes what the view model reads, the
// Design tab's view model (its real class lives in a library above Common) and a single-instance component.
#pragma once

#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.ViewModel.h"
#include "Platform.OneInstance.h"
#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.FileAssociations.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

/// The settings the main view model reads, as plain published properties, and a key-value store.
class TFakeMainSettings : public TNotifyPropertyChanged,
                          public IInterface,
                          public ITesseraBaseSettings,
                          public IKeyValueSettings {
  Q_OBJECT
  Q_PROPERTY(bool SingleInstance MEMBER FSingleInstance)
  Q_PROPERTY(QString SQLiteLibrary MEMBER FSQLiteLibrary)
  Q_PROPERTY(QString ScriptLanguage MEMBER FScriptLanguage)
  Q_PROPERTY(QString ScriptFile MEMBER FScriptFile)
  Q_PROPERTY(bool CodeCompletionEnabled READ CodeCompletionEnabled WRITE SetCodeCompletionEnabled)
  Q_PROPERTY(bool CodeCompletionAutoInvoke MEMBER FCodeCompletionAutoInvoke)
  Q_PROPERTY(int CodeCompletionDelay MEMBER FCodeCompletionDelay)
  Q_PROPERTY(bool CodeTemplateEnabled MEMBER FCodeTemplateEnabled)
  Q_PROPERTY(QString CodeTemplates MEMBER FCodeTemplates)
  Q_PROPERTY(TDLTypeMappingsExt *TypeMappings READ TypeMappings)
  Q_PROPERTY(TFileAssociationList *FileAssociations READ FileAssociations)
  Q_PROPERTY(int CheckUpdateDays MEMBER FCheckUpdateDays)
  Q_PROPERTY(bool AutoSaveFiles MEMBER FAutoSaveFiles)
public:
  bool SortDatabases() const override { return false; }
  void SetSortDatabases(bool) override {}
  TDLTypeMappingsExt *TypeMappings() const override { return FTypeMappings.get(); }
  void SetTypeMappings(const TDLTypeMappingsExt *Value) override {
    if (Value)
      FTypeMappings->Assign(*Value);
  }
  bool AutoInstallGenericCollations() const override { return false; }
  void SetAutoInstallGenericCollations(bool) override {}
  TFileAssociationList *FileAssociations() const { return FFileAssociations.get(); }
  bool CodeCompletionEnabled() const { return FCodeCompletionEnabled; }
  void SetCodeCompletionEnabled(bool Value) {
    if (AssignField(FCodeCompletionEnabled, Value))
      NotifyPropertyChanged(QStringLiteral("CodeCompletionEnabled"));
  }

  QString GetValues(const QString &Key) const override { return Values.value(Key); }
  void SetValues(const QString &Key, const QString &Value) override {
    if (Value.isEmpty())
      Values.remove(Key);
    else
      Values.insert(Key, Value);
  }

  bool FSingleInstance = false;
  QString FSQLiteLibrary;
  QString FScriptLanguage;
  QString FScriptFile;
  bool FCodeCompletionEnabled = true;
  bool FCodeCompletionAutoInvoke = false;
  int FCodeCompletionDelay = 700;
  bool FCodeTemplateEnabled = true;
  QString FCodeTemplates = QStringLiteral("[sel | select]\r\nselect * from |\r\n");
  int FCheckUpdateDays = 0;
  bool FAutoSaveFiles = false;
  QMap<QString, QString> Values;

private:
  std::unique_ptr<TDLTypeMappingsExt> FTypeMappings = std::make_unique<TDLTypeMappingsExt>();
  std::unique_ptr<TFileAssociationList> FFileAssociations = std::make_unique<TFileAssociationList>();
};

namespace MainViewModelStandIns {

/// The Design tab's view model as far as the main view model needs it: a registered class of that name.
class TTesseraDesignViewModel : public TViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TTesseraDesignViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

} // namespace MainViewModelStandIns

/// A single-instance component that records how it was used and answers as told.
class TFakeOneInstance : public IOneInstance {
public:
  explicit TFakeOneInstance(std::function<void()> OnDestroy = {}) : FOnDestroy(std::move(OnDestroy)) {}
  ~TFakeOneInstance() override {
    if (FOnDestroy)
      FOnDestroy();
  }
  TInstanceStartedEvent OnInstanceStarted() const override { return Started; }
  void SetOnInstanceStarted(const TInstanceStartedEvent &Value) override { Started = Value; }
  bool UseHaltToExit() const override { return Halt; }
  void SetUseHaltToExit(bool Value) override { Halt = Value; }
  bool Initialize(const QStringList &Arguments) override {
    ++InitializeCount;
    InitializedWith = Arguments;
    return true;
  }

  TInstanceStartedEvent Started;
  bool Halt = false;
  int InitializeCount = 0;
  QStringList InitializedWith;

private:
  std::function<void()> FOnDestroy;
};
