// The SQL datasets against Debian's SQLite: editing through the hidden rowid and through keys, the one-row
// check of posted edits, windows that give the rows of one full run, statements that write running once,
// the table dataset's SELECT, the query's parameters and server filter, and SQL literals.
#include "Orlo.SQLite3.DataSet.h"

#include "Orlo.Data.DateTimeField.h"
#include "Orlo.Data.FloatField.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.MemDataSet.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.RecData.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "TestSupport.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SQLDataSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Db->SetFileName(Dir.filePath(QStringLiteral("data.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  }
  void TearDown() override { Db.reset(); }

  std::unique_ptr<TDLQuery> Query(const QString &SQL, bool AllowPreprocess = true) {
    auto Result = std::make_unique<TDLQuery>();
    Result->SetDatabase(Db.get());
    Result->SetAllowPreprocess(AllowPreprocess);
    Result->SetSQL({SQL});
    return Result;
  }

  QString Value(const QString &SQL) { return Db->GetStringValue(SQL); }

  QStringList Column(const QString &SQL) {
    QStringList Result;
    Db->GetColumnValues(SQL, Result, 0);
    return Result;
  }

  // The values of one field over the whole dataset, moving forwards from the first record.
  static QStringList Forwards(TDataSet &DataSet, const QString &Field) {
    QStringList Result;
    DataSet.First();
    while (!DataSet.Eof()) {
      Result.append(DataSet.FieldByName(Field)->AsString());
      DataSet.Next();
    }
    return Result;
  }

  static QStringList Backwards(TDataSet &DataSet, const QString &Field) {
    QStringList Result;
    DataSet.Last();
    while (!DataSet.Bof()) {
      Result.prepend(DataSet.FieldByName(Field)->AsString());
      DataSet.Prior();
    }
    return Result;
  }

  static QString ErrorOf(const std::function<void()> &Call) {
    try {
      Call();
    } catch (const Exception &E) {
      return E.Message();
    }
    return QString();
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
};

TEST_F(SQLDataSetTest, DuplicateRowsAreEditedOneByOneThroughTheHiddenRowid) {
  Db->Execute(QStringLiteral("create table t (a, b); insert into t values (1, 'x'), (1, 'x');"));
  auto Q = Query(QStringLiteral("select * from t"));
  Q->Open();
  ASSERT_TRUE(Q->CanModify());
  EXPECT_EQ(Q->InternalTableName(), QStringLiteral("t"));
  // The rowid travels in an invisible, read-only column.
  TField *Hidden = Q->FindField(QStringLiteral("tessera._t_rowid_0"));
  ASSERT_NE(Hidden, nullptr);
  EXPECT_FALSE(Hidden->Visible());
  EXPECT_TRUE(Hidden->ReadOnly());
  EXPECT_EQ(Q->FieldDefs().Find(QStringLiteral("tessera._t_rowid_0"))->Attributes(), faHiddenCol | faRequired);
  Q->Next();
  Q->Edit();
  Q->FieldByName(QStringLiteral("b"))->SetAsString(QStringLiteral("y"));
  Q->Post();
  EXPECT_EQ(Column(QStringLiteral("select b from t order by rowid")), (QStringList{"x", "y"}));
  EXPECT_EQ(Q->FieldByName(QStringLiteral("b"))->AsString(), QStringLiteral("y"));
  // Deleting the first leaves the second.
  Q->First();
  Q->Delete();
  EXPECT_EQ(Column(QStringLiteral("select b from t")), (QStringList{"y"}));
}

TEST_F(SQLDataSetTest, ResultsThatCannotBeWrittenBackAreReadOnly) {
  Db->Execute(QStringLiteral("create table t (a, b); create table u (c); insert into t values (1, 2);"
                             "insert into u values (3);"));
  for (const QString &SQL : {QStringLiteral("select * from t, u"), QStringLiteral("select a + 1 from t"),
                             QStringLiteral("select count(*) from t"), QStringLiteral("pragma table_info(t)")}) {
    SCOPED_TRACE(SQL.toStdString());
    auto Q = Query(SQL);
    Q->Open();
    EXPECT_FALSE(Q->CanModify());
    EXPECT_FALSE(Q->IsEmpty());
  }
}

TEST_F(SQLDataSetTest, AKeyMatchingTwoRowsChangesNothing) {
  Db->Execute(QStringLiteral("create table p (k text primary key, v integer); insert into p values (null, 1), (null, 2);"));
  auto Q = Query(QStringLiteral("select * from p"), false);
  Q->Open();
  ASSERT_TRUE(Q->CanModify());
  EXPECT_EQ(UnquoteIdentifier(Q->OriginKeyFieldNames()), QStringLiteral("k"));
  EXPECT_EQ(ErrorOf([&] { Q->Delete(); }), QStringLiteral("Row is not unique: nothing was changed"));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from p")), QStringLiteral("2"));
  Q->Edit();
  Q->FieldByName(QStringLiteral("v"))->SetAsInteger(7);
  EXPECT_EQ(ErrorOf([&] { Q->Post(); }), QStringLiteral("Row is not unique: nothing was changed"));
  Q->Cancel();
  EXPECT_EQ(Value(QStringLiteral("select group_concat(v) from p")), QStringLiteral("1,2"));
  EXPECT_EQ(Db->SavepointCount(), 0);
}

TEST_F(SQLDataSetTest, ARowChangedSinceItWasReadIsNotFound) {
  Db->Execute(QStringLiteral("create table t (a integer); insert into t values (1);"));
  auto Q = Query(QStringLiteral("select a from t"));
  Q->Open();
  Db->Execute(QStringLiteral("delete from t"));
  Q->Edit();
  Q->FieldByName(QStringLiteral("a"))->SetAsInteger(2);
  EXPECT_EQ(ErrorOf([&] { Q->Post(); }), QStringLiteral("Row not found: it was changed or deleted since it was read"));
  Q->Cancel();
  EXPECT_EQ(ErrorOf([&] { Q->Delete(); }), QStringLiteral("Row not found: it was changed or deleted since it was read"));
}

TEST_F(SQLDataSetTest, KeysComeFromNotNullUniqueIndexesOnly) {
  Db->Execute(QStringLiteral(
      "create table w (id integer primary key, code text unique not null, loose text unique, v integer,"
      " part text not null) without rowid;"
      "create unique index w_part on w (part) where v > 15;"
      "insert into w values (1, 'a', 'p', 10, 's'), (2, 'b', 'q', 20, 't'), (3, 'c', 'r', 5, 's');"));
  auto Q = Query(QStringLiteral("select code, v from w"));
  Q->Open();
  ASSERT_TRUE(Q->CanModify());
  EXPECT_EQ(UnquoteIdentifier(Q->OriginKeyFieldNames()), QStringLiteral("code"));
  Q->Locate(QStringLiteral("code"), QStringLiteral("b"), {});
  Q->Edit();
  Q->FieldByName(QStringLiteral("v"))->SetAsInteger(21);
  Q->Post();
  EXPECT_EQ(Column(QStringLiteral("select v from w order by id")), (QStringList{"10", "21", "5"}));
  // A unique index of a nullable column is no key, nor is a partial one: rows 1 and 3 share "s".
  for (const char *SQL : {"select loose, v from w", "select part, v from w"}) {
    SCOPED_TRACE(SQL);
    auto Other = Query(QString::fromUtf8(SQL));
    Other->Open();
    EXPECT_FALSE(Other->CanModify()) << Other->KeyFieldNames().toStdString();
  }
}

TEST_F(SQLDataSetTest, AViewEditsThroughItsInsteadOfTriggers) {
  Db->Execute(QStringLiteral(
      "create table base (id integer primary key, name text); insert into base values (1, 'a'), (2, 'b');"
      "create view vw as select id, name from base;"
      "create trigger vw_upd instead of update on vw begin update base set name = new.name where id = old.id; end;"
      "create trigger vw_del instead of delete on vw begin delete from base where id = old.id; end;"));
  auto Q = Query(QStringLiteral("select id, name from vw"));
  Q->Open();
  ASSERT_TRUE(Q->CanModify());
  Q->Next();
  Q->Edit();
  Q->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("z"));
  Q->Post();
  EXPECT_EQ(Column(QStringLiteral("select name from base order by id")), (QStringList{"a", "z"}));
  Q->First();
  Q->Delete();
  EXPECT_EQ(Column(QStringLiteral("select name from base")), (QStringList{"z"}));
}

