/*
 * Implements a font value whose setters go through one helper that compares, stores and then emits
 * Changed. Height is the stored measure: the point size is computed from it on each read, and
 * setting a size sets a height. Assign copies the fields itself so that listeners hear of a whole
 * copy once.
 */
#include "Orlo.Graphics.Font.h"

namespace {

/// Value * Numerator / Denominator rounded half away from zero, as the platform's MulDiv.
int MulDiv(int Value, int Numerator, int Denominator) {
  // 64 bits wide, so the product of two ints cannot overflow.
  const qint64 Product = qint64(Value) * Numerator;
  const qint64 Half = Denominator / 2;
  return int(Product >= 0 ? (Product + Half) / Denominator : (Product - Half) / Denominator);
}

} // namespace

TFont::TFont(QObject *Parent) : QObject(Parent) {}

TFont::~TFont() = default;

template <typename T> void TFont::Update(T &Field, const T &Value) {
  if (Field == Value)
    return;
  // Stored before the signal, so a listener reads the new value.
  Field = Value;
  emit Changed();
}

void TFont::SetCharset(int Value) { Update(FCharset, Value); }

void TFont::SetColor(TColor Value) { Update(FColor, Value); }

void TFont::SetHeight(int Value) { Update(FHeight, Value); }

void TFont::SetName(const QString &Value) { Update(FName, Value); }

void TFont::SetOrientation(int Value) { Update(FOrientation, Value); }

void TFont::SetPitch(TFontPitch Value) { Update(FPitch, Value); }

int TFont::Size() const { return -MulDiv(FHeight, 72, PixelsPerInch); }

// Size 8 gives 768 / 72, rounded to 11, hence height -11; Size() turns that into 792 / 96 = 8.25,
// hence 8 again.
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, PixelsPerInch, 72)); }

void TFont::SetStyle(TFontStyles Value) { Update(FStyle, Value); }

void TFont::SetQuality(TFontQuality Value) { Update(FQuality, Value); }

bool TFont::SameAs(const TFont &Other) const {
  return FCharset == Other.FCharset && FColor == Other.FColor && FHeight == Other.FHeight && FName == Other.FName &&
         FOrientation == Other.FOrientation && FPitch == Other.FPitch && FStyle == Other.FStyle &&
         FQuality == Other.FQuality;
}

void TFont::Assign(const TFont &Source) {
  if (&Source == this || SameAs(Source))
    return;
  FCharset = Source.FCharset;
  FColor = Source.FColor;
  FHeight = Source.FHeight;
  FName = Source.FName;
  FOrientation = Source.FOrientation;
  FPitch = Source.FPitch;
  FStyle = Source.FStyle;
  FQuality = Source.FQuality;
  emit Changed();
}
