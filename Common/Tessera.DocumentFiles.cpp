/*
 * Saves and loads document text as UTF-8 and asks the user for the file name. Reading and writing
 * report failure by returning false. The dialog function changes its FileName argument and the
 * remembered folder only after the user accepts, so a caller can pass the current name and keep
 * using it after a cancel.
 */
#include "Tessera.DocumentFiles.h"

#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.Localization.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.OpenDialog.Intf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool WriteDocumentFile(const QString &FileName, const QString &Text) {
  if (!QDir().mkpath(QFileInfo(FileName).absolutePath()))
    return false;
  QSaveFile File(FileName);
  if (!File.open(QIODevice::WriteOnly))
    return false;
  const QByteArray Bytes = Text.toUtf8();
  // The count is in bytes, not characters: "é" is one QChar but two bytes in UTF-8. A short write
  // and the error result -1 both differ from the size.
  if (File.write(Bytes) != Bytes.size()) {
    File.cancelWriting();
    return false;
  }
  // The rename happens here; without this call the destructor would discard the temporary file and
  // the old text would stay.
  return File.commit();
}

bool ReadDocumentFile(const QString &FileName, QString &Text) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    return false;
  Text = QString::fromUtf8(File.readAll());
  return true;
}

bool SelectDocumentFileName(QString &FileName, bool IsSave, const QString &Extension, const QString &FilterLabel,
                            const QString &FolderKey) {
  const std::shared_ptr<IOpenDialog> Dialog = GetService<IOpenDialog>();
  Dialog->SetIsSaveDialog(IsSave);
  if (IsSave)
    Dialog->SetOptions(Dialog->GetOptions() + TOpenOptions{ofOverwritePrompt});
  const QString Pattern = QStringLiteral("*.") + Extension;
  // The suffix a typed name without one gets ("q1" becomes "q1.sql"), not the filter's pattern.
  Dialog->SetDefaultExt(Extension);
  // The filter is made of label and pattern pairs joined by "|": "sql" with the label "SQL files"
  // gives "SQL files (*.sql)|*.sql|All files (*.*)|*.*".
  Dialog->SetFilter(FilterLabel + QStringLiteral(" (") + Pattern + QStringLiteral(")|") + Pattern + u'|' +
                    Res(QStringLiteral("All files")) + QStringLiteral(" (*.*)|*.*"));
  const std::shared_ptr<IKeyValueSettings> Values = KeyValueSettings();
  if (!FileName.isEmpty() && QFileInfo(FileName).isFile())
    Dialog->SetInitialDir(QFileInfo(FileName).absolutePath());
  else
    Dialog->SetInitialDir(Values->GetValues(FolderKey));
  Dialog->SetFileName(FileName);
  if (!Dialog->Execute())
    return false;
  FileName = Dialog->GetFileName();
  Values->SetValues(FolderKey, QFileInfo(FileName).absolutePath());
  return true;
}
