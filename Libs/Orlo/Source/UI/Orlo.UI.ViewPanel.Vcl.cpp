/*
 * Keeps a panel's selected state and the input focus in step in both directions. FocusChanged
 * turns focus moves into the state, while SetSelected goes the other way: it opens the enclosing
 * pages and focuses the control that FocusControl picks. SetSelected stores the state before it
 * moves the focus, so the focus change it causes inside the panel finds nothing to update. Collect
 * and IsInputControl decide which controls are candidates.
 */
#include "Orlo.UI.ViewPanel.Vcl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>

TViewPanel::TViewPanel(QWidget *Parent) : QFrame(Parent) {
  connect(qApp, &QApplication::focusChanged, this, &TViewPanel::FocusChanged);
  // Passing the panel as context object makes Qt drop these connections with it; the destructor's
  // disconnect covers qApp, not the screens.
  for (QScreen *Screen : QGuiApplication::screens())
    connect(Screen, &QScreen::geometryChanged, this, [this] { DisplayChange(); });
  connect(qApp, &QGuiApplication::screenAdded, this, [this] { DisplayChange(); });
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { DisplayChange(); });
}

TViewPanel::~TViewPanel() {
  // Children are destroyed after this destructor and move the focus; the slot must not see a half-destroyed form.
  disconnect(qApp, nullptr, this, nullptr);
}

bool TViewPanel::IsInputControl(const QWidget *W) {
  // An unchecked radio button does not count, so the focus goes to the checked one of its group.
  if (const auto *Radio = qobject_cast<const QRadioButton *>(W))
    return Radio->isChecked();
  return qobject_cast<const QLineEdit *>(W) || qobject_cast<const QTextEdit *>(W) ||
         qobject_cast<const QPlainTextEdit *>(W) || qobject_cast<const QAbstractSpinBox *>(W) ||
         qobject_cast<const QComboBox *>(W) || qobject_cast<const QCheckBox *>(W) ||
         qobject_cast<const QPushButton *>(W) || qobject_cast<const QAbstractItemView *>(W);
}

void TViewPanel::SetVisible(bool Value) {
  if (Value == isVisible())
    return;
  setVisible(Value);
  // The panel can still be invisible here, because a hidden parent keeps isVisible false; DoOnShow
  // is then not called.
  if (isVisible())
    DoOnShow();
}

void TViewPanel::SetSelected(bool Value) {
  if (Value == FSelected)
    return;
  FSelected = Value;
  if (Value) {
    QWidget *Focused = QApplication::focusWidget();
    // Focus already on an input control inside the panel stays where it is, so selecting the panel
    // does not pull the user to its first control.
    if (!Focused || !IsInputControl(Focused) || !isAncestorOf(Focused)) {
      // Bring the panel forward from the inside out: each enclosing tab page becomes its tab widget's current one.
      QWidget *Child = this;
      // Child trails Parent by one step, so at each stack it is the page that holds this panel.
      for (QWidget *Parent = parentWidget(); Parent; Child = Parent, Parent = Parent->parentWidget())
        if (auto *Stack = qobject_cast<QStackedWidget *>(Parent); Stack && Stack->indexOf(Child) >= 0) {
          // A tab widget keeps its pages in an inner stack; switching through the tab widget keeps
          // its tab bar in step.
          if (auto *Tabs = qobject_cast<QTabWidget *>(Stack->parentWidget()))
            Tabs->setCurrentWidget(Child);
          else
            Stack->setCurrentWidget(Child);
        }
      // This comes after the page switch, since a control on a page not yet shown is not visible
      // and would be passed over.
      if (QWidget *Control = FocusControl(); Control && Control->isEnabled() && Control->isVisible())
        Control->setFocus(Qt::OtherFocusReason);
    }
  }
  FOnSelectedChange(this);
}

void TViewPanel::Collect(QWidget *W, QList<QWidget *> &Found) {
  if (IsInputControl(W) && W->isEnabled() && W->focusPolicy() != Qt::NoFocus)
    Found.append(W);
  // Only the current page is searched, so controls on the other tabs are not candidates.
  if (auto *Tabs = qobject_cast<QTabWidget *>(W)) {
    if (QWidget *Page = Tabs->currentWidget())
      Collect(Page, Found);
    return;
  }
  // The search stops at these composite controls, whose inner widgets, such as a spin box's line
  // edit, would otherwise be found as separate controls.
  if (qobject_cast<QAbstractItemView *>(W) || qobject_cast<QAbstractSpinBox *>(W) || qobject_cast<QComboBox *>(W))
    return;
  for (QObject *Child : W->children())
    if (auto *ChildWidget = qobject_cast<QWidget *>(Child); ChildWidget && !ChildWidget->isWindow())
      Collect(ChildWidget, Found);
}

QWidget *TViewPanel::FocusControl() {
  QList<QWidget *> Found;
  Collect(this, Found);
  if (Found.isEmpty())
    return nullptr;
  // Candidates can have different parents, so they are compared in window coordinates, top first
  // and then left: (200, 10) wins over (10, 40), and (10, 10) over both.
  const auto Position = [](const QWidget *W) { return W->mapTo(W->window(), QPoint(0, 0)); };
  return *std::min_element(Found.cbegin(), Found.cend(), [&](const QWidget *A, const QWidget *B) {
    const QPoint PA = Position(A);
    const QPoint PB = Position(B);
    return PA.y() != PB.y() ? PA.y() < PB.y() : PA.x() < PB.x();
  });
}

void TViewPanel::FocusChanged(QWidget *, QWidget *Now) {
  // The focus in another window (a message box, a dialog, another program's) leaves the panel as selected as it
  // was: its own window still shows it.
  if (!Now || Now->window() != window())
    return;
  // isAncestorOf is false for the panel itself, hence the separate test.
  const bool Inside = Now == this || isAncestorOf(Now);
  if (Inside == FSelected)
    return;
  // The state is written directly because SetSelected could move the focus that has just been
  // placed.
  FSelected = Inside;
  FOnSelectedChange(this);
}
