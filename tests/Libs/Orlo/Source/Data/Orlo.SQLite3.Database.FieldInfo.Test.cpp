// Tests of the connection's field information against Debian's SQLite: field records and definitions of
// statements and tables, rowid aliases and keys, tracing the columns of a SELECT to their tables, the select
// statement of a table and the filter hand-over.
#include "Orlo.SQLite3.Database.h"

#include "Orlo.Data.FloatField.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.Data.WideStringField.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>

namespace FieldInfoTestClasses {

// Stand-ins for the dataset engine's classes, which the connection recognises by their class names.
class TDLSQLDataSet : public TDataSet {
  Q_OBJECT
public:
  using TDataSet::TDataSet;

protected:
  std::unique_ptr<TFieldDefs> CreateFieldDefs() override { return std::make_unique<TSQLiteFieldDefs>(); }
};

class TDLTable : public TDLSQLDataSet {
  Q_OBJECT
  Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
public:
  using TDLSQLDataSet::TDLSQLDataSet;
  QString TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }

private:
  QString FTableName;
};

} // namespace FieldInfoTestClasses

namespace {

using FieldInfoTestClasses::TDLSQLDataSet;
using FieldInfoTestClasses::TDLTable;

template <typename FieldClass = TField>
FieldClass *AddField(TDataSet &DataSet, const QString &Name, const QString &Origin = QString()) {
  auto Field = std::make_unique<FieldClass>();
  Field->SetFieldName(Name);
  Field->SetOrigin(Origin);
  return static_cast<FieldClass *>(DataSet.Fields().Add(std::move(Field)));
}

class FieldInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Db->SetFileName(Dir.filePath(QStringLiteral("fields.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db->Execute(QStringLiteral(
        "create table t (a integer, b text);"
        "insert into t values (1, 'x');"
        "create table shadowed (rowid text, b);"
        "create table hidden (rowid, _rowid_, oid);"
        "create table w (a text primary key, b) without rowid;"
        "create table pk2 (x, a text, b integer, c, primary key (b, a));"
        "create table \"my table\" (\"my col\" text primary key, v) without rowid;"
        "create table typed (n numeric(10,2), f float, v varchar(20), g guid, m text, i integer not null "
        "default 7, e);"
        "create view v as select a, b from t;"
        "create virtual table docs using fts5(body);"));
  }

  QStringList RowIDs(const QString &Table) {
    QStringList List;
    Db->GetRowIDFields(Table, List);
    return List;
  }

  static QString Message(const std::function<void()> &Body) { return SQLiteTestLibraries::RaisedMessage(Body); }

  struct TTrace {
    TFieldInfoRecs Fields;
    TTableInfoRecs Tables;
  };
  TTrace Trace(const QString &SQL, const TDataSet *DataSet = nullptr) {
    TTrace Result;
    TDLSQLDataSet Empty;
    Db->GetFieldInfoFromSQL(SQL, Result.Fields, Result.Tables, DataSet ? DataSet : &Empty);
    return Result;
  }
  static QStringList FinalNames(const TTrace &T) {
    QStringList Names;
    for (const TFieldInfoRec &Rec : T.Fields)
      Names << Rec.FinalName;
    return Names;
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
};

} // namespace

TEST_F(FieldInfoTest, FieldRecordsOfAStatement) {
  TFieldRecordArray Fields;
  Db->GetFieldsFromSQL(QStringLiteral("select n, f, v, m, i, 1 + 1, e, n as N, n from typed"), Fields);
  ASSERT_EQ(Fields.size(), 9u);
  struct TCase {
    QString Name, Original, FullType, SQLType;
    TFieldType Type;
    int Size, Precision, Scale;
  } Cases[] = {
      {"n", "n", "numeric(10,2)", "numeric", ftFloat, 10, 10, 2},
      {"f", "f", "float", "float", ftFloat, 0, 0, -1},
      {"v", "v", "varchar(20)", "varchar", ftWideString, 20, 20, -1},
      // The engine writes the standard type names in capitals.
      {"m", "m", "TEXT", "TEXT", ftWideString, 0, 0, -1},
      {"i", "i", "INTEGER", "INTEGER", ftLargeint, 0, 0, -1},
      // An expression has no declared type and stays a wide string.
      {"1 + 1", "1 + 1", "", "", ftWideString, 0, 0, -1},
      {"e", "e", "", "", ftWideString, 0, 0, -1},
      // Equal names, letter case ignored, are numbered from the engine's name.
      {"N_1", "N", "numeric(10,2)", "numeric", ftFloat, 10, 10, 2},
      {"n_2", "n", "numeric(10,2)", "numeric", ftFloat, 10, 10, 2},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Cases[I].Name.toStdString());
    const TFieldRecord &F = Fields[I];
    EXPECT_EQ(F.FieldName, Cases[I].Name);
    EXPECT_EQ(F.OriginalFieldName, Cases[I].Original);
    EXPECT_EQ(F.FullSQLType, Cases[I].FullType);
    EXPECT_EQ(F.SQLType, Cases[I].SQLType);
    EXPECT_EQ(F.DataType, Cases[I].Type);
    EXPECT_EQ(F.Size, Cases[I].Size);
    EXPECT_EQ(F.Precision, Cases[I].Precision);
    EXPECT_EQ(F.Scale, Cases[I].Scale);
    EXPECT_FALSE(F.Required);
  }
  EXPECT_TRUE(Message([&] { Db->GetFieldsFromSQL(QStringLiteral("select nope from typed"), Fields); })
                  .startsWith(QStringLiteral("no such column: nope")));
  Db->SetConnected(false);
  EXPECT_EQ(Message([&] { Db->GetFieldsFromSQL(QStringLiteral("select 1"), Fields); }),
            QStringLiteral("Database not connected."));
}

