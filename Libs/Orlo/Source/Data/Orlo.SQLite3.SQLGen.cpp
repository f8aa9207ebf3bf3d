/*
 * Turns metadata info objects into SQL text. The usual path is to split a possibly qualified name
 * into schema and name, quote each part as a raw name, fill a statement tree object from the info
 * and return its Text(); the column rename and the data copy write through TSQLBuilder instead.
 * The Make... helpers build trees that the single-statement functions and TTableGeneratedSQL both
 * render. Single statements carry no semicolon; the functions that join several add it. An
 * expression that does not parse raises an exception, which passes through to the caller.
 */
#include "Orlo.SQLite3.SQLGen.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.System.Rtti.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A raw name (unquoted, as the infos hold it) in the form the tree writes unchanged: always quoted, so that a
// name holding brackets or quotes is never taken for a quoted one.
QString Raw(const QString &Name) { return QuoteRawName(Name); }

QStringList RawList(const QStringList &Names) {
  QStringList Result;
  Result.reserve(Names.size());
  for (const QString &Name : Names)
    Result.append(Raw(Name));
  return Result;
}

struct TSplitName {
  QString Schema;
  QString Name;
};

// Names are split before they are quoted: Raw puts its whole argument into one pair of quotes, so
// a qualified name handed to it directly would become a single name with a dot in it.
TSplitName Split(const QString &FullName) {
  TSplitName Result;
  SplitObjectName(FullName, Result.Schema, Result.Name);
  return Result;
}

// The name of a table or view with the schema it lives in: a temporary object named without a schema lives
// in temp, any other in main.
TSplitName SplitOwned(const QString &FullName, bool IsTemporary) {
  // A schema that the name already carries wins over IsTemporary; the flag only decides what fills
  // an empty one.
  TSplitName Result = Split(FullName);
  if (Result.Schema.isEmpty())
    Result.Schema = IsTemporary ? QStringLiteral("temp") : QStringLiteral("main");
  return Result;
}

TSplitName SplitTable(const TBaseTableInfo *TableInfo) {
  return SplitOwned(TableInfo->TableName(), TableInfo->IsTemporary());
}

// The table's or view's name qualified with the schema it lives in (raw parts quoted where needed).
QString QualifiedOwnedName(const TSplitName &Name) { return QuoteRawObjectNameIfNeeded(Name.Schema, Name.Name); }

// The words of a declared type: one name per word, so that a type of several words (UNSIGNED BIG INT) is
// written as its words, never as one quoted name. Blanks inside a quoted word stay in it.
QStringList TypeWords(const QString &SQLType) {
  QStringList Words;
  QString Word;
  QChar Close;
  for (const QChar C : SQLType) {
    // A non-null Close means the scan is inside a quoted word, where blanks are ordinary
    // characters: "my type" INT gives two words, the first with its quotes and its blank.
    if (!Close.isNull()) {
      Word += C;
      if (C == Close)
        Close = QChar();
      continue;
    }
    if (C.isSpace()) {
      // A run of blanks, or blanks at the start, would otherwise add empty words.
      if (!Word.isEmpty())
        Words.append(Word);
      Word.clear();
      continue;
    }
    if (C == QLatin1Char('"') || C == QLatin1Char('\'') || C == QLatin1Char('`'))
      Close = C;
    else if (C == QLatin1Char('['))
      Close = QLatin1Char(']');
    Word += C;
  }
  if (!Word.isEmpty())
    Words.append(Word);
  return Words;
}

void FillTypeName(TTypeName &TypeName, const TBaseFieldInfo *Field) {
  TypeName.Names() = TypeWords(Field->SQLType());
  TypeName.SetSize(Field->Size());
  TypeName.SetPrecision(Field->Precision());
  TypeName.SetScale(Field->Scale());
}

// The statement layer's expression parse, with every failure reported as the one message of a text that is
// not a single expression.
std::unique_ptr<TExpr> ParseExpression(const QString &Text) {
  // The callers pass only non-empty text. For them a failure means that no statement is produced
  // at all, since none of them catches the exception.
  auto Expr = std::make_unique<TExpr>();
  try {
    Expr->SetText(Text);
  } catch (const Exception &) {
    throw Exception(QStringLiteral("Could not parse expression"));
  }
  return Expr;
}

