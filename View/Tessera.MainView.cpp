/*
 * Builds the main window's controls inside a form it is given and stands between them and the view
 * model: it publishes the current item, grid, field and tab as observable properties and passes
 * user actions on through events. The constructor builds everything and then filters the form's
 * events; the first Show places the bars and restores the layout, and the first accepted Close
 * stores it. Focus changes drive the current grid, which in turn drives the bound field and the
 * dataset. Progress reports and status texts share the status bar, with a timer that ends a run of
 * reports. The panel also serves as the popup-menu and window-state service through a single
 * global instance.
 */
#include "Tessera.MainView.h"

#include "Tessera.FileLabel.h"
#include "Tessera.LookAndFeel.h"
#include "Tessera.ObjectTree.h"
#include "Tessera.SettingsViewHook.h"
#include "Tessera.UISettings.Intf.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.DBGrid.DX.h"
#include "Orlo.Graphics.Font.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.Localization.h"
#include "Orlo.PageControl.h"
#include "Orlo.Splitter.h"
#include "Orlo.StatusBar.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.DragDrop.h"
#include "Orlo.UI.FirstPaint.h"
#include "Orlo.UI.Scaling.h"
#include "Orlo.UI.Settings.Intf.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ViewPanel.Vcl.h"
#include "Platform.Classes.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>

namespace {

// A QPointer, so the entry turns null by itself when the form deletes the panel.
QPointer<TTesseraMainViewPanel> &PanelInstance() {
  static QPointer<TTesseraMainViewPanel> Panel;
  return Panel;
}

// An empty function here means that Ticks reads the real clock.
TTesseraMainViewPanel::TTickSource &TickSource() {
  static TTesseraMainViewPanel::TTickSource Source;
  return Source;
}

QPointer<QWidget> &SplashScreen() {
  static QPointer<QWidget> Splash;
  return Splash;
}

// Milliseconds, used twice: as the least time between two painted progress texts and as the
// interval of the status timer.
constexpr int ProgressInterval = 100;
// Milliseconds without a painted progress text after which the work counts as finished.
constexpr int ReadyDelay = 1000;
// How long "Ready!" stays over the status panels before they show again.
constexpr int ReadyShowTime = 1000;
// Applied only when the user asks for the tree; a stored layout or the splitter may make it
// narrower.
constexpr int MinTreeViewWidth = 200;
// The left and right indents of the header labels.
constexpr int LabelIndent = 4;

QString BarMainMenuName() { return QStringLiteral("bar_MainMenu"); }
QString HeaderPanelName() { return QStringLiteral("HeaderPanel"); }

QLabel *MakeHeaderLabel(const QString &Name, QWidget *Parent) {
  auto *Label = new QLabel(Parent);
  Label->setObjectName(Name);
  Label->setTextFormat(Qt::PlainText);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label->setContentsMargins(LabelIndent, 0, LabelIndent, 0);
  return Label;
}

// Measured in the label's own font: a look-and-feel or style sheet may give the labels another font than the bar's.
int HeaderLabelWidth(const QLabel *Label) {
  // A text 60 pixels wide with indents of 4 on both sides gives 60 + 4 + 4 + 5 = 73.
  const QMargins M = Label->contentsMargins();
  return Label->fontMetrics().horizontalAdvance(Label->text()) + M.left() + M.right() + 5;
}

// Grids are recognised by a declared property and not by class, so any widget type with a
// SelectedField property can become the current grid.
bool IsDataGrid(const QWidget *W) { return W->metaObject()->indexOfProperty("SelectedField") >= 0; }

// Looks at declared properties only; one added at run time with setProperty is not found.
bool HasProperty(const QObject *O, const char *Name) { return O->metaObject()->indexOfProperty(Name) >= 0; }

// An empty name stands for a grid without a change event. Adding and removing the binding both ask
// here, so the two calls carry the same arguments for the same grid.
QString SelectedFieldChangeEvent(const QWidget *Grid) {
  return HasProperty(Grid, "OnSelectedFieldChange") ? QStringLiteral("OnSelectedFieldChange") : QString();
}

} // namespace

// The order matters: the controls must exist before the event filter and ApplyMetrics use them,
// and the panel offers itself as the progress target only once the status bar and its timer are
// there.
TTesseraMainViewPanel::TTesseraMainViewPanel(QWidget *Form) : QObject(Form), FForm(Form) {
  ORLO_ASSERT(Form);
  setObjectName(QStringLiteral("MainViewPanel"));
  // Called for its side effect: it records the platform's style before a look and feel can replace
  // it.
  NativeStyleName();
  FAsync = CreateAsync();

  UxGuide()->SetMainForm(Form);
  PanelInstance() = this;
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) {
    // Now is null when the focus leaves the application. Ignoring that keeps the active control
    // and the current grid while the user works in another program.
    if (Now)
      SetActiveControl(Now);
  });

  FNotifier = std::make_unique<TNotifyPropertyChanged>();
  if (auto *Guide = dynamic_cast<INotifyPropertyChanged *>(UxGuide().get()))
    Guide->AddObserver(TPropertyChangedEvent(this, &TTesseraMainViewPanel::UxGuideChanged));

  BuildControls();

  Form->installEventFilter(this);

  UxGuide()->CheckModified();
  ApplyMetrics();
  // The pointer is built on an empty owner, so it is not null but never deletes the panel, which
  // belongs to the form. The destructor therefore has to take it back.
  SetProgress(std::shared_ptr<IProgress>(std::shared_ptr<IProgress>(), static_cast<IProgress *>(this)));
}

