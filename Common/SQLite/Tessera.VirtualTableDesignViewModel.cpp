/*
 * Lets an owned editor compare a virtual table with its edited copy, then rebuilds the table in
 * the database and carries its rows across. The selection flows from SetCurrentObject through
 * SetSource to the editor, and the copy through SetTarget. For an existing table EditorApply works
 * in a fixed order: first script part, CopyRows, second part up to the savepoint's release, schema
 * check, release. Everything that can fail on the new schema thus comes before the release, while
 * the change can still be rolled back.
 */
#include "Tessera.VirtualTableDesignViewModel.h"

#include "Tessera.DesignApply.h"
#include "Tessera.DesignCheck.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Localization.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.UI.MapFields.Intf.h"

#include "Platform.SysUtils.h"

#include <algorithm>

namespace {

// Both the old and the new module must pass this test before EditorApply asks for rowids to be
// kept.
bool IsFullTextModule(const QString &ModuleName) {
  return SameTextAscii(ModuleName, u"fts3") || SameTextAscii(ModuleName, u"fts4") ||
         SameTextAscii(ModuleName, u"fts5");
}

// The first three names are SQLite's own aliases of the rowid, and docid is the one FTS3 and FTS4
// add. A destination column with such a name already writes the rowid.
bool IsRowIDAlias(const QString &FieldName) {
  return SameTextAscii(FieldName, u"rowid") || SameTextAscii(FieldName, u"_rowid_") ||
         SameTextAscii(FieldName, u"oid") || SameTextAscii(FieldName, u"docid");
}

} // namespace

TTesseraVirtualTableDesignViewModel::TTesseraVirtualTableDesignViewModel(QObject *Parent)
    : TViewModel(Parent), FVirtualTableEditor(std::make_unique<TSQLiteVirtualTableEditor>()) {
  SetTitle(Res(QStringLiteral("Design")));
  PropertyBinding().Add(FVirtualTableEditor.get(), QStringLiteral("Modified"), this, QStringLiteral("Modified"));
}

TTesseraVirtualTableDesignViewModel::~TTesseraVirtualTableDesignViewModel() = default;

