/*
 * Looks up the text popup service through GetService on each call.
 */
#include "Tessera.TextPopup.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ITesseraTextPopup> GetTextPopup() { return GetService<ITesseraTextPopup>(); }
