/*
 * Switches a result between its grid widgets and a text table, and refills the text as the data
 * source changes state. The setters and the state handler all end in UpdateTextResults, which
 * returns at once in grid mode, so rows are not read for a hidden text box. Source, text box and
 * widgets are held by QPointer, so they may be destroyed before this object.
 */
#include "Tessera.TextResults.h"

#include "Tessera.DataTools.Vcl.h"
#include "Tessera.TextPopup.Intf.h"

#include "Orlo.RichEdit.h"
#include "Orlo.System.Services.h"

#include "Platform.DB.h"

#include <QWidget>

namespace {

constexpr qint64 BytesPerMiB = 1048576;

} // namespace

TTesseraTextResults::TTesseraTextResults(TDataSource *Source, TOrloRichEdit *Text, const QList<QWidget *> &GridWidgets,
                                         QObject *Parent)
    : QObject(Parent), FSource(Source), FText(Text) {
  for (QWidget *Widget : GridWidgets)
    FGridWidgets.append(Widget);
  if (FSource)
    FSource->OnStateChange = TNotifyEvent(this, &TTesseraTextResults::StateChange);
}

TTesseraTextResults::~TTesseraTextResults() {
  // Another object may have taken the event over since; clearing it regardless would cut that one
  // off.
  if (FSource && FSource->OnStateChange == TNotifyEvent(this, &TTesseraTextResults::StateChange))
    FSource->OnStateChange = TNotifyEvent();
}

TOrloRichEdit *TTesseraTextResults::CreateTextBox(QWidget *Parent) {
  auto *Text = new TOrloRichEdit(Parent);
  Text->setAcceptRichText(false);
  Text->setReadOnly(true);
  Text->setLineWrapMode(QTextEdit::NoWrap);
  Text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Text->setContextMenuPolicy(Qt::CustomContextMenu);
  // The service is looked up at each request, so a popup registered after the box was made is
  // still found.
  QObject::connect(Text, &QWidget::customContextMenuRequested, Text, [] {
    if (const std::shared_ptr<ITesseraTextPopup> Popup = FindService<ITesseraTextPopup>())
      Popup->Popup();
  });
  return Text;
}

void TTesseraTextResults::SetShowResults(TShowResults Value) {
  // The constructor does not touch visibility, and srGrid is the initial value, so setting srGrid
  // first returns here without hiding the text box; UpdateResultsVisibility does that when called
  // directly.
  if (FShowResults == Value)
    return;
  FShowResults = Value;
  UpdateResultsVisibility();
  UpdateTextResults();
}

void TTesseraTextResults::SetMaxTextSize(int Value) {
  if (FMaxTextSize == Value)
    return;
  FMaxTextSize = Value;
  UpdateResultsVisibility();
  UpdateTextResults();
}

void TTesseraTextResults::UpdateResultsVisibility() {
  const bool TextMode = FShowResults == srText;
  for (const QPointer<QWidget> &Widget : FGridWidgets)
    if (Widget)
      Widget->setVisible(!TextMode);
  if (FText)
    FText->setVisible(TextMode);
}

void TTesseraTextResults::UpdateTextResults() {
  if (FShowResults != srText || !FText)
    return;
  TDataSet *DataSet = FSource ? FSource->DataSet() : nullptr;
  // Reading the rows moves the cursor, which would post or cancel a record being edited.
  if (DataSet && (DataSet->State() == dsEdit || DataSet->State() == dsInsert))
    return;
  // Widened before multiplying: 2048 MiB is 2,147,483,648 bytes, one more than a 32-bit int holds.
  DataSetToRichEdit(DataSet, FText, qint64(FMaxTextSize) * BytesPerMiB);
}

void TTesseraTextResults::StateChange(QObject *) { UpdateTextResults(); }
