// The schema model over real database files: objects built from their stored DDL, refreshes that apply only
// the differences, the groups per schema, references, the DDL text (replayed on an empty database and compared
// with the engine's own view of both), update brackets and the connection's events.
#include "Orlo.SQLite3.Metadata.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DDLCache.h"
#include "Orlo.SQLite3.ParserTools.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "SchemaCache.TestSupport.h"
#include "SchemaModel.TestSupport.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using SchemaCacheTest::TSchemaFixture;
using SchemaModelTest::Lines;
using SchemaModelTest::Str;

// Counts the model's three events separately, so that a test can tell a refresh from a change that
// came without one.
class TEventCounter : public QObject {
public:
  void BeforeRefresh(QObject *) { ++Before; }
  void AfterRefresh(QObject *) { ++After; }
  void Changed(QObject *) { ++Changes; }
  int Before = 0;
  int After = 0;
  int Changes = 0;
};

// Gives each test a fresh model with its events connected but no database set. The test decides
// when to call SetDatabase, and can first create the tables that the model is to find.
class MetadataTest : public TSchemaFixture {
protected:
  void SetUp() override {
    TSchemaFixture::SetUp();
    Model = std::make_unique<TDLSQLiteMetadata>();
    Model->SetBeforeRefresh(TNotifyEvent(&Counter, &TEventCounter::BeforeRefresh));
    Model->SetAfterRefresh(TNotifyEvent(&Counter, &TEventCounter::AfterRefresh));
    Model->SetOnChange(TNotifyEvent(&Counter, &TEventCounter::Changed));
  }
  // The model listens to the fixture's connection, so it is dropped while that connection still
  // exists.
  void TearDown() override { Model.reset(); }

  // Answers null both for an unknown name and for a table of another class. Tables outside main
  // need their schema in front, as in "aux.t".
  TSQLiteTableInfo *Table(const QString &Name) const {
    TBaseTableInfo *Info = nullptr;
    return Model->FindTable(Name, Info) ? qobject_cast<TSQLiteTableInfo *>(Info) : nullptr;
  }
  // The cast is unchecked, so only lists whose items derive from TMetadataBaseItem may be passed.
  QStringList TableNames(const TOrloObjectListBase *List) const {
    QStringList Result;
    for (int I = 0; I < List->GetCount(); ++I)
      Result.append(static_cast<TMetadataBaseItem *>(List->GetItem(I))->Name());
    return Result;
  }

  // Declared before Model and so destroyed after it, which keeps the target of the event handlers
  // alive for as long as the model.
  TEventCounter Counter;
  std::unique_ptr<TDLSQLiteMetadata> Model;
};

} // namespace

