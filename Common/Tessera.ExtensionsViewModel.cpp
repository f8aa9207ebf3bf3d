/*
 * Holds the metadata object and the current extension as plain pointers. A setter stores a
 * different pointer first and then announces its property; assigning the same pointer again
 * announces nothing.
 */
#include "Tessera.ExtensionsViewModel.h"

TTesseraExtensionsViewModel::TTesseraExtensionsViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraExtensionsViewModel::~TTesseraExtensionsViewModel() = default;

void TTesseraExtensionsViewModel::SetMetadata(QObject *Value) {
  if (!AssignField(FMetadata, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Metadata"));
}

void TTesseraExtensionsViewModel::SetCurrentExtension(QObject *Value) {
  if (!AssignField(FCurrentExtension, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("CurrentExtension"));
}
