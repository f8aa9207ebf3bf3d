/*
 * Holds the metadata object handed to the tab, announces it only when it differs, and takes
 * refresh notices without acting on them.
 */
#include "Tessera.SchemaViewModel.h"

TTesseraSchemaViewModel::TTesseraSchemaViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraSchemaViewModel::~TTesseraSchemaViewModel() = default;

void TTesseraSchemaViewModel::SetMetadata(QObject *Value) {
  if (!AssignField(FMetadata, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Metadata"));
}

void TTesseraSchemaViewModel::MetadataAfterRefresh(QObject *Sender) {
  Q_UNUSED(Sender);
}
