#include "Tessera.SQLViewModel.h"

#include "Tessera.DocumentFiles.h"

TTesseraSQLViewModel::TTesseraSQLViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraSQLViewModel::~TTesseraSQLViewModel() = default;

void TTesseraSQLViewModel::SetMetadata(QObject *Value) {
  if (!AssignField(FMetadata, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Metadata"));
}

void TTesseraSQLViewModel::SetMetadataList(QObject *Value) {
  if (!AssignField(FMetadataList, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("MetadataList"));
}

void TTesseraSQLViewModel::SetSQL(const QString &Value) {
  if (!AssignField(FSQL, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("SQL"));
  SetSaved(false);
}

void TTesseraSQLViewModel::SetSelectedSQL(const QString &Value) {
  if (!AssignField(FSelectedSQL, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("SelectedSQL"));
}

void TTesseraSQLViewModel::SetCurrentSQLLine(const QString &Value) {
  if (!AssignField(FCurrentSQLLine, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("CurrentSQLLine"));
}

void TTesseraSQLViewModel::SetQueryStatus(const QString &Value) {
  if (!AssignField(FQueryStatus, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("QueryStatus"));
}

void TTesseraSQLViewModel::SetRecordNumberStatus(const QString &Value) {
  if (!AssignField(FRecordNumberStatus, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("RecordNumberStatus"));
}

void TTesseraSQLViewModel::SetRowsAffectedStatus(const QString &Value) {
  if (!AssignField(FRowsAffectedStatus, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("RowsAffectedStatus"));
}

void TTesseraSQLViewModel::SetDataSet(TDataSet *Value) {
  if (!AssignField(FDataSet, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("DataSet"));
}

void TTesseraSQLViewModel::SetSaved(bool Value) {
  if (AssignField(FSaved, Value))
    NotifyPropertyChanged(QStringLiteral("Saved"));
}

void TTesseraSQLViewModel::SetFileName(const QString &Value) {
  if (AssignField(FFileName, Value))
    NotifyPropertyChanged(QStringLiteral("FileName"));
}

bool TTesseraSQLViewModel::Save() {
  if (FFileName.isEmpty() || !WriteDocumentFile(FFileName, FSQL))
    return false;
  SetSaved(true);
  return true;
}

bool TTesseraSQLViewModel::SaveAs(const QString &Value) {
  SetFileName(Value);
  return Save();
}
