/*
 * Holds the program's preferences and remembered state in one process-wide object and hands it out
 * as a service. Plain settings go through setters that correct the value where needed and pass it
 * to Change with the property's name; fonts and the three observed lists are announced through
 * their own signals and observers instead. What depends on the views, such as the skin's text
 * colour, comes through an optional hook, which must be installed before the object is made if the
 * first defaults are to use it.
 */
#include "Tessera.Settings.h"

#include "Orlo.System.Rtti.h"

#include <QList>
#include <QPointer>

namespace {

// A function-local static is built on first use, so it does not depend on the initialization order
// of globals elsewhere; the accessors below do the same.
std::shared_ptr<const ITesseraSettingsViewHook> &ViewHook() {
  static std::shared_ptr<const ITesseraSettingsViewHook> Hook;
  return Hook;
}

/// The living settings objects that listen to look-and-feel changes, in creation order.
QList<TTesseraSettings *> &Listeners() {
  static QList<TTesseraSettings *> List;
  return List;
}

std::unique_ptr<TTesseraSettings> &Instance() {
  static std::unique_ptr<TTesseraSettings> Settings;
  return Settings;
}

// Kept apart from Instance, since a repeated InitializeTesseraSettings replaces the object but
// must not register the factory again.
bool &FactoryRegistered() {
  static bool Registered = false;
  return Registered;
}

/// A new owned list of the class registered under ClassName, or a plain owned object list when that class is
/// not registered (yet) or is no object list.
std::unique_ptr<TOrloObjectListBase> CreateListByName(const char *ClassName) {
  if (const QMetaObject *Class = GetClass(QString::fromLatin1(ClassName))) {
    // Created owns the object until the cast succeeds: an instance that is no object list is
    // destroyed here, and a null instance fails the cast as well, both leading to the plain list.
    std::unique_ptr<QObject> Created = CreateClassInstance(Class);
    if (auto *List = dynamic_cast<TOrloObjectListBase *>(Created.get())) {
      Created.release();
      return std::unique_ptr<TOrloObjectListBase>(List);
    }
  }
  return std::make_unique<TOrloObjectListBase>();
}

} // namespace

void SetTesseraSettingsViewHook(std::shared_ptr<const ITesseraSettingsViewHook> Hook) { ViewHook() = std::move(Hook); }

std::shared_ptr<const ITesseraSettingsViewHook> TesseraSettingsViewHook() { return ViewHook(); }

void NotifyLookAndFeelChanged() {
  // A listener may free another one while it adapts: walk a guarded copy.
  QList<QPointer<TTesseraSettings>> Current;
  // If adapting the first object frees the second, the second's QPointer turns null and is
  // skipped; objects created during the walk are not visited.
  for (TTesseraSettings *Settings : Listeners())
    Current.append(Settings);
  for (const QPointer<TTesseraSettings> &Settings : Current)
    if (Settings)
      Settings->LookAndFeelChanged();
}

TTesseraSettings::TTesseraSettings(QObject *Parent)
    : TTesseraBaseSettings(Parent), FApplicationFont(std::make_unique<TFont>()), FMenuFont(std::make_unique<TFont>()),
      FEditorFont(std::make_unique<TFont>()), FPlacements(std::make_unique<TStringList>()),
      FDbCache(CreateListByName("TDbCache")), FColumnsCache(CreateListByName("TColumnsCache")),
      FAutoExtensions(CreateListByName("TExtensionListExt")), FExpandedNodes(std::make_unique<TStringList>()),
      FSQLFiles(std::make_unique<TStringList>()), FDataTransferWizardState(std::make_unique<TStringList>()),
      FHiddenToolbars(std::make_unique<TStringList>()),
      FHighlighters(CreateListByName("TOrloSyntaxHighlighterList")) {
  Listeners().append(this);
  // Runs before the font signals are connected, so this first fill is not announced; Reset applies
  // the font again.
  ApplyIconTitleFont(*FApplicationFont);
  ApplyIconTitleFont(*FMenuFont);
  // Announcing from the font's own signal also covers edits made directly on the font object, not
  // just those through the setters.
  connect(FApplicationFont.get(), &TFont::Changed, this, [this] { Announce("ApplicationFont"); });
  connect(FMenuFont.get(), &TFont::Changed, this, [this] { Announce("MenuFont"); });
  connect(FEditorFont.get(), &TFont::Changed, this, [this] { Announce("EditorFont"); });
  for (TOrloObjectListBase *List : {FDbCache.get(), FColumnsCache.get(), FAutoExtensions.get()})
    List->AddObserver(TOrloCollectionNotifyEvent(this, &TTesseraSettings::CacheNotify));
  // SetDefaults leaves this setting alone, so it gets its starting value here.
  FShowConstraintNames = false;
  Reset();
}

