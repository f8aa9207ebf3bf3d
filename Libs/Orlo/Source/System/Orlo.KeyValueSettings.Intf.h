// The settings' store of small remembered values, and its accessor.
#pragma once

#include "Platform.Types.h"

#include <QString>

#include <memory>

/// A store of small remembered values (last folders, sizes, page indexes) as text under names chosen by their
/// users. Implemented by the settings object; reached through `KeyValueSettings`. Main thread.
class IKeyValueSettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{B56ABFF2-A096-40D9-A9E4-49588B8C73BB}");

  /// The text stored under Key; the empty text when Key is absent.
  virtual QString GetValues(const QString &Key) const = 0;
  /// Stores Value under Key; an empty Value removes Key.
  virtual void SetValues(const QString &Key, const QString &Value) = 0;

protected:
  ~IKeyValueSettings() = default;
};

/// The settings object as `IKeyValueSettings`, through `GetService`: raises `Exception` "Service factory not
/// found for {B56ABFF2-A096-40D9-A9E4-49588B8C73BB}" when no factory serves it or the settings object does not
/// exist yet, and `EIntfCastError` "Interface not supported" when the service object does not implement it.
std::shared_ptr<IKeyValueSettings> KeyValueSettings();
