/*
 * Copies a set property into an integer property, or the reverse, as a plain ordinal through
 * CopyOrdinalValue. One update method serves both directions; only the Handles test differs.
 */
#include "Orlo.Binding.Converters.SetToInteger.h"

#include "Orlo.Binding.Converters.EnumToOrdinal.h"

#include "Orlo.System.Rtti.h"

namespace {

// The base constructors are protected; these subclasses can be instantiated by Class().
class TSetToInteger final : public TPropertyConverterSetToInteger {};
class TIntegerToSet final : public TPropertyConverterIntegerToSet {};

} // namespace

const TPropertyConverter *TPropertyConverterSetToInteger::Class() {
  static const TSetToInteger Instance;
  return &Instance;
}

bool TPropertyConverterSetToInteger::Handles(const QMetaProperty &SourceProperty,
                                             const QMetaProperty &TargetProperty) const {
  return PropertyKind(SourceProperty) == TTypeKind::tkSet && IsIntegerKind(TargetProperty);
}

void TPropertyConverterSetToInteger::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty,
                                                    QObject *Target, const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  CopyOrdinalValue(Source, SourceProperty, Target, TargetProperty);
}

const TPropertyConverter *TPropertyConverterIntegerToSet::Class() {
  static const TIntegerToSet Instance;
  return &Instance;
}

// UpdateProperty is inherited. Its CheckTypes call reaches this override through virtual dispatch,
// so the shared body accepts integer to set here and refuses set to integer.
bool TPropertyConverterIntegerToSet::Handles(const QMetaProperty &SourceProperty,
                                             const QMetaProperty &TargetProperty) const {
  return IsIntegerKind(SourceProperty) && PropertyKind(TargetProperty) == TTypeKind::tkSet;
}
