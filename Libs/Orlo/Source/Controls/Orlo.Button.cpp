/*
 * Extends the Qt push button with a caption-driven width, a bound action and a dialog result.
 * Caption and font changes lead to AdjustWidth while FAutoWidth is on. SyncAction copies the
 * action's state into the button, at binding and on each later change. A click triggers the
 * action, then OnClick, then closes the dialog if a result is set.
 */
#include "Orlo.Button.h"

#include "Orlo.Controls.Utils.h"

#include "Orlo.UI.UxGuide.Intf.h"

#include "Orlo.System.AppException.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

TOrloButton::TOrloButton(QWidget *Parent) : QPushButton(Parent) {
  // Qt otherwise lets an auto-default button in a dialog become the default one when it gets
  // focus.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, &TOrloButton::Clicked);
}

TOrloButton::~TOrloButton() = default;

void TOrloButton::SetCaption(const QString &Value) {
  setText(Value);
  if (FAutoWidth)
    AdjustWidth();
}

void TOrloButton::SetAutoWidth(bool Value) {
  if (Value == FAutoWidth)
    return;
  FAutoWidth = Value;
  if (Value)
    AdjustWidth();
}

void TOrloButton::SetFlat(bool Value) {
  setFlat(Value);
  setFocusPolicy(Value ? Qt::NoFocus : Qt::StrongFocus);
}

int TOrloButton::GetOptimalWidth() const {
  QString Shown = RemoveAcceleratorMarks(text());
  if (Shown.isEmpty())
    Shown = QStringLiteral(" ");
  const QFontMetrics Metrics(font());
  // A caption 50 pixels wide with an "R" of 8 gives 50 + 24 + 16 = 90, used unless the command
  // button width is larger.
  const int Width = Metrics.horizontalAdvance(Shown) + 3 * Metrics.horizontalAdvance(QLatin1Char('R')) + 16;
  return std::max(Width, UxGuide()->GetCommandButtonWidth());
}

void TOrloButton::AdjustWidth() {
  updateGeometry();
  resize(GetOptimalWidth(), height());
}

QSize TOrloButton::sizeHint() const {
  const QSize Hint = QPushButton::sizeHint();
  return FAutoWidth ? QSize(GetOptimalWidth(), Hint.height()) : Hint;
}

void TOrloButton::changeEvent(QEvent *Event) {
  QPushButton::changeEvent(Event);
  if (Event->type() == QEvent::FontChange && FAutoWidth)
    AdjustWidth();
}

void TOrloButton::SetAction(QAction *Action) {
  // Without this, a previously bound action would go on calling SyncAction.
  if (FAction)
    disconnect(FAction, nullptr, this, nullptr);
  FAction = Action;
  if (!Action)
    return;
  connect(Action, &QAction::changed, this, &TOrloButton::SyncAction);
  SyncAction();
}

void TOrloButton::SyncAction() {
  if (!FAction)
    return;
  // Only the text before the first tab is shown: "Open\tCtrl+O" becomes "Open".
  SetCaption(FAction->text().section(QLatin1Char('\t'), 0, 0));
  setToolTip(FAction->toolTip());
  setIcon(FAction->icon());
  setEnabled(FAction->isEnabled());
  setVisible(FAction->isVisible());
}

void TOrloButton::Clicked() {
  // The handler may close or destroy the form; keep what is needed afterwards first.
  const QPointer<TOrloButton> Self(this);
  try {
    if (FAction)
      FAction->trigger();
    FOnClick(this);
  } catch (...) {
    // Qt's frames above this slot are built without exception clean-up: the error is reported here.
    HandleApplicationException();
    // A failed handler leaves the dialog open.
    return;
  }
  // The result is read after the handler, which can therefore still set it, or reset it to 0 to
  // keep the dialog open.
  if (!Self || FModalResult == 0)
    return;
  if (auto *Dialog = qobject_cast<QDialog *>(window()))
    Dialog->done(FModalResult);
}
