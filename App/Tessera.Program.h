// The program body: the order in which the process-wide services come up, the main window is made and shown,
// and everything is torn down again.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/// The splash screen's routines, installed by the about box's library; an empty routine does nothing.
struct TSplashRoutines {
  /// Makes the splash form (not shown yet), unless the command line says "-ns".
  std::function<void()> Make;
  /// Shows the splash form; called from the main view model's construction, only in the first instance and
  /// only when `Make` was called.
  std::function<void()> Show;
};

/// Replaces the splash routines (both empty: no splash screen). Main thread, before `RunProgram`.
void SetSplashRoutines(TSplashRoutines Routines);
/// The installed splash routines.
const TSplashRoutines &SplashRoutines();

/// Reading and writing the settings file: `Load` fills the settings object once it exists, before any window;
/// `Store` writes it at the end, after every window and view model stored its state. Empty routines do
/// nothing.
struct TSettingsFileRoutines {
  std::function<void()> Load;
  std::function<void()> Store;
};

/// Replaces the settings file routines (the default ones are `LoadTesseraSettings` and `SaveTesseraSettings`:
/// the per-user file, or the common preset). Main thread, before `InitializeProgram`.
void SetSettingsFileRoutines(TSettingsFileRoutines Routines);
/// The installed settings file routines.
const TSettingsFileRoutines &SettingsFileRoutines();

/// True when an argument is "-ns", compared without regard to case: no splash screen.
bool IsSplashSuppressed(const QStringList &Arguments);

/// The unit initialization of the whole program, in this order: the foundation (`RegisterOrloSystem`), the
/// binding, data and editor-model libraries, the application's units (data folders, then the log file, which
/// becomes the crash report's file), the Design tab's class, the settings object with the views' settings hook,
/// the settings file (`Load`), the user-interface framework and its libraries (controls, dialogs, object editor,
/// the database dialogs, the main window's pieces), the main window's view factory when none is registered yet.
/// The logging-ready switch stays off. Needs the `TOrloApplication`. Raises what the units raise (a missing home
/// folder with the log switched on, for one). Main thread, once.
void InitializeProgram();
/// Undoes `InitializeProgram` in reverse order: the object editor, the dialogs and the user-interface framework
/// (every window left is freed), the settings file is written (`Store`), the settings object freed, the
/// application's units (the log ends with "Program stopped"), the libraries (the view factories are forgotten
/// with the binding library). The logging-ready switch is off
/// afterwards. Main thread, once after `InitializeProgram`.
void FinalizeProgram();

/// Loads the language files (`TLocalizer::LoadLanguages`), sets the setting `Language` to "English" when it is
/// empty, then makes it the localizer's current and chosen language. Raises "Service factory not found" when
/// there is no settings object.
void SetupLanguage();

/// The program body on Arguments (the command line without the program's name): `SetupLanguage`, the
/// logging-ready switch on (lines logged before are dropped), the splash form made unless `IsSplashSuppressed`,
/// the main view model and its window made (`CreateViewModelAndView`), then the event loop until the main form
/// closes; a view model the closing did not free is freed afterwards. SIGTERM and SIGINT close the main form
/// as its close box does while the loop runs. An exception raised inside the loop is handled by the
/// application object and the loop goes on; one raised before the loop leaves this routine. Between
/// `InitializeProgram` and `FinalizeProgram`; main thread.
void RunProgram(const QStringList &Arguments);
/// `RunProgram` on the process's command line.
void RunProgram();

/// The whole process for main(): the crash report, the application object, `InitializeProgram`, `RunProgram`,
/// `FinalizeProgram`. An exception that escapes them is written as the crash report ("Exception", the message,
/// a backtrace) to the log and standard error, and the answer is 1; otherwise 0.
int TesseraMain(int &Argc, char **Argv);
