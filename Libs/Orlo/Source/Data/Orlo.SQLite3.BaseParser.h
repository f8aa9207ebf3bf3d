// The recursive-descent parser of the SQLite dialect: statement list, statement rules, expressions, error texts.
#pragma once

#include "Orlo.CocoR.Base.h"
#include "Orlo.SQLite3.BaseParser.Terminals.h"

#include <QString>
#include <QStringList>

#include <memory>

class TSQLiteBaseParserScanner;
class TSQLStmtList;
class TSQLStmt;
class TSQLList;
class TExpr;
class TWindowDefn;
class TRaise;
class TOrderingTerm;
class TIndexColumn;
class TSelectCore;
class TResultColumn;
class TJoinSource;
class TJoinConstraint;
class TSingleSource;
class TCte;
class TCteTableName;
class TUpsertClause;
class TUpdateItem;
class TQualifiedTableName;
class TReturningClause;
class TReturningTerm;
class TColumnDef;
class TTypeName;
class TForeignKeyClause;
class TCreateTableStmt;
struct TForeignKeyRule;
enum TSQLToken : quint8;
template <class T> class TSQLNodeList;

/// The error code with which a parse reports a value that the syntax tree refused to store (the data text
/// holds the tree's message). Valid SQL never produces it; it is recorded only while the parse has no other
/// error.
inline constexpr int erTreeValueRefused = 225;

/// Parses SQL text (any number of statements separated by ";") into syntax-tree statements, following
/// SQLite's grammar as of version 3.40 (STRICT and comma-separated table options, RIGHT and FULL joins,
/// NULLS FIRST/LAST, "->" and "->>", IS [NOT] DISTINCT FROM, FILTER without OVER, RETURNING, numbered
/// parameters, signed pragma values, row values, HAVING without GROUP BY, optional names of ANALYZE and
/// REINDEX, expressions as the operands of ATTACH, DETACH and VACUUM INTO, join words in any order SQLite
/// combines them, CONSTRAINT names without a constraint, DEFERRABLE standing alone in a column, CAST without
/// a type, a schema before a trigger's table). Keywords that SQLite reserves are refused as column and
/// function names and as column aliases; some other texts that SQLite refuses are accepted; callers that run
/// SQL let SQLite judge it. Set the text with `SetSource`, call `Execute`, then read `Successful`, `SQLList`,
/// `Errors` and `Listing`.
///
/// An expression becomes a `TExpr` whose items are the tokens as written; the right-hand side of every
/// operator is one nested `TExpr` ("a + b * c" holds a, "+" and the nested b, "*", nested c). The nesting is
/// built by a loop, so a chain of any length parses, and writing the tree flattens it. A string literal is
/// always an `stStringLiteral` item, never a name.
///
/// Syntax errors never raise: they are recorded with the codes and texts of `SQLiteErrorText` (a terminal
/// number n means "n expected"; text after the statement list is reported with code 0, "EOF expected"),
/// the rule goes on as if the expected token had been there, and every statement built so far, complete or
/// not, stays in `SQLList`. A missing name is reported without consuming the token in its place, so a ";"
/// still separates the next statement. Nesting deeper than `SQLiteMaxNestingDepth` levels (parentheses,
/// sub-queries, nested expressions) is the syntax error `erNestingTooDeep`, which ends the parse. An empty
/// text, or one with only blanks and comments, fails with error 221. Not accepted although SQLite accepts
/// them: "#name" parameters while the tree refuses them as tokens (reported as `erTreeValueRefused`).
///
/// A parser is reusable: every `Execute` empties `SQLList` and the errors first. One thread at a time;
/// parsers share no state.
class TSQLiteBaseParser : public TCocoRGrammar {
public:
  /// A parser with its own scanner and an empty statement list.
  TSQLiteBaseParser();
  ~TSQLiteBaseParser() override;

  /// The statements of the last parse, in text order (owned by the parser until a caller extracts them).
  TSQLStmtList &SQLList() { return *FSQLList; }
  const TSQLStmtList &SQLList() const { return *FSQLList; }
  /// The scanner (owned by the parser).
  TSQLiteBaseParserScanner &GetScanner() const;

  /// `SQLiteErrorText`(ErrorCode, Data).
  QString ErrorStr(int ErrorCode, const QString &Data) const override;

