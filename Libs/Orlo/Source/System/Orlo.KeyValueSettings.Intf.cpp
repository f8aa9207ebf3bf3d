/*
 * Asks GetService for the settings store on every call and keeps no copy here.
 */
#include "Orlo.KeyValueSettings.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<IKeyValueSettings> KeyValueSettings() { return GetService<IKeyValueSettings>(); }
