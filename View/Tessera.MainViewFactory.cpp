/*
 * Builds the main window's content, connects it to the main view model and keeps the tab
 * containers in step with the list of tab view models. InitializeMainViewFactory must run first,
 * since binding asks for the process-wide tab keeper and asserts that it exists. Binding hands the
 * panel to the keeper before any tab is made, because tab creation does nothing without a panel.
 * Tab view models already in the list get their containers in a direct loop, and later ones arrive
 * through an observer attached at the end of the bindings. Both ways end in CreateTabContainer,
 * which records the container under its view model so that removal can find it.
 */
#include "Tessera.MainViewFactory.h"

#include "Tessera.BaseSettings.Intf.h"
#include "Tessera.CompletionProposal.h"
#include "Tessera.DataView.h"
#include "Tessera.MainView.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.SQLView.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.ViewBindings.h"

#include "Orlo.ClipObjects.h"
#include "Orlo.Localization.h"
#include "Orlo.System.Logging.h"
#include "Orlo.UI.ImageTools.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.h"
#include "Tessera.ObjectTree.h"
#include "Orlo.UI.DX.h"
#include "Orlo.UI.Menus.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ViewForm.Vcl.h"
#include "Orlo.UI.ViewModel.h"
#include "Orlo.PageControl.h"

#include "Platform.SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>

#include <memory>

