#include "Tessera.SQLView.h"

#include "Tessera.DBGrid.h"
#include "Tessera.MainDataPopup.Intf.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.TextResults.h"
#include "Tessera.ViewBindings.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.Button.h"
#include "Orlo.Labels.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.TinyParser.h"
#include "Orlo.Splitter.h"
#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.SynHighlighterSQLite.h"
#include "Orlo.SynMemo.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ViewModel.h"

#include "Platform.DB.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>

namespace {

TTesseraSQLView::TClock &ClockOverride() {
  static TTesseraSQLView::TClock Clock;
  return Clock;
}

qint64 ProcessClock() {
  static QElapsedTimer Timer = [] {
    QElapsedTimer T;
    T.start();
    return T;
  }();
  return Timer.elapsed();
}

QFrame *MakePanel(QWidget *Parent, const char *Name) {
  auto *Panel = new QFrame(Parent);
  Panel->setObjectName(QLatin1String(Name));
  Panel->setFrameShape(QFrame::NoFrame);
  return Panel;
}

bool IsInputEvent(QEvent::Type Type) {
  switch (Type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::Shortcut:
  case QEvent::ShortcutOverride:
  case QEvent::ContextMenu:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TabletPress:
  case QEvent::TabletRelease:
  case QEvent::TabletMove:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    return true;
  default:
    return false;
  }
}

// Identities of the run events' handlers.
const char QueryStartedKey = 0;
const char QueryStoppedKey = 0;

QWidget *MainForm() {
  const auto Guide = FindService<IUxGuide>();
  return Guide ? Guide->GetMainForm() : nullptr;
}

/// The view's editor: after a key goes down or up, or the mouse goes down or moves, the view hears of it (the
/// caret has moved by then).
class TSQLViewMemo : public TOrloSynMemo {
public:
  using TOrloSynMemo::TOrloSynMemo;
  std::function<void(bool Key, bool Move)> OnInput;

protected:
  void keyPressEvent(QKeyEvent *Event) override {
    TOrloSynMemo::keyPressEvent(Event);
    if (OnInput)
      OnInput(true, false);
  }
  void keyReleaseEvent(QKeyEvent *Event) override {
    TOrloSynMemo::keyReleaseEvent(Event);
    if (OnInput)
      OnInput(true, false);
  }
  void mousePressEvent(QMouseEvent *Event) override {
    TOrloSynMemo::mousePressEvent(Event);
    if (OnInput)
      OnInput(false, false);
  }
  void mouseMoveEvent(QMouseEvent *Event) override {
    TOrloSynMemo::mouseMoveEvent(Event);
    // Only a drag changes the selection; the editor tracks the mouse without a button too.
    if (OnInput && Event->buttons() != Qt::NoButton)
      OnInput(false, true);
  }
};

} // namespace

// --- TTesseraSQLView -------------------------------------------------------------------------------------

TTesseraSQLView::TTesseraSQLView(QWidget *Owner) : TTesseraGridResultsView(Owner) {
  setObjectName(QStringLiteral("SQLView"));
  setFrameShape(QFrame::NoFrame);
  if (Owner) {
    auto *Box = qobject_cast<QBoxLayout *>(Owner->layout());
    if (!Box && !Owner->layout()) {
      Box = new QVBoxLayout(Owner);
      Box->setContentsMargins(0, 0, 0, 0);
    }
    if (Box)
      Box->addWidget(this);
  }
  BuildSQLViewControls();
  ApplyLayoutMetrics();
  UpdateResultsVisibility();
}

TTesseraSQLView::~TTesseraSQLView() {
  if (FFiltering)
    qApp->removeEventFilter(this);
  UnhookConnection();
  PropertyBinding().RemoveBindingsForObject(FSynMemo);
  ActionBinding().RemoveBindingsForObject(FSynMemo);
  // The text follower and then the grid let go of the data source before it goes.
  FResults.reset();
  FGrid->SetDataSource(nullptr);
}