  /// Terminal numbers for the parser facade's token questions.
  static constexpr int IdentSymbol() { return syIdent; }
  static constexpr int BindParamSymbol() { return syBindParam; }
  static constexpr int UnionSymbol() { return syUnion; }
  static constexpr int DistinctSymbol() { return syDistinct; }
  static constexpr int JoinSymbol() { return syJoin; }
  static constexpr int GroupSymbol() { return syGroup; }
  static constexpr int IntersectSymbol() { return syIntersect; }
  static constexpr int ExceptSymbol() { return syExcept; }
  static constexpr int SelectSymbol() { return sySelect; }
  static constexpr int FromSymbol() { return syFrom; }
  static constexpr int PointSymbol() { return syDot; }
  static constexpr int StarSymbol() { return syStar; }
  static constexpr int StringLiteralSymbol() { return syStringLiteral; }
  static constexpr int EqualSymbol() { return syEqual; }
  static constexpr int LessGreaterSymbol() { return syLessGreater; }
  static constexpr int NullSymbol() { return syNull; }

protected:
  /// Empties `SQLList` (freeing its statements) and resets the BETWEEN state.
  void BeforeParse() override;
  /// sql_script: the statement list, then the end of input.
  void RootRule() override;

  /// True when Token may stand as a name: a word (keywords included), a quoted name, a string literal, or a
  /// parameter whose text passes `IsValidSQLName` ("@a", "$a"). Numbers, operators, blobs, unrecognized
  /// tokens and the end of input are not names.
  bool IsIdentToken(const TCocoToken &Token) const;
  /// `IsIdentToken` of the lookahead.
  bool LaIsIdent() const { return IsIdentToken(La()); }

private:
  // Saves the BETWEEN state, sets the state of a nested construct (a lower bound, parentheses, function
  // arguments, CASE, sub-queries) and restores the saved state when it ends.
  class TNestedContext {
  public:
    TNestedContext(TSQLiteBaseParser &Parser, int BetweenCount);
    ~TNestedContext();
    TNestedContext(const TNestedContext &) = delete;
    TNestedContext &operator=(const TNestedContext &) = delete;

  private:
    TSQLiteBaseParser &FParser;
    int FBetweenCount;
  };

  // What a pending operand does once the nested expression after its operator is read (`Expr`).
  enum TPendingTail : quint8 { ptOperand, ptLike, ptExprOperator };
  // What an operand's continuation read: nothing; a complete postfix part (more may follow); or an operator
  // whose right-hand expression is still to be read.
  enum TContinuation : quint8 { ctNone, ctComplete, ctTail };

  // --- lookahead and tokens -------------------------------------------------------------------------------
  bool LaIs(int Symbol) const { return LaKind() == Symbol; }
  /// True when the lookahead may stand as an alias without AS: a name that is no keyword, a string literal,
  /// or a keyword that SQLite also reads as a name there (not the join words RIGHT and FULL, and WINDOW only
  /// when no "name AS" follows it).
  bool LaIsAlias();
  /// True when the lookahead is the word RIGHT or FULL, which SQLite reads as join words (they are no
  /// keywords of the scanner).
  bool LaIsJoinWord() const;
  /// ident: consumes the lookahead when it is a name and returns its text as written; otherwise reports
  /// "ident expected" without consuming and returns the empty text.
  QString Ident();
  /// True when Token may stand as a column or function name: a name (`IsIdentToken`) that is no keyword
  /// SQLite reserves (SELECT, TABLE, CONSTRAINT, ... are refused; KEY, REPLACE, LEFT, INDEXED ... are names).
  bool IsColumnNameToken(const TCocoToken &Token) const;
  /// `Ident` for a column name or a column alias: a reserved keyword is reported as "ident expected" and
  /// not consumed.
  QString ColumnName();
  /// ident ["." ident]: one name goes to Name; with "." the first goes to Database and the second to Name.
  void QualifiedName(QString &Database, QString &Name);
  /// "(" column name {"," column name} ")" into Names.
  void NameList(QStringList &Names);
  /// Consumes the lookahead and returns its text as written.
  QString Take();
  /// Consumes the lookahead when its terminal is Symbol and returns true; otherwise false.
  bool Accept(int Symbol);

