/*
 * Parses SQLite script text into a statement tree and answers questions about it: statement kind,
 * tables, fields, parameters, extensions, simplicity. SetSQL runs the generated scanner and
 * parser, while Get and the list callback record tokens and statement ends beside the tree.
 * Queries then read either the tree or the token list; those that need token texts call
 * FillTokenTexts first. Positions refer to the text parsed last, which differs from the given SQL
 * after a normalized retry. GetParser shares parsers through a cache bound to the application
 * thread, and FilterToSQLExpression uses a private parser to turn a grid filter into SQL.
 */
#include "Orlo.SQLite3.Parser.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.HelperParser.h"
#include "Orlo.SQLite3.ParserTools.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.SQLite3.TinyParser.h"
#include "Platform.SysUtils.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

// Parsers grows up to ParserCacheSize; after that Rotation names the slot replaced last. It is
// advanced before use, so with four slots the replacements go to 1, 2, 3, 0 and then 1 again.
struct TParserCache {
  std::vector<std::shared_ptr<TSQLiteParser>> Parsers;
  int Rotation = 0;
};

TParserCache &ParserCache() {
  // Built on first use, so no other static object has to exist before it.
  static TParserCache Cache;
  // The cache is unguarded: only the thread of the application object may use it.
  ORLO_ASSERT(QCoreApplication::instance() == nullptr ||
              QThread::currentThread() == QCoreApplication::instance()->thread());
  return Cache;
}

// Null for a null pointer and for every other statement class, WITH included, so callers test the
// result instead of the statement kind.
const TSelectStmt *AsSelect(const TSQLStmt *Statement) { return dynamic_cast<const TSelectStmt *>(Statement); }

const TSQLItem *LeafOf(const TSQLBase *Node) { return dynamic_cast<const TSQLItem *>(Node); }

// A null node or a nested expression is no leaf and gives false, so callers need no check of their
// own before asking.
bool IsLeafOfKind(const TSQLBase *Node, std::initializer_list<TSQLToken> Kinds) {
  const TSQLItem *Item = LeafOf(Node);
  if (Item == nullptr)
    return false;
  for (const TSQLToken Kind : Kinds)
    if (Item->SQLToken() == Kind)
      return true;
  return false;
}

// A column is plain when its expression holds only names, dots and stars (a string literal is no name).
bool IsExpressionColumn(const TResultColumn &Column) {
  // A column without an expression tree was stored as plain names or a star.
  if (Column.Expr() == nullptr)
    return false;
  for (const auto &Item : Column.Expr()->Items())
    if (!IsLeafOfKind(Item.get(), {stIdentifier, stDot, stAll}))
      return true;
  return false;
}

// The tables a query reads, in this order: for each core (the first, then the compound parts) its FROM
// sources (with sub-selects of ON conditions after the source they join), then the sub-selects of WHERE, the
// result columns, GROUP BY, HAVING, WINDOW and VALUES; then those of ORDER BY, LIMIT and OFFSET. A sub-select
// is walked in the same way wherever it stands in an expression, at any depth of parentheses or operators.
// The walk keeps its own stack of nodes: an expression may nest as deep as its operator chain is long.
class TTableWalk {
public:
  // Names is kept by reference and appended to, so it must outlive the walk.
  explicit TTableWalk(QStringList &Names) : FNames(Names) {}

