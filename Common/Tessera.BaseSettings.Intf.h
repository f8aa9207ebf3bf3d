// The settings object's main interface, and its accessor.
#pragma once

#include "Platform.Types.h"

#include <memory>

class TDLTypeMappingsExt;

/// The settings object of the application under its main interface: the settings the data layer and the
/// non-visual parts read. The settings object implements it. Main thread.
class ITesseraBaseSettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{F12F5DB3-460E-4E29-8FBC-4C17940CA85E}");

  virtual ~ITesseraBaseSettings() = default;

  /// The list of open databases is ordered by alias, without regard to case.
  virtual bool SortDatabases() const = 0;
  virtual void SetSortDatabases(bool Value) = 0;
  /// The declared-type mappings applied to every connection; owned by the settings object (published as
  /// "TypeMappings").
  virtual TDLTypeMappingsExt *TypeMappings() const = 0;
  /// Replaces the content of the mappings with a copy of Value's.
  virtual void SetTypeMappings(const TDLTypeMappingsExt *Value) = 0;
  /// Generic collations are installed in every database when it is opened.
  virtual bool AutoInstallGenericCollations() const = 0;
  virtual void SetAutoInstallGenericCollations(bool Value) = 0;
};

/// The settings object as `ITesseraBaseSettings`, through `GetService`: raises `Exception` "Service factory not
/// found for {F12F5DB3-460E-4E29-8FBC-4C17940CA85E}" when no factory serves it or the settings object does not
/// exist yet, and `EIntfCastError` "Interface not supported" when the service object does not implement it.
std::shared_ptr<ITesseraBaseSettings> TesseraBaseSettings();
