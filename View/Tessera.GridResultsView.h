// The common ground of the tab pages that show a result as a data grid or as a text table: the grid's options
// passed straight to the grid, the switch between the grid and the text, and the settings their factories bind.
#pragma once

#include "Orlo.UI.Settings.Intf.h"
#include "Orlo.UI.ViewPanel.Vcl.h"

#include "Platform.Events.h"

#include <QFont>
#include <QPointer>

#include <memory>

class QWidget;
class TDataSource;
class TMetadataList;
class TOrloRichEdit;
class TSQLiteDBGrid;
class TTesseraTextResults;
struct TSkippedBindings;

/// A tab page with a result grid and its text form. The data source (`FDataSource`) is made with the page; the
/// page built on it creates the grid, the text box and the text follower (`FGrid`, `FTextResults`, `FResults`)
/// with `CreateGrid`, `CreateTextResults` and `FollowResults` while it is built, and `OnGridDblClick` fires on a
/// double click in the grid. The page follows the layout metrics' changes (`LayoutMetricsChanged`) from its
/// construction to its destruction; the published grid options (`ShowFilter` ..
/// `MetadataList`) read and write the grid's, `ShowResults` and `MaxTextSize` those of the text follower, and
/// `EditorFont` is the text's font. Main thread.
class TTesseraGridResultsView : public TViewPanel {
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
  Q_MOC_INCLUDE("Tessera.MetadataList.h")
  Q_MOC_INCLUDE("Platform.DB.h")
public:
  /// Makes the data source and starts following the layout metrics' changes.
  explicit TTesseraGridResultsView(QWidget *Parent);
  /// Stops following the layout metrics and lets go of the text follower.
  ~TTesseraGridResultsView() override;

  TDataSource *DataSource() const { return FDataSource; }

  // The grid's options, passed straight to the grid.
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
  /// The open-database list (not owned): the grid's foreign keys.
  TMetadataList *MetadataList() const;
  void SetMetadataList(TMetadataList *Value);

  TShowResults ShowResults() const;
  /// A changed value shows the other form of the result at once.
  void SetShowResults(TShowResults Value);
  /// The text table's budget in MiB.
  int MaxTextSize() const;
  /// A changed value rebuilds the text in text mode.
  void SetMaxTextSize(int Value);
  /// The font of the text results.
  QFont EditorFont() const;
  /// Sets the font of the text results.
  virtual void SetEditorFont(const QFont &Value);
  const TNotifyEvent &OnGridDblClick() const { return FOnGridDblClick; }
  void SetOnGridDblClick(const TNotifyEvent &Value) { FOnGridDblClick = Value; }

  // The controls, for the factories and tests.
  TSQLiteDBGrid *Grid() const { return FGrid; }
  TOrloRichEdit *TextResults() const { return FTextResults; }

protected:
  /// Creates the grid (`FGrid`, named "Grid") in Parent on the data source, with its filter row, sorting on the
  /// server, a custom context menu and `OnGridDblClick` on a double click.
  void CreateGrid(QWidget *Parent);
  /// Creates the text box (`FTextResults`, named "TextResults") in Parent.
  void CreateTextResults(QWidget *Parent);
  /// Starts the text follower (`FResults`) on the data source and the text box; GridSide is shown in grid mode.
  void FollowResults(QWidget *GridSide);
  /// A change of the layout metrics' property PropertyName. Nothing here.
  virtual void LayoutMetricsChanged(const QString &PropertyName);

  TNotifyEvent FOnGridDblClick;
  TDataSource *FDataSource = nullptr;
  TSQLiteDBGrid *FGrid = nullptr;
  TOrloRichEdit *FTextResults = nullptr;
  std::unique_ptr<TTesseraTextResults> FResults;

private:
  void UxGuideChanged(QObject *Sender, const QString &PropertyName);

  QPointer<QObject> FObservedGuide;
};

/// Binds what a result page and its view model follow of the settings object: the grid options, the images, the
/// number and time display, the blob size, the record numbers and counts, the text results and the editor font.
/// Skipped as for `BindProperty`.
void BindGridResultsSettings(QObject *Settings, QObject *ViewModel, TTesseraGridResultsView *View,
                             TSkippedBindings *Skipped = nullptr);