TEST_F(MetadataTest, BuildsTablesFromTheirStoredDDL) {
  // The statements mix column constraints with table constraints, since the model has to sort them
  // into different places. The key on q leaves out the parent column on purpose.
  Db->Execute(QStringLiteral(
      "create table parent(id integer primary key, k1, k2, unique(k1, k2));"
      "create table t(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL COLLATE NOCASE UNIQUE,"
      "  p INTEGER REFERENCES parent(id) ON DELETE CASCADE, q REFERENCES parent, CHECK (length(name) > 0));"
      "create table pair(a int, b int, c int as (a + b) stored, constraint pk primary key(a, b)) strict;"
      "create unique index i on t(lower(name) desc) where name is not null;"
      "create trigger tr after update of name on t begin select 1; end;"));
  Model->SetDatabase(Db.get());
  Model->Refresh();

  TSQLiteTableInfo *T = Table(QStringLiteral("t"));
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(T->Fields()->Count(), 4);
  auto *Id = static_cast<TSQLiteFieldInfo *>(T->Fields()->Items(0));
  auto *Name = static_cast<TSQLiteFieldInfo *>(T->Fields()->Items(1));
  auto *P = static_cast<TSQLiteFieldInfo *>(T->Fields()->Items(2));
  EXPECT_TRUE(Id->PKDisplay());
  EXPECT_TRUE(Name->NotNull());
  EXPECT_TRUE(Name->Unique());
  EXPECT_EQ(Name->CollateValue(), QStringLiteral("NOCASE"));
  EXPECT_EQ(P->FKDisplay(), QStringLiteral("parent.id"));
  ASSERT_EQ(T->PrimaryKeyColumns()->Count(), 1);
  EXPECT_TRUE(T->PrimaryKeyColumns()->Items(0)->Autoincrement());
  // Both keys are written on their columns but are listed with the table, in column order: p
  // first, then q.
  ASSERT_EQ(T->ForeignKeys()->Count(), 2);
  EXPECT_EQ(T->ForeignKeys()->Items(0)->ChildKey()->Lines(), QStringList{QStringLiteral("p")});
  EXPECT_EQ(T->ForeignKeys()->Items(0)->ParentKey()->Lines(), QStringList{QStringLiteral("id")});
  EXPECT_EQ(T->ForeignKeys()->Items(0)->OnDeleteAction(), QStringLiteral("CASCADE"));
  // A key naming only its parent table gets the parent's primary key after the refresh.
  EXPECT_EQ(T->ForeignKeys()->Items(1)->ParentKey()->Lines(), QStringList{QStringLiteral("id")});
  // The CHECK stands on its own in the table and is counted here. The UNIQUE of name belongs to
  // its column and shows only on the field, so the list of unique constraints stays empty.
  EXPECT_EQ(T->CheckConstraints()->Count(), 1);
  EXPECT_EQ(T->UniqueConstraints()->Count(), 0);

  // Only i: the engine's own index for UNIQUE comes with the constraint.
  ASSERT_EQ(T->Indexes()->Count(), 1);
  auto *Index = static_cast<TSQLiteIndexInfo *>(T->Indexes()->Items(0));
  EXPECT_EQ(Index->IndexName(), QStringLiteral("i"));
  EXPECT_TRUE(Index->Unique());
  EXPECT_FALSE(Index->Where().isEmpty());
  ASSERT_EQ(Index->IndexFields()->Count(), 1);
  auto *IndexField = static_cast<TSQLiteIndexFieldInfo *>(Index->IndexFields()->Items(0));
  // The index is on lower(name), which is no plain column: the field name stays empty and the text
  // goes into Expression.
  EXPECT_TRUE(IndexField->FieldName().isEmpty());
  EXPECT_FALSE(IndexField->Expression().isEmpty());
  // Compared in upper case because the statement says "desc" and the stored spelling is not what
  // matters here.
  EXPECT_EQ(IndexField->SortOrder().toUpper(), QStringLiteral("DESC"));
  ASSERT_EQ(T->Triggers()->Count(), 1);
  auto *Trigger = static_cast<TSQLiteTriggerInfo *>(T->Triggers()->Items(0));
  EXPECT_EQ(Trigger->TriggerName(), QStringLiteral("tr"));
  EXPECT_EQ(Trigger->Columns()->Lines(), QStringList{QStringLiteral("name")});
  EXPECT_FALSE(Trigger->IsTemporary());

  TSQLiteTableInfo *Pair = Table(QStringLiteral("pair"));
  ASSERT_NE(Pair, nullptr);
  EXPECT_TRUE(Pair->Strict());
  // The named table constraint supplies both key columns as well as the constraint name.
  ASSERT_EQ(Pair->PrimaryKeyColumns()->Count(), 2);
  EXPECT_EQ(Pair->PrimaryKeyConstraintName(), QStringLiteral("pk"));
  EXPECT_FALSE(Pair->PrimaryKeyColumns()->Items(0)->Autoincrement());
  auto *Generated = static_cast<TSQLiteFieldInfo *>(Pair->Fields()->Items(2));
  EXPECT_FALSE(Generated->GeneratedExpr().isEmpty());
  EXPECT_EQ(Generated->GeneratedStorage().toUpper(), QStringLiteral("STORED"));

  // sqlite_sequence (made by AUTOINCREMENT) and the schema tables are system tables only.
  EXPECT_TRUE(TableNames(Model->SystemTables()).contains(QStringLiteral("sqlite_sequence")));
  EXPECT_FALSE(TableNames(Model->UserTables()).contains(QStringLiteral("sqlite_sequence")));
  // The three groups have to add up to the full list, so a table that falls into none of them, or
  // into two, shows as a difference.
  EXPECT_EQ(Model->UserTables()->Count() + Model->SystemTables()->Count() + Model->ShadowTables()->Count(),
            Model->Tables()->Count());
}

