// What the user-interface framework asks of the settings object: toolbar options and remembered placements.
#pragma once

#include "Platform.Types.h"

class TStringList;

/// The settings object as the toolbars see it. The object behind it also publishes `ShowToolbar` (announced),
/// the source of every toolbar's visibility binding.
class IUISettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{F263D053-1D41-4F9A-9A7F-8C962A04B33C}");
  virtual ~IUISettings() = default;
  /// True when toolbars show large icons.
  virtual bool GetLargeToolbarIcons() = 0;
};

/// The settings' name=value list of window placements. Main thread.
class IPlacementSettings {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{80B652B5-549C-4CED-9206-6DA064889FBB}");
  virtual ~IPlacementSettings() = default;
  /// The list itself, owned by the settings object; callers change entries in place.
  virtual TStringList *GetPlacements() = 0;
  /// Copies Value in and announces "Placements".
  virtual void SetPlacements(const TStringList &Value) = 0;
};
