/*
 * Checks how CREATE TABLE and ALTER TABLE trees are written back as SQL and that SQLite accepts
 * the text. Builders make columns, keys and checks, which the case lambdas move into a statement
 * that then owns them; the writer, not the order of these calls, decides where the constraints
 * appear. The remaining tests cover table options, type names and foreign key rules, then the
 * refusal of text fragments that are not one complete value or keyword. The last one uses SQLite's
 * own error messages to show that odd names stay quoted.
 */
#include "Orlo.SQLite3.SQLClasses.Tree.h"

#include "Platform.SysUtils.h"
#include "SQLTree.TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SQLTreeTest;

namespace {

// p is the parent of the foreign keys, t0 feeds the AS SELECT case, and old is the table the ALTER
// cases change, so its columns a, b and c must exist. No table here may be called t: the plain
// CREATE TABLE cases make that name, and SQLite refuses a table that already exists.
const char *const TableSetup = "CREATE TABLE p(id PRIMARY KEY);"
                               "CREATE TABLE t0(a);"
                               "CREATE TABLE old(a, b, c);";

// A column of the given type words ("" for none).
std::unique_ptr<TColumnDef> ColumnDef(const QString &Name, const QString &TypeWords = QString()) {
  auto Column = std::make_unique<TColumnDef>();
  Column->SetColumnName(Name);
  // Splitting an empty string gives a list with one empty entry, not an empty list, so an untyped
  // column has to skip this step. The separator is | because one type word may contain spaces:
  // `UNSIGNED BIG|INT` gives two names and is written [UNSIGNED BIG] {INT}.
  if (!TypeWords.isEmpty())
    Column->TypeName().Names() = TypeWords.split(QLatin1Char('|'));
  return Column;
}

// With no columns the clause is written as REFERENCES [p] without a list, which in SQL points to
// the parent's primary key.
std::unique_ptr<TForeignKeyClause> References(const QString &Table, const QStringList &Columns = QStringList()) {
  auto Clause = std::make_unique<TForeignKeyClause>();
  Clause->SetParentTable(Table);
  Clause->ParentColumns() = Columns;
  return Clause;
}

// An empty Name gives a plain CHECK, a given one puts CONSTRAINT and the name in front. The
// difference also affects the order of table constraints, as the second case below shows.
std::unique_ptr<TCheckConstraint> Check(const QString &Words, const QString &Name = QString()) {
  auto Constraint = std::make_unique<TCheckConstraint>(Name);
  Constraint->SetExpr(Expr(Words));
  return Constraint;
}

// UNIQUE and PRIMARY KEY lists share this node. An empty OrderDir writes no direction, so [a] and
// [b] DESC can stand side by side in one key.
std::unique_ptr<TIndexColumn> IndexColumn(const QString &Name, const QString &OrderDir = QString()) {
  return std::make_unique<TIndexColumn>(nullptr, Name, QString(), OrderDir);
}

std::unique_ptr<TCreateTableStmt> CreateTable(const QString &Name) {
  auto Statement = std::make_unique<TCreateTableStmt>();
  Statement->SetTableName(Name);
  return Statement;
}

std::unique_ptr<TAlterTableStmt> Alter(const QString &Table) {
  auto Statement = std::make_unique<TAlterTableStmt>();
  Statement->SetTableName(Table);
  return Statement;
}

// The builders run when a statement is wanted, not while this array is set up, so nothing is
// shared between cases. Braces in the expected texts are marks for the test support and not SQL;
// type names, for instance, are written as {INTEGER}.
const TLayoutCase TableCases[] = {
    {"GroupedConstraints",
     [] {
       auto Statement = CreateTable(QStringLiteral("t"));
       auto Id = ColumnDef(QStringLiteral("id"), QStringLiteral("INTEGER"));
       Id->SetPrimaryKey(true);
       // AUTOINCREMENT is a separate flag on top of the primary key flag. SQLite accepts it for a
       // column of type INTEGER, which is why the type given above matters.
       Id->SetPrimaryKeyAutoincrement(true);
       Statement->ColumnDefs().Add(std::move(Id));
       auto Name = ColumnDef(QStringLiteral("name"), QStringLiteral("TEXT"));
       Name->SetNotNull(true);
       Name->SetDefaultValue(QStringLiteral("'x'"));
       Statement->ColumnDefs().Add(std::move(Name));
       auto Ref = ColumnDef(QStringLiteral("ref"), QStringLiteral("INT"));
       auto ForeignKey = std::make_unique<TForeignKeyColumnConstraint>();
       auto Clause = References(QStringLiteral("p"), {QStringLiteral("id")});
       Clause->SetOnDeleteAction(QStringLiteral("CASCADE"));
       ForeignKey->SetForeignKeyClause(std::move(Clause));
       Ref->ForeignKeys().Add(std::move(ForeignKey));
       Statement->ColumnDefs().Add(std::move(Ref));
       // UNIQUE is added before CHECK, yet CHECK is expected first: the groups have a fixed order
       // in the output. The last column has no named constraint here, so the exception of the next
       // case does not apply.
       auto Unique = std::make_unique<TUniqueTableConstraint>();
       Unique->Columns().Add(IndexColumn(QStringLiteral("name")));
       Statement->UniqueConstraints().Add(std::move(Unique));
       Statement->CheckConstraints().Add(Check(QStringLiteral("id > 0")));
       return Statement;
     },
     "CREATE TABLE [t](\n  [id] {INTEGER} PRIMARY KEY AUTOINCREMENT, \n  [name] {TEXT} NOT NULL DEFAULT 'x', \n"
     "  [ref] {INT} REFERENCES [p]([id]) ON DELETE CASCADE, \n  CHECK([id] > 0), \n  UNIQUE([name]))"},
    // SQLite would name a CHECK written right after "CONSTRAINT [nn] NOT NULL" of the last column "nn": the
    // UNIQUE goes first, the checks keep their order.
    {"UnnamedTableCheckAfterANamedColumnConstraint",
     [] {
       auto Statement = CreateTable(QStringLiteral("t"));
       Statement->ColumnDefs().Add(ColumnDef(QStringLiteral("a")));
       auto Last = ColumnDef(QStringLiteral("b"));
       Last->SetNotNull(true);
       Last->SetNotNullConstraintName(QStringLiteral("nn"));
       Statement->ColumnDefs().Add(std::move(Last));
       Statement->CheckConstraints().Add(Check(QStringLiteral("a > 0")));
       Statement->CheckConstraints().Add(Check(QStringLiteral("b > 0")));
       auto Unique = std::make_unique<TUniqueTableConstraint>();
       Unique->Columns().Add(IndexColumn(QStringLiteral("a")));
       Statement->UniqueConstraints().Add(std::move(Unique));
       return Statement;
     },
     "CREATE TABLE [t](\n  [a], \n  [b] CONSTRAINT [nn] NOT NULL, \n  UNIQUE([a]), \n  CHECK([a] > 0), \n"
     "  CHECK([b] > 0))"},
    {"OneColumnOnTheCreateLine",
     [] {
       auto Statement = CreateTable(QStringLiteral("t"));
       // A single column without table constraints stays on the CREATE TABLE line; two or more go
       // on lines of their own, indented by 2.
       Statement->ColumnDefs().Add(ColumnDef(QStringLiteral("a"), QStringLiteral("TEXT")));
       return Statement;
     },
     "CREATE TABLE [t]([a] {TEXT})"},
    {"OneColumnThenNamedPrimaryKey",
     [] {
       auto Statement = CreateTable(QStringLiteral("t"));
       Statement->ColumnDefs().Add(ColumnDef(QStringLiteral("a"), QStringLiteral("TEXT")));
       Statement->SetPrimaryKeyConstraintName(QStringLiteral("pk"));
       // The single column still stays on the first line, and the table constraint alone moves to
       // a new one. The constraint name and the key columns are set separately, since the
       // statement itself holds the one primary key.
       Statement->PrimaryKeyColumns().Add(IndexColumn(QStringLiteral("a")));
       return Statement;
     },
     "CREATE TABLE [t]([a] {TEXT}, \n  CONSTRAINT [pk] PRIMARY KEY([a]))"},
    {"TempIfNotExistsWithTableOptions",
     [] {
       auto Statement = CreateTable(QStringLiteral("t"));
       Statement->SetTemp(true);
       Statement->SetIfNotExists(true);
       // For a TEMP table SQLite accepts no other database name than temp.
       Statement->SetDatabaseName(QStringLiteral("temp"));
       auto Key = ColumnDef(QStringLiteral("a"), QStringLiteral("INTEGER"));
       Key->SetPrimaryKey(true);
       Statement->ColumnDefs().Add(std::move(Key));
       Statement->ColumnDefs().Add(ColumnDef(QStringLiteral("b"), QStringLiteral("TEXT")));
       // The options are written in the order in which they were set. SQLite ties conditions to
       // both: WITHOUT ROWID needs a primary key, and STRICT needs a type from a short list on
       // each column, which INTEGER and TEXT satisfy.
       Statement->SetWithoutRowid(true);
       Statement->SetStrict(true);
       return Statement;
     },
     "CREATE TEMP TABLE IF NOT EXISTS [temp].[t](\n  [a] {INTEGER} PRIMARY KEY, \n  [b] {TEXT}) WITHOUT ROWID, STRICT"},
    {"TemporaryAsSelect",
     [] {
       auto Statement = CreateTable(QStringLiteral("t"));
       // TEMPORARY has a flag of its own next to SetTemp, so the spelling chosen in the source
       // survives.
       Statement->SetTemporary(true);
       auto Core = std::make_unique<TSelectCore>();
       // The column is named directly, without an expression, and is still written as [a]. With a
       // SELECT attached the statement has no column definitions, and AS SELECT follows the table
       // name on the same line.
       auto Column = std::make_unique<TResultColumn>();
       Column->SetColumnName(QStringLiteral("a"));
       Core->Columns().Add(std::move(Column));
       Statement->SetAsSelectStmt(SelectWithFrom(std::move(Core), QStringLiteral("t0")));
       return Statement;
     },
     "CREATE TEMPORARY TABLE [t] AS SELECT [a]\nFROM   [t0]"},
    {"TableConstraintsOfEveryKind",
     [] {
       auto Statement = CreateTable(QStringLiteral("t"));
       Statement->ColumnDefs().Add(ColumnDef(QStringLiteral("a"), QStringLiteral("INTEGER")));
       Statement->ColumnDefs().Add(ColumnDef(QStringLiteral("b")));
       Statement->ColumnDefs().Add(ColumnDef(QStringLiteral("c")));
       Statement->SetPrimaryKeyConstraintName(QStringLiteral("pk"));
       Statement->PrimaryKeyColumns().Add(IndexColumn(QStringLiteral("a")));
       Statement->PrimaryKeyColumns().Add(IndexColumn(QStringLiteral("b"), QStringLiteral("DESC")));
       // The conflict word is normalised: `rollback` is expected as ROLLBACK.
       Statement->SetPrimaryKeyConflictClause(QStringLiteral("rollback"));
       auto Clause = References(QStringLiteral("p"), {QStringLiteral("id")});
       // The rules arrive as update, delete, match but are expected as ON DELETE, ON UPDATE,
       // MATCH, so the clause sorts them into separate fields and the output order does not depend
       // on the calls. A match name comes as the third value together with fkwUnknown.
       Clause->ProcessRule({fkwOnUpdate, QStringLiteral("SET NULL"), QString()});
       Clause->ProcessRule({fkwOnDelete, QStringLiteral("NO ACTION"), QString()});
       Clause->ProcessRule({fkwUnknown, QString(), QStringLiteral("SIMPLE")});
       Clause->SetDeferrable(QStringLiteral("DEFERRABLE"));
       Clause->SetInitially(QStringLiteral("DEFERRED"));
       auto ForeignKey = std::make_unique<TForeignKeyTableConstraint>(QStringLiteral("fk"));
       ForeignKey->Columns().append(QStringLiteral("c"));
       ForeignKey->SetForeignKeyClause(std::move(Clause));
       Statement->ForeignKeys().Add(std::move(ForeignKey));
       // This check has a name of its own. The groups come out as primary key, foreign key, check,
       // unique.
       Statement->CheckConstraints().Add(Check(QStringLiteral("a > 0"), QStringLiteral("ck")));
       auto Unique = std::make_unique<TUniqueTableConstraint>();
       Unique->Columns().Add(IndexColumn(QStringLiteral("b")));
       Unique->Columns().Add(IndexColumn(QStringLiteral("c")));
       Unique->SetConflictClause(QStringLiteral("IGNORE"));
       Statement->UniqueConstraints().Add(std::move(Unique));
       return Statement;
     },
     "CREATE TABLE [t](\n  [a] {INTEGER}, \n  [b], \n  [c], \n  CONSTRAINT [pk] PRIMARY KEY([a], [b] DESC) ON CONFLICT ROLLBACK, \n"
     "  CONSTRAINT [fk] FOREIGN KEY([c]) REFERENCES [p]([id]) ON DELETE NO ACTION ON UPDATE SET NULL MATCH SIMPLE "
     "DEFERRABLE INITIALLY DEFERRED, \n  CONSTRAINT [ck] CHECK([a] > 0), \n  UNIQUE([b], [c]) ON CONFLICT IGNORE)"},
    {"ColumnConstraintsOfEveryKind",
     [] {
       auto Statement = CreateTable(QStringLiteral("t"));
       auto Id = ColumnDef(QStringLiteral("id"), QStringLiteral("INTEGER"));
       // The parts of one column constraint are set one by one and joined in a fixed order: name,
       // PRIMARY KEY, direction, conflict clause.
       Id->SetPrimaryKey(true);
       Id->SetPrimaryKeyConstraintName(QStringLiteral("pk"));
       Id->SetPrimaryKeyOrderDir(QStringLiteral("desc"));
       Id->SetPrimaryKeyConflictClause(QStringLiteral("FAIL"));
       Statement->ColumnDefs().Add(std::move(Id));
       auto Nullable = ColumnDef(QStringLiteral("n"));
       // An explicit NULL uses the name and conflict setters of NOT NULL, so [n] is written with
       // CONSTRAINT [nn] and ON CONFLICT IGNORE around the word NULL.
       Nullable->SetNull(true);
       Nullable->SetNotNullConstraintName(QStringLiteral("nn"));
       Nullable->SetNotNullConflictClause(QStringLiteral("IGNORE"));
       Statement->ColumnDefs().Add(std::move(Nullable));
       auto Unique = ColumnDef(QStringLiteral("u"), QStringLiteral("TEXT"));
       Unique->SetNotNull(true);
       Unique->SetUnique(true);
       Unique->SetUniqueConflictClause(QStringLiteral("REPLACE"));
       // The signed number is written in parentheses, DEFAULT (-1), while the string 'a-b' further
       // down is not, although it contains a minus too: what counts is the kind of value, not the
       // character. The name df goes before DEFAULT alone and leaves NOT NULL and UNIQUE unnamed.
       Unique->SetDefaultValue(QStringLiteral("-1"));
       Unique->SetDefaultConstraintName(QStringLiteral("df"));
       Unique->SetCollateValue(QStringLiteral("NOCASE"));
       Statement->ColumnDefs().Add(std::move(Unique));
       auto Generated = ColumnDef(QStringLiteral("g"));
       // The expression is given as text and not as a tree. The parentheses and GENERATED ALWAYS
       // AS are added by the writer, and `stored` comes out as STORED.
       Generated->SetGeneratedExpr(QStringLiteral("u || 'x'"));
       Generated->SetGeneratedStorage(QStringLiteral("stored"));
       Generated->SetGeneratedConstraintName(QStringLiteral("gc"));
       Statement->ColumnDefs().Add(std::move(Generated));
       auto Ref = ColumnDef(QStringLiteral("r"));
       auto ForeignKey = std::make_unique<TForeignKeyColumnConstraint>(QStringLiteral("fk"));
       ForeignKey->SetForeignKeyClause(References(QStringLiteral("p")));
       Ref->ForeignKeys().Add(std::move(ForeignKey));
       auto RefCheck = std::make_unique<TCheckConstraint>();
       // Leading and trailing blanks are removed, which leaves `r <> 0`. The unnamed check is
       // written before the named foreign key, although it is added after it, so the name fk stays
       // next to REFERENCES.
       RefCheck->SetExprText(QStringLiteral("  r <> 0 "));
       Ref->CheckConstraints().Add(std::move(RefCheck));
       Statement->ColumnDefs().Add(std::move(Ref));
       auto Flag = ColumnDef(QStringLiteral("f"));
       // A bool, not a string: it is written as the keyword FALSE.
       Flag->SetDefaultValue(false);
       Statement->ColumnDefs().Add(std::move(Flag));
       auto Stamp = ColumnDef(QStringLiteral("s"));
       // The text is recognised as a keyword value and written bare; with quotes around it SQLite
       // would store the literal text instead of the current time.
       Stamp->SetDefaultValue(QStringLiteral("CURRENT_TIMESTAMP"));
       Statement->ColumnDefs().Add(std::move(Stamp));
       auto Text = ColumnDef(QStringLiteral("d"), QStringLiteral("DECIMAL"));
       // Precision and scale together give (10, 2), and the size of 10 does not appear a second
       // time. The VARCHAR column below sets the size alone and gets (20).
       Text->TypeName().SetSize(QStringLiteral("10"));
       Text->TypeName().SetPrecision(QStringLiteral("10"));
       Text->TypeName().SetScale(QStringLiteral("2"));
       Text->SetDefaultValue(QStringLiteral("'a-b'"));
       Statement->ColumnDefs().Add(std::move(Text));
       auto Sized = ColumnDef(QStringLiteral("v"), QStringLiteral("VARCHAR"));
       Sized->TypeName().SetSize(QStringLiteral("20"));
       Statement->ColumnDefs().Add(std::move(Sized));
       Statement->ColumnDefs().Add(ColumnDef(QStringLiteral("w"), QStringLiteral("UNSIGNED BIG|INT")));
       return Statement;
     },
     "CREATE TABLE [t](\n  [id] {INTEGER} CONSTRAINT [pk] PRIMARY KEY {desc} ON CONFLICT FAIL, \n"
     "  [n] CONSTRAINT [nn] NULL ON CONFLICT IGNORE, \n"
     "  [u] {TEXT} NOT NULL UNIQUE ON CONFLICT REPLACE CONSTRAINT [df] DEFAULT (-1) COLLATE [NOCASE], \n"
     "  [g] CONSTRAINT [gc] GENERATED ALWAYS AS ({u || 'x'}) STORED, \n"
     "  [r] CHECK({r <> 0}) CONSTRAINT [fk] REFERENCES [p], \n  [f] DEFAULT FALSE, \n  [s] DEFAULT {CURRENT_TIMESTAMP}, \n"
     "  [d] {DECIMAL}(10, 2) DEFAULT 'a-b', \n  [v] {VARCHAR}(20), \n  [w] [UNSIGNED BIG] {INT})"},
    {"RenameTable",
     [] {
       auto Statement = Alter(QStringLiteral("old"));
       Statement->SetDatabaseName(QStringLiteral("main"));
       // One flag covers two kinds of rename. A new table name gives RENAME TO, while the next two
       // cases set an old and a new column name and get the column form.
       Statement->SetIsRename(true);
       Statement->SetNewTableName(QStringLiteral("new"));
       return Statement;
     },
     "ALTER TABLE [main].[old] RENAME TO [new]"},
    {"RenameColumn",
     [] {
       auto Statement = Alter(QStringLiteral("old"));
       Statement->SetIsRename(true);
       // COLUMN is an optional word in SQL, and this flag records whether it was there. The case
       // after this one leaves it unset and gets RENAME [a] TO [z].
       Statement->SetUseColumn(true);
       Statement->SetOldColumnName(QStringLiteral("a"));
       Statement->SetNewColumnName(QStringLiteral("z"));
       return Statement;
     },
     "ALTER TABLE [old] RENAME COLUMN [a] TO [z]"},
    {"RenameWithoutColumnWord",
     [] {
       auto Statement = Alter(QStringLiteral("old"));
       Statement->SetIsRename(true);
       Statement->SetOldColumnName(QStringLiteral("a"));
       Statement->SetNewColumnName(QStringLiteral("z"));
       return Statement;
     },
     "ALTER TABLE [old] RENAME [a] TO [z]"},
    {"AddColumn",
     [] {
       auto Statement = Alter(QStringLiteral("old"));
       Statement->SetIsAddColumn(true);
       // As with renaming, the flag decides whether the word COLUMN is written. The definition
       // moved in below is the same node type as in CREATE TABLE and is written by the same rules.
       Statement->SetUseColumn(true);
       auto Column = ColumnDef(QStringLiteral("e"), QStringLiteral("TEXT"));
       Column->SetDefaultValue(QStringLiteral("'x'"));
       Statement->SetColumnDef(std::move(Column));
       return Statement;
     },
     "ALTER TABLE [old] ADD COLUMN [e] {TEXT} DEFAULT 'x'"},
    {"DropColumnKeepsAQuotedName",
     [] {
       auto Statement = Alter(QStringLiteral("old"));
       Statement->SetIsDropColumn(true);
       Statement->SetUseColumn(true);
       // The name already carries backquotes and is kept as it is; wrapping it again would make
       // the backquotes part of the name, and old has no such column. The plain name c in the next
       // case does get brackets.
       Statement->SetColumnName(QStringLiteral("`b`"));
       return Statement;
     },
     "ALTER TABLE [old] DROP COLUMN {`b`}"},
    {"DropColumnQuotesAPlainName",
     [] {
       auto Statement = Alter(QStringLiteral("old"));
       Statement->SetIsDropColumn(true);
       Statement->SetColumnName(QStringLiteral("c"));
       return Statement;
     },
     "ALTER TABLE [old] DROP [c]"},
};

} // namespace

