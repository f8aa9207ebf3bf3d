/*
 * Looks up the start-up settings service through GetService on each call.
 */
#include "Tessera.StartupSettings.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ITesseraStartupSettings> TesseraStartupSettings() { return GetService<ITesseraStartupSettings>(); }
