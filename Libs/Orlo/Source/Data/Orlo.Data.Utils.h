// Identifier quoting and name helpers, SQL date-time texts, SQL literal conversions and the blob size limit.
#pragma once

class TField;

#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Platform.Types.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// ---------------------------------------------------------------------------------------------------------
// Identifier quoting. Every function is pure apart from reading the process-wide quote pair; none raises.
// "ASCII case" below means that only the letters A-Z and a-z are folded (a Turkish locale changes nothing).
// A name is "quoted" only when the whole text is one well-formed quoted identifier: enclosed in "[" "]" with
// no "]" inside, or in double quotes, back quotes or single quotes with every inner occurrence of that quote
// character doubled.
// ---------------------------------------------------------------------------------------------------------

/// The process-wide identifier quote pair (opening and closing character); "[]" at start. Any thread.
QString IdentifierQuoteChars();
/// Replaces the quote pair (the settings' quote style: "[]" or two double quotes). A Value whose length is
/// not 2 switches quoting off: `QuoteIdentifier` then returns names unchanged. Meant for the main thread;
/// readers on other threads see either the old or the new pair, never a mix.
void SetIdentifierQuoteChars(const QString &Value);

/// True when A and B have the same length and are equal after folding ASCII case (`SameTextAscii`).
bool SameTextLower(QStringView A, QStringView B);
/// Text without the characters up to and including the blank (spaces, line breaks and other control
/// characters) at either end, as the platform's Trim; other white space (a no-break space) stays.
QStringView TrimBlanksAndControls(QStringView Text);
/// True when Name is not empty, does not start with a digit, has no character below 128 other than the
/// digits, the ASCII letters and "_", and is not a keyword of the loaded engine (`IsSQLiteKeyword`, any
/// letter case). So "Größe" and "main" are plain; "a b", "a-b", "1a", "select", "order" and "current_date"
/// are not. Any thread.
bool IsPlainIdentifier(QStringView Name);
/// True when Name is one well-formed quoted identifier (see above). A single character is never quoted.
bool IsQuotedIdentifier(QStringView Name);
/// Name enclosed in Pair (two characters; any other length gives Name unchanged). Inner occurrences of the
/// closing character are doubled. Brackets cannot escape "]", so with the pair "[]" a name holding "[" or
/// "]" is enclosed in double quotes instead, with inner double quotes doubled.
QString QuoteWithChars(const QString &Name, const QString &Pair);
/// `QuoteWithChars` with the process-wide pair.
QString QuoteWithIdentifierChars(const QString &Name);
/// Name unchanged when its trimmed text is "*", when it already is a quoted identifier in brackets, double
/// quotes or back quotes; a name in single quotes (which SQLite would read
/// as a string in an expression) is unquoted and quoted again with the pair; any other name is enclosed in
/// the pair (`QuoteWithIdentifierChars`). The empty name gives the bare pair. When the process-wide pair is not
/// two characters (cleared at shutdown), double quotes stand in: a name is never written unquoted.
QString QuoteIdentifier(const QString &Name);
/// The text between the quotes of a quoted identifier, doubled quote characters undoubled (brackets hold
/// their text unchanged); any other Name (also a malformed one such as `"a"b"`) unchanged.
QString UnquoteIdentifier(const QString &Name);
/// Unquotes Name, then returns the result as it is when it is plain, else enclosed in the pair. The empty
/// name comes back quoted; a bare "*" stays as it is, while a quoted one (a column named "*") is quoted.
QString QuoteIdentifierIfNeeded(const QString &Name);
/// Quotes a raw name (the text as the engine stores it, already unquoted) with the pair, or double quotes
/// when the pair is cleared. Unlike `QuoteIdentifier`, text that looks quoted ("[x]", "\"x\"") is a name of
/// its own and is enclosed again, and "*" is a name, not the wildcard.
QString QuoteRawName(const QString &Name);
/// A raw name as it is when plain (`IsPlainIdentifier`), else `QuoteRawName`.
QString QuoteRawNameIfNeeded(const QString &Name);
/// `QuoteRawName`(Name), preceded by `QuoteRawName`(Schema) and "." unless Schema is empty. Both are raw.
QString QuoteRawObjectName(const QString &Schema, const QString &Name);
/// As `QuoteRawObjectName`, each part quoted only when it is not plain.
QString QuoteRawObjectNameIfNeeded(const QString &Schema, const QString &Name);
/// As `QuoteIdentifierIfNeeded`, but the empty name stays empty.
QString QuoteNonEmptyIdentifierIfNeeded(const QString &Name);

