// The remembered databases: the databases open at exit, with their attached databases, extensions and layout.
#pragma once

#include "Orlo.System.Collections.h"

#include <QObject>
#include <QString>

#include <memory>

class TExtensionList;

namespace Tessera::DbCache {

/// One attached database of a remembered database. The encryption key is the text form that the store step
/// writes (a blob literal), empty when there is none or when keys are not remembered. Setters announce nothing.
/// Main thread.
class TDbItem : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
  Q_PROPERTY(QString EncryptionKey READ EncryptionKey WRITE SetEncryptionKey)
public:
  /// An entry with empty texts.
  Q_INVOKABLE TDbItem();
  ~TDbItem() override;

  /// The path of the database file.
  const QString &FileName() const { return FFileName; }
  void SetFileName(const QString &Value) { FFileName = Value; }
  /// The schema name (alias) under which the file was attached or opened.
  const QString &AliasName() const { return FAliasName; }
  void SetAliasName(const QString &Value) { FAliasName = Value; }
  /// The key text; empty for none.
  const QString &EncryptionKey() const { return FEncryptionKey; }
  void SetEncryptionKey(const QString &Value) { FEncryptionKey = Value; }

private:
  QString FFileName;
  QString FAliasName;
  QString FEncryptionKey;
};

/// The owned list of attached databases of a remembered database. Registered for creation by name.
class TDbItemList : public TOrloObjectList<TDbItem> {
  Q_OBJECT
public:
  Q_INVOKABLE TDbItemList();
  ~TDbItemList() override;
};

} // namespace Tessera::DbCache

/// One remembered database: the main file under its alias, its read-only choice, its attached databases other
/// than "main" and "temp" in the connection's schema order, the extensions loaded into it and the layout text
/// the layout cache held for its alias. The two lists are owned: assigning them copies their items. Setters
/// announce nothing. Registered for creation by name (with `TDbItem`). Main thread.
class TDbCacheItem : public Tessera::DbCache::TDbItem {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "DbItems,Extensions")
  Q_PROPERTY(bool OpenReadOnly READ OpenReadOnly WRITE SetOpenReadOnly)
  Q_PROPERTY(Tessera::DbCache::TDbItemList *DbItems READ DbItems WRITE SetDbItems)
  Q_PROPERTY(TExtensionList *Extensions READ Extensions WRITE SetExtensions)
  Q_PROPERTY(QString Layout READ Layout WRITE SetLayout)
  Q_MOC_INCLUDE("Orlo.SQLite3.Extensions.h")
public:
  /// An entry with empty texts, not read-only, without attached databases or extensions.
  Q_INVOKABLE TDbCacheItem();
  ~TDbCacheItem() override;

  /// Passed as the read-only choice when the entry is reopened; false in entries the program writes.
  bool OpenReadOnly() const { return FOpenReadOnly; }
  void SetOpenReadOnly(bool Value) { FOpenReadOnly = Value; }
  /// The attached databases, owned by this entry.
  Tessera::DbCache::TDbItemList *DbItems() const { return FDbItems.get(); }
  /// Makes `DbItems` a copy of Value's items; a null Value empties it.
  void SetDbItems(const Tessera::DbCache::TDbItemList *Value);
  /// The extensions that were loaded into the connection, owned by this entry.
  TExtensionList *Extensions() const { return FExtensions.get(); }
  /// Makes `Extensions` a copy of Value's extensions; a null Value empties it.
  void SetExtensions(const TExtensionList *Value);
  /// The layout text of the alias.
  const QString &Layout() const { return FLayout; }
  void SetLayout(const QString &Value) { FLayout = Value; }

private:
  bool FOpenReadOnly = false;
  std::unique_ptr<Tessera::DbCache::TDbItemList> FDbItems;
  std::unique_ptr<TExtensionList> FExtensions;
  QString FLayout;
};

/// The remembered databases, in the order of the list of open databases at exit. Registered for creation by
/// name. Main thread.
class TDbCache : public TOrloObjectList<TDbCacheItem> {
  Q_OBJECT
public:
  Q_INVOKABLE TDbCache();
  ~TDbCache() override;
};

/// Initialization of this unit: registers `TDbItem`, `TDbItemList`, `TDbCacheItem` and `TDbCache` for creation
/// by name. Called by `RegisterTesseraCommon` (after `RegisterOrloData`, which registers the extension classes).
void InitializeDbCache();
/// Finalization: forgets those classes.
void FinalizeDbCache();