TTesseraSettings::~TTesseraSettings() {
  Listeners().removeAll(this);
  // The lists are freed after this body ends; removing the observers first keeps late
  // notifications from reaching a half-destroyed object. The event must name the same object and
  // method as in the constructor.
  for (TOrloObjectListBase *List : {FDbCache.get(), FColumnsCache.get(), FAutoExtensions.get()})
    List->RemoveObserver(TOrloCollectionNotifyEvent(this, &TTesseraSettings::CacheNotify));
  for (TFont *Font : {FApplicationFont.get(), FMenuFont.get(), FEditorFont.get()})
    disconnect(Font, nullptr, this, nullptr);
}

// Tells the lists apart by address alone; the item and the kind of change are ignored, so every
// notification of a list is announced alike.
void TTesseraSettings::CacheNotify(QObject *Sender, QObject *, TOrloCollectionNotification) {
  if (Sender == FDbCache.get())
    Announce("DbCache");
  else if (Sender == FColumnsCache.get())
    Announce("ColumnsCache");
  else if (Sender == FAutoExtensions.get())
    Announce("AutoExtensions");
}

// The hook's result is ignored: without a hook, or when the system has no such font, Font keeps
// what it held.
void TTesseraSettings::ApplyIconTitleFont(TFont &Font) const {
  if (const auto Hook = ViewHook())
    Hook->GetIconTitleFont(Font);
}

void TTesseraSettings::Reset() { SetDefaults(); }

void TTesseraSettings::SetDefaults() {
  TTesseraBaseSettings::SetDefaults();
  // The application font comes first, as the editor and menu fonts take its size and colour below.
  // If it has size 9, both get 9, whatever size the hook gave the menu font.
  ApplyIconTitleFont(*FApplicationFont);
  ApplyIconTitleFont(*FMenuFont);
  FEditorFont->SetName(QStringLiteral("Courier new"));
  FEditorFont->SetSize(FApplicationFont->Size());
  FEditorFont->SetColor(FApplicationFont->Color());
  FMenuFont->SetSize(FApplicationFont->Size());
  FMenuFont->SetColor(FApplicationFont->Color());
  FLookAndFeel = QStringLiteral("Native");
  SetShowToolbar(true);
  SetLargeToolbarIcons(true);
  SetWordWrap(true);
  SetTabWidth(2);
  SetSmartTabs(true);
  SetHighlightSuspiciousValues(true);
  SetAutoSaveFiles(true);
  SetShowObjectDetails(false);
  SetShowEditButtons(true);
  SetShowRecordCounts(false);
  SetShowSystemTables(false);
  SetShowShadowTables(false);
  SetGroupObjectsByType(false);
  SetGroupObjectsByAttached(false);
  SetShowNullValues(true);
  SetShowHyperlinks(false);
  SetCellSelect(false);
  SetShowCellHints(false);
  SetCellAutoHeight(false);
  SetShowFilter(true);
  SetShowRowid(true);
  SetShowImages(false);
  SetThumbTracking(false);
  SetImmediateEditor(false);
  SetMaxTextSize(1);
  SetShowResults(srGrid);
  SetSingleInstance(false);
  // A constant, not the grids' limit in force: a reset gives the same value at start and during the run.
  SetMaxBlobSize(DefaultMaxBlobSize);
  SetDblClickOpensRecordEditor(false);
  FHiddenToolbars->Clear();
  // The hook appends to the list, so it must be empty first or each reset would add the default
  // set again; without a hook it stays empty.
  FHighlighters->Clear();
  if (const auto Hook = ViewHook())
    Hook->CreateDefaultHighlighters(*FHighlighters);
}

void TTesseraSettings::LookAndFeelChanged() {
  const auto Hook = ViewHook();
  const TColor Color = Hook ? Hook->ContentTextColor() : RGBColor(0, 0, 0);
  // No Announce is needed here: the constructor connected each font's Changed signal to it.
  for (TFont *Font : {FApplicationFont.get(), FMenuFont.get(), FEditorFont.get()})
    Font->SetColor(Color);
}

// Replaces the lines only when they differ. Null counts as an empty list: for a target of three
// lines it removes them and announces Name once, for an empty target it does nothing.
void TTesseraSettings::SetStringList(TStringList &Target, const TStringList *Value, const char *Name) {
  const QStringList Lines = Value ? Value->Lines() : QStringList();
  if (Target.Lines() == Lines)
    return;
  Target.SetLines(Lines);
  Announce(Name);
}

