/*
 * Runs the start-up and shutdown calls of the data library's units one after another and keeps no
 * state of its own. Start-up goes from the type mappings through the driver, its extensions and
 * the parser to the field classes. Shutdown walks back and ends with the type mappings; some
 * start-up calls have no counterpart there.
 */
#include "Orlo.Data.Registration.h"

#include "Orlo.Binding.Action.h"

#include "Orlo.Data.Blobs.h"
#include "Orlo.Data.DateTimeField.h"
#include "Orlo.Data.FloatField.h"
#include "Orlo.Data.Identifier.h"
#include "Orlo.Data.WideStringField.h"
#include "Orlo.DbCommon.BaseMetadata.h"
#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.SQLite3.BaseParser.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.Hack.API.h"
#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.ExtensionsExt.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.UI.Progress.h"

void RegisterOrloData() {
  InitializeTypeMappings();
  InitializeTypeMappingExt();
  // The driver comes before its extension and hack units. Later units replace driver classes set
  // by earlier ones, so moving a line here can change which class ends up in use.
  InitializeSQLite3Driver();
  InitializeSQLite3Extensions();
  InitializeSQLite3ExtensionsExt();
  InitializeSQLite3DriverHackAPI();
  InitializeSQLite3DriverHackExtensions();
  InitializeSQLiteBaseParser();
  InitializeSQLite3Database();
  InitializeDataIdentifier();
  InitializeBaseMetadata();
  InitializeSQLiteMetadataInfo();
  InitializeSQLiteMetadata();
  InitializeSQLGen();
  InitializeDataBlobs();
  InitializeWideStringField();
  InitializeDateTimeField();
  InitializeFloatField();
  ActionBinding().RegisterEventHandler<TSQLEvent>(QStringLiteral("TSQLEvent"), QStringLiteral("TSQLEventSourceInfo"));
}

void UnregisterOrloData() {
  FinalizeProgress();
  FinalizeDataIdentifier();
  FinalizeSQLite3Database();
  FinalizeSQLiteParser();
  FinalizeSQLiteBaseParser();
  FinalizeSQLite3ExtensionsExt();
  FinalizeSQLite3Extensions();
  // The driver goes only after the database, parser and extension units have been finalized.
  FinalizeSQLite3Driver();
  FinalizeTypeMappingExt();
  FinalizeTypeMappings();
}
