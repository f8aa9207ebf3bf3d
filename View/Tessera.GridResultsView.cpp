/*
 * Holds what result pages share: a data source feeding both a grid and a text box, with a follower
 * that switches between them. The constructor makes only the data source and the layout
 * subscription; a derived page must then call `CreateGrid`, `CreateTextResults` and, last,
 * `FollowResults`. Until it has, the option accessors have null pointers behind them, since they
 * store nothing themselves and forward to those objects. `BindGridResultsSettings` finally
 * connects the options to the settings object by property name.
 */
#include "Tessera.GridResultsView.h"

#include "Tessera.DBGrid.h"
#include "Tessera.MetadataList.h"
#include "Tessera.TextResults.h"
#include "Tessera.ViewBindings.h"

#include "Orlo.RichEdit.h"
#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include "Platform.DB.h"

TTesseraGridResultsView::TTesseraGridResultsView(QWidget *Parent) : TViewPanel(Parent) {
  // Following is optional: without a guide, or with one that does not announce changes, the page
  // works but hears of no later change.
  if (const auto Guide = FindService<IUxGuide>())
    if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Guide.get())) {
      // Kept as a `QPointer`, which does not keep the guide alive and turns null if the guide is
      // destroyed first, so the destructor never calls a dead object.
      FObservedGuide = dynamic_cast<QObject *>(Guide.get());
      Observable->AddObserver(TPropertyChangedEvent(this, &TTesseraGridResultsView::UxGuideChanged));
    }
  FDataSource = new TDataSource(this);
}

TTesseraGridResultsView::~TTesseraGridResultsView() {
  // The event is built from the same object and method as in the constructor, so that it
  // identifies the observer added there.
  if (FObservedGuide)
    if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(FObservedGuide.data()))
      Observable->RemoveObserver(TPropertyChangedEvent(this, &TTesseraGridResultsView::UxGuideChanged));
  // The follower works on the data source and the text box, which the base class destructor
  // deletes later as child objects, so it is released while they still exist.
  FResults.reset();
}

void TTesseraGridResultsView::CreateGrid(QWidget *Parent) {
  FGrid = new TSQLiteDBGrid(Parent);
  FGrid->setObjectName(QStringLiteral("Grid"));
  // The data source may still be without a dataset here; a page's factory can bind one afterwards.
  FGrid->SetDataSource(FDataSource);
  FGrid->SetShowFilter(true);
  FGrid->SetSorting(true);
  // This policy makes Qt emit `customContextMenuRequested` instead of showing a menu; the derived
  // page decides what to open.
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The lambda reads `FOnGridDblClick` at the moment of the click, so a handler assigned after the
  // grid was made is still reached. It passes the page as the sender, not the grid.
  FGrid->OnDblClick = TNotifyEvent(this, &FOnGridDblClick, [this](QObject *) { FOnGridDblClick(this); });
}

void TTesseraGridResultsView::CreateTextResults(QWidget *Parent) {
  FTextResults = TTesseraTextResults::CreateTextBox(Parent);
  FTextResults->setObjectName(QStringLiteral("TextResults"));
}

void TTesseraGridResultsView::FollowResults(QWidget *GridSide) {
  // The pointer to the text box is taken as it is now, so `CreateTextResults` must have run
  // before.
  FResults = std::make_unique<TTesseraTextResults>(FDataSource, FTextResults, QList<QWidget *>{GridSide});
}

void TTesseraGridResultsView::LayoutMetricsChanged(const QString &) {}

// Bridges the observer's signature to the virtual method, so derived pages override one simple
// hook and never subscribe themselves.
void TTesseraGridResultsView::UxGuideChanged(QObject *, const QString &PropertyName) {
  LayoutMetricsChanged(PropertyName);
}

