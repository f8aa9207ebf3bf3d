// The schema report: a plain-text description of one open database (file facts, object counts, then every
// table, view and virtual table with its columns, indexes, triggers and constraints).
#pragma once

#include <QString>

class TDLSQLiteMetadata;

/// The report of Metadata's database; every line ends with CR LF, the last one included. Empty text when
/// Metadata is null or has no connection. Reports its steps to the process-wide progress sink. Runs no SQL
/// other than the pragma reads of the header; their failure passes on. Main thread.
QString GetSchemaReport(TDLSQLiteMetadata *Metadata);
