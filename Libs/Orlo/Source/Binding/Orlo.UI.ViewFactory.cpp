/*
 * Finds the factory for a view model's exact class and has it create, then bind, the view. One
 * process-wide registry holds the factories and a weak reference to the main view model.
 * CreateView makes the container and passes it to InitializeView, which records it in the view
 * model before binding. Factories must be registered before the first view of their class is
 * requested.
 */
#include "Orlo.UI.ViewFactory.h"

#include "Orlo.UI.ViewModel.h"

#include "Orlo.System.Rtti.h"

#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

#include <QList>
#include <QPointer>

namespace {

struct TViewFactoryRegistry {
  QList<TViewFactoryClass> Classes;
  // Cleared by Qt when the main view model is destroyed, so that no view is ever handed a freed one.
  QPointer<TViewModel> MainViewModel;
};

TViewFactoryRegistry &Registry() {
  // Built on the first call, so the list exists however early a factory is registered.
  static TViewFactoryRegistry Instance;
  return Instance;
}

const TViewFactory *RequireFactory(const TViewModel *ViewModel) {
  const TViewFactory *Factory = TViewFactory::GetViewFactoryClass(ViewModel->metaObject());
  if (!Factory)
    throw Exception(QStringLiteral("View factory class not found for ") + ClassName(ViewModel));
  return Factory;
}

} // namespace

TViewFactory::~TViewFactory() = default;

void TViewFactory::RegisterViewFactoryClass(const TViewFactory *ViewFactoryClass) {
  if (!ViewFactoryClass)
    return;
  const QMetaObject *Class = ViewFactoryClass->ViewModelClass();
  if (GetViewFactoryClass(Class))
    throw Exception(QStringLiteral("View factory already registered for ") + ClassName(Class));
  Registry().Classes.append(ViewFactoryClass);
}

const TViewFactory *TViewFactory::GetViewFactoryClass(const QMetaObject *Class) {
  for (const TViewFactory *Factory : std::as_const(Registry().Classes)) {
    // Pointers are compared and base classes are not searched: a descendant of a served class
    // finds nothing and makes RequireFactory throw.
    if (Factory->ViewModelClass() == Class)
      return Factory;
  }
  return nullptr;
}

QObject *TViewFactory::CreateView(TViewModel *ViewModel) {
  ORLO_ASSERT(ViewModel != nullptr);
  QObject *View = RequireFactory(ViewModel)->CreateViewContainer(ViewModel);
  InitializeView(ViewModel, View);
  return View;
}

void TViewFactory::InitializeView(TViewModel *ViewModel, QObject *View) {
  ORLO_ASSERT(ViewModel != nullptr);
  ViewModel->FViewContainer = View;
  const TViewFactory *Factory = RequireFactory(ViewModel);
  // Runs before the binding, so the main view model receives itself as MainViewModel when its own
  // view is bound.
  if (!Registry().MainViewModel && TViewModel::IsMainViewModel(ViewModel->metaObject()))
    Registry().MainViewModel = ViewModel;
  Factory->BindViewModelToView(ViewModel, Registry().MainViewModel.data(), View);
}

TViewModel *TViewFactory::MainViewModel() { return Registry().MainViewModel.data(); }

void CreateViewModelAndView(const QMetaObject *ViewModelClass, std::unique_ptr<TViewModel> &ViewModel, QObject *&View) {
  std::unique_ptr<QObject> Instance = CreateClassInstance(ViewModelClass);
  auto *Typed = qobject_cast<TViewModel *>(Instance.get());
  if (!Typed)
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
  // Ownership moves only after the cast has succeeded; until then Instance frees the object if the
  // throw above is taken.
  Instance.release();
  std::unique_ptr<TViewModel> Created(Typed);
  View = TViewFactory::CreateView(Created.get());
  // Assigned last: when CreateView throws, Created frees the new view model and both output
  // parameters keep their old values.
  ViewModel = std::move(Created);
}

void InitializeViewFactories() {
  Registry().Classes.clear();
  Registry().MainViewModel.clear();
}

void FinalizeViewFactories() {
  Registry().Classes.clear();
  Registry().MainViewModel.clear();
}
