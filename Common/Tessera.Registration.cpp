/*
 * Brings the application's units up in one fixed sequence and takes them down again, with the data
 * folders first up and last down. The log runs inside that span and the profiler inside the log's,
 * so a unit added here needs mirrored places in the two functions.
 */
#include "Tessera.Registration.h"

#include "Tessera.ColumnsCache.h"
#include "Tessera.DbCache.h"
#include "Tessera.ExtensionOptions.h"
#include "Tessera.FileAssociations.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"
#include "Tessera.PickAlias.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.SelectAttachedDatabase.h"
#include "Tessera.TreeViewAdapter.SQLiteMetadata.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Profiler.h"
#include "Orlo.System.Logging.LogFile.h"

void RegisterTesseraCommon() {
  InitializeTesseraFolders();
  StartLogFile();
  StartProfiler();
  InitializeFileAssociations();
  InitializeMetadataList();
  InitializeDbCache();
  InitializeColumnsCache();
  InitializeMainViewModel();
  InitializeSchemaTreeModel();
  RegisterPickAlias();
  RegisterSelectAttachedDatabase();
  RegisterExtensionOptions();
  ActionBinding().RegisterEventHandler<TGetSQLEvent>(QStringLiteral("TGetSQLEvent"),
                                                    QStringLiteral("TGetSQLEventSourceInfo"));
}

void UnregisterTesseraCommon() {
  FinalizeSchemaTreeModel();
  FinalizeMainViewModel();
  FinalizeColumnsCache();
  FinalizeDbCache();
  FinalizeFileAssociations();
  try {
    StopProfiler();
  } catch (...) {
    // An unsaved profiler report must not keep the log from its last line nor the folders from resetting.
    StopLogFile();
    FinalizeTesseraFolders();
    // Passed on only after the log and folders are done, because the throw skips the two calls
    // below that do the same work when the profiler stops normally.
    throw;
  }
  StopLogFile();
  FinalizeTesseraFolders();
}
