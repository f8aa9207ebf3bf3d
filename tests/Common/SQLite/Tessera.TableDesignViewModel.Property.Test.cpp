// Random designer changes (fixed seed) applied through the table design view model to populated tables that
// reference each other both ways and carry triggers, indexes and views, some of them (chosen at random) naming
// columns of other tables that may be renamed or dropped. After every apply the table read back equals the
// edited copy, the other objects are unchanged (references follow a new table or column name), every view
// still selects and every table with triggers still takes a row, every row is still there under the column
// mapping, the database is sound and both pragmas are back; after a refused or failing apply everything equals
// the state before. Some steps give a view a new name through the view designer instead: refused while another
// view or a trigger names it, with everything as before.
#include "Tessera.TableDesignViewModel.h"
#include "Tessera.ViewDesignViewModel.h"

#include "Designer.TestSupport.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.System.Rtti.h"

#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace {

using DesignerTest::RunDeferredCalls;
using DesignerTest::TDesignerDatabase;

std::string Lines(const QStringList &List) { return List.join(QLatin1Char('\n')).toStdString(); }

// Brings the texts that a round trip through the generated DDL writes in another form (keywords in upper
// case, names inside expressions and collations quoted) and the display-only properties to one form.
void Normalize(QObject *Object) {
  static const QStringList Keywords = {"WhenClause",      "DatabaseEvent",  "TriggerAction",
                                       "SortOrder",       "GeneratedStorage", "OnDeleteAction",
                                       "OnUpdateAction",  "Deferrable",     "Initially",
                                       "ConflictClause",  "NotNullConflictClause", "UniqueConflictClause",
                                       "PrimaryKeyConflictClause"};
  static const QStringList Texts = {"Expression", "GeneratedExpr", "Where", "WhenExpression",
                                    "DefaultValue", "CollateValue", "Collate", "TriggerBody"};
  const QMetaObject *Meta = Object->metaObject();
  for (int Index = 0; Index < Meta->propertyCount(); ++Index) {
    const QMetaProperty Prop = Meta->property(Index);
    const QString Name = QString::fromLatin1(Prop.name());
    if (Name == QLatin1String("PKDisplay")) {
      Prop.write(Object, false);
    } else if (Prop.metaType().id() == QMetaType::QString && Prop.isWritable()) {
      QString Value = Prop.read(Object).toString();
      if (Keywords.contains(Name))
        Value = Value.toUpper();
      else if (Texts.contains(Name))
        Value = Value.remove(QLatin1Char('"')).remove(QLatin1Char(' ')).remove(QLatin1Char('(')).remove(QLatin1Char(')')).toUpper();
      else if (Name == QLatin1String("FKDisplay"))
        Value.clear();
      Prop.write(Object, Value);
    } else if (auto *List = qvariant_cast<TOrloObjectListBase *>(Prop.read(Object))) {
      for (int Item = 0; Item < List->Count(); ++Item)
        Normalize(List->GetItem(Item));
    }
  }
}

// Where two tables differ, down to the items of their lists: "Fields[2].DefaultValue" and the like.
QStringList Differences(const QObject *A, const QObject *B, const QString &Path = QString()) {
  QStringList Names, Result;
  GetDifferentProperties(A, B, Names);
  for (const QString &Name : Names) {
    const QMetaObject *Meta = A->metaObject();
    const QMetaProperty Prop = Meta->property(Meta->indexOfProperty(Name.toLatin1().constData()));
    auto *ListA = qvariant_cast<TOrloObjectListBase *>(Prop.read(A));
    auto *ListB = qvariant_cast<TOrloObjectListBase *>(Prop.read(B));
    if (ListA != nullptr && ListB != nullptr && ListA->Count() == ListB->Count()) {
      for (int I = 0; I < ListA->Count(); ++I)
        Result << Differences(ListA->GetItem(I), ListB->GetItem(I), Path + Name + QStringLiteral("[%1].").arg(I));
    } else {
      Result << Path + Name + QLatin1Char('=') + Prop.read(A).toString() + QStringLiteral("/") + Prop.read(B).toString();
    }
  }
  return Result;
}

// Column names tell the generator what it may do with a column: "f_" columns are free (no other object names
// them), "r_" columns may be renamed and retyped (an index or a foreign key of the table names them, which
// follow), "g_" columns are generated; every other column is left alone (keys, parent keys, columns that
// triggers and checks name). The extra objects, each in a schema or not at random, name "f_" and "r_" columns
// of their own and of other tables, so that renames must reach them and drops must be refused.
const char *const ExtraObjects[] = {
    "create view pnames as select id, r_name, f_note from parent;",
    "create trigger child_ins after insert on child begin insert into log(what) select f_note from parent "
    "where id = new.r_pid; end;",
    "create view kvv as select k, f_extra from kv;",
    "create trigger s_upd after update on s begin insert into log(what) values (new.f_y); end;",
    "create view cnames as select c.id, c.f_tag, g.f_memo from child c join grand g on g.cid = c.id;",
    "create trigger self_del after delete on self begin insert into log(what) values (old.f_label); end;",
    "create view outer_view as select * from gv;",
    "create trigger log_count after insert on log begin select n from pv; end;",
};