TEST(SQLTreeCreateTable, WritesEveryLayoutAcceptedBySQLite) {
  ExpectLayoutsAcceptedBySQLite(TableCases, TableSetup);
}

TEST(SQLTreeCreateTable, KindsAndTableOptions) {
  TCreateTableStmt Statement;
  EXPECT_EQ(Statement.SQLCommand(), scCreateTable);
  EXPECT_EQ(TAlterTableStmt().SQLCommand(), scAlterTable);
  EXPECT_FALSE(Statement.WithoutRowid());
  // Setting STRICT twice must not list it twice: two options remain after three calls, with STRICT
  // first because it was set first. The size is checked with ASSERT so that the test stops before
  // it reads an element that is not there.
  Statement.SetStrict(true);
  Statement.SetWithoutRowid(true);
  Statement.SetStrict(true);
  ASSERT_EQ(Statement.TableOptions().size(), 2u);
  EXPECT_EQ(Statement.TableOptions()[0], toStrict);
  EXPECT_TRUE(Statement.WithoutRowid());
  // Clearing an option removes its entry from the list and leaves the other one, so the size goes
  // from 2 to 1.
  Statement.SetStrict(false);
  EXPECT_FALSE(Statement.Strict());
  EXPECT_EQ(Statement.TableOptions().size(), 1u);
}

