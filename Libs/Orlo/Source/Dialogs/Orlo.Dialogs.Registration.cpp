/*
 * Registers the dialog services and shows exceptions that reach the application hook in the error
 * message box. RegisterOrloDialogs installs ShowExceptionMessage as the hook and keeps the one it
 * replaced, which UnregisterOrloDialogs puts back. An error that arrives while the box is already
 * open goes to the log instead.
 */
#include "Orlo.Dialogs.Registration.h"

#include "Orlo.MessageDlg.h"
#include "Orlo.UI.Dialogs.Vcl.h"
#include "Orlo.UI.MapFields.Vcl.h"
#include "Orlo.UI.OpenDialog.Vcl.h"

#include "Orlo.System.AppException.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Services.h"

#include <optional>

namespace {
class TMessageDlgVclFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override { return std::make_shared<TMessageDlgVcl>(); }
  TServiceClass ClassType() const override {
    return TServiceClass::Of<TMessageDlgVcl, IMessageDialog>(QStringLiteral("TMessageDlgVcl"));
  }
};

std::optional<TApplicationExceptionHook> &PreviousHook() {
  static std::optional<TApplicationExceptionHook> Value;
  return Value;
}

// Set while the error box shows, so that an error raised by showing it is not shown again.
bool &Showing() {
  static bool Value = false;
  return Value;
}
} // namespace

void ShowExceptionMessage(const std::exception_ptr &Error) noexcept {
  try {
    QString Text = ExceptionMessage(Error);
    if (Text.isEmpty())
      Text = ExceptionClassName(Error);
    if (Showing()) {
      TLogging::Log(Text);
      return;
    }
    Showing() = true;
    // A destructor clears the flag, so it is cleared even when MessageDlg throws; otherwise later
    // errors would be logged and not shown.
    struct TReset {
      ~TReset() { Showing() = false; }
    } Reset;
    MessageDlg(Text, mtError, {mbOK}, 0);
  } catch (...) {
    // Nothing may leave the hook: the error is already being reported.
  }
}

void RegisterOrloDialogs() {
  RegisterServiceFactory<TMessageDlgVclFactory>();
  RegisterServiceFactory<TOptionDialogVclFactory>();
  RegisterServiceFactory<TOpenDialogVclFactory>();
  RegisterServiceFactory<TMapFieldsVclFactory>();
  PreviousHook() = SetApplicationExceptionHook(&ShowExceptionMessage);
}

void UnregisterOrloDialogs() {
  // The exchange empties the slot while handing back the old hook, so a second call finds nothing
  // and changes nothing.
  if (PreviousHook())
    SetApplicationExceptionHook(*std::exchange(PreviousHook(), std::nullopt));
}
