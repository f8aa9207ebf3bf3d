// A keyed container over a four-level hash tree of 256-slot nodes with item lists at the leaves.
#pragma once

#include "Orlo.Containers.Base.h"

#include <array>
#include <memory>
#include <vector>

/// The slot (0 to 255) of Key at a tree level (0 to 3): a 16-bit value h starts at 0 and, for each UTF-16
/// code unit c of Key, becomes (h rotated left by 2 × Level + 2 bits within 16 bits) xor c; the slot is the
/// low 8 bits of h. The empty key gives slot 0; a one-character key gives the character's low byte at every
/// level.
int HashKey(const QString &Key, int Level);

/// A node of the hash tree. Every operation takes the key it works on, so that inner nodes can route it.
class TBaseNode {
public:
  virtual ~TBaseNode() = default;
  /// The first item with Key below this node, or nullptr.
  virtual TIndexableObject *GetFirst(const QString &Key) const = 0;
  /// The next item after Obj with Key below this node, or nullptr.
  virtual TIndexableObject *GetNext(const QString &Key, TIndexableObject *Obj) const = 0;
  /// Stores Item below this node.
  virtual void Add(TIndexableObject *Item) = 0;
  /// Takes Item out (freeing it when owning); true when it was found.
  virtual bool Remove(TIndexableObject *Item) = 0;
  /// Removes every item below this node, freeing them when owning.
  virtual void Clear() = 0;
  /// Visits the items below this node in order; false when a visitor cleared Continue.
  virtual bool ForEach(TIndexedForEachProc Proc, void *Data) const = 0;
  /// Visits the items below this node in order; false when a visitor cleared Continue.
  virtual bool ForEach(const TIndexedForEachMethod &Method, void *Data) const = 0;
};

/// An inner node with 256 child slots, each made on first use: a node of the next level below level 3, a
/// `TListNode` at level 3.
class THashNode : public TBaseNode {
public:
  THashNode(bool OwnsObjects, int Level);
  ~THashNode() override;
  THashNode(const THashNode &) = delete;
  THashNode &operator=(const THashNode &) = delete;

  TIndexableObject *GetFirst(const QString &Key) const override;
  TIndexableObject *GetNext(const QString &Key, TIndexableObject *Obj) const override;
  void Add(TIndexableObject *Item) override;
  bool Remove(TIndexableObject *Item) override;
  void Clear() override;
  bool ForEach(TIndexedForEachProc Proc, void *Data) const override;
  bool ForEach(const TIndexedForEachMethod &Method, void *Data) const override;

  /// The node's level, 0 at the root.
  int Level() const { return FLevel; }

private:
  TBaseNode *EnsureChild(int Slot);

  std::array<std::unique_ptr<TBaseNode>, 256> FItemLists;
  bool FOwnsObjects = false;
  int FLevel = 0;
};

/// A leaf: the items of one slot path in insertion order, found by exact key.
class TListNode : public TBaseNode {
public:
  explicit TListNode(bool OwnsObjects);
  ~TListNode() override;
  TListNode(const TListNode &) = delete;
  TListNode &operator=(const TListNode &) = delete;

  TIndexableObject *GetFirst(const QString &Key) const override;
  TIndexableObject *GetNext(const QString &Key, TIndexableObject *Obj) const override;
  void Add(TIndexableObject *Item) override;
  bool Remove(TIndexableObject *Item) override;
  void Clear() override;
  bool ForEach(TIndexedForEachProc Proc, void *Data) const override;
  bool ForEach(const TIndexedForEachMethod &Method, void *Data) const override;

private:
  std::vector<TIndexableObject *> FList;
  bool FOwnsObjects = false;
};

/// The hash container: items are routed by `HashKey` of their key through four levels of 256-slot nodes to
/// a list. Container order (of `ForEach`) is slot order, level by level, then list order. Owning containers
/// free their items when removed, cleared or destroyed. Not thread-safe.
class THashContainer : public TIndexedContainer {
public:
  /// An empty container; OwnsObjects decides whether it frees its items.
  explicit THashContainer(bool OwnsObjects);
  ~THashContainer() override;
  THashContainer(const THashContainer &) = delete;
  THashContainer &operator=(const THashContainer &) = delete;

  void Add(TIndexableObject *Item) override;
  void Remove(TIndexableObject *Item) override;
  void Clear() override;
  TIndexableObject *GetFirst(const QString &Key) const override;
  TIndexableObject *GetNext(TIndexableObject *Obj) const override;
  void ForEach(TIndexedForEachProc Proc, void *Data) const override;
  void ForEach(const TIndexedForEachMethod &Method, void *Data) const override;

  /// The number of items.
  int GetCount() const { return FCount; }

private:
  std::unique_ptr<THashNode> FHashList;
  int FCount = 0;
};