void TTesseraSQLView::BuildSQLViewControls() {
  // 1. The result's source is made with the view; the text table (7) follows its every state change.
  // 2. The editor's popup menu, in the menu font.
  FSQLPopupMenu = new QMenu(this);
  FSQLPopupMenu->setObjectName(QStringLiteral("SQLPopupMenu"));
  if (QObject *Settings = SettingsObject())
    BindProperty(Settings, "MenuFont", FSQLPopupMenu, "font");

  // 3. The main panel and the top panel; the splitter (9) divides the main panel into the top and the bottom.
  auto *ViewBox = new QVBoxLayout(this);
  ViewBox->setContentsMargins(0, 0, 0, 0);
  FMainPanel = MakePanel(this, "MainPanel");
  ViewBox->addWidget(FMainPanel);
  auto *MainBox = new QVBoxLayout(FMainPanel);
  MainBox->setContentsMargins(0, 0, 0, 0);
  FSplitter = new TOrloSplitter(FMainPanel);
  FSplitter->setObjectName(QStringLiteral("Splitter"));
  FSplitter->SetAlign(alBottom);
  MainBox->addWidget(FSplitter);
  FTopPanel = MakePanel(FSplitter, "TopPanel");
  auto *TopBox = new QVBoxLayout(FTopPanel);
  TopBox->setContentsMargins(0, 0, 0, 0);
  TopBox->setSpacing(0);

  // 4. The editor's panel.
  FSynMemoPanel = new QFrame(FTopPanel);
  FSynMemoPanel->setObjectName(QStringLiteral("SynMemoPanel"));
  FSynMemoPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  FMemoBox = new QVBoxLayout;
  FMemoBox->addWidget(FSynMemoPanel);
  TopBox->addLayout(FMemoBox, 1);
  auto *MemoPanelBox = new QVBoxLayout(FSynMemoPanel);
  MemoPanelBox->setContentsMargins(0, 0, 0, 0);

  // 5. The editor.
  auto *Memo = new TSQLViewMemo(FSynMemoPanel);
  FSynMemo = Memo;
  FSynMemo->setObjectName(QStringLiteral("SynMemo"));
  MemoPanelBox->addWidget(FSynMemo);
  FSynMemo->SetBorderStyle(0);
  FSynMemo->Gutter()->SetShowLineNumbers(true);
  FSynMemo->Gutter()->SetDigitCount(10);
  FSynMemo->SetHighlighter(new TOrloSynSQLiteSyn(FSynMemo));
  FSynMemo->SetOnChange(TNotifyEvent(this, this, [this](QObject *) { EditorChanged(); }));
  Memo->OnInput = [this](bool Key, bool Move) {
    if (Key) {
      SetSelectedSQL(GetSelectedText());
      SetCurrentSQLLine(CaretLineText());
    } else if (Move) {
      SetSelectedSQL(GetSelectedText());
    } else {
      SetCurrentSQLLine(CaretLineText());
    }
  };
  // Moves of the caret and the selection by other means (commands, searches) are followed once shown.
  connect(FSynMemo, &QsciScintilla::cursorPositionChanged, this,
          [this](int, int) { SetCurrentSQLLine(CaretLineText()); });
  connect(FSynMemo, &QsciScintilla::selectionChanged, this, [this] { SetSelectedSQL(GetSelectedText()); });
  FSynMemo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FSynMemo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &) { FSQLPopupMenu->popup(QCursor::pos()); });
  FSynMemo->ApplyHighlighterScheme();

  // 6. The bottom panel: no height until a run shows rows.
  FBottomPanel = MakePanel(FSplitter, "BottomPanel");
  FBottomBox = new QVBoxLayout(FBottomPanel);
  FBottomBox->setSpacing(0);

  // 7. The text results.
  CreateTextResults(FBottomPanel);
  FBottomBox->addWidget(FTextResults);

  // 8. The grid; a click on a column header sorts on the server.
  CreateGrid(FBottomPanel);
  connect(FGrid, &QWidget::customContextMenuRequested, this, [](const QPoint &) {
    if (const auto Popup = FindService<ITesseraMainDataPopup>())
      Popup->Popup();
  });
  FBottomBox->addWidget(FGrid);
  FollowResults(FGrid);

  // 9. The splitter: a line follows the drag, the results are resized when it ends; the results may shrink
  // to nothing.
  FSplitter->setOrientation(Qt::Vertical);
  FSplitter->SetResizeStyle(rsLine);
  FSplitter->setChildrenCollapsible(true);
  FSplitter->addWidget(FTopPanel);
  FSplitter->addWidget(FBottomPanel);
  FSplitter->setCollapsible(0, false);
  FSplitter->setStretchFactor(0, 1);
  FSplitter->setStretchFactor(1, 0);
  FSplitter->setSizes({1, 0});

  // 10. The buttons bar, directly above the results. 11: the record navigator has no place yet.
  FButtonsPanel = MakePanel(FTopPanel, "ButtonsPanel");
  TopBox->addWidget(FButtonsPanel);
  FButtonsBox = new QHBoxLayout(FButtonsPanel);

  // 12, 13. Execute and Stop.
  FExecuteButton = new TOrloButton(FButtonsPanel);
  FExecuteButton->setObjectName(QStringLiteral("ExecuteButton"));
  FExecuteButton->SetCaption(Res(QStringLiteral("Execute")));
  FExecuteButton->SetAutoWidth(true);
  FButtonsBox->addWidget(FExecuteButton);
  FStopButton = new TOrloButton(FButtonsPanel);
  FStopButton->setObjectName(QStringLiteral("StopButton"));
  FStopButton->SetCaption(Res(QStringLiteral("Stop Query")));
  FStopButton->SetAutoWidth(true);
  FStopButton->setEnabled(false);
  FStopButton->SetOnClick(TNotifyEvent(this, this, [this](QObject *) { StopButtonClick(); }));
  FButtonsBox->addWidget(FStopButton);

  // 14. The script's name fills the rest of the bar.
  FFileNameLabel = new TOrloLabel(FButtonsPanel);
  FFileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
  FFileNameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FFileNameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  FFileNameLabel->setMinimumWidth(1);
  FButtonsBox->addWidget(FFileNameLabel, 1);

  // 15. Files dropped on the editor. The editor takes them itself, so that text dragged within it still moves.
  FSynMemo->SetOnDropFiles(TDropFilesEvent(this, &TTesseraSQLView::FileDrop));
  // 16. The resize runs ViewResize (resizeEvent).
}