// Work that could call back into the panel is stopped first, then every place that holds the
// panel's address is cleared: the progress target, the bindings, the observers and the instance.
TTesseraMainViewPanel::~TTesseraMainViewPanel() {
  if (FAsync)
    FAsync->StopAllTasks();
  FAsync.reset();
  FStatusTimer->stop();
  FSplashTimer->stop();
  // Cleared only if it is still this panel; a target that someone else has set since then stays.
  if (GetProgress().get() == static_cast<IProgress *>(this))
    SetProgress(nullptr);
  if (FCurrentGrid) {
    // Cut first, so that a grid destroyed later cannot call CurrentGridDestroyed on a panel that
    // is going away.
    QObject::disconnect(FGridDestroyed);
    // Nothing may leave a destructor: a binding that cannot be undone is logged and left to the engine, which
    // forgets it when the grid goes.
    try {
      PropertyBinding().Remove(FCurrentGrid, QStringLiteral("SelectedField"), this, QStringLiteral("CurrentField"),
                               SelectedFieldChangeEvent(FCurrentGrid));
    } catch (const Exception &E) {
      TLogging::Log(QStringLiteral("TTesseraMainViewPanel: ") + E.Message());
    }
  }
  PropertyBinding().RemoveBindingsForObject(this);
  if (FObservedSettings)
    if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(FObservedSettings.data()))
      Observable->RemoveObserver(TPropertyChangedEvent(this, &TTesseraMainViewPanel::SettingsChanged));
  // A panel created later may already have taken the entry, and it must keep it.
  if (PanelInstance() == this)
    PanelInstance() = nullptr;
  if (const auto Guide = FindService<IUxGuide>())
    if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Guide.get()))
      Observable->RemoveObserver(TPropertyChangedEvent(this, &TTesseraMainViewPanel::UxGuideChanged));
}

TTesseraMainViewPanel *TTesseraMainViewPanel::Instance() { return PanelInstance(); }

void TTesseraMainViewPanel::SetSplashScreen(QWidget *Splash) { SplashScreen() = Splash; }

// A cast across from the interface to the object behind it; null when there is no settings service
// or when it is not a QObject.
QObject *TTesseraMainViewPanel::SettingsObject() const {
  if (const auto Settings = FindService<IUISettings>())
    return dynamic_cast<QObject *>(Settings.get());
  return nullptr;
}

// Runs once, from the constructor. The fonts come last because they are set on the header, its
// labels and all five popup menus, which must exist by then.
void TTesseraMainViewPanel::BuildControls() {
  FSkinApplied = false;
  auto *Box = qobject_cast<QBoxLayout *>(FForm->layout());
  // An existing box layout is reused and gets the controls appended. A form without a layout gets
  // a plain vertical one; a layout of another type is not supported.
  if (!Box) {
    ORLO_ASSERT(!FForm->layout());
    Box = new QVBoxLayout(FForm);
    Box->setContentsMargins(0, 0, 0, 0);
    Box->setSpacing(0);
  }

  // Created early but added to the layout last, which puts it at the bottom.
  FStatusBar = new TOrloStatusBar(FForm);
  FStatusBar->setObjectName(QStringLiteral("StatusBar"));
  // The index is the panel's meaning: 0 the query status, 1 the record number, 2 the rows
  // affected.
  for (int Index = 0; Index < 3; ++Index)
    FStatusBar->AddPanel(QString());

  FHeaderPanel = new QToolBar(Res(QStringLiteral("Header panel")), FForm);
  FHeaderPanel->setObjectName(HeaderPanelName());
  FHeaderPanel->setMovable(false);
  FHeaderPanel->setFloatable(false);
  FHeaderPanel->setContextMenuPolicy(Qt::PreventContextMenu);
  FDatabaseLabel = MakeHeaderLabel(QStringLiteral("DatabaseLabel"), FHeaderPanel);
  FItemLabel = MakeHeaderLabel(QStringLiteral("ItemLabel"), FHeaderPanel);
  FFileLabel = MakeHeaderLabel(QStringLiteral("FileLabel"), FHeaderPanel);
  // The file label takes the room the others leave and never widens the window.
  FFileLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // An explicit minimum overrides the one the label derives from its text, so a long path cannot
  // force the window wider.
  FFileLabel->setMinimumWidth(1);
  FDriverLabel = MakeHeaderLabel(QStringLiteral("DriverLabel"), FHeaderPanel);
  FHeaderPanel->addWidget(FDatabaseLabel);
  FHeaderPanel->addWidget(FItemLabel);
  FHeaderPanel->addWidget(FFileLabel);
  FHeaderPanel->addWidget(FDriverLabel);
  Box->addWidget(FHeaderPanel);

  FTreePopupMenu = new QMenu(FForm);
  FTreePopupMenu->setObjectName(QStringLiteral("TreePopupMenu"));
  FLeftSplitter = new TOrloSplitter(FForm);
  FLeftSplitter->setObjectName(QStringLiteral("LeftSplitter"));
  FLeftSplitter->setOrientation(Qt::Horizontal);
  FLeftSplitter->setChildrenCollapsible(false);
  FTreeView = new TTesseraObjectTree(FLeftSplitter);
  FTreeView->setObjectName(QStringLiteral("TreeView"));
  FTreeView->setHeaderHidden(true);
  FTreeView->SetPopupMenu(FTreePopupMenu);
  // The event goes on with the panel as its sender, so handlers outside never deal with the tree
  // itself.
  FTreeView->SetOnCopyObjects(TCopyObjectsEvent(
      this, FTreeView, [this](QObject *, const QList<QObject *> &Selection, QObject *Source, QObject *Target) {
        if (FOnCopyObjects)
          FOnCopyObjects(this, Selection, Source, Target);
      }));
  // The tree announces its current item and selection once per burst; the panel passes both on.
  FTreeView->AddObserver(TPropertyChangedEvent(this, FTreeView, [this](QObject *, const QString &PropertyName) {
    if (PropertyName == QLatin1String("CurrentItem"))
      SetCurrentItem(FTreeView->CurrentItem());
    else if (PropertyName == QLatin1String("Selection"))
      NotifyPropertyChanged(this, QStringLiteral("Selection"));
  }));
  FLeftSplitter->addWidget(FTreeView);

  FPageControl = MakePageControl(FLeftSplitter);
  FPageControl->setObjectName(QStringLiteral("PageControl"));
  FLeftSplitter->addWidget(FPageControl);
  // With factors 0 and 1 the pages take the extra width when the window grows and the tree keeps
  // its own.
  FLeftSplitter->setStretchFactor(0, 0);
  FLeftSplitter->setStretchFactor(1, 1);
  Box->addWidget(FLeftSplitter, 1);
  Box->addWidget(FStatusBar);

  FFileDragDrop = new TDragDrop(this);
  // An item view receives drops on its viewport.
  FFileDragDrop->SetDropTarget(FTreeView->viewport());
  FFileDragDrop->SetAcceptDrag(true);
  FFileDragDrop->SetOnDrop(TDropEvent(this, &TTesseraMainViewPanel::FileDrop));

  auto MakeMenu = [this](const QString &Name) {
    auto *Menu = new QMenu(FForm);
    Menu->setObjectName(Name);
    return Menu;
  };
  FTextPopupMenu = MakeMenu(QStringLiteral("TextPopupMenu"));
  FMainDataPopupMenu = MakeMenu(QStringLiteral("MainDataPopupMenu"));
  FDataPopupMenu = MakeMenu(QStringLiteral("DataPopupMenu"));
  FSQLTabPopupMenu = MakeMenu(QStringLiteral("SQLTabPopupMenu"));

  FSplashTimer = new QTimer(this);
  FSplashTimer->setInterval(1000);
  // Stopping the timer makes it a single shot. The splash is deleted from the event loop, and the
  // pointer is cleared at once so that nobody reaches it in between.
  connect(FSplashTimer, &QTimer::timeout, this, [this] {
    FSplashTimer->stop();
    if (QWidget *Splash = SplashScreen())
      Splash->deleteLater();
    SplashScreen() = nullptr;
  });
  // Not started here: DoProgress starts it with the first report and StatusTimerTick stops it.
  FStatusTimer = new QTimer(this);
  FStatusTimer->setInterval(ProgressInterval);
  connect(FStatusTimer, &QTimer::timeout, this, [this] { StatusTimerTick(); });

  if (QObject *Settings = SettingsObject()) {
    // Remembered so that the destructor unregisters from the very object that was observed,
    // whatever the service lookup returns by then.
    FObservedSettings = Settings;
    if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Settings))
      Observable->AddObserver(TPropertyChangedEvent(this, &TTesseraMainViewPanel::SettingsChanged));
  }
  ApplySettingsFonts();
}

