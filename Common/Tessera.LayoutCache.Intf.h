// The layout texts that the list of open databases keeps per database alias, and their accessor.
#pragma once

#include "Platform.Types.h"

#include <QString>

#include <memory>

/// A layout text per database alias (aliases compare exactly). Implemented by the list of open databases;
/// reached through `LayoutCache`. Main thread.
class ILayoutCache {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{A866EA1B-3556-4C6C-88EC-D117AC9A533B}");

  /// The layout text kept for Alias, or the empty text.
  virtual QString GetLayout(const QString &Alias) const = 0;
  /// Keeps Value as the layout text of Alias (adding or replacing).
  virtual void SetLayout(const QString &Alias, const QString &Value) = 0;

protected:
  ~ILayoutCache() = default;
};

/// The list of open databases as `ILayoutCache`, through `GetService`: raises `Exception` "Service factory not
/// found for {A866EA1B-3556-4C6C-88EC-D117AC9A533B}" while there is no such list, and `EIntfCastError`
/// "Interface not supported" when the service object does not implement it.
std::shared_ptr<ILayoutCache> LayoutCache();
