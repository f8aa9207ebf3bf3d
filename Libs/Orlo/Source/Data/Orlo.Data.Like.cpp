#include "Orlo.Data.Like.h"

namespace {

char16_t FoldAscii(char16_t C) { return (C >= u'a' && C <= u'z') ? char16_t(C - 32) : C; }

} // namespace

bool LikeMatch(QStringView Text, QStringView Pattern, QChar AnyChars, QChar SingleChar, QChar EscapeChar) {
  qsizetype T = 0, P = 0;
  bool Escaped = false;
  // The backtracking point of the last any-sequence character: where the rest of the pattern starts and where
  // in the text the next attempt starts. A later any-sequence character supersedes an earlier one, which keeps
  // the match linear in practice and never recursive.
  qsizetype StarPattern = -1, StarText = -1;
  for (;;) {
    if (P < Pattern.size()) {
      const QChar C = Pattern[P];
      if (!EscapeChar.isNull() && C == EscapeChar && !Escaped) {
        Escaped = true;
        ++P;
        continue;
      }
      if (C == AnyChars && !Escaped) {
        if (P == Pattern.size() - 1)
          return true;
        StarPattern = P + 1;
        StarText = T;
        ++P;
        // At least one character of the text must remain to try the rest against.
        if (T >= Text.size())
          return false;
        continue;
      }
      if (T < Text.size() &&
          ((C == SingleChar && !Escaped) || FoldAscii(C.unicode()) == FoldAscii(Text[T].unicode()))) {
        Escaped = false;
        ++P;
        ++T;
        continue;
      }
    } else if (T == Text.size())
      return true;
    // Mismatch: retry the rest of the pattern one text position further on.
    if (StarPattern < 0 || StarText + 1 >= Text.size())
      return false;
    ++StarText;
    T = StarText;
    P = StarPattern;
    Escaped = false;
  }
}

QString LikeReplace(const QString &Source, const QString &OldPattern, const QString &NewPattern, int Flags) {
  if (OldPattern.isEmpty())
    return Source;
  const Qt::CaseSensitivity Case = (Flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  QString Result;
  qsizetype From = 0;
  for (;;) {
    const qsizetype Found = Source.indexOf(OldPattern, From, Case);
    if (Found < 0)
      break;
    Result += QStringView(Source).mid(From, Found - From);
    Result += NewPattern;
    From = Found + OldPattern.size();
    if (!(Flags & rfReplaceAll))
      break;
  }
  Result += QStringView(Source).mid(From);
  return Result;
}

bool MatchesLike(const QString &Text, const QString &Pattern, QChar AnyChars, QChar SingleChar) {
  const QString Unquoted = LikeReplace(Pattern, QStringLiteral("''"), QStringLiteral("'"), rfReplaceAll);
  return LikeMatch(Text, Unquoted, AnyChars, SingleChar, QChar());
}
