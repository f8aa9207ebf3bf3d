/*
 * Runs hooks before and after a widget's own event handling, through one event filter per hooked
 * widget. Registration goes through a process-wide registry, which finds or makes the widget's
 * record. The record keeps two linked chains and a stack with one level per running dispatch;
 * RunChain moves the top level along, while Add and Delete correct the positions in the levels.
 * When the widget dies, its record leaves the registry at once but is freed later.
 */
#include "Orlo.WndProcHook.h"

#include <QEvent>
#include <QWidget>

#include <memory>

THookInfos::THookInfos(QWidget *Control, TWndProcHook *Controller) : FControl(Control), FController(Controller) {
  connect(Control, &QObject::destroyed, this, &THookInfos::ControlDestroyed);
}

// A record whose widget died has already left the registry and has no filter to remove, so the
// first two steps matter only while the widget lives.
THookInfos::~THookInfos() {
  if (FController)
    FController->Detach(this);
  if (!FControlDestroyed)
    UnhookWindowProc();
  for (TEntry *&First : FFirst)
    while (First) {
      TEntry *Next = First->Next;
      delete First;
      First = Next;
    }
}

int THookInfos::Count(THookOrder Order) const {
  int Result = 0;
  for (const TEntry *Entry = FFirst[Order]; Entry; Entry = Entry->Next)
    ++Result;
  return Result;
}

void THookInfos::Add(THookOrder Order, const TControlHook &Hook) {
  auto *Entry = new TEntry{Hook, nullptr};
  if (FLast[Order])
    FLast[Order]->Next = Entry;
  else
    FFirst[Order] = Entry;
  FLast[Order] = Entry;
  // A dispatch that already ran off the end of this chain still reaches the new hook.
  for (TLevel &Level : FStack)
    if (!Level.Next[Order])
      Level.Next[Order] = Entry;
  HookWindowProc();
}

// Only the first equal entry goes, so a hook added twice needs two removals.
void THookInfos::Delete(THookOrder Order, const TControlHook &Hook) {
  TEntry *Prior = nullptr;
  TEntry *Entry = FFirst[Order];
  while (Entry && Entry->Hook != Hook) {
    Prior = Entry;
    Entry = Entry->Next;
  }
  if (!Entry)
    return;
  (Prior ? Prior->Next : FFirst[Order]) = Entry->Next;
  // Removing the sole entry leaves Prior null, so first and last are both null, the empty state
  // that Add tests for.
  if (FLast[Order] == Entry)
    FLast[Order] = Prior;
  // A dispatch about to run this entry moves on to the one after it; otherwise it would follow a
  // pointer to freed memory.
  for (TLevel &Level : FStack)
    if (Level.Next[Order] == Entry)
      Level.Next[Order] = Entry->Next;
  delete Entry;
  if (!FFirst[hoBeforeMsg] && !FFirst[hoAfterMsg])
    UnhookWindowProc();
}

void THookInfos::ControlDestroyed() {
  if (FControlDestroyed)
    return;
  FControlDestroyed = true;
  FHooked = false;
  if (FController) {
    FController->Detach(this);
    FController = nullptr;
  }
  // A dispatch may still be running on this record: it is freed only after the current event.
  deleteLater();
}

void THookInfos::HookWindowProc() {
  if (FHooked || FControlDestroyed || !FControl)
    return;
  FControl->installEventFilter(this);
  FHooked = true;
}

void THookInfos::UnhookWindowProc() {
  if (!FHooked || FControlDestroyed)
    return;
  if (FControl)
    FControl->removeEventFilter(this);
  FHooked = false;
}

bool THookInfos::RunChain(THookOrder Order, QEvent *Event) {
  while (TEntry *Entry = FStack.back().Next[Order]) {
    // The position moves on before the hook runs. With A then B, A may remove itself, as the level
    // already points to B, or remove B, as Delete then sets the level to null. The level is looked
    // up through the stack each time because a nested event can make the vector move its elements.
    FStack.back().Next[Order] = Entry->Next;
    // A copy: the hook may remove its own entry while it runs.
    const TControlHook Hook = Entry->Hook;
    bool Handled = false;
    Hook(Event, Handled);
    if (Handled || FControlDestroyed)
      return true;
  }
  return false;
}

bool THookInfos::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched != FControl.data() || FControlDestroyed)
    return false;
  // The record outlives this call (it is freed only by a posted deferred delete), so it may be used after a
  // hook destroyed the widget.
  FStack.push_back(TLevel{{FFirst[hoBeforeMsg], nullptr}});
  struct TPop {
    std::vector<TLevel> &Stack;
    ~TPop() { Stack.pop_back(); }
  } Pop{FStack};
  if (RunChain(hoBeforeMsg, Event))
    return true;
  // Tested only after the before-chain, so an after-hook that a before-hook adds counts for this
  // same event.
  if (!FFirst[hoAfterMsg])
    return false;
  // The after-chain needs the widget's own handling first: deliver the event here and consume it.
  static_cast<QObject *>(FControl.data())->event(Event);
  if (FControlDestroyed)
    return true;
  FStack.back().Next[hoAfterMsg] = FFirst[hoAfterMsg];
  RunChain(hoAfterMsg, Event);
  return true;
}

TWndProcHook::TWndProcHook() = default;

TWndProcHook::~TWndProcHook() {
  // Each record is taken off the list before it is deleted, so the Detach call from its destructor
  // finds nothing to remove.
  while (!FHookInfos.isEmpty())
    delete FHookInfos.takeLast();
}

// Duplicates are not looked for: the same hook registered twice is stored twice.
bool TWndProcHook::RegisterWndProc(QWidget *Control, const TControlHook &Hook, THookOrder Order) {
  if (!Control || !Hook.IsAssigned())
    return false;
  THookInfos *Infos = Find(Control);
  if (!Infos) {
    Infos = new THookInfos(Control, this);
    FHookInfos.append(Infos);
  }
  Infos->Add(Order, Hook);
  return true;
}

bool TWndProcHook::UnRegisterWndProc(QWidget *Control, const TControlHook &Hook, THookOrder Order) {
  if (!Control || !Hook.IsAssigned())
    return false;
  THookInfos *Infos = Find(Control);
  if (!Infos)
    return false;
  Infos->Delete(Order, Hook);
  return true;
}

THookInfos *TWndProcHook::Find(const QWidget *Control) const {
  for (THookInfos *Infos : FHookInfos)
    if (Infos->Control() == Control && !Infos->Destroyed())
      return Infos;
  return nullptr;
}

// Clearing the back pointer keeps the record from calling a registry that may be gone when its
// deferred delete runs.
void TWndProcHook::Detach(THookInfos *Infos) {
  FHookInfos.removeOne(Infos);
  Infos->FController = nullptr;
}

namespace {
std::unique_ptr<TWndProcHook> &Registry() {
  static std::unique_ptr<TWndProcHook> Value;
  return Value;
}
} // namespace

TWndProcHook &WndProcHook() {
  if (!Registry())
    Registry() = std::make_unique<TWndProcHook>();
  return *Registry();
}

void FinalizeWndProcHook() { Registry().reset(); }

bool RegisterControlHook(QWidget *Control, const TControlHook &Hook, THookOrder Order) {
  return WndProcHook().RegisterWndProc(Control, Hook, Order);
}

bool UnregisterControlHook(QWidget *Control, const TControlHook &Hook, THookOrder Order) {
  return WndProcHook().UnRegisterWndProc(Control, Hook, Order);
}
