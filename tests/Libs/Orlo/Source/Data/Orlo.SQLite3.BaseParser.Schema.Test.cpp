/*
 * Parses CREATE, ALTER and DROP statements and checks the resulting tree, the error reports, the
 * text written back and the agreement with SQLite. The reading tests share one pattern: Parse
 * builds a parser from a text, OnlyStatement fetches its statement as the expected type, and
 * accessors are compared with the source. Each block keeps its parser in a local variable while it
 * reads the statement pointer. The later tests are tables handed to shared helpers, which do the
 * comparing.
 */
#include "Orlo.SQLite3.BaseParser.h"

#include "SQLParser.TestSupport.h"

#include <gtest/gtest.h>

using namespace SQLParserTest;

// Each block parses a text of its own, from plain columns to foreign keys and table options. A
// failing ASSERT ends the whole test, so the blocks after it do not run.
TEST(SQLiteSchemaGrammar, ReadsTablesColumnsAndConstraints) {
  {
    const auto Parser = Parse(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS main.t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT "
        "'x' COLLATE nocase, CONSTRAINT u UNIQUE (name) ON CONFLICT IGNORE) WITHOUT ROWID"));
    const auto *Table = OnlyStatement<TCreateTableStmt>(*Parser);
    // Null means that the statement was not of the requested type, and the lines below would
    // dereference it.
    ASSERT_NE(Table, nullptr);
    EXPECT_TRUE(Table->Temp());
    // TEMP and TEMPORARY mean the same in SQL but set separate flags, so the tree remembers which
    // word was written.
    EXPECT_FALSE(Table->Temporary());
    EXPECT_TRUE(Table->IfNotExists());
    EXPECT_EQ(Str(Table->DatabaseName()), "main");
    EXPECT_EQ(Str(Table->TableName()), "t");
    ASSERT_EQ(Table->ColumnDefs().Count(), 2);
    const TColumnDef *Id = Table->ColumnDefs().Items(0);
    EXPECT_TRUE(Id->PrimaryKey());
    EXPECT_TRUE(Id->PrimaryKeyAutoincrement());
    EXPECT_EQ(Str(Id->TypeName().Name()), "INTEGER");
    const TColumnDef *Name = Table->ColumnDefs().Items(1);
    EXPECT_TRUE(Name->NotNull());
    // Null() stands for an explicitly written NULL constraint; it is not simply the opposite of
    // NotNull().
    EXPECT_FALSE(Name->Null());
    // The default is kept as SQL text, quotes included, and is not unquoted to a plain x.
    EXPECT_EQ(Name->DefaultValue(), QVariant(QStringLiteral("'x'")));
    EXPECT_EQ(Str(Name->CollateValue()), "nocase");
    // Only the constraint written at table level is listed here.
    ASSERT_EQ(Table->UniqueConstraints().Count(), 1);
    EXPECT_EQ(Str(Table->UniqueConstraints().Items(0)->ConstraintName()), "u");
    // Holds just the resolution word, without ON CONFLICT.
    EXPECT_EQ(Str(Table->UniqueConstraints().Items(0)->ConflictClause()), "IGNORE");
    EXPECT_TRUE(Table->WithoutRowid());
    EXPECT_FALSE(Table->Strict());
  }
  {
    // Table constraints may follow each other without a comma; a column may follow a constraint.
    const auto Parser = Parse(QStringLiteral("CREATE TABLE t (a, PRIMARY KEY (a) UNIQUE (b) CHECK (a > b), b)"));
    const auto *Table = OnlyStatement<TCreateTableStmt>(*Parser);
    ASSERT_NE(Table, nullptr);
    // The columns are a and the b that comes after the three constraints; the names inside the
    // constraints add none.
    EXPECT_EQ(Table->ColumnDefs().Count(), 2);
    // Counts the columns of the key and not the PRIMARY KEY clauses, so PRIMARY KEY (a, b) would
    // give 2.
    EXPECT_EQ(Table->PrimaryKeyColumns().Count(), 1);
    EXPECT_EQ(Table->UniqueConstraints().Count(), 1);
    EXPECT_EQ(Table->CheckConstraints().Count(), 1);
  }
  {
    const auto Parser = Parse(QStringLiteral("CREATE TABLE t (a UNSIGNED BIG INT(10, 2), b DEFAULT 0, c DEFAULT -1, "
                                             "d DEFAULT (1 + 2), e DEFAULT TRUE, f DEFAULT NULL, g DEFAULT key)"));
    const auto *Table = OnlyStatement<TCreateTableStmt>(*Parser);
    ASSERT_NE(Table, nullptr);
    const TTypeName &Type = Table->ColumnDefs().Items(0)->TypeName();
    // A type may consist of several words, which are kept one by one and without the numbers in
    // parentheses.
    EXPECT_EQ(Type.Names(), (QStringList{QStringLiteral("UNSIGNED"), QStringLiteral("BIG"), QStringLiteral("INT")}));
    EXPECT_EQ(Str(Type.Size()), "10");
    // The first number in parentheses is available both as size and as precision; the second one
    // is the scale.
    EXPECT_EQ(Str(Type.Precision()), "10");
    EXPECT_EQ(Str(Type.Scale()), "2");
    // A column without a type still has a TypeName object, with an empty list of words.
    EXPECT_TRUE(Table->ColumnDefs().Items(1)->TypeName().Names().isEmpty());
    EXPECT_EQ(Table->ColumnDefs().Items(1)->DefaultValue(), QVariant(QStringLiteral("0")));
    // The sign belongs to the stored text, so the value is "-1" as a string and not a number.
    EXPECT_EQ(Table->ColumnDefs().Items(2)->DefaultValue(), QVariant(QStringLiteral("-1")));
    // The parentheses and the inner spacing survive as they were written.
    EXPECT_EQ(Table->ColumnDefs().Items(3)->DefaultValue(), QVariant(QStringLiteral("(1 + 2)")));
    // TRUE is the one default in this table that becomes a real bool; the others stay strings.
    EXPECT_EQ(Table->ColumnDefs().Items(4)->DefaultValue(), QVariant(true));
    // A written NULL is the text "NULL". It must not be mistaken for an invalid QVariant.
    EXPECT_EQ(Table->ColumnDefs().Items(5)->DefaultValue(), QVariant(QStringLiteral("NULL")));
    // KEY is a keyword in SQL but is accepted here as a bare word and keeps its lower case.
    EXPECT_EQ(Table->ColumnDefs().Items(6)->DefaultValue(), QVariant(QStringLiteral("key")));
  }
  {
    const auto Parser = Parse(QStringLiteral(
        "CREATE TABLE c (p REFERENCES p (id) on delete cascade ON UPDATE SET NULL DEFERRABLE INITIALLY DEFERRED, "
        "q CONSTRAINT fk REFERENCES p ON DELETE no action MATCH FULL NOT DEFERRABLE, "
        "r AS (p + q) STORED, FOREIGN KEY (p, q) REFERENCES p2 (a, b)) STRICT, WITHOUT ROWID"));
    const auto *Table = OnlyStatement<TCreateTableStmt>(*Parser);
    ASSERT_NE(Table, nullptr);
    // A REFERENCES clause on a column is stored with that column, one level below its constraint
    // object, which carries the optional name.
    const TForeignKeyClause *P = Table->ColumnDefs().Items(0)->ForeignKeys().Items(0)->ForeignKeyClause();
    EXPECT_EQ(Str(P->ParentTable()), "p");
    EXPECT_EQ(P->ParentColumns(), QStringList{QStringLiteral("id")});
    // The source has "on delete cascade" in lower case, but actions are stored in upper case.
    EXPECT_EQ(Str(P->OnDeleteAction()), "CASCADE");
    // An action of two words is joined with one blank.
    EXPECT_EQ(Str(P->OnUpdateAction()), "SET NULL");
    EXPECT_EQ(Str(P->Deferrable()), "DEFERRABLE");
    EXPECT_EQ(Str(P->Initially()), "DEFERRED");
    const TForeignKeyColumnConstraint *Q = Table->ColumnDefs().Items(1)->ForeignKeys().Items(0);
    EXPECT_EQ(Str(Q->ConstraintName()), "fk");
    EXPECT_EQ(Str(Q->ForeignKeyClause()->OnDeleteAction()), "NO ACTION");
    EXPECT_EQ(Str(Q->ForeignKeyClause()->MatchIdentifier()), "FULL");
    // NOT is part of the value, so comparing with "DEFERRABLE" alone tells the two forms apart.
    EXPECT_EQ(Str(Q->ForeignKeyClause()->Deferrable()), "NOT DEFERRABLE");
    const TColumnDef *R = Table->ColumnDefs().Items(2);
    // Generated expressions are written anew from the tree: names get brackets and the outer
    // parentheses are gone. Default values, by contrast, keep their source text.
    EXPECT_EQ(Str(R->GeneratedExpr()), "[p] + [q]");
    EXPECT_EQ(Str(R->GeneratedStorage()), "STORED");
    // The clauses on p and q are not counted here; this list holds the one FOREIGN KEY written at
    // table level.
    ASSERT_EQ(Table->ForeignKeys().Count(), 1);
    EXPECT_EQ(Table->ForeignKeys().Items(0)->Columns(), (QStringList{QStringLiteral("p"), QStringLiteral("q")}));
    // The options keep the order in which they were written, which matters for writing the
    // statement back.
    EXPECT_EQ(Table->TableOptions(), (std::vector<TTableOption>{toStrict, toWithoutRowid}));
  }
}

