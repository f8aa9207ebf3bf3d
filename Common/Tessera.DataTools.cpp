/*
 * Turns an open dataset into lines of plain text in two passes. The first scans the records,
 * stores the text of each visible field in a TDataSetData and widens the matching TColumn to the
 * longest text met. The second pads the stored texts to those widths and adds the lines. Two
 * passes are needed because a column's final width is known only once the scan has ended.
 */
#include "Tessera.DataTools.h"

#include "Orlo.Localization.Format.h"
#include "Orlo.SQLite3.DataSet.h"

#include "Platform.Classes.h"
#include "Platform.SysUtils.h"

namespace {

// How often the scan and the build of the lines report progress.
constexpr qint64 ProgressStep = 314;

bool IsTextType(TFieldType DataType) {
  return DataType == ftString || DataType == ftMemo || DataType == ftWideString || DataType == ftWideMemo;
}

// The memo types count as text too, so GetCellText asks IsTextType first; the other order would
// show every memo as "(blob)".
bool IsBlobType(TFieldType DataType) {
  switch (DataType) {
  case ftBlob:
  case ftMemo:
  case ftGraphic:
  case ftFmtMemo:
  case ftParadoxOle:
  case ftDBaseOle:
  case ftTypedBinary:
  case ftOraBlob:
  case ftOraClob:
  case ftWideMemo:
    return true;
  default:
    return false;
  }
}

// One visible column. FieldIndex counts hidden fields as well, so it addresses both the dataset's
// fields and the cells of a TDataSetData row. Width starts at the label's length and only grows.
struct TColumn {
  int FieldIndex;
  int Width;
  bool RightAligned;
};

// At width 5 the text "42" gets three blanks, in front when right-aligned and behind otherwise.
QString Padded(const QString &Text, const TColumn &Column) {
  return Column.RightAligned ? Text.rightJustified(Column.Width, u' ') : Text.leftJustified(Column.Width, u' ');
}

void Report(const TDataToolsProgressEvent &OnProgress, const char *Message, qint64 Count) {
  if (OnProgress)
    OnProgress(Format(QString::fromLatin1(Message), {Count}));
}

} // namespace

// --- TDataSetData

TDataSetData::TDataSetData(int FieldCount) : FFieldCount(FieldCount) {}

const QString &TDataSetData::GetValues(int Col, qsizetype Row) const {
  ORLO_ASSERT(Col >= 0 && Col < FFieldCount && Row >= 0 && Row < RowCount());
  return FRows[static_cast<size_t>(Row)][Col];
}

void TDataSetData::SetValues(int Col, qsizetype Row, const QString &Value) {
  ORLO_ASSERT(Col >= 0 && Col < FFieldCount && Row >= 0);
  // Storing into row 2 of an empty table appends rows 0, 1 and 2, each at full width so that a
  // cell can be addressed by its column at once.
  while (RowCount() <= Row) {
    QStringList Empty;
    Empty.resize(FFieldCount);
    FRows.push_back(std::move(Empty));
  }
  FRows[static_cast<size_t>(Row)][Col] = Value;
}

// --- helpers

// The text of a stored value as the grids show it: an SQL dataset's value in the form the engine holds it (a
// REAL as a real, an INTEGER as an integer, whatever the column's type), any other value as its field shows it.
QString DisplayTextOf(TField *Field) {
  // Calculated fields, such as the record number, have no value in the engine and take the other
  // path.
  if (auto *Data = qobject_cast<TDLSQLDataSet *>(Field->DataSet()); Data && Field->FieldKind() == fkData)
    return Data->GetActualDisplayValue(Field);
  return Field->DisplayText();
}

