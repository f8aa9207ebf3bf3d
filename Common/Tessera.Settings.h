// The settings object: every preference and piece of remembered state of the program, handed out as a
// process-wide service under nine interfaces.
#pragma once

#include "Tessera.BaseSettings.h"
#include "Tessera.DbCacheSettings.Intf.h"
#include "Tessera.StartupSettings.Intf.h"
#include "Tessera.UISettings.Intf.h"

#include "Orlo.Graphics.Font.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.ObjectEditor.h"
#include "Orlo.UI.Settings.Intf.h"

#include <memory>

/// What only the views can tell the settings object: the system's icon-title font, the current skin's text
/// colour and the default highlighter set. The views install one with `SetTesseraSettingsViewHook`; without
/// one, the fonts keep their own defaults, the skin's text colour is black and the default highlighter set is
/// empty. Main thread.
class ITesseraSettingsViewHook {
public:
  virtual ~ITesseraSettingsViewHook() = default;
  /// Fills Font from the system's icon-title font; false, with Font unchanged, when the system has none.
  virtual bool GetIconTitleFont(TFont &Font) const = 0;
  /// The current skin's default content text colour ($00BBGGRR); the platform's window-text colour when no
  /// skin is active.
  virtual TColor ContentTextColor() const = 0;
  /// Appends the default highlighter set to List (empty when called).
  virtual void CreateDefaultHighlighters(TOrloObjectListBase &List) const = 0;
};

/// Installs Hook (empty: none) for the settings objects made from now on and for every later
/// `NotifyLookAndFeelChanged`. Main thread.
void SetTesseraSettingsViewHook(std::shared_ptr<const ITesseraSettingsViewHook> Hook);
/// The installed hook, or empty.
std::shared_ptr<const ITesseraSettingsViewHook> TesseraSettingsViewHook();
/// The look-and-feel listener: the views call it whenever the skin or palette changed or is going away; every
/// living `TTesseraSettings` then takes the skin's text colour into its three fonts (`LookAndFeelChanged`).
void NotifyLookAndFeelChanged();

