#include "Tessera.TableDesignViewModel.h"

#include "Tessera.DesignCheck.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.Localization.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.System.Exceptions.h"

#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

namespace {

const QString ForeignKeysPragma = QStringLiteral("foreign_keys");
const QString LegacyAlterTablePragma = QStringLiteral("legacy_alter_table");

// The engine's answer as "on" or "off"; empty when the engine does not know the pragma (SQLite before 3.25).
QString ReadLegacyAlterTable(TDLSQLiteDatabase &Database, const QString &Schema) {
  const QString Answer =
      Database.GetStringValue(QStringLiteral("pragma ") + QuoteRawName(Schema) + QStringLiteral(".legacy_alter_table"))
          .trimmed();
  if (Answer == QLatin1String("1"))
    return QStringLiteral("on");
  if (Answer == QLatin1String("0"))
    return QStringLiteral("off");
  return QString();
}

bool SavepointOpen(const TDLSQLiteDatabase &Database, const QString &Name) {
  for (int Index = 0; Index < Database.SavepointCount(); ++Index)
    if (SameTextAscii(Database.Savepoints(Index), Name))
      return true;
  return false;
}

// Another object of the schema (table, view, index, trigger) already bears the name the table is to take.
bool NameTakenByAnother(TDLSQLiteDatabase &Database, const TSQLiteTableInfo *Source, const TSQLiteTableInfo *Target) {
  QString Schema, NewName;
  SplitObjectName(Target->TableName(), Schema, NewName);
  if (Source != nullptr) {
    QString OldSchema, OldName;
    SplitObjectName(Source->TableName(), OldSchema, OldName);
    if (SameTextAscii(OldName, NewName))
      return false;
  }
  return Database.ObjectExists(QuoteRawObjectName(SchemaOrMain(Schema), NewName));
}

// The number of rows breaking a foreign key in the schema. Raises the engine's error, also "foreign key
// mismatch" when a key no longer finds a unique parent key.
qsizetype CountKeyViolations(TDLSQLiteDatabase &Database, const QString &Schema) {
  QStringList Rows;
  Database.GetColumnValues(QStringLiteral("pragma ") + QuoteRawName(Schema) + QStringLiteral(".foreign_key_check"), Rows,
                           0);
  return Rows.size();
}

} // namespace

TTesseraTableDesignViewModel::TTesseraTableDesignViewModel(QObject *Parent)
    : TViewModel(Parent), FTableEditor(std::make_unique<TSQLiteTableEditor>()) {
  SetTitle(Res(QStringLiteral("Design")));
  PropertyBinding().Add(FTableEditor.get(), QStringLiteral("Modified"), this, QStringLiteral("Modified"));
}

TTesseraTableDesignViewModel::~TTesseraTableDesignViewModel() = default;

