/*
 * Hands the key-press event type, its name and its source-info name to the event binding engine.
 */
#include "Orlo.Controls.Registration.h"

#include "Orlo.ComboBox.h"

#include "Orlo.Binding.Action.h"

void RegisterOrloControls() {
  ActionBinding().RegisterEventHandler<TKeyPressEvent>(QStringLiteral("TKeyPressEvent"),
                                                       QStringLiteral("TKeyPressEventSourceInfo"));
}