namespace {

// The program's own tabs. Until the view of one of them is registered, its tab is a hidden page, so that the
// window starts with every tab the view model holds.
const char *const ProgramTabClasses[] = {
    "TTesseraDbPropertiesViewModel", "TTesseraExtensionsViewModel",   "TTesseraSchemaViewModel",
    "TTesseraDataViewModel",         "TTesseraDDLViewModel",          "TTesseraDesignViewModel",
    "TTesseraQueryBuilderViewModel", "TTesseraSQLViewModel",          "TTesseraScriptingViewModel",
};

// Compares the exact class name and does not climb to base classes, so a class derived from a
// listed one is not a program tab. IsSQLTab below does climb.
bool IsProgramTab(const QMetaObject *Class) {
  const QString Name = ClassName(Class);
  for (const char *Tab : ProgramTabClasses)
    if (Name == QLatin1String(Tab))
      return true;
  return false;
}

// Walks the whole chain of base classes, so a subclass of the SQL view model also gets its page
// inside the "SQL" tab: the first pass misses on the subclass name, the second matches on the base
// name.
bool IsSQLTab(const TViewModel *ViewModel) {
  for (const QMetaObject *Class = ViewModel->metaObject(); Class; Class = Class->superClass())
    if (ClassName(Class) == QLatin1String("TTesseraSQLViewModel"))
      return true;
  return false;
}

// Climbs from the page to the nearest tab widget, because widgets may lie between the two. The
// search stops at that first tab widget whether or not the page was found in it, so outer tab
// widgets are never touched.
void HidePage(QWidget *Page) {
  for (QWidget *W = Page->parentWidget(); W; W = W->parentWidget()) {
    if (auto *Pages = qobject_cast<QTabWidget *>(W)) {
      const int Index = Pages->indexOf(Page);
      // indexOf gives -1 when the widget is not itself a page of this tab widget; then nothing is
      // hidden.
      if (Index >= 0)
        Pages->setTabVisible(Index, false);
      return;
    }
  }
}

// Holds the keeper in a function-local static, so the holder exists from the first call on,
// whatever the order of static initialization. The pointer in it is null before
// InitializeMainViewFactory and again after FinalizeMainViewFactory.
std::unique_ptr<TViewModelEvents> &ViewModelEventsInstance() {
  static std::unique_ptr<TViewModelEvents> Instance;
  return Instance;
}

// The settings object, which the main window cannot do without.
QObject *RequiredSettingsObject() {
  // This share ends with the function and the caller receives a plain pointer, so the settings
  // object must be kept alive by another owner while the bindings use it.
  const std::shared_ptr<IInterface> Service = GetService(ITesseraBaseSettings::IID);
  // A null service and a service that is not a QObject both give null here, and so end in the same
  // exception.
  auto *Settings = dynamic_cast<QObject *>(Service.get());
  if (!Settings)
    throw EIntfCastError(QStringLiteral("Interface not supported"));
  return Settings;
}

// The bars are set up before the actions are looked up by name on the main form. The main form
// comes from the UX guide and must exist by now.
void BuildMainBars(TTesseraMainViewPanel *Panel, TTesseraMainViewModel *ViewModel) {
  QWidget *MainForm = UxGuide()->GetMainForm();
  ORLO_ASSERT(MainForm);
  SetupBarManager(ViewModel->Actions(), ViewModel->MainMenu(), ViewModel->ToolbarMenu(), MainForm);
  BuildPopupMenu(ViewModel->Actions(), ViewModel->TreePopupMenu(), Panel->TreePopupMenu(), MainForm);

  // Del, Ctrl+C and Ctrl+V belong to three commands each: the object tree's item commands win while the tree
  // has the focus, the grids' record commands inside the tab pages; a focused editor keeps the keys itself.
  TShortcutDispatcher *Dispatcher = TShortcutDispatcher::Of(MainForm);
  // A name without an action on the form is skipped, so a command missing from the declarations
  // does not stop the set-up.
  for (const char *Name : {"acDeleteItem", "acCopyItem", "acPasteItem"})
    if (TBarAction *Action = FindBarAction(MainForm, QLatin1String(Name)))
      Dispatcher->SetScope(Action, Panel->TreeView());
  for (const char *Name : {"acDeleteSelectedRows", "acCopyRecords", "acPasteRecords"})
    if (TBarAction *Action = FindBarAction(MainForm, QLatin1String(Name)))
      Dispatcher->SetScope(Action, Panel->PageControl());
}

// In each call the source and its event or property come first and the receiver second. One call
// carries values one way only; a value that must travel both ways, such as CurrentItem or
// CellSelect, therefore has two calls with the sides swapped.
void BindMainViewModel(TTesseraMainViewPanel *Panel, TTesseraMainViewModel *VM) {
  QWidget *Form = Panel->Form();
  TMetadataList *List = VM->MetadataList();
  // Fetched before the first binding, so a missing settings object raises while nothing is
  // connected yet.
  QObject *Settings = RequiredSettingsObject();

  BindEvent(VM, "OnExecute", Form, "Execute");                                             // 1
  BindEvent(Form, "OnCloseQuery", VM, "ViewCloseQuery");                                   // 2
  BindEvent(Panel, "OnViewClose", VM, "ViewClose");                                        // 3
  BindEvent(VM, "OnClose", Panel, "ViewModelClose");                                       // 4
  BindEvent(VM, "OnViewTreePanel", Panel, "ViewTreePanel");                                // 5
  BindProperty(VM->ViewModels(), "Selected", VM, "SelectedViewModel");                     // 6
  BindProperty(VM, "TreeViewAdapter", Panel, "TreeViewAdapter");                          // 7
  // The window keeps its own share of the tree model; it lets go when the view model announces it gone.
  if (VM->TreeViewAdapterShare())
    Panel->SetTreeViewAdapterShare(VM->TreeViewAdapterShare());
  BindEvent(List, "AfterExecute", VM, "AfterExecuteSQL");                                  // 8
  BindEvent(Panel, "AfterInitialization", VM, "MainViewAfterInitialization");              // 9
  BindEvent(Panel, "AfterLoadSettings", VM, "MainViewAfterLoadSettings");                  // 10
  BindEvent(Panel, "OnDropFile", VM, "DropFile");                                          // 11
  // 12, 13: the popup menu is a Qt menu, whose show and hide are signals.
  QObject::connect(Panel->TreePopupMenu(), &QMenu::aboutToShow, VM, [VM, Panel] { VM->TreePopupMenuPopup(Panel); });
  // The view model is the context object of both menu connections, so Qt drops them when it is
  // destroyed and the captured pointer is not used afterwards.
  QObject::connect(Panel->TreePopupMenu(), &QMenu::aboutToHide, VM, [VM, Panel] { VM->TreePopupMenuCloseUp(Panel); });
  BindEvent(Panel, "OnOpenRecentDatabase", VM, "OpenRecentDatabase");                      // 14
  BindEvent(Panel, "OnOpenRecentSQLScript", VM, "OpenRecentSQLScript");                    // 15
  BindEvent(Panel, "OnOpenRecentScript", VM, "OpenRecentScript");                          // 16
  BindEvent(Panel, "OnCopyObjects", VM, "CopyObjects");                                    // 17
  BindProperty(Panel, "CurrentDataSet", VM, "CurrentDataSet");                             // 18
  BindProperty(VM, "Title", Form, "Caption");                                              // 19
  BindProperty(VM, "QueryStatus", Panel, "QueryStatus");                                   // 20
  BindProperty(VM, "RecordNumberStatus", Panel, "RecordNumberStatus");                     // 21
  BindProperty(VM, "RowsAffectedStatus", Panel, "RowsAffectedStatus");                     // 22
  BindProperty(VM, "DatabaseDescription", Panel, "DatabaseLabelCaption");                  // 23
  BindProperty(VM, "ItemDescription", Panel, "ItemLabelCaption");                          // 24
  BindProperty(VM, "DriverDescription", Panel, "DriverLabelCaption");                      // 25
  BindProperty(VM, "FileDescription", Panel, "FileDescription");                           // 26
  BindProperty(VM, "DesignModified", Panel, "DisableUI");                                  // 27
  BindProperty(Settings, "LookAndFeel", Panel, "LookAndFeel");                             // 28
  BindProperty(Settings, "QuoteChars", VM, "QuoteChars");                                  // 29
  BindProperty(Settings, "Capitalization", VM, "Capitalization");                          // 30
  BindProperty(List, "CurrentItem", Panel, "CurrentItem");                                 // 31
  BindProperty(Panel, "CurrentItem", List, "CurrentItem");                                 // 32
  BindProperty(Panel, "CurrentField", VM, "CurrentField");                                 // 33
  BindProperty(Panel, "CurrentGrid", VM, "CurrentGrid");                                   // 34
  BindProperty(Panel, "IsGridEditing", VM, "IsGridEditing");                               // 35
  // 36: the tree announces a new content of the same list object, which a property binding would not pass on.
  VM->SetSelection(Panel->Selection());
  Panel->AddObserver(TPropertyChangedEvent(
      VM, Panel, [Target = QPointer<TTesseraMainViewModel>(VM), Panel](QObject *, const QString &PropertyName) {
        // The guarded pointer covers a notification that comes after the view model is gone.
        // Property names are compared without regard to case, and other properties of the panel
        // are ignored.
        if (Target && PropertyName.compare(QLatin1String("Selection"), Qt::CaseInsensitive) == 0)
          Target->SetSelection(Panel->Selection());
      }));
  BindProperty(Panel, "ActiveControl", VM, "ActiveControl");                               // 37
  BindProperty(Panel, "LastPopupTab", VM, "LastPopupTab");                                 // 38
  // 39: the main window itself keeps its menu bar and popup menus in the menu font.
  BindProperty(Settings, "CellSelect", VM, "CellSelect");                                  // 40
  BindProperty(VM, "CellSelect", Settings, "CellSelect");                                  // 41
  BindProperty(Settings, "SQLiteLibrary", VM, "SQLiteLibrary");                            // 42
  BindProperty(Settings, "EditorFont", GetCompletionProposal(), "Font");                   // 43
  BindProperty(Settings, "DblClickOpensRecordEditor", VM, "DblClickOpensRecordEditor");    // 44
  BindProperty(Settings, "ShowImages", VM, "ShowImages");                                  // 45
  BindProperty(Settings, "ThumbTracking", VM, "ThumbTracking");                            // 46
  BindProperty(Settings, "TabWidth", VM, "TabWidth");                                      // 47
  BindProperty(Settings, "MaxBlobSize", VM, "MaxBlobSize");                                // 48
  BindProperty(Settings, "TimeType", VM, "TimeType");                                      // 49
  BindProperty(Settings, "NumTimeType", VM, "NumTimeType");                                // 50
  BindProperty(Settings, "GuidType", VM, "GuidType");                                      // 51
  BindProperty(Settings, "TypeMappings", VM, "TypeMappings");                              // 52
  BindProperty(Settings, "SortDatabases", VM, "SortDatabases");                            // 53

  // Whether the clipboard holds copied objects is kept current here, so that a command-state pass never reads
  // the clipboard.
  QClipboard *Clipboard = QGuiApplication::clipboard();
  // Only the presence of the format is tested; the clipboard's content is not decoded. A clipboard
  // without mime data counts as holding no objects.
  const auto ClipboardChanged = [VM, Clipboard] {
    const QMimeData *Data = Clipboard->mimeData();
    VM->SetClipboardHasObjects(Data && Data->hasFormat(QLatin1String(ClipObjectsMimeType)));
  };
  QObject::connect(Clipboard, &QClipboard::dataChanged, VM, ClipboardChanged);
  // The signal reports only later changes, so the state at start-up is taken by one direct call.
  ClipboardChanged();

  // Attached after the existing tabs were made, so this observer deals only with changes from here
  // on.
  VM->ViewModels()->AddObserver(
      TOrloCollectionNotifyEvent(&ViewModelEvents(), &TViewModelEvents::ViewModelsNotify));
}

} // namespace