const char *const SchemaScript = R"(
create table log(id integer primary key, what text);
create table parent(id integer primary key, code text unique, r_name text collate nocase default 'x',
  amount real check (amount >= 0), f_note);
create table child(id integer primary key, r_pid int references parent(id) on delete cascade,
  pcode text references parent(code) on update cascade, qty int not null default 1, f_tag text);
create table grand(id integer primary key, cid int not null references child(id), f_memo text);
create table self(id integer primary key, up int references self(id), f_label text);
create table kv(k text primary key, v int, f_extra) without rowid;
create table s(id integer primary key, x int, f_y text) strict;
create index child_pid on child(r_pid);
create index parent_name on parent(r_name);
create trigger parent_ins after insert on parent begin insert into log(what) values ('p'); end;
create trigger grand_ins after insert on grand begin update child set qty = qty + 0 where id = new.cid; end;
create trigger kv_upd after update on kv begin insert into log(what) values ('kv'); end;
create view pv as select count(*) as n from parent;
create view cv as select * from child;
create view gv as select g.id, c.qty from grand g join child c on c.id = g.cid;
)";

const char *const Tables[] = {"parent", "child", "grand", "self", "kv", "s"};

QString StableColumn(const QString &Table) {
  return Table.startsWith(QLatin1String("kv")) ? QStringLiteral("k") : QStringLiteral("id");
}

class TPropertyRun {
public:
  explicit TPropertyRun(std::mt19937 &Random) : FRandom(Random) {}

  void Populate() {
    QString Script = QString::fromLatin1(SchemaScript);
    for (const char *Extra : ExtraObjects)
      if (Pick(2) == 0)
        Script += QString::fromLatin1(Extra);
    for (int I = 1; I <= 8; ++I)
      Script += QStringLiteral("insert into parent(id, code, r_name, amount, f_note) values (%1, 'c%1', 'N%2', %3, %4);")
                    .arg(I)
                    .arg(I % 3)
                    .arg(I * 1.5)
                    .arg(I % 2 ? QStringLiteral("'n%1'").arg(I) : QStringLiteral("%1").arg(I * 10));
    for (int I = 1; I <= 12; ++I)
      Script += QStringLiteral("insert into child values (%1, %2, 'c%3', %4, %5);")
                    .arg(I)
                    .arg(I % 8 + 1)
                    .arg((I + 3) % 8 + 1)
                    .arg(I * 7)
                    .arg(I % 4 ? QStringLiteral("'t%1'").arg(I) : QStringLiteral("null"));
    for (int I = 1; I <= 6; ++I)
      Script += QStringLiteral("insert into grand values (%1, %2, x'%3');").arg(I).arg(I * 2).arg(I * 17, 4, 16, QChar('0'));
    for (int I = 1; I <= 5; ++I)
      Script += QStringLiteral("insert into self values (%1, %2, 'l%1');")
                    .arg(I)
                    .arg(I == 1 ? QStringLiteral("null") : QString::number(I - 1));
    for (int I = 1; I <= 5; ++I)
      Script += QStringLiteral("insert into kv values ('k%1', %1, %2);").arg(I).arg(I % 2 ? QStringLiteral("'e'") : QStringLiteral("2.5"));
    for (int I = 1; I <= 5; ++I)
      Script += QStringLiteral("insert into s values (%1, %2, 'y%1');").arg(I).arg(I * 3);
    Data.Db->Execute(Script);
    Data.Model->Refresh();
    for (const char *Name : Tables)
      FNames.insert(QString::fromLatin1(Name), QString::fromLatin1(Name));
  }

