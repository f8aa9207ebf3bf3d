// The Data tab's view model: a stand-in with the published members the shell binds; its own behaviour comes later.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include <QString>

class TDataSet;

/// The Data tab's view model. For now it only holds what the main view model hands over and publishes; setters store a
/// different value and announce the property's name. Registered for creation by name. Main thread.
class TTesseraDataViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
  Q_PROPERTY(QObject *MetadataList READ MetadataList WRITE SetMetadataList)
  Q_PROPERTY(TDataSet *DataSet READ DataSet WRITE SetDataSet)
  Q_MOC_INCLUDE("Platform.DB.h")
public:
  Q_INVOKABLE explicit TTesseraDataViewModel(QObject *Parent = nullptr);
  ~TTesseraDataViewModel() override;

  QObject *CurrentObject() const { return FCurrentObject; }
  void SetCurrentObject(QObject *Value);
  QObject *MetadataList() const { return FMetadataList; }
  void SetMetadataList(QObject *Value);
  TDataSet *DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet *Value);

private:
  QObject *FCurrentObject = nullptr;
  QObject *FMetadataList = nullptr;
  TDataSet *FDataSet = nullptr;
};
