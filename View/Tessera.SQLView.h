// The page of an SQL tab: the SQL editor, the bar with the Execute and Stop buttons and the script's name, and
// the result below a splitter as a data grid or as a text table; and the view factory of the SQL tab.
#pragma once

#include "Tessera.GridResultsView.h"
#include "Tessera.MainView.h"

#include "Orlo.UI.ViewFactory.Vcl.h"

#include "Platform.Events.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QFrame;
class QMenu;
class TDLSQLiteDatabase;
class TMetadataList;
class TOrloButton;
class TOrloLabel;
class TOrloSplitter;
class TOrloSynMemo;

/// The view of one SQL tab (the page the main window gives the tab). It keeps `SQL`, `SelectedSQL` and
/// `CurrentSQLLine` current for its view model, tells it the statement at the caret, hands a single dropped file
/// to `OnDropFile`, shows the result dataset (`DataSource`) in the grid or, in text mode, as a column-aligned
/// text table, and lets the user stop a long statement: from 3 seconds after a run started, the connection's
/// progress calls (at most one every 10 ms) enable the Stop button and let the input of that button and of its
/// question through while all other input of the program waits. The record navigator has no place yet.
/// Main thread.
class TTesseraSQLView : public TTesseraGridResultsView {
  Q_OBJECT
  Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
  Q_PROPERTY(QString SelectedSQL READ SelectedSQL WRITE SetSelectedSQL)
  Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine WRITE SetCurrentSQLLine)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
  Q_PROPERTY(TOrloSynMemo *SynMemo READ SynMemo)
  Q_PROPERTY(TOrloButton *ExecuteButton READ ExecuteButton)
  Q_PROPERTY(QMenu *SQLPopupMenu READ SQLPopupMenu)
  Q_PROPERTY(QString FileNameCaption READ FileNameCaption WRITE SetFileNameCaption)
  Q_PROPERTY(QString FileNameHint READ FileNameHint WRITE SetFileNameHint)
  Q_PROPERTY(TFileEvent OnDropFile READ OnDropFile WRITE SetOnDropFile)
  Q_PROPERTY(TFileEvent OnOpenRecentSQLScript READ OnOpenRecentSQLScript WRITE SetOnOpenRecentSQLScript)
  Q_MOC_INCLUDE("Orlo.Button.h")
  Q_MOC_INCLUDE("Orlo.SynMemo.h")
public:
  /// A monotonic clock in milliseconds (see `SetClock`).
  using TClock = std::function<qint64()>;
  /// The time after the start of a run from which the Stop button is offered, and the least time between two
  /// progress calls that act, in milliseconds.
  static constexpr qint64 StopOfferDelay = 3000;
  static constexpr qint64 ProgressInterval = 10;

  /// Builds the controls in Owner (the tab's page), fills it and follows the layout metrics.
  explicit TTesseraSQLView(QWidget *Owner);
  /// Unhooks a connection still hooked, removes the bindings of the editor and stops following the metrics.
  ~TTesseraSQLView() override;

  /// The editor's text.
  QString SQL() const;
  /// Replaces the editor's text when it differs, then as an edit of the user (`EditorChanged`).
  void SetSQL(const QString &Value);
  const QString &SelectedSQL() const { return FSelectedSQL; }
  /// Stores a changed value and fires `OnChange`.
  void SetSelectedSQL(const QString &Value);
  const QString &CurrentSQLLine() const { return FCurrentSQLLine; }
  /// Stores a changed value and fires `OnChange`.
  void SetCurrentSQLLine(const QString &Value);
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }
  TOrloSynMemo *SynMemo() const { return FSynMemo; }
  TOrloButton *ExecuteButton() const { return FExecuteButton; }
  TOrloButton *StopButton() const { return FStopButton; }
  QMenu *SQLPopupMenu() const { return FSQLPopupMenu; }
  QWidget *BottomPanel() const;
  TOrloLabel *FileNameLabel() const { return FFileNameLabel; }

  const QString &FileNameCaption() const { return FFileNameCaption; }
  void SetFileNameCaption(const QString &Value);
  const QString &FileNameHint() const { return FFileNameHint; }
  void SetFileNameHint(const QString &Value);
  /// Sets the font of the text results, of the editor and of its gutter.
  void SetEditorFont(const QFont &Value) override;
  const TFileEvent &OnDropFile() const { return FOnDropFile; }
  void SetOnDropFile(const TFileEvent &Value) { FOnDropFile = Value; }
  const TFileEvent &OnOpenRecentSQLScript() const { return FOnOpenRecentSQLScript; }
  void SetOnOpenRecentSQLScript(const TFileEvent &Value) { FOnOpenRecentSQLScript = Value; }

  /// The handler of the view model's `OnGetCurrentSQLStatement`: SQL := `GetStatementAtCaret`.
  Q_INVOKABLE void GetCurrentSQLStatement(QObject *Sender, QString &SQL);
  /// The handler of the view model's `OnShowSQLResults`: the results take half the view's height.
  Q_INVOKABLE void ShowSQLResults(QObject *Sender);
  /// The start of a run: Execute is disabled until the run ends; hooks the progress of the current database's
  /// connection (when there is one).
  Q_INVOKABLE void QueryStarted(QObject *Sender);
  /// The end of a run: disables Stop, gives Execute back to its command, unhooks the connection, makes room for
  /// an open result that has too little, and focuses the editor.
  Q_INVOKABLE void QueryStopped(QObject *Sender);
  /// The handler of the highlighter list's change: the editor theme's scheme is applied to the highlighter.
  Q_INVOKABLE void HighlightersChange(QObject *Sender);
  /// Adds the recent SQL scripts of the settings to the popup menu's "OpenRecentSQLScript" sub-menu.
  Q_INVOKABLE void AfterBinding();

  /// The connection's progress call during a run: its first call paints the Execute button and the window's
  /// status bar, so that the run shows at once (nothing else is painted, no input is taken); from
  /// `StopOfferDelay` after the start and at most every
  /// `ProgressInterval`, enables Stop and lets only the input of the Stop button and its question through;
  /// Continue becomes false once the user chose to stop.
  void ProgressHandler(QObject *Sender, bool &Continue);
  /// Asks "Stop query execution?" while a run is going; Yes stops it at the next progress call.
  void StopButtonClick();
  /// Focuses the editor when it can take the focus; a failure is ignored.
  void FocusEditor();

  /// The statement the caret stands in, from the end of the statement before to its own ";" (or the text's
  /// end); empty for an empty editor. Positions count UTF-16 code units.
  QString GetStatementAtCaret() const;
  /// The editor's selection, or its whole text when nothing is selected.
  QString GetSelectedText() const;
  /// The text of the caret's line, without its line break.
  QString CaretLineText() const;
  /// The text before a caret at (Line, Column) (the lines above joined by line feeds, and the caret line up to
  /// Column) and the text from it on.
  static void SplitTextAtCaret(const QStringList &Lines, int Line, int Column, QString &Before, QString &After);
  /// Narrows Before to the text after the last finished statement in it (empty when it ends with one) and After
  /// to the rest of the statement that text begins: up to its ";" or the text's end, comments and blanks
  /// before it included.
  static void TrimToStatement(QString &Before, QString &After);

  /// Places the controls by the layout metrics.
  void ApplyLayoutMetrics();
  /// The view's resize: the first sizing of the editor, once the top panel has a height. The layout metrics
  /// change only with the base units or the display, which apply them themselves.
  void ViewResize();
  /// `ViewResize`, then `ApplyLayoutMetrics`.
  void DisplayChange() override;
  /// Shows the text table or the grid, as `ShowResults` says.
  void UpdateResultsVisibility();
  /// In text mode, fills the text table from the result dataset (not while a record of it is being edited).
  void UpdateTextResults();
  /// Sets the results panel's height (0: hidden).
  void SetResultsHeight(int Value);

  /// Replaces the clock of every view (empty: the process's monotonic clock again). For tests.
  static void SetClock(TClock Clock);
  /// True while a run is going.
  bool QueryInProgress() const { return FQueryInProgress; }
  /// True once the user chose to stop the run.
  bool Aborted() const { return FAborted; }

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;
  void resizeEvent(QResizeEvent *Event) override;
  /// A change of the base units applies the layout metrics again.
  void LayoutMetricsChanged(const QString &PropertyName) override;

