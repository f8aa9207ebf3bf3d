// The syntax tree of the SQLite dialect: nodes that model every statement and write their own SQL text.
#pragma once

#include "Orlo.SQLite3.SQLClasses.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------------------
// Conventions of every node below.
// - `Text` builds the node's SQL anew on every read with a `TSQLBuilder` and the process-wide
//   `SQLFormatOptions`; identifiers are quoted with `QuoteIdentifier` (which leaves an already-quoted name as it
//   is, so a parsed tree writes back what it read). Line breaks are CR LF.
// - Nodes own their children. A setter that accepts a node (`std::unique_ptr`) takes ownership and frees the
//   node it replaces; getters hand out non-owning pointers (nullptr when the child is absent).
// - Text fragments that are written unchanged (keyword phrases, default values, check expressions, view
//   queries, trigger bodies, pragma values, file expressions, module arguments, token values) are checked when
//   they are set: a text that could end the statement or start another one (a ";" outside quotes, an
//   unbalanced ")", an unterminated quote or comment) raises `EArgumentException` "Invalid <what>: <text>" and
//   the node keeps its old value.
// - Writing raises nothing of its own (apart from the assertion on a malformed SET item); a child that a
//   statement needs but that is missing is left out.
// - One thread at a time per tree; nothing is cached.
// ---------------------------------------------------------------------------------------------------------

class TExpr;
class TSQLStmt;
class TSQLStmtList;

/// Raises `EListError` "List index out of bounds (<Index>)". Used by the node lists.
[[noreturn]] void RaiseSQLNodeListIndexError(qsizetype Index);
/// Raises `EAssertionFailed`: a null node was handed to a node list. Used by the node lists.
[[noreturn]] void RaiseSQLNodeListNullNode();

/// An ordered list that owns its nodes: deleting, replacing or clearing frees them; `Extract` hands one back
/// without freeing it. Indexes are 0-based; a bad index raises `EListError` "List index out of bounds (<n>)".
/// Null nodes are never stored (adding one fails an internal assertion).
template <class T> class TSQLNodeList {
public:
  TSQLNodeList() = default;
  TSQLNodeList(const TSQLNodeList &) = delete;
  TSQLNodeList &operator=(const TSQLNodeList &) = delete;
  virtual ~TSQLNodeList() = default;

  /// The number of nodes.
  qsizetype Count() const { return static_cast<qsizetype>(FItems.size()); }
  /// True when the list holds no node.
  bool IsEmpty() const { return FItems.empty(); }
  /// The node at Index (still owned by the list).
  T *Items(qsizetype Index) const {
    CheckIndex(Index, Count());
    return FItems[static_cast<size_t>(Index)].get();
  }
  /// The position of Node, or -1.
  qsizetype IndexOf(const T *Node) const {
    for (size_t Index = 0; Index < FItems.size(); ++Index)
      if (FItems[Index].get() == Node)
        return static_cast<qsizetype>(Index);
    return -1;
  }
  /// Appends Node, taking ownership; returns it.
  T *Add(std::unique_ptr<T> Node) {
    CheckNode(Node != nullptr);
    T *Raw = Node.get();
    FItems.push_back(std::move(Node));
    Changed();
    return Raw;
  }
  /// Inserts Node at Index (0 .. Count), taking ownership; returns it.
  T *Insert(qsizetype Index, std::unique_ptr<T> Node) {
    CheckIndex(Index, Count() + 1);
    CheckNode(Node != nullptr);
    T *Raw = Node.get();
    FItems.insert(FItems.begin() + Index, std::move(Node));
    Changed();
    return Raw;
  }
  /// Removes the node at Index and frees it.
  void Delete(qsizetype Index) { Extract(Index); }
  /// Removes the node at Index and hands it to the caller.
  std::unique_ptr<T> Extract(qsizetype Index) {
    CheckIndex(Index, Count());
    std::unique_ptr<T> Node = std::move(FItems[static_cast<size_t>(Index)]);
    FItems.erase(FItems.begin() + Index);
    Changed();
    return Node;
  }
  /// Removes every node and hands them to the caller, in order.
  std::vector<std::unique_ptr<T>> ExtractAll() {
    std::vector<std::unique_ptr<T>> Nodes = std::move(FItems);
    FItems.clear();
    Changed();
    return Nodes;
  }
  /// Removes and frees every node.
  virtual void Clear() {
    if (FItems.empty())
      return;
    ExtractAll();
  }
  /// Iteration over the owned nodes, in order (begin and end).
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

protected:
  /// Called after every change of the list (add, insert, remove, extract, clear).
  virtual void Changed() {}

  std::vector<std::unique_ptr<T>> FItems;

private:
  static void CheckIndex(qsizetype Index, qsizetype Limit) {
    if (Index < 0 || Index >= Limit)
      RaiseSQLNodeListIndexError(Index);
  }
  static void CheckNode(bool Present) {
    if (!Present)
      RaiseSQLNodeListNullNode();
  }
};

/// The base of every node: a piece of SQL that writes itself.
class TSQLBase {
public:
  TSQLBase() = default;
  TSQLBase(const TSQLBase &) = delete;
  TSQLBase &operator=(const TSQLBase &) = delete;
  virtual ~TSQLBase() = default;

  /// The node's SQL, built anew on every read.
  virtual QString Text() const = 0;
};

/// The kind of an expression token (`TSQLItem`). The order is a contract shared with the parser.
enum TSQLToken : quint8 {
  stNone,
  stUnknown,
  stIntegerLiteral,
  stFloatingPointLiteral,
  stStringLiteral,
  stBlobLiteral,
  stKeyword,
  stOperator,
  stNumber,
  stCollateOption,
  stBindParam,
  stIdentifier,
  stDot,
  stOpenParen,
  stCloseParen,
  stComma,
  stFunction,
  stAll
};

/// One token of an expression: its kind and its text as written.
class TSQLItem : public TSQLBase {
public:
  /// Raises `EArgumentException` "Invalid expression token: <value>" when Value cannot stand as a token of
  /// that kind (for instance a keyword that is not one word, an operator with other characters, a string
  /// literal that is not one whole '...' literal, or any text with a ";" outside quotes).
  TSQLItem(TSQLToken SQLToken, const QString &Value);

  /// The token's kind.
  TSQLToken SQLToken() const { return FSQLToken; }
  /// Changes the kind; raises as the constructor when the value does not fit the new kind (kind unchanged).
  void SetSQLToken(TSQLToken Value);
  /// The token's text as written.
  const QString &Value() const { return FValue; }
  /// Changes the text; raises as the constructor when it does not fit the kind (text unchanged).
  void SetValue(const QString &Value);

  /// stKeyword in the keyword case, stIdentifier and stCollateOption quoted, stFunction in the function case,
  /// every other kind unchanged.
  QString Text() const override;

private:
  TSQLToken FSQLToken = stNone;
  QString FValue;
};

/// The owning list of nodes of which expressions and windows are made. Freeing or clearing it takes nested
/// expressions apart without recursion, so a list nested 100,000 levels deep is freed safely.
class TSQLBaseItemList : public TSQLNodeList<TSQLBase> {
public:
  TSQLBaseItemList() = default;
  ~TSQLBaseItemList() override;
  void Clear() override;

  /// The items joined by the spacing rule: one blank between items except after "(", before ")", before ","
  /// and around "."; when that one-line form reaches 60 characters, the broken form, in which every AND (but
  /// the one of a BETWEEN range) and every OR starts a new line of CR LF and two blanks. A name after the
  /// keyword OVER is a window name and is written as stored.
  QString Text() const;
  /// `Text`, with the name item at WindowNameAt (when it is one) written as stored too.
  QString TextWithWindowName(qsizetype WindowNameAt) const;
};

/// A node made of an ordered list of nodes.
class TSQLList : public TSQLBase {
public:
  /// The items (owned by this node).
  TSQLBaseItemList &Items() { return FItems; }
  const TSQLBaseItemList &Items() const { return FItems; }
  /// Appends a new `TSQLItem` (raises as its constructor).
  void Add(TSQLToken SQLToken, const QString &Value);
  /// The text of `Items`.
  QString Text() const override;

protected:
  // Reading an expression's text flattens it, which is no change of what the node means.
  mutable TSQLBaseItemList FItems;
};

/// Parses SQL with the full parser of the dialect. Clears Statements, then moves every statement the parse
/// produced into it in order; returns true when the parse succeeded, otherwise false with the error listing
/// shortened for a message box in ErrorMessage (statements built before the error may stay in Statements).
using TSQLTreeParser = bool (*)(const QString &SQL, TSQLStmtList &Statements, QString &ErrorMessage);
/// Installs the parser through which the tree re-parses the texts set into it (`TExpr::SetText`,
/// `TIndexColumn::SetExprText`, `TCreateTriggerStmt::SetTriggerBody`); nullptr removes it. The SQL parser
/// installs itself at start-up; until then those setters keep the old value and raise. Any thread.
void SetSQLTreeParser(TSQLTreeParser Parser);
/// The installed parser, or nullptr.
TSQLTreeParser SQLTreeParser();

/// An expression: a flat sequence of tokens in which nested expressions, sub-queries, window definitions and
/// RAISE calls may stand as single items.
class TExpr : public TSQLList {
public:
  /// Flattens the expression (every nested `TExpr` item is replaced by its items, without recursion), then
  /// writes the items. Reading therefore changes `Items`, never the text.
  QString Text() const override;
  /// Replaces the items by those of Value parsed as one expression. Empty Value empties the expression.
  /// Otherwise the text must parse, with "SELECT " before it, as exactly one SELECT of exactly one result
  /// column that is an expression, with nothing else (no alias, FROM, WHERE, GROUP BY, HAVING, WINDOW,
  /// compound part, ORDER BY, LIMIT, DISTINCT or ALL). Raises `Exception` "Parsing unsuccessful: " + the
  /// short error listing when the text does not parse into one statement, "Could not parse expression" when
  /// it is not such a single expression, and "Could not parse expression: no SQL parser is installed"
  /// without a parser (`SetSQLTreeParser`). On every failure the old items stay.
  void SetText(const QString &Value);
  /// A deep copy: tokens, nested expressions, window definitions, ordering terms and RAISE calls are copied
  /// node by node; a nested statement (a sub-query) is copied by writing and re-parsing it, which raises as
  /// `SetText` does when that fails.
  std::unique_ptr<TExpr> Clone() const;

  /// Replaces every nested `TExpr` item by its items, in place and without recursion.
  void Flatten() const;
};

/// One named window of a WINDOW clause; its items hold the definition with its parentheses.
class TWindowDefn : public TSQLList {
public:
  /// The window's name as written; the SELECT core writes it as stored (SQLite compares window names as
  /// written, quotes included).
  const QString &Name() const { return FName; }
  void SetName(const QString &Value) { FName = Value; }

  /// The items' text; a base window name (the name right after the opening parenthesis) as stored.
  QString Text() const override;

private:
  QString FName;
};

/// The RAISE function of a trigger program.
class TRaise : public TSQLBase {
public:
  /// IGNORE, ROLLBACK, ABORT or FAIL as written (any letter case).
  const QString &RaiseKind() const { return FRaiseKind; }
  /// Raises `EArgumentException` "Invalid RAISE kind: <value>" for any other text.
  void SetRaiseKind(const QString &Value);
  /// The message literal as written, quotes included.
  const QString &ErrorMessage() const { return FErrorMessage; }
  /// Raises `EArgumentException` "Invalid RAISE message: <value>" unless Value is empty, one whole '...'
  /// literal or one name token.
  void SetErrorMessage(const QString &Value);

