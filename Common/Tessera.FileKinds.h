// The kinds of files that reach the program without a file dialog (dropped files, script files): SQL, Pascal
// Script, Lua, CSV, TSV and database files.
#pragma once

#include <QString>

/// The extension of FileName: from its last "." after the last folder separator ("/"), dot included; empty
/// when the name has none. A dot inside a folder name does not count.
QString FileKindExtension(const QString &FileName);

/// The extension is ".sql", in any letter case. Never raises; the file need not exist.
bool IsSQLFile(const QString &FileName);
/// The extension is ".pas" (a Pascal Script file), in any letter case.
bool IsPasFile(const QString &FileName);
/// The extension is ".lua", in any letter case.
bool IsLuaFile(const QString &FileName);
/// The extension is ".csv", in any letter case.
bool IsCSVFile(const QString &FileName);
/// The extension is ".tsv", in any letter case.
bool IsTSVFile(const QString &FileName);
/// True, by the first test that holds: the extension is ".db3", ".db" or ".sqlite"; the extension is one the
/// user's file registrations associate with the running program (`GetAssociatedExtensions`, letter case
/// ignored); the file begins with the SQLite 3 header (at most its first 50 bytes are read; an unreadable
/// file is not a database). A later test runs only when the earlier ones failed, so a ".db" file is taken
/// without being read. Main thread.
bool IsDatabaseFile(const QString &FileName);
