/*
 * Looks the layout-metrics service up in the registry on each call.
 */
#include "Orlo.UI.UxGuide.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<IUxGuide> UxGuide() { return GetService<IUxGuide>(); }
