// Declared actions and menus made real: QActions, the menu bar, toolbars, popup menus, recent-file lists and
// one shortcut dispatcher per window.
#pragma once

#include "Orlo.UI.Actions.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QStringList>

#include <functional>

class QMenu;
class QMenuBar;
class QShortcut;
class QToolBar;
class QWidget;
class TOrloMenu;

/// The Qt key sequence of a VCL shortcut code (virtual key in the low byte, Shift 0x2000, Ctrl 0x4000,
/// Alt 0x8000); empty for 0 or an unknown key.
QKeySequence ShortCutToKeySequence(TShortCut ShortCut);

/// A window's command: the Qt action made for a declared `TOrloAction`, with the published names the bindings
/// use. It carries no Qt shortcut itself: the window's `TShortcutDispatcher` fires it, and menus show the key
/// after the caption. Its tooltip and status tip are the reason it is disabled when it has one, else its hint,
/// else its caption.
class TBarAction : public QAction {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(QString DisabledReason READ DisabledReason WRITE SetDisabledReason)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
  Q_PROPERTY(TShortCut ShortCut READ ShortCut WRITE SetShortCut)
public:
  explicit TBarAction(QObject *Parent = nullptr);
  ~TBarAction() override;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString &Value);
  QString Hint() const { return FHint; }
  void SetHint(const QString &Value);
  QString DisabledReason() const { return FDisabledReason; }
  void SetDisabledReason(const QString &Value);
  /// The text shown as tooltip and status text: the reason, else the hint, else the caption.
  QString ShownHint() const;
  /// The text a menu entry shows as its tooltip: the reason or the hint; empty when only the caption would
  /// repeat what the entry says.
  QString MenuHint() const;
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  /// `ShortCutToKeySequence(ShortCut())`.
  QKeySequence KeySequence() const { return ShortCutToKeySequence(FShortCut); }

private:
  void UpdateText();
  void UpdateHint();

  QString FCaption;
  QString FHint;
  QString FDisabledReason;
  TShortCut FShortCut = 0;
};

/// A menu entry or toolbar button named after its declaration. With an action it shows the action's caption
/// (or its own, when the declaration gives one), image, enabled and visible state and triggers the action.
class TBarItem : public QAction {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool BeginGroup READ BeginGroup WRITE SetBeginGroup)
public:
  explicit TBarItem(QObject *Parent = nullptr);
  ~TBarItem() override;
  QString Caption() const { return text(); }
  void SetCaption(const QString &Value) { setText(Value); }
  bool BeginGroup() const { return FBeginGroup; }
  void SetBeginGroup(bool Value) { FBeginGroup = Value; }
  TBarAction *Action() const { return FAction.data(); }
  /// Follows Action (null: none). With FixedCaption the item keeps its own caption.
  void SetAction(TBarAction *Action, bool FixedCaption, bool ImageOnly);

private:
  void Sync();

  QPointer<TBarAction> FAction;
  bool FFixedCaption = false;
  bool FImageOnly = false;
  bool FBeginGroup = false;
};

/// One per window: fires the window's actions by key. When several enabled actions share a key, the one whose
/// scope widget holds the focus wins, else the first without a scope; a focused editor keeps its editing keys
/// (copy, paste, delete ...) because Qt offers them to the focus widget first. Main thread.
class TShortcutDispatcher : public QObject {
  Q_OBJECT
public:
  /// The dispatcher of Window (made on first use, a child of Window named "ShortcutDispatcher").
  static TShortcutDispatcher *Of(QWidget *Window);
  explicit TShortcutDispatcher(QWidget *Window);
  ~TShortcutDispatcher() override;
  /// Fires Action on its key; Scope (null: the whole window) is the widget in which it takes precedence.
  void Register(TBarAction *Action, QWidget *Scope = nullptr);
  /// Gives Action a scope after registration.
  void SetScope(TBarAction *Action, QWidget *Scope);
  /// Fires the action chosen for Key now (as its key would); false when none is enabled.
  bool Dispatch(const QKeySequence &Key);

private:
  struct TEntry {
    QPointer<TBarAction> Action;
    QPointer<QWidget> Scope;
  };
  void Rebuild();

  QWidget *FWindow;
  QList<TEntry> FEntries;
  QHash<QString, QShortcut *> FShortcuts;
};

/// Prepares Owner's action list ("MainActions"), builds the actions, the main menu ("bar_MainMenu") and the
/// toolbars ("bar_" + name, visibility bound to the UI settings' `ShowToolbar`). A `QMainWindow` owner gets its
/// menu bar and toolbars set; for another widget the menu bar goes into its layout and the toolbars into a
/// widget "ToolbarDock" at the top of its box layout, which lays them out in as many rows as the width needs.
/// Raises an assertion failure for an unnamed item, "Action not found: X" and "Bar not found: X", and
/// "Resource <name> not found" for a missing item image.
void SetupBarManager(TOrloActionList *Actions, TOrloMenu *MainMenu, TOrloMenu *Toolbars, QWidget *Owner);
/// Fills Popup from Menu; every build numbers its items afresh (Popup's name + "_" + build number + "_" + name).
void BuildPopupMenu(TOrloActionList *Actions, TOrloMenu *Menu, QMenu *Popup, QWidget *Owner);
/// A handler of a recent-file entry.
using TFileNameProc = std::function<void(const QString &FileName)>;
/// Puts a recent-file list (at most 10 entries, bound to Source.SourcePropertyName) into every sub-menu below
/// Container whose name ends with NameSuffix (ASCII case ignored).
void AddRecentFilesList(QObject *Container, const QString &NameSuffix, TFileNameProc Handler, QObject *Source,
                        const QString &SourcePropertyName);
/// "Flat", "Standard", "Ultra Flat", "Office", "Native".
QStringList GetLookAndFeelNames();
/// The Qt action made for the declared action Name in Owner's action list, or null.
TBarAction *FindBarAction(QWidget *Owner, const QString &Name);

/// The recent-file entries of one sub-menu: up to `MaxItemCount` file names shown as entries at the menu's end.
class TRecentFileList : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
public:
  explicit TRecentFileList(QMenu *Menu);
  ~TRecentFileList() override;
  static constexpr int MaxItemCount = 10;
  QStringList Items() const { return FItems; }
  void SetItems(const QStringList &Value);
  /// The entries shown (for tests and the view).
  QList<QAction *> Entries() const { return FEntries; }

private:
  QMenu *FMenu;
  QStringList FItems;
  QList<QAction *> FEntries;
};

/// The handlers of all recent-file lists; an entry goes away with its list, and registering a list again
/// replaces its handler.
class TRecentFilesManager : public QObject {
  Q_OBJECT
public:
  static TRecentFilesManager &Instance();
  void Register(TRecentFileList *List, TFileNameProc Handler);
  /// Calls the handler of Sender's list with the entry's file name (nothing for an empty one).
  void RecentFileClick(TRecentFileList *List, const QString &FileName);
  int Count() const { return static_cast<int>(FHandlers.size()); }

private:
  QHash<TRecentFileList *, TFileNameProc> FHandlers;
};
