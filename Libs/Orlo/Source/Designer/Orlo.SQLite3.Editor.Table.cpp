#include "Orlo.SQLite3.Editor.Table.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Rtti.h"

#include <QVersionNumber>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

struct TSplitTableName {
  QString Schema;
  QString Name;
};

TSplitTableName SplitName(const QString &FullName) {
  TSplitTableName Result;
  SplitObjectName(FullName, Result.Schema, Result.Name);
  return Result;
}

// The flag each watched property of a table sets when it differs.
int PropertyFlag(const QString &Name) {
  static const QStringList Structure = {
      QStringLiteral("IsTemporary"),      QStringLiteral("WithoutRowID"),
      QStringLiteral("Strict"),           QStringLiteral("Fields"),
      QStringLiteral("PrimaryKeyColumns"), QStringLiteral("PrimaryKeyConstraintName"),
      QStringLiteral("PrimaryKeyConflictClause"), QStringLiteral("ForeignKeys"),
      QStringLiteral("UniqueConstraints"), QStringLiteral("CheckConstraints")};
  if (Name == QLatin1String("TableName"))
    return ckName;
  if (Name == QLatin1String("Indexes"))
    return ckIndexes;
  if (Name == QLatin1String("Triggers"))
    return ckTriggers;
  return Structure.contains(Name) ? int(ckStructure) : int(ckNone);
}

bool HasColumn(const TBaseTableInfo *Table, const QString &Name) {
  for (const TBaseFieldInfo *Field : *Table->Fields())
    if (SameTextAscii(Field->FieldName(), Name))
      return true;
  return false;
}

// The connection of a table of a schema model, or null for a table outside a model or a closed connection.
TDLSQLiteDatabase *ConnectionOf(const TSQLiteTableInfo *Table) {
  const auto *Model = qobject_cast<const TDLSQLiteMetadata *>(Table->Owner());
  if (Model == nullptr || Model->Database() == nullptr || !Model->Database()->GetConnected())
    return nullptr;
  return Model->Database();
}

// From 3.26 on a rename with legacy_alter_table off rewrites the foreign keys of other tables whatever
// foreign_keys says; older engines rewrite them only while foreign_keys is on.
bool RenameFollowsWithKeysOff(const TSQLiteTableInfo *Table) {
  const TDLSQLiteDatabase *Database = ConnectionOf(Table);
  if (Database == nullptr || Database->SQLite3Driver() == nullptr)
    return true;
  const QVersionNumber Version = QVersionNumber::fromString(Database->SQLite3Driver()->sqlite3drv_libversion());
  return Version.isNull() || Version >= QVersionNumber(3, 26, 0);
}

QString UniqueTempName(const TSQLiteTableInfo *Source, const QString &Schema) {
  if (TDLSQLiteDatabase *Database = ConnectionOf(Source))
    return Database->GetUniqueTableName(Schema, QString::fromLatin1(DesignTempTablePrefix));
  return QString::fromLatin1(DesignTempTablePrefix) + QLatin1Char('1');
}

// A copy of Dest under the source's name from which the statements are generated. Its references to itself
// under the new name are turned to the source's name, so that the final rename carries them along (and rows
// can be copied while foreign keys are enforced). The copy stays inside an update bracket, so it never builds
// a script of its own; generation errors surface from the statements alone.
std::unique_ptr<TSQLiteTableInfo> RenamedCopy(const TSQLiteTableInfo *Dest, const QString &TableName) {
  auto Copy = std::make_unique<TSQLiteTableInfo>();
  Copy->BeginUpdate();
  CopyObject(Dest, Copy.get());
  Copy->SetTableName(TableName);
  const QString NewName = SplitName(Dest->TableName()).Name;
  const QString OldName = SplitName(TableName).Name;
  for (TSQLiteForeignKeyInfo *Key : *Copy->ForeignKeys())
    if (SameTextAscii(Key->ParentTableName(), NewName)) {
      // A new parent table empties the parent columns; they stay the same here.
      const QStringList ParentKey = Key->ParentKey()->Lines();
      Key->SetParentTableName(OldName);
      Key->ParentKey()->SetLines(ParentKey);
    }
  return Copy;
}

