/*
 * Runs the widget tests, passing a callback that registers data, common, controls and main view in
 * turn, then initialises the view factory.
 */
#include "Tessera.MainView.h"
#include "Tessera.MainViewFactory.h"
#include "Tessera.Registration.h"

#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"

#include "UITestSupport.h"

int main(int argc, char **argv) {
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterTesseraCommon();
    RegisterOrloControls();
    RegisterTesseraMainView();
    InitializeMainViewFactory();
  });
}