TEST_F(FieldInfoTest, DeclaredTypesTheEngineAcceptsAlwaysOpen) {
  Db->Execute(QStringLiteral(
      "create table odd (a varchar(1e3), b decimal(10, 2), c numeric(+3), d char( 10 ), e varchar(-5),"
      " f text(2147483648), g \"a(b\", h [x)y](10), i int(0x10));"
      "insert into odd values ('a', 1.5, 3, 'd', 'e', 'f', 'g', 'h', 16);"));
  struct TCase {
    QString Name, SQLType;
    TFieldType Type;
    int Size, Scale;
  } Cases[] = {
      {"a", "varchar", ftWideString, 0, -1}, {"b", "decimal", ftFloat, 10, 2},
      {"c", "numeric", ftFloat, 3, -1},      {"d", "char", ftWideString, 10, -1},
      {"e", "varchar", ftWideString, 0, -1}, {"f", "text", ftWideString, 0, -1},
      // Quoted type names with parentheses of their own are read by the text before the first "(".
      {"g", "a", ftWideString, 0, -1},       {"h", "x)y]", ftWideString, 0, -1},
      {"i", "int", ftLargeint, 0, -1},
  };
  TFieldRecordArray TableFields, StatementFields;
  Db->GetFields(QStringLiteral("odd"), TableFields);
  Db->GetFieldsFromSQL(QStringLiteral("select * from odd"), StatementFields);
  ASSERT_EQ(TableFields.size(), std::size(Cases));
  ASSERT_EQ(StatementFields.size(), std::size(Cases));
  for (size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Cases[I].Name.toStdString());
    for (const TFieldRecord &F : {TableFields[I], StatementFields[I]}) {
      EXPECT_EQ(F.FieldName, Cases[I].Name);
      EXPECT_EQ(F.SQLType, Cases[I].SQLType);
      EXPECT_EQ(F.DataType, Cases[I].Type);
      EXPECT_EQ(F.Size, Cases[I].Size);
      EXPECT_EQ(F.Scale, Cases[I].Scale);
    }
  }
  TDLSQLDataSet DataSet;
  auto Handle = Db->CreateSQLHandle(QStringLiteral("select * from odd"));
  Db->Prepare(Handle.get());
  Db->InitializeFieldDefs(Handle.get(), &DataSet);
  EXPECT_EQ(DataSet.FieldDefs().Count(), static_cast<int>(std::size(Cases)));
  const TTrace T = Trace(QStringLiteral("select * from odd"));
  ASSERT_EQ(T.Fields.size(), static_cast<qsizetype>(std::size(Cases)));
  EXPECT_EQ(T.Fields[7].DeclaredType, QStringLiteral("x)y](10"));
  EXPECT_EQ(T.Fields[7].DataType, ftWideString);
}

