/*
 * Passes an interface reference from one property to another, and only when the target does not
 * already hold it. The values travel as variants, so the code needs no knowledge of the concrete
 * interface type.
 */
#include "Orlo.Binding.Converters.Interfaces.h"

#include "Orlo.Binding.Meta.h"

#include "Orlo.System.Rtti.h"

#include <QVariant>

namespace {

class TInterfaceConverter final : public TPropertyConverterInterface {};

} // namespace

const TPropertyConverter *TPropertyConverterInterface::Class() {
  static const TInterfaceConverter Instance;
  return &Instance;
}

bool TPropertyConverterInterface::Handles(const QMetaProperty &SourceProperty,
                                          const QMetaProperty &TargetProperty) const {
  return PropertyKind(SourceProperty) == TTypeKind::tkInterface &&
         PropertyKind(TargetProperty) == TTypeKind::tkInterface;
}

void TPropertyConverterInterface::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                                                 const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  const QVariant SourceValue = ReadProperty(Source, SourceProperty);
  // The target is read too, so that an equal reference can end the update before the setter runs.
  // The types are compared ahead of the values, so variants of different types always lead to a
  // write.
  const QVariant TargetValue = ReadProperty(Target, TargetProperty);
  // Shared pointers compare by the object they point to.
  if (SourceValue.metaType() == TargetValue.metaType() && SourceValue == TargetValue)
    return;
  WriteProperty(Target, TargetProperty, SourceValue);
}
