// Observable owned object lists: the lists of the object model, with change notification and deep copy.
#pragma once

#include "Orlo.System.Cloneable.h"
#include "Orlo.System.Collections.Common.h"
#include "Orlo.System.ObjectList.h"

#include <QList>
#include <QObject>

#include <concepts>
#include <functional>
#include <iterator>
#include <memory>

/// An indexed list of QObjects that owns its items (unless constructed otherwise) and tells observers about
/// every change in one of the `TOrloCollectionNotification` kinds. An owning list frees an item when it is
/// deleted, removed, cleared or replaced, and when the list is destroyed; an extracted item goes to the
/// caller. Owned items must have no QObject parent (the list alone frees them) and must not be in the list
/// twice. While the list owns its items, it watches those that implement `INotifyPropertyChanged` and tells
/// its observers of their property changes as `qnModified`.
///
/// Notifications, outside an update bracket:
/// - `Add`, `Insert`: `qnAdded`(Item), after the item is in the list.
/// - `Delete`: `qnRemoved`(Item) while the item is still in the list, then the item is removed (and freed),
///   then `qnListModified`(null).
/// - `Remove`: `qnRemoved`(Item), also when Item is not in the list; then its first occurrence is removed.
/// - `Extract`: `qnExtracted`(Item), also when Item is not in the list; then its first occurrence is taken
///   out without freeing.
/// - `Exchange`, `Sort`: `qnListModified`(null).
/// - `Clear`: `qnBeginUpdate`, `qnRemoved` for each item from the last to the first, `qnListModified` when at
///   least one item was removed, `qnEndUpdate`.
/// - `CopyFrom`: `qnBeginUpdate`, the `qnRemoved` and `qnAdded` notifications, `qnListModified` when there
///   was any, `qnEndUpdate`.
/// - `SetItem`, `SetItems`: none.
/// Inside an update bracket (`BeginUpdate` ... `EndUpdate`) `qnAdded`, `qnRemoved` and `qnExtracted` are still
/// sent at once, every other kind is held back, and every notification is counted; the outermost `EndUpdate`
/// sends `qnListModified` when the count is above 0, then `qnEndUpdate`. Nested brackets send nothing of their
/// own.
///
/// Observers are called in registration order. An observer registered when a round starts is called in that
/// round unless it is removed before its turn; one added during the round is first called in the next round.
/// An observer's exception ends the round and passes to the caller.
///
/// The list publishes no properties of its own. A list class meant to be created by class reference or name
/// (cloned, read from JSON) derives from `TOrloObjectList<T>` with `Q_OBJECT` and a `Q_INVOKABLE` constructor
/// without arguments, and is registered with `RegisterClass`; so are the classes of the items `CopyFrom` clones.
/// Main thread only; nothing is locked.
class TOrloObjectListBase : public QObject, public IObjectList, public ICopyProperties {
  Q_OBJECT
public:
  /// An owning list, `ItemClass` = QObject, no observers.
  Q_INVOKABLE TOrloObjectListBase();
  /// The same with the given ownership.
  Q_INVOKABLE explicit TOrloObjectListBase(bool AOwnsObjects);
  /// Frees owned items without any notification.
  ~TOrloObjectListBase() override;

  TOrloObjectListBase(const TOrloObjectListBase &) = delete;
  TOrloObjectListBase &operator=(const TOrloObjectListBase &) = delete;

  /// True when the list frees its items and forwards their property changes.
  bool OwnsObjects() const { return FOwnsObjects; }
  /// Changes ownership of the present and future items. Present observable items are watched from now on when
  /// Value is true, and no longer watched when it is false.
  void SetOwnsObjects(bool Value);

  /// The class of the items (`QObject` unless set); the object datasets create new items of this class.
  const QMetaObject *ItemClass() const { return GetItemClass(); }
  /// Getter of `ItemClass`.
  virtual const QMetaObject *GetItemClass() const;
  /// Setter of `ItemClass`; a null class is ignored. Typed lists accept only their item class or descendants.
  virtual void SetItemClass(const QMetaObject *Value);