TEST_F(FieldInfoTest, FieldDefinitionsFollowTheDataSet) {
  TDLTable Table;
  Table.SetTableName(QStringLiteral("typed"));
  // A field the dataset already has decides type and size, and its precision and scale are kept.
  auto *Number = AddField<TDLFloatField>(Table, QStringLiteral("n"));
  Number->SetPrecision(8);
  Number->SetScale(3);
  auto Handle = Db->CreateSQLHandle(QStringLiteral("select n, v, g, m, i, e from typed"));
  Db->Prepare(Handle.get());
  Db->InitializeFieldDefs(Handle.get(), &Table);

  auto &Defs = static_cast<TSQLiteFieldDefs &>(Table.FieldDefs());
  ASSERT_EQ(Defs.Count(), 6);
  struct TCase {
    QString Name;
    TFieldType Type;
    int Size, Precision, Scale;
    bool Required;
    QString FullType, Default;
  } Cases[] = {
      {"n", ftFloat, 0, 8, 3, false, "numeric(10,2)", ""},
      {"v", ftWideString, 20, 20, -1, false, "varchar(20)", ""},
      {"g", ftGuid, 38, 0, -1, false, "guid", ""},
      // A text column without a length is a memo.
      {"m", ftWideMemo, 0, 0, -1, false, "TEXT", ""},
      {"i", ftLargeint, 0, 0, -1, true, "INTEGER", ""},
      {"e", ftWideMemo, 0, 0, -1, false, "", ""},
  };
  for (int I = 0; I < Defs.Count(); ++I) {
    SCOPED_TRACE(Cases[I].Name.toStdString());
    const TSQLiteFieldDef *Def = Defs.SQLiteItems(I);
    EXPECT_EQ(Def->Name(), Cases[I].Name);
    EXPECT_EQ(Def->DataType(), Cases[I].Type);
    EXPECT_EQ(Def->Size(), Cases[I].Size);
    EXPECT_EQ(Def->Precision(), Cases[I].Precision);
    EXPECT_EQ(Def->Scale(), Cases[I].Scale);
    EXPECT_EQ(Def->Required(), Cases[I].Required);
    EXPECT_EQ(Def->FullSQLType(), Cases[I].FullType);
    EXPECT_EQ(Def->OriginalFieldName(), Cases[I].Name);
  }

  // Only a table dataset learns the NOT NULL flags; a rebuild starts afresh.
  TDLSQLDataSet Query;
  Db->InitializeFieldDefs(Handle.get(), &Query);
  ASSERT_EQ(Query.FieldDefs().Count(), 6);
  EXPECT_FALSE(Query.FieldDefs().Items(4)->Required());
  Db->InitializeFieldDefs(Handle.get(), &Query);
  EXPECT_EQ(Query.FieldDefs().Count(), 6);
  EXPECT_EQ(Query.FieldDefs().Items(0)->DataType(), ftFloat);
  EXPECT_EQ(static_cast<TSQLiteFieldDefs &>(Query.FieldDefs()).SQLiteItems(0)->Scale(), 2);
}

TEST_F(FieldInfoTest, FieldDefinitionScale) {
  TSQLiteFieldDefs Defs;
  Defs.Add(QStringLiteral("a"), ftFloat, 0, false);
  EXPECT_EQ(Defs.SQLiteItems(0)->Scale(), -1);
  auto *Blank = static_cast<TSQLiteFieldDef *>(Defs.AddFieldDef());
  EXPECT_EQ(Blank->Scale(), 0);
}

TEST_F(FieldInfoTest, FieldsOfATable) {
  TFieldRecordArray Fields;
  Db->GetFields(QStringLiteral("typed"), Fields);
  ASSERT_EQ(Fields.size(), 7u);
  EXPECT_EQ(Fields[0].FieldName, QStringLiteral("n"));
  EXPECT_EQ(Fields[0].FullSQLType, QStringLiteral("numeric(10,2)"));
  EXPECT_EQ(Fields[0].SQLType, QStringLiteral("numeric"));
  EXPECT_EQ(Fields[0].Size, 10);
  EXPECT_EQ(Fields[0].Scale, 2);
  EXPECT_EQ(Fields[0].Precision, 0);
  EXPECT_TRUE(Fields[0].OriginalFieldName.isEmpty());
  EXPECT_TRUE(Fields[5].Required);
  EXPECT_EQ(Fields[5].DefaultValue, QStringLiteral("7"));
  EXPECT_FALSE(Fields[6].Required);
  EXPECT_EQ(Fields[6].DataType, ftWideString);

  // A qualified name reads that schema; an unknown table has no columns.
  Db->Execute(QStringLiteral("create temp table tt (z text not null)"));
  Db->GetFields(QStringLiteral("temp.tt"), Fields);
  ASSERT_EQ(Fields.size(), 1u);
  EXPECT_TRUE(Fields[0].Required);
  // Unqualified, a temporary table or view is found, as the other look-ups find it.
  Db->Execute(QStringLiteral("create temp view tv as select z, z as y from tt"));
  Db->GetFields(QStringLiteral("tt"), Fields);
  ASSERT_EQ(Fields.size(), 1u);
  EXPECT_EQ(Fields[0].FieldName, QStringLiteral("z"));
  EXPECT_TRUE(Fields[0].Required);
  Db->GetFields(QStringLiteral("tv"), Fields);
  EXPECT_EQ(Fields.size(), 2u);
  Db->GetFields(QStringLiteral("main.tt"), Fields);
  EXPECT_TRUE(Fields.empty());
  Db->GetFields(QStringLiteral("nothing"), Fields);
  EXPECT_TRUE(Fields.empty());

  QStringList Names;
  Db->GetFieldNamesFromTable(QStringLiteral("my table"), Names);
  EXPECT_EQ(Names, QStringList({"my col", "v"}));
  QHash<QString, QString> Types;
  auto Handle = Db->CreateSQLHandle(QStringLiteral("select n as x, v as x, e from typed"));
  Db->Prepare(Handle.get());
  Db->GetDeclaredTypes(Handle.get(), Types);
  EXPECT_EQ(Types.size(), 2);
  EXPECT_EQ(Types.value(QStringLiteral("x")), QStringLiteral("varchar(20)"));
  EXPECT_EQ(Types.value(QStringLiteral("e")), QString());
}

