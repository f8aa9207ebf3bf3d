/*
 * Setters store a value first and announce it afterwards, so an observer that reads the action
 * back sees the new state. `Enabled` is computed from two fields, and both of their setters
 * compare its answer before and after the write. The list's `Add` overloads fill in an action
 * completely before handing it over.
 */
#include "Orlo.UI.Actions.h"

#include <memory>

TOrloAction::TOrloAction(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

TOrloAction::~TOrloAction() = default;

void TOrloAction::SetName(const QString &Value) {
  if (AssignField(FName, Value))
    NotifyPropertyChanged(QStringLiteral("Name"));
}

void TOrloAction::SetCaption(const QString &Value) {
  if (AssignField(FCaption, Value))
    NotifyPropertyChanged(QStringLiteral("Caption"));
}

void TOrloAction::SetDefaultCaption(const QString &Value) {
  if (!AssignField(FDefaultCaption, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("DefaultCaption"));
  // Replaces a caption set separately. Writing the same default again returns above, so such a
  // caption survives that.
  SetCaption(Value);
}

void TOrloAction::SetHint(const QString &Value) {
  if (AssignField(FHint, Value))
    NotifyPropertyChanged(QStringLiteral("Hint"));
}

void TOrloAction::SetEnabled(bool Value) {
  // The computed answer is compared, not `FEnabled`: while a reason is set, a change from false to
  // true is stored silently and takes effect once the reason is cleared.
  const bool Was = Enabled();
  FEnabled = Value;
  if (Enabled() != Was)
    NotifyPropertyChanged(QStringLiteral("Enabled"));
}

void TOrloAction::SetDisabledReason(const QString &Value) {
  const bool Was = Enabled();
  if (!AssignField(FDisabledReason, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("DisabledReason"));
  // Replacing one reason by another leaves the action disabled, so only "DisabledReason" is
  // announced. Clearing it announces "Enabled" too, provided `FEnabled` is true.
  if (Enabled() != Was)
    NotifyPropertyChanged(QStringLiteral("Enabled"));
}

void TOrloAction::SetVisible(bool Value) {
  if (AssignField(FVisible, Value))
    NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TOrloAction::SetImageName(const QString &Value) {
  if (AssignField(FImageName, Value))
    NotifyPropertyChanged(QStringLiteral("ImageName"));
}

void TOrloAction::SetOnExecute(const TNotifyEvent &Value) {
  if (AssignField(FOnExecute, Value))
    NotifyPropertyChanged(QStringLiteral("OnExecute"));
}

void TOrloAction::SetShortcut(TShortCut Value) {
  if (AssignField(FShortcut, Value))
    NotifyPropertyChanged(QStringLiteral("Shortcut"));
}

TOrloActionList::TOrloActionList() = default;

TOrloActionList::~TOrloActionList() = default;

TOrloAction *TOrloActionList::Add(const QString &Name, const QString &DefaultCaption, const QString &ImageName,
                                  TShortCut Shortcut) {
  return Add(Name, DefaultCaption, ImageName, TNotifyEvent(), Shortcut);
}

TOrloAction *TOrloActionList::Add(const QString &Name, const QString &DefaultCaption, const QString &ImageName,
                                  const TNotifyEvent &OnExecute, TShortCut Shortcut) {
  auto Action = std::make_unique<TOrloAction>();
  Action->SetName(Name);
  Action->SetDefaultCaption(DefaultCaption);
  Action->SetImageName(ImageName);
  Action->SetOnExecute(OnExecute);
  Action->SetShortcut(Shortcut);
  // Taken before the move, which leaves `Action` null.
  TOrloAction *Result = Action.get();
  // Appending comes last so that observers told of the addition find the name, caption and handler
  // in place.
  Add(std::move(Action));
  return Result;
}

TOrloAction *TOrloActionList::GetItemByName(const QString &Name) const {
  for (TOrloAction *Action : *this) {
    if (Action->Name() == Name)
      return Action;
  }
  return nullptr;
}