/// The whole settings object: the settings of `TTesseraBaseSettings` followed by 44 user-interface settings,
/// in the order of the settings file. Change rules as in the base class; in addition the font changes are
/// announced under the font's name, and every notification of the three remembered lists (`DbCache`,
/// `ColumnsCache`, `AutoExtensions`) under the list's name. While it lives it listens to look-and-feel
/// changes (`NotifyLookAndFeelChanged`). The process-wide object is made by `InitializeTesseraSettings`; a
/// second one is the editing copy of the Options dialog (`CloneObject`). Main thread only.
///
/// The remembered lists and the highlighter list are made by class name ("TDbCache", "TExtensionListExt",
/// "TColumnsCache", "TOrloSyntaxHighlighterList") when that class is registered for creation, otherwise as
/// plain owned object lists.
class TTesseraSettings : public TTesseraBaseSettings,
                         public IResetable,
                         public ITesseraStartupSettings,
                         public ITesseraUISettings,
                         public ITesseraDbCacheSettings,
                         public IPlacementSettings,
                         public IUISettings {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties",
              "ApplicationFont,MenuFont,EditorFont,DataTransferWizardState,Placements,DbCache,AutoExtensions,"
              "ExpandedNodes,SQLFiles,ColumnsCache,HiddenToolbars,Highlighters")
  Q_PROPERTY(TFont *ApplicationFont READ ApplicationFont WRITE SetApplicationFont)
  Q_PROPERTY(TFont *MenuFont READ MenuFont WRITE SetMenuFont)
  Q_PROPERTY(TFont *EditorFont READ EditorFont WRITE SetEditorFont)
  Q_PROPERTY(bool ShowToolbar READ ShowToolbar WRITE SetShowToolbar)
  Q_PROPERTY(bool LargeToolbarIcons READ LargeToolbarIcons WRITE SetLargeToolbarIcons)
  Q_PROPERTY(QString LookAndFeel READ LookAndFeel WRITE SetLookAndFeel)
  Q_PROPERTY(bool ShowFilter READ ShowFilter WRITE SetShowFilter)
  Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
  Q_PROPERTY(bool ShowCellHints READ ShowCellHints WRITE SetShowCellHints)
  Q_PROPERTY(bool CellAutoHeight READ CellAutoHeight WRITE SetCellAutoHeight)
  Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
  Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
  Q_PROPERTY(bool ShowEditButtons READ ShowEditButtons WRITE SetShowEditButtons)
  Q_PROPERTY(bool ShowNullValues READ ShowNullValues WRITE SetShowNullValues)
  Q_PROPERTY(bool ShowHyperlinks READ ShowHyperlinks WRITE SetShowHyperlinks)
  Q_PROPERTY(OrloUISettings::TShowResults ShowResults READ ShowResults WRITE SetShowResults)
  Q_PROPERTY(bool ThumbTracking READ ThumbTracking WRITE SetThumbTracking)
  Q_PROPERTY(int MaxTextSize READ MaxTextSize WRITE SetMaxTextSize)
  Q_PROPERTY(bool HighlightSuspiciousValues READ HighlightSuspiciousValues WRITE SetHighlightSuspiciousValues)
  Q_PROPERTY(bool DblClickOpensRecordEditor READ DblClickOpensRecordEditor WRITE SetDblClickOpensRecordEditor)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
  Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
  Q_PROPERTY(bool SmartTabs READ SmartTabs WRITE SetSmartTabs)
  Q_PROPERTY(bool SingleInstance READ SingleInstance WRITE SetSingleInstance)
  Q_PROPERTY(bool ShowObjectDetails READ ShowObjectDetails WRITE SetShowObjectDetails)
  Q_PROPERTY(bool ShowRecordCounts READ ShowRecordCounts WRITE SetShowRecordCounts)
  Q_PROPERTY(bool AutoSaveFiles READ AutoSaveFiles WRITE SetAutoSaveFiles)
  Q_PROPERTY(bool GroupObjectsByType READ GroupObjectsByType WRITE SetGroupObjectsByType)
  Q_PROPERTY(bool GroupObjectsByAttached READ GroupObjectsByAttached WRITE SetGroupObjectsByAttached)
  Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
  Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)
  Q_PROPERTY(bool ShowConstraintNames READ ShowConstraintNames WRITE SetShowConstraintNames)
  Q_PROPERTY(TStringList *DataTransferWizardState READ DataTransferWizardState WRITE SetDataTransferWizardState)
  Q_PROPERTY(TStringList *Placements READ Placements)
  Q_PROPERTY(TOrloObjectListBase *DbCache READ DbCache WRITE SetDbCache)
  Q_PROPERTY(TOrloObjectListBase *AutoExtensions READ AutoExtensions WRITE SetAutoExtensions)
  Q_PROPERTY(TStringList *ExpandedNodes READ ExpandedNodes WRITE SetExpandedNodes)
  Q_PROPERTY(TStringList *SQLFiles READ SQLFiles WRITE SetSQLFiles)
  Q_PROPERTY(TOrloObjectListBase *ColumnsCache READ ColumnsCache WRITE SetColumnsCache)
  Q_PROPERTY(QString ScriptLanguage READ ScriptLanguage WRITE SetScriptLanguage)
  Q_PROPERTY(QString ScriptFile READ ScriptFile WRITE SetScriptFile)
  Q_PROPERTY(TStringList *HiddenToolbars READ HiddenToolbars WRITE SetHiddenToolbars)
  Q_PROPERTY(TOrloObjectListBase *Highlighters READ Highlighters WRITE SetHighlighters)
  Q_PROPERTY(bool ImmediateEditor READ ImmediateEditor WRITE SetImmediateEditor)