  // One random designer apply and its checks.
  void Step(int StepNo) {
    if (Pick(6) == 0) {
      RenameView(StepNo);
      return;
    }
    const QString Base = QString::fromLatin1(Tables[Pick(std::size(Tables))]);
    const QString Name = FNames.value(Base);
    TSQLiteTableInfo *Source = Data.Table(Name);
    ASSERT_NE(Source, nullptr) << Name.toStdString();
    SCOPED_TRACE(QStringLiteral("step %1 on %2").arg(StepNo).arg(Name).toStdString());

    ViewModel.SetTarget(nullptr);
    Target.reset();
    ViewModel.SetCurrentObject(Source);
    Target = CloneObjectAs(Source);
    ViewModel.SetTarget(Target.get());
    RunDeferredCalls();

    FMapping.clear();
    for (const TBaseFieldInfo *Field : *Source->Fields())
      if (static_cast<const TSQLiteFieldInfo *>(Field)->GeneratedExpr().isEmpty())
        FMapping.insert(Field->FieldName(), Field->FieldName());
    const bool SourceHasRowID = !Source->WithoutRowID();
    QStringList Done;
    const int Changes = 1 + Pick(3);
    for (int I = 0; I < Changes; ++I)
      Done << Change(Base);
    SCOPED_TRACE(Done.join(QStringLiteral(", ")).toStdString());

    const bool Keys = Pick(2) == 0;
    const bool Legacy = Pick(4) == 0;
    const bool InTransaction = Pick(5) == 0;
    Data.Db->Execute(QStringLiteral("pragma foreign_keys = %1; pragma legacy_alter_table = %2;")
                         .arg(Keys ? QStringLiteral("on") : QStringLiteral("off"),
                              Legacy ? QStringLiteral("on") : QStringLiteral("off")));
    if (InTransaction)
      Data.Db->Execute(QStringLiteral("begin"));

    const QStringList SchemaBefore = SchemaRows();
    QMap<QString, QStringList> DumpsBefore;
    for (const QString &Table : FNames)
      DumpsBefore.insert(Table, Dump(Table, HasRowID(Table)));
    const QStringList SourceColumns = FieldNames(Source);
    const QStringList SourceRows = QuotedRows(Name, SourceColumns, SourceHasRowID);

    RunDeferredCalls();
    if (Target->ChangeScript().isEmpty()) {
      if (InTransaction)
        Data.Db->Execute(QStringLiteral("commit"));
      ++Unchanged;
      return;
    }
    if (qEnvironmentVariableIsSet("TM_DESIGN_TRACE"))
      std::cout << "---- " << Name.toStdString() << ": " << Done.join(QStringLiteral(", ")).toStdString() << "\n"
                << Target->ChangeScript().toStdString() << "\n";
    QString Error;
    try {
      ViewModel.EditorApply(nullptr, Source, Target.get());
    } catch (const Exception &E) {
      Error = E.Message();
    }
    EXPECT_EQ(Data.Value(QStringLiteral("pragma foreign_keys")), Keys ? "1" : "0");
    EXPECT_EQ(Data.Value(QStringLiteral("pragma legacy_alter_table")), Legacy ? "1" : "0");
    EXPECT_EQ(Data.Db->GetInTransaction(), InTransaction);
    if (InTransaction)
      Data.Db->Execute(QStringLiteral("commit"));
    EXPECT_EQ(Lines(IntegrityCheck()), "ok");
    EXPECT_EQ(Lines(Data.Rows(QStringLiteral("pragma foreign_key_check"))), "");
    ExpectEveryViewAndTriggerWorks();

    if (!Error.isEmpty()) {
      ++Failed;
      EXPECT_TRUE(ExpectedFailure(Error)) << Error.toStdString() << "\n" << Target->ChangeScript().toStdString();
      EXPECT_EQ(Lines(SchemaRows()), Lines(SchemaBefore));
      for (const QString &Table : FNames)
        EXPECT_EQ(Lines(Dump(Table, HasRowID(Table))), Lines(DumpsBefore.value(Table))) << Table.toStdString();
      return;
    }
    ++Applied;
    for (const QString &What : Done)
      ++AppliedKinds[What.section(QLatin1Char(' '), 0, 0)];
    if (InTransaction)
      ++AppliedKinds[QStringLiteral("(in a transaction)")];
    const QString NewName = Target->TableName();
    FNames.insert(Base, NewName);

    // The table as the refreshed model reads it is the edited copy.
    TSQLiteTableInfo *ReadBack = Data.Table(NewName);
    ASSERT_NE(ReadBack, nullptr);
    QMap<QString, QString> Renames; // source columns to their new names
    for (auto It = FMapping.cbegin(); It != FMapping.cend(); ++It)
      if (It.key() != It.value())
        Renames.insert(It.key(), It.value());
    const auto Read = Comparable(ReadBack);
    // The engine rewrote the table's own triggers that name a renamed column.
    auto EditedCopy = CloneObjectAs(Target.get());
    for (TBaseTriggerInfo *Trigger : *EditedCopy->Triggers()) {
      auto *SQLiteTrigger = static_cast<TSQLiteTriggerInfo *>(Trigger);
      SQLiteTrigger->SetTriggerBody(RenameWords(SQLiteTrigger->TriggerBody(), Renames));
    }
    const auto Edited = Comparable(EditedCopy.get());
    const int Kind = GetTableChangeKind(Read.get(), Edited.get());
    const QStringList Different = Differences(Read.get(), Edited.get());
    EXPECT_EQ(Kind, ckNone) << Different.join(' ').toStdString() << "\n"
                            << ReadBack->GeneratedSQL().toStdString() << "\n----\n"
                            << Target->GeneratedSQL().toStdString();

    // The other objects are unchanged, except that references follow a new name.
    EXPECT_EQ(Lines(OtherObjects(SchemaRows(), Name, NewName, true, Renames)),
              Lines(OtherObjects(SchemaBefore, Name, NewName, false, Renames)));
    for (const QString &Table : FNames) {
      if (Table != NewName) {
        EXPECT_EQ(Lines(Dump(Table, HasRowID(Table))), Lines(DumpsBefore.value(Table))) << Table.toStdString();
      }
    }

    // Every row is there, mapped through the columns the changes kept, new columns at their defaults.
    EXPECT_EQ(Lines(Expected(SourceColumns, SourceRows, SourceHasRowID)),
              Lines(Dump(NewName, SourceHasRowID && !Target->WithoutRowID())));
  }