TEST_F(SQLDataSetTest, AViewIsWritableOnlyThroughInsteadOfTriggers) {
  Db->Execute(QStringLiteral(
      "create table base (id integer primary key, name text); insert into base values (1, 'a');"
      "create view bare as select id, name from base;"
      "create view watched as select id, name from base;"
      "create temp trigger watched_upd instead of update on main.watched begin"
      " update base set name = new.name where id = old.id; end;"));
  const struct {
    const char *View;
    bool Writable;
  } Cases[] = {{"bare", false}, {"watched", true}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.View);
    auto Q = Query(QStringLiteral("select id, name from ") + QString::fromUtf8(C.View));
    Q->Open();
    EXPECT_EQ(Q->CanModify(), C.Writable);
  }
  TDLTable Table;
  Table.SetDatabase(Db.get());
  Table.SetTableName(QStringLiteral("bare"));
  Table.Open();
  EXPECT_FALSE(Table.CanModify());
  EXPECT_THROW(Table.Edit(), std::exception);
  EXPECT_EQ(Column(QStringLiteral("select name from base")), (QStringList{"a"}));
}

class SQLDataSetWindowTest : public SQLDataSetTest {
protected:
  void SetUp() override {
    SQLDataSetTest::SetUp();
    // Rowids with gaps, so that numbers and keys differ.
    Db->Execute(QStringLiteral("create table t (id integer primary key, v text);"
                               "with recursive n(x) as (select 1 union all select x + 1 from n where x < 1500)"
                               " insert into t select x * 3, 'v' || (x % 7) from n;"));
  }
};

TEST_F(SQLDataSetWindowTest, ScrollingAndJumpingGiveTheRowsOfOneFullRun) {
  const QStringList Full = Column(QStringLiteral("select id from t"));
  for (const bool Smart : {true, false}) {
    SCOPED_TRACE(Smart);
    TDLTable Table;
    Table.SetDatabase(Db.get());
    Table.SetTableName(QStringLiteral("t"));
    Table.SetSmartBuffering(Smart);
    Table.Open();
    EXPECT_TRUE(Table.CanModify()) << Table.CurrentSQL().toStdString() << " keys " << Table.KeyFieldNames().toStdString();
    // No statement stays open after a window.
    EXPECT_EQ(Db->SQLHandleCount(), 0);
    EXPECT_EQ(Forwards(Table, QStringLiteral("id")), Full);
    EXPECT_GT(Table.KeyWindowCount(), 0);
    EXPECT_EQ(Backwards(Table, QStringLiteral("id")), Full);
    EXPECT_EQ(Db->SQLHandleCount(), 0);
    EXPECT_TRUE(Table.EofReached());
    EXPECT_EQ(Table.RecordCount(), 1500);
    // Jumps land on the same rows.
    for (const qint64 RecNo : {1400, 3, 777, 1500, 513}) {
      Table.SetRecNo(RecNo);
      EXPECT_EQ(Table.FieldByName(QStringLiteral("id"))->AsString(), Full[RecNo - 1]);
    }
  }
}

TEST_F(SQLDataSetWindowTest, WindowsStayInOrderAfterEditsAndForOrderedStatements) {
  auto Q = Query(QStringLiteral("select id, v from t"));
  Q->Open();
  Q->SetRecNo(600);
  Q->Delete();
  Q->SetRecNo(1000);
  Q->Edit();
  Q->FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("edited"));
  Q->Post();
  EXPECT_EQ(Forwards(*Q, QStringLiteral("id")), Column(QStringLiteral("select id from t")));
  EXPECT_EQ(Forwards(*Q, QStringLiteral("v")), Column(QStringLiteral("select v from t")));
  const QString Ordered = QStringLiteral("select id, v from t order by v desc, id");
  auto O = Query(Ordered);
  O->Open();
  EXPECT_EQ(Forwards(*O, QStringLiteral("id")), Column(Ordered));
  EXPECT_EQ(Backwards(*O, QStringLiteral("id")), Column(Ordered));
}

// Every storage class, texts in and out of ASCII, short and long, empty and with a NUL, in both columns and
// in every window, forwards, backwards and by jumps: each value reads as the engine gives it, whatever the
// window before held in the same record, in a UTF-8 and a UTF-16 database, with and without the engine's
// column value entry point.
TEST(SQLDataSetValues, EveryWindowReadsEachValueAsTheEngineGivesIt) {
  struct TCase {
    const char *Encoding;
    bool ColumnValue;
  };
  for (const TCase C : {TCase{"UTF-8", true}, TCase{"UTF-16le", true}, TCase{"UTF-8", false}}) {
    SCOPED_TRACE(std::string(C.Encoding) + (C.ColumnValue ? " column value" : " column reads"));
    TSQLite3Driver Driver;
    Driver.SetManagesKeywords(false);
    ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLiteTestLibraries::SQLite()));
    if (!C.ColumnValue)
      Driver.sqlite3_column_value = nullptr;
    QTemporaryDir Dir;
    TDLSQLiteDatabase Db;
    Db.SetSQLite3Driver(&Driver);
    Db.SetFileName(Dir.filePath(QStringLiteral("values.db")));
    Db.CreateDatabase(0, 4096, QString::fromLatin1(C.Encoding), QByteArray());
    // Each value by its number: the storage class and kind of text cycle through nine cases; w is ahead by 4.
    const QString Case = QStringLiteral(
        "case %1 % 9 when 0 then %1 when 1 then %1 * 0.25 when 2 then 'r' || %1"
        " when 3 then 'a plain text of more than thirty-two characters ' || %1"
        " when 4 then 'ä€' || %1 || '𝄞' when 5 then '' when 6 then cast('b' || %1 as blob) when 7 then null"
        " else 'a' || char(0) || 'b' || %1 end");
    Db.Execute(QStringLiteral("create table t (v, w);"
                              "with recursive n(x) as (select 1 union all select x + 1 from n where x < 1300)"
                              " insert into t select x, x + 4 from n;"
                              "update t set v = %1, w = %2;")
                   .arg(Case.arg(QStringLiteral("v")), Case.arg(QStringLiteral("w"))));

    // The engine's own reading of the rows, in the dataset's order.
    std::vector<std::pair<QVariant, QVariant>> Expected;
    sqlite3_stmt *Stmt = nullptr;
    ASSERT_EQ(Driver.sqlite3_prepare_v2(Db.Handle(), "select v, w from t order by rowid", -1, &Stmt, nullptr), 0);
    auto Read = [&](int Column) {
      switch (Driver.sqlite3_column_type(Stmt, Column)) {
      case 1:
        return QVariant(qint64(Driver.sqlite3_column_int64(Stmt, Column)));
      case 2:
        return QVariant(Driver.sqlite3_column_double(Stmt, Column));
      case 3: {
        const auto *Text = static_cast<const QChar *>(Driver.sqlite3_column_text16(Stmt, Column));
        return QVariant(QString(Text, Driver.sqlite3_column_bytes16(Stmt, Column) / 2));
      }
      case 4: {
        const auto *Bytes = static_cast<const char *>(Driver.sqlite3_column_blob(Stmt, Column));
        return QVariant(QByteArray(Bytes, Driver.sqlite3_column_bytes(Stmt, Column)));
      }
      default:
        return QVariant();
      }
    };
    while (Driver.sqlite3_step(Stmt) == 100)
      Expected.emplace_back(Read(0), Read(1));
    Driver.sqlite3_finalize(Stmt);
    ASSERT_EQ(Expected.size(), 1300u);

    TDLQuery Q;
    Q.SetDatabase(&Db);
    Q.SetSQL({QStringLiteral("select v, w from t")});
    Q.Open();
    TField *V = Q.FieldByName(QStringLiteral("v"));
    TField *W = Q.FieldByName(QStringLiteral("w"));
    auto Check = [&](const char *Way) {
      const auto &Row = Expected[size_t(Q.RecNo() - 1)];
      const auto Text = [](const QVariant &Value) { return Value.toString().toStdString(); };
      ASSERT_EQ(Q.GetActualValue(V), Row.first) << Way << " row " << Q.RecNo() << ": " << Text(Q.GetActualValue(V));
      ASSERT_EQ(Q.GetActualValue(W), Row.second) << Way << " row " << Q.RecNo() << ": " << Text(Q.GetActualValue(W));
    };
    for (Q.First(); !Q.Eof(); Q.Next())
      Check("forwards");
    for (Q.Last(); !Q.Bof(); Q.Prior())
      Check("backwards");
    for (const qint64 RecNo : {1200, 7, 700, 1300, 513, 1}) {
      Q.SetRecNo(RecNo);
      Check("jump");
    }
  }
}