std::unique_ptr<TIndexColumn> MakeIndexColumn(const TBaseIndexFieldInfo *Field) {
  // A field that is not a TSQLiteIndexFieldInfo has neither expression nor collation here and is
  // written as a plain column with its sort order.
  const auto *SQLiteField = qobject_cast<const TSQLiteIndexFieldInfo *>(Field);
  const QString Expression = SQLiteField != nullptr ? SQLiteField->Expression() : QString();
  const QString Collate = SQLiteField != nullptr ? SQLiteField->Collate() : QString();
  std::unique_ptr<TExpr> Expr = Expression.isEmpty() ? nullptr : ParseExpression(Expression);
  // An expression replaces the column name, so exactly one of the two is set. The name has to be
  // worked out before the next statement, which moves Expr away and leaves it null.
  const QString ColumnName = Expr != nullptr ? QString() : Raw(Field->FieldName());
  return std::make_unique<TIndexColumn>(std::move(Expr), ColumnName, Collate.isEmpty() ? QString() : Raw(Collate),
                                        Field->SortOrder());
}

// Used for keys written on a column and for those written on the table; each call builds a new
// clause, which the constraint receiving it then owns.
std::unique_ptr<TForeignKeyClause> MakeForeignKeyClause(const TSQLiteForeignKeyInfo *ForeignKey) {
  auto Clause = std::make_unique<TForeignKeyClause>();
  Clause->SetParentTable(Raw(ForeignKey->ParentTableName()));
  Clause->ParentColumns() = RawList(ForeignKey->ParentKey()->Lines());
  Clause->SetOnDeleteAction(ForeignKey->OnDeleteAction());
  Clause->SetOnUpdateAction(ForeignKey->OnUpdateAction());
  Clause->SetMatchIdentifier(ForeignKey->MatchIdentifier());
  Clause->SetDeferrable(ForeignKey->Deferrable());
  Clause->SetInitially(ForeignKey->Initially());
  return Clause;
}

// Keeps an absent name absent: Raw always quotes, so an empty constraint name or schema would
// otherwise turn into a pair of quotes with nothing between them.
QString NameOr(const QString &Name) { return Name.isEmpty() ? QString() : Raw(Name); }

// The name of an index or trigger as the model keeps it (quoted only where needed, possibly qualified): its
// name part, quoted as a raw name.
QString ObjectPart(const QString &Name) { return Raw(Split(Name).Name); }

// The one primary-key column written on its own column: the key has exactly one column, without collation,
// that names Field.
const TSQLitePrimaryKeyFieldInfo *InlineKeyColumn(const TSQLiteTableInfo *TableInfo, const TBaseFieldInfo *Field) {
  const TSQLitePrimaryKeyFieldInfoList &Keys = *TableInfo->PrimaryKeyColumns();
  if (Keys.Count() != 1)
    return nullptr;
  const TSQLitePrimaryKeyFieldInfo *Key = Keys.Items(0);
  // A key column with a collation is left to the table's PRIMARY KEY, whose column entries have a
  // place for COLLATE; on the column it would be lost, as AddColumnConstraints does not read the
  // key's collation.
  if (!Key->Collate().isEmpty() || !SameTextLower(Key->FieldName(), Field->FieldName()))
    return nullptr;
  return Key;
}

// Asks the same question as AddColumnConstraints, so the two agree on where the key goes: it is
// written either on its column or on the table, and not on both. A change to the conditions
// belongs in InlineKeyColumn, where both sides pick it up.
bool HasInlineKey(const TSQLiteTableInfo *TableInfo) {
  for (const TBaseFieldInfo *Field : *TableInfo->Fields())
    if (InlineKeyColumn(TableInfo, Field) != nullptr)
      return true;
  return false;
}