TEST(SQLTreeCreateTable, TypeNameAndForeignKeyRules) {
  TTypeName Type;
  // The outer blanks of the words are trimmed and the words joined with one space, so three
  // entries give `UNSIGNED BIG INT`.
  Type.Names() = QStringList{QStringLiteral(" UNSIGNED"), QStringLiteral("BIG"), QStringLiteral("INT ")};
  EXPECT_EQ(Type.Name(), QStringLiteral("UNSIGNED BIG INT"));
  // A signed number is a valid size, whereas a scale with further text throws. The scale is empty
  // afterwards, so the refused value was not stored.
  Type.SetSize(QStringLiteral("+10"));
  EXPECT_THROW(Type.SetScale(QStringLiteral("2); DROP TABLE t; --")), EArgumentException);
  EXPECT_TRUE(Type.Scale().isEmpty());

  TForeignKeyClause Clause;
  // A later rule for the same event replaces the earlier one, so SET DEFAULT wins over CASCADE.
  // The third rule names neither an event nor a match name and changes nothing, even though it
  // carries an action.
  Clause.ProcessRule({fkwOnDelete, QStringLiteral("CASCADE"), QString()});
  Clause.ProcessRule({fkwOnDelete, QStringLiteral("SET DEFAULT"), QString()});
  Clause.ProcessRule({fkwUnknown, QStringLiteral("CASCADE"), QString()});
  EXPECT_EQ(Clause.OnDeleteAction(), QStringLiteral("SET DEFAULT"));
  EXPECT_TRUE(Clause.OnUpdateAction().isEmpty());
  EXPECT_TRUE(Clause.MatchIdentifier().isEmpty());
}

