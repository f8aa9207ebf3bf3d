// Files dropped from the desktop onto a widget, delivered to a handler without subclassing the widget.
#pragma once

#include "Orlo.WndProcHook.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

/// A drop: (the component, the drop point in the target's coordinates, the dropped file names).
using TDropEvent = TMethod<void(QObject *Sender, QPoint &Pos, const QStringList &Value)>;

/// Accepts files dragged onto `DropTarget` while `AcceptDrag` is true: a before-hook of the target takes the
/// drag and the drop, so the target itself never sees them. Only local files are delivered (in the order the
/// drag source lists them); other URLs are ignored, and a drag without local files is refused. Main thread.
class TDragDrop : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool AcceptDrag READ AcceptDrag WRITE SetAcceptDrag)
  Q_PROPERTY(QWidget *DropTarget READ DropTarget WRITE SetDropTarget)
public:
  explicit TDragDrop(QObject *Owner = nullptr);
  ~TDragDrop() override;

  bool AcceptDrag() const { return FAcceptDrag; }
  /// Stores a changed value; with a target, makes it accept drops and hooks it (or the reverse).
  void SetAcceptDrag(bool Value);
  QWidget *DropTarget() const { return FDropTarget; }
  /// Moves the acceptance from the old target to Value; a destroyed target is forgotten.
  void SetDropTarget(QWidget *Value);
  const TDropEvent &OnDrop() const { return FOnDrop; }
  void SetOnDrop(const TDropEvent &Value) { FOnDrop = Value; }
  /// The file names of the last drop.
  const QStringList &Files() const { return FFiles; }
  /// When set (not owned), receives a copy of every drop's file names.
  QStringList *TargetStrings() const { return FTargetStrings; }
  void SetTargetStrings(QStringList *Value) { FTargetStrings = Value; }

private:
  void Hook(QEvent *Event, bool &Handled);
  void ApplyAcceptance(bool Accept);

  bool FAcceptDrag = false;
  QStringList FFiles;
  TDropEvent FOnDrop;
  bool FIsHooked = false;
  QStringList *FTargetStrings = nullptr;
  QPointer<QWidget> FDropTarget;
};
