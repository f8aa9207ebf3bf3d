/*
 * Looks the dialogs service up in the registry on each call.
 */
#include "Tessera.DatabaseDialogs.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ITesseraDatabaseDialogs> TesseraDatabaseDialogs() { return GetService<ITesseraDatabaseDialogs>(); }
