/*
 * Builds the report as a list of text lines that are joined only at the end, so the order of the
 * calls is the order of the output. `GetSchemaReport` writes the header, then walks the tables,
 * views and virtual tables of the metadata and hands each to its own Add function, which appends
 * to the shared list. The three Add functions share `AddFields`, where a flag decides whether
 * column constraints are shown. Names pass through the quoting helpers, while conflict clauses,
 * key actions and index collations are written as the infos hold them.
 */
#include "Orlo.SQLite3.SchemaReport.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.System.Exceptions.h"
#include "Orlo.UI.Progress.h"

#include "Platform.Interfaces.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Written after the header and again after each object, so a database without objects still ends
// its report with one such line.
const QString Separator = QString(60, QLatin1Char('-'));

QString Q(const QString &Name) { return QuoteIdentifier(Name); }
QString QN(const QString &Name) { return QuoteQualifiedName(ShortObjectName(Name)); }
// Inner single quotes are doubled before the outer pair is added, as in an SQL string literal:
// it's becomes 'it''s'.
QString SingleQuoted(const QString &Text) {
  QString Result = Text;
  Result.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + Result + QLatin1Char('\'');
}
QString Number(qsizetype Value) { return QString::number(Value); }

/// "            " [Q(name) ": "] Text.
QString ConstraintLine(const QString &Name, const QString &Text) {
  // Twelve blanks put the constraint one step below its column, which `AddFields` indents by
  // eight.
  QString Line = QStringLiteral("            ");
  if (!Name.isEmpty())
    Line += Q(Name) + QStringLiteral(": ");
  return Line + Text;
}

// `qobject_cast` gives null for a null object as well as for one of another class, so both raise
// here. The result is therefore never null, and callers may dereference it at once.
template <typename T> T *Cast(QObject *Object) {
  auto *Result = qobject_cast<T *>(Object);
  if (Result == nullptr)
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
  return Result;
}

// Tables pass true for Constraints; views and virtual tables pass false and get names and types
// only. The constraint lines of a column come in a fixed order: UNIQUE, NOT NULL, DEFAULT,
// COLLATE.
void AddFields(QStringList &Lines, const TBaseFieldInfoList &Fields, bool Constraints) {
  Lines.append(QStringLiteral("    Fields: ") + Number(Fields.Count()));
  for (TBaseFieldInfo *Field : Fields) {
    Lines.append(QStringLiteral("        ") + Q(Field->FieldName()) + QStringLiteral(": ") + Field->FullSQLType());
    // Constraints are known only to `TSQLiteFieldInfo`. A column of another class is still counted
    // and listed, but without constraint lines.
    const auto *SQLiteField = qobject_cast<TSQLiteFieldInfo *>(Field);
    if (!Constraints || SQLiteField == nullptr)
      continue;
    // The conflict clause is added only when one is set, so the line reads UNIQUE or, for example,
    // UNIQUE ON CONFLICT IGNORE.
    if (SQLiteField->Unique()) {
      QString Text = QStringLiteral("UNIQUE");
      if (!SQLiteField->UniqueConflictClause().isEmpty())
        Text += QStringLiteral(" ON CONFLICT ") + SQLiteField->UniqueConflictClause();
      Lines.append(ConstraintLine(SQLiteField->UniqueConstraintName(), Text));
    }
    if (SQLiteField->NotNull()) {
      QString Text = QStringLiteral("NOT NULL");
      if (!SQLiteField->NotNullConflictClause().isEmpty())
        Text += QStringLiteral(" ON CONFLICT ") + SQLiteField->NotNullConflictClause();
      Lines.append(ConstraintLine(SQLiteField->NotNullConstraintName(), Text));
    }
    // An empty text means that the column has no default. Any other text is quoted as a whole,
    // numbers and expressions included, so a default of 0 reads DEFAULT '0'.
    if (!SQLiteField->DefaultValue().isEmpty())
      Lines.append(ConstraintLine(SQLiteField->DefaultConstraintName(),
                                  QStringLiteral("DEFAULT ") + SingleQuoted(SQLiteField->DefaultValue())));
    if (!SQLiteField->CollateValue().isEmpty())
      Lines.append(ConstraintLine(SQLiteField->CollateConstraintName(),
                                  QStringLiteral("COLLATE ") + SingleQuoted(SQLiteField->CollateValue())));
  }
}

