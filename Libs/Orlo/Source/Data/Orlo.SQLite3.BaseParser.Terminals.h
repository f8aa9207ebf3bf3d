// The terminal numbers of the SQL scanner, their texts, the parser's error codes and texts, and its lookahead sets.
#pragma once

#include "Orlo.CocoR.Base.h"

#include <QString>
#include <QStringView>

/// The terminal symbols of the SQL dialect, as the scanner returns them. The numbers are a contract shared by
/// the scanner, the grammar's error texts and lookahead sets, the parser facade's token records and every
/// subsystem that stores them: never renumber. `syArrow` and `syDoubleArrow` (the JSON operators) come after
/// the parser's error codes 178 to 221, so that no number changes meaning.
enum TSQLiteSymbol : int {
  syEOF = 0,                  ///< end of input
  syIdent = 1,                ///< a word that is no keyword, or a name in "...", `...` or [...]
  syIntegerLiteral = 2,       ///< decimal or 0x hexadecimal digits
  syFloatingPointLiteral = 3, ///< digits with "." and/or an exponent
  syStringLiteral = 4,        ///< '...' with '' for a quote
  syBlobLiteral = 5,          ///< x'...' with an even number of hexadecimal digits
  syBindParam = 6,            ///< ?, ?NNN, :name, @name, $name, #name
  sySemicolon = 7,
  syExplain = 8,
  syQuery = 9,
  syPlan = 10,
  syAlter = 11,
  syTable = 12,
  syDot = 13,
  syRename = 14,
  syAdd = 15,
  syColumn = 16,
  syDrop = 17,
  syAnalyze = 18,
  syAttach = 19,
  syDatabase = 20,
  syAs = 21,
  syKey = 22,
  syBegin = 23,
  syDeferred = 24,
  syImmediate = 25,
  syExclusive = 26,
  syTransaction = 27,
  syConstraint = 28,
  syPrimary = 29,
  syAsc = 30,
  syDesc = 31,
  syAutoincrement = 32,
  syNot = 33,
  syNull = 34,
  syUnique = 35,
  syCheck = 36,
  syOpenParen = 37,
  syCloseParen = 38,
  syDefault = 39,
  syTrue = 40,
  syFalse = 41,
  syCollate = 42,
  syGenerated = 43,
  syAlways = 44,
  syStored = 45,
  syVirtual = 46,
  syCommit = 47,
  syEnd = 48,
  syOn = 49,
  syConflict = 50,
  syRollback = 51,
  syAbort = 52,
  syFail = 53,
  syIgnore = 54,
  syReplace = 55,
  syUnion = 56,
  syAll = 57,
  syIntersect = 58,
  syExcept = 59,
  syCreate = 60,
  syTemp = 61,
  syTemporary = 62,
  syIndex = 63,
  syIf = 64,
  syExists = 65,
  syComma = 66,
  syWhere = 67,
  syWithout = 68,
  syWith = 69,
  syRecursive = 70,
  syMaterialized = 71,
  syTrigger = 72,
  syBefore = 73,
  syAfter = 74,
  syInstead = 75,
  syOf = 76,
  syDelete = 77,
  syInsert = 78,
  syUpdate = 79,
  syFor = 80,
  syEach = 81,
  syRow = 82,
  syStatement = 83,
  syWhen = 84,
  syStar = 85,
  syReturning = 86,
  syFrom = 87,
  syOrder = 88,
  syBy = 89,
  syLimit = 90,
  syOffset = 91,
  syDo = 92,
  syNothing = 93,
  sySet = 94,
  syOr = 95,
  syInto = 96,
  syValues = 97,
  syEqual = 98, ///< "="
  syView = 99,
  syUsing = 100,
  syDetach = 101,
  syReferences = 102,
  syDeferrable = 103,
  syInitially = 104,
  syCascade = 105,
  syRestrict = 106,
  syNo = 107,
  syAction = 108,
  syMatch = 109,
  syNatural = 110,
  syCross = 111,
  syInner = 112,
  syLeft = 113,
  syOuter = 114,
  syJoin = 115,
  syCurrentTime = 116,
  syCurrentDate = 117,
  syCurrentTimestamp = 118,
  syPragma = 119,
  syIndexed = 120,
  syRaise = 121,
  syReindex = 122,
  syRelease = 123,
  sySavepoint = 124,
  syTo = 125,
  sySelect = 126,
  syDistinct = 127,
  syGroup = 128,
  syHaving = 129,
  syWindow = 130,
  syPlus = 131,
  syMinus = 132,
  syForeign = 133,
  syVacuum = 134,
  syAnd = 135,
  syCast = 136,
  syCase = 137,
  syThen = 138,
  syElse = 139,
  syTilde = 140,   ///< "~"
  syIsNull = 141,  ///< the keyword ISNULL
  syNotNull = 142, ///< the keyword NOTNULL (not the two words NOT NULL)
  syIs = 143,
  syEqualEqual = 144,  ///< "=="
  syNotEqual = 145,    ///< "!="
  syLessGreater = 146, ///< "<>"
  syLike = 147,
  syGlob = 148,
  syRegexp = 149,
  syEscape = 150,
  syBetween = 151,
  syIn = 152,
  syLess = 153,
  syLessEqual = 154,
  syGreater = 155,
  syGreaterEqual = 156,
  syShiftLeft = 157,  ///< "<<"
  syShiftRight = 158, ///< ">>"
  syAmpersand = 159,  ///< "&"
  syPipe = 160,       ///< "|"
  sySlash = 161,      ///< "/"
  syPercent = 162,    ///< "%"
  syConcat = 163,     ///< "||"
  syFilter = 164,
  syOver = 165,
  syUnbounded = 166,
  syPreceding = 167,
  syFollowing = 168,
  syCurrent = 169,
  syPartition = 170,
  syRange = 171,
  syRows = 172,
  syGroups = 173,
  syExclude = 174,
  syOthers = 175,
  syTies = 176,
  syNoToken = 177,     ///< characters that form no token (an unrecognized token in SQLite's words)
  syArrow = 222,       ///< "->"
  syDoubleArrow = 223, ///< "->>"
};

