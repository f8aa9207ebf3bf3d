// Whole text files and streams read and written with an encoding.
#pragma once

#include <QtContainerFwd>
#include <QtGlobal>

class QIODevice;
class QString;
class TEncoding;

/// The size in bytes of the regular file FileName (symbolic links followed); 0 when there is no such file
/// (also for a folder).
qint64 GetFileSizeByName(const QString &FileName);

/// Writes Text to Stream at its position in Encoding (UTF-8 when nullptr; not owned): the encoding's
/// preamble (byte-order mark) when it has one, then the bytes. Text that gives no bytes writes nothing at all,
/// not even the mark. Throws `EInOutError` ("Stream write error") when the stream takes fewer bytes.
void SaveTextToStream(const QString &Text, QIODevice &Stream, const TEncoding *Encoding = nullptr);

/// Creates FileName (replacing an existing file) and writes Text as `SaveTextToStream` does, so that empty text
/// leaves an empty file. The text goes to a temporary file in the same folder that then replaces the old one
/// (where the folder is not writable, the file is written in place unless WriteInPlaceFallback is false), so a
/// failed save leaves the old file whole. Throws `EInOutError` ("Cannot create file "<name>". <reason>") when
/// the file cannot be written.
void SaveTextToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding = nullptr,
                    bool WriteInPlaceFallback = true);

/// Reads everything from the stream's position to its end as text (empty text when nothing is left). A
/// byte-order mark decides first: when the bytes begin with Encoding's own mark, or with the mark of UTF-8,
/// UTF-16 or UTF-32, the mark is skipped and its encoding decodes the rest, whatever Encoding says. Without a
/// mark the bytes are decoded with Encoding (not owned), or with the legacy 8-bit code page when it is
/// nullptr. Invalid bytes become replacement characters. Throws `EInOutError` ("Stream read error") when the
/// stream is not open for reading or a file fails while it is read.
QString LoadTextFromStream(QIODevice &Stream, const TEncoding *Encoding);

/// The whole file as text: when Encoding is nullptr, `DetectFileEncoding` chooses it first; then
/// `LoadTextFromStream` (so a byte-order mark still decides first). Throws `EInOutError` ("Cannot open file
/// "<name>". <reason>") when the file is missing or cannot be opened.
QString LoadTextFromFile(const QString &FileName, const TEncoding *Encoding);

/// `LoadTextFromFile` with the encoding that `DetectFileEncoding` gives for the file.
QString LoadTextFromFile(const QString &FileName);

/// Replaces Strings with the lines of `LoadTextFromFile` (FileName): split at CR LF, LF or CR, a line break at
/// the very end making no empty last line. Throws as `LoadTextFromFile`.
void LoadStringsFromFile(QStringList &Strings, const QString &FileName);
