// The font value that settings and view models keep: the platform font's nine stored attributes, QtCore only.
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The enumerations live in a Qt namespace so that reflection knows their value names ("fpDefault", "fsBold"):
// font properties are written and read by name. The names are used unqualified.
namespace OrloGraphics {
Q_NAMESPACE

/// The pitch of a font.
enum TFontPitch : quint8 { fpDefault, fpVariable, fpFixed };
Q_ENUM_NS(TFontPitch)

/// The rendering quality asked of a font.
enum TFontQuality : quint8 {
  fqDefault,
  fqDraft,
  fqProof,
  fqNonAntialiased,
  fqAntialiased,
  fqClearType,
  fqClearTypeNatural
};
Q_ENUM_NS(TFontQuality)

/// One font style; bit = ordinal.
enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)
} // namespace OrloGraphics

Q_DECLARE_OPERATORS_FOR_FLAGS(OrloGraphics::TFontStyles)

using OrloGraphics::TFontPitch;
using OrloGraphics::TFontQuality;
using OrloGraphics::TFontStyle;
using OrloGraphics::TFontStyles;
using enum OrloGraphics::TFontPitch;
using enum OrloGraphics::TFontQuality;
using enum OrloGraphics::TFontStyle;

/// A colour as the stored form holds it: $00BBGGRR, red in the low byte.
using TColor = qint32;

/// The colour of Red, Green and Blue (0 to 255 each) in the $00BBGGRR form.
constexpr TColor RGBColor(int Red, int Green, int Blue) {
  return TColor((Red & 0xFF) | ((Green & 0xFF) << 8) | ((Blue & 0xFF) << 16));
}

/// A font description without any display: name, size (kept as the height in pixels at 96 DPI, as the stored
/// form has it), colour ($00BBGGRR), styles, pitch, character set, orientation and quality. It is an owned
/// sub-object of settings and view models; the views make a display font of it. Published in the stored
/// order "Charset", "Color", "Height", "Name", "Orientation", "Pitch", "Size", "Style", "Quality", so the JSON
/// serializer writes {"Type":"TFont","Value":{...}} with those members. Every setter that changes a value, and
/// `Assign` when anything differs, emits `Changed` once afterwards. Main thread.
class TFont : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Charset READ Charset WRITE SetCharset)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(int Orientation READ Orientation WRITE SetOrientation)
  Q_PROPERTY(OrloGraphics::TFontPitch Pitch READ Pitch WRITE SetPitch)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
  Q_PROPERTY(OrloGraphics::TFontStyles Style READ Style WRITE SetStyle)
  Q_PROPERTY(OrloGraphics::TFontQuality Quality READ Quality WRITE SetQuality)
public:
  /// The resolution at which `Size` (points) and `Height` (pixels) convert.
  static constexpr int PixelsPerInch = 96;
  /// The character set that means "the default one".
  static constexpr int DefaultCharset = 1;

  /// "Tahoma", size 8 (height -11), black, no style, default pitch, character set and quality.
  Q_INVOKABLE explicit TFont(QObject *Parent = nullptr);
  ~TFont() override;

  /// The character set number (0 to 255).
  int Charset() const { return FCharset; }
  void SetCharset(int Value);
  /// The colour, $00BBGGRR.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  /// The height in pixels at `PixelsPerInch`; negative for the character height without internal leading.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  /// The face name as stored (resolved by the views).
  const QString &Name() const { return FName; }
  void SetName(const QString &Value);
  /// The angle of the base line in tenths of degrees.
  int Orientation() const { return FOrientation; }
  void SetOrientation(int Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  /// The size in points: -Height * 72 / `PixelsPerInch`, rounded.
  int Size() const;
  /// Sets `Height` to -Value * `PixelsPerInch` / 72, rounded.
  void SetSize(int Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TFontQuality Quality() const { return FQuality; }
  void SetQuality(TFontQuality Value);

  /// Takes over all attributes of Source; emits `Changed` once when any differed.
  void Assign(const TFont &Source);
  /// True when every attribute equals Other's.
  bool SameAs(const TFont &Other) const;

signals:
  /// Emitted after an attribute changed.
  void Changed();

private:
  template <typename T> void Update(T &Field, const T &Value);

  int FCharset = DefaultCharset;
  TColor FColor = 0;
  int FHeight = -11;
  QString FName = QStringLiteral("Tahoma");
  int FOrientation = 0;
  TFontPitch FPitch = fpDefault;
  TFontStyles FStyle;
  TFontQuality FQuality = fqDefault;
};
