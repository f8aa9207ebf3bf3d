// Files only their owner may read: a private temporary file written in full beside the file it will become.
#pragma once

#include <QByteArray>
#include <QString>

/// The system's text for the error number Error.
QString ErrnoText(int Error);

/// Creates a new temporary file beside FileName (its name followed by ".tmp-" and six random characters), readable
/// and writable by its owner only, writes Bytes to it and makes them reach the disk. Answers 0 and the file's
/// path in Temporary; on failure answers the error number and leaves no file behind. The caller renames or links
/// the file to its place and removes it when that fails.
int WritePrivateTemporaryFile(const QString &FileName, const QByteArray &Bytes, QByteArray &Temporary);