// --- TTesseraMainViewFactory ---------------------------------------------------------------------------

const TTesseraMainViewFactory *TTesseraMainViewFactory::Class() {
  // Created on the first call and kept until the program ends, so the address given to the factory
  // registry stays valid.
  static const TTesseraMainViewFactory Instance;
  return &Instance;
}

const QMetaObject *TTesseraMainViewFactory::ViewModelClass() const { return &TTesseraMainViewModel::staticMetaObject; }

// The second view model is not used here. Both casts are checked before the panel is created, so a
// wrong argument leaves the form without a half-made panel.
void TTesseraMainViewFactory::BindViewModelToView(TViewModel *ViewModel, TViewModel *, QObject *View) const {
  auto *Form = qobject_cast<TViewForm *>(View);
  auto *Main = qobject_cast<TTesseraMainViewModel *>(ViewModel);
  ORLO_ASSERT(Form && Main);
  // The toolbars' images, painted first, need the icon themes' index: it is built while the window is.
  PrepareProgramImages();
  auto *Panel = new TTesseraMainViewPanel(Form);
  BindMainView(Panel, Main);
}

// The order of the steps carries their dependencies: a step moved forward may find no panel in the
// tab keeper, or no tree adapter in the panel.
void TTesseraMainViewFactory::BindMainView(TTesseraMainViewPanel *Panel, TTesseraMainViewModel *ViewModel) {
  ORLO_ASSERT(Panel && ViewModel);
  // Must precede the tab loop: without a panel CreateTabContainer returns silently and the window
  // would have no tabs.
  ViewModelEvents().SetMainViewPanel(Panel);
  BuildMainBars(Panel, ViewModel);
  // Runs before BindMainViewModel attaches the list observer, so a view model gets its container
  // either here or through a notification, not through both.
  for (TViewModel *Tab : *ViewModel->ViewModels())
    ViewModelEvents().CreateTabContainer(Tab);
  BindMainViewModel(Panel, ViewModel);
  QWidget *MainForm = UxGuide()->GetMainForm();
  BuildPopupMenu(ViewModel->Actions(), ViewModel->TextPopupMenu(), Panel->TextPopupMenu(), MainForm);
  BuildPopupMenu(ViewModel->Actions(), ViewModel->MainDataPopupMenu(), Panel->MainDataPopupMenu(), MainForm);
  BuildPopupMenu(ViewModel->Actions(), ViewModel->DataPopupMenu(), Panel->DataPopupMenu(), MainForm);
  BuildPopupMenu(ViewModel->Actions(), ViewModel->SQLTabPopupMenu(), Panel->SQLTabPopupMenu(), MainForm);
  // Comes after the bindings because they pass the tree adapter to the panel, and a tree without
  // an adapter has nothing to build from.
  Panel->RefreshTree();
}