/// The largest terminal number.
inline constexpr int SQLiteMaxSymbol = syDoubleArrow;

/// Error codes of the grammar beyond the terminals (a terminal number n as an error code means "n expected").
/// Their texts are those of `SQLiteErrorText`; the rule that reports each is named after "invalid".
enum TSQLiteParseError : int {
  erInvalidFrameLimitExpr = 178,                 ///< frame_limit_expr: neither PRECEDING nor FOLLOWING
  erInvalidFrameLimitNoExprAfterUnbounded = 179, ///< frame_limit_no_expr: after UNBOUNDED
  erInvalidFrameLimitNoExpr = 180,               ///< frame_limit_no_expr: neither UNBOUNDED nor CURRENT
  erInvalidOperandInner = 181,
  erInvalidExprCurrentTime = 182,
  erInvalidOperandComparison = 183, ///< operand: comparison group
  erInvalidOperandAfterNot = 184,   ///< operand: keyword group after NOT
  erInvalidOperandOperator = 185,   ///< operand: operator group
  erInvalidWindowDefn = 186,
  erInvalidSelectCore = 187,
  erInvalidRaiseFunction = 188,
  erInvalidJoinConstraint = 189,
  erInvalidJoinOpAfterNatural = 190,
  erInvalidJoinOp = 191,
  erInvalidDeferrableForm = 192,
  erInvalidDeferrableInitially = 193,
  erInvalidForeignKeyRuleOnEvent = 194,
  erInvalidForeignKeyRuleSetValue = 195,
  erInvalidForeignKeyRuleAction = 196,
  erInvalidForeignKeyRuleKind = 197,
  erInvalidUpsertClause = 198,
  erInvalidTableConstraint = 199,
  erInvalidCreateTriggerStmt = 200,
  erInvalidCreateTableStmt = 201,
  erInvalidCompoundOperator = 202,
  erInvalidLiteralValue = 203,
  erInvalidSignedNumber = 204,
  erInvalidExpr = 205,
  erInvalidExpr2 = 206,
  erInvalidConflictClause = 207,
  erInvalidColumnConstraintDefault = 208, ///< column_constraint: DEFAULT value
  erInvalidColumnConstraint = 209,        ///< column_constraint: constraint kind
  erInvalidWithStmt = 210,
  erInvalidUpdateStmt = 211,
  erInvalidInsertStmtOr = 212, ///< insert_stmt: OR resolution
  erInvalidInsertStmt = 213,   ///< insert_stmt: neither REPLACE nor INSERT
  erInvalidExplainStmt = 214,
  erInvalidDropStmt = 215,
  erInvalidCreateStmtAfterTemp = 216,
  erInvalidCreateStmt = 217,
  erInvalidCommitStmt = 218,
  erInvalidAttachStmt = 219,
  erInvalidAlterTableStmt = 220,
  erInvalidSqlStmt = 221,
  erNestingTooDeep = 224, ///< more than `SQLiteMaxNestingDepth` nested levels
};