TEST_F(SQLDataSetTest, AStatementThatWritesRunsOnce) {
  Db->Execute(QStringLiteral("create table t (a);"));
  auto Q = Query(QStringLiteral("insert into t values (5), (6) returning a"));
  Q->SetRecordCounting(true);
  Q->Open();
  EXPECT_EQ(Forwards(*Q, QStringLiteral("a")), (QStringList{"5", "6"}));
  Q->Last();
  Q->First();
  EXPECT_EQ(Q->RecordCount(), 2);
  EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
  // A refresh or a new order shows what the one run gave; the statement does not run again.
  Q->Refresh();
  Q->SetOrderClause(QStringLiteral("order by a desc"));
  EXPECT_EQ(Forwards(*Q, QStringLiteral("a")), (QStringList{"5", "6"}));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
  // Its parameters are bound for that run.
  auto P = Query(QStringLiteral("insert into t values (:v) returning a * 2"));
  P->ParamByName(QStringLiteral(":v"))->SetAsLargeInt(21);
  P->Open();
  EXPECT_EQ(P->Fields()[0]->AsString(), QStringLiteral("42"));
  EXPECT_EQ(Column(QStringLiteral("select a from t order by rowid")), (QStringList{"5", "6", "21"}));
  Db->Execute(QStringLiteral("delete from t where a = 21"));
  // A script runs its statements in turn and shows the last.
  auto S = Query(QStringLiteral("insert into t values (7); select a from t order by a"));
  S->Open();
  EXPECT_EQ(Forwards(*S, QStringLiteral("a")), (QStringList{"5", "6", "7"}));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("3"));
}

TEST_F(SQLDataSetTest, InsertingAppendsARowAndCountsIt) {
  Db->Execute(QStringLiteral("create table t (a integer, b text default 'dflt'); insert into t values (1, 'x');"));
  TDLTable Table;
  Table.SetDatabase(Db.get());
  Table.SetTableName(QStringLiteral("t"));
  Table.Open();
  Table.Append();
  Table.FieldByName(QStringLiteral("a"))->SetAsInteger(2);
  Table.Post();
  // A NULL field is left out, so the column's default applies.
  EXPECT_EQ(Column(QStringLiteral("select b from t order by rowid")), (QStringList{"x", "dflt"}));
  EXPECT_EQ(Forwards(Table, QStringLiteral("a")), (QStringList{"1", "2"}));
  EXPECT_EQ(Forwards(Table, QStringLiteral("b")), (QStringList{"x", "dflt"}));
}

TEST_F(SQLDataSetTest, LargeValuesAreLeftOutAndReadAgainOnlyWhereAKeyCanFindThem) {
  const QString Big = QString(300, QLatin1Char('q'));
  Db->Execute(QStringLiteral("create table t (m text, u); insert into t values (cast(? as blob), 1)"),
              QVariantList{Big.toUtf8()});
  auto Q = Query(QStringLiteral("select m from t"));
  Q->Open();
  TField *M = Q->FieldByName(QStringLiteral("m"));
  EXPECT_FALSE(Q->HasFullData(M));
  EXPECT_TRUE(Q->RequestFullData(M));
  EXPECT_EQ(Q->GetActualValue(M).toByteArray(), Big.toUtf8());
  // Without a key the value comes with its row.
  auto Expr = Query(QStringLiteral("select m from t where u = 1 union all select m from t where u = 2"));
  Expr->Open();
  EXPECT_TRUE(Expr->HasFullData(Expr->FieldByName(QStringLiteral("m"))));
}

