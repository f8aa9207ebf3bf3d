// The settings object's main interface, and its accessor.
#pragma once

#include "Platform.Types.h"

#include <memory>

/// The settings object of the application under its main interface. Its getters and setters are declared with
/// the settings object, which implements it; here it is the identifier the service registry serves and the
/// type of the accessor. Main thread.
class ITesseraBaseSettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{F12F5DB3-460E-4E29-8FBC-4C17940CA85E}");

  virtual ~ITesseraBaseSettings() = default;
};

/// The settings object as `ITesseraBaseSettings`, through `GetService`: raises `Exception` "Service factory not
/// found for {F12F5DB3-460E-4E29-8FBC-4C17940CA85E}" when no factory serves it or the settings object does not
/// exist yet, and `EIntfCastError` "Interface not supported" when the service object does not implement it.
std::shared_ptr<ITesseraBaseSettings> TesseraBaseSettings();