  // Depth-first: the last pending node is taken, and its children go on top of the stack. The
  // stack is empty again on return, so one object can walk several statements in turn and collect
  // into the same list.
  void Walk(const TSelectStmt &Statement) {
    FPending.push_back(&Statement);
    while (!FPending.empty()) {
      const TSQLBase *Node = FPending.back();
      FPending.pop_back();
      Visit(Node);
    }
  }

private:
  void Visit(const TSQLBase *Node) {
    // The buffer is shared by every call, so children of the node before must be dropped here,
    // also when this node turns out to be a table and returns early.
    FChildren.clear();
    if (const auto *Table = dynamic_cast<const TSingleSourceTable *>(Node)) {
      // Each mention is appended, repeated or not: a table read in FROM and again in a sub-select
      // appears twice.
      FNames.append(QuoteObjectNameIfNeeded(Table->DatabaseName(), Table->TableName()));
      return;
    }
    if (const auto *List = dynamic_cast<const TSQLList *>(Node)) {
      // An expression or a window definition: its nested expressions, sub-selects and ordering terms.
      for (const auto &Item : List->Items())
        if (dynamic_cast<const TSQLItem *>(Item.get()) == nullptr)
          Add(Item.get());
    } else if (const auto *Select = dynamic_cast<const TSelectStmt *>(Node)) {
      // The order of the Add calls in these branches is the order of the resulting names; moving
      // one changes which table GetFirstTableName reports.
      Add(Select->SelectCore());
      for (const auto &Part : Select->CompoundSelectCores())
        Add(Part->SelectCore());
      for (const auto &Term : Select->OrderingTerms())
        Add(Term.get());
      Add(Select->LimitExpr());
      Add(Select->OffsetExpr());
    } else if (const auto *Core = dynamic_cast<const TSelectCore *>(Node)) {
      Add(Core->JoinSource());
      Add(Core->Where());
      for (const auto &Column : Core->Columns())
        Add(Column->Expr());
      for (const auto &Term : Core->GroupByTerms())
        Add(Term.get());
      Add(Core->Having());
      for (const auto &Window : Core->WindowDefns())
        Add(Window.get());
      for (const auto &Row : Core->Values())
        for (const auto &Value : *Row)
          Add(Value.get());
    } else if (const auto *Source = dynamic_cast<const TJoinSource *>(Node)) {
      Add(Source->SingleSource());
      for (const auto &Join : Source->Joins()) {
        Add(Join->SingleSource());
        if (Join->JoinConstraint() != nullptr)
          Add(Join->JoinConstraint()->Expr());
      }
    } else if (const auto *SubSelect = dynamic_cast<const TSingleSourceSelect *>(Node)) {
      // The parenthesized source holds either a join or a statement; the join is taken when there
      // is one.
      if (SubSelect->JoinSource() != nullptr)
        Add(SubSelect->JoinSource());
      else
        Add(AsSelect(SubSelect->SelectStmt()));
    } else if (const auto *Join = dynamic_cast<const TSingleSourceJoin *>(Node)) {
      Add(Join->JoinSource());
    } else if (const auto *Function = dynamic_cast<const TSingleSourceFunction *>(Node)) {
      Add(Function->Expr());
    } else if (const auto *Term = dynamic_cast<const TOrderingTerm *>(Node)) {
      Add(Term->Expr());
    }
    // Children are taken from the stack's end: pushed last to first, they are visited in order.
    FPending.insert(FPending.end(), FChildren.rbegin(), FChildren.rend());
  }

  // A node worth visiting: a part of a query, or a statement that is a SELECT (a WITH is not walked, as at
  // the top level); leaf tokens, RAISE and other statements are left out.
  void Add(const TSQLBase *Node) {
    // Optional parts such as WHERE or LIMIT are passed in unchecked, so null is an ordinary value
    // here.
    if (Node == nullptr)
      return;
    if (const auto *Statement = dynamic_cast<const TSQLStmt *>(Node); Statement != nullptr && AsSelect(Statement) == nullptr)
      return;
    FChildren.push_back(Node);
  }

  QStringList &FNames;
  // Pointers into the parsed tree, not owned: the tree must not be parsed anew during a walk.
  std::vector<const TSQLBase *> FPending;
  // Children of the node being visited, in reading order. A member rather than a local so its
  // storage is reused from node to node.
  std::vector<const TSQLBase *> FChildren;
};

// The source tables of GetFieldInfo: as the table walk, but a sub-select contributes the FROM tables of its
// own first core, and neither compound parts nor WHERE sub-selects are walked.
void AddSourceTables(const TJoinSource &Source, TTableInfoRecs &Tables);

// Recurses through sub-selects and parenthesized joins and flattens them into one list. A source
// of another kind, such as a table function, adds no record, and neither does null.
void AddSourceTable(const TSingleSource *Source, TTableInfoRecs &Tables) {
  if (const auto *Table = dynamic_cast<const TSingleSourceTable *>(Source)) {
    TTableInfoRec Record;
    Record.DatabaseName = QuoteNonEmptyIdentifierIfNeeded(Table->DatabaseName());
    Record.TableName = QuoteIdentifierIfNeeded(Table->TableName());
    if (!Table->TableAlias().isEmpty())
      Record.TableAlias = QuoteIdentifierIfNeeded(Table->TableAlias());
    Tables.append(Record);
  } else if (const auto *Select = dynamic_cast<const TSingleSourceSelect *>(Source)) {
    // Null when the inner statement is not a plain SELECT; such a source adds nothing by this
    // path.
    const TSelectStmt *Inner = AsSelect(Select->SelectStmt());
    if (Inner != nullptr && Inner->SelectCore() != nullptr && Inner->SelectCore()->JoinSource() != nullptr)
      AddSourceTables(*Inner->SelectCore()->JoinSource(), Tables);
    if (Select->JoinSource() != nullptr)
      AddSourceTables(*Select->JoinSource(), Tables);
  } else if (const auto *Join = dynamic_cast<const TSingleSourceJoin *>(Source)) {
    if (Join->JoinSource() != nullptr)
      AddSourceTables(*Join->JoinSource(), Tables);
  }
}

// Adds tables from left to right. That order matters, because a field's TableIndex is a position
// in this list.
void AddSourceTables(const TJoinSource &Source, TTableInfoRecs &Tables) {
  AddSourceTable(Source.SingleSource(), Tables);
  for (const auto &Item : Source.Joins())
    AddSourceTable(Item->SingleSource(), Tables);
}

