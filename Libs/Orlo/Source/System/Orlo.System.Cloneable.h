// The hook with which a class copies what its published properties do not cover.
#pragma once

#include "Platform.Types.h"

class QObject;

/// Implemented by classes whose state is more than their published read-write properties (the object lists
/// copy their items this way). `CopyObject` calls it on the target after copying the published properties.
/// Reach it from a QObject with `dynamic_cast<ICopyProperties *>`. Main thread only.
class ICopyProperties {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{D19524F9-EC10-4C0F-871C-0AE9AE8A1412}");

  /// Copies the rest of Source's state into this object. Raises `EInvalidCast` when Source is not of a class
  /// the implementer can copy from.
  virtual void CopyProperties(QObject *Source) = 0;

protected:
  ~ICopyProperties() = default;
};
