// The library's own growable character buffer with checked indexes and fixed range-error messages.
#pragma once

#include "Platform.SysUtils.h"
#include "Platform.Types.h"

#include <QChar>
#include <QString>

#include <concepts>
#include <span>
#include <vector>

/// A growable buffer of UTF-16 characters for texts assembled piece by piece. The buffer (its length is the
/// `Capacity`) doubles when it must grow and halves when a `Remove` leaves it three-quarters empty;
/// 0 ≤ `Length` ≤ `Capacity` ≤ `MaxCapacity` holds after every successful call, and a failing call leaves the
/// builder as it was. Every failure raises `ERangeError` with one of these messages:
/// - "List index out of bounds (%d)" with the offending index (or requested capacity);
/// - "Parameter %s cannot be a negative value" with the argument's name ("Index", "StartIndex", "Count",
///   "CharCount", "RemLength", "StrLength", "DestinationIndex", "Value");
/// - "Input buffer exceeded for %s = %d, %s = %d" with two argument names and their values;
/// - "List capacity out of bounds (%d)" with the offending value.
/// Indexes and counts are UTF-16 code units, 0-based. Numbers are written in the process's number format: the
/// default `QLocale` (its decimal separator, no group separators). Not thread-safe: one thread at a time.
class TStringBuilder {
public:
  /// The maximal capacity unless a constructor sets another: 2147483647.
  static constexpr qint32 DefaultMaxCapacity = 2147483647;
  /// The capacity of a new builder and of a cleared one.
  static constexpr qint32 DefaultCapacity = 16;

  /// Empty, capacity 16.
  TStringBuilder();
  /// Empty, capacity aCapacity; a negative capacity raises the capacity error.
  explicit TStringBuilder(qint32 aCapacity);
  /// Empty, capacity aCapacity, `MaxCapacity` aMaxCapacity (not checked against the capacity).
  TStringBuilder(qint32 aCapacity, qint32 aMaxCapacity);
  /// Capacity 16 (grown as needed), holding Value.
  explicit TStringBuilder(const QString &Value);
  /// Capacity aCapacity (grown as needed), holding Value.
  TStringBuilder(const QString &Value, qint32 aCapacity);
  /// Capacity aCapacity, holding the Length characters of Value from StartIndex, clipped to Value's end (a
  /// negative StartIndex counts as 0; a negative Length takes nothing).
  TStringBuilder(const QString &Value, qint32 StartIndex, qint32 Length, qint32 aCapacity);

  /// The number of characters in the text.
  qint32 Length() const { return FLength; }
  /// Sets the length: a longer text keeps the characters the buffer held there (zero when never written);
  /// the buffer grows as needed. Raises the negative-argument error for "Value" or the capacity error when
  /// Value exceeds `MaxCapacity`; when growing runs out of memory the length stays and std::bad_alloc passes.
  void SetLength(qint32 Value);
  /// The buffer size in characters.
  qint32 Capacity() const { return static_cast<qint32>(FData.size()); }
  /// Resizes the buffer (new characters are zero). Raises the capacity error when Value is below `Length`
  /// or above `MaxCapacity`.
  void SetCapacity(qint32 Value);
  /// The largest capacity allowed.
  qint32 MaxCapacity() const { return FMaxCapacity; }

  /// The character at Index. Raises the negative-argument error for "Index", or the index error.
  QChar GetChars(qint32 Index) const;
  /// Replaces the character at Index. Raises as `GetChars`.
  void SetChars(qint32 Index, QChar Value);

