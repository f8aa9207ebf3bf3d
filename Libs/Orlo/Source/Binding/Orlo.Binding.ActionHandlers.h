// The event kinds of the binding library: plain notifications, closing a window, asking to close it, and an
// editor's request to apply its changes.
#pragma once

#include "Orlo.Binding.Action.h"

#include "Platform.Events.h"

class QObject;

/// What a window does when it is closed.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

/// A window is closing; the handlers may change Action.
using TCloseEvent = TMethod<void(QObject *Sender, TCloseAction &Action)>;
/// A window asks whether it may close; a handler sets CanClose to false to refuse.
using TCloseQueryEvent = TMethod<void(QObject *Sender, bool &CanClose)>;
/// An editor asks to apply its changes: Source is the edited original, Target the edited copy.
using TApplyChangesEvent = TMethod<void(QObject *Sender, QObject *Source, QObject *Target)>;

/// The source infos of the four kinds.
using TNotifyEventSourceInfo = TActionSourceInfoOf<TNotifyEvent>;
using TCloseEventSourceInfo = TActionSourceInfoOf<TCloseEvent>;
using TCloseQueryEventSourceInfo = TActionSourceInfoOf<TCloseQueryEvent>;
using TApplyChangesEventSourceInfo = TActionSourceInfoOf<TApplyChangesEvent>;

/// Registers, in this order, `TNotifyEvent`, `TCloseEvent`, `TCloseQueryEvent` and `TApplyChangesEvent` with
/// Engine. Called by the binding library's registration (other libraries register their own kinds, such as
/// `TSQLEvent`, `TCopyObjectsEvent` and `TFileEvent`, after it).
void RegisterActionHandlers(TActionBinding &Engine);
