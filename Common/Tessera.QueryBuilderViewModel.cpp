#include "Tessera.QueryBuilderViewModel.h"

#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.Localization.h"
#include "Orlo.System.FileTools.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.OpenDialog.Intf.h"

#include "Platform.SysUtils.h"

#include <QDir>
#include <QFileInfo>

TTesseraQueryBuilderViewModel::TTesseraQueryBuilderViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraQueryBuilderViewModel::~TTesseraQueryBuilderViewModel() = default;

void TTesseraQueryBuilderViewModel::SetMetadata(QObject *Value) {
  if (!AssignField(FMetadata, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Metadata"));
}

void TTesseraQueryBuilderViewModel::SetSQL(const QString &Value) {
  if (AssignField(FSQL, Value))
    NotifyPropertyChanged(QStringLiteral("SQL"));
}

void TTesseraQueryBuilderViewModel::SetLayout(const QString &Value) {
  if (!AssignField(FLayout, Value))
    return;
  SetSaved(false);
  NotifyPropertyChanged(QStringLiteral("Layout"));
}

void TTesseraQueryBuilderViewModel::SetSaved(bool Value) {
  if (AssignField(FSaved, Value))
    NotifyPropertyChanged(QStringLiteral("Saved"));
}

bool TTesseraQueryBuilderViewModel::SelectLayoutFileName(QString &FileName, bool IsSave) {
  const std::shared_ptr<IOpenDialog> Dialog = GetService<IOpenDialog>();
  Dialog->SetIsSaveDialog(IsSave);
  if (IsSave)
    Dialog->SetOptions(Dialog->GetOptions() + TOpenOptions{ofOverwritePrompt});
  Dialog->SetDefaultExt(QStringLiteral("*.xml"));
  Dialog->SetFilter(Res(QStringLiteral("XML files")) + QStringLiteral(" (*.xml)|*.xml|") + Res(QStringLiteral("All files")) +
                    QStringLiteral(" (*.*)|*.*"));
  const std::shared_ptr<IKeyValueSettings> Values = KeyValueSettings();
  if (!FFileName.isEmpty() && QFileInfo(FFileName).isFile())
    Dialog->SetInitialDir(QFileInfo(FFileName).absolutePath());
  else
    Dialog->SetInitialDir(Values->GetValues(QStringLiteral("LastLayoutFolder")));
  Dialog->SetFileName(FFileName);
  if (!Dialog->Execute())
    return false;
  FileName = Dialog->GetFileName();
  Values->SetValues(QStringLiteral("LastLayoutFolder"), QFileInfo(FileName).absolutePath());
  return true;
}

void TTesseraQueryBuilderViewModel::Load(const QString &AFileName) {
  QString Name = AFileName;
  if (Name.isEmpty() && !SelectLayoutFileName(Name, false))
    return;
  const QString Text = LoadTextFromFile(Name);
  FFileName = Name;
  SetLayout(Text);
  SetSaved(true);
}

bool TTesseraQueryBuilderViewModel::Save(const QString &AFileName) {
  QString Name = AFileName;
  if (Name.isEmpty() && !SelectLayoutFileName(Name, true))
    return FSaved;
  const QString Folder = QFileInfo(Name).absolutePath();
  if (!QDir().mkpath(Folder))
    throw Exception(Res(QStringLiteral("Failed to create folder: ")) + Folder);
  SaveTextToFile(FLayout, Name);
  FFileName = Name;
  SetSaved(true);
  return FSaved;
}