TEST_F(FieldInfoTest, RowIDAliasesAndKeys) {
  Db->Execute(QStringLiteral("create temp table tmp (k text primary key)"));
  struct TCase {
    QString Table;
    QStringList Aliases;
    QString Keys;
    bool IsTable;
  } Cases[] = {
      {"t", {"rowid", "_rowid_", "oid"}, "rowid", true},
      {"T", {"rowid", "_rowid_", "oid"}, "rowid", true},
      {"shadowed", {"_rowid_", "oid"}, "_rowid_", true},
      {"hidden", {}, "", true},
      // Without a rowid the key comes from the primary key in key order, column-level keys included.
      {"w", {}, "a", true},
      {"pk2", {"rowid", "_rowid_", "oid"}, "rowid", true},
      {"\"my table\"", {}, "[my col]", true},
      {"v", {}, "", false},
      {"docs", {}, "", false},
      {"nothing", {}, "", false},
      {"tmp", {"rowid", "_rowid_", "oid"}, "rowid", true},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Table.toStdString());
    EXPECT_EQ(RowIDs(Case.Table), Case.Aliases);
    EXPECT_EQ(Db->GetRowIDFieldName(Case.Table), Case.Aliases.value(0));
    EXPECT_EQ(Db->GetKeyFieldNames(Case.Table), Case.Keys);
    EXPECT_EQ(Db->IsTable(Case.Table), Case.IsTable);
  }
  EXPECT_TRUE(Db->IsRowIDField(QStringLiteral("t"), QStringLiteral("ROWID")));
  EXPECT_FALSE(Db->IsRowIDField(QStringLiteral("shadowed"), QStringLiteral("rowid")));
  EXPECT_FALSE(Db->IsRowIDField(QStringLiteral("w"), QStringLiteral("rowid")));
}

TEST_F(FieldInfoTest, LookUpsDoNotCreateTheTempSchema) {
  QStringList Before;
  Db->GetDatabaseNames(Before);
  ASSERT_FALSE(Before.contains(QStringLiteral("temp")));
  EXPECT_FALSE(Db->ViewExists(QStringLiteral("nothing")));
  EXPECT_FALSE(Db->ObjectExists(QStringLiteral("nothing")));
  EXPECT_TRUE(Db->GetObjectDDL(QString(), QStringLiteral("nothing")).isEmpty());
  EXPECT_FALSE(Db->IsTempTrigger(QStringLiteral("nothing")));
  EXPECT_FALSE(Db->IsTable(QStringLiteral("nothing")));
  EXPECT_EQ(Db->GetKeyFieldNames(QStringLiteral("w")), QStringLiteral("a"));
  Db->RefreshDatabaseList();
  QStringList After;
  Db->GetDatabaseNames(After);
  EXPECT_EQ(After, Before);
}

