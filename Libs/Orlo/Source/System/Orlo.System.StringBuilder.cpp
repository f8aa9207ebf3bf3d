/*
 * Builds text in a growable QChar buffer whose first FLength elements are the text; what lies
 * behind them is spare room. Appending and inserting turn their argument into characters and pass
 * through SetLengthChecked, which enforces the maximum and grows the buffer, before they write.
 * Removal moves the tail down and may give storage back. Range checks use 64-bit sums, so two
 * large 32-bit arguments cannot wrap past them, and violations raise ERangeError. Numbers are
 * formatted by local helpers, with the decimal separator of the current default locale.
 */
#include "Orlo.System.StringBuilder.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

[[noreturn]] void RaiseIndexError(qint64 Index) {
  throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

[[noreturn]] void RaiseNegativeError(const char *ArgumentName) {
  throw ERangeError(QStringLiteral("Parameter %1 cannot be a negative value").arg(QLatin1String(ArgumentName)));
}

[[noreturn]] void RaiseBufferError(const char *Name1, qint64 Value1, const char *Name2, qint64 Value2) {
  throw ERangeError(QStringLiteral("Input buffer exceeded for %1 = %2, %3 = %4")
                        .arg(QLatin1String(Name1))
                        .arg(Value1)
                        .arg(QLatin1String(Name2))
                        .arg(Value2));
}

[[noreturn]] void RaiseCapacityError(qint64 Value) {
  throw ERangeError(QStringLiteral("List capacity out of bounds (%1)").arg(Value));
}

QString DecimalSeparator() { return QLocale().decimalPoint(); }

// The platform's general floating-point form: fixed notation while the integer part has at most Precision
// digits and the value is at least 0.00001, scientific ("1.5E-7", "1E20") otherwise; no trailing zeros.
QString FloatToGeneralText(double Value, int Precision) {
  if (std::isnan(Value))
    return QStringLiteral("NAN");
  if (std::isinf(Value))
    return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // Negative zero compares equal too, so it loses its sign here.
  if (Value == 0)
    return QStringLiteral("0");

  // Rounding to Precision digits comes first, so the exponent read below already includes a carry:
  // with Precision 7, 9.99999996 becomes "1.000000e+01" and ends as "10". QString::number writes a
  // "." whatever the locale, which is why that character can be removed.
  const QString Scientific = QString::number(std::fabs(Value), 'e', Precision - 1);
  const qsizetype ExpPos = Scientific.indexOf(QLatin1Char('e'));
  QString Digits = Scientific.left(ExpPos);
  Digits.remove(QLatin1Char('.'));
  const int Exponent = Scientific.mid(ExpPos + 1).toInt();
  while (Digits.size() > 1 && Digits.endsWith(QLatin1Char('0')))
    Digits.chop(1);

  const QString Separator = DecimalSeparator();
  QString Result = Value < 0 ? QStringLiteral("-") : QString();
  // Exponent + 1 is the count of integer digits. With Precision 7, 1234567 has exponent 6 and
  // stays fixed, while 10000000 has exponent 7 and becomes "1E7".
  if (Exponent + 1 > Precision || Exponent < -5) {
    Result += Digits.at(0);
    if (Digits.size() > 1)
      Result += Separator + Digits.mid(1);
    Result += QLatin1Char('E');
    if (Exponent < 0)
      Result += QLatin1Char('-');
    Result += QString::number(std::abs(Exponent));
    return Result;
  }
  // 0.00012 has the digits "12" and exponent -4, so three zeros go between the separator and the
  // digits.
  if (Exponent < 0)
    return Result + QLatin1Char('0') + Separator + QString(-Exponent - 1, QLatin1Char('0')) + Digits;
  const qsizetype IntegerDigits = Exponent + 1;
  // Trimming may have taken zeros that belong to the integer part; they are put back here. 1500
  // has the digits "15" and four integer digits, so two zeros follow.
  if (Digits.size() <= IntegerDigits)
    return Result + Digits + QString(IntegerDigits - Digits.size(), QLatin1Char('0'));
  return Result + Digits.left(IntegerDigits) + Separator + Digits.mid(IntegerDigits);
}

QString CurrencyToText(TCurrency Value) {
  const bool Negative = Value.Value < 0;
  // Unsigned arithmetic keeps the most negative value representable.
  const quint64 Magnitude = Negative ? quint64(0) - quint64(Value.Value) : quint64(Value.Value);
  const quint64 Scale = quint64(TCurrency::Scale);
  QString Result = Negative ? QStringLiteral("-") : QString();
  Result += QString::number(Magnitude / Scale);
  // The padding keeps the leading zeros of the fraction: a remainder of 50 becomes "0050" and is
  // then trimmed to "005". A remainder of 0 is trimmed to nothing, and no separator is written.
  QString Fraction = QStringLiteral("%1").arg(Magnitude % Scale, 4, 10, QLatin1Char('0'));
  while (!Fraction.isEmpty() && Fraction.endsWith(QLatin1Char('0')))
    Fraction.chop(1);
  if (!Fraction.isEmpty())
    Result += DecimalSeparator() + Fraction;
  return Result;
}

QString BoolToText(bool Value) { return Value ? QStringLiteral("True") : QStringLiteral("False"); }

// Gives the whole span's length when it holds no NUL. Only the span overloads without a range stop
// at a NUL; those with a start and a count copy NULs like other characters.
qsizetype LengthToNul(std::span<const QChar> Value) {
  const auto Nul = std::find(Value.begin(), Value.end(), QChar(u'\0'));
  return Nul - Value.begin();
}

} // namespace

