/*
 * Replaces a virtual table by moving the old one aside, creating the edited one and dropping the
 * old one after its rows have been copied. GetSplitSQL does the work and cuts the script at the
 * point where the copying takes place; GetSQL merely joins the halves. UpdateChangeScript stores
 * the whole, both halves and the name of the moved table in the destination. The halves share one
 * savepoint, so they have to run in order on the same connection.
 */
#include "Orlo.SQLite3.Editor.VirtualTable.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.System.Rtti.h"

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

// Reaches the database through the object that owns the table info. The cast gives null for any
// other kind of owner, and the assertion stops that case as well as a model without a database.
TDLSQLiteDatabase *ConnectionOf(const TSQLiteVirtualTableInfo *Info) {
  const auto *Metadata = qobject_cast<const TDLSQLiteMetadata *>(Info->Owner());
  ORLO_ASSERT(Metadata != nullptr && Metadata->Database() != nullptr);
  return Metadata->Database();
}

} // namespace

QString TSQLiteVirtualTableEditor::CopyCommentLine() {
  return QStringLiteral("-- Prompt for column mapping and then copy data from old table\r\n");
}

TSQLiteVirtualTableEditor::TSQLiteVirtualTableEditor(QObject *Parent) : TSQLiteObjectEditor(Parent) {}

TSQLiteVirtualTableEditor::~TSQLiteVirtualTableEditor() = default;

void TSQLiteVirtualTableEditor::SetSourceTableInfo(TSQLiteVirtualTableInfo *Value) {
  AssignSource(Value, QStringLiteral("SourceTableInfo"));
}

void TSQLiteVirtualTableEditor::SetDestTableInfo(TSQLiteVirtualTableInfo *Value) {
  AssignDest(Value, QStringLiteral("TSQLiteVirtualTableInfo"),
             QStringLiteral("TSQLiteVirtualTableEditor.SetDestTableInfo"), QStringLiteral("DestTableInfo"));
}

int TSQLiteVirtualTableEditor::GetChangeKind() const {
  if (!DestTableInfo())
    return ckNone;
  if (!SourceTableInfo())
    return ckNew;
  QStringList Names;
  GetDifferentProperties(SourceTableInfo(), DestTableInfo(), Names);
  int Kind = ckNone;
  // Both module properties share one flag, so a changed name with changed arguments gives 2 | 4 =
  // 6. Other differences set no flag and lead to no script.
  for (const QString &Name : Names) {
    if (Name == QLatin1String("TableName"))
      Kind |= ckName;
    else if (Name == QLatin1String("ModuleName") || Name == QLatin1String("ModuleArguments"))
      Kind |= ckModule;
  }
  return Kind;
}

void TSQLiteVirtualTableEditor::GetSplitSQL(QStringList &SQL1, QStringList &SQL2, QString &SourceTableName) {
  // Cleared before the early return, so a caller that reuses its variable does not keep the name
  // from a former call.
  SourceTableName.clear();
  if (GetChangeKind() == ckNone)
    return;
  const TSQLiteVirtualTableInfo *Dest = DestTableInfo();
  const TSQLiteVirtualTableInfo *Source = SourceTableInfo();
  QString Schema;
  QString Name;
  SplitObjectName(Dest->TableName(), Schema, Name);
  // This one schema serves the search for a free name, the DROP TABLE and the name handed back, so
  // all three mean the same table.
  Schema = SchemaOrMain(Schema);

  // Both halves are built before anything is handed back, so an error leaves the caller's lists as they were.
  QStringList First;
  QStringList Second;
  QString TempName;
  AddStatement(First, GetSavepointSQL(SavepointName));
  if (Source) {
    // The old table has to give up its name before the CREATE below, which would otherwise fail
    // whenever the edited table keeps that name.
    TempName = ConnectionOf(Source)->GetUniqueTableName(Schema, TempTablePrefix);
    AddStatement(First, GetRenameVirtualTableSQL(Source, TempName));
  }
  AddStatement(First, GetCreateVirtualTableSQL(Dest));
  if (Source) {
    // Appended directly because AddStatement would put a semicolon after the comment.
    First.append(CopyCommentLine());
    // The drop belongs to the second half because the old table must still exist while its rows
    // are read.
    AddStatement(Second, GetDropTableSQL(Schema, TempName));
  }
  // Closes the savepoint opened in the first half; until this runs, the whole change can still be
  // rolled back.
  AddStatement(Second, GetReleaseSQL(SavepointName));

  SQL1.append(First);
  SQL2.append(Second);
  if (Source)
    SourceTableName = QuoteRawObjectName(Schema, TempName);
}

void TSQLiteVirtualTableEditor::GetSQL(QStringList &SQL) {
  if (!DestTableInfo())
    return;
  QStringList First;
  QStringList Second;
  QString SourceTableName;
  GetSplitSQL(First, Second, SourceTableName);
  SQL.append(First);
  SQL.append(Second);
}

void TSQLiteVirtualTableEditor::UpdateChangeScript() {
  if (DestTableInfo()) {
    QStringList Whole;
    GetSQL(Whole);
    QStringList First;
    QStringList Second;
    QString OldTableName;
    GetSplitSQL(First, Second, OldTableName);
    TSQLiteVirtualTableInfo *Dest = DestTableInfo();
    // The setters start only after both generating calls have succeeded, so the four stored values
    // are replaced together or not at all.
    Dest->SetChangeScript(ScriptText(Whole));
    Dest->SetChangeScript1(ScriptText(First));
    Dest->SetChangeScript2(ScriptText(Second));
    Dest->SetOldTableName(OldTableName);
  }
  SetModified(!SameObject(SourceTableInfo(), DestTableInfo()));
}
