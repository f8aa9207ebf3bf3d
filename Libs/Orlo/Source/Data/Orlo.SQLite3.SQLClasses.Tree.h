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
// - Writing raises nothing of its own; a child that a statement needs but that is missing is left out.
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
  /// Iteration over the owned nodes, in order.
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

  TSQLToken SQLToken() const { return FSQLToken; }
  /// Changes the kind; raises as the constructor when the value does not fit the new kind (kind unchanged).
  void SetSQLToken(TSQLToken Value);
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
  /// the one of a BETWEEN range) and every OR starts a new line of CR LF and two blanks.
  QString Text() const;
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
  /// The window's name as written; the SELECT core writes it quoted.
  const QString &Name() const { return FName; }
  void SetName(const QString &Value) { FName = Value; }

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
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  const QString &ColumnName() const { return FColumnName; }
  void SetColumnName(const QString &Value) { FColumnName = Value; }
  const QString &ColumnAlias() const { return FColumnAlias; }
  void SetColumnAlias(const QString &Value) { FColumnAlias = Value; }
  /// The alias was introduced by AS (always written in upper case).
  bool UseAs() const { return FUseAs; }
  void SetUseAs(bool Value) { FUseAs = Value; }

  QString Text() const override;

private:
  bool FAll = false;
  std::unique_ptr<TExpr> FExpr;
  QString FDatabaseName;
  QString FTableName;
  QString FColumnName;
  QString FColumnAlias;
  bool FUseAs = false;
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
  TJoinConstraint *JoinConstraint() const { return FJoinConstraint.get(); }
  void SetJoinConstraint(std::unique_ptr<TJoinConstraint> Value);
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
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  const QString &TableAlias() const { return FTableAlias; }
  void SetTableAlias(const QString &Value) { FTableAlias = Value; }
  /// The index name of INDEXED BY (written quoted), empty when none.
  const QString &IndexedBy() const { return FIndexedBy; }
  void SetIndexedBy(const QString &Value) { FIndexedBy = Value; }
  bool NotIndexed() const { return FNotIndexed; }
  void SetNotIndexed(bool Value) { FNotIndexed = Value; }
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
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The alias as written (written quoted).
  const QString &FunctionAlias() const { return FFunctionAlias; }
  void SetFunctionAlias(const QString &Value) { FFunctionAlias = Value; }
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

  bool Distinct() const { return FDistinct; }
  void SetDistinct(bool Value) { FDistinct = Value; }
  bool All() const { return FAll; }
  void SetAll(bool Value) { FAll = Value; }
  TSQLNodeList<TResultColumn> &Columns() { return FColumns; }
  const TSQLNodeList<TResultColumn> &Columns() const { return FColumns; }
  /// The FROM clause, or nullptr.
  TJoinSource *JoinSource() const { return FJoinSource.get(); }
  void SetJoinSource(std::unique_ptr<TJoinSource> Value);
  TExpr *Where() const { return FWhere.get(); }
  void SetWhere(std::unique_ptr<TExpr> Value);
  TSQLNodeList<TExpr> &GroupByTerms() { return FGroupByTerms; }
  const TSQLNodeList<TExpr> &GroupByTerms() const { return FGroupByTerms; }
  /// Written only when there are group-by terms.
  TExpr *Having() const { return FHaving.get(); }
  void SetHaving(std::unique_ptr<TExpr> Value);
  /// The rows of a VALUES core (empty for a SELECT core).
  TSQLNodeList<TExprList> &Values() { return FValues; }
  const TSQLNodeList<TExprList> &Values() const { return FValues; }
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
  TSQLNodeList<TCompoundSelectCore> &CompoundSelectCores() { return FCompoundSelectCores; }
  const TSQLNodeList<TCompoundSelectCore> &CompoundSelectCores() const { return FCompoundSelectCores; }
  TSQLNodeList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
  const TSQLNodeList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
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
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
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
  TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
  void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
  TCteTableName *CteTableName() const { return FCteTableName.get(); }
  void SetCteTableName(std::unique_ptr<TCteTableName> Value);
  bool Materialized() const { return FMaterialized; }
  void SetMaterialized(bool Value) { FMaterialized = Value; }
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

  bool Recursive() const { return FRecursive; }
  void SetRecursive(bool Value) { FRecursive = Value; }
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
  TExpr *Expr() const { return FExpr.get(); }
  void SetExpr(std::unique_ptr<TExpr> Value);
  /// The term is "*".
  bool All() const { return FAll; }
  void SetAll(bool Value) { FAll = Value; }
  /// The alias was introduced by AS (written in the keyword case).
  bool UseAs() const { return FUseAs; }
  void SetUseAs(bool Value) { FUseAs = Value; }
  const QString &ColumnAlias() const { return FColumnAlias; }
  void SetColumnAlias(const QString &Value) { FColumnAlias = Value; }

  QString Text() const override;

