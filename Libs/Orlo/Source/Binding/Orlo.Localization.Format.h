// The checked formatter of localized texts: Delphi-style format specifiers, verified against typed arguments.
#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <concepts>

/// One argument of `Format`: an integer (signed or unsigned, 32 or 64 bits), a floating-point number, a text, a
/// character, a Boolean or a pointer. Made implicitly from values of those types.
class TFormatArg {
public:
  enum class TKind { Integer, Int64, Unsigned, Float, String, Char, Boolean, Pointer };

  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>) TFormatArg(T Value) {
    if constexpr (std::is_signed_v<T>) {
      FKind = sizeof(T) > 4 ? TKind::Int64 : TKind::Integer;
      FInteger = static_cast<qint64>(Value);
    } else {
      FKind = TKind::Unsigned;
      FUnsigned = static_cast<quint64>(Value);
      FWide = sizeof(T) > 4;
    }
  }
  template <std::floating_point T> TFormatArg(T Value) : FKind(TKind::Float), FFloat(static_cast<double>(Value)) {}
  TFormatArg(bool Value) : FKind(TKind::Boolean), FInteger(Value ? 1 : 0) {}
  TFormatArg(const QString &Value) : FKind(TKind::String), FText(Value) {}
  /// UTF-8 text.
  TFormatArg(const char *Value) : FKind(TKind::String), FText(QString::fromUtf8(Value)) {}
  TFormatArg(QChar Value) : FKind(TKind::Char), FText(Value) {}
  TFormatArg(char16_t Value) : FKind(TKind::Char), FText(QChar(Value)) {}
  TFormatArg(const void *Value) : FKind(TKind::Pointer), FUnsigned(reinterpret_cast<quintptr>(Value)) {}

  TKind Kind() const { return FKind; }
  qint64 Integer() const { return FInteger; }
  quint64 Unsigned() const { return FUnsigned; }
  bool IsWide() const { return FWide; }
  double Float() const { return FFloat; }
  const QString &Text() const { return FText; }

private:
  TKind FKind = TKind::Integer;
  qint64 FInteger = 0;
  quint64 FUnsigned = 0;
  bool FWide = false;
  double FFloat = 0;
  QString FText;
};

/// The largest width or precision a specifier may ask for.
inline constexpr int MaxFormatWidth = 10000;

/// Fmt with its specifiers replaced by Args, as the platform's `Format` does:
/// "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and precision are digits or "*" (taken
/// from the next argument, which must be an integer), "-" aligns left, and type (letter case ignored) is
/// d (signed integer; precision = least digits), u (unsigned), x (upper-case hexadecimal), e (scientific), f
/// (fixed; precision 2 unless given), g (general), n (fixed with thousands separators), m (money: fixed with 2
/// decimals), p (pointer, 16 hexadecimal digits) or s (text or character; precision = most characters); "%%" is
/// a percent sign. An index applies to its specifier and moves the following ones on from there.
/// Raises `EConvertError` "No argument for format '<specifier>'" when a specifier has no argument, and "Format
/// '<Fmt>' invalid or incompatible with argument" for a malformed specifier, an argument of the wrong kind or a
/// width or precision above `MaxFormatWidth`. Translations are outside input: nothing in Fmt can read past Args.
QString Format(const QString &Fmt, const QList<TFormatArg> &Args);
