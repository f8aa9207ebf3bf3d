// The grammar against SQLite 3.40, family by family: what SQLite accepts parses, and the text written back
// prepares and means the same (its EXPLAIN program, what it creates, how its constraints behave); what SQLite
// refuses where accepting would change the meaning is refused.
#include "SQLParser.TestSupport.h"
#include "SQLText.ReferenceEngine.h"

#include "Orlo.SQLite3.BaseParser.Terminals.h"

#include <QStringList>

#include <initializer_list>
#include <string>

using namespace SQLParserTest;

namespace {

/// A statement SQLite accepts, with the object whose description is compared (nullptr: the EXPLAIN program
/// is compared instead).
struct TAccepted {
  const char *SQL;
  const char *Object;
};

void ExpectAccepted(std::initializer_list<TAccepted> Cases) {
  for (const TAccepted &C : Cases) {
    SCOPED_TRACE(C.SQL);
    if (C.Object != nullptr)
      CheckAgainstOracle(QString::fromUtf8(C.SQL), mcSchema, QString::fromUtf8(C.Object));
    else
      CheckAgainstOracle(QString::fromUtf8(C.SQL), mcProgram);
  }
}

/// A statement SQLite refuses, with a part of SQLite's reason.
struct TRefused {
  const char *SQL;
  const char *Reason;
};

void ExpectRefused(std::initializer_list<TRefused> Cases) {
  TOracle &Oracle = TOracle::Instance();
  ASSERT_TRUE(Oracle.Ready()) << Str(Oracle.LoadError());
  for (const TRefused &C : Cases) {
    SCOPED_TRACE(C.SQL);
    const QString SQL = QString::fromUtf8(C.SQL);
    EXPECT_NE(Oracle.PrepareError(SQL).indexOf(QString::fromUtf8(C.Reason)), -1)
        << "SQLite: " << Str(Oracle.PrepareError(SQL));
    const auto Parser = Parse(SQL);
    EXPECT_FALSE(Parser->Successful()) << "written: " << Str(Parser->SQLList().Text());
  }
}

/// True when SQLite refuses SQL for its syntax (not for a missing table, column or function).
bool IsSyntaxError(const QString &Reason) {
  return Reason.contains(QLatin1String("syntax error")) || Reason.contains(QLatin1String("unrecognized token")) ||
         Reason.contains(QLatin1String("incomplete input")) || Reason.contains(QLatin1String("unknown join type"));
}

/// What Schema does in a new database holding the fixture schema: for each probe statement, its rows (a
/// SELECT: the first column of every row, joined by ",") or its error message ("ok" when it succeeds).
std::string Outcome(const QString &Schema, std::initializer_list<const char *> Probes) {
  const TReferenceSQLite &Library = TReferenceSQLite::Instance();
  if (!Library.Loaded())
    return "<libsqlite3.so.0 not loaded>";
  TReferenceSQLite::TDatabase Db(Library);
  QString Result = Db.Exec(QString::fromUtf8(FixtureSchema()));
  const QString SchemaError = Db.Exec(Schema);
  if (!Result.isEmpty() || !SchemaError.isEmpty())
    return "<schema failed> " + Str(Result + SchemaError);
  for (const char *Probe : Probes) {
    const QString SQL = QString::fromUtf8(Probe);
    if (SQL.startsWith(QLatin1String("SELECT")))
      Result += Db.Column(SQL).join(QLatin1Char(',')) + QLatin1Char('\n');
    else {
      const QString Error = Db.Exec(SQL);
      Result += (Error.isEmpty() ? QStringLiteral("ok") : Error) + QLatin1Char('\n');
    }
  }
  return Str(Result);
}

/// A schema statement and probes whose outcome shows its meaning; Expected is a part of that outcome.
struct TBehaviour {
  const char *SQL;
  std::initializer_list<const char *> Probes;
  const char *Expected;
};

/// Each statement parses and the text written back behaves as the statement does (`Outcome`); the
/// statement's own outcome holds Expected.
void ExpectSameBehaviour(std::initializer_list<TBehaviour> Cases) {
  for (const TBehaviour &C : Cases) {
    SCOPED_TRACE(C.SQL);
    const QString Written = WriteOne(QString::fromUtf8(C.SQL));
    ASSERT_FALSE(Written.isEmpty()) << Str(ParseAndWrite(QString::fromUtf8(C.SQL)).Error);
    const std::string Expected = Outcome(QString::fromUtf8(C.SQL), C.Probes);
    EXPECT_NE(Expected.find(C.Expected), std::string::npos) << Expected;
    EXPECT_EQ(Outcome(Written, C.Probes), Expected) << "written: " << Str(Written);
    EXPECT_EQ(Str(WriteOne(Written)), Str(Written)) << "writing again gives another text";
  }
}

template <class T> const T *First(const TSQLiteBaseParser &Parser) {
  return Parser.SQLList().IsEmpty() ? nullptr : dynamic_cast<const T *>(Parser.SQLList().Items(0));
}

} // namespace

