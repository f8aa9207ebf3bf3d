/*
 * Splits a path at its delimiter and puts back as many parts as fit a given width. The measuring
 * is passed in as a function, so the algorithm itself needs no font; the other two functions only
 * supply font metrics and the "/" delimiter.
 */
#include "Tessera.FileLabel.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

void SplitPath(const QString &Text, const QString &Delimiter, QStringList &Parts) {
  // An empty delimiter would be found at `Start` every time without advancing it, and the loop
  // below would never end.
  if (Delimiter.isEmpty()) {
    Parts.append(Text);
    return;
  }
  qsizetype Start = 0;
  for (;;) {
    const qsizetype Found = Text.indexOf(Delimiter, Start);
    if (Found < 0)
      break;
    Parts.append(Text.mid(Start, Found - Start));
    Start = Found + Delimiter.size();
  }
  Parts.append(Text.mid(Start));
}

QString ShortenPath(const QString &Path, const QString &Delimiter, const TTextWidthFunc &TextWidth, int MaxWidth) {
  QStringList Parts;
  SplitPath(Path, Delimiter, Parts);
  // `SplitPath` appends at least one part even for an empty text, so `first()` and `last()` are
  // valid.
  const QString &First = Parts.first();
  const bool HasDrive = First.size() > 1 && First.endsWith(QLatin1Char(':'));
  // On systems without drives an absolute path starts with the delimiter: its empty first part stands for the
  // root, which is kept like a drive.
  const bool HasRoot = !HasDrive && Parts.size() > 1 && First.isEmpty();
  if (Path.isEmpty() || TextWidth(Path) <= MaxWidth)
    return Path;

  const QString Ellipsis = QStringLiteral("...") + Delimiter;
  const QString &Last = Parts.last();
  int Width = TextWidth(Last);
  const int EllipsisWidth = TextWidth(Ellipsis);
  if (Width + EllipsisWidth >= MaxWidth)
    return Last;

  Width += EllipsisWidth;
  const QString Head = HasDrive || HasRoot ? First + Delimiter : QString();
  const int HeadWidth = Head.isEmpty() ? 0 : TextWidth(Head);
  if (Width + HeadWidth >= MaxWidth)
    return Ellipsis + Last;

  Width += HeadWidth;
  QString Middle;
  // The drive or root is already in `Head`, so the loop must stop before part 0 or it would appear
  // twice.
  const qsizetype Lowest = HasDrive || HasRoot ? 1 : 0;
  // At one pixel per character and a maximum of 15, "C:/aaaa/bb/c.txt" (16) starts with 5 + 4 + 3
  // = 12. Adding "bb/" makes 15, which fits; "aaaa/bb/" would make 20, so the result is
  // "C:/.../bb/c.txt". `Width` stays fixed because each candidate contains the whole middle so
  // far.
  for (qsizetype I = Parts.size() - 2; I >= Lowest; --I) {
    const QString Candidate = Parts.at(I) + Delimiter + Middle;
    if (Width + TextWidth(Candidate) > MaxWidth)
      break;
    Middle = Candidate;
  }
  return Head + Ellipsis + Middle + Last;
}

QString ShortenPath(const QString &Path, const QString &Delimiter, const QFontMetrics &Metrics, int MaxWidth) {
  return ShortenPath(
      Path, Delimiter, [&Metrics](const QString &Text) { return Metrics.horizontalAdvance(Text); }, MaxWidth);
}

QString ShortenFileName(const QString &Path, int MaxWidth, const QWidget *Window, const QFont &Font) {
  const QFontMetrics Metrics = Window ? QFontMetrics(Font, Window) : QFontMetrics(Font);
  return ShortenPath(Path, QStringLiteral("/"), Metrics, MaxWidth);
}