TEST_F(MetadataTest, NamesAndGroupsPerSchema) {
  // The name t1 exists in three schemas. Objects of main go by their bare name and the others
  // carry a schema prefix, which keeps the three apart in one list. The fts5 table brings shadow
  // tables such as docs_data with it.
  Db->Execute(QStringLiteral("create table t1(a); create temp table t1(b); create temp view v as select 1 x;"
                             "create virtual table docs using fts5(body);"));
  Attach(QStringLiteral("aux"));
  Db->Execute(QStringLiteral("create table aux.t1(c)"));
  Model->SetDatabase(Db.get());
  Model->Refresh();

  const QStringList Names = TableNames(Model->UserTables());
  EXPECT_TRUE(Names.contains(QStringLiteral("t1")));
  EXPECT_TRUE(Names.contains(QStringLiteral("temp.t1")));
  EXPECT_TRUE(Names.contains(QStringLiteral("aux.t1")));
  EXPECT_TRUE(TableNames(Model->ShadowTables()).contains(QStringLiteral("docs_data")));
  EXPECT_FALSE(Names.contains(QStringLiteral("docs_data")));
  EXPECT_EQ(TableNames(Model->VirtualTables()), QStringList{QStringLiteral("docs")});

  TMetadataBaseItem *Found = nullptr;
  // The lookup takes an explicit main prefix and ignores case, so this is the same object as plain
  // "t1".
  ASSERT_TRUE(Model->FindObject(QStringLiteral("MAIN.T1"), Found));
  EXPECT_EQ(Found, Table(QStringLiteral("t1")));
  // FindObject also reaches virtual tables, not just ordinary ones.
  ASSERT_TRUE(Model->FindObject(QStringLiteral("docs"), Found));
  EXPECT_EQ(Found, Model->VirtualTables()->Items(0));

  QStringList Groups;
  // Each group has the same kinds of list as the model, limited to one schema. Names keep their
  // prefix inside a group: the view in temp is "temp.v", not "v".
  for (TAttachedDatabase *Group : *Model->AttachedDatabases()) {
    Groups.append(Group->DatabaseName());
    EXPECT_EQ(Group->Owner(), Model.get());
    EXPECT_EQ(Group->UserTables()->Count() + Group->SystemTables()->Count() + Group->ShadowTables()->Count(),
              Group->Tables()->Count())
        << Str(Group->DatabaseName());
    if (Group->DatabaseName() == QStringLiteral("aux")) {
      EXPECT_EQ(TableNames(Group->UserTables()), QStringList{QStringLiteral("aux.t1")});
    } else if (Group->DatabaseName() == QStringLiteral("temp")) {
      EXPECT_EQ(TableNames(Group->Views()), QStringList{QStringLiteral("temp.v")});
    } else {
      EXPECT_EQ(TableNames(Group->VirtualTables()), QStringList{QStringLiteral("docs")});
    }
  }
  // This is the order of SQLite's own database list: main, then temp, then the attached ones.
  EXPECT_EQ(Groups, (QStringList{QStringLiteral("main"), QStringLiteral("temp"), QStringLiteral("aux")}));
}

TEST_F(MetadataTest, RefreshAppliesOnlyTheDifferences) {
  Db->Execute(QStringLiteral("create table a(x); create table b(y); create view v as select * from a;"));
  Model->SetDatabase(Db.get());
  Model->Refresh();
  // Everything is new to the first refresh, so it counts as a modification.
  EXPECT_TRUE(Model->Modified());
  TSQLiteTableInfo *A = Table(QStringLiteral("a"));
  TSQLiteTableInfo *B = Table(QStringLiteral("b"));
  const QString DDL = Model->DDL();

  // Nothing changed: the same objects, the same text, one pair of refresh events.
  Counter.Before = Counter.After = 0;
  Model->Refresh();
  // Modified speaks of the latest refresh only: true after the first, false after one that found
  // no difference.
  EXPECT_FALSE(Model->Modified());
  EXPECT_EQ(Table(QStringLiteral("a")), A);
  EXPECT_EQ(Model->DDL(), DDL);
  EXPECT_EQ(Counter.Before, 1);
  EXPECT_EQ(Counter.After, 1);

  // A dropped table leaves every list; the untouched one stays the same object.
  Db->Execute(QStringLiteral("drop table b; create index a_x on a(x);"));
  Model->Refresh();
  EXPECT_EQ(Table(QStringLiteral("b")), nullptr);
  EXPECT_EQ(Table(QStringLiteral("a")), A);
  // The new index was added to the existing object A, and the table was not built anew.
  EXPECT_EQ(A->Indexes()->Count(), 1);
  // B may already have been freed, so its address is only compared here and never followed.
  EXPECT_EQ(Model->UserTables()->IndexOf(B), -1);
  for (TAttachedDatabase *Group : *Model->AttachedDatabases())
    EXPECT_EQ(Group->Tables()->IndexOf(B), -1);
}