// Serves the main page control and each nested one, so both report to PageControlChange and both
// have an entry in FCurrentPages.
TOrloPageControl *TTesseraMainViewPanel::MakePageControl(QWidget *Parent) {
  auto *Pages = new TOrloPageControl(Parent);
  Pages->setMovable(true);
  Pages->setUsesScrollButtons(true);
  Pages->SetOnChange(TNotifyEvent(this, &TTesseraMainViewPanel::PageControlChange));
  FCurrentPages.insert(Pages, Pages->currentWidget());
  // By the time destroyed is emitted only the QObject part is left, so a qobject_cast would fail.
  // The pointer serves as a key and is not followed.
  connect(Pages, &QObject::destroyed, this,
          [this](QObject *Gone) { FCurrentPages.remove(static_cast<QTabWidget *>(Gone)); });
  return Pages;
}

// The header labels are measured again at the end, since their widths depend on the font set here.
// Without a settings service the fonts stay as they are.
void TTesseraMainViewPanel::ApplySettingsFonts() {
  const auto Settings = FindService<IUISettings>();
  if (!Settings)
    return;
  const QFont AppFont = FontToQFont(*Settings->ApplicationFont());
  FForm->setFont(AppFont);
  FHeaderPanel->setFont(AppFont);
  const QFont MenuFont = FontToQFont(*Settings->MenuFont());
  for (QMenu *Menu : {FTreePopupMenu, FTextPopupMenu, FMainDataPopupMenu, FDataPopupMenu, FSQLTabPopupMenu})
    Menu->setFont(MenuFont);
  UpdateHeaderLabels();
}

void TTesseraMainViewPanel::SettingsChanged(QObject *, const QString &PropertyName) {
  if (PropertyName == QLatin1String("ApplicationFont") || PropertyName == QLatin1String("MenuFont")) {
    ApplySettingsFonts();
  } else if (PropertyName == QLatin1String("LargeToolbarIcons")) {
    if (const auto Settings = FindService<IUISettings>()) {
      const int Size = Settings->LargeToolbarIcons() ? GetLargeIconSize() : GetSmallIconSize();
      // Bars also returns the menu bar, which the cast drops, and the header panel, which holds
      // labels and no icons.
      for (QWidget *Bar : Bars())
        if (auto *Toolbar = qobject_cast<QToolBar *>(Bar); Toolbar && Toolbar != FHeaderPanel)
          Toolbar->setIconSize(QSize(Size, Size));
    }
  }
}

void TTesseraMainViewPanel::UxGuideChanged(QObject *, const QString &PropertyName) {
  // The metrics may change while the controls are still being built.
  if (PropertyName == QLatin1String("BaseUnits") && FLeftSplitter && FStatusBar)
    ApplyMetrics();
}

// Called at construction, on the first show and whenever the base units change. A text height of
// 15 with a spacing of 4 gives a status bar of 15 + 2 * 4 = 23.
void TTesseraMainViewPanel::ApplyMetrics() {
  const auto Guide = UxGuide();
  FStatusBar->setFixedHeight(Guide->GetTextLabelHeight() + 2 * Guide->GetSpacingSmallestSpaceBetweenControlsVert());
  FLeftSplitter->setHandleWidth(Guide->GetDefaultSplitterWidth());
  // The combo exists only after the first show. Its width comes from a long sample name plus room
  // for the arrow, so it does not depend on the names listed.
  if (FStylesCombo)
    FStylesCombo->setFixedWidth(QFontMetrics(FForm->font()).horizontalAdvance(QStringLiteral("VisualStudio2013Light_")) +
                                FForm->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// Two kinds of object are watched: the form, for its life cycle and hints, and the tab bars of
// nested page controls, for the tab under the mouse.
bool TTesseraMainViewPanel::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched == FForm) {
    switch (Event->type()) {
    case QEvent::Show:
      // Show comes again each time a hidden form reappears, but the setup in FormShow may run only
      // once.
      if (!FShown) {
        FShown = true;
        FormShow();
      }
      break;
    case QEvent::Resize:
      FormResize();
      break;
    case QEvent::Close: {
      // The form decides first; only a close it accepts stores the layout.
      static_cast<QObject *>(FForm.data())->event(Event);
      // A form can be closed more than once, for example by ViewModelClose after the user did;
      // only the first accepted close stores the layout and raises the event.
      if (Event->isAccepted() && !FClosed) {
        FClosed = true;
        FormClose();
      }
      // The form has handled the event in the direct call above. Letting it through would run its
      // close handler a second time.
      return true;
    }
    case QEvent::StatusTip: {
      // A command's hint (or the reason it cannot run), from a menu entry or button under the mouse.
      const QString Tip = static_cast<QStatusTipEvent *>(Event)->tip();
      if (Tip.isEmpty())
        FStatusBar->clearMessage();
      else
        FStatusBar->showMessage(Tip);
      return true;
    }
    default:
      break;
    }
  } else if (Event->type() == QEvent::MouseButtonPress) {
    if (auto *Bar = qobject_cast<QTabBar *>(Watched)) {
      auto *Pages = qobject_cast<QTabWidget *>(Bar->parentWidget());
      if (Pages) {
        // tabAt gives -1 beside the tabs, which clears the tab. The press is recorded before the
        // context menu is requested, so the menu's commands find the right tab, and it is passed
        // on so that it still selects the tab.
        const int Index = Bar->tabAt(static_cast<QMouseEvent *>(Event)->position().toPoint());
        SetLastPopupTab(Index >= 0 ? Pages->widget(Index) : nullptr);
      }
    }
  }
  return QObject::eventFilter(Watched, Event);
}

