// SQLite extensions known to the program: one entry per library and entry point, and their list.
#pragma once

#include "Orlo.System.Collections.h"

#include <QObject>
#include <QString>

#include <memory>

/// One extension: a library file, its entry point and whether it is loaded automatically into every
/// connection. Registered for creation by name, so it can be stored in the settings file. Main thread.
class TSQLiteExtension : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(QString EntryPoint READ EntryPoint WRITE SetEntryPoint)
  Q_PROPERTY(bool Auto READ Auto WRITE SetAuto)
public:
  /// An entry without file, entry point or module.
  Q_INVOKABLE explicit TSQLiteExtension(QObject *Parent = nullptr);
  /// An entry with the values given and no module.
  TSQLiteExtension(const QString &FileName, const QString &EntryPoint, bool Auto, QObject *Parent = nullptr);
  ~TSQLiteExtension() override;

  /// The library file.
  const QString &FileName() const { return FFileName; }
  void SetFileName(const QString &Value) { FFileName = Value; }
  /// The entry point's name; empty means the engine's default entry point.
  const QString &EntryPoint() const { return FEntryPoint; }
  void SetEntryPoint(const QString &Value) { FEntryPoint = Value; }
  /// True for an automatic extension.
  bool Auto() const { return FAuto; }
  void SetAuto(bool Value) { FAuto = Value; }

  /// The module handle when the driver loaded the library itself for an automatic extension, null otherwise.
  /// Not copied by `Assign`, cloning or the settings file.
  void *ExtensionHandle = nullptr;
  /// The entry point's address, set together with `ExtensionHandle`.
  void *EntryPointAddr = nullptr;

private:
  QString FFileName;
  QString FEntryPoint;
  bool FAuto = false;
};

/// The owning list of extensions, without duplicates. Two entries are duplicates when their file names are
/// equal (exactly: file names are case-sensitive here), their entry points equal ignoring ASCII case, and their
/// `Auto` flags equal. Through `IObjectList` it accepts only `TSQLiteExtension` items. Main thread.
class TExtensionList : public TOrloObjectList<TSQLiteExtension> {
  Q_OBJECT
public:
  /// An empty, owning list.
  Q_INVOKABLE TExtensionList();
  ~TExtensionList() override;

  /// Appends Item (the list takes it) and answers its index; answers -1 and does not take Item when a duplicate
  /// is in the list (the caller then still owns Item). Item must be a `TSQLiteExtension`; anything else raises
  /// `EInvalidCast`.
  int Add(QObject *Item) override;
  /// As `Add`(QObject *).
  int Add(TSQLiteExtension *Item) { return Add(static_cast<QObject *>(Item)); }
  /// Appends Item and answers its index; a duplicate is freed and -1 answered.
  int Add(std::unique_ptr<TSQLiteExtension> Item);
  /// As the typed form; Item must be a `TSQLiteExtension` (`EInvalidCast` otherwise, and Item is freed).
  int Add(std::unique_ptr<QObject> Item);
  /// Replaces the item at Index; Item must be a `TSQLiteExtension` (`EInvalidCast` otherwise, and the list
  /// keeps its item).
  void SetItem(int Index, QObject *Item) override;
  /// Clears the list, then adds a new entry with `FileName`, `EntryPoint` and `Auto` of each Source item in
  /// order (handles and addresses are not copied); duplicates are dropped.
  void Assign(const TExtensionList &Source);
  /// The first item with FileName (exactly) and EntryPoint (ASCII case ignored), whatever its `Auto`; null
  /// when there is none.
  TSQLiteExtension *Find(const QString &FileName, const QString &EntryPoint) const;
  /// The first item whose `EntryPointAddr` is EntryPointAddr, or null.
  TSQLiteExtension *FindByEntryPointAddr(const void *EntryPointAddr) const;
};

/// Initialization of this unit: registers `TSQLiteExtension` and `TExtensionList` for creation by name. Called by
/// `RegisterOrloData`.
void InitializeSQLite3Extensions();
/// Finalization: forgets the two classes. Called by `UnregisterOrloData`.
void FinalizeSQLite3Extensions();
