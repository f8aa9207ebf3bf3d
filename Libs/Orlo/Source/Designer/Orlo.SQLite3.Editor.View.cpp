/*
 * Builds the script that replaces a view in the database with its edited copy. The setters hand
 * both objects to the base class, GetChangeKind decides from the names of the differing properties
 * whether there is work, and GetSQL turns the result into statements. UpdateChangeScript stores
 * the joined text in the destination, but takes Modified from a separate comparison of the two
 * objects.
 */
#include "Orlo.SQLite3.Editor.View.h"

#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.System.Rtti.h"

#include "Platform.SysUtils.h"

namespace {

const QString SavepointName = QStringLiteral("tessera_apply_design_transaction");

void AddStatement(QStringList &SQL, const QString &Statement) {
  SQL.append(Statement + QStringLiteral(";\r\n"));
}

// The strings from AddStatement already end in CR LF, so the second line break puts an empty line
// after each statement.
QString ScriptText(const QStringList &SQL) {
  QString Result;
  for (const QString &Line : SQL)
    Result += Line + QStringLiteral("\r\n");
  return Result;
}

} // namespace

TSQLiteViewEditor::TSQLiteViewEditor(QObject *Parent) : TSQLiteObjectEditor(Parent) {}

TSQLiteViewEditor::~TSQLiteViewEditor() = default;

void TSQLiteViewEditor::SetSourceViewInfo(TSQLiteViewInfo *Value) {
  AssignSource(Value, QStringLiteral("SourceViewInfo"));
}

void TSQLiteViewEditor::SetDestViewInfo(TSQLiteViewInfo *Value) {
  AssignDest(Value, QStringLiteral("TSQLiteViewInfo"), QStringLiteral("TSQLiteViewEditor.SetDestViewInfo"),
             QStringLiteral("DestViewInfo"));
}

int TSQLiteViewEditor::GetChangeKind() const {
  if (!DestViewInfo())
    return ckNone;
  if (!SourceViewInfo())
    return ckNew;
  QStringList Names;
  GetDifferentProperties(SourceViewInfo(), DestViewInfo(), Names);
  int Kind = ckNone;
  // Flags add up: a new name and changed triggers give 2 | 4 = 6. A difference in a property not
  // named here sets no flag, so on its own it produces no script.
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
  const TSQLiteViewInfo *Dest = DestViewInfo();
  // The whole script is built before anything is appended, so a generation error leaves SQL as it was.
  QStringList Script;
  AddStatement(Script, GetSavepointSQL(SavepointName));
  if (SourceViewInfo())
    AddStatement(Script, GetDropViewSQL(SourceViewInfo()));
  AddStatement(Script, GetCreateViewSQL(Dest));
  // SQLite drops a view's triggers together with the view, so all of them are created again, even
  // when only the name changed.
  for (const TSQLiteTriggerInfo *Trigger : *Dest->Triggers())
    AddStatement(Script, GetViewTriggerSQL(Dest, Trigger));
  AddStatement(Script, GetReleaseSQL(SavepointName));
  SQL.append(Script);
}

void TSQLiteViewEditor::UpdateChangeScript() {
  if (DestViewInfo()) {
    QStringList Script;
    GetSQL(Script);
    // An empty script is stored too, so undoing the edits clears the text written before.
    DestViewInfo()->SetChangeScript(ScriptText(Script));
  }
  SetModified(!SameObject(SourceViewInfo(), DestViewInfo()));
}