TEST_F(FieldInfoTest, TracesTheColumnsOfASelect) {
  // A star expands into the table's columns.
  TTrace Star = Trace(QStringLiteral("select * from t"));
  ASSERT_EQ(Star.Fields.size(), 2);
  ASSERT_EQ(Star.Tables.size(), 1);
  EXPECT_EQ(Star.Fields[0].TableIndex, 0);
  EXPECT_EQ(Star.Fields[1].TableIndex, 0);
  EXPECT_EQ(Star.Fields[1].FieldName, QStringLiteral("b"));
  EXPECT_EQ(Star.Fields[0].DeclaredType, QStringLiteral("INTEGER"));
  EXPECT_EQ(Star.Fields[0].DataType, ftLargeint);
  EXPECT_EQ(Star.Fields[1].DataType, ftWideString);
  EXPECT_EQ(Star.Tables[0].RowIDIndex, -1);
  EXPECT_EQ(Star.Tables[0].RowIDField, QStringLiteral("rowid"));
  // Keys come from a primary key only; the dataset keys such a table by its rowid column.
  EXPECT_TRUE(Star.Tables[0].KeyFieldNames.isEmpty());

  // The rowid selected before the star is found by position.
  TTrace RowID = Trace(QStringLiteral("select rowid, * from t"));
  EXPECT_EQ(FinalNames(RowID), QStringList({"rowid", "a", "b"}));
  EXPECT_EQ(RowID.Tables[0].RowIDIndex, 0);
  EXPECT_EQ(RowID.Tables[0].RowIDField, QStringLiteral("rowid"));

  // The same column twice: numbered final names and no key.
  TTrace Twice = Trace(QStringLiteral("select a, a from t"));
  EXPECT_EQ(FinalNames(Twice), QStringList({"a", "a_1"}));
  EXPECT_TRUE(Twice.Tables[0].KeyFieldNames.isEmpty());
  EXPECT_TRUE(Twice.Tables[0].OriginKeyFieldNames.isEmpty());

  // An alias that renames a column: the engine's name is the final name, and no key.
  TTrace Alias = Trace(QStringLiteral("select a as x, rowid from t"));
  EXPECT_EQ(FinalNames(Alias), QStringList({"x", "rowid"}));
  EXPECT_EQ(Alias.Fields[0].FieldName, QStringLiteral("a"));
  EXPECT_EQ(Alias.Fields[0].FieldAlias, QStringLiteral("x"));
  EXPECT_EQ(Alias.Fields[0].DeclaredType, QStringLiteral("INTEGER"));
  EXPECT_EQ(Alias.Tables[0].RowIDIndex, 1);
  EXPECT_TRUE(Alias.Tables[0].KeyFieldNames.isEmpty());
}

TEST_F(FieldInfoTest, KeysOfTracedTables) {
  struct TCase {
    QString SQL;
    QString Keys, OriginKeys, RowIDField;
    int RowIDIndex;
  } Cases[] = {
      // A WITHOUT ROWID table is keyed by its primary key, in key order, when every key column is selected.
      {"select b, a from w", "[a]", "[a]", "", -1},
      {"select b from w", "", "", "", -1},
      {"select * from \"my table\"", "[my col]", "[my col]", "", -1},
      // A rowid table with a composite primary key is keyed by it in key order, not column order.
      {"select x, a, b from pk2", "[b];[a]", "[b];[a]", "rowid", -1},
      {"select x, a as a, b as B from pk2", "[b];[a]", "[b];[a]", "rowid", -1},
      {"select rowid, x from pk2", "", "", "rowid", 0},
      {"select \"rowid\", _rowid_ from shadowed", "", "", "_rowid_", 1},
      {"select * from t", "", "", "rowid", -1},
      // A view has no rowid and no key.
      {"select a, b from v", "", "", "", -1},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.SQL.toStdString());
    const TTrace T = Trace(Case.SQL);
    ASSERT_EQ(T.Tables.size(), 1);
    EXPECT_EQ(T.Tables[0].KeyFieldNames, Case.Keys);
    EXPECT_EQ(T.Tables[0].OriginKeyFieldNames, Case.OriginKeys);
    EXPECT_EQ(T.Tables[0].RowIDField, Case.RowIDField);
    EXPECT_EQ(T.Tables[0].RowIDIndex, Case.RowIDIndex);
  }
}