public:
  /// The largest BLOB size a grid cell loads after `SetDefaults`.
  static constexpr int DefaultMaxBlobSize = 100000;

  /// Starts listening to look-and-feel changes, creates the fonts (the application and menu fonts from the
  /// icon-title font) and lists, then `Reset`.
  Q_INVOKABLE explicit TTesseraSettings(QObject *Parent = nullptr);
  /// Stops listening and observing, then frees every owned list and font; observers are not told.
  ~TTesseraSettings() override;

  /// The inherited defaults, then the fonts, `LookAndFeel` "Native" (not announced), the user-interface
  /// settings through their setters, `HiddenToolbars` emptied and `Highlighters` refilled with the default set.
  /// Settings marked as kept (recent lists, remembered databases, placements, stored values, `SortDatabases`,
  /// `ShowConstraintNames`, `DefaultEncryptionKey`, `SQLiteLibrary` and the like) stay as they are.
  void SetDefaults() override;

  // IResetable
  /// `SetDefaults`.
  void Reset() override;

  /// The look-and-feel listener's work: sets the colour of the three fonts to the hook's content text colour
  /// (black without a hook); each font whose colour changes is announced under its name.
  void LookAndFeelChanged();

  // IUISettings
  void SetApplicationFont(const TFont *Value) override;
  void SetMenuFont(const TFont *Value) override;
  void SetEditorFont(const TFont *Value) override;
  TFont *ApplicationFont() const override { return FApplicationFont.get(); }
  TFont *MenuFont() const override { return FMenuFont.get(); }
  TFont *EditorFont() const override { return FEditorFont.get(); }
  bool ShowFilter() const override { return FShowFilter; }
  void SetShowFilter(bool Value) override;
  bool CellSelect() const override { return FCellSelect; }
  void SetCellSelect(bool Value) override;
  bool ShowCellHints() const override { return FShowCellHints; }
  void SetShowCellHints(bool Value) override;
  bool CellAutoHeight() const override { return FCellAutoHeight; }
  void SetCellAutoHeight(bool Value) override;
  bool ShowImages() const override { return FShowImages; }
  void SetShowImages(bool Value) override;
  bool ShowNullValues() const override { return FShowNullValues; }
  void SetShowNullValues(bool Value) override;
  bool ShowHyperlinks() const override { return FShowHyperlinks; }
  void SetShowHyperlinks(bool Value) override;
  bool ThumbTracking() const override { return FThumbTracking; }
  void SetThumbTracking(bool Value) override;
  int MaxTextSize() const override { return FMaxTextSize; }
  TShowResults ShowResults() const override { return FShowResults; }
  void SetMaxTextSize(int Value) override;
  void SetShowResults(TShowResults Value) override;
  bool WordWrap() const override { return FWordWrap; }
  void SetWordWrap(bool Value) override;
  int TabWidth() const override { return FTabWidth; }
  void SetTabWidth(int Value) override;
  bool AutoSaveFiles() const override { return FAutoSaveFiles; }
  void SetAutoSaveFiles(bool Value) override;
  bool ShowEditButtons() const override { return FShowEditButtons; }
  void SetShowEditButtons(bool Value) override;
  bool HighlightSuspiciousValues() const override { return FHighlightSuspiciousValues; }
  void SetHighlightSuspiciousValues(bool Value) override;
  bool LargeToolbarIcons() const override { return FLargeToolbarIcons; }
  void SetLargeToolbarIcons(bool Value) override;
  bool SmartTabs() const override { return FSmartTabs; }
  void SetSmartTabs(bool Value) override;
  TOrloObjectListBase *Highlighters() const override { return FHighlighters.get(); }
  void SetHighlighters(const TOrloObjectListBase *Value) override;
  bool ImmediateEditor() const override { return FImmediateEditor; }
  void SetImmediateEditor(bool Value) override;

  // ITesseraStartupSettings
  bool SingleInstance() const override { return FSingleInstance; }
  void SetSingleInstance(bool Value) override;
  void SetSQLFiles(const TStringList *Value) override;
  TStringList *SQLFiles() const override { return FSQLFiles.get(); }
  QString ScriptLanguage() const override { return FScriptLanguage; }
  void SetScriptLanguage(const QString &Value) override;
  QString ScriptFile() const override { return FScriptFile; }
  void SetScriptFile(const QString &Value) override;

  // ITesseraUISettings
  TStringList *ExpandedNodes() const override { return FExpandedNodes.get(); }
  void SetExpandedNodes(const TStringList *Value) override;
  QString LookAndFeel() const override { return FLookAndFeel; }
  void SetLookAndFeel(const QString &Value) override;
  bool ShowObjectDetails() const override { return FShowObjectDetails; }
  void SetShowObjectDetails(bool Value) override;
  bool ShowRecordCounts() const override { return FShowRecordCounts; }
  void SetShowRecordCounts(bool Value) override;
  bool GroupObjectsByType() const override { return FGroupObjectsByType; }
  void SetGroupObjectsByType(bool Value) override;
  bool ShowSystemTables() const override { return FShowSystemTables; }
  void SetShowSystemTables(bool Value) override;
  bool ShowShadowTables() const override { return FShowShadowTables; }
  void SetShowShadowTables(bool Value) override;
  bool ShowConstraintNames() const override { return FShowConstraintNames; }
  void SetShowConstraintNames(bool Value) override;
  TStringList *DataTransferWizardState() const override { return FDataTransferWizardState.get(); }
  void SetDataTransferWizardState(const TStringList *Value) override;
  TStringList *HiddenToolbars() const override { return FHiddenToolbars.get(); }
  void SetHiddenToolbars(const TStringList *Value) override;

  // ITesseraDbCacheSettings
  void SetDbCache(const TOrloObjectListBase *Value) override;
  TOrloObjectListBase *DbCache() const override { return FDbCache.get(); }
  void SetAutoExtensions(const TOrloObjectListBase *Value) override;
  TOrloObjectListBase *AutoExtensions() const override { return FAutoExtensions.get(); }
  TOrloObjectListBase *ColumnsCache() const override { return FColumnsCache.get(); }
  void SetColumnsCache(const TOrloObjectListBase *Value) override;

  // IPlacementSettings
  TStringList *GetPlacements() override { return FPlacements.get(); }
  void SetPlacements(const TStringList &Value) override;
  /// Window placements by form name (owned).
  TStringList *Placements() const { return FPlacements.get(); }

  /// The main toolbar is visible.
  bool ShowToolbar() const { return FShowToolbar; }
  void SetShowToolbar(bool Value);
  /// Largest BLOB loaded into a grid cell, in bytes (1000 to 1000000).
  int MaxBlobSize() const { return FMaxBlobSize; }
  /// Stores Value clamped to 1000 ... 1000000.
  void SetMaxBlobSize(int Value);
  /// A double click in a grid opens the record editor.
  bool DblClickOpensRecordEditor() const { return FDblClickOpensRecordEditor; }
  void SetDblClickOpensRecordEditor(bool Value);
  /// The object tree groups objects under their attached database.
  bool GroupObjectsByAttached() const { return FGroupObjectsByAttached; }
  void SetGroupObjectsByAttached(bool Value);

  /// The stored form of `Highlighters` as the settings file held it (the member's JSON text), kept while the
  /// highlighter list cannot read that form itself; the settings file is then written with it unchanged. Empty
  /// when there is none. Not a setting: never announced, copied, compared or reset.
  QString StoredHighlighters() const { return FStoredHighlighters; }
  void SetStoredHighlighters(const QString &Value) { FStoredHighlighters = Value; }

