// The main window's commands and menus as declarations: every action with its caption, image, shortcut and
// handler, and the eleven menus item by item.
#pragma once

#include "Orlo.UI.Actions.h"

#include <vector>

class QObject;
class TOrloMenu;

/// Modifier bits of a shortcut code.
inline constexpr TShortCut ScShift = 0x2000;
inline constexpr TShortCut ScCtrl = 0x4000;
inline constexpr TShortCut ScAlt = 0x8000;

/// One action of the main window. Handler is the name of the published method (taking the sender) that runs
/// it, or null for an action whose handler another view model binds later by name.
struct TActionDeclaration {
  const char *Name;
  const char *Caption;
  const char *ImageName;
  TShortCut Shortcut;
  const char *Handler;
};

/// The 126 actions in declaration order.
const std::vector<TActionDeclaration> &ActionDeclarations();

enum class TMenuEntryKind { Item, Separator, SubItem };

/// One item of a menu declaration. An item without action is a top-level entry holding items; a sub-item
/// holds items of its own (or is filled at run time). An empty Caption shows the action's.
struct TMenuEntry {
  TMenuEntryKind Kind;
  const char *Name;
  const char *ParentName;
  const char *ActionName;
  const char *Caption;
  const char *ImageName;
};

/// The eleven menus the main view model declares.
enum class TMenuKind {
  MainMenu,
  ToolbarMenu,
  TreePopupMenu,
  MainDataPopupMenu,
  DataPopupMenu,
  SQLPopupMenu,
  SQLTabPopupMenu,
  ScriptingPopupMenu,
  ScriptingOutputPopupMenu,
  TextPopupMenu,
  ExtensionPopupMenu,
};

/// The items of one menu, in display order.
const std::vector<TMenuEntry> &MenuDeclarations(TMenuKind Kind);

/// Clears List and adds every action inside one update bracket, captions localized (the four statement-template
/// captions "SELECT", "UPDATE", "INSERT" and "DELETE" stay as they are). An action runs the published method of
/// Handlers named by its declaration; an action whose method Handlers does not publish (yet), or which is bound
/// later by name, gets no handler and is disabled with the reason "\"<caption>\" is not available in this version.",
/// so that it never looks like a command that does nothing.
void DeclareActions(TOrloActionList &List, QObject *Handlers);

/// Clears Menu and adds the items of Kind inside one update bracket, captions localized as for the actions.
void DeclareMenu(TOrloMenu &Menu, TMenuKind Kind);