TEST_F(SQLDataSetTest, BadInputChangesNothing) {
  TDLQuery Q;
  Q.SetSQL({QStringLiteral("select 1")});
  EXPECT_EQ(ErrorOf([&] { Q.Open(); }), QStringLiteral("Database not assigned."));
  Db->Execute(QStringLiteral("create table t (a); create table u (b); insert into t values (1); insert into u values (2);"));
  auto Join = Query(QStringLiteral("select * from t, u"));
  Join->Open();
  EXPECT_EQ(ErrorOf([&] { Db->PerformDelete(Join.get(), QStringLiteral("t")); }),
            QStringLiteral("Cannot update a read-only dataset"));
  TDLMemDataSet Empty;
  auto Field = std::make_unique<TField>();
  Field->SetFieldName(QStringLiteral("c"));
  Field->SetFieldKind(fkCalculated);
  Empty.Fields().Add(std::move(Field));
  EXPECT_EQ(ErrorOf([&] { Db->InsertCurrentRecord(static_cast<TDataSet *>(&Empty), QStringLiteral("t"), true); }),
            QStringLiteral("Could not insert empty record"));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

TEST_F(SQLDataSetTest, TableSelectOrderingWindowAndMasterLink) {
  Db->Execute(QStringLiteral("create table m (id, k text); insert into m values (1, null), (2, 'x');"
                             "create table d (mk text, a, b); insert into d values (null, 1, 1), ('x', 2, 2),"
                             " ('x', 3, 3), ('1.5', 4, 4);"));
  TDLTable Table;
  Table.SetDatabase(Db.get());
  Table.SetTableName(QStringLiteral("d"));
  Table.SetIndexFieldNames(QStringLiteral("a;b"));
  Table.SetDescFields(QStringLiteral("b"));
  Table.SetOffset(20);
  Table.SetLimit(10);
  Table.Open();
  EXPECT_TRUE(Table.SQLStr().contains(QStringLiteral("ORDER BY %1, %2 DESC").arg(QuoteRawName("a"), QuoteRawName("b"))))
      << Table.SQLStr().toStdString();
  EXPECT_TRUE(Table.SQLStr().contains(QStringLiteral(" LIMIT 20, 10 ")));
  Table.Close();
  Table.SetLimit(-1);
  Table.SetOffset(5);
  Table.Open();
  EXPECT_TRUE(Table.SQLStr().contains(QStringLiteral(" LIMIT 5, -1 ")));
  Table.Close();
  Table.SetOffset(0);

  // Master values are bound in stored form; a NULL master value selects NULL details.
  TDLTable Master;
  Master.SetDatabase(Db.get());
  Master.SetTableName(QStringLiteral("m"));
  Master.Open();
  TDataSource Source;
  Source.SetDataSet(&Master);
  Table.SetIndexFieldNames(QStringLiteral("mk"));
  Table.SetMasterSource(&Source);
  Table.SetMasterFields(QStringLiteral("k"));
  Table.Open();
  EXPECT_EQ(Forwards(Table, QStringLiteral("a")), (QStringList{"1"}));
  Master.Next();
  EXPECT_EQ(Forwards(Table, QStringLiteral("a")), (QStringList{"2", "3"}));
  Table.Close();
  Table.SetMasterFields(QStringLiteral("k;id"));
  EXPECT_EQ(ErrorOf([&] { Table.Open(); }),
            QStringLiteral("Master/detail link needs as many detail fields as master fields"));
  Table.SetMasterSource(nullptr);
}

TEST_F(SQLDataSetTest, IndexFieldsIndexNamesAndDetailLinkFields) {
  Db->Execute(QStringLiteral("create table p (id integer primary key, name text); insert into p values (1, 'a');"
                             "create table c (pid integer not null, n integer not null, name text,"
                             " primary key (pid, n)); create index c_name on c (name, n);"
                             "insert into c values (1, 1, 'x'), (1, 2, 'y');"));
  TDLTable Table;
  Table.SetDatabase(Db.get());
  Table.SetTableName(QStringLiteral("c"));
  QStringList Names;
  Table.GetIndexNames(Names);
  EXPECT_TRUE(Names.contains(QStringLiteral("c_name"))) << Names.join(u',').toStdString();
  EXPECT_EQ(Names.size(), 2);

  // A field list, then an index definition, gives the fields of the ordering in order.
  Table.SetIndexFieldNames(QStringLiteral("n;name"));
  Table.Open();
  ASSERT_EQ(Table.IndexFieldCount(), 2);
  EXPECT_EQ(Table.GetIndexField(0)->FieldName(), QStringLiteral("n"));
  EXPECT_EQ(Table.GetIndexField(1)->FieldName(), QStringLiteral("name"));
  for (int Position : {-1, 2})
    EXPECT_EQ(ErrorOf([&] { Table.GetIndexField(Position); }), QStringLiteral("Index field missing"));
  Table.Last();
  Table.Edit();
  Table.SetIndexField(0, Table.FieldByName(QStringLiteral("pid")));
  EXPECT_EQ(Table.FieldByName(QStringLiteral("n"))->AsInteger(), 1);
  Table.Cancel();
  Table.SetIndexName(QStringLiteral("c_name"));
  EXPECT_EQ(Table.IndexFieldCount(), 2);
  EXPECT_EQ(Table.GetIndexField(0)->FieldName(), QStringLiteral("name"));
  EXPECT_EQ(Forwards(Table, QStringLiteral("name")), (QStringList{"x", "y"}));
  Table.Close();

  // The detail fields of a link: the named index, else the field list, else the primary key.
  TDLTable Master;
  Master.SetDatabase(Db.get());
  Master.SetTableName(QStringLiteral("p"));
  Master.Open();
  TDataSource Source;
  Source.SetDataSet(&Master);
  Table.SetMasterSource(&Source);
  Table.SetMasterFields(QStringLiteral("id"));
  const auto LinkNames = [&] {
    QList<TField *> MasterFields, DetailFields;
    Table.GetDetailLinkFields(MasterFields, DetailFields);
    QStringList Result;
    for (const TField *Field : std::as_const(MasterFields))
      Result.append(Field->FieldName());
    Result.append(QStringLiteral("|"));
    for (const TField *Field : std::as_const(DetailFields))
      Result.append(Field->FieldName());
    return Result;
  };
  Table.SetIndexFieldNames(QStringLiteral("pid"));
  Table.Open();
  EXPECT_EQ(LinkNames(), (QStringList{"id", "|", "pid"}));
  Table.SetIndexName(QStringLiteral("c_name"));
  EXPECT_EQ(LinkNames(), (QStringList{"id", "|", "name", "n"}));
  Table.SetIndexName(QString());
  EXPECT_EQ(LinkNames(), (QStringList{"id", "|", "pid", "n"}));
  // Without field list the rows follow the master through the key's first field.
  EXPECT_EQ(Forwards(Table, QStringLiteral("name")), (QStringList{"x", "y"}));
  Table.Close();
  Table.SetMasterSource(nullptr);
}

TEST_F(SQLDataSetTest, EmptyAndDeleteTableRunOneStatementEach) {
  Db->Execute(QStringLiteral("create table t (a); insert into t values (1), (2);"));
  TDLTable Table;
  Table.SetDatabase(Db.get());
  Table.SetTableName(QStringLiteral("t"));
  Table.Open();
  Table.EmptyTable();
  EXPECT_TRUE(Table.Active());
  EXPECT_TRUE(Table.IsEmpty());
  Table.Close();
  Table.DeleteTable();
  EXPECT_FALSE(Db->TableExists(QStringLiteral("t")));
  // A name that would smuggle a second statement is one (quoted) name.
  Db->Execute(QStringLiteral("create table keep (a);"));
  Table.SetTableName(QStringLiteral("\"x; drop table keep\""));
  EXPECT_FALSE(ErrorOf([&] { Table.DeleteTable(); }).isEmpty());
  EXPECT_TRUE(Db->TableExists(QStringLiteral("keep")));
}

TEST_F(SQLDataSetTest, ExecSQLBindsItsParameters) {
  Db->Execute(QStringLiteral("create table t (a); insert into t values (1), (2);"));
  auto Q = Query(QStringLiteral("update t set a = :a where a = :old"));
  Q->Params().Clear();
  Db->CreateParams(QStringLiteral("update t set a = :a where a = :old"), Q->Params());
  Q->ParamByName(QStringLiteral(":a"))->SetAsInteger(9);
  EXPECT_EQ(ErrorOf([&] { Q->ExecSQL(); }), QStringLiteral("Required param not set: :old"));
  EXPECT_EQ(Column(QStringLiteral("select a from t order by a")), (QStringList{"1", "2"}));
  Q->ParamByName(QStringLiteral(":old"))->SetAsInteger(2);
  Q->ExecSQL();
  EXPECT_EQ(Column(QStringLiteral("select a from t order by a")), (QStringList{"1", "9"}));
  // A SELECT with parameters binds them at every window.
  auto S = Query(QStringLiteral("select a from t where a > :low"));
  S->ParamByName(QStringLiteral(":low"))->SetAsInteger(5);
  S->Open();
  EXPECT_EQ(Forwards(*S, QStringLiteral("a")), (QStringList{"9"}));
}

TEST_F(SQLDataSetTest, OnlyAPlainSelectTakesTheFilterIntoItsSQL) {
  Db->Execute(QStringLiteral("create table t (a, b); create table u (a);"
                             "insert into t values (1, 'Xa'), (2, 'ya'), (3, 'xb');"));
  struct TCase {
    const char *SQL;
    bool Server;
  };
  for (const TCase &Case : {TCase{"select a, b from t", true}, TCase{"select a, b from t;", true},
                            TCase{"select a, b from t where a > 0", false},
                            TCase{"select a, b from t union all select a, 'x' from u", false},
                            TCase{"select a, b from t order by a", false}, TCase{"select a, b from t limit 5", false},
                            TCase{"select a, b from t; select 1", false}}) {
    SCOPED_TRACE(Case.SQL);
    auto Q = Query(QString::fromUtf8(Case.SQL));
    EXPECT_EQ(Q->GetServerFilter(), Case.Server);
  }
  // A filter evaluated on the loaded rows asks the engine for LIKE (case-insensitive for ASCII).
  auto Q = Query(QStringLiteral("select a, b from t where a > 0"));
  Q->SetFilterText(QStringLiteral("b like 'x%'"));
  Q->SetFiltered(true);
  Q->Open();
  EXPECT_EQ(Forwards(*Q, QStringLiteral("a")), (QStringList{"1", "3"}));
}

TEST_F(SQLDataSetTest, AFilterTheConnectionCannotTranslateIsEvaluatedOnTheLoadedRows) {
  // A filter naming a date field stays out of the SQL: it must still hide the rows it rejects.
  Db->Execute(QStringLiteral("create table t (id integer primary key, d date, n integer);"
                             "insert into t values (1, '2024-01-01', 10), (2, null, 20), (3, '2024-03-01', 30),"
                             "(4, '2024-04-01', 5);"));
  auto AddFields = [](TDataSet &DataSet) {
    auto Id = std::make_unique<TLargeintField>();
    Id->SetFieldName(QStringLiteral("id"));
    DataSet.Fields().Add(std::move(Id));
    auto Date = std::make_unique<TDLDateField>();
    Date->SetFieldName(QStringLiteral("d"));
    DataSet.Fields().Add(std::move(Date));
    auto Number = std::make_unique<TLargeintField>();
    Number->SetFieldName(QStringLiteral("n"));
    DataSet.Fields().Add(std::move(Number));
  };
  auto Check = [&](TDLSQLDataSet &DataSet) {
    AddFields(DataSet);
    DataSet.SetFilterText(QStringLiteral("d is null or n > 25"));
    DataSet.SetFiltered(true);
    DataSet.Open();
    EXPECT_FALSE(DataSet.GetServerFilter());
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"2", "3"}));
    // A filter without the date field goes back into the SQL.
    DataSet.SetFilterText(QStringLiteral("n < 15"));
    EXPECT_TRUE(DataSet.GetServerFilter());
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"1", "4"}));
    // And one naming it again is applied on the rows once more.
    DataSet.SetFilterText(QStringLiteral("d is null"));
    EXPECT_FALSE(DataSet.GetServerFilter());
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"2"}));
    // A filter that is neither SQL nor an expression of the loaded rows is refused, not ignored.
    // Checked before the change while the rows are filtered in memory: the previous filter stays.
    EXPECT_FALSE(ErrorOf([&] { DataSet.SetFilterText(QStringLiteral("n > ")); }).isEmpty());
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"2"}));
    // Found on reopening after a filter that went into the SQL: the dataset stays closed.
    DataSet.SetFilterText(QStringLiteral("n < 15"));
    EXPECT_FALSE(ErrorOf([&] { DataSet.SetFilterText(QStringLiteral("n > ")); }).isEmpty());
    EXPECT_FALSE(DataSet.Active());
  };
  {
    SCOPED_TRACE("table");
    TDLTable Table;
    Table.SetDatabase(Db.get());
    Table.SetTableName(QStringLiteral("t"));
    Check(Table);
  }
  {
    SCOPED_TRACE("query");
    auto Q = Query(QStringLiteral("select id, d, n from t"));
    Check(*Q);
  }
}