  /// Appends Event unless an equal observer is registered.
  void AddObserver(const TOrloCollectionNotifyEvent &Event);
  /// Removes every observer equal to Event; unknown observers are ignored. Safe during a notification round.
  void RemoveObserver(const TOrloCollectionNotifyEvent &Event);

  /// Appends Item (an owning list takes it) and answers its index; sends `qnAdded`.
  int Add(QObject *Item) override;
  /// Appends the object that Item holds; raises `EListError` "Cannot add an owned object to a list that does
  /// not own its items" when the list does not own its items (Item is then freed).
  int Add(std::unique_ptr<QObject> Item);
  /// Inserts Item at Index (0 to `Count`); sends `qnAdded`. Raises `EListError` "List index out of bounds
  /// (<Index>)" for another Index (the list then does not take Item).
  void Insert(int Index, QObject *Item);
  /// Removes the item at Index (see the class comment); raises `EListError` for an invalid Index.
  void Delete(int Index) override;
  /// Removes the first occurrence of Item and answers its former index, or -1 when Item is not in the list.
  int Remove(QObject *Item);
  /// Takes the first occurrence of Item out without freeing it and answers it (the caller owns it when the
  /// list owned it), or null when Item is not in the list.
  QObject *Extract(QObject *Item);
  /// Removes every item (see the class comment). The update bracket is closed also when an observer raises.
  void Clear() override;
  /// Swaps the items at the two indexes and sends `qnListModified`; raises `EListError` for an invalid index.
  void Exchange(int Index1, int Index2);
  /// Orders the items by Compare (negative: the first goes before the second), keeping the order of equal
  /// items, and sends `qnListModified`. When Compare raises, the list keeps its former order and nothing is
  /// sent.
  void Sort(const std::function<int(const QObject *, const QObject *)> &Compare);
  /// The index of the first occurrence of Item, or -1.
  int IndexOf(const QObject *Item) const;
  /// The number of items.
  int Count() const { return static_cast<int>(FItems.size()); }

  /// Opens an update bracket; only the outermost sends `qnBeginUpdate`.
  void BeginUpdate();
  /// Closes an update bracket; without an open bracket nothing happens. The outermost sends `qnListModified`
  /// (when anything was counted in the bracket) and `qnEndUpdate`.
  void EndUpdate();
  /// The depth of open update brackets (0 outside an update).
  int UpdateLock() const { return FUpdateLock; }

  /// Makes this list a copy of Source: clears it, takes Source's ownership, then adds, in Source's order, a
  /// clone of each item (`CloneObject`) when the list now owns its items, otherwise the same reference. All
  /// inside one update bracket. The clones are made before anything is removed, so when cloning raises the list
  /// stays as it was (observers then see `qnBeginUpdate` and `qnEndUpdate` only). Copying a list onto itself
  /// changes nothing. Raises `EListError` "Cannot copy references to items the list owns" (before changing
  /// anything) when this list owns its items and Source is a non-owning list that refers to some of them: the
  /// copy would free them and then refer to them.
  void CopyFrom(const TOrloObjectListBase &Source);

  void SetItem(int Index, QObject *Item) override;
  QObject *GetItem(int Index) const override;
  int GetCount() const override;
  /// `CopyFrom`(Source); raises `EInvalidCast` when Source is null or not a `TOrloObjectListBase`.
  void CopyProperties(QObject *Source) override;

protected:
  /// The single point through which every notification passes (see the class comment): hooks or unhooks the
  /// item for property changes when the list owns it, calls the observers when allowed, counts inside an
  /// update.
  virtual void Notify(QObject *Item, TOrloCollectionNotification Action);
  /// The handler installed on owned observable items: `Notify`(Sender, `qnModified`).
  virtual void ItemPropertyChanged(QObject *Sender, const QString &PropertyName);

private:
  struct TObserverEntry;

