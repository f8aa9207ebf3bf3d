// The driver that captures the engine's table of interface routines once a library is loaded.
#pragma once

#include "Orlo.SQLite3.Driver.h"

struct sqlite3_api_routines;

/// A driver that, right after a library is loaded, captures the engine's routine table (the structure an
/// extension entry point receives as its third argument), so that tools can call an extension's entry point
/// themselves. The table belongs to the engine and is read-only: a tool that wants to watch what an extension
/// registers hands the entry point a patched copy, never the table itself.
///
/// One process-wide lock (`Lock`/`Unlock`, recursive) guards every temporary change of the engine's
/// automatic-extension list and of the captured table. Main thread, except the lock.
class TSQLite3DriverHack : public TSQLite3Driver {
  Q_OBJECT
public:
  /// An unloaded driver.
  Q_INVOKABLE explicit TSQLite3DriverHack(QObject *Parent = nullptr);
  /// Unloads the library.
  ~TSQLite3DriverHack() override;

  /// Takes the process-wide lock (recursive).
  static void Lock();
  /// Releases the process-wide lock.
  static void Unlock();

  /// The engine's routine table; null while no library is loaded. Valid from the end of a load to the start of
  /// the next unload.
  const struct sqlite3_api_routines *sqlite3_api_routines = nullptr;

protected:
  /// The inherited step (keywords), then `CaptureAPIRoutines` under the lock (released also on failure).
  void AfterLoadLibrary() override;
  /// Forgets the routine table, then the inherited step.
  void BeforeUnloadLibrary() override;
  /// Registers a capturing automatic extension, opens a read-only ":memory:" connection (which runs it), keeps
  /// the table it received and closes the connection. Whatever happened, the engine's automatic-extension list
  /// is then reset (which also removes any other automatic extension registered at that moment). Raises
  /// `EAssertionFailed` when nothing was captured. Called with the lock held.
  virtual void CaptureAPIRoutines();
};

/// Initialization of this unit: makes `TSQLite3DriverHack` the class of the process-wide driver. Called by
/// `RegisterOrloData` after `InitializeSQLite3Driver`.
void InitializeSQLite3DriverHackAPI();