  // --- tree values ------------------------------------------------------------------------------------------
  /// Runs Step, which stores a value in the tree; a value the tree refuses is recorded as
  /// `erTreeValueRefused` at Token (only while the parse has no other error).
  template <class TStep> void Store(const TCocoToken &Token, TStep &&Step);
  void AddItem(TSQLList &List, TSQLToken Kind, const QString &Value, const TCocoToken &Token);
  /// Consumes the lookahead and appends it to List as an item of Kind.
  void TakeItem(TSQLList &List, TSQLToken Kind);
  /// Consumes the lookahead as an item of Kind when its terminal is Symbol; otherwise reports error Symbol.
  void ExpectItem(TSQLList &List, int Symbol, TSQLToken Kind);

  // --- statements -----------------------------------------------------------------------------------------
  void SqlStmtList();
  /// sql_stmt: the statement chosen by the lookahead, or nullptr with error ErrorCode (221, or 214 inside
  /// EXPLAIN, where EXPLAIN itself is not allowed).
  std::unique_ptr<TSQLStmt> SqlStmt(bool InsideExplain);
  std::unique_ptr<TSQLStmt> SelectOrWith();

  // --- expressions ----------------------------------------------------------------------------------------
  std::unique_ptr<TExpr> Expr();
  void OperandHead(TExpr &Operand);
  TContinuation OperandContinuation(TExpr &Operand, TPendingTail &Pending);
  bool OperandCollation(TExpr &Operand);
  bool ExprOperator(TExpr &Operand);
  void BetweenRange(TExpr &Operand);
  void InOperand(TExpr &Operand);
  void NameOperand(TExpr &Operand);
  void OperandInner(TExpr &Operand);
  void ParenthesizedOperand(TExpr &Operand);
  void CastOperand(TExpr &Operand);
  void CaseOperand(TExpr &Operand);
  void ColumnRef(TExpr &Operand);
  /// The "." name parts after the first name of a column reference (two at most).
  void ColumnRefParts(TExpr &Operand);
  /// A string literal; before "." it is the qualifier of a column reference.
  void StringOperand(TExpr &Operand);
  void LiteralValue(TSQLList &List);
  QString SignedNumber();
  void FunctionCall(TExpr &Operand);
  void FunctionArguments(TExpr &Operand);
  void ExprList(TSQLList &List);
  std::unique_ptr<TWindowDefn> WindowDefn();
  void FrameBound(TWindowDefn &Window);
  std::unique_ptr<TRaise> RaiseFunction();

  // --- queries and data changes -----------------------------------------------------------------------------
  std::unique_ptr<TSQLStmt> WithStmt();
  std::unique_ptr<TCte> Cte();
  std::unique_ptr<TCteTableName> CteTableName();
  std::unique_ptr<TSQLStmt> SelectStmt();
  std::unique_ptr<TSelectCore> SelectCore();
  QString CompoundOperator();
  std::unique_ptr<TResultColumn> ResultColumn();
  std::unique_ptr<TJoinSource> JoinClause();
  bool LaStartsJoin();
  QString JoinOp();
  std::unique_ptr<TJoinConstraint> JoinConstraint();
  std::unique_ptr<TSingleSource> TableOrSubquery();
  std::unique_ptr<TOrderingTerm> OrderingTerm();
  template <class TStatement> void OrderByClause(TStatement &Statement);
  template <class TStatement> void LimitClause(TStatement &Statement);
  std::unique_ptr<TSQLStmt> InsertStmt();
  QString ConflictResolution(const QString &Kind, int ErrorCode);
  std::unique_ptr<TUpsertClause> UpsertClause();
  std::unique_ptr<TUpdateItem> UpdateItem();
  std::unique_ptr<TSQLStmt> UpdateStmt();
  std::unique_ptr<TSQLStmt> DeleteStmt();
  std::unique_ptr<TQualifiedTableName> QualifiedTableName();
  std::unique_ptr<TReturningClause> ReturningClause();
  std::unique_ptr<TReturningTerm> ReturningTerm();
  std::unique_ptr<TIndexColumn> IndexedColumn();