  // A view given a new name: refused with everything as before while another object names it.
  void RenameView(int StepNo) {
    const QStringList Views = Data.Rows(QStringLiteral("select name from sqlite_master where type = 'view' order by name"));
    const QString Name = Views[Pick(size_t(Views.size()))];
    SCOPED_TRACE(QStringLiteral("step %1 renames view %2").arg(StepNo).arg(Name).toStdString());
    TMetadataBaseItem *Item = nullptr;
    ASSERT_TRUE(Data.Model->FindObject(Name, Item));
    auto *Source = qobject_cast<TSQLiteViewInfo *>(Item);
    ASSERT_NE(Source, nullptr);
    TTesseraViewDesignViewModel Designer;
    Designer.SetCurrentObject(Source);
    auto Copy = CloneObjectAs(Source);
    Designer.SetTarget(Copy.get());
    const QString NewName = Fresh(Name + QStringLiteral("_v"));
    Copy->SetViewName(NewName);
    RunDeferredCalls();
    const QStringList SchemaBefore = SchemaRows();
    QString Error;
    try {
      Designer.EditorApply(nullptr, Source, Copy.get());
    } catch (const Exception &E) {
      Error = E.Message();
    }
    Designer.SetTarget(nullptr);
    EXPECT_FALSE(Data.Db->GetInTransaction());
    ExpectEveryViewAndTriggerWorks();
    const QString Named = Data.Value(QStringLiteral("select count(*) from sqlite_master where name not in ('%1', '%2') "
                                                    "and tbl_name not in ('%1', '%2') and sql like '%%%1%%'")
                                         .arg(Name, NewName));
    if (Error.isEmpty()) {
      ++ViewsRenamed;
      EXPECT_EQ(Named, QStringLiteral("0")) << "nothing names the old name";
      EXPECT_EQ(Data.Value(QStringLiteral("select count(*) from sqlite_master where name = '%1'").arg(NewName)),
                QStringLiteral("1"));
    } else {
      ++ViewsRefused;
      EXPECT_TRUE(Error.contains(QStringLiteral("no such table"))) << Error.toStdString();
      EXPECT_NE(Named, QStringLiteral("0")) << "refused only while another object names it";
      EXPECT_EQ(Lines(SchemaRows()), Lines(SchemaBefore));
    }
  }

  TDesignerDatabase Data;
  TTesseraTableDesignViewModel ViewModel;
  int ViewsRenamed = 0;
  int ViewsRefused = 0;
  std::unique_ptr<TSQLiteTableInfo> Target;
  int Applied = 0;
  int Failed = 0;
  QMap<QString, int> AppliedKinds;
  int Unchanged = 0;

private:
  int Pick(size_t Count) { return int(std::uniform_int_distribution<size_t>(0, Count - 1)(FRandom)); }
  template <typename T> const T &PickOf(const QList<T> &List) { return List[Pick(size_t(List.size()))]; }

  TSQLiteFieldInfo *FieldOf(const QString &Name) const {
    return static_cast<TSQLiteFieldInfo *>(Target->FieldByName(Name));
  }
  QStringList Columns(const QString &Prefixes) const {
    QStringList Result;
    for (const TBaseFieldInfo *Field : *Target->Fields())
      for (const QString &Prefix : Prefixes.split(QLatin1Char(',')))
        if (Field->FieldName().startsWith(Prefix))
          Result << Field->FieldName();
    return Result;
  }
  QString Fresh(const QString &Prefix) { return Prefix + QString::number(++FCounter); }
  QStringList Types() const {
    return Target->Strict() ? QStringList{"INT", "TEXT", "REAL", "BLOB", "ANY"}
                            : QStringList{"int", "text", "real", "blob", "numeric", ""};
  }