  /// RAISE(<kind>[, <message>]); no message for IGNORE.
  QString Text() const override;

private:
  QString FRaiseKind;
  QString FErrorMessage;
};

/// The base of every statement.
class TSQLStmt : public TSQLBase {
public:
  explicit TSQLStmt(TSQLCommand SQLCommand) : FSQLCommand(SQLCommand) {}

  /// The statement kind, set by the constructor of each statement class.
  TSQLCommand SQLCommand() const { return FSQLCommand; }
  void SetSQLCommand(TSQLCommand Value) { FSQLCommand = Value; }

private:
  TSQLCommand FSQLCommand = scUnknown;
};

/// An owning list of statements (a parse result, a trigger body).
class TSQLStmtList : public TSQLNodeList<TSQLStmt> {
public:
  /// Every statement's text followed by ";" and CR LF; empty for an empty list.
  QString Text() const;
  /// A function called after every change of the list (nullptr: none). Used by the owner of the list.
  void SetOnChanged(std::function<void()> Handler) { FOnChanged = std::move(Handler); }

protected:
  void Changed() override;

private:
  std::function<void()> FOnChanged;
};

/// One indexed column of an index, a UNIQUE or PRIMARY KEY constraint or an upsert target.
class TIndexColumn : public TSQLBase {
public:
  /// Takes ownership of Expr (nullptr for a plain column name). Raises `EArgumentException` "Invalid sort
  /// order: <value>" when OrderDir is not empty, ASC or DESC.
  TIndexColumn(std::unique_ptr<TExpr> Expr, const QString &ColumnName, const QString &Collation,
               const QString &OrderDir);
  /// A copy of Source with its own copy of the expression (`TExpr::Clone`).
  explicit TIndexColumn(const TIndexColumn &Source);

  /// The expression, or nullptr for a plain column name.
  TExpr *Expr() const { return FExpr.get(); }
  /// Replaces the expression (taking ownership, freeing the old one).
  void SetExpr(std::unique_ptr<TExpr> Value);
  /// The expression's text, or the empty text without an expression.
  QString ExprText() const;
  /// Nothing happens when Value equals `ExprText`. Empty Value removes the expression. Otherwise Value is
  /// parsed into a new expression (`TExpr::SetText`) that replaces the old one only when the parse succeeds;
  /// on failure the exception passes on and the old expression stays.
  void SetExprText(const QString &Value);
  /// The column name as written (written quoted).
  const QString &ColumnName() const { return FColumnName; }
  void SetColumnName(const QString &Value) { FColumnName = Value; }
  /// The collation name as written (written quoted), empty when none.
  const QString &Collation() const { return FCollation; }
  void SetCollation(const QString &Value) { FCollation = Value; }
  /// ASC or DESC as written, empty when none.
  const QString &OrderDir() const { return FOrderDir; }
  /// Raises `EArgumentException` "Invalid sort order: <value>" unless Value is empty, ASC or DESC.
  void SetOrderDir(const QString &Value);

  /// The expression (continuation lines aligned) or the quoted name; " COLLATE " and the collation; the
  /// direction in the keyword case.
  QString Text() const override;

private:
  QString FCollation;
  QString FOrderDir;
  QString FColumnName;
  std::unique_ptr<TExpr> FExpr;
};

/// One term of an ORDER BY.
class TOrderingTerm : public TSQLBase {
public:
  /// The expression (owned), or nullptr.
  TExpr *Expr() const { return FExpr.get(); }
  /// Replaces the expression (taking ownership, freeing the old one).
  void SetExpr(std::unique_ptr<TExpr> Value);
  /// The collation name (written quoted), empty when none.
  const QString &Collate() const { return FCollate; }
  void SetCollate(const QString &Value) { FCollate = Value; }
  /// ASC or DESC as written (written as stored), empty when none.
  const QString &OrderDir() const { return FOrderDir; }
  /// Raises `EArgumentException` "Invalid sort order: <value>" unless Value is empty, ASC or DESC.
  void SetOrderDir(const QString &Value);
  /// NULLS FIRST or NULLS LAST as written (written in the keyword case), empty when none.
  const QString &Nulls() const { return FNulls; }
  /// Raises `EArgumentException` "Invalid NULLS order: <value>" unless Value is empty, NULLS FIRST or NULLS
  /// LAST (any letter case, words separated by blanks).
  void SetNulls(const QString &Value);

  /// The expression; " COLLATE " and the quoted collation; " " and the direction as stored; " " and NULLS.
  QString Text() const override;

private:
  std::unique_ptr<TExpr> FExpr;
  QString FCollate;
  QString FOrderDir;
  QString FNulls;
};

// ---------------------------------------------------------------------------------------------------------
// SELECT and WITH. Clause keywords are padded to seven characters so that clause bodies start in column 7.
// ---------------------------------------------------------------------------------------------------------

class TSelectCore;
class TSingleSource;
class TJoinConstraint;

/// A list of expressions (one row of a VALUES core).
using TExprList = TSQLNodeList<TExpr>;

/// One result column: a star, a table's star, a plain column or an expression, with an optional alias.
class TResultColumn : public TSQLBase {
public:
  /// True for "*" (with `TableName`, for a table's "*").
  bool All() const { return FAll; }
  void SetAll(bool Value) { FAll = Value; }
  /// The expression, or nullptr for a star or a plain column.
  TExpr *Expr() const { return FExpr.get(); }
  void SetExpr(std::unique_ptr<TExpr> Value);
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The column name as written (written quoted).
  const QString &ColumnName() const { return FColumnName; }
  void SetColumnName(const QString &Value) { FColumnName = Value; }
  /// The alias as written, empty for none (written quoted).
  const QString &ColumnAlias() const { return FColumnAlias; }
  void SetColumnAlias(const QString &Value) { FColumnAlias = Value; }
  /// The alias was introduced by AS (always written in upper case).
  bool UseAs() const { return FUseAs; }
  void SetUseAs(bool Value) { FUseAs = Value; }
  /// The expression's text exactly as the parser read it. SQLite names a column without an alias after this
  /// text, so an expression column without an alias writes it unchanged as long as `Expr` still writes what
  /// the text says; otherwise, and for plain column names, the expression is written.
  const QString &SourceText() const { return FSourceText; }
  void SetSourceText(const QString &Value) { FSourceText = Value; }

  QString Text() const override;
  /// `Text` for a column of a query that joins with RIGHT or FULL: there SQLite names an unqualified column
  /// name without an alias after its source text too (it may stand for the coalesced value of both sides of
  /// a NATURAL or USING join), so such a name keeps its source text as well.
  QString TextInCoalescingJoin() const;

private:
  QString ColumnText(bool CoalescingJoin) const;

  bool FAll = false;
  std::unique_ptr<TExpr> FExpr;
  QString FDatabaseName;
  QString FTableName;
  QString FColumnName;
  QString FColumnAlias;
  bool FUseAs = false;
  QString FSourceText;
};

/// One joined source of a FROM clause after the first.
class TJoinItem : public TSQLBase {
public:
  /// Takes ownership of both nodes (either may be nullptr). Raises as `SetJoinOp`.
  TJoinItem(const QString &JoinOp, std::unique_ptr<TSingleSource> SingleSource,
            std::unique_ptr<TJoinConstraint> JoinConstraint);
  ~TJoinItem() override;

  /// "," or the join operator as written (for example LEFT OUTER JOIN).
  const QString &JoinOp() const { return FJoinOp; }
  /// Raises `EArgumentException` "Invalid join operator: <value>" unless Value is "," or a join operator of
  /// the words NATURAL, LEFT, RIGHT, FULL, OUTER, INNER, CROSS ending with JOIN.
  void SetJoinOp(const QString &Value);
  /// The ON or USING part (owned), or nullptr.
  TJoinConstraint *JoinConstraint() const { return FJoinConstraint.get(); }
  void SetJoinConstraint(std::unique_ptr<TJoinConstraint> Value);
  /// The source (owned), or nullptr.
  TSingleSource *SingleSource() const { return FSingleSource.get(); }
  void SetSingleSource(std::unique_ptr<TSingleSource> Value);

  /// A joined source starts a new line: CR LF, the operator, " ", the source; a comma join writes "," and CR
  /// LF before the source. Then " " and the constraint.
  QString Text() const override;

private:
  QString FJoinOp;
  std::unique_ptr<TJoinConstraint> FJoinConstraint;
  std::unique_ptr<TSingleSource> FSingleSource;
};

/// A FROM clause: the first source and the joined ones.
class TJoinSource : public TSQLBase {
public:
  TJoinSource();
  ~TJoinSource() override;

  /// The joined sources after the first.
  TSQLNodeList<TJoinItem> &Joins() { return FJoins; }
  const TSQLNodeList<TJoinItem> &Joins() const { return FJoins; }
  /// The first source.
  TSingleSource *SingleSource() const { return FSingleSource.get(); }
  void SetSingleSource(std::unique_ptr<TSingleSource> Value);

  /// The first source followed directly by every join item.
  QString Text() const override;

private:
  TSQLNodeList<TJoinItem> FJoins;
  std::unique_ptr<TSingleSource> FSingleSource;
};

/// The ON or USING part of a join.
class TJoinConstraint : public TSQLBase {
public:
  /// The USING column names.
  QStringList &Columns() { return FColumns; }
  const QStringList &Columns() const { return FColumns; }
  /// The ON condition.
  TExpr *Expr() const { return FExpr.get(); }
  void SetExpr(std::unique_ptr<TExpr> Value);
  /// ON or USING as written.
  const QString &Kind() const { return FKind; }
  /// Raises `EArgumentException` "Invalid join constraint: <value>" unless Value is ON or USING.
  void SetKind(const QString &Value);

  QString Text() const override;

private:
  QStringList FColumns;
  std::unique_ptr<TExpr> FExpr;
  QString FKind;
};

/// The abstract base of one FROM item.
class TSingleSource : public TSQLBase {};

/// A table (or view) in a FROM clause.
class TSingleSourceTable : public TSingleSource {
public:
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The alias as written, empty for none (written quoted).
  const QString &TableAlias() const { return FTableAlias; }
  void SetTableAlias(const QString &Value) { FTableAlias = Value; }
  /// The index name of INDEXED BY (written quoted), empty when none.
  const QString &IndexedBy() const { return FIndexedBy; }
  void SetIndexedBy(const QString &Value) { FIndexedBy = Value; }
  /// NOT INDEXED is written.
  bool NotIndexed() const { return FNotIndexed; }
  void SetNotIndexed(bool Value) { FNotIndexed = Value; }
  /// The alias is introduced by AS.
  bool UseAs() const { return FUseAs; }
  void SetUseAs(bool Value) { FUseAs = Value; }

  QString Text() const override;

private:
  QString FTableName;
  QString FDatabaseName;
  QString FTableAlias;
  QString FIndexedBy;
  bool FNotIndexed = false;
  bool FUseAs = false;
};

/// A parenthesized sub-query or join in a FROM clause.
class TSingleSourceSelect : public TSingleSource {
public:
  TSingleSourceSelect();
  ~TSingleSourceSelect() override;

  /// The parenthesized join, or nullptr for a sub-query.
  TJoinSource *JoinSource() const { return FJoinSource.get(); }
  void SetJoinSource(std::unique_ptr<TJoinSource> Value);
  /// The sub-query, or nullptr for a join.
  TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
  void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
  /// The alias as written (written quoted).
  const QString &SelectAlias() const { return FSelectAlias; }
  void SetSelectAlias(const QString &Value) { FSelectAlias = Value; }
  /// The alias is introduced by AS.
  bool UseAs() const { return FUseAs; }
  void SetUseAs(bool Value) { FUseAs = Value; }

