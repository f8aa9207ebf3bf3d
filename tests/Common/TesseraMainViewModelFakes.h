// Stand-ins for the main view model's tests: a settings object that publishes what the view model reads, the
// Design tab's view model (its real class lives in a library above Common) and a single-instance component.
#pragma once

#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.ViewModel.h"
#include "Platform.Classes.h"
#include "Platform.OneInstance.h"
#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.DataViewModel.h"
#include "Tessera.FileAssociations.h"
#include "TesseraFakeSettings.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

/// The settings the main view model reads, published under their names, and a key-value store. Changing the
/// completion switch announces it, so that bindings follow.
class TFakeMainSettings : public TFakeBaseSettings, public IKeyValueSettings {
  Q_OBJECT
  Q_PROPERTY(bool SingleInstance MEMBER FSingleInstance)
  Q_PROPERTY(QString SQLiteLibrary READ SQLiteLibrary WRITE SetSQLiteLibrary)
  Q_PROPERTY(QString ScriptLanguage MEMBER FScriptLanguage)
  Q_PROPERTY(QString ScriptFile MEMBER FScriptFile)
  Q_PROPERTY(bool CodeCompletionEnabled READ CodeCompletionEnabled WRITE SetCodeCompletionEnabled)
  Q_PROPERTY(bool CodeCompletionAutoInvoke READ CodeCompletionAutoInvoke WRITE SetCodeCompletionAutoInvoke)
  Q_PROPERTY(int CodeCompletionDelay READ CodeCompletionDelay WRITE SetCodeCompletionDelay)
  Q_PROPERTY(bool CodeTemplateEnabled READ CodeTemplateEnabled WRITE SetCodeTemplateEnabled)
  Q_PROPERTY(QString CodeTemplates READ CodeTemplates WRITE SetCodeTemplates)
  Q_PROPERTY(TFileAssociationList *FileAssociations READ FileAssociations)
  Q_PROPERTY(int CheckUpdateDays READ CheckUpdateDays WRITE SetCheckUpdateDays)
  Q_PROPERTY(bool AutoSaveFiles MEMBER FAutoSaveFiles)
  Q_PROPERTY(TStringList *SQLFiles READ SQLFiles)
public:
  TFakeMainSettings() {
    TFakeBaseSettings::SetCodeCompletionEnabled(true);
    SetCodeCompletionDelay(700);
    SetCodeTemplateEnabled(true);
    SetCodeTemplates(QStringLiteral("[sel | select]\r\nselect * from |\r\n"));
  }

  void SetCodeCompletionEnabled(bool Value) override {
    if (Value == CodeCompletionEnabled())
      return;
    TFakeBaseSettings::SetCodeCompletionEnabled(Value);
    NotifyPropertyChanged(QStringLiteral("CodeCompletionEnabled"));
  }

  QString GetValues(const QString &Key) const override { return Values.value(Key); }
  void SetValues(const QString &Key, const QString &Value) override {
    if (Value.isEmpty())
      Values.remove(Key);
    else
      Values.insert(Key, Value);
  }

  TStringList *SQLFiles() const { return &FSQLFiles; }

  bool FSingleInstance = false;
  mutable TStringList FSQLFiles;
  QString FScriptLanguage;
  QString FScriptFile;
  bool FAutoSaveFiles = false;
  QMap<QString, QString> Values;
};

namespace MainViewModelStandIns {

/// A Data tab whose dataset the test hands over: the close query asks the tabs for their "DataSet" by name, and
/// the real tabs own theirs.
class TDataTabWithDataSet : public TTesseraDataViewModel {
  Q_OBJECT
  Q_PROPERTY(TDataSet *DataSet READ HandedDataSet)
public:
  explicit TDataTabWithDataSet(TDataSet *DataSet) : FDataSet(DataSet) {}
  TDataSet *HandedDataSet() const { return FDataSet; }

private:
  TDataSet *FDataSet;
};

/// The Design tab's view model as far as the main view model needs it: a registered class of that name with
/// its source object and unapplied-changes flag; every source object it is given is recorded, as the real tab
/// loads its designer on each.
class TTesseraDesignViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *SourceObject READ SourceObject WRITE SetSourceObject)
  Q_PROPERTY(bool Modified MEMBER FModified)
public:
  Q_INVOKABLE explicit TTesseraDesignViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
  QObject *SourceObject() const { return FSourceObject; }
  void SetSourceObject(QObject *Value) {
    FSourceObject = Value;
    SourcesGiven << Value;
  }

  QObject *FSourceObject = nullptr;
  bool FModified = false;
  QList<QObject *> SourcesGiven;
};

/// The SQL highlighters as far as the main view model tells them apart: classes of those names.
class TOrloSynSQLSyn : public QObject {
  Q_OBJECT
};
class TOrloSynSQLiteSyn : public TOrloSynSQLSyn {
  Q_OBJECT
};

/// The syntax memo as the comment command sees it: its highlighter, and the prefixes it was asked to toggle.
class TOrloSynMemo : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject *Highlighter READ Highlighter)
public:
  QObject *Highlighter() const { return FHighlighter; }
  Q_INVOKABLE void ToggleLinePrefix(const QString &Prefix) { Toggled << Prefix; }

  QObject *FHighlighter = nullptr;
  QStringList Toggled;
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