TEST_F(MetadataTest, ForeignKeysResolveInTheirOwnSchema) {
  // For an ordinary query the bare name t would now mean temp.t, because SQLite searches temp
  // first. A foreign key is different: its parent is looked up in the schema of the child, so c1
  // and c2 must point to main's table.
  Db->Execute(QStringLiteral("create table t(id integer primary key);"
                             "create table c1(r references t); create table c2(r references t(id));"
                             "create temp table t(id integer primary key, other);"));
  Attach(QStringLiteral("aux"));
  Db->Execute(QStringLiteral("create table aux.t(id integer primary key); create table aux.c(r references t);"));
  Model->SetDatabase(Db.get());
  Model->Refresh();

  TSQLiteTableInfo *MainT = Table(QStringLiteral("t"));
  TSQLiteTableInfo *AuxT = Table(QStringLiteral("aux.t"));
  ASSERT_NE(MainT, nullptr);
  ASSERT_NE(AuxT, nullptr);
  // c1 names only the parent table and c2 its column as well. Both must arrive at the same object.
  for (const char *Child : {"c1", "c2"}) {
    TSQLiteTableInfo *C = Table(QString::fromUtf8(Child));
    ASSERT_EQ(C->References()->Count(), 1) << Child;
    EXPECT_EQ(C->References()->Items(0), MainT) << Child;
  }
  EXPECT_EQ(Table(QStringLiteral("c1"))->ForeignKeys()->Items(0)->ParentKey()->Lines(),
            QStringList{QStringLiteral("id")});
  TSQLiteTableInfo *AuxC = Table(QStringLiteral("aux.c"));
  ASSERT_EQ(AuxC->References()->Count(), 1);
  EXPECT_EQ(AuxC->References()->Items(0), AuxT);

  TReferenceList References;
  // The empty column name asks for references to any column of the table.
  Model->GetReferences(QStringLiteral("t"), QString(), References);
  QStringList Referring;
  for (const TReferenceEntry &Entry : References)
    Referring.append(Entry.TableName);
  // Sorted so that the comparison does not depend on the order in which references are found.
  Referring.sort();
  EXPECT_EQ(Referring, (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
  // The key in aux.c names no column, yet it counts for "ID": the parent's primary key was filled
  // in, and the comparison ignores case.
  EXPECT_EQ(Model->GetReferenceCount(QStringLiteral("aux.t"), QStringLiteral("ID")), 1);
  // Nothing refers to the temp table, although it shares its name with the parent of c1 and c2.
  EXPECT_EQ(Model->GetReferenceCount(QStringLiteral("temp.t"), QString()), 0);
  // The column "other" exists in temp.t only, and no key points to it.
  EXPECT_EQ(Model->GetReferenceCount(QStringLiteral("t"), QStringLiteral("other")), 0);
}

TEST_F(MetadataTest, ViewsReferToWhatTheyRead) {
  // v1 reads table a twice, which must give one reference. v2 reaches a only through v1, so a is
  // not among the references of v2.
  Db->Execute(QStringLiteral("create table a(x); create table b(y);"
                             "create view v1 as select * from a, a as a2;"
                             "create view v2 as select * from v1 join b on 1;"
                             "create temp view tv as select * from a;"));
  Model->SetDatabase(Db.get());
  Model->Refresh();
  TBaseViewInfo *V2 = nullptr;
  ASSERT_TRUE(Model->FindView(QStringLiteral("v2"), V2));
  ASSERT_EQ(V2->References()->Count(), 2);
  // The references do not follow the statement: b comes first although v2 names v1 before it.
  EXPECT_EQ(static_cast<TMetadataBaseItem *>(V2->References()->Items(0))->Name(), QStringLiteral("b"));
  EXPECT_EQ(static_cast<TMetadataBaseItem *>(V2->References()->Items(1))->Name(), QStringLiteral("v1"));
  TBaseViewInfo *V1 = nullptr;
  ASSERT_TRUE(Model->FindView(QStringLiteral("v1"), V1));
  EXPECT_EQ(V1->References()->Count(), 1);
  TBaseViewInfo *Temp = nullptr;
  ASSERT_TRUE(Model->FindView(QStringLiteral("temp.tv"), Temp));
  ASSERT_EQ(Temp->References()->Count(), 1);
  // temp has no table a, so the bare name in the temp view means the one in main.
  EXPECT_EQ(Temp->References()->Items(0), Table(QStringLiteral("a")));
}

TEST_F(MetadataTest, TheDDLTextRecreatesTheSameSchema) {
  // The statements are chosen for what can break a script. A trailing line comment would swallow a
  // semicolon put on the same line, quoted and bracketed names have to survive, and indexes and
  // triggers need their table or view to exist first, as top_ins does with the view top.
  Db->Execute(QStringLiteral(
      "create table customers(id integer primary key autoincrement, email text not null unique collate nocase);"
      "create table orders(id integer primary key, customer references customers(id) on delete cascade,"
      "  total numeric(10,2) default 0 check (total >= 0), note text -- trailing comment\n);"
      "create table lines(order_id references orders, n, primary key(order_id, n)) without rowid;"
      "create table \"odd name\"(\"a b\" text, [c] int) strict;"
      "create index orders_customer on orders(customer, total desc);"
      "create unique index odd_idx on \"odd name\"(\"a b\") where [c] > 0;"
      "create view big_orders as select o.id, c.email from orders o join customers c on c.id = o.customer"
      "  where o.total > 100;"
      "create view top as select * from big_orders;"
      "create trigger orders_log after insert on orders begin insert into lines values (new.id, 0); end;"
      "create trigger top_ins instead of insert on top begin select 1; end -- closing comment\n;"
      "create virtual table docs using fts5(title, body);"
      "create virtual table boxes using rtree(id, minx, maxx);"));
  Model->SetDatabase(Db.get());
  Model->Refresh();
  const QString DDL = Model->DDL();
  // The virtual table statements create their shadow tables themselves, so listing those too would
  // clash when the text is replayed.
  EXPECT_FALSE(DDL.contains(QStringLiteral("docs_data"))) << Str(DDL);
  EXPECT_FALSE(DDL.contains(QStringLiteral("boxes_node"))) << Str(DDL);

  SchemaModelTest::TOracleDb Original;
  SchemaModelTest::TOracleDb Replayed;
  // The fixture's file is attached to a separate connection as src, so the engine's own view of it
  // is read without going through the model. Run answers an error text, and an empty one means
  // success.
  ASSERT_EQ(Original.Run(QStringLiteral("attach '%1' as src").arg(Db->FileName())), QString());
  ASSERT_EQ(Replayed.Run(DDL), QString()) << Str(DDL);
  // The rows of sqlite_master follow the order of creation, which may differ in the replayed
  // database, so both sides are sorted. The list is taken by value and the caller's stays as it
  // was.
  const auto Sorted = [](QStringList List) {
    List.sort();
    return List;
  };
  // The placeholder takes the schema prefix: nothing for the replayed database, "src." for the
  // original. The sql column is compared too, so the statements must keep their exact text.
  const QString Master = QStringLiteral("select type, name, tbl_name, sql from %1sqlite_master");
  EXPECT_EQ(Sorted(Replayed.Rows(Master.arg(QString()))), Sorted(Original.Rows(Master.arg(QStringLiteral("src.")))));
  // Row is a copy because replace changes it in place. Quotes in the name are doubled so that it
  // can stand inside an SQL string.
  for (QString Row : Original.Rows(QStringLiteral("select name from src.sqlite_master where type = 'table'"))) {
    const QString Literal =
        QLatin1Char('\'') + Row.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    for (const char *Pragma : {"table_xinfo", "index_list", "foreign_key_list"}) {
      const QString Query = QStringLiteral("select * from pragma_%1(%2%3)").arg(QString::fromUtf8(Pragma), Literal);
      EXPECT_EQ(Replayed.Rows(Query.arg(QString())), Original.Rows(Query.arg(QStringLiteral(", 'src'"))))
          << Pragma << " " << Str(Row);
    }
  }
}

TEST_F(MetadataTest, TablesTheParserCannotReadKeepTheirColumnsAndReportOnce) {
  // Statements SQLite stores that the parser may not read; the test uses those it rejects.
  const QStringList Candidates{
      QStringLiteral("create table bad1(a integer, b text, constraint c1 constraint c2 not null)"),
      QStringLiteral("create table bad2(a \"type\" (1) (2))"),
      QStringLiteral("create table bad3(a default (1) default (2), b)"),
      QStringLiteral("create table bad4(a check(a>0) constraint, b)"),
      QStringLiteral("create table bad5(filter, window, over, do, nothing, replace)"),
      QStringLiteral("create table bad6(a numeric(+10, -2))"),
      QStringLiteral("create table bad7(a 'text' \"x\")"),
      QStringLiteral("create table bad8(a default -+1)"),
      QStringLiteral("create table bad9(a integer constraint n null)"),
      QStringLiteral("create table bad10(a text collate \"nocase\" collate binary)"),
      QStringLiteral("create table bad11(a, b, foreign key(a) references p match full deferrable initially deferred)"),
      QStringLiteral("create table bad12(a as (1) virtual, b generated always as (a) stored)"),
  };
  QStringList Rejected;
  for (const QString &SQL : Candidates) {
    // Each candidate is tried on its own empty database. One that SQLite refuses could never be
    // found in a stored schema, so it is left out.
    SchemaModelTest::TOracleDb Oracle;
    if (!Oracle.Run(SQL).isEmpty())
      continue;
    QString Error;
    // Which statements the parser rejects is found out at run time, so the test does not depend on
    // a fixed set of them.
    if (TryParseSQLStmt(SQL, Error) == nullptr)
      Rejected.append(SQL);
  }
  // Two rejected statements are needed to show that a refresh goes on after the first error and
  // reports both together.
  if (Rejected.size() < 2)
    GTEST_SKIP() << "the parser reads every candidate CREATE TABLE that SQLite accepts (repeated constraint names, "
                    "type sizes, DEFAULT and COLLATE, an empty CONSTRAINT, keywords as column names, signed sizes, "
                    "quoted type names, NULL constraints, MATCH, generated columns)";
  Db->Execute(Rejected[0] + QLatin1Char(';') + Rejected[1] + QStringLiteral("; create table good(x);"));
  Model->SetDatabase(Db.get());
  try {
    Model->Refresh();
    FAIL() << "no exception";
  } catch (const Exception &E) {
    // The message is a heading, an empty line and then the errors, separated by CR LF.
    const QStringList Parts = E.Message().split(QStringLiteral("\r\n"));
    ASSERT_GE(Parts.size(), 4) << Str(E.Message());
    EXPECT_EQ(Parts[0], QStringLiteral("The following errors were encountered while refreshing schema: "));
    EXPECT_EQ(Parts[1], QString());
    EXPECT_TRUE(Parts[2].startsWith(QStringLiteral("Error refreshing schema for table \""))) << Str(Parts[2]);
    EXPECT_TRUE(Parts[3].startsWith(QStringLiteral("Error refreshing schema for table \""))) << Str(Parts[3]);
  }
  // Three tables remain without the system tables: the two that the parser rejected and the good
  // one.
  EXPECT_EQ(Model->Tables()->Count() - Model->SystemTables()->Count(), 3);
  for (TBaseTableInfo *Info : *Model->UserTables())
    EXPECT_GE(Info->Fields()->Count(), 1) << Str(Info->TableName());
}

TEST_F(MetadataTest, AnUnreadableAttachedSchemaRemovesNothing) {
  Attach(QStringLiteral("aux"));
  Db->Execute(QStringLiteral("create table aux.x(a); create table m(b);"));
  Model->SetDatabase(Db.get());
  Model->Refresh();
  // Taken before the file is damaged, as the number that has to remain afterwards.
  const int Count = Model->Tables()->Count();
  Spoil(AttachedFile(QStringLiteral("aux")));
  try {
    Model->Refresh();
    FAIL() << "no exception";
  } catch (const Exception &E) {
    // Dropping the empty parts leaves the heading and a single error, the one for aux. The
    // readable schemas report nothing.
    const QStringList Parts = E.Message().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(Parts.size(), 2) << Str(E.Message());
    EXPECT_TRUE(Parts[1].startsWith(QStringLiteral("Error reading schema [aux]: "))) << Str(Parts[1]);
  }
  // A schema that cannot be read is not the same as an empty one. If the refresh treated it so,
  // aux.x would count as dropped and vanish from the model.
  EXPECT_EQ(Model->Tables()->Count(), Count);
  EXPECT_NE(Table(QStringLiteral("aux.x")), nullptr);
}

TEST_F(MetadataTest, NestedUpdateBracketsRefreshOnce) {
  Db->Execute(QStringLiteral("create table a(x)"));
  Model->SetDatabase(Db.get());
  Model->Refresh();
  Counter.After = Counter.Changes = 0;
  // Three brackets are opened, and the table is created inside them. The first two calls of
  // EndUpdate only reduce the depth, and the refresh waits for the third.
  Model->BeginUpdate();
  Model->BeginUpdate();
  Model->BeginUpdate();
  Db->Execute(QStringLiteral("create table b(y)"));
  Model->EndUpdate();
  Model->EndUpdate();
  EXPECT_EQ(Counter.After, 0);
  EXPECT_EQ(Counter.Changes, 0);
  // Closing the outermost bracket makes up for what was held back, with one refresh and one change
  // event.
  Model->EndUpdate();
  EXPECT_EQ(Counter.After, 1);
  EXPECT_EQ(Counter.Changes, 1);
  EXPECT_NE(Table(QStringLiteral("b")), nullptr);
  Model->EndUpdate(); // without a bracket: nothing
  // The surplus call did not push the depth below zero or start another refresh.
  EXPECT_EQ(Counter.After, 1);

  // Data committed through another connection fires OnChange without a refresh.
  {
    // The scope ends the second connection before Db looks for changes.
    TDLSQLiteDatabase Other;
    Other.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Other.SetFileName(Db->FileName());
    Other.SetConnected(true);
    Other.Execute(QStringLiteral("insert into a values (1)"));
  }
  // The insert alters data but not the schema, so there is nothing to read again: After stays at 1
  // while Changes goes from 1 to 2.
  Db->CheckForChanges();
  EXPECT_EQ(Counter.After, 1);
  EXPECT_EQ(Counter.Changes, 2);
}

TEST_F(MetadataTest, FollowsTheConnectionsEvents) {
  Db->Execute(QStringLiteral("create table a(x)"));
  // The connection is closed before the model gets it, so the model starts out empty.
  Db->SetConnected(false);
  Model->SetDatabase(Db.get());
  EXPECT_EQ(Model->Tables()->Count(), 0);
  // Opening the connection is enough to fill the model. The test never calls Refresh itself.
  Db->SetConnected(true);
  EXPECT_NE(Table(QStringLiteral("a")), nullptr);
  // A schema change made through the connection also reaches the model without a Refresh.
  Db->Execute(QStringLiteral("create table b(x)"));
  EXPECT_NE(Table(QStringLiteral("b")), nullptr);
  Db->SetConnected(false);
  EXPECT_EQ(Model->Tables()->Count(), 0);
  Db->SetConnected(true);
  // The connection is still open here. The model is emptied because it lets go of the database,
  // and it must stop listening too, or creating table c would fill it again.
  Model->SetDatabase(nullptr);
  EXPECT_EQ(Model->Tables()->Count(), 0);
  Db->Execute(QStringLiteral("create table c(x)"));
  EXPECT_EQ(Model->Tables()->Count(), 0);
  EXPECT_EQ(Model->Status(), dsUnavailable);
}

TEST_F(MetadataTest, TheAllSchemasTableListIsNotSupported) {
  QStringList List;
  try {
    // The model has no database in this test, so the assertion does not depend on one being set.
    Model->GetTableNames(List, false);
    FAIL() << "no exception";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("Assertion failure"))) << Str(E.Message());
  }
}