// Finds the position of the table a column qualifier means, or -1 when it cannot be told. With a
// single source table the answer is 0 without a look at the qualifier, so unqualified columns are
// resolved too.
int FindSourceTable(const TTableInfoRecs &Tables, const QString &Database, const QString &Table) {
  if (Tables.size() == 1)
    return 0;
  if (Table.isEmpty())
    return -1;
  if (Database.isEmpty()) {
    // Aliases are tried over the whole list before table names. In "from a as b, b as c" the
    // qualifier b therefore gives 0, the table aliased b, and not 1, the table named b.
    for (qsizetype Index = 0; Index < Tables.size(); ++Index)
      if (SameIdentifier(Tables[Index].TableAlias, Table))
        return int(Index);
    for (qsizetype Index = 0; Index < Tables.size(); ++Index)
      if (SameIdentifier(Tables[Index].TableName, Table))
        return int(Index);
  }
  // With a database given, both names must match and aliases are not consulted.
  for (qsizetype Index = 0; Index < Tables.size(); ++Index)
    if (SameIdentifier(Tables[Index].TableName, Table) && SameIdentifier(Tables[Index].DatabaseName, Database))
      return int(Index);
  return -1;
}

// One field record for a result column of a name shape; none for a literal, a call or any other one-, three-
// or five-item expression.
void AddFieldInfo(const TResultColumn &Column, const TTableInfoRecs &Tables, TFieldInfoRecs &Fields) {
  QString Name;
  QString Table;
  QString Database;
  // Without expression items the names come from the column itself; otherwise they are read back
  // from the tokens of the expression below.
  if (Column.Expr() == nullptr || Column.Expr()->Items().IsEmpty()) {
    Name = Column.All() ? QStringLiteral("*") : Column.ColumnName();
    Table = Column.TableName();
    Database = Column.DatabaseName();
  } else {
    const TSQLBaseItemList &Items = Column.Expr()->Items();
    const auto Text = [&Items](qsizetype Index) { return Items.Items(Index)->Text(); };
    const auto IsName = [&Items](qsizetype Index) { return IsLeafOfKind(Items.Items(Index), {stIdentifier}); };
    const auto IsNameOrStar = [&Items](qsizetype Index) {
      return IsLeafOfKind(Items.Items(Index), {stIdentifier, stAll});
    };
    const auto IsDot = [&Items](qsizetype Index) { return IsLeafOfKind(Items.Items(Index), {stDot}); };
    // The item count tells the shape: 1 is "name" or "*", 3 is "table.name" or "table.*", 5 is
    // "database.table.name" or the same with a star. Each item's kind is checked as well, since "a
    // + b" may have three items too.
    switch (Items.Count()) {
    case 1:
      if (!IsNameOrStar(0))
        return;
      Name = Text(0);
      break;
    case 3:
      if (!IsName(0) || !IsDot(1) || !IsNameOrStar(2))
        return;
      Table = Text(0);
      Name = Text(2);
      break;
    case 5:
      if (!IsName(0) || !IsDot(1) || !IsName(2) || !IsDot(3) || !IsNameOrStar(4))
        return;
      Database = Text(0);
      Table = Text(2);
      Name = Text(4);
      break;
    // Other item counts still get a record, with an empty name but with the column's alias. With
    // no qualifier, its table index is 0 for a single source table and -1 otherwise.
    default:
      break;
    }
  }
  // The record is added after the shape checks, so a refused column leaves no half-filled entry
  // behind.
  const int Index = AddFieldInfoRec(Fields);
  Fields[Index].FieldName = UnquoteIdentifier(Name);
  Fields[Index].FieldAlias = UnquoteIdentifier(Column.ColumnAlias());
  Fields[Index].TableIndex = FindSourceTable(Tables, Database, Table);
}

// A string literal's value: the outer quotes removed and doubled quotes undoubled.
QString UnquoteStringLiteral(const QString &Literal) {
  // For example, 'it''s' gives it's. The size test matters for a lone quote character, which both
  // starts and ends with a quote but has no pair to remove.
  QString Value = Literal;
  if (Value.size() >= 2 && Value.startsWith(QLatin1Char('\'')) && Value.endsWith(QLatin1Char('\'')))
    Value = Value.mid(1, Value.size() - 2);
  Value.replace(QStringLiteral("''"), QStringLiteral("'"));
  return Value;
}

} // namespace

// Keeps FStatementEnds in step with the statement list, one entry per statement. When the list
// grows, the token consumed last closes the new statement, so its position plus length is the end,
// without a following semicolon. When the list shrinks, the surplus ends are dropped.
TSQLiteParser::TSQLiteParser() {
  TSQLiteBaseParser::SQLList().SetOnChanged([this] {
    const auto Count = static_cast<size_t>(TSQLiteBaseParser::SQLList().Count());
    if (Count < FStatementEnds.size())
      FStatementEnds.resize(Count);
    while (FStatementEnds.size() < Count)
      FStatementEnds.push_back(T().Pos + T().Len);
  });
}

// The callback captures this and writes to FStatementEnds. The list belongs to the base class and
// outlives the members of this one, so the callback must be detached before they are destroyed.
TSQLiteParser::~TSQLiteParser() { TSQLiteBaseParser::SQLList().SetOnChanged(nullptr); }

