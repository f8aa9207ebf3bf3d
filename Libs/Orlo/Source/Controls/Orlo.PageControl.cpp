/*
 * Keeps each page's caption in two places, the tab's text and the page's window title. A page
 * finds its tab widget by walking up its parents, and outside one it falls back on the window
 * title.
 */
#include "Orlo.PageControl.h"

TOrloTabSheet::TOrloTabSheet(QWidget *Parent) : QWidget(Parent) {}

TOrloTabSheet::~TOrloTabSheet() = default;

QString TOrloTabSheet::Caption() const {
  // The page sits in the tab widget's stack; the caption is its tab's text.
  for (QWidget *W = parentWidget(); W; W = W->parentWidget())
    if (auto *Tabs = qobject_cast<QTabWidget *>(W))
      return Tabs->tabText(Tabs->indexOf(const_cast<TOrloTabSheet *>(this)));
  return windowTitle();
}

void TOrloTabSheet::SetCaption(const QString &Value) {
  // Set first, so that a page without a tab widget still keeps its caption.
  setWindowTitle(Value);
  for (QWidget *W = parentWidget(); W; W = W->parentWidget())
    if (auto *Tabs = qobject_cast<QTabWidget *>(W)) {
      Tabs->setTabText(Tabs->indexOf(this), Value);
      return;
    }
}

TOrloPageControl::TOrloPageControl(QWidget *Parent) : QTabWidget(Parent) {
  connect(this, &QTabWidget::currentChanged, this, [this] { FOnChange(this); });
}

TOrloPageControl::~TOrloPageControl() = default;

TOrloTabSheet *TOrloPageControl::AddTab(const QString &Caption) {
  auto *Sheet = new TOrloTabSheet(this);
  Sheet->setWindowTitle(Caption);
  // Moves the page into the tab widget's stack. The first page becomes current here, so `OnChange`
  // can fire before AddTab returns.
  addTab(Sheet, Caption);
  return Sheet;
}
