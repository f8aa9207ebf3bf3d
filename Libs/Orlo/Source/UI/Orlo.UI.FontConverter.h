// Stored fonts (`TFont`) as display fonts: the conversion and the binding converter that uses it.
#pragma once

#include "Orlo.Binding.Converters.h"

#include <QFont>

class TFont;

/// The display font of Font: its name, its size in points (or its height in pixels when the size is not
/// positive), styles, fixed pitch and antialiasing choice. The colour, character set and orientation have no
/// display-font meaning.
QFont DisplayFont(const TFont &Font);

/// A `TFont` object source and a QFont target (a settings font bound to a control's `Font`): the target gets the
/// source's display font when it differs; a source without a font changes nothing.
class TPropertyConverterFontToQFont : public TPropertyConverter {
public:
  static const TPropertyConverter *Class();
  bool Handles(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const override;
  void UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                      const QMetaProperty &TargetProperty) const override;

protected:
  TPropertyConverterFontToQFont() = default;
};
