// Where the start-up switches file lies: beside the executable, named after it.
#pragma once

#include <QString>

/// The executable's full path: the one set with `SetExecutableFileName`, otherwise
/// QCoreApplication::applicationFilePath() (or /proc/self/exe before the application object exists). Any
/// thread; never throws.
QString ExecutableFileName();

/// Replaces the executable path that the start-up file and portable mode are derived from (start-up code and
/// tests). An empty text goes back to the real executable. Any thread.
void SetExecutableFileName(const QString &FileName);

/// The folder holding the executable, ending with "/".
QString ExecutableFolder();

/// The start-up file: the executable's full path followed by ".ini" (Linux executables carry no extension to
/// replace, and a dot in their name is part of the name). Read with `TIniFile`; a missing file means every
/// switch keeps its default. Any thread; never throws.
QString StartupFileName();
