// Converters between sets and integers: the set's bit mask is copied.
#pragma once

#include "Orlo.Binding.Converters.h"

/// Set source, integer target: writes the set's bit mask (bit = ordinal of the member) when it differs.
class TPropertyConverterSetToInteger : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterSetToInteger() = default;
};

/// Integer source, set target: the same copy of the bit mask.
class TPropertyConverterIntegerToSet : public TPropertyConverterSetToInteger {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterIntegerToSet() = default;
};
