// View factories: for a view model, the factory registered for its exact class makes and binds its view.
#pragma once

#include <QString>

#include <memory>

class QMetaObject;
class QObject;
class TViewModel;

/// Makes the view of one view-model class. Factories are stateless; each class is used through one object of it
/// (its "class", answered by its static `Class()`), registered once at start-up. The registry and the main view
/// model live from `InitializeViewFactories` to `FinalizeViewFactories`. Main thread only.
class TViewFactory {
public:
  virtual ~TViewFactory();
  TViewFactory(const TViewFactory &) = delete;
  TViewFactory &operator=(const TViewFactory &) = delete;

  /// The view-model class this factory serves (exactly this class, not its descendants).
  virtual const QMetaObject *ViewModelClass() const = 0;
  /// Creates the container (a form or a panel) in which the view will be built; its owner (not the caller)
  /// frees it.
  virtual QObject *CreateViewContainer(TViewModel *ViewModel) const = 0;
  /// Builds the view inside View and binds it to ViewModel. MainViewModel is the main window's view model (null
  /// while none is known) for views that bind to application-wide state.
  virtual void BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel, QObject *View) const = 0;

  /// Appends ViewFactoryClass to the registry. Raises `Exception` "View factory already registered for <class>"
  /// (the view-model class name) when a factory for the same view-model class is registered; the registry is
  /// then unchanged. A null class is ignored.
  static void RegisterViewFactoryClass(const TViewFactory *ViewFactoryClass);
  /// The first registered factory whose `ViewModelClass` is exactly Class (class identity), or nullptr.
  static const TViewFactory *GetViewFactoryClass(const QMetaObject *Class);
  /// Creates the container through the factory of ViewModel's class, then `InitializeView`; answers the
  /// container. Raises `Exception` "View factory class not found for <class>" when no factory serves the class.
  static QObject *CreateView(TViewModel *ViewModel);
  /// Sets ViewModel's `FViewContainer` to View (first, before any check), then, through the factory of its
  /// class, remembers ViewModel as the main view model when none is known yet and its class is marked as main
  /// (the first one wins; the reference is dropped only when that view model is destroyed), and lets the factory
  /// build and bind the view. Raises `Exception` "View factory class not found for <class>".
  static void InitializeView(TViewModel *ViewModel, QObject *View);
  /// The main view model, or null while none is known.
  static TViewModel *MainViewModel();

protected:
  TViewFactory() = default;
};

/// A view-factory class: the class object of a `TViewFactory` (never owned by its holders).
using TViewFactoryClass = const TViewFactory *;

/// Creates a view model of ViewModelClass (a class registered for creation, see `RegisterClass`) and its view
/// (`TViewFactory::CreateView`). The caller owns the view model; the view belongs to its owner. Raises what
/// `CreateClassInstance` raises, `EInvalidCast` "Invalid class typecast" when the class is not a view model (the
/// created object is freed first), and what `CreateView` raises (the view model is then freed).
void CreateViewModelAndView(const QMetaObject *ViewModelClass, std::unique_ptr<TViewModel> &ViewModel, QObject *&View);

/// The unit's initialization: an empty registry and no main view model.
void InitializeViewFactories();
/// The unit's finalization: empties the registry and forgets the main view model.
void FinalizeViewFactories();
