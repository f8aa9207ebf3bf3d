#include "Orlo.UI.TreeViewAdapter.Intf.h"
