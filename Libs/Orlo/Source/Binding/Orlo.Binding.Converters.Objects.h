// The converter of object references: the source's object is handed over by reference.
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
