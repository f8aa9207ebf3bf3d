#include "Orlo.SQLite3.Driver.Hack.Extensions.h"

#include "Orlo.SQLite3.Extensions.h"

#include "Platform.SysUtils.h"

#include <dlfcn.h>

TSQLite3DriverHackExtensions::TSQLite3DriverHackExtensions(QObject *Parent)
    : TSQLite3DriverHack(Parent), FAutoExtensions(std::make_unique<TExtensionList>()) {}

TSQLite3DriverHackExtensions::~TSQLite3DriverHackExtensions() { sqlite3drv_unload_library(); }

void TSQLite3DriverHackExtensions::sqlite3drv_auto_load_extension(const QString &FileName,
                                                                  const QString &EntryPoint) {
  ORLO_ASSERT(DriverLoaded());
  void *Address = nullptr;
  void *Module = OpenExtensionModule(FileName, EntryPoint, Address);
  auto Extension = std::make_unique<TSQLiteExtension>(FileName, EntryPoint, true);
  Extension->ExtensionHandle = Module;
  Extension->EntryPointAddr = Address;
  try {
    if (FAutoExtensions->Add(std::move(Extension)) < 0)
      dlclose(Module);
  } catch (...) {
    dlclose(Module);
    throw;
  }
  // The engine ignores an entry point it already holds.
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(Address));
  DoAutoExtensionsChanged();
}

void TSQLite3DriverHackExtensions::sqlite3drv_reset_auto_extension() {
  TSQLite3DriverHack::sqlite3drv_reset_auto_extension();
  FreeAutoExtensions();
}

void TSQLite3DriverHackExtensions::BeforeUnloadLibrary() {
  FreeAutoExtensions();
  TSQLite3DriverHack::BeforeUnloadLibrary();
}

void TSQLite3DriverHackExtensions::FreeAutoExtensions() {
  // The engine must not keep addresses inside modules that are about to be closed: the engine is not always
  // shut down after this (another driver or component may still use it).
  if (FAutoExtensions->Count() > 0 && sqlite3_reset_auto_extension)
    sqlite3_reset_auto_extension();
  for (const TSQLiteExtension *Extension : *FAutoExtensions)
    if (Extension->ExtensionHandle)
      dlclose(Extension->ExtensionHandle);
  FAutoExtensions->Clear();
  DoAutoExtensionsChanged();
}

void InitializeSQLite3DriverHackExtensions() {
  SQLite3DriverList().SetDriverClass(&TSQLite3DriverHackExtensions::staticMetaObject);
}
