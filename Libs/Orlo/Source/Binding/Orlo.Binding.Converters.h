// Property converters: how a binding moves a value from its source property to its target property.
#pragma once

#include <QMetaProperty>

#include <QList>

class QObject;

/// A converter for one kind of property pair. Converters are stateless; each class is used through one object
/// of it (its "class", answered by its static `Class()`), and a converter writes the target only when the value
/// it would write differs from the target's current value, which ends the echo of two opposite bindings. This
/// base class serves every pair: objects by deep comparison (`SameObject`), every other kind through a value
/// converted to the target's type (`ConvertToPropertyType`). Main thread only.
class TPropertyConverter {
public:
  virtual ~TPropertyConverter();
  TPropertyConverter(const TPropertyConverter &) = delete;
  TPropertyConverter &operator=(const TPropertyConverter &) = delete;

  /// The class object of the base converter.
  static const TPropertyConverter *Class();

  /// Whether this converter serves the pair. True for every pair in the base.
  virtual bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const;
  /// Copies the value of SourceProperty of Source into TargetProperty of Target when it differs. Raises
  /// `EBindingException` for a pair this class does not handle (`CheckTypes`), and the conversion errors of
  /// `ConvertToPropertyType` / `WriteProperty` for a value the target cannot take.
  virtual void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                              const QMetaProperty &TargetProperty) const;

  /// Raises `EBindingException` "Unhandled conversion from %s to %s" (the two type names) when `Handles`
  /// answers false for the pair.
  void CheckTypes(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const;

protected:
  TPropertyConverter() = default;
};

/// A converter class: the class object of a `TPropertyConverter` (never owned by its holders).
using TPropertyConverterClass = const TPropertyConverter *;

/// Appends ConverterClass to the process-wide converters (a null class is ignored). Called by the binding
/// library's registration in a fixed order.
void RegisterPropertyConverter(TPropertyConverterClass ConverterClass);
/// The converter for the pair: the registered classes are asked from the last registered to the first, and the
/// first whose `Handles` answers true serves; nullptr when none does (the base, registered first, serves every
/// pair).
TPropertyConverterClass FindPropertyConverter(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty);
/// The registered converter classes in registration order.
QList<TPropertyConverterClass> RegisteredPropertyConverters();
/// A number that changes whenever the converters are registered or cleared (so that a converter found for a
/// pair can be kept until then).
int PropertyConvertersGeneration();

/// The unit's initialization: the converter list with the base converter as its only entry.
void InitializePropertyConverters();
/// The unit's finalization: empties the converter list.
void FinalizePropertyConverters();