  /// "(", the join or query with continuation lines indented by one blank, ")", the alias.
  QString Text() const override;

private:
  std::unique_ptr<TJoinSource> FJoinSource;
  std::unique_ptr<TSQLStmt> FSelectStmt;
  QString FSelectAlias;
  bool FUseAs = false;
};

/// A parenthesized join written as "(" join ")".
class TSingleSourceJoin : public TSingleSource {
public:
  TSingleSourceJoin();
  ~TSingleSourceJoin() override;

  /// The join source (owned), or nullptr.
  TJoinSource *JoinSource() const { return FJoinSource.get(); }
  void SetJoinSource(std::unique_ptr<TJoinSource> Value);

  QString Text() const override;

private:
  std::unique_ptr<TJoinSource> FJoinSource;
};

/// A table-valued function in a FROM clause.
class TSingleSourceFunction : public TSingleSource {
public:
  /// The call.
  TExpr *Expr() const { return FExpr.get(); }
  void SetExpr(std::unique_ptr<TExpr> Value);
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The alias as written (written quoted).
  const QString &FunctionAlias() const { return FFunctionAlias; }
  void SetFunctionAlias(const QString &Value) { FFunctionAlias = Value; }
  /// The alias is introduced by AS.
  bool UseAs() const { return FUseAs; }
  void SetUseAs(bool Value) { FUseAs = Value; }

  QString Text() const override;

private:
  std::unique_ptr<TExpr> FExpr;
  QString FDatabaseName;
  QString FFunctionAlias;
  bool FUseAs = false;
};

/// One select core: SELECT ... FROM ... WHERE ... GROUP BY ... HAVING ... WINDOW ..., or a VALUES list.
class TSelectCore : public TSQLBase {
public:
  TSelectCore();
  ~TSelectCore() override;

  /// DISTINCT is written.
  bool Distinct() const { return FDistinct; }
  void SetDistinct(bool Value) { FDistinct = Value; }
  /// ALL is written.
  bool All() const { return FAll; }
  void SetAll(bool Value) { FAll = Value; }
  /// The columns, in order (owned by this node).
  TSQLNodeList<TResultColumn> &Columns() { return FColumns; }
  const TSQLNodeList<TResultColumn> &Columns() const { return FColumns; }
  /// The FROM clause, or nullptr.
  TJoinSource *JoinSource() const { return FJoinSource.get(); }
  void SetJoinSource(std::unique_ptr<TJoinSource> Value);
  /// The WHERE condition (owned), or nullptr.
  TExpr *Where() const { return FWhere.get(); }
  void SetWhere(std::unique_ptr<TExpr> Value);
  /// The group by terms, in order (owned by this node).
  TSQLNodeList<TExpr> &GroupByTerms() { return FGroupByTerms; }
  const TSQLNodeList<TExpr> &GroupByTerms() const { return FGroupByTerms; }
  /// Written only when there are group-by terms.
  TExpr *Having() const { return FHaving.get(); }
  void SetHaving(std::unique_ptr<TExpr> Value);
  /// The rows of a VALUES core (empty for a SELECT core).
  TSQLNodeList<TExprList> &Values() { return FValues; }
  const TSQLNodeList<TExprList> &Values() const { return FValues; }
  /// The window defns, in order (owned by this node).
  TSQLNodeList<TWindowDefn> &WindowDefns() { return FWindowDefns; }
  const TSQLNodeList<TWindowDefn> &WindowDefns() const { return FWindowDefns; }

  QString Text() const override;

private:
  bool FDistinct = false;
  bool FAll = false;
  TSQLNodeList<TResultColumn> FColumns;
  std::unique_ptr<TJoinSource> FJoinSource;
  std::unique_ptr<TExpr> FWhere;
  TSQLNodeList<TExpr> FGroupByTerms;
  std::unique_ptr<TExpr> FHaving;
  TSQLNodeList<TExprList> FValues;
  TSQLNodeList<TWindowDefn> FWindowDefns;
};

/// A compound operator and the core that follows it.
class TCompoundSelectCore : public TSQLBase {
public:
  /// Takes ownership of SelectCore. Raises as `SetCompoundOperator`.
  TCompoundSelectCore(const QString &CompoundOperator, std::unique_ptr<TSelectCore> SelectCore);
  ~TCompoundSelectCore() override;

  /// UNION, UNION ALL, INTERSECT or EXCEPT as written.
  const QString &CompoundOperator() const { return FCompoundOperator; }
  /// Raises `EArgumentException` "Invalid compound operator: <value>" for any other text.
  void SetCompoundOperator(const QString &Value);
  /// The core (owned).
  TSelectCore *SelectCore() const { return FSelectCore.get(); }
  void SetSelectCore(std::unique_ptr<TSelectCore> Value);

  /// The operator in the keyword case, CR LF, the core.
  QString Text() const override;

private:
  QString FCompoundOperator;
  std::unique_ptr<TSelectCore> FSelectCore;
};

/// A SELECT (or VALUES) statement with its compound parts, ORDER BY and LIMIT.
class TSelectStmt : public TSQLStmt {
public:
  TSelectStmt();
  ~TSelectStmt() override;

  /// The first core; nullptr only while the statement is being built.
  TSelectCore *SelectCore() const { return FSelectCore.get(); }
  void SetSelectCore(std::unique_ptr<TSelectCore> Value);
  /// The compound select cores, in order (owned by this node).
  TSQLNodeList<TCompoundSelectCore> &CompoundSelectCores() { return FCompoundSelectCores; }
  const TSQLNodeList<TCompoundSelectCore> &CompoundSelectCores() const { return FCompoundSelectCores; }
  /// The ordering terms, in order (owned by this node).
  TSQLNodeList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
  const TSQLNodeList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
  /// The LIMIT expression (owned), or nullptr.
  TExpr *LimitExpr() const { return FLimitExpr.get(); }
  void SetLimitExpr(std::unique_ptr<TExpr> Value);
  /// The LIMIT keyword as written (written as stored), empty without LIMIT.
  const QString &Limit() const { return FLimit; }
  /// Raises `EArgumentException` "Invalid LIMIT keyword: <value>" unless Value is empty or LIMIT.
  void SetLimit(const QString &Value);
  /// OFFSET or "," as written (written as stored), empty without an offset.
  const QString &Offset() const { return FOffset; }
  /// Raises `EArgumentException` "Invalid OFFSET keyword: <value>" unless Value is empty, OFFSET or ",".
  void SetOffset(const QString &Value);
  /// The offset expression (owned), or nullptr.
  TExpr *OffsetExpr() const { return FOffsetExpr.get(); }
  void SetOffsetExpr(std::unique_ptr<TExpr> Value);

  QString Text() const override;

private:
  std::unique_ptr<TSelectCore> FSelectCore;
  TSQLNodeList<TCompoundSelectCore> FCompoundSelectCores;
  TSQLNodeList<TOrderingTerm> FOrderingTerms;
  std::unique_ptr<TExpr> FLimitExpr;
  QString FLimit;
  QString FOffset;
  std::unique_ptr<TExpr> FOffsetExpr;
};

/// The name and optional column list of a common table expression.
class TCteTableName : public TSQLBase {
public:
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The columns, in order (owned by this node).
  QStringList &Columns() { return FColumns; }
  const QStringList &Columns() const { return FColumns; }

  QString Text() const override;

private:
  QString FTableName;
  QStringList FColumns;
};

/// One common table expression.
class TCte : public TSQLBase {
public:
  /// The query (owned), or nullptr.
  TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
  void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
  /// The name and column list (owned).
  TCteTableName *CteTableName() const { return FCteTableName.get(); }
  void SetCteTableName(std::unique_ptr<TCteTableName> Value);
  /// MATERIALIZED is written.
  bool Materialized() const { return FMaterialized; }
  void SetMaterialized(bool Value) { FMaterialized = Value; }
  /// NOT MATERIALIZED is written.
  bool NotMaterialized() const { return FNotMaterialized; }
  void SetNotMaterialized(bool Value) { FNotMaterialized = Value; }

  /// name AS [MATERIALIZED] [NOT MATERIALIZED]( CR LF, the query indented, CR LF ).
  QString Text() const override;

private:
  std::unique_ptr<TSQLStmt> FSelectStmt;
  std::unique_ptr<TCteTableName> FCteTableName;
  bool FMaterialized = false;
  bool FNotMaterialized = false;
};

/// WITH [RECURSIVE] and its common table expressions before a main statement.
class TWithStmt : public TSQLStmt {
public:
  TWithStmt();
  ~TWithStmt() override;

  /// RECURSIVE is written.
  bool Recursive() const { return FRecursive; }
  void SetRecursive(bool Value) { FRecursive = Value; }
  /// The ctes, in order (owned by this node).
  TSQLNodeList<TCte> &Ctes() { return FCtes; }
  const TSQLNodeList<TCte> &Ctes() const { return FCtes; }
  /// The statement after the common table expressions.
  TSQLStmt *MainStmt() const { return FMainStmt.get(); }
  void SetMainStmt(std::unique_ptr<TSQLStmt> Value);

  QString Text() const override;

private:
  bool FRecursive = false;
  TSQLNodeList<TCte> FCtes;
  std::unique_ptr<TSQLStmt> FMainStmt;
};

// ---------------------------------------------------------------------------------------------------------
// INSERT, UPDATE and DELETE. One clause per line; "indent" below is CR LF followed by `Indent` blanks.
// ---------------------------------------------------------------------------------------------------------

/// One term of a RETURNING clause.
class TReturningTerm : public TSQLBase {
public:
  /// The expression (owned), or nullptr.
  TExpr *Expr() const { return FExpr.get(); }
  void SetExpr(std::unique_ptr<TExpr> Value);
  /// The term is "*".
  bool All() const { return FAll; }
  void SetAll(bool Value) { FAll = Value; }
  /// The alias was introduced by AS (written in the keyword case).
  bool UseAs() const { return FUseAs; }
  void SetUseAs(bool Value) { FUseAs = Value; }
  /// The alias as written, empty for none (written quoted).
  const QString &ColumnAlias() const { return FColumnAlias; }
  void SetColumnAlias(const QString &Value) { FColumnAlias = Value; }
  /// The expression's text exactly as the parser read it; written as `TResultColumn::SourceText` is.
  const QString &SourceText() const { return FSourceText; }
  void SetSourceText(const QString &Value) { FSourceText = Value; }

  QString Text() const override;

private:
  std::unique_ptr<TExpr> FExpr;
  bool FAll = false;
  bool FUseAs = false;
  QString FColumnAlias;
  QString FSourceText;
};

/// RETURNING and its terms.
class TReturningClause : public TSQLBase {
public:
  /// The returning terms, in order (owned by this node).
  TSQLNodeList<TReturningTerm> &ReturningTerms() { return FReturningTerms; }
  const TSQLNodeList<TReturningTerm> &ReturningTerms() const { return FReturningTerms; }

  /// "RETURNING " and the terms, each but the last followed by ", " and CR LF.
  QString Text() const override;

private:
  TSQLNodeList<TReturningTerm> FReturningTerms;
};

