// The persistent fields of a result or table dataset: the user's column order, key fields, the record-number
// column and number formats from declared scales.
#pragma once

#include <QString>
#include <QStringList>

class TDataSet;
class TDLSQLDataSet;
class TField;
class TFieldDef;
class TFieldDefs;

/// Builds the persistent fields of DataSet (SQL or table set, closed or open) and opens it on its first record.
/// The columns come in the order of StoredLayout (null or empty: none) when every name in it is the
/// record-number name (exactly) or a column (case ignored); otherwise the layout is ignored whole. Without a
/// layout: the record-number column first when ShowRecordNumbers is set, then every column in statement order.
/// Key fields (KeyFieldNames, ";"-separated, quoted names allowed) missing from the list are added at its end,
/// hidden. With a layout, only the columns it lists are visible. A floating-point column whose declared scale is
/// above 0 shows that many decimals ("0.00" for 2). When opening with these fields fails, the dataset is opened
/// again with the fields it makes by itself; a failure of that open reaches the caller with the dataset closed.
/// The dataset's controls are disabled meanwhile and enabled again in every case. Main thread.
void CreateDataSetFields(TDLSQLDataSet *DataSet, const QStringList *StoredLayout, const QString &KeyFieldNames,
                         bool ShowRecordNumbers);
/// Adds the record-number column to DataSet's fields: a calculated, read-only 64-bit integer field named
/// `RecordNumberFieldName`, labelled "RecNo", which the dataset engine fills with each record's number.
TField *CreateRecordNumberField(TDataSet *DataSet);
/// The definition named Name (case ignored), or null.
TFieldDef *FindFieldDefByName(const QString &Name, const TFieldDefs &FieldDefs);
