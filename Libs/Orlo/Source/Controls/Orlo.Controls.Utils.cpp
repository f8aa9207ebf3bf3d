/*
 * Stateless helpers that read the application palette, place and mark widgets, and clean captions.
 */
#include "Orlo.Controls.Utils.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

bool IsDarkLook() { return IsDarkColor(QApplication::palette().color(QPalette::Window)); }

void CenterVertically(QWidget *Control, const QWidget *Reference) {
  if (!Control || !Reference)
    return;
  // Both positions are relative to a parent, so the two widgets should share one. Reference at y
  // 10 with height 40 and Control of height 20 give y 20.
  Control->move(Control->x(), (Reference->height() - Control->height()) / 2 + Reference->y());
}

QString RemoveAcceleratorMarks(const QString &Caption) {
  QString Result;
  Result.reserve(Caption.size());
  for (qsizetype Index = 0; Index < Caption.size(); ++Index) {
    if (Caption[Index] != QLatin1Char('&')) {
      Result += Caption[Index];
      continue;
    }
    if (Index + 1 == Caption.size()) {
      Result += QLatin1Char('_');
      break;
    }
    // Skipping ahead keeps the second "&" of a pair from starting a new mark: "A&&B&" becomes
    // "A&B_".
    Result += Caption[++Index];
  }
  return Result;
}

void SetControlMargins(QWidget *Control, int Left, int Top, int Right, int Bottom) {
  Control->setProperty(AlignWithMarginsProperty, true);
  Control->setContentsMargins(Left, Top, Right, Bottom);
}