TEST(SQLiteDialect, TriggersOnSchemaQualifiedTables) {
  ExpectAccepted({
      {"CREATE TRIGGER tq1 AFTER INSERT ON main.t BEGIN SELECT 1; END", "tq1"},
      {"CREATE TRIGGER main.tq2 BEFORE DELETE ON main.t BEGIN DELETE FROM u WHERE t_id = old.id; END", "tq2"},
      {"CREATE TEMP TRIGGER tq3 AFTER INSERT ON main.t BEGIN SELECT 1; END", "tq3"},
      {"CREATE TEMPORARY TRIGGER tq4 AFTER UPDATE OF a ON \"main\".t BEGIN SELECT 1; END", "tq4"},
      {"CREATE TRIGGER tq5 INSTEAD OF INSERT ON main.v BEGIN SELECT 1; END", "tq5"},
  });
  ExpectRefused({
      {"CREATE TEMP TRIGGER main.tq6 AFTER INSERT ON t BEGIN SELECT 1; END", "may not have qualified name"},
      {"CREATE TRIGGER tq7 AFTER INSERT ON main. BEGIN SELECT 1; END", "syntax error"},
  });

  // Where the schema goes: before a temporary trigger's table it is the trigger's DatabaseName (as the tree
  // writes it), before any other trigger's table it is TableDatabaseName.
  const auto Temporary = Parse(QStringLiteral("CREATE TEMP TRIGGER tr AFTER INSERT ON main.t BEGIN SELECT 1; END"));
  const auto *TempTrigger = OnlyStatement<TCreateTriggerStmt>(*Temporary);
  ASSERT_NE(TempTrigger, nullptr);
  EXPECT_EQ(Str(TempTrigger->DatabaseName()), "main");
  EXPECT_EQ(Str(TempTrigger->TableDatabaseName()), "");
  const auto Plain = Parse(QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON main.t BEGIN SELECT 1; END"));
  const auto *PlainTrigger = OnlyStatement<TCreateTriggerStmt>(*Plain);
  ASSERT_NE(PlainTrigger, nullptr);
  EXPECT_EQ(Str(PlainTrigger->DatabaseName()), "");
  EXPECT_EQ(Str(PlainTrigger->TableDatabaseName()), "main");

  // The text the tree writes for a temporary trigger whose table's schema is set reads back as it was.
  const auto Built = Parse(QStringLiteral("CREATE TEMP TRIGGER tw AFTER INSERT ON t BEGIN SELECT 1; END"));
  ASSERT_EQ(Built->SQLList().Count(), 1);
  auto *Trigger = dynamic_cast<TCreateTriggerStmt *>(Built->SQLList().Items(0));
  ASSERT_NE(Trigger, nullptr);
  Trigger->SetDatabaseName(QStringLiteral("main"));
  const QString Written = Trigger->Text();
  EXPECT_NE(Written.indexOf(QLatin1String("ON [main].[t]")), -1) << Str(Written);
  CheckAgainstOracle(Written, mcSchema, QStringLiteral("tw"));
}

TEST(SQLiteDialect, ConstraintNamesWithoutConstraintsAndInARow) {
  ExpectAccepted({
      {"CREATE TABLE cn1 (a CONSTRAINT c1)", "cn1"},
      {"CREATE TABLE cn2 (a INT CONSTRAINT c1 CONSTRAINT c2 NOT NULL CONSTRAINT c3, b CONSTRAINT c4 UNIQUE)", "cn2"},
      {"CREATE TABLE cn3 (a, b, CONSTRAINT c1, CONSTRAINT c2 CONSTRAINT c3 UNIQUE (a) CONSTRAINT c4)", "cn3"},
      {"CREATE TABLE cn4 (a, CONSTRAINT c1 CONSTRAINT c2 PRIMARY KEY (a), CONSTRAINT c3)", "cn4"},
      {"ALTER TABLE t ADD COLUMN z INT CONSTRAINT c1 CONSTRAINT c2", "t"},
  });
  // A CHECK is named after the latest CONSTRAINT name in its reach: its column, or a run of table
  // constraints without commas, which the last column's name reaches too.
  ExpectSameBehaviour({
      {"CREATE TABLE x (a CONSTRAINT c1 CONSTRAINT c2 CHECK (a > 0))", {"INSERT INTO x VALUES (-1)"}, ": c2"},
      {"CREATE TABLE x (a CONSTRAINT c1 NOT NULL CHECK (a > 0))", {"INSERT INTO x VALUES (-1)"}, ": c1"},
      {"CREATE TABLE x (a CONSTRAINT c1 CHECK (a > 0) CHECK (a < 10))", {"INSERT INTO x VALUES (11)"}, ": c1"},
      {"CREATE TABLE x (a CONSTRAINT c1, CHECK (a > 0))", {"INSERT INTO x VALUES (-1)"}, ": c1"},
      {"CREATE TABLE x (a, b, CONSTRAINT c1 PRIMARY KEY (a) CHECK (b > 0))", {"INSERT INTO x VALUES (1, -1)"},
       ": c1"},
      {"CREATE TABLE x (a, b, CONSTRAINT c1 PRIMARY KEY (a), CHECK ([b] > 0))", {"INSERT INTO x VALUES (1, -1)"},
       "failed: b\n"},
      {"CREATE TABLE x (a CONSTRAINT c1, b CHECK ([b] > 0))", {"INSERT INTO x VALUES (1, -1)"}, "failed: b\n"},
      {"CREATE TABLE x (a, CONSTRAINT c1 CONSTRAINT c2 CHECK (a > 0) CONSTRAINT c3)", {"INSERT INTO x VALUES (-1)"},
       ": c2"},
  });
  ExpectRefused({
      {"CREATE TABLE x (a CONSTRAINT)", "syntax error"},
      {"CREATE TABLE x (a, CONSTRAINT c1 CONSTRAINT)", "syntax error"},
      {"CREATE TABLE x (a CONSTRAINT c1 KEY)", "syntax error"},
  });

  const auto Parser =
      Parse(QStringLiteral("CREATE TABLE x (a CONSTRAINT c1 CONSTRAINT c2 NOT NULL CONSTRAINT c3, CONSTRAINT c4)"));
  const auto *Table = OnlyStatement<TCreateTableStmt>(*Parser);
  ASSERT_NE(Table, nullptr);
  EXPECT_EQ(Str(Table->ColumnDefs().Items(0)->UnusedConstraintNames().join(QLatin1Char('|'))), "c1|c3");
  EXPECT_EQ(Str(Table->ColumnDefs().Items(0)->NotNullConstraintName()), "c2");
  EXPECT_EQ(Str(Table->UnusedConstraintNames().join(QLatin1Char('|'))), "c4");
}

TEST(SQLiteDialect, DeferrableAutoincrementAndConflictClausesWhereSQLiteTakesThem) {
  // DEFERRABLE standing alone in a column applies to the latest foreign key of the table read so far.
  const std::initializer_list<const char *> DeferredProbe = {"PRAGMA foreign_keys = ON", "BEGIN",
                                                            "INSERT INTO x (a) VALUES (999)", "COMMIT"};
  ExpectSameBehaviour({
      {"CREATE TABLE x (a INT REFERENCES t (id) NOT NULL DEFERRABLE INITIALLY DEFERRED)", DeferredProbe,
       "ok\nok\nok\nFOREIGN KEY constraint failed"},
      {"CREATE TABLE x (a REFERENCES t (id), b DEFERRABLE INITIALLY DEFERRED)", DeferredProbe,
       "ok\nok\nok\nFOREIGN KEY constraint failed"},
      {"CREATE TABLE x (a REFERENCES t (id) DEFERRABLE INITIALLY DEFERRED UNIQUE NOT DEFERRABLE)", DeferredProbe,
       "ok\nok\nFOREIGN KEY constraint failed"},
      {"CREATE TABLE x (a INT DEFERRABLE INITIALLY DEFERRED REFERENCES t (id))", DeferredProbe,
       "ok\nok\nFOREIGN KEY constraint failed"},
      {"CREATE TABLE x (a INT NOT NULL NOT DEFERRABLE)", DeferredProbe, "ok\nok\nok\nok"},
  });
  // AUTOINCREMENT inside a table PRIMARY KEY makes the rowid count in sqlite_sequence.
  ExpectSameBehaviour({
      {"CREATE TABLE x (id INTEGER, v, PRIMARY KEY (id AUTOINCREMENT))",
       {"INSERT INTO x (v) VALUES (1)", "SELECT name || '=' || seq FROM sqlite_sequence"}, "x=1"},
      {"CREATE TABLE x (id INTEGER, v, CONSTRAINT pk PRIMARY KEY (id DESC AUTOINCREMENT) ON CONFLICT IGNORE)",
       {"INSERT INTO x VALUES (5, 1)", "INSERT INTO x VALUES (5, 2)", "SELECT name || '=' || seq FROM sqlite_sequence"},
       "x=5"},
  });
  // SQLite reads and ignores a conflict clause after a table CHECK: the violating row still fails.
  ExpectSameBehaviour({
      {"CREATE TABLE x (a, CONSTRAINT c CHECK (a > 0) ON CONFLICT IGNORE)", {"INSERT INTO x VALUES (-1)"}, ": c"},
  });
  ExpectAccepted({
      {"CREATE TABLE da1 (id INTEGER, PRIMARY KEY (id AUTOINCREMENT))", "da1"},
      {"CREATE TABLE da2 (a, b, CHECK (a > b) ON CONFLICT FAIL, UNIQUE (a))", "da2"},
  });
  ExpectRefused({
      {"CREATE TABLE x (id INTEGER, PRIMARY KEY (id) AUTOINCREMENT)", "syntax error"},
      {"CREATE TABLE x (a CHECK (a > 0) ON CONFLICT IGNORE)", "syntax error"},
      {"CREATE TABLE x (a INT NOT NULL DEFERRABLE INITIALLY LATER)", "syntax error"},
  });

  const auto Parser = Parse(QStringLiteral(
      "CREATE TABLE x (a REFERENCES t (id), b NOT NULL DEFERRABLE INITIALLY DEFERRED, c, PRIMARY KEY (c "
      "AUTOINCREMENT), CHECK (a > 0) ON CONFLICT ABORT)"));
  const auto *Table = OnlyStatement<TCreateTableStmt>(*Parser);
  ASSERT_NE(Table, nullptr);
  const TForeignKeyClause *Clause = Table->ColumnDefs().Items(0)->ForeignKeys().Items(0)->ForeignKeyClause();
  EXPECT_EQ(Str(Clause->Deferrable()), "DEFERRABLE");
  EXPECT_EQ(Str(Clause->Initially()), "DEFERRED");
  EXPECT_EQ(Str(Table->ColumnDefs().Items(1)->Deferrable()), "");
  EXPECT_TRUE(Table->PrimaryKeyAutoincrement());
  EXPECT_EQ(Str(Table->CheckConstraints().Items(0)->ConflictClause()), "ABORT");

  // Before any foreign key the clause stays on its column; it ends the type.
  const auto Orphan = Parse(QStringLiteral("CREATE TABLE x (a INT DEFERRABLE INITIALLY DEFERRED REFERENCES t (id))"));
  const auto *OrphanTable = OnlyStatement<TCreateTableStmt>(*Orphan);
  ASSERT_NE(OrphanTable, nullptr);
  const TColumnDef *Column = OrphanTable->ColumnDefs().Items(0);
  EXPECT_EQ(Str(Column->TypeName().Name()), "INT");
  EXPECT_EQ(Str(Column->Deferrable()), "DEFERRABLE");
  EXPECT_EQ(Str(Column->Initially()), "DEFERRED");
  EXPECT_EQ(Str(Column->ForeignKeys().Items(0)->ForeignKeyClause()->Deferrable()), "");
}

TEST(SQLiteDialect, SignedLiteralDefaultsAndCastWithoutType) {
  ExpectAccepted({
      {"CREATE TABLE sd1 (a DEFAULT -'abc', b DEFAULT +'x', c DEFAULT -x'01', d DEFAULT +NULL, "
       "e DEFAULT -CURRENT_TIME, f DEFAULT -1, g DEFAULT +2.5)",
       "sd1"},
      {"SELECT CAST(a AS) FROM t", nullptr},
      {"SELECT CAST('12abc' AS), CAST(x'3132' AS) || CAST(NULL AS)", nullptr},
  });
  ExpectSameBehaviour({
      {"CREATE TABLE x (a DEFAULT -'abc', b DEFAULT +'12', c DEFAULT -x'31')",
       {"INSERT INTO x DEFAULT VALUES", "SELECT quote(a) || quote(b) || quote(c) FROM x"}, "0'12'-1"},
  });
  ExpectRefused({
      {"CREATE TABLE x (a DEFAULT -abc)", "syntax error"},
      {"CREATE TABLE x (a DEFAULT -TRUE)", "syntax error"},
      {"CREATE TABLE x (a DEFAULT - -1)", "syntax error"},
      {"SELECT CAST(a AS 1) FROM t", "syntax error"},
      {"SELECT CAST(a) FROM t", "syntax error"},
  });
}

TEST(SQLiteDialect, JoinWordsInEveryOrderSQLiteCombines) {
  TOracle &Oracle = TOracle::Instance();
  ASSERT_TRUE(Oracle.Ready()) << Str(Oracle.LoadError());
  static const char *const Words[] = {"NATURAL", "LEFT", "RIGHT", "FULL", "OUTER", "INNER", "CROSS"};
  // Every sequence of one to four join words before JOIN; SQLite takes at most three.
  QStringList Operators;
  QStringList Shorter = {QString()};
  for (int Length = 1; Length <= 4; ++Length) {
    QStringList Longer;
    for (const QString &Start : Shorter)
      for (const char *Word : Words)
        Longer.append(Start.isEmpty() ? QString::fromLatin1(Word) : Start + QLatin1Char(' ') + QLatin1String(Word));
    Operators += Longer;
    Shorter = Longer;
  }
  int Accepted = 0;
  for (const QString &Operator : Operators) {
    // Lower case in the text: the written operator is upper case, and both must mean the same join.
    const QString SQL = QStringLiteral("SELECT * FROM t1 %1 join t2").arg(Operator.toLower());
    SCOPED_TRACE(Str(SQL));
    const QString Reason = Oracle.PrepareError(SQL);
    const auto Parser = Parse(SQL);
    if (Reason.isEmpty()) {
      ++Accepted;
      CheckAgainstOracle(SQL, mcProgram);
      const auto *Select = OnlyStatement<TSelectStmt>(*Parser);
      ASSERT_NE(Select, nullptr);
      EXPECT_EQ(Str(Select->SelectCore()->JoinSource()->Joins().Items(0)->JoinOp()), Str(Operator.toLower() + " join"));
    } else {
      EXPECT_TRUE(IsSyntaxError(Reason)) << Str(Reason);
      EXPECT_FALSE(Parser->Successful());
    }
  }
  EXPECT_EQ(Accepted, 180); // the combinations SQLite 3.40 knows
  ExpectAccepted({
      {"SELECT * FROM t1 NATURAL LEFT OUTER JOIN t2 LEFT JOIN u ON u.id = t1.id CROSS JOIN one", nullptr},
      {"SELECT * FROM t1 FULL OUTER JOIN t2 USING (id) RIGHT NATURAL JOIN one", nullptr},
  });
  ExpectRefused({
      {"SELECT * FROM t1 OUTER JOIN t2", "unknown join type"},
      {"SELECT * FROM t1 INNER OUTER JOIN t2", "unknown join type"},
      {"SELECT * FROM t1 LEFT foo JOIN t2", "unknown join type"},
  });
}

TEST(SQLiteDialect, ExpressionsAsAttachAndDetachOperands) {
  ExpectAccepted({
      {"ATTACH ? AS ?", nullptr},
      {"ATTACH DATABASE ':memory:' AS 5", nullptr},
      {"ATTACH ':memory:' AS aux KEY ?", nullptr},
      {"ATTACH :file AS :schema KEY :key", nullptr},
      {"ATTACH 'x' || '.db' AS 'a' || 'b' KEY 'k' || 'ey'", nullptr},
      {"ATTACH ':memory:' AS aux KEY 12", nullptr},
      {"DETACH ?", nullptr},
      {"DETACH DATABASE 1", nullptr},
      {"DETACH @schema", nullptr},
      {"DETACH aux", nullptr},
  });
  ExpectRefused({
      {"ATTACH ':memory:' aux", "syntax error"},
      {"ATTACH ':memory:' AS aux KEY", "incomplete input"},
      {"DETACH DATABASE", "incomplete input"},
      {"DETACH aux aux", "syntax error"},
  });

  // A lone name stays the schema name the connection books; any other operand is kept as an expression.
  const auto Named = Parse(QStringLiteral("ATTACH 'a.db' AS \"aux\" KEY 'k'"));
  const auto *NamedAttach = OnlyStatement<TAttachStmt>(*Named);
  ASSERT_NE(NamedAttach, nullptr);
  EXPECT_EQ(Str(NamedAttach->DatabaseName()), "\"aux\"");
  EXPECT_EQ(Str(NamedAttach->DatabaseExpr()), "");
  EXPECT_EQ(NamedAttach->EncryptionKey(), QByteArray("k"));
  const auto Bound = Parse(QStringLiteral("ATTACH ? AS ? KEY ?"));
  const auto *BoundAttach = OnlyStatement<TAttachStmt>(*Bound);
  ASSERT_NE(BoundAttach, nullptr);
  EXPECT_EQ(Str(BoundAttach->DatabaseName()), "");
  EXPECT_EQ(Str(BoundAttach->DatabaseExpr()), "?");
  EXPECT_TRUE(BoundAttach->EncryptionKey().isEmpty());
  EXPECT_EQ(Str(BoundAttach->EncryptionKeyExpr()), "?");
  const auto Detach = Parse(QStringLiteral("DETACH $s"));
  const auto *DetachStmt = OnlyStatement<TDetachStmt>(*Detach);
  ASSERT_NE(DetachStmt, nullptr);
  EXPECT_EQ(Str(DetachStmt->DatabaseName()), "");
  EXPECT_EQ(Str(DetachStmt->DatabaseExpr()), "$s");
}

TEST(SQLiteDialect, FilterAndOverAsColumnAliases) {
  ExpectAccepted({
      {"SELECT count(*) filter FROM t", nullptr},
      {"SELECT max(a) over, min(b) filter FROM t", nullptr},
      {"SELECT count(*) FILTER (WHERE a > 1) over FROM t", nullptr},
      {"SELECT count(*) over w, sum(a) OVER (ORDER BY b) AS over FROM t WINDOW w AS ()", nullptr},
      {"SELECT lower(name) filter, a over FROM t", nullptr},
      {"SELECT count(*) OVER win FROM t WINDOW win AS (ORDER BY a)", nullptr},
      {"SELECT count(*) over \"w\" FROM t WINDOW \"w\" AS ()", nullptr},
  });
  ExpectRefused({
      {"SELECT count(*) filter (a) FROM t", "syntax error"},
      {"SELECT count(*) filter over FROM t", "syntax error"},
      {"SELECT a over over FROM t", "syntax error"},
  });
}

TEST(SQLiteDialect, StringsAsQualifiersOfNames) {
  ExpectAccepted({
      {"SELECT 't'.a FROM t", nullptr},
      {"SELECT 'main'.'t'.'a', 't'.* FROM t", nullptr},
      {"SELECT a FROM t WHERE 't'.id = 1 AND 'x' = name", nullptr},
      {"UPDATE t SET a = 1 WHERE 'main'.'t'.b = 2", nullptr},
  });
  ExpectRefused({
      {"SELECT 't'.1 FROM t", "syntax error"},
      {"SELECT 'main'.'t'.'a'.'b' FROM t", "syntax error"},
  });
  // Without a dot after it, a string is a value, never a name.
  EXPECT_EQ(Str(ExpressionShape(QStringLiteral("'t'.a = 'a'"))), "I:'t' . I:a = {S:'a'}");
}

TEST(SQLiteDialect, WithoutTakesOnlyRowid) {
  ExpectAccepted({
      {"CREATE TABLE wr1 (k PRIMARY KEY, v) without RowId", "wr1"},
      {"CREATE TABLE wr2 (k INT PRIMARY KEY, v INT) STRICT, WITHOUT ROWID", "wr2"},
  });
  ExpectRefused({
      {"CREATE TABLE x (k PRIMARY KEY) WITHOUT foo", "unknown table option: foo"},
      {"CREATE TABLE x (k PRIMARY KEY) WITHOUT \"rowid\"", "unknown table option"},
      {"CREATE TABLE x (k PRIMARY KEY) WITHOUT 'rowid'", "unknown table option"},
      {"CREATE TABLE x (k PRIMARY KEY) WITHOUT", "incomplete input"},
  });
}

TEST(SQLiteDialect, AlterTableAddTakesOnlyAColumn) {
  ExpectAccepted({
      {"ALTER TABLE t ADD COLUMN \"constraint\" INT", "t"},
      {"ALTER TABLE t ADD key TEXT CONSTRAINT c DEFAULT 'k'", "t"},
  });
  ExpectRefused({
      {"ALTER TABLE t ADD CONSTRAINT c CHECK (a > 0)", "syntax error"},
      {"ALTER TABLE t ADD COLUMN CONSTRAINT c UNIQUE", "syntax error"},
      {"ALTER TABLE t ADD PRIMARY KEY (a)", "syntax error"},
      {"ALTER TABLE t ADD CHECK (a > 0)", "syntax error"},
  });
}

TEST(SQLiteDialect, ReservedKeywordsAsColumnFunctionAndObjectNames) {
  TOracle &Oracle = TOracle::Instance();
  ASSERT_TRUE(Oracle.Ready()) << Str(Oracle.LoadError());
  // Every keyword of the scanner, and the join words that scan as names, bare in each place of a column
  // name, a column alias, a function name or an object or schema name: the parser refuses exactly what
  // SQLite refuses for its syntax, and what both take is written back as SQLite takes it.
  QStringList Keywords = {QStringLiteral("right"), QStringLiteral("full")};
  for (int Symbol = syExplain; Symbol < syNoToken; ++Symbol) {
    const QString Text = SQLiteTerminalText(Symbol);
    if (!Text.isEmpty() && Text.front().isLetter())
      Keywords.append(Text.toLower());
  }
  ASSERT_EQ(Keywords.size(), 148);
  static const char *const Places[] = {
      "CREATE TABLE x (%1 INT)",
      "CREATE TABLE x (a, %1)",
      "ALTER TABLE t ADD %1 INT",
      "ALTER TABLE t RENAME COLUMN a TO %1",
      "SELECT %1 FROM t",
      "SELECT a FROM t WHERE %1 = 1",
      "SELECT t.%1 FROM t",
      "SELECT %1.a FROM t",
      "SELECT %1(1)",
      "SELECT 1 AS %1",
      "INSERT INTO t (%1) VALUES (1)",
      "UPDATE t SET %1 = 1",
      "CREATE INDEX i ON t (%1)",
      "CREATE TABLE x (a, UNIQUE (%1 DESC))",
      "CREATE TRIGGER tr AFTER UPDATE OF %1 ON t BEGIN SELECT 1; END",
      "CREATE TABLE %1 (a)",
      "CREATE TABLE %1.x (a)",
      "DROP TRIGGER IF EXISTS %1",
      "DROP TABLE main.%1",
      "CREATE VIEW %1 AS SELECT 1",
      "CREATE INDEX %1 ON t (a)",
      "CREATE TRIGGER %1 AFTER INSERT ON t BEGIN SELECT 1; END",
      "DELETE FROM %1",
  };
  int Refused = 0;
  for (const char *Place : Places) {
    for (const QString &Keyword : Keywords) {
      const QString SQL = QString::fromLatin1(Place).arg(Keyword);
      SCOPED_TRACE(Str(SQL));
      const bool SQLiteTakes = !IsSyntaxError(Oracle.PrepareError(SQL));
      const TWritten Written = ParseAndWrite(SQL);
      EXPECT_EQ(Written.Successful, SQLiteTakes) << Str(Written.Successful ? Written.Text : Written.Error);
      if (Written.Successful && SQLiteTakes) {
        EXPECT_FALSE(IsSyntaxError(Oracle.PrepareError(Written.Text))) << Str(Written.Text);
      }
      Refused += SQLiteTakes ? 0 : 1;
    }
  }
  EXPECT_GT(Refused, 500); // most places refuse some 60 reserved words
}
