// Reading and writing the text files of editor documents (SQL tabs, the Scripting tab).
#pragma once

#include <QString>

/// Writes Text as UTF-8 to FileName through a temporary file in the same folder that is renamed over the old
/// file only when everything was written, so that a failure never leaves a half-written file. Creates the
/// folder when it is missing. False when the file cannot be written (the old file is then untouched). Main
/// thread.
bool WriteDocumentFile(const QString &FileName, const QString &Text);
/// Reads the UTF-8 text of FileName into Text; false (Text unchanged) when it cannot be read.
bool ReadDocumentFile(const QString &FileName, QString &Text);
/// Asks for a document file with the open or save dialog (the save dialog asks before overwriting), offering
/// files of Extension ("sql") under FilterLabel and all files. It starts in FileName's folder when that file
/// exists, else in the folder remembered under FolderKey; false on cancel. The chosen file is put in FileName
/// and its folder remembered under FolderKey.
bool SelectDocumentFileName(QString &FileName, bool IsSave, const QString &Extension, const QString &FilterLabel,
                            const QString &FolderKey);