// RENAME COLUMN, and its rewriting of views and triggers, came with 3.25.
bool EngineRenamesColumns(const TSQLiteTableInfo *Table) {
  const TDLSQLiteDatabase *Database = ConnectionOf(Table);
  if (Database == nullptr || Database->SQLite3Driver() == nullptr)
    return true;
  const QVersionNumber Version = QVersionNumber::fromString(Database->SQLite3Driver()->sqlite3drv_libversion());
  return Version.isNull() || Version >= QVersionNumber(3, 25, 0);
}

struct TColumnRename {
  QString OldName;
  QString NewName;
};

bool ContainsName(const QStringList &Names, const QString &Name) {
  return std::any_of(Names.cbegin(), Names.cend(), [&](const QString &Each) { return SameTextAscii(Each, Name); });
}

// The columns of the destination that carry a source column under another name. A column whose source name
// another destination column bears cannot be built under it and keeps its new name from the start.
QList<TColumnRename> ColumnRenames(const TSQLiteTableInfo *Source, const TSQLiteTableInfo *Dest,
                                   const TColumnMappingList &Mapping) {
  QList<TColumnRename> Renames;
  for (const TColumnMapping *Pair : Mapping) {
    if (Pair->IsRowID() || !HasColumn(Source, Pair->SourceField()))
      continue;
    // A new letter case alone leaves the pair as it was: the column's own name tells.
    const TBaseFieldInfo *Field = Dest->FieldByName(Pair->DestField());
    if (Field != nullptr && Field->FieldName() != Pair->SourceField())
      Renames.append({Pair->SourceField(), Field->FieldName()});
  }
  for (bool Dropped = true; Dropped;) {
    Dropped = false;
    QStringList Kept;
    for (const TBaseFieldInfo *Field : *Dest->Fields())
      if (std::none_of(Renames.cbegin(), Renames.cend(),
                       [&](const TColumnRename &Rename) { return SameTextAscii(Rename.NewName, Field->FieldName()); }))
        Kept.append(Field->FieldName());
    for (qsizetype Index = Renames.size() - 1; Index >= 0; --Index)
      if (ContainsName(Kept, Renames[Index].OldName)) {
        Renames.removeAt(Index);
        Dropped = true;
      }
  }
  return Renames;
}

// The renames as statements on the rebuilt table, whose renamed columns bear their source names. A column
// whose new name another column still bears goes through a temporary name first.
QStringList RenameColumnStatements(const QString &TableName, const QStringList &ColumnNames,
                                   const QList<TColumnRename> &Renames) {
  QStringList Statements;
  QStringList Current = ColumnNames;
  QList<TColumnRename> Final;
  int Temp = 0;
  for (const TColumnRename &Rename : Renames) {
    bool Clash = false;
    for (const QString &Name : Current)
      if (SameTextAscii(Name, Rename.NewName) && !SameTextAscii(Name, Rename.OldName))
        Clash = true;
    if (!Clash) {
      Final.append(Rename);
      continue;
    }
    QString TempName;
    do
      TempName = QStringLiteral("_tessera_temp_column_") + QString::number(++Temp);
    while (ContainsName(Current, TempName) || ContainsName(ColumnNames, TempName));
    Statements.append(GetRenameColumnSQL(TableName, Rename.OldName, TempName));
    Current.append(TempName);
    Final.append({TempName, Rename.NewName});
  }
  for (const TColumnRename &Rename : Final)
    Statements.append(GetRenameColumnSQL(TableName, Rename.OldName, Rename.NewName));
  return Statements;
}

const TSQLiteTriggerInfo *TriggerNamed(const TSQLiteTableInfo *Table, const QString &Name) {
  for (const TBaseTriggerInfo *Trigger : *Table->Triggers())
    if (SameTextAscii(Trigger->TriggerName(), Name))
      return qobject_cast<const TSQLiteTriggerInfo *>(Trigger);
  return nullptr;
}

// Keywords as the engine reads them: any letter case and spacing.
QString Keyword(const QString &Text) { return Text.simplified().toUpper(); }

// An ascending order is the order of an index or key column that names none.
QString Order(const QString &Text) {
  const QString Result = Keyword(Text);
  return Result == QLatin1String("ASC") ? QString() : Result;
}

// Collation and column names as the engine finds them: quotes are no part of the name, ASCII letter case
// does not count.
QString EngineName(const QString &Text) { return UnquoteIdentifier(Text.trimmed()).toLower(); }

