/*
 * Fetches the popup menu service from the service registry on each call and keeps no pointer of
 * its own.
 */
#include "Tessera.MainDataPopup.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ITesseraMainDataPopup> TesseraMainDataPopup() { return GetService<ITesseraMainDataPopup>(); }
