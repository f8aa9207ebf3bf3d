// The OK and Cancel buttons of the program's small input dialogs.
#pragma once

class QBoxLayout;
class QWidget;
class TOrloButton;

/// Adds "OK" (the default button, modal result OK) and "Cancel" (the cancel button, modal result Cancel) to
/// Layout as children of Panel, named "btnOK" and "btnCancel", sized by the layout metrics' command buttons.
void AddOkCancelButtons(QWidget *Panel, QBoxLayout *Layout, TOrloButton *&Ok, TOrloButton *&Cancel);
