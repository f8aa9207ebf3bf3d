/*
 * Item setters announce a value only after storing it. The three adding operations of the menu
 * differ only in the flags and empty texts they pass to `Append`, which checks the parent, fills
 * in the item and then gives it to the list. Parent links are plain names resolved by scanning the
 * list, so renaming an item does not carry its children along.
 */
#include "Orlo.UI.Menus.h"

#include "Platform.SysUtils.h"

#include <memory>

TOrloMenuItem::TOrloMenuItem(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

TOrloMenuItem::~TOrloMenuItem() = default;

void TOrloMenuItem::SetName(const QString &Value) {
  if (AssignField(FName, Value))
    NotifyPropertyChanged(QStringLiteral("Name"));
}

void TOrloMenuItem::SetParentName(const QString &Value) {
  if (AssignField(FParentName, Value))
    NotifyPropertyChanged(QStringLiteral("ParentName"));
}

void TOrloMenuItem::SetActionName(const QString &Value) {
  if (AssignField(FActionName, Value))
    NotifyPropertyChanged(QStringLiteral("ActionName"));
}

void TOrloMenuItem::SetDefaultCaption(const QString &Value) {
  if (!AssignField(FDefaultCaption, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("DefaultCaption"));
  // Overwrites a caption set separately, but only when the default really changed.
  SetCaption(Value);
}

void TOrloMenuItem::SetImageName(const QString &Value) {
  if (AssignField(FImageName, Value))
    NotifyPropertyChanged(QStringLiteral("ImageName"));
}

void TOrloMenuItem::SetCaption(const QString &Value) {
  if (AssignField(FCaption, Value))
    NotifyPropertyChanged(QStringLiteral("Caption"));
}

void TOrloMenuItem::SetIsSeparator(bool Value) {
  if (AssignField(FIsSeparator, Value))
    NotifyPropertyChanged(QStringLiteral("IsSeparator"));
}

void TOrloMenuItem::SetIsSubItem(bool Value) {
  if (AssignField(FIsSubItem, Value))
    NotifyPropertyChanged(QStringLiteral("IsSubItem"));
}

TOrloMenu::TOrloMenu() = default;

TOrloMenu::~TOrloMenu() = default;

TOrloMenuItem *TOrloMenu::Append(const QString &Name, const QString &ParentName, const QString &ActionName,
                                 const QString &DefaultCaption, const QString &ImageName, bool IsSeparator,
                                 bool IsSubItem) {
  // An empty ParentName skips the lookup, since it means top level. The lookup ignores ASCII case,
  // so "file" is accepted for a parent named "File". Checking before the item is created leaves
  // the menu untouched on failure.
  ORLO_ASSERT(ParentName.isEmpty() || GetItemByName(ParentName) != nullptr);
  auto Item = std::make_unique<TOrloMenuItem>();
  Item->SetName(Name);
  Item->SetActionName(ActionName);
  Item->SetParentName(ParentName);
  Item->SetDefaultCaption(DefaultCaption);
  Item->SetImageName(ImageName);
  Item->SetIsSeparator(IsSeparator);
  Item->SetIsSubItem(IsSubItem);
  // Kept for the caller because the move below empties `Item`; from then on the list owns the
  // object.
  TOrloMenuItem *Result = Item.get();
  Add(std::move(Item));
  return Result;
}

TOrloMenuItem *TOrloMenu::Add(const QString &Name, const QString &ParentName, const QString &ActionName,
                              const QString &DefaultCaption, const QString &ImageName) {
  return Append(Name, ParentName, ActionName, DefaultCaption, ImageName, false, false);
}

TOrloMenuItem *TOrloMenu::AddSeparator(const QString &ParentName) {
  // The name stays empty, so a separator cannot serve as a parent: an empty ParentName means top
  // level.
  return Append(QString(), ParentName, QString(), QString(), QString(), true, false);
}

TOrloMenuItem *TOrloMenu::AddSubItem(const QString &Name, const QString &ParentName, const QString &DefaultCaption,
                                     const QString &ImageName) {
  return Append(Name, ParentName, QString(), DefaultCaption, ImageName, false, true);
}

int TOrloMenu::ChildCount(const QString &Name) const {
  int Result = 0;
  for (const TOrloMenuItem *Item : *this) {
    // Direct children only, separators included. With "File" at top level and "Open" and a
    // separator under it, "FILE" gives 2 and an empty Name gives 1.
    if (SameTextAscii(Item->ParentName(), Name))
      ++Result;
  }
  return Result;
}

TOrloMenuItem *TOrloMenu::GetItemByName(const QString &Name) const {
  for (TOrloMenuItem *Item : *this) {
    // With duplicate names the item added earlier wins.
    if (SameTextAscii(Item->Name(), Name))
      return Item;
  }
  return nullptr;
}
