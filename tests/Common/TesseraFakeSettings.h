// A settings object for tests of the parts that read the settings through their main interface.
#pragma once

#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.System.Services.h"
#include "Tessera.BaseSettings.Intf.h"

/// Plain fields behind the interface; the type mappings start empty.
class TFakeBaseSettings : public IInterface, public ITesseraBaseSettings {
public:
  bool SortDatabases() const override { return FSortDatabases; }
  void SetSortDatabases(bool Value) override { FSortDatabases = Value; }
  TDLTypeMappingsExt *TypeMappings() const override { return FTypeMappings.get(); }
  void SetTypeMappings(const TDLTypeMappingsExt *Value) override {
    if (Value)
      FTypeMappings->Assign(*Value);
  }
  bool AutoInstallGenericCollations() const override { return FAutoInstallGenericCollations; }
  void SetAutoInstallGenericCollations(bool Value) override { FAutoInstallGenericCollations = Value; }

private:
  bool FSortDatabases = false;
  bool FAutoInstallGenericCollations = false;
  std::unique_ptr<TDLTypeMappingsExt> FTypeMappings = std::make_unique<TDLTypeMappingsExt>();
};
