/*
 * Starts the widget tests of the object editor, passing the runner a function that registers the
 * data, control, model and editor parts.
 */
#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.EditorModel.Registration.h"
#include "Orlo.UI.ObjectEditor.Vcl.h"

#include "UITestSupport.h"

namespace {
void RegisterMore() {
  RegisterOrloData();
  RegisterOrloControls();
  RegisterOrloEditorModel();
  RegisterOrloObjectEditor();
}
} // namespace

int main(int argc, char **argv) { return UITestSupport::RunAllWidgetTests(argc, argv, &RegisterMore); }