TEST_F(FieldInfoTest, KeywordNamesComeBackQuoted) {
  // Written bare, "order" is a syntax error and current_date is today's date, which matches no key or every
  // key; the names the connection hands out must address exactly the row meant.
  Db->Execute(QStringLiteral(
      "create table \"order\" (\"current_date\" text primary key, \"select\" text) without rowid;"
      "insert into \"order\" values ('k1', 'one'), ('k2', 'two'), (date('now'), 'today');"));
  QStringList Tables;
  Db->GetTableNames(QStringLiteral("main"), Tables, false, false, false);
  ASSERT_TRUE(Tables.contains(QStringLiteral("[order]"))) << Tables.join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(Tables.contains(QStringLiteral("order")));
  const QString Key = Db->GetKeyFieldNames(QStringLiteral("order"));
  EXPECT_EQ(Key, QStringLiteral("[current_date]"));

  const TTrace T = Trace(QStringLiteral("select * from \"order\""));
  ASSERT_EQ(T.Tables.size(), 1);
  EXPECT_EQ(T.Tables[0].TableName, QStringLiteral("[order]"));
  EXPECT_EQ(T.Tables[0].KeyFieldNames, QStringLiteral("[current_date]"));

  Db->Execute(QStringLiteral("update %1 set %2 = 'changed' where %3 = ?")
                  .arg(Tables.at(Tables.indexOf(QStringLiteral("[order]"))),
                       QuoteIdentifierIfNeeded(QStringLiteral("select")), Key),
              QVariantList{QStringLiteral("k2")});
  EXPECT_EQ(Db->GetChanges(), 1);
  QStringList Values;
  Db->GetValues(QStringLiteral("select \"select\" from \"order\" order by \"select\""), Values);
  EXPECT_EQ(Values, QStringList({QStringLiteral("changed"), QStringLiteral("one"), QStringLiteral("today")}));
}

TEST_F(FieldInfoTest, TwoSourcesAndPersistentFields) {
  Db->Execute(QStringLiteral("create table u (b text, c real)"));
  // An unqualified column both tables have belongs to the first in FROM order; no keys for two tables.
  TTrace Two = Trace(QStringLiteral("select b, c from t join u using (b)"));
  ASSERT_EQ(Two.Tables.size(), 2);
  EXPECT_EQ(Two.Fields[0].TableIndex, 0);
  EXPECT_EQ(Two.Fields[0].DeclaredType, QStringLiteral("TEXT"));
  EXPECT_EQ(Two.Fields[1].TableIndex, 1);
  EXPECT_EQ(Two.Fields[1].DeclaredType, QStringLiteral("REAL"));
  EXPECT_TRUE(Two.Tables[0].KeyFieldNames.isEmpty());
  EXPECT_EQ(Two.Tables[1].RowIDField, QStringLiteral("rowid"));

  TTrace Aliased = Trace(QStringLiteral("select q.b, u.b from t as q, u"));
  EXPECT_EQ(FinalNames(Aliased), QStringList({"b", "b_1"}));
  EXPECT_EQ(Aliased.Fields[1].TableIndex, 1);

  // Persistent fields limit the columns.
  TDLSQLDataSet DataSet;
  AddField(DataSet, QStringLiteral("b"));
  TTrace Limited = Trace(QStringLiteral("select a, b from t"), &DataSet);
  ASSERT_EQ(Limited.Fields.size(), 1);
  EXPECT_EQ(Limited.Fields[0].FinalName, QStringLiteral("b"));
  EXPECT_EQ(Limited.Fields[0].DeclaredType, QStringLiteral("TEXT"));
}

TEST_F(FieldInfoTest, NamesThatLookQuotedAreTracedAsThemselves) {
  Db->Execute(QStringLiteral("create table br (z real); create table \"[br]\" (\"[x]\" text primary key) without rowid"));
  const TTrace T = Trace(QStringLiteral("select * from \"[br]\""));
  ASSERT_EQ(T.Fields.size(), 1);
  EXPECT_EQ(T.Fields[0].FieldName, QStringLiteral("[x]"));
  EXPECT_EQ(T.Fields[0].DeclaredType, QStringLiteral("TEXT"));
  ASSERT_EQ(T.Tables.size(), 1);
  EXPECT_EQ(UnquoteIdentifier(T.Tables[0].TableName), QStringLiteral("[br]"));
  EXPECT_EQ(T.Tables[0].OriginKeyFieldNames, QStringLiteral("\"[x]\""));
  EXPECT_EQ(Db->GetKeyFieldNames(QStringLiteral("\"[br]\"")), QStringLiteral("\"[x]\""));
}

