// The multi-line text box that reports its caret as (character in line, line).
#pragma once

#include <QPoint>
#include <QTextEdit>

/// A text box holding plain text (data is never taken for markup).
class TOrloRichEdit : public QTextEdit {
  Q_OBJECT
  Q_PROPERTY(QString Text READ toPlainText WRITE setPlainText)
  Q_PROPERTY(QPoint CharCaretPos READ CharCaretPos)
public:
  explicit TOrloRichEdit(QWidget *Parent = nullptr);
  ~TOrloRichEdit() override;
  /// (0, 0) for an empty text; otherwise the caret's line as Y and, as X, the number of characters (a surrogate
  /// pair or a combined character counts once) from the line's start to the caret.
  QPoint CharCaretPos() const;
};
