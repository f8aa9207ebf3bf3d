// The page of the Data tab: a bar with the Refresh button above the data grid, or the rows as text; and the view
// factory that builds it in the tab and binds it.
#pragma once

#include "Orlo.UI.Settings.Intf.h"
#include "Orlo.UI.ViewFactory.Vcl.h"
#include "Orlo.UI.ViewPanel.Vcl.h"

#include "Platform.Events.h"

#include <QFont>
#include <QString>

#include <memory>

class QWidget;
class TDataSource;
class TMetadataList;
class TOrloButton;
class TOrloRichEdit;
class TSQLiteDBGrid;
class TTesseraTextResults;

/// The page of the Data tab, built in the tab container given at construction (which owns it and gets a
/// margin-free box layout when it has none). A bar with the Refresh button (`RefreshButton`; the place left of
/// it is kept for the record navigator) sits above the data grid, which shows the data source with its filter
/// row and sorts on the server (a header click becomes the dataset's ORDER BY); in text mode (`ShowResults` =
/// `srText`) the rows are shown instead as a text table that follows every state change of the data source,
/// within `MaxTextSize` MiB. The grid options are passed straight to the grid; `EditorFont` is the text's font.
/// A double click on a cell fires `OnGridDblClick`. Sizes come from the layout metrics and follow their
/// changes. Main thread.
class TTesseraDataView : public TViewPanel {
  Q_OBJECT
  Q_PROPERTY(TDataSource *DataSource READ DataSource)
  Q_PROPERTY(bool ShowFilter READ ShowFilter WRITE SetShowFilter)
  Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
  Q_PROPERTY(bool ShowCellHints READ ShowCellHints WRITE SetShowCellHints)
  Q_PROPERTY(bool CellAutoHeight READ CellAutoHeight WRITE SetCellAutoHeight)
  Q_PROPERTY(bool ImmediateEditor READ ImmediateEditor WRITE SetImmediateEditor)
  Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
  Q_PROPERTY(bool ShowEditButtons READ ShowEditButtons WRITE SetShowEditButtons)
  Q_PROPERTY(bool ShowNullValues READ ShowNullValues WRITE SetShowNullValues)
  Q_PROPERTY(bool ShowHyperlinks READ ShowHyperlinks WRITE SetShowHyperlinks)
  Q_PROPERTY(bool HighlightSuspiciousValues READ HighlightSuspiciousValues WRITE SetHighlightSuspiciousValues)
  Q_PROPERTY(TMetadataList *MetadataList READ MetadataList WRITE SetMetadataList)
  Q_PROPERTY(OrloUISettings::TShowResults ShowResults READ ShowResults WRITE SetShowResults)
  Q_PROPERTY(int MaxTextSize READ MaxTextSize WRITE SetMaxTextSize)
  Q_PROPERTY(QFont EditorFont READ EditorFont WRITE SetEditorFont)
  Q_PROPERTY(TNotifyEvent OnGridDblClick READ OnGridDblClick WRITE SetOnGridDblClick)
  Q_PROPERTY(TOrloButton *RefreshButton READ RefreshButton)
  Q_MOC_INCLUDE("Tessera.MetadataList.h")
  Q_MOC_INCLUDE("Orlo.Button.h")
  Q_MOC_INCLUDE("Platform.DB.h")
public:
  /// Builds the controls in Container, sizes them from the layout metrics and starts following their changes.
  explicit TTesseraDataView(QWidget *Container);
  /// Stops following the layout metrics.
  ~TTesseraDataView() override;

  TDataSource *DataSource() const { return FDataSource; }
  bool ShowFilter() const;
  void SetShowFilter(bool Value);
  bool CellSelect() const;
  void SetCellSelect(bool Value);
  bool ShowCellHints() const;
  void SetShowCellHints(bool Value);
  bool CellAutoHeight() const;
  void SetCellAutoHeight(bool Value);
  bool ImmediateEditor() const;
  void SetImmediateEditor(bool Value);
  bool ShowImages() const;
  void SetShowImages(bool Value);
  bool ShowEditButtons() const;
  void SetShowEditButtons(bool Value);
  bool ShowNullValues() const;
  void SetShowNullValues(bool Value);
  bool ShowHyperlinks() const;
  void SetShowHyperlinks(bool Value);
  bool HighlightSuspiciousValues() const;
  void SetHighlightSuspiciousValues(bool Value);
  TMetadataList *MetadataList() const;
  void SetMetadataList(TMetadataList *Value);
  TShowResults ShowResults() const;
  /// A changed value shows the other form of the rows (see the class comment).
  void SetShowResults(TShowResults Value);
  int MaxTextSize() const;
  /// A changed value rebuilds the text in text mode.
  void SetMaxTextSize(int Value);
  /// The font of the text results.
  QFont EditorFont() const;
  void SetEditorFont(const QFont &Value);
  const TNotifyEvent &OnGridDblClick() const { return FOnGridDblClick; }
  void SetOnGridDblClick(const TNotifyEvent &Value) { FOnGridDblClick = Value; }
  TOrloButton *RefreshButton() const { return FRefreshButton; }

  /// Bar height, button and grid margins from the layout metrics (H and V the smallest spacings between
  /// controls): the bar is a command button high plus 2 V; the Refresh button has margins (H, V, H, V), the
  /// grid (H, 0, H, V).
  void ApplyLayoutMetrics();

  // The controls, for the factory and tests.
  TSQLiteDBGrid *Grid() const { return FGrid; }
  TOrloRichEdit *TextResults() const { return FTextResults; }
  QWidget *GridResultsPanel() const { return FGridResultsPanel; }
  QWidget *TopPanel() const { return FTopPanel; }

private:
  void BuildDataViewControls();
  void UxGuideChanged(QObject *Sender, const QString &PropertyName);

  QWidget *FGridResultsPanel = nullptr;
  TOrloRichEdit *FTextResults = nullptr;
  QWidget *FTopPanel = nullptr;
  TSQLiteDBGrid *FGrid = nullptr;
  TDataSource *FDataSource = nullptr;
  TNotifyEvent FOnGridDblClick;
  TOrloButton *FRefreshButton = nullptr;
  std::unique_ptr<TTesseraTextResults> FResults;
  bool FObservingUxGuide = false;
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
