/*
 * Builds the OK and Cancel pair for a dialog through one helper that gives both the same metrics,
 * and hands them back through the reference parameters.
 */
#include "Orlo.Dialogs.Buttons.h"

#include "Orlo.Button.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include <QBoxLayout>

namespace {

TOrloButton *MakeButton(QWidget *Panel, const char *Name, const char *Caption, IUxGuide &Guide) {
  auto *Button = new TOrloButton(Panel);
  Button->setObjectName(QLatin1String(Name));
  Button->SetCaption(Res(QLatin1String(Caption)));
  Button->setMinimumWidth(Guide.GetCommandButtonWidth());
  Button->setFixedHeight(Guide.GetCommandButtonHeight());
  return Button;
}

} // namespace

void AddOkCancelButtons(QWidget *Panel, QBoxLayout *Layout, TOrloButton *&Ok, TOrloButton *&Cancel) {
  const auto Guide = UxGuide();
  Ok = MakeButton(Panel, "btnOK", "OK", *Guide);
  Ok->SetDefault(true);
  // The dialog functions compare the result of `exec()` with mrOk, so this value decides whether
  // an answer is taken.
  Ok->SetModalResult(mrOk);
  Cancel = MakeButton(Panel, "btnCancel", "Cancel", *Guide);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  Layout->addWidget(Ok);
  Layout->addWidget(Cancel);
}
