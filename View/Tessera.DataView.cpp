#include "Tessera.DataView.h"

#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.DBGrid.h"
#include "Tessera.DataPopup.Intf.h"
#include "Tessera.DataViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.TextResults.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.Button.h"
#include "Orlo.Localization.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ViewModel.h"

#include "Platform.DB.h"
#include "Platform.SysUtils.h"

#include <QBoxLayout>
#include <QMetaMethod>

namespace {

std::shared_ptr<IUxGuide> LayoutMetrics() { return FindService<IUxGuide>(); }

INotifyPropertyChanged *LayoutMetricsNotifier() {
  const std::shared_ptr<IUxGuide> Guide = LayoutMetrics();
  return Guide ? dynamic_cast<INotifyPropertyChanged *>(Guide.get()) : nullptr;
}

QVBoxLayout *MarginFreeColumn(QWidget *Widget) {
  auto *Box = new QVBoxLayout(Widget);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  return Box;
}

QStringList &Skipped() {
  static QStringList List;
  return List;
}

// The factory's bindings, each made only when both of its ends are published; the others are noted.
class TBinder {
public:
  void Property(QObject *Source, const char *SourceName, QObject *Target, const char *TargetName,
                const char *ChangeEvent = nullptr) {
    if (!HasProperty(Source, SourceName) || !HasProperty(Target, TargetName) ||
        (ChangeEvent && !HasProperty(Source, ChangeEvent))) {
      Skip(Source, SourceName, Target, TargetName);
      return;
    }
    PropertyBinding().Add(Source, QLatin1String(SourceName), Target, QLatin1String(TargetName),
                          ChangeEvent ? QLatin1String(ChangeEvent) : QString());
  }
  void Event(QObject *Source, const char *EventName, QObject *Target, const char *MethodName) {
    if (!HasProperty(Source, EventName) || !HasMethod(Target, MethodName)) {
      Skip(Source, EventName, Target, MethodName);
      return;
    }
    ActionBinding().Add(Source, QLatin1String(EventName), Target, QLatin1String(MethodName));
  }

private:
  static bool HasProperty(const QObject *Object, const char *Name) {
    return Object && Object->metaObject()->indexOfProperty(Name) >= 0;
  }
  static bool HasMethod(const QObject *Object, const char *Name) {
    if (!Object)
      return false;
    const QMetaObject *Meta = Object->metaObject();
    for (int Index = 0; Index < Meta->methodCount(); ++Index)
      if (Meta->method(Index).name() == Name)
        return true;
    return false;
  }
  static void Skip(const QObject *Source, const char *SourceName, const QObject *Target, const char *TargetName) {
    const auto Describe = [](const QObject *Object, const char *Name) {
      return (Object ? QString::fromLatin1(Object->metaObject()->className()) : QStringLiteral("(none)")) +
             QLatin1Char('.') + QLatin1String(Name);
    };
    const QString Text = Describe(Source, SourceName) + QStringLiteral(" -> ") + Describe(Target, TargetName);
    Skipped() << Text;
    TLogging::Log(QStringLiteral("Data view binding left out: ") + Text);
  }
};

QObject *SettingsObject() {
  const std::shared_ptr<IInterface> Service = FindService(ITesseraBaseSettings::IID);
  return dynamic_cast<QObject *>(Service.get());
}

} // namespace

// --- TTesseraDataView ----------------------------------------------------------------------------------

TTesseraDataView::TTesseraDataView(QWidget *Container) : TTesseraGridResultsView(Container) {
  setObjectName(QStringLiteral("DataView"));
  setFrameShape(QFrame::NoFrame);
  if (Container) {
    QLayout *Layout = Container->layout();
    if (!Layout)
      Layout = MarginFreeColumn(Container);
    Layout->addWidget(this);
  }
  if (INotifyPropertyChanged *Notifier = LayoutMetricsNotifier()) {
    Notifier->AddObserver(TPropertyChangedEvent(this, &TTesseraDataView::UxGuideChanged));
    FObservingUxGuide = true;
  }
  BuildDataViewControls();
  ApplyLayoutMetrics();
  FResults->UpdateResultsVisibility();
  SetShowEditButtons(true);
}

TTesseraDataView::~TTesseraDataView() {
  if (FObservingUxGuide)
    if (INotifyPropertyChanged *Notifier = LayoutMetricsNotifier())
      Notifier->RemoveObserver(TPropertyChangedEvent(this, &TTesseraDataView::UxGuideChanged));
  FResults.reset();
}

