// The hook with which a class writes and reads its own value object in the JSON object serializer.
#pragma once

#include "Platform.JSON.h"
#include "Platform.Types.h"

#include <memory>

/// Implemented by classes that store themselves in their own form: `TSerializer` then writes whatever `ToJSON`
/// returns as the object's "Value" and hands the stored "Value" object to `FromJSON`, and handles neither
/// published properties nor list items of the class. Reach it from a QObject with
/// `dynamic_cast<IJSONObjectSerializer *>`. Main thread only.
class IJSONObjectSerializer {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{B7141623-5B07-4650-BF58-342F1C68D6AC}");

  /// A new JSON object holding the object's state, owned by the caller; nullptr is written as {}.
  virtual std::unique_ptr<TJSONObject> ToJSON() const = 0;
  /// Fills the object from a value object that `ToJSON` wrote (or an older or damaged one: the implementer
  /// raises for what it cannot read).
  virtual void FromJSON(const TJSONObject &JSON) = 0;

protected:
  ~IJSONObjectSerializer() = default;
};
