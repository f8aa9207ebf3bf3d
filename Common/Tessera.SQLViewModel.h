// The view model of one SQL tab: a stand-in with the published members the shell binds; its own behaviour comes later.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include <QString>

class TDataSet;

/// The view model of one SQL tab. For now it only holds what the main view model hands over and publishes; setters store a
/// different value and announce the property's name. Registered for creation by name. Main thread.
class TTesseraSQLViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *Metadata READ Metadata WRITE SetMetadata)
  Q_PROPERTY(QObject *MetadataList READ MetadataList WRITE SetMetadataList)
  Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
  Q_PROPERTY(QString SelectedSQL READ SelectedSQL WRITE SetSelectedSQL)
  Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine WRITE SetCurrentSQLLine)
  Q_PROPERTY(QString QueryStatus READ QueryStatus WRITE SetQueryStatus)
  Q_PROPERTY(QString RecordNumberStatus READ RecordNumberStatus WRITE SetRecordNumberStatus)
  Q_PROPERTY(QString RowsAffectedStatus READ RowsAffectedStatus WRITE SetRowsAffectedStatus)
  Q_PROPERTY(TDataSet *DataSet READ DataSet WRITE SetDataSet)
  Q_PROPERTY(bool Saved READ Saved WRITE SetSaved)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_MOC_INCLUDE("Platform.DB.h")
public:
  Q_INVOKABLE explicit TTesseraSQLViewModel(QObject *Parent = nullptr);
  ~TTesseraSQLViewModel() override;

  QObject *Metadata() const { return FMetadata; }
  void SetMetadata(QObject *Value);
  QObject *MetadataList() const { return FMetadataList; }
  void SetMetadataList(QObject *Value);
  const QString &SQL() const { return FSQL; }
  /// Stores a different text, announces "SQL" and marks the document modified (`Saved` off).
  void SetSQL(const QString &Value);
  const QString &SelectedSQL() const { return FSelectedSQL; }
  void SetSelectedSQL(const QString &Value);
  const QString &CurrentSQLLine() const { return FCurrentSQLLine; }
  void SetCurrentSQLLine(const QString &Value);
  const QString &QueryStatus() const { return FQueryStatus; }
  void SetQueryStatus(const QString &Value);
  const QString &RecordNumberStatus() const { return FRecordNumberStatus; }
  void SetRecordNumberStatus(const QString &Value);
  const QString &RowsAffectedStatus() const { return FRowsAffectedStatus; }
  void SetRowsAffectedStatus(const QString &Value);
  TDataSet *DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet *Value);
  /// Off while the document holds changes not written to its file; on for a new, empty document.
  bool Saved() const { return FSaved; }
  void SetSaved(bool Value);
  /// The document's file; empty while it is untitled.
  const QString &FileName() const { return FFileName; }
  void SetFileName(const QString &Value);
  /// Writes `SQL` as UTF-8 to `FileName` (through a temporary file renamed over it) and turns `Saved` on;
  /// false, with nothing changed, when there is no file name or the file cannot be written.
  Q_INVOKABLE bool Save();
  /// Makes Value the file name, creating its folder when needed, then `Save`.
  Q_INVOKABLE bool SaveAs(const QString &Value);

private:
  QObject *FMetadata = nullptr;
  QObject *FMetadataList = nullptr;
  QString FSQL;
  QString FSelectedSQL;
  QString FCurrentSQLLine;
  QString FQueryStatus;
  QString FRecordNumberStatus;
  QString FRowsAffectedStatus;
  TDataSet *FDataSet = nullptr;
  bool FSaved = true;
  QString FFileName;
};
