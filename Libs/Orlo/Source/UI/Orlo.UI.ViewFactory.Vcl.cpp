/*
 * Builds the window for a view model, choosing from the model's class whether the application
 * adopts the form and which title-bar buttons it gets.
 */
#include "Orlo.UI.ViewFactory.Vcl.h"

#include "Orlo.UI.Application.h"
#include "Orlo.UI.ViewForm.Vcl.h"

#include "Orlo.UI.ViewModel.h"

QObject *TViewFactoryVcl::CreateViewContainer(TViewModel *ViewModel) const {
  const QMetaObject *Class = ViewModel->metaObject();
  auto *Form = new TViewForm();
  if (!TViewModel::IsSplashScreen(Class)) {
    AdoptApplicationForm(Form);
    if (!ApplicationMainForm())
      SetApplicationMainForm(Form);
  }
  if (TViewModel::IsMainViewModel(Class)) {
    // setWindowFlags replaces the whole set, so a button has to be listed here to be requested.
    Form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint);
  } else {
    Form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint);
  }
  Form->SetPersistPlacement(true);
  Form->SetName(QString::fromLatin1(Class->className()));
  return Form;
}
