#include "Tessera.DataTools.Vcl.h"

#include "Platform.Classes.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The wait cursor for the life of the scope.
class TWaitCursor {
public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// Painting of a widget held off for the life of the scope.
class TUpdatesHeld {
public:
  explicit TUpdatesHeld(QWidget *Widget) : FWidget(Widget) { FWidget->setUpdatesEnabled(false); }
  ~TUpdatesHeld() {
    FWidget->setUpdatesEnabled(true);
    FWidget->update();
  }
  TUpdatesHeld(const TUpdatesHeld &) = delete;
  TUpdatesHeld &operator=(const TUpdatesHeld &) = delete;

private:
  QWidget *FWidget;
};

} // namespace

void DataSetToRichEdit(TDataSet *DataSet, QTextEdit *RichEdit, qint64 MaxSize, const TDataToolsProgressEvent &OnProgress) {
  const TWaitCursor Wait;
  TStringList Lines;
  // The whole table is built before the text box is touched, so a large result is not painted line by line.
  DataSetToStrings(DataSet, &Lines, MaxSize, OnProgress);
  const TUpdatesHeld Held(RichEdit);
  RichEdit->setPlainText(Lines.Text());
  QTextCursor Cursor = RichEdit->textCursor();
  Cursor.movePosition(QTextCursor::Start);
  RichEdit->setTextCursor(Cursor);
}
