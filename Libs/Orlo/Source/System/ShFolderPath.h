// The user's and the machine's application-data folders (XDG base directories).
#pragma once

#include <QString>

/// Shell folder identifiers understood by `GetShellFolder`.
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;

/// The folder of a shell folder identifier, without a trailing "/": `CSIDL_APPDATA` gives
/// `GetAppDataFolder`, `CSIDL_COMMON_APPDATA` gives `GetCommonAppDataFolder`. Throws ECustomException for
/// any other identifier and when the folder cannot be determined. Any thread.
QString GetShellFolder(int CSIDL);

/// The user's data folder without a trailing "/": $XDG_DATA_HOME when it is set to an absolute path,
/// otherwise $HOME/.local/share (a relative or empty XDG_DATA_HOME is ignored, as the XDG base-directory rules ask).
/// Throws ECustomException ("Cannot determine the user data folder: ...") when neither XDG_DATA_HOME nor HOME
/// is an absolute path: a relative answer would put user data below the current directory. The environment is
/// read on every call. Any thread.
QString GetAppDataFolder();

/// The machine-wide configuration folder, "/etc/xdg" (read-only presets for all users). Never throws.
QString GetCommonAppDataFolder();