TEST(SQLTreeCreateTable, FragmentsThatCouldCarryMoreSQLAreRefused) {
  struct Case {
    const char *Name;
    std::function<void(TColumnDef &)> Set;
    const char *Message;
  };
  // A fragment has to be one complete value. `1, 2` holds two, `'abc` has no closing quote, and `0
  // --` would turn whatever is written behind it on that line into a comment. Keyword setters
  // accept the bare word, so a trailing semicolon or parenthesis is enough for a refusal.
  const Case Cases[] = {
      {"DefaultEndsTheStatement",
       [](TColumnDef &C) { C.SetDefaultValue(QStringLiteral("1); DROP TABLE p; --")); },
       "Invalid default value: 1); DROP TABLE p; --"},
      {"DefaultUnterminatedString", [](TColumnDef &C) { C.SetDefaultValue(QStringLiteral("'abc")); },
       "Invalid default value: 'abc"},
      {"DefaultTwoValues", [](TColumnDef &C) { C.SetDefaultValue(QStringLiteral("1, 2")); },
       "Invalid default value: 1, 2"},
      {"DefaultCommentSwallowsTheRest", [](TColumnDef &C) { C.SetDefaultValue(QStringLiteral("0 --")); },
       "Invalid default value: 0 --"},
      {"GeneratedExpression", [](TColumnDef &C) { C.SetGeneratedExpr(QStringLiteral("1)) ; VACUUM; --")); },
       "Invalid generated column expression: 1)) ; VACUUM; --"},
      {"ConflictClause", [](TColumnDef &C) { C.SetUniqueConflictClause(QStringLiteral("IGNORE); DROP TABLE p")); },
       "Invalid conflict clause: IGNORE); DROP TABLE p"},
      {"Storage", [](TColumnDef &C) { C.SetGeneratedStorage(QStringLiteral("STORED;")); },
       "Invalid generated column storage: STORED;"},
      {"OrderDir", [](TColumnDef &C) { C.SetPrimaryKeyOrderDir(QStringLiteral("ASC)")); }, "Invalid sort order: ASC)"},
      {"CheckText",
       [](TColumnDef &C) {
         // SetExprText throws before the constraint is added, so the column never gets it.
         auto Constraint = std::make_unique<TCheckConstraint>();
         Constraint->SetExprText(QStringLiteral("1) ; DROP TABLE p; --"));
         C.CheckConstraints().Add(std::move(Constraint));
       },
       "Invalid check expression: 1) ; DROP TABLE p; --"},
      {"ForeignKeyAction",
       [](TColumnDef &) { TForeignKeyClause().SetOnDeleteAction(QStringLiteral("CASCADE; DROP TABLE p")); },
       "Invalid foreign key action: CASCADE; DROP TABLE p"},
      {"MatchName", [](TColumnDef &) { TForeignKeyClause().SetMatchIdentifier(QStringLiteral("FULL; x")); },
       "Invalid MATCH name: FULL; x"},
  };
  // Besides the message, this loop checks the column after the refusal, which is why it gives a
  // new column to each case.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TColumnDef Column;
    Column.SetColumnName(QStringLiteral("a"));
    try {
      C.Set(Column);
      // Reached when the setter returns without throwing. The failure is recorded and the loop
      // goes on, so one run reports the other cases as well.
      ADD_FAILURE() << "accepted";
    } catch (const EArgumentException &E) {
      EXPECT_EQ(Str(E.Message()), C.Message);
    }
    TFormatScope Scope(lcUpperCase, true);
    // The bare name shows that a refused setter left nothing behind in the column.
    EXPECT_EQ(Column.Text(), QStringLiteral("[a]"));
  }
}