TEST_F(SQLDataSetTest, PersistentFieldsGetAHiddenRowIDFieldForEachOpen) {
  Db->Execute(QStringLiteral("create table t (name text, v integer); insert into t values ('a', 1), ('b', 2);"));
  auto Q = Query(QStringLiteral("select v from t"));
  auto Value = std::make_unique<TLargeintField>();
  Value->SetFieldName(QStringLiteral("v"));
  Q->Fields().Add(std::move(Value));
  for (int Round = 1; Round <= 2; ++Round) {
    SCOPED_TRACE(Round);
    Q->Open();
    ASSERT_EQ(Q->FieldCount(), 2); // the first open's hidden field went away before the second added its own
    const TField *Hidden = Q->Fields()[1];
    EXPECT_TRUE(Hidden->FieldName().startsWith(QStringLiteral("tessera."))) << Hidden->FieldName().toStdString();
    EXPECT_FALSE(Hidden->Visible());
    EXPECT_TRUE(Hidden->ReadOnly());
    ASSERT_TRUE(Q->CanModify());
    Q->Last();
    Q->Edit();
    Q->FieldByName(QStringLiteral("v"))->SetAsInteger(20 * Round);
    Q->Post();
    EXPECT_EQ(Column(QStringLiteral("select v from t order by rowid")),
              (QStringList{"1", QString::number(20 * Round)}));
    Q->Close();
  }
}

TEST(SQLLiterals, GuidsAndFieldValues) {
  EXPECT_EQ(GUIDToBlobLiteral(TGUID::Parse(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"))),
            QStringLiteral("x'33221100554477668899AABBCCDDEEFF'"));
  TDLMemDataSet DataSet;
  DataSet.FieldDefs().Add(QStringLiteral("f"), ftFloat);
  DataSet.FieldDefs().Add(QStringLiteral("b"), ftBoolean);
  DataSet.FieldDefs().Add(QStringLiteral("s"), ftWideString, 20);
  DataSet.FieldDefs().Add(QStringLiteral("n"), ftLargeint);
  DataSet.Open();
  DataSet.Append();
  QString Text;
  EXPECT_TRUE(FieldToSQLLiteral(DataSet.FieldByName(QStringLiteral("f")), Text));
  EXPECT_EQ(Text, QStringLiteral("null"));
  DataSet.FieldByName(QStringLiteral("f"))->SetAsFloat(0.1 + 0.2);
  DataSet.FieldByName(QStringLiteral("b"))->SetAsBoolean(true);
  DataSet.FieldByName(QStringLiteral("s"))->SetAsString(QStringLiteral("it's"));
  DataSet.FieldByName(QStringLiteral("n"))->SetAsLargeInt(-9007199254740993LL);
  const struct {
    const char *Field;
    const char *Literal;
  } Cases[] = {{"f", "0.30000000000000004"}, {"b", "1"}, {"s", "'it''s'"}, {"n", "-9007199254740993"}};
  for (const auto &Case : Cases) {
    ASSERT_TRUE(FieldToSQLLiteral(DataSet.FieldByName(QString::fromUtf8(Case.Field)), Text));
    EXPECT_EQ(Text, QString::fromUtf8(Case.Literal));
  }
  DataSet.FieldByName(QStringLiteral("f"))->SetAsFloat(1234.5);
  FieldToSQLLiteral(DataSet.FieldByName(QStringLiteral("f")), Text);
  EXPECT_EQ(Text, QStringLiteral("1234.5"));
  DataSet.Cancel();
}

} // namespace

namespace {

TEST_F(SQLDataSetTest, AQueryFollowsItsMasterRecord) {
  Db->Execute(QStringLiteral("create table m (id integer); insert into m values (1), (2);"
                             "create table d (mid integer, v text); insert into d values (1, 'a'), (2, 'b'), (2, 'c');"));
  TDLTable Master;
  Master.SetDatabase(Db.get());
  Master.SetTableName(QStringLiteral("m"));
  Master.Open();
  TDataSource Source;
  Source.SetDataSet(&Master);
  auto Detail = Query(QStringLiteral("select v from d where mid = :id order by v"));
  Detail->SetDataSource(&Source);
  Detail->Open();
  EXPECT_EQ(Forwards(*Detail, QStringLiteral("v")), (QStringList{"a"}));
  Master.Next();
  EXPECT_EQ(Forwards(*Detail, QStringLiteral("v")), (QStringList{"b", "c"}));
  Detail->SetDataSource(nullptr);
}

} // namespace

namespace {

TEST_F(SQLDataSetTest, CreateTableWritesItsColumnsKeyAndIndexes) {
  TDLTable Table;
  Table.SetDatabase(Db.get());
  Table.SetTableName(QStringLiteral("people"));
  const auto Add = [&](std::unique_ptr<TField> Field, const QString &Name, int Size, bool Required) {
    Field->SetFieldName(Name);
    Field->SetSize(Size);
    Field->SetRequired(Required);
    Table.Fields().Add(std::move(Field));
  };
  Add(std::make_unique<TLargeintField>(), QStringLiteral("id"), 0, true);
  Add(std::make_unique<TWideStringField>(), QStringLiteral("name"), 30, false);
  Add(std::make_unique<TFloatField>(), QStringLiteral("amount"), 0, false);
  Table.IndexDefs().Add(QStringLiteral("pk"), QStringLiteral("id"), TIndexOptions(ixPrimary) | ixUnique);
  Table.IndexDefs().Add(QStringLiteral("ix_name"), QStringLiteral("name"), TIndexOptions(ixUnique));
  Table.IndexDefs().Items(1)->SetCaseInsFields(QStringLiteral("name"));
  Table.CreateTable();
  const QString Ddl = Db->GetObjectDDL(QString(), QStringLiteral("people"));
  EXPECT_FALSE(Ddl.contains(QStringLiteral("-1"))) << Ddl.toStdString();
  EXPECT_TRUE(Ddl.contains(QStringLiteral("NOT NULL"))) << Ddl.toStdString();
  EXPECT_TRUE(Ddl.contains(QStringLiteral("PRIMARY KEY"), Qt::CaseInsensitive)) << Ddl.toStdString();
  const QString Index = Db->GetObjectDDL(QStringLiteral("people"), QStringLiteral("ix_name"));
  EXPECT_TRUE(Index.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive)) << Index.toStdString();
  EXPECT_TRUE(Index.contains(QStringLiteral("NOCASE"), Qt::CaseInsensitive)) << Index.toStdString();
  // The unique index ignores case, as declared.
  Db->Execute(QStringLiteral("insert into people values (1, 'Ann', 1.5)"));
  EXPECT_FALSE(ErrorOf([&] { Db->Execute(QStringLiteral("insert into people values (2, 'ANN', 2)")); }).isEmpty());
}

} // namespace