TEST(SQLiteSchemaGrammar, ReadsIndexesViewsTriggersAndVirtualTables) {
  {
    const auto Parser = Parse(QStringLiteral("CREATE INDEX i ON t (a COLLATE nocase DESC, lower(b)) WHERE a > 0"));
    const auto *Index = OnlyStatement<TCreateIndexStmt>(*Parser);
    ASSERT_NE(Index, nullptr);
    ASSERT_EQ(Index->Columns().Count(), 2);
    const TIndexColumn *A = Index->Columns().Items(0);
    // A plain column is stored by name and leaves Expr() null, while lower(b) below is stored as
    // an expression. Code that reads an index column has to handle both forms.
    EXPECT_EQ(A->Expr(), nullptr);
    EXPECT_EQ(Str(A->ColumnName()), "a");
    // COLLATE does not turn the column into an expression; name, collation and direction are
    // stored side by side.
    EXPECT_EQ(Str(A->Collation()), "nocase");
    EXPECT_EQ(Str(A->OrderDir()), "DESC");
    EXPECT_NE(Index->Columns().Items(1)->Expr(), nullptr);
    EXPECT_NE(Index->Where(), nullptr);
  }
  {
    const auto Parser = Parse(QStringLiteral("CREATE TEMPORARY VIEW IF NOT EXISTS v (x, y) AS SELECT a, b FROM t"));
    const auto *View = OnlyStatement<TCreateViewStmt>(*Parser);
    ASSERT_NE(View, nullptr);
    EXPECT_TRUE(View->Temporary());
    EXPECT_TRUE(View->IfNotExists());
    EXPECT_EQ(View->Columns(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    // SelectStmt() may return a more general type, so the cast checks which kind of statement the
    // view really holds.
    EXPECT_NE(dynamic_cast<const TSelectStmt *>(View->SelectStmt()), nullptr);
  }
  {
    const auto Parser = Parse(QStringLiteral("CREATE TRIGGER tr AFTER UPDATE OF a, b ON t FOR EACH ROW WHEN new.a > 0 "
                                             "BEGIN UPDATE u SET x = 1; SELECT RAISE(IGNORE); END"));
    const auto *Trigger = OnlyStatement<TCreateTriggerStmt>(*Parser);
    ASSERT_NE(Trigger, nullptr);
    // WhenClause() is the timing word, not the WHEN condition; the condition is in
    // WhenExpression().
    EXPECT_EQ(Str(Trigger->WhenClause()), "AFTER");
    // The event includes OF when a column list follows, so a test for "UPDATE" alone would miss
    // this trigger.
    EXPECT_EQ(Str(Trigger->DatabaseEvent()), "UPDATE OF");
    EXPECT_EQ(Trigger->Columns(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(Str(Trigger->TableName()), "t");
    EXPECT_EQ(Str(Trigger->TriggerAction()), "FOR EACH ROW");
    EXPECT_NE(Trigger->WhenExpression(), nullptr);
    // The statements between BEGIN and END form a list of their own, in source order and with the
    // same classes of statement as outside a trigger.
    ASSERT_EQ(Trigger->Statements().Count(), 2);
    EXPECT_EQ(Trigger->Statements().Items(0)->SQLCommand(), scUpdate);
  }
  {
    const auto Parser = Parse(QStringLiteral("CREATE TRIGGER tr INSTEAD  OF INSERT ON v BEGIN INSERT INTO t DEFAULT "
                                             "VALUES; END"));
    const auto *Trigger = OnlyStatement<TCreateTriggerStmt>(*Parser);
    ASSERT_NE(Trigger, nullptr);
    // The source has two blanks between INSTEAD and OF; the stored value has one, so it does not
    // depend on the spacing.
    EXPECT_EQ(Str(Trigger->WhenClause()), "INSTEAD OF");
    EXPECT_EQ(Str(Trigger->DatabaseEvent()), "INSERT");
  }
  {
    const auto Parser = Parse(QStringLiteral("CREATE VIRTUAL TABLE v USING fts5(a, b, tokenize = 'porter', x(1,(2)))"));
    const auto *Table = OnlyStatement<TCreateVirtualTableStmt>(*Parser);
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Str(Table->ModuleName()), "fts5");
    // Arguments are kept as raw text and split at commas outside nested parentheses. That is why
    // x(1,(2)) stays one argument although it contains a comma, and the blanks around the equals
    // sign are kept.
    EXPECT_EQ(Table->Arguments(), (QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                               QStringLiteral("tokenize = 'porter'"), QStringLiteral("x(1,(2))")}));
  }
  {
    const auto Parser = Parse(QStringLiteral("CREATE VIRTUAL TABLE v USING m()"));
    const auto *Table = OnlyStatement<TCreateVirtualTableStmt>(*Parser);
    ASSERT_NE(Table, nullptr);
    // Empty parentheses give one empty argument and not an empty list.
    EXPECT_EQ(Table->Arguments(), QStringList{QString()});
  }
}

TEST(SQLiteSchemaGrammar, ReadsAlterAndDrop) {
  {
    const auto Parser = Parse(QStringLiteral("ALTER TABLE main.t RENAME COLUMN a TO b"));
    const auto *Alter = OnlyStatement<TAlterTableStmt>(*Parser);
    ASSERT_NE(Alter, nullptr);
    EXPECT_EQ(Str(Alter->DatabaseName()), "main");
    EXPECT_TRUE(Alter->IsRename());
    // Tells whether the optional word COLUMN was written. It is true here and false for "ADD c
    // TEXT" below, although both statements deal with a column.
    EXPECT_TRUE(Alter->UseColumn());
    EXPECT_EQ(Str(Alter->OldColumnName()), "a");
    EXPECT_EQ(Str(Alter->NewColumnName()), "b");
  }
  {
    const auto Parser = Parse(QStringLiteral("ALTER TABLE t ADD c TEXT"));
    const auto *Alter = OnlyStatement<TAlterTableStmt>(*Parser);
    ASSERT_NE(Alter, nullptr);
    EXPECT_TRUE(Alter->IsAddColumn());
    EXPECT_FALSE(Alter->UseColumn());
    // The column definition is a pointer, so it has to be checked before its name is read.
    ASSERT_NE(Alter->ColumnDef(), nullptr);
    EXPECT_EQ(Str(Alter->ColumnDef()->ColumnName()), "c");
  }
  {
    const auto Parser = Parse(QStringLiteral("DROP VIEW IF EXISTS main.v"));
    const auto *Drop = OnlyStatement<TDropViewStmt>(*Parser);
    ASSERT_NE(Drop, nullptr);
    EXPECT_TRUE(Drop->IfExists());
    EXPECT_EQ(Str(Drop->DatabaseName()), "main");
    EXPECT_EQ(Str(Drop->ViewName()), "v");
  }
}

TEST(SQLiteSchemaGrammar, ReportsErrorsWithTheirTexts) {
  // The number after the message is the column of the error, counted from 1: in "CREATE TEMP
  // INDEX" the word INDEX starts at 13. When the text ends too early, it is one past the last
  // character, as with "CREATE TABLE t", which has 14 characters and reports 15. A missing fixed
  // word or sign gives a message of the form "ON" expected, while a choice with no matching branch
  // names the grammar rule as invalid.
  const TParseErrorCountCase Cases[] = {
      {"TempIndex", QStringLiteral("CREATE TEMP INDEX i ON t (a)"), QStringLiteral("invalid create_stmt"), 13, 0},
      {"UnknownObject", QStringLiteral("CREATE FUNCTION f"), QStringLiteral("invalid create_stmt"), 8, 0},
      {"TableWithoutBody", QStringLiteral("CREATE TABLE t"), QStringLiteral("invalid create_table_stmt"), 15, 1},
      {"TableConstraintKind", QStringLiteral("CREATE TABLE t (a, CONSTRAINT c FOO)"),
       QStringLiteral("invalid table_constraint"), 33, 1},
      {"ColumnConstraintKind", QStringLiteral("CREATE TABLE t (a CONSTRAINT c FOO)"),
       QStringLiteral("invalid column_constraint"), 32, 1},
      {"DefaultValue", QStringLiteral("CREATE TABLE t (a DEFAULT *)"), QStringLiteral("invalid column_constraint"), 27,
       1},
      {"ConflictResolution", QStringLiteral("CREATE TABLE t (a UNIQUE ON CONFLICT KEEP)"),
       QStringLiteral("invalid conflict_clause"), 38, 1},
      {"TypeSize", QStringLiteral("CREATE TABLE t (a INT(x))"), QStringLiteral("invalid signed_number"), 23, 1},
      {"ForeignKeyEvent", QStringLiteral("CREATE TABLE t (a REFERENCES p ON INSERT CASCADE)"),
       QStringLiteral("invalid foreign_key_rule"), 35, 1},
      {"ForeignKeySetValue", QStringLiteral("CREATE TABLE t (a REFERENCES p ON DELETE SET ZERO)"),
       QStringLiteral("invalid foreign_key_rule"), 46, 1},
      {"ForeignKeyAction", QStringLiteral("CREATE TABLE t (a REFERENCES p ON DELETE DROP)"),
       QStringLiteral("invalid foreign_key_rule"), 42, 1},
      {"Initially", QStringLiteral("CREATE TABLE t (a REFERENCES p DEFERRABLE INITIALLY LATER)"),
       QStringLiteral("invalid deferrable_clause"), 53, 1},
      {"TriggerForEach", QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH TABLE BEGIN SELECT 1; END"),
       QStringLiteral("invalid create_trigger_stmt"), 46, 1},
      {"TriggerWithoutOn", QStringLiteral("CREATE TRIGGER tr AFTER INSERT t BEGIN SELECT 1; END"),
       QStringLiteral("\"ON\" expected"), 32, 1},
      {"TriggerBodyUnclosed", QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1;"),
       QStringLiteral("\"END\" expected"), 52, 1},
      {"DropWhat", QStringLiteral("DROP COLUMN x"), QStringLiteral("invalid drop_stmt"), 6, 0},
      {"AlterWhat", QStringLiteral("ALTER TABLE t MODIFY a"), QStringLiteral("invalid alter_table_stmt"), 15, 1},
      {"IndexWithoutColumns", QStringLiteral("CREATE INDEX i ON t"), QStringLiteral("\"(\" expected"), 20, 1},
      {"ModuleArgumentsUnclosed", QStringLiteral("CREATE VIRTUAL TABLE v USING m(a, (b"),
       QStringLiteral("\")\" expected"), 37, 1},
      {"ViewWithoutAs", QStringLiteral("CREATE VIEW v SELECT 1"), QStringLiteral("\"AS\" expected"), 15, 1},
  };
  ExpectParseErrors(Cases);
}

TEST(SQLiteSchemaGrammar, WritesTheLayoutsOfTheTree) {
  // The expected texts show the fixed layout: keywords in upper case and names in brackets,
  // whatever the source used. Type names such as integer keep their case. Columns of a table go on
  // separate lines with CR LF, and the comma before a break is followed by a blank, so editors
  // that trim line ends must not touch such text.
  const TWrittenCase Cases[] = {
      {"Index", QStringLiteral("create unique index if not exists i on t (a desc)"),
       QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS [i] ON [t]([a] DESC)")},
      {"DropTable", QStringLiteral("drop table if exists main.t"), QStringLiteral("DROP TABLE IF EXISTS [main].[t]")},
      {"StrictTable", QStringLiteral("create table s (id integer primary key, v any) strict, without rowid"),
       QStringLiteral("CREATE TABLE [s](\r\n  [id] integer PRIMARY KEY, \r\n  [v] any) STRICT, WITHOUT ROWID")},
  };
  ExpectWrittenBack(Cases);
}

// Hands each statement to CheckAgainstOracle, either with an object to describe afterwards or for
// preparing alone.
TEST(SQLiteSchemaGrammar, AcceptsWhatSQLiteAccepts) {
  struct Seed {
    const char *SQL;
    const char *Object; // the object whose description is compared; nullptr: prepare only
  };
  // Many rows use objects that no row creates, such as t, u, kv and v, so the reference database
  // has to provide them. The object is given by its bare name: the table written as "we""ird" is
  // looked up as we"ird, with the doubled quote undone. Changing the names in the shared schema
  // would break rows here.
  const Seed Seeds[] = {
      {"CREATE TABLE n1 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT 'x' COLLATE nocase, "
       "CONSTRAINT u UNIQUE (name) ON CONFLICT IGNORE)",
       "n1"},
      {"CREATE TABLE IF NOT EXISTS main.n2 (a, b, PRIMARY KEY (a) UNIQUE (b)) WITHOUT ROWID", "n2"},
      {"CREATE TABLE n3 (a UNSIGNED BIG INT(10, 2), b DEFAULT 0, c DEFAULT -1, d DEFAULT +1.5, e DEFAULT (1 + 2), "
       "f DEFAULT TRUE, g DEFAULT FALSE, h DEFAULT NULL, i DEFAULT CURRENT_TIMESTAMP, j DEFAULT x'00', "
       "k DEFAULT abc, l VARCHAR(255) NOT NULL ON CONFLICT FAIL, m DEFAULT 'it''s', n DOUBLE PRECISION)",
       "n3"},
      {"CREATE TABLE n4 (id INTEGER PRIMARY KEY DESC ON CONFLICT REPLACE, p REFERENCES t (id) ON DELETE CASCADE "
       "ON UPDATE SET NULL DEFERRABLE INITIALLY DEFERRED, q INTEGER CONSTRAINT fk REFERENCES u ON DELETE NO ACTION "
       "ON UPDATE RESTRICT MATCH FULL NOT DEFERRABLE INITIALLY IMMEDIATE, r CHECK (r > 0) CONSTRAINT c2 "
       "CHECK (r < 10), FOREIGN KEY (p, q) REFERENCES t1 (id, a) ON DELETE SET DEFAULT, CHECK (p <> q))",
       "n4"},
      {"CREATE TABLE n5 (a INT, b INT GENERATED ALWAYS AS (a * 2) STORED, c AS (a + 1) VIRTUAL, "
       "d INT AS (abs(a)))",
       "n5"},
      {"CREATE TABLE n6 (id INTEGER PRIMARY KEY, v ANY) STRICT", "n6"},
      {"CREATE TABLE n7 (k TEXT PRIMARY KEY, v INT) STRICT, WITHOUT ROWID", "n7"},
      {"CREATE TABLE n8 (k TEXT PRIMARY KEY, v INT) WITHOUT ROWID, STRICT", "n8"},
      {"CREATE TABLE n9 AS SELECT a, b FROM t WHERE 0", "n9"},
      {"CREATE TEMP TABLE n10 (a)", "n10"},
      {"CREATE TEMPORARY TABLE n11 (a UNIQUE, b NULL, c COLLATE rtrim, CONSTRAINT pk PRIMARY KEY (a DESC, "
       "b COLLATE nocase) ON CONFLICT ABORT)",
       "n11"},
      {"CREATE TABLE \"we\"\"ird\" (\"a\"\"b\" INT, [c d] TEXT, `e``f`)", "we\"ird"},
      {"CREATE TABLE n12 (\"key\" TEXT, \"order\" INT, replace, temp, abort)", "n12"},
      {"CREATE TABLE n13 (a INT PRIMARY KEY ASC, b TEXT UNIQUE ON CONFLICT REPLACE, c REFERENCES n13)", "n13"},
      {"CREATE UNIQUE INDEX IF NOT EXISTS main.i1 ON t (a COLLATE nocase DESC, lower(b))", "i1"},
      {"CREATE INDEX i2 ON t (b) WHERE b IS NOT NULL AND c > 0", "i2"},
      {"CREATE INDEX i3 ON t (a + b, c ASC)", "i3"},
      {"CREATE INDEX i4 ON kv ('k')", "i4"},
      {"CREATE VIEW v1 AS SELECT a, b FROM t WHERE a > 0", "v1"},
      {"CREATE TEMP VIEW IF NOT EXISTS v2 (x, y) AS WITH c AS (SELECT 1, 2) SELECT * FROM c", "v2"},
      {"CREATE VIEW v3 AS VALUES (1, 2)", "v3"},
      {"CREATE TRIGGER tr1 AFTER UPDATE OF a, b ON t FOR EACH ROW WHEN new.a > 0 BEGIN UPDATE u SET c = 1; END", "tr1"},
      {"CREATE TRIGGER tr2 BEFORE DELETE ON t BEGIN SELECT RAISE(ABORT, 'no'); DELETE FROM u WHERE t_id = old.id; "
       "END",
       "tr2"},
      {"CREATE TEMP TRIGGER IF NOT EXISTS tr3 INSTEAD OF INSERT ON v BEGIN INSERT INTO t (a) VALUES (new.a); "
       "REPLACE INTO kv VALUES ('a', 1); SELECT RAISE(IGNORE); END",
       "tr3"},
      {"CREATE TRIGGER tr4 INSERT ON t BEGIN WITH c AS (SELECT 1) SELECT * FROM c; VALUES (1); END", "tr4"},
      {"CREATE TRIGGER tr5 AFTER INSERT ON t WHEN (SELECT count(*) FROM u) > 0 BEGIN UPDATE OR IGNORE u SET "
       "b = new.b WHERE t_id = new.id; INSERT OR REPLACE INTO kv SELECT 'k', new.a; END",
       "tr5"},
      {"CREATE TABLE n14 (a TEXT CONSTRAINT nn NOT NULL CONSTRAINT d DEFAULT 'x', b AS (a) STORED NOT NULL)", "n14"},
      {"CREATE TABLE n15 (a, b, UNIQUE (a, b), FOREIGN KEY (a) REFERENCES t)", "n15"},
      {"CREATE TABLE n16(a int, b varchar(10) collate nocase, primary key(a, b)) without rowid", "n16"},
      {"CREATE INDEX i5 ON t (a) WHERE a COLLATE nocase = 'x'", "i5"},
      {"CREATE VIEW v4 AS SELECT a AS x FROM t UNION SELECT b FROM u", "v4"},
      {"CREATE TRIGGER tr6 BEFORE UPDATE ON t WHEN old.a IS NOT new.a BEGIN SELECT CASE WHEN new.a < 0 THEN "
       "RAISE(FAIL, 'neg') END; END",
       "tr6"},
      {"CREATE VIRTUAL TABLE v_ft USING fts5(a, b, tokenize = 'porter ascii')", "v_ft"},
      {"CREATE VIRTUAL TABLE v_ft2 USING fts5(a, b UNINDEXED, prefix='2 3')", "v_ft2"},
      {"CREATE VIRTUAL TABLE IF NOT EXISTS main.v_rt USING rtree(id, minx, maxx)", "v_rt"},
      {"ALTER TABLE t RENAME TO t_new", nullptr},
      {"ALTER TABLE main.t RENAME COLUMN a TO a2", nullptr},
      {"ALTER TABLE t RENAME a TO a2", nullptr},
      {"ALTER TABLE t ADD COLUMN z TEXT DEFAULT 'x' NOT NULL", "t"},
      {"ALTER TABLE t ADD z2 INT REFERENCES u (id)", "t"},
      {"ALTER TABLE t DROP COLUMN name", "t"},
      {"ALTER TABLE t DROP x", "t"},
      {"DROP TABLE IF EXISTS main.t1", nullptr},
      {"DROP INDEX t_a", nullptr},
      {"DROP VIEW v", nullptr},
      {"DROP TRIGGER IF EXISTS tr", nullptr},
      {"DROP VIEW IF EXISTS main.nosuch", nullptr},
  };
  for (const Seed &S : Seeds) {
    // The statement itself serves as the label, since the rows have no names.
    SCOPED_TRACE(S.SQL);
    // Rows without an object, such as the renames and drops, have nothing to describe under a
    // fixed name, so they take the mode that only prepares. The test also keeps a null pointer
    // from being turned into an empty object name.
    if (S.Object != nullptr)
      CheckAgainstOracle(QString::fromUtf8(S.SQL), mcSchema, QString::fromUtf8(S.Object));
    else
      CheckAgainstOracle(QString::fromUtf8(S.SQL), mcPrepareOnly);
  }
}
