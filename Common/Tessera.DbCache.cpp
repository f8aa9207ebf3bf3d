/*
 * Builds the objects that carry the remembered databases and makes their classes creatable by
 * name. An entry creates its two lists in its constructor and keeps them for life, so its setters
 * fill or empty the existing lists, and a pointer taken from a getter stays valid across
 * assignments.
 */
#include "Tessera.DbCache.h"

#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.System.Rtti.h"

namespace Tessera::DbCache {

TDbItem::TDbItem() = default;

TDbItem::~TDbItem() = default;

TDbItemList::TDbItemList() = default;

TDbItemList::~TDbItemList() = default;

} // namespace Tessera::DbCache

using Tessera::DbCache::TDbItem;
using Tessera::DbCache::TDbItemList;

TDbCacheItem::TDbCacheItem()
    : FDbItems(std::make_unique<TDbItemList>()), FExtensions(std::make_unique<TExtensionList>()) {}

// Defined here because the header only forward-declares TExtensionList, and unique_ptr needs the
// complete type to delete it.
TDbCacheItem::~TDbCacheItem() = default;

void TDbCacheItem::SetDbItems(const TDbItemList *Value) {
  if (!Value) {
    FDbItems->Clear();
    return;
  }
  FDbItems->CopyFrom(*Value);
}

void TDbCacheItem::SetExtensions(const TExtensionList *Value) {
  if (!Value) {
    FExtensions->Clear();
    return;
  }
  FExtensions->Assign(*Value);
}

TDbCache::TDbCache() = default;

TDbCache::~TDbCache() = default;

void InitializeDbCache() {
  RegisterClass<TDbItem>();
  RegisterClass<TDbItemList>();
  RegisterClass<TDbCacheItem>();
  RegisterClass<TDbCache>();
}

void FinalizeDbCache() {
  // Classes are forgotten in the reverse order of their registration.
  UnregisterClass(&TDbCache::staticMetaObject);
  UnregisterClass(&TDbCacheItem::staticMetaObject);
  UnregisterClass(&TDbItemList::staticMetaObject);
  UnregisterClass(&TDbItem::staticMetaObject);
}