QString TTesseraSQLView::SQL() const { return FSynMemo->Text(); }

void TTesseraSQLView::SetSQL(const QString &Value) {
  if (Value == FSynMemo->Text())
    return;
  // Setting the text fires the editor's change event, which runs EditorChanged.
  FSynMemo->SetText(Value);
}

void TTesseraSQLView::SetSelectedSQL(const QString &Value) {
  if (Value == FSelectedSQL)
    return;
  FSelectedSQL = Value;
  FOnChange(this);
}

void TTesseraSQLView::SetCurrentSQLLine(const QString &Value) {
  if (Value == FCurrentSQLLine)
    return;
  FCurrentSQLLine = Value;
  FOnChange(this);
}

QWidget *TTesseraSQLView::BottomPanel() const { return FBottomPanel; }

void TTesseraSQLView::SetFileNameCaption(const QString &Value) {
  FFileNameCaption = Value;
  FFileNameLabel->SetCaption(Value);
}

void TTesseraSQLView::SetFileNameHint(const QString &Value) {
  FFileNameHint = Value;
  FFileNameLabel->setToolTip(Value);
}

void TTesseraSQLView::SetEditorFont(const QFont &Value) {
  TTesseraGridResultsView::SetEditorFont(Value);
  // The editor's font is also its gutter's.
  FSynMemo->SetFont(Value);
}

void TTesseraSQLView::GetCurrentSQLStatement(QObject *, QString &SQL) { SQL = GetStatementAtCaret(); }

void TTesseraSQLView::ShowSQLResults(QObject *) { SetResultsHeight(height() / 2); }

