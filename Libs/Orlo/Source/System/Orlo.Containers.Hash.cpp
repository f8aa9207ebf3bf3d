/*
 * Keeps items in a tree of fixed depth, where a hash of the key picks one of 256 slots at each of
 * four levels and a list at the bottom holds the items sharing that path. The container counts
 * items and screens out null, inner nodes compute the slot for their own level and pass the call
 * down, and lists compare whole keys and free items when owning. Only adding creates nodes;
 * emptied ones stay until the tree is destroyed. An item's key must not change while it is stored,
 * because removal and stepping to the next item compute the path from its current key.
 */
#include "Orlo.Containers.Hash.h"

#include <algorithm>

namespace {

constexpr int LeafLevel = 3;

} // namespace

int HashKey(const QString &Key, int Level) {
  // Levels 0 to 3 rotate by 2, 4, 6 and 8 bits, so keys that meet in one slot can part at the next
  // level. "ab" gives slot 230 at level 0 (0x61 becomes 0x184, xor 0x62 is 0x1E6) and slot 98 at
  // level 3.
  const int Shift = (2 * Level + 2) % 16;
  quint16 Hash = 0;
  for (const QChar C : Key) {
    Hash = static_cast<quint16>((Hash << Shift) | (Hash >> ((16 - Shift) % 16)));
    Hash ^= C.unicode();
  }
  return Hash & 0xFF;
}

THashNode::THashNode(bool OwnsObjects, int Level) : FOwnsObjects(OwnsObjects), FLevel(Level) {}

THashNode::~THashNode() = default;

TBaseNode *THashNode::EnsureChild(int Slot) {
  std::unique_ptr<TBaseNode> &Child = FItemLists[static_cast<size_t>(Slot)];
  if (!Child) {
    if (FLevel < LeafLevel)
      Child = std::make_unique<THashNode>(FOwnsObjects, FLevel + 1);
    else
      Child = std::make_unique<TListNode>(FOwnsObjects);
  }
  return Child.get();
}

TIndexableObject *THashNode::GetFirst(const QString &Key) const {
  const TBaseNode *Child = FItemLists[static_cast<size_t>(HashKey(Key, FLevel))].get();
  return Child ? Child->GetFirst(Key) : nullptr;
}

TIndexableObject *THashNode::GetNext(const QString &Key, TIndexableObject *Obj) const {
  const TBaseNode *Child = FItemLists[static_cast<size_t>(HashKey(Key, FLevel))].get();
  return Child ? Child->GetNext(Key, Obj) : nullptr;
}

void THashNode::Add(TIndexableObject *Item) { EnsureChild(HashKey(Item->GetKeyValue(), FLevel))->Add(Item); }

bool THashNode::Remove(TIndexableObject *Item) {
  // A missing branch means the item is not stored; the lookup creates nothing.
  TBaseNode *Child = FItemLists[static_cast<size_t>(HashKey(Item->GetKeyValue(), FLevel))].get();
  return Child && Child->Remove(Item);
}

void THashNode::Clear() {
  for (std::unique_ptr<TBaseNode> &Child : FItemLists)
    if (Child)
      Child->Clear();
}

bool THashNode::ForEach(TIndexedForEachProc Proc, void *Data) const {
  for (const std::unique_ptr<TBaseNode> &Child : FItemLists)
    if (Child && !Child->ForEach(Proc, Data))
      return false;
  return true;
}

bool THashNode::ForEach(const TIndexedForEachMethod &Method, void *Data) const {
  for (const std::unique_ptr<TBaseNode> &Child : FItemLists)
    if (Child && !Child->ForEach(Method, Data))
      return false;
  return true;
}

TListNode::TListNode(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}

TListNode::~TListNode() { Clear(); }

TIndexableObject *TListNode::GetFirst(const QString &Key) const {
  // Different keys can share a slot path, so the whole key is compared.
  for (TIndexableObject *Item : FList)
    if (Item->GetKeyValue() == Key)
      return Item;
  return nullptr;
}

TIndexableObject *TListNode::GetNext(const QString &Key, TIndexableObject *Obj) const {
  // Finds Obj by address, not by key, so stepping through items with equal keys visits each one
  // once.
  auto Position = std::find(FList.begin(), FList.end(), Obj);
  if (Position == FList.end())
    return nullptr;
  for (++Position; Position != FList.end(); ++Position)
    if ((*Position)->GetKeyValue() == Key)
      return *Position;
  return nullptr;
}

void TListNode::Add(TIndexableObject *Item) { FList.push_back(Item); }

bool TListNode::Remove(TIndexableObject *Item) {
  const auto Position = std::find(FList.begin(), FList.end(), Item);
  if (Position == FList.end())
    return false;
  // Leaves the list before it is freed, so the list holds no dangling pointer while the item's
  // destructor runs.
  FList.erase(Position);
  if (FOwnsObjects)
    delete Item;
  return true;
}

void TListNode::Clear() {
  std::vector<TIndexableObject *> Items;
  // Empties the list first, so a destructor that looks into it finds nothing instead of freed
  // items.
  Items.swap(FList);
  if (FOwnsObjects)
    for (TIndexableObject *Item : Items)
      delete Item;
}

bool TListNode::ForEach(TIndexedForEachProc Proc, void *Data) const {
  // The visitor must not add or remove items in this list, since that would invalidate the running
  // iteration.
  for (TIndexableObject *Item : FList) {
    bool Continue = true;
    Proc(Item, Data, Continue);
    if (!Continue)
      return false;
  }
  return true;
}

bool TListNode::ForEach(const TIndexedForEachMethod &Method, void *Data) const {
  for (TIndexableObject *Item : FList) {
    bool Continue = true;
    Method(Item, Data, Continue);
    if (!Continue)
      return false;
  }
  return true;
}

THashContainer::THashContainer(bool OwnsObjects) : FHashList(std::make_unique<THashNode>(OwnsObjects, 0)) {}

THashContainer::~THashContainer() = default;

void THashContainer::Add(TIndexableObject *Item) {
  if (!Item)
    return;
  FHashList->Add(Item);
  ++FCount;
}

void THashContainer::Remove(TIndexableObject *Item) {
  // The count drops only when a list really held the item.
  if (Item && FHashList->Remove(Item))
    --FCount;
}

void THashContainer::Clear() {
  FHashList->Clear();
  FCount = 0;
}

TIndexableObject *THashContainer::GetFirst(const QString &Key) const { return FHashList->GetFirst(Key); }

TIndexableObject *THashContainer::GetNext(TIndexableObject *Obj) const {
  return Obj ? FHashList->GetNext(Obj->GetKeyValue(), Obj) : nullptr;
}

void THashContainer::ForEach(TIndexedForEachProc Proc, void *Data) const {
  if (Proc)
    FHashList->ForEach(Proc, Data);
}

void THashContainer::ForEach(const TIndexedForEachMethod &Method, void *Data) const {
  FHashList->ForEach(Method, Data);
}
