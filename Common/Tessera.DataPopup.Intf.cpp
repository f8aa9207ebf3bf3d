/*
 * Looks the popup service up in the registry on each call.
 */
#include "Tessera.DataPopup.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ITesseraDataPopup> TesseraDataPopup() { return GetService<ITesseraDataPopup>(); }
