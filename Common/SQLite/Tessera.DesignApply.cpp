/*
 * Runs a design change so that it either leaves the schema compiling or can be undone. A change
 * runs as a body inside the metadata's update bracket. Within it, a checked script records which
 * views and triggers already fail, runs up to its savepoint release, and compares again before
 * releasing. An error on the way leaves the savepoint open, and the bracket's failure path rolls
 * it back before the error goes on to the caller.
 */
#include "Tessera.DesignApply.h"
#include "Tessera.DesignCheck.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.System.Logging.h"

#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

namespace {

bool HasSavepoint(const TDLSQLiteDatabase &Database, const QString &Name) {
  // The whole stack is searched, because a rollback can reach a savepoint that lies below newer
  // ones.
  for (int Index = 0; Index < Database.SavepointCount(); ++Index)
    if (SameTextAscii(Database.Savepoints(Index), Name))
      return true;
  return false;
}

// Runs while another exception is being handled, so it lets nothing out: the first error must stay
// the one the caller sees.
void EndUpdateAfterFailure(TDLSQLiteMetadata &Metadata) noexcept {
  try {
    Metadata.EndUpdate();
  } catch (const Exception &E) {
    TLogging::Log(QStringLiteral("***** ") + E.Message());
  } catch (...) {
    TLogging::Log(QStringLiteral("***** Refreshing the schema after a failed design change failed"));
  }
}

// The engine's message when SQL does not prepare, else empty.
QString PrepareFailure(TDLSQLiteDatabase &Database, const QString &SQL) {
  try {
    Database.CheckValidSQL(SQL);
  } catch (const Exception &E) {
    return E.Message();
  }
  return QString();
}

QStringList Column(TDLSQLiteDatabase &Database, const QString &SQL) {
  QStringList Values;
  Database.GetColumnValues(SQL, Values, 0);
  return Values;
}

} // namespace

QMap<QString, QString> SchemaFailures(TDLSQLiteDatabase &Database) {
  QMap<QString, QString> Failures;
  // The statement text is the key, so the same view or table can be matched between two runs of
  // this check.
  const auto Try = [&](const QString &SQL) {
    const QString Message = PrepareFailure(Database, SQL);
    // A view takes only the writes it has INSTEAD OF triggers for; the others are refused, not broken.
    if (!Message.isEmpty() && !Message.startsWith(QLatin1String("cannot modify ")))
      Failures.insert(SQL, Message);
  };
  QStringList Schemas;
  Database.GetColumnValues(QStringLiteral("pragma database_list"), Schemas, 1);
  for (const QString &Schema : Schemas) {
    const QString Master = QuoteRawObjectName(Schema, QStringLiteral("sqlite_master"));
    for (const QString &View : Column(Database, QStringLiteral("select name from ") + Master +
                                                    QStringLiteral(" where type = 'view' order by name")))
      Try(QStringLiteral("select * from ") + QuoteRawObjectName(Schema, View));
    // A temporary trigger may be on a table of any schema; its table is found as the engine finds it.
    const bool Temp = SameTextAscii(Schema, QStringLiteral("temp"));
    for (const QString &Table : Column(Database, QStringLiteral("select distinct tbl_name from ") + Master +
                                                     QStringLiteral(" where type = 'trigger' order by 1"))) {
      const QString Name = Temp ? QuoteRawName(Table) : QuoteRawObjectName(Schema, Table);
      QStringList Assignments;
      // table_info leaves out generated columns, which cannot be assigned.
      const QString Info = (Temp ? QStringLiteral("pragma ") : QStringLiteral("pragma ") + QuoteRawName(Schema) +
                                                                  QLatin1Char('.')) +
                           QStringLiteral("table_info(") + QuoteRawName(Table) + QLatin1Char(')');
      QStringList Columns;
      // Column 1 of table_info is the column name.
      Database.GetColumnValues(Info, Columns, 1);
      for (const QString &ColumnName : Columns) {
        const QString Quoted = QuoteRawName(ColumnName);
        // For columns a and b the update sets a = a and b = b, naming each column so that triggers
        // limited to certain columns compile too.
        Assignments.append(Quoted + QStringLiteral(" = ") + Quoted);
      }
      Try(QStringLiteral("insert into ") + Name + QStringLiteral(" default values"));
      // Without columns the SET list would be empty, and the syntax error would be taken for a
      // broken trigger.
      if (!Assignments.isEmpty())
        Try(QStringLiteral("update ") + Name + QStringLiteral(" set ") + Assignments.join(QStringLiteral(", ")));
      Try(QStringLiteral("delete from ") + Name);
    }
  }
  return Failures;
}

void CheckSchemaCompiles(TDLSQLiteDatabase &Database, const QMap<QString, QString> &Before) {
  const QMap<QString, QString> After = SchemaFailures(Database);
  // A statement missing from Before yields an empty string there, which differs from a recorded
  // message, so a new failure raises. A view that failed with "no such table: a" before and still
  // does is accepted; if it now says "no such table: b", that is raised.
  for (auto Failure = After.cbegin(); Failure != After.cend(); ++Failure)
    if (Before.value(Failure.key()) != Failure.value())
      throw Exception(Failure.value());
}

void ExecuteCheckedDesignScript(TDLSQLiteDatabase &Database, const QString &Script,
                                const std::function<void()> &BeforeRelease) {
  // Must be taken before the script runs, or failures the script causes would count as old ones.
  const QMap<QString, QString> Before = SchemaFailures(Database);
  const QString Release = GetReleaseSQL(DesignSavepointName()) + QLatin1Char(';');
  const qsizetype ReleaseAt = Script.lastIndexOf(Release);
  // If the release starts at position 120, characters 0 to 119 run here and the rest runs after
  // the check. A script without the release runs whole at this point.
  Database.Execute(ReleaseAt < 0 ? Script : Script.left(ReleaseAt));
  // The savepoint is still open here, so an error from this callback can be undone along with the
  // script.
  if (BeforeRelease)
    BeforeRelease();
  CheckSchemaCompiles(Database, Before);
  if (ReleaseAt >= 0)
    Database.Execute(Script.mid(ReleaseAt));
}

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
  // ROLLBACK TO undoes the changes but keeps the savepoint on the stack; the release after it
  // takes it off.
  Database.Execute(GetRollbackToSQL(DesignSavepointName()) + QLatin1Char(';'));
  Database.Execute(GetReleaseSQL(DesignSavepointName()) + QLatin1Char(';'));
}

void RunDesignChange(TDLSQLiteMetadata &Metadata, const std::function<void(TDLSQLiteDatabase &)> &Body) {
  TDLSQLiteDatabase *Database = Metadata.Database();
  if (Database == nullptr)
    throw Exception(QStringLiteral("Database not assigned."));
  // Outside the try block: when opening the bracket fails, there is none to close.
  Metadata.BeginUpdate();
  try {
    Body(*Database);
  } catch (...) {
    try {
      RollBackDesignChange(*Database);
    } catch (...) {
      // The rollback itself failed: the bracket is still closed, and the throw below passes on the
      // rollback's error instead of the body's.
      EndUpdateAfterFailure(Metadata);
      throw;
    }
    EndUpdateAfterFailure(Metadata);
    throw;
  }
  // Also outside the try block, so an error while closing after a successful body reaches the
  // caller without a rollback here.
  Metadata.EndUpdate();
}
