#include "Orlo.Containers.Base.h"
