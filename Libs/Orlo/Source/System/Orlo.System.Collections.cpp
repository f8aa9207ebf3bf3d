#include "Orlo.System.Collections.h"

#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Rtti.h"
#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

struct TOrloObjectListBase::TObserverEntry {
  TOrloCollectionNotifyEvent Event;
  bool Removed = false;
};

TOrloObjectListBase::TOrloObjectListBase() : TOrloObjectListBase(true) {}

TOrloObjectListBase::TOrloObjectListBase(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}

TOrloObjectListBase::~TOrloObjectListBase() {
  for (const std::shared_ptr<TObserverEntry> &Entry : FObservers)
    Entry->Removed = true;
  FObservers.clear();
  const QList<QObject *> Items = std::exchange(FItems, {});
  if (FOwnsObjects)
    qDeleteAll(Items);
}

void TOrloObjectListBase::SetOwnsObjects(bool Value) {
  if (Value == FOwnsObjects)
    return;
  FOwnsObjects = Value;
  for (QObject *Item : std::as_const(FItems)) {
    if (Value)
      HookItem(Item);
    else
      UnhookItem(Item);
  }
}

const QMetaObject *TOrloObjectListBase::GetItemClass() const { return FItemClass; }

void TOrloObjectListBase::SetItemClass(const QMetaObject *Value) {
  if (Value)
    FItemClass = Value;
}

void TOrloObjectListBase::AddObserver(const TOrloCollectionNotifyEvent &Event) {
  if (!Event)
    return;
  for (auto It = FObservers.crbegin(); It != FObservers.crend(); ++It) {
    if ((*It)->Event == Event)
      return;
  }
  FObservers.append(std::make_shared<TObserverEntry>(TObserverEntry{Event, false}));
}

void TOrloObjectListBase::RemoveObserver(const TOrloCollectionNotifyEvent &Event) {
  for (qsizetype Index = FObservers.size() - 1; Index >= 0; --Index) {
    if (FObservers.at(Index)->Event == Event) {
      // A round in progress holds the entry too; the flag keeps it from being called later in that round.
      FObservers.at(Index)->Removed = true;
      FObservers.removeAt(Index);
    }
  }
}

int TOrloObjectListBase::Add(QObject *Item) {
  ORLO_ASSERT(!FOwnsObjects || !Item || !Item->parent());
  FItems.append(Item);
  const int Index = Count() - 1;
  Notify(Item, qnAdded);
  return Index;
}

int TOrloObjectListBase::Add(std::unique_ptr<QObject> Item) {
  if (!FOwnsObjects)
    throw EListError(QStringLiteral("Cannot add an owned object to a list that does not own its items"));
  // A descendant's Add may refuse the item (a duplicate, say) and answer -1, and an observer may raise after
  // the item went in: the list owns the item exactly when it holds it afterwards.
  QObject *Raw = Item.get();
  try {
    const int Index = Add(Raw);
    if (FItems.contains(Raw))
      Item.release();
    return Index;
  } catch (...) {
    if (FItems.contains(Raw))
      Item.release();
    throw;
  }
}

void TOrloObjectListBase::Insert(int Index, QObject *Item) {
  CheckIndex(Index, Count());
  ORLO_ASSERT(!FOwnsObjects || !Item || !Item->parent());
  FItems.insert(Index, Item);
  Notify(Item, qnAdded);
}

void TOrloObjectListBase::Delete(int Index) {
  CheckIndex(Index, Count() - 1);
  QObject *Item = FItems.at(Index);
  Notify(Item, qnRemoved);
  // An observer may have changed the list meanwhile: remove the item where it is now, if it is still there.
  if (Index >= Count() || FItems.at(Index) != Item)
    Index = IndexOf(Item);
  if (Index >= 0)
    RemoveAt(Index, FOwnsObjects);
  Notify(nullptr, qnListModified);
}

int TOrloObjectListBase::Remove(QObject *Item) {
  Notify(Item, qnRemoved);
  const int Index = IndexOf(Item);
  if (Index >= 0)
    RemoveAt(Index, FOwnsObjects);
  return Index;
}

QObject *TOrloObjectListBase::Extract(QObject *Item) {
  Notify(Item, qnExtracted);
  const int Index = IndexOf(Item);
  if (Index < 0)
    return nullptr;
  RemoveAt(Index, false);
  return Item;
}

