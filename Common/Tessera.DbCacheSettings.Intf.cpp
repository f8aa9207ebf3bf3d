/*
 * Looks the settings object up on each call and keeps no pointer here.
 */
#include "Tessera.DbCacheSettings.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ITesseraDbCacheSettings> TesseraDbCacheSettings() { return GetService<ITesseraDbCacheSettings>(); }
