/*
 * Feeds the selected view and its edited copy to an owned view editor and runs the resulting
 * change script on the database. A selection enters through SetCurrentObject, which narrows it to
 * a view and passes it to SetSource, while the copy arrives separately through SetTarget.
 * EditorApply takes the script from the object passed to it, not from the stored target, and hands
 * its execution to RunDesignChange.
 */
#include "Tessera.ViewDesignViewModel.h"

#include "Tessera.DesignApply.h"
#include "Tessera.DesignCheck.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Localization.h"
#include "Orlo.SQLite3.Database.h"

#include "Platform.SysUtils.h"

TTesseraViewDesignViewModel::TTesseraViewDesignViewModel(QObject *Parent)
    : TViewModel(Parent), FViewEditor(std::make_unique<TSQLiteViewEditor>()) {
  SetTitle(Res(QStringLiteral("Design")));
  PropertyBinding().Add(FViewEditor.get(), QStringLiteral("Modified"), this, QStringLiteral("Modified"));
}

TTesseraViewDesignViewModel::~TTesseraViewDesignViewModel() = default;

void TTesseraViewDesignViewModel::SetCurrentObject(QObject *Value) {
  if (FCurrentObject.data() == Value)
    return;
  FCurrentObject = Value;
  // Another kind of object casts to null, which clears the previous view from the editor. Source
  // is set before CurrentObject is announced, so listeners find the two in step.
  SetSource(qobject_cast<TSQLiteViewInfo *>(Value));
  NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TTesseraViewDesignViewModel::SetSource(TSQLiteViewInfo *Value) {
  if (FSource.data() == Value)
    return;
  FSource = Value;
  FViewEditor->SetSourceViewInfo(Value);
  NotifyPropertyChanged(QStringLiteral("Source"));
}

void TTesseraViewDesignViewModel::SetTarget(TSQLiteViewInfo *Value) {
  // Compared before the assignment overwrites the old value. The editor gets even an unchanged
  // copy, so only the announcement depends on Changed.
  const bool Changed = FTarget.data() != Value;
  FTarget = Value;
  FViewEditor->SetDestViewInfo(Value);
  if (Changed)
    NotifyPropertyChanged(QStringLiteral("Target"));
}

void TTesseraViewDesignViewModel::SetVisible(bool Value) {
  if (AssignField(FVisible, Value))
    NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TTesseraViewDesignViewModel::SetCurrentMetadata(TDLSQLiteMetadata *Value) {
  if (FCurrentMetadata.data() == Value)
    return;
  FCurrentMetadata = Value;
  NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
}

void TTesseraViewDesignViewModel::SetModified(bool Value) {
  if (AssignField(FModified, Value))
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TTesseraViewDesignViewModel::ResetTab() {
  if (FOnResetTab)
    FOnResetTab(this);
}

void TTesseraViewDesignViewModel::EditorApply(QObject *Sender, QObject *Source, QObject *Target) {
  Q_UNUSED(Sender);
  Q_UNUSED(Source);
  auto *Info = qobject_cast<TSQLiteViewInfo *>(Target);
  ORLO_ASSERT(Info != nullptr);
  const QString Script = Info->ChangeScript();
  if (Script.isEmpty())
    return;
  TDLSQLiteMetadata *Metadata = DesignMetadata(Info->Owner(), CurrentMetadata());
  if (Metadata == nullptr)
    return;
  // The script can run in one piece because a view has no rows to carry over.
  RunDesignChange(*Metadata, [&](TDLSQLiteDatabase &Database) { ExecuteCheckedDesignScript(Database, Script); });
}
