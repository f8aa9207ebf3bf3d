// The content of the main window: bars, header labels, object tree, tab pages, status bar, popup menus, the
// look and feel, the progress texts and the window layout kept in the settings.
#pragma once

#include "Tessera.DataPopup.Intf.h"
#include "Tessera.MainDataPopup.Intf.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.TextPopup.Intf.h"

#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.Progress.h"
#include "Platform.DB.h"
#include "Platform.Events.h"
#include "Platform.Interfaces.h"

#include <QHash>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class IAsync;
class QComboBox;
class QLabel;
class QTabWidget;
class QTimer;
class QToolBar;
class TDragDrop;
class TNotifyPropertyChanged;
class TOrloPageControl;
class TOrloSplitter;
class TOrloStatusBar;
class TTesseraObjectTree;

/// A file named by the user interface: (the sender, the file name).
using TFileEvent = TMethod<void(QObject *Sender, const QString &FileName)>;
/// Objects of the tree dropped or pasted elsewhere: (the sender, the selection, the source, the target).
using TCopyObjectsEvent = TMethod<void(QObject *Sender, const QList<QObject *> &Selection, QObject *Source,
                                       QObject *Target)>;

// The three popup services share the names `Popup` and `GetPopupMenu`; these bridges give each its own.
class TTextPopupBridge : public ITesseraTextPopup {
public:
  void Popup() final { PopupTextMenu(); }

protected:
  ~TTextPopupBridge() = default;
  virtual void PopupTextMenu() = 0;
};

class TDataPopupBridge : public ITesseraDataPopup {
public:
  void Popup() final { PopupDataMenu(); }
  QMenu *GetPopupMenu() final { return DataMenu(); }

protected:
  ~TDataPopupBridge() = default;
  virtual void PopupDataMenu() = 0;
  virtual QMenu *DataMenu() const = 0;
};

class TMainDataPopupBridge : public ITesseraMainDataPopup {
public:
  void Popup() final { PopupMainDataMenu(); }
  QMenu *GetPopupMenu() final { return MainDataMenu(); }

protected:
  ~TMainDataPopupBridge() = default;
  virtual void PopupMainDataMenu() = 0;
  virtual QMenu *MainDataMenu() const = 0;
};

