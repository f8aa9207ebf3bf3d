// A plain main window for the main view model, used while no other view factory serves that class.
#pragma once

#include "Orlo.UI.ViewFactory.Vcl.h"

/// Makes the main form of `TTesseraMainViewModel`: a `TViewForm` named after the class (so its placement is
/// kept), titled with the view model's `Title` (following it), showing the `DriverDescription`. The form's close
/// runs the view model's `ViewCloseQuery`: a refused close leaves the form open; an accepted one calls
/// `ViewClose`. Its first show calls `MainViewAfterInitialization`, then `MainViewAfterLoadSettings`. Main thread.
class TTesseraMainFormFactory : public TViewFactoryVcl {
public:
  /// The one object of this class (see `TViewFactory`).
  static const TTesseraMainFormFactory *Class();

  const QMetaObject *ViewModelClass() const override;
  void BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel, QObject *View) const override;
};

/// Registers `TTesseraMainFormFactory` unless a view factory for `TTesseraMainViewModel` is registered already.
/// Answers whether it registered it. Main thread, after `RegisterOrloBinding`.
bool RegisterMainFormFactoryIfMissing();
