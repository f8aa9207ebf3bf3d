// The service through which data grids open, or take over, the main window's data context menu.
#pragma once

#include "Platform.Types.h"

#include <memory>

class QMenu;

/// The main window's data-grid popup menu: shown at the mouse cursor, or handed to a grid as its own popup menu.
/// The main window panel implements it and serves it through the service registry. Main thread.
class ITesseraDataPopup {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{2C3A88CB-7084-4ABC-8733-599D9D6A84B8}");

  /// Shows the menu at the mouse cursor.
  virtual void Popup() = 0;
  /// The menu itself (owned by the main window).
  virtual QMenu *GetPopupMenu() = 0;

protected:
  ~ITesseraDataPopup() = default;
};

/// The registered data popup, through `GetService`: raises `Exception` "Service factory not found for
/// {2C3A88CB-7084-4ABC-8733-599D9D6A84B8}" when no factory serves it.
std::shared_ptr<ITesseraDataPopup> TesseraDataPopup();
