// Per-user registration of a program as the handler of file extensions, in the user's XDG folders.
#pragma once

#include <QString>
#include <QStringList>

/// True when Extension is "." followed by one or more ASCII letters, digits, "_", "+" or "-" (the only
/// extensions that may go into MIME globs, file names, desktop entries and dialog filters).
bool IsValidFileExtension(const QString &Extension);

/// The MIME type that stands for a file type name: the standard type the shared MIME database defines for
/// the program's database files ("sqlitedb" → "application/vnd.sqlite3"), else "application/x-" +
/// FileTypeName ("db_auto_file" → "application/x-db_auto_file").
QString FileTypeMimeType(const QString &FileTypeName);
/// The desktop entry that opens the files of a file type: "orlo-filetype-" + FileTypeName + ".desktop".
QString FileTypeDesktopId(const QString &FileTypeName);

/// Path as one argument of a desktop entry's Exec key, before the key's own string escaping: every "%" doubled;
/// quoted when it holds a character the Desktop Entry format reserves (blank, tab, line break, " ' \ > < ~ | & ;
/// $ * ? # ( ) `), with " ` $ \ escaped by a backslash inside the quotes.
QString DesktopExecArgument(const QString &Path);
/// Value escaped as a desktop entry string: "\" as "\\", line feed as "\n", carriage return as "\r", tab as
/// "\t".
QString EscapeDesktopString(const QString &Value);
/// The program of an Exec value as written in a desktop entry file (string escapes, quoting and "%%" undone);
/// empty when the value holds none.
QString DesktopExecProgram(const QString &ExecValue);

/// Makes ExePath the user's handler of Extension (with or without dots: every "." is removed first, so
/// "db", ".db" and "..db" all mean ".db"). Nothing happens when the extension without dots or ExePath is
/// empty. An empty FileTypeName becomes the extension + "_auto_file". Writes, under $XDG_DATA_HOME (or
/// ~/.local/share) and $XDG_CONFIG_HOME (or ~/.config), each file replaced whole:
/// - "mime/packages/orlo-extension-<extension in lower case>.xml": the glob "*.<extension>" (weight 60, so it
///   wins over other types' globs) of `FileTypeMimeType`(FileTypeName);
/// - "mime/packages/orlo-filetype-<FileTypeName>.xml", only for a type of the program's own (not for a standard
///   type such as "application/vnd.sqlite3", whose description and icon stay the system's): that MIME type
///   with Description as its comment and, when IconPath is an icon name (no "/"), its icon;
/// - "applications/" + `FileTypeDesktopId`: a hidden desktop entry named after the executable's file name,
///   with Description as comment, Icon=IconPath when not empty, Exec=ExePath and the file, and the MIME type;
/// - "mimeapps.list" (config folder): that entry as the default and an added association of the MIME type.
/// Then runs update-mime-database on the MIME folder when it is installed (as a process with an argument list;
/// its failure leaves the files in place). Raises `EArgumentException` ("Invalid file extension "<ext>"" or
/// "Invalid file type name "<name>"") for characters outside letters, digits, "_", "+", "-" (and "." inside
/// a type name), `EInOutError` ("Cannot create file "<name>". <reason>") when a file cannot be written (the
/// files written before it stay), ECustomException when there is no usable home. Main thread.
void RegisterFileType(const QString &Extension, const QString &FileTypeName, const QString &Description,
                      const QString &IconPath, const QString &ExePath);

/// Undoes `RegisterFileType` for Extension (dots removed as there): deletes its extension package. When no
/// other registered extension names the same file type, the file type's package and desktop entry are deleted
/// and the entry is taken out of mimeapps.list too, so nothing of the registration is left. Then runs
/// update-mime-database as `RegisterFileType` does. Nothing happens for an extension that is not registered
/// or not valid. Raises `EInOutError` when a file cannot be deleted or rewritten, ECustomException when there
/// is no usable home. Main thread.
void UnregisterFileType(const QString &Extension);

/// Clears List, then adds every extension (with its dot, spelled as its glob has it, each once regardless of
/// letter case) that the user's MIME packages ($XDG_DATA_HOME/mime/packages/*.xml, in name order) map to a
/// MIME type whose default application in the user's mimeapps.list is a desktop entry of the user's
/// applications folder whose Exec runs ExePath (compared exactly, after making both absolute). With a
/// FileTypeName, only extensions of that file type's MIME type (`FileTypeMimeType`) count. Only globs of the
/// form "*.<extension>" with a valid extension count. Files or entries that cannot be read are skipped;
/// without a usable home the list stays empty. Main thread.
void GetRegisteredExtensions(QStringList &List, const QString &ExePath, const QString &FileTypeName = QString());