// Resets what Get and the list callback collect. FTokenTextsFilled has to fall back together with
// FTokens, or FillTokenTexts would skip the first tokens of the next text. FLastPosition starts at
// -1 so that a token at position 0 is still recorded.
void TSQLiteParser::BeforeParse() {
  TSQLiteBaseParser::BeforeParse();
  FLastPosition = -1;
  FTokens.clear();
  FTokenTextsFilled = 0;
  FStatementEnds.clear();
}

// Records each lookahead token once as the parser advances. The end-of-text token, kind 0, is left
// out, and so is a token at or before the last recorded position. FTokens is thus strictly
// ascending by Position, which the binary search in FormattedScript and the backward pass in
// FilterToSQLExpression rely on.
void TSQLiteParser::Get() {
  TSQLiteBaseParser::Get();
  const TCocoToken &Token = La();
  if (Token.Kind == 0 || Token.Pos <= FLastPosition)
    return;
  TTokenInfo Info;
  Info.InputSymbol = Token.Kind;
  Info.Position = qint32(Token.Pos);
  Info.Len = qint32(Token.Len);
  FLastPosition = Info.Position;
  FTokens.push_back(std::move(Info));
}

// Texts are cut out on demand, because many queries need just the token kinds. The counter
// remembers how far earlier calls came, so repeated calls cost nothing. Code that reads
// CurrentString or CurrentName in this class calls this first.
void TSQLiteParser::FillTokenTexts() const {
  // The scanner read FPreprocessedSQL, so a token's text is the same stretch of it.
  for (; FTokenTextsFilled < FTokens.size(); ++FTokenTextsFilled) {
    TTokenInfo &Info = FTokens[FTokenTextsFilled];
    // A token that does not lie wholly inside the text keeps empty strings: position 8 with length
    // 3 ends at 11 and is skipped in a text of 10 characters. The sum is widened first so that it
    // is not computed in 32 bits.
    if (Info.Position < 0 || Info.Len <= 0 || qsizetype(Info.Position) + Info.Len > FPreprocessedSQL.size())
      continue;
    Info.CurrentString = FPreprocessedSQL.mid(Info.Position, Info.Len);
    // Both strings share one buffer until a letter is changed, so a token without lower-case
    // letters costs no second copy. Upper-casing covers a to z alone; other letters stay as
    // written.
    Info.CurrentName = Info.CurrentString;
    const auto IsLower = [](QChar C) { return C >= QLatin1Char('a') && C <= QLatin1Char('z'); };
    if (std::any_of(Info.CurrentName.cbegin(), Info.CurrentName.cend(), IsLower))
      for (QChar &C : Info.CurrentName)
        if (IsLower(C))
          C = QChar(char16_t(C.unicode() - (u'a' - u'A')));
  }
}

// FPreprocessedSQL must hold exactly the text given to the scanner, since token positions are used
// to cut pieces from it.
void TSQLiteParser::Parse(const QString &Text) {
  FPreprocessedSQL = Text;
  SetSource(Text);
  // Room for the tokens up front (about one per four characters of SQL), so the list rarely grows.
  FTokens.reserve(size_t(Text.size() / 4 + 16));
  Execute();
}

void TSQLiteParser::SetSQL(const QString &Value) {
  // FParsed tells a first call with an empty text from a repeated one. An unchanged text is not
  // parsed again, so FNormalizeOnFailure has to be set before the text to have an effect.
  if (FParsed && Value == FSQL)
    return;
  FParsed = true;
  FSQL = Value;
  Parse(Value);
  // The retry replaces tree, tokens and FPreprocessedSQL, while FSQL keeps the text as given. A
  // difference between the two strings thus shows that the tree comes from the normalized form. If
  // normalizing changes nothing, the first result stands.
  if (!TSQLiteBaseParser::Successful() && FNormalizeOnFailure) {
    const QString Normalized = NormalizeSQLTokens(Value);
    if (Normalized != Value)
      Parse(Normalized);
  }
}

QString TSQLiteParser::ErrorMessage() const {
  // A blank text is no statement with an error: every answer about it is empty, its error texts too.
  if (IsEmptySQL())
    return QString();
  return MaskedErrorListing(*this, FPreprocessedSQL);
}

// The leading colons select the free function; without them the member of the same name would hide
// it.
QString TSQLiteParser::FriendlyErrorMessage() const { return ::FriendlyErrorMessage(ErrorMessage()); }

bool TSQLiteParser::IsEmptySQL() const { return TrimBlanksAndControls(FSQL).isEmpty(); }

// The pointer belongs to the statement list and is valid until the next parse.
TSQLStmt *TSQLiteParser::FirstStmt() const {
  if (IsEmptySQL() || SQLList().IsEmpty())
    return nullptr;
  return SQLList().Items(0);
}

// Steps through WITH statements, nested ones too, to the statement they introduce. The loop also
// ends on null, so the result may be null.
TSQLStmt *TSQLiteParser::MainStmt() const {
  TSQLStmt *Statement = FirstStmt();
  while (const auto *With = dynamic_cast<const TWithStmt *>(Statement))
    Statement = With->MainStmt();
  return Statement;
}