// Gives the key on one line in the clause order of SQLite: child columns, parent table with its
// columns, ON DELETE, ON UPDATE, MATCH, deferral. Empty parts are left out together with their
// keywords.
QString ForeignKeyText(const TSQLiteForeignKeyInfo &Key) {
  QStringList Child;
  for (const QString &Name : Key.ChildKey()->Lines())
    Child.append(Q(Name));
  QString Text = Q(Key.ConstraintName()) + QStringLiteral(" (") + Child.join(QStringLiteral(", ")) +
                 QStringLiteral(") REFERENCES ") + QuoteQualifiedName(Key.ParentTableName());
  // A key may name no parent columns, in which case SQLite refers to the parent's primary key; the
  // parentheses are then omitted instead of being written empty.
  if (Key.ParentKey()->Count() > 0) {
    QStringList Parent;
    for (const QString &Name : Key.ParentKey()->Lines())
      Parent.append(Q(Name));
    Text += QLatin1Char('(') + Parent.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  if (!Key.OnDeleteAction().isEmpty())
    Text += QStringLiteral(" ON DELETE ") + Key.OnDeleteAction();
  if (!Key.OnUpdateAction().isEmpty())
    Text += QStringLiteral(" ON UPDATE ") + Key.OnUpdateAction();
  if (!Key.MatchIdentifier().isEmpty())
    Text += QStringLiteral(" MATCH ") + Key.MatchIdentifier();
  // The INITIALLY part is written only behind a deferrable part, because SQLite's grammar has it
  // only as the tail of that clause.
  if (!Key.Deferrable().isEmpty()) {
    Text += QLatin1Char(' ') + Key.Deferrable();
    if (!Key.Initially().isEmpty())
      Text += QLatin1Char(' ') + Key.Initially();
  }
  // Trimming removes the blank before the child columns if the quoted constraint name comes out
  // empty.
  return Text.trimmed();
}

// Appends one table between an opening and an end line that carry the same name. Each list is
// preceded by its count, so an empty list still shows as 0.
void AddTable(QStringList &Lines, TSQLiteTableInfo &Table) {
  const QString Name = QN(Table.TableName());
  Lines.append(QStringLiteral("Table ") + Name);
  AddFields(Lines, *Table.Fields(), true);
  Lines.append(QStringLiteral("    Indexes: ") + Number(Table.Indexes()->Count()));
  for (TBaseIndexInfo *Index : *Table.Indexes()) {
    QString Line = QStringLiteral("        ") + Q(Index->IndexName());
    if (Index->Options().testFlag(ixUnique))
      Line += QStringLiteral(" UNIQUE");
    Lines.append(Line);
    for (TBaseIndexFieldInfo *Field : *Index->IndexFields()) {
      QString FieldLine = QStringLiteral("            ") + Q(Field->FieldName()) + QLatin1Char(' ');
      // A collation is known only to `TSQLiteIndexFieldInfo`; an index column of another class, or
      // one without a collation, is listed by name alone.
      if (const auto *SQLiteField = qobject_cast<TSQLiteIndexFieldInfo *>(Field);
          SQLiteField != nullptr && !SQLiteField->Collate().isEmpty())
        FieldLine += QStringLiteral(" COLLATE ") + SQLiteField->Collate();
      Lines.append(FieldLine);
    }
  }
  Lines.append(QStringLiteral("    Triggers: ") + Number(Table.Triggers()->Count()));
  for (TBaseTriggerInfo *Trigger : *Table.Triggers())
    Lines.append(QStringLiteral("        ") + Q(Trigger->TriggerName()));
  Lines.append(QStringLiteral("    Table constraints: "));
  // The primary key lines are written for a table without a key too; its labels are then followed
  // by empty text, since joining an empty name list gives an empty string.
  Lines.append(QStringLiteral("        Primary Key: ") + Table.PrimaryKeyConstraintName());
  QStringList KeyNames;
  for (TSQLitePrimaryKeyFieldInfo *Column : *Table.PrimaryKeyColumns())
    KeyNames.append(Q(Column->FieldName()));
  Lines.append(QStringLiteral("            Fields: ") + KeyNames.join(QLatin1Char(';')));
  Lines.append(QStringLiteral("            On Conflict: ") + Table.PrimaryKeyConflictClause());
  Lines.append(QStringLiteral("        Foreign Keys: ") + Number(Table.ForeignKeys()->Count()));
  for (TSQLiteForeignKeyInfo *Key : *Table.ForeignKeys())
    Lines.append(QStringLiteral("          ") + ForeignKeyText(*Key));
  Lines.append(QStringLiteral("        Unique constraints: ") + Number(Table.UniqueConstraints()->Count()));
  for (TSQLiteUniqueConstraintInfo *Unique : *Table.UniqueConstraints()) {
    QStringList Names;
    for (TSQLiteIndexFieldInfo *Field : *Unique->Fields())
      Names.append(Q(Field->FieldName()));
    QString Line = QStringLiteral("            ") + Q(Unique->ConstraintName()) + QStringLiteral(" Fields: ") +
                   Names.join(QLatin1Char(';'));
    if (!Unique->ConflictClause().isEmpty())
      Line += QStringLiteral(" ON CONFLICT ") + Unique->ConflictClause();
    Lines.append(Line);
  }
  Lines.append(QStringLiteral("        Check constraints: ") + Number(Table.CheckConstraints()->Count()));
  // The expression is quoted so that its start and end stay visible; its own quotes are doubled,
  // so a <> 'x' is written as 'a <> ''x'''.
  for (TSQLiteCheckConstraintInfo *Check : *Table.CheckConstraints())
    Lines.append(QStringLiteral("            ") + Q(Check->ConstraintName()) + QStringLiteral(" Expression: ") +
                 SingleQuoted(Check->Expression()));
  Lines.append(QStringLiteral("Table ") + Name + QStringLiteral(" end"));
}

// View columns carry no constraints of their own, hence the false passed to `AddFields`.
void AddView(QStringList &Lines, TSQLiteViewInfo &View) {
  const QString Name = QN(View.ViewName());
  Lines.append(QStringLiteral("View  ") + Name);
  AddFields(Lines, *View.Fields(), false);
  Lines.append(QStringLiteral("    Triggers: ") + Number(View.Triggers()->Count()));
  for (TSQLiteTriggerInfo *Trigger : *View.Triggers())
    Lines.append(QStringLiteral("        ") + Q(Trigger->TriggerName()));
  Lines.append(QStringLiteral("View  ") + Name + QStringLiteral(" end"));
}

void AddVirtualTable(QStringList &Lines, TSQLiteVirtualTableInfo &Table) {
  const QString Name = QN(Table.TableName());
  Lines.append(QStringLiteral("Virtual Table ") + Name);
  Lines.append(QStringLiteral("    Module Name: ") + QuoteQualifiedName(Table.ModuleName()));
  AddFields(Lines, *Table.Fields(), false);
  Lines.append(QStringLiteral("Virtual Table ") + Name + QStringLiteral(" end"));
}

} // namespace

