// The interface through which the serializer and the object datasets read and fill object lists.
#pragma once

#include "Platform.Types.h"

class QObject;

/// An indexed list of objects. Implemented by `TOrloObjectListBase`; reach it from a QObject with
/// `dynamic_cast<IObjectList *>`. The interface does not govern the list's lifetime. Indexes are 0-based;
/// an index outside the list raises `EListError` "List index out of bounds (<index>)". Main thread only.
class IObjectList {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{2D732EDA-14B8-4623-90E3-F0579C5A614F}");

  /// Replaces the item at Index without notifying observers. When the list owns its items, it takes Item
  /// and frees the item it replaces (nothing happens when Item is already at Index).
  virtual void SetItem(int Index, QObject *Item) = 0;
  /// The item at Index (not passed to the caller's ownership).
  virtual QObject *GetItem(int Index) const = 0;
  /// The number of items.
  virtual int GetCount() const = 0;
  /// Appends Item and answers its index; an owning list takes Item.
  virtual int Add(QObject *Item) = 0;
  /// Removes the item at Index and frees it when the list owns it.
  virtual void Delete(int Index) = 0;
  /// Removes every item, freeing owned ones.
  virtual void Clear() = 0;

protected:
  ~IObjectList() = default;
};
