// The main window made and wired: the view factory of the main view model and the keeper of the tabs.
#pragma once

#include "Orlo.System.Collections.Common.h"
#include "Orlo.UI.ViewFactory.Vcl.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class TTesseraMainViewModel;
class TTesseraMainViewPanel;
class TViewModel;

/// The view factory of `TTesseraMainViewModel`: the main form (a view form named after the class, so its
/// placement is kept) gets the main view panel, the bars and popup menus from the view model's declarations,
/// one tab per tab view model and every binding between the view model, its list of open databases, the
/// settings object and the panel. Stateless; main thread only.
class TTesseraMainViewFactory : public TViewFactoryVcl {
public:
  /// The one object of this class (see `TViewFactory`).
  static const TTesseraMainViewFactory *Class();

  const QMetaObject *ViewModelClass() const override;
  /// Creates the main view panel on View (the main form, which owns it) and runs `BindMainView`. Raises an
  /// assertion failure when View is not a view form or ViewModel not the main view model.
  void BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel, QObject *View) const override;

  /// Wires Panel and ViewModel, in this order: the panel becomes the tab keeper's panel; bars and the tree
  /// popup menu; a tab for each tab view model in list order; the bindings; the tab keeper starts observing
  /// `ViewModels`; the text, main-data, data and SQL-tab popup menus; the object tree's first build. Raises
  /// what the bar set-up and the binding engines raise, and "View factory class not found for <class>" for a
  /// tab view model whose class has no view factory and is not one of the program's own tabs.
  static void BindMainView(TTesseraMainViewPanel *Panel, TTesseraMainViewModel *ViewModel);
};

/// Gives tabs to tab view models added to the main view model's `ViewModels` after the main window was bound,
/// and frees the tab of one that leaves the list. One process-wide object (`ViewModelEvents`). Main thread.
class TViewModelEvents : public QObject {
  Q_OBJECT
public:
  TViewModelEvents();
  ~TViewModelEvents() override;

  /// The panel of the main window, or null before the main window is bound (or after it is gone).
  TTesseraMainViewPanel *MainViewPanel() const { return FMainViewPanel; }
  void SetMainViewPanel(TTesseraMainViewPanel *Value) { FMainViewPanel = Value; }

  /// The observer of `ViewModels`: `qnAdded` makes the item's tab; `qnRemoved` and `qnExtracted` free it;
  /// everything else is ignored.
  void ViewModelsNotify(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  /// Makes ViewModel's tab: a page of the "SQL" tab for an SQL tab's view model, a top-level tab for any
  /// other; then the view model's own view factory builds and binds the view in it. A tab of the program whose
  /// view is not there yet gets a hidden page. Raises "View factory class not found for <class>" for any other
  /// class without a view factory (the page is freed first). Nothing without a panel.
  void CreateTabContainer(TViewModel *ViewModel);

private:
  QPointer<TTesseraMainViewPanel> FMainViewPanel;
  // The tabs made, so that a tab already gone with its window is never freed twice.
  QHash<const TViewModel *, QPointer<QObject>> FContainers;
};

/// The process-wide tab keeper (assertion failure outside `InitializeMainViewFactory` ... `Finalize...`).
TViewModelEvents &ViewModelEvents();

/// The unit's initialization: creates the tab keeper and registers `TTesseraMainViewFactory` and the Data and SQL
/// tab views' factories (replacing nothing: call it before any stand-in main form factory is registered). Main
/// thread, after the user-interface framework and `RegisterTesseraMainView`.
void InitializeMainViewFactory();
/// The unit's finalization: frees the tab keeper.
void FinalizeMainViewFactory();