TSQLCommand TSQLiteParser::MainSQLCommand() const {
  const TSQLStmt *Statement = MainStmt();
  return Statement != nullptr ? Statement->SQLCommand() : scUnknown;
}

// Asks the outermost statement itself, without stepping into a WITH as MainSQLCommand does.
TSQLCommand TSQLiteParser::GetSQLCommand() const {
  const TSQLStmt *Statement = FirstStmt();
  return Statement != nullptr ? Statement->SQLCommand() : scUnknown;
}

// Looks at the first statement alone, while HasOrderBy looks at every one. For "select 1; select a
// from t order by a" this gives an empty string although HasOrderBy is true. An ORDER BY inside a
// sub-select counts for neither.
QString TSQLiteParser::GetOrderBy() const {
  const TSelectStmt *Select = AsSelect(FirstStmt());
  if (Select == nullptr)
    return QString();
  QStringList Terms;
  for (const auto &Term : Select->OrderingTerms())
    Terms.append(Term->Text());
  return Terms.join(QStringLiteral(", "));
}

bool TSQLiteParser::HasOrderBy() const {
  if (IsEmptySQL())
    return false;
  for (const auto &Statement : SQLList())
    if (const TSelectStmt *Select = AsSelect(Statement.get()); Select != nullptr && !Select->OrderingTerms().IsEmpty())
      return true;
  return false;
}

// Examines the first core of each top-level SELECT; columns of compound parts are not looked at.
// IsSimpleSelect rejects compound queries by their tokens instead.
bool TSQLiteParser::HasExpressionColumns() const {
  if (IsEmptySQL())
    return false;
  for (const auto &Statement : SQLList()) {
    const TSelectStmt *Select = AsSelect(Statement.get());
    if (Select == nullptr || Select->SelectCore() == nullptr)
      continue;
    for (const auto &Column : Select->SelectCore()->Columns())
      if (IsExpressionColumn(*Column))
        return true;
  }
  return false;
}

bool TSQLiteParser::IsSelectSQL() const { return MainSQLCommand() == scSelect; }
bool TSQLiteParser::IsRollbackSQL() const { return MainSQLCommand() == scRollback; }
bool TSQLiteParser::IsAlterSQL() const { return MainSQLCommand() == scAlterTable; }
bool TSQLiteParser::IsExplainSQL() const { return MainSQLCommand() == scExplain; }

// Appends to Names without clearing it, so the caller decides whether lists are combined.
void TSQLiteParser::GetTableNames(QStringList &Names) const {
  if (IsEmptySQL())
    return;
  TTableWalk Walk(Names);
  for (const auto &Statement : SQLList())
    if (const TSelectStmt *Select = AsSelect(Statement.get()))
      Walk.Walk(*Select);
}

QString TSQLiteParser::GetFirstTableName() const {
  QStringList Names;
  GetTableNames(Names);
  return Names.isEmpty() ? QString() : Names.first();
}

// Counts mentions, not distinct tables: "select * from t where id in (select id from t)" gives 2.
int TSQLiteParser::GetTableCount() const {
  QStringList Names;
  GetTableNames(Names);
  return int(Names.size());
}

// Casting a null statement gives null, so a blank text falls through to the empty result. The
// other getters that cast FirstStmt rely on the same rule.
QString TSQLiteParser::GetSavepointName() const {
  const TSQLStmt *Statement = FirstStmt();
  if (const auto *Savepoint = dynamic_cast<const TSavepointStmt *>(Statement))
    return Savepoint->SavepointName();
  if (const auto *Release = dynamic_cast<const TReleaseStmt *>(Statement))
    return Release->SavepointName();
  if (const auto *Rollback = dynamic_cast<const TRollbackStmt *>(Statement))
    return Rollback->SavepointName();
  return QString();
}

QString TSQLiteParser::GetDatabaseName() const {
  const TSQLStmt *Statement = FirstStmt();
  if (const auto *Attach = dynamic_cast<const TAttachStmt *>(Statement))
    return Attach->DatabaseName();
  if (const auto *Detach = dynamic_cast<const TDetachStmt *>(Statement))
    return Detach->DatabaseName();
  return QString();
}

QByteArray TSQLiteParser::GetEncryptionKey() const {
  if (const auto *Attach = dynamic_cast<const TAttachStmt *>(FirstStmt()))
    return Attach->EncryptionKey();
  return QByteArray();
}

bool TSQLiteParser::IsWithoutRowID() const {
  if (const auto *Create = dynamic_cast<const TCreateTableStmt *>(FirstStmt()))
    return Create->WithoutRowid();
  return false;
}