TEST_F(MetadataTest, ObjectsThatCannotBeBuiltAreReportedInOneExceptionAndStay) {
  // Two virtual tables of a module the connection does not have: their columns cannot be read.
  Db->Execute(QStringLiteral("create table good(x)"));
  // Db is closed while another connection edits the schema table, so that it reads the changed
  // schema when it opens again.
  Db->SetConnected(false);
  {
    SchemaModelTest::TOracleDb Writer;
    // CREATE VIRTUAL TABLE would fail without the module, so the rows are written straight into
    // sqlite_master, which writable_schema permits. The 0 is the root page: a virtual table has no
    // storage of its own. Detaching releases the file again.
    ASSERT_EQ(Writer.Run(QStringLiteral("attach '%1' as src; pragma writable_schema = on;"
                                        "insert into src.sqlite_master values ('table', 'vt1', 'vt1', 0,"
                                        "  'CREATE VIRTUAL TABLE vt1 USING nosuchmodule(a)');"
                                        "insert into src.sqlite_master values ('table', 'vt2', 'vt2', 0,"
                                        "  'CREATE VIRTUAL TABLE vt2 USING nosuchmodule(b)');"
                                        "pragma writable_schema = off; detach src;")
                             .arg(Db->FileName())),
              QString());
  }
  Db->SetConnected(true);
  Model->SetDatabase(Db.get());
  try {
    Model->Refresh();
    FAIL() << "no exception";
  } catch (const Exception &E) {
    const QStringList Parts = E.Message().split(QStringLiteral("\r\n"));
    ASSERT_GE(Parts.size(), 4) << Str(E.Message());
    EXPECT_EQ(Parts[0], QStringLiteral("The following errors were encountered while refreshing schema: "));
    EXPECT_EQ(Parts[1], QString());
    // The engine's messages carry the statement on lines of their own.
    QStringList Lines;
    // The heading and the empty line are skipped, and of the rest only the lines that begin an
    // error are kept.
    for (const QString &Part : Parts.mid(2))
      if (Part.startsWith(QStringLiteral("Error refreshing schema for table ")))
        Lines.append(Part);
    // Sorted so that the order in which the tables are tried does not matter.
    Lines.sort();
    ASSERT_EQ(Lines.size(), 2) << Str(E.Message());
    EXPECT_TRUE(Lines[0].startsWith(QStringLiteral("Error refreshing schema for table \"vt1\": "))) << Str(Lines[0]);
    EXPECT_TRUE(Lines[1].startsWith(QStringLiteral("Error refreshing schema for table \"vt2\": "))) << Str(Lines[1]);
  }
  // Both stay in the model with what was filled in; the good table is built; nothing was written.
  ASSERT_EQ(Model->VirtualTables()->Count(), 2);
  // The module name comes from the stored statement, so it is known even though the module is not.
  EXPECT_EQ(Model->VirtualTables()->Items(0)->ModuleName(), QStringLiteral("nosuchmodule"));
  EXPECT_EQ(Table(QStringLiteral("good"))->Fields()->Count(), 1);
  // A refresh that failed halfway must not leave an open change behind on the connection.
  EXPECT_FALSE(Db->HasPendingChanges());
  // A second refresh finds no difference and raises nothing.
  EXPECT_NO_THROW(Model->Refresh());
}

