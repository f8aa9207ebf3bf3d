// The data grid: a table view over its own model of a data source that reads the dataset window by window,
// a delegate that draws labels, pictures, links and suspicious values, a filter row under the header whose
// conditions become the dataset's filter, cell hints, and sorting through the dataset's ORDER BY clause.
#pragma once

#include "Platform.DB.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class TDLSQLDataSet;
class TOrloDBGridDX;

/// The message number whose window message applied the stored column widths; here a queued call.
inline constexpr int WM_APPLY_COLUMN_WIDTHS = 1124;

/// Remembered column widths by field name. New lists start updated.
class TColumnWidths {
public:
  /// Empties the list and marks it updated.
  void Clear();
  int Count() const { return int(FItems.size()); }
  int GetWidths(int Index) const { return FItems.value(Index).second; }
  void SetWidths(int Index, int Value);
  /// The stored width of Name; 0 when absent.
  int GetWidthsByName(const QString &Name) const;
  /// Adds or replaces, and marks the list updated.
  void SetWidthsByName(const QString &Name, int Value);
  /// Stores Value only when it is larger than the stored width (or Name is new).
  void UpdateWidth(const QString &Name, int Value);
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }

private:
  int IndexOf(const QString &Name) const;

  QList<std::pair<QString, int>> FItems;
  bool FUpdated = true;
};

/// What a cell holds, as the grid draws it.
enum class TCellKind { Text, Null, Blob, Picture };

/// The rows of a data source as an item model. Rows are read from the dataset in windows of its page size, one
/// window per turn of the event loop; a newer wish replaces an older one. The window of a wished row is read
/// at once wherever it lies among the rows seen or counted. The last row of rows read in key order is reached
/// by the dataset's count and read from the end (`ReadToEnd`); the end of any other result is found by reading
/// on window by window, the view staying responsive. Rows not read yet are empty. The rows in all
/// (`TotalRowCount`) are the rows seen plus one window until the end is seen, or the dataset's count once it
/// knows it (a count made on the query threads arrives later). A bounded number of windows is kept.
///
/// The item model shows a block of at most `BlockRows` of those rows, starting at `BlockStart`: a view keeps
/// data for every row its model reports, so a table of millions of rows is shown through a block that the view
/// moves along (see `TOrloDBGridDX`). Model row r is the record row `BlockStart() + r`; every other row number
/// of this class (requests, signals, `IsRowLoaded`, `KnownRowCount`) counts from the first record. Main thread.
class TOrloGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  /// Custom roles of the model.
  enum TRole {
    CellKindRole = Qt::UserRole + 1, ///< `TCellKind` as int
    SuspiciousRole,                  ///< bool: the value's storage class does not fit the column
    PictureRole,                     ///< QByteArray: the bytes of a picture cell within the size limit
    FullTextRole,                    ///< QString: the whole text, not cut
    LoadedRole,                      ///< bool: the row has been read
  };

  explicit TOrloGridModel(QObject *Parent = nullptr);
  ~TOrloGridModel() override;

  TDataSource *DataSource() const;
  void SetDataSource(TDataSource *Value);
  TDataSet *DataSet() const;
  /// The field of a column (the visible fields in order); null for none.
  TField *ColumnField(int Column) const { return FColumns.value(Column); }
  int ColumnOfField(const TField *Field) const { return int(FColumns.indexOf(const_cast<TField *>(Field))); }
  /// The number of windows kept at most (at least 4).
  void SetWindowCapacity(int Value);
  /// Whether NULL cells read "(null)" or nothing.
  void SetNullText(const QString &Value);
  const QString &NullText() const { return FNullText; }
  /// Whether BLOB cells are sniffed for pictures.
  void SetShowImages(bool Value);
  bool ShowImages() const { return FShowImages; }

  /// Asks for Row to be read; the newest wish wins. Row past the known rows walks on to the end.
  void RequestRow(qint64 Row);
  /// Reads the last row: rows in key order from their end, any other result window by window until its end is
  /// seen (requests for single rows wait until that walk is over or ended).
  void RequestLastRow();
  /// Ends a walk to the last row (the rows read so far stay).
  void EndLastRowWish();
  /// The wished row not yet reached; -1 when there is none.
  qint64 PendingRow() const { return FTargetRow; }
  /// True once the end of the data has been seen or counted.
  bool EndKnown() const;
  /// The number of rows read or counted (without the window of room left while the end is unknown).
  qint64 KnownRowCount() const;
  bool IsRowLoaded(qint64 Row) const;
  /// Reads everything again (the dataset changed).
  void Reset();
  /// The rows in all: the rows read or counted, plus one window of room while the end is unknown.
  qint64 TotalRowCount() const { return FRowCount; }
  /// The record row of model row 0.
  qint64 BlockStart() const { return FBlockStart; }
  /// Moves the block so that it starts at Value (within the rows in all); a move resets the model.
  void SetBlockStart(qint64 Value);
  /// The most rows the item model shows at once (at least 64).
  int BlockRows() const { return FBlockRows; }
  void SetBlockRows(int Value);
  /// The record row of a model row, and the model row of a record row (-1 outside the block).
  qint64 RecordRow(int ModelRow) const { return FBlockStart + ModelRow; }
  int ModelRow(qint64 RecordRow) const {
    return RecordRow >= FBlockStart && RecordRow - FBlockStart < rowCount() ? int(RecordRow - FBlockStart) : -1;
  }
  /// Walks one window towards the wished row; false when there was nothing to do. The event loop calls it.
  bool Step();
  /// The record of Row (a row whose texts the model holds) made the dataset's current one; answers whether it
  /// is. Without Jump only when that costs no read of another window; with Jump also when the dataset must
  /// read the record's window first (the row the user moved to must be the record edits, deletes and the
  /// record number act on).
  bool SyncCursor(qint64 Row, bool Jump = false);
  /// The number of windows read since the data source was set (for tools and tests).
  qint64 WindowReads() const { return FWindowReads; }

  int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &Index) const override;
  /// Writes the text into the field of the row's record and posts; false when the row's record cannot be
  /// reached without a jump or the dataset cannot be modified. Dataset errors pass to the caller after the edit
  /// was cancelled.
  bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
  void setEditable(bool Value) { FEditable = Value; }