/// The next part of a dot-qualified name, starting at the 1-based position Index: the text up to the next
/// "." outside quotes (brackets, double quotes, back quotes, single quotes), unquoted. Index moves past that
/// "." (or to the length + 1 at the end). An Index past the end gives the empty text.
QString NextNamePart(const QString &Text, qsizetype &Index);
/// Splits Name at the first "." outside quotes into Schema and ObjectName, both unquoted; without such a dot
/// Schema is empty and ObjectName is the whole unquoted Name. The text after the first dot is kept whole as
/// the object name (a third part is never dropped).
void SplitObjectName(const QString &Name, QString &Schema, QString &ObjectName);
/// Splits Name into up to three parts aligned to the right: one part is the column, two are table and
/// column, three are schema, table and column; text after the second dot stays in the column. Parts are
/// unquoted; missing parts are empty.
void SplitColumnName(const QString &Name, QString &Schema, QString &Table, QString &Column);
/// `QuoteIdentifier`(Name), preceded by `QuoteIdentifier`(Schema) and "." unless Schema is empty (empty
/// text or an empty quoted name).
QString QuoteObjectName(const QString &Schema, const QString &Name);
/// `QuoteIdentifier`(Column), preceded by `QuoteIdentifier`(Table) and "." unless Table is empty.
QString QuoteColumnName(const QString &Table, const QString &Column);
/// `QuoteColumnName`(Table, Column), preceded by `QuoteIdentifier`(Schema) and "." unless Schema is empty.
QString QuoteColumnName(const QString &Schema, const QString &Table, const QString &Column);
/// As `QuoteObjectName` with `QuoteIdentifierIfNeeded` for both parts.
QString QuoteObjectNameIfNeeded(const QString &Schema, const QString &Name);
/// Splits Name (`SplitObjectName`) and quotes both parts with the pair; the parts are already unquoted, so
/// their text is never taken for quotes again. A bare "*" part stays the wildcard ("t.*"); a quoted "*" is a
/// name and is quoted.
QString QuoteQualifiedName(const QString &Name);
/// Splits Name (`SplitColumnName`) and quotes every present part with the pair (a bare "*" part stays).
QString QuoteQualifiedColumnName(const QString &Name);
/// Splits Name (`SplitObjectName`) and quotes each part only when it is not plain (a bare "*" part stays).
QString QuoteQualifiedNameIfNeeded(const QString &Name);

/// The next item of a delimited list of names, from the 1-based position Index: the text up to the next
/// Delimiter that stands outside brackets and double quotes, trimmed and unquoted. Index moves past the
/// delimiter (or to the length + 1 at the end).
QString NextListItem(const QString &Values, qsizetype &Index, QChar Delimiter);
/// Clears List and appends every item of Values (`NextListItem`) in order. Empty Values give no items.
void SplitIdentifierList(const QString &Values, QStringList &List, QChar Delimiter);
/// Applies `QuoteIdentifier` to every string of List, in place.
void QuoteIdentifierList(QStringList &List);
/// Applies `QuoteIdentifierIfNeeded` to every string of List, in place.
void QuoteIdentifierListIfNeeded(QStringList &List);
/// Applies `UnquoteIdentifier` to every string of List, in place.
void UnquoteIdentifierList(QStringList &List);
/// The items of List, each quoted always (`QuoteIdentifier`) or only when needed, joined by Delimiter, with
/// a blank after each delimiter when it is ",".
QString JoinIdentifierList(const QStringList &List, bool QuoteAlways, QChar Delimiter);

/// `SameTextLower`(A, B), or failing that the same test on both unquoted.
bool SameIdentifier(const QString &A, const QString &B);
/// `SameTextLower`(A, B), or failing that the same test after `QuoteQualifiedColumnName` of both.
bool SameColumnName(const QString &A, const QString &B);
/// Case-sensitive: equal texts, or equal after `QuoteQualifiedName` of both. Otherwise the same with
/// `SameTextLower`.
bool SameObjectName(const QString &A, const QString &B, bool CaseSensitive);
/// True when some item of List is `SameIdentifier` with Name.
bool ContainsIdentifier(const QStringList &List, const QString &Name);
/// True when some item of List is `SameColumnName` with Name.
bool ContainsColumnName(const QStringList &List, const QString &Name);
/// Schema, or "main" when it is empty.
QString SchemaOrMain(const QString &Schema);
/// Splits Name; an empty schema becomes "main"; both parts quoted only when needed ("t" gives "main.t").
QString FullObjectName(const QString &Name);
/// Splits Name; when the schema is "main" (ASCII case, quoted or not) the object name quoted only when
/// needed; otherwise Name unchanged.
QString ShortObjectName(const QString &Name);
/// True when `SplitColumnName` gives a non-empty table part.
bool HasTableQualifier(const QString &Name);
/// Sort comparison of the items I and J of List: both unquoted, compared folding ASCII case. Negative, zero
/// or positive. I and J must be valid indexes.
int CompareUnquotedNames(const QStringList &List, qsizetype I, qsizetype J);

