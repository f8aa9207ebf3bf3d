// Routines several windows share: registered extensions and the database file filter, typed parameter
// values, the BEGIN check of script files, the exported-routine check of libraries and recent-item lists.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QIODevice;
class TEncoding;
class TStringList;

/// Clears Strings, then adds every extension (with its dot, as registered) that the user's registrations map
/// to the file type "sqlitedb" opening with ExeName (`GetRegisteredExtensions`). Unreadable registrations are
/// skipped; without a usable home the list stays empty. Main thread.
void GetAssociatedExtensions(QStringList &Strings, const QString &ExeName);

/// The filter of the database open and save dialogs: "SQLite database files (<patterns joined by ", ">)|
/// <patterns joined by ";">|All files (*.*)|*.*", where the patterns are "*" before each extension of
/// `GetAssociatedExtensions` for the running program plus "*.db", "*.db3" and "*.sqlite", sorted without
/// regard to case, each once (letter case ignored). With nothing registered: "SQLite database files (*.db,
/// *.db3, *.sqlite)|*.db;*.db3;*.sqlite|All files (*.*)|*.*". The two captions pass through `Res` (localized).
/// Main thread.
QString GetDatabaseFileFilter();

/// True when Text has more than one character, starts with "0" and its second character is not the
/// process's decimal separator (the default `QLocale`'s): "007" and "0x1F" are, "0", "0.5" and "10" are not.
bool IsTextWithLeadingZero(const QString &Text);

/// The typed value of a literal the user typed, by the first rule that applies:
/// 1. "NULL" in any letter case: Null (a QVariant holding std::nullptr_t);
/// 2. two or more characters enclosed in "'": the text between them, with doubled quotes undoubled (QString);
/// 3. "x'...'" or "X'...'": the bytes of the hexadecimal digits (QByteArray); bad digits leave the text a string;
/// 4. `IsTextWithLeadingZero`: the text (QString), so leading zeros are kept;
/// 5. leading blanks, an optional sign and decimal digits that fit 32 bits: qint32;
/// 6. the same fitting 64 bits: qint64;
/// 7. a finite number in the process's number format (its decimal separator, no group separators): double;
/// 8. anything else: the text (QString).
/// Never raises.
QVariant TextToVariant(const QString &Text);

/// Whether the SQL script file opens a transaction itself: `ScriptStreamContainsBegin` of the file. Raises
/// `EInOutError` ("Cannot open file "<name>". <reason>") when the file cannot be opened. Main thread.
bool ScriptFileContainsBegin(const QString &FileName, const TEncoding *Encoding);
/// Above 10,485,759 bytes `ScriptChunksContainBegin`, otherwise `ScriptTextContainsBegin`, from the stream's
/// position.
bool ScriptStreamContainsBegin(QIODevice &Stream, const TEncoding *Encoding);
/// Reads the rest of Stream decoded with Encoding (the legacy 8-bit code page when nullptr; the encoding's own
/// byte-order mark skipped at the start), splits it into statements (`SplitSQLScript`) and answers true as
/// soon as a statement, the last one included, is a BEGIN statement (`IsBeginStatement`).
bool ScriptTextContainsBegin(QIODevice &Stream, const TEncoding *Encoding);
/// The same for large streams, never holding the whole text: reads 262,144 characters at a time, appends them
/// to the text carried over, splits it, tests every statement but the last and carries the last one over; at
/// the end the carried text is tested as one statement.
bool ScriptChunksContainBegin(QIODevice &Stream, const TEncoding *Encoding);
/// True when Statement is one BEGIN statement as SQLite reads it: BEGIN, optionally DEFERRED, IMMEDIATE or
/// EXCLUSIVE, optionally TRANSACTION and a transaction name, then nothing but ";" (words in any ASCII case,
/// comments ignored; quoted words are names, not keywords).
bool IsBeginStatement(const QString &Statement);

/// Whether the ELF shared library FileName exports a routine (a defined global or weak, visible function or
/// untyped symbol) named EntryPoint, exactly. The file's dynamic symbol table is read; no code of the library
/// runs and it is never loaded. 32- and 64-bit files of either byte order are read. False for a missing file,
/// a file that is no ELF shared library, a truncated or damaged file and an empty name. Never raises.
bool LibraryHasEntryPoint(const QString &FileName, const QString &EntryPoint);

/// Puts Item first in the recent-item list Strings, removing its other occurrences (compared exactly: file
/// paths differing in letter case are different files), and keeps at most the 10 newest entries. Nothing
/// for an empty Item.
void AddRecentItem(const QString &Item, QStringList &Strings);
/// The same on a string list.
void AddRecentItem(const QString &Item, TStringList &Strings);
