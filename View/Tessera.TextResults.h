// Rows of a result shown either in a grid or as a column-aligned text table: the switch between the two forms and
// the text that follows the data source.
#pragma once

#include "Orlo.UI.Settings.Intf.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class TDataSource;
class TOrloRichEdit;

/// The text form of a tab's result. In text mode (`srText`) the text box shows the rows of the data source's
/// dataset as a text table (`DataSetToRichEdit`, within `MaxTextSize` MiB) and the grid-side widgets are hidden
/// (a hidden widget takes no room in its layout); in grid mode (`srGrid`) the reverse. The text is rebuilt at
/// every state change of the data source, whose `OnStateChange` the object takes over; while the dataset is
/// being edited or inserted the text keeps what it showed and follows once the record is posted or cancelled,
/// since reading the rows would end that edit. Neither the text box nor the widgets are owned. Main thread.
class TTesseraTextResults : public QObject {
  Q_OBJECT
public:
  /// Takes over Source's `OnStateChange`; grid mode, 1 MiB.
  TTesseraTextResults(TDataSource *Source, TOrloRichEdit *Text, const QList<QWidget *> &GridWidgets,
                      QObject *Parent = nullptr);
  /// Gives Source's `OnStateChange` back when it still holds this object's handler.
  ~TTesseraTextResults() override;

  /// A text box as the results need it: plain text, read-only, both scroll bars, no word wrap; a right-button
  /// press shows the program's text popup menu (`ITesseraTextPopup`, when served).
  static TOrloRichEdit *CreateTextBox(QWidget *Parent);

  TShowResults ShowResults() const { return FShowResults; }
  /// A changed value runs `UpdateResultsVisibility`, then `UpdateTextResults`.
  void SetShowResults(TShowResults Value);
  /// The text's budget in MiB.
  int MaxTextSize() const { return FMaxTextSize; }
  /// A changed value runs `UpdateResultsVisibility`, then `UpdateTextResults`.
  void SetMaxTextSize(int Value);

  /// Shows the text box and hides the grid-side widgets in text mode; the reverse in grid mode.
  void UpdateResultsVisibility();
  /// In text mode, fills the text box from the data source's dataset (no dataset or a closed one: empty) with a
  /// budget of `MaxTextSize` × 1,048,576 bytes; nothing in grid mode or while the dataset edits or inserts.
  /// A failure to read the dataset reaches the caller.
  void UpdateTextResults();

private:
  void StateChange(QObject *Sender);

  QPointer<TDataSource> FSource;
  QPointer<TOrloRichEdit> FText;
  QList<QPointer<QWidget>> FGridWidgets;
  TShowResults FShowResults = srGrid;
  int FMaxTextSize = 1;
};