// Null is ignored here, unlike in SetStringList and CopyList, where it empties the target. The
// announcement comes from the font's Changed signal.
void TTesseraSettings::SetFont(TFont &Target, const TFont *Value) {
  if (Value)
    Target.Assign(*Value);
}

// Makes no announcement itself: the list's observer calls CacheNotify, which announces once for
// each notification the list sends.
void TTesseraSettings::CopyList(TOrloObjectListBase &Target, const TOrloObjectListBase *Value) {
  if (Value)
    Target.CopyFrom(*Value);
  else
    Target.Clear();
}

void TTesseraSettings::SetApplicationFont(const TFont *Value) { SetFont(*FApplicationFont, Value); }

void TTesseraSettings::SetMenuFont(const TFont *Value) { SetFont(*FMenuFont, Value); }

void TTesseraSettings::SetEditorFont(const TFont *Value) { SetFont(*FEditorFont, Value); }

void TTesseraSettings::SetShowFilter(bool Value) { Change(FShowFilter, Value, "ShowFilter"); }

void TTesseraSettings::SetCellSelect(bool Value) { Change(FCellSelect, Value, "CellSelect"); }

void TTesseraSettings::SetShowCellHints(bool Value) { Change(FShowCellHints, Value, "ShowCellHints"); }

void TTesseraSettings::SetCellAutoHeight(bool Value) { Change(FCellAutoHeight, Value, "CellAutoHeight"); }

void TTesseraSettings::SetShowImages(bool Value) { Change(FShowImages, Value, "ShowImages"); }

void TTesseraSettings::SetShowNullValues(bool Value) { Change(FShowNullValues, Value, "ShowNullValues"); }

void TTesseraSettings::SetShowHyperlinks(bool Value) { Change(FShowHyperlinks, Value, "ShowHyperlinks"); }

void TTesseraSettings::SetThumbTracking(bool Value) { Change(FThumbTracking, Value, "ThumbTracking"); }

// Zero and negative values become 1: -5 is stored as 1, while 20 stays 20.
void TTesseraSettings::SetMaxTextSize(int Value) { Change(FMaxTextSize, Value <= 0 ? 1 : Value, "MaxTextSize"); }

void TTesseraSettings::SetShowResults(TShowResults Value) { Change(FShowResults, Value, "ShowResults"); }

void TTesseraSettings::SetWordWrap(bool Value) { Change(FWordWrap, Value, "WordWrap"); }

void TTesseraSettings::SetTabWidth(int Value) { Change(FTabWidth, qMax(Value, 2), "TabWidth"); }

void TTesseraSettings::SetAutoSaveFiles(bool Value) { Change(FAutoSaveFiles, Value, "AutoSaveFiles"); }

void TTesseraSettings::SetShowEditButtons(bool Value) { Change(FShowEditButtons, Value, "ShowEditButtons"); }

void TTesseraSettings::SetHighlightSuspiciousValues(bool Value) {
  Change(FHighlightSuspiciousValues, Value, "HighlightSuspiciousValues");
}

void TTesseraSettings::SetLargeToolbarIcons(bool Value) { Change(FLargeToolbarIcons, Value, "LargeToolbarIcons"); }

void TTesseraSettings::SetSmartTabs(bool Value) { Change(FSmartTabs, Value, "SmartTabs"); }

// Null, or a list that SameObject finds equal, leaves everything as it is. This list has no
// observer here, so the change is announced explicitly, after the copy is complete.
void TTesseraSettings::SetHighlighters(const TOrloObjectListBase *Value) {
  if (!Value || SameObject(Value, FHighlighters.get()))
    return;
  CopyObject(Value, FHighlighters.get());
  Announce("Highlighters");
}

void TTesseraSettings::SetImmediateEditor(bool Value) { Change(FImmediateEditor, Value, "ImmediateEditor"); }

void TTesseraSettings::SetSingleInstance(bool Value) { Change(FSingleInstance, Value, "SingleInstance"); }

void TTesseraSettings::SetSQLFiles(const TStringList *Value) { SetStringList(*FSQLFiles, Value, "SQLFiles"); }

void TTesseraSettings::SetScriptLanguage(const QString &Value) { Change(FScriptLanguage, Value, "ScriptLanguage"); }

void TTesseraSettings::SetScriptFile(const QString &Value) { Change(FScriptFile, Value, "ScriptFile"); }

