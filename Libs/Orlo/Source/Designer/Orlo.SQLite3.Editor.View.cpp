#include "Orlo.SQLite3.Editor.View.h"

#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.SmartReferences.h"

#include "Platform.SysUtils.h"

namespace {

const QString SavepointName = QStringLiteral("tessera_apply_design_transaction");

void AddStatement(QStringList &SQL, const QString &Statement) {
  SQL.append(Statement + QStringLiteral(";\r\n"));
}

QString ScriptText(const QStringList &SQL) {
  QString Result;
  for (const QString &Line : SQL)
    Result += Line + QStringLiteral("\r\n");
  return Result;
}

} // namespace

TSQLiteViewEditor::TSQLiteViewEditor(QObject *Parent) : TSQLiteBaseEditor(Parent), FAsync(CreateAsync()) {
  AddDestroyListener(TNotifyEvent(this, &TSQLiteViewEditor::ObjectDestroyed));
}

TSQLiteViewEditor::~TSQLiteViewEditor() {
  RemoveDestroyListener(TNotifyEvent(this, &TSQLiteViewEditor::ObjectDestroyed));
  DetachDestination();
  FAsync.reset();
}

void TSQLiteViewEditor::SetSourceViewInfo(TSQLiteViewInfo *Value) {
  if (FSourceViewInfo.data() == Value)
    return;
  FSourceViewInfo = Value;
  NotifyPropertyChanged(QStringLiteral("SourceViewInfo"));
}

void TSQLiteViewEditor::SetDestViewInfo(TSQLiteViewInfo *Value) {
  if (FDestViewInfo.data() != Value) {
    if (FDestViewInfo && IsValidObject(FDestViewInfo.data(), QStringLiteral("TSQLiteViewInfo"),
                                       QStringLiteral("TSQLiteViewEditor.SetDestViewInfo")))
      DetachDestination();
    FDestViewInfo = Value;
    if (Value)
      Value->AddObserver(TPropertyChangedEvent(this, &TSQLiteViewEditor::DestPropertyChanged));
    NotifyPropertyChanged(QStringLiteral("DestViewInfo"));
  }
  QueueUpdate();
}

void TSQLiteViewEditor::DetachDestination() {
  if (!FDestViewInfo)
    return;
  try {
    FDestViewInfo->RemoveObserver(TPropertyChangedEvent(this, &TSQLiteViewEditor::DestPropertyChanged));
  } catch (const Exception &) {
    // A destination on its way out may refuse; the editor lets go of it either way.
  }
}

void TSQLiteViewEditor::QueueUpdate() {
  if (FAsync)
    FAsync->DoLater(this, &TSQLiteViewEditor::UpdateChangeScript, toIfNotQueued);
}

void TSQLiteViewEditor::DestPropertyChanged(QObject *Sender, const QString &PropertyName) {
  Q_UNUSED(Sender);
  if (SameTextAscii(PropertyName, u"GeneratedSQL"))
    QueueUpdate();
}

void TSQLiteViewEditor::ObjectDestroyed(QObject *Sender) {
  if (Sender == nullptr)
    return;
  if (Sender == FSourceViewInfo.data())
    FSourceViewInfo = nullptr;
  // The destination reports from the end of its destructor: its observer list is gone with it already, so it
  // is only forgotten here.
  if (Sender == FDestViewInfo.data())
    FDestViewInfo = nullptr;
}

int TSQLiteViewEditor::GetChangeKind() const {
  if (!FDestViewInfo)
    return ckNone;
  if (!FSourceViewInfo)
    return ckNew;
  QStringList Names;
  GetDifferentProperties(FSourceViewInfo.data(), FDestViewInfo.data(), Names);
  int Kind = ckNone;
  for (const QString &Name : Names) {
    if (Name == QLatin1String("ViewName"))
      Kind |= ckName;
    else if (Name == QLatin1String("Triggers"))
      Kind |= ckTriggers;
    else if (Name == QLatin1String("IsTemporary") || Name == QLatin1String("AsClause") ||
             Name == QLatin1String("Columns"))
      Kind |= ckDefinition;
  }
  return Kind;
}

void TSQLiteViewEditor::GetSQL(QStringList &SQL) {
  if (GetChangeKind() == ckNone)
    return;
  const TSQLiteViewInfo *Dest = FDestViewInfo.data();
  // The whole script is built before anything is appended, so a generation error leaves SQL as it was.
  QStringList Script;
  AddStatement(Script, GetSavepointSQL(SavepointName));
  if (FSourceViewInfo)
    AddStatement(Script, GetDropViewSQL(FSourceViewInfo.data()));
  AddStatement(Script, GetCreateViewSQL(Dest));
  for (const TSQLiteTriggerInfo *Trigger : *Dest->Triggers())
    AddStatement(Script, GetViewTriggerSQL(Dest, Trigger));
  AddStatement(Script, GetReleaseSQL(SavepointName));
  SQL.append(Script);
}

void TSQLiteViewEditor::UpdateChangeScript() {
  if (FDestViewInfo) {
    QStringList Script;
    GetSQL(Script);
    FDestViewInfo->SetChangeScript(ScriptText(Script));
  }
  SetModified(!SameObject(FSourceViewInfo.data(), FDestViewInfo.data()));
}