signals:
  /// The rows and columns are about to be rebuilt (the dataset opened, closed or changed its layout).
  void ColumnsRebuilding();
  /// The rows or columns were rebuilt (the dataset opened, closed or changed its layout).
  void ColumnsRebuilt();
  /// Rows were read or counted; Row is the last one of the window read.
  void RowsArrived(qint64 First, qint64 Last);
  /// The wished row has been read (or the wish ended at the end of the data).
  void WishMet();
  /// The dataset's current record moved by itself to Row.
  void DataSetCursorMoved(qint64 Row);
  /// The rows in all changed.
  void TotalRowCountChanged();

private:
  class TLink;
  struct TCell {
    QString Text;
    QByteArray Picture;
    TCellKind Kind = TCellKind::Text;
    bool Suspicious = false;
  };
  using TRow = std::vector<TCell>;
  struct TWindow {
    std::vector<TRow> Rows;
    quint64 Used = 0;
  };

  void RebuildColumns();
  void ScheduleStep();
  void ReadWindow(qint64 WindowIndex);
  /// Whether the dataset finds its end at once (a count and the last window read from the end of its order).
  bool CanReadEndAtOnce() const;
  /// The dataset's end found and its last window stored.
  void ReadLastWindow();
  /// Copies the rows the dataset's container holds (at most MaxRows of them; -1 for all).
  void StoreContainerWindow(qint64 MaxRows = -1);
  void StoreRowsByCursor();
  void ReadRecord(TRecordBuffer *Record, TRow &Row) const;
  void Evict();
  void UpdateRowCount();
  void OnCountArrived();
  qint64 WindowSize() const { return FWindowSize; }
  void UpdateWindowSize();
  /// The block's rows as the item model reports them.
  int BlockRowCount(qint64 Total) const;
  /// Announces a change of every cell of the block.
  void AllCellsChanged();
  const TCell *Cell(qint64 Row, int Column) const;
  void SyncToDataSetCursor();

  std::unique_ptr<TLink> FLink;
  QList<TField *> FColumns;
  // Per column: the column has a declared type, so its values can be suspicious.
  QList<bool> FDeclared;
  QPointer<TDLSQLDataSet> FSQLDataSet;
  std::map<qint64, TWindow> FWindows;
  mutable quint64 FUseCounter = 0;
  int FWindowCapacity = 64;
  qint64 FRowCount = 0;
  qint64 FBlockStart = 0;
  int FBlockRows = 16384;
  qint64 FWindowSize = 1;
  qint64 FTargetRow = -1;
  bool FStepQueued = false;
  bool FReading = false;
  bool FEndSeen = false;
  bool FEditable = true;
  bool FShowImages = true;
  bool FDestroying = false;
  quint64 FRebuilds = 0;
  QElapsedTimer FRowCountClock;
  // The rows first shown are copied at once, the rest of that window on the next turn.
  static constexpr qint64 FirstRows = 64;
  bool FContainerPartial = false;
  qint64 FPartialOffset = 0;
  qint64 FPartialReads = 0;
  QString FNullText = QStringLiteral("(null)");
  qint64 FWindowReads = 0;
  QMetaObject::Connection FCountConnection;
};