TEST_F(FieldInfoTest, UntraceableSelectsRaise) {
  TFieldInfoRecs Fields;
  TTableInfoRecs Tables;
  TDLSQLDataSet DataSet;
  EXPECT_EQ(Message([&] {
              Db->GetFieldInfoFromSQL(QStringLiteral("select s.b, 1 from t, t as s"), Fields, Tables, &DataSet);
            }).left(17).toStdString(),
            "Assertion failure");
  EXPECT_TRUE(
      Message([&] { Db->GetFieldInfoFromSQL(QStringLiteral("select * from gone"), Fields, Tables, &DataSet); })
          .startsWith(QStringLiteral("no such table: gone")));
  // Without a FROM clause there is nothing to trace: only the engine's names.
  Db->GetFieldInfoFromSQL(QStringLiteral("select 1 as one"), Fields, Tables, &DataSet);
  ASSERT_EQ(Fields.size(), 1);
  EXPECT_EQ(Fields[0].FinalName, QStringLiteral("one"));
  EXPECT_TRUE(Tables.isEmpty());
  // A statement that is not a SELECT is prepared for its names only, never run.
  Db->GetFieldInfoFromSQL(QStringLiteral("delete from t"), Fields, Tables, &DataSet);
  EXPECT_TRUE(Fields.isEmpty());
  EXPECT_TRUE(Tables.isEmpty());
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

TEST_F(FieldInfoTest, SelectStatementOfATable) {
  const QStringList Fields = {QStringLiteral("a"), QStringLiteral("my col")};
  struct TCase {
    QString Table;
    const QStringList *Fields;
    QString SQL;
  } Cases[] = {
      {"t", nullptr, "select rowid as rowid, * from [t]"},
      {"t", &Fields, "select rowid as rowid, [a], [my col] from [t]"},
      {"shadowed", nullptr, "select _rowid_ as _rowid_, * from [shadowed]"},
      {"w", nullptr, "select * from [w]"},
      {"v", nullptr, "select * from [v]"},
      {"main.docs", nullptr, "select * from [main].[docs]"},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Table.toStdString());
    EXPECT_EQ(Db->GetSelectSQL(Case.Table, Case.Fields), Case.SQL);
  }
}

TEST_F(FieldInfoTest, FilterExpressionsLeaveOutFieldsTheSQLCannotCompare) {
  TDLSQLDataSet DataSet;
  AddField(DataSet, QStringLiteral("a"));
  AddField(DataSet, QStringLiteral("shown"), QStringLiteral("b"));
  EXPECT_EQ(Db->FixFilterExpression(QStringLiteral("a = 1"), &DataSet), QStringLiteral("a = 1"));
  // A field shown under another name than its column's is filtered in memory.
  EXPECT_TRUE(Db->FixFilterExpression(QStringLiteral("shown = 'x'"), &DataSet).isEmpty());
  // The engine ignores ASCII case only: a column "é" cannot be reached under the name "É", while "A" reaches "a".
  TDLSQLDataSet Accented;
  AddField(Accented, QStringLiteral("\u00C9"), QStringLiteral("\u00E9"));
  AddField(Accented, QStringLiteral("A"), QStringLiteral("a"));
  EXPECT_TRUE(Db->FixFilterExpression(QStringLiteral("\u00C9 = 1"), &Accented).isEmpty());
  EXPECT_EQ(Db->FixFilterExpression(QStringLiteral("A = 1"), &Accented), QStringLiteral("A = 1"));
  // The same field of a plain dataset is compared by the SQL.
  TDataSet Plain;
  AddField(Plain, QStringLiteral("shown"), QStringLiteral("b"));
  EXPECT_FALSE(Db->FixFilterExpression(QStringLiteral("shown = 'x'"), &Plain).isEmpty());
}

TEST_F(FieldInfoTest, TypeMappingCallsUseTheConnectionsTable) {
  QString Type, Size, Scale = QStringLiteral("stale");
  Db->SQLStrToDataType(QStringLiteral("decimal(12, 4)"), Type, Size, Scale);
  EXPECT_EQ(Type, QStringLiteral("decimal"));
  EXPECT_EQ(Size, QStringLiteral("12"));
  EXPECT_EQ(Scale, QStringLiteral(" 4"));
  TFieldType DataType = ftUnknown;
  int N = 0, S = 0;
  Db->SQLStrToDataType(QStringLiteral("varchar"), DataType, N, S);
  EXPECT_EQ(DataType, ftWideString);
  EXPECT_EQ(N, 0);
  EXPECT_EQ(S, -1);
  EXPECT_EQ(Message([&] { Db->SQLStrToDataType(QStringLiteral("numeric(10)x"), DataType, N, S); }),
            QStringLiteral("Error reading field size"));
  // The engine installs its own text and number field classes at registration.
  EXPECT_EQ(TDLSQLiteDatabase::GetFieldClass(ftFloat), &TDLFloatField::staticMetaObject);
  EXPECT_EQ(TDLSQLiteDatabase::GetFieldClass(ftWideString), &TDLWideStringField::staticMetaObject);
}

