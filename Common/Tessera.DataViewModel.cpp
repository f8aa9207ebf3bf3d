#include "Tessera.DataViewModel.h"

TTesseraDataViewModel::TTesseraDataViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraDataViewModel::~TTesseraDataViewModel() = default;

void TTesseraDataViewModel::SetCurrentObject(QObject *Value) {
  if (!AssignField(FCurrentObject, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TTesseraDataViewModel::SetMetadataList(QObject *Value) {
  if (!AssignField(FMetadataList, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("MetadataList"));
}

void TTesseraDataViewModel::SetDataSet(TDataSet *Value) {
  if (!AssignField(FDataSet, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("DataSet"));
}