/// Draws the grid's cells: NULL and BLOB labels centred, pictures as thumbnails, suspicious values in the
/// palette's inactive colours, the focused cell with a solid black one-pixel frame; its editors move the
/// record pointer with Page Up, Page Down, Up and Down. Main thread.
class TOrloGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit TOrloGridDelegate(TOrloDBGridDX *Grid);
  void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
  QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
  void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
  /// Writes the editor's text through the model. A write the dataset refuses is handed to the grid
  /// (`PostFailed`): the editor stays open with the user's text, and the error is shown once the commit is over.
  /// While that error is shown the editor is not committed again.
  void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override;
  /// The thumbnail of picture bytes: the size read first and checked (no picture over 64 megapixels or
  /// 256 MB decoded), then decoded scaled to fit Bounds. Null for bytes that are no picture or too large.
  static QImage DecodeThumbnail(const QByteArray &Bytes, const QSize &Bounds);
  /// The width a text drawn by DrawPlainText in Font takes (the sum of the glyph run's advances), or -1 when
  /// the text is not one DrawPlainText draws. Main thread (the run is kept for drawing).
  qreal PlainTextWidth(const QFont &Font, const QString &Text) const;

protected:
  bool eventFilter(QObject *Object, QEvent *Event) override;

private:
  /// Draws a cell's text (a label centred) in the option's font and colours, elided on one line or wrapped.
  void DrawCellText(QPainter *Painter, const QStyleOptionViewItem &Opt, TCellKind Kind, QString Text) const;
  /// The focused cell's solid black one-pixel frame.
  static void DrawFocusFrame(QPainter *Painter, const QRect &Rect);
  /// Draws one line of text that fits Area as a run of glyphs in Color, without shaping: only for texts of the
  /// Latin range whose characters the font has. False when the text needs the text layout (or does not fit).
  /// The painter's font is not used, and its pen is left as it was.
  bool DrawPlainText(QPainter *Painter, const QFont &Font, const QFontMetrics &Metrics, const QRect &Area,
                     Qt::Alignment Alignment, const QString &Text, const QColor &Color) const;
  /// A text's glyph run, placed from x = 0 on the baseline, and its width (the sum of its advances); a null
  /// run when the text is not one DrawPlainText draws. Runs are kept for the texts of the cells last measured
  /// or drawn, so that the rows measured for the column widths are not looked up again when they are painted.
  struct TPlainRun {
    QString Text;
    QGlyphRun Run;
    qreal Width = -1;
  };
  const TPlainRun &PlainRun(const QFont &Font, const QString &Text) const;

  TOrloDBGridDX *FGrid;
  mutable QHash<QByteArray, QImage> FThumbnails;
  // The raw font of the last font drawn with, and the runs of its texts by the address of their characters:
  // a cell's text is one shared string from the model to the painter, and the run keeps the string, so the
  // address stays its own while the run is kept.
  mutable QFont FRawFontOf;
  mutable QRawFont FRawFont;
  mutable QHash<const QChar *, TPlainRun> FRuns;
  mutable qsizetype FRunGlyphs = 0;
  mutable TPlainRun FScratchRun;
};

