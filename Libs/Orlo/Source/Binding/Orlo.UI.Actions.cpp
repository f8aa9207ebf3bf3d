#include "Orlo.UI.Actions.h"

#include <memory>

namespace {

template <typename T> bool Assign(T &Field, const T &Value) {
  if (Field == Value)
    return false;
  Field = Value;
  return true;
}

} // namespace

TOrloAction::TOrloAction(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

TOrloAction::~TOrloAction() = default;

void TOrloAction::SetName(const QString &Value) {
  if (Assign(FName, Value))
    NotifyPropertyChanged(QStringLiteral("Name"));
}

void TOrloAction::SetCaption(const QString &Value) {
  if (Assign(FCaption, Value))
    NotifyPropertyChanged(QStringLiteral("Caption"));
}

void TOrloAction::SetDefaultCaption(const QString &Value) {
  if (!Assign(FDefaultCaption, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("DefaultCaption"));
  SetCaption(Value);
}

void TOrloAction::SetEnabled(bool Value) {
  if (Assign(FEnabled, Value))
    NotifyPropertyChanged(QStringLiteral("Enabled"));
}

void TOrloAction::SetVisible(bool Value) {
  if (Assign(FVisible, Value))
    NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TOrloAction::SetImageName(const QString &Value) {
  if (Assign(FImageName, Value))
    NotifyPropertyChanged(QStringLiteral("ImageName"));
}

void TOrloAction::SetOnExecute(const TNotifyEvent &Value) {
  if (Assign(FOnExecute, Value))
    NotifyPropertyChanged(QStringLiteral("OnExecute"));
}

void TOrloAction::SetShortcut(TShortCut Value) {
  if (Assign(FShortcut, Value))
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
  TOrloAction *Result = Action.get();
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