  // Applies one random change to the target as the designer would, and says what it did.
  QString Change(const QString &Base) {
    const QString Stable = StableColumn(Base);
    switch (Pick(16)) {
    case 0: { // add a column
      auto Field = std::make_unique<TSQLiteFieldInfo>();
      Field->SetFieldName(Fresh(QStringLiteral("f_a")));
      Field->SetSQLType(PickOf(Types()));
      const QStringList Defaults = {"", "0", "'d'", "1.5"};
      Field->SetDefaultValue(PickOf(Defaults));
      Field->SetNotNull(!Field->DefaultValue().isEmpty() && Pick(2) == 0);
      const QString Name = Field->FieldName();
      Target->Fields()->Add(std::unique_ptr<TBaseFieldInfo>(std::move(Field)));
      return QStringLiteral("add ") + Name;
    }
    case 1: { // drop a free or generated column, with the indexes and uniques it alone made up
      const QStringList Candidates = Columns(QStringLiteral("f_,g_"));
      if (Candidates.isEmpty())
        return QStringLiteral("-");
      const QString Name = PickOf(Candidates);
      for (int I = Target->Indexes()->Count() - 1; I >= 0; --I)
        if (Target->Indexes()->Items(I)->IndexFields()->Count() == 1 &&
            Target->Indexes()->Items(I)->IndexFields()->Items(0)->FieldName() == Name)
          Target->Indexes()->Delete(I);
      for (int I = Target->UniqueConstraints()->Count() - 1; I >= 0; --I)
        if (Target->UniqueConstraints()->Items(I)->FieldsDisplay().contains(Name))
          Target->UniqueConstraints()->Delete(I);
      for (int I = Target->ForeignKeys()->Count() - 1; I >= 0; --I)
        if (Target->ForeignKeys()->Items(I)->ChildKey()->Lines() == QStringList{Name})
          Target->ForeignKeys()->Delete(I);
      Target->Fields()->Remove(Target->FieldByName(Name));
      FMapping.remove(FMapping.key(Name));
      return QStringLiteral("drop ") + Name;
    }
    case 2: { // rename a column
      const QStringList Candidates = Columns(QStringLiteral("f_,r_"));
      if (Candidates.isEmpty())
        return QStringLiteral("-");
      const QString Name = PickOf(Candidates);
      const QString NewName = Fresh(Name.left(2) + QStringLiteral("n"));
      FieldOf(Name)->SetFieldName(NewName);
      for (auto It = FMapping.begin(); It != FMapping.end(); ++It)
        if (It.value() == Name)
          It.value() = NewName;
      return QStringLiteral("rename ") + Name + QStringLiteral(" to ") + NewName;
    }
    case 3: { // retype a column
      const QStringList Candidates = Columns(QStringLiteral("f_,r_"));
      if (Candidates.isEmpty())
        return QStringLiteral("-");
      const QString Name = PickOf(Candidates);
      FieldOf(Name)->SetSQLType(PickOf(Types()));
      return QStringLiteral("retype ") + Name + QStringLiteral(" to ") + FieldOf(Name)->SQLType();
    }
    case 4: { // a column's NOT NULL, UNIQUE or default
      const QStringList Candidates = Columns(QStringLiteral("f_"));
      if (Candidates.isEmpty())
        return QStringLiteral("-");
      TSQLiteFieldInfo *Field = FieldOf(PickOf(Candidates));
      switch (Pick(3)) {
      case 0:
        Field->SetNotNull(!Field->NotNull());
        return QStringLiteral("not null ") + Field->FieldName();
      case 1:
        Field->SetUnique(!Field->Unique());
        return QStringLiteral("unique ") + Field->FieldName();
      default:
        Field->SetDefaultValue(Field->DefaultValue().isEmpty() ? QStringLiteral("'z'") : QString());
        return QStringLiteral("default ") + Field->FieldName();
      }
    }
    case 5: { // a collation
      const QStringList Candidates = Columns(QStringLiteral("f_,r_"));
      if (Candidates.isEmpty())
        return QStringLiteral("-");
      const QStringList Collations = {"NOCASE", "RTRIM", "BINARY", ""};
      TSQLiteFieldInfo *Field = FieldOf(PickOf(Candidates));
      Field->SetCollateValue(PickOf(Collations));
      return QStringLiteral("collate ") + Field->FieldName() + QLatin1Char(' ') + Field->CollateValue();
    }
    case 6: { // a CHECK constraint added or removed
      if (Target->CheckConstraints()->Count() > 0 && Pick(2) == 0) {
        Target->CheckConstraints()->Delete(Target->CheckConstraints()->Count() - 1);
        return QStringLiteral("drop check");
      }
      auto Check = std::make_unique<TSQLiteCheckConstraintInfo>();
      const QStringList Expressions = {"length(" + Stable + ") < 1000", Stable + " <> 'k3'", "length(" + Stable + ") > 1"};
      Check->SetExpression(PickOf(Expressions));
      if (Pick(2) == 0)
        Check->SetConstraintName(Fresh(QStringLiteral("ck")));
      const QString Text = Check->Expression();
      Target->CheckConstraints()->Add(std::move(Check));
      return QStringLiteral("check ") + Text;
    }
    case 7: { // a UNIQUE table constraint added or removed
      if (Target->UniqueConstraints()->Count() > 0 && Pick(2) == 0) {
        Target->UniqueConstraints()->Delete(0);
        return QStringLiteral("drop unique");
      }
      const QStringList Candidates = Columns(QStringLiteral("f_"));
      auto Unique = std::make_unique<TSQLiteUniqueConstraintInfo>();
      for (const QString &Name : {Stable, Candidates.isEmpty() ? QString() : PickOf(Candidates)})
        if (!Name.isEmpty()) {
          auto Column = std::make_unique<TSQLiteIndexFieldInfo>();
          Column->SetFieldName(Name);
          Unique->Fields()->Add(std::move(Column));
        }
      Target->UniqueConstraints()->Add(std::move(Unique));
      return QStringLiteral("unique constraint");
    }
    case 8: { // a generated column
      auto Field = std::make_unique<TSQLiteFieldInfo>();
      Field->SetFieldName(Fresh(QStringLiteral("g_")));
      Field->SetSQLType(Target->Strict() ? QStringLiteral("INT") : QStringLiteral("int"));
      Field->SetGeneratedExpr(Stable == QLatin1String("k") ? QStringLiteral("length(k)") : QStringLiteral("id * 2"));
      Field->SetGeneratedStorage(Pick(2) == 0 ? QStringLiteral("VIRTUAL") : QStringLiteral("STORED"));
      const QString Name = Field->FieldName();
      Target->Fields()->Add(std::unique_ptr<TBaseFieldInfo>(std::move(Field)));
      return QStringLiteral("generated ") + Name;
    }
    case 9: { // a new table name; the table's own references follow it
      const QString NewName = Fresh(Base + QStringLiteral("_r"));
      for (TSQLiteForeignKeyInfo *Key : *Target->ForeignKeys())
        if (SameTextAscii(Key->ParentTableName(), Target->TableName())) {
          const QStringList ParentKey = Key->ParentKey()->Lines();
          Key->SetParentTableName(NewName);
          Key->ParentKey()->SetLines(ParentKey);
        }
      Target->SetTableName(NewName);
      return QStringLiteral("rename table to ") + NewName;
    }
    case 10:
      Target->SetStrict(!Target->Strict());
      return QStringLiteral("strict");
    case 11:
      if (Target->PrimaryKeyColumns()->Count() == 0)
        return QStringLiteral("-");
      Target->SetWithoutRowID(!Target->WithoutRowID());
      return QStringLiteral("without rowid");
    case 12: { // an index added or removed
      QList<int> Own;
      for (int I = 0; I < Target->Indexes()->Count(); ++I)
        if (!IsEngineIndexName(Target->Indexes()->Items(I)->IndexName()))
          Own << I;
      if (!Own.isEmpty() && Pick(2) == 0) {
        Target->Indexes()->Delete(PickOf(Own));
        return QStringLiteral("drop index");
      }
      const QStringList Candidates = Columns(QStringLiteral("f_,r_"));
      if (Candidates.isEmpty())
        return QStringLiteral("-");
      auto Index = std::make_unique<TSQLiteIndexInfo>();
      Index->SetIndexName(Fresh(QStringLiteral("ix")));
      Index->SetUnique(Pick(3) == 0);
      auto Column = std::make_unique<TSQLiteIndexFieldInfo>();
      Column->SetFieldName(PickOf(Candidates));
      Index->IndexFields()->Add(std::unique_ptr<TBaseIndexFieldInfo>(std::move(Column)));
      Target->Indexes()->Add(std::unique_ptr<TBaseIndexInfo>(std::move(Index)));
      return QStringLiteral("add index");
    }
    case 13: { // a trigger added or removed
      if (Target->Triggers()->Count() > 0 && Pick(2) == 0) {
        Target->Triggers()->Delete(0);
        return QStringLiteral("drop trigger");
      }
      TSQLiteTableInfo *Parent = Data.Table(FNames.value(QStringLiteral("parent")));
      auto Trigger = CloneObjectAs(static_cast<TSQLiteTriggerInfo *>(Parent->Triggers()->Items(0)));
      Trigger->SetTriggerName(Fresh(QStringLiteral("tr")));
      Trigger->SetDatabaseEvent(Pick(2) == 0 ? QStringLiteral("DELETE") : QStringLiteral("INSERT"));
      Target->Triggers()->Add(std::unique_ptr<TBaseTriggerInfo>(std::move(Trigger)));
      return QStringLiteral("add trigger");
    }
    case 15: { // the primary key: named, or given a second column
      if (Target->PrimaryKeyColumns()->Count() == 0)
        return QStringLiteral("-");
      const QStringList Candidates = Columns(QStringLiteral("f_"));
      if (Pick(2) == 0 || Candidates.isEmpty()) {
        Target->SetPrimaryKeyConstraintName(Fresh(QStringLiteral("pk")));
        return QStringLiteral("name primary key");
      }
      auto Column = std::make_unique<TSQLitePrimaryKeyFieldInfo>();
      Column->SetFieldName(PickOf(Candidates));
      Target->PrimaryKeyColumns()->Add(std::move(Column));
      return QStringLiteral("widen primary key");
    }
    default: { // a foreign key to the log table
      if (Pick(2) == 0 && Target->ForeignKeys()->Count() > 0) {
        for (int I = Target->ForeignKeys()->Count() - 1; I >= 0; --I) {
          if (Target->ForeignKeys()->Items(I)->ParentTableName() == QLatin1String("log")) {
            Target->ForeignKeys()->Delete(I);
            return QStringLiteral("drop foreign key");
          }
        }
      }
      const QStringList Candidates = Columns(QStringLiteral("f_"));
      if (Candidates.isEmpty())
        return QStringLiteral("-");
      auto Key = std::make_unique<TSQLiteForeignKeyInfo>();
      Key->ChildKey()->SetLines({PickOf(Candidates)});
      Key->SetParentTableName(QStringLiteral("log"));
      Key->ParentKey()->SetLines({QStringLiteral("id")});
      Target->ForeignKeys()->Add(std::move(Key));
      return QStringLiteral("foreign key to log");
    }
    }
  }

