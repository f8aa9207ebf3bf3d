#include "Tessera.ActionHandlers.h"
