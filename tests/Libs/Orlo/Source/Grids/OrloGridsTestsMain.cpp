/*
 * Passes the process arguments and RegisterOrloData to the widget test runner and returns its
 * result.
 */
#include "Orlo.Data.Registration.h"

#include "UITestSupport.h"

int main(int argc, char **argv) { return UITestSupport::RunAllWidgetTests(argc, argv, &RegisterOrloData); }