void TTesseraTableDesignViewModel::SetCurrentObject(QObject *Value) {
  if (FCurrentObject == Value)
    return;
  FCurrentObject = Value;
  SetSource(qobject_cast<TSQLiteTableInfo *>(Value));
  NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TTesseraTableDesignViewModel::SetSource(TSQLiteTableInfo *Value) {
  if (FSource == Value)
    return;
  FSource = Value;
  FTableEditor->SetSourceTableInfo(Value);
  NotifyPropertyChanged(QStringLiteral("Source"));
}

void TTesseraTableDesignViewModel::SetTarget(TSQLiteTableInfo *Value) {
  if (FTarget == Value)
    return;
  FTarget = Value;
  FTableEditor->SetDestTableInfo(Value);
  NotifyPropertyChanged(QStringLiteral("Target"));
}

void TTesseraTableDesignViewModel::SetVisible(bool Value) {
  if (AssignField(FVisible, Value))
    NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TTesseraTableDesignViewModel::SetCurrentMetadata(TDLSQLiteMetadata *Value) {
  if (FCurrentMetadata == Value)
    return;
  FCurrentMetadata = Value;
  NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
}

void TTesseraTableDesignViewModel::SetModified(bool Value) {
  if (AssignField(FModified, Value))
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TTesseraTableDesignViewModel::ResetTab() { FOnResetTab(this); }

void TTesseraTableDesignViewModel::EditorApply(QObject *, QObject *Source, QObject *Target) {
  auto *TargetTable = qobject_cast<TSQLiteTableInfo *>(Target);
  ORLO_ASSERT(TargetTable != nullptr);
  // The editor's script follows the last edits only once its queued update has run; apply what they make.
  if (FTableEditor->DestTableInfo() == TargetTable)
    FTableEditor->UpdateChangeScript();
  const QString Script = TargetTable->ChangeScript();
  if (Script.isEmpty())
    return;
  TDLSQLiteMetadata *Metadata = CurrentMetadata();
  if (QObject *Owner = TargetTable->Owner()) {
    Metadata = qobject_cast<TDLSQLiteMetadata *>(Owner);
    if (Metadata == nullptr)
      throw EInvalidCast(QStringLiteral("Invalid class typecast"));
  }
  if (Metadata == nullptr || Metadata->Database() == nullptr)
    return;
  TDLSQLiteDatabase &Database = *Metadata->Database();
  auto *SourceTable = qobject_cast<TSQLiteTableInfo *>(Source);

  QString Schema, TableName;
  SplitObjectName(TargetTable->TableName(), Schema, TableName);
  Schema = SchemaOrMain(Schema);
  const TSQLitePragmaOption *ForeignKeysOption = Database.PragmaByName(ForeignKeysPragma);
  const QString ForeignKeys = ForeignKeysOption != nullptr ? ForeignKeysOption->GetValue(Schema) : QString();
  const QString LegacyAlterTable = ReadLegacyAlterTable(Database, Schema);

  if (NameTakenByAnother(Database, SourceTable, TargetTable))
    throw ECustomException(QStringLiteral("Name already in use: ") + TargetTable->TableName());
  // Inside a transaction foreign_keys cannot be switched off: moving the table aside would carry the
  // references of other tables along to the table that is then dropped, with their ON DELETE actions.
  const bool Rebuild = SourceTable != nullptr && GetTableChangeKind(SourceTable, TargetTable) != ckName;
  if (ForeignKeys == QLatin1String("on") && Rebuild && Database.GetInTransaction()) {
    TReferenceList References;
    Metadata->GetReferences(SourceTable->TableName(), QString(), References);
    if (!References.isEmpty())
      throw ECustomException(QString::fromLatin1(TableHasReferencesMessage));
  }

  const QString Savepoint = QString::fromLatin1(DesignSavepointName);
  const auto RestorePragmas = [&] {
    if (!ForeignKeys.isEmpty())
      Database.Execute(GetPragmaSQL(Schema, ForeignKeysPragma, ForeignKeys) + QLatin1Char(';'));
    if (!LegacyAlterTable.isEmpty())
      Database.Execute(GetPragmaSQL(Schema, LegacyAlterTablePragma, LegacyAlterTable) + QLatin1Char(';'));
  };
  // The rows are checked against every foreign key before the savepoint is released: a rebuild must neither
  // break a reference nor leave a new key that the rows do not meet. A schema whose keys cannot be checked
  // before the change is not checked after it either.
  qsizetype ViolationsBefore = -1;
  try {
    ViolationsBefore = CountKeyViolations(Database, Schema);
  } catch (const Exception &) {
  }

  Metadata->BeginUpdate();
  try {
    try {
      // Nothing may break on release: no row may break a foreign key that it met before, and every view and
      // trigger must still compile.
      ExecuteCheckedDesignScript(Database, Script, [&] {
        if (ViolationsBefore >= 0 && CountKeyViolations(Database, Schema) > ViolationsBefore)
          throw ECustomException(QStringLiteral("FOREIGN KEY constraint failed"));
      });
    } catch (...) {
      if (SavepointOpen(Database, Savepoint)) {
        Database.Execute(GetRollbackToSQL(Savepoint) + QLatin1Char(';'));
        Database.Execute(GetReleaseSQL(Savepoint) + QLatin1Char(';'));
      }
      throw;
    }
  } catch (...) {
    // The pragmas go back even when the rollback failed; the error of the script (or of its rollback) is
    // the one reported.
    try {
      RestorePragmas();
    } catch (...) {
    }
    Metadata->EndUpdate();
    throw;
  }
  try {
    RestorePragmas();
  } catch (...) {
    Metadata->EndUpdate();
    throw;
  }
  Metadata->EndUpdate();
}