// --- TViewModelEvents ----------------------------------------------------------------------------------

TViewModelEvents::TViewModelEvents() = default;

// Deletes no containers: the hash holds guarded pointers that own nothing, and the pages belong to
// the window.
TViewModelEvents::~TViewModelEvents() = default;

// Items that are null or not view models are ignored. Removal and extraction are treated alike,
// since the tab has to go in both cases, whoever owns the view model afterwards.
void TViewModelEvents::ViewModelsNotify(QObject *, QObject *Item, TOrloCollectionNotification Action) {
  auto *ViewModel = qobject_cast<TViewModel *>(Item);
  if (!ViewModel)
    return;
  switch (Action) {
  case qnAdded:
    CreateTabContainer(ViewModel);
    break;
  case qnRemoved:
  case qnExtracted: {
    // take removes the entry and yields null both for a view model without a tab and for a
    // container already destroyed with its window; deleting null below does nothing.
    const QPointer<QObject> Container = FContainers.take(ViewModel);
    // The back pointer is cleared before the container is freed, so the view model is not left
    // pointing at a dead widget. A pointer that already names another container is left alone.
    if (Container && ViewModel->FViewContainer == Container)
      ViewModel->FViewContainer = nullptr;
    // Deleted at once rather than later, so the page and the view in it are gone when the
    // notification returns.
    delete Container.data();
    break;
  }
  default:
    break;
  }
}

