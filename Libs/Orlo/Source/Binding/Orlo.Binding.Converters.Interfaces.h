// The converter of interface references.
#pragma once

#include "Orlo.Binding.Converters.h"

/// Both properties of interface type (`std::shared_ptr` of an interface): writes the source's reference into
/// the target when the two references differ; handing over the same reference again writes nothing.
class TPropertyConverterInterface : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterInterface() = default;
};
