// The action model: named commands that view models declare and views show as menu items and buttons.
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"

#include "Platform.Events.h"

#include <QString>

/// A keyboard shortcut as the platform encodes it: a 16-bit key code with modifier bits (views turn it into a
/// key sequence).
using TShortCut = quint16;

/// A named command: caption, hint, image name, shortcut, enabled and visible state and the handler run on
/// execution. Every write of a different value announces the property's name; writing `DefaultCaption` also
/// writes `Caption`, so the caption follows the default until a view model sets another.
///
/// A command that cannot run says why: while `DisabledReason` holds a text the action is disabled whatever
/// `SetEnabled` asks, and views show that text as the hint (tooltip and status text) instead of `Hint`, which
/// they show otherwise (the caption when `Hint` is empty). Main thread only.
class TOrloAction : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString DefaultCaption READ DefaultCaption WRITE SetDefaultCaption)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(QString ImageName READ ImageName WRITE SetImageName)
  Q_PROPERTY(TNotifyEvent OnExecute READ OnExecute WRITE SetOnExecute)
  Q_PROPERTY(TShortCut Shortcut READ Shortcut WRITE SetShortcut)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(QString DisabledReason READ DisabledReason WRITE SetDisabledReason)
public:
  /// An enabled, visible action without name, caption, image, handler or shortcut.
  Q_INVOKABLE explicit TOrloAction(QObject *Parent = nullptr);
  ~TOrloAction() override;

  const QString &Name() const { return FName; }
  void SetName(const QString &Value);
  const QString &Caption() const { return FCaption; }
  void SetCaption(const QString &Value);
  const QString &DefaultCaption() const { return FDefaultCaption; }
  /// Stores a different value, announces "DefaultCaption", then writes `Caption` with the same text.
  void SetDefaultCaption(const QString &Value);
  /// The text views show as tooltip and status text; empty: they show the caption.
  const QString &Hint() const { return FHint; }
  void SetHint(const QString &Value);
  /// False while a `DisabledReason` is set, else what `SetEnabled` asked last. "Enabled" is announced when
  /// this answer changes.
  bool Enabled() const { return FEnabled && FDisabledReason.isEmpty(); }
  void SetEnabled(bool Value);
  /// Why the command cannot run; empty while nothing keeps it from running.
  const QString &DisabledReason() const { return FDisabledReason; }
  /// Disables the action with Value as the reason shown to the user; an empty Value lifts it, and the action
  /// is enabled again when `SetEnabled` last asked for it.
  void SetDisabledReason(const QString &Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  const QString &ImageName() const { return FImageName; }
  void SetImageName(const QString &Value);
  /// The handler views call when the action is executed.
  const TNotifyEvent &OnExecute() const { return FOnExecute; }
  void SetOnExecute(const TNotifyEvent &Value);
  TShortCut Shortcut() const { return FShortcut; }
  void SetShortcut(TShortCut Value);

private:
  QString FName;
  bool FEnabled = true;
  QString FDefaultCaption;
  QString FHint;
  QString FDisabledReason;
  bool FVisible = true;
  TNotifyEvent FOnExecute;
  QString FImageName;
  TShortCut FShortcut = 0;
  QString FCaption;
};

/// The owning list of a view model's actions.
class TOrloActionList : public TOrloObjectList<TOrloAction> {
  Q_OBJECT
public:
  Q_INVOKABLE TOrloActionList();
  ~TOrloActionList() override;

  using TOrloObjectList<TOrloAction>::Add;
  /// Creates an action, sets `Name`, `DefaultCaption` (and so `Caption`), `ImageName` and `Shortcut` in this
  /// order, appends it (observers are told `qnAdded`) and answers it (owned by the list).
  TOrloAction *Add(const QString &Name, const QString &DefaultCaption, const QString &ImageName,
                   TShortCut Shortcut = 0);
  /// The same, with `OnExecute` set after `ImageName` and before `Shortcut`.
  TOrloAction *Add(const QString &Name, const QString &DefaultCaption, const QString &ImageName,
                   const TNotifyEvent &OnExecute, TShortCut Shortcut = 0);
  /// The first action whose `Name` equals Name exactly (letter case counts), or null.
  TOrloAction *GetItemByName(const QString &Name) const;
};
