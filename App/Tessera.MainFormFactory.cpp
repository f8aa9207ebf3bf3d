/*
 * Builds the plain main window and links its show and close events to the view model. Registration
 * enters the one factory object only when the view model's class has no factory yet. Binding then
 * fills the form it is given and attaches an event filter, which passes the first show and each
 * close request on to the view model.
 */
#include "Tessera.MainFormFactory.h"

#include "Tessera.MainViewModel.h"

#include "Orlo.UI.ViewForm.Vcl.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

/// Carries the form's close and first show to the view model; a child of the form.
class TMainFormEvents : public QObject {
public:
  TMainFormEvents(TViewForm *Form, TTesseraMainViewModel *ViewModel)
      : QObject(Form), FForm(Form), FViewModel(ViewModel) {
    Form->installEventFilter(this);
  }

  bool eventFilter(QObject *Watched, QEvent *Event) override {
    // The pointer to the view model clears itself when that object is freed, so a form that
    // outlives it handles its events alone.
    if (Watched != FForm || !FViewModel)
      return false;
    if (Event->type() == QEvent::Show && !FShown) {
      // Set before the two calls, so that a show event arriving while they run, or after a later
      // hide, does not repeat them.
      FShown = true;
      FViewModel->MainViewAfterInitialization(FForm);
      FViewModel->MainViewAfterLoadSettings(FForm);
      return false;
    }
    if (Event->type() != QEvent::Close)
      return false;
    bool CanClose = true;
    FViewModel->ViewCloseQuery(FForm, CanClose);
    if (!CanClose) {
      // Nothing else sees the refused close: the form stays open and the application running.
      Event->ignore();
      return true;
    }
    FViewModel->ViewClose(FForm);
    return false;
  }

private:
  TViewForm *FForm;
  QPointer<TTesseraMainViewModel> FViewModel;
  bool FShown = false;
};

} // namespace

const TTesseraMainFormFactory *TTesseraMainFormFactory::Class() {
  static const TTesseraMainFormFactory Instance;
  return &Instance;
}

const QMetaObject *TTesseraMainFormFactory::ViewModelClass() const { return &TTesseraMainViewModel::staticMetaObject; }

void TTesseraMainFormFactory::BindViewModelToView(TViewModel *ViewModel, TViewModel *, QObject *View) const {
  auto *Form = qobject_cast<TViewForm *>(View);
  auto *Main = qobject_cast<TTesseraMainViewModel *>(ViewModel);
  if (!Form || !Main)
    return;
  Form->SetCaption(Main->Title());
  // With the form as context, the connection ends when either object dies, so the captured
  // pointers are not used afterwards.
  QObject::connect(Main, &TViewModel::TitleChanged, Form, [Form, Main] { Form->SetCaption(Main->Title()); });
  auto *Layout = new QVBoxLayout(Form);
  auto *Driver = new QLabel(Main->DriverDescription(), Form);
  Driver->setObjectName(QStringLiteral("DriverLabel"));
  Driver->setAlignment(Qt::AlignCenter);
  Layout->addWidget(Driver);
  new TMainFormEvents(Form, Main);
}

bool RegisterMainFormFactoryIfMissing() {
  if (TViewFactory::GetViewFactoryClass(&TTesseraMainViewModel::staticMetaObject))
    return false;
  TViewFactory::RegisterViewFactoryClass(TTesseraMainFormFactory::Class());
  return true;
}
