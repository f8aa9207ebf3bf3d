/*
 * Each call asks the service registry again; no pointer is kept here.
 */
#include "Tessera.UISettings.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ITesseraUISettings> TesseraUISettings() { return GetService<ITesseraUISettings>(); }
