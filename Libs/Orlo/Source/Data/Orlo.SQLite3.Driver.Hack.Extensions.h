// The driver that keeps its own list of the automatic extensions it registered.
#pragma once

#include "Orlo.SQLite3.Driver.Hack.API.h"

#include <memory>

class TExtensionList;

/// The driver class the program uses: besides capturing the routine table, it keeps the automatic
/// extensions it registered (file, entry point, module and entry-point address, in registration order), so
/// that the list can be shown, stored and restored after a temporary change. Main thread.
class TSQLite3DriverHackExtensions : public TSQLite3DriverHack {
  Q_OBJECT
public:
  /// An unloaded driver with an empty list of automatic extensions.
  Q_INVOKABLE explicit TSQLite3DriverHackExtensions(QObject *Parent = nullptr);
  /// Unloads the library (which frees the automatic extensions), then frees the list.
  ~TSQLite3DriverHackExtensions() override;

  /// The automatic extensions this driver registered, each with `Auto` true and its module handle and
  /// entry-point address filled in. Owned by the driver.
  TExtensionList *AutoExtensions() const { return FAutoExtensions.get(); }

  /// As the inherited operation, and keeps the entry in `AutoExtensions`: an entry equal to one already there
  /// (same file name, entry point ignoring case) is not added again and its module reference is released, the
  /// earlier entry staying. Raises the inherited exceptions; nothing is registered or added then.
  void sqlite3drv_auto_load_extension(const QString &FileName, const QString &EntryPoint) override;
  /// The inherited step (engine reset, `OnAutoExtensionsChanged`), then frees the automatic extensions (their
  /// modules released, the list cleared, `OnAutoExtensionsChanged` again). Connections opened while an
  /// extension was registered must be reopened before use: what the extension registered in them refers to a
  /// released module.
  void sqlite3drv_reset_auto_extension() override;

protected:
  /// Frees the automatic extensions, then the inherited step.
  void BeforeUnloadLibrary() override;

private:
  void FreeAutoExtensions();

  std::unique_ptr<TExtensionList> FAutoExtensions;
};

/// Initialization of this unit: makes `TSQLite3DriverHackExtensions` the class of the process-wide driver.
/// Called by `RegisterOrloData` after `InitializeSQLite3DriverHackAPI`.
void InitializeSQLite3DriverHackExtensions();