private:
  void CacheNotify(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);
  void ApplyIconTitleFont(TFont &Font) const;
  void SetStringList(TStringList &Target, const TStringList *Value, const char *Name);
  void SetFont(TFont &Target, const TFont *Value);
  void CopyList(TOrloObjectListBase &Target, const TOrloObjectListBase *Value);

  std::unique_ptr<TFont> FApplicationFont;
  std::unique_ptr<TFont> FMenuFont;
  std::unique_ptr<TFont> FEditorFont;
  std::unique_ptr<TStringList> FPlacements;
  std::unique_ptr<TOrloObjectListBase> FDbCache;
  std::unique_ptr<TOrloObjectListBase> FColumnsCache;
  std::unique_ptr<TOrloObjectListBase> FAutoExtensions;
  std::unique_ptr<TStringList> FExpandedNodes;
  std::unique_ptr<TStringList> FSQLFiles;
  std::unique_ptr<TStringList> FDataTransferWizardState;
  std::unique_ptr<TStringList> FHiddenToolbars;
  std::unique_ptr<TOrloObjectListBase> FHighlighters;
  bool FShowToolbar = false;
  bool FLargeToolbarIcons = false;
  QString FLookAndFeel;
  bool FShowFilter = false;
  bool FCellSelect = false;
  bool FShowCellHints = false;
  bool FCellAutoHeight = false;
  bool FShowImages = false;
  int FMaxBlobSize = DefaultMaxBlobSize;
  bool FShowEditButtons = false;
  bool FShowNullValues = false;
  bool FShowHyperlinks = false;
  TShowResults FShowResults = srGrid;
  bool FThumbTracking = false;
  int FMaxTextSize = 1;
  bool FHighlightSuspiciousValues = false;
  bool FDblClickOpensRecordEditor = false;
  bool FWordWrap = false;
  int FTabWidth = 2;
  bool FSmartTabs = false;
  bool FSingleInstance = false;
  bool FShowObjectDetails = false;
  bool FShowRecordCounts = false;
  bool FAutoSaveFiles = false;
  bool FGroupObjectsByType = false;
  bool FGroupObjectsByAttached = false;
  bool FShowSystemTables = false;
  bool FShowShadowTables = false;
  bool FShowConstraintNames = false;
  QString FScriptLanguage;
  QString FScriptFile;
  bool FImmediateEditor = false;
  QString FStoredHighlighters;
};

/// The service factory of the settings: its class is `TTesseraSettings` with its nine interfaces, and its
/// service the process-wide object (empty while there is none).
class TTesseraSettingsServiceFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override;
  TServiceClass ClassType() const override;
};

/// The process-wide settings object, or null before `InitializeTesseraSettings` and after
/// `FinalizeTesseraSettings`. Main thread.
TTesseraSettings *TesseraSettings();
/// Registers `TTesseraSettings` for creation by name, creates the process-wide object (defaults applied) and,
/// the first time, registers `TTesseraSettingsServiceFactory`, so that every settings interface resolves to
/// that object. Needs `RegisterOrloData` and the file-association class (`InitializeFileAssociations`). The
/// program then reads the settings file with `LoadTesseraSettings`, and writes it with `SaveTesseraSettings`
/// right before `FinalizeTesseraSettings` (Tessera.SettingsFile.h); neither happens here.
void InitializeTesseraSettings();
/// Frees the process-wide object (the service is then absent) and forgets the class.
void FinalizeTesseraSettings();