private:
  void BuildSQLViewControls();
  void EditorChanged();
  void FileDrop(QObject *Sender, int X, int Y, const QStringList &Files);
  void UnhookConnection();
  bool PassesStopFilter(QObject *Receiver) const;
  static qint64 Now();

  // Controls.
  QFrame *FMainPanel = nullptr;
  QFrame *FSynMemoPanel = nullptr;
  TOrloSynMemo *FSynMemo = nullptr;
  TOrloSplitter *FSplitter = nullptr;
  QFrame *FButtonsPanel = nullptr;
  QFrame *FBottomPanel = nullptr;
  QFrame *FTopPanel = nullptr;
  TOrloButton *FExecuteButton = nullptr;
  TOrloButton *FStopButton = nullptr;
  TOrloLabel *FFileNameLabel = nullptr;
  QMenu *FSQLPopupMenu = nullptr;
  QBoxLayout *FMemoBox = nullptr;
  QBoxLayout *FButtonsBox = nullptr;
  QBoxLayout *FBottomBox = nullptr;

  // State.
  TNotifyEvent FOnChange;
  QString FSelectedSQL;
  QString FFileNameHint;
  QString FFileNameCaption;
  QString FCurrentSQLLine;
  TFileEvent FOnDropFile;
  TFileEvent FOnOpenRecentSQLScript;
  bool FInitialized = false;
  bool FAborted = false;
  bool FQueryInProgress = false;
  qint64 FLastProgress = 0;
  qint64 FQueryStartTime = 0;
  QPointer<TDLSQLiteDatabase> FHookedDatabase;
  QPointer<QAction> FExecuteAction;
  bool FRunShown = false;
  bool FAsking = false;
  bool FFiltering = false;
};

/// The view factory of `TTesseraSQLViewModel`: builds the SQL view in the tab's page and binds it to the view
/// model, the main view model, the open-database list and the settings object; sources or targets that are not
/// there are skipped. Stateless; main thread.
class TTesseraSQLViewFactory : public TViewFactoryVcl {
public:
  static const TTesseraSQLViewFactory *Class();
  const QMetaObject *ViewModelClass() const override;
  /// View is the tab's page (a widget); MainViewModel the main view model (or null).
  void BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel, QObject *View) const override;
};

/// Registers `TTesseraSQLViewFactory` unless a factory serves the SQL tab already. Main thread.
void RegisterSQLViewFactory();