// The header comes first, then the menu bar, then the toolbars whose names start with "bar_".
// Layout, icon size and the style combo all work from this list, so a toolbar named otherwise is
// left out of them.
QList<QWidget *> TTesseraMainViewPanel::Bars() const {
  QList<QWidget *> Result{FHeaderPanel};
  if (auto *Menu = FForm->findChild<QMenuBar *>(BarMainMenuName()))
    Result.append(Menu);
  for (QToolBar *Bar : FForm->findChildren<QToolBar *>())
    if (Bar != FHeaderPanel && Bar->objectName().startsWith(QLatin1String("bar_")))
      Result.append(Bar);
  return Result;
}

// Runs once, on the first show, because the toolbars and menu entries it looks up by name must be
// on the form by then.
void TTesseraMainViewPanel::FormShow() {
  QToolBar *LastBar = nullptr;
  for (QWidget *Bar : Bars())
    if (auto *Toolbar = qobject_cast<QToolBar *>(Bar); Toolbar && Toolbar != FHeaderPanel)
      LastBar = Toolbar;
  if (LastBar && !FStylesCombo) {
    // An empty widget that takes all spare width and so pushes the combo to the right end of the
    // bar.
    auto *Gap = new QWidget(LastBar);
    Gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    LastBar->addWidget(Gap);
    // The toolbar dock gives a bar that may grow the rest of its row.
    LastBar->setSizePolicy(QSizePolicy::Expanding, LastBar->sizePolicy().verticalPolicy());
    FStylesCombo = new QComboBox(LastBar);
    FStylesCombo->setObjectName(QStringLiteral("StylesCombo"));
    FStylesCombo->addItems(GetLookAndFeelNames());
    FStylesCombo->setToolTip(Res(QStringLiteral("Look and Feel")));
    FStylesCombo->setEditable(false);
    FStylesCombo->setMaxVisibleItems(16);
    // A name that is not in the list gives -1, which leaves the combo without a selection.
    FStylesCombo->setCurrentIndex(FStylesCombo->findText(FLookAndFeel));
    LastBar->addWidget(FStylesCombo);
    // textActivated is sent only for a choice by the user. When ApplyLookAndFeel moves the index,
    // nothing is written back to the settings, so there is no loop.
    connect(FStylesCombo, &QComboBox::textActivated, this, [](const QString &Name) {
      if (const auto Settings = FindService<ITesseraUISettings>())
        Settings->SetLookAndFeel(Name);
    });
  }

  if (QObject *Settings = SettingsObject()) {
    AddRecentFilesList(
        FForm, QStringLiteral("_miFileReopen"), [this](const QString &FileName) { FOnOpenRecentDatabase(this, FileName); },
        Settings, QStringLiteral("RecentDatabases"));
    AddRecentFilesList(
        FForm, QStringLiteral("_miOpenRecentSQLScript"),
        [this](const QString &FileName) { FOnOpenRecentSQLScript(this, FileName); }, Settings,
        QStringLiteral("RecentSQLScripts"));
    AddRecentFilesList(
        FForm, QStringLiteral("_miOpenRecentScript"), [this](const QString &FileName) { FOnOpenRecentScript(this, FileName); },
        Settings, QStringLiteral("RecentScripts"));
  }

  // The header panel goes below the toolbars again.
  if (auto *Box = qobject_cast<QBoxLayout *>(FForm->layout())) {
    // Taken out first so that its old place does not count in the index below. With the dock at
    // index 0 the header goes to 1; without a dock it goes to the top.
    Box->removeWidget(FHeaderPanel);
    QWidget *Dock = FForm->findChild<QWidget *>(QStringLiteral("ToolbarDock"), Qt::FindDirectChildrenOnly);
    Box->insertWidget(Dock ? Box->indexOf(Dock) + 1 : 0, FHeaderPanel);
  }

  // What the view model reopens (remembered databases, SQL files, extensions) is not part of the first picture
  // of the window: it starts once the window has been painted.
  CallAfterFirstPaint(FForm, [Panel = QPointer<TTesseraMainViewPanel>(this)] {
    if (Panel && !Panel->FClosed)
      Panel->FAfterInitialization(Panel.data());
  });
  LoadLayout();
  FAfterLoadSettings(this);
  FSplashTimer->start();
  // Measured again because the restored layout may have changed which bars show, and the handler
  // above may have changed captions.
  FormResize();
  ApplyMetrics();
}

