// A doubly linked queue of objects that can be filled and emptied at both ends.
#pragma once

#include "Orlo.System.Collections.Common.h"

#include <functional>

/// A double-ended queue of objects of type T. An owning deque deletes the items
/// it removes (`RemoveFront`, `RemoveBack`, `Clear`, destruction); extracted
/// items go back to the caller. Observers hear `qnAdded` after a push,
/// `qnRemoved` before an owned item is deleted and `qnExtracted` on an extract.
/// Not thread-safe.
template <typename T> class TDeque {
public:
  /// (deque, item, action).
  using TNotify =
      std::function<void(TDeque &, T *, TOrloCollectionNotification)>;

  /// An empty deque; OwnsValues makes it delete the items it removes.
  explicit TDeque(bool OwnsValues) : FOwnsValues(OwnsValues) {}
  /// Removes (and, when owning, deletes) every item.
  virtual ~TDeque() { Clear(); }
  TDeque(const TDeque &) = delete;
  TDeque &operator=(const TDeque &) = delete;

  /// The number of items.
  int Count() const { return FCount; }
  bool IsEmpty() const { return FCount == 0; }
  const TNotify &OnValueNotify() const { return FOnValueNotify; }
  void SetOnValueNotify(TNotify Value) { FOnValueNotify = std::move(Value); }

  /// Puts Item at the front.
  void PushFront(T *Item) {
    auto *Node = new TItem{FFront, nullptr, Item};
    (FFront ? FFront->Prev : FBack) = Node;
    FFront = Node;
    ++FCount;
    Notify(Item, qnAdded);
  }
  /// Puts Item at the back.
  void PushBack(T *Item) {
    auto *Node = new TItem{nullptr, FBack, Item};
    (FBack ? FBack->Next : FFront) = Node;
    FBack = Node;
    ++FCount;
    Notify(Item, qnAdded);
  }
  /// Takes the front item off and removes it (an owning deque deletes it and
  /// answers nullptr); nullptr when empty.
  T *RemoveFront() { return Take(true, qnRemoved); }
  /// As `RemoveFront` at the back.
  T *RemoveBack() { return Take(false, qnRemoved); }
  /// Takes the front item off without deleting it; nullptr when empty.
  T *ExtractFront() { return Take(true, qnExtracted); }
  /// As `ExtractFront` at the back.
  T *ExtractBack() { return Take(false, qnExtracted); }
  /// Removes every item from the front.
  void Clear() {
    while (FFront)
      RemoveFront();
  }

protected:
  /// Tells the observer, then deletes Value when it was removed from an owning
  /// deque.
  virtual void Notify(T *Value, TOrloCollectionNotification Action) {
    if (FOnValueNotify)
      FOnValueNotify(*this, Value, Action);
    if (Action == qnRemoved && FOwnsValues)
      delete Value;
  }

private:
  struct TItem {
    TItem *Next;
    TItem *Prev;
    T *Data;
  };

  T *Take(bool Front, TOrloCollectionNotification Action) {
    TItem *Node = Front ? FFront : FBack;
    if (!Node)
      return nullptr;
    if (Front) {
      FFront = Node->Next;
      (FFront ? FFront->Prev : FBack) = nullptr;
    } else {
      FBack = Node->Prev;
      (FBack ? FBack->Next : FFront) = nullptr;
    }
    --FCount;
    T *Data = Node->Data;
    delete Node;
    // The answer is settled before the observer runs: an owning deque deletes the item there.
    T *Result = Action == qnRemoved && FOwnsValues ? nullptr : Data;
    Notify(Data, Action);
    return Result;
  }

  TItem *FFront = nullptr;
  TItem *FBack = nullptr;
  int FCount = 0;
  TNotify FOnValueNotify;
  bool FOwnsValues = false;
};
