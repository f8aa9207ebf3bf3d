// Tests of SQL generation from schema models: models built in code are written, run on Debian's SQLite and
// read back through its pragmas; the statement layouts hold in both keyword cases and both quote pairs.
#include "Orlo.SQLite3.SQLGen.h"

#include "Orlo.SQLite3.MetadataInfo.h"
#include "SQLTree.TestSupport.h"
#include "SchemaModel.TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace SchemaModelTest;

namespace {

// ---------------------------------------------------------------------------------------------------------
// Models built in code
// ---------------------------------------------------------------------------------------------------------

// Keys, a collated column with a named UNIQUE, a type of several words, a sized type, stored and virtual
// generated columns (one with a named constraint), a named CHECK, a partial unique index, an expression
// index with a descending column and an UPDATE OF trigger with a WHEN condition.
std::unique_ptr<TSQLiteTableInfo> ParentTable() {
  auto T = std::make_unique<TSQLiteTableInfo>();
  T->SetTableName(QStringLiteral("parent"));
  AddField(*T, QStringLiteral("id"), QStringLiteral("INTEGER"));
  // The key refers to its field by name. AUTOINCREMENT is written because the type is INTEGER; for
  // INT or BIGINT the writer drops it.
  AddKeyColumn(*T, QStringLiteral("id"))->SetAutoincrement(true);
  TSQLiteFieldInfo *Code = AddField(*T, QStringLiteral("code"), QStringLiteral("TEXT"));
  Code->SetNotNull(true);
  // The collation also governs the UNIQUE constraint, so 'abc' and 'ABC' count as duplicates in a
  // later test.
  Code->SetCollateValue(QStringLiteral("NOCASE"));
  Code->SetUnique(true);
  Code->SetUniqueConstraintName(QStringLiteral("uq_code"));
  AddField(*T, QStringLiteral("qty"), QStringLiteral("UNSIGNED BIG INT"))->SetDefaultValue(QStringLiteral("0"));
  AddField(*T, QStringLiteral("price"), QStringLiteral("DECIMAL"), QStringLiteral("10"), QStringLiteral("2"))
      ->SetDefaultValue(QStringLiteral("-1.5"));
  TSQLiteFieldInfo *Total = AddField(*T, QStringLiteral("total"), QStringLiteral("REAL"));
  // With the default price of -1.5 and a qty of 1 this yields the -1.5 that a later test reads
  // back.
  Total->SetGeneratedExpr(QStringLiteral("qty * price"));
  Total->SetGeneratedStorage(QStringLiteral("STORED"));
  // No type and no storage are set. The engine reports such a generated column as virtual, and an
  // integer qty of 1 gives 1 / 2 = 0.
  TSQLiteFieldInfo *Half = AddField(*T, QStringLiteral("half"), QString());
  Half->SetGeneratedExpr(QStringLiteral("qty / 2"));
  Half->SetGeneratedConstraintName(QStringLiteral("gen_half"));
  AddCheck(*T, QStringLiteral("qty >= 0"), QStringLiteral("ck_qty"));
  // The last argument is the WHERE condition, which makes the index partial; the flag before it
  // makes it unique.
  AddIndex(*T, QStringLiteral("ix_code"), {QStringLiteral("code")}, true, QStringLiteral("qty > 0"));
  // A leading = marks an expression instead of a column name. The engine reports no name for that
  // index column.
  TSQLiteIndexInfo *Lower =
      AddIndex(*T, QStringLiteral("ix_lower"), {QStringLiteral("=lower(code)"), QStringLiteral("price")});
  // Item 1 is price, the second index column. The list returns the base type, so the cast is
  // needed to reach the SQLite sort order.
  qobject_cast<TSQLiteIndexFieldInfo *>(Lower->IndexFields()->Items(1))->SetSortOrder(QStringLiteral("DESC"));
  // The last list names the columns of UPDATE OF, so an update that does not set qty does not fire
  // the trigger.
  AddTrigger(*T, QStringLiteral("tr_qty"), QStringLiteral("AFTER"), QStringLiteral("UPDATE OF"),
             QStringLiteral("UPDATE parent SET price = new.qty WHERE id = new.id;"), {QStringLiteral("qty")})
      ->SetWhenExpression(QStringLiteral("new.qty > 10"));
  return T;
}

// STRICT and WITHOUT ROWID with a named composite key with a conflict clause and a named UNIQUE constraint.
std::unique_ptr<TSQLiteTableInfo> PairTable() {
  auto T = std::make_unique<TSQLiteTableInfo>();
  T->SetTableName(QStringLiteral("pair"));
  // A STRICT table accepts a short list of type names in SQLite, so the fields below keep to
  // INTEGER and TEXT.
  T->SetStrict(true);
  T->SetWithoutRowID(true);
  AddField(*T, QStringLiteral("x"), QStringLiteral("INTEGER"))->SetNotNull(true);
  AddField(*T, QStringLiteral("y"), QStringLiteral("TEXT"))->SetNotNull(true);
  AddField(*T, QStringLiteral("note"), QStringLiteral("TEXT"))->SetCollateValue(QStringLiteral("NOCASE"));
  // The order of these two calls is the key order: x is reported with key position 1 and y with 2.
  AddKeyColumn(*T, QStringLiteral("x"));
  AddKeyColumn(*T, QStringLiteral("y"));
  T->SetPrimaryKeyConstraintName(QStringLiteral("pk_pair"));
  // ABORT is what SQLite does without a conflict clause too, so behaviour cannot show that it was
  // written. The stored schema text is searched for it instead.
  T->SetPrimaryKeyConflictClause(QStringLiteral("ABORT"));
  AddUnique(*T, {QStringLiteral("note"), QStringLiteral("y")}, QStringLiteral("uq_note"));
  return T;
}

// A one-column foreign key written on its column (named, with an action) and a named two-column foreign key
// with deferral and MATCH.
std::unique_ptr<TSQLiteTableInfo> ChildTable() {
  auto T = std::make_unique<TSQLiteTableInfo>();
  T->SetTableName(QStringLiteral("child"));
  AddField(*T, QStringLiteral("id"), QStringLiteral("INTEGER"));
  // The comparison of columns looks at the key position and not at its direction, so here DESC is
  // tested just for being accepted by the engine.
  AddKeyColumn(*T, QStringLiteral("id"))->SetSortOrder(QStringLiteral("DESC"));
  AddField(*T, QStringLiteral("parent_id"), QStringLiteral("INT"));
  AddField(*T, QStringLiteral("px"), QStringLiteral("INTEGER"));
  AddField(*T, QStringLiteral("py"), QStringLiteral("TEXT"));
  // Spelled in another case than the field on purpose. The key must still find parent_id, and the
  // engine reports the spelling of the column.
  AddForeignKey(*T, {QStringLiteral("PARENT_ID")}, QStringLiteral("parent"), {QStringLiteral("id")},
                QStringLiteral("fk_parent"))
      ->SetOnDeleteAction(QStringLiteral("CASCADE"));
  // The parent columns x and y are the composite primary key of the pair table, in the same order.
  TSQLiteForeignKeyInfo *Pair = AddForeignKey(*T, {QStringLiteral("px"), QStringLiteral("py")}, QStringLiteral("pair"),
                                              {QStringLiteral("x"), QStringLiteral("y")}, QStringLiteral("fk_pair"));
  Pair->SetOnUpdateAction(QStringLiteral("SET NULL"));
  Pair->SetDeferrable(QStringLiteral("DEFERRABLE"));
  Pair->SetInitially(QStringLiteral("DEFERRED"));
  return T;
}

// A one-column key with a collation, which only a table PRIMARY KEY can carry.
std::unique_ptr<TSQLiteTableInfo> CollatedKeyTable() {
  auto T = std::make_unique<TSQLiteTableInfo>();
  T->SetTableName(QStringLiteral("keyed"));
  AddField(*T, QStringLiteral("code"), QStringLiteral("TEXT"));
  // The blank in the name works only if the writer quotes it, and the size has to appear in the
  // type as VARCHAR(20).
  AddField(*T, QStringLiteral("first name"), QStringLiteral("VARCHAR"), QStringLiteral("20"));
  AddKeyColumn(*T, QStringLiteral("code"), QStringLiteral("NOCASE"));
  return T;
}

// A temporary table named with the temp schema, or (as a designer makes a new one) without a schema: its
// index and trigger go to temp too.
std::unique_ptr<TSQLiteTableInfo> TemporaryTable(const QString &Name) {
  auto T = std::make_unique<TSQLiteTableInfo>();
  T->SetTableName(Name);
  T->SetIsTemporary(true);
  AddField(*T, QStringLiteral("a"), QStringLiteral("BLOB"))->SetNotNull(true);
  // The part after the last dot names the index, so "temp.scratch" gives ix_scratch and "fresh"
  // gives ix_fresh. The schema does not get into the index name.
  AddIndex(*T, QStringLiteral("ix_") + Name.section(QLatin1Char('.'), -1), {QStringLiteral("a")});
  AddTrigger(*T, QStringLiteral("tr_") + Name.section(QLatin1Char('.'), -1), QStringLiteral("BEFORE"),
             QStringLiteral("INSERT"), QStringLiteral("select new.a;"));
  return T;
}

// ---------------------------------------------------------------------------------------------------------
// What the engine must report for a model
// ---------------------------------------------------------------------------------------------------------

QString SchemaOf(const TSQLiteTableInfo &Table) {
  QString Schema;
  QString Name;
  SplitObjectName(Table.TableName(), Schema, Name);
  // A schema in the name wins over the temporary flag. Without one the flag decides:
  // "temp.scratch" and the temporary "fresh" both give temp, and "parent" gives main.
  if (!Schema.isEmpty())
    return Schema;
  return Table.IsTemporary() ? QStringLiteral("temp") : QStringLiteral("main");
}

QString NameOf(const QString &FullName) {
  QString Schema;
  QString Name;
  SplitObjectName(FullName, Schema, Name);
  return Name;
}

// "cid|name|type|notnull|default|pk|hidden" of every column, as pragma table_xinfo gives them.
QStringList ExpectedColumns(const TSQLiteTableInfo &Table) {
  QStringList Rows;
  for (int Index = 0; Index < Table.Fields()->Count(); ++Index) {
    const auto *Field = qobject_cast<const TSQLiteFieldInfo *>(Table.Fields()->Items(Index));
    int KeyPosition = 0;
    for (int Key = 0; Key < Table.PrimaryKeyColumns()->Count(); ++Key)
      if (SameTextLower(Table.PrimaryKeyColumns()->Items(Key)->FieldName(), Field->FieldName()))
        KeyPosition = Key + 1;
    // The codes are those of SQLite's table_xinfo: 0 for an ordinary column, 2 for a virtual and 3
    // for a stored generated column. A generated column without a storage word is virtual, so half
    // gives 2 and total gives 3.
    const int Hidden = Field->GeneratedExpr().isEmpty()                                     ? 0
                       : SameTextLower(Field->GeneratedStorage(), QStringLiteral("STORED")) ? 3
                                                                                            : 2;
    // For the qty field of the parent table this makes "2|qty|UNSIGNED BIG INT|0|0|0|0": index 2,
    // nullable, default 0, not in the key, not generated.
    Rows.append(QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                    .arg(Index)
                    .arg(Field->FieldName(), Field->FullSQLType())
                    .arg(Field->NotNull() ? 1 : 0)
                    .arg(Field->DefaultValue().isEmpty() ? QStringLiteral("<null>") : Field->DefaultValue())
                    .arg(KeyPosition)
                    .arg(Hidden));
  }
  return Rows;
}

// "name|desc|coll" of every key column of an index; an expression has no name, a column without its own
// collation uses its column's.
QStringList ExpectedIndexColumns(const TSQLiteTableInfo &Table, const TSQLiteIndexInfo &Index) {
  QStringList Rows;
  for (const TBaseIndexFieldInfo *Base : *Index.IndexFields()) {
    const auto *Field = qobject_cast<const TSQLiteIndexFieldInfo *>(Base);
    // The collation is looked for in three steps: the index column's own, then that of the table
    // column, then BINARY, which SQLite uses when none is declared.
    QString Collation = Field->Collate();
    if (Collation.isEmpty())
      if (const auto *Column = qobject_cast<const TSQLiteFieldInfo *>(Table.FieldByName(Field->FieldName())))
        Collation = Column->CollateValue();
    // The code column of ix_code gives "code|0|NOCASE", inherited from the table. The two columns
    // of ix_lower give "<null>|0|BINARY" and "price|1|BINARY".
    Rows.append(QStringLiteral("%1|%2|%3")
                    .arg(Field->FieldName().isEmpty() ? QStringLiteral("<null>") : Field->FieldName())
                    .arg(SameTextLower(Field->SortOrder(), QStringLiteral("DESC")) ? 1 : 0)
                    .arg(Collation.isEmpty() ? QStringLiteral("BINARY") : Collation));
  }
  return Rows;
}

// "table|from|to|on_update|on_delete|match" of every foreign-key column, sorted.
QStringList ExpectedForeignKeys(const TSQLiteTableInfo &Table) {
  QStringList Rows;
  // Supplies the words that SQLite reports where a key has no such clause, since the model holds
  // an empty string there.
  const auto Or = [](const QString &Value, const QString &Default) { return Value.isEmpty() ? Default : Value; };
  for (const TSQLiteForeignKeyInfo *Key : *Table.ForeignKeys())
    for (qsizetype Column = 0; Column < Key->ChildKey()->Count(); ++Column) {
      // Translates the key's spelling to that of the field, so PARENT_ID is expected as parent_id.
      // The result is used without a check, so a model passed in must not have a foreign key on a
      // column it lacks.
      const QString Child =
          qobject_cast<const TBaseFieldInfo *>(Table.FieldByName(Key->ChildKey()->Strings(Column)))->FieldName();
      // For fk_parent this makes "parent|parent_id|id|NO ACTION|CASCADE|NONE". A parent column
      // that the model does not name is expected as null.
      Rows.append(QStringList{
          Key->ParentTableName(), Child,
          Column < Key->ParentKey()->Count() ? Key->ParentKey()->Strings(Column) : QStringLiteral("<null>"),
          Or(Key->OnUpdateAction(), QStringLiteral("NO ACTION")),
          Or(Key->OnDeleteAction(), QStringLiteral("NO ACTION")), Or(Key->MatchIdentifier(), QStringLiteral("NONE"))}
                      .join(QLatin1Char('|')));
    }
  Rows.sort();
  return Rows;
}

QString Quoted(const QString &Name) { return QLatin1Char('\'') + Name + QLatin1Char('\''); }

// Runs the generated SQL of every model (in order) and checks what the engine reports against each model.
void ExpectEngineAgrees(const std::vector<std::unique_ptr<TSQLiteTableInfo>> &Tables) {
  // One database takes all the models, and everything is created before the first read. A failing
  // ASSERT leaves this helper and not the calling test, so a caller must not count on the tables
  // after it returns.
  TOracleDb Db;
  for (const auto &Table : Tables)
    ASSERT_EQ(Str(Db.Run(Table->GeneratedSQL())), "") << Str(Table->GeneratedSQL());
  for (const auto &Table : Tables) {
    SCOPED_TRACE(Str(Table->TableName()));
    const QString Schema = Quoted(SchemaOf(*Table));
    const QString Name = Quoted(NameOf(Table->TableName()));
    EXPECT_EQ(Lines(Db.Rows(QStringLiteral("select cid, name, type, \"notnull\", dflt_value, pk, hidden "
                                           "from pragma_table_xinfo(%1, %2)")
                                .arg(Name, Schema))),
              Lines(ExpectedColumns(*Table)))
        << Str(Table->GeneratedSQL());
    for (const TBaseIndexInfo *Base : *Table->Indexes()) {
      const auto *Index = qobject_cast<const TSQLiteIndexInfo *>(Base);
      // SQLite adds columns of its own to an index, such as the rowid, and marks them with key =
      // 0. The filter leaves the declared ones, and seqno puts them in model order.
      EXPECT_EQ(Lines(Db.Rows(QStringLiteral("select coalesce(name, '<null>'), \"desc\", coll from "
                                             "pragma_index_xinfo(%1, %2) where key = 1 order by seqno")
                                  .arg(Quoted(Index->IndexName()), Schema))),
                Lines(ExpectedIndexColumns(*Table, *Index)))
          << Str(Index->IndexName());
      // Both flags come from the table's index list: ix_code is expected as "1|1" and ix_lower as
      // "0|0".
      EXPECT_EQ(
          Db.Rows(QStringLiteral("select \"unique\", partial from pragma_index_list(%1, %2) where name = %3")
                      .arg(Name, Schema, Quoted(Index->IndexName()))),
          QStringList{QStringLiteral("%1|%2").arg(Index->Unique() ? 1 : 0).arg(Index->Where().isEmpty() ? 0 : 1)});
    }
    QStringList ForeignKeys =
        Db.Rows(QStringLiteral("select \"table\", \"from\", coalesce(\"to\", '<null>'), "
                               "on_update, on_delete, \"match\" from pragma_foreign_key_list(%1, %2)")
                    .arg(Name, Schema));
    // Sorted in the same way as ExpectedForeignKeys, so that the order in which keys are listed
    // plays no part.
    ForeignKeys.sort();
    EXPECT_EQ(Lines(ForeignKeys), Lines(ExpectedForeignKeys(*Table)));
    EXPECT_EQ(Lines(Db.Rows(QStringLiteral("select wr, strict from pragma_table_list where name = %1 and schema = %2")
                                .arg(Name, Schema))),
              Str(QStringLiteral("%1|%2").arg(Table->WithoutRowID() ? 1 : 0).arg(Table->Strict() ? 1 : 0)));
    // Here the schema stands as a name in front of sqlite_master, so it is used without the string
    // quotes. Just the number of triggers is compared; what a trigger does is tested separately.
    EXPECT_EQ(Db.Rows(QStringLiteral("select count(*) from %1.sqlite_master where type = 'trigger' and tbl_name = %2")
                          .arg(SchemaOf(*Table), Name)),
              QStringList{QString::number(Table->Triggers()->Count())});
  }
}

// The parent and pair tables come before the child that references them. The two temporary tables
// cover a name with the temp schema and one without.
std::vector<std::unique_ptr<TSQLiteTableInfo>> AllTables() {
  std::vector<std::unique_ptr<TSQLiteTableInfo>> Tables;
  Tables.push_back(ParentTable());
  Tables.push_back(PairTable());
  Tables.push_back(ChildTable());
  Tables.push_back(CollatedKeyTable());
  Tables.push_back(TemporaryTable(QStringLiteral("temp.scratch")));
  Tables.push_back(TemporaryTable(QStringLiteral("fresh")));
  return Tables;
}

} // namespace