  // --- schema statements ------------------------------------------------------------------------------------
  std::unique_ptr<TSQLStmt> CreateStmt();
  std::unique_ptr<TSQLStmt> CreateTableStmt(bool Temp, bool Temporary);
  void TableBody(TCreateTableStmt &Table);
  void TableOptions(TCreateTableStmt &Table);
  std::unique_ptr<TColumnDef> ColumnDef();
  bool LaStartsTypeName() const;
  void TypeName(TTypeName &Type);
  void ColumnConstraint(TColumnDef &Column);
  /// True when the lookahead starts a column constraint after an optional CONSTRAINT name (DEFERRABLE and
  /// NOT DEFERRABLE included).
  bool LaStartsColumnConstraint();
  /// True when the lookahead ends a column definition or a table constraint (",", ")", ";" or the end).
  bool LaEndsDefinition() const;
  /// DEFERRABLE / NOT DEFERRABLE standing as a column constraint of its own: SQLite applies it to the
  /// latest foreign key of the table read so far; without one it is kept on the column.
  void ColumnDeferrable(TColumnDef &Column);
  void ColumnDefault(TColumnDef &Column, const QString &ConstraintName);
  /// A signed number, or a sign and a string, blob, NULL or CURRENT_... literal, as one text.
  QString SignedDefault();
  QString ConflictClause();
  void TableConstraint(TCreateTableStmt &Table);
  void IndexedColumnList(TSQLNodeList<TIndexColumn> &Columns);
  std::unique_ptr<TForeignKeyClause> ForeignKeyClause();
  TForeignKeyRule ForeignKeyRule();
  void DeferrableClause(TForeignKeyClause &Clause);
  /// (NOT DEFERRABLE | DEFERRABLE) [INITIALLY (DEFERRED | IMMEDIATE)] into the fixed texts.
  void ReadDeferrable(QString &Deferrable, QString &Initially);
  bool IfNotExists();
  bool IfExists();
  std::unique_ptr<TSQLStmt> CreateIndexStmt();
  std::unique_ptr<TSQLStmt> CreateViewStmt(bool Temp, bool Temporary);
  std::unique_ptr<TSQLStmt> CreateTriggerStmt(bool Temp, bool Temporary);
  std::unique_ptr<TSQLStmt> TriggerStmt();
  std::unique_ptr<TSQLStmt> CreateVirtualTableStmt();
  QStringList ModuleArguments();
  std::unique_ptr<TSQLStmt> AlterTableStmt();
  std::unique_ptr<TSQLStmt> DropStmt();

  // --- transaction, attachment and maintenance statements -------------------------------------------------
  std::unique_ptr<TSQLStmt> ExplainStmt();
  std::unique_ptr<TSQLStmt> AnalyzeStmt();
  std::unique_ptr<TSQLStmt> AttachStmt();
  std::unique_ptr<TSQLStmt> DetachStmt();
  std::unique_ptr<TSQLStmt> BeginStmt();
  std::unique_ptr<TSQLStmt> CommitStmt();
  std::unique_ptr<TSQLStmt> RollbackStmt();
  std::unique_ptr<TSQLStmt> SavepointStmt();
  std::unique_ptr<TSQLStmt> ReleaseStmt();
  std::unique_ptr<TSQLStmt> ReindexStmt();
  std::unique_ptr<TSQLStmt> PragmaStmt();
  QString PragmaValue();
  /// The schema operand of ATTACH ... AS or DETACH: a single name goes to Name as written, any other
  /// expression to Expression as written.
  void SchemaOperand(QString &Name, QString &Expression);
  std::unique_ptr<TSQLStmt> VacuumStmt();
  void TransactionName();

  std::unique_ptr<TSQLStmtList> FSQLList;
  // 1 while the lower bound of a BETWEEN is read: an AND there ends the bound instead of joining operands.
  int FBetweenCount = 0;
  // While a table definition is read: the latest CONSTRAINT name (SQLite names a CHECK without a name of
  // its own after it, up to the end of the column or the next comma between table constraints) and the
  // latest foreign key (a DEFERRABLE clause standing alone applies to it).
  QString FPendingConstraintName;
  TForeignKeyClause *FLastForeignKey = nullptr;

  /// The source text from Start (a token's position) to the end of the last consumed token, exactly as
  /// written; empty when nothing was consumed since.
  QString SourceFrom(qsizetype Start) const;
};

/// Installs the parser as the syntax tree's re-parser (`SetSQLTreeParser`), so that expression and
/// trigger-body texts set into tree nodes are parsed. Called by `RegisterOrloData`.
void InitializeSQLiteBaseParser();
/// Removes the re-parser again. Called by `UnregisterOrloData`.
void FinalizeSQLiteBaseParser();
