/*
 * Keeps the column lists as one flat list of entries, searched linearly by alias and table name.
 * Both SetColumns overloads end in the TStringList one, which finds or appends the entry, then
 * fills or removes it. Renaming rewrites the names inside the entries, so the next Find already
 * goes by the new ones.
 */
#include "Tessera.ColumnsCache.h"

#include "Orlo.System.Rtti.h"

#include "Platform.Classes.h"

TColumnsCacheItem::TColumnsCacheItem() : FColumns(std::make_unique<TStringList>()) {}

TColumnsCacheItem::~TColumnsCacheItem() = default;

void TColumnsCacheItem::SetColumns(const TStringList *Value) {
  if (!Value) {
    FColumns->Clear();
    return;
  }
  FColumns->Assign(*Value);
}

TColumnsCache::TColumnsCache() = default;

TColumnsCache::~TColumnsCache() = default;

TColumnsCacheItem *TColumnsCache::Find(const QString &AliasName, const QString &TableName) const {
  for (TColumnsCacheItem *Item : *this)
    if (Item->AliasName() == AliasName && Item->TableName() == TableName)
      return Item;
  return nullptr;
}

void TColumnsCache::SetColumns(const QString &AliasName, const QString &TableName, const TStringList *Columns) {
  TColumnsCacheItem *Item = Find(AliasName, TableName);
  if (!Item) {
    auto NewItem = std::make_unique<TColumnsCacheItem>();
    NewItem->SetAliasName(AliasName);
    NewItem->SetTableName(TableName);
    // The plain pointer is taken before the move, because NewItem is null once Add has received
    // it.
    Item = NewItem.get();
    Add(std::move(NewItem));
  }
  if (Columns && Columns->Count() > 0) {
    Item->SetColumns(Columns);
    return;
  }
  // An entry appended just above also ends here when there are no columns, so an unknown table
  // leaves nothing behind.
  Remove(Item);
}

void TColumnsCache::SetColumns(const QString &AliasName, const QString &TableName, const QStringList &Columns) {
  TStringList Lines;
  Lines.SetLines(Columns);
  SetColumns(AliasName, TableName, &Lines);
}

void TColumnsCache::RenameAlias(const QString &OldAliasName, const QString &NewAliasName) {
  for (int Index = Count() - 1; Index >= 0; --Index)
    if (Items(Index)->AliasName() == OldAliasName)
      Items(Index)->SetAliasName(NewAliasName);
}

void TColumnsCache::RenameTable(const QString &AliasName, const QString &OldTableName, const QString &NewTableName) {
  if (TColumnsCacheItem *Item = Find(AliasName, OldTableName))
    Item->SetTableName(NewTableName);
}

void TColumnsCache::ClearAlias(const QString &AliasName) {
  // Counting down keeps the indexes still to visit valid: deleting index 2 of 4 shifts only the
  // entry at 3, already checked.
  for (int Index = Count() - 1; Index >= 0; --Index)
    if (Items(Index)->AliasName() == AliasName)
      Delete(Index);
}

void InitializeColumnsCache() {
  RegisterClass<TColumnsCacheItem>();
  RegisterClass<TColumnsCache>();
}

void FinalizeColumnsCache() {
  UnregisterClass(&TColumnsCache::staticMetaObject);
  UnregisterClass(&TColumnsCacheItem::staticMetaObject);
}