// ---------------------------------------------------------------------------------------------------------
// Date and time texts. A date-time is the platform's day number (days since 1899-12-30; the fraction, taken
// as absolute for negative values, is the time of day, rounded to the millisecond). The separators are
// fixed, whatever the locale. A value that is not a number or lies outside 0001-01-01 .. 9999-12-31 raises
// `EConvertError` "'<value>' is not a valid date and time".
// ---------------------------------------------------------------------------------------------------------

/// "yyyy-mm-dd".
QString DateToSQLText(TDateTime Value);
/// "hh:nn:ss.zzz".
QString TimeToSQLText(TDateTime Value);
/// "yyyy-mm-dd hh:nn:ss.zzz".
QString DateTimeToSQLText(TDateTime Value);
/// "yyyy-mm-ddThh:nn:ss.zzz".
QString DateTimeToISO8601Text(TDateTime Value);
/// Value + 2415018.5.
double DateTimeToJulianDay(TDateTime Value);
/// 100-nanosecond ticks since 0001-01-01 00:00: Value x 864000000000 rounded (ties to even) plus
/// 599264352000000000. Raises `EConvertError` (as above) when Value is not a number or too large for the
/// result.
qint64 DateTimeToMicrosoftTicks(TDateTime Value);
/// Value - 2415018.5.
TDateTime JulianDayToDateTime(double Value);
/// (Value - 599264352000000000) / 864000000000: the date-time of a count of 100-nanosecond ticks since
/// 0001-01-01 00:00.
TDateTime MicrosoftTicksToDateTime(qint64 Value);
/// A stored number read as a date-time by Kind: a Julian day; Unix seconds rounded to whole seconds (ties to
/// even); Unix milli- or microseconds rounded to whole milli- or microseconds, so the sub-second part is kept;
/// the day number itself (`ntBorland`); Microsoft ticks rounded to whole ticks. Unix counts are universal time
/// read without any time-zone shift (1970-01-01 00:00 is day 25569). Raises `EConvertError` "'<value>' is not
/// a valid date and time" for a value that is not a number or cannot stand for a tick count.
TDateTime NumberToDateTime(double Value, TNumTimeType Kind);
/// A stored integer read as a date-time by Kind, as `NumberToDateTime`; milli- and microseconds keep their
/// sub-second part exactly.
TDateTime Int64ToDateTime(qint64 Value, TNumTimeType Kind);
/// Whole seconds, milliseconds or microseconds (by Kind: `ntUnixTimeSec`, `ntUnixTimeMilliSec`,
/// `ntUnixTimeMicroSec`) between 1970-01-01 00:00 and Value, rounded to the nearest unit (ties to even), with
/// no time-zone shift. Raises `EConvertError` (as the texts above) for a value that is not a number or gives a
/// count outside 64 bits; another Kind raises the assertion error.
qint64 DateTimeToUnixTime(TDateTime Value, TNumTimeType Kind);
/// Reads a date-time stored as text in any of the program's forms; never raises, and gives day 0 when the
/// text is empty or cannot be read:
/// 1. a number in the user's locale format is read by `NumberToDateTime` with Kind;
/// 2. a final "Z" or "z" is dropped (the time is then read as written);
/// 3. a compact date "yyyymmdd" (first digit 1 or 2) gets its "-" separators, and compact seconds after the
///    last ":" ("ss" followed by a digit) get their ".";
/// 4. a text with an upper-case "T" is read as ISO 8601 (`ISO8601ToDateTime`);
/// 5. otherwise "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss[.zzz]]" or "hh:nn[:ss[.zzz]]" (a time alone is a time of
///    day on day 0); fewer than three fraction digits are tenths or hundredths (".5" is 500 ms).
TDateTime TextToDateTime(const QString &Text, TNumTimeType Kind);
/// Parses an ISO 8601 date, date and time, or time of day into milliseconds since 1970-01-01 00:00 universal
/// time. Dates: yyyy, yyyy-mm, yyyy-mm-dd, yyyymmdd, yyyy-ddd, yyyyddd, yyyy-Www[-d], yyyyWww[d]; times (after
/// "T", "t" or a blank, or alone after a leading "T" or as "hh:..."): hh, hh:mm, hh:mm:ss, hhmm, hhmmss, "-"
/// for a left-out hour or minute, a fraction after "," or "." giving milliseconds; a zone after a date: "Z",
/// "+hh", "+hh:mm", "+hhmm" (or "-"). The extended ("-", ":") and basic forms are not mixed. A text without
/// zone is local time at its own date (the system's time-zone rules for that date). False (MSecs untouched)
/// for anything else or a value out of range.
bool TryParseISO8601(const QString &Text, qint64 &MSecs);
/// `TryParseISO8601`, then the universal time converted to local time by the system's rules for that date.
/// False and day 0 on failure.
bool TryISO8601ToDateTime(const QString &Text, TDateTime &Value);
/// `TryISO8601ToDateTime`'s value; day 0 when the text cannot be read.
TDateTime ISO8601ToDateTime(const QString &Text);
/// Minutes to add to local time to get universal time, for the system time zone's state now (-60 in a zone
/// one hour east of Greenwich).
int GetLocalTimeZoneBias();
/// True when the date exists (years 1 to 9999, Gregorian leap years); then Value is its day number.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Value);
/// True for a valid time of day (hours 0-23, minutes and seconds 0-59, milliseconds 0-999); then Value is its
/// fraction of a day.
bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, TDateTime &Value);

