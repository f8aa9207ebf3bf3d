/*
 * Looks the settings service up anew on each call.
 */
#include "Orlo.UI.Settings.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<IUISettings> UISettings() { return GetService<IUISettings>(); }
