/*
 * Orders scalars and byte arrays by the sign of an int result. Integers and currency go through
 * one template, date-times through the double comparer, and byte arrays through the memory
 * comparer before their lengths decide.
 */
#include "Orlo.System.DataCompare.h"

#include <algorithm>
#include <limits>

namespace {

// Compares instead of subtracting, because a difference such as -2147483648 - 1 would overflow.
template <typename T> int Sign(T A, T B) { return A < B ? -1 : (A > B ? 1 : 0); }

int ClampToInt(qsizetype Value) {
  return static_cast<int>(
      std::clamp<qsizetype>(Value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

int CompareCardinal(quint32 A, quint32 B) { return Sign(A, B); }

int CompareBoolean(bool A, bool B) { return static_cast<int>(A) - static_cast<int>(B); }

int CompareInteger(qint32 A, qint32 B) { return Sign(A, B); }

int CompareInt64(qint64 A, qint64 B) { return Sign(A, B); }

int CompareCurrency(TCurrency A, TCurrency B) { return Sign(A.Value, B.Value); }

int CompareDouble(double A, double B) {
  if (A == B)
    return 0;
  return A > B ? 1 : -1;
}

int CompareDateTime(TDateTime A, TDateTime B) { return CompareDouble(A.Value, B.Value); }

int CompareBytes(const QByteArray &A, const QByteArray &B) {
  if (A.isEmpty())
    return B.isEmpty() ? 0 : 1;
  if (B.isEmpty())
    return -1;
  const int Result = CompareMemory(A.constData(), B.constData(), std::min(A.size(), B.size()));
  if (Result != 0)
    return Result;
  // One array is a prefix of the other here: 2 bytes against 5 give -3. The clamp keeps the sign
  // of a difference too large for int.
  return ClampToInt(A.size() - B.size());
}

int CompareMemory(const void *P1, const void *P2, qsizetype Size) {
  if (Size <= 0)
    return 0;
  const auto *Bytes1 = static_cast<const quint8 *>(P1);
  const auto *Bytes2 = static_cast<const quint8 *>(P2);
  for (qsizetype Index = 0; Index < Size; ++Index) {
    if (Bytes1[Index] != Bytes2[Index])
      return static_cast<int>(Bytes1[Index]) - static_cast<int>(Bytes2[Index]);
  }
  return 0;
}
