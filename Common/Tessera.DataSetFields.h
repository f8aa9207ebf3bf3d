// The persistent fields of a result or table dataset before it is shown: the stored column order, the key
// fields always present, the record-number column and number formats from declared scales.
#pragma once

#include <QString>
#include <QStringList>

class TDLSQLDataSet;
class TFieldDef;
class TFieldDefs;
class TLargeintField;

/// Builds DataSet's fields and opens it on its first record. StoredLayout (field names in display order, may
/// hold `RecordNumberFieldName`; null or empty for none) decides the visible columns and their order; a layout
/// naming a column the result no longer has is ignored whole. Without a layout the record-number column comes
/// first when ShowRecordNumbers is set, then every column in result order. The ";"-separated KeyFieldNames
/// missing from the list are added at the end, hidden. A floating-point column with a declared scale above 0
/// gets the display format "0." followed by that many zeros. When the built fields do not open, the dataset
/// is opened with the fields it makes itself; an error of that second open passes to the caller with the
/// dataset closed. The dataset's controls are enabled again in every case. Main thread.
void CreateDataSetFields(TDLSQLDataSet *DataSet, const QStringList *StoredLayout, const QString &KeyFieldNames,
                         bool ShowRecordNumbers);
/// Adds the record-number column to DataSet: a read-only calculated large-integer field named
/// `RecordNumberFieldName`, labelled "RecNo", that the dataset fills with each record's number.
TLargeintField *CreateRecordNumberField(TDLSQLDataSet *DataSet);
/// The definition named Name (without regard to case); null when there is none.
TFieldDef *FindFieldDefByName(const QString &Name, TFieldDefs &FieldDefs);
