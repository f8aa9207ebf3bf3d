// The conversion between the program's text positions (UTF-16 code units of a QString) and the editor's
// positions (byte offsets into the UTF-8 form of the same text).
#pragma once

#include <QByteArrayView>
#include <QString>

/// The byte offset into Utf8 of the UTF-16 offset Utf16Offset into the text Utf8 encodes. A character of one to
/// three bytes counts one code unit, a four-byte character two (a surrogate pair); a byte that starts no valid
/// sequence counts one code unit for itself, as the editor shows it. An offset inside a surrogate pair gives the
/// pair's start; a negative offset gives 0, one beyond the text the length of Utf8.
qsizetype Utf16ToUtf8Offset(QByteArrayView Utf8, qsizetype Utf16Offset);
/// The UTF-16 offset of the byte offset ByteOffset into Utf8 (the reverse of `Utf16ToUtf8Offset`). A byte offset
/// inside a character gives the character's start; a negative offset gives 0, one beyond Utf8 the text's whole
/// length in code units.
qsizetype Utf8ToUtf16Offset(QByteArrayView Utf8, qsizetype ByteOffset);
/// `Utf16ToUtf8Offset` over the UTF-8 form of Text.
qsizetype Utf16ToUtf8Offset(const QString &Text, qsizetype Utf16Offset);
/// `Utf8ToUtf16Offset` over the UTF-8 form of Text.
qsizetype Utf8ToUtf16Offset(const QString &Text, qsizetype ByteOffset);
