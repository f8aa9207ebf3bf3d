/*
 * Runs a view's window from its first size to its closing. Application-wide focus changes arrive
 * in FocusChanged, which turns them into SetSelected and so into the selection event. Closing
 * passes through closeEvent, where the close query can veto it before the base class acts, while
 * Esc is routed to a button's own click.
 */
#include "Orlo.UI.ViewForm.Vcl.h"

#include "Orlo.UI.UxGuide.Intf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSizeGrip>

TViewForm::TViewForm(QWidget *Parent) : TOrloForm(Parent) {
  setWindowTitle(QStringLiteral("ViewForm"));
  const auto Guide = UxGuide();
  if (Guide->GetMainForm()) {
    // Base units of 8 × 16 give a form of 400 × 80 pixels.
    resize(50 * Guide->GetHorzBaseUnits(), 5 * Guide->GetVertBaseUnits());
  } else if (const QScreen *Screen = QGuiApplication::primaryScreen()) {
    resize(Screen->geometry().width() * 4 / 5, Screen->geometry().height() * 4 / 5);
  }
  connect(qApp, &QApplication::focusChanged, this, &TViewForm::FocusChanged);
}

TViewForm::~TViewForm() {
  // Children are destroyed after this destructor and move the focus; the slot must not see a half-destroyed form.
  disconnect(qApp, nullptr, this, nullptr);
}

void TViewForm::SetHideBorder(bool Value) {
  if (Value == FHideBorder)
    return;
  FHideBorder = Value;
  setWindowFlag(Qt::FramelessWindowHint, Value);
  // The grip is created the first time the border is hidden and then kept, only shown or hidden;
  // resizeEvent holds it in the corner.
  if (Value && !FSizeGrip) {
    FSizeGrip = new QSizeGrip(this);
    FSizeGrip->resize(FSizeGrip->sizeHint());
  }
  if (FSizeGrip) {
    FSizeGrip->setVisible(Value);
    FSizeGrip->move(width() - FSizeGrip->width(), height() - FSizeGrip->height());
    FSizeGrip->raise();
  }
}

void TViewForm::SetSelected(bool Value) {
  if (Value == FSelected)
    return;
  FSelected = Value;
  FOnSelectedChanged(this);
}

void TViewForm::Execute(QObject *) {
  exec();
  // Deletion waits for the event loop, so handlers of the form that are still on the call stack
  // can finish first.
  deleteLater();
}

void TViewForm::reject() { done(mrCancel); }

void TViewForm::keyPressEvent(QKeyEvent *Event) {
  // Plain Esc must not reach the base class, because a dialog's default handling would reject the
  // form without a cancel button.
  if (Event->key() != Qt::Key_Escape || Event->modifiers() != Qt::NoModifier) {
    TOrloForm::keyPressEvent(Event);
    return;
  }
  for (QAbstractButton *Button : findChildren<QAbstractButton *>())
    if (Button->property("Cancel").toBool() && Button->isVisible() && Button->isEnabled()) {
      Button->click();
      return;
    }
  Event->ignore();
}

void TViewForm::closeEvent(QCloseEvent *Event) {
  bool CanClose = true;
  if (FOnCloseQuery)
    FOnCloseQuery(this, CanClose);
  if (!CanClose) {
    Event->ignore();
    return;
  }
  TOrloForm::closeEvent(Event);
}

void TViewForm::resizeEvent(QResizeEvent *Event) {
  TOrloForm::resizeEvent(Event);
  if (FSizeGrip) {
    FSizeGrip->move(width() - FSizeGrip->width(), height() - FSizeGrip->height());
    FSizeGrip->raise();
  }
}

void TViewForm::FocusChanged(QWidget *, QWidget *Now) {
  SetSelected(Now && (Now == this || isAncestorOf(Now)));
}