/// One assignment of a SET list: a column = value, or (columns) = row value.
class TUpdateItem : public TSQLBase {
public:
  /// The columns, in order (owned by this node).
  QStringList &Columns() { return FColumns; }
  const QStringList &Columns() const { return FColumns; }
  /// One expression: the value, or the parenthesized row value of the column-list form.
  TSQLNodeList<TExpr> &Values() { return FValues; }
  const TSQLNodeList<TExpr> &Values() const { return FValues; }
  /// The parenthesized column-list form.
  bool UseColumnList() const { return FUseColumnList; }
  void SetUseColumnList(bool Value) { FUseColumnList = Value; }

  /// ([a], [b]) = (1, 2) or [a] = 1. A plain item whose column list does not hold exactly one name fails an
  /// internal assertion (`EAssertionFailed`).
  QString Text() const override;

private:
  QStringList FColumns;
  TSQLNodeList<TExpr> FValues;
  bool FUseColumnList = false;
};

/// The table of UPDATE and DELETE with its alias and index choice.
class TQualifiedTableName : public TSQLBase {
public:
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The index name of INDEXED BY (written quoted), empty when none.
  const QString &IndexedBy() const { return FIndexedBy; }
  void SetIndexedBy(const QString &Value) { FIndexedBy = Value; }
  /// NOT INDEXED is written.
  bool NotIndexed() const { return FNotIndexed; }
  void SetNotIndexed(bool Value) { FNotIndexed = Value; }
  /// The alias as written, empty for none (written quoted).
  const QString &Alias() const { return FAlias; }
  void SetAlias(const QString &Value) { FAlias = Value; }

  QString Text() const override;

private:
  QString FTableName;
  QString FDatabaseName;
  QString FIndexedBy;
  bool FNotIndexed = false;
  QString FAlias;
};

/// One ON CONFLICT clause of an INSERT.
class TUpsertClause : public TSQLBase {
public:
  TUpsertClause();
  ~TUpsertClause() override;

  /// The conflict target, or nullptr when none was given.
  TSQLNodeList<TIndexColumn> *IndexedColumns() const { return FIndexedColumns.get(); }
  void SetIndexedColumns(std::unique_ptr<TSQLNodeList<TIndexColumn>> Value);
  /// The WHERE condition of the conflict target (owned), or nullptr.
  TExpr *ConflictWhereExpr() const { return FConflictWhereExpr.get(); }
  void SetConflictWhereExpr(std::unique_ptr<TExpr> Value);
  /// DO NOTHING.
  bool Nothing() const { return FNothing; }
  void SetNothing(bool Value) { FNothing = Value; }
  /// The assignments of DO UPDATE SET, or nullptr.
  TSQLNodeList<TUpdateItem> *UpdateList() const { return FUpdateList.get(); }
  void SetUpdateList(std::unique_ptr<TSQLNodeList<TUpdateItem>> Value);
  /// The WHERE condition of DO UPDATE (owned), or nullptr.
  TExpr *UpdateWhereExpr() const { return FUpdateWhereExpr.get(); }
  void SetUpdateWhereExpr(std::unique_ptr<TExpr> Value);

  QString Text() const override;

private:
  std::unique_ptr<TSQLNodeList<TIndexColumn>> FIndexedColumns;
  std::unique_ptr<TExpr> FConflictWhereExpr;
  bool FNothing = false;
  std::unique_ptr<TSQLNodeList<TUpdateItem>> FUpdateList;
  std::unique_ptr<TExpr> FUpdateWhereExpr;
};

/// INSERT (or REPLACE) with its columns, source, upsert clauses and RETURNING.
class TInsertStmt : public TSQLStmt {
public:
  TInsertStmt();
  ~TInsertStmt() override;

  /// The columns, in order (owned by this node).
  QStringList &Columns() { return FColumns; }
  const QStringList &Columns() const { return FColumns; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The opening words as written: INSERT, REPLACE or INSERT OR ROLLBACK/ABORT/FAIL/IGNORE/REPLACE.
  const QString &InsertKind() const { return FInsertKind; }
  /// Raises `EArgumentException` "Invalid INSERT kind: <value>" for any other text (also the empty one).
  void SetInsertKind(const QString &Value);
  /// DEFAULT VALUES is written instead of a column list and a source.
  bool DefaultValues() const { return FDefaultValues; }
  void SetDefaultValues(bool Value) { FDefaultValues = Value; }
  /// The VALUES or SELECT source (a `TSelectStmt` or a `TWithStmt`), or nullptr.
  TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
  void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
  /// The alias as written, empty for none (written quoted).
  const QString &Alias() const { return FAlias; }
  void SetAlias(const QString &Value) { FAlias = Value; }
  /// The RETURNING clause (owned), or nullptr.
  TReturningClause *ReturningClause() const { return FReturningClause.get(); }
  void SetReturningClause(std::unique_ptr<TReturningClause> Value);
  /// The upsert clauses, in order (owned by this node).
  TSQLNodeList<TUpsertClause> &UpsertClauses() { return FUpsertClauses; }
  const TSQLNodeList<TUpsertClause> &UpsertClauses() const { return FUpsertClauses; }

  QString Text() const override;

private:
  QStringList FColumns;
  QString FDatabaseName;
  QString FTableName;
  QString FInsertKind = QStringLiteral("INSERT");
  bool FDefaultValues = false;
  std::unique_ptr<TSQLStmt> FSelectStmt;
  QString FAlias;
  std::unique_ptr<TReturningClause> FReturningClause;
  TSQLNodeList<TUpsertClause> FUpsertClauses;
};

/// UPDATE with its SET list, FROM, WHERE, RETURNING, ORDER BY and LIMIT.
class TUpdateStmt : public TSQLStmt {
public:
  TUpdateStmt();
  ~TUpdateStmt() override;

  /// The update list, in order (owned by this node).
  TSQLNodeList<TUpdateItem> &UpdateList() { return FUpdateList; }
  const TSQLNodeList<TUpdateItem> &UpdateList() const { return FUpdateList; }
  /// The target table (owned).
  TQualifiedTableName *QualifiedTableName() const { return FQualifiedTableName.get(); }
  void SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value);
  /// The WHERE condition (owned), or nullptr.
  TExpr *WhereExpression() const { return FWhereExpression.get(); }
  void SetWhereExpression(std::unique_ptr<TExpr> Value);
  /// UPDATE or UPDATE OR ROLLBACK/ABORT/FAIL/IGNORE/REPLACE as written.
  const QString &UpdateKind() const { return FUpdateKind; }
  /// Raises `EArgumentException` "Invalid UPDATE kind: <value>" for any other text (also the empty one).
  void SetUpdateKind(const QString &Value);
  /// The ordering terms, in order (owned by this node).
  TSQLNodeList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
  const TSQLNodeList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
  /// The offset expression (owned), or nullptr.
  TExpr *OffsetExpr() const { return FOffsetExpr.get(); }
  void SetOffsetExpr(std::unique_ptr<TExpr> Value);
  /// The LIMIT keyword as written, empty without LIMIT; raises as `TSelectStmt::SetLimit`.
  const QString &Limit() const { return FLimit; }
  void SetLimit(const QString &Value);
  /// The LIMIT expression (owned), or nullptr.
  TExpr *LimitExpr() const { return FLimitExpr.get(); }
  void SetLimitExpr(std::unique_ptr<TExpr> Value);
  /// OFFSET or "," as written, empty without an offset; raises as `TSelectStmt::SetOffset`.
  const QString &Offset() const { return FOffset; }
  void SetOffset(const QString &Value);
  /// Kept for the parser; not used when writing.
  bool UseColumnList() const { return FUseColumnList; }
  void SetUseColumnList(bool Value) { FUseColumnList = Value; }
  /// The FROM clause, or nullptr.
  TJoinSource *JoinSource() const { return FJoinSource.get(); }
  void SetJoinSource(std::unique_ptr<TJoinSource> Value);
  /// The RETURNING clause (owned), or nullptr.
  TReturningClause *ReturningClause() const { return FReturningClause.get(); }
  void SetReturningClause(std::unique_ptr<TReturningClause> Value);

  QString Text() const override;

private:
  TSQLNodeList<TUpdateItem> FUpdateList;
  std::unique_ptr<TQualifiedTableName> FQualifiedTableName;
  std::unique_ptr<TExpr> FWhereExpression;
  QString FUpdateKind = QStringLiteral("UPDATE");
  TSQLNodeList<TOrderingTerm> FOrderingTerms;
  std::unique_ptr<TExpr> FOffsetExpr;
  QString FLimit;
  std::unique_ptr<TExpr> FLimitExpr;
  QString FOffset;
  bool FUseColumnList = false;
  std::unique_ptr<TJoinSource> FJoinSource;
  std::unique_ptr<TReturningClause> FReturningClause;
};

/// DELETE with WHERE, RETURNING, ORDER BY and LIMIT (the offset stays on the LIMIT line).
class TDeleteStmt : public TSQLStmt {
public:
  TDeleteStmt();
  ~TDeleteStmt() override;

  /// The target table (owned).
  TQualifiedTableName *QualifiedTableName() const { return FQualifiedTableName.get(); }
  void SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value);
  /// The WHERE condition (owned), or nullptr.
  TExpr *WhereExpression() const { return FWhereExpression.get(); }
  void SetWhereExpression(std::unique_ptr<TExpr> Value);
  /// The ordering terms, in order (owned by this node).
  TSQLNodeList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
  const TSQLNodeList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
  /// The offset expression (owned), or nullptr.
  TExpr *OffsetExpr() const { return FOffsetExpr.get(); }
  void SetOffsetExpr(std::unique_ptr<TExpr> Value);
  /// The LIMIT keyword as written; raises as `TSelectStmt::SetLimit`.
  const QString &Limit() const { return FLimit; }
  void SetLimit(const QString &Value);
  /// The LIMIT expression (owned), or nullptr.
  TExpr *LimitExpr() const { return FLimitExpr.get(); }
  void SetLimitExpr(std::unique_ptr<TExpr> Value);
  /// OFFSET or "," as written; raises as `TSelectStmt::SetOffset`.
  const QString &Offset() const { return FOffset; }
  void SetOffset(const QString &Value);
  /// The RETURNING clause (owned), or nullptr.
  TReturningClause *ReturningClause() const { return FReturningClause.get(); }
  void SetReturningClause(std::unique_ptr<TReturningClause> Value);

  QString Text() const override;

private:
  std::unique_ptr<TQualifiedTableName> FQualifiedTableName;
  std::unique_ptr<TExpr> FWhereExpression;
  TSQLNodeList<TOrderingTerm> FOrderingTerms;
  std::unique_ptr<TExpr> FOffsetExpr;
  QString FLimit;
  std::unique_ptr<TExpr> FLimitExpr;
  QString FOffset;
  std::unique_ptr<TReturningClause> FReturningClause;
};

// ---------------------------------------------------------------------------------------------------------
// CREATE TABLE, column definitions, constraints and ALTER TABLE. "line" below is CR LF followed by `Indent`
// blanks. Conflict clauses, foreign-key actions and the other keyword fields accept only their SQL words
// (any letter case, words separated by blanks) or the empty text.
// ---------------------------------------------------------------------------------------------------------

