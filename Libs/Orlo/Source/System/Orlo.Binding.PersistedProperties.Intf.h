// The settings' list of remembered view properties, and its accessor.
#pragma once

#include "Platform.Types.h"

#include <QStringList>

#include <memory>

/// The remembered control values of the property bindings: lines "name=value". Implemented by the settings
/// object and saved in the settings file; reached through `PersistedProperties`. Main thread.
class IPersistedProperties {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{6DF9189A-F474-4132-B69C-AABDA03A3DBF}");

  /// The whole list.
  virtual QStringList GetStoredProperties() const = 0;
  /// Replaces the whole list.
  virtual void SetStoredProperties(const QStringList &Value) = 0;

protected:
  ~IPersistedProperties() = default;
};

/// The settings object as `IPersistedProperties`, through `FindService`: empty when nothing serves it (or the
/// settings object does not exist yet); raises `EIntfCastError` "Interface not supported" when the service
/// object does not implement it.
std::shared_ptr<IPersistedProperties> PersistedProperties();