void TTesseraSQLView::QueryStarted(QObject *) {
  // Execute is off for the run: its command would turn it on again, so the button lets go of it meanwhile.
  if (QAction *Action = FExecuteButton->Action())
    FExecuteAction = Action;
  FExecuteButton->SetAction(nullptr);
  // A disabled button hands its focus on down the tab order, possibly out of the tab, which would count as
  // leaving the tab and clear its status texts: the editor takes it first.
  if (FExecuteButton->hasFocus())
    FocusEditor();
  FExecuteButton->setEnabled(false);
  FRunShown = false;
  UnhookConnection();
  TMetadataList *List = MetadataList();
  TDLSQLiteMetadata *Current = List ? List->CurrentMetadata() : nullptr;
  TDLSQLiteDatabase *Database = Current ? Current->Database() : nullptr;
  if (!Database)
    return;
  Database->SetOnProgress(TProgressEvent(this, &TTesseraSQLView::ProgressHandler));
  FHookedDatabase = Database;
  FAborted = false;
  FQueryInProgress = true;
  FLastProgress = Now();
  FQueryStartTime = FLastProgress;
}

void TTesseraSQLView::QueryStopped(QObject *) {
  // The editor takes the focus before Stop is disabled under it (see QueryStarted).
  FocusEditor();
  FStopButton->setEnabled(false);
  if (FExecuteAction)
    FExecuteButton->SetAction(FExecuteAction);
  else
    FExecuteButton->setEnabled(true);
  FQueryInProgress = false;
  UnhookConnection();
  const TDataSet *DataSet = FDataSource->DataSet();
  if (DataSet && DataSet->Active()) {
    const auto Guide = FindService<IUxGuide>();
    const int TextBoxHeight = Guide ? Guide->GetTextBoxHeight() : fontMetrics().height() + 8;
    if (FSplitter->sizes().value(1) < 3 * TextBoxHeight)
      SetResultsHeight(height() / 2);
  }
  FocusEditor();
}

void TTesseraSQLView::FocusEditor() {
  try {
    if (FSynMemo->isVisible() && FSynMemo->isEnabled() && FSynMemo->focusPolicy() != Qt::NoFocus)
      FSynMemo->setFocus();
  } catch (...) {
    // The focus is a convenience; the run's outcome stands.
  }
}

void TTesseraSQLView::HighlightersChange(QObject *) { FSynMemo->ApplyHighlighterScheme(); }

void TTesseraSQLView::AfterBinding() {
  QObject *Settings = SettingsObject();
  if (!Settings)
    return;
  AddRecentFilesList(
      FSQLPopupMenu, QStringLiteral("OpenRecentSQLScript"),
      [Self = QPointer<TTesseraSQLView>(this)](const QString &FileName) {
        if (Self)
          Self->FOnOpenRecentSQLScript(Self, FileName);
      },
      Settings, QStringLiteral("RecentSQLScripts"));
}

