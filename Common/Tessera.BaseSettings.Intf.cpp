/*
 * Looks the settings object up afresh on each call, keeping nothing here.
 */
#include "Tessera.BaseSettings.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ITesseraBaseSettings> TesseraBaseSettings() { return GetService<ITesseraBaseSettings>(); }