void TTesseraVirtualTableDesignViewModel::SetCurrentObject(QObject *Value) {
  if (FCurrentObject.data() == Value)
    return;
  FCurrentObject = Value;
  SetSource(qobject_cast<TSQLiteVirtualTableInfo *>(Value));
  NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TTesseraVirtualTableDesignViewModel::SetSource(TSQLiteVirtualTableInfo *Value) {
  if (FSource.data() == Value)
    return;
  FSource = Value;
  FVirtualTableEditor->SetSourceTableInfo(Value);
  NotifyPropertyChanged(QStringLiteral("Source"));
}

void TTesseraVirtualTableDesignViewModel::SetTarget(TSQLiteVirtualTableInfo *Value) {
  const bool Changed = FTarget.data() != Value;
  FTarget = Value;
  FVirtualTableEditor->SetDestTableInfo(Value);
  if (Changed)
    NotifyPropertyChanged(QStringLiteral("Target"));
}

void TTesseraVirtualTableDesignViewModel::SetVisible(bool Value) {
  if (AssignField(FVisible, Value))
    NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TTesseraVirtualTableDesignViewModel::SetCurrentMetadata(TDLSQLiteMetadata *Value) {
  if (FCurrentMetadata.data() == Value)
    return;
  FCurrentMetadata = Value;
  NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
}

void TTesseraVirtualTableDesignViewModel::SetModified(bool Value) {
  if (AssignField(FModified, Value))
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TTesseraVirtualTableDesignViewModel::ResetTab() {
  if (FOnResetTab)
    FOnResetTab(this);
}

void TTesseraVirtualTableDesignViewModel::EditorApply(QObject *Sender, QObject *Source, QObject *Target) {
  Q_UNUSED(Sender);
  auto *Info = qobject_cast<TSQLiteVirtualTableInfo *>(Target);
  ORLO_ASSERT(Info != nullptr);
  const QString Script = Info->ChangeScript();
  if (Script.isEmpty())
    return;
  TDLSQLiteMetadata *Metadata = DesignMetadata(Info->Owner(), CurrentMetadata());
  if (Metadata == nullptr)
    return;
  RunDesignChange(*Metadata, [&](TDLSQLiteDatabase &Database) {
    // A table without an old name is new, so there are no rows to copy and the script needs no
    // splitting.
    if (Info->OldTableName().isEmpty()) {
      ExecuteCheckedDesignScript(Database, Script);
      return;
    }
    const auto *OldInfo = qobject_cast<const TSQLiteVirtualTableInfo *>(Source);
    // The old module name is needed below, so the selected table stands in when the caller passes
    // no virtual table. With neither, rowids are not kept.
    if (OldInfo == nullptr)
      OldInfo = FSource.data();
    // Full-text rows keep their rowids: an external-content index and other tables refer to rows by them.
    const bool KeepRowIDs =
        OldInfo != nullptr && IsFullTextModule(OldInfo->ModuleName()) && IsFullTextModule(Info->ModuleName());
    // The old table is dropped only after its rows are in the new one.
    const QMap<QString, QString> Before = SchemaFailures(Database);
    // The schema failures had to be recorded before this call, which is the first to alter the
    // schema. CopyRows needs both the old and the new table to exist afterwards.
    Database.Execute(Info->ChangeScript1());
    // False means a declined mapping and ends the change without an error; failures leave CopyRows
    // as exceptions.
    if (!CopyRows(Database, *Info, KeepRowIDs)) {
      RollBackDesignChange(Database);
      return;
    }
    const QString Release = GetReleaseSQL(DesignSavepointName()) + QLatin1Char(';');
    const QString Rest = Info->ChangeScript2();
    // Splits the second part so that the check runs between its halves. If the last release
    // statement starts at position 25, the first 25 characters run now and the text from 25 on
    // runs after the check. Without a release statement the result is -1 and the whole text runs
    // at once.
    const qsizetype ReleaseAt = Rest.lastIndexOf(Release);
    Database.Execute(ReleaseAt < 0 ? Rest : Rest.left(ReleaseAt));
    // An exception here still finds the savepoint open, so the dropped table can be brought back.
    CheckSchemaCompiles(Database, Before);
    if (ReleaseAt >= 0)
      Database.Execute(Rest.mid(ReleaseAt));
  });
}

bool TTesseraVirtualTableDesignViewModel::CopyRows(TDLSQLiteDatabase &Database, const TSQLiteVirtualTableInfo &Info,
                                                   bool KeepRowIDs) {
  QStringList SourceFields;
  QStringList DestFields;
  {
    // Both data sets live only in this block, so they are destroyed before the copy statement
    // runs. A limit of 0 gives their field lists without loading rows.
    TDLTable OldTable;
    OldTable.SetDatabase(&Database);
    OldTable.SetTableName(Info.OldTableName());
    OldTable.SetLimit(0);
    OldTable.Open();
    TDLTable NewTable;
    NewTable.SetDatabase(&Database);
    NewTable.SetTableName(Info.TableName());
    NewTable.SetLimit(0);
    NewTable.Open();
    for (int Index = 0; Index < NewTable.FieldCount(); ++Index) {
      const TField *Dest = NewTable.Fields()[Index];
      const TField *Source = OldTable.FindField(Dest->FieldName());
      // For old columns a, b and new columns b, c only the pair b to b is proposed.
      if (!Dest->Visible() || Dest->FieldKind() != fkData || Source == nullptr)
        continue;
      SourceFields.append(Source->FieldName());
      DestFields.append(Dest->FieldName());
    }
    if (!MapFields()->DataMapFields(&OldTable, &NewTable, SourceFields, DestFields,
                                    Res(QStringLiteral("Please select the field mapping for copying the data of "
                                                       "the old table:"))))
      return false;
  }
  // The lists are paired by index below, so unequal lengths would read past the end of one of
  // them.
  if (SourceFields.size() != DestFields.size())
    throw Exception(QStringLiteral("Field mapping lists differ in length"));
  if (SourceFields.isEmpty()) {
    // Nothing would be copied before the old table is dropped.
    if (Database.GetStringValue(QStringLiteral("select exists (select 1 from ") + Info.OldTableName() +
                                QLatin1Char(')')) == QLatin1String("1"))
      throw Exception(Res(QStringLiteral("No column is mapped: the rows of the old table would be lost.")));
    // True lets the caller go on to drop the empty old table, whereas false would cancel the
    // change.
    return true;
  }
  TColumnMappingList Mapping;
  // Without this pair the engine numbers the copied rows afresh, so rowids 3 and 7 could become 1
  // and 2. It is left out when a mapped column already writes the rowid, which would otherwise be
  // assigned twice.
  if (KeepRowIDs && !std::any_of(DestFields.cbegin(), DestFields.cend(), IsRowIDAlias))
    Mapping.Add(std::make_unique<TColumnMapping>(QStringLiteral("rowid"), QStringLiteral("rowid"), true));
  for (qsizetype Index = 0; Index < SourceFields.size(); ++Index)
    Mapping.Add(std::make_unique<TColumnMapping>(SourceFields[Index], DestFields[Index]));
  Database.Execute(GetCopyDataSQL(Info.OldTableName(), Info.TableName(), Mapping));
  return true;
}