// With null metadata or no database only the start and finish steps are reported; the line list
// stays empty and so does the text.
QString GetSchemaReport(TDLSQLiteMetadata *Metadata) {
  const std::shared_ptr<IProgress> Progress = GetProgress();
  Progress->DoProgress(QStringLiteral("Refreshing schema"), 0, 0);
  QStringList Lines;
  TDLSQLiteDatabase *Database = Metadata != nullptr ? Metadata->Database() : nullptr;
  if (Database != nullptr) {
    const QFileInfo File(Database->FileName());
    // A name that is no regular file on disk, such as that of an in-memory database, is reported
    // with 0 bytes.
    const qint64 Size = File.exists() && File.isFile() ? File.size() : 0;
    Lines.append(QStringLiteral("Database: ") + Q(Database->AliasName()));
    // Only the main schema is asked; the state of attached databases does not show.
    Lines.append(Database->DatabaseReadOnly(QStringLiteral("main")) ? QStringLiteral("    Connection: read-only")
                                                                    : QStringLiteral("    Connection: read-write"));
    Lines.append(QStringLiteral("    File name: ") + Database->FileName());
    Lines.append(QStringLiteral("    File size: %1 bytes").arg(Size));
    Lines.append(QStringLiteral("    Page size: ") + QString::number(Database->DatabaseParams()->PageSize()));
    Lines.append(QStringLiteral("    Encoding: ") + Database->DatabaseParams()->Encoding());
    Lines.append(QStringLiteral("    Auto vacuum: ") + QString::number(Database->DatabaseParams()->AutoVacuum()));
    Lines.append(QStringLiteral("    Tables: ") + Number(Metadata->Tables()->Count()));
    Lines.append(QStringLiteral("    Views: ") + Number(Metadata->Views()->Count()));
    Lines.append(QStringLiteral("    Virtual Tables: ") + Number(Metadata->VirtualTables()->Count()));
    Lines.append(Separator);
    // The count is read once and serves as loop bound and progress total, so the metadata lists
    // must not shrink while the report is being built.
    const int TableCount = Metadata->Tables()->Count();
    for (int I = 0; I < TableCount; ++I) {
      // The index starts at 0 and the progress at 1: three tables report 1, 2 and 3 of 3.
      Progress->DoProgress(QStringLiteral("Refreshing table schema"), I + 1, TableCount);
      AddTable(Lines, *Cast<TSQLiteTableInfo>(Metadata->Tables()->Items(I)));
      Lines.append(Separator);
    }
    const int ViewCount = Metadata->Views()->Count();
    for (int I = 0; I < ViewCount; ++I) {
      Progress->DoProgress(QStringLiteral("Refreshing view schema"), I + 1, ViewCount);
      AddView(Lines, *Cast<TSQLiteViewInfo>(Metadata->Views()->Items(I)));
      Lines.append(Separator);
    }
    const int VirtualCount = Metadata->VirtualTables()->Count();
    for (int I = 0; I < VirtualCount; ++I) {
      Progress->DoProgress(QStringLiteral("Refreshing virtual table schema"), I + 1, VirtualCount);
      AddVirtualTable(Lines, *Cast<TSQLiteVirtualTableInfo>(Metadata->VirtualTables()->Items(I)));
      Lines.append(Separator);
    }
  }
  QString Text;
  // The line end is appended to each line instead of being put between lines, so the last line has
  // one too.
  for (const QString &Line : Lines)
    Text += Line + QStringLiteral("\r\n");
  Progress->DoProgress(QStringLiteral("Finished refreshing schema"), 0, 0);
  return Text;
}
