// The converters of object properties: a reference is handed over, an owned sub-object gets a copy of the content.
#pragma once

#include "Orlo.Binding.Converters.h"

/// Both properties of class type: writes the source's object into the target when the references differ
/// (references only; objects are not compared by content). A string list is never handed over by reference:
/// a source holding a `TStringList` fails with an assertion.
class TPropertyConverterObject : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterObject() = default;
};

/// Both properties of class type and the target's an owned sub-object (`IsOwnedProperty`, which needs no WRITE
/// accessor): the content of the source's object is copied into the target's own object, through its
/// `ICopyProperties` when it implements that, otherwise by `CopyObject`. The objects are not compared first (a
/// deep comparison cannot tell the contents of every kind of object apart), so every update copies. Nothing
/// happens when either object is missing or both are the same object. Raises what the copy raises (for example
/// `EInvalidCast` from a target that cannot copy the source's class).
class TPropertyConverterOwnedObject : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterOwnedObject() = default;
};