private:
  std::unique_ptr<TExpr> FExpr;
  bool FAll = false;
  bool FUseAs = false;
  QString FColumnAlias;
};

/// RETURNING and its terms.
class TReturningClause : public TSQLBase {
public:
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
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  /// The index name of INDEXED BY (written quoted), empty when none.
  const QString &IndexedBy() const { return FIndexedBy; }
  void SetIndexedBy(const QString &Value) { FIndexedBy = Value; }
  bool NotIndexed() const { return FNotIndexed; }
  void SetNotIndexed(bool Value) { FNotIndexed = Value; }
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
  TExpr *ConflictWhereExpr() const { return FConflictWhereExpr.get(); }
  void SetConflictWhereExpr(std::unique_ptr<TExpr> Value);
  /// DO NOTHING.
  bool Nothing() const { return FNothing; }
  void SetNothing(bool Value) { FNothing = Value; }
  /// The assignments of DO UPDATE SET, or nullptr.
  TSQLNodeList<TUpdateItem> *UpdateList() const { return FUpdateList.get(); }
  void SetUpdateList(std::unique_ptr<TSQLNodeList<TUpdateItem>> Value);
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

  QStringList &Columns() { return FColumns; }
  const QStringList &Columns() const { return FColumns; }
  const QString &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
  const QString &TableName() const { return FTableName; }
  void SetTableName(const QString &Value) { FTableName = Value; }
  /// The opening words as written: INSERT, REPLACE or INSERT OR ROLLBACK/ABORT/FAIL/IGNORE/REPLACE.
  const QString &InsertKind() const { return FInsertKind; }
  /// Raises `EArgumentException` "Invalid INSERT kind: <value>" for any other text (also the empty one).
  void SetInsertKind(const QString &Value);
  bool DefaultValues() const { return FDefaultValues; }
  void SetDefaultValues(bool Value) { FDefaultValues = Value; }
  /// The VALUES or SELECT source (a `TSelectStmt` or a `TWithStmt`), or nullptr.
  TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
  void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
  const QString &Alias() const { return FAlias; }
  void SetAlias(const QString &Value) { FAlias = Value; }
  TReturningClause *ReturningClause() const { return FReturningClause.get(); }
  void SetReturningClause(std::unique_ptr<TReturningClause> Value);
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

  TSQLNodeList<TUpdateItem> &UpdateList() { return FUpdateList; }
  const TSQLNodeList<TUpdateItem> &UpdateList() const { return FUpdateList; }
  TQualifiedTableName *QualifiedTableName() const { return FQualifiedTableName.get(); }
  void SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value);
  TExpr *WhereExpression() const { return FWhereExpression.get(); }
  void SetWhereExpression(std::unique_ptr<TExpr> Value);
  /// UPDATE or UPDATE OR ROLLBACK/ABORT/FAIL/IGNORE/REPLACE as written.
  const QString &UpdateKind() const { return FUpdateKind; }
  /// Raises `EArgumentException` "Invalid UPDATE kind: <value>" for any other text (also the empty one).
  void SetUpdateKind(const QString &Value);
  TSQLNodeList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
  const TSQLNodeList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
  TExpr *OffsetExpr() const { return FOffsetExpr.get(); }
  void SetOffsetExpr(std::unique_ptr<TExpr> Value);
  /// The LIMIT keyword as written, empty without LIMIT; raises as `TSelectStmt::SetLimit`.
  const QString &Limit() const { return FLimit; }
  void SetLimit(const QString &Value);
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

  TQualifiedTableName *QualifiedTableName() const { return FQualifiedTableName.get(); }
  void SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value);
  TExpr *WhereExpression() const { return FWhereExpression.get(); }
  void SetWhereExpression(std::unique_ptr<TExpr> Value);
  TSQLNodeList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
  const TSQLNodeList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
  TExpr *OffsetExpr() const { return FOffsetExpr.get(); }
  void SetOffsetExpr(std::unique_ptr<TExpr> Value);
  /// The LIMIT keyword as written; raises as `TSelectStmt::SetLimit`.
  const QString &Limit() const { return FLimit; }
  void SetLimit(const QString &Value);
  TExpr *LimitExpr() const { return FLimitExpr.get(); }
  void SetLimitExpr(std::unique_ptr<TExpr> Value);
  /// OFFSET or "," as written; raises as `TSelectStmt::SetOffset`.
  const QString &Offset() const { return FOffset; }
  void SetOffset(const QString &Value);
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
