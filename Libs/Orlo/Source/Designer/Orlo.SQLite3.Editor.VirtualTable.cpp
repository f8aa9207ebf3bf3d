#include "Orlo.SQLite3.Editor.VirtualTable.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.SmartReferences.h"

#include "Platform.SysUtils.h"

namespace {

const QString SavepointName = QStringLiteral("tessera_apply_design_transaction");
const QString TempTablePrefix = QStringLiteral("_tessera_temp_table_");

void AddStatement(QStringList &SQL, const QString &Statement) {
  SQL.append(Statement + QStringLiteral(";\r\n"));
}

QString ScriptText(const QStringList &SQL) {
  QString Result;
  for (const QString &Line : SQL)
    Result += Line + QStringLiteral("\r\n");
  return Result;
}

TDLSQLiteDatabase *ConnectionOf(const TSQLiteVirtualTableInfo *Info) {
  const auto *Metadata = qobject_cast<const TDLSQLiteMetadata *>(Info->Owner());
  ORLO_ASSERT(Metadata != nullptr && Metadata->Database() != nullptr);
  return Metadata->Database();
}

} // namespace

QString TSQLiteVirtualTableEditor::CopyCommentLine() {
  return QStringLiteral("-- Prompt for column mapping and then copy data from old table\r\n");
}

TSQLiteVirtualTableEditor::TSQLiteVirtualTableEditor(QObject *Parent)
    : TSQLiteBaseEditor(Parent), FAsync(CreateAsync()) {
  AddDestroyListener(TNotifyEvent(this, &TSQLiteVirtualTableEditor::ObjectDestroyed));
}

TSQLiteVirtualTableEditor::~TSQLiteVirtualTableEditor() {
  RemoveDestroyListener(TNotifyEvent(this, &TSQLiteVirtualTableEditor::ObjectDestroyed));
  DetachDestination();
  FAsync.reset();
}

void TSQLiteVirtualTableEditor::SetSourceTableInfo(TSQLiteVirtualTableInfo *Value) {
  if (FSourceTableInfo.data() == Value)
    return;
  FSourceTableInfo = Value;
  NotifyPropertyChanged(QStringLiteral("SourceTableInfo"));
}

void TSQLiteVirtualTableEditor::SetDestTableInfo(TSQLiteVirtualTableInfo *Value) {
  if (FDestTableInfo.data() != Value) {
    if (FDestTableInfo && IsValidObject(FDestTableInfo.data(), QStringLiteral("TSQLiteVirtualTableInfo"),
                                        QStringLiteral("TSQLiteVirtualTableEditor.SetDestTableInfo")))
      DetachDestination();
    FDestTableInfo = Value;
    if (Value)
      Value->AddObserver(TPropertyChangedEvent(this, &TSQLiteVirtualTableEditor::DestPropertyChanged));
    NotifyPropertyChanged(QStringLiteral("DestTableInfo"));
  }
  QueueUpdate();
}

void TSQLiteVirtualTableEditor::DetachDestination() {
  if (!FDestTableInfo)
    return;
  try {
    FDestTableInfo->RemoveObserver(TPropertyChangedEvent(this, &TSQLiteVirtualTableEditor::DestPropertyChanged));
  } catch (const Exception &) {
    // A destination on its way out may refuse; the editor lets go of it either way.
  }
}

void TSQLiteVirtualTableEditor::QueueUpdate() {
  if (FAsync)
    FAsync->DoLater(this, &TSQLiteVirtualTableEditor::UpdateChangeScript, toIfNotQueued);
}

void TSQLiteVirtualTableEditor::DestPropertyChanged(QObject *Sender, const QString &PropertyName) {
  Q_UNUSED(Sender);
  if (SameTextAscii(PropertyName, u"GeneratedSQL"))
    QueueUpdate();
}

void TSQLiteVirtualTableEditor::ObjectDestroyed(QObject *Sender) {
  if (Sender == nullptr)
    return;
  if (Sender == FSourceTableInfo.data())
    FSourceTableInfo = nullptr;
  // The destination reports from the end of its destructor: its observer list is gone with it already, so it
  // is only forgotten here.
  if (Sender == FDestTableInfo.data())
    FDestTableInfo = nullptr;
}

int TSQLiteVirtualTableEditor::GetChangeKind() const {
  if (!FDestTableInfo)
    return ckNone;
  if (!FSourceTableInfo)
    return ckNew;
  QStringList Names;
  GetDifferentProperties(FSourceTableInfo.data(), FDestTableInfo.data(), Names);
  int Kind = ckNone;
  for (const QString &Name : Names) {
    if (Name == QLatin1String("TableName"))
      Kind |= ckName;
    else if (Name == QLatin1String("ModuleName") || Name == QLatin1String("ModuleArguments"))
      Kind |= ckModule;
  }
  return Kind;
}

void TSQLiteVirtualTableEditor::GetSplitSQL(QStringList &SQL1, QStringList &SQL2, QString &SourceTableName) {
  SourceTableName.clear();
  if (GetChangeKind() == ckNone)
    return;
  const TSQLiteVirtualTableInfo *Dest = FDestTableInfo.data();
  const TSQLiteVirtualTableInfo *Source = FSourceTableInfo.data();
  QString Schema;
  QString Name;
  SplitObjectName(Dest->TableName(), Schema, Name);
  Schema = SchemaOrMain(Schema);

  // Both halves are built before anything is handed back, so an error leaves the caller's lists as they were.
  QStringList First;
  QStringList Second;
  QString TempName;
  AddStatement(First, GetSavepointSQL(SavepointName));
  if (Source) {
    TempName = ConnectionOf(Source)->GetUniqueTableName(Schema, TempTablePrefix);
    AddStatement(First, GetRenameVirtualTableSQL(Source, TempName));
  }
  AddStatement(First, GetCreateVirtualTableSQL(Dest));
  if (Source) {
    First.append(CopyCommentLine());
    AddStatement(Second, GetDropTableSQL(Schema, TempName));
  }
  AddStatement(Second, GetReleaseSQL(SavepointName));

  SQL1.append(First);
  SQL2.append(Second);
  if (Source)
    SourceTableName = QuoteRawObjectName(Schema, TempName);
}

void TSQLiteVirtualTableEditor::GetSQL(QStringList &SQL) {
  if (!FDestTableInfo)
    return;
  QStringList First;
  QStringList Second;
  QString SourceTableName;
  GetSplitSQL(First, Second, SourceTableName);
  SQL.append(First);
  SQL.append(Second);
}

void TSQLiteVirtualTableEditor::UpdateChangeScript() {
  if (FDestTableInfo) {
    QStringList Whole;
    GetSQL(Whole);
    QStringList First;
    QStringList Second;
    QString OldTableName;
    GetSplitSQL(First, Second, OldTableName);
    TSQLiteVirtualTableInfo *Dest = FDestTableInfo.data();
    Dest->SetChangeScript(ScriptText(Whole));
    Dest->SetChangeScript1(ScriptText(First));
    Dest->SetChangeScript2(ScriptText(Second));
    Dest->SetOldTableName(OldTableName);
  }
  SetModified(!SameObject(FSourceTableInfo.data(), FDestTableInfo.data()));
}
