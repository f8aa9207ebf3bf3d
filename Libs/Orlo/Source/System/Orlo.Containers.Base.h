// The base of the small keyed containers: indexable items and the abstract indexed container.
#pragma once

#include "Platform.Events.h"

#include <QString>

/// An item that a keyed container can hold: it answers its key. Items are owned by the container when the
/// container was made owning, otherwise by the caller.
class TIndexableObject {
public:
  virtual ~TIndexableObject() = default;
  /// The item's key (compared exactly, letter case included).
  virtual QString GetKeyValue() const = 0;
};

/// A plain visitor of `TIndexedContainer::ForEach`: called with each item and the caller's Data; clearing
/// Continue stops the walk after this item.
using TIndexedForEachProc = void (*)(TIndexableObject *Item, void *Data, bool &Continue);
/// A method visitor of `TIndexedContainer::ForEach`, with the same arguments.
using TIndexedForEachMethod = TMethod<void(TIndexableObject *, void *, bool &)>;

/// A container of indexable items, looked up by key; several items may share a key. Not thread-safe.
class TIndexedContainer {
public:
  virtual ~TIndexedContainer() = default;

  /// Adds Item (taken over when the container owns its items). Item must not be in the container already.
  virtual void Add(TIndexableObject *Item) = 0;
  /// Takes Item out (and frees it when owning); an absent item is ignored.
  virtual void Remove(TIndexableObject *Item) = 0;
  /// Removes every item, freeing them when owning.
  virtual void Clear() = 0;
  /// The first item whose key equals Key, or nullptr.
  virtual TIndexableObject *GetFirst(const QString &Key) const = 0;
  /// The next item after Obj with Obj's key, or nullptr (also when Obj is not in the container).
  virtual TIndexableObject *GetNext(TIndexableObject *Obj) const = 0;
  /// Calls Proc with every item in container order until it clears Continue.
  virtual void ForEach(TIndexedForEachProc Proc, void *Data) const = 0;
  /// Calls Method with every item in container order until it clears Continue.
  virtual void ForEach(const TIndexedForEachMethod &Method, void *Data) const = 0;

  /// `GetFirst`(Key).
  TIndexableObject *GetItem(const QString &Key) const { return GetFirst(Key); }
};