void TTesseraSettings::SetExpandedNodes(const TStringList *Value) {
  SetStringList(*FExpandedNodes, Value, "ExpandedNodes");
}

void TTesseraSettings::SetLookAndFeel(const QString &Value) { Change(FLookAndFeel, Value, "LookAndFeel"); }

void TTesseraSettings::SetShowObjectDetails(bool Value) { Change(FShowObjectDetails, Value, "ShowObjectDetails"); }

void TTesseraSettings::SetShowRecordCounts(bool Value) { Change(FShowRecordCounts, Value, "ShowRecordCounts"); }

void TTesseraSettings::SetGroupObjectsByType(bool Value) { Change(FGroupObjectsByType, Value, "GroupObjectsByType"); }

void TTesseraSettings::SetShowSystemTables(bool Value) { Change(FShowSystemTables, Value, "ShowSystemTables"); }

void TTesseraSettings::SetShowShadowTables(bool Value) { Change(FShowShadowTables, Value, "ShowShadowTables"); }

void TTesseraSettings::SetShowConstraintNames(bool Value) {
  Change(FShowConstraintNames, Value, "ShowConstraintNames");
}

void TTesseraSettings::SetDataTransferWizardState(const TStringList *Value) {
  SetStringList(*FDataTransferWizardState, Value, "DataTransferWizardState");
}

void TTesseraSettings::SetHiddenToolbars(const TStringList *Value) {
  SetStringList(*FHiddenToolbars, Value, "HiddenToolbars");
}

void TTesseraSettings::SetDbCache(const TOrloObjectListBase *Value) { CopyList(*FDbCache, Value); }

void TTesseraSettings::SetAutoExtensions(const TOrloObjectListBase *Value) { CopyList(*FAutoExtensions, Value); }

void TTesseraSettings::SetColumnsCache(const TOrloObjectListBase *Value) { CopyList(*FColumnsCache, Value); }

void TTesseraSettings::SetPlacements(const TStringList &Value) { SetStringList(*FPlacements, &Value, "Placements"); }

void TTesseraSettings::SetShowToolbar(bool Value) { Change(FShowToolbar, Value, "ShowToolbar"); }

void TTesseraSettings::SetMaxBlobSize(int Value) {
  // Change receives the clamped value: 500 becomes 1000 and 2000000 becomes 1000000.
  Change(FMaxBlobSize, qBound(1000, Value, 1000000), "MaxBlobSize");
}

void TTesseraSettings::SetDblClickOpensRecordEditor(bool Value) {
  Change(FDblClickOpensRecordEditor, Value, "DblClickOpensRecordEditor");
}

void TTesseraSettings::SetGroupObjectsByAttached(bool Value) {
  Change(FGroupObjectsByAttached, Value, "GroupObjectsByAttached");
}

// Reads Instance at each call, so a factory registered once serves whichever object currently
// exists. Callers must drop their references before FinalizeTesseraSettings, since holding one
// does not keep the object alive.
std::shared_ptr<IInterface> TTesseraSettingsServiceFactory::CreateService() const {
  TTesseraSettings *Settings = Instance().get();
  if (!Settings)
    return nullptr;
  // The object lives from start-up to shutdown; the references handed out do not own it.
  return std::shared_ptr<IInterface>(static_cast<IInterface *>(Settings), [](IInterface *) {});
}

TServiceClass TTesseraSettingsServiceFactory::ClassType() const {
  return TServiceClass::Of<TTesseraSettings, IKeyValueSettings, ITesseraBaseSettings, IPersistedProperties,
                           IResetable, ITesseraStartupSettings, ITesseraUISettings, ITesseraDbCacheSettings,
                           IPlacementSettings, IUISettings>();
}

TTesseraSettings *TesseraSettings() { return Instance().get(); }

void InitializeTesseraSettings() {
  RegisterClass<TTesseraSettings>();
  // The new object is fully built before it replaces a former one, so TesseraSettings does not
  // return it while its constructor runs.
  Instance() = std::make_unique<TTesseraSettings>();
  if (FactoryRegistered())
    return;
  FactoryRegistered() = true;
  RegisterServiceFactory<TTesseraSettingsServiceFactory>();
}

void FinalizeTesseraSettings() {
  // The pointer is already null while the destructor runs, so code called from there gets null
  // from TesseraSettings.
  Instance().reset();
  // A later initialization (tests, which drop their registrations) registers the factory again; a factory left
  // from before answers for the same object, so a second one does no harm.
  FactoryRegistered() = false;
  UnregisterClass(&TTesseraSettings::staticMetaObject);
}
