/*
 * Fetches the layout text service from the service registry on each call and keeps no pointer of
 * its own.
 */
#include "Tessera.LayoutCache.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<ILayoutCache> LayoutCache() { return GetService<ILayoutCache>(); }
