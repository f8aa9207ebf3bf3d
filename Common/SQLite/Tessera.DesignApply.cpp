#include "Tessera.DesignApply.h"

#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.System.Logging.h"

#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

namespace {

bool HasSavepoint(const TDLSQLiteDatabase &Database, const QString &Name) {
  for (int Index = 0; Index < Database.SavepointCount(); ++Index)
    if (SameTextAscii(Database.Savepoints(Index), Name))
      return true;
  return false;
}

void EndUpdateAfterFailure(TDLSQLiteMetadata &Metadata) noexcept {
  try {
    Metadata.EndUpdate();
  } catch (const Exception &E) {
    TLogging::Log(QStringLiteral("***** ") + E.Message());
  } catch (...) {
    TLogging::Log(QStringLiteral("***** Refreshing the schema after a failed design change failed"));
  }
}

} // namespace

QString DesignSavepointName() { return QStringLiteral("tessera_apply_design_transaction"); }

TDLSQLiteMetadata *DesignMetadata(const QObject *Owner, TDLSQLiteMetadata *Current) {
  if (Owner == nullptr)
    return Current;
  auto *Metadata = qobject_cast<TDLSQLiteMetadata *>(const_cast<QObject *>(Owner));
  if (Metadata == nullptr)
    throw EInvalidCast();
  return Metadata;
}

void RollBackDesignChange(TDLSQLiteDatabase &Database) {
  // Without the savepoint (the script failed before opening it, or the engine already undid the transaction)
  // a ROLLBACK TO would only replace the real error with "no such savepoint".
  if (!HasSavepoint(Database, DesignSavepointName()))
    return;
  Database.Execute(GetRollbackToSQL(DesignSavepointName()) + QLatin1Char(';'));
  Database.Execute(GetReleaseSQL(DesignSavepointName()) + QLatin1Char(';'));
}

void RunDesignChange(TDLSQLiteMetadata &Metadata, const std::function<void(TDLSQLiteDatabase &)> &Body) {
  TDLSQLiteDatabase *Database = Metadata.Database();
  if (Database == nullptr)
    throw Exception(QStringLiteral("Database not assigned."));
  Metadata.BeginUpdate();
  try {
    Body(*Database);
  } catch (...) {
    try {
      RollBackDesignChange(*Database);
    } catch (...) {
      EndUpdateAfterFailure(Metadata);
      throw;
    }
    EndUpdateAfterFailure(Metadata);
    throw;
  }
  Metadata.EndUpdate();
}