/// Nesting deeper than this (parentheses, sub-queries, nested expressions) is a syntax error, as in SQLite
/// (its default expression depth limit).
inline constexpr int SQLiteMaxNestingDepth = 1000;

/// The text of a terminal as the error texts write it: "EOF", "ident", "integer_literal", ..., ";", "SELECT",
/// "CURRENT_TIME", "||", "->". Empty for 177 and for numbers that are no terminal. Any thread.
QString SQLiteTerminalText(int Symbol);

/// The parser's text for an error code: 0 "EOF expected"; 1 to 6 the token class and " expected"; a terminal
/// from 7 on its text in double quotes and " expected"; 177 "not expected"; 178 to 221 and 224 the rule
/// texts ("invalid ..."); any other code "Error: " and the code, followed by " (", Data and ")" when Data is
/// not blank after trimming. Any thread.
QString SQLiteErrorText(int ErrorCode, const QString &Data = QString());

/// The keyword terminal of Word (ASCII letters compared without case; no other character is folded, so a
/// Turkish dotless i or a long s never matches), or `syIdent` when Word is no keyword. Only the 146 words of
/// the terminal list are keywords; RIGHT, FULL, ROWID and type names are not. Any thread.
int SQLiteKeywordSymbol(QStringView Word);

/// Rows of the grammar's lookahead sets (`SQLiteSymSets`).
enum TSQLiteSymSetRow : int {
  ssEndOfInput = 0,             ///< end of input
  ssOperandContinuation = 1,    ///< what may follow an operand inside it (not "+", "-", AND, OR)
  ssJoinOperatorStart = 2,      ///< NATURAL CROSS INNER LEFT OUTER JOIN
  ssJoinClauseContinuation = 3, ///< "," and the join operator starts
  ssTriggerStatementStart = 4,  ///< statements allowed in a trigger body
  ssColumnConstraintStart = 5,
  ssStatementStart = 6,
};

/// The grammar's seven lookahead sets, indexed by `TSQLiteSymSetRow`. Set 1 also holds "->" and "->>", which
/// continue an operand like the other binary operators of that set.
inline constexpr TSymbolSet SQLiteSymSets[] = {
    TSymbolSet{syEOF},
    TSymbolSet{syNot,          syNull,      syTrue,       syFalse,      syStar,     syEqual,       syMatch,
               syIsNull,       syNotNull,   syIs,         syEqualEqual, syNotEqual, syLessGreater, syLike,
               syGlob,         syRegexp,    syBetween,    syIn,         syLess,     syLessEqual,   syGreater,
               syGreaterEqual, syShiftLeft, syShiftRight, syAmpersand,  syPipe,     sySlash,       syPercent,
               syConcat,       syArrow,     syDoubleArrow},
    TSymbolSet{syNatural, syCross, syInner, syLeft, syOuter, syJoin},
    TSymbolSet{syComma, syNatural, syCross, syInner, syLeft, syOuter, syJoin},
    TSymbolSet{syReplace, syWith, syDelete, syInsert, syUpdate, syValues, sySelect},
    TSymbolSet{syAs, syConstraint, syPrimary, syNot, syNull, syUnique, syCheck, syDefault, syCollate, syGenerated,
               syReferences},
    TSymbolSet{syExplain,  syAlter,   syDrop,    syAnalyze, syAttach,    syBegin,  syCommit, syEnd,
               syRollback, syReplace, syCreate,  syWith,    syDelete,    syInsert, syUpdate, syValues,
               syDetach,   syPragma,  syReindex, syRelease, sySavepoint, sySelect, syVacuum},
};