// Each status panel may take at most an equal share: a bar 900 pixels wide with three panels gives
// 300 each.
void TTesseraMainViewPanel::FormResize() {
  UpdateHeaderLabels();
  const int Count = FStatusBar->PanelCount();
  // Also keeps the division below from dividing by zero.
  if (Count == 0)
    return;
  const int Width = FStatusBar->width() / Count;
  for (QLabel *Panel : FStatusBar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
    Panel->setMaximumWidth(Width);
}

// The layout is stored before the close event is raised, while the controls and settings are still
// as the user left them. Asynchronous work is told to shut down last.
void TTesseraMainViewPanel::FormClose() {
  TLogging::Log(QStringLiteral("TTesseraMainViewPanel.FormClose APPLICATION SHUTDOWN"));
  SaveLayout();
  FOnViewClose(this);
  SetAsyncShutdown(true);
}

// value(0) gives 0 when the splitter has no parts.
int TTesseraMainViewPanel::TreeWidth() const { return FLeftSplitter->sizes().value(0); }

// The two parts keep their sum: sizes 200 and 800 with a Width of 300 become 300 and 700. A Width
// above the sum leaves 0 for the pages and never a negative size.
void TTesseraMainViewPanel::SetTreeWidth(int Width) {
  QList<int> Sizes = FLeftSplitter->sizes();
  if (Sizes.size() < 2)
    return;
  const int Total = Sizes[0] + Sizes[1];
  Sizes[0] = Width;
  Sizes[1] = qMax(0, Total - Width);
  FLeftSplitter->setSizes(Sizes);
}

int TTesseraMainViewPanel::VisibleTabNear(int Index) const {
  // A tab whose view does not exist yet is hidden; selecting it would show an empty page under no tab.
  for (int Next = Index; Next < FPageControl->count(); ++Next)
    if (FPageControl->isTabVisible(Next))
      return Next;
  for (int Previous = Index - 1; Previous >= 0; --Previous)
    if (FPageControl->isTabVisible(Previous))
      return Previous;
  return Index;
}

// A missing or unreadable width leaves the tree as it is, while an unreadable tab falls back to
// the first one.
void TTesseraMainViewPanel::LoadLayout() {
  FTreeView->scrollToTop();
  if (const auto Values = FindService<IKeyValueSettings>()) {
    bool Ok = false;
    const int Width = Values->GetValues(QStringLiteral("TreeWidth")).toInt(&Ok);
    if (Ok && Width >= 0)
      SetTreeWidth(Width);
    int Tab = Values->GetValues(QStringLiteral("SelectedTab")).toInt(&Ok);
    if (!Ok)
      Tab = 0;
    // The stored index may come from a session with more tabs: 7 with three tabs now is cut to 2.
    // The count is tested first because the upper bound would be -1 without tabs.
    if (FPageControl->count() > 0)
      FPageControl->setCurrentIndex(VisibleTabNear(qBound(0, Tab, FPageControl->count() - 1)));
  }
  const auto UI = FindService<ITesseraUISettings>();
  const TStringList *Hidden = UI ? UI->HiddenToolbars() : nullptr;
  for (QWidget *Bar : Bars()) {
    const QString Name = Bar->objectName();
    // The main menu and the header show even if the stored list names them. Without a settings
    // service every bar shows.
    const bool Always = Name == BarMainMenuName() || Name == HeaderPanelName();
    Bar->setVisible(Always || !Hidden || Hidden->IndexOf(Name) < 0);
  }
}

void TTesseraMainViewPanel::SaveLayout() {
  if (const auto Values = FindService<IKeyValueSettings>()) {
    Values->SetValues(QStringLiteral("TreeWidth"), QString::number(TreeWidth()));
    Values->SetValues(QStringLiteral("SelectedTab"), QString::number(FPageControl->currentIndex()));
  }
  if (const auto UI = FindService<ITesseraUISettings>()) {
    TStringList Hidden;
    // isVisibleTo asks whether the bar itself was hidden. Plain isVisible is false for every bar
    // once the form is hidden, and all of them would be stored as hidden.
    for (QWidget *Bar : Bars())
      if (!Bar->isVisibleTo(FForm))
        Hidden.Add(Bar->objectName());
    UI->SetHiddenToolbars(&Hidden);
  }
}

// Three labels get exactly the width of their text and the file label's text is cut to the rest. A
// form 1000 wide with 300 used and indents of 4 leaves 1000 - 300 - 8 - 37 = 655 pixels. A rest
// below zero counts as 0.
void TTesseraMainViewPanel::UpdateHeaderLabels() {
  // Painting is held back so that the half-changed widths do not flicker; it must be switched on
  // again at the end.
  FHeaderPanel->setUpdatesEnabled(false);
  int Used = 0;
  for (QLabel *Label : {FDatabaseLabel, FItemLabel, FDriverLabel}) {
    const int Width = HeaderLabelWidth(Label);
    Label->setFixedWidth(Width);
    Used += Width;
  }
  const QMargins M = FFileLabel->contentsMargins();
  const int FileWidth = qMax(0, FForm->contentsRect().width() - Used - M.left() - M.right() - 37);
  FFileLabel->setText(ShortenFileName(FFileDescription, FileWidth, FForm, FFileLabel->font()));
  FFileLabel->setToolTip(FFileDescription);
  // The bar's layout keeps the sizes it measured last; new widths count only once it measures again.
  if (QLayout *Layout = FHeaderPanel->layout()) {
    Layout->invalidate();
    Layout->activate();
  }
  FHeaderPanel->setUpdatesEnabled(true);
}

// An unchanged text returns early and saves measuring the whole header again.
void TTesseraMainViewPanel::SetCaption(QLabel *Label, const QString &Value) {
  if (Label->text() == Value)
    return;
  Label->setText(Value);
  UpdateHeaderLabels();
}

// The full text is kept in the field because the label holds only a shortened copy, which must be
// cut anew from the full one at each resize.
void TTesseraMainViewPanel::SetFileDescription(const QString &Value) {
  if (FFileDescription == Value)
    return;
  FFileDescription = Value;
  UpdateHeaderLabels();
}

QString TTesseraMainViewPanel::QueryStatus() const { return FStatusBar->PanelText(0); }
void TTesseraMainViewPanel::SetQueryStatus(const QString &Value) { SetStatusPanel(0, Value); }
QString TTesseraMainViewPanel::RecordNumberStatus() const { return FStatusBar->PanelText(1); }
void TTesseraMainViewPanel::SetRecordNumberStatus(const QString &Value) { SetStatusPanel(1, Value); }
QString TTesseraMainViewPanel::RowsAffectedStatus() const { return FStatusBar->PanelText(2); }
void TTesseraMainViewPanel::SetRowsAffectedStatus(const QString &Value) { SetStatusPanel(2, Value); }

void TTesseraMainViewPanel::SetStatusPanel(int Index, const QString &Value) { FStatusBar->SetPanelText(Index, Value); }

QString TTesseraMainViewPanel::DatabaseLabelCaption() const { return FDatabaseLabel->text(); }
void TTesseraMainViewPanel::SetDatabaseLabelCaption(const QString &Value) { SetCaption(FDatabaseLabel, Value); }
QString TTesseraMainViewPanel::ItemLabelCaption() const { return FItemLabel->text(); }

void TTesseraMainViewPanel::SetItemLabelCaption(const QString &Value) {
  if (FItemLabel->text() == Value)
    return;
  // The caption is set later through FAsync, and the panel may be gone by then, hence the guarded
  // pointer. Until it runs, ItemLabelCaption still returns the old text.
  const QPointer<TTesseraMainViewPanel> Self(this);
  FAsync->DoLater(TThreadProcedure([Self, Value] {
    if (Self)
      Self->SetCaption(Self->FItemLabel, Value);
  }));
}

QString TTesseraMainViewPanel::DriverLabelCaption() const { return FDriverLabel->text(); }
void TTesseraMainViewPanel::SetDriverLabelCaption(const QString &Value) { SetCaption(FDriverLabel, Value); }

// The first look is applied at once, so the window does not start in another one. Later changes
// are deferred, and ApplyLookAndFeel reads the field when it runs, so the name set last counts.
void TTesseraMainViewPanel::SetLookAndFeel(const QString &Value) {
  FLookAndFeel = Value;
  if (!FSkinApplied)
    ApplyLookAndFeel();
  else
    FAsync->DoLater(TThreadMethod(this, &TTesseraMainViewPanel::ApplyLookAndFeel), toIfNotQueued);
  FSkinApplied = true;
}

void TTesseraMainViewPanel::ApplyLookAndFeel() {
  if (FLookAndFeel.isEmpty())
    return;
  ApplyLookAndFeelName(FLookAndFeel);
  // The combo follows a change that came from the settings; before the first show there is none,
  // and FormShow then selects the name itself.
  if (FStylesCombo)
    FStylesCombo->setCurrentIndex(FStylesCombo->findText(FLookAndFeel));
}

// Called from both sides: by the tree when its item changes and by code that wants to move the
// tree. The field is set before the tree is told, so the tree's own announcement of the same item
// ends at the first test.
void TTesseraMainViewPanel::SetCurrentItem(QObject *Value) {
  if (FCurrentItem == Value)
    return;
  FCurrentItem = Value;
  if (FTreeView->CurrentItem() != Value)
    FTreeView->SetCurrentItem(Value);
  NotifyPropertyChanged(this, QStringLiteral("CurrentItem"));
}

void TTesseraMainViewPanel::SetTreeViewAdapter(QObject *Value) {
  if (FTreeViewAdapter == Value && (!Value || !FTreeViewAdapterShare || FTreeViewAdapterShare.get() == Value))
    return;
  FTreeViewAdapter = Value;
  // A share of a different object is dropped here, so a plain pointer never travels with the
  // ownership of an earlier adapter.
  if (FTreeViewAdapterShare.get() != Value)
    FTreeViewAdapterShare.reset();
  // With a matching share the tree receives the ownership too; otherwise it gets a bare pointer
  // and the caller must keep the adapter alive.
  if (FTreeViewAdapterShare)
    FTreeView->SetTreeViewAdapterShare(FTreeViewAdapterShare);
  else
    FTreeView->SetTreeViewAdapter(Value);
  NotifyPropertyChanged(this, QStringLiteral("TreeViewAdapter"));
}

void TTesseraMainViewPanel::SetTreeViewAdapterShare(const std::shared_ptr<QObject> &Value) {
  // Stored before the call, which compares it with the new pointer to choose between the shared
  // and the plain way. A null Value clears both.
  FTreeViewAdapterShare = Value;
  SetTreeViewAdapter(Value.get());
}

QObject *TTesseraMainViewPanel::Selection() const { return FTreeView->Selection(); }

void TTesseraMainViewPanel::RefreshTree() { FTreeView->RefreshTree(); }

// Walks from the focused widget up through its parents to the nearest grid, so focus in a cell
// editor still counts as being in the grid. Focus outside any grid clears the current grid.
void TTesseraMainViewPanel::SetActiveControl(QWidget *Value) {
  if (FActiveControl == Value)
    return;
  FActiveControl = Value;
  NotifyPropertyChanged(this, QStringLiteral("ActiveControl"));
  QWidget *Grid = nullptr;
  for (QWidget *W = Value; W; W = W->parentWidget())
    if (IsDataGrid(W)) {
      Grid = W;
      break;
    }
  SetCurrentGrid(Grid);
  // Focus on the grid itself means browsing; focus on a widget inside it counts as editing.
  SetIsGridEditing(Grid && Value != Grid);
}

// The old grid is fully released before the new one is taken up, and observers hear of CurrentGrid
// last, when the dataset already fits it.
void TTesseraMainViewPanel::SetCurrentGrid(QWidget *Value) {
  if (Value && !IsDataGrid(Value))
    Value = nullptr;
  if (FCurrentGrid == Value)
    return;
  // The field must still point to the old grid here, since the binding is removed by naming both
  // of its ends.
  if (FCurrentGrid) {
    QObject::disconnect(FGridDestroyed);
    PropertyBinding().Remove(FCurrentGrid, QStringLiteral("SelectedField"), this, QStringLiteral("CurrentField"),
                             SelectedFieldChangeEvent(FCurrentGrid));
  }
  FCurrentGrid = Value;
  TDataSet *DataSet = nullptr;
  if (FCurrentGrid) {
    FGridDestroyed = connect(FCurrentGrid, &QObject::destroyed, this, [this] { CurrentGridDestroyed(); });
    PropertyBinding().Add(FCurrentGrid, QStringLiteral("SelectedField"), this, QStringLiteral("CurrentField"),
                          SelectedFieldChangeEvent(FCurrentGrid));
    // The property is read by name, so a grid without a DataSource, or with an empty one, simply
    // gives no dataset.
    if (auto *Source = qobject_cast<TDataSource *>(FCurrentGrid->property("DataSource").value<QObject *>()))
      DataSet = Source->DataSet();
    // A grid that brings its own menu keeps it; only an empty PopupMenu property gets the shared
    // data menu.
    if (HasProperty(FCurrentGrid, "PopupMenu") && !FCurrentGrid->property("PopupMenu").value<QObject *>())
      FCurrentGrid->setProperty("PopupMenu", QVariant::fromValue(FDataPopupMenu));
  } else {
    // No binding is left to deliver a field, so the last one must be cleared by hand.
    SetCurrentField(nullptr);
  }
  SetCurrentDataSet(DataSet);
  NotifyPropertyChanged(this, QStringLiteral("CurrentGrid"));
}

// Does what SetCurrentGrid(nullptr) would, but without touching the grid: its derived parts are
// already destroyed, so its properties can no longer be read.
void TTesseraMainViewPanel::CurrentGridDestroyed() {
  FCurrentGrid = nullptr;
  SetCurrentField(nullptr);
  SetCurrentDataSet(nullptr);
  SetIsGridEditing(false);
  NotifyPropertyChanged(this, QStringLiteral("CurrentGrid"));
}

void TTesseraMainViewPanel::SetCurrentDataSet(TDataSet *Value) {
  if (FCurrentDataSet == Value)
    return;
  FCurrentDataSet = Value;
  NotifyPropertyChanged(this, QStringLiteral("CurrentDataSet"));
}

void TTesseraMainViewPanel::SetCurrentField(TField *Value) {
  if (FCurrentField == Value)
    return;
  FCurrentField = Value;
  NotifyPropertyChanged(this, QStringLiteral("CurrentField"));
}

void TTesseraMainViewPanel::SetIsGridEditing(bool Value) { SetFlag(FIsGridEditing, Value, "IsGridEditing"); }

void TTesseraMainViewPanel::SetLastPopupTab(QWidget *Value) {
  if (FLastPopupTab == Value)
    return;
  FLastPopupTab = Value;
  NotifyPropertyChanged(this, QStringLiteral("LastPopupTab"));
}

// Field is the member itself, passed by reference, and Name must be the property name observers
// compare with. Setting the same value again notifies nobody.
void TTesseraMainViewPanel::SetFlag(bool &Field, bool Value, const char *Name) {
  if (Field == Value)
    return;
  Field = Value;
  NotifyPropertyChanged(this, QString::fromLatin1(Name));
}

void TTesseraMainViewPanel::SetShowObjectDetails(bool Value) {
  SetFlag(FShowObjectDetails, Value, "ShowObjectDetails");
}
void TTesseraMainViewPanel::SetShowSystemTables(bool Value) { SetFlag(FShowSystemTables, Value, "ShowSystemTables"); }
void TTesseraMainViewPanel::SetShowShadowTables(bool Value) { SetFlag(FShowShadowTables, Value, "ShowShadowTables"); }
void TTesseraMainViewPanel::SetGroupObjectsByType(bool Value) {
  SetFlag(FGroupObjectsByType, Value, "GroupObjectsByType");
}
void TTesseraMainViewPanel::SetGroupObjectsByAttached(bool Value) {
  SetFlag(FGroupObjectsByAttached, Value, "GroupObjectsByAttached");
}

// Besides disabling the tree, the flag makes PageControlChange refuse most page changes. Observers
// are not told of it.
void TTesseraMainViewPanel::SetDisableUI(bool Value) {
  if (FDisableUI == Value)
    return;
  FDisableUI = Value;
  FTreeView->setEnabled(!Value);
}

// Decides whether a page change may stand, then selects the view shown on the new page. Sender may
// be the main page control or a nested one; each has its own remembered page.
void TTesseraMainViewPanel::PageControlChange(QObject *Sender) {
  auto *Pages = qobject_cast<TOrloPageControl *>(Sender);
  if (!Pages || FReverting)
    return;
  QWidget *Page = Pages->currentWidget();
  QWidget *Previous = FCurrentPages.value(Pages);
  // While the user interface is disabled only sheets tagged 1 may become current: any other change is undone
  // before the new page is selected or painted.
  if (FDisableUI && Page && Previous && Page != Previous && Pages->indexOf(Previous) >= 0 &&
      Page->property("Tag").toInt() != 1) {
    // Going back changes the page again and re-enters this method; the flag makes that inner call
    // return at once.
    FReverting = true;
    Pages->setCurrentWidget(Previous);
    FReverting = false;
    return;
  }
  FCurrentPages.insert(Pages, Page);
  // Goes down through the first child widget of each page. A view is selected and ends the walk, a
  // nested page control leads on to its current page, and anything else or an empty page stops it.
  while (Page) {
    QWidget *First = Page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (!First)
      return;
    if (auto *View = qobject_cast<TViewPanel *>(First)) {
      View->SetSelected(true);
      return;
    }
    auto *Nested = qobject_cast<TOrloPageControl *>(First);
    Page = Nested ? Nested->currentWidget() : nullptr;
  }
}

QWidget *TTesseraMainViewPanel::CreateViewContainer() { return FPageControl->AddTab(QString()); }

// Views with the same MainTitle share one main tab and become sub-tabs in it. The first call for a
// title builds the tab with its nested page control; later calls, even in other case, only add a
// sheet.
QWidget *TTesseraMainViewPanel::CreateViewSubContainer(const QString &MainTitle) {
  TOrloPageControl *Nested = nullptr;
  // Searched from the last tab back. A tab with the right title but no page control directly in it
  // does not count, and the search goes on.
  for (int Index = FPageControl->count() - 1; Index >= 0 && !Nested; --Index)
    if (FPageControl->tabText(Index).compare(MainTitle, Qt::CaseInsensitive) == 0)
      Nested = FPageControl->widget(Index)->findChild<TOrloPageControl *>(QString(), Qt::FindDirectChildrenOnly);
  if (!Nested) {
    TOrloTabSheet *Sheet = FPageControl->AddTab(MainTitle);
    auto *Box = new QVBoxLayout(Sheet);
    Box->setContentsMargins(0, 0, 0, 0);
    Nested = MakePageControl(Sheet);
    Nested->setObjectName(QStringLiteral("SubPageControl"));
    Box->addWidget(Nested);
    QTabBar *Bar = Nested->tabBar();
    // Lets eventFilter note the pressed tab in LastPopupTab before the menu below opens.
    Bar->installEventFilter(this);
    Bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Bar, &QWidget::customContextMenuRequested, this,
            [this, Bar](const QPoint &Pos) { FSQLTabPopupMenu->popup(Bar->mapToGlobal(Pos)); });
  }
  return Nested->AddTab(QString());
}

