#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.System.Registration.h"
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
      },
      [] {
        UnregisterOrloData();
        UnregisterOrloBinding();
        UnregisterOrloSystem();
      });
}