TEST_F(FieldInfoTest, NumberedNamesKeepTheEnginesNameWhole) {
  // A name holding "%1" or "%2" is numbered as it is, not read as a format.
  const QString SQL = QStringLiteral("select 1 as \"p%1\", 2 as \"p%1\", 3 as \"x%2\", 4 as \"x%2\", a as \"x%2_1\" from t");
  const QStringList Expected = {"p%1", "p%1_1", "x%2", "x%2_1", "x%2_1_1"};
  TFieldRecordArray Fields;
  Db->GetFieldsFromSQL(SQL, Fields);
  QStringList Names;
  for (const TFieldRecord &Rec : Fields)
    Names << Rec.FieldName;
  EXPECT_EQ(Names, Expected);
  TFieldInfoRecs Infos;
  TTableInfoRecs Tables;
  TDLSQLDataSet DataSet;
  // The literals cannot be traced, so the declared-type step raises; the final names are made before it.
  const QString Raised = Message([&] { Db->GetFieldInfoFromSQL(SQL, Infos, Tables, &DataSet); });
  EXPECT_TRUE(Raised.startsWith(QStringLiteral("Assertion failure"))) << Raised.toStdString();
  Names.clear();
  for (const TFieldInfoRec &Rec : std::as_const(Infos))
    Names << Rec.FinalName;
  EXPECT_EQ(Names, Expected);
}

TEST_F(FieldInfoTest, StatementsAreFinalizedWhenACallRaises) {
  // The texts of the statements open on the connection (it keeps a few of its own, and so does FTS5).
  void *const Library = SQLiteTestLibraries::SharedSQLiteDriver().DLLHandle();
  const auto NextStmt = reinterpret_cast<void *(*)(void *, void *)>(dlsym(Library, "sqlite3_next_stmt"));
  const auto StmtSQL = reinterpret_cast<const char *(*)(void *)>(dlsym(Library, "sqlite3_sql"));
  ASSERT_NE(NextStmt, nullptr);
  ASSERT_NE(StmtSQL, nullptr);
  const auto OpenStatements = [&] {
    QStringList Texts;
    for (void *Stmt = NextStmt(Db->Handle(), nullptr); Stmt; Stmt = NextStmt(Db->Handle(), Stmt))
      Texts << QString::fromUtf8(StmtSQL(Stmt));
    Texts.sort();
    return Texts;
  };
  // An AfterPrepare handler that raises once the statement was made, for the statement Target picks.
  std::function<bool(const QString &)> Target;
  Db->SetAfterPrepare(TSQLAfterEvent(this, "raise", [&Target](QObject *, const QString &SQL, int) {
    if (Target && Target(SQL))
      throw Exception(QStringLiteral("handler failed"));
  }));
  TDLSQLDataSet DataSet;
  struct TCase {
    const char *Name;
    std::function<void()> Call;
    std::function<bool(const QString &)> Target;
  } Cases[] = {
      {"field names",
       [&] {
         QStringList List;
         Db->GetFieldNamesFromSQL(QStringLiteral("select a from t"), List);
       },
       [](const QString &SQL) { return SQL == QLatin1String("select a from t"); }},
      {"engine names of the traced statement",
       [&] {
         TFieldInfoRecs Fields;
         TTableInfoRecs Tables;
         Db->GetFieldInfoFromSQL(QStringLiteral("select a from t"), Fields, Tables, &DataSet);
       },
       [](const QString &SQL) { return SQL == QLatin1String("select a from t"); }},
      {"declared-type probe",
       [&] {
         TFieldInfoRecs Fields;
         TTableInfoRecs Tables;
         Db->GetFieldInfoFromSQL(QStringLiteral("select a from t"), Fields, Tables, &DataSet);
       },
       [](const QString &SQL) { return SQL.startsWith(QLatin1String("select [t].")); }},
      // The catalog look-ups hold no guard of their own: the prepare itself lets nothing open.
      {"catalog look-up", [&] { Db->ObjectExists(QStringLiteral("t")); },
       [](const QString &SQL) { return SQL.contains(QLatin1String("sqlite_master")); }},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const QStringList Before = OpenStatements();
    Target = Case.Target;
    EXPECT_EQ(Message(Case.Call), QStringLiteral("handler failed"));
    Target = nullptr;
    EXPECT_EQ(OpenStatements(), Before);
  }
  Db->SetAfterPrepare(TSQLAfterEvent());
}

#include "Orlo.SQLite3.Database.FieldInfo.Test.moc"