template <typename TList> void NormalizeIndexFields(const TList &Fields) {
  for (TBaseIndexFieldInfo *Field : Fields) {
    Field->SetSortOrder(Order(Field->SortOrder()));
    if (auto *SQLiteField = qobject_cast<TSQLiteIndexFieldInfo *>(Field))
      SQLiteField->SetCollate(EngineName(SQLiteField->Collate()));
  }
}

// A copy of Table in which what the engine takes for the same is written the same: the texts a table reads
// back after its DDL was written and parsed again differ from the edited ones only in such ways.
std::unique_ptr<TSQLiteTableInfo> ComparableCopy(const TSQLiteTableInfo *Table) {
  auto Copy = std::make_unique<TSQLiteTableInfo>();
  Copy->BeginUpdate();
  CopyObject(Table, Copy.get());
  for (TBaseFieldInfo *Field : *Copy->Fields())
    if (auto *SQLiteField = qobject_cast<TSQLiteFieldInfo *>(Field)) {
      SQLiteField->SetNotNullConflictClause(Keyword(SQLiteField->NotNullConflictClause()));
      SQLiteField->SetUniqueConflictClause(Keyword(SQLiteField->UniqueConflictClause()));
      SQLiteField->SetGeneratedStorage(Keyword(SQLiteField->GeneratedStorage()));
      SQLiteField->SetCollateValue(EngineName(SQLiteField->CollateValue()));
    }
  Copy->SetPrimaryKeyConflictClause(Keyword(Copy->PrimaryKeyConflictClause()));
  NormalizeIndexFields(*Copy->PrimaryKeyColumns());
  for (TSQLiteUniqueConstraintInfo *Unique : *Copy->UniqueConstraints()) {
    Unique->SetConflictClause(Keyword(Unique->ConflictClause()));
    NormalizeIndexFields(*Unique->Fields());
  }
  for (TSQLiteForeignKeyInfo *Key : *Copy->ForeignKeys()) {
    Key->SetOnDeleteAction(Keyword(Key->OnDeleteAction()));
    Key->SetOnUpdateAction(Keyword(Key->OnUpdateAction()));
    Key->SetMatchIdentifier(Keyword(Key->MatchIdentifier()));
    Key->SetDeferrable(Keyword(Key->Deferrable()));
    Key->SetInitially(Keyword(Key->Initially()));
  }
  for (const TBaseIndexInfo *Index : *Copy->Indexes())
    NormalizeIndexFields(*Index->IndexFields());
  for (TBaseTriggerInfo *Trigger : *Copy->Triggers())
    if (auto *SQLiteTrigger = qobject_cast<TSQLiteTriggerInfo *>(Trigger)) {
      SQLiteTrigger->SetWhenClause(Keyword(SQLiteTrigger->WhenClause()));
      SQLiteTrigger->SetDatabaseEvent(Keyword(SQLiteTrigger->DatabaseEvent()));
      SQLiteTrigger->SetTriggerAction(Keyword(SQLiteTrigger->TriggerAction()));
      QStringList Columns = SQLiteTrigger->Columns()->Lines();
      for (QString &Column : Columns)
        Column = EngineName(Column);
      SQLiteTrigger->Columns()->SetLines(Columns);
    }
  return Copy;
}

} // namespace

int GetTableChangeKind(const TSQLiteTableInfo *Source, const TSQLiteTableInfo *Dest) {
  if (Dest == nullptr)
    return ckNone;
  if (Source == nullptr)
    return ckNewTable;
  QStringList Names;
  GetDifferentProperties(ComparableCopy(Source).get(), ComparableCopy(Dest).get(), Names);
  int Kind = ckNone;
  for (const QString &Name : Names)
    Kind |= PropertyFlag(Name);
  return Kind;
}

QString GetRowIDAlias(const TBaseTableInfo *Table) {
  if (const auto *SQLiteTable = qobject_cast<const TSQLiteTableInfo *>(Table); SQLiteTable && SQLiteTable->WithoutRowID())
    return QString();
  for (const char *Alias : {"rowid", "_rowid_", "oid"})
    if (!HasColumn(Table, QString::fromLatin1(Alias)))
      return QString::fromLatin1(Alias);
  return QString();
}

bool IsEngineIndexName(const QString &Name) {
  return SplitName(Name).Name.startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive);
}

TSQLiteTableEditor::TSQLiteTableEditor(QObject *Parent)
    : TSQLiteBaseEditor(Parent), FColumnMapping(std::make_unique<TColumnMappingList>()), FAsync(CreateAsync()) {}

