// The exception of the connection layer, the English texts of SQLite result codes and the statement texts
// that go with an error.
#pragma once

#include "Orlo.System.Exceptions.h"

#include <QString>

/// Every failure the engine reports, and every failure the connection detects itself. It carries, as named
/// parameters, "ErrorCode" (the engine's result code in decimal, when the engine reported one), "Database
/// Alias", "File" and "SQL" (the failing statement with encryption keys hidden); see `AddSQLiteErrorInfo`.
class ESQLiteException : public ECustomException {
public:
  using ECustomException::ECustomException;
  QString ClassName() const override;
};

/// The English text of an SQLite result code: empty for 0, the table's text for 1 to 26 ("SQL error or missing
/// database" ... "File is encrypted or not a database"), and "Unknown error, code <Code>" for any other code,
/// extended result codes included (they are not reduced to their primary code). Any thread.
QString SQLiteResultCodeText(int Code);

/// The first lines of a statement for an error message: the text trimmed of white space and control
/// characters, split into lines at CR LF, CR or LF, at most the first five kept, joined with CR LF and trimmed;
/// "..." is appended directly (no line break) when lines were left out. Any thread.
QString FirstSQLLines(const QString &SQL);

/// SQL with the values of encryption keys replaced by '***', for any text that is logged, shown, put into an
/// exception or handed to SQL-log hooks: the key expression of `ATTACH ... AS <name> KEY <expr>` and the value
/// of `PRAGMA [schema.]key`, `rekey`, `hexkey`, `hexrekey`, `textkey` and `textrekey` (both the "= value" and
/// the "(value)" forms), in every statement of a script. Comments, strings and quoted names are never taken for
/// keywords. A bound parameter (`?`, `?1`, `:name`, ...) given as the key is left as it is: it holds no secret.
/// Any other text comes back unchanged. Any thread.
QString RedactEncryptionKeys(const QString &SQL);

/// Adds the context of a connection to an exception, as the connection's `AddErrorInfo` does: nothing unless
/// E is an `ESQLiteException`. Otherwise sets "Database Alias" := AliasName and "File" := FileName; when SQL is
/// not empty, "SQL" := SQL with keys hidden (`RedactEncryptionKeys`); and when SQL, trimmed of white space and
/// control characters, is not empty, appends to the message CR LF CR LF, "SQL Statement:", CR LF CR LF and
/// `FirstSQLLines` of the SQL with keys hidden. Never throws beyond running out of memory.
void AddSQLiteErrorInfo(Exception &E, const QString &AliasName, const QString &FileName, const QString &SQL);