TStringBuilder::TStringBuilder() : TStringBuilder(DefaultCapacity) {}

TStringBuilder::TStringBuilder(qint32 aCapacity) { SetCapacity(aCapacity); }

TStringBuilder::TStringBuilder(qint32 aCapacity, qint32 aMaxCapacity) : TStringBuilder(aCapacity) {
  FMaxCapacity = aMaxCapacity;
}

TStringBuilder::TStringBuilder(const QString &Value) : TStringBuilder() { Append(Value); }

TStringBuilder::TStringBuilder(const QString &Value, qint32 aCapacity) : TStringBuilder(aCapacity) { Append(Value); }

// Clamps the range instead of raising, unlike the ranged Append. From "abcdef", start 4 with
// length 10 gives "ef", and start -2 with length 3 gives "abc", as a negative start counts as 0
// without shortening the length.
TStringBuilder::TStringBuilder(const QString &Value, qint32 StartIndex, qint32 Length, qint32 aCapacity)
    : TStringBuilder(aCapacity) {
  const qsizetype Start = std::max<qsizetype>(StartIndex, 0);
  if (Length <= 0 || Start >= Value.size())
    return;
  AppendChars(Value.constData() + Start, std::min<qsizetype>(Length, Value.size() - Start));
}

void TStringBuilder::SetLength(qint32 Value) { SetLengthChecked(Value); }

// Takes 64 bits so that callers can pass FLength plus a count unchecked. Shortening keeps the
// buffer; after lengthening, the caller fills the characters gained.
void TStringBuilder::SetLengthChecked(qint64 Value) {
  if (Value < 0)
    RaiseNegativeError("Value");
  if (Value > FMaxCapacity)
    RaiseCapacityError(Value);
  const qint32 OldLength = FLength;
  // Set before growing because Grow reads FLength as the size needed. If the allocation fails, the
  // old length is restored, so the length does not end up beyond the buffer.
  FLength = static_cast<qint32>(Value);
  if (FLength <= Capacity())
    return;
  try {
    Grow();
  } catch (...) {
    FLength = OldLength;
    throw;
  }
}

void TStringBuilder::Grow() {
  // 64-bit arithmetic: doubling a capacity near the 32-bit limit must not wrap.
  qint64 NewCapacity = qint64(Capacity()) * 2;
  // Doubling 16 gives 32, enough for a length of 17; a length of 40 needs more and gets 80. This
  // also gets a capacity of 0 off the ground.
  if (NewCapacity < FLength)
    NewCapacity = qint64(FLength) * 2;
  // The capped capacity still holds the text, since SetLengthChecked has already refused a length
  // above the maximum.
  if (NewCapacity > FMaxCapacity)
    NewCapacity = FMaxCapacity;
  SetCapacity(static_cast<qint32>(NewCapacity));
}

