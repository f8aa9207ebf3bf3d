// Parse one statement and keep its tree, regenerate a script from its tree, and end a statement with ";".
#pragma once

#include <QString>

#include <memory>

class TSQLStmt;

/// Text parsed as exactly one statement (a parse of its normalized form stands when the text itself fails),
/// handed to the caller; nullptr when it is not. ErrorMessage := the error listing (encryption keys masked)
/// when the parse failed, empty otherwise (also for no statement or more than one). Never raises for bad SQL;
/// the parser it uses is freed before returning. Any thread.
std::unique_ptr<TSQLStmt> TryParseSQLStmt(const QString &Text, QString &ErrorMessage);
/// `TryParseSQLStmt` without the error text.
std::unique_ptr<TSQLStmt> ParseSQLStmtOrNil(const QString &Text);
/// `TryParseSQLStmt`; when it gives nothing, raises `Exception` "Parsing unsuccessful: " followed by the
/// error listing (empty when the text parsed but did not hold exactly one statement).
std::unique_ptr<TSQLStmt> ParseSQLStmt(const QString &Text);
/// True when Index (1-based) lies within Text and the character there is ";".
bool EndsWithSemicolon(const QString &Text, qsizetype Index);
/// Text with ";" appended unless its last character is ";" (nothing is trimmed; the empty text gives ";").
QString AppendSemicolon(const QString &Text);
/// The script regenerated from its syntax tree with the global formatting options: every statement's text
/// followed by ";" and CR LF CR LF. The user's comments are kept: each comment that stands before or inside
/// a statement is written, on its own line, before that statement's text; comments after the last statement
/// close the script. Raises `Exception` with the error listing (keys masked) as its message when the text
/// as written does not parse (a parse of its normalized form is not used: it would drop the comments and
/// may read some literals differently). A blank text (white space and control characters only) gives the
/// empty text. Any thread.
QString FormatSQLScript(const QString &Text);