/// The content of the main window, built in code on the form given at construction (which owns it). It is the
/// global progress sink, serves the text, data and main-data popup menus and the window state the tabs ask
/// before refreshing on their own (`ITesseraWindowState`), makes the tab sheets the view
/// factories build in, and publishes the focused grid, its data set and field and the focused control. The
/// main view factory binds its properties and events to the main view model by name.
///
/// Data grids are recognised by their published properties: a widget that publishes `SelectedField` (`TField*`)
/// is a data grid; its `DataSource` (`TDataSource*`), `PopupMenu` (`QMenu*`) and the change event
/// `OnSelectedFieldChange` are used when present. Tab sheets whose `Tag` property is 1 stay reachable while
/// `DisableUI` is on. Main thread only.
class TTesseraMainViewPanel : public QObject,
                              public IInterface,
                              public IProgress,
                              public TTextPopupBridge,
                              public TDataPopupBridge,
                              public TMainDataPopupBridge,
                              public ITesseraWindowState,
                              public INotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QObject *CurrentItem READ CurrentItem WRITE SetCurrentItem)
  Q_PROPERTY(QObject *TreeViewAdapter READ TreeViewAdapter WRITE SetTreeViewAdapter)
  Q_PROPERTY(QObject *Selection READ Selection)
  Q_PROPERTY(QString FileDescription READ FileDescription WRITE SetFileDescription)
  Q_PROPERTY(QString QueryStatus READ QueryStatus WRITE SetQueryStatus)
  Q_PROPERTY(QString RecordNumberStatus READ RecordNumberStatus WRITE SetRecordNumberStatus)
  Q_PROPERTY(QString RowsAffectedStatus READ RowsAffectedStatus WRITE SetRowsAffectedStatus)
  Q_PROPERTY(QString DatabaseLabelCaption READ DatabaseLabelCaption WRITE SetDatabaseLabelCaption)
  Q_PROPERTY(QString ItemLabelCaption READ ItemLabelCaption WRITE SetItemLabelCaption)
  Q_PROPERTY(QString DriverLabelCaption READ DriverLabelCaption WRITE SetDriverLabelCaption)
  Q_PROPERTY(QString LookAndFeel READ LookAndFeel WRITE SetLookAndFeel)
  Q_PROPERTY(QMenu *TreePopupMenu READ TreePopupMenu)
  Q_PROPERTY(QMenu *TextPopupMenu READ TextPopupMenu)
  Q_PROPERTY(QMenu *DataPopupMenu READ DataPopupMenu)
  Q_PROPERTY(QMenu *SQLTabPopupMenu READ SQLTabPopupMenu)
  Q_PROPERTY(QMenu *MainDataPopupMenu READ MainDataPopupMenu)
  Q_PROPERTY(QWidget *ActiveControl READ ActiveControl WRITE SetActiveControl)
  Q_PROPERTY(QWidget *CurrentGrid READ CurrentGrid WRITE SetCurrentGrid)
  Q_PROPERTY(TDataSet *CurrentDataSet READ CurrentDataSet WRITE SetCurrentDataSet)
  Q_PROPERTY(TField *CurrentField READ CurrentField WRITE SetCurrentField)
  Q_PROPERTY(bool IsGridEditing READ IsGridEditing WRITE SetIsGridEditing)
  Q_PROPERTY(QWidget *LastPopupTab READ LastPopupTab WRITE SetLastPopupTab)
  Q_PROPERTY(TNotifyEvent AfterInitialization READ AfterInitialization WRITE SetAfterInitialization)
  Q_PROPERTY(TNotifyEvent AfterLoadSettings READ AfterLoadSettings WRITE SetAfterLoadSettings)
  Q_PROPERTY(TNotifyEvent OnViewClose READ OnViewClose WRITE SetOnViewClose)
  Q_PROPERTY(TFileEvent OnDropFile READ OnDropFile WRITE SetOnDropFile)
  Q_PROPERTY(TFileEvent OnOpenRecentDatabase READ OnOpenRecentDatabase WRITE SetOnOpenRecentDatabase)
  Q_PROPERTY(TFileEvent OnOpenRecentSQLScript READ OnOpenRecentSQLScript WRITE SetOnOpenRecentSQLScript)
  Q_PROPERTY(TFileEvent OnOpenRecentScript READ OnOpenRecentScript WRITE SetOnOpenRecentScript)
  Q_PROPERTY(TCopyObjectsEvent OnCopyObjects READ OnCopyObjects WRITE SetOnCopyObjects)
  Q_PROPERTY(bool ShowObjectDetails READ ShowObjectDetails WRITE SetShowObjectDetails)
  Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
  Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)
  Q_PROPERTY(bool GroupObjectsByType READ GroupObjectsByType WRITE SetGroupObjectsByType)
  Q_PROPERTY(bool GroupObjectsByAttached READ GroupObjectsByAttached WRITE SetGroupObjectsByAttached)
  Q_PROPERTY(bool DisableUI READ DisableUI WRITE SetDisableUI)