// Searches the tokens, not the tree, so the name is found at whatever depth it stands and also
// among the tokens of a failed parse. CurrentName is upper-cased, which makes the comparison
// ignore case. Unlike GetExtensionInfo, it does not ask for arguments after the name.
bool TSQLiteParser::IsLoadExtension() const {
  if (IsEmptySQL())
    return false;
  FillTokenTexts();
  for (const TTokenInfo &Token : FTokens)
    if (Token.InputSymbol == IdentSymbol() && Token.CurrentName == QLatin1String("LOAD_EXTENSION"))
      return true;
  return false;
}

bool TSQLiteParser::IsSimpleSelect() const {
  // Editability is decided only from a tree that holds the whole text: a failed parse stops early and would
  // hide joins and sub-selects after the point where it stopped.
  if (IsEmptySQL() || !ParsedAsWritten())
    return false;
  if (GetSQLCommand() != scSelect || HasExpressionColumns())
    return false;
  // The token scan reaches places the tree checks here do not, such as a sub-select in WHERE. The
  // SELECT at index 0 is the query itself; a later one is refused. In "select * from a where id in
  // (select id from b)" the second stands at index 8.
  for (size_t Index = 0; Index < FTokens.size(); ++Index) {
    const int Symbol = FTokens[Index].InputSymbol;
    if (Symbol == UnionSymbol() || Symbol == DistinctSymbol() || Symbol == JoinSymbol() ||
        Symbol == GroupSymbol() || Symbol == IntersectSymbol() || Symbol == ExceptSymbol())
      return false;
    if (Index > 0 && Symbol == SelectSymbol())
      return false;
  }
  const TSelectStmt *Select = AsSelect(FirstStmt());
  if (Select == nullptr || Select->SelectCore() == nullptr)
    return false;
  const TJoinSource *Source = Select->SelectCore()->JoinSource();
  // A comma join has no JOIN token, so the tree is asked as well. A SELECT without FROM counts as
  // simple.
  return Source == nullptr || Source->Joins().IsEmpty();
}

// Cuts the text at its first FROM token. "select a from t" is cut at position 9 into "select a "
// and "from t", so joining the pieces gives the text back. Both results stay empty when the text
// is refused.
void TSQLiteParser::SplitSelectStatement(QString &SelectClause, QString &SQLTail) const {
  SelectClause.clear();
  SQLTail.clear();
  // The pieces are run by the caller, so they come only from the text as written.
  if (IsEmptySQL() || !ParsedAsWritten() || GetSQLCommand() != scSelect)
    return;
  // Stands when no FROM token is found: the clause is then the whole text and the tail is empty.
  SelectClause = FPreprocessedSQL;
  for (const TTokenInfo &Token : FTokens) {
    if (Token.InputSymbol == FromSymbol()) {
      SelectClause = FPreprocessedSQL.left(Token.Position);
      SQLTail = FPreprocessedSQL.mid(Token.Position);
      return;
    }
  }
}

// Shortens each "schema.table.*" to "table.*" and returns the formatted script. It changes the
// parser's own SQL and tree, so later queries on this object answer for the shortened text.
QString TSQLiteParser::PostProcessBuilderOutput() {
  if (!IsEmptySQL() && GetSQLCommand() == scSelect) {
    // The builder writes "schema.table.*", which SQLite's grammar refuses, so the runs are looked for in the
    // tokens of a failed parse too; but only the text as written is cut, never its normalized form.
    const bool Normalize = FNormalizeOnFailure;
    // SetSQL in the loop below would otherwise retry with a normalized text, and the token
    // positions would no longer fit the written one. The old setting is put back after the loop.
    FNormalizeOnFailure = false;
    if (FPreprocessedSQL != FSQL)
      Parse(FSQL);
    bool Found = true;
    // Each cut makes the recorded positions stale, so SetSQL parses again and the search restarts
    // from the first token. The loop ends because every cut shortens the text.
    while (Found) {
      Found = false;
      for (size_t Index = 0; Index + 4 < FTokens.size(); ++Index) {
        if (FTokens[Index].InputSymbol == IdentSymbol() && FTokens[Index + 1].InputSymbol == PointSymbol() &&
            FTokens[Index + 2].InputSymbol == IdentSymbol() && FTokens[Index + 3].InputSymbol == PointSymbol() &&
            FTokens[Index + 4].InputSymbol == StarSymbol()) {
          QString Text = FPreprocessedSQL;
          // Removes from the schema name up to the table name. In "select main.t.* from t" these
          // start at 7 and 12, so five characters go and "select t.* from t" remains.
          Text.remove(FTokens[Index].Position, FTokens[Index + 2].Position - FTokens[Index].Position);
          SetSQL(Text);
          Found = true;
          break;
        }
      }
    }
    FNormalizeOnFailure = Normalize;
  }
  return FormatSQLScript(FSQL);
}

// Gives the parameters in text order, as written and with repeats, appended to what Params already
// holds.
void TSQLiteParser::GetParams(QStringList &Params) const {
  if (IsEmptySQL())
    return;
  FillTokenTexts();
  for (const TTokenInfo &Token : FTokens)
    if (Token.InputSymbol == BindParamSymbol())
      Params.append(Token.CurrentString);
}

