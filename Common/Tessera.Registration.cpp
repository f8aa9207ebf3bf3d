#include "Tessera.Registration.h"

#include "Tessera.FileAssociations.h"
#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"

#include "Orlo.Profiler.h"
#include "Orlo.System.Logging.LogFile.h"

void RegisterTesseraCommon() {
  InitializeTesseraFolders();
  StartLogFile();
  StartProfiler();
  InitializeFileAssociations();
  InitializeMetadataList();
}

void UnregisterTesseraCommon() {
  FinalizeFileAssociations();
  try {
    StopProfiler();
  } catch (...) {
    // An unsaved profiler report must not keep the log from its last line nor the folders from resetting.
    StopLogFile();
    FinalizeTesseraFolders();
    throw;
  }
  StopLogFile();
  FinalizeTesseraFolders();
}