  void CheckIndex(int Index, int Limit) const;
  void HookItem(QObject *Item);
  void UnhookItem(QObject *Item);
  void RemoveAt(int Index, bool Free);

  bool FOwnsObjects = true;
  QList<QObject *> FItems;
  const QMetaObject *FItemClass = &QObject::staticMetaObject;
  QList<std::shared_ptr<TObserverEntry>> FObservers;
  int FUpdateLock = 0;
  int FUpdateCount = 0;
};

/// The typed list of items of class T (a QObject class): `ItemClass` starts as T, and the item operations
/// take and answer T. Adds no state to `TOrloObjectListBase`.
template <typename T>
requires std::derived_from<T, QObject>
class TOrloObjectList : public TOrloObjectListBase {
public:
  /// An owning list of T.
  TOrloObjectList() : TOrloObjectListBase(true) { TOrloObjectListBase::SetItemClass(&T::staticMetaObject); }
  /// A list of T with the given ownership.
  explicit TOrloObjectList(bool AOwnsObjects) : TOrloObjectListBase(AOwnsObjects) {
    TOrloObjectListBase::SetItemClass(&T::staticMetaObject);
  }

  using TOrloObjectListBase::Add;
  using TOrloObjectListBase::Extract;
  using TOrloObjectListBase::Insert;
  using TOrloObjectListBase::Remove;

  /// See `TOrloObjectListBase::Add`.
  int Add(T *Item) { return TOrloObjectListBase::Add(static_cast<QObject *>(Item)); }
  /// See `TOrloObjectListBase::Add`(std::unique_ptr).
  int Add(std::unique_ptr<T> Item) { return TOrloObjectListBase::Add(std::unique_ptr<QObject>(std::move(Item))); }
  /// See `TOrloObjectListBase::Insert`.
  void Insert(int Index, T *Item) { TOrloObjectListBase::Insert(Index, static_cast<QObject *>(Item)); }
  /// See `TOrloObjectListBase::Remove`.
  int Remove(T *Item) { return TOrloObjectListBase::Remove(static_cast<QObject *>(Item)); }
  /// See `TOrloObjectListBase::Extract`.
  T *Extract(T *Item) { return static_cast<T *>(TOrloObjectListBase::Extract(static_cast<QObject *>(Item))); }

  /// The item at Index; raises `EListError` for an invalid Index.
  T *Items(int Index) const { return static_cast<T *>(GetItem(Index)); }
  /// Replaces the item at Index, as `SetItem`.
  void SetItems(int Index, T *Item) { SetItem(Index, Item); }

  /// Accepts only T or a class that inherits from T; any other class is ignored without error.
  void SetItemClass(const QMetaObject *Value) override {
    if (Value && Value->inherits(&T::staticMetaObject))
      TOrloObjectListBase::SetItemClass(Value);
  }

  /// `TOrloObjectListBase::Sort` with a comparer of T.
  void Sort(const std::function<int(const T *, const T *)> &Compare) {
    TOrloObjectListBase::Sort([&Compare](const QObject *A, const QObject *B) {
      return Compare(static_cast<const T *>(A), static_cast<const T *>(B));
    });
  }

  /// Read-only iteration over the items as T*, in list order. The list must not change while iterating.
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T *;
    using difference_type = std::ptrdiff_t;
    using pointer = T *const *;
    using reference = T *;

    const_iterator() = default;
    const_iterator(const TOrloObjectList *List, int Index) : FList(List), FIndex(Index) {}
    T *operator*() const { return FList->Items(FIndex); }
    const_iterator &operator++() {
      ++FIndex;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator Old = *this;
      ++FIndex;
      return Old;
    }
    friend bool operator==(const const_iterator &L, const const_iterator &R) {
      return L.FList == R.FList && L.FIndex == R.FIndex;
    }

  private:
    const TOrloObjectList *FList = nullptr;
    int FIndex = 0;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, Count()); }
};
