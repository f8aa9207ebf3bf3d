#include "Tessera.QueryBuilderViewModel.h"

TTesseraQueryBuilderViewModel::TTesseraQueryBuilderViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraQueryBuilderViewModel::~TTesseraQueryBuilderViewModel() = default;

void TTesseraQueryBuilderViewModel::SetMetadata(QObject *Value) {
  if (!AssignField(FMetadata, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Metadata"));
}
