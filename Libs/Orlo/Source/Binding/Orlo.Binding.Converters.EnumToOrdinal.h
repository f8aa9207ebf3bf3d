// Converters between enumerations and integers: the ordinal value is copied.
#pragma once

#include "Orlo.Binding.Converters.h"

/// Enumeration (or Boolean) source, integer target: writes the source's ordinal value when it differs from the
/// target's.
class TPropertyConverterEnumToOrdinal : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterEnumToOrdinal() = default;
};

/// Integer source, enumeration (or Boolean) target: the same ordinal copy.
class TPropertyConverterOrdinalToEnum : public TPropertyConverterEnumToOrdinal {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterOrdinalToEnum() = default;
};

/// True for the integer kinds of property (32 and 64 bits).
bool IsIntegerKind(const QMetaProperty &Prop);
/// Copies the ordinal value of SourceProperty into TargetProperty when the two differ.
void CopyOrdinalValue(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty);
