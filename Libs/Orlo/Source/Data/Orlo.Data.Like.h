// The LIKE matcher of filter expressions and its pattern helpers.
#pragma once

#include <QString>
#include <QStringView>

/// Flags of `LikeReplace`.
enum TLikeReplaceFlag { rfReplaceAll = 0x01, rfIgnoreCase = 0x02 };

/// True when Text matches Pattern, over UTF-16 code units: AnyChars matches any run of characters (a pattern
/// ending in it matches every rest; elsewhere at least one character must remain to try), SingleChar exactly
/// one character, EscapeChar (U+0000: none) makes the next pattern character literal; ASCII letters match
/// regardless of case, other characters exactly.
bool LikeMatch(QStringView Text, QStringView Pattern, QChar AnyChars, QChar SingleChar, QChar EscapeChar);
/// Replaces the first occurrence (every one with rfReplaceAll) of OldPattern in Source by NewPattern; with
/// rfIgnoreCase the search ignores case (Unicode case folding) while the source text is copied unchanged.
QString LikeReplace(const QString &Source, const QString &OldPattern, const QString &NewPattern, int Flags);
/// `LikeMatch` over the whole Text and Pattern without an escape character, after every two single quotes in
/// the pattern were made one.
bool MatchesLike(const QString &Text, const QString &Pattern, QChar AnyChars = u'%', QChar SingleChar = u'_');
