// Start-up and shutdown of the foundation library, in a fixed order (no static initialisation).
#pragma once

/// Does what the foundation units do at initialization, in unit order. Called once by the program's start-up
/// and by test programs' main(), on the main thread, after the QCoreApplication exists. `AppFolders` gets the
/// base `TAppFolders` here; the log file is not started here, because it must wait until the application has
/// fixed its data folders: the start-up calls `StartLogFile` afterwards (see Tessera.Registration.h).
void RegisterOrloSystem();
/// Undoes `RegisterOrloSystem` in reverse order.
void UnregisterOrloSystem();
