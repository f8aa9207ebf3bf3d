/*
 * Runs the widget tests of this binary after registering the data, controls and dialogs parts,
 * with native open dialogs turned off.
 */
#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.Dialogs.Registration.h"
#include "Orlo.UI.OpenDialog.Vcl.h"

#include "UITestSupport.h"

namespace {
void RegisterMore() {
  RegisterOrloData();
  RegisterOrloControls();
  RegisterOrloDialogs();
  TOpenDialogVcl::SetNativeDialogs(false);
}
} // namespace

int main(int argc, char **argv) { return UITestSupport::RunAllWidgetTests(argc, argv, &RegisterMore); }