// Halves the capacity once at most a quarter is used: with capacity 64, a length of 16 shrinks it
// to 32 and a length of 17 leaves it. The gap between the two limits keeps alternating small edits
// from reallocating each time.
void TStringBuilder::Shrink() {
  const qint32 Cap = Capacity();
  if (Cap / 4 >= FLength)
    SetCapacity(std::max(Cap / 2, FLength));
}

// Refuses to cut off text, so a caller that shortens must lower FLength first. The resize can move
// the storage, so iterators into FData must be taken after it.
void TStringBuilder::SetCapacity(qint32 Value) {
  if (Value < FLength || Value > FMaxCapacity)
    RaiseCapacityError(Value);
  FData.resize(static_cast<size_t>(Value), QChar(u'\0'));
  FData.shrink_to_fit();
}

// An empty text has no valid index. Range checks pass start + count - 1 here as a 64-bit value.
void TStringBuilder::CheckIndex(qint64 Index) const {
  if (Index < 0 || Index >= FLength)
    RaiseIndexError(Index);
}

QChar TStringBuilder::GetChars(qint32 Index) const {
  if (Index < 0)
    RaiseNegativeError("Index");
  CheckIndex(Index);
  return FData[static_cast<size_t>(Index)];
}

void TStringBuilder::SetChars(qint32 Index, QChar Value) {
  if (Index < 0)
    RaiseNegativeError("Index");
  CheckIndex(Index);
  FData[static_cast<size_t>(Index)] = Value;
}

void TStringBuilder::AppendChars(const QChar *Chars, qint64 Count) {
  if (Count <= 0)
    return;
  // Remembered because SetLengthChecked moves FLength to the new end; the new characters start at
  // the old one.
  const qint32 OldLength = FLength;
  SetLengthChecked(qint64(FLength) + Count);
  std::copy(Chars, Chars + Count, FData.begin() + OldLength);
}

void TStringBuilder::CheckInsertIndex(qint32 Index) const {
  if (Index < 0)
    RaiseNegativeError("Index");
  // Index may equal FLength, which inserts at the end.
  if (Index > FLength)
    RaiseIndexError(Index);
}

void TStringBuilder::InsertChars(qint32 Index, const QChar *Chars, qint64 Count) {
  // Checked before the count, so a bad index raises even when there is nothing to insert.
  CheckInsertIndex(Index);
  if (Count <= 0)
    return;
  const qint32 OldLength = FLength;
  SetLengthChecked(qint64(FLength) + Count);
  const auto Begin = FData.begin();
  // The tail moves right over itself, so it is copied from its last character. Inserting "XY" at 1
  // in "abcd" moves "bcd" to 3 and gives "aXYbcd".
  std::copy_backward(Begin + Index, Begin + OldLength, Begin + OldLength + Count);
  std::copy(Chars, Chars + Count, Begin + Index);
}

TStringBuilder &TStringBuilder::Append(const QString &Value) {
  AppendChars(Value.constData(), Value.size());
  return *this;
}

TStringBuilder &TStringBuilder::Append(const QString &Value, qint32 StartIndex, qint32 Count) {
  if (StartIndex < 0)
    RaiseIndexError(StartIndex);
  if (Count < 0)
    RaiseNegativeError("Count");
  // A start equal to the size passes when Count is 0.
  if (Value.size() < qint64(StartIndex) + Count)
    RaiseIndexError(StartIndex);
  AppendChars(Value.constData() + StartIndex, Count);
  return *this;
}

TStringBuilder &TStringBuilder::Append(std::span<const QChar> Value) {
  AppendChars(Value.data(), LengthToNul(Value));
  return *this;
}

