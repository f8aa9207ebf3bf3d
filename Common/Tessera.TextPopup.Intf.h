// The service through which editors open the main window's text context menu.
#pragma once

#include "Platform.Types.h"

#include <memory>

/// Shows the main window's text popup menu at the mouse cursor. The main window panel implements it and
/// registers it as a service. Main thread.
class ITesseraTextPopup {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{D7483327-3AC9-4ABC-8550-DE434DA99E50}");

  virtual void Popup() = 0;

protected:
  ~ITesseraTextPopup() = default;
};

/// The registered text popup, through `GetService`: raises `Exception` "Service factory not found for
/// {D7483327-3AC9-4ABC-8550-DE434DA99E50}" when no factory serves it.
std::shared_ptr<ITesseraTextPopup> GetTextPopup();
