/*
 * Keeps the progress sink, the cursor hook and the count of open pairs in one static object shared
 * by the free functions here.
 */
#include "Orlo.UI.Progress.h"

namespace {

struct TProgressState {
  std::shared_ptr<IProgress> Progress;
  TWaitCursorHook Hook;
  // The hook that showed the busy cursor of the open pairs; it also restores it.
  TWaitCursorHook ActiveHook;
  int WaitCount = 0;
};

TProgressState &State() {
  static TProgressState Instance;
  return Instance;
}

} // namespace

void TProgress::DoProgress(const QString &Message, qint32 Value, qint32 Total) {
  Q_UNUSED(Message);
  Q_UNUSED(Value);
  Q_UNUSED(Total);
}

std::shared_ptr<IProgress> GetProgress() {
  TProgressState &S = State();
  if (!S.Progress)
    S.Progress = std::make_shared<TProgress>();
  return S.Progress;
}

void SetProgress(std::shared_ptr<IProgress> Progress) { State().Progress = std::move(Progress); }

void SetWaitCursorHook(TWaitCursorHook Hook) { State().Hook = std::move(Hook); }

void BeginWaitCursor() {
  TProgressState &S = State();
  if (S.WaitCount == 0) {
    // A copy, so that a hook installed while pairs are open does not take over their restore.
    S.ActiveHook = S.Hook;
    if (S.ActiveHook.ShowWaitCursor)
      S.ActiveHook.ShowWaitCursor();
  }
  // Counted after the hook returns, so a throwing hook leaves no pair open. Two nested pairs count
  // 1, 2, 1, 0: one show, one restore.
  ++S.WaitCount;
}

void EndWaitCursor() {
  TProgressState &S = State();
  if (S.WaitCount <= 0)
    return;
  --S.WaitCount;
  if (S.WaitCount > 0)
    return;
  // Taken out and cleared before the call, so that RestoreCursor may itself begin a new pair.
  const TWaitCursorHook Active = std::move(S.ActiveHook);
  S.ActiveHook = TWaitCursorHook();
  if (Active.RestoreCursor)
    Active.RestoreCursor();
}

int WaitCursorCount() { return State().WaitCount; }

void FinalizeProgress() {
  TProgressState &S = State();
  S.Progress.reset();
  S.Hook = TWaitCursorHook();
  S.ActiveHook = TWaitCursorHook();
  S.WaitCount = 0;
}