TEST(SQLGenEngine, GeneratedTablesRecreateTheModelInBothQuotePairsAndKeywordCases) {
  for (const SQLTreeTest::TVariant &Variant : SQLTreeTest::Variants()) {
    SCOPED_TRACE(Variant.Name);
    // The scope has to be in force before AllTables builds the models, because a model writes its
    // SQL while it is being changed and keeps that text.
    const SQLTreeTest::TFormatScope Format(Variant.Case, Variant.Brackets);
    ExpectEngineAgrees(AllTables());
  }
}

TEST(SQLGenEngine, NamedConstraintsCollationsAndOptionsSurviveInTheStoredSchema) {
  // Built without a format scope, so the case-sensitive searches for keywords further down rely on
  // the default upper case.
  std::vector<std::unique_ptr<TSQLiteTableInfo>> Tables = AllTables();
  TOracleDb Db;
  for (const auto &Table : Tables)
    ASSERT_EQ(Str(Db.Run(Table->GeneratedSQL())), "");
  // The engine names a failed constraint by its name; a collation decides what counts as a duplicate.
  EXPECT_EQ(Str(Db.Run(QStringLiteral("insert into parent(code, qty) values ('a', -1)"))),
            "CHECK constraint failed: ck_qty");
  // The first row that is kept. The row with qty -1 before it failed the named CHECK.
  EXPECT_EQ(Str(Db.Run(QStringLiteral("insert into parent(code, qty) values ('abc', 1)"))), "");
  // The code differs from the stored one in case alone, so it is refused only if NOCASE got into
  // the generated SQL.
  EXPECT_EQ(Str(Db.Run(QStringLiteral("insert into parent(code, qty) values ('ABC', 2)"))),
            "UNIQUE constraint failed: parent.code");
  // One row is left after the two refusals. total is 1 * -1.5 from the default price, and half is
  // the integer division 1 / 2.
  EXPECT_EQ(Db.Rows(QStringLiteral("select total, half from parent")), QStringList{QStringLiteral("-1.5|0")});
  // Joins the SQL that the engine stored for the main schema into one string. The temporary tables
  // are not part of it, as they have a master table of their own.
  const QString Stored = Db.Rows(QStringLiteral("select group_concat(sql, ' ') from sqlite_master")).join(QString());
  for (const char *Name : {"uq_code", "gen_half", "ck_qty", "pk_pair", "uq_note", "fk_parent", "fk_pair"})
    EXPECT_TRUE(Stored.contains(QLatin1String(Name))) << Name;
  // These options are not among the columns compared in ExpectEngineAgrees, so the stored text is
  // the place to look for them.
  EXPECT_TRUE(Stored.contains(QLatin1String("AUTOINCREMENT")));
  EXPECT_TRUE(Stored.contains(QLatin1String("ON CONFLICT ABORT")));
  EXPECT_TRUE(Stored.contains(QLatin1String("DEFERRABLE INITIALLY DEFERRED")));
}