/// The declared type of a column.
class TTypeName : public TSQLBase {
public:
  /// The words of the type name (each written quoted only when it is not a plain name).
  QStringList &Names() { return FNames; }
  const QStringList &Names() const { return FNames; }
  /// The first number of a sized type; not written.
  const QString &Precision() const { return FPrecision; }
  /// Raises `EArgumentException` "Invalid type size: <value>" unless Value is empty or a signed number.
  void SetPrecision(const QString &Value);
  /// The first number of a sized type.
  const QString &Size() const { return FSize; }
  /// Raises `EArgumentException` "Invalid type size: <value>" unless Value is empty or a signed number.
  void SetSize(const QString &Value);
  /// The second number of a sized type.
  const QString &Scale() const { return FScale; }
  /// Raises `EArgumentException` "Invalid type size: <value>" unless Value is empty or a signed number.
  void SetScale(const QString &Value);
  /// The words joined by single blanks, trimmed.
  QString Name() const;

  /// The type exactly as the parser read it (SQLite reports a column's type as written). Setting it
  /// remembers the words and numbers it stands for; it is written only while they are unchanged.
  const QString &SourceText() const { return FSourceText; }
  void SetSourceText(const QString &Value);

  /// The source text while it still stands for the words and numbers; otherwise the words, then "(" size
  /// [", " scale] ")" when there is a size.
  QString Text() const override;

private:
  /// True while the words and numbers are those the source text was set for.
  bool MatchesSource() const;

  QStringList FNames;
  QString FPrecision;
  QString FSize;
  QString FScale;
  QString FSourceText;
  // The words and numbers the source text stands for (shared copies, so remembering them allocates nothing).
  QStringList FSourceNames;
  QString FSourceSize;
  QString FSourceScale;
};

/// The ON DELETE / ON UPDATE / MATCH rule of a foreign-key clause, as the parser reads it.
enum TForeignKeyWhen : quint8 { fkwUnknown, fkwOnDelete, fkwOnUpdate };

/// One rule of a foreign-key clause.
struct TForeignKeyRule {
  TForeignKeyWhen When = fkwUnknown;
  QString Action;
  QString MatchIdentifier;
};

/// REFERENCES and what follows it.
class TForeignKeyClause : public TSQLBase {
public:
  /// The parent columns, in order (owned by this node).
  QStringList &ParentColumns() { return FParentColumns; }
  const QStringList &ParentColumns() const { return FParentColumns; }
  /// The referenced table as written (written quoted).
  const QString &ParentTable() const { return FParentTable; }
  void SetParentTable(const QString &Value) { FParentTable = Value; }
  /// DEFERRABLE or NOT DEFERRABLE; raises `EArgumentException` "Invalid deferrable clause: <value>" otherwise.
  const QString &Deferrable() const { return FDeferrable; }
  void SetDeferrable(const QString &Value);
  /// DEFERRED or IMMEDIATE; raises `EArgumentException` "Invalid INITIALLY value: <value>" otherwise.
  const QString &Initially() const { return FInitially; }
  void SetInitially(const QString &Value);
  /// The name after MATCH (written in the keyword case); raises `EArgumentException` "Invalid MATCH name:
  /// <value>" unless it is one name token.
  const QString &MatchIdentifier() const { return FMatchIdentifier; }
  void SetMatchIdentifier(const QString &Value);
  /// SET NULL, SET DEFAULT, CASCADE, RESTRICT or NO ACTION; raises `EArgumentException` "Invalid foreign key
  /// action: <value>" otherwise.
  const QString &OnUpdateAction() const { return FOnUpdateAction; }
  void SetOnUpdateAction(const QString &Value);
  /// As `OnUpdateAction`.
  const QString &OnDeleteAction() const { return FOnDeleteAction; }
  void SetOnDeleteAction(const QString &Value);
  /// fkwOnDelete stores Rule's action in `OnDeleteAction`, fkwOnUpdate in `OnUpdateAction`, fkwUnknown no
  /// action; a non-empty match name is stored in `MatchIdentifier`. Raises as the setters.
  void ProcessRule(const TForeignKeyRule &Rule);

  /// REFERENCES, the parent and its columns, then ON DELETE, ON UPDATE, MATCH, the deferrable clause and
  /// INITIALLY, in this order whatever the source order was.
  QString Text() const override;

private:
  QStringList FParentColumns;
  QString FParentTable;
  QString FDeferrable;
  QString FInitially;
  QString FMatchIdentifier;
  QString FOnUpdateAction;
  QString FOnDeleteAction;
};

/// The base of the named constraints.
class TConstraint : public TSQLBase {
public:
  explicit TConstraint(const QString &ConstraintName = QString()) : FConstraintName(ConstraintName) {}

  /// The constraint name as written (written quoted).
  const QString &ConstraintName() const { return FConstraintName; }
  void SetConstraintName(const QString &Value) { FConstraintName = Value; }

  /// CONSTRAINT and the quoted name, or the empty text without a name.
  QString Text() const override;

protected:
  /// "CONSTRAINT <name> " in the keyword case, or the empty text without a name.
  QString NamePart() const;

private:
  QString FConstraintName;
};

/// A CHECK constraint of a column or a table.
class TCheckConstraint : public TConstraint {
public:
  using TConstraint::TConstraint;

  /// The parsed condition, or nullptr.
  TExpr *Expr() const { return FExpr.get(); }
  void SetExpr(std::unique_ptr<TExpr> Value);
  /// The condition as text, written (trimmed) when `Expr` is nullptr.
  const QString &ExprText() const { return FExprText; }
  /// Raises `EArgumentException` "Invalid check expression: <value>" unless Value is empty or one
  /// expression that cannot end the statement.
  void SetExprText(const QString &Value);

  /// The condition exactly as the parser read it. SQLite's "CHECK constraint failed: ..." message quotes this
  /// text, so it is written unchanged as long as `Expr` still writes what the text says.
  const QString &SourceText() const { return FSourceText; }
  void SetSourceText(const QString &Value) { FSourceText = Value; }

  /// [CONSTRAINT name ]CHECK(condition)[ ON CONFLICT action].
  QString Text() const override;

  /// The conflict action written after a table CHECK (SQLite reads and ignores it; a column CHECK takes
  /// none); raises `EArgumentException` "Invalid conflict clause: <value>" unless empty or one of ROLLBACK,
  /// ABORT, FAIL, IGNORE, REPLACE.
  const QString &ConflictClause() const { return FConflictClause; }
  void SetConflictClause(const QString &Value);

private:
  std::unique_ptr<TExpr> FExpr;
  QString FExprText;
  QString FConflictClause;
  QString FSourceText;
};

/// A constraint that holds a REFERENCES clause.
class TForeignKeyConstraint : public TConstraint {
public:
  using TConstraint::TConstraint;

  /// The REFERENCES clause (owned), or nullptr until assigned.
  TForeignKeyClause *ForeignKeyClause() const { return FForeignKeyClause.get(); }
  void SetForeignKeyClause(std::unique_ptr<TForeignKeyClause> Value);

private:
  std::unique_ptr<TForeignKeyClause> FForeignKeyClause;
};

/// A REFERENCES clause on a column.
class TForeignKeyColumnConstraint : public TForeignKeyConstraint {
public:
  using TForeignKeyConstraint::TForeignKeyConstraint;

  /// [CONSTRAINT name ]REFERENCES ...
  QString Text() const override;
};

/// A UNIQUE table constraint.
class TUniqueTableConstraint : public TConstraint {
public:
  using TConstraint::TConstraint;

  /// The columns, in order (owned by this node).
  TSQLNodeList<TIndexColumn> &Columns() { return FColumns; }
  const TSQLNodeList<TIndexColumn> &Columns() const { return FColumns; }
  /// The conflict action; raises `EArgumentException` "Invalid conflict clause: <value>" unless empty or one
  /// of ROLLBACK, ABORT, FAIL, IGNORE, REPLACE.
  const QString &ConflictClause() const { return FConflictClause; }
  void SetConflictClause(const QString &Value);

  /// [CONSTRAINT name ]UNIQUE(columns)[ ON CONFLICT action].
  QString Text() const override;

private:
  TSQLNodeList<TIndexColumn> FColumns;
  QString FConflictClause;
};

/// A FOREIGN KEY table constraint.
class TForeignKeyTableConstraint : public TForeignKeyConstraint {
public:
  using TForeignKeyConstraint::TForeignKeyConstraint;

  /// The child column names.
  QStringList &Columns() { return FColumns; }
  const QStringList &Columns() const { return FColumns; }

  /// [CONSTRAINT name ]FOREIGN KEY(columns) REFERENCES ...
  QString Text() const override;

private:
  QStringList FColumns;
};

/// One column definition of CREATE TABLE or ALTER TABLE ... ADD.
class TColumnDef : public TSQLBase {
public:
  TColumnDef();
  ~TColumnDef() override;

  /// The column name as written (written quoted).
  const QString &ColumnName() const { return FColumnName; }
  void SetColumnName(const QString &Value) { FColumnName = Value; }
  /// The declared type (owned; empty at creation).
  TTypeName &TypeName() { return *FTypeName; }
  const TTypeName &TypeName() const { return *FTypeName; }

  /// The column has a PRIMARY KEY constraint.
  bool PrimaryKey() const { return FPrimaryKey; }
  void SetPrimaryKey(bool Value) { FPrimaryKey = Value; }
  /// Raises `EArgumentException` "Invalid conflict clause: <value>" for a word other than ROLLBACK, ABORT,
  /// FAIL, IGNORE, REPLACE; likewise the other conflict clauses.
  const QString &PrimaryKeyConflictClause() const { return FPrimaryKeyConflictClause; }
  void SetPrimaryKeyConflictClause(const QString &Value);
  /// The primary key constraint name as written (written quoted).
  const QString &PrimaryKeyConstraintName() const { return FPrimaryKeyConstraintName; }
  void SetPrimaryKeyConstraintName(const QString &Value) { FPrimaryKeyConstraintName = Value; }
  /// AUTOINCREMENT is written after the primary key.
  bool PrimaryKeyAutoincrement() const { return FPrimaryKeyAutoincrement; }
  void SetPrimaryKeyAutoincrement(bool Value) { FPrimaryKeyAutoincrement = Value; }
  /// ASC or DESC as written (written as stored); raises `EArgumentException` "Invalid sort order: <value>".
  const QString &PrimaryKeyOrderDir() const { return FPrimaryKeyOrderDir; }
  void SetPrimaryKeyOrderDir(const QString &Value);

  /// The NULL constraint (written instead of NOT NULL).
  bool Null() const { return FNull; }
  void SetNull(bool Value) { FNull = Value; }
  /// The NOT NULL constraint.
  bool NotNull() const { return FNotNull; }
  void SetNotNull(bool Value) { FNotNull = Value; }
  /// Shared by NULL and NOT NULL.
  const QString &NotNullConflictClause() const { return FNotNullConflictClause; }
  void SetNotNullConflictClause(const QString &Value);
  /// Shared by NULL and NOT NULL.
  const QString &NotNullConstraintName() const { return FNotNullConstraintName; }
  void SetNotNullConstraintName(const QString &Value) { FNotNullConstraintName = Value; }

  /// UNIQUE is written.
  bool Unique() const { return FUnique; }
  void SetUnique(bool Value) { FUnique = Value; }
  /// The conflict action of UNIQUE; raises as `SetPrimaryKeyConflictClause`.
  const QString &UniqueConflictClause() const { return FUniqueConflictClause; }
  void SetUniqueConflictClause(const QString &Value);
  /// The unique constraint name as written (written quoted).
  const QString &UniqueConstraintName() const { return FUniqueConstraintName; }
  void SetUniqueConstraintName(const QString &Value) { FUniqueConstraintName = Value; }