namespace {

TEST_F(SQLDataSetWindowTest, CountingOrderingAndStopping) {
  // Before the end is reached the count leaves room to scroll; with counting it is exact after one window.
  auto Q = Query(QStringLiteral("select id from t"));
  Q->Open();
  EXPECT_FALSE(Q->EofReached());
  EXPECT_EQ(Q->RecordCount(), 2 * DataPageSize);
  auto Counted = Query(QStringLiteral("select id from t"));
  Counted->SetRecordCounting(true);
  Counted->Open();
  EXPECT_EQ(Counted->RecordCount(), 1500);

  // An order clause reads the rows again in its order; one that is not valid SQL changes nothing.
  Q->SetOrderClause(QStringLiteral("order by id desc"));
  EXPECT_EQ(Q->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("4500"));
  Q->SetOrderClause(QStringLiteral("order by nonsense("));
  EXPECT_EQ(Q->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("4500"));
  EXPECT_EQ(Q->OrderClause(), QStringLiteral("order by nonsense("));

  // Clearing the flag in the progress event stops the load and keeps the rows read so far.
  struct TStopper : QObject {
    void Stop(QObject *, bool &Continue) { Continue = false; }
  } Stopper;
  Db->SetOnProgress(TProgressEvent(&Stopper, &TStopper::Stop));
  auto Stopped = Query(QStringLiteral("select id from t"));
  Stopped->Open();
  EXPECT_TRUE(Stopped->Aborted());
  EXPECT_GT(Stopped->LastRecNo(), 0);
  EXPECT_LT(Stopped->LastRecNo(), DataPageSize);
  Db->SetOnProgress(TProgressEvent());
  // The stopped result ends where it was stopped: moving to its end or counting it does not run it again.
  EXPECT_TRUE(Stopped->EofReached());
  const qint64 Kept = Stopped->LastRecNo();
  Stopped->SetRecordCounting(true);
  Stopped->Last();
  EXPECT_EQ(Stopped->RecordCount(), Kept);
  EXPECT_TRUE(Stopped->Aborted());
}

} // namespace

namespace {

TEST_F(SQLDataSetTest, AValueThatCannotBeReadAgainIsNeverCopiedEmpty) {
  Db->Execute(QStringLiteral("create table t (m text); create table u (m text);"
                             "insert into t values (cast(? as blob))"),
              QVariantList{QString(300, QLatin1Char('z')).toUtf8()});
  auto Q = Query(QStringLiteral("select m from t"));
  Q->Open();
  ASSERT_FALSE(Q->HasFullData(Q->FieldByName(QStringLiteral("m"))));
  // The row goes away before its left-out value was read.
  Db->Execute(QStringLiteral("delete from t"));
  EXPECT_EQ(ErrorOf([&] { Db->InsertCurrentRecord(Q.get(), QStringLiteral("u"), false); }),
            QStringLiteral("Could not load data for field [m]"));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from u")), QStringLiteral("0"));
}

} // namespace

// Opening a table keeps the connection's catalog answers for the next open; every schema change, by this
// connection or by another one on the same file, must show at the next open.
TEST_F(SQLDataSetTest, AnOpenSeesEverySchemaChangeSinceTheLastOne) {
  Db->Execute(QStringLiteral("create table t (a); insert into t values (1);"));
  TDLSQLiteDatabase Other;
  Other.SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
  Other.SetFileName(Db->FileName());
  Other.SetConnected(true);
  const auto OpenFields = [this] {
    TDLTable Table;
    Table.SetDatabase(Db.get());
    Table.SetTableName(QStringLiteral("t"));
    Table.Open();
    QStringList Names;
    QStringList Values;
    for (int I = 0; I < Table.FieldCount(); ++I)
      if (Table.Fields()[I]->Visible()) {
        Names.append(Table.Fields()[I]->FieldName());
        Values.append(Table.Fields()[I]->AsString());
      }
    return Names.join(QLatin1Char(',')) + QLatin1Char(':') + Values.value(0);
  };
  const struct {
    const char *Change;
    bool ByOther;
    const char *Expected;
  } Cases[] = {
      {"", false, "a:1"},
      {"alter table t add column b", false, "a,b:1"},
      {"alter table t add column c", true, "a,b,c:1"},
      {"drop table t; create table t (k text primary key, v); insert into t values ('x', 2)", true, "k,v:x"},
      // The same table made WITHOUT ROWID by the other connection has no rowid to read.
      {"drop table t; create table t (k text primary key, v) without rowid; insert into t values ('y', 4)", true,
       "k,v:y"},
      // A temporary table of the same name comes first for an unqualified name.
      {"create temp table t (z); insert into temp.t values (3)", false, "z:3"},
      {"drop table temp.t", false, "k,v:y"},
  };
  for (const auto &Case : Cases) {
    if (*Case.Change != 0)
      (Case.ByOther ? Other : *Db).Execute(QString::fromLatin1(Case.Change));
    EXPECT_EQ(OpenFields(), QString::fromLatin1(Case.Expected)) << Case.Change;
  }
}

// The rowid of a table: the first definition, required, hidden unless shown; the field read-only and visible
// exactly when shown. Persistent fields leave it out, so the table makes its field itself for each open.
TEST_F(SQLDataSetTest, TheTableKeepsItsRowIDHiddenUnlessShown) {
  Db->Execute(QStringLiteral("create table t (name text, v integer); insert into t values ('a', 1), ('b', 2);"));
  TDLTable Table;
  Table.SetDatabase(Db.get());
  Table.SetTableName(QStringLiteral("t"));
  for (const bool Show : {false, true}) {
    SCOPED_TRACE(Show);
    Table.SetShowRowID(Show);
    Table.Open();
    const TFieldDef *Def = Table.FieldDefs().Items(0);
    EXPECT_EQ(Def->Name(), QStringLiteral("rowid"));
    EXPECT_TRUE(Def->Required());
    EXPECT_EQ(Def->Attributes().testFlag(faHiddenCol), !Show);
    const TField *RowID = Table.FieldByName(QStringLiteral("rowid"));
    EXPECT_EQ(RowID->Visible(), Show);
    EXPECT_TRUE(RowID->ReadOnly());
    EXPECT_FALSE(Table.FieldByName(QStringLiteral("v"))->ReadOnly());
    Table.Close();
  }

  auto Value = std::make_unique<TLargeintField>();
  Value->SetFieldName(QStringLiteral("v"));
  Table.Fields().Add(std::move(Value));
  Table.SetAllowPreprocess(false);
  Table.SetShowRowID(false);
  for (int Round = 1; Round <= 2; ++Round) {
    SCOPED_TRACE(Round);
    Table.Open();
    ASSERT_EQ(Table.FieldCount(), 2);
    TField *RowID = Table.Fields()[0];
    EXPECT_EQ(RowID->FieldName(), QStringLiteral("rowid"));
    EXPECT_NE(qobject_cast<TLargeintField *>(RowID), nullptr);
    EXPECT_EQ(RowID->Origin(), QuoteRawName(QStringLiteral("t")) + QLatin1Char('.') + QuoteRawName(QStringLiteral("rowid")));
    EXPECT_FALSE(RowID->Visible());
    EXPECT_TRUE(RowID->ReadOnly());
    Table.Last();
    EXPECT_EQ(RowID->AsLargeInt(), 2);
    EXPECT_EQ(Table.FieldByName(QStringLiteral("v"))->AsInteger(), 2);
    Table.Close();
    EXPECT_EQ(Table.FindField(QStringLiteral("rowid")), nullptr) << "the table's own field goes at close";
  }
}

namespace {

// Loses the field of column d and the definition of the last column (the hidden rowid) before the SQL
// dataset completes them.
class TIncompleteQuery : public TDLQuery {
protected:
  void AfterCreateFields() override {
    Fields().Delete(Fields().IndexOf(QStringLiteral("d")));
    FieldDefs().Delete(FieldDefs().Count() - 1);
    TDLQuery::AfterCreateFields();
  }
};

} // namespace

