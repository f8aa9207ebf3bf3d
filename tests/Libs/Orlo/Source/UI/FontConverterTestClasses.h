// An object that owns a stored font, for the font converter tests.
#pragma once

#include "Orlo.Graphics.Font.h"
#include "Orlo.System.NotifyProperty.h"

#include <memory>

namespace FontConverterTest {

/// Publishes its own font and announces "Font" when it changes.
class TFontOwner : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(TFont *Font READ Font)
public:
  TFontOwner() {
    connect(FFont.get(), &TFont::Changed, this, [this] { NotifyPropertyChanged(QStringLiteral("Font")); });
  }
  TFont *Font() const { return FFont.get(); }

private:
  std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
};

} // namespace FontConverterTest
