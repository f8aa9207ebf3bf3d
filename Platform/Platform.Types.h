// Value types of the platform that Qt lacks: the date-time day number, the scaled currency and the GUID record.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <compare>
#include <optional>

/// A date and time as the platform's day number: days since 1899-12-30, the time of day as the fraction.
/// A distinct type (not a bare double) so that reflection, storage and the serializer can tell a date-time
/// property from a floating-point one. Registered with Qt's meta-type system; compares as its day number.
struct TDateTime {
  double Value = 0.0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double AValue) : Value(AValue) {}

  friend constexpr bool operator==(TDateTime L, TDateTime R) { return L.Value == R.Value; }
  friend constexpr std::partial_ordering operator<=>(TDateTime L, TDateTime R) { return L.Value <=> R.Value; }
};

/// The platform's currency: a fixed-point number kept as its value times 10000 in a 64-bit integer (four
/// decimal places, no rounding drift in sums). Registered with Qt's meta-type system; compares as its
/// scaled integer.
struct TCurrency {
  /// The value times `Scale`.
  qint64 Value = 0;

  static constexpr qint64 Scale = 10000;

  constexpr TCurrency() = default;
  /// Takes an already scaled integer (1.5 is 15000).
  static constexpr TCurrency FromScaled(qint64 Scaled) {
    TCurrency Result;
    Result.Value = Scaled;
    return Result;
  }
  /// The nearest currency value to Value (ties to even, as the platform's floating-point unit rounds). Raises
  /// `EConvertError` "Invalid currency value" when Value is not a number or lies outside the currency range.
  static TCurrency FromDouble(double Value);
  /// The value as a double (exact for values up to about 9e11).
  double ToDouble() const;

  friend constexpr bool operator==(TCurrency L, TCurrency R) = default;
  friend constexpr std::strong_ordering operator<=>(TCurrency L, TCurrency R) = default;
};

/// The platform's GUID record: a 32-bit, two 16-bit groups and 8 bytes. Its text ("registry form") is
/// "{" 8-4-4-4-12 hexadecimal digits "}", written with upper-case digits. Its 16 bytes in memory order are
/// the three groups little-endian, then the 8 bytes in order; GUIDs are ordered by those bytes compared as
/// unsigned values (so {00000100-...} sorts before {00000001-...}). The default
/// value is the all-zero GUID. Registered with Qt's meta-type system, so `QVariant::compare` uses this order.
struct TGUID {
  quint32 D1 = 0;
  quint16 D2 = 0;
  quint16 D3 = 0;
  std::array<quint8, 8> D4{};

  /// A GUID from registry-form text known at compile time (interface identifiers); malformed text does not
  /// compile.
  static consteval TGUID FromLiteral(const char (&Text)[39]) {
    auto Hex = [&Text](int Pos, int Count) {
      quint32 Result = 0;
      for (int Index = Pos; Index < Pos + Count; ++Index) {
        const char C = Text[Index];
        int Digit = -1;
        if (C >= '0' && C <= '9')
          Digit = C - '0';
        else if (C >= 'A' && C <= 'F')
          Digit = C - 'A' + 10;
        else if (C >= 'a' && C <= 'f')
          Digit = C - 'a' + 10;
        if (Digit < 0)
          throw "not a hexadecimal digit";
        Result = Result * 16 + static_cast<quint32>(Digit);
      }
      return Result;
    };
    if (Text[0] != '{' || Text[9] != '-' || Text[14] != '-' || Text[19] != '-' || Text[24] != '-' || Text[37] != '}')
      throw "not a GUID in registry form";
    TGUID Result;
    Result.D1 = Hex(1, 8);
    Result.D2 = static_cast<quint16>(Hex(10, 4));
    Result.D3 = static_cast<quint16>(Hex(15, 4));
    Result.D4[0] = static_cast<quint8>(Hex(20, 2));
    Result.D4[1] = static_cast<quint8>(Hex(22, 2));
    for (int Index = 0; Index < 6; ++Index)
      Result.D4[2 + Index] = static_cast<quint8>(Hex(25 + 2 * Index, 2));
    return Result;
  }

  /// The GUID written in Text in registry form (braces required, digits of either case, no surrounding
  /// blanks); std::nullopt for any other text.
  static std::optional<TGUID> TryParse(QStringView Text);
  /// As `TryParse`, but raises `EConvertError` "'<Text>' is not a valid GUID value" for other text.
  static TGUID Parse(QStringView Text);
  /// A new random (version 4) GUID.
  static TGUID Create();

  /// The registry form with upper-case digits, for example "{A866EA1B-3556-4C6C-88EC-D117AC9A533B}".
  QString ToString() const;
  /// The 16 bytes in memory order (see the class comment).
  std::array<quint8, 16> ToBytes() const;
  /// The GUID whose memory-order bytes are Bytes.
  static TGUID FromBytes(const std::array<quint8, 16> &Bytes);
  /// True for the all-zero GUID.
  bool IsEmpty() const;

  friend constexpr bool operator==(const TGUID &L, const TGUID &R) = default;
  /// Orders by the memory-order bytes, compared as unsigned values.
  friend std::strong_ordering operator<=>(const TGUID &L, const TGUID &R);
};

Q_DECLARE_METATYPE(TDateTime)
Q_DECLARE_METATYPE(TCurrency)
Q_DECLARE_METATYPE(TGUID)