  /// Appends Value; returns this builder so that calls chain.
  TStringBuilder &Append(const QString &Value);
  /// Appends Count characters of Value from StartIndex. Raises the index error with StartIndex when
  /// StartIndex is negative or Value is shorter than StartIndex + Count, and the negative-argument error for
  /// "Count" when Count is negative.
  TStringBuilder &Append(const QString &Value, qint32 StartIndex, qint32 Count);
  /// Appends the characters of Value up to its first NUL or its end.
  TStringBuilder &Append(std::span<const QChar> Value);
  /// Appends CharCount characters of Value from StartIndex; checks as the string form, CharCount named
  /// "CharCount".
  TStringBuilder &Append(std::span<const QChar> Value, qint32 StartIndex, qint32 CharCount);
  /// Appends one character.
  TStringBuilder &Append(QChar Value);
  /// Appends Value RepeatCount times (nothing when RepeatCount ≤ 0).
  TStringBuilder &Append(QChar Value, qint32 RepeatCount);
  /// Appends "True" or "False".
  TStringBuilder &Append(bool Value);
  /// Append the decimal text of the whole value ("-" before negative values).
  TStringBuilder &Append(qint8 Value);
  TStringBuilder &Append(qint16 Value);
  TStringBuilder &Append(qint32 Value);
  TStringBuilder &Append(qint64 Value);
  TStringBuilder &Append(quint8 Value);
  TStringBuilder &Append(quint16 Value);
  TStringBuilder &Append(quint32 Value);
  TStringBuilder &Append(quint64 Value);
  /// Appends the general text of Value (at most 7 significant digits; scientific form below 0.00001 and from
  /// 10^7 on, as "1.5E-7"; "NAN", "INF", "-INF").
  TStringBuilder &Append(float Value);
  /// Appends the general text of Value (at most 15 significant digits; scientific form below 0.00001 and
  /// from 10^15 on, as "1.5E20"; "NAN", "INF", "-INF").
  TStringBuilder &Append(double Value);
  /// Appends the currency text of Value: up to four decimals, no trailing zeros ("1.5", "-0.0001", "10").
  TStringBuilder &Append(TCurrency Value);
  /// Appends the zero-terminated UTF-8 text Value (nullptr appends nothing).
  TStringBuilder &Append(const char *Value);
  /// Appends the text of Obj's `ToString()`.
  template <typename T>
  requires requires(const T &Obj) {
    { Obj.ToString() } -> std::convertible_to<QString>;
  }
  TStringBuilder &Append(const T &Obj) { return Append(QString(Obj.ToString())); }

  /// Appends Format with its place markers %1, %2, ... replaced by Args in turn (`QString::arg`).
  template <typename... TArgs> TStringBuilder &AppendFormat(const QString &Format, const TArgs &...Args) {
    QString Text = Format;
    ((Text = Text.arg(Args)), ...);
    return Append(Text);
  }
  /// Appends CR LF.
  TStringBuilder &AppendLine();
  /// Appends Value, then CR LF.
  TStringBuilder &AppendLine(const QString &Value);

  /// Inserts Value at Index, moving the tail to the right. Raises the negative-argument error for "Index",
  /// or the index error when Index exceeds `Length` (Index = `Length` appends).
  TStringBuilder &Insert(qint32 Index, const QString &Value);
  /// Inserts Value Count times at Index (nothing when Count ≤ 0, after the index checks).
  TStringBuilder &Insert(qint32 Index, const QString &Value, qint32 Count);
  /// Inserts the characters of Value up to its first NUL or its end.
  TStringBuilder &Insert(qint32 Index, std::span<const QChar> Value);
  /// Inserts CharCount characters of Value from StartIndex. Raises the index error when Index is outside
  /// 0 .. `Length`, the negative-argument error for "StartIndex" or "CharCount", and the buffer error for
  /// "StartIndex" and "CharCount" when Value is shorter than StartIndex + CharCount.
  TStringBuilder &Insert(qint32 Index, std::span<const QChar> Value, qint32 StartIndex, qint32 CharCount);
  /// Insert the same texts as the matching `Append` forms.
  TStringBuilder &Insert(qint32 Index, QChar Value);
  TStringBuilder &Insert(qint32 Index, bool Value);
  TStringBuilder &Insert(qint32 Index, qint8 Value);
  TStringBuilder &Insert(qint32 Index, qint16 Value);
  TStringBuilder &Insert(qint32 Index, qint32 Value);
  TStringBuilder &Insert(qint32 Index, qint64 Value);
  TStringBuilder &Insert(qint32 Index, quint8 Value);
  TStringBuilder &Insert(qint32 Index, quint16 Value);
  TStringBuilder &Insert(qint32 Index, quint32 Value);
  TStringBuilder &Insert(qint32 Index, quint64 Value);
  TStringBuilder &Insert(qint32 Index, float Value);
  TStringBuilder &Insert(qint32 Index, double Value);
  TStringBuilder &Insert(qint32 Index, TCurrency Value);
  template <typename T>
  requires requires(const T &Obj) {
    { Obj.ToString() } -> std::convertible_to<QString>;
  }
  TStringBuilder &Insert(qint32 Index, const T &Obj) { return Insert(Index, QString(Obj.ToString())); }

