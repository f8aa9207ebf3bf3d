/*
 * Looks the field-mapping service up anew on each call.
 */
#include "Orlo.UI.MapFields.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<IMapFields> MapFields() { return GetService<IMapFields>(); }