// Tables must be collected before fields, because each field looks up its table's index in the
// finished list. A script of several statements, or one not parsed as written, leaves both lists
// empty.
void TSQLiteParser::GetFieldInfo(TFieldInfoRecs &FieldInfoRecs, TTableInfoRecs &TableInfoRecs) const {
  FieldInfoRecs.clear();
  TableInfoRecs.clear();
  if (IsEmptySQL() || !ParsedAsWritten() || SQLList().Count() != 1)
    return;
  const TSelectStmt *Select = AsSelect(SQLList().Items(0));
  if (Select == nullptr || Select->SelectCore() == nullptr)
    return;
  const TSelectCore &Core = *Select->SelectCore();
  if (Core.JoinSource() != nullptr)
    AddSourceTables(*Core.JoinSource(), TableInfoRecs);
  for (const auto &Column : Core.Columns())
    AddFieldInfo(*Column, TableInfoRecs, FieldInfoRecs);
}

// Names are separated by semicolons: a key on a and b gives "a;b".
QString TSQLiteParser::GetPrimaryKeyColumns() const {
  const auto *Create = dynamic_cast<const TCreateTableStmt *>(FirstStmt());
  if (Create == nullptr)
    return QString();
  QStringList Names;
  for (const auto &Column : Create->PrimaryKeyColumns())
    Names.append(QuoteIdentifierIfNeeded(Column->ColumnName()));
  return Names.join(QLatin1Char(';'));
}

// Matches token patterns: the name, an opening parenthesis and a string literal as the file. A
// call whose first argument is something else, such as a parameter, is skipped. Found entries are
// added to those already in the list.
void TSQLiteParser::GetExtensionInfo(TExtensionList &Extensions) const {
  if (IsEmptySQL())
    return;
  FillTokenTexts();
  const size_t Count = FTokens.size();
  for (size_t Index = 0; Index < Count; ++Index) {
    if (FTokens[Index].InputSymbol != IdentSymbol() || FTokens[Index].CurrentName != QLatin1String("LOAD_EXTENSION"))
      continue;
    if (Index + 2 >= Count || FTokens[Index + 1].CurrentString != QLatin1String("(") ||
        FTokens[Index + 2].InputSymbol != StringLiteralSymbol())
      continue;
    QString EntryPoint;
    // The second argument counts as entry point if it is a literal directly followed by the
    // closing parenthesis; otherwise the entry is added with an empty one.
    if (Index + 5 < Count && FTokens[Index + 3].CurrentString == QLatin1String(",") &&
        FTokens[Index + 4].InputSymbol == StringLiteralSymbol() &&
        FTokens[Index + 5].CurrentString == QLatin1String(")"))
      EntryPoint = UnquoteStringLiteral(FTokens[Index + 4].CurrentString);
    Extensions.Add(
        std::make_unique<TSQLiteExtension>(UnquoteStringLiteral(FTokens[Index + 2].CurrentString), EntryPoint, false));
  }
}

QString TSQLiteParser::FormattedScript() const {
  const TCommentList &Comments = TSQLiteBaseParser::Comments();
  // Moves forward across all statements, so each comment is written once. This relies on the
  // comments being in ascending position.
  size_t NextComment = 0;
  TSQLBuilder Builder;
  const auto EmitCommentsBefore = [&](qsizetype End) {
    for (; NextComment < Comments.size() && Comments[NextComment].Pos < End; ++NextComment)
      Builder.Append(Comments[NextComment].Text + QStringLiteral("\r\n"));
  };
  const qsizetype Count = SQLList().Count();
  for (qsizetype Index = 0; Index < Count; ++Index) {
    // A comment inside a statement cannot stay where it was; it goes before the statement's new text.
    if (static_cast<size_t>(Index) < FStatementEnds.size()) {
      // A comment before the statement's ";" belongs to it too.
      qsizetype End = FStatementEnds[static_cast<size_t>(Index)];
      const auto Next = std::lower_bound(FTokens.begin(), FTokens.end(), End,
                                         [](const TTokenInfo &Token, qsizetype Pos) { return Token.Position < Pos; });
      if (Next != FTokens.end() && Next->InputSymbol == sySemicolon)
        End = Next->Position + Next->Len;
      EmitCommentsBefore(End);
    }
    Builder.Append(SQLList().Items(Index)->Text());
    Builder.Append(QStringLiteral(";\r\n\r\n"));
  }
  // Writes the comments left over after the last statement, or every comment when there is no
  // statement.
  EmitCommentsBefore(std::numeric_limits<qsizetype>::max());
  return Builder.ToString();
}

