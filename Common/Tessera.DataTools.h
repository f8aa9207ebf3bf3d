// Rows of a dataset as a column-aligned plain-text table, for tabs that show results as text.
#pragma once

#include "Platform.DB.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDataSet;
class TField;
class TStringList;

/// Receives one progress text ("Scanning 314 records...").
using TDataToolsProgressEvent = std::function<void(const QString &Message)>;

/// The cell texts of a table: rows of exactly `FieldCount` texts (one per field, visible or not), created empty.
class TDataSetData {
public:
  explicit TDataSetData(int FieldCount);
  int FieldCount() const { return FFieldCount; }
  qsizetype RowCount() const { return static_cast<qsizetype>(FRows.size()); }
  /// The text of a cell; raises `EAssertionFailed` unless 0 <= Col < FieldCount and 0 <= Row < RowCount.
  const QString &GetValues(int Col, qsizetype Row) const;
  /// Stores a text, appending empty rows until Row exists; raises `EAssertionFailed` unless
  /// 0 <= Col < FieldCount and Row >= 0.
  void SetValues(int Col, qsizetype Row, const QString &Value);

private:
  int FFieldCount;
  std::vector<QStringList> FRows;
};

/// The text of Field's current value in the table: "(null)" for NULL; for text fields the display text's first
/// line (cut before the first CR, then before the first LF) followed by " (more...)" when that cut anything;
/// "(blob)" for other binary fields; otherwise the display text.
QString GetCellText(TField *Field);
/// True for the numeric types, whose columns are right-aligned.
bool IsRightAlignedType(TFieldType DataType);
/// Count dashes (none for 0 or less).
QString DashLine(int Count);

/// Fills Lines with the rows of DataSet as a text table: a header of the visible fields' display labels, a line
/// of dashes, then one line per record, every column padded to its widest text (its label included) and followed
/// by one blank; numeric columns are right-aligned. Rows are numbered in scan order, so a filtered dataset gives
/// no empty lines. The scan stops after the first record that brings the cell texts' total length above MaxSize
/// characters; the table then ends with two empty lines and "Could not load all records: memory limit of
/// <MaxSize> bytes reached.". OnProgress (optional) hears "Scanning %d records..." every 314 records,
/// "Generating %d records..." every 314 lines and "Generated %d records..." at the end. A nil or closed dataset
/// leaves Lines empty. The dataset's controls are disabled during the scan and enabled again in every case; it
/// ends on its first record. A failure to read the dataset leaves Lines partly filled and reaches the caller.
/// Main thread.
void DataSetToStrings(TDataSet *DataSet, TStringList *Lines, qint64 MaxSize,
                      const TDataToolsProgressEvent &OnProgress = {});
