// The settings' list of automatic extensions: a plain owned list of extension entries.
#pragma once

#include "Orlo.SQLite3.Extensions.h"

#include <QObject>

/// The list type of the automatic extensions kept in the settings. Unlike `TExtensionList` it keeps every entry
/// it is given, duplicates included, so that the stored list comes back exactly as written. Registered for
/// creation by name; the serializer accepts it under any "Type". Main thread.
class TExtensionListExt : public TOrloObjectList<TSQLiteExtension> {
  Q_OBJECT
public:
  /// An empty, owning list.
  Q_INVOKABLE TExtensionListExt();
  ~TExtensionListExt() override;

  /// Clears the list, then appends for every extension of Source, in order, a new entry with the same
  /// `FileName`, `EntryPoint` and `Auto` (module handles and addresses are not copied). An empty Source leaves
  /// the list empty. Observers see one update bracket.
  void Assign(const TExtensionList &Source);
};

/// Initialization of this unit: registers `TExtensionListExt` for creation by name. Called by `RegisterOrloData`.
void InitializeSQLite3ExtensionsExt();
/// Finalization: forgets the class. Called by `UnregisterOrloData`.
void FinalizeSQLite3ExtensionsExt();