  /// Removes RemLength characters from StartIndex (nothing when RemLength is 0); the buffer halves when it is
  /// left at least three-quarters empty. Raises the negative-argument error for "StartIndex" or "RemLength",
  /// or the index error for the first or last character of the range.
  TStringBuilder &Remove(qint32 StartIndex, qint32 RemLength);

  /// Replaces every OldChar by NewChar.
  TStringBuilder &Replace(QChar OldChar, QChar NewChar);
  /// Replaces OldChar by NewChar within Count characters from StartIndex (nothing when Count is 0). Raises the
  /// negative-argument error for "StartIndex" or "Count", or the index error for either end of the range.
  TStringBuilder &Replace(QChar OldChar, QChar NewChar, qint32 StartIndex, qint32 Count);
  /// Replaces every OldValue by NewValue, left to right; replaced text is never scanned again. An empty
  /// OldValue replaces nothing.
  TStringBuilder &Replace(const QString &OldValue, const QString &NewValue);
  /// The same within the Count characters from StartIndex (the range grows or shrinks with each
  /// replacement). Nothing when Count is 0. Raises the negative-argument error for "StartIndex" or "Count",
  /// and the buffer error for "StartIndex" and "Count" when the range passes `Length`.
  TStringBuilder &Replace(const QString &OldValue, const QString &NewValue, qint32 StartIndex, qint32 Count);

  /// Empties the text and sets the capacity back to 16.
  void Clear();
  /// Copies Count characters from SourceIndex into Destination from DestinationIndex. Raises the
  /// negative-argument error for "Count" or "DestinationIndex", the buffer error for "DestinationIndex" and
  /// "Count" when Destination is too short, and (when Count > 0) the index error for either end of the source
  /// range.
  void CopyTo(qint32 SourceIndex, std::span<QChar> Destination, qint32 DestinationIndex, qint32 Count) const;
  /// Grows the capacity to at least aCapacity and returns the capacity. Raises the index error with
  /// aCapacity when it is negative or above `MaxCapacity`.
  qint32 EnsureCapacity(qint32 aCapacity);
  /// True when Other exists and has the same length, maximal capacity and characters.
  bool Equals(const TStringBuilder *Other) const;

  /// The whole text.
  QString ToString() const;
  /// StrLength characters from StartIndex (empty when StrLength is 0). Raises the negative-argument error for
  /// "StartIndex" or "StrLength", or the index error for either end of the range.
  QString ToString(qint32 StartIndex, qint32 StrLength) const;

private:
  void CheckIndex(qint64 Index) const;
  void SetLengthChecked(qint64 Value);
  void Grow();
  void Shrink();
  void AppendChars(const QChar *Chars, qint64 Count);
  void InsertChars(qint32 Index, const QChar *Chars, qint64 Count);
  void CheckInsertIndex(qint32 Index) const;

  std::vector<QChar> FData;
  qint32 FLength = 0;
  qint32 FMaxCapacity = DefaultMaxCapacity;
};