// ---------------------------------------------------------------------------------------------------------
// SQL literals and hexadecimal text. Conversion failures raise `EConvertError` "Conversion error hex to
// string".
// ---------------------------------------------------------------------------------------------------------

/// Raises `EConvertError` "Conversion error hex to string".
[[noreturn]] void RaiseHexConversionError();
/// 0-9 give 0 to 9, A-F and a-f give 10 to 15; any other character raises the conversion error.
int HexCharToNibble(QChar C);
/// Nibble of High x 16 + nibble of Low; raises the conversion error for a non-hexadecimal character.
quint8 HexPairToByte(QChar High, QChar Low);
/// One byte per pair of hexadecimal digits, in order; an odd length or a non-hexadecimal character raises
/// the conversion error. The empty text gives no bytes.
QByteArray HexToBytes(QStringView Text);
/// Two upper-case hexadecimal digits per byte, high nibble first.
QString BytesToHex(const QByteArray &Bytes);
/// True when Text has at least 3 characters, starts with "x'" or "X'" and ends with "'".
bool IsBlobLiteral(QStringView Text);
/// A blob literal gives the bytes of the hexadecimal digits between "x'" and the final "'" (raising the
/// conversion error for bad digits); a text of more than one character enclosed in single quotes gives the
/// UTF-8 bytes of the text between them with every doubled quote ('') undoubled; any other text gives its
/// UTF-8 bytes.
QByteArray LiteralToBytes(const QString &Text);
/// "x'" + `BytesToHex` + "'"; no bytes give the empty text literal "''".
QString BytesToBlobLiteral(const QByteArray &Bytes);
/// `BytesToBlobLiteral` of the GUID's 16 bytes in memory order (first group 4 bytes little-endian, the next two
/// 2 bytes each little-endian, the last 8 as they stand).
QString GUIDToBlobLiteral(const TGUID &Guid);
/// The SQL literal that reproduces the field's current value: "null" for null; texts in single quotes (inner
/// quotes doubled); integers as their text; Booleans "1" or "0"; floats and currency as the shortest text that
/// reads back to the same double ("." separator, no grouping); dates, times and date-times as their SQL texts
/// in single quotes; blobs and graphics as blob literals; GUIDs as the dataset gives them (a stored text quoted,
/// or a blob literal). False, Text untouched, for a type without literal.
bool FieldToSQLLiteral(TField *Field, QString &Text);
/// The shortest text that reads back to the same double, with "." and no grouping (exponent form for very
/// large or small values).
QString FloatToSQLText(double Value);

// ---------------------------------------------------------------------------------------------------------
// Process-wide limit.
// ---------------------------------------------------------------------------------------------------------

/// The largest BLOB, in bytes, that the page loader loads at once with its page; 100000 at start. Any thread.
int MaxBlobSize();
/// Replaces `MaxBlobSize` (written by the application's settings).
void SetMaxBlobSize(int Value);
/// Whether the data grids' scroll bars move the rows while the thumb is dragged; on at start. Any thread.
bool GridThumbTracking();
/// Replaces `GridThumbTracking` (written by the application's settings).
void SetGridThumbTracking(bool Value);