/// The filter row: one editor per column under the header. A change is applied after a short pause for most
/// columns and when the editor is left for date and time columns; the conditions become the dataset's
/// `Filter`, `Filtered` being on exactly when there is a condition. Main thread.
class TOrloFilterRow : public QWidget {
  Q_OBJECT
public:
  explicit TOrloFilterRow(TOrloDBGridDX *Grid);
  /// Editors made again for the grid's columns; texts of columns that remain are kept.
  void RebuildEditors();
  /// Editors placed under their columns.
  void Relayout();
  /// The editor of Column; null for none.
  QLineEdit *Editor(int Column) const { return FEditors.value(Column); }
  /// The filter expression of the current texts (empty without conditions).
  QString FilterExpression() const;
  /// Condition of one column: a text starting with =, <>, <, >, <= or >= compares; a text holding % or _ is a
  /// LIKE pattern; any other text of a text column matches values that start with it, of other columns
  /// equal values. Empty text gives no condition.
  static QString Condition(const QString &QuotedName, const QString &Text, bool TextColumn);
  /// The name as written into a filter expression: quoted when it is an SQL keyword, else when needed.
  static QString FilterName(const QString &FieldName);
  /// Applies the texts now.
  void Apply();
  bool HasFocusedEditor() const;

private:
  TOrloDBGridDX *FGrid;
  QList<QLineEdit *> FEditors;
  QStringList FNames;
  QHash<QString, QString> FTexts;
  QTimer FDelay;
};

/// The data grid of the document views, placed on a data source. Its published options are bound to the
/// settings by the views.
///
/// The grid's model shows a block of the rows (`TOrloGridModel::BlockStart`), so that the view keeps data for a
/// few thousand rows however many the table has. The scroll bar at the right (`RowScrollBar`) spans all rows;
/// the view's own vertical scroll bar stays hidden and scrolls within the block. The block follows the rows
/// shown: it moves (a reset of the model) when they come near its edge, keeping the current cell and the
/// selection; parts of a selection outside the block are kept by the grid. Main thread.
class TOrloDBGridDX : public QTableView {
  Q_OBJECT
  Q_PROPERTY(bool AlternateRowColor READ AlternateRowColor WRITE SetAlternateRowColor)
  Q_PROPERTY(QColor OddRowColor READ OddRowColor WRITE SetOddRowColor)
  Q_PROPERTY(QColor EvenRowColor READ EvenRowColor WRITE SetEvenRowColor)
  Q_PROPERTY(bool DynamicColumns READ DynamicColumns WRITE SetDynamicColumns)
  Q_PROPERTY(bool AdjustColumnByText READ AdjustColumnByText WRITE SetAdjustColumnByText)
  Q_PROPERTY(QString OrderClause READ OrderClause)
  Q_PROPERTY(bool RecordEditorOnDblClick READ RecordEditorOnDblClick WRITE SetRecordEditorOnDblClick)
  Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
  Q_PROPERTY(bool CellAutoHeight READ CellAutoHeight WRITE SetCellAutoHeight)
  Q_PROPERTY(bool ShowCellHints READ ShowCellHints WRITE SetShowCellHints)
  Q_PROPERTY(bool Sorting READ Sorting WRITE SetSorting)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(int StretchColumn READ StretchColumn WRITE SetStretchColumn)
  Q_PROPERTY(bool ShowFilter READ ShowFilter WRITE SetShowFilter)
  Q_PROPERTY(bool HighlightSuspiciousValues READ HighlightSuspiciousValues WRITE SetHighlightSuspiciousValues)
  Q_PROPERTY(bool ShowNullValues READ ShowNullValues WRITE SetShowNullValues)
  Q_PROPERTY(bool ShowHyperlinks READ ShowHyperlinks WRITE SetShowHyperlinks)
  Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
  Q_PROPERTY(bool ShowCalculator READ ShowCalculator WRITE SetShowCalculator)
  Q_PROPERTY(bool ImmediateEditor READ ImmediateEditor WRITE SetImmediateEditor)
  // What the main window follows: the grid's data source and the field of its focused column.
  Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
  Q_PROPERTY(TField *SelectedField READ SelectedField)
  Q_PROPERTY(TNotifyEvent OnSelectedFieldChange MEMBER OnSelectedFieldChange)
  Q_MOC_INCLUDE("Platform.DB.h")
public:
  /// Host events.
  TNotifyEvent OnDblClick;
  TNotifyEvent OnSelectedFieldChange;
  std::function<void(QKeyEvent *)> OnKeyDown;
  std::function<void(QKeyEvent *)> OnKeyPress;
  std::function<void(QKeyEvent *)> OnKeyUp;