  /// The collation name (written quoted), empty when none.
  const QString &CollateValue() const { return FCollateValue; }
  void SetCollateValue(const QString &Value) { FCollateValue = Value; }
  /// The collate constraint name as written (written quoted).
  const QString &CollateConstraintName() const { return FCollateConstraintName; }
  void SetCollateConstraintName(const QString &Value) { FCollateConstraintName = Value; }

  /// Invalid (unassigned) without DEFAULT; a bool for DEFAULT TRUE / FALSE; otherwise the default's text (a
  /// literal or signed number as written, or "(" expression ")").
  const QVariant &DefaultValue() const { return FDefaultValue; }
  /// Raises `EArgumentException` "Invalid default value: <text>" when the text of a non-Boolean Value is not
  /// one expression that cannot end the statement.
  void SetDefaultValue(const QVariant &Value);
  /// The default constraint name as written (written quoted).
  const QString &DefaultConstraintName() const { return FDefaultConstraintName; }
  void SetDefaultConstraintName(const QString &Value) { FDefaultConstraintName = Value; }

  /// The foreign keys, in order (owned by this node).
  TSQLNodeList<TForeignKeyColumnConstraint> &ForeignKeys() { return FForeignKeys; }
  const TSQLNodeList<TForeignKeyColumnConstraint> &ForeignKeys() const { return FForeignKeys; }
  /// The check constraints, in order (owned by this node).
  TSQLNodeList<TCheckConstraint> &CheckConstraints() { return FCheckConstraints; }
  const TSQLNodeList<TCheckConstraint> &CheckConstraints() const { return FCheckConstraints; }

  /// The generated constraint name as written (written quoted).
  const QString &GeneratedConstraintName() const { return FGeneratedConstraintName; }
  void SetGeneratedConstraintName(const QString &Value) { FGeneratedConstraintName = Value; }
  /// STORED or VIRTUAL as written, empty when not given; raises `EArgumentException` "Invalid generated
  /// column storage: <value>" otherwise.
  const QString &GeneratedStorage() const { return FGeneratedStorage; }
  void SetGeneratedStorage(const QString &Value);
  /// The generating expression without its parentheses, empty for an ordinary column.
  const QString &GeneratedExpr() const { return FGeneratedExpr; }
  /// Raises `EArgumentException` "Invalid generated column expression: <value>" unless Value is empty or
  /// one expression that cannot end the statement.
  void SetGeneratedExpr(const QString &Value);

  /// The default exactly as the parser read it (SQLite reports it as written). Setting it remembers the
  /// current `DefaultValue`; the text is written only while the value is unchanged.
  const QString &DefaultSourceText() const { return FDefaultSourceText; }
  void SetDefaultSourceText(const QString &Value);

  /// The quoted name, then type, primary key, nullability, uniqueness, default, collation, generation,
  /// references and checks, each after a blank, in this fixed order. SQLite names a CHECK without a name of
  /// its own after the latest CONSTRAINT name before it in the column, so unnamed checks are written right
  /// after the type when a named constraint would precede them.
  QString Text() const override;
  /// True when `Text` writes a CONSTRAINT name: SQLite gives it to an unnamed CHECK that follows in the
  /// column, and to an unnamed table CHECK written right after the last column.
  bool WritesConstraintName() const;

  /// CONSTRAINT names that name no constraint of their own (followed by another CONSTRAINT or by the end of
  /// the column), in the order written; written at the end of the definition (quoted), where they name
  /// nothing either.
  QStringList &UnusedConstraintNames() { return FUnusedConstraintNames; }
  const QStringList &UnusedConstraintNames() const { return FUnusedConstraintNames; }
  /// A DEFERRABLE or NOT DEFERRABLE clause standing alone in the column, where no foreign key precedes it
  /// (SQLite applies such a clause to the latest foreign key of the table, so the parser puts it there when
  /// there is one). Written right after the type, where it applies to nothing. Raises as
  /// `TForeignKeyClause::SetDeferrable`.
  const QString &Deferrable() const { return FDeferrable; }
  void SetDeferrable(const QString &Value);
  /// The INITIALLY part of that clause; raises as `TForeignKeyClause::SetInitially`.
  const QString &Initially() const { return FInitially; }
  void SetInitially(const QString &Value);

private:
  // A written part before the checks carries a CONSTRAINT name.
  bool NamesConstraintBeforeChecks() const;

  QString FColumnName;
  std::unique_ptr<TTypeName> FTypeName;
  bool FPrimaryKey = false;
  QString FPrimaryKeyConflictClause;
  QString FPrimaryKeyConstraintName;
  bool FPrimaryKeyAutoincrement = false;
  QString FPrimaryKeyOrderDir;
  bool FNull = false;
  bool FNotNull = false;
  QString FNotNullConflictClause;
  QString FNotNullConstraintName;
  bool FUnique = false;
  QString FUniqueConflictClause;
  QString FUniqueConstraintName;
  QString FCollateValue;
  QString FCollateConstraintName;
  QVariant FDefaultValue;
  QString FDefaultConstraintName;
  TSQLNodeList<TForeignKeyColumnConstraint> FForeignKeys;
  TSQLNodeList<TCheckConstraint> FCheckConstraints;
  QString FGeneratedConstraintName;
  QString FGeneratedStorage;
  QString FGeneratedExpr;
  QStringList FUnusedConstraintNames;
  QString FDeferrable;
  QString FInitially;
  QString FDefaultSourceText;
  QVariant FDefaultSourceValue;
};

/// The kind of one table constraint of CREATE TABLE.
enum TTableConstraintKind : quint8 { tckPrimaryKey, tckForeignKey, tckCheck, tckUnique };

/// An option written after the closing parenthesis of CREATE TABLE.
enum TTableOption : quint8 {
  toWithoutRowid, ///< WITHOUT ROWID
  toStrict        ///< STRICT
};

/// CREATE TABLE with its columns and table constraints (in their written order, see `ConstraintOrder`), or CREATE
/// TABLE ... AS.
class TCreateTableStmt : public TSQLStmt {
public:
  TCreateTableStmt();
  ~TCreateTableStmt() override;

  /// The word TEMP was used (written as TEMP).
  bool Temp() const { return FTemp; }
  void SetTemp(bool Value) { FTemp = Value; }
  /// The word TEMPORARY was used (written as TEMPORARY, before TEMP).
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool Value) { FTemporary = Value; }
  /// IF NOT EXISTS is written.
  bool IfNotExists() const { return FIfNotExists; }
  void SetIfNotExists(bool Value) { FIfNotExists = Value; }
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The query of CREATE TABLE ... AS, or nullptr.
  TSQLStmt *AsSelectStmt() const { return FAsSelectStmt.get(); }
  void SetAsSelectStmt(std::unique_ptr<TSQLStmt> Value);
  /// The column defs, in order (owned by this node).
  TSQLNodeList<TColumnDef> &ColumnDefs() { return FColumnDefs; }
  const TSQLNodeList<TColumnDef> &ColumnDefs() const { return FColumnDefs; }
  /// The check constraints, in order (owned by this node).
  TSQLNodeList<TCheckConstraint> &CheckConstraints() { return FCheckConstraints; }
  const TSQLNodeList<TCheckConstraint> &CheckConstraints() const { return FCheckConstraints; }
  /// The unique constraints, in order (owned by this node).
  TSQLNodeList<TUniqueTableConstraint> &UniqueConstraints() { return FUniqueConstraints; }
  const TSQLNodeList<TUniqueTableConstraint> &UniqueConstraints() const { return FUniqueConstraints; }
  /// The foreign keys, in order (owned by this node).
  TSQLNodeList<TForeignKeyTableConstraint> &ForeignKeys() { return FForeignKeys; }
  const TSQLNodeList<TForeignKeyTableConstraint> &ForeignKeys() const { return FForeignKeys; }
  /// The conflict action of the PRIMARY KEY table constraint; raises `EArgumentException` "Invalid conflict
  /// clause: <value>" unless empty or one of ROLLBACK, ABORT, FAIL, IGNORE, REPLACE.
  const QString &PrimaryKeyConflictClause() const { return FPrimaryKeyConflictClause; }
  void SetPrimaryKeyConflictClause(const QString &Value);
  /// The primary key constraint name as written (written quoted).
  const QString &PrimaryKeyConstraintName() const { return FPrimaryKeyConstraintName; }
  void SetPrimaryKeyConstraintName(const QString &Value) { FPrimaryKeyConstraintName = Value; }
  /// The columns of the PRIMARY KEY table constraint (empty without one).
  TSQLNodeList<TIndexColumn> &PrimaryKeyColumns() { return FPrimaryKeyColumns; }
  const TSQLNodeList<TIndexColumn> &PrimaryKeyColumns() const { return FPrimaryKeyColumns; }
  /// The table options in the order written (WITHOUT ROWID, STRICT); a rebuilt table writes them back.
  std::vector<TTableOption> &TableOptions() { return FTableOptions; }
  const std::vector<TTableOption> &TableOptions() const { return FTableOptions; }
  /// True when the options hold WITHOUT ROWID.
  bool WithoutRowid() const;
  /// Adds WITHOUT ROWID to the options (at the end) or removes it.
  void SetWithoutRowid(bool Value);
  /// True when the options hold STRICT.
  bool Strict() const;
  /// Adds STRICT to the options (at the end) or removes it.
  void SetStrict(bool Value);
  /// The kinds of the table constraints in the order they were written. The writer takes the constraints of
  /// each kind in their lists' order at the places this order gives (SQLite numbers automatic indexes and
  /// CHECK constraints in this order); constraints that the order does not place follow, grouped by kind.
  std::vector<TTableConstraintKind> &ConstraintOrder() { return FConstraintOrder; }
  const std::vector<TTableConstraintKind> &ConstraintOrder() const { return FConstraintOrder; }

  QString Text() const override;

  /// AUTOINCREMENT written inside the PRIMARY KEY table constraint, after its columns.
  bool PrimaryKeyAutoincrement() const { return FPrimaryKeyAutoincrement; }
  void SetPrimaryKeyAutoincrement(bool Value) { FPrimaryKeyAutoincrement = Value; }
  /// CONSTRAINT names among the table constraints that name no constraint of their own (followed by
  /// another CONSTRAINT, a comma or the end of the list), in the order written; written as the last items of
  /// the list (quoted), where they name nothing either.
  QStringList &UnusedConstraintNames() { return FUnusedConstraintNames; }
  const QStringList &UnusedConstraintNames() const { return FUnusedConstraintNames; }

private:
  void SetOption(TTableOption Option, bool Value);

  bool FTemp = false;
  bool FTemporary = false;
  bool FIfNotExists = false;
  QString FTableName;
  QString FDatabaseName;
  std::unique_ptr<TSQLStmt> FAsSelectStmt;
  TSQLNodeList<TColumnDef> FColumnDefs;
  TSQLNodeList<TCheckConstraint> FCheckConstraints;
  TSQLNodeList<TUniqueTableConstraint> FUniqueConstraints;
  TSQLNodeList<TForeignKeyTableConstraint> FForeignKeys;
  QString FPrimaryKeyConflictClause;
  QString FPrimaryKeyConstraintName;
  TSQLNodeList<TIndexColumn> FPrimaryKeyColumns;
  std::vector<TTableOption> FTableOptions;
  bool FPrimaryKeyAutoincrement = false;
  QStringList FUnusedConstraintNames;
  std::vector<TTableConstraintKind> FConstraintOrder;
};

/// ALTER TABLE ... RENAME TO, RENAME [COLUMN], ADD [COLUMN] or DROP [COLUMN].
class TAlterTableStmt : public TSQLStmt {
public:
  TAlterTableStmt();
  ~TAlterTableStmt() override;