// Copies onto Column what the model knows about Field: an inline primary key, NOT NULL, the
// SQLite-specific constraints, the default and the single-column foreign keys. Data comes from two
// places, since the key and the foreign keys are held by the table and the rest by the field.
void AddColumnConstraints(TColumnDef &Column, const TSQLiteTableInfo *TableInfo, const TBaseFieldInfo *Field) {
  if (const TSQLitePrimaryKeyFieldInfo *Key = InlineKeyColumn(TableInfo, Field)) {
    Column.SetPrimaryKey(true);
    Column.SetPrimaryKeyConstraintName(NameOr(TableInfo->PrimaryKeyConstraintName()));
    Column.SetPrimaryKeyOrderDir(Key->SortOrder());
    Column.SetPrimaryKeyConflictClause(TableInfo->PrimaryKeyConflictClause());
    // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY, so the flag is dropped for
    // other types, even for INT: passing it on would make the whole CREATE TABLE fail.
    Column.SetPrimaryKeyAutoincrement(Key->Autoincrement() &&
                                      SameTextLower(Field->SQLType(), QStringLiteral("INTEGER")));
  }
  Column.SetNotNull(Field->NotNull());
  // Only the plain NOT NULL flag and the default value are available on every field; constraint
  // names, conflict clauses, uniqueness, collation and generated columns need the SQLite class.
  if (const auto *SQLiteField = qobject_cast<const TSQLiteFieldInfo *>(Field)) {
    Column.SetNotNullConstraintName(NameOr(SQLiteField->NotNullConstraintName()));
    Column.SetNotNullConflictClause(SQLiteField->NotNullConflictClause());
    Column.SetUnique(SQLiteField->Unique());
    Column.SetUniqueConstraintName(NameOr(SQLiteField->UniqueConstraintName()));
    Column.SetUniqueConflictClause(SQLiteField->UniqueConflictClause());
    Column.SetCollateConstraintName(NameOr(SQLiteField->CollateConstraintName()));
    // The column's collation is kept as written (quotes included), unlike the unquoted ones of key columns.
    Column.SetCollateValue(SQLiteField->CollateValue());
    Column.SetDefaultConstraintName(NameOr(SQLiteField->DefaultConstraintName()));
    Column.SetGeneratedConstraintName(NameOr(SQLiteField->GeneratedConstraintName()));
    Column.SetGeneratedExpr(SQLiteField->GeneratedExpr());
    Column.SetGeneratedStorage(SQLiteField->GeneratedStorage());
  }
  if (!Field->DefaultValue().isEmpty())
    Column.SetDefaultValue(Field->DefaultValue());
  // A key with one child column is written here, on that column; AddTableConstraints takes those
  // with several. The two size tests have to stay complementary, or a key would be written twice.
  for (const TSQLiteForeignKeyInfo *ForeignKey : *TableInfo->ForeignKeys()) {
    const QStringList &Child = ForeignKey->ChildKey()->Lines();
    if (Child.size() != 1 || !SameIdentifier(Child.front(), Field->FieldName()))
      continue;
    auto Constraint = std::make_unique<TForeignKeyColumnConstraint>(NameOr(ForeignKey->ConstraintName()));
    Constraint->SetForeignKeyClause(MakeForeignKeyClause(ForeignKey));
    // The constraint is moved into the column's list, so the pointer must not be used after this.
    Column.ForeignKeys().Add(std::move(Constraint));
  }
}

// Adds what does not fit on a single column. It relies on AddColumnConstraints having applied the
// same tests for the primary key and the foreign keys, so the two are called together or, with
// NoConstraints, not at all.
void AddTableConstraints(TCreateTableStmt &Statement, const TSQLiteTableInfo *TableInfo) {
  const TSQLitePrimaryKeyFieldInfoList &Keys = *TableInfo->PrimaryKeyColumns();
  // A key not written on a column (several columns, a collation, or a column name that matches no column)
  // becomes the table's PRIMARY KEY, so that it is never lost.
  if (Keys.Count() > 0 && !HasInlineKey(TableInfo)) {
    Statement.SetPrimaryKeyConstraintName(NameOr(TableInfo->PrimaryKeyConstraintName()));
    Statement.SetPrimaryKeyConflictClause(TableInfo->PrimaryKeyConflictClause());
    for (const TSQLitePrimaryKeyFieldInfo *Key : Keys)
      Statement.PrimaryKeyColumns().Add(MakeIndexColumn(Key));
  }
  for (const TSQLiteCheckConstraintInfo *Check : *TableInfo->CheckConstraints()) {
    auto Constraint = std::make_unique<TCheckConstraint>(NameOr(Check->ConstraintName()));
    Constraint->SetExprText(Check->Expression());
    Statement.CheckConstraints().Add(std::move(Constraint));
  }
  for (const TSQLiteUniqueConstraintInfo *Unique : *TableInfo->UniqueConstraints()) {
    auto Constraint = std::make_unique<TUniqueTableConstraint>(NameOr(Unique->ConstraintName()));
    Constraint->SetConflictClause(Unique->ConflictClause());
    for (const TSQLiteIndexFieldInfo *Field : *Unique->Fields())
      Constraint->Columns().Add(MakeIndexColumn(Field));
    Statement.UniqueConstraints().Add(std::move(Constraint));
  }
  for (const TSQLiteForeignKeyInfo *ForeignKey : *TableInfo->ForeignKeys()) {
    // Keys with one child column belong to AddColumnConstraints; a key without child columns is
    // passed over too, as there is nothing to reference from.
    if (ForeignKey->ChildKey()->Count() <= 1)
      continue;
    auto Constraint = std::make_unique<TForeignKeyTableConstraint>(NameOr(ForeignKey->ConstraintName()));
    Constraint->Columns() = RawList(ForeignKey->ChildKey()->Lines());
    Constraint->SetForeignKeyClause(MakeForeignKeyClause(ForeignKey));
    Statement.ForeignKeys().Add(std::move(Constraint));
  }
}

