// Where the columns of a query come from: one record per result column and one per source table.
#pragma once

#include "Platform.DB.h"

#include <QList>
#include <QString>

/// One result column of a query.
struct TFieldInfoRec {
  /// Index into the table records of the same query; -1 when the column has no source table.
  qint32 TableIndex = 0;
  /// The source column's name.
  QString FieldName;
  /// The column name the engine reports.
  QString OriginalFieldName;
  /// The alias given in the query, or empty.
  QString FieldAlias;
  /// The unique field name the dataset uses.
  QString FinalName;
  /// The source column's declared type.
  QString DeclaredType;
  /// The field type from the type mappings.
  TFieldType DataType = ftUnknown;
  /// The column is not shown.
  bool Hidden = false;
};

/// The result columns of a query, in column order.
using TFieldInfoRecs = QList<TFieldInfoRec>;

/// One source table of a query.
struct TTableInfoRec {
  /// The schema name.
  QString DatabaseName;
  QString TableName;
  /// The alias in the query, or empty.
  QString TableAlias;
  /// The position of the table's rowid column among the result columns, -1 when none.
  qint32 RowIDIndex = 0;
  /// The name under which the table's rowid can be selected, or empty.
  QString RowIDField;
  /// The key columns as result field names (";"-separated).
  QString KeyFieldNames;
  /// The key columns as the table's own column names (";"-separated).
  QString OriginKeyFieldNames;
};

/// The source tables of a query, in FROM order.
using TTableInfoRecs = QList<TTableInfoRec>;

/// Appends one zero-initialized record (empty texts, 0, `ftUnknown`, false; note `TableIndex` 0, not -1) and
/// answers its index. The caller sets the fields it needs.
int AddFieldInfoRec(TFieldInfoRecs &Recs);
