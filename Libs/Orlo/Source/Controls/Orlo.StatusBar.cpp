/*
 * Keeps a row of labels in a status bar and reaches them by index through FPanels, which holds
 * them in the order they were added. Adding a panel and a palette change of the bar both end in
 * UpdateFontColor, so new and existing labels get the same text colour.
 */
#include "Orlo.StatusBar.h"

#include "Orlo.Controls.Utils.h"

#include <QEvent>
#include <QLabel>

TOrloStatusBar::TOrloStatusBar(QWidget *Parent) : QStatusBar(Parent) { setSizeGripEnabled(false); }

TOrloStatusBar::~TOrloStatusBar() = default;

int TOrloStatusBar::AddPanel(const QString &Text, int Width) {
  auto *Panel = new QLabel(Text, this);
  Panel->setTextFormat(Qt::PlainText);
  if (Width > 0) {
    Panel->setFixedWidth(Width);
    // Permanent widgets sit at the right end of the bar, so the order on screen can differ from
    // the index order.
    addPermanentWidget(Panel);
  } else {
    addWidget(Panel, 1);
  }
  FPanels.append(Panel);
  UpdateFontColor();
  return PanelCount() - 1;
}

QString TOrloStatusBar::PanelText(int Index) const {
  return Index >= 0 && Index < PanelCount() ? FPanels[Index]->text() : QString();
}

void TOrloStatusBar::SetPanelText(int Index, const QString &Text) {
  if (Index >= 0 && Index < PanelCount())
    FPanels[Index]->setText(Text);
}

void TOrloStatusBar::SetSimplePanel(bool Value) {
  if (!Value)
    return;
  if (FPanels.isEmpty())
    AddPanel(QString());
  // Removal runs from the end, so the first panel survives with its text.
  while (FPanels.size() > 1)
    delete FPanels.takeLast();
}

QString TOrloStatusBar::SimpleText() const { return SimplePanel() ? FPanels.first()->text() : QString(); }

void TOrloStatusBar::SetSimpleText(const QString &Value) {
  if (SimplePanel())
    FPanels.first()->setText(Value);
}

void TOrloStatusBar::changeEvent(QEvent *Event) {
  QStatusBar::changeEvent(Event);
  if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::ApplicationPaletteChange)
    UpdateFontColor();
}

void TOrloStatusBar::UpdateFontColor() {
  const QColor Color = IsDarkLook() ? QColor(Qt::white) : QColor(Qt::black);
  for (QLabel *Panel : FPanels) {
    QPalette P = Panel->palette();
    if (P.color(QPalette::WindowText) == Color)
      continue;
    P.setColor(QPalette::WindowText, Color);
    Panel->setPalette(P);
  }
}