// The query of a view as a tree when the text parses, as written, into exactly one SELECT; else nullptr.
std::unique_ptr<TSQLStmt> ParseViewQuery(const QString &Text) {
  TSQLiteParser Parser;
  // Set before the text is handed over, so that the parser works on the query as written and not
  // on a changed form of it.
  Parser.SetNormalizeOnFailure(false);
  Parser.SetSQL(Text);
  // The order of the tests matters: the count is checked before Items(0) is read. A text such as
  // "SELECT 1; SELECT 2" is refused for its count of 2, and a single statement of another kind for
  // its command.
  if (!Parser.Successful() || Parser.SQLList().Count() != 1 || Parser.SQLList().Items(0)->SQLCommand() != scSelect)
    return nullptr;
  // Extract takes the statement out of the parser's list and gives it to the caller; the parser
  // itself ends with this function.
  return Parser.SQLList().Extract(0);
}

QString CopyColumnLine(const QStringList &Names) {
  QStringList Quoted;
  // Raw marks the name as already quoted, so that one which itself contains quotes or brackets is
  // not misread; GetAsIdentifier then applies the process-wide quote pair.
  for (const QString &Name : Names)
    Quoted.append(TSQLBuilder::GetAsIdentifier(Raw(Name)));
  return Quoted.join(TSQLBuilder::GetAsKeyword(QStringLiteral(", ")));
}

} // namespace

// Uses only what the base info classes offer: names, types and, unless NoConstraints is set, NOT
// NULL. Keys, defaults and other constraints are left out.
QString GetBasicCreateTableSQL(const TBaseTableInfo *TableInfo, bool NoConstraints, const QString &TableName) {
  TCreateTableStmt Statement;
  Statement.SetTemporary(TableInfo->IsTemporary());
  // A given TableName replaces the table's own. Only the name part is used in either case, so for
  // "main.t" the statement creates "t" without a schema.
  Statement.SetTableName(Raw(Split(TableName.isEmpty() ? TableInfo->TableName() : TableName).Name));
  for (const TBaseFieldInfo *Field : *TableInfo->Fields()) {
    auto Column = std::make_unique<TColumnDef>();
    Column->SetColumnName(Raw(Field->FieldName()));
    FillTypeName(Column->TypeName(), Field);
    Column->SetNotNull(Field->NotNull() && !NoConstraints);
    Statement.ColumnDefs().Add(std::move(Column));
  }
  return Statement.Text();
}

