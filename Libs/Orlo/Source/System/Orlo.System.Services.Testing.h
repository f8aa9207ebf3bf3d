// For tests only: fakes in place of registered services, and registrations that end with the test.
#pragma once

#include "Orlo.System.Services.h"

#include <cstddef>

/// While it lives, the registry answers requests for the overridden interfaces from this object before
/// consulting any registered factory; its destruction restores the former answers. Overrides nest: the
/// newest one that serves an identifier wins. Only test programs include this header. Main thread.
class TServiceOverride {
public:
  /// Requests for IID answer Service (empty: the service is absent, so `GetService` raises and `FindService`
  /// answers empty, whatever is registered).
  TServiceOverride(const TGUID &IID, std::shared_ptr<IInterface> Service);
  /// Requests for every interface of Factory's class are answered by Factory; a null Factory overrides nothing.
  explicit TServiceOverride(std::shared_ptr<const TServiceFactory> Factory);
  /// Removes this override.
  ~TServiceOverride();

  TServiceOverride(const TServiceOverride &) = delete;
  TServiceOverride &operator=(const TServiceOverride &) = delete;
};

/// While it lives, factories may be registered for a test only: its destruction forgets every factory
/// registered since its construction, so that the registry is as it was before (registration only ever
/// appends). Only test programs include this header. Main thread.
class TServiceRegistryScope {
public:
  TServiceRegistryScope();
  /// Drops the factories registered since construction.
  ~TServiceRegistryScope();

  TServiceRegistryScope(const TServiceRegistryScope &) = delete;
  TServiceRegistryScope &operator=(const TServiceRegistryScope &) = delete;

private:
  size_t FCount;
};