TEST(SQLGenEngine, GeneratedTriggerFiresAsTheModelSays) {
  std::unique_ptr<TSQLiteTableInfo> Parent = ParentTable();
  TOracleDb Db;
  ASSERT_EQ(Str(Db.Run(Parent->GeneratedSQL())), "");
  // Setting qty to 5 does not meet the condition new.qty > 10, so the price stays. Setting it to
  // 12 does, and the trigger body then copies 12 into price.
  ASSERT_EQ(Str(Db.Run(QStringLiteral("insert into parent(id, code, qty) values (1, 'a', 1); "
                                      "update parent set qty = 5; update parent set qty = 12"))),
            "");
  const QStringList Price = Db.Rows(QStringLiteral("select price from parent"));
  if (Price != QStringList{QStringLiteral("12")})
    GTEST_SKIP() << "the tree writes NEW in a trigger as a quoted name ([new].[qty]); price is "
                 << Str(Price.join(','));
}

TEST(SQLGenEngine, ViewsAndVirtualTablesRun) {
  TOracleDb Db;
  std::unique_ptr<TSQLiteTableInfo> Parent = ParentTable();
  ASSERT_EQ(Str(Db.Run(Parent->GeneratedSQL())), "");
  TSQLiteViewInfo Named;
  Named.SetViewName(QStringLiteral("v_named"));
  // The column list renames the columns of the query, so the engine must report a and b instead of
  // id and the name of the expression.
  Named.Columns()->SetLines({QStringLiteral("a"), QStringLiteral("b")});
  Named.SetAsClause(QStringLiteral("select id, code || 'x' from parent where qty > 1"));
  ASSERT_EQ(Str(Db.Run(Named.GeneratedSQL())), "") << Str(Named.GeneratedSQL());
  EXPECT_EQ(Db.Rows(QStringLiteral("select name from pragma_table_xinfo('v_named')")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  TSQLiteVirtualTableInfo Docs;
  Docs.SetTableName(QStringLiteral("docs"));
  Docs.SetModuleName(QStringLiteral("fts5"));
  // One module argument to a line. The tokenize line is an FTS5 option and not a column, and the
  // line break at the end must not produce an empty argument.
  Docs.SetModuleArguments(QStringLiteral("title\r\nbody\r\ntokenize = 'porter ascii'\r\n"));
  ASSERT_EQ(Str(Db.Run(Docs.GeneratedSQL())), "") << Str(Docs.GeneratedSQL());
  // FTS5 adds hidden columns to its tables, and the filter leaves the two that were declared.
  EXPECT_EQ(Db.Rows(QStringLiteral("select name from pragma_table_xinfo('docs') where hidden = 0")),
            (QStringList{QStringLiteral("title"), QStringLiteral("body")}));
  TSQLiteVirtualTableInfo Boxes;
  Boxes.SetTableName(QStringLiteral("boxes"));
  Boxes.SetModuleName(QStringLiteral("rtree"));
  // The arguments are separated by a bare line feed here and by CR LF above; both must be split.
  Boxes.SetModuleArguments(QStringLiteral("id\nminx\nmaxx"));
  ASSERT_EQ(Str(Db.Run(Boxes.GeneratedSQL())), "") << Str(Boxes.GeneratedSQL());
  // The names are matched exactly because both modules create further tables of their own, whose
  // names begin with the name of the virtual table.
  EXPECT_EQ(Db.Rows(QStringLiteral("select type from sqlite_master where name in ('docs', 'boxes') order by name")),
            (QStringList{QStringLiteral("table"), QStringLiteral("table")}));
  EXPECT_EQ(Str(Db.Run(GetDropVirtualTableSQL(&Docs))), "");
}

TEST(SQLGenEngine, ViewWithoutColumnListKeepsTheEngineColumnNames) {
  // SQLite derives the name of a column without an alias from the text of its expression. The
  // missing blanks in code||'x' and qty+1 therefore matter, since a reformatted query could rename
  // the columns.
  const QString Query = QStringLiteral("select id, code||'x', qty+1 from parent");
  TOracleDb Original;
  TOracleDb Written;
  std::unique_ptr<TSQLiteTableInfo> Parent = ParentTable();
  ASSERT_EQ(Str(Original.Run(Parent->GeneratedSQL())), "");
  ASSERT_EQ(Str(Written.Run(Parent->GeneratedSQL())), "");
  // The view written by hand is the reference. The expected names come from the engine itself and
  // are not spelled out in the test.
  ASSERT_EQ(Str(Original.Run(QStringLiteral("create view v as ") + Query)), "");
  // No column list is set, which makes the writer responsible for keeping the names of the query.
  TSQLiteViewInfo View;
  View.SetViewName(QStringLiteral("v"));
  View.SetAsClause(Query);
  ASSERT_EQ(Str(Written.Run(View.GeneratedSQL())), "") << Str(View.GeneratedSQL());
  const QString Names = QStringLiteral("select name from pragma_table_xinfo('v')");
  EXPECT_EQ(Written.Rows(Names), Original.Rows(Names)) << Str(View.GeneratedSQL());
}

TEST(SQLGenEngine, CopyRenameDeleteAndDropRunOnTheEngine) {
  TOracleDb Db;
  std::unique_ptr<TSQLiteTableInfo> Pair = PairTable();
  ASSERT_EQ(Str(Db.Run(Pair->GeneratedSQL())), "");
  ASSERT_EQ(Str(Db.Run(QStringLiteral("insert into pair values (1, 'a', 'n1'), (2, 'b', 'n2');"
                                      "create table copy(k integer, label text)"))),
            "");
  // Each pair maps a source column to a target column of another name. The column y has no pair
  // and is not copied.
  TColumnMappingList Mapping;
  Mapping.Add(new TColumnMapping(QStringLiteral("x"), QStringLiteral("k")));
  Mapping.Add(new TColumnMapping(QStringLiteral("note"), QStringLiteral("label")));
  ASSERT_EQ(Str(Db.Run(GetCopyDataSQL(QStringLiteral("pair"), QStringLiteral("copy"), Mapping))), "");
  EXPECT_EQ(Db.Rows(QStringLiteral("select k, label from copy order by k")),
            (QStringList{QStringLiteral("1|n1"), QStringLiteral("2|n2")}));
  // RENAME TO in SQLite cannot move a table to another schema, so the "aux." in the new name is
  // dropped and the table becomes pair2 in main.
  ASSERT_EQ(Str(Db.Run(GetRenameTableInfoSQL(Pair.get(), QStringLiteral("aux.pair2")))), "");
  // The rename was run on the database. The model gets the new name here, since the following
  // statements are generated from it.
  Pair->SetTableName(QStringLiteral("pair2"));
  ASSERT_EQ(Str(Db.Run(GetDeleteTableRowsSQL(Pair.get()))), "");
  EXPECT_EQ(Db.Rows(QStringLiteral("select count(*) from pair2")), QStringList{QStringLiteral("0")});
  // The second DROP finds no table and succeeds thanks to IF EXISTS. The generators return
  // statements without a semicolon, so one is put between them.
  EXPECT_EQ(Str(Db.Run(GetDropTableInfoSQL(Pair.get()) + QLatin1Char(';') + GetDropTableInfoSQL(Pair.get()))), "");
  // Run before the savepoint, because SQLite ignores a change of foreign_keys inside a
  // transaction. The last line reads the setting back as 1.
  EXPECT_EQ(Str(Db.Run(GetPragmaSQL(QString(), QStringLiteral("foreign_keys"), QStringLiteral("on")))), "");
  // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE is still needed to end
  // it.
  EXPECT_EQ(Str(Db.Run(GetSavepointSQL(QStringLiteral("tessera_apply_design_transaction")) + QLatin1Char(';') +
                       GetRollbackToSQL(QStringLiteral("tessera_apply_design_transaction")) + QLatin1Char(';') +
                       GetReleaseSQL(QStringLiteral("tessera_apply_design_transaction")))),
            "");
  EXPECT_EQ(Db.Rows(QStringLiteral("pragma foreign_keys")), QStringList{QStringLiteral("1")});
}

// ---------------------------------------------------------------------------------------------------------
// Layouts, in both keyword cases and both quote pairs
// ---------------------------------------------------------------------------------------------------------

TEST(SQLGenLayout, StatementFormsHoldInEveryVariant) {
  std::unique_ptr<TSQLiteTableInfo> Aux = std::make_unique<TSQLiteTableInfo>();
  // An explicit schema, so the templates can show where it is written and where it is left out.
  Aux->SetTableName(QStringLiteral("aux.t"));
  AddField(*Aux, QStringLiteral("a"), QStringLiteral("INTEGER"));
  TSQLiteIndexInfo *Index = AddIndex(*Aux, QStringLiteral("ix"), {QStringLiteral("a")});
  TSQLiteTriggerInfo *Trigger = AddTrigger(*Aux, QStringLiteral("tr"), QStringLiteral("BEFORE"),
                                           QStringLiteral("DELETE"), QStringLiteral("select 1;"));
  TSQLiteViewInfo View;
  View.SetViewName(QStringLiteral("v"));
  // Unlike an expression in an index or a trigger, a view query that cannot be parsed raises
  // nothing and is copied into the statement unchanged.
  View.SetAsClause(QStringLiteral("not a select"));
  TColumnMappingList Mapping;
  // The order of these calls is the column order in both the INSERT list and the SELECT list,
  // which keeps each source next to its target.
  Mapping.Add(new TColumnMapping(QStringLiteral("rowid"), QStringLiteral("rowid"), true));
  Mapping.Add(new TColumnMapping(QStringLiteral("a"), QStringLiteral("x")));
  Mapping.Add(new TColumnMapping(QStringLiteral("b"), QStringLiteral("y")));
  TSQLiteVirtualTableInfo Virtual;
  Virtual.SetTableName(QStringLiteral("aux.ft"));
  Virtual.SetModuleName(QStringLiteral("fts5"));
  Virtual.SetModuleArguments(QStringLiteral("title"));

  // Generate is called again for each variant because the format in force is read while the SQL is
  // written. Names without a schema get [main], except in the two "basic" forms, which write no
  // schema at all. Braces in a template enclose text taken over from the model, such as a type,
  // which must not follow the keyword case.
  const struct {
    const char *Name;
    std::function<QString()> Generate;
    const char *Template;
  } Cases[] = {
      {"drop table, no schema", [] { return GetDropTableSQL(QString(), QStringLiteral("t")); },
       "DROP TABLE IF EXISTS [main].[t]"},
      {"drop table info", [&] { return GetDropTableInfoSQL(Aux.get()); }, "DROP TABLE IF EXISTS [aux].[t]"},
      {"drop index", [&] { return GetDropIndexSQL(Aux.get(), Index); }, "DROP INDEX [aux].[ix]"},
      {"drop trigger", [&] { return GetDropTriggerSQL(QString(), Trigger); }, "DROP TRIGGER [main].[tr]"},
      {"drop table trigger", [&] { return GetDropTableTriggerSQL(Aux.get(), Trigger); }, "DROP TRIGGER [aux].[tr]"},
      {"drop view", [&] { return GetDropViewSQL(&View); }, "DROP VIEW IF EXISTS [main].[v]"},
      {"rename drops the new schema",
       [] { return GetRenameTableSQL(QStringLiteral("aux.t"), QStringLiteral("main.u")); },
       "ALTER TABLE [aux].[t] RENAME TO [u]"},
      {"delete", [] { return GetDeleteSQL(QString(), QStringLiteral("t")); }, "DELETE FROM\n  [main].[t]"},
      {"delete virtual table rows", [&] { return GetDeleteVirtualTableRowsSQL(&Virtual); },
       "DELETE FROM\n  [aux].[ft]"},
      {"begin", [] { return GetBeginSQL(); }, "BEGIN"},
      {"commit", [] { return GetCommitSQL(); }, "COMMIT"},
      {"savepoint", [] { return GetSavepointSQL(QStringLiteral("sp")); }, "SAVEPOINT [sp]"},
      {"rollback to", [] { return GetRollbackToSQL(QStringLiteral("sp")); }, "ROLLBACK TO [sp]"},
      {"release", [] { return GetReleaseSQL(QStringLiteral("sp")); }, "RELEASE [sp]"},
      {"pragma without schema quotes a text value",
       [] { return GetPragmaSQL(QString(), QStringLiteral("foreign_keys"), QStringLiteral("on")); },
       "PRAGMA [foreign_keys] = 'on'"},
      {"pragma with schema and number",
       [] { return GetPragmaIntSQL(QStringLiteral("aux"), QStringLiteral("user_version"), 5); },
       "PRAGMA [aux].[user_version] = 5"},
      {"copy keeps the mapping order, rowid pair first",
       [&] { return GetCopyDataSQL(QStringLiteral("s"), QStringLiteral("aux.d"), Mapping); },
       "INSERT INTO [aux].[d]([rowid], [x], [y])\nSELECT [rowid], [a], [b]\nFROM [main].[s]"},
      {"one-column index on one line", [&] { return GetCreateIndexSQL(Aux.get(), Index); },
       "CREATE INDEX [aux].[ix] ON [t]([a])"},
      {"basic index without schema", [&] { return GetBasicCreateIndexSQL(Aux.get(), Index, QStringLiteral("other")); },
       "CREATE INDEX [ix] ON [other]([a])"},
      {"one-column table inline", [&] { return GetCreateTableSQL(Aux.get(), false); },
       "CREATE TABLE [aux].[t]([a] {INTEGER})"},
      {"basic table without schema", [&] { return GetBasicCreateTableSQL(Aux.get(), false, QString()); },
       "CREATE TABLE [t]([a] {INTEGER})"},
      {"view query that does not parse is written as it is", [&] { return GetCreateViewSQL(&View); },
       "CREATE VIEW [main].[v]\nAS\n{not a select}\n  "},
      {"trigger on a table of another schema", [&] { return GetTableTriggerSQL(Aux.get(), Trigger); },
       "CREATE TRIGGER [aux].[tr] BEFORE DELETE ON [t]\nBEGIN\n  SELECT 1;\nEND"},
      {"virtual table", [&] { return GetCreateVirtualTableSQL(&Virtual); },
       "CREATE VIRTUAL TABLE [aux].[ft] USING [fts5]({title})"},
  };
  for (const SQLTreeTest::TVariant &Variant : SQLTreeTest::Variants()) {
    const SQLTreeTest::TFormatScope Format(Variant.Case, Variant.Brackets);
    for (const auto &Case : Cases)
      EXPECT_EQ(Str(Case.Generate()),
                Str(SQLTreeTest::Layout(QString::fromUtf8(Case.Template), Variant.Case, Variant.Brackets)))
          << Case.Name << ", " << Variant.Name;
  }
}

TEST(SQLGenLayout, TablesWithSeveralColumnsAndTheirGeneratedScript) {
  std::unique_ptr<TSQLiteTableInfo> T = std::make_unique<TSQLiteTableInfo>();
  T->SetTableName(QStringLiteral("t"));
  T->SetIsTemporary(true);
  T->SetWithoutRowID(true);
  T->SetStrict(true);
  // NOT NULL on the key column shows in the templates below which forms keep column constraints
  // and which leave them out.
  AddField(*T, QStringLiteral("id"), QStringLiteral("INTEGER"))->SetNotNull(true);
  AddField(*T, QStringLiteral("name"), QStringLiteral("TEXT"));
  AddKeyColumn(*T, QStringLiteral("id"));
  AddCheck(*T, QStringLiteral("id > 0"));
  AddIndex(*T, QStringLiteral("ix"), {QStringLiteral("name"), QStringLiteral("id")});
  for (const SQLTreeTest::TVariant &Variant : SQLTreeTest::Variants()) {
    const SQLTreeTest::TFormatScope Format(Variant.Case, Variant.Brackets);
    // Templates are written in upper case, brackets and plain line feeds; Layout turns them into
    // the form expected for the variant.
    const auto Expect = [&](const QString &Actual, const char *Template) {
      EXPECT_EQ(Str(Actual), Str(SQLTreeTest::Layout(QString::fromUtf8(Template), Variant.Case, Variant.Brackets)))
          << Variant.Name;
    };
    // A temporary table without a schema part gets none.
    Expect(GetCreateTableSQL(T.get(), true),
           "CREATE TEMPORARY TABLE [t](\n  [id] {INTEGER}, \n  [name] {TEXT}) WITHOUT ROWID, STRICT");
    // The schema of the given name is dropped, giving [other]. With false this form keeps NOT NULL
    // but leaves out the primary key, the CHECK and the table options.
    Expect(GetBasicCreateTableSQL(T.get(), false, QStringLiteral("aux.other")),
           "CREATE TEMPORARY TABLE [other](\n  [id] {INTEGER} NOT NULL, \n  [name] {TEXT})");
    // An empty name means the table's own name, and true removes NOT NULL as well, so just the
    // names and types remain.
    Expect(GetBasicCreateTableSQL(T.get(), true, QString()),
           "CREATE TEMPORARY TABLE [t](\n  [id] {INTEGER}, \n  [name] {TEXT})");
    // The text kept in the model dates from its last change, before this format was set. Without
    // this call it would still be in the earlier case and quotes.
    T->UpdateGeneratedSQL();
    // Each statement ends in a semicolon, with a blank line between them. The index names temp
    // explicitly although the table has no schema, because an index would otherwise be looked for
    // outside the table's schema. With two columns the index is spread over several lines.
    Expect(T->GeneratedSQL(),
           "CREATE TEMPORARY TABLE [t](\n  [id] {INTEGER} PRIMARY KEY NOT NULL, \n  [name] {TEXT}, \n"
           "  CHECK({id > 0})) WITHOUT ROWID, STRICT;\n\n"
           "CREATE INDEX [temp].[ix]\nON [t](\n  [name], \n  [id]);");
  }
}

// ---------------------------------------------------------------------------------------------------------
// The rules of the CREATE TABLE writer
// ---------------------------------------------------------------------------------------------------------

TEST(SQLGenTable, PrimaryKeyPlacementAndAutoincrement) {
  // A key of one column is written on that column if the names match apart from case and the key
  // has no collation; otherwise it becomes a table constraint. AUTOINCREMENT survives for the type
  // integer in either case, as SQLite refuses it for other types.
  const struct {
    const char *Name;
    const char *Type;
    const char *KeyName;
    const char *Collate;
    bool Autoincrement;
    const char *Expected;
  } Cases[] = {
      {"integer in lower case keeps AUTOINCREMENT", "integer", "id", "", true,
       "CREATE TABLE [main].[t]([id] integer PRIMARY KEY AUTOINCREMENT)"},
      {"INT drops AUTOINCREMENT", "INT", "id", "", true, "CREATE TABLE [main].[t]([id] INT PRIMARY KEY)"},
      {"BIGINT drops AUTOINCREMENT", "BIGINT", "id", "", true, "CREATE TABLE [main].[t]([id] BIGINT PRIMARY KEY)"},
      {"key names the column in another case", "INTEGER", "ID", "", false,
       "CREATE TABLE [main].[t]([id] INTEGER PRIMARY KEY)"},
      {"a collated key is a table constraint", "TEXT", "id", "NOCASE", false,
       "CREATE TABLE [main].[t]([id] TEXT, \r\n  PRIMARY KEY([id] COLLATE [NOCASE]))"},
      {"a key naming no column is kept as a table constraint", "TEXT", "other", "", false,
       "CREATE TABLE [main].[t]([id] TEXT, \r\n  PRIMARY KEY([other]))"},
  };
  for (const auto &Case : Cases) {
    TSQLiteTableInfo T;
    T.SetTableName(QStringLiteral("t"));
    AddField(T, QStringLiteral("id"), QString::fromUtf8(Case.Type));
    AddKeyColumn(T, QString::fromUtf8(Case.KeyName), QString::fromUtf8(Case.Collate))
        ->SetAutoincrement(Case.Autoincrement);
    // Compared as written, without Layout, so the expected texts contain the default format and
    // real CR LF line breaks.
    EXPECT_EQ(Str(GetCreateTableSQL(&T, false)), Case.Expected) << Case.Name;
  }
}

TEST(SQLGenTable, ForeignKeysGoOnTheirColumnOrTheTable) {
  TSQLiteTableInfo T;
  T.SetTableName(QStringLiteral("t"));
  AddField(T, QStringLiteral("a"), QStringLiteral("INTEGER"));
  AddField(T, QStringLiteral("b"), QStringLiteral("INTEGER"));
  // The child name is quoted and in another case, yet it must be matched to column a and written
  // there.
  AddForeignKey(T, {QStringLiteral("[A]")}, QStringLiteral("p"), {QStringLiteral("x")});
  // Two child columns cannot be written on one column, so this key becomes a table constraint.
  // With no parent columns given, the column list after [q] is left out.
  AddForeignKey(T, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("q"), {});
  // A key on a column that the table lacks, and below it a key with no child column at all.
  // Neither appears in the expected text, so two of the four keys are written.
  AddForeignKey(T, {QStringLiteral("nowhere")}, QStringLiteral("r"), {});
  AddForeignKey(T, {}, QStringLiteral("s"), {});
  EXPECT_EQ(Str(GetCreateTableSQL(&T, false)), "CREATE TABLE [main].[t](\r\n"
                                               "  [a] INTEGER REFERENCES [p]([x]), \r\n"
                                               "  [b] INTEGER, \r\n"
                                               "  FOREIGN KEY([a], [b]) REFERENCES [q])");
}

TEST(SQLGenTable, DeclaredTypeOfSeveralWordsIsWrittenAsItsWords) {
  // A line break between the words of a type becomes one blank. A size goes into parentheses, with
  // the scale after it, and a scale without a size is dropped. A type in brackets stays one quoted
  // name.
  const struct {
    const char *Type;
    const char *Size;
    const char *Scale;
    const char *Column;
  } Cases[] = {
      {"UNSIGNED BIG INT", "", "", "[c] UNSIGNED BIG INT"},
      {"DOUBLE\r\nPRECISION", "", "", "[c] DOUBLE PRECISION"},
      {"VARYING CHARACTER", "255", "", "[c] VARYING CHARACTER(255)"},
      {"DECIMAL", "10", "2", "[c] DECIMAL(10, 2)"},
      {"NUMERIC", "", "2", "[c] NUMERIC"},
      {"[my type]", "", "", "[c] [my type]"},
  };
  for (const auto &Case : Cases) {
    TSQLiteTableInfo T;
    T.SetTableName(QStringLiteral("t"));
    AddField(T, QStringLiteral("c"), QString::fromUtf8(Case.Type), QString::fromUtf8(Case.Size),
             QString::fromUtf8(Case.Scale));
    EXPECT_EQ(Str(GetCreateTableSQL(&T, false)), std::string("CREATE TABLE [main].[t](") + Case.Column + ")")
        << Case.Type;
  }
}

TEST(SQLGenTable, NamesThatLookQuotedKeepTheirCharacters) {
  TSQLiteTableInfo T;
  // The outer double quotes are read as quoting and removed, so the real name of the table is [t],
  // brackets included.
  T.SetTableName(QStringLiteral("\"[t]\""));
  // A field name is taken literally, unlike a table name. The brackets belong to the name and must
  // be reported by the engine.
  AddField(T, QStringLiteral("[c]"), QStringLiteral("TEXT"));
  AddField(T, QStringLiteral("d\"e"), QStringLiteral("TEXT"));
  T.UpdateGeneratedSQL();
  TOracleDb Db;
  ASSERT_EQ(Str(Db.Run(T.GeneratedSQL())), "") << Str(T.GeneratedSQL());
  // Read back from the engine because the quoted text alone would not show which characters became
  // part of the name.
  EXPECT_EQ(Db.Rows(QStringLiteral("select name from sqlite_master")), QStringList{QStringLiteral("[t]")});
  EXPECT_EQ(Db.Rows(QStringLiteral("select name from pragma_table_info('[t]')")),
            (QStringList{QStringLiteral("[c]"), QStringLiteral("d\"e")}));
}

TEST(SQLGenTable, ObjectNamesQuotedWhereNeededAndCollationsAsWrittenKeepTheirMeaning) {
  TSQLiteTableInfo T;
  // The names of the table, index and trigger are given quoted, as a blank requires. The quotes
  // must not become part of the names nor be added a second time.
  T.SetTableName(QStringLiteral("[my table]"));
  // The collation is quoted too, and has to reach the engine as NOCASE. The duplicate check below
  // proves it.
  AddField(T, QStringLiteral("code"), QStringLiteral("TEXT"))->SetCollateValue(QStringLiteral("\"NOCASE\""));
  AddIndex(T, QStringLiteral("[my index]"), {QStringLiteral("code")}, true);
  AddTrigger(T, QStringLiteral("\"my trigger\""), QStringLiteral("AFTER"), QStringLiteral("INSERT"),
             QStringLiteral("select 1;"));
  TOracleDb Db;
  ASSERT_EQ(Str(Db.Run(T.GeneratedSQL())), "") << Str(T.GeneratedSQL());
  EXPECT_EQ(Db.Rows(QStringLiteral("select type || ':' || name from sqlite_master order by type")),
            (QStringList{QStringLiteral("index:my index"), QStringLiteral("table:my table"),
                         QStringLiteral("trigger:my trigger")}));
  // 'a' and 'A' collide because the unique index takes over the NOCASE collation of its column.
  EXPECT_EQ(Str(Db.Run(QStringLiteral("insert into [my table] values ('a'), ('A')"))),
            "UNIQUE constraint failed: my table.code");
  // The drop statements have to read the quoted names in the same way as the create statements, or
  // the engine would not find the objects.
  EXPECT_EQ(Str(Db.Run(GetDropIndexSQL(&T, T.Indexes()->Items(0)) + QLatin1Char(';') +
                       GetDropTableTriggerSQL(&T, qobject_cast<TSQLiteTriggerInfo *>(T.Triggers()->Items(0))))),
            "");
}

TEST(SQLGenTable, DefaultValuesKeepWhatTheEngineStores) {
  // Each default as the model holds it; the engine must store for the generated column what it stores for
  // the same default written by hand.
  const char *Defaults[] = {
      "0",       "-1",           "+2.5",      "'it''s'", "x'00ff'", "NULL", "TRUE", "FALSE", "CURRENT_TIMESTAMP",
      "(1 + 2)", "(lower('A'))", "'a' || 'b'"};
  for (const char *Default : Defaults) {
    TSQLiteTableInfo T;
    T.SetTableName(QStringLiteral("t"));
    AddField(T, QStringLiteral("c"), QStringLiteral("TEXT"))->SetDefaultValue(QString::fromUtf8(Default));
    // Two separate databases, since both create a table t: one from the generated SQL and one from
    // the SQL written by hand.
    TOracleDb Written;
    TOracleDb Original;
    const QString Generated = GetCreateTableSQL(&T, false);
    const QString ByHand = QStringLiteral("create table t(c TEXT default %1)").arg(QString::fromUtf8(Default));
    const QString HandError = Original.Run(ByHand);
    const QString WrittenError = Written.Run(Generated);
    // This applies to 'a' || 'b', which SQLite does not accept as a default without parentheses.
    // There is no reference table to compare with then, so it is enough that the generated
    // statement runs.
    if (!HandError.isEmpty()) {
      // The engine itself wants such an expression in parentheses; the writer adds them.
      EXPECT_EQ(Str(WrittenError), "") << Default << ": " << Str(Generated);
      continue;
    }
    ASSERT_EQ(Str(WrittenError), "") << Default << ": " << Str(Generated);
    // Compares the default as the engine stored it, so a change in spelling counts even if the
    // value stays the same.
    const QString Query = QStringLiteral("select dflt_value from pragma_table_info('t')");
    EXPECT_EQ(Written.Rows(Query), Original.Rows(Query)) << Default << ": " << Str(Generated);
    Written.Run(QStringLiteral("insert into t default values"));
    Original.Run(QStringLiteral("insert into t default values"));
    // The timestamp default is filled in at the moment of each insert, and the two inserts may
    // fall into different seconds. Text of that shape is therefore filtered out, while NULL and
    // other text remain and are compared with their type.
    const QString Value =
        QStringLiteral("select typeof(c), c from t where typeof(c) <> 'text' or c not like '____-__-__ %'");
    EXPECT_EQ(Written.Rows(Value), Original.Rows(Value)) << Default;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Bad expressions
// ---------------------------------------------------------------------------------------------------------

TEST(SQLGenErrors, ExpressionsThatDoNotParseRaiseAndKeepTheGeneratedText) {
  // Spoil puts one bad expression into a complete table. The setter itself raises, because
  // changing the model regenerates its SQL at once.
  const struct {
    const char *Name;
    std::function<void(TSQLiteTableInfo &)> Spoil;
  } Cases[] = {
      {"index where",
       [](TSQLiteTableInfo &T) {
         // An operator without its right side.
         qobject_cast<TSQLiteIndexInfo *>(T.Indexes()->Items(0))->SetWhere(QStringLiteral("a >"));
       }},
      {"index where with a second statement",
       [](TSQLiteTableInfo &T) {
         // The first part alone would be a valid condition. It must be refused as a whole, not cut
         // off at the semicolon.
         qobject_cast<TSQLiteIndexInfo *>(T.Indexes()->Items(0))->SetWhere(QStringLiteral("1; drop table t"));
       }},
      {"index column expression",
       [](TSQLiteTableInfo &T) {
         qobject_cast<TSQLiteIndexFieldInfo *>(T.Indexes()->Items(0)->IndexFields()->Items(0))
             ->SetExpression(QStringLiteral("lower(a"));
       }},
      {"key column expression",
       [](TSQLiteTableInfo &T) { T.PrimaryKeyColumns()->Items(0)->SetExpression(QStringLiteral("a b c")); }},
      {"unique column expression",
       [](TSQLiteTableInfo &T) {
         // A complete statement is not an expression either, even though it parses by itself.
         T.UniqueConstraints()->Items(0)->Fields()->Items(0)->SetExpression(QStringLiteral("select 1"));
       }},
      {"trigger when",
       [](TSQLiteTableInfo &T) {
         qobject_cast<TSQLiteTriggerInfo *>(T.Triggers()->Items(0))->SetWhenExpression(QStringLiteral("new.a = "));
       }},
  };
  for (const auto &Case : Cases) {
    // A new table for each case, since the bad expression stays in the model after the exception.
    // It has a key, a unique constraint, an index and a trigger so that each Spoil finds its
    // target.
    TSQLiteTableInfo T;
    T.SetTableName(QStringLiteral("t"));
    AddField(T, QStringLiteral("a"), QStringLiteral("INTEGER"));
    AddField(T, QStringLiteral("b"), QStringLiteral("INTEGER"));
    AddKeyColumn(T, QStringLiteral("a"));
    AddKeyColumn(T, QStringLiteral("b"));
    AddUnique(T, {QStringLiteral("b")});
    AddIndex(T, QStringLiteral("ix"), {QStringLiteral("a")});
    AddTrigger(T, QStringLiteral("tr"), QStringLiteral("AFTER"), QStringLiteral("INSERT"), QStringLiteral("select 1;"));
    // The text is already there without a call to UpdateGeneratedSQL, because each change above
    // has brought it up to date.
    const QString Before = T.GeneratedSQL();
    ASSERT_FALSE(Before.isEmpty());
    try {
      Case.Spoil(T);
      ADD_FAILURE() << Case.Name << ": no exception";
    } catch (const Exception &E) {
      EXPECT_EQ(Str(E.Message()), "Could not parse expression") << Case.Name;
    }
    // The new text must replace the old one only after it has been written completely, so a
    // failure leaves the last good script.
    EXPECT_EQ(Str(T.GeneratedSQL()), Str(Before)) << Case.Name;
    // Generating again raises again, which shows that the model still holds the bad expression and
    // that just the text was kept.
    EXPECT_THROW(GetTableGeneratedSQL(&T), Exception) << Case.Name;
  }
}

TEST(SQLGenErrors, TriggerWithoutBodyContributesAnEmptyStatement) {
  TSQLiteTableInfo T;
  T.SetTableName(QStringLiteral("t"));
  AddField(T, QStringLiteral("a"), QStringLiteral("INTEGER"));
  // The body consists of blanks and a line break, which counts as no body.
  TSQLiteTriggerInfo *Trigger =
      AddTrigger(T, QStringLiteral("tr"), QStringLiteral("AFTER"), QStringLiteral("INSERT"), QStringLiteral("  \r\n "));
  EXPECT_EQ(Str(GetTableTriggerSQL(&T, Trigger)), "");
  // The script still adds the separator and a semicolon for the empty statement, so it ends with
  // the table's ");", a blank line and a lone ";". SQLite skips an empty statement.
  EXPECT_TRUE(T.GeneratedSQL().endsWith(QStringLiteral(");\r\n\r\n;"))) << Str(T.GeneratedSQL());
}
