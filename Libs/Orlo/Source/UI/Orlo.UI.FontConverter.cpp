#include "Orlo.UI.FontConverter.h"

#include "Orlo.Binding.Meta.h"
#include "Orlo.Graphics.Font.h"

#include <QObject>
#include <QVariant>

namespace {

class TFontToQFontConverter final : public TPropertyConverterFontToQFont {};

bool IsFontObjectProperty(const QMetaProperty &Prop) {
  const QMetaType Type = Prop.metaType();
  return Type.flags().testFlag(QMetaType::PointerToQObject) && Type.metaObject() &&
         Type.metaObject()->inherits(&TFont::staticMetaObject);
}

} // namespace

QFont DisplayFont(const TFont &Font) {
  QFont Result(Font.Name());
  if (Font.Size() > 0)
    Result.setPointSize(Font.Size());
  else if (Font.Height() != 0)
    Result.setPixelSize(qAbs(Font.Height()));
  Result.setBold(Font.Style().testFlag(fsBold));
  Result.setItalic(Font.Style().testFlag(fsItalic));
  Result.setUnderline(Font.Style().testFlag(fsUnderline));
  Result.setStrikeOut(Font.Style().testFlag(fsStrikeOut));
  if (Font.Pitch() == fpFixed) {
    Result.setFixedPitch(true);
    Result.setStyleHint(QFont::TypeWriter);
  }
  if (Font.Quality() == fqNonAntialiased)
    Result.setStyleStrategy(QFont::NoAntialias);
  else if (Font.Quality() != fqDefault && Font.Quality() != fqDraft && Font.Quality() != fqProof)
    Result.setStyleStrategy(QFont::PreferAntialias);
  return Result;
}

const TPropertyConverter *TPropertyConverterFontToQFont::Class() {
  static const TFontToQFontConverter Instance;
  return &Instance;
}

bool TPropertyConverterFontToQFont::Handles(const QMetaProperty &SourceProperty,
                                            const QMetaProperty &TargetProperty) const {
  return IsFontObjectProperty(SourceProperty) && TargetProperty.metaType() == QMetaType::fromType<QFont>();
}

void TPropertyConverterFontToQFont::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty,
                                                   QObject *Target, const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  const auto *Font = qobject_cast<const TFont *>(ReadProperty(Source, SourceProperty).value<QObject *>());
  if (!Font)
    return;
  const QFont Value = DisplayFont(*Font);
  if (ReadProperty(Target, TargetProperty).value<QFont>() != Value)
    WriteProperty(Target, TargetProperty, QVariant::fromValue(Value));
}
