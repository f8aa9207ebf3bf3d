// The Database tab's view model: a stand-in with the published members the shell binds; its own behaviour comes later.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include <QString>

/// The Database tab's view model. For now it only holds what the main view model hands over and publishes; setters store a
/// different value and announce the property's name. Registered for creation by name. Main thread.
class TTesseraDbPropertiesViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *Metadata READ Metadata WRITE SetMetadata)
  Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
  Q_PROPERTY(TNotifyEvent BeforeRepair READ BeforeRepair WRITE SetBeforeRepair)
  Q_PROPERTY(TNotifyEvent AfterRepair READ AfterRepair WRITE SetAfterRepair)
public:
  Q_INVOKABLE explicit TTesseraDbPropertiesViewModel(QObject *Parent = nullptr);
  ~TTesseraDbPropertiesViewModel() override;

  QObject *Metadata() const { return FMetadata; }
  void SetMetadata(QObject *Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  TNotifyEvent BeforeRepair() const { return FBeforeRepair; }
  void SetBeforeRepair(const TNotifyEvent &Value) { FBeforeRepair = Value; }
  TNotifyEvent AfterRepair() const { return FAfterRepair; }
  void SetAfterRepair(const TNotifyEvent &Value) { FAfterRepair = Value; }
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void MetadataChange(QObject *Sender);
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void IntegrityCheck();
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void Vacuum();
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void Reindex();
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void Repair();
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void Backup();
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void Refresh();
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void Apply();
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void Cancel();
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void AfterExecuteSQL(QObject *Sender, const QString &SQL);

private:
  QObject *FMetadata = nullptr;
  bool FModified = false;
  TNotifyEvent FBeforeRepair;
  TNotifyEvent FAfterRepair;
};