// The trimmed text is the cache key, so texts that differ just in outer blanks share one parser,
// whose positions count from the trimmed start. Callers with equal texts may hold the same object.
// A text above the limit gets a parser of its own and does not touch the cache or its thread
// check.
std::shared_ptr<ISQLiteParser> TSQLiteParser::GetParser(const QString &Text) {
  const QString Trimmed = TrimBlanksAndControls(Text).toString();
  if (Trimmed.size() > ParserCacheTextLimit) {
    auto Parser = std::make_shared<TSQLiteParser>();
    Parser->SetSQL(Trimmed);
    return Parser;
  }
  TParserCache &Cache = ParserCache();
  for (const std::shared_ptr<TSQLiteParser> &Parser : Cache.Parsers)
    if (Parser->SQL() == Trimmed)
      return Parser;
  auto Parser = std::make_shared<TSQLiteParser>();
  Parser->SetSQL(Trimmed);
  if (Cache.Parsers.size() < static_cast<size_t>(ParserCacheSize)) {
    Cache.Parsers.push_back(Parser);
  } else {
    // A caller may still hold the parser of this slot: it keeps it, the slot gets the new one.
    Cache.Rotation = (Cache.Rotation + 1) % ParserCacheSize;
    Cache.Parsers[static_cast<size_t>(Cache.Rotation)] = Parser;
  }
  return Parser;
}

// Completes the filter to a whole query, checks that the tree holds nothing beyond one WHERE
// expression, and returns that expression with some tokens rewritten. An empty result stands for a
// blank filter as well as a refused one.
QString FilterToSQLExpression(const QString &Filter, const QStringList &Fields) {
  static const QString Prefix = QStringLiteral("select * from mytable where ");
  if (TrimBlanksAndControls(Filter).isEmpty())
    return QString();
  TSQLiteParser Parser;
  // The result is handed to SQLite, so only a text that parses as written, as one expression, is used.
  Parser.SetNormalizeOnFailure(false);
  Parser.SetSQL(Prefix + Filter);
  if (!Parser.ParsedAsWritten() || Parser.SQLList().Count() != 1 || !Parser.Comments().empty())
    return QString();
  const auto *Select = dynamic_cast<const TSelectStmt *>(Parser.SQLList().Items(0));
  // A filter like "a = 1 order by b" still parses as one statement, so each clause that could
  // follow the expression is ruled out, here and on the core below.
  if (Select == nullptr || Select->SelectCore() == nullptr || !Select->CompoundSelectCores().IsEmpty() ||
      !Select->OrderingTerms().IsEmpty() || Select->LimitExpr() != nullptr || !Select->Limit().isEmpty())
    return QString();
  const TSelectCore &Core = *Select->SelectCore();
  if (Core.Where() == nullptr || !Core.GroupByTerms().IsEmpty() || Core.Having() != nullptr ||
      !Core.WindowDefns().IsEmpty() || Core.Distinct() || Core.JoinSource() == nullptr ||
      !Core.JoinSource()->Joins().IsEmpty())
    return QString();
  const TTokenInfoList &Tokens = Parser.Tokens();
  // "a = 1;" is still a single statement, so the count above does not notice the semicolon.
  for (const TTokenInfo &Token : Tokens)
    if (Token.InputSymbol == sySemicolon)
      return QString();
  QString Result = Parser.PreprocessedSQL();
  // Works from the last token to the first: a replacement changes the length of the text behind
  // it, and the positions still to come stay valid. "a = null and b = true" becomes "a IS null and
  // b = (not 0)", the end being rewritten first.
  for (size_t Back = Tokens.size(); Back > 0; --Back) {
    const size_t Index = Back - 1;
    const TTokenInfo &Token = Tokens[Index];
    // Tokens are in ascending order, so the rest belong to the prefix, which must stay unchanged
    // for the final cut.
    if (Token.Position < Prefix.size())
      break;
    // A single identifier found in Fields refuses the whole filter.
    if (Token.InputSymbol == TSQLiteParser::IdentSymbol() && ContainsColumnName(Fields, Token.CurrentString))
      return QString();
    // In SQL a comparison with NULL by = or <> yields NULL and matches no row, so these operators
    // become IS and IS NOT in front of it.
    const bool NextIsNull = Index + 1 < Tokens.size() && Tokens[Index + 1].InputSymbol == TSQLiteParser::NullSymbol();
    // The parentheses keep the replacement a single operand after an operator, as in "a = (not
    // 0)".
    if (Token.CurrentName == QLatin1String("TRUE"))
      Result.replace(Token.Position, Token.Len, QStringLiteral("(not 0)"));
    else if (Token.CurrentName == QLatin1String("FALSE"))
      Result.replace(Token.Position, Token.Len, QStringLiteral("0"));
    else if (Token.InputSymbol == TSQLiteParser::EqualSymbol() && NextIsNull)
      Result.replace(Token.Position, Token.Len, QStringLiteral("IS"));
    else if (Token.InputSymbol == TSQLiteParser::LessGreaterSymbol() && NextIsNull)
      Result.replace(Token.Position, Token.Len, QStringLiteral("IS NOT"));
  }
  return Result.mid(Prefix.size());
}

// Drops the cache's references; a parser still held by a caller lives on until that caller lets
// go. Rotation is reset with the list, so a refilled cache replaces its slots in the same order.
// Reaching the cache makes the thread check apply here too.
void FinalizeSQLiteParser() {
  TParserCache &Cache = ParserCache();
  Cache.Parsers.clear();
  Cache.Rotation = 0;
}