QString GetCellText(TField *Field) {
  // Tested first, so that a NULL in a binary column reads "(null)" and not "(blob)".
  if (Field->IsNull())
    return QStringLiteral("(null)");
  // A BLOB in a column of another type (an expression of a query, a column without a type) is a BLOB too.
  if (auto *Data = qobject_cast<TDLSQLDataSet *>(Field->DataSet());
      Data && Field->DataType() != ftGuid && Data->GetActualValue(Field).typeId() == QMetaType::QByteArray)
    return QStringLiteral("(blob)");
  if (IsTextType(Field->DataType())) {
    const QString Full = DisplayTextOf(Field);
    QString Line = Full;
    // "one", CR, LF, "two" is cut at the CR and becomes "one (more...)"; the search for LF then
    // finds nothing.
    const qsizetype Cr = Line.indexOf(u'\r');
    if (Cr >= 0)
      Line.truncate(Cr);
    const qsizetype Lf = Line.indexOf(u'\n');
    if (Lf >= 0)
      Line.truncate(Lf);
    return Line == Full ? Full : Line + QStringLiteral(" (more...)");
  }
  if (IsBlobType(Field->DataType()))
    return QStringLiteral("(blob)");
  return DisplayTextOf(Field);
}

bool IsRightAlignedType(TFieldType DataType) {
  switch (DataType) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftFloat:
  case ftCurrency:
  case ftBCD:
  case ftAutoInc:
  case ftLargeint:
  case ftFMTBcd:
    return true;
  default:
    return false;
  }
}

QString DashLine(int Count) { return Count > 0 ? QString(Count, u'-') : QString(); }

void DataSetToStrings(TDataSet *DataSet, TStringList *Lines, qint64 MaxSize, const TDataToolsProgressEvent &OnProgress) {
  // Cleared before the check, so a closed dataset does not leave old lines behind.
  Lines->Clear();
  if (!DataSet || !DataSet->Active())
    return;
  const int FieldCount = DataSet->FieldCount();
  TDataSetData Data(FieldCount);
  std::vector<TColumn> Columns;
  for (int Index = 0; Index < FieldCount; ++Index) {
    TField *Field = DataSet->Fields().Fields(Index);
    if (Field->Visible())
      Columns.push_back({Index, static_cast<int>(Field->DisplayLabel().size()), IsRightAlignedType(Field->DataType())});
  }

  bool Truncated = false;
  {
    // Lives only for this block: the controls are enabled again before the text is generated.
    const TDataSetControlsDisabled Disabled(DataSet);
    DataSet->First();
    qint64 Size = 0;
    // Rows go to a running number in scan order: record numbers of a filtered dataset have gaps.
    qsizetype Row = 0;
    while (!DataSet->Eof()) {
      for (TColumn &Column : Columns) {
        const QString Text = GetCellText(DataSet->Fields().Fields(Column.FieldIndex));
        Column.Width = std::max(Column.Width, static_cast<int>(Text.size()));
        Data.SetValues(Column.FieldIndex, Row, Text);
        Size += Text.size();
      }
      ++Row;
      // Tested after a whole record, so no stored row is partial. With a limit of 10 and records
      // of 6 characters, the second record brings the total to 12, is kept and ends the scan.
      if (Size > MaxSize) {
        Truncated = true;
        break;
      }
      if (Row % ProgressStep == 0)
        Report(OnProgress, "Scanning %d records...", Row);
      DataSet->Next();
    }
    DataSet->First();
  }

  QString Header;
  QString Dashes;
  for (const TColumn &Column : Columns) {
    Header += Padded(DataSet->Fields().Fields(Column.FieldIndex)->DisplayLabel(), Column) + u' ';
    Dashes += DashLine(Column.Width) + u' ';
  }
  Lines->Add(Header);
  Lines->Add(Dashes);

  // Every cell is padded to its column's width, so each table line is as long as the header and
  // one reservation is enough.
  qsizetype PreviousLength = Header.size();
  for (qsizetype Row = 0; Row < Data.RowCount(); ++Row) {
    QString Line;
    Line.reserve(PreviousLength);
    for (const TColumn &Column : Columns)
      Line += Padded(Data.GetValues(Column.FieldIndex, Row), Column) + u' ';
    PreviousLength = Line.size();
    Lines->Add(Line);
    // Row is an index here, so reports come at 0, 314 and 628, whereas the scan counts finished
    // records and first reports at 314.
    if (Row % ProgressStep == 0)
      Report(OnProgress, "Generating %d records...", Row);
  }
  if (Truncated) {
    Lines->Add(QString());
    Lines->Add(QString());
    Lines->Add(Format(QStringLiteral("Could not load all records: memory limit of %d bytes reached."), {MaxSize}));
  }
  Report(OnProgress, "Generated %d records...", Data.RowCount());
}
