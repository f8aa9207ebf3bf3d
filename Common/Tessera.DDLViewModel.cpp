/*
 * Holds two object pointers for a view model and notifies under the property's name after a
 * change.
 */
#include "Tessera.DDLViewModel.h"

TTesseraDDLViewModel::TTesseraDDLViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraDDLViewModel::~TTesseraDDLViewModel() = default;

void TTesseraDDLViewModel::SetCurrentObject(QObject *Value) {
  // Setting the same pointer again stops here, so observers get no repeated notification.
  if (!AssignField(FCurrentObject, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TTesseraDDLViewModel::SetMetadata(QObject *Value) {
  if (!AssignField(FMetadata, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Metadata"));
}

void TTesseraDDLViewModel::MetadataAfterRefresh(QObject *Sender) {
  Q_UNUSED(Sender);
}
