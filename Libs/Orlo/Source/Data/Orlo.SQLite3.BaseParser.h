// The recursive-descent parser of the SQLite dialect: statement list, statement rules, expressions, error texts.
#pragma once

#include "Orlo.CocoR.Base.h"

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

/// Parses SQL text (any number of statements separated by ";") into syntax-tree statements, with SQLite's
/// grammar as of version 3.40: every statement SQLite accepts is accepted; some texts SQLite refuses are
/// accepted too (the tree is written back and SQLite judges the result). Set the text with `SetSource`, call
/// `Execute`, then read `Successful`, `SQLList`, `Errors` and `Listing`.
///
/// Syntax errors never raise: they are recorded with the codes and texts of `SQLiteErrorText` (a terminal
/// number n means "n expected"; text after the statement list is reported with code 0, "EOF expected"),
/// the rule goes on as if the expected token had been there, and every statement built so far, complete or
/// not, stays in `SQLList`. Nesting deeper than `SQLiteMaxNestingDepth` levels (parentheses, sub-queries,
/// nested expressions) is a syntax error that ends the parse; long operator chains are read by loops, so
/// their length is not limited. An empty text, or one with only blanks and comments, fails with error 221.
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
  static constexpr int IdentSymbol() { return 1; }
  static constexpr int BindParamSymbol() { return 6; }
  static constexpr int UnionSymbol() { return 56; }
  static constexpr int DistinctSymbol() { return 127; }
  static constexpr int JoinSymbol() { return 115; }
  static constexpr int GroupSymbol() { return 128; }
  static constexpr int IntersectSymbol() { return 58; }
  static constexpr int ExceptSymbol() { return 59; }
  static constexpr int SelectSymbol() { return 126; }
  static constexpr int FromSymbol() { return 87; }
  static constexpr int PointSymbol() { return 13; }
  static constexpr int StarSymbol() { return 85; }
  static constexpr int StringLiteralSymbol() { return 4; }
  static constexpr int EqualSymbol() { return 98; }
  static constexpr int LessGreaterSymbol() { return 146; }
  static constexpr int NullSymbol() { return 34; }

protected:
  /// Empties `SQLList` (freeing its statements) and resets the expression state.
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
  // Saves the expression state (BETWEEN bound, COLLATE acceptance), sets the state of a nested construct
  // (parentheses, function arguments, CASE, sub-queries) and restores the saved state when it ends.
  class TNestedContext {
  public:
    TNestedContext(TSQLiteBaseParser &Parser, int BetweenCount, bool AcceptCollation);
    ~TNestedContext();
    TNestedContext(const TNestedContext &) = delete;
    TNestedContext &operator=(const TNestedContext &) = delete;

  private:
    TSQLiteBaseParser &FParser;
    int FBetweenCount;
    bool FAcceptCollation;
  };

  // What a pending operand does once the nested expression after its operator is read (`Expr`).
  enum TPendingTail : quint8 { ptOperand, ptLike, ptExprOperator };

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
  /// ident ["." ident]: one name goes to Name; with "." the first goes to Database and the second to Name.
  void QualifiedName(QString &Database, QString &Name);
  /// "(" ident {"," ident} ")" into Names.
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
  bool OperandContinuation(TExpr &Operand, TPendingTail &Pending);
  void OperandCollation(TExpr &Operand);
  bool ExprOperator(TExpr &Operand);
  void BetweenRange(TExpr &Operand);
  void InOperand(TExpr &Operand);
  void NameOperand(TExpr &Operand);
  void OperandInner(TExpr &Operand);
  void ParenthesizedOperand(TExpr &Operand);
  void CastOperand(TExpr &Operand);
  void CaseOperand(TExpr &Operand);
  void ColumnRef(TExpr &Operand);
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
  void ColumnDefault(TColumnDef &Column, const QString &ConstraintName);
  QString ConflictClause();
  void TableConstraint(TCreateTableStmt &Table);
  void IndexedColumnList(TSQLNodeList<TIndexColumn> &Columns);
  std::unique_ptr<TForeignKeyClause> ForeignKeyClause();
  TForeignKeyRule ForeignKeyRule();
  void DeferrableClause(TForeignKeyClause &Clause);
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
  std::unique_ptr<TSQLStmt> VacuumStmt();
  void TransactionName();

  std::unique_ptr<TSQLStmtList> FSQLList;
  // 1 while the lower bound of a BETWEEN is read: an AND there ends the bound instead of joining operands.
  int FBetweenCount = 0;
  // Whether an operand takes a trailing COLLATE; false while an ordering term's expression is read, so that
  // the term takes it.
  bool FAcceptCollation = true;
};

/// Installs the parser as the syntax tree's re-parser (`SetSQLTreeParser`), so that expression and
/// trigger-body texts set into tree nodes are parsed. Called by `RegisterOrloData`.
void InitializeSQLiteBaseParser();
/// Removes the re-parser again. Called by `UnregisterOrloData`.
void FinalizeSQLiteBaseParser();