TEST(SQLTreeCreateTable, NamesFromADatabaseFileStayQuoted) {
  ForEachVariant([](const TVariant &Variant) {
    SCOPED_TRACE(Variant.Name);
    auto Statement = CreateTable(QStringLiteral("t]; DROP TABLE p; --"));
    // The odd text sits in the type as well as in the names. It contains no |, so ColumnDef passes
    // it on as a single type word.
    auto Column = ColumnDef(QStringLiteral("a\"; DROP TABLE p; --"), QStringLiteral("TEXT); DROP TABLE p; --"));
    Column->SetCollateValue(QStringLiteral("NOCASE; DROP TABLE p"));
    Statement->ColumnDefs().Add(std::move(Column));
    const QString Written = Statement->Text();
    // SQLite complains about the collation, which stands behind the table name, the column name
    // and the type, so it has read those three as intended. The message repeats the collation name
    // in full, semicolon included, which shows that it was taken as one name.
    EXPECT_EQ(Str(TPrepareEngine::Instance().PrepareError(QString::fromUtf8(TableSetup), Written)),
              "no such collation sequence: NOCASE; DROP TABLE p");
    auto Drop = Alter(QStringLiteral("old"));
    Drop->SetIsDropColumn(true);
    // Table old does have a column b. Written without quotes, the name would end at the semicolon
    // and SQLite would find b, so the error `no such column` shows that the whole text was taken
    // as the name.
    Drop->SetColumnName(QStringLiteral("b; DROP TABLE p"));
    const QString Error = TPrepareEngine::Instance().PrepareError(QString::fromUtf8(TableSetup), Drop->Text());
    EXPECT_TRUE(Error.startsWith(QStringLiteral("no such column: "))) << Str(Error);
  });
}
