// The comparer of identifier properties: two SQL names are the same when they name the same object.
#pragma once

#include "Orlo.System.Rtti.h"

/// Compares `TIdentString` properties as SQL names: the same when the texts are identical, or identical once
/// both are fully quoted with the current quote pair (`SameObjectName`, case-sensitive). Letter case therefore
/// counts ("id" and "ID" differ) while quoting does not ("id" and "[id]" are the same). Stateless; main thread.
class TIdentifierPropertyComparer : public TPropertyComparer {
public:
  /// The metatype of `TIdentString`.
  QMetaType GetTypeInfo() const override;
  /// Reads the published property PropertyName (case ignored) of both objects as text and compares the two
  /// texts as names. Raises "Property <name> does not exist" when Source's class has no such property.
  bool SameProperty(const QObject *Source, const QObject *Target, const QString &PropertyName) const override;
};

/// Registers `TIdentifierPropertyComparer` for `TIdentString`. Called once by `RegisterOrloData`.
void InitializeDataIdentifier();
/// Removes the comparer again. Called by `UnregisterOrloData`.
void FinalizeDataIdentifier();
