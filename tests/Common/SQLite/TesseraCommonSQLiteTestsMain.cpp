/*
 * Runs the SQLite tests under the C locale, registering the Orlo system, binding and data parts in
 * that order and unregistering them in reverse.
 */
#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.System.Registration.h"
#include "TestSupport.h"

int main(int argc, char **argv) {
  qputenv("LC_ALL", "C");
  return TestSupport::RunAllTests(
      argc, argv,
      [] {
        RegisterOrloSystem();
        RegisterOrloBinding();
        RegisterOrloData();
      },
      [] {
        UnregisterOrloData();
        UnregisterOrloBinding();
        UnregisterOrloSystem();
      });
}
