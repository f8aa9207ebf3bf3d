/*
 * Runs the shared test program with two callbacks, one that registers the Orlo services before the
 * Tessera caches and main view model, and one that takes them down.
 */
#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.System.Registration.h"
#include "Tessera.ColumnsCache.h"
#include "Tessera.DbCache.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "TestSupport.h"

int main(int argc, char **argv) {
  return TestSupport::RunAllTests(
      argc, argv,
      [] {
        RegisterOrloSystem();
        RegisterOrloBinding();
        RegisterOrloData();
        InitializeMetadataList();
        InitializeDbCache();
        InitializeColumnsCache();
        InitializeMainViewModel();
      },
      [] {
        // Teardown runs in reverse, so the view model goes before the caches and services set up
        // ahead of it.
        FinalizeMainViewModel();
        FinalizeColumnsCache();
        FinalizeDbCache();
        UnregisterOrloData();
        UnregisterOrloBinding();
        UnregisterOrloSystem();
      });
}
