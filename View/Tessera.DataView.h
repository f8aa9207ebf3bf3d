// The page of the Data tab: a bar with the Refresh button above the data grid, or the rows as text; and the view
// factory that builds it in the tab and binds it.
#pragma once

#include "Tessera.GridResultsView.h"

#include "Orlo.UI.ViewFactory.Vcl.h"

#include <QString>

class QWidget;
class TOrloButton;

/// The page of the Data tab, built in the tab container given at construction (which owns it and gets a
/// margin-free box layout when it has none). A bar with the Refresh button (`RefreshButton`; the place left of
/// it is kept for the record navigator) sits above the data grid, which shows the data source with its filter
/// row and sorts on the server (a header click becomes the dataset's ORDER BY); in text mode (`ShowResults` =
/// `srText`) the rows are shown instead as a text table that follows every state change of the data source,
/// within `MaxTextSize` MiB. The grid options are passed straight to the grid; `EditorFont` is the text's font.
/// A double click on a cell fires `OnGridDblClick`. Sizes come from the layout metrics and follow their
/// changes. Main thread.
class TTesseraDataView : public TTesseraGridResultsView {
  Q_OBJECT
  Q_PROPERTY(TOrloButton *RefreshButton READ RefreshButton)
  Q_MOC_INCLUDE("Orlo.Button.h")
public:
  /// Builds the controls in Container and sizes them from the layout metrics, which it follows from then on.
  explicit TTesseraDataView(QWidget *Container);
  ~TTesseraDataView() override;

  TOrloButton *RefreshButton() const { return FRefreshButton; }

  /// Bar height, button and grid margins from the layout metrics (H and V the smallest spacings between
  /// controls): the bar is a command button high plus 2 V; the Refresh button has margins (H, V, H, V), the
  /// grid (H, 0, H, V).
  void ApplyLayoutMetrics();

  // The controls, for the factory and tests.
  QWidget *GridResultsPanel() const { return FGridResultsPanel; }
  QWidget *TopPanel() const { return FTopPanel; }

protected:
  /// Any change of the layout metrics applies them again.
  void LayoutMetricsChanged(const QString &PropertyName) override;

private:
  void BuildDataViewControls();

  QWidget *FGridResultsPanel = nullptr;
  QWidget *FTopPanel = nullptr;
  TOrloButton *FRefreshButton = nullptr;
};

/// The view factory of `TTesseraDataViewModel`: builds a `TTesseraDataView` in the tab container and binds it to
/// the view model, the main view model (when given) and the settings object. A binding whose source or target is
/// not published (yet) is left out and logged. Stateless; main thread.
class TTesseraDataViewFactory : public TViewFactoryVcl {
public:
  /// The one object of this class (see `TViewFactory`).
  static const TTesseraDataViewFactory *Class();

  const QMetaObject *ViewModelClass() const override;
  /// View is the tab container (a widget).
  void BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel, QObject *View) const override;
  /// The bindings the last `BindViewModelToView` left out, as "source -> target" texts.
  static QStringList SkippedBindings();
};

/// Registers `TTesseraDataViewFactory` unless a factory serves `TTesseraDataViewModel` already. Main thread.
void RegisterTesseraDataView();
