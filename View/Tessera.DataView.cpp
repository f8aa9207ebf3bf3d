/*
 * Builds the data page inside a tab container and ties it to its view model, the main view model
 * and the settings object. The page's constructor works in a fixed order, controls first, because
 * sizing, the visibility update and the edit-button option all dereference what
 * `BuildDataViewControls` creates. The factory makes a new page on each bind and only then
 * connects properties and events by name. One static record of left-out bindings is shared by the
 * binding method, which empties and refills it, and by `SkippedBindings`, which reads it.
 */
#include "Tessera.DataView.h"

#include "Tessera.DBGrid.h"
#include "Tessera.DataPopup.Intf.h"
#include "Tessera.DataViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.TextResults.h"
#include "Tessera.ViewBindings.h"

#include "Orlo.Button.h"
#include "Orlo.Localization.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ViewModel.h"

#include "Platform.DB.h"
#include "Platform.SysUtils.h"

#include <QBoxLayout>

namespace {

// The result can be null, so `ApplyLayoutMetrics` checks it before reading any size.
std::shared_ptr<IUxGuide> LayoutMetrics() { return FindService<IUxGuide>(); }

QVBoxLayout *MarginFreeColumn(QWidget *Widget) {
  auto *Box = new QVBoxLayout(Widget);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  return Box;
}

// Built on first use and kept until the program ends, so the pointer handed to the binding
// functions stays valid after a bind returns.
TSkippedBindings &Skipped() {
  static TSkippedBindings Bindings{QStringLiteral("Data view binding left out: "), {}};
  return Bindings;
}

} // namespace

// --- TTesseraDataView ----------------------------------------------------------------------------------

TTesseraDataView::TTesseraDataView(QWidget *Container) : TTesseraGridResultsView(Container) {
  setObjectName(QStringLiteral("DataView"));
  setFrameShape(QFrame::NoFrame);
  // A layout the container already has is used as it stands, margins included. With a null
  // container the page is still built, but nothing places or owns it.
  if (Container) {
    QLayout *Layout = Container->layout();
    if (!Layout)
      Layout = MarginFreeColumn(Container);
    Layout->addWidget(this);
  }
  BuildDataViewControls();
  ApplyLayoutMetrics();
  // `FResults` exists here only because `BuildDataViewControls` ended with `FollowResults`.
  FResults->UpdateResultsVisibility();
  // On from the start; a `ShowEditButtons` binding from the settings can change it later.
  SetShowEditButtons(true);
}

TTesseraDataView::~TTesseraDataView() = default;

// Parents are made before their children, and `FollowResults` comes last because it takes the
// finished text box and panel.
void TTesseraDataView::BuildDataViewControls() {
  QVBoxLayout *ViewBox = MarginFreeColumn(this);

  // 1. The data source is made with the view; its state changes refill the text (below).
  // 2. The panel of bar and grid.
  FGridResultsPanel = new QWidget(this);
  FGridResultsPanel->setObjectName(QStringLiteral("GridResultsPanel"));
  QVBoxLayout *PanelBox = MarginFreeColumn(FGridResultsPanel);
  ViewBox->addWidget(FGridResultsPanel);

  // 3. The bar.
  FTopPanel = new QWidget(FGridResultsPanel);
  FTopPanel->setObjectName(QStringLiteral("TopPanel"));
  auto *BarBox = new QHBoxLayout(FTopPanel);
  BarBox->setSpacing(0);
  PanelBox->addWidget(FTopPanel);

  // 4. The grid, on the main window's data popup menu, filtering and sorting on the server.
  auto *GridBox = new QVBoxLayout();
  // `ApplyLayoutMetrics` finds this layout by its name. If the two names differ, the lookup gives
  // null and the grid silently gets no margins.
  GridBox->setObjectName(QStringLiteral("GridMargins"));
  // The stretch of 1 gives the grid all the height the fixed-height bar leaves.
  PanelBox->addLayout(GridBox, 1);
  CreateGrid(FGridResultsPanel);
  GridBox->addWidget(FGrid);
  // The signal comes because `CreateGrid` chose the custom context menu policy. The menu service
  // is looked up at each request, so one registered after the page was built is found, and without
  // one nothing opens.
  connect(FGrid, &QWidget::customContextMenuRequested, FGrid, [] {
    if (const std::shared_ptr<ITesseraDataPopup> Menu = FindService<ITesseraDataPopup>())
      Menu->Popup();
  });

  // 5. The record navigator's place stays empty: it sits left of the Refresh button.
  // 6. The Refresh button.
  FRefreshButton = new TOrloButton(FTopPanel);
  FRefreshButton->setObjectName(QStringLiteral("RefreshButton"));
  FRefreshButton->SetCaption(Res(QStringLiteral("Refresh")));
  FRefreshButton->SetAutoWidth(true);
  BarBox->addWidget(FRefreshButton);
  BarBox->addStretch(1);

  // 7. The text results over the whole view.
  CreateTextResults(this);
  ViewBox->addWidget(FTextResults);
  FollowResults(FGridResultsPanel);
}

