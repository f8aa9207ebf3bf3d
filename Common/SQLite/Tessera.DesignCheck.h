// The schema check of the designers' applies: every view and trigger of the database must still compile
// when a change script is about to release its savepoint.
#pragma once

#include <QMap>
#include <QString>

#include <functional>

class TDLSQLiteDatabase;

/// What does not compile in the schemas of Database, by statement: each view selected from, and for each table
/// or view with triggers an insert, an update of every column and a delete, which compile those triggers.
/// Statements are only prepared, never run. The value is the engine's message.
QMap<QString, QString> SchemaFailures(TDLSQLiteDatabase &Database);

/// Raises the engine's message of the first statement of `SchemaFailures` that fails now and did not fail (or
/// failed otherwise) in Before, so that a change never leaves a view or trigger that no longer compiles.
void CheckSchemaCompiles(TDLSQLiteDatabase &Database, const QMap<QString, QString> &Before);

/// Runs Script, a designer script ending in the release of the design savepoint: the part before the release,
/// then BeforeRelease (when given), then the schema check against the schema before the script, then the rest.
/// A failure leaves the savepoint open for the caller to roll back.
void ExecuteCheckedDesignScript(TDLSQLiteDatabase &Database, const QString &Script,
                                const std::function<void()> &BeforeRelease = {});
