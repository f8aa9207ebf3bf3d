// For tests only: puts a fake in place of a registered service for the lifetime of a scope object.
#pragma once

#include "Orlo.System.Services.h"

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