TSQLiteTableEditor::~TSQLiteTableEditor() {
  FAsync->StopAllTasks();
  Detach(FDestTableInfo.data());
}

void TSQLiteTableEditor::Detach(TSQLiteTableInfo *Table) {
  if (Table == nullptr)
    return;
  Table->SetOnFieldRename(TRenameEvent());
  Table->SetOnFieldDelete(TDeleteEvent());
  try {
    Table->RemoveObserver(TPropertyChangedEvent(this, &TSQLiteTableEditor::DestPropertyChanged));
  } catch (...) {
    // A destination that cannot take the removal has nothing left to call us with.
  }
}

void TSQLiteTableEditor::SetSourceTableInfo(TSQLiteTableInfo *Value) {
  if (FSourceTableInfo == Value)
    return;
  FSourceTableInfo = Value;
  NotifyPropertyChanged(QStringLiteral("SourceTableInfo"));
}

void TSQLiteTableEditor::SetDestTableInfo(TSQLiteTableInfo *Value) {
  if (FDestTableInfo != Value) {
    Detach(FDestTableInfo.data());
    FDestTableInfo = Value;
    if (Value != nullptr) {
      Value->SetOnFieldRename(TRenameEvent(this, &TSQLiteTableEditor::DestFieldRenamed));
      Value->SetOnFieldDelete(TDeleteEvent(this, &TSQLiteTableEditor::DestFieldDeleted));
      Value->AddObserver(TPropertyChangedEvent(this, &TSQLiteTableEditor::DestPropertyChanged));
      BuildColumnMapping();
    }
    NotifyPropertyChanged(QStringLiteral("DestTableInfo"));
  }
  QueueUpdate();
}

int TSQLiteTableEditor::GetChangeKind() const {
  return GetTableChangeKind(FSourceTableInfo.data(), FDestTableInfo.data());
}

void TSQLiteTableEditor::BuildColumnMapping() {
  FColumnMapping->Clear();
  const TSQLiteTableInfo *Source = FSourceTableInfo.data();
  const TSQLiteTableInfo *Dest = FDestTableInfo.data();
  if (Source == nullptr || Dest == nullptr)
    return;
  const QString SourceAlias = GetRowIDAlias(Source);
  const QString DestAlias = GetRowIDAlias(Dest);
  if (!SourceAlias.isEmpty() && !DestAlias.isEmpty())
    FColumnMapping->Add(std::make_unique<TColumnMapping>(SourceAlias, DestAlias, true));
  for (const TBaseFieldInfo *Field : *Source->Fields())
    FColumnMapping->Add(std::make_unique<TColumnMapping>(Field->FieldName(), Field->FieldName(), false));
}

void TSQLiteTableEditor::DestFieldRenamed(QObject *, const QString &OldName, const QString &NewName) {
  const TSQLiteTableInfo *Dest = FDestTableInfo.data();
  // Another column may still bear the old name (two columns swapping names): its pair stays with it.
  if (Dest != nullptr && HasColumn(Dest, OldName))
    return;
  for (TColumnMapping *Pair : *FColumnMapping)
    if (!Pair->IsRowID() && SameTextAscii(Pair->DestField(), OldName))
      Pair->SetDestField(NewName);
}

void TSQLiteTableEditor::DestFieldDeleted(QObject *, const QString &FieldName) {
  for (int Index = FColumnMapping->Count() - 1; Index >= 0; --Index)
    if (!FColumnMapping->Items(Index)->IsRowID() && SameTextAscii(FColumnMapping->Items(Index)->DestField(), FieldName))
      FColumnMapping->Delete(Index);
}

void TSQLiteTableEditor::DestPropertyChanged(QObject *, const QString &PropertyName) {
  if (SameTextAscii(PropertyName, QStringLiteral("GeneratedSQL")))
    QueueUpdate();
}

void TSQLiteTableEditor::QueueUpdate() {
  FAsync->DoLater(this, &TSQLiteTableEditor::UpdateChangeScript, toIfNotQueued);
}

void TSQLiteTableEditor::UpdateChangeScript() {
  TSQLiteTableInfo *Dest = FDestTableInfo.data();
  if (Dest == nullptr) {
    SetModified(false);
    return;
  }
  QStringList SQL;
  GetSQL(SQL);
  QString Text;
  for (const QString &Statement : SQL)
    Text += Statement + CrLf;
  Dest->SetChangeScript(Text);
  SetModified(GetChangeKind() != ckNone);
}