TStringBuilder &TStringBuilder::Append(std::span<const QChar> Value, qint32 StartIndex, qint32 CharCount) {
  if (StartIndex < 0)
    RaiseIndexError(StartIndex);
  if (CharCount < 0)
    RaiseNegativeError("CharCount");
  if (qint64(Value.size()) < qint64(StartIndex) + CharCount)
    RaiseIndexError(StartIndex);
  AppendChars(Value.data() + StartIndex, CharCount);
  return *this;
}

TStringBuilder &TStringBuilder::Append(QChar Value) {
  AppendChars(&Value, 1);
  return *this;
}

TStringBuilder &TStringBuilder::Append(QChar Value, qint32 RepeatCount) {
  if (RepeatCount <= 0)
    return *this;
  const qint32 OldLength = FLength;
  SetLengthChecked(qint64(FLength) + RepeatCount);
  std::fill(FData.begin() + OldLength, FData.begin() + FLength, Value);
  return *this;
}

TStringBuilder &TStringBuilder::Append(bool Value) { return Append(BoolToText(Value)); }
TStringBuilder &TStringBuilder::Append(qint8 Value) { return Append(QString::number(Value)); }
TStringBuilder &TStringBuilder::Append(qint16 Value) { return Append(QString::number(Value)); }
TStringBuilder &TStringBuilder::Append(qint32 Value) { return Append(QString::number(Value)); }
TStringBuilder &TStringBuilder::Append(qint64 Value) { return Append(QString::number(Value)); }
TStringBuilder &TStringBuilder::Append(quint8 Value) { return Append(QString::number(Value)); }
TStringBuilder &TStringBuilder::Append(quint16 Value) { return Append(QString::number(Value)); }
TStringBuilder &TStringBuilder::Append(quint32 Value) { return Append(QString::number(Value)); }
TStringBuilder &TStringBuilder::Append(quint64 Value) { return Append(QString::number(Value)); }
// A float widened to double shows its rounding error in later digits: 0.1f would read
// 0.100000001490116 with 15 digits, but gives "0.1" with 7.
TStringBuilder &TStringBuilder::Append(float Value) { return Append(FloatToGeneralText(Value, 7)); }
TStringBuilder &TStringBuilder::Append(double Value) { return Append(FloatToGeneralText(Value, 15)); }
TStringBuilder &TStringBuilder::Append(TCurrency Value) { return Append(CurrencyToText(Value)); }

// A null pointer appends nothing; other text is read as UTF-8.
TStringBuilder &TStringBuilder::Append(const char *Value) {
  if (!Value)
    return *this;
  return Append(QString::fromUtf8(Value));
}

// The line end is CR LF on every platform.
TStringBuilder &TStringBuilder::AppendLine() { return Append(QStringLiteral("\r\n")); }

TStringBuilder &TStringBuilder::AppendLine(const QString &Value) { return Append(Value).AppendLine(); }

TStringBuilder &TStringBuilder::Insert(qint32 Index, const QString &Value) {
  InsertChars(Index, Value.constData(), Value.size());
  return *this;
}

// Each round inserts at the same Index, pushing the earlier copies right; as the copies are equal,
// the order does not show. The check up front raises for a bad index even when Count is 0 or less
// and no round runs.
TStringBuilder &TStringBuilder::Insert(qint32 Index, const QString &Value, qint32 Count) {
  CheckInsertIndex(Index);
  for (qint32 Round = 0; Round < Count; ++Round)
    InsertChars(Index, Value.constData(), Value.size());
  return *this;
}

TStringBuilder &TStringBuilder::Insert(qint32 Index, std::span<const QChar> Value) {
  InsertChars(Index, Value.data(), LengthToNul(Value));
  return *this;
}

TStringBuilder &TStringBuilder::Insert(qint32 Index, std::span<const QChar> Value, qint32 StartIndex,
                                       qint32 CharCount) {
  if (Index < 0 || Index > FLength)
    RaiseIndexError(Index);
  if (StartIndex < 0)
    RaiseNegativeError("StartIndex");
  if (CharCount < 0)
    RaiseNegativeError("CharCount");
  if (qint64(Value.size()) < qint64(StartIndex) + CharCount)
    RaiseBufferError("StartIndex", StartIndex, "CharCount", CharCount);
  InsertChars(Index, Value.data() + StartIndex, CharCount);
  return *this;
}