  bool ExpectedFailure(const QString &Error) const {
    for (const char *Text : {"constraint failed", "cannot store", "datatype mismatch", "Name already in use",
                             "foreign key references", "unknown datatype", "missing datatype", "foreign key mismatch",
                             "FOREIGN KEY constraint", "no such column"})
      if (Error.contains(QString::fromLatin1(Text)))
        return true;
    return false;
  }

  // The lines of "pragma integrity_check". SQLite 3.40 reports NULL values in NOT NULL columns of some
  // WITHOUT ROWID tables that hold none (a key column declared after them); such a line is left out when the
  // column holds no NULL.
  QStringList IntegrityCheck() const {
    QStringList Result;
    static const QRegularExpression NullValue(QStringLiteral("^NULL value in ([^.]+)\\.(.+)$"));
    for (const QString &Line : Data.Rows(QStringLiteral("pragma integrity_check"))) {
      const QRegularExpressionMatch Match = NullValue.match(Line);
      if (Match.hasMatch() && Data.Value(QStringLiteral("select count(*) from %1 where %2 is null")
                                             .arg(QuoteRawName(Match.captured(1)), QuoteRawName(Match.captured(2)))) ==
                                  QLatin1String("0"))
        continue;
      Result << Line;
    }
    if (Result.isEmpty())
      Result << QStringLiteral("ok");
    return Result;
  }

