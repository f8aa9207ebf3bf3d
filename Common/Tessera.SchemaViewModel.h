// The Schema tab's view model: a stand-in with the published members the shell binds; its own behaviour comes later.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include <QString>

/// The Schema tab's view model. For now it only holds what the main view model hands over and publishes; setters store a
/// different value and announce the property's name. Registered for creation by name. Main thread.
class TTesseraSchemaViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *Metadata READ Metadata WRITE SetMetadata)
public:
  Q_INVOKABLE explicit TTesseraSchemaViewModel(QObject *Parent = nullptr);
  ~TTesseraSchemaViewModel() override;

  QObject *Metadata() const { return FMetadata; }
  void SetMetadata(QObject *Value);
  /// Handled by the tab itself later; does nothing yet.
  Q_INVOKABLE void MetadataAfterRefresh(QObject *Sender);

private:
  QObject *FMetadata = nullptr;
};
