#include "Tessera.Registration.h"

#include "Tessera.Folders.h"

#include "Orlo.System.Logging.LogFile.h"

void RegisterTesseraCommon() {
  InitializeTesseraFolders();
  StartLogFile();
}

void UnregisterTesseraCommon() {
  StopLogFile();
  FinalizeTesseraFolders();
}
