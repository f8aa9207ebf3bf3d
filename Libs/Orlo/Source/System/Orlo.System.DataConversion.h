// Conversions between the byte arrays of record buffers and scalar field values.
#pragma once

#include "Platform.Types.h"

#include <QByteArray>
#include <QString>

// Byte arrays hold values as in memory: little-endian integers, IEEE 754 binary64 for floating point and
// date-time (the day number), the currency as its scaled 64-bit integer, a GUID as its 16-byte record
// (`TGUID::ToBytes`). An empty (or null) array stands for no value. Every routine is pure and may be called
// from any thread; none raises.

/// 1 byte: 1 for true, 0 for false.
QByteArray BooleanToBytes(bool Value);
/// When Bytes has exactly 1 byte, true when it is not 0; otherwise false.
bool BytesToBoolean(const QByteArray &Bytes);
/// 4 bytes.
QByteArray IntegerToBytes(qint32 Value);
/// When Bytes has 1 to 4 bytes, they are the low-order bytes of the result and the other bytes are 0 (so
/// 0x34 0x12 gives 0x1234); otherwise 0.
qint32 BytesToInteger(const QByteArray &Bytes);
/// 8 bytes.
QByteArray Int64ToBytes(qint64 Value);
/// When Bytes has 1 to 8 bytes, they are the low-order bytes of the result and the other bytes are 0;
/// otherwise 0.
qint64 BytesToInt64(const QByteArray &Bytes);
/// 8 bytes: the scaled integer.
QByteArray CurrencyToBytes(TCurrency Value);
/// When Bytes has exactly 8 bytes, the currency value; otherwise 0.
TCurrency BytesToCurrency(const QByteArray &Bytes);
/// 8 bytes.
QByteArray DoubleToBytes(double Value);
/// When Bytes has exactly 8 bytes, the value; otherwise 0.
double BytesToDouble(const QByteArray &Bytes);
/// 8 bytes: the day number.
QByteArray DateTimeToBytes(TDateTime Value);
/// When Bytes has exactly 8 bytes, the date-time; otherwise day 0.
TDateTime BytesToDateTime(const QByteArray &Bytes);
/// 16 bytes.
QByteArray GUIDToBytes(const TGUID &Value);
/// When Bytes has exactly 16 bytes, the GUID; otherwise the all-zero GUID.
TGUID BytesToGUID(const QByteArray &Bytes);
/// 2 bytes per UTF-16 code unit (low byte first), no terminator; empty for empty text.
QByteArray StringToBytes(const QString &Value);
/// The same as `StringToBytes` (the platform's OLE wide string is UTF-16 as well).
QByteArray WideStringToBytes(const QString &Value);
/// 2 bytes per UTF-16 code unit up to the terminating 0, which is not included; empty for a null pointer.
QByteArray PWideCharToBytes(const char16_t *Value);
/// The UTF-16 text of n div 2 code units (low byte first), plus, when n is odd, one code unit whose low byte
/// is the last byte and whose high byte is 0.
QString BytesToString(const QByteArray &Bytes);
/// 1 byte per 8-bit character (a copy of Value).
QByteArray AnsiStringToBytes(const QByteArray &Value);
/// The 8-bit string of the n bytes (a copy of Bytes).
QByteArray BytesToAnsiString(const QByteArray &Bytes);
