// A small table of strings: named columns and rows of text values, filled from
// a query result.
#include "Orlo.SQLite3.RecordSet.h"

#include "Platform.SysUtils.h"

// The column names go together with the rows, so new columns can be added afterwards.
void TRecordSet::Clear() {
  FNames.clear();
  FRecs.clear();
}

void TRecordSet::AddField(const QString &Name) {
  // Rows get their width when they are appended. A column added later would leave them too short
  // for an index that CheckIndex accepts.
  if (!FRecs.empty())
    throw EAssertionFailed(QStringLiteral(
        "TRecordSet: Adding column is not allowed if result set not empty."));
  FNames.append(Name);
}

void TRecordSet::Append() {
  QStringList Row;
  // The row starts with one null string for each column, so the columns must be added first.
  Row.resize(FNames.size());
  FRecs.push_back(std::move(Row));
}

// Case is ignored and the first match wins if names repeat. An unknown name runs the index to the
// end and fails the assertion.
int TRecordSet::FieldIndex(const QString &FieldName) const {
  int Index = 0;
  while (Index < FNames.size() &&
         FNames[Index].compare(FieldName, Qt::CaseInsensitive) != 0)
    ++Index;
  ORLO_ASSERT(Index < FNames.size());
  return Index;
}

// The column is checked against the names, which equals the row's width because columns cannot
// change while rows exist.
void TRecordSet::CheckIndex(int RecNo, int FieldNo) const {
  ORLO_ASSERT(RecNo >= 0 && RecNo < GetRecordCount());
  ORLO_ASSERT(FieldNo >= 0 && FieldNo < FNames.size());
}

QString TRecordSet::GetValueByName(int RecNo, const QString &FieldName) const {
  return GetValue(RecNo, FieldIndex(FieldName));
}

void TRecordSet::SetValueByName(int RecNo, const QString &FieldName,
                                const QString &Value) {
  SetValue(RecNo, FieldIndex(FieldName), Value);
}

QString TRecordSet::GetValue(int RecNo, int FieldNo) const {
  CheckIndex(RecNo, FieldNo);
  return FRecs[static_cast<size_t>(RecNo)][FieldNo];
}

void TRecordSet::SetValue(int RecNo, int FieldNo, const QString &Value) {
  CheckIndex(RecNo, FieldNo);
  FRecs[static_cast<size_t>(RecNo)][FieldNo] = Value;
}

std::shared_ptr<IRecordSet> NewRecordSet() {
  return std::make_shared<TRecordSet>();
}