  explicit TOrloDBGridDX(QWidget *Parent = nullptr);
  ~TOrloDBGridDX() override;

  TDataSource *DataSource() const { return FModel->DataSource(); }
  /// Binds the model to Value (null shows nothing), sets the view up and rebuilds the columns.
  void SetDataSource(TDataSource *Value);
  TOrloGridModel *GridModel() const { return FModel; }
  TOrloFilterRow *FilterRow() const { return FFilterRow; }
  TColumnWidths &ColumnWidths() { return FColWidths; }

  bool AlternateRowColor() const { return FAlternateRowColor; }
  void SetAlternateRowColor(bool Value);
  QColor OddRowColor() const { return FOddRowColor; }
  void SetOddRowColor(const QColor &Value);
  QColor EvenRowColor() const { return FEvenRowColor; }
  void SetEvenRowColor(const QColor &Value);
  bool DynamicColumns() const { return FDynamicColumns; }
  void SetDynamicColumns(bool Value) { FDynamicColumns = Value; }
  bool AdjustColumnByText() const { return FAdjustColumnByText; }
  void SetAdjustColumnByText(bool Value) { FAdjustColumnByText = Value; }
  /// "order by " and the sorted columns in sort order (bracketed names, " DESC" for descending); empty
  /// without a sorted column. A name holding "]" is written in double quotes with inner quotes doubled.
  QString OrderClause() const;
  bool RecordEditorOnDblClick() const { return FRecordEditorOnDblClick; }
  void SetRecordEditorOnDblClick(bool Value) { FRecordEditorOnDblClick = Value; }
  /// The field of the focused column (re-read on every call).
  TField *SelectedField();
  bool CellSelect() const { return FCellSelect; }
  void SetCellSelect(bool Value);
  bool CellAutoHeight() const { return FCellAutoHeight; }
  void SetCellAutoHeight(bool Value);
  bool ShowCellHints() const { return FShowCellHints; }
  void SetShowCellHints(bool Value);
  bool Sorting() const { return FSorting; }
  void SetSorting(bool Value) { FSorting = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  int StretchColumn() const { return FStretchColumn; }
  void SetStretchColumn(int Value);
  bool ShowFilter() const { return FShowFilter; }
  void SetShowFilter(bool Value);
  bool HighlightSuspiciousValues() const { return FHighlightSuspiciousValues; }
  void SetHighlightSuspiciousValues(bool Value);
  bool ShowNullValues() const { return !FModel->NullText().isEmpty(); }
  void SetShowNullValues(bool Value);
  bool ShowHyperlinks() const { return FShowHyperlinks; }
  void SetShowHyperlinks(bool Value);
  bool ShowImages() const { return FModel->ShowImages(); }
  void SetShowImages(bool Value);
  bool ShowCalculator() const { return FShowCalculator; }
  void SetShowCalculator(bool Value) { FShowCalculator = Value; }
  bool ImmediateEditor() const { return FImmediateEditor; }
  void SetImmediateEditor(bool Value);

  /// The sort of the view: (column, descending) in sort order. Header clicks change it while `Sorting` is on.
  const QList<std::pair<int, bool>> &SortColumns() const { return FSortColumns; }
  void SetSortColumns(const QList<std::pair<int, bool>> &Value);
  void ClearSelection();
  int GetSelectedCount() const;
  /// The number of rows the view shows now.
  int VisibleRowCount() const;
  bool IsFilterRowFocused() const;
  /// Tells the user that conditional formatting is not offered.
  void ShowCustomFormatDialog();
  /// Deletes the records of the selected rows (with Confirm, after asking).
  void DeleteSelected(bool Confirm);
  void EnableEditing(bool Value);
  /// Does nothing in this class.
  virtual void EditRecord();
  /// Raises `OnDblClick`.
  virtual void DoDblClick();
  /// Rebuilds the columns once the event loop is idle (any number of requests give one rebuild).
  virtual void RefreshColumns();
  /// Measures and applies the column widths now.
  void AdjustColumns();
  /// The width Text takes in the grid's font: the glyph run's width for texts the delegate draws as one.
  int TextWidth(const QFontMetrics &Metrics, const QString &Text) const;
  /// The width a column's header needs: its label, and room for the sort arrow while sorting is possible.
  int HeaderWidth(const QFontMetrics &Metrics, int Column) const;
  /// Widens (never narrows) the columns whose shown rows need more room, up to 50 "W" widths; applied once
  /// for all columns, after the scrolling or reading of the current turn.
  void WidenForShownRows();
  /// Raises the column's stored width to fit Text (the first line, plus padding, 64..400 pixels).
  void AdjustColumnWidth(int Column, const QString &Text);
  /// Applies the stored widths when they changed.
  void ApplyColumnWidths();
  /// True while a cell editor is open.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  /// The editor whose last write the dataset refused (it stays open with the user's text); null otherwise.
  QWidget *FailedEditor() const { return FFailedEditor; }
  /// Opens a link of cell text when its scheme is http, https or mailto; answers whether it did.
  static bool OpenLink(const QString &Link);
  /// Text wrapped at Width columns at its spaces (lines that have no space stay whole).
  static QString WrapHintText(const QString &Text, int Width);
  /// The hint shown for Index, or empty when none shows now (the hint timing below).
  QString CellHint(const QModelIndex &Index);
  /// The time the hint stays (100 ms a character, within the hide pause and ten times it).
  int HintInterval() const { return FHintTimer.interval(); }
  static constexpr int HintPause = 500;
  static constexpr int HintHidePause = 2500;
  /// The hint timer ran out (the hint rules' tick).
  void HintTimerTick();
  /// True while the view follows rows being read to the end (after Ctrl+End or the thumb at the bottom).
  bool FollowingEnd() const { return FFollowLast || FFollowScroll; }
  /// Moves the record pointer by Rows (Page Up/Down, Up/Down inside an editor), stopping at the ends.
  void MoveCurrentRow(qint64 Rows);
  /// The scroll bar over all rows (the view's own vertical scroll bar only scrolls within the block).
  QScrollBar *RowScrollBar() const { return FRowBar; }
  /// The record row of the current cell (also while the block has moved away from it); -1 for none.
  qint64 CurrentRow() const;
  /// The record row at Y in the viewport; -1 for none.
  qint64 RecordRowAt(int Y) const;
  /// Makes Row's cell in Column (the current column when negative) current, moving the block to it.
  void GoToRow(qint64 Row, int Column = -1);
  /// The record row shown at the top.
  qint64 TopRow() const;
  /// Scrolls so that Row is shown at the top (as far as the rows allow).
  void ScrollToRow(qint64 Row);
  void selectAll() override;

protected:
  void keyPressEvent(QKeyEvent *Event) override;
  void keyReleaseEvent(QKeyEvent *Event) override;
  void mousePressEvent(QMouseEvent *Event) override;
  void mouseDoubleClickEvent(QMouseEvent *Event) override;
  void mouseMoveEvent(QMouseEvent *Event) override;
  void paintEvent(QPaintEvent *Event) override;
  void resizeEvent(QResizeEvent *Event) override;
  void scrollContentsBy(int Dx, int Dy) override;
  void updateGeometries() override;
  void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
  /// An editor whose write failed stays open (unless the edit is being reverted, as Escape does).
  void closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint) override;
  void dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                   const QList<int> &Roles = QList<int>()) override;
  bool viewportEvent(QEvent *Event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &Index,
                                                       const QEvent *Event = nullptr) const override;