public:
  /// Milliseconds of a monotonic clock; tests may replace it (`SetTickSource`).
  using TTickSource = std::function<quint32()>;

  /// Builds the content on Form (which owns the panel and gets a vertical box layout when it has none),
  /// registers Form as the main form of the layout metrics, hooks its show, resize and close, and installs the
  /// panel as the global progress sink.
  explicit TTesseraMainViewPanel(QWidget *Form);
  /// Stops the timers and asynchronous calls, removes the panel as progress sink and popup service and stops
  /// listening to the settings and the layout metrics.
  ~TTesseraMainViewPanel() override;

  /// The living panel, or null.
  static TTesseraMainViewPanel *Instance();

  QWidget *Form() const { return FForm; }

  QObject *CurrentItem() const { return FCurrentItem; }
  void SetCurrentItem(QObject *Value);
  /// The schema tree model the object tree shows, or null. Writing another object (or null) lets go of the
  /// share kept so far, hands the model to the object tree and announces "TreeViewAdapter".
  QObject *TreeViewAdapter() const { return FTreeViewAdapter; }
  void SetTreeViewAdapter(QObject *Value);
  /// As `SetTreeViewAdapter`, keeping a share of the model until another model (or none) is set, so that the
  /// model lives as long as the window shows it.
  void SetTreeViewAdapterShare(const std::shared_ptr<QObject> &Value);
  /// The objects selected in the object tree (its list, which owns none of them); announced as "Selection"
  /// whenever the tree announces it.
  QObject *Selection() const;
  /// Rebuilds the object tree from the tree model.
  Q_INVOKABLE void RefreshTree();
  QString FileDescription() const { return FFileDescription; }
  /// A different value is stored and the header labels are laid out again.
  void SetFileDescription(const QString &Value);
  /// The texts of status panels 0, 1 and 2.
  QString QueryStatus() const;
  void SetQueryStatus(const QString &Value);
  QString RecordNumberStatus() const;
  void SetRecordNumberStatus(const QString &Value);
  QString RowsAffectedStatus() const;
  void SetRowsAffectedStatus(const QString &Value);
  /// The header label captions. The item label changes later, from the event loop, in the order written.
  QString DatabaseLabelCaption() const;
  void SetDatabaseLabelCaption(const QString &Value);
  QString ItemLabelCaption() const;
  void SetItemLabelCaption(const QString &Value);
  QString DriverLabelCaption() const;
  void SetDriverLabelCaption(const QString &Value);
  /// The look and feel: stored as written; the first name is applied at once, later ones from the event loop.
  QString LookAndFeel() const { return FLookAndFeel; }
  void SetLookAndFeel(const QString &Value);
  bool SkinApplied() const { return FSkinApplied; }

  QMenu *TreePopupMenu() const { return FTreePopupMenu; }
  QMenu *TextPopupMenu() const { return FTextPopupMenu; }
  QMenu *DataPopupMenu() const { return FDataPopupMenu; }
  QMenu *SQLTabPopupMenu() const { return FSQLTabPopupMenu; }
  QMenu *MainDataPopupMenu() const { return FMainDataPopupMenu; }

  QWidget *ActiveControl() const { return FActiveControl; }
  /// Stores a different value, announces "ActiveControl" and finds the data grid it lies in (`CurrentGrid`,
  /// `IsGridEditing`: true when an editor inside the grid, not the grid, has the focus).
  void SetActiveControl(QWidget *Value);
  QWidget *CurrentGrid() const { return FCurrentGrid; }
  /// Moves the binding of `SelectedField` to `CurrentField` to the new grid, takes its data set and gives it the
  /// data popup menu when it has none.
  void SetCurrentGrid(QWidget *Value);
  TDataSet *CurrentDataSet() const { return FCurrentDataSet; }
  void SetCurrentDataSet(TDataSet *Value);
  TField *CurrentField() const { return FCurrentField; }
  void SetCurrentField(TField *Value);
  bool IsGridEditing() const { return FIsGridEditing; }
  void SetIsGridEditing(bool Value);
  QWidget *LastPopupTab() const { return FLastPopupTab; }
  void SetLastPopupTab(QWidget *Value);

  const TNotifyEvent &AfterInitialization() const { return FAfterInitialization; }
  void SetAfterInitialization(const TNotifyEvent &Value) { FAfterInitialization = Value; }
  const TNotifyEvent &AfterLoadSettings() const { return FAfterLoadSettings; }
  void SetAfterLoadSettings(const TNotifyEvent &Value) { FAfterLoadSettings = Value; }
  const TNotifyEvent &OnViewClose() const { return FOnViewClose; }
  void SetOnViewClose(const TNotifyEvent &Value) { FOnViewClose = Value; }
  const TFileEvent &OnDropFile() const { return FOnDropFile; }
  void SetOnDropFile(const TFileEvent &Value) { FOnDropFile = Value; }
  const TFileEvent &OnOpenRecentDatabase() const { return FOnOpenRecentDatabase; }
  void SetOnOpenRecentDatabase(const TFileEvent &Value) { FOnOpenRecentDatabase = Value; }
  const TFileEvent &OnOpenRecentSQLScript() const { return FOnOpenRecentSQLScript; }
  void SetOnOpenRecentSQLScript(const TFileEvent &Value) { FOnOpenRecentSQLScript = Value; }
  const TFileEvent &OnOpenRecentScript() const { return FOnOpenRecentScript; }
  void SetOnOpenRecentScript(const TFileEvent &Value) { FOnOpenRecentScript = Value; }
  const TCopyObjectsEvent &OnCopyObjects() const { return FOnCopyObjects; }
  void SetOnCopyObjects(const TCopyObjectsEvent &Value) { FOnCopyObjects = Value; }

  bool ShowObjectDetails() const { return FShowObjectDetails; }
  void SetShowObjectDetails(bool Value);
  bool ShowSystemTables() const { return FShowSystemTables; }
  void SetShowSystemTables(bool Value);
  bool ShowShadowTables() const { return FShowShadowTables; }
  void SetShowShadowTables(bool Value);
  bool GroupObjectsByType() const { return FGroupObjectsByType; }
  void SetGroupObjectsByType(bool Value);
  bool GroupObjectsByAttached() const { return FGroupObjectsByAttached; }
  void SetGroupObjectsByAttached(bool Value);
  bool DisableUI() const { return FDisableUI; }
  /// While on, the object tree is disabled and only tab sheets whose `Tag` is 1 can be made current.
  void SetDisableUI(bool Value);

  /// A new top-level tab without caption; the view factory builds its view in the answered sheet.
  Q_INVOKABLE QWidget *CreateViewContainer();
  /// A new tab without caption in the nested page control of the top-level tab captioned MainTitle (case
  /// ignored; the last such tab), which is made first when there is none.
  Q_INVOKABLE QWidget *CreateViewSubContainer(const QString &MainTitle);
  /// The view model closes: logs it, stops every asynchronous call body and closes the form.
  Q_INVOKABLE void ViewModelClose(QObject *Sender);
  /// Widens the object tree to at least 200 pixels and focuses it.
  Q_INVOKABLE void ViewTreePanel(QObject *Sender);

  // IProgress: the text is shown as a temporary status message, at most one per 100 ms while a total is known;
  // "Ready!" follows 1000 ms after the last one.
  void DoProgress(const QString &Message, qint32 Value, qint32 Total) override;
  /// The text `DoProgress` composes.
  static QString ProgressText(const QString &Message, qint32 Value, qint32 Total);
  /// What the status timer does on every tick (every 100 ms while enabled).
  void StatusTimerTick();
  // The popup services: each shows its menu at the mouse cursor.
  void PopupTextMenu() override;
  void PopupDataMenu() override;
  void PopupMainDataMenu() override;
  QMenu *DataMenu() const override { return FDataPopupMenu; }
  QMenu *MainDataMenu() const override { return FMainDataPopupMenu; }
  // ITesseraWindowState, the tabs' question before they refresh on their own.
  /// True while the form is the active window.
  bool IsMainWindowActive() override;
  /// True while a data grid of the form is editing a cell, or a widget inside a grid's viewport (a cell editor)
  /// has the focus; the filter row's editors do not count.
  bool IsGridEditorActive() override;

  // INotifyPropertyChanged, delegated to the panel's notifier; the panel is the sender of what it announces.
  void NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) override;
  void AddObserver(const TPropertyChangedEvent &Event) override;
  void RemoveObserver(const TPropertyChangedEvent &Event) override;

  /// Lays out the header labels: each label as wide as its caption plus its indents and 5 pixels; the file label
  /// gets the rest and shows `FileDescription` shortened to it (the full name as its tool tip).
  void UpdateHeaderLabels();
  /// Restores tree width, current tab and toolbar visibility from the settings. A stored tab that is hidden
  /// (its view does not exist) gives way to the next visible tab, or else the previous one.
  void LoadLayout();
  /// Stores tree width, current tab and hidden toolbars in the settings.
  void SaveLayout();
  /// Sizes from the layout metrics: status bar height, splitter width, styles combo width.
  void ApplyMetrics();
  /// Index, or the first visible tab after it, or the last visible one before it; Index when no tab shows.
  int VisibleTabNear(int Index) const;

  // The widgets, for the main view factory and tests.
  TOrloStatusBar *StatusBar() const { return FStatusBar; }
  QToolBar *HeaderPanel() const { return FHeaderPanel; }
  QLabel *DatabaseLabel() const { return FDatabaseLabel; }
  QLabel *ItemLabel() const { return FItemLabel; }
  QLabel *FileLabel() const { return FFileLabel; }
  QLabel *DriverLabel() const { return FDriverLabel; }
  TTesseraObjectTree *TreeView() const { return FTreeView; }
  TOrloSplitter *LeftSplitter() const { return FLeftSplitter; }
  TOrloPageControl *PageControl() const { return FPageControl; }
  QComboBox *StylesCombo() const { return FStylesCombo; }
  QTimer *StatusTimer() const { return FStatusTimer; }
  QTimer *SplashTimer() const { return FSplashTimer; }
  /// The width of the object tree in pixels.
  int TreeWidth() const;
  /// The bars in the order they were made: the header panel, the main menu, the toolbars.
  QList<QWidget *> Bars() const;

  /// Replaces the clock of the progress throttle (empty: the monotonic clock).
  static void SetTickSource(TTickSource Source);
  /// The splash window the start-up showed (not owned until the splash timer frees it, 1000 ms after the form
  /// was first shown).
  static void SetSplashScreen(QWidget *Splash);

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void BuildControls();
  void FormShow();
  void FormResize();
  void FormClose();
  void PageControlChange(QObject *Sender);
  void SetTreeWidth(int Width);
  void ApplyLookAndFeel();
  void ApplySettingsFonts();
  void SettingsChanged(QObject *Sender, const QString &PropertyName);
  void UxGuideChanged(QObject *Sender, const QString &PropertyName);
  void CurrentGridDestroyed();
  void FileDrop(QObject *Sender, QPoint &Pos, const QStringList &Files);
  void SetStatusPanel(int Index, const QString &Value);
  void SetCaption(QLabel *Label, const QString &Value);
  void SetFlag(bool &Field, bool Value, const char *Name);
  TOrloPageControl *MakePageControl(QWidget *Parent);
  QObject *SettingsObject() const;
  static quint32 Ticks();

  QPointer<QWidget> FForm;
  TOrloStatusBar *FStatusBar = nullptr;
  QToolBar *FHeaderPanel = nullptr;
  QLabel *FDatabaseLabel = nullptr;
  QLabel *FItemLabel = nullptr;
  QLabel *FFileLabel = nullptr;
  QLabel *FDriverLabel = nullptr;
  TTesseraObjectTree *FTreeView = nullptr;
  TOrloSplitter *FLeftSplitter = nullptr;
  TOrloPageControl *FPageControl = nullptr;
  QString FFileDescription;
  QMenu *FTreePopupMenu = nullptr;
  QPointer<QWidget> FActiveControl;
  std::unique_ptr<TNotifyPropertyChanged> FNotifier;
  QPointer<QWidget> FCurrentGrid;
  QPointer<TDataSet> FCurrentDataSet;
  QPointer<TField> FCurrentField;
  TDragDrop *FFileDragDrop = nullptr;
  TNotifyEvent FAfterInitialization;
  TNotifyEvent FAfterLoadSettings;
  QMenu *FTextPopupMenu = nullptr;
  QMenu *FDataPopupMenu = nullptr;
  QMenu *FMainDataPopupMenu = nullptr;
  QMenu *FSQLTabPopupMenu = nullptr;
  QString FLookAndFeel;
  bool FSkinApplied = false;
  QTimer *FSplashTimer = nullptr;
  QTimer *FStatusTimer = nullptr;
  TFileEvent FOnDropFile;
  TNotifyEvent FOnViewClose;
  QPointer<QObject> FCurrentItem;
  QPointer<QObject> FTreeViewAdapter;
  std::shared_ptr<QObject> FTreeViewAdapterShare;
  quint32 FLastProgressUpdate = 0;
  bool FProgressShown = false;
  TCopyObjectsEvent FOnCopyObjects;
  bool FShowObjectDetails = false;
  bool FShowSystemTables = false;
  bool FShowShadowTables = false;
  bool FGroupObjectsByType = false;
  bool FGroupObjectsByAttached = false;
  bool FDisableUI = false;
  TFileEvent FOnOpenRecentDatabase;
  TFileEvent FOnOpenRecentSQLScript;
  QComboBox *FStylesCombo = nullptr;
  std::shared_ptr<IAsync> FAsync;
  bool FIsGridEditing = false;
  TFileEvent FOnOpenRecentScript;
  QPointer<QWidget> FLastPopupTab;

  bool FShown = false;
  bool FClosed = false;
  bool FReverting = false;
  QHash<QTabWidget *, QPointer<QWidget>> FCurrentPages;
  QMetaObject::Connection FGridDestroyed;
  QPointer<QObject> FObservedSettings;
};

/// The popup service factory: its class is `TTesseraMainViewPanel` with the three popup interfaces and the
/// window-state question, its service the living panel (not owned by the answered reference, which must not be
/// kept), or empty.
class TTesseraTextPopupServiceFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override;
  TServiceClass ClassType() const override;
};

/// Registers the popup service factory and the event kinds `TFileEvent` and `TCopyObjectsEvent` with the action
/// binding engine. Called once at start-up after the binding library's registration.
void RegisterTesseraMainView();
