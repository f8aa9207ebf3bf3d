/*
 * Brings the foundation library's shared global services up and down through two ordered lists of
 * calls. The application folders are set up first and released last, and the encoding detector is
 * installed last and reset first, so it goes before the services set up ahead of it.
 */
#include "Orlo.System.Registration.h"

#include "Orlo.AppFolders.h"
#include "Orlo.ClipObjects.h"
#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Encoding.Chsdet.h"
#include "Orlo.System.GUIDVariant.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.h"
#include "Orlo.System.SmartReferences.h"
#include "Orlo.System.TaskPool.h"

void RegisterOrloSystem() {
  InitializeAppFolders();
  InitializeRtti();
  InitializeClipObjects();
  InitializeSmartReferences();
  InitializeGUIDVariant();
  InitializeStorageOptions();
  InitializeOrloTaskPool();
  InitializeOrloAsync();
  SetEncodingDetector(TEncodingDetectorChsdet::Class());
}

void UnregisterOrloSystem() {
  ResetEncodingDetector();
  FinalizeOrloAsync();
  FinalizeOrloTaskPool();
  FinalizeServiceRegistry();
  FinalizeGUIDVariant();
  FinalizeSmartReferences();
  FinalizeRtti();
  FinalizeAppFolders();
}
