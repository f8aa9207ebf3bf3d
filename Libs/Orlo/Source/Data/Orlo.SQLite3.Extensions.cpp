/*
 * Keeps an owning list of extension entries and refuses repeats on the way in. Each `Add`
 * overload, and `Assign` through them, ends in `Add(QObject *)`, which checks the class and then
 * scans the list for an equal entry. `SetItem` checks the class but does not look for duplicates.
 */
#include "Orlo.SQLite3.Extensions.h"

#include "Orlo.System.Rtti.h"

#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

namespace {

TSQLiteExtension *CheckedExtension(QObject *Item) {
  // The cast also yields null for a null Item, which therefore raises `EInvalidCast` too.
  auto *Extension = qobject_cast<TSQLiteExtension *>(Item);
  if (!Extension)
    throw EInvalidCast();
  return Extension;
}

} // namespace

TSQLiteExtension::TSQLiteExtension(QObject *Parent) : QObject(Parent) {}

TSQLiteExtension::TSQLiteExtension(const QString &FileName, const QString &EntryPoint, bool Auto, QObject *Parent)
    : QObject(Parent), FFileName(FileName), FEntryPoint(EntryPoint), FAuto(Auto) {}

TSQLiteExtension::~TSQLiteExtension() = default;

TExtensionList::TExtensionList() = default;

TExtensionList::~TExtensionList() = default;

int TExtensionList::Add(QObject *Item) {
  const TSQLiteExtension *Extension = CheckedExtension(Item);
  // With ("a.dll", "Init", true) present, ("a.dll", "INIT", true) answers -1, while ("a.dll",
  // "Init", false) is appended.
  for (const TSQLiteExtension *Present : *this)
    if (Present->FileName() == Extension->FileName() &&
        SameTextAscii(Present->EntryPoint(), Extension->EntryPoint()) && Present->Auto() == Extension->Auto())
      return -1;
  return TOrloObjectList<TSQLiteExtension>::Add(Item);
}

int TExtensionList::Add(std::unique_ptr<TSQLiteExtension> Item) {
  const int Index = Add(static_cast<QObject *>(Item.get()));
  // Ownership is given up only after the list took the item; on -1 or an exception the pointer
  // still frees it.
  if (Index >= 0)
    Item.release();
  return Index;
}

int TExtensionList::Add(std::unique_ptr<QObject> Item) {
  // Must run before `release`, so that a raise leaves Item owning the object.
  CheckedExtension(Item.get());
  return Add(std::unique_ptr<TSQLiteExtension>(static_cast<TSQLiteExtension *>(Item.release())));
}

void TExtensionList::SetItem(int Index, QObject *Item) {
  TOrloObjectList<TSQLiteExtension>::SetItem(Index, CheckedExtension(Item));
}

void TExtensionList::Assign(const TExtensionList &Source) {
  // Without this, `Clear` would destroy the entries about to be copied.
  if (&Source == this)
    return;
  Clear();
  for (const TSQLiteExtension *Item : Source)
    Add(std::make_unique<TSQLiteExtension>(Item->FileName(), Item->EntryPoint(), Item->Auto()));
}

TSQLiteExtension *TExtensionList::Find(const QString &FileName, const QString &EntryPoint) const {
  // Entries differing only in `Auto` can coexist; the earlier one wins.
  for (TSQLiteExtension *Item : *this)
    if (Item->FileName() == FileName && SameTextAscii(Item->EntryPoint(), EntryPoint))
      return Item;
  return nullptr;
}

TSQLiteExtension *TExtensionList::FindByEntryPointAddr(const void *EntryPointAddr) const {
  for (TSQLiteExtension *Item : *this)
    if (Item->EntryPointAddr == EntryPointAddr)
      return Item;
  return nullptr;
}

void InitializeSQLite3Extensions() {
  RegisterClass<TSQLiteExtension>();
  RegisterClass<TExtensionList>();
}

void FinalizeSQLite3Extensions() {
  UnregisterClass(&TExtensionList::staticMetaObject);
  UnregisterClass(&TSQLiteExtension::staticMetaObject);
}
