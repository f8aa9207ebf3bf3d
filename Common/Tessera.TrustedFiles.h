// The check made before native code named by the settings (an SQLite library, an extension) is loaded.
#pragma once

#include <QString>

/// True when LibraryName may be loaded: a bare name (no "/") is left to the system loader, which searches only
/// the system's library folders; a path must name a regular file (after following links) owned by the current
/// user or by root that neither group nor others may write. False for an empty name and for a path that does
/// not exist. Any thread.
bool IsTrustedLibrary(const QString &LibraryName);
