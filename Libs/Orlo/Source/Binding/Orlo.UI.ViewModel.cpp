/*
 * Holds a view model's title and selected flag, and keeps a list's current item in step with its
 * items' flags. Selection can start at the list, through SetSelected, or at an item, whose change
 * arrives in ItemPropertyChanged. Both paths meet in SetSelected, which rewrites the flags while
 * FApplyingSelection blocks re-entry, then announces once. Notify recomputes the selection when
 * the list reports a change.
 */
#include "Orlo.UI.ViewModel.h"

#include "Platform.SysUtils.h"

#include <QMetaClassInfo>

namespace {

bool ClassInfoIsTrue(const QMetaObject *Class, const char *Name) {
  if (!Class)
    return false;
  // indexOfClassInfo also searches base classes, starting from Class itself, so a descendant can
  // override an inherited "True" with its own value.
  const int Index = Class->indexOfClassInfo(Name);
  return Index >= 0 && SameTextAscii(QString::fromLatin1(Class->classInfo(Index).value()), u"True");
}

/// Restores a flag when the scope ends, also on an exception.
class TFlagGuard {
public:
  // The old value is kept rather than assuming false, so an inner guard cannot clear the flag of
  // an outer one.
  explicit TFlagGuard(bool &Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = FOld; }
  TFlagGuard(const TFlagGuard &) = delete;
  TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
  bool &FFlag;
  bool FOld;
};

} // namespace

TViewModel::TViewModel(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

TViewModel::~TViewModel() = default;

void TViewModel::SetTitle(const QString &Value) {
  if (FTitle == Value)
    return;
  // Stored before announcing, so handlers read the new title, and one that sets the same title
  // again stops at the comparison above.
  FTitle = Value;
  emit TitleChanged();
  NotifyPropertyChanged(QStringLiteral("Title"));
}

void TViewModel::SetSelected(bool Value) {
  if (FSelected == Value)
    return;
  FSelected = Value;
  emit SelectedChanged();
  NotifyPropertyChanged(QStringLiteral("Selected"));
}

bool TViewModel::IsSplashScreen(const QMetaObject *Class) { return ClassInfoIsTrue(Class, "IsSplashScreen"); }

bool TViewModel::IsMainViewModel(const QMetaObject *Class) { return ClassInfoIsTrue(Class, "IsMainViewModel"); }

TViewModelList::TViewModelList() : FNotifier(std::make_unique<TNotifyPropertyChanged>()) {}

TViewModelList::~TViewModelList() = default;

// With A selected, setting B's flag leads here with B: FSelected becomes B, A is set to false, B
// already holds true and returns early, and one "Selected" follows for the list.
void TViewModelList::SetSelected(TViewModel *Value) {
  if (Value == FSelected)
    return;
  FSelected = Value;
  {
    // The items' own "Selected" announcements must not start selections of their own meanwhile.
    const TFlagGuard Guard(FApplyingSelection);
    for (int Index = 0; Index < Count(); ++Index) {
      TViewModel *Item = Items(Index);
      // An item on its way out is not touched, so it keeps the flag it had when it left.
      if (Item != FDeparting)
        Item->SetSelected(Item == Value);
    }
  }
  NotifyPropertyChanged(this, QStringLiteral("Selected"));
}

void TViewModelList::NotifyPropertyChanged(QObject *Sender, const QString &PropertyName) {
  FNotifier->NotifyPropertyChanged(Sender, PropertyName);
}

void TViewModelList::AddObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  FNotifier->AddObserver(PropertyChangedEvent);
}

void TViewModelList::RemoveObserver(const TPropertyChangedEvent &PropertyChangedEvent) {
  FNotifier->RemoveObserver(PropertyChangedEvent);
}

TViewModel *TViewModelList::FirstSelected(const QObject *Except) const {
  for (int Index = 0; Index < Count(); ++Index) {
    TViewModel *Item = Items(Index);
    if (Item != Except && Item->Selected())
      return Item;
  }
  return nullptr;
}

void TViewModelList::Notify(QObject *Item, TOrloCollectionNotification Action) {
  TOrloObjectList<TViewModel>::Notify(Item, Action);
  if (FApplyingSelection)
    return;
  // A removed or extracted item is still in the list while it is announced, and must not stay selected.
  const bool Leaving = Action == qnRemoved || Action == qnExtracted;
  // Saved and put back on both exits, because a handler of the announcement may change the list
  // and enter Notify again.
  const QObject *OldDeparting = FDeparting;
  FDeparting = Leaving ? Item : nullptr;
  try {
    // Removing the selected B from A and B skips B, finds no other selected item and so selects
    // null. When the result equals FSelected, nothing is announced.
    SetSelected(FirstSelected(FDeparting));
  } catch (...) {
    FDeparting = OldDeparting;
    throw;
  }
  FDeparting = OldDeparting;
}

void TViewModelList::ItemPropertyChanged(QObject *Sender, const QString &PropertyName) {
  TOrloObjectList<TViewModel>::ItemPropertyChanged(Sender, PropertyName);
  if (FApplyingSelection || !SameTextAscii(PropertyName, u"Selected"))
    return;
  auto *Item = qobject_cast<TViewModel *>(Sender);
  // Only an item that has become selected, and is in this list, takes over the selection here.
  if (Item && Item->Selected() && IndexOf(Item) >= 0)
    SetSelected(Item);
}
