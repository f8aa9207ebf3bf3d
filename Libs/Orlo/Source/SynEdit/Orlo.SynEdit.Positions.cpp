/*
 * Converts offsets between UTF-8 bytes and UTF-16 code units by walking the text from its start,
 * one character at a time, while counting both. Each call therefore costs time in proportion to
 * the offset.
 */
#include "Orlo.SynEdit.Positions.h"

namespace {

struct TCharacter {
  qsizetype Bytes = 1;
  qsizetype Units = 1;
};

// Continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool IsContinuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// The character that starts at Index: its length in bytes and in UTF-16 code units. A byte that starts no valid
// sequence stands alone, as one replacement character.
TCharacter CharacterAt(QByteArrayView Utf8, qsizetype Index) {
  const auto Lead = static_cast<unsigned char>(Utf8[Index]);
  qsizetype Length = 1;
  qsizetype Units = 1;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF, so
  // these count as single bytes.
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    Units = 2;
  } else {
    return {};
  }
  // A sequence cut off by the end of the text counts its lead byte alone, which also keeps the
  // loop below within the view.
  if (Index + Length > Utf8.size())
    return {};
  for (qsizetype Next = 1; Next < Length; ++Next)
    if (!IsContinuation(static_cast<unsigned char>(Utf8[Index + Next])))
      return {};
  return {Length, Units};
}

} // namespace

qsizetype Utf16ToUtf8Offset(QByteArrayView Utf8, qsizetype Utf16Offset) {
  qsizetype Bytes = 0;
  qsizetype Units = 0;
  while (Bytes < Utf8.size()) {
    const TCharacter Character = CharacterAt(Utf8, Bytes);
    // Stops before a character that would pass the offset. In "a€😀" offset 3 lies inside the pair:
    // at byte 4 with 2 units counted, 2 + 2 > 3, so the result is 4.
    if (Units + Character.Units > Utf16Offset)
      return Bytes;
    Bytes += Character.Bytes;
    Units += Character.Units;
  }
  return Bytes;
}

qsizetype Utf8ToUtf16Offset(QByteArrayView Utf8, qsizetype ByteOffset) {
  qsizetype Bytes = 0;
  qsizetype Units = 0;
  while (Bytes < Utf8.size()) {
    const TCharacter Character = CharacterAt(Utf8, Bytes);
    if (Bytes + Character.Bytes > ByteOffset)
      return Units;
    Bytes += Character.Bytes;
    Units += Character.Units;
  }
  return Units;
}

qsizetype Utf16ToUtf8Offset(const QString &Text, qsizetype Utf16Offset) {
  return Utf16ToUtf8Offset(QByteArrayView(Text.toUtf8()), Utf16Offset);
}

qsizetype Utf8ToUtf16Offset(const QString &Text, qsizetype ByteOffset) {
  return Utf8ToUtf16Offset(QByteArrayView(Text.toUtf8()), ByteOffset);
}
