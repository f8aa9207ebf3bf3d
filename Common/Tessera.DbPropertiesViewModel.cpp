/*
 * Keeps the metadata object and the modified flag and announces a property by name only when its
 * value changes. The result of AssignField decides whether a setter goes on, so the field already
 * holds the new value when listeners run, and assigning the same value again stays silent.
 */
#include "Tessera.DbPropertiesViewModel.h"

TTesseraDbPropertiesViewModel::TTesseraDbPropertiesViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraDbPropertiesViewModel::~TTesseraDbPropertiesViewModel() = default;

// The object is held as a plain pointer that this class does not delete; it must outlive its use
// here.
void TTesseraDbPropertiesViewModel::SetMetadata(QObject *Value) {
  if (!AssignField(FMetadata, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Metadata"));
}

void TTesseraDbPropertiesViewModel::SetModified(bool Value) {
  if (!AssignField(FModified, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TTesseraDbPropertiesViewModel::MetadataChange(QObject *Sender) {
  Q_UNUSED(Sender);
}

void TTesseraDbPropertiesViewModel::IntegrityCheck() {}

void TTesseraDbPropertiesViewModel::Vacuum() {}

void TTesseraDbPropertiesViewModel::Reindex() {}

void TTesseraDbPropertiesViewModel::Repair() {}

void TTesseraDbPropertiesViewModel::Backup() {}

void TTesseraDbPropertiesViewModel::Refresh() {}

void TTesseraDbPropertiesViewModel::Apply() {}

void TTesseraDbPropertiesViewModel::Cancel() {}

void TTesseraDbPropertiesViewModel::AfterExecuteSQL(QObject *Sender, const QString &SQL) {
  Q_UNUSED(Sender);
  Q_UNUSED(SQL);
}