namespace {

std::unique_ptr<TCreateTableStmt> MakeCreateTableStmt(const TSQLiteTableInfo *TableInfo, bool NoConstraints) {
  auto Statement = std::make_unique<TCreateTableStmt>();
  Statement->SetTemporary(TableInfo->IsTemporary());
  Statement->SetWithoutRowid(TableInfo->WithoutRowID());
  Statement->SetStrict(TableInfo->Strict());
  const TSplitName Name = Split(TableInfo->FullTableName());
  // A temporary table keeps an empty schema. Filling in main would give CREATE TEMPORARY TABLE
  // main.t, which SQLite refuses, because a temporary table can only be created in temp.
  const QString Schema = TableInfo->IsTemporary() ? Name.Schema : SchemaOrMain(Name.Schema);
  Statement->SetDatabaseName(NameOr(Schema));
  Statement->SetTableName(Raw(Name.Name));
  for (const TBaseFieldInfo *Field : *TableInfo->Fields()) {
    auto Column = std::make_unique<TColumnDef>();
    Column->SetColumnName(Raw(Field->FieldName()));
    FillTypeName(Column->TypeName(), Field);
    // NoConstraints switches off the column part and the table part together, which leaves names
    // and types; the primary key goes as well.
    if (!NoConstraints)
      AddColumnConstraints(*Column, TableInfo, Field);
    Statement->ColumnDefs().Add(std::move(Column));
  }
  if (!NoConstraints)
    AddTableConstraints(*Statement, TableInfo);
  return Statement;
}

// Builds the full form of an index, with expressions, collations and a WHERE clause. Raises an
// exception when one of the expressions does not parse.
std::unique_ptr<TCreateIndexStmt> MakeCreateIndexStmt(const TBaseTableInfo *TableInfo,
                                                      const TBaseIndexInfo *IndexInfo) {
  auto Statement = std::make_unique<TCreateIndexStmt>();
  const TSplitName Table = SplitTable(TableInfo);
  Statement->SetUnique(IndexInfo->Options().testFlag(ixUnique));
  // In CREATE INDEX the schema stands before the index name and the table name is unqualified,
  // since SQLite keeps an index in the schema of its table. The table's schema is therefore used
  // here, and one in the index name is dropped by ObjectPart.
  Statement->SetDatabaseName(Raw(Table.Schema));
  Statement->SetIndexName(ObjectPart(IndexInfo->IndexName()));
  Statement->SetTableName(Raw(Table.Name));
  for (const TBaseIndexFieldInfo *Field : *IndexInfo->IndexFields())
    Statement->Columns().Add(MakeIndexColumn(Field));
  // A partial index exists only in the SQLite class. A blank WHERE text counts as no clause and
  // must not reach ParseExpression.
  if (const auto *SQLiteIndex = qobject_cast<const TSQLiteIndexInfo *>(IndexInfo))
    if (!SQLiteIndex->Where().trimmed().isEmpty())
      Statement->SetWhere(ParseExpression(SQLiteIndex->Where()));
  return Statement;
}

// Null for a trigger without a body, which is written as the empty text.
std::unique_ptr<TCreateTriggerStmt> MakeCreateTriggerStmt(const QString &TableName,
                                                          const TSQLiteTriggerInfo *TriggerInfo) {
  if (TriggerInfo->TriggerBody().trimmed().isEmpty())
    return nullptr;
  auto Statement = std::make_unique<TCreateTriggerStmt>();
  // TableName may be qualified. Without a schema it is taken to be in main, as nothing here tells
  // whether the table is temporary; GetTableTriggerSQL and GetViewTriggerSQL qualify it first for
  // that reason.
  const TSplitName Table = Split(TableName);
  Statement->SetTemporary(TriggerInfo->IsTemporary());
  Statement->SetTriggerName(ObjectPart(TriggerInfo->TriggerName()));
  Statement->SetDatabaseName(Raw(SchemaOrMain(Table.Schema)));
  Statement->SetTableName(Raw(Table.Name));
  Statement->SetWhenClause(TriggerInfo->WhenClause());
  Statement->SetDatabaseEvent(TriggerInfo->DatabaseEvent());
  Statement->Columns() = TriggerInfo->Columns()->Lines();
  Statement->SetTriggerAction(TriggerInfo->TriggerAction());
  // The WHEN text is parsed, so a broken one raises an exception here, while the body is handed
  // over as text.
  if (!TriggerInfo->WhenExpression().trimmed().isEmpty())
    Statement->SetWhenExpression(ParseExpression(TriggerInfo->WhenExpression()));
  Statement->SetTriggerBody(TriggerInfo->TriggerBody());
  return Statement;
}

} // namespace

QString GetCreateTableSQL(const TSQLiteTableInfo *TableInfo, bool NoConstraints) {
  return MakeCreateTableStmt(TableInfo, NoConstraints)->Text();
}

// The reduced form of an index: no schema, expression, collation or WHERE clause, only column
// names and sort order. GetCreateIndexSQL gives the full form.
QString GetBasicCreateIndexSQL(const TBaseTableInfo *TableInfo, const TBaseIndexInfo *IndexInfo,
                               const QString &TableName) {
  TCreateIndexStmt Statement;
  Statement.SetUnique(IndexInfo->Options().testFlag(ixUnique));
  Statement.SetIndexName(ObjectPart(IndexInfo->IndexName()));
  Statement.SetTableName(Raw(Split(TableName.isEmpty() ? TableInfo->TableName() : TableName).Name));
  for (const TBaseIndexFieldInfo *Field : *IndexInfo->IndexFields())
    Statement.Columns().Add(
        std::make_unique<TIndexColumn>(nullptr, Raw(Field->FieldName()), QString(), Field->SortOrder()));
  return Statement.Text();
}

QString GetCreateIndexSQL(const TBaseTableInfo *TableInfo, const TBaseIndexInfo *IndexInfo) {
  return MakeCreateIndexStmt(TableInfo, IndexInfo)->Text();
}

QString GetCreateTriggerSQL(const QString &TableName, const TSQLiteTriggerInfo *TriggerInfo) {
  // The tree is null for a trigger with a blank body; the caller then gets the empty text, not an
  // exception.
  const std::unique_ptr<TCreateTriggerStmt> Statement = MakeCreateTriggerStmt(TableName, TriggerInfo);
  return Statement != nullptr ? Statement->Text() : QString();
}

QString GetTableTriggerSQL(const TBaseTableInfo *TableInfo, const TSQLiteTriggerInfo *TriggerInfo) {
  // The name is qualified first so that the schema survives the trip through a string: a temporary
  // table t arrives as temp.t, where a bare t would be placed in main.
  return GetCreateTriggerSQL(QualifiedOwnedName(SplitTable(TableInfo)), TriggerInfo);
}