TEST_F(SQLDataSetTest, AColumnWithoutFieldOrDefinitionGetsOne) {
  Db->Execute(QStringLiteral("create table n (a integer, d decimal(8,3), m money); insert into n values (1, 2.5, 3.25);"));
  TIncompleteQuery Q;
  Q.SetDatabase(Db.get());
  Q.SetSQL({QStringLiteral("select * from n")});
  Q.Open();
  auto *D = qobject_cast<TDLFloatField *>(Q.FindField(QStringLiteral("d")));
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Index(), 1) << "at the column's position";
  EXPECT_EQ(D->Size(), 8);
  EXPECT_EQ(D->Precision(), 8);
  EXPECT_EQ(D->Scale(), 3);
  EXPECT_EQ(D->Origin(), QStringLiteral("d"));
  EXPECT_FALSE(D->ReadOnly());
  EXPECT_DOUBLE_EQ(D->AsFloat(), 2.5);
  ASSERT_TRUE(Q.CanModify());
  Q.Edit();
  D->SetAsFloat(4.75);
  Q.Post();
  EXPECT_EQ(Value(QStringLiteral("select d from n")), QStringLiteral("4.75"));

  ASSERT_EQ(Q.FieldDefs().Count(), 4);
  auto *Def = dynamic_cast<TSQLiteFieldDef *>(Q.FieldDefs().Items(3));
  ASSERT_NE(Def, nullptr);
  EXPECT_EQ(Def->Name(), QStringLiteral("tessera._n_rowid_0"));
  EXPECT_EQ(Def->DataType(), ftLargeint);
  EXPECT_EQ(Def->FullSQLType(), QStringLiteral("INTEGER"));
  EXPECT_EQ(Def->SQLType(), QStringLiteral("INTEGER"));
  EXPECT_EQ(Def->Scale(), -1);
  EXPECT_EQ(Def->Attributes(), faHiddenCol | faRequired);
}

// Numbers of floating and currency fields are shown as the field shows them; other stored values as they are.
TEST_F(SQLDataSetTest, DisplayValuesOfFloatAndCurrencyFields) {
  Db->Execute(QStringLiteral("create table p (f real, g real, m money, c numeric(6,2));"
                             "insert into p values (3.14159, 0.1, 12.5, 7), ('abc', 2, 'x', null);"));
  auto Q = Query(QStringLiteral("select * from p"));
  Q->Open();
  Q->FieldByName(QStringLiteral("f"))->SetDisplayFormat(QStringLiteral("0.00"));
  const QLocale Locale = QLocale::system();
  const auto Shown = [&](const char *Name) { return Q->GetActualDisplayValue(Q->FieldByName(QString::fromLatin1(Name))); };
  EXPECT_EQ(Shown("f"), QStringLiteral("3") + Locale.decimalPoint() + QStringLiteral("14"));
  EXPECT_EQ(Shown("g"), QStringLiteral("0") + Locale.decimalPoint() + QStringLiteral("1"));
  EXPECT_EQ(Shown("m"), Locale.toCurrencyString(12.5));
  EXPECT_EQ(Shown("c"), QStringLiteral("7"));
  Q->Next();
  EXPECT_EQ(Shown("f"), QStringLiteral("abc"));
  EXPECT_EQ(Shown("g"), QStringLiteral("2.0")) << "a REAL stays a real";
  EXPECT_EQ(Shown("m"), QStringLiteral("x"));
  EXPECT_EQ(Shown("c"), QString());
}

namespace {

// The sqlite3 program's rows of a query on the test database, one text per row.
QStringList SQLite3Rows(const QString &File, const QString &SQL) {
  const QString Output = TestSupport::RunSQLite3(File, SQL + QStringLiteral(";\n"));
  return Output.isEmpty() ? QStringList() : Output.split(QLatin1Char('\n'));
}

// Row counts around the window size, each in a table of its own, read by a table dataset and by queries whose
// windows continue by rowid, and by queries without such an order (an expression, an ORDER BY): moving to the
// last row reads to the real end and stands there, and the rows are those of one full run.
TEST_F(SQLDataSetTest, LastStandsOnTheLastRowOfTheRealEnd) {
  const QString File = Dir.filePath(QStringLiteral("data.db"));
  for (const qint64 Rows : {0, 1, 511, 512, 513, 1023, 1024, 1025, 2000}) {
    Db->Execute(QStringLiteral("create table r%1 (id integer primary key, v text, u integer not null unique);"
                               "with recursive n(x) as (select 1 union all select x + 1 from n where x < %1)"
                               " insert into r%1 select x * 3, 'v' || (x % 7), (x * 7919) % 10007 from n"
                               " where %1 > 0;")
                    .arg(Rows));
  }
  struct TKind {
    const char *Name;
    const char *SQL; // %1 is the table; empty for the table dataset
    const char *IndexFieldNames;
    const char *DescFields;
    const char *Expected;
  };
  const TKind Kinds[] = {
      {"table", "", "", "", "select id from %1 order by rowid"},
      {"table by a unique key", "", "u", "", "select id from %1 order by u"},
      {"table by the rowid", "", "v;id", "v", "select id from %1 order by v desc, id"},
      {"table by a column", "", "v", "", "select id from %1 order by v"},
      {"query by rowid", "select id, v from %1", "", "", "select id from %1 order by rowid"},
      {"query with an expression", "select id, v || 'x' as w from %1", "", "", "select id from %1 order by rowid"},
      {"query with an order", "select id, v from %1 order by v desc, id", "", "",
       "select id from %1 order by v desc, id"},
  };
  for (const qint64 Rows : {0, 1, 511, 512, 513, 1023, 1024, 1025, 2000}) {
    const QString Name = QStringLiteral("r%1").arg(Rows);
    const qint64 Count = SQLite3Rows(File, QStringLiteral("select count(*) from %1").arg(Name)).value(0).toLongLong();
    ASSERT_EQ(Count, Rows);
    for (const TKind &Kind : Kinds) {
      SCOPED_TRACE(std::string(Kind.Name) + " over " + std::to_string(Rows) + " rows");
      const QStringList Full = SQLite3Rows(File, QString::fromLatin1(Kind.Expected).arg(Name));
      ASSERT_EQ(Full.size(), Rows);
      auto Make = [&]() -> std::unique_ptr<TDLSQLDataSet> {
        if (!*Kind.SQL) {
          auto Table = std::make_unique<TDLTable>();
          Table->SetDatabase(Db.get());
          Table->SetTableName(Name);
          Table->SetIndexFieldNames(QString::fromLatin1(Kind.IndexFieldNames));
          Table->SetDescFields(QString::fromLatin1(Kind.DescFields));
          return Table;
        }
        return Query(QString::fromLatin1(Kind.SQL).arg(Name));
      };
      auto D = Make();
      D->Open();
      D->Last();
      EXPECT_TRUE(D->ValidRecordCount());
      EXPECT_EQ(D->RecordCount(), Count);
      EXPECT_EQ(D->RecNo(), Count);
      EXPECT_TRUE(D->Eof());
      // Only the last window is held, ending at the last row.
      const auto *Window = dynamic_cast<const TDLBufferedData *>(D->Recs());
      ASSERT_NE(Window, nullptr);
      EXPECT_LE(Window->LoadedCount(), DataPageSize);
      EXPECT_EQ(Window->Offset() + Window->LoadedCount(), Count);
      if (Count > 0) {
        EXPECT_EQ(D->FieldByName(QStringLiteral("id"))->AsString(), Full.last());
      }
      if (Count > 1) {
        D->Prior();
        EXPECT_EQ(D->FieldByName(QStringLiteral("id"))->AsString(), Full[Count - 2]);
        EXPECT_EQ(D->RecNo(), Count - 1);
      }
      EXPECT_EQ(Forwards(*D, QStringLiteral("id")), Full);
      EXPECT_EQ(Backwards(*D, QStringLiteral("id")), Full);
      EXPECT_EQ(D->RecordCount(), Count);
      EXPECT_EQ(Db->SQLHandleCount(), 0);

      // A jump past the rows seen so far lands on the row asked for, or on the last one when there are fewer;
      // past an exact count it does nothing.
      auto J = Make();
      J->Open();
      const bool ExactAtOpen = J->ValidRecordCount();
      J->SetRecNo(1000);
      if (Count > 0) {
        const qint64 Landed = ExactAtOpen && Count < 1000 ? 1 : std::min<qint64>(Count, 1000);
        EXPECT_EQ(J->RecNo(), Landed);
        EXPECT_EQ(J->FieldByName(QStringLiteral("id"))->AsString(), Full[Landed - 1]);
      }
      EXPECT_EQ(Forwards(*J, QStringLiteral("id")), Full);
    }
  }
}

// Until it is counted or its end is reached, the record count is room to scroll, and says so.
TEST_F(SQLDataSetTest, ARecordCountSaysWhetherItIsExact) {
  Db->Execute(QStringLiteral("create table t (id integer primary key);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 2000)"
                             " insert into t select x from n;"));
  auto Q = Query(QStringLiteral("select id from t"));
  Q->Open();
  EXPECT_FALSE(Q->ValidRecordCount());
  Q->SetRecNo(700);
  EXPECT_FALSE(Q->ValidRecordCount());
  Q->Last();
  EXPECT_TRUE(Q->ValidRecordCount());
  EXPECT_EQ(Q->RecordCount(), 2000);
  auto Small = Query(QStringLiteral("select id from t where id <= 300"));
  Small->Open();
  EXPECT_TRUE(Small->ValidRecordCount());
  EXPECT_EQ(Small->RecordCount(), 300);
}

// A row that fails to compute while the end is read raises as an error of the first window does, and closes
// the dataset; it never ends the data early.
TEST_F(SQLDataSetTest, AnErrorWhileReadingToTheEndRaisesAndCloses) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, j text);"
                             "with recursive n(x) as (select 1 union all select x + 1 from n where x < 2000)"
                             " insert into t select x, case x when 950 then '{bad' else '{\"a\":' || x || '}' end"
                             " from n;"));
  for (const char *SQL : {"select id, json(j) as j from t", "select id, json(j) as j from t order by id"}) {
    SCOPED_TRACE(SQL);
    auto Q = Query(QString::fromLatin1(SQL));
    Q->Open();
    EXPECT_TRUE(Q->Active());
    EXPECT_THAT(ErrorOf([&] { Q->Last(); }).toStdString(), ::testing::HasSubstr("malformed JSON"));
    EXPECT_FALSE(Q->Active());
    EXPECT_EQ(Db->SQLHandleCount(), 0);
  }
}

