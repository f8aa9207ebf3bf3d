// A last-in, first-out stack of objects, owning them or not.
#pragma once

#include <QtGlobal>

/// A stack of objects of class T. An owning stack frees the objects it still holds when cleared or destroyed;
/// `Pop` always hands the object to the caller. Not thread-safe.
template <typename T> class TLIFO {
public:
  /// An empty stack; OwnsObjects decides whether `Clear` and destruction free the objects.
  explicit TLIFO(bool OwnsObjects = false) : FOwnsObjects(OwnsObjects) {}
  ~TLIFO() { Clear(); }
  TLIFO(const TLIFO &) = delete;
  TLIFO &operator=(const TLIFO &) = delete;

  /// Puts Obj on top.
  void Push(T *Obj) {
    FLast = new TLIFOItem{Obj, FLast};
    ++FCount;
  }
  /// Takes the top object off and returns it (nullptr when empty).
  T *Pop() {
    if (!FLast)
      return nullptr;
    TLIFOItem *Item = FLast;
    T *Obj = Item->FObj;
    FLast = Item->FNext;
    delete Item;
    --FCount;
    return Obj;
  }
  /// The top object, or nullptr when empty.
  T *Peek() const { return FLast ? FLast->FObj : nullptr; }
  /// Takes the first (topmost) occurrence of Obj out wherever it lies, without freeing it; false when absent.
  bool Remove(T *Obj) {
    for (TLIFOItem **Link = &FLast; *Link; Link = &(*Link)->FNext) {
      if ((*Link)->FObj != Obj)
        continue;
      TLIFOItem *Item = *Link;
      *Link = Item->FNext;
      delete Item;
      --FCount;
      return true;
    }
    return false;
  }
  /// True when the stack holds nothing.
  bool Empty() const { return FCount == 0; }
  /// The number of objects on the stack.
  qint32 Count() const { return FCount; }
  /// Pops everything, freeing the objects when owning.
  void Clear() {
    while (!Empty()) {
      T *Obj = Pop();
      if (FOwnsObjects)
        delete Obj;
    }
  }

private:
  struct TLIFOItem {
    T *FObj;
    TLIFOItem *FNext;
  };

  TLIFOItem *FLast = nullptr;
  bool FOwnsObjects = false;
  qint32 FCount = 0;
};
