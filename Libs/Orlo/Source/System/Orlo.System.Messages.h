// Keeping one window responsive during long work: pump the event loop while user input reaches only that window.
#pragma once

class QObject;

/// Handles the events pending for the calling thread (posted events, timers, window-system events) without
/// entering a full event loop, and returns when none is left. On the main thread, while it pumps, user input
/// (mouse, key, wheel, touch, tablet, gesture, shortcut, context-menu, drag-and-drop and input-method events)
/// reaches only Wnd and its descendants (its child objects, child widgets and popups parented to it); input
/// aimed at anything else is dropped, so a Stop button in Wnd works while the rest of the program stays inert.
/// Input that reaches a window-system window (`QWindow`) passes it and is judged when handed on to a widget.
/// With Wnd nullptr every event passes. A pending quit request (`QCoreApplication::quit()` posted to the
/// application object) is handled like any other event: the application's event loop ends once control gets
/// back to it, and the remaining events are still handled. Exceptions of event handlers are Qt's business
/// (they are not caught here). Not owned: Wnd must outlive the call.
void ProcessWindowMessages(QObject *Wnd);
