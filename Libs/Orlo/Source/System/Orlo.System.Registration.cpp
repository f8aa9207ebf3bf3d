#include "Orlo.System.Registration.h"

#include "Orlo.AppFolders.h"
#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.GUIDVariant.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.h"
#include "Orlo.System.SmartReferences.h"
#include "Orlo.System.TaskPool.h"

void RegisterOrloSystem() {
  InitializeAppFolders();
  InitializeRtti();
  InitializeSmartReferences();
  InitializeGUIDVariant();
  InitializeStorageOptions();
  InitializeOrloTaskPool();
  InitializeOrloAsync();
}

void UnregisterOrloSystem() {
  FinalizeOrloAsync();
  FinalizeOrloTaskPool();
  FinalizeServiceRegistry();
  FinalizeGUIDVariant();
  FinalizeSmartReferences();
  FinalizeRtti();
  FinalizeAppFolders();
}