// The statements before the one that gives rows run once for the text: a refresh or a new open shows the rows
// again without running them; a statement that failed runs again, the ones before it do not.
TEST_F(SQLDataSetTest, AScriptRunsItsEarlierStatementsOnce) {
  Db->Execute(QStringLiteral("create table log (x); create table t (a); insert into t values (1), (2);"));
  const QString Script = QStringLiteral("insert into log values (1); select a from t");
  auto Q = Query(Script);
  Q->Open();
  EXPECT_EQ(Forwards(*Q, QStringLiteral("a")), (QStringList{"1", "2"}));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from log")), QStringLiteral("1"));
  Q->Refresh();
  Q->Close();
  Q->Open();
  EXPECT_EQ(Forwards(*Q, QStringLiteral("a")), (QStringList{"1", "2"}));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from log")), QStringLiteral("1"));
  // Setting the script again asks for a new run.
  Q->SetSQL({Script});
  Q->Open();
  Q->Refresh();
  EXPECT_EQ(Value(QStringLiteral("select count(*) from log")), QStringLiteral("2"));

  auto F = Query(QStringLiteral("insert into log values (3); insert into missing values (1); select a from t"));
  EXPECT_FALSE(ErrorOf([&] { F->Open(); }).isEmpty());
  EXPECT_FALSE(ErrorOf([&] { F->Open(); }).isEmpty());
  EXPECT_EQ(Value(QStringLiteral("select count(*) from log where x = 3")), QStringLiteral("1"));
  Db->Execute(QStringLiteral("create table missing (y);"));
  F->Open();
  F->Refresh();
  EXPECT_EQ(Value(QStringLiteral("select count(*) from missing")), QStringLiteral("1"));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from log where x = 3")), QStringLiteral("1"));
}

// A REAL shows as the sqlite3 program writes it in every kind of column, an INTEGER as the integer it is; the
// answers of the program are the reference. Each literal goes into a REAL column, an untyped one, an INTEGER
// one (which keeps integral values as integers) and a NUMERIC one, and comes back as a query expression too.
TEST_F(SQLDataSetTest, RealsShowAsTheSqlite3ProgramWritesThem) {
  const QStringList Literals = {
      QStringLiteral("0.0"), QStringLiteral("-0.0"), QStringLiteral("3.0"), QStringLiteral("-3.0"),
      QStringLiteral("0.1"), QStringLiteral("-2.5"), QStringLiteral("1e20"), QStringLiteral("-1e20"),
      QStringLiteral("1.5e-7"), QStringLiteral("1e-5"), QStringLiteral("0.0001"), QStringLiteral("5000000.0"),
      QStringLiteral("123456789012345678.0"), QStringLiteral("100000000000000.0"), QStringLiteral("1e15"),
      QStringLiteral("1e300"), QStringLiteral("-1e-300"), QStringLiteral("1e999"), QStringLiteral("-1e999"),
      QStringLiteral("0.30000000000000004"), QStringLiteral("1.0/3"), QStringLiteral("999999999999999.4"),
      QStringLiteral("9007199254740993.0"), QStringLiteral("6.02214076e23"), QStringLiteral("4.9e-324"),
      QStringLiteral("1.7976931348623157e308"), QStringLiteral("42"), QStringLiteral("-7")};
  const QString File = Db->FileName();
  Db->Execute(QStringLiteral("create table r (v real, x, i integer, n numeric)"));
  for (const QString &Literal : Literals)
    Db->Execute(QStringLiteral("insert into r values (%1, %1, %1, %1)").arg(Literal));
  Db->Execute(QStringLiteral("create view e as select ") + Literals.join(QStringLiteral(", ")));

  const auto Rows = [](TDLSQLDataSet &DataSet) {
    QStringList Lines;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
      QStringList Cells;
      for (int Index = 0; Index < DataSet.FieldCount(); ++Index)
        if (DataSet.Fields()[Index]->Visible())
          Cells << DataSet.GetActualDisplayValue(DataSet.Fields()[Index]);
      Lines << Cells.join(u'|');
    }
    return Lines.join(u'\n');
  };
  auto Table = Query(QStringLiteral("select v, x, i, n from r order by rowid"));
  Table->Open();
  auto Expressions = Query(QStringLiteral("select * from e"));
  Expressions->Open();
  EXPECT_EQ(Rows(*Table), TestSupport::RunSQLite3(File, QStringLiteral("select v, x, i, n from r order by rowid;")));
  EXPECT_EQ(Rows(*Expressions), TestSupport::RunSQLite3(File, QStringLiteral("select * from e;")));
}

// The grid's sort is the dataset's order clause: it stays when a filter is set, changed or cleared, as it stays
// when the rows are refreshed; a new table or statement starts unsorted.
TEST_F(SQLDataSetTest, TheOrderClauseHoldsWithAndWithoutAFilter) {
  Db->Execute(QStringLiteral("create table t (id integer primary key, name text, n integer);"
                             "insert into t values (1, 'c', 10), (2, 'a', 20), (3, 'd', 30), (4, 'b', 40);"));
  const auto Check = [&](TDLSQLDataSet &DataSet) {
    DataSet.Open();
    DataSet.SetOrderClause(QStringLiteral("order by [name] DESC"));
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"3", "1", "4", "2"}));
    DataSet.SetFilterText(QStringLiteral("n > 15"));
    DataSet.SetFiltered(true);
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"3", "4", "2"}));
    DataSet.SetFilterText(QStringLiteral("n < 35"));
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"3", "1", "2"}));
    DataSet.SetFiltered(false);
    EXPECT_EQ(DataSet.OrderClause(), QStringLiteral("order by [name] DESC"));
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"3", "1", "4", "2"}));
    DataSet.SetFilterText(QString());
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"3", "1", "4", "2"}));
    DataSet.Close();
    EXPECT_EQ(DataSet.OrderClause(), QString()) << "closing ends the sort";
    DataSet.Open();
    EXPECT_EQ(Forwards(DataSet, QStringLiteral("id")), (QStringList{"1", "2", "3", "4"}));
  };
  {
    SCOPED_TRACE("table");
    TDLTable Table;
    Table.SetDatabase(Db.get());
    Table.SetTableName(QStringLiteral("t"));
    Check(Table);
  }
  SCOPED_TRACE("query");
  auto Q = Query(QStringLiteral("select * from t"));
  Check(*Q);
}

} // namespace