  static QMap<QString, QString> Inverse(const QMap<QString, QString> &Map) {
    QMap<QString, QString> Result;
    for (auto It = Map.cbegin(); It != Map.cend(); ++It)
      Result.insert(It.value(), It.key());
    return Result;
  }
  static QString RenameWords(QString Text, const QMap<QString, QString> &Renames) {
    for (auto It = Renames.cbegin(); It != Renames.cend(); ++It)
      Text.replace(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(It.key()) +
                                      QStringLiteral("\\b")),
                   It.value());
    return Text;
  }

  // Every view selects, and every table with triggers takes a row (one of its own, written again) and an
  // update of every column inside a savepoint that is then rolled back.
  void ExpectEveryViewAndTriggerWorks() {
    for (const QString &View : Data.Rows(QStringLiteral("select name from sqlite_master where type = 'view'")))
      EXPECT_NO_THROW(Data.Rows(QStringLiteral("select * from ") + QuoteRawName(View))) << View.toStdString();
    for (const QString &Table :
         Data.Rows(QStringLiteral("select distinct t.tbl_name from sqlite_master t join sqlite_master o "
                                  "on o.name = t.tbl_name and o.type = 'table' where t.type = 'trigger'"))) {
      QStringList Columns;
      for (const QString &Column : Data.Rows(QStringLiteral("select name from pragma_table_info(%1)")
                                                  .arg(QLatin1Char('\'') + Table + QLatin1Char('\''))))
        Columns << QuoteRawName(Column);
      const QString List = Columns.join(QStringLiteral(", "));
      QStringList Assignments;
      for (const QString &Column : Columns)
        Assignments << Column + QStringLiteral(" = ") + Column;
      const QString Quoted = QuoteRawName(Table);
      // The row written again must not cascade to the rows that refer to it.
      const QString Keys = Data.Value(QStringLiteral("pragma foreign_keys"));
      Data.Db->Execute(QStringLiteral("pragma foreign_keys = off"));
      try {
        Data.Db->Execute(QStringLiteral("savepoint probe"));
        Data.Db->Execute(QStringLiteral("insert or replace into %1(%2) select %2 from %1 limit 1").arg(Quoted, List));
        Data.Db->Execute(QStringLiteral("update %1 set %2").arg(Quoted, Assignments.join(QStringLiteral(", "))));
        Data.Db->Execute(QStringLiteral("rollback to probe; release probe"));
      } catch (const Exception &E) {
        ADD_FAILURE() << Table.toStdString() << ": " << E.Message().toStdString();
        Data.Db->Execute(QStringLiteral("rollback to probe; release probe"));
      }
      Data.Db->Execute(QStringLiteral("pragma foreign_keys = ") + Keys);
    }
  }

  bool HasRowID(const QString &Table) const { return !Data.Table(Table)->WithoutRowID(); }
  static QStringList FieldNames(const TSQLiteTableInfo *Table) {
    QStringList Names;
    Table->GetFieldNames(Names);
    return Names;
  }
  QStringList SchemaRows() const {
    return Data.Rows(QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by type, name"));
  }
  // The rows of the other objects; after a new name, their references to it are read back as the old one.
  // Renamed columns are read back under their old names in the same way.
  static QStringList OtherObjects(const QStringList &Rows, const QString &OldName, const QString &NewName, bool After,
                                  const QMap<QString, QString> &Renames) {
    QStringList Result;
    const QString Own = After ? NewName : OldName;
    for (QString Row : Rows) {
      const QStringList Parts = Row.split(QLatin1Char('|'));
      if (Parts.value(1) == Own || Parts.value(2) == Own)
        continue;
      // The engine writes a new column name quoted when the rename statement quoted it.
      if (After)
        Row = RenameWords(Row.remove(QLatin1Char('"')), Inverse(Renames));
      else
        Row.remove(QLatin1Char('"'));
      // The engine quotes the new name where it writes it; both sides are compared with the bare old name.
      if (OldName != NewName) {
        const QString From = After ? NewName : OldName;
        Row.replace(QLatin1Char('"') + From + QLatin1Char('"'), OldName);
        if (After)
          Row.replace(NewName, OldName);
      }
      Result << Row;
    }
    return Result;
  }
  QStringList QuotedRows(const QString &Table, const QStringList &Columns, bool WithRowID) const {
    QStringList Select;
    if (WithRowID)
      Select << QStringLiteral("quote(rowid)");
    for (const QString &Column : Columns)
      Select << QStringLiteral("quote(") + QuoteRawName(Column) + QLatin1Char(')');
    return Data.Rows(QStringLiteral("select ") + Select.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                     QuoteRawName(Table));
  }
  QStringList Dump(const QString &Table, bool WithRowID) const {
    QStringList Rows = QuotedRows(Table, FieldNames(Data.Table(Table)), WithRowID);
    Rows.sort();
    return Rows;
  }
  // A copy to compare: the engine's own indexes left out, texts in one form.
  static std::unique_ptr<TSQLiteTableInfo> Comparable(const TSQLiteTableInfo *Table) {
    auto Copy = CloneObjectAs(Table);
    Copy->SetChangeScript(QString());
    Normalize(Copy.get());
    for (int I = Copy->Indexes()->Count() - 1; I >= 0; --I)
      if (IsEngineIndexName(Copy->Indexes()->Items(I)->IndexName()))
        Copy->Indexes()->Delete(I);
    return Copy;
  }

  // The rows the rebuilt table should hold: the old rows put through the columns the changes kept into a
  // table of the new definition (without foreign keys) on a scratch database.
  QStringList Expected(const QStringList &SourceColumns, const QStringList &SourceRows, bool SourceHasRowID) {
    TDesignerDatabase Scratch;
    QStringList Old;
    if (SourceHasRowID)
      Old << QStringLiteral("\"__rowid\"");
    for (const QString &Column : SourceColumns)
      Old << QuoteRawName(Column);
    QString Script = QStringLiteral("create table \"__old\"(") + Old.join(QStringLiteral(", ")) + QStringLiteral(");");
    for (const QString &Row : SourceRows)
      Script += QStringLiteral("insert into \"__old\" values (") + QString(Row).replace(QLatin1Char('|'), QLatin1Char(',')) +
                QStringLiteral(");");
    auto Copy = CloneObjectAs(Target.get());
    Copy->ForeignKeys()->Clear();
    Copy->SetTableName(QStringLiteral("x"));
    Script += GetCreateTableSQL(Copy.get(), false) + QLatin1Char(';');
    QStringList From, To;
    const bool RowID = SourceHasRowID && !Copy->WithoutRowID();
    if (RowID) {
      From << QStringLiteral("\"__rowid\"");
      To << QStringLiteral("rowid");
    }
    for (auto It = FMapping.cbegin(); It != FMapping.cend(); ++It) {
      From << QuoteRawName(It.key());
      To << QuoteRawName(It.value());
    }
    if (!To.isEmpty())
      Script += QStringLiteral("insert into x(") + To.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
                From.join(QStringLiteral(", ")) + QStringLiteral(" from \"__old\";");
    Scratch.Db->Execute(Script);
    Scratch.Model->Refresh();
    QStringList Rows = QuotedRowsOf(Scratch, FieldNames(Copy.get()), RowID);
    Rows.sort();
    return Rows;
  }
  static QStringList QuotedRowsOf(TDesignerDatabase &Db, const QStringList &Columns, bool WithRowID) {
    QStringList Select;
    if (WithRowID)
      Select << QStringLiteral("quote(rowid)");
    for (const QString &Column : Columns)
      Select << QStringLiteral("quote(") + QuoteRawName(Column) + QLatin1Char(')');
    return Db.Rows(QStringLiteral("select ") + Select.join(QStringLiteral(", ")) + QStringLiteral(" from x"));
  }

  std::mt19937 &FRandom;
  QMap<QString, QString> FNames;   // the tables' first names to their current names
  QMap<QString, QString> FMapping; // source columns to the destination columns they go to
  int FCounter = 0;
};

} // namespace

