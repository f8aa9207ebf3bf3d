/*
 * Converts currency amounts to and from double, and GUIDs between text, fields and bytes. Parsing
 * and creation rely on QUuid and end in one helper that copies its fields into the GUID record.
 * Ordering goes through the 16-byte form, so the byte layout also decides how GUIDs sort. Bad
 * input raises EConvertError, except in the parse variant that answers with an empty optional.
 */
#include "Platform.Types.h"

#include "Platform.SysUtils.h"

#include <QUuid>

#include <cmath>

namespace {

TGUID FromUuid(const QUuid &Uuid) {
  TGUID Result;
  Result.D1 = Uuid.data1;
  Result.D2 = Uuid.data2;
  Result.D3 = Uuid.data3;
  for (int Index = 0; Index < 8; ++Index)
    Result.D4[Index] = Uuid.data4[Index];
  return Result;
}

} // namespace

TCurrency TCurrency::FromDouble(double Value) {
  const double Scaled = Value * static_cast<double>(Scale);
  // 2^63 is exactly representable; anything at or beyond it does not fit the scaled integer.
  constexpr double Limit = 9223372036854775808.0;
  // The lower bound itself is accepted because -2^63 fits a qint64. NaN needs its own test: both
  // comparisons are false for it, and the cast below would be undefined.
  if (std::isnan(Scaled) || Scaled >= Limit || Scaled < -Limit)
    throw EConvertError(QStringLiteral("Invalid currency value"));
  // Under the default rounding mode 0.03125 scales to 312.5 and becomes 312, the even neighbour.
  return FromScaled(static_cast<qint64>(std::nearbyint(Scaled)));
}

double TCurrency::ToDouble() const { return static_cast<double>(Value) / static_cast<double>(Scale); }

std::optional<TGUID> TGUID::TryParse(QStringView Text) {
  // QUuid also accepts text without braces; the registry form requires them.
  if (Text.size() != 38 || Text.front() != QLatin1Char('{') || Text.back() != QLatin1Char('}'))
    return std::nullopt;
  const QUuid Uuid = QUuid::fromString(Text);
  if (Uuid.isNull()) {
    // A null answer is either a parse failure or the all-zero GUID written out.
    if (Text.compare(QStringView(u"{00000000-0000-0000-0000-000000000000}")) != 0)
      return std::nullopt;
  }
  return FromUuid(Uuid);
}

TGUID TGUID::Parse(QStringView Text) {
  const std::optional<TGUID> Result = TryParse(Text);
  if (!Result)
    throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(Text.toString()));
  return *Result;
}

TGUID TGUID::Create() {
  const QUuid Uuid = QUuid::createUuid();
  return FromUuid(Uuid);
}

QString TGUID::ToString() const {
  auto Hex = [](quint64 Value, int Width) {
    return QStringLiteral("%1").arg(Value, Width, 16, QLatin1Char('0')).toUpper();
  };
  QString Result;
  Result.reserve(38);
  Result += QLatin1Char('{') + Hex(D1, 8) + QLatin1Char('-') + Hex(D2, 4) + QLatin1Char('-') + Hex(D3, 4) +
            QLatin1Char('-') + Hex(D4[0], 2) + Hex(D4[1], 2) + QLatin1Char('-');
  for (int Index = 2; Index < 8; ++Index)
    Result += Hex(D4[Index], 2);
  Result += QLatin1Char('}');
  return Result;
}

std::array<quint8, 16> TGUID::ToBytes() const {
  std::array<quint8, 16> Bytes{};
  // D1 = 0x00000200 yields the bytes 00 02 00 00, whatever the byte order of the machine.
  for (int Index = 0; Index < 4; ++Index)
    Bytes[Index] = static_cast<quint8>(D1 >> (8 * Index));
  Bytes[4] = static_cast<quint8>(D2);
  Bytes[5] = static_cast<quint8>(D2 >> 8);
  Bytes[6] = static_cast<quint8>(D3);
  Bytes[7] = static_cast<quint8>(D3 >> 8);
  for (int Index = 0; Index < 8; ++Index)
    Bytes[8 + Index] = D4[Index];
  return Bytes;
}

TGUID TGUID::FromBytes(const std::array<quint8, 16> &Bytes) {
  TGUID Result;
  // The OR relies on D1 starting at zero, which its default initializer guarantees.
  for (int Index = 0; Index < 4; ++Index)
    Result.D1 |= static_cast<quint32>(Bytes[Index]) << (8 * Index);
  Result.D2 = static_cast<quint16>(Bytes[4] | (Bytes[5] << 8));
  Result.D3 = static_cast<quint16>(Bytes[6] | (Bytes[7] << 8));
  for (int Index = 0; Index < 8; ++Index)
    Result.D4[Index] = Bytes[8 + Index];
  return Result;
}

bool TGUID::IsEmpty() const { return *this == TGUID(); }

std::strong_ordering operator<=>(const TGUID &L, const TGUID &R) {
  const std::array<quint8, 16> LBytes = L.ToBytes();
  const std::array<quint8, 16> RBytes = R.ToBytes();
  // The first differing byte decides, so the low byte of D1 weighs most: 0x00000200 starts with 00
  // and sorts before 0x00000003, which starts with 03.
  for (std::size_t Index = 0; Index < LBytes.size(); ++Index) {
    if (LBytes[Index] != RBytes[Index])
      return LBytes[Index] <=> RBytes[Index];
  }
  return std::strong_ordering::equal;
}
