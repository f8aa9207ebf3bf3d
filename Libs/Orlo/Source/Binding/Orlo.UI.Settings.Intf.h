// What the user-interface framework asks of the settings object: fonts, grid and editor options, toolbar
// options and remembered placements; and how results are shown.
#pragma once

#include "Platform.Types.h"

#include <QObject>

#include <memory>

class TFont;
class TOrloObjectListBase;
class TStringList;

// A Qt namespace only so that reflection knows the value names ("srGrid"); used unqualified.
namespace OrloUISettings {
Q_NAMESPACE

/// Whether a tab shows its rows in the data grid or as a column-aligned text table.
enum TShowResults : quint8 { srGrid, srText };
Q_ENUM_NS(TShowResults)
} // namespace OrloUISettings

using OrloUISettings::TShowResults;
using enum OrloUISettings::TShowResults;

/// The settings object as the views see it: the three fonts, the grid and editor options. Getters answer the
/// current value; setters apply the setting's limit and announce the property's published name when the value
/// changed (fonts and highlighters: when the new value differs). Object values stay owned by the settings
/// object; setters copy them in. The object behind it also publishes `ShowToolbar` (announced), the source of
/// every toolbar's visibility binding. Reached through `UISettings`. Main thread.
class IUISettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{F263D053-1D41-4F9A-9A7F-8C962A04B33C}");
  virtual ~IUISettings() = default;

  virtual void SetApplicationFont(const TFont *Value) = 0;
  virtual void SetMenuFont(const TFont *Value) = 0;
  virtual void SetEditorFont(const TFont *Value) = 0;
  /// Font of the windows and controls.
  virtual TFont *ApplicationFont() const = 0;
  /// Font of menus and bars.
  virtual TFont *MenuFont() const = 0;
  /// Font of the SQL and script editors.
  virtual TFont *EditorFont() const = 0;
  virtual bool ShowFilter() const = 0;
  virtual void SetShowFilter(bool Value) = 0;
  virtual bool CellSelect() const = 0;
  virtual void SetCellSelect(bool Value) = 0;
  virtual bool ShowCellHints() const = 0;
  virtual void SetShowCellHints(bool Value) = 0;
  virtual bool CellAutoHeight() const = 0;
  virtual void SetCellAutoHeight(bool Value) = 0;
  virtual bool ShowImages() const = 0;
  virtual void SetShowImages(bool Value) = 0;
  virtual bool ShowNullValues() const = 0;
  virtual void SetShowNullValues(bool Value) = 0;
  virtual bool ShowHyperlinks() const = 0;
  virtual void SetShowHyperlinks(bool Value) = 0;
  virtual bool ThumbTracking() const = 0;
  virtual void SetThumbTracking(bool Value) = 0;
  /// Budget of the results-as-text output in MiB (at least 1).
  virtual int MaxTextSize() const = 0;
  virtual TShowResults ShowResults() const = 0;
  /// Values of 0 or less are stored as 1.
  virtual void SetMaxTextSize(int Value) = 0;
  virtual void SetShowResults(TShowResults Value) = 0;
  virtual bool WordWrap() const = 0;
  virtual void SetWordWrap(bool Value) = 0;
  /// Tab width of editors (at least 2).
  virtual int TabWidth() const = 0;
  /// Values below 2 are stored as 2.
  virtual void SetTabWidth(int Value) = 0;
  virtual bool AutoSaveFiles() const = 0;
  virtual void SetAutoSaveFiles(bool Value) = 0;
  virtual bool ShowEditButtons() const = 0;
  virtual void SetShowEditButtons(bool Value) = 0;
  virtual bool HighlightSuspiciousValues() const = 0;
  virtual void SetHighlightSuspiciousValues(bool Value) = 0;
  /// True when toolbars show large icons.
  virtual bool LargeToolbarIcons() const = 0;
  virtual void SetLargeToolbarIcons(bool Value) = 0;
  virtual bool SmartTabs() const = 0;
  virtual void SetSmartTabs(bool Value) = 0;
  /// The editor highlighter schemes (an owned list).
  virtual TOrloObjectListBase *Highlighters() const = 0;
  /// Copies Value's schemes in unless they equal the current ones.
  virtual void SetHighlighters(const TOrloObjectListBase *Value) = 0;
  virtual bool ImmediateEditor() const = 0;
  virtual void SetImmediateEditor(bool Value) = 0;
};

/// The settings' name=value list of window placements. Main thread.
class IPlacementSettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{80B652B5-549C-4CED-9206-6DA064889FBB}");
  virtual ~IPlacementSettings() = default;
  /// The list itself, owned by the settings object; callers change entries in place.
  virtual TStringList *GetPlacements() = 0;
  /// Copies Value in and announces "Placements" (nothing when the lines are the same).
  virtual void SetPlacements(const TStringList &Value) = 0;
};

/// The settings object as `IUISettings`, through `GetService`: raises `Exception` "Service factory not found for
/// {F263D053-1D41-4F9A-9A7F-8C962A04B33C}" when nothing serves it, and `EIntfCastError` "Interface not
/// supported" when the service object does not implement it.
std::shared_ptr<IUISettings> UISettings();
