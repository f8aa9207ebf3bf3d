// Start-up and shutdown of the application's own units, in a fixed order after the foundation library.
#pragma once

/// The application's unit initialization. The start-up sequence is, on the main thread after the
/// QCoreApplication exists:
///   1. `RegisterOrloSystem()`: the foundation's units; among them the base `TAppFolders` in `AppFolders`.
///   2. `RegisterTesseraCommon()`: `InitializeTesseraFolders` (portable switch, `TTesseraAppFolders`), then
///      `StartLogFile` (which needs the final data folders), then the application's other units.
///   3. The program body; it sets `TLogging::SetLoggingReady(true)` once the application object is set up.
/// Shutdown runs `UnregisterTesseraCommon()` then `UnregisterOrloSystem()`. Throws ECustomException when the
/// log file is switched on but no user data folder can be determined (no usable home).
void RegisterTesseraCommon();
/// Undoes `RegisterTesseraCommon` in reverse order: the log ends with "Program stopped", then the data
/// folders go back to the foundation's defaults.
void UnregisterTesseraCommon();