void TTesseraMainViewPanel::ViewModelClose(QObject *) {
  TLogging::Log(QStringLiteral("TTesseraMainViewPanel.ViewModelClose APPLICATION SHUTDOWN"));
  // Set before the form closes, so asynchronous work is already told to stop. An accepted close
  // then runs FormClose through the event filter.
  SetAsyncShutdown(true);
  FForm->close();
}

void TTesseraMainViewPanel::ViewTreePanel(QObject *) {
  // Only a tree that is too narrow is widened: 50 becomes 200, while 350 stays.
  if (TreeWidth() < MinTreeViewWidth)
    SetTreeWidth(MinTreeViewWidth);
  FTreeView->setFocus();
}

void TTesseraMainViewPanel::FileDrop(QObject *, QPoint &, const QStringList &Files) {
  // One event for each file, in the order in which they were dropped.
  for (const QString &File : Files)
    FOnDropFile(this, File);
}

quint32 TTesseraMainViewPanel::Ticks() {
  if (const TTickSource &Source = TickSource())
    return Source();
  using namespace std::chrono;
  // The cast to 32 bits wraps after about 49.7 days. Callers subtract two values as unsigned
  // numbers, which stays right across one wrap, so tick values must not be compared directly.
  return static_cast<quint32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// An empty Source brings the real clock back.
void TTesseraMainViewPanel::SetTickSource(TTickSource Source) { TickSource() = std::move(Source); }

// "Read" with 50 of 200 gives "Read 50 of 200, 25.00%"; with 7 and no total "Read 7"; with neither
// just "Read". The value becomes a double before it is multiplied, so a large one cannot overflow.
QString TTesseraMainViewPanel::ProgressText(const QString &Message, qint32 Value, qint32 Total) {
  if (Total != 0)
    return Message + QString::asprintf(" %d of %d, %.2f%%", Value, Total, static_cast<double>(Value) * 100 / Total);
  if (Value != 0)
    return Message + QString::asprintf(" %d", Value);
  return Message;
}

// Reports with a total may come very often, so after the first one they are painted only if more
// than 100 ms have passed since the last painted text. Reports without a total are always painted.
void TTesseraMainViewPanel::DoProgress(const QString &Message, qint32 Value, qint32 Total) {
  const quint32 Now = Ticks();
  if (Total == 0 || !FProgressShown || Now - FLastProgressUpdate > ProgressInterval) {
    FStatusBar->showMessage(ProgressText(Message, Value, Total));
    // Painted at once, because work on the main thread may not return to the event loop for a
    // while and an ordinary update would wait for it.
    FStatusBar->repaint();
    FLastProgressUpdate = Now;
    FProgressShown = true;
  }
  if (!FStatusTimer->isActive())
    FStatusTimer->start();
}

// Each painted report moves the time forward, so this fires only after more than a second of
// silence. With a tick every 100 ms "Ready!" follows shortly after that, and the next report
// starts the timer again.
void TTesseraMainViewPanel::StatusTimerTick() {
  if (Ticks() - FLastProgressUpdate > ReadyDelay) {
    FStatusBar->showMessage(Res(QStringLiteral("Ready!")), ReadyShowTime);
    FStatusTimer->stop();
  }
}

void TTesseraMainViewPanel::PopupTextMenu() { FTextPopupMenu->popup(QCursor::pos()); }
void TTesseraMainViewPanel::PopupDataMenu() { FDataPopupMenu->popup(QCursor::pos()); }
void TTesseraMainViewPanel::PopupMainDataMenu() { FMainDataPopupMenu->popup(QCursor::pos()); }

bool TTesseraMainViewPanel::IsMainWindowActive() { return FForm && FForm->isActiveWindow(); }

bool TTesseraMainViewPanel::IsGridEditorActive() {
  // A cell editor lives in the grid's viewport; the filter row's editors sit beside it and edit no cell.
  QWidget *Focus = QApplication::focusWidget();
  // The nearest grid around the focus gives the answer alone. Focus on its viewport is plain
  // browsing; focus on a widget inside the viewport is a cell editor.
  for (QWidget *W = Focus; W; W = W->parentWidget())
    if (auto *Grid = qobject_cast<TOrloDBGridDX *>(W))
      return Grid->IsEditing() || (Focus != Grid->viewport() && Grid->viewport()->isAncestorOf(Focus));
  if (!FForm)
    return false;
  const QList<TOrloDBGridDX *> Grids = FForm->findChildren<TOrloDBGridDX *>();
  // Without a grid around the focus, for example when it is in a separate window, any grid of the
  // form that is still editing counts.
  return std::any_of(Grids.begin(), Grids.end(), [](const TOrloDBGridDX *Grid) { return Grid->IsEditing(); });
}

// The sender passed in is ignored: observers are always given the panel.
void TTesseraMainViewPanel::NotifyPropertyChanged(QObject *, const QString &PropertyName) {
  FNotifier->NotifyPropertyChanged(this, PropertyName);
}

void TTesseraMainViewPanel::AddObserver(const TPropertyChangedEvent &Event) { FNotifier->AddObserver(Event); }

void TTesseraMainViewPanel::RemoveObserver(const TPropertyChangedEvent &Event) { FNotifier->RemoveObserver(Event); }

// Returns null as long as no panel exists. The panel is looked up at each call, so a new main
// window is found without registering the factory again.
std::shared_ptr<IInterface> TTesseraTextPopupServiceFactory::CreateService() const {
  TTesseraMainViewPanel *Panel = TTesseraMainViewPanel::Instance();
  if (!Panel)
    return nullptr;
  // The panel belongs to its form: the reference shares no ownership.
  return std::shared_ptr<IInterface>(std::shared_ptr<IInterface>(), static_cast<IInterface *>(Panel));
}

TServiceClass TTesseraTextPopupServiceFactory::ClassType() const {
  // Names the panel and the interfaces under which the factory offers it.
  return TServiceClass::Of<TTesseraMainViewPanel, ITesseraTextPopup, ITesseraDataPopup, ITesseraMainDataPopup,
                           ITesseraWindowState>();
}

void RegisterTesseraMainView() {
  // Makes repeated calls harmless: only the first one registers the factory and the two event
  // types.
  static bool Registered = false;
  if (Registered)
    return;
  Registered = true;
  RegisterServiceFactory<TTesseraTextPopupServiceFactory>();
  ActionBinding().RegisterEventHandler<TFileEvent>(QStringLiteral("TFileEvent"), QStringLiteral("TFileEventSourceInfo"));
  ActionBinding().RegisterEventHandler<TCopyObjectsEvent>(QStringLiteral("TCopyObjectsEvent"),
                                                          QStringLiteral("TCopyObjectsEventSourceInfo"));
}