TEST(TableDesignProperty, RandomChangesLoseNothing) {
  SetIdentifierQuoteChars(QStringLiteral("\"\""));
  std::mt19937 Random(20261218);
  int Applied = 0, Failed = 0, ViewsRenamed = 0, ViewsRefused = 0;
  QMap<QString, int> Kinds;
  for (int Scenario = 0; Scenario < 30 && !HasFatalFailure(); ++Scenario) {
    SCOPED_TRACE(QStringLiteral("scenario %1").arg(Scenario).toStdString());
    TPropertyRun Run(Random);
    Run.Populate();
    for (int Step = 0; Step < 5 && !HasFatalFailure(); ++Step)
      Run.Step(Step);
    Run.ViewModel.SetTarget(nullptr);
    Applied += Run.Applied;
    Failed += Run.Failed;
    ViewsRenamed += Run.ViewsRenamed;
    ViewsRefused += Run.ViewsRefused;
    for (auto It = Run.AppliedKinds.cbegin(); It != Run.AppliedKinds.cend(); ++It)
      Kinds[It.key()] += It.value();
  }
  SetIdentifierQuoteChars(QStringLiteral("[]"));
  std::cout << "applied " << Applied << ", refused or failed " << Failed << "; views renamed " << ViewsRenamed
            << ", refused " << ViewsRefused << "\n";
  for (auto It = Kinds.cbegin(); It != Kinds.cend(); ++It)
    std::cout << "  " << It.key().toStdString() << ": " << It.value() << "\n";
  // The run must mostly apply, or it proves little.
  EXPECT_GT(Applied, Failed);
  EXPECT_GE(Applied, 60);
  EXPECT_GT(ViewsRenamed, 0);
  EXPECT_GT(ViewsRefused, 0);
}