  /// The added column, or nullptr.
  TColumnDef *ColumnDef() const { return FColumnDef.get(); }
  void SetColumnDef(std::unique_ptr<TColumnDef> Value);
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The new table name as written (written quoted).
  const QString &NewTableName() const { return FNewTableName; }
  void SetNewTableName(const QString &Value) { FNewTableName = Value; }
  /// The old column name as written (written quoted).
  const QString &OldColumnName() const { return FOldColumnName; }
  void SetOldColumnName(const QString &Value) { FOldColumnName = Value; }
  /// The new column name as written (written quoted, unless `NewColumnNameBare`).
  const QString &NewColumnName() const { return FNewColumnName; }
  /// Also clears `NewColumnNameBare`.
  void SetNewColumnName(const QString &Value) {
    FNewColumnName = Value;
    FNewColumnNameBare = false;
  }
  /// The new column name keeps the form the parser read: written bare when it was read bare and needs no
  /// quotes (SQLite stores the new name in the table's SQL quoted exactly when the statement quotes it).
  bool NewColumnNameBare() const { return FNewColumnNameBare; }
  void SetNewColumnNameBare(bool Value) { FNewColumnNameBare = Value; }
  /// The optional word COLUMN is written.
  bool UseColumn() const { return FUseColumn; }
  void SetUseColumn(bool Value) { FUseColumn = Value; }
  /// The statement renames the table (with `NewTableName`) or a column.
  bool IsRename() const { return FIsRename; }
  void SetIsRename(bool Value) { FIsRename = Value; }
  /// The statement drops the column `ColumnName`.
  bool IsDropColumn() const { return FIsDropColumn; }
  void SetIsDropColumn(bool Value) { FIsDropColumn = Value; }
  /// The statement adds the column `ColumnDef`.
  bool IsAddColumn() const { return FIsAddColumn; }
  void SetIsAddColumn(bool Value) { FIsAddColumn = Value; }
  /// The dropped column as written (written quoted; an already quoted name stays as it is).
  const QString &ColumnName() const { return FColumnName; }
  void SetColumnName(const QString &Value) { FColumnName = Value; }

  QString Text() const override;

private:
  std::unique_ptr<TColumnDef> FColumnDef;
  QString FTableName;
  QString FDatabaseName;
  QString FNewTableName;
  QString FOldColumnName;
  QString FNewColumnName;
  bool FNewColumnNameBare = false;
  bool FUseColumn = false;
  bool FIsRename = false;
  bool FIsDropColumn = false;
  bool FIsAddColumn = false;
  QString FColumnName;
};

// ---------------------------------------------------------------------------------------------------------
// Index, view, trigger and virtual-table statements, the DROP statements and the utility statements. A
// schema prefix is the quoted `DatabaseName` and "." when `DatabaseName` is not empty.
// ---------------------------------------------------------------------------------------------------------

/// CREATE [UNIQUE] INDEX, written on one line when it has one column, no WHERE and fits `LineWidth`.
class TCreateIndexStmt : public TSQLStmt {
public:
  TCreateIndexStmt();
  ~TCreateIndexStmt() override;

  /// The columns, in order (owned by this node).
  TSQLNodeList<TIndexColumn> &Columns() { return FColumns; }
  const TSQLNodeList<TIndexColumn> &Columns() const { return FColumns; }
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The index name as written (written quoted).
  const QString &IndexName() const { return FIndexName; }
  void SetIndexName(const QString &Value) { FIndexName = Value; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// IF NOT EXISTS is written.
  bool IfNotExists() const { return FIfNotExists; }
  void SetIfNotExists(bool Value) { FIfNotExists = Value; }
  /// UNIQUE is written.
  bool Unique() const { return FUnique; }
  void SetUnique(bool Value) { FUnique = Value; }
  /// The WHERE condition of a partial index (an empty expression at creation; empty counts as absent).
  TExpr *Where() const { return FWhere.get(); }
  void SetWhere(std::unique_ptr<TExpr> Value);

  QString Text() const override;

private:
  TSQLNodeList<TIndexColumn> FColumns;
  QString FTableName;
  QString FIndexName;
  QString FDatabaseName;
  bool FIfNotExists = false;
  bool FUnique = false;
  std::unique_ptr<TExpr> FWhere;
};

/// CREATE VIEW; the query is a statement node or, when that is nullptr, plain text.
class TCreateViewStmt : public TSQLStmt {
public:
  TCreateViewStmt();
  ~TCreateViewStmt() override;

  /// The word TEMPORARY was used (written as TEMPORARY, before TEMP).
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool Value) { FTemporary = Value; }
  /// The word TEMP was used (written as TEMP).
  bool Temp() const { return FTemp; }
  void SetTemp(bool Value) { FTemp = Value; }
  /// IF NOT EXISTS is written.
  bool IfNotExists() const { return FIfNotExists; }
  void SetIfNotExists(bool Value) { FIfNotExists = Value; }
  /// The query (an empty `TSelectStmt` at creation), or nullptr when the query is held as `SelectSQL`.
  TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
  /// Stores Value (freeing a different previous statement) and clears `SelectSQL`.
  void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
  /// The view name as written (written quoted).
  const QString &ViewName() const { return FViewName; }
  void SetViewName(const QString &Value) { FViewName = Value; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The query as plain text, written unchanged when `SelectStmt` is nullptr.
  const QString &SelectSQL() const { return FSelectSQL; }
  /// Stores Value, frees `SelectStmt` and sets it to nullptr. One ";" at the end (followed only by blanks
  /// or comments) is dropped. Raises `EArgumentException` "Invalid view query: <value>" (and changes
  /// nothing) when the text holds another ";", an unterminated quote or block comment, or unbalanced
  /// parentheses.
  void SetSelectSQL(const QString &Value);
  /// The view's column names.
  const QStringList &Columns() const { return FColumns; }
  /// Copies the strings of Value into the column list.
  void SetColumns(const QStringList &Value) { FColumns = Value; }

  QString Text() const override;

private:
  bool FTemporary = false;
  bool FTemp = false;
  bool FIfNotExists = false;
  std::unique_ptr<TSQLStmt> FSelectStmt;
  QString FViewName;
  QString FDatabaseName;
  QString FSelectSQL;
  QStringList FColumns;
};

/// CREATE TRIGGER with its body, held as parsed statements or, when it does not parse, as plain text.
class TCreateTriggerStmt : public TSQLStmt {
public:
  TCreateTriggerStmt();
  ~TCreateTriggerStmt() override;

  /// The word TEMPORARY was used (written as TEMPORARY, before TEMP).
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool Value) { FTemporary = Value; }
  /// The word TEMP was used (written as TEMP).
  bool Temp() const { return FTemp; }
  void SetTemp(bool Value) { FTemp = Value; }
  /// IF NOT EXISTS is written.
  bool IfNotExists() const { return FIfNotExists; }
  void SetIfNotExists(bool Value) { FIfNotExists = Value; }
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// BEFORE, AFTER or INSTEAD OF as written, empty when none; raises `EArgumentException` "Invalid trigger
  /// time: <value>" otherwise.
  const QString &WhenClause() const { return FWhenClause; }
  void SetWhenClause(const QString &Value);
  /// DELETE, INSERT, UPDATE or UPDATE OF as written; raises `EArgumentException` "Invalid trigger event:
  /// <value>" otherwise.
  const QString &DatabaseEvent() const { return FDatabaseEvent; }
  void SetDatabaseEvent(const QString &Value);
  /// The trigger name as written (written quoted).
  const QString &TriggerName() const { return FTriggerName; }
  void SetTriggerName(const QString &Value) { FTriggerName = Value; }
  /// The WHEN condition (an empty expression at creation; written only when it holds items).
  TExpr *WhenExpression() const { return FWhenExpression.get(); }
  void SetWhenExpression(std::unique_ptr<TExpr> Value);
  /// The parsed body. Any change of the list clears the plain-text body.
  TSQLStmtList &Statements() { return *FStatements; }
  const TSQLStmtList &Statements() const { return *FStatements; }
  /// The columns of UPDATE OF.
  QStringList &Columns() { return FColumns; }
  const QStringList &Columns() const { return FColumns; }
  /// FOR EACH ROW or FOR EACH STATEMENT as written, empty when none; raises `EArgumentException` "Invalid
  /// trigger action: <value>" otherwise.
  const QString &TriggerAction() const { return FTriggerAction; }
  void SetTriggerAction(const QString &Value);

  /// With no statements, the plain-text body followed by CR LF; otherwise each statement's text, ";" and CR LF.
  QString TriggerBody() const;
  /// Parses Value through the installed parser (`SetSQLTreeParser`). When it parses into statements that may
  /// stand in a trigger body (SELECT, INSERT, UPDATE, DELETE, WITH), they replace `Statements` and the plain
  /// text is cleared. Otherwise Value becomes the plain-text body and `Statements` is emptied, provided that,
  /// placed between BEGIN and END, it cannot end the trigger early or start another statement; if it could,
  /// `EArgumentException` "Invalid trigger body: <value>" is raised and nothing changes. Without a parser it
  /// raises `Exception` "Could not parse trigger body: no SQL parser is installed" and nothing changes.
  void SetTriggerBody(const QString &Value);
  /// True when `Statements` holds at least one statement.
  bool HasValidBody() const { return !FStatements->IsEmpty(); }

  /// A temporary trigger qualifies its table with `DatabaseName`, any other trigger its own name; this one
  /// is the schema written before the table after ON (empty for none), written quoted, followed by ".".
  /// When set it is written in place of the temporary trigger's `DatabaseName` there.
  const QString &TableDatabaseName() const { return FTableDatabaseName; }
  void SetTableDatabaseName(const QString &Value) { FTableDatabaseName = Value; }

  QString Text() const override;

private:
  bool FTemporary = false;
  bool FTemp = false;
  bool FIfNotExists = false;
  QString FTableName;
  QString FDatabaseName;
  QString FWhenClause;
  QString FDatabaseEvent;
  QString FTriggerName;
  std::unique_ptr<TExpr> FWhenExpression;
  std::unique_ptr<TSQLStmtList> FStatements;
  QStringList FColumns;
  QString FTriggerAction;
  QString FTriggerBody;
  QString FTableDatabaseName;
};

/// CREATE VIRTUAL TABLE ... USING module(arguments).
class TCreateVirtualTableStmt : public TSQLStmt {
public:
  TCreateVirtualTableStmt();
  ~TCreateVirtualTableStmt() override;

  /// The module arguments as written (each written unchanged).
  const QStringList &Arguments() const { return FArguments; }
  /// Replaces the arguments. Raises `EArgumentException` "Invalid module argument: <value>" (and changes
  /// nothing) when one of them holds a ";", a "," or ")" outside parentheses and quotes, an unterminated
  /// quote or comment.
  void SetArguments(const QStringList &Value);
  /// Appends one argument; raises as `SetArguments`.
  void AddArgument(const QString &Value);
  /// Replaces the arguments by the items of Text split at Delimiter only (not at blanks), outside quotes,
  /// brackets and parentheses; each item is trimmed. Raises as `SetArguments`.
  void SetArgumentsText(const QString &Text, QChar Delimiter = QLatin1Char(','));
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The module name as written (written quoted).
  const QString &ModuleName() const { return FModuleName; }
  void SetModuleName(const QString &Value) { FModuleName = Value; }
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// IF NOT EXISTS is written.
  bool IfNotExists() const { return FIfNotExists; }
  void SetIfNotExists(bool Value) { FIfNotExists = Value; }

