#pragma once

#include <functional>

class QWidget;

/// Calls Call once, from the event loop, right after Window (or any widget in it) has been painted for the first
/// time, that is once the painted window has reached the screen. A window that is not painted within
/// FallbackMs of this call (minimised, covered, or never shown) gets the call then. Nothing is called when
/// Window is destroyed first. An Urgent call runs before the other calls queued at that paint (a probe that
/// measures the paint must not wait for work that was waiting for it). Main thread only.
void CallAfterFirstPaint(QWidget *Window, std::function<void()> Call, int FallbackMs = 1000, bool Urgent = false);
