// What the designers of the Design tab share when they apply a change script: finding the schema model of the
// edited object, and running the script inside the model's update bracket with the savepoint undone on failure.
#pragma once

#include <QString>

#include <functional>

class QObject;
class TDLSQLiteDatabase;
class TDLSQLiteMetadata;

/// The savepoint every change script of the designers runs in.
QString DesignSavepointName();

/// The schema model of an edited object: its owner when it has one (raises `EInvalidCast` when the owner is no
/// schema model), else Current (which may be nullptr).
TDLSQLiteMetadata *DesignMetadata(const QObject *Owner, TDLSQLiteMetadata *Current);

/// Opens Metadata's update bracket, runs Body on its connection and closes the bracket (which refreshes the
/// model when the schema changed). When Body raises, the design savepoint is rolled back and released when the
/// connection has it open, then the error is raised again; an error of the rollback or release takes its
/// place, and an error of closing the bracket is logged so that it does not hide the first one. Raises
/// "Database not assigned." for a model without connection, before anything runs. Main thread.
void RunDesignChange(TDLSQLiteMetadata &Metadata, const std::function<void(TDLSQLiteDatabase &)> &Body);

/// Rolls back to and releases the design savepoint when Database has it open; nothing otherwise. Raises the
/// engine's errors.
void RollBackDesignChange(TDLSQLiteDatabase &Database);