// Serves both the first loop over existing tabs and later additions. On success the container is
// recorded in FContainers; on failure no trace of it stays.
void TViewModelEvents::CreateTabContainer(TViewModel *ViewModel) {
  if (!FMainViewPanel || !ViewModel)
    return;
  QWidget *Container = IsSQLTab(ViewModel) ? FMainViewPanel->CreateViewSubContainer(Res(QStringLiteral("SQL")))
                                           : FMainViewPanel->CreateViewContainer();
  // Both conditions are needed. A TTesseraDDLViewModel without a registered factory gets a hidden
  // page, while an unlisted class without one goes on to InitializeView, which raises. Once a
  // factory is registered, the first condition fails and the real view is built.
  if (!TViewFactory::GetViewFactoryClass(ViewModel->metaObject()) && IsProgramTab(ViewModel->metaObject())) {
    // Set by hand because InitializeView is not called on this path, and recorded so that removal
    // frees the hidden page like any other.
    ViewModel->FViewContainer = Container;
    FContainers.insert(ViewModel, Container);
    HidePage(Container);
    return;
  }
  // A view that fails to build must not leave an empty page behind. The view model's pointer is
  // cleared before the page is deleted, and the exception then goes on to the caller.
  try {
    TViewFactory::InitializeView(ViewModel, Container);
  } catch (...) {
    ViewModel->FViewContainer = nullptr;
    delete Container;
    throw;
  }
  // Recorded only once the view stands, so the failure path above has no entry to take back.
  FContainers.insert(ViewModel, Container);
}

// Asserts instead of creating the keeper on demand. The reference is valid until
// FinalizeMainViewFactory.
TViewModelEvents &ViewModelEvents() {
  ORLO_ASSERT(ViewModelEventsInstance());
  return *ViewModelEventsInstance();
}

// Meant to run once: a second call would replace the keeper by a new one with no panel and no
// record of the existing tabs.
void InitializeMainViewFactory() {
  ViewModelEventsInstance() = std::make_unique<TViewModelEvents>();
  // A factory registered earlier for the main view model stays in place.
  if (!TViewFactory::GetViewFactoryClass(&TTesseraMainViewModel::staticMetaObject))
    TViewFactory::RegisterViewFactoryClass(TTesseraMainViewFactory::Class());
  RegisterTesseraDataView();
  RegisterSQLViewFactory();
}

// Frees the keeper alone; the registered factories stay registered.
void FinalizeMainViewFactory() { ViewModelEventsInstance().reset(); }
