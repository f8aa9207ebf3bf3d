/*
 * Copies ordinal values between enumeration and integer properties, one converter class per
 * direction. Both share the copying code and differ in which pair of property kinds they accept;
 * the integer-to-enumeration class inherits the update method and overrides only the test.
 */
#include "Orlo.Binding.Converters.EnumToOrdinal.h"

#include "Orlo.Binding.Meta.h"

#include "Orlo.System.Rtti.h"

namespace {

// The converters' constructors are protected, so these local subclasses are what the shared
// instances are made of.
class TEnumToOrdinal final : public TPropertyConverterEnumToOrdinal {};
class TOrdinalToEnum final : public TPropertyConverterOrdinalToEnum {};

} // namespace

bool IsIntegerKind(const QMetaProperty &Prop) {
  const TTypeKind Kind = PropertyKind(Prop);
  return Kind == TTypeKind::tkInteger || Kind == TTypeKind::tkInt64;
}

void CopyOrdinalValue(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) {
  const qint64 Value = GetOrdProp(Source, SourceProperty);
  // Comparing first avoids calling the target's setter for an unchanged value: 2 over 2 writes
  // nothing, 2 over 0 writes 2.
  if (Value != GetOrdProp(Target, TargetProperty))
    SetOrdProp(Target, TargetProperty, Value);
}

const TPropertyConverter *TPropertyConverterEnumToOrdinal::Class() {
  // Created on the first call and shared by all later ones; callers get a pointer they must not
  // delete.
  static const TEnumToOrdinal Instance;
  return &Instance;
}

bool TPropertyConverterEnumToOrdinal::Handles(const QMetaProperty &SourceProperty,
                                              const QMetaProperty &TargetProperty) const {
  return PropertyKind(SourceProperty) == TTypeKind::tkEnumeration && IsIntegerKind(TargetProperty);
}

void TPropertyConverterEnumToOrdinal::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty,
                                                     QObject *Target, const QMetaProperty &TargetProperty) const {
  // The pair of types is checked before either property is read as an ordinal.
  CheckTypes(SourceProperty, TargetProperty);
  CopyOrdinalValue(Source, SourceProperty, Target, TargetProperty);
}

const TPropertyConverter *TPropertyConverterOrdinalToEnum::Class() {
  static const TOrdinalToEnum Instance;
  return &Instance;
}

bool TPropertyConverterOrdinalToEnum::Handles(const QMetaProperty &SourceProperty,
                                              const QMetaProperty &TargetProperty) const {
  return IsIntegerKind(SourceProperty) && PropertyKind(TargetProperty) == TTypeKind::tkEnumeration;
}
