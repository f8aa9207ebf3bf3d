// A settings object for tests of the parts that read the settings through their main interface.
#pragma once

#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Services.h"
#include "Tessera.BaseSettings.Intf.h"

/// Plain fields behind the interface, published as the settings object publishes them, so that they can be
/// bound by name; every setter that changes a value announces it. The type mappings start empty.
class TFakeBaseSettings : public TNotifyPropertyChanged, public IInterface, public ITesseraBaseSettings {
  Q_OBJECT
  Q_PROPERTY(bool SortDatabases READ SortDatabases WRITE SetSortDatabases)
  Q_PROPERTY(bool AutoInstallGenericCollations READ AutoInstallGenericCollations WRITE
                 SetAutoInstallGenericCollations)
  Q_PROPERTY(TDLTypeMappingsExt *TypeMappings READ TypeMappings)
  Q_CLASSINFO("OwnedProperties", "TypeMappings")
public:
  bool SortDatabases() const override { return FSortDatabases; }
  void SetSortDatabases(bool Value) override {
    if (AssignField(FSortDatabases, Value))
      NotifyPropertyChanged(QStringLiteral("SortDatabases"));
  }
  TDLTypeMappingsExt *TypeMappings() const override { return FTypeMappings.get(); }
  /// Copies Value's rows and announces "TypeMappings".
  void SetTypeMappings(const TDLTypeMappingsExt *Value) override {
    if (Value == nullptr)
      return;
    FTypeMappings->Assign(*Value);
    NotifyPropertyChanged(QStringLiteral("TypeMappings"));
  }
  bool AutoInstallGenericCollations() const override { return FAutoInstallGenericCollations; }
  void SetAutoInstallGenericCollations(bool Value) override {
    if (AssignField(FAutoInstallGenericCollations, Value))
      NotifyPropertyChanged(QStringLiteral("AutoInstallGenericCollations"));
  }

private:
  bool FSortDatabases = false;
  bool FAutoInstallGenericCollations = false;
  std::unique_ptr<TDLTypeMappingsExt> FTypeMappings = std::make_unique<TDLTypeMappingsExt>();
};
