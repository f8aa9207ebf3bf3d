// The base of the concrete view factories: the form in which a view is built.
#pragma once

#include "Orlo.UI.ViewFactory.h"

/// Makes a `TViewForm` for a view model: the splash screen's form belongs to nobody and never becomes the main
/// form; the first other form becomes the application's main form. Forms of view models not marked as main have
/// no minimize button. Placement persistence is switched on, then the form is named after the view-model class
/// (which restores its remembered placement, hidden). `ViewModelClass` and `BindViewModelToView` are left to
/// each concrete factory.
class TViewFactoryVcl : public TViewFactory {
public:
  QObject *CreateViewContainer(TViewModel *ViewModel) const override;
};
