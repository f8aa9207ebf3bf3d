/*
 * Looks the service up afresh on each call and caches nothing.
 */
#include "Orlo.Binding.PersistedProperties.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<IPersistedProperties> PersistedProperties() { return FindService<IPersistedProperties>(); }
