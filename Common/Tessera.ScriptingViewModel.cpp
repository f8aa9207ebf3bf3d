/*
 * Keeps one script document: its text, file name and saved flag, each announced when it changes. A
 * different text clears the flag through SetScript, so loading a file and starting a new document
 * must set it again afterwards; Save sets it once the file is written.
 */
#include "Tessera.ScriptingViewModel.h"

#include "Tessera.DocumentFiles.h"
#include "Tessera.SQLViewModel.h"

TTesseraScriptingViewModel::TTesseraScriptingViewModel(QObject *Parent) : TViewModel(Parent) {}

TTesseraScriptingViewModel::~TTesseraScriptingViewModel() = default;

void TTesseraScriptingViewModel::SetMetadataList(QObject *Value) {
  if (!AssignField(FMetadataList, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("MetadataList"));
}

void TTesseraScriptingViewModel::SetScript(const QString &Value) {
  if (!AssignField(FScript, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("Script"));
  SetSaved(false);
}

void TTesseraScriptingViewModel::SetScriptLanguage(const QString &Value) {
  if (!AssignField(FScriptLanguage, Value))
    return;
  NotifyPropertyChanged(QStringLiteral("ScriptLanguage"));
}

void TTesseraScriptingViewModel::SetSaved(bool Value) {
  if (AssignField(FSaved, Value))
    NotifyPropertyChanged(QStringLiteral("Saved"));
}

void TTesseraScriptingViewModel::SetFileName(const QString &Value) {
  if (AssignField(FFileName, Value))
    NotifyPropertyChanged(QStringLiteral("FileName"));
}

bool TTesseraScriptingViewModel::Save() {
  // An untitled document fails here before any file is touched, and Saved stays as it was.
  if (FFileName.isEmpty() || !WriteDocumentFile(FFileName, FScript))
    return false;
  SetSaved(true);
  return true;
}

bool TTesseraScriptingViewModel::SaveAs(const QString &Value) {
  // The name is set first because Save takes its target from FFileName; it stays set even if
  // writing fails.
  SetFileName(Value);
  return Save();
}

bool TTesseraScriptingViewModel::LoadFromFile(const QString &Value) {
  QString Text;
  if (!ReadDocumentFile(Value, Text))
    return false;
  // SetScript turns Saved off for a different text, so SetSaved(true) has to come last.
  SetScript(Text);
  SetFileName(Value);
  SetSaved(true);
  return true;
}

void TTesseraScriptingViewModel::New() {
  SetScript(QString());
  SetFileName(QString());
  SetSaved(true);
}

void TTesseraScriptingViewModel::Open(const QString &FileName) {
  if (FileName.isEmpty() || !LoadFromFile(FileName))
    return;
  // The auto-saved script of the last run is written back under its own name at the next close.
  if (TTesseraSQLViewModel::IsInSettingsFolder(FileName))
    SetFileName(QString());
}
