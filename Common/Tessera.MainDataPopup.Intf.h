// The service through which the main data grids open, or take over, the main window's main-data context menu.
#pragma once

#include "Platform.Types.h"

#include <memory>

class QMenu;

/// The main window's popup menu of the main data grids (Data and SQL tabs): shown at the mouse cursor, or handed
/// to a grid as its own popup menu. The main window panel implements it and serves it through the service
/// registry. Main thread.
class ITesseraMainDataPopup {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{EF9CF393-6C7B-4C70-9D7D-A2799AE7A704}");

  /// Shows the menu at the mouse cursor.
  virtual void Popup() = 0;
  /// The menu itself (owned by the main window).
  virtual QMenu *GetPopupMenu() = 0;

protected:
  ~ITesseraMainDataPopup() = default;
};

/// The registered main-data popup, through `GetService`: raises `Exception` "Service factory not found for
/// {EF9CF393-6C7B-4C70-9D7D-A2799AE7A704}" when no factory serves it.
std::shared_ptr<ITesseraMainDataPopup> TesseraMainDataPopup();
