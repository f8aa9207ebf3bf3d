#include "Orlo.System.Registration.h"

void RegisterOrloSystem() {}

void UnregisterOrloSystem() {}
