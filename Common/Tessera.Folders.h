// The program's data folders: per-user and all-users folders of this edition, or the executable's folder when
// the start-up file asks for portable mode.
#pragma once

#include "Orlo.AppFolders.h"

#include <QString>

/// The "Portable" switch as read at start-up (`InitializeTesseraFolders`); false before. Any thread.
bool PortableMode();
/// Replaces the portable switch (start-up and tests).
void SetPortableMode(bool Value);

/// Reads section "Settings" key "Portable" of the start-up file (`StartupFileName`): any non-zero integer is
/// on; a missing file or key, or a value that is not an integer, is off. Never throws.
bool ReadPortableSwitch();

/// The edition's sub-folder below a data folder: "Tessera/Meridian 5 - 64bit/" (the 32-bit build says
/// "32bit").
QString TesseraAppDir();

/// The program's folder service: portable per `PortableMode`, sub-folder `TesseraAppDir`.
class TTesseraAppFolders : public TAppFolders {
public:
  /// `PortableMode()`.
  bool IsPortable() override;
  /// `TesseraAppDir()`.
  QString GetAppDir() override;
};

/// The per-user data folder, ending with "/": $XDG_DATA_HOME (or ~/.local/share) + "/Tessera/Meridian 5 -
/// 64bit/", or the executable's folder in portable mode. Computed on every call, nothing is created. Throws
/// ECustomException when no usable home is set (never answers a relative path). Any thread.
QString GetUserDataFolder();

/// The all-users data folder, ending with "/": "/etc/xdg/Tessera/Meridian 5 - 64bit/" (read-only presets),
/// or the executable's folder in portable mode. Never throws. Any thread.
QString GetCommonDataFolder();

/// Fixes the data folders at start-up: sets `PortableMode` from `ReadPortableSwitch` and installs a
/// `TTesseraAppFolders` as `AppFolders`. In portable mode an executable folder that is not writable is
/// reported on standard error (the program's data cannot be saved there). Main thread, after
/// `RegisterOrloSystem`.
void InitializeTesseraFolders();
/// Undoes `InitializeTesseraFolders`: portable mode off and the base `TAppFolders` back in `AppFolders`.
void FinalizeTesseraFolders();
