/*
 * Keeps pasted formatting out and works out the caret position in whole characters.
 */
#include "Orlo.RichEdit.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>

TOrloRichEdit::TOrloRichEdit(QWidget *Parent) : QTextEdit(Parent) { setAcceptRichText(false); }

TOrloRichEdit::~TOrloRichEdit() = default;

QPoint TOrloRichEdit::CharCaretPos() const {
  if (document()->isEmpty())
    return QPoint(0, 0);
  const QTextCursor Cursor = textCursor();
  const QString Line = Cursor.block().text();
  const int InLine = std::min<int>(Cursor.positionInBlock(), static_cast<int>(Line.size()));
  QTextBoundaryFinder Finder(QTextBoundaryFinder::Grapheme, Line);
  int Count = 0;
  // Counts the character ends up to the caret. For "e", a combining accent and "x" with the caret
  // at 3, the ends are 2 and 3, so X is 2.
  for (qsizetype At = Finder.toNextBoundary(); At >= 0 && At <= InLine; At = Finder.toNextBoundary())
    ++Count;
  return QPoint(Count, Cursor.blockNumber());
}