  QString Text() const override;

private:
  QStringList FArguments;
  QString FTableName;
  QString FModuleName;
  QString FDatabaseName;
  bool FIfNotExists = false;
};

/// The common part of the four DROP statements.
class TDropStmt : public TSQLStmt {
public:
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// IF EXISTS is written.
  bool IfExists() const { return FIfExists; }
  void SetIfExists(bool Value) { FIfExists = Value; }

protected:
  explicit TDropStmt(TSQLCommand SQLCommand) : TSQLStmt(SQLCommand) {}
  /// DROP <object kind> [IF EXISTS] [schema.]name.
  QString DropText(const char *Head, const QString &ObjectName) const;

private:
  QString FDatabaseName;
  bool FIfExists = false;
};

/// DROP INDEX.
class TDropIndexStmt : public TDropStmt {
public:
  TDropIndexStmt() : TDropStmt(scDropIndex) {}
  /// The index name as written (written quoted).
  const QString &IndexName() const { return FIndexName; }
  void SetIndexName(const QString &Value) { FIndexName = Value; }
  QString Text() const override;

private:
  QString FIndexName;
};

/// DROP TABLE.
class TDropTableStmt : public TDropStmt {
public:
  TDropTableStmt() : TDropStmt(scDropTable) {}
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  QString Text() const override;

private:
  QString FTableName;
};

/// DROP TRIGGER.
class TDropTriggerStmt : public TDropStmt {
public:
  TDropTriggerStmt() : TDropStmt(scDropTrigger) {}
  /// The trigger name as written (written quoted).
  const QString &TriggerName() const { return FTriggerName; }
  void SetTriggerName(const QString &Value) { FTriggerName = Value; }
  QString Text() const override;

private:
  QString FTriggerName;
};

/// DROP VIEW.
class TDropViewStmt : public TDropStmt {
public:
  TDropViewStmt() : TDropStmt(scDropView) {}
  /// The view name as written (written quoted).
  const QString &ViewName() const { return FViewName; }
  void SetViewName(const QString &Value) { FViewName = Value; }
  QString Text() const override;

private:
  QString FViewName;
};

/// VACUUM [schema] [INTO file].
class TVacuumStmt : public TSQLStmt {
public:
  TVacuumStmt() : TSQLStmt(scVacuum) {}
  /// The schema name as written (written quoted).
  const QString &SchemaName() const { return FSchemaName; }
  void SetSchemaName(const QString &Value) { FSchemaName = Value; }
  /// The INTO target as written (a string literal with its quotes); raises `EArgumentException` "Invalid
  /// file name: <value>" unless it is one expression that cannot end the statement.
  const QString &FileName() const { return FFileName; }
  void SetFileName(const QString &Value);
  QString Text() const override;

private:
  QString FSchemaName;
  QString FFileName;
};

/// BEGIN [DEFERRED | IMMEDIATE | EXCLUSIVE] [TRANSACTION].
class TBeginStmt : public TSQLStmt {
public:
  TBeginStmt() : TSQLStmt(scBegin) {}
  /// DEFERRED, IMMEDIATE or EXCLUSIVE as written, empty when none; raises `EArgumentException` "Invalid
  /// transaction kind: <value>" otherwise.
  const QString &TransactionKind() const { return FTransactionKind; }
  void SetTransactionKind(const QString &Value);
  /// The word TRANSACTION is written.
  bool FullForm() const { return FFullForm; }
  void SetFullForm(bool Value) { FFullForm = Value; }
  QString Text() const override;

private:
  QString FTransactionKind;
  bool FFullForm = false;
};

/// COMMIT or, with the kind `scEnd`, END [TRANSACTION].
class TCommitStmt : public TSQLStmt {
public:
  TCommitStmt() : TSQLStmt(scCommit) {}
  /// The word TRANSACTION is written.
  bool FullForm() const { return FFullForm; }
  void SetFullForm(bool Value) { FFullForm = Value; }
  QString Text() const override;

private:
  bool FFullForm = false;
};

/// ROLLBACK [TRANSACTION] [TO [SAVEPOINT] name].
class TRollbackStmt : public TSQLStmt {
public:
  TRollbackStmt() : TSQLStmt(scRollback) {}
  /// The savepoint name as written (written quoted).
  const QString &SavepointName() const { return FSavepointName; }
  void SetSavepointName(const QString &Value) { FSavepointName = Value; }
  /// The word SAVEPOINT follows TO.
  bool FullSavepoint() const { return FFullSavepoint; }
  void SetFullSavepoint(bool Value) { FFullSavepoint = Value; }
  /// The word TRANSACTION is written.
  bool FullForm() const { return FFullForm; }
  void SetFullForm(bool Value) { FFullForm = Value; }
  QString Text() const override;

private:
  QString FSavepointName;
  bool FFullSavepoint = false;
  bool FFullForm = false;
};

/// SAVEPOINT name.
class TSavepointStmt : public TSQLStmt {
public:
  TSavepointStmt() : TSQLStmt(scSavepoint) {}
  /// The savepoint name as written (written quoted).
  const QString &SavepointName() const { return FSavepointName; }
  void SetSavepointName(const QString &Value) { FSavepointName = Value; }
  QString Text() const override;

private:
  QString FSavepointName;
};

/// RELEASE [SAVEPOINT] name.
class TReleaseStmt : public TSQLStmt {
public:
  TReleaseStmt() : TSQLStmt(scRelease) {}
  /// The savepoint name as written (written quoted).
  const QString &SavepointName() const { return FSavepointName; }
  void SetSavepointName(const QString &Value) { FSavepointName = Value; }
  /// The word SAVEPOINT is written.
  bool FullForm() const { return FFullForm; }
  void SetFullForm(bool Value) { FFullForm = Value; }
  QString Text() const override;

private:
  QString FSavepointName;
  bool FFullForm = false;
};

/// ATTACH [DATABASE] file AS schema [KEY key].
class TAttachStmt : public TSQLStmt {
public:
  TAttachStmt() : TSQLStmt(scAttach) {}
  /// The schema name.
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The file expression as written (normally a string literal with its quotes); raises
  /// `EArgumentException` "Invalid file name: <value>" unless it is one expression that cannot end the
  /// statement.
  const QString &FileName() const { return FFileName; }
  void SetFileName(const QString &Value);
  /// The word DATABASE is written.
  bool FullForm() const { return FFullForm; }
  void SetFullForm(bool Value) { FFullForm = Value; }
  /// The key bytes, empty when no KEY was given; always written as a blob literal.
  const QByteArray &EncryptionKey() const { return FEncryptionKey; }
  /// Sets the key bytes directly.
  void SetEncryptionKeyBytes(const QByteArray &Value) { FEncryptionKey = Value; }
  /// The key becomes `LiteralToBytes`(Text): a blob literal's bytes, the UTF-8 bytes of a single-quoted
  /// text's inside, or the UTF-8 bytes of any other text. Raises `EConvertError` "Conversion error hex to
  /// string" for a malformed blob literal (the key is then unchanged).
  void SetEncryptionKey(const QString &Text);
  QString Text() const override;

  /// The schema operand as written when it is an expression other than a single name (a parameter, a
  /// number, ...); `DatabaseName` is then empty. Written in place of `DatabaseName` when set. Raises
  /// `EArgumentException` "Invalid schema expression: <value>" unless it is one expression that cannot end
  /// the statement.
  const QString &DatabaseExpr() const { return FDatabaseExpr; }
  void SetDatabaseExpr(const QString &Value);
  /// The KEY operand as written when it is an expression other than a string or blob literal (a parameter,
  /// ...): its bytes are not known, `EncryptionKey` stays empty. Written after KEY when `EncryptionKey` is
  /// empty. Raises `EArgumentException` "Invalid key expression: <value>" unless it is one expression that
  /// cannot end the statement.
  const QString &EncryptionKeyExpr() const { return FEncryptionKeyExpr; }
  void SetEncryptionKeyExpr(const QString &Value);

private:
  QString FDatabaseName;
  QString FFileName;
  bool FFullForm = false;
  QByteArray FEncryptionKey;
  QString FDatabaseExpr;
  QString FEncryptionKeyExpr;
};

/// DETACH [DATABASE] schema.
class TDetachStmt : public TSQLStmt {
public:
  TDetachStmt() : TSQLStmt(scDetach) {}
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The word DATABASE is written.
  bool FullForm() const { return FFullForm; }
  void SetFullForm(bool Value) { FFullForm = Value; }
  QString Text() const override;

  /// The schema operand as written when it is an expression other than a single name; `DatabaseName` is
  /// then empty. Written in place of `DatabaseName` when set. Raises as `TAttachStmt::SetDatabaseExpr`.
  const QString &DatabaseExpr() const { return FDatabaseExpr; }
  void SetDatabaseExpr(const QString &Value);

private:
  QString FDatabaseName;
  bool FFullForm = false;
  QString FDatabaseExpr;
};

/// ANALYZE [name[.name]]: a single name is held in `DatabaseName`.
class TAnalyzeStmt : public TSQLStmt {
public:
  TAnalyzeStmt() : TSQLStmt(scAnalyze) {}
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The table name as written (written quoted).
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  QString Text() const override;

private:
  QString FDatabaseName;
  QString FTableName;
};

/// REINDEX [[schema.]name].
class TReindexStmt : public TSQLStmt {
public:
  TReindexStmt() : TSQLStmt(scReindex) {}
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The object name as written (written quoted).
  const QString &ObjectName() const { return FObjectName; }
  void SetObjectName(const QString &Value) { FObjectName = Value; }
  QString Text() const override;

private:
  QString FDatabaseName;
  QString FObjectName;
};

/// PRAGMA [schema.]name [= value | (value)].
class TPragmaStmt : public TSQLStmt {
public:
  TPragmaStmt() : TSQLStmt(scPragma) {}
  /// The schema name as written, empty for none (written quoted, followed by ".").
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The pragma's name as written (written quoted; an already quoted name stays as it is).
  const QString &PragmaName() const { return FPragmaName; }
  void SetPragmaName(const QString &Value) { FPragmaName = Value; }
  /// The value token as written, empty when none. Written unchanged when it is a 64-bit integer or one whole
  /// quoted token (string literal or quoted name); any other value is written as a string literal of its text.
  const QString &Value() const { return FValue; }
  /// Raises `EArgumentException` "Invalid pragma value: <value>" when Value holds a quote character, a
  /// bracket or a NUL without being one whole quoted token or an integer.
  void SetValue(const QString &Value);
  /// The value is written in parentheses instead of after " = ".
  bool UseParen() const { return FUseParen; }
  void SetUseParen(bool Value) { FUseParen = Value; }
  QString Text() const override;

private:
  QString FDatabaseName;
  QString FPragmaName;
  QString FValue;
  bool FUseParen = false;
};

/// EXPLAIN [QUERY PLAN] statement.
class TExplainStmt : public TSQLStmt {
public:
  TExplainStmt();
  ~TExplainStmt() override;

  /// The explained statement (owned), or nullptr.
  TSQLStmt *Statement() const { return FStatement.get(); }
  void SetStatement(std::unique_ptr<TSQLStmt> Value);
  /// QUERY PLAN is written.
  bool QueryPlan() const { return FQueryPlan; }
  void SetQueryPlan(bool Value) { FQueryPlan = Value; }
  QString Text() const override;

private:
  std::unique_ptr<TSQLStmt> FStatement;
  bool FQueryPlan = false;
};
