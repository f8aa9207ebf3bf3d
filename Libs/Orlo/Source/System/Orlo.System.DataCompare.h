// Three-way comparers of scalar values and byte arrays for sorting, searching and bookmarks.
#pragma once

#include "Platform.Types.h"

#include <QByteArray>
#include <QtGlobal>

// Every comparer answers a negative number, 0 or a positive number when A is less than, equal to or greater
// than B. Pure; any thread; none raises.

/// -1, 0 or 1.
int CompareCardinal(quint32 A, quint32 B);
/// A - B of the Booleans' bytes (1 for true): -1, 0 or 1.
int CompareBoolean(bool A, bool B);
/// -1, 0 or 1.
int CompareInteger(qint32 A, qint32 B);
/// -1, 0 or 1.
int CompareInt64(qint64 A, qint64 B);
/// -1, 0 or 1, by the scaled integers.
int CompareCurrency(TCurrency A, TCurrency B);
/// 0 when A = B; otherwise 1 when A > B, else -1 (so a NaN on either side answers -1).
int CompareDouble(double A, double B);
/// `CompareDouble` of the day numbers.
int CompareDateTime(TDateTime A, TDateTime B);
/// Both empty: 0; only A empty: 1; only B empty: -1 (empty arrays sort after all others). Otherwise the
/// difference (A - B) of the first unequal bytes taken as unsigned values within the shorter length, or, when
/// one array is a prefix of the other, the difference of the lengths (n(A) - n(B)).
int CompareBytes(const QByteArray &A, const QByteArray &B);
/// The difference of the first unequal bytes taken as unsigned values (P1 - P2); 0 when all Size bytes are
/// equal or Size <= 0 (the pointers are then not read).
int CompareMemory(const void *P1, const void *P2, qsizetype Size);
