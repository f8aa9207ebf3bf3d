/*
 * Turns scalars, GUIDs and text into byte arrays and back. Numbers are written through one
 * little-endian template, so their layout does not depend on the host's byte order. The integer
 * readers accept short input and share a helper that assembles the bytes, while the other
 * fixed-size readers demand the exact length. A length they reject yields a zero or default value
 * instead of an error, so the caller cannot tell it from a stored zero.
 */
#include "Orlo.System.DataConversion.h"

#include <QtEndian>

#include <cstring>

namespace {

template <typename T> QByteArray LittleEndianBytes(T Value) {
  // The storage can start uninitialized because the next call overwrites all sizeof(T) bytes.
  QByteArray Result(static_cast<qsizetype>(sizeof(T)), Qt::Uninitialized);
  qToLittleEndian(Value, Result.data());
  return Result;
}

// The low-order bytes of an unsigned value read from the first Bytes.size() bytes, little-endian.
quint64 LowOrderBytes(const QByteArray &Bytes) {
  quint64 Result = 0;
  // Callers must admit at most 8 bytes, since a shift by 64 or more is undefined. Bytes 01 02 give
  // 1 | (2 << 8) = 513.
  for (qsizetype Index = 0; Index < Bytes.size(); ++Index)
    Result |= static_cast<quint64>(static_cast<quint8>(Bytes.at(Index))) << (8 * Index);
  return Result;
}

} // namespace

QByteArray BooleanToBytes(bool Value) { return QByteArray(1, Value ? '\1' : '\0'); }

bool BytesToBoolean(const QByteArray &Bytes) { return Bytes.size() == 1 && Bytes.at(0) != 0; }

QByteArray IntegerToBytes(qint32 Value) { return LittleEndianBytes(Value); }

qint32 BytesToInteger(const QByteArray &Bytes) {
  if (Bytes.isEmpty() || Bytes.size() > 4)
    return 0;
  // Short input is not sign-extended: the single byte FF reads as 255, and it takes four bytes FF
  // to give -1.
  return static_cast<qint32>(static_cast<quint32>(LowOrderBytes(Bytes)));
}

QByteArray Int64ToBytes(qint64 Value) { return LittleEndianBytes(Value); }

qint64 BytesToInt64(const QByteArray &Bytes) {
  if (Bytes.isEmpty() || Bytes.size() > 8)
    return 0;
  return static_cast<qint64>(LowOrderBytes(Bytes));
}

QByteArray CurrencyToBytes(TCurrency Value) { return LittleEndianBytes(Value.Value); }

TCurrency BytesToCurrency(const QByteArray &Bytes) {
  if (Bytes.size() != 8)
    return TCurrency();
  return TCurrency::FromScaled(qFromLittleEndian<qint64>(Bytes.constData()));
}

QByteArray DoubleToBytes(double Value) {
  quint64 Bits = 0;
  // Copies the bit pattern, because a numeric cast would drop the fraction and turn 1.5 into 1.
  std::memcpy(&Bits, &Value, sizeof(Bits));
  return LittleEndianBytes(Bits);
}

double BytesToDouble(const QByteArray &Bytes) {
  if (Bytes.size() != 8)
    return 0.0;
  const quint64 Bits = qFromLittleEndian<quint64>(Bytes.constData());
  double Value = 0.0;
  std::memcpy(&Value, &Bits, sizeof(Value));
  return Value;
}

QByteArray DateTimeToBytes(TDateTime Value) { return DoubleToBytes(Value.Value); }

TDateTime BytesToDateTime(const QByteArray &Bytes) { return TDateTime(BytesToDouble(Bytes)); }

QByteArray GUIDToBytes(const TGUID &Value) {
  const std::array<quint8, 16> Bytes = Value.ToBytes();
  return QByteArray(reinterpret_cast<const char *>(Bytes.data()), static_cast<qsizetype>(Bytes.size()));
}

TGUID BytesToGUID(const QByteArray &Bytes) {
  // The exact length also guards the fixed 16-byte copy below.
  if (Bytes.size() != 16)
    return TGUID();
  std::array<quint8, 16> Raw{};
  std::memcpy(Raw.data(), Bytes.constData(), Raw.size());
  return TGUID::FromBytes(Raw);
}

QByteArray StringToBytes(const QString &Value) {
  QByteArray Result(Value.size() * 2, Qt::Uninitialized);
  for (qsizetype Index = 0; Index < Value.size(); ++Index)
    qToLittleEndian(Value.at(Index).unicode(), Result.data() + 2 * Index);
  return Result;
}

QByteArray WideStringToBytes(const QString &Value) { return StringToBytes(Value); }

QByteArray PWideCharToBytes(const char16_t *Value) {
  if (!Value)
    return QByteArray();
  return StringToBytes(QString::fromUtf16(Value));
}

QString BytesToString(const QByteArray &Bytes) {
  // Rounds up so that an odd last byte still gets a unit: 3 bytes give (3 + 1) / 2 = 2 units.
  const qsizetype Units = (Bytes.size() + 1) / 2;
  QString Result(Units, Qt::Uninitialized);
  for (qsizetype Index = 0; Index < Units; ++Index) {
    const auto Low = static_cast<quint8>(Bytes.at(2 * Index));
    const quint8 High = 2 * Index + 1 < Bytes.size() ? static_cast<quint8>(Bytes.at(2 * Index + 1)) : 0;
    Result[Index] = QChar(static_cast<char16_t>(Low | (High << 8)));
  }
  return Result;
}

QByteArray AnsiStringToBytes(const QByteArray &Value) { return Value; }

QByteArray BytesToAnsiString(const QByteArray &Bytes) { return Bytes; }