QString GetViewTriggerSQL(const TSQLiteViewInfo *ViewInfo, const TSQLiteTriggerInfo *TriggerInfo) {
  return GetCreateTriggerSQL(QualifiedOwnedName(SplitOwned(ViewInfo->ViewName(), ViewInfo->IsTemporary())),
                             TriggerInfo);
}

// Builds all trees up front, so an expression that does not parse in an index or a trigger is
// reported during construction and not by Text().
TTableGeneratedSQL::TTableGeneratedSQL(const TSQLiteTableInfo *TableInfo)
    : FTable(MakeCreateTableStmt(TableInfo, false)) {
  for (const TBaseIndexInfo *Index : *TableInfo->Indexes())
    FIndexes.push_back(MakeCreateIndexStmt(TableInfo, Index));
  const QString TableName = QualifiedOwnedName(SplitTable(TableInfo));
  // Triggers that are not SQLite ones are skipped, but an SQLite trigger with a blank body is
  // stored as a null pointer, so each use of FTriggers has to test for null.
  for (const TBaseTriggerInfo *Trigger : *TableInfo->Triggers())
    if (const auto *SQLiteTrigger = qobject_cast<const TSQLiteTriggerInfo *>(Trigger))
      FTriggers.push_back(MakeCreateTriggerStmt(TableName, SQLiteTrigger));
}

// Defined at a point where the statement classes are complete, which the unique_ptr members need
// in order to delete them.
TTableGeneratedSQL::~TTableGeneratedSQL() = default;

QString TTableGeneratedSQL::Text() const {
  // The table comes first because the indexes and triggers name it; run from top to bottom, the
  // script finds each object it refers to.
  QString Text = FTable->Text() + QLatin1Char(';');
  for (const std::unique_ptr<TCreateIndexStmt> &Index : FIndexes)
    Text += CrLf + CrLf + Index->Text() + QLatin1Char(';');
  // A null trigger still adds its separator and a lone semicolon, which SQLite takes as an empty
  // statement. GetViewGeneratedSQL gives the same result for a trigger without a body.
  for (const std::unique_ptr<TCreateTriggerStmt> &Trigger : FTriggers)
    Text += CrLf + CrLf + (Trigger != nullptr ? Trigger->Text() : QString()) + QLatin1Char(';');
  return Text;
}

QString GetTableGeneratedSQL(const TSQLiteTableInfo *TableInfo) { return TTableGeneratedSQL(TableInfo).Text(); }

QString GetCreateViewSQL(const TSQLiteViewInfo *ViewInfo) {
  TCreateViewStmt Statement;
  const TSplitName View = Split(ViewInfo->ViewName());
  Statement.SetTemporary(ViewInfo->IsTemporary());
  // Follows the rule of MakeCreateTableStmt: a temporary view keeps an empty schema, since SQLite
  // does not accept a temporary view in main.
  Statement.SetDatabaseName(NameOr(ViewInfo->IsTemporary() ? View.Schema : SchemaOrMain(View.Schema)));
  Statement.SetViewName(Raw(View.Name));
  Statement.SetColumns(ViewInfo->Columns()->Lines());
  // A query that parses is written by the tree and so follows the formatting options. One that
  // does not parse is put in as it stands, so the view still gets its statement.
  if (std::unique_ptr<TSQLStmt> Query = ParseViewQuery(ViewInfo->AsClause()))
    Statement.SetSelectStmt(std::move(Query));
  else
    Statement.SetSelectSQL(ViewInfo->AsClause());
  return Statement.Text();
}

QString GetViewGeneratedSQL(const TSQLiteViewInfo *ViewInfo) {
  QString Text = GetCreateViewSQL(ViewInfo) + QLatin1Char(';');
  for (const TSQLiteTriggerInfo *Trigger : *ViewInfo->Triggers())
    Text += CrLf + CrLf + GetViewTriggerSQL(ViewInfo, Trigger) + QLatin1Char(';');
  return Text;
}

// The module arguments are held as one text with an argument per line and are handed on as a list.
QString GetCreateVirtualTableSQL(const TSQLiteVirtualTableInfo *VirtualTableInfo) {
  TCreateVirtualTableStmt Statement;
  const TSplitName Table = Split(VirtualTableInfo->TableName());
  Statement.SetDatabaseName(Raw(SchemaOrMain(Table.Schema)));
  Statement.SetTableName(Raw(Table.Name));
  Statement.SetModuleName(Raw(VirtualTableInfo->ModuleName()));
  TStringList Lines;
  Lines.SetText(VirtualTableInfo->ModuleArguments());
  QStringList Arguments;
  for (const QString &Line : Lines.Lines())
    if (!Line.trimmed().isEmpty())
      Arguments.append(Line);
  Statement.SetArguments(Arguments);
  return Statement.Text();
}