void TSQLiteTableEditor::GetSQL(QStringList &SQL) {
  const TSQLiteTableInfo *Dest = FDestTableInfo.data();
  const TSQLiteTableInfo *Source = FSourceTableInfo.data();
  const int Kind = GetChangeKind();
  if (Dest == nullptr || Kind == ckNone)
    return;

  const QString Schema = SchemaOrMain(SplitName(Dest->TableName()).Schema);
  const QString Savepoint = QString::fromLatin1(DesignSavepointName);
  QStringList Script;
  const auto Add = [&Script](const QString &Statement) { Script.append(Statement + QLatin1Char(';') + CrLf); };
  const auto Pragma = [&](const char *Name, const char *Value) {
    Add(GetPragmaSQL(Schema, QString::fromLatin1(Name), QString::fromLatin1(Value)));
  };
  // A rename to a name that differs only in letter case goes through the temporary name: the engine takes
  // the two for the same table.
  const auto Rename = [&](const QString &TempName) {
    const TSplitTableName Old = SplitName(Source->TableName());
    const TSplitTableName New = SplitName(Dest->TableName());
    if (SameTextAscii(Old.Name, New.Name)) {
      Add(GetRenameTableSQL(Source->TableName(), QuoteRawNameIfNeeded(TempName)));
      Add(GetRenameTableSQL(QuoteRawObjectNameIfNeeded(Schema, TempName), Dest->TableName()));
    } else {
      Add(GetRenameTableSQL(Source->TableName(), Dest->TableName()));
    }
  };

  if (Kind == ckName) {
    const QString TempName =
        SameTextAscii(SplitName(Source->TableName()).Name, SplitName(Dest->TableName()).Name)
            ? UniqueTempName(Source, Schema)
            : QString();
    Pragma("legacy_alter_table", "off");
    // Older engines carry the foreign keys of other tables along only while enforcement is on.
    if (!RenameFollowsWithKeysOff(Source))
      Pragma("foreign_keys", "on");
    Add(GetSavepointSQL(Savepoint));
    Rename(TempName);
    Add(GetReleaseSQL(Savepoint));
    Pragma("legacy_alter_table", "off");
    SQL.append(Script);
    return;
  }

  // The new table takes the source's name for the rebuild, so that the references of other objects, which
  // stay on that name while legacy_alter_table is on, find it again; a new name comes at the end.
  const bool NameChanges = Source != nullptr && SplitName(Source->TableName()).Name != SplitName(Dest->TableName()).Name;
  // Renamed columns are built under their source names too and renamed at the end, so that the engine
  // rewrites every view and trigger that names them, the table's own among them.
  const QList<TColumnRename> Renames = Source != nullptr && EngineRenamesColumns(Source)
                                           ? ColumnRenames(Source, Dest, *FColumnMapping)
                                           : QList<TColumnRename>();
  std::unique_ptr<TSQLiteTableInfo> Renamed;
  const TSQLiteTableInfo *Created = Dest;
  if (NameChanges || !Renames.isEmpty()) {
    Renamed = RenamedCopy(Dest, NameChanges ? Source->TableName() : Dest->TableName());
    // Through names no column bears, so that keys, indexes and trigger columns follow the right column when
    // names change places.
    QList<TBaseFieldInfo *> Fields;
    for (const TColumnRename &Rename : Renames)
      Fields.append(Renamed->FieldByName(Rename.NewName));
    for (qsizetype Index = 0; Index < Fields.size(); ++Index)
      Fields[Index]->SetFieldName(QStringLiteral("_tessera_renamed_column_") + QString::number(Index + 1));
    for (qsizetype Index = 0; Index < Fields.size(); ++Index)
      Fields[Index]->SetFieldName(Renames[Index].OldName);
    Created = Renamed.get();
  }

  Pragma("legacy_alter_table", "on");
  Pragma("foreign_keys", "off");
  Add(GetSavepointSQL(Savepoint));
  QString TempName;
  if (Source != nullptr) {
    for (const TBaseIndexInfo *Index : *Source->Indexes())
      if (!IsEngineIndexName(Index->IndexName()))
        Add(GetDropIndexSQL(Source, Index));
    for (const TBaseTriggerInfo *Trigger : *Source->Triggers())
      if (const auto *SQLiteTrigger = qobject_cast<const TSQLiteTriggerInfo *>(Trigger))
        Add(GetDropTableTriggerSQL(Source, SQLiteTrigger));
    TempName = UniqueTempName(Source, Schema);
    Add(GetRenameTableInfoSQL(Source, QuoteRawNameIfNeeded(TempName)));
  }
  Add(GetCreateTableSQL(Created, false));
  if (Source != nullptr) {
    TColumnMappingList Pairs;
    Pairs.CopyFrom(*FColumnMapping);
    if ((Source->WithoutRowID() || Dest->WithoutRowID()) && Pairs.Count() > 0 && Pairs.Items(0)->IsRowID())
      Pairs.Delete(0);
    // Columns added since the mapping was made may have taken the alias the rowid was to be written through.
    if (Pairs.Count() > 0 && Pairs.Items(0)->IsRowID()) {
      const QString DestAlias = GetRowIDAlias(Dest);
      if (DestAlias.isEmpty())
        Pairs.Delete(0);
      else
        Pairs.Items(0)->SetDestField(DestAlias);
    }
    for (int Index = Pairs.Count() - 1; Index >= 0; --Index) {
      const auto *Field = qobject_cast<const TSQLiteFieldInfo *>(Dest->FieldByName(Pairs.Items(Index)->DestField()));
      if (Field != nullptr && !Field->GeneratedExpr().isEmpty())
        Pairs.Delete(Index);
    }
    for (TColumnMapping *Pair : Pairs)
      for (const TColumnRename &Rename : Renames)
        if (!Pair->IsRowID() && SameTextAscii(Pair->DestField(), Rename.NewName)) {
          Pair->SetDestField(Rename.OldName);
          break;
        }
    if (Pairs.Count() > 0)
      Add(GetCopyDataSQL(QuoteRawObjectNameIfNeeded(Schema, TempName), Created->TableName(), Pairs));
    Add(GetDropTableSQL(Schema, TempName));
  }
  for (const TBaseIndexInfo *Index : *Created->Indexes())
    if (!IsEngineIndexName(Index->IndexName()))
      Add(GetCreateIndexSQL(Created, Index));
  // A trigger as the source has it still names the columns by their source names: it is created before the
  // renames, which rewrite it. One the user changed or added is meant for the new names and comes after them.
  // (It is written from the destination, whose UPDATE OF list names the new columns.)
  QList<const TSQLiteTriggerInfo *> AfterRenames;
  for (int Index = 0; Index < Created->Triggers()->Count(); ++Index) {
    const auto *Trigger = qobject_cast<const TSQLiteTriggerInfo *>(Created->Triggers()->Items(Index));
    if (Trigger == nullptr)
      continue;
    const TSQLiteTriggerInfo *Original = Source != nullptr ? TriggerNamed(Source, Trigger->TriggerName()) : nullptr;
    if (!Renames.isEmpty() && (Original == nullptr || !SameObject(Original, Trigger)))
      AfterRenames.append(qobject_cast<const TSQLiteTriggerInfo *>(Dest->Triggers()->Items(Index)));
    else
      Add(GetTableTriggerSQL(Created, Trigger));
  }
  bool LegacyOff = false;
  if (!Renames.isEmpty()) {
    Pragma("legacy_alter_table", "off");
    LegacyOff = true;
    QStringList ColumnNames;
    for (const TBaseFieldInfo *Field : *Created->Fields())
      ColumnNames.append(Field->FieldName());
    for (const QString &Statement : RenameColumnStatements(Created->TableName(), ColumnNames, Renames))
      Add(Statement);
    for (const TSQLiteTriggerInfo *Trigger : AfterRenames)
      if (Trigger != nullptr)
        Add(GetTableTriggerSQL(Created, Trigger));
  }
  const bool RenameInside = NameChanges && RenameFollowsWithKeysOff(Source);
  if (RenameInside) {
    if (!LegacyOff)
      Pragma("legacy_alter_table", "off");
    Rename(TempName);
  }
  Add(GetReleaseSQL(Savepoint));
  Pragma("foreign_keys", "on");
  Pragma("legacy_alter_table", "off");
  if (NameChanges && !RenameInside)
    Rename(TempName);
  SQL.append(Script);
}