TEST_F(MetadataTest, EngineIndexesAreNotListedAndGeneratedDDLRuns) {
  // SQLite makes indexes of its own for these constraints: two for u and one for the text key of
  // k. Only kv was created by a statement, so it is the only one the model may list.
  Db->Execute(QStringLiteral("create table u(a unique, b, unique (a, b));"
                             "create table k(code text primary key, v);"
                             "create table w(x, y, primary key (x, y)) without rowid;"
                             "create index kv on k(v);"));
  Model->SetDatabase(Db.get());
  Model->Refresh();
  const struct {
    const char *Table;
    QStringList Indexes;
  } Cases[] = {{"u", {}}, {"k", {QStringLiteral("kv")}}, {"w", {}}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Table);
    TSQLiteTableInfo *Info = Table(QString::fromLatin1(C.Table));
    ASSERT_NE(Info, nullptr);
    QStringList Names;
    for (const TBaseIndexInfo *Index : *Info->Indexes())
      Names.append(Index->IndexName());
    EXPECT_EQ(Names, C.Indexes);
    SchemaModelTest::TOracleDb Replayed;
    // Each table is replayed alone in an empty database. Had the text included the engine's
    // indexes, the replay would fail, since SQLite reserves names that begin with "sqlite_".
    EXPECT_EQ(Replayed.Run(Info->GeneratedSQL()), QString()) << Str(Info->GeneratedSQL());
    // The replayed database holds a single table and needs no filter, while Db is asked for the
    // indexes of this table only. For k both sides give 2: the index of the key and kv.
    EXPECT_EQ(Replayed.Rows(QStringLiteral("select count(*) from sqlite_master where type = 'index'")),
              QStringList{Db->GetStringValue(QStringLiteral("select count(*) from sqlite_master where type = 'index' "
                                                            "and tbl_name = '%1'")
                                                 .arg(QString::fromLatin1(C.Table)))})
        << "the constraints bring the engine's indexes again";
  }
}