void TTesseraDataView::ApplyLayoutMetrics() {
  const std::shared_ptr<IUxGuide> Guide = LayoutMetrics();
  if (!Guide)
    return;
  const int H = Guide->GetSpacingSmallestSpaceBetweenControlsHorz();
  const int V = Guide->GetSpacingSmallestSpaceBetweenControlsVert();
  const int ButtonHeight = Guide->GetCommandButtonHeight();
  // With a button height of 25 and V = 4 the bar is 25 + 2 * 4 = 33 high; its top and bottom
  // margins of 4 leave exactly 25 for the button.
  FTopPanel->setFixedHeight(ButtonHeight + 2 * V);
  FTopPanel->layout()->setContentsMargins(H, V, H, V);
  FRefreshButton->setFixedHeight(ButtonHeight);
  // The top margin is 0 because the bar's bottom margin V already separates the button from the
  // grid.
  if (auto *GridBox = FGridResultsPanel->findChild<QVBoxLayout *>(QStringLiteral("GridMargins")))
    GridBox->setContentsMargins(H, 0, H, V);
}

void TTesseraDataView::LayoutMetricsChanged(const QString &) { ApplyLayoutMetrics(); }

// --- TTesseraDataViewFactory ---------------------------------------------------------------------------

const TTesseraDataViewFactory *TTesseraDataViewFactory::Class() {
  static const TTesseraDataViewFactory Instance;
  return &Instance;
}

const QMetaObject *TTesseraDataViewFactory::ViewModelClass() const { return &TTesseraDataViewModel::staticMetaObject; }

QStringList TTesseraDataViewFactory::SkippedBindings() { return Skipped().Names; }

void TTesseraDataViewFactory::BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel,
                                                  QObject *View) const {
  auto *Container = qobject_cast<QWidget *>(View);
  auto *VM = qobject_cast<TTesseraDataViewModel *>(ViewModel);
  ORLO_ASSERT(Container && VM);
  // Not deleted here: adding the page to the container's layout makes the container its owner.
  auto *DataView = new TTesseraDataView(Container);
  // Emptied before the first binding, so that the names describe this bind alone.
  Skipped().Names.clear();

  QObject *Main = MainViewModel;
  // Read by property name, so this code needs no knowledge of the main view model's class. Without
  // a main view model the list is null too, and the bindings that start from either are left out.
  QObject *List = Main ? Main->property("MetadataList").value<QObject *>() : nullptr;
  QObject *Settings = SettingsObject();
  TSkippedBindings *Skip = &Skipped();
  BindProperty(VM, "Title", Container, "Caption", nullptr, Skip);
  // This binding and the next make the selection two-way: the page reports through
  // `OnSelectedChange`, and the view model's value flows back.
  BindProperty(DataView, "Selected", VM, "Selected", "OnSelectedChange", Skip);
  BindProperty(VM, "Selected", DataView, "Selected", nullptr, Skip);
  BindProperty(VM, "DataSet", DataView->DataSource(), "DataSet", nullptr, Skip);
  BindProperty(List, "CurrentObject", VM, "CurrentObject", nullptr, Skip);
  BindProperty(Main, "MetadataList", DataView, "MetadataList", nullptr, Skip);
  // The target is the view model's dataset, not the view model itself, so the dataset must exist
  // by now.
  BindProperty(Settings, "ShowRowid", VM->DataSet(), "ShowRowID", nullptr, Skip);
  BindGridResultsSettings(Settings, VM, DataView, Skip);
  BindEvent(List, "OnChange", VM, "MetadataChange", Skip);
  BindEvent(Main, "OnTypeMappingsChanged", VM, "TypeMappingsChanged", Skip);
  BindEvent(DataView, "OnGridDblClick", Main, "GridDblClick", Skip);
  BindEvent(DataView->RefreshButton(), "OnClick", VM, "Refresh", Skip);
}

void RegisterTesseraDataView() {
  if (!TViewFactory::GetViewFactoryClass(&TTesseraDataViewModel::staticMetaObject))
    TViewFactory::RegisterViewFactoryClass(TTesseraDataViewFactory::Class());
}