void TTesseraSQLView::ProgressHandler(QObject *, bool &Continue) {
  if (!FQueryInProgress)
    return;
  if (!FRunShown) {
    // The run's state ("Executing query...", Execute off) is painted now rather than after the statement: only
    // these widgets paint, nothing reads data and no event is handled.
    FRunShown = true;
    FExecuteButton->repaint();
    if (auto *Bar = window()->findChild<QStatusBar *>())
      Bar->repaint();
  }
  const qint64 Time = Now();
  if (Time - FQueryStartTime <= StopOfferDelay)
    return;
  if (Time - FLastProgress < ProgressInterval)
    return;
  FStopButton->setEnabled(true);
  // Only the Stop button and its question take input now; the rest of the window waits for the statement.
  if (!FFiltering) {
    struct TFilterScope {
      TTesseraSQLView *View;
      explicit TFilterScope(TTesseraSQLView *AView) : View(AView) {
        View->FFiltering = true;
        qApp->installEventFilter(View);
      }
      ~TFilterScope() {
        qApp->removeEventFilter(View);
        View->FFiltering = false;
      }
      TFilterScope(const TFilterScope &) = delete;
      TFilterScope &operator=(const TFilterScope &) = delete;
    } Scope(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  if (FAborted)
    Continue = false;
  FLastProgress = Now();
}

void TTesseraSQLView::StopButtonClick() {
  if (!FQueryInProgress || FAsking)
    return;
  FAsking = true;
  int Answer = mrNo;
  try {
    Answer = MessageDlg(Res(QStringLiteral("Stop query execution?")), mtConfirmation, {mbYes, mbNo}, 0);
  } catch (...) {
    FAsking = false;
    throw;
  }
  FAsking = false;
  if (Answer == mrYes)
    FAborted = true;
}

bool TTesseraSQLView::PassesStopFilter(QObject *Receiver) const {
  // Window-system input reaches the window first and then the widget under it, where it is judged.
  if (Receiver->isWindowType())
    return true;
  QWidget *Modal = FAsking ? QApplication::activeModalWidget() : nullptr;
  QWidget *Widget = qobject_cast<QWidget *>(Receiver);
  if (!Widget) {
    // Shortcuts are delivered to their shortcut or action objects.
    if (auto *Shortcut = qobject_cast<QShortcut *>(Receiver))
      Widget = qobject_cast<QWidget *>(Shortcut->parent());
    if (!Widget)
      return false;
  }
  if (Widget == FStopButton)
    return true;
  return Modal && Modal != window() && Widget->window() == Modal;
}

bool TTesseraSQLView::eventFilter(QObject *Watched, QEvent *Event) {
  // A window closed by the program itself is no input; one the user closes is.
  const bool Input = Event->type() == QEvent::Close ? Event->spontaneous() : IsInputEvent(Event->type());
  if (FFiltering && Input && !PassesStopFilter(Watched)) {
    Event->ignore();
    return true;
  }
  return TViewPanel::eventFilter(Watched, Event);
}

QString TTesseraSQLView::CaretLineText() const {
  int Line = 0;
  int Index = 0;
  FSynMemo->getCursorPosition(&Line, &Index);
  return FSynMemo->LineText(Line);
}

QString TTesseraSQLView::GetSelectedText() const {
  // The editor is asked directly: QScintilla learns of a new selection (or of its end, when typing replaces it)
  // only when it next updates its display, and until then hasSelectedText() and selectedText() answer for the
  // selection that was.
  const long Start = FSynMemo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long End = FSynMemo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  if (Start == End)
    return FSynMemo->Text();
  return FSynMemo->text(static_cast<int>(Start), static_cast<int>(End));
}

void TTesseraSQLView::SplitTextAtCaret(const QStringList &Lines, int Line, int Column, QString &Before,
                                       QString &After) {
  Before.clear();
  After.clear();
  for (int Index = 0; Index < Lines.size(); ++Index) {
    const QString &Text = Lines[Index];
    if (Index < Line) {
      Before += Text + QLatin1Char('\n');
    } else if (Index == Line) {
      Before += Text.left(Column);
      After += Text.mid(Column);
    } else {
      After += QLatin1Char('\n') + Text;
    }
  }
}

void TTesseraSQLView::TrimToStatement(QString &Before, QString &After) {
  // The splitter's pieces are parts of the text, but not always all of it: in a script with a trigger they
  // start at their first token and blanks between them come apart. So the pieces only mark where statements
  // end, and the text is cut at those places.
  QStringList Statements;
  SplitSQLScript(Before, Statements);
  qsizetype Position = 0;
  qsizetype FinishedEnd = 0;
  for (const QString &Statement : Statements) {
    const qsizetype Start = Before.indexOf(Statement, Position);
    if (Start < 0)
      break;
    Position = Start + Statement.size();
    if (Statement.trimmed().endsWith(QLatin1Char(';')))
      FinishedEnd = Position;
  }
  // From the end of the last finished statement: empty when the caret stands right after one.
  Before = Before.mid(FinishedEnd);
  const QString Whole = Before + After;
  SplitSQLScript(Whole, Statements);
  qsizetype End = -1;
  for (const QString &Statement : Statements)
    if (!Statement.trimmed().isEmpty() || Statements.size() == 1) {
      const qsizetype Start = Whole.indexOf(Statement);
      End = Start < 0 ? Whole.size() : Start + Statement.size();
      break;
    }
  After = End > Before.size() ? Whole.mid(Before.size(), End - Before.size()) : QString();
}

QString TTesseraSQLView::GetStatementAtCaret() const {
  const QString Text = FSynMemo->Text();
  if (Text.isEmpty())
    return QString();
  // Everything counts in UTF-16 positions of the text; the editor's own positions are bytes of UTF-8.
  const qsizetype Caret =
      std::clamp<qsizetype>(FSynMemo->Utf16Offset(FSynMemo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)), 0,
                            Text.size());
  const QStringList Lines = Text.split(QLatin1Char('\n'));
  const int Line = int(QStringView(Text).left(Caret).count(QLatin1Char('\n')));
  const int Column = int(Caret - (Text.lastIndexOf(QLatin1Char('\n'), Caret - 1) + 1));
  QString Before;
  QString After;
  SplitTextAtCaret(Lines, Line, Caret == 0 ? 0 : Column, Before, After);
  TrimToStatement(Before, After);
  return Before + After;
}

void TTesseraSQLView::ApplyLayoutMetrics() {
  const auto Guide = FindService<IUxGuide>();
  if (!Guide || !FButtonsBox)
    return;
  const int H = Guide->GetSpacingSmallestSpaceBetweenControlsHorz();
  const int V = Guide->GetSpacingSmallestSpaceBetweenControlsVert();
  const int ButtonHeight = Guide->GetCommandButtonHeight();
  FMemoBox->setContentsMargins(H, V, H, 0);
  FSplitter->setHandleWidth(std::max(Guide->GetDefaultSplitterHeight(), 8));
  // The bar is a command button high with V above and below; H before each button and around the label.
  FButtonsPanel->setFixedHeight(ButtonHeight + 2 * V);
  FButtonsBox->setContentsMargins(H, V, H, V);
  FButtonsBox->setSpacing(H);
  FExecuteButton->setFixedHeight(ButtonHeight);
  FStopButton->setFixedHeight(ButtonHeight);
  FBottomBox->setContentsMargins(H, V, H, V);
}

void TTesseraSQLView::ViewResize() {
  if (!FInitialized && FSynMemoPanel->height() < 20 && FTopPanel->contentsRect().height() > 0) {
    FSynMemoPanel->resize(FSynMemoPanel->width(), FTopPanel->contentsRect().height() / 4);
    FInitialized = true;
  }
}

void TTesseraSQLView::DisplayChange() {
  ViewResize();
  ApplyLayoutMetrics();
}

void TTesseraSQLView::resizeEvent(QResizeEvent *Event) {
  TViewPanel::resizeEvent(Event);
  ViewResize();
}

void TTesseraSQLView::UpdateResultsVisibility() { FResults->UpdateResultsVisibility(); }

void TTesseraSQLView::UpdateTextResults() { FResults->UpdateTextResults(); }

void TTesseraSQLView::SetResultsHeight(int Value) {
  const QList<int> Sizes = FSplitter->sizes();
  const int Total = std::max(Sizes.value(0) + Sizes.value(1), FSplitter->height() - FSplitter->handleWidth());
  const int Bottom = std::clamp(Value, 0, std::max(Total, 0));
  FSplitter->setSizes({Total - Bottom, Bottom});
}

void TTesseraSQLView::SetClock(TClock Clock) { ClockOverride() = std::move(Clock); }

qint64 TTesseraSQLView::Now() { return ClockOverride() ? ClockOverride()() : ProcessClock(); }

void TTesseraSQLView::EditorChanged() {
  SetSelectedSQL(GetSelectedText());
  FOnChange(this);
}

void TTesseraSQLView::LayoutMetricsChanged(const QString &PropertyName) {
  if (PropertyName == QLatin1String("BaseUnits") && FButtonsBox)
    ApplyLayoutMetrics();
}

void TTesseraSQLView::FileDrop(QObject *, int, int, const QStringList &Files) {
  if (Files.size() == 1)
    FOnDropFile(this, Files.first());
}

void TTesseraSQLView::UnhookConnection() {
  if (FHookedDatabase)
    FHookedDatabase->SetOnProgress({});
  FHookedDatabase = nullptr;
}

// --- TTesseraSQLViewFactory ------------------------------------------------------------------------------

const TTesseraSQLViewFactory *TTesseraSQLViewFactory::Class() {
  static const TTesseraSQLViewFactory Instance;
  return &Instance;
}

const QMetaObject *TTesseraSQLViewFactory::ViewModelClass() const { return &TTesseraSQLViewModel::staticMetaObject; }

void TTesseraSQLViewFactory::BindViewModelToView(TViewModel *ViewModel, TViewModel *MainViewModel,
                                                 QObject *View) const {
  auto *VM = qobject_cast<TTesseraSQLViewModel *>(ViewModel);
  auto *Container = qobject_cast<QWidget *>(View);
  ORLO_ASSERT(VM && Container);
  auto *Main = qobject_cast<TTesseraMainViewModel *>(MainViewModel);
  auto *SQLView = new TTesseraSQLView(Container);
  TMetadataList *List = Main ? Main->MetadataList() : nullptr;
  QObject *Settings = SettingsObject();

  BindProperty(VM, "Title", Container, "Caption");
  BindProperty(SQLView, "Selected", VM, "Selected", "OnSelectedChange");
  BindProperty(VM, "Selected", SQLView, "Selected");
  BindProperty(VM, "SQL", SQLView, "SQL");
  for (const char *Name : {"SQL", "SelectedSQL", "CurrentSQLLine"})
    BindProperty(SQLView, Name, VM, Name, "OnChange");
  BindProperty(VM, "DataSet", SQLView->DataSource(), "DataSet");
  BindProperty(VM, "FileNameCaption", SQLView, "FileNameCaption");
  BindProperty(VM, "FileNameHint", SQLView, "FileNameHint");
  QWidget *Form = MainForm();
  if (Form)
    if (TBarAction *Action = FindBarAction(Form, QStringLiteral("acExecuteSQL")))
      SQLView->ExecuteButton()->SetAction(Action);
  if (Main && Form)
    BuildPopupMenu(Main->Actions(), Main->SQLPopupMenu(), SQLView->SQLPopupMenu(), Form);
  if (List) {
    BindProperty(List, "CurrentMetadata", VM, "Metadata");
    BindProperty(Main, "MetadataList", SQLView, "MetadataList");
  }
  if (Main)
    for (const char *Name :
         {"SQL", "SelectedSQL", "CurrentSQLLine", "QueryStatus", "RecordNumberStatus", "RowsAffectedStatus"})
      BindProperty(VM, Name, Main, Name);
  if (Settings) {
    BindGridResultsSettings(Settings, VM, SQLView);
    for (const char *Name : {"WordWrap", "TabWidth", "SmartTabs"})
      BindProperty(Settings, Name, SQLView->SynMemo(), Name);
  }
  if (List)
    BindEvent(List, "OnChange", VM, "MetadataChange");
  BindEvent(SQLView, "OnDropFile", VM, "DropFile");
  if (Main)
    BindEvent(Main, "OnTypeMappingsChanged", VM, "TypeMappingsChanged");
  BindEvent(VM, "OnGetCurrentSQLStatement", SQLView, "GetCurrentSQLStatement");
  // The main view model has no handler of a grid's double click yet.
  if (Main && Main->metaObject()->indexOfMethod("GridDblClick(QObject*)") >= 0)
    BindEvent(SQLView, "OnGridDblClick", Main, "GridDblClick");
  if (Main)
    BindEvent(SQLView, "OnOpenRecentSQLScript", Main, "OpenRecentSQLScript");
  BindEvent(VM, "OnShowSQLResults", SQLView, "ShowSQLResults");
  if (TOrloSyntaxHighlighterList *Highlighters = SyntaxHighlighterList())
    BindEvent(Highlighters, "OnChange", SQLView, "HighlightersChange");
  // Assigned directly; the tab's view may go before its view model.
  const QPointer<TTesseraSQLView> Guard(SQLView);
  VM->SetOnQueryStarted(TNotifyEvent(SQLView, &QueryStartedKey, [Guard](QObject *Sender) {
    if (Guard)
      Guard->QueryStarted(Sender);
  }));
  VM->SetOnQueryStopped(TNotifyEvent(SQLView, &QueryStoppedKey, [Guard](QObject *Sender) {
    if (Guard)
      Guard->QueryStopped(Sender);
  }));

  SQLView->AfterBinding();
}

void RegisterSQLViewFactory() {
  if (!TViewFactory::GetViewFactoryClass(&TTesseraSQLViewModel::staticMetaObject))
    TViewFactory::RegisterViewFactoryClass(TTesseraSQLViewFactory::Class());
}
