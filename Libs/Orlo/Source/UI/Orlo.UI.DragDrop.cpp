/*
 * Turns the drag and drop events of a widget into a list of local file names and a callback. The
 * switch, the target setter and the destructor all go through ApplyAcceptance, which puts the hook
 * on the target or takes it off. The hook then answers drags by what LocalFiles finds and, on a
 * drop, stores the names before it calls the handler.
 */
#include "Orlo.UI.DragDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {
// Local files only: remote URLs and files of other hosts are not ours to open.
QStringList LocalFiles(const QMimeData *Data) {
  QStringList Result;
  if (!Data || !Data->hasUrls())
    return Result;
  for (const QUrl &Url : Data->urls())
    if (Url.isLocalFile() && (Url.host().isEmpty() || Url.host() == QStringLiteral("localhost")))
      Result.append(Url.toLocalFile());
  return Result;
}
} // namespace

TDragDrop::TDragDrop(QObject *Owner) : QObject(Owner) {}

// The hook is bound to this object, so it has to leave the target before the object goes.
TDragDrop::~TDragDrop() { ApplyAcceptance(false); }

void TDragDrop::SetAcceptDrag(bool Value) {
  if (Value == FAcceptDrag)
    return;
  FAcceptDrag = Value;
  ApplyAcceptance(Value);
}

void TDragDrop::SetDropTarget(QWidget *Value) {
  if (Value == FDropTarget.data())
    return;
  const bool Accepting = FAcceptDrag;
  // Unhooks while FDropTarget still names the old widget; after the assignment below that widget
  // could no longer be reached.
  ApplyAcceptance(false);
  if (FDropTarget)
    disconnect(FDropTarget, &QObject::destroyed, this, nullptr);
  FDropTarget = Value;
  if (Value)
    connect(Value, &QObject::destroyed, this, [this] {
      // Without this reset the flag would stay true, since ApplyAcceptance returns early on a null
      // target, and the next target would never be hooked.
      FIsHooked = false;
      FDropTarget = nullptr;
    });
  ApplyAcceptance(Accepting);
}

void TDragDrop::ApplyAcceptance(bool Accept) {
  if (!FDropTarget)
    return;
  const TControlHook Handler(this, &TDragDrop::Hook);
  if (Accept && !FIsHooked) {
    FDropTarget->setAcceptDrops(true);
    FIsHooked = RegisterControlHook(FDropTarget, Handler, hoBeforeMsg);
  } else if (!Accept && FIsHooked) {
    FDropTarget->setAcceptDrops(false);
    UnregisterControlHook(FDropTarget, Handler, hoBeforeMsg);
    FIsHooked = false;
  }
}

void TDragDrop::Hook(QEvent *Event, bool &Handled) {
  switch (Event->type()) {
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
    auto *Drag = static_cast<QDragMoveEvent *>(Event);
    if (LocalFiles(Drag->mimeData()).isEmpty())
      Drag->ignore();
    else
      Drag->acceptProposedAction();
    Handled = true;
    return;
  }
  case QEvent::Drop: {
    auto *Drop = static_cast<QDropEvent *>(Event);
    Handled = true;
    const QStringList Files = LocalFiles(Drop->mimeData());
    if (Files.isEmpty()) {
      // A refused drop leaves FFiles and the target strings as the last accepted drop set them.
      Drop->ignore();
      return;
    }
    Drop->acceptProposedAction();
    FFiles = Files;
    if (FTargetStrings)
      *FTargetStrings = FFiles;
    if (FOnDrop) {
      // toPoint rounds, so 10.6 becomes 11. The handler gets a reference to this local copy, and a
      // change it makes to the point has no effect here.
      QPoint Pos = Drop->position().toPoint();
      FOnDrop(this, Pos, FFiles);
    }
    return;
  }
  default:
    return;
  }
}
