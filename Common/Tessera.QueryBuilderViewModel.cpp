/*
 * Keeps the SQL builder's statement and layout text and moves the layout to and from XML files.
 * Each setter announces its property only when the stored value really changes. Load and Save take
 * an empty name as a request to ask the user, and they remember the name only once the file has
 * been read or written.
 */
#include "Tessera.QueryBuilderViewModel.h"

#include "Tessera.DocumentFiles.h"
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
  FileName = FFileName;
  return SelectDocumentFileName(FileName, IsSave, QStringLiteral("xml"), Res(QStringLiteral("XML files")),
                                QStringLiteral("LastLayoutFolder"));
}

void TTesseraQueryBuilderViewModel::Load(const QString &AFileName) {
  QString Name = AFileName;
  if (Name.isEmpty() && !SelectLayoutFileName(Name, false))
    return;
  const QString Text = LoadTextFromFile(Name);
  FFileName = Name;
  // SetLayout turns Saved off when the text differs, so SetSaved(true) has to follow it; the other
  // way round a freshly loaded layout would count as changed.
  SetLayout(Text);
  SetSaved(true);
}

bool TTesseraQueryBuilderViewModel::Save(const QString &AFileName) {
  QString Name = AFileName;
  // A cancelled dialog answers with the present state: true when no change was waiting, false when
  // the layout is still unsaved.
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
