/*
 * Refills an owned list with fresh copies of another list's entries and registers the list class
 * by name.
 */
#include "Orlo.SQLite3.ExtensionsExt.h"

#include "Orlo.System.Rtti.h"

#include <memory>

TExtensionListExt::TExtensionListExt() = default;

TExtensionListExt::~TExtensionListExt() = default;

void TExtensionListExt::Assign(const TExtensionList &Source) {
  BeginUpdate();
  try {
    Clear();
    for (const TSQLiteExtension *Item : Source)
      Add(std::make_unique<TSQLiteExtension>(Item->FileName(), Item->EntryPoint(), Item->Auto()));
  } catch (...) {
    // Closes the bracket on failure too; entries appended before the exception remain.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void InitializeSQLite3ExtensionsExt() { RegisterClass<TExtensionListExt>(); }

void FinalizeSQLite3ExtensionsExt() { UnregisterClass(&TExtensionListExt::staticMetaObject); }