// No WHERE clause is set, so the statement removes every row. Both names are raw parts: a
// qualified TableName has to be split by the caller, as GetDeleteTableRowsSQL does.
QString GetDeleteSQL(const QString &DatabaseName, const QString &TableName) {
  TDeleteStmt Statement;
  auto Table = std::make_unique<TQualifiedTableName>();
  Table->SetDatabaseName(Raw(SchemaOrMain(DatabaseName)));
  Table->SetTableName(Raw(TableName));
  Statement.SetQualifiedTableName(std::move(Table));
  return Statement.Text();
}

QString GetDeleteTableRowsSQL(const TBaseTableInfo *TableInfo) {
  const TSplitName Table = SplitTable(TableInfo);
  return GetDeleteSQL(Table.Schema, Table.Name);
}

QString GetDeleteVirtualTableRowsSQL(const TSQLiteVirtualTableInfo *VirtualTableInfo) {
  // The schema may be empty here; GetDeleteSQL fills in main.
  const TSplitName Table = Split(VirtualTableInfo->TableName());
  return GetDeleteSQL(Table.Schema, Table.Name);
}

QString GetDropTableSQL(const QString &DatabaseName, const QString &TableName) {
  TDropTableStmt Statement;
  // With IF EXISTS, dropping a table that is already gone is not an error. The index and trigger
  // functions below do not set it.
  Statement.SetIfExists(true);
  Statement.SetDatabaseName(Raw(SchemaOrMain(DatabaseName)));
  Statement.SetTableName(Raw(TableName));
  return Statement.Text();
}

QString GetDropTableInfoSQL(const TBaseTableInfo *TableInfo) {
  const TSplitName Table = SplitTable(TableInfo);
  return GetDropTableSQL(Table.Schema, Table.Name);
}

// SQLite has no separate statement for virtual tables, so the ordinary DROP TABLE is used.
QString GetDropVirtualTableSQL(const TSQLiteVirtualTableInfo *VirtualTableInfo) {
  const TSplitName Table = Split(VirtualTableInfo->TableName());
  return GetDropTableSQL(Table.Schema, Table.Name);
}

QString GetDropIndexSQL(const TBaseTableInfo *TableInfo, const TBaseIndexInfo *IndexInfo) {
  TDropIndexStmt Statement;
  // The schema is the one of the table, as in MakeCreateIndexStmt, so that the index is looked up
  // where it was created.
  Statement.SetDatabaseName(Raw(SplitTable(TableInfo).Schema));
  Statement.SetIndexName(ObjectPart(IndexInfo->IndexName()));
  return Statement.Text();
}

QString GetDropTriggerSQL(const QString &DatabaseName, const TSQLiteTriggerInfo *TriggerInfo) {
  TDropTriggerStmt Statement;
  Statement.SetDatabaseName(Raw(SchemaOrMain(DatabaseName)));
  Statement.SetTriggerName(ObjectPart(TriggerInfo->TriggerName()));
  return Statement.Text();
}

QString GetDropTableTriggerSQL(const TBaseTableInfo *TableInfo, const TSQLiteTriggerInfo *TriggerInfo) {
  // Passing the table's schema matters for temporary tables: with an empty one GetDropTriggerSQL
  // would look in main.
  return GetDropTriggerSQL(SplitTable(TableInfo).Schema, TriggerInfo);
}

QString GetDropViewSQL(const TSQLiteViewInfo *ViewInfo) {
  TDropViewStmt Statement;
  // SplitOwned has already filled the schema with temp or main, so a temporary view is not looked
  // for in main.
  const TSplitName View = SplitOwned(ViewInfo->ViewName(), ViewInfo->IsTemporary());
  Statement.SetIfExists(true);
  Statement.SetDatabaseName(Raw(SchemaOrMain(View.Schema)));
  Statement.SetViewName(Raw(View.Name));
  return Statement.Text();
}

QString GetRenameTableSQL(const QString &OldName, const QString &NewName) {
  TAlterTableStmt Statement;
  const TSplitName Old = Split(OldName);
  Statement.SetIsRename(true);
  Statement.SetDatabaseName(Raw(SchemaOrMain(Old.Schema)));
  Statement.SetTableName(Raw(Old.Name));
  // RENAME TO takes a bare name, as a table cannot change its schema, so a schema in NewName is
  // dropped: "main.a" and "main.b" give a rename of main.a to b.
  Statement.SetNewTableName(Raw(Split(NewName).Name));
  return Statement.Text();
}

