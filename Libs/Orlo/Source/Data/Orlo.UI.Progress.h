// The process-wide progress sink of long schema operations and the nesting busy cursor.
#pragma once

#include "Platform.Types.h"

#include <QString>

#include <functional>
#include <memory>

/// Receives the progress of a long operation. Message is the text of the current step, Value the position
/// and Total the number of steps; a Total of 0 stands for an open number of steps. Main thread.
class IProgress {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{51F8614E-D55E-4FE2-8A52-14813A9975A8}");

  virtual ~IProgress() = default;
  virtual void DoProgress(const QString &Message, qint32 Value, qint32 Total) = 0;
};

/// The sink used while nobody shows progress: `DoProgress` does nothing.
class TProgress : public IProgress {
public:
  void DoProgress(const QString &Message, qint32 Value, qint32 Total) override;
};

/// The process-wide sink. When none is installed, a new `TProgress` is made and kept first, so the result is
/// never null. Main thread.
std::shared_ptr<IProgress> GetProgress();
/// Installs Progress as the process-wide sink (the main window's content panel installs itself); nullptr
/// empties it, after which `GetProgress` makes a new do-nothing sink. Main thread.
void SetProgress(std::shared_ptr<IProgress> Progress);

/// How the screen cursor is shown busy and restored. The user-interface library installs it (with
/// `QGuiApplication::setOverrideCursor(Qt::WaitCursor)` and `restoreOverrideCursor`); this library draws
/// nothing itself.
struct TWaitCursorHook {
  /// Shows the busy cursor; called by the outermost `BeginWaitCursor`.
  std::function<void()> ShowWaitCursor;
  /// Restores the cursor shown before; called by the `EndWaitCursor` that closes the outermost pair.
  std::function<void()> RestoreCursor;
};

/// Installs Hook (an empty hook removes it). A pair that is open when the hook changes is closed with the
/// hook that opened it. Main thread.
void SetWaitCursorHook(TWaitCursorHook Hook);
/// When no pair is open, shows the busy cursor through the hook (without a hook only the count runs); then
/// counts one more open pair. Pair every call with `EndWaitCursor` in a cleanup that also runs on failure.
/// Main thread.
void BeginWaitCursor();
/// Without an open pair, does nothing. Otherwise counts one pair less, and when none stays open, restores the
/// cursor through the hook that showed the busy one. Main thread.
void EndWaitCursor();
/// The number of open pairs (0 at start).
int WaitCursorCount();

/// One busy-cursor pair for the lifetime of the object: `BeginWaitCursor` when made, `EndWaitCursor` when
/// destroyed (also while an exception unwinds). Main thread.
class TWaitCursorScope {
public:
  TWaitCursorScope() { BeginWaitCursor(); }
  ~TWaitCursorScope() { EndWaitCursor(); }
  TWaitCursorScope(const TWaitCursorScope &) = delete;
  TWaitCursorScope &operator=(const TWaitCursorScope &) = delete;
};

/// Finalization of this unit: empties the sink and the hook and forgets open pairs. Called by
/// `UnregisterOrloData`.
void FinalizeProgress();