// From here to `SetMetadataList` the grid is the only store of each value, so a change made
// directly on the grid is also what these getters report.
bool TTesseraGridResultsView::ShowFilter() const { return FGrid->ShowFilter(); }
void TTesseraGridResultsView::SetShowFilter(bool Value) { FGrid->SetShowFilter(Value); }
bool TTesseraGridResultsView::CellSelect() const { return FGrid->CellSelect(); }
void TTesseraGridResultsView::SetCellSelect(bool Value) { FGrid->SetCellSelect(Value); }
bool TTesseraGridResultsView::ShowCellHints() const { return FGrid->ShowCellHints(); }
void TTesseraGridResultsView::SetShowCellHints(bool Value) { FGrid->SetShowCellHints(Value); }
bool TTesseraGridResultsView::CellAutoHeight() const { return FGrid->CellAutoHeight(); }
void TTesseraGridResultsView::SetCellAutoHeight(bool Value) { FGrid->SetCellAutoHeight(Value); }
bool TTesseraGridResultsView::ImmediateEditor() const { return FGrid->ImmediateEditor(); }
void TTesseraGridResultsView::SetImmediateEditor(bool Value) { FGrid->SetImmediateEditor(Value); }
bool TTesseraGridResultsView::ShowImages() const { return FGrid->ShowImages(); }
void TTesseraGridResultsView::SetShowImages(bool Value) { FGrid->SetShowImages(Value); }
bool TTesseraGridResultsView::ShowEditButtons() const { return FGrid->ShowEditButtons(); }
void TTesseraGridResultsView::SetShowEditButtons(bool Value) { FGrid->SetShowEditButtons(Value); }
bool TTesseraGridResultsView::ShowNullValues() const { return FGrid->ShowNullValues(); }
void TTesseraGridResultsView::SetShowNullValues(bool Value) { FGrid->SetShowNullValues(Value); }
bool TTesseraGridResultsView::ShowHyperlinks() const { return FGrid->ShowHyperlinks(); }
void TTesseraGridResultsView::SetShowHyperlinks(bool Value) { FGrid->SetShowHyperlinks(Value); }
bool TTesseraGridResultsView::HighlightSuspiciousValues() const { return FGrid->HighlightSuspiciousValues(); }
void TTesseraGridResultsView::SetHighlightSuspiciousValues(bool Value) {
  FGrid->SetHighlightSuspiciousValues(Value);
}
TMetadataList *TTesseraGridResultsView::MetadataList() const { return FGrid->MetadataList(); }
void TTesseraGridResultsView::SetMetadataList(TMetadataList *Value) { FGrid->SetMetadataList(Value); }

// These four need `FollowResults` to have run, as the follower holds both values.
TShowResults TTesseraGridResultsView::ShowResults() const { return FResults->ShowResults(); }
void TTesseraGridResultsView::SetShowResults(TShowResults Value) { FResults->SetShowResults(Value); }
int TTesseraGridResultsView::MaxTextSize() const { return FResults->MaxTextSize(); }
void TTesseraGridResultsView::SetMaxTextSize(int Value) { FResults->SetMaxTextSize(Value); }
// The font belongs to the text box itself, so it needs only `CreateTextResults`, not the follower.
QFont TTesseraGridResultsView::EditorFont() const { return FTextResults->font(); }
void TTesseraGridResultsView::SetEditorFont(const QFont &Value) { FTextResults->setFont(Value); }

void BindGridResultsSettings(QObject *Settings, QObject *ViewModel, TTesseraGridResultsView *View,
                             TSkippedBindings *Skipped) {
  // Fills in the arguments that are the same for all these bindings: no change event name, and the
  // caller's record of skipped bindings.
  const auto Bind = [Skipped](QObject *Source, const char *SourceName, QObject *Target, const char *TargetName) {
    BindProperty(Source, SourceName, Target, TargetName, nullptr, Skipped);
  };
  // These options have the same name in the settings and on the page, so one name serves both
  // ends. Names are matched at run time, so renaming a property on one side breaks its binding
  // without a compile error.
  for (const char *Name : {"ShowFilter", "CellSelect", "CellAutoHeight", "ImmediateEditor", "ShowCellHints"})
    Bind(Settings, Name, View, Name);
  // The view model and the page each have their own `ShowImages`, so the one setting is bound
  // twice to keep them in step.
  Bind(Settings, "ShowImages", ViewModel, "ShowImages");
  Bind(Settings, "ShowImages", View, "ShowImages");
  Bind(Settings, "NumTimeType", ViewModel, "NumTimeType");
  Bind(Settings, "MaxBlobSize", ViewModel, "MaxBlobSize");
  Bind(Settings, "ShowEditButtons", View, "ShowEditButtons");
  Bind(Settings, "ShowRecordNumbers", ViewModel, "ShowRecordNumbers");
  // The names differ here: the setting is plural, the view model's property singular.
  Bind(Settings, "ShowRecordCounts", ViewModel, "ShowRecordCount");
  for (const char *Name : {"ShowNullValues", "ShowHyperlinks", "ShowResults", "MaxTextSize", "EditorFont",
                           "HighlightSuspiciousValues"})
    Bind(Settings, Name, View, Name);
}
