// The SQL completion shared by all SQL editors: a stand-in with the switches and name events the shell wires.
#pragma once

#include "Platform.Events.h"

#include <QObject>
#include <memory>
#include <QString>

class TFont;
class TStringList;

/// Fills Values with names (schemas, savepoints, collations, tables, views, indexes or triggers).
using TStringsEvent = TMethod<void(QObject *Sender, TStringList *Values)>;
/// Fills FieldNames with the column names of TableName.
using TGetFieldNamesEvent = TMethod<void(QObject *Sender, const QString &TableName, TStringList *FieldNames)>;

/// The process-wide SQL completion. For now it keeps its switches and the eight name events, which the main
/// view model sets and clears; proposing comes later. Main thread.
class TCompletionProposal : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool AutoInvoke READ AutoInvoke WRITE SetAutoInvoke)
  Q_PROPERTY(int TimerInterval READ TimerInterval WRITE SetTimerInterval)
  Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
  Q_MOC_INCLUDE("Orlo.Graphics.Font.h")
  Q_PROPERTY(TStringsEvent OnGetDatabases READ OnGetDatabases WRITE SetOnGetDatabases)
  Q_PROPERTY(TStringsEvent OnGetSavepoints READ OnGetSavepoints WRITE SetOnGetSavepoints)
  Q_PROPERTY(TStringsEvent OnGetCollations READ OnGetCollations WRITE SetOnGetCollations)
  Q_PROPERTY(TStringsEvent OnGetTableNames READ OnGetTableNames WRITE SetOnGetTableNames)
  Q_PROPERTY(TStringsEvent OnGetViewNames READ OnGetViewNames WRITE SetOnGetViewNames)
  Q_PROPERTY(TGetFieldNamesEvent OnGetFieldNames READ OnGetFieldNames WRITE SetOnGetFieldNames)
  Q_PROPERTY(TStringsEvent OnGetIndexNames READ OnGetIndexNames WRITE SetOnGetIndexNames)
  Q_PROPERTY(TStringsEvent OnGetTriggerNames READ OnGetTriggerNames WRITE SetOnGetTriggerNames)
public:
  Q_INVOKABLE explicit TCompletionProposal(QObject *Parent = nullptr);
  ~TCompletionProposal() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool AutoInvoke() const { return FAutoInvoke; }
  void SetAutoInvoke(bool Value) { FAutoInvoke = Value; }
  int TimerInterval() const { return FTimerInterval; }
  void SetTimerInterval(int Value) { FTimerInterval = Value; }
  /// The font of the proposal list (owned); writing copies Value's attributes, a null Value changes nothing.
  TFont *Font() const { return FFont.get(); }
  void SetFont(const TFont *Value);

  TStringsEvent OnGetDatabases() const { return FOnGetDatabases; }
  void SetOnGetDatabases(const TStringsEvent &Value) { FOnGetDatabases = Value; }
  TStringsEvent OnGetSavepoints() const { return FOnGetSavepoints; }
  void SetOnGetSavepoints(const TStringsEvent &Value) { FOnGetSavepoints = Value; }
  TStringsEvent OnGetCollations() const { return FOnGetCollations; }
  void SetOnGetCollations(const TStringsEvent &Value) { FOnGetCollations = Value; }
  TStringsEvent OnGetTableNames() const { return FOnGetTableNames; }
  void SetOnGetTableNames(const TStringsEvent &Value) { FOnGetTableNames = Value; }
  TStringsEvent OnGetViewNames() const { return FOnGetViewNames; }
  void SetOnGetViewNames(const TStringsEvent &Value) { FOnGetViewNames = Value; }
  TGetFieldNamesEvent OnGetFieldNames() const { return FOnGetFieldNames; }
  void SetOnGetFieldNames(const TGetFieldNamesEvent &Value) { FOnGetFieldNames = Value; }
  TStringsEvent OnGetIndexNames() const { return FOnGetIndexNames; }
  void SetOnGetIndexNames(const TStringsEvent &Value) { FOnGetIndexNames = Value; }
  TStringsEvent OnGetTriggerNames() const { return FOnGetTriggerNames; }
  void SetOnGetTriggerNames(const TStringsEvent &Value) { FOnGetTriggerNames = Value; }

private:
  std::unique_ptr<TFont> FFont;
  bool FEnabled = true;
  bool FAutoInvoke = true;
  int FTimerInterval = 1000;
  TStringsEvent FOnGetDatabases;
  TStringsEvent FOnGetSavepoints;
  TStringsEvent FOnGetCollations;
  TStringsEvent FOnGetTableNames;
  TStringsEvent FOnGetViewNames;
  TGetFieldNamesEvent FOnGetFieldNames;
  TStringsEvent FOnGetIndexNames;
  TStringsEvent FOnGetTriggerNames;
};

/// The process-wide completion, made on first use; lives until `FinalizeCompletionProposal`. Main thread.
TCompletionProposal *GetCompletionProposal();
/// Frees the process-wide completion (a later `GetCompletionProposal` makes a new one).
void FinalizeCompletionProposal();