// A table name without a schema is taken to be in main, so the name of a temporary table has to
// arrive qualified with temp.
QString GetRenameColumnSQL(const QString &TableName, const QString &OldColumn, const QString &NewColumn) {
  const TSplitName Table = Split(TableName);
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("ALTER TABLE "));
  Builder.AppendIdentifier(Raw(SchemaOrMain(Table.Schema)));
  Builder.Append(QStringLiteral("."));
  Builder.AppendIdentifier(Raw(Table.Name));
  Builder.AppendKeyword(QStringLiteral(" RENAME COLUMN "));
  Builder.AppendIdentifier(Raw(OldColumn));
  Builder.AppendKeyword(QStringLiteral(" TO "));
  // The engine writes the new name into every view and trigger as it is given here: quoted only where needed,
  // as a rename the user typed would write it.
  Builder.Append(QuoteRawNameIfNeeded(NewColumn));
  return Builder.ToString();
}

QString GetRenameTableInfoSQL(const TBaseTableInfo *TableInfo, const QString &NewName) {
  // Qualified for the same reason as in GetTableTriggerSQL: GetRenameTableSQL sees only a string
  // and would place a bare temporary name in main.
  return GetRenameTableSQL(QualifiedOwnedName(SplitTable(TableInfo)), NewName);
}

QString GetRenameVirtualTableSQL(const TSQLiteVirtualTableInfo *VirtualTableInfo, const QString &NewName) {
  return GetRenameTableSQL(VirtualTableInfo->TableName(), NewName);
}

QString GetBeginSQL() { return TBeginStmt().Text(); }

QString GetCommitSQL() { return TCommitStmt().Text(); }

// The savepoint, rollback and release functions quote the name in the same way, so one raw name
// passed to all three refers to the same savepoint.
QString GetSavepointSQL(const QString &Name) {
  TSavepointStmt Statement;
  Statement.SetSavepointName(Raw(Name));
  return Statement.Text();
}

// In SQLite, rolling back to a savepoint undoes the changes but leaves it open, so a GetReleaseSQL
// with the same name is still needed to end it.
QString GetRollbackToSQL(const QString &Name) {
  TRollbackStmt Statement;
  Statement.SetSavepointName(Raw(Name));
  return Statement.Text();
}

QString GetReleaseSQL(const QString &Name) {
  TReleaseStmt Statement;
  Statement.SetSavepointName(Raw(Name));
  return Statement.Text();
}

QString GetPragmaSQL(const QString &DatabaseName, const QString &PragmaName, const QString &Value) {
  TPragmaStmt Statement;
  Statement.SetDatabaseName(NameOr(DatabaseName));
  Statement.SetPragmaName(Raw(PragmaName));
  Statement.SetValue(Value);
  return Statement.Text();
}

QString GetPragmaIntSQL(const QString &DatabaseName, const QString &PragmaName, qint64 Value) {
  return GetPragmaSQL(DatabaseName, PragmaName, QString::number(Value));
}

QString GetCopyDataSQL(const QString &SourceTableName, const QString &DestTableName,
                       const TColumnMappingList &Mapping) {
  QStringList DestFields;
  QStringList SourceFields;
  // The two lists are filled in step, and SQL matches them by position. Pairs a to x and b to y
  // give INSERT INTO the target (x, y) and SELECT a, b from the source, so neither list may be
  // sorted or filtered alone.
  for (const TColumnMapping *Pair : Mapping) {
    DestFields.append(Pair->DestField());
    SourceFields.append(Pair->SourceField());
  }
  // Mapping needs at least one pair, because SQLite accepts neither an empty column list nor an
  // empty SELECT list.
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("INSERT INTO "));
  Builder.AppendObject(FullObjectName(DestTableName));
  Builder.AppendKeyword(QStringLiteral("("));
  Builder.Append(CopyColumnLine(DestFields));
  Builder.AppendKeyword(QStringLiteral(")"));
  Builder.Append(CrLf);
  Builder.AppendKeyword(QStringLiteral("SELECT "));
  Builder.Append(CopyColumnLine(SourceFields));
  Builder.Append(CrLf);
  Builder.AppendKeyword(QStringLiteral("FROM "));
  Builder.AppendObject(FullObjectName(SourceTableName));
  return Builder.ToString();
}

// Has to be called explicitly, as no static object here does the registration.
void InitializeSQLGen() { RegisterClass<TColumnMapping>(); }