TStringBuilder &TStringBuilder::Insert(qint32 Index, QChar Value) {
  InsertChars(Index, &Value, 1);
  return *this;
}

TStringBuilder &TStringBuilder::Insert(qint32 Index, bool Value) { return Insert(Index, BoolToText(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, qint8 Value) { return Insert(Index, QString::number(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, qint16 Value) { return Insert(Index, QString::number(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, qint32 Value) { return Insert(Index, QString::number(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, qint64 Value) { return Insert(Index, QString::number(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, quint8 Value) { return Insert(Index, QString::number(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, quint16 Value) { return Insert(Index, QString::number(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, quint32 Value) { return Insert(Index, QString::number(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, quint64 Value) { return Insert(Index, QString::number(Value)); }
TStringBuilder &TStringBuilder::Insert(qint32 Index, float Value) {
  return Insert(Index, FloatToGeneralText(Value, 7));
}
TStringBuilder &TStringBuilder::Insert(qint32 Index, double Value) {
  return Insert(Index, FloatToGeneralText(Value, 15));
}
TStringBuilder &TStringBuilder::Insert(qint32 Index, TCurrency Value) { return Insert(Index, CurrencyToText(Value)); }

// A length of 0 returns before StartIndex is looked at, so it is accepted with any start.
TStringBuilder &TStringBuilder::Remove(qint32 StartIndex, qint32 RemLength) {
  if (RemLength == 0)
    return *this;
  if (StartIndex < 0)
    RaiseNegativeError("StartIndex");
  if (RemLength < 0)
    RaiseNegativeError("RemLength");
  CheckIndex(StartIndex);
  // Checks the last character removed: in a text of 10, start 7 with length 4 ends at index 10 and
  // raises.
  CheckIndex(qint64(StartIndex) + RemLength - 1);
  const auto Begin = FData.begin();
  std::copy(Begin + StartIndex + RemLength, Begin + FLength, Begin + StartIndex);
  FLength -= RemLength;
  // Must follow the new FLength, which decides whether and how far the buffer shrinks.
  Shrink();
  return *this;
}

TStringBuilder &TStringBuilder::Replace(QChar OldChar, QChar NewChar) {
  // Stops at FLength, leaving the spare room alone.
  std::replace(FData.begin(), FData.begin() + FLength, OldChar, NewChar);
  return *this;
}

TStringBuilder &TStringBuilder::Replace(QChar OldChar, QChar NewChar, qint32 StartIndex, qint32 Count) {
  if (Count == 0)
    return *this;
  if (StartIndex < 0)
    RaiseNegativeError("StartIndex");
  if (Count < 0)
    RaiseNegativeError("Count");
  CheckIndex(StartIndex);
  CheckIndex(qint64(StartIndex) + Count - 1);
  std::replace(FData.begin() + StartIndex, FData.begin() + StartIndex + Count, OldChar, NewChar);
  return *this;
}

TStringBuilder &TStringBuilder::Replace(const QString &OldValue, const QString &NewValue) {
  return Replace(OldValue, NewValue, 0, FLength);
}

// Replaces in place from left to right, looking only at matches that lie wholly within the given
// range. The capacity may grow but is not reduced when the text gets shorter.
TStringBuilder &TStringBuilder::Replace(const QString &OldValue, const QString &NewValue, qint32 StartIndex,
                                        qint32 Count) {
  if (Count == 0)
    return *this;
  if (StartIndex < 0)
    RaiseNegativeError("StartIndex");
  if (Count < 0)
    RaiseNegativeError("Count");
  if (qint64(StartIndex) + Count > FLength)
    RaiseBufferError("StartIndex", StartIndex, "Count", Count);
  // An empty pattern would match at every position after each insertion and never end.
  if (OldValue.isEmpty())
    return *this;

  const qint64 OldSize = OldValue.size();
  const qint64 NewSize = NewValue.size();
  qint64 Position = StartIndex;
  // The last position where OldValue still fits in the range. When the pattern is longer than the
  // range, Limit lies before StartIndex and the loop does not run.
  qint64 Limit = qint64(StartIndex) + Count - OldSize;
  while (Position <= Limit) {
    if (!std::equal(OldValue.begin(), OldValue.end(), FData.begin() + Position)) {
      ++Position;
      continue;
    }
    if (NewSize > OldSize) {
      const qint32 OldLength = FLength;
      SetLengthChecked(qint64(FLength) + NewSize - OldSize);
      // Taken after SetLengthChecked, which may have moved the storage.
      const auto Begin = FData.begin();
      std::copy_backward(Begin + Position + OldSize, Begin + OldLength, Begin + FLength);
    } else if (NewSize < OldSize) {
      const auto Begin = FData.begin();
      std::copy(Begin + Position + OldSize, Begin + FLength, Begin + Position + NewSize);
      FLength -= static_cast<qint32>(OldSize - NewSize);
    }
    std::copy(NewValue.begin(), NewValue.end(), FData.begin() + Position);
    // Steps over the inserted text so that it is not searched again; otherwise replacing "a" with
    // "aa" would not end.
    Position += NewSize;
    // The end of the range shifts with the text. Replacing "X" with "YY" in "aXbX" starts with
    // Limit 3; the first match makes "aYYbX" and Limit 4, so the second "X", now at 4, is still
    // found.
    Limit += NewSize - OldSize;
  }
  return *this;
}

void TStringBuilder::Clear() {
  // The length goes first, because SetCapacity refuses a capacity below it.
  SetLength(0);
  SetCapacity(DefaultCapacity);
}

void TStringBuilder::CopyTo(qint32 SourceIndex, std::span<QChar> Destination, qint32 DestinationIndex,
                            qint32 Count) const {
  if (Count < 0)
    RaiseNegativeError("Count");
  if (DestinationIndex < 0)
    RaiseNegativeError("DestinationIndex");
  if (qint64(Destination.size()) < qint64(DestinationIndex) + Count)
    RaiseBufferError("DestinationIndex", DestinationIndex, "Count", Count);
  // An empty copy still has its destination checked, but SourceIndex is not.
  if (Count == 0)
    return;
  CheckIndex(SourceIndex);
  CheckIndex(qint64(SourceIndex) + Count - 1);
  std::copy(FData.begin() + SourceIndex, FData.begin() + SourceIndex + Count, Destination.begin() + DestinationIndex);
}

qint32 TStringBuilder::EnsureCapacity(qint32 aCapacity) {
  // As unsigned, a negative request becomes a huge number (-1 is 4294967295), so one comparison
  // refuses both negative and too large values.
  if (static_cast<quint32>(aCapacity) > static_cast<quint32>(FMaxCapacity))
    RaiseIndexError(aCapacity);
  // Only ever raises the capacity; a smaller request leaves it as it is.
  if (Capacity() < aCapacity)
    SetCapacity(aCapacity);
  return Capacity();
}

bool TStringBuilder::Equals(const TStringBuilder *Other) const {
  if (!Other)
    return false;
  // Builders with the same text but different maximum capacities are unequal; the current capacity
  // plays no part.
  if (Other->FLength != FLength || Other->FMaxCapacity != FMaxCapacity)
    return false;
  return std::equal(FData.begin(), FData.begin() + FLength, Other->FData.begin());
}

// Copies exactly FLength characters, embedded NULs included.
QString TStringBuilder::ToString() const { return QString(FData.data(), FLength); }

QString TStringBuilder::ToString(qint32 StartIndex, qint32 StrLength) const {
  // An empty request returns before StartIndex is checked.
  if (StrLength == 0)
    return QString();
  if (StartIndex < 0)
    RaiseNegativeError("StartIndex");
  if (StrLength < 0)
    RaiseNegativeError("StrLength");
  CheckIndex(StartIndex);
  CheckIndex(qint64(StartIndex) + StrLength - 1);
  return QString(FData.data() + StartIndex, StrLength);
}
