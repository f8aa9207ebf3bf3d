// The SQL builder with the process-wide formatting options, the statement kinds and the shared text tests.
#pragma once

#include <QString>
#include <QtGlobal>

/// Letter case of keywords and function names in generated SQL.
enum TSQLLetterCase : quint8 { lcUpperCase, lcLowerCase };

/// The process-wide SQL formatting options read by every writer of SQL text.
struct TSQLFormatOptions {
  /// Letter case of keywords written through `TSQLBuilder::AppendKeyword` / `GetAsKeyword`.
  TSQLLetterCase KeywordCase = lcUpperCase;
  /// Letter case of function names (`TSQLBuilder::GetAsFunction`).
  TSQLLetterCase FunctionCase = lcUpperCase;
  /// Blanks per indentation step of every multi-line layout.
  qint32 Indent = 2;
  /// The longest one-line form of CREATE INDEX that stays on one line.
  qint32 LineWidth = 80;
};

/// The one process-wide options record (upper case, indent 2, line width 80 at start). Written by the main
/// thread when the settings change; read by the writers of SQL text, which run one at a time per tree. A
/// change applies to every text written after it. Identifiers are quoted with the pair of
/// `IdentifierQuoteChars` (Orlo.Data.Utils).
TSQLFormatOptions &SQLFormatOptions();

/// The statement kinds. The order is a contract: other subsystems test kinds by value and by ranges.
enum TSQLCommand : quint8 {
  scUnknown,
  scAlterTable,
  scAnalyze,
  scAttach,
  scBegin,
  scCommit,
  scCreateIndex,
  scCreateTable,
  scCreateTrigger,
  scCreateView,
  scCreateVirtualTable,
  scDelete,
  scDetach,
  scDropIndex,
  scDropTable,
  scDropTrigger,
  scDropView,
  scEnd,
  scExplain,
  scInsert,
  scPragma,
  scReindex,
  scRelease,
  scRollback,
  scSavepoint,
  scSelect,
  scUpdate,
  scVacuum,
  scWith
};

/// Builds SQL text: appends text, tracks the column of the current line and applies the formatting options
/// and the identifier quoting. Short-lived; one thread.
class TSQLBuilder {
public:
  /// Appends Value unchanged; a CR or LF in it sets the column to 0, every other character adds 1.
  void Append(const QString &Value);
  /// Appends `GetAsIdentifier`(Value).
  void AppendIdentifier(const QString &Value);
  /// Appends `GetAsObject`(Value).
  void AppendObject(const QString &Value);
  /// Appends `GetAsKeyword`(Value): a keyword or a whole phrase with its blanks and line breaks.
  void AppendKeyword(const QString &Value);
  /// The text built so far.
  QString ToString() const { return FStringBuilder; }
  /// Characters written since the last line break (0 at the start of a line).
  int CurrentCol() const { return FCurrentCol; }

  /// `QuoteIdentifier`(Value) with the process-wide quote pair.
  static QString GetAsIdentifier(const QString &Value);
  /// A possibly schema-qualified name, each part quoted: `QuoteQualifiedName`(Value).
  static QString GetAsObject(const QString &Value);
  /// Value with its ASCII letters turned to the keyword case; no other character changes.
  static QString GetAsKeyword(const QString &Value);
  /// Value with its ASCII letters turned to the function case.
  static QString GetAsFunction(const QString &Value);

private:
  QString FStringBuilder;
  int FCurrentCol = 0;
};

/// True when Word, in ASCII upper case, is an entry of the process-wide keyword list `SQLiteKeywords` (the
/// loaded library's words, or the 147 built-in ones). The empty word is no keyword. Main thread, as the list.
bool IsSQLKeyword(const QString &Word);

/// Whether a token's text may stand as a name in the grammar: a quoted name ("[...]" without "]" inside;
/// "...", `...` or '...' with every inner occurrence of the quote doubled; line breaks allowed inside, as in
/// SQLite), or a text that does not begin with a digit and holds only name characters (letters, digits,
/// ! # $ @ [ \ ] ^ _ { } ~ and every character from code 127 on). Empty text, a lone quote or bracket and
/// anything else are not names.
bool IsValidSQLName(const QString &Text);

/// Count blanks; empty for Count <= 0.
QString Spaces(int Count);
/// Text split into lines at CR LF, CR or LF (a final line break adds no empty line), every line but the
/// first (and the first too when IndentFirst) preceded by Count blanks, joined with CR LF, no line break at
/// the end. A line break inside a string literal or a quoted name ('...', "...", `...`, [...]) belongs to its
/// value: it is kept as it is and gets no blanks (quotes inside "--" comments open nothing). Empty Text gives
/// the empty text.
QString IndentLines(const QString &Text, int Count, bool IndentFirst);
/// True when Text is one whole quoted literal or name: at least two characters, the first a single, double
/// or back quote, the last the same, and every inner occurrence of that quote doubled.
bool IsQuotedLiteral(const QString &Text);
/// True when Text holds any of: double quote $ % & ' ( ) * + , - . / : ; < = > ? @ back quote |.
bool ContainsOperatorChars(const QString &Text);
/// False only when the trimmed Text is wholly enclosed by one pair of parentheses (quotes, quoted names and
/// brackets inside are skipped).
bool NeedsEnclosingParens(const QString &Text);
/// "(" + Text + ")" when Text is not a quoted literal, holds operator characters and is not already wholly
/// parenthesized; otherwise Text unchanged.
QString ParenthesizeIfNeeded(const QString &Text);