void TOrloObjectListBase::Clear() {
  BeginUpdate();
  try {
    while (Count() > 0)
      Delete(Count() - 1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TOrloObjectListBase::Exchange(int Index1, int Index2) {
  CheckIndex(Index1, Count() - 1);
  CheckIndex(Index2, Count() - 1);
  FItems.swapItemsAt(Index1, Index2);
  Notify(nullptr, qnListModified);
}

void TOrloObjectListBase::Sort(const std::function<int(const QObject *, const QObject *)> &Compare) {
  // Sorting a copy keeps the list intact when Compare raises part-way.
  QList<QObject *> Sorted = FItems;
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [&Compare](const QObject *A, const QObject *B) { return Compare(A, B) < 0; });
  FItems = std::move(Sorted);
  Notify(nullptr, qnListModified);
}

int TOrloObjectListBase::IndexOf(const QObject *Item) const { return static_cast<int>(FItems.indexOf(Item)); }

void TOrloObjectListBase::BeginUpdate() {
  if (FUpdateLock == 0) {
    FUpdateCount = 0;
    Notify(nullptr, qnBeginUpdate);
  }
  ++FUpdateLock;
}

void TOrloObjectListBase::EndUpdate() {
  if (FUpdateLock < 1)
    return;
  --FUpdateLock;
  if (FUpdateLock > 0)
    return;
  if (FUpdateCount > 0) {
    FUpdateCount = 0;
    try {
      Notify(nullptr, qnListModified);
    } catch (...) {
      // Observers that bracket their own work on begin/end must still see the end.
      Notify(nullptr, qnEndUpdate);
      throw;
    }
  }
  Notify(nullptr, qnEndUpdate);
}

void TOrloObjectListBase::CopyFrom(const TOrloObjectListBase &Source) {
  if (&Source == this)
    return;
  if (FOwnsObjects && !Source.FOwnsObjects &&
      std::any_of(Source.FItems.cbegin(), Source.FItems.cend(), [this](QObject *Item) { return Item && IndexOf(Item) >= 0; }))
    throw EListError(QStringLiteral("Cannot copy references to items the list owns"));
  BeginUpdate();
  try {
    // The new items are made first: Source may refer to items of this list, which Clear frees, and a failed
    // clone then leaves the list as it was.
    const bool Owns = Source.FOwnsObjects;
    std::vector<std::unique_ptr<QObject>> Clones;
    if (Owns) {
      Clones.reserve(static_cast<size_t>(Source.Count()));
      for (const QObject *Item : std::as_const(Source.FItems))
        Clones.push_back(CloneObject(Item));
    }
    const QList<QObject *> References = Owns ? QList<QObject *>() : Source.FItems;
    Clear();
    FOwnsObjects = Owns;
    if (Owns) {
      for (std::unique_ptr<QObject> &Clone : Clones)
        Add(Clone.release());
    } else {
      for (QObject *Item : References)
        Add(Item);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TOrloObjectListBase::SetItem(int Index, QObject *Item) {
  CheckIndex(Index, Count() - 1);
  QObject *Old = FItems.at(Index);
  if (Old == Item)
    return;
  if (FOwnsObjects) {
    ORLO_ASSERT(!Item || !Item->parent());
    UnhookItem(Old);
  }
  FItems[Index] = Item;
  if (FOwnsObjects) {
    HookItem(Item);
    delete Old;
  }
}

QObject *TOrloObjectListBase::GetItem(int Index) const {
  CheckIndex(Index, Count() - 1);
  return FItems.at(Index);
}

int TOrloObjectListBase::GetCount() const { return Count(); }

void TOrloObjectListBase::CopyProperties(QObject *Source) {
  auto *List = qobject_cast<TOrloObjectListBase *>(Source);
  if (!List)
    throw EInvalidCast();
  CopyFrom(*List);
}

void TOrloObjectListBase::Notify(QObject *Item, TOrloCollectionNotification Action) {
  if (FOwnsObjects) {
    if (Action == qnAdded)
      HookItem(Item);
    else if (Action == qnRemoved || Action == qnExtracted)
      UnhookItem(Item);
  }
  if (FUpdateLock > 0)
    ++FUpdateCount;
  if (FUpdateLock > 0 && Action != qnAdded && Action != qnRemoved && Action != qnExtracted)
    return;
  // The round works on the observers registered when it starts; the entries' flag drops those removed
  // during the round, and observers added during it wait for the next round.
  const QList<std::shared_ptr<TObserverEntry>> Round = FObservers;
  for (const std::shared_ptr<TObserverEntry> &Entry : Round) {
    if (!Entry->Removed)
      Entry->Event(this, Item, Action);
  }
}

void TOrloObjectListBase::ItemPropertyChanged(QObject *Sender, const QString &PropertyName) {
  Q_UNUSED(PropertyName);
  Notify(Sender, qnModified);
}

void TOrloObjectListBase::CheckIndex(int Index, int Limit) const {
  if (Index < 0 || Index > Limit)
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

namespace {

// Most observable items derive from TNotifyPropertyChanged, which the meta-object system finds faster than a
// cross cast does.
INotifyPropertyChanged *AsObservable(QObject *Item) {
  if (auto *Notifying = qobject_cast<TNotifyPropertyChanged *>(Item))
    return Notifying;
  return dynamic_cast<INotifyPropertyChanged *>(Item);
}

} // namespace

void TOrloObjectListBase::HookItem(QObject *Item) {
  if (auto *Observable = AsObservable(Item))
    Observable->AddObserver(TPropertyChangedEvent(this, &TOrloObjectListBase::ItemPropertyChanged));
}

void TOrloObjectListBase::UnhookItem(QObject *Item) {
  if (auto *Observable = AsObservable(Item))
    Observable->RemoveObserver(TPropertyChangedEvent(this, &TOrloObjectListBase::ItemPropertyChanged));
}

void TOrloObjectListBase::RemoveAt(int Index, bool Free) {
  QObject *Item = FItems.takeAt(Index);
  if (Free)
    delete Item;
}
