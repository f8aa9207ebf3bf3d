/*
 * Looks the option dialog service up anew on each call.
 */
#include "Orlo.UI.Dialogs.Intf.h"

#include "Orlo.System.Services.h"

std::shared_ptr<IOptionDialog> OptionDialog() { return GetService<IOptionDialog>(); }
