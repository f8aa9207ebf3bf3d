// Ordered chains of event hooks per widget, run around the widget's own event handling, that survive hooks
// being added or removed, and the widget being destroyed, while an event is being dispatched.
#pragma once

#include "Platform.Events.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

class QEvent;
class QWidget;

/// Whether a hook runs before or after the widget's own handling of an event.
enum THookOrder { hoBeforeMsg, hoAfterMsg };

/// An event hook: (the event, Handled). Setting Handled to true ends the dispatch: the following hooks and (for
/// a before-hook) the widget itself do not see the event.
using TControlHook = TMethod<void(QEvent *Event, bool &Handled)>;

class TWndProcHook;

/// The hooks of one widget: an event filter that runs the before-chain in registration order, then lets the
/// widget handle the event, then runs the after-chain. Every running dispatch keeps its own place in both
/// chains, so hooks added or removed during a dispatch are neither skipped nor repeated; a widget destroyed
/// during a dispatch ends it after the running hook. Owned by the registry until its widget is destroyed, then
/// freed by `deleteLater` after the current event. While the after-chain is not empty the filter delivers the
/// event to the widget itself and consumes it, so event filters installed on the widget before the first hook
/// do not see those events. Main thread.
class THookInfos : public QObject {
  Q_OBJECT
public:
  THookInfos(QWidget *Control, TWndProcHook *Controller);
  ~THookInfos() override;

  QWidget *Control() const { return FControl; }
  /// True once the widget was destroyed.
  bool Destroyed() const { return FControlDestroyed; }
  /// True while the event filter is installed (some chain is not empty).
  bool Hooked() const { return FHooked; }
  /// The number of hooks in the chain of Order.
  int Count(THookOrder Order) const;

  /// Appends Hook to the chain of Order; dispatches running past the chain's end run it too. Installs the
  /// filter when needed.
  void Add(THookOrder Order, const TControlHook &Hook);
  /// Removes the first entry equal to Hook from the chain of Order (nothing when absent); removes the filter
  /// when both chains become empty.
  void Delete(THookOrder Order, const TControlHook &Hook);
  /// Marks the widget destroyed (once), leaves the registry and deletes itself after the current event.
  void ControlDestroyed();

  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  friend class TWndProcHook;
  struct TEntry {
    TControlHook Hook;
    TEntry *Next = nullptr;
  };
  struct TLevel {
    TEntry *Next[2] = {nullptr, nullptr};
  };

  void HookWindowProc();
  void UnhookWindowProc();
  /// Runs the chain of Order for the innermost level; true when a hook handled the event or the widget died.
  bool RunChain(THookOrder Order, QEvent *Event);

  TEntry *FFirst[2] = {nullptr, nullptr};
  TEntry *FLast[2] = {nullptr, nullptr};
  std::vector<TLevel> FStack;
  QPointer<QWidget> FControl;
  bool FControlDestroyed = false;
  bool FHooked = false;
  TWndProcHook *FController = nullptr;
};

/// The process-wide registry of widget hooks. Main thread.
class TWndProcHook {
public:
  TWndProcHook();
  ~TWndProcHook();
  TWndProcHook(const TWndProcHook &) = delete;
  TWndProcHook &operator=(const TWndProcHook &) = delete;

  /// Appends Hook to Control's chain of Order. False (nothing changed) when Control is null or being destroyed,
  /// or Hook is unassigned.
  bool RegisterWndProc(QWidget *Control, const TControlHook &Hook, THookOrder Order);
  /// Removes Hook from Control's chain of Order. False when Hook is unassigned, Control is null or has no hooks
  /// record; true otherwise, also when Hook was not in the chain.
  bool UnRegisterWndProc(QWidget *Control, const TControlHook &Hook, THookOrder Order);
  /// Control's hooks record, or null.
  THookInfos *Find(const QWidget *Control) const;

private:
  friend class THookInfos;
  void Detach(THookInfos *Infos);

  QList<THookInfos *> FHookInfos;
};

/// The registry, made on first call; freed by `FinalizeWndProcHook`.
TWndProcHook &WndProcHook();
/// Frees the registry and every hooks record (each removes its filter). Main thread.
void FinalizeWndProcHook();
/// `WndProcHook().RegisterWndProc`.
bool RegisterControlHook(QWidget *Control, const TControlHook &Hook, THookOrder Order);
/// `WndProcHook().UnRegisterWndProc`.
bool UnregisterControlHook(QWidget *Control, const TControlHook &Hook, THookOrder Order);