private:
  friend class TOrloGridDelegate;
  friend class TOrloFilterRow;
  void SetUpView();
  /// The write of Editor failed with Error: the editor is kept, and the error is shown through the application's
  /// exception handler from the event loop; afterwards the editor has the focus again.
  void PostFailed(QWidget *Editor, std::exception_ptr Error);
  void ShowPostError();
  /// True when the cells can be painted by PaintPlainCells: left to right, no hidden or moved sections, no
  /// open editor or drag, solid grid lines, one delegate, no hover tracking, one line per cell.
  bool IsPlainPaint() const;
  /// Paints the cells and the grid lines of Region the way the table view does, with one style option.
  void PaintPlainCells(const QRegion &Region);
  void ColumnsRebuilt();
  void HeaderClicked(int Section);
  void FilterChanged();
  void UpdateStretchColumn();
  /// Asks for the first row shown that is not read yet; while the thumb is held, once it rests.
  void RequestVisibleRows();
  void ReadVisibleRows();
  void ThumbRested();
  void FollowLastRow(qint64 First, qint64 Last);
  void QueueShownRowsWidths();
  void CheckSelectedField();
  QString ColumnFieldName(int Column) const;
  // The block of rows and the scroll bar over all rows.
  struct TRowRange {
    qint64 Top;
    qint64 Bottom;
    int Left;
    int Right;
  };
  bool BlockHolds(qint64 First, qint64 Last) const;
  void MoveBlock(qint64 Start);
  void RowBarMoved(int Value);
  /// The row bar of a visible grid is painted after the rows that are about to come.
  void DeferRowBarPaint();
  void ViewScrolled();
  void CheckBlock();
  void UpdateRowBar();
  void PlaceRowBar();
  void FollowBottom(bool AtBottom);
  QList<TRowRange> SelectedRanges() const;

  TOrloGridModel *FModel = nullptr;
  TOrloGridDelegate *FDelegate = nullptr;
  TOrloFilterRow *FFilterRow = nullptr;
  TColumnWidths FColWidths;
  QList<std::pair<int, bool>> FSortColumns;
  QString FFieldsSignature;
  bool FDynamicColumns = true;
  bool FAlternateRowColor = false;
  QColor FOddRowColor;
  QColor FEvenRowColor;
  bool FAdjustColumnByText = false;
  bool FRecordEditorOnDblClick = false;
  bool FCellSelect = false;
  bool FCellAutoHeight = false;
  bool FShowCellHints = false;
  bool FSorting = false;
  bool FReadOnly = false;
  int FStretchColumn = -1;
  bool FShowFilter = false;
  bool FHighlightSuspiciousValues = true;
  bool FShowHyperlinks = false;
  bool FShowCalculator = false;
  bool FImmediateEditor = true;
  bool FAdjustingColumns = false;
  bool FAdjustQueued = false;
  bool FShownWidthsQueued = false;
  bool FApplyQueued = false;
  bool FFiltering = false;
  bool FFollowLast = false;
  bool FFollowScroll = false;
  bool FFollowingScroll = false;
  QElapsedTimer FFollowClock;
  QTimer FThumbRest;
  static constexpr int ThumbRestPause = 60;
  QScrollBar *FRowBar = nullptr;
  bool FSyncingBar = false;
  bool FMovingBlock = false;
  bool FBlockCheckQueued = false;
  bool FPlacingBar = false;
  bool FRowBarShown = false;
  // The selection outside the block, and the current cell while the block is away from it.
  QList<TRowRange> FOutsideSelection;
  qint64 FOutsideCurrentRow = -1;
  int FOutsideCurrentColumn = 0;
  TField *FSelectedField = nullptr;
  // A refused write: its editor, the error, and whether that error is being shown.
  QPointer<QWidget> FFailedEditor;
  std::exception_ptr FPostError;
  bool FPostErrorShowing = false;
  // Hint state.
  QTimer FHintTimer;
  bool FIsHintDataReady = false;
  QString FLastHintText;
  QPersistentModelIndex FCurrentHintCell;
  QPersistentModelIndex FLastHintCell;
};

/// The grid's sort becomes the dataset's ORDER BY (a `TDLSQLDataSet`); the selection is cleared. A failure
/// clears the grid's sort and the dataset's clause and is not passed on.
void ApplyGridSortOrder(TOrloDBGridDX *Grid);