void TTesseraDataView::BuildDataViewControls() {
  QVBoxLayout *ViewBox = MarginFreeColumn(this);

  // 1. The data source; its state changes refill the text (below).
  FDataSource = new TDataSource(this);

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
  GridBox->setObjectName(QStringLiteral("GridMargins"));
  PanelBox->addLayout(GridBox, 1);
  FGrid = new TSQLiteDBGrid(FGridResultsPanel);
  FGrid->setObjectName(QStringLiteral("Grid"));
  GridBox->addWidget(FGrid);
  FGrid->SetDataSource(FDataSource);
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FGrid, &QWidget::customContextMenuRequested, FGrid, [] {
    if (const std::shared_ptr<ITesseraDataPopup> Menu = FindService<ITesseraDataPopup>())
      Menu->Popup();
  });
  FGrid->SetShowFilter(true);
  FGrid->SetSorting(true);
  FGrid->OnDblClick = TNotifyEvent(this, &FOnGridDblClick, [this](QObject *) { FOnGridDblClick(this); });

  // 5. The record navigator's place stays empty: it sits left of the Refresh button.
  // 6. The Refresh button.
  FRefreshButton = new TOrloButton(FTopPanel);
  FRefreshButton->setObjectName(QStringLiteral("RefreshButton"));
  FRefreshButton->SetCaption(Res(QStringLiteral("Refresh")));
  FRefreshButton->SetAutoWidth(true);
  BarBox->addWidget(FRefreshButton);
  BarBox->addStretch(1);

  // 7. The text results over the whole view.
  FTextResults = TTesseraTextResults::CreateTextBox(this);
  FTextResults->setObjectName(QStringLiteral("TextResults"));
  ViewBox->addWidget(FTextResults);
  FResults = std::make_unique<TTesseraTextResults>(FDataSource, FTextResults, QList<QWidget *>{FGridResultsPanel});
}

void TTesseraDataView::ApplyLayoutMetrics() {
  const std::shared_ptr<IUxGuide> Guide = LayoutMetrics();
  if (!Guide)
    return;
  const int H = Guide->GetSpacingSmallestSpaceBetweenControlsHorz();
  const int V = Guide->GetSpacingSmallestSpaceBetweenControlsVert();
  const int ButtonHeight = Guide->GetCommandButtonHeight();
  FTopPanel->setFixedHeight(ButtonHeight + 2 * V);
  FTopPanel->layout()->setContentsMargins(H, V, H, V);
  FRefreshButton->setFixedHeight(ButtonHeight);
  if (auto *GridBox = FGridResultsPanel->findChild<QVBoxLayout *>(QStringLiteral("GridMargins")))
    GridBox->setContentsMargins(H, 0, H, V);
}

void TTesseraDataView::UxGuideChanged(QObject *, const QString &) { ApplyLayoutMetrics(); }

// --- TTesseraDataViewFactory ---------------------------------------------------------------------------

const TTesseraDataViewFactory *TTesseraDataViewFactory::Class() {
  static const TTesseraDataViewFactory Instance;
  return &Instance;
}

const QMetaObject *TTesseraDataViewFactory::ViewModelClass() const { return &TTesseraDataViewModel::staticMetaObject; }

QStringList TTesseraDataViewFactory::SkippedBindings() { return Skipped(); }

void TTesseraDataViewFactory::BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel,
                                                  QObject *View) const {
  auto *Container = qobject_cast<QWidget *>(View);
  auto *VM = qobject_cast<TTesseraDataViewModel *>(ViewModel);
  ORLO_ASSERT(Container && VM);
  auto *DataView = new TTesseraDataView(Container);
  Skipped().clear();

  QObject *Main = MainViewModel;
  QObject *List = Main ? Main->property("MetadataList").value<QObject *>() : nullptr;
  QObject *Settings = SettingsObject();
  TBinder Bind;
  Bind.Property(VM, "Title", Container, "Caption");
  Bind.Property(DataView, "Selected", VM, "Selected", "OnSelectedChange");
  Bind.Property(VM, "Selected", DataView, "Selected");
  Bind.Property(VM, "DataSet", DataView->DataSource(), "DataSet");
  Bind.Property(List, "CurrentObject", VM, "CurrentObject");
  Bind.Property(Main, "MetadataList", DataView, "MetadataList");
  Bind.Property(Settings, "ShowRowid", VM->DataSet(), "ShowRowID");
  BindGridResultsSettings(Settings, VM, DataView,
                          [&Bind](QObject *Source, const char *SourceName, QObject *Target, const char *TargetName) {
                            Bind.Property(Source, SourceName, Target, TargetName);
                          });
  Bind.Event(List, "OnChange", VM, "MetadataChange");
  Bind.Event(Main, "OnTypeMappingsChanged", VM, "TypeMappingsChanged");
  Bind.Event(DataView, "OnGridDblClick", Main, "GridDblClick");
  Bind.Event(DataView->RefreshButton(), "OnClick", VM, "Refresh");
}

void RegisterTesseraDataView() {
  if (!TViewFactory::GetViewFactoryClass(&TTesseraDataViewModel::staticMetaObject))
    TViewFactory::RegisterViewFactoryClass(TTesseraDataViewFactory::Class());
}
