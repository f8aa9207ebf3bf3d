/*
 * Puts a property interface over one `QFileDialog` that `Dialog()` makes on first use. Nearly all
 * getters and setters go through `Dialog()`, so touching a property also fixes whether this is an
 * open or a save dialog. File name, filter, folder and options are kept in members and read back
 * from there, while the default suffix and the title live in the widget alone. `Execute` applies
 * the options again, runs the dialog and, once confirmed, copies the choice back into the members.
 */
#include "Orlo.UI.OpenDialog.Vcl.h"

#include "Orlo.UI.Application.h"

#include "Platform.SysUtils.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// One value shared by all instances. `ApplyOptions` reads it, so a change also reaches a dialog
// that already exists, at its next `Execute` or `SetOptions`.
bool &NativeDialogs() {
  static bool Value = true;
  return Value;
}
} // namespace

TOpenDialogVcl::TOpenDialogVcl() { FOptions = TOpenOptions{ofHideReadOnly, ofEnableSizing}; }

// The `QPointer` reads null once the main form has destroyed the dialog, and deleting null does
// nothing, so there is no double delete.
TOpenDialogVcl::~TOpenDialogVcl() { delete FOpenDialog.data(); }

void TOpenDialogVcl::SetNativeDialogs(bool Value) { NativeDialogs() = Value; }

QFileDialog *TOpenDialogVcl::Dialog() {
  if (!FOpenDialog) {
    FOpenDialog = new QFileDialog(ApplicationMainForm());
    FDialogMade = true;
    FOpenDialog->setObjectName(FIsSaveDialog ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    FOpenDialog->setAcceptMode(FIsSaveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Making the dialog turns sizing on. `SetOptions` therefore calls `Dialog()` before it stores
    // its value; the other way round, a caller could not switch sizing off on first use.
    FOptions = FOptions + TOpenOptions{ofEnableSizing};
    ApplyOptions();
  }
  return FOpenDialog.data();
}

QString TOpenDialogVcl::GetDefaultExt() { return Dialog()->defaultSuffix(); }

QString TOpenDialogVcl::GetFileName() {
  Dialog();
  return FFileName;
}

QString TOpenDialogVcl::GetFilter() {
  Dialog();
  return FFilter;
}

QString TOpenDialogVcl::GetInitialDir() {
  Dialog();
  return FInitialDir;
}

TOpenOptions TOpenDialogVcl::GetOptions() {
  Dialog();
  return FOptions;
}

QString TOpenDialogVcl::GetTitle() { return Dialog()->windowTitle(); }

void TOpenDialogVcl::SetDefaultExt(const QString &Value) {
  QString Suffix = Value;
  // ".txt" and "..txt" both become "txt".
  while (Suffix.startsWith(QLatin1Char('.')))
    Suffix.remove(0, 1);
  Dialog()->setDefaultSuffix(Suffix);
}

void TOpenDialogVcl::SetFileName(const QString &Value) {
  Dialog();
  FFileName = Value;
  const QFileInfo Info(Value);
  // Only an absolute name moves the dialog's folder: "/data/a.txt" opens "/data" and selects
  // "a.txt". `FInitialDir` keeps its value.
  if (!Value.isEmpty() && Info.isAbsolute())
    FOpenDialog->setDirectory(Info.absolutePath());
  FOpenDialog->selectFile(Value.isEmpty() ? QString() : Info.fileName());
}

void TOpenDialogVcl::SetFilter(const QString &Value) {
  Dialog();
  FFilter = Value;
  const QStringList Filters = NameFilters(Value);
  // Without a usable description and pattern pair, "*" shows all files.
  FOpenDialog->setNameFilters(Filters.isEmpty() ? QStringList{QStringLiteral("*")} : Filters);
}

void TOpenDialogVcl::SetInitialDir(const QString &Value) {
  Dialog();
  FInitialDir = Value;
  if (!Value.isEmpty())
    FOpenDialog->setDirectory(Value);
}

void TOpenDialogVcl::SetOptions(TOpenOptions Value) {
  Dialog();
  FOptions = Value;
  ApplyOptions();
}

void TOpenDialogVcl::SetTitle(const QString &Value) { Dialog()->setWindowTitle(Value); }

void TOpenDialogVcl::SetIsSaveDialog(bool Value) {
  // The kind of dialog is fixed when it is made: callers choose it first.
  ORLO_ASSERT(!FDialogMade);
  FIsSaveDialog = Value;
}

TOpenOptionsEx TOpenDialogVcl::GetOptionsEx() {
  Dialog();
  return FOptionsEx;
}

void TOpenDialogVcl::SetOptionsEx(TOpenOptionsEx Value) {
  Dialog();
  FOptionsEx = Value;
}

void TOpenDialogVcl::ApplyOptions() {
  QFileDialog *D = FOpenDialog.data();
  if (!D)
    return;
  D->setOption(QFileDialog::DontUseNativeDialog, !NativeDialogs());
  D->setOption(QFileDialog::DontConfirmOverwrite, !FOptions.Contains(ofOverwritePrompt));
  D->setOption(QFileDialog::DontResolveSymlinks, FOptions.Contains(ofNoDereferenceLinks));
  D->setOption(QFileDialog::ReadOnly, false);
  // The first match wins. Saving must accept names that do not exist yet, and multiple selection
  // implies existing files even without ofFileMustExist.
  if (FIsSaveDialog)
    D->setFileMode(QFileDialog::AnyFile);
  else if (FOptions.Contains(ofAllowMultiSelect))
    D->setFileMode(QFileDialog::ExistingFiles);
  else if (FOptions.Contains(ofFileMustExist))
    D->setFileMode(QFileDialog::ExistingFile);
  else
    D->setFileMode(QFileDialog::AnyFile);
  // `AllDirs` keeps folders listed whatever the name filter, so the user can still navigate under
  // a filter such as "*.txt".
  QDir::Filters Shown = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs;
  if (FOptions.Contains(ofForceShowHidden))
    Shown |= QDir::Hidden;
  D->setFilter(Shown);
  D->setSizeGripEnabled(FOptions.Contains(ofEnableSizing));
}

bool TOpenDialogVcl::Execute() {
  QFileDialog *D = Dialog();
  ApplyOptions();
  // Cancelling leaves the files, name and folder of the last confirmed run in place.
  if (D->exec() != QDialog::Accepted)
    return false;
  FFiles = D->selectedFiles();
  FFileName = FFiles.value(0);
  FInitialDir = D->directory().absolutePath();
  return true;
}

// "Text (*.txt)|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All (*)".
QStringList TOpenDialogVcl::NameFilters(const QString &Filter) {
  QStringList Result;
  if (Filter.isEmpty())
    return Result;
  const QStringList Parts = Filter.split(QLatin1Char('|'));
  static const QRegularExpression TrailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  // Parts are taken in pairs; a last description without patterns is dropped.
  for (qsizetype Index = 0; Index + 1 < Parts.size(); Index += 2) {
    QStringList Patterns;
    for (QString Pattern : Parts[Index + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      Pattern = Pattern.trimmed();
      if (Pattern == QStringLiteral("*.*"))
        Pattern = QStringLiteral("*");
      if (!Pattern.isEmpty())
        Patterns.append(Pattern);
    }
    QString Description = Parts[Index].trimmed();
    Description.remove(TrailingPatterns);
    // "|*.txt" has no description and becomes "*.txt (*.txt)".
    if (Description.isEmpty())
      Description = Patterns.join(QLatin1Char(' '));
    Result.append(Description + QStringLiteral(" (") + Patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return Result;
}

std::shared_ptr<IInterface> TOpenDialogVclFactory::CreateService() const { return std::make_shared<TOpenDialogVcl>(); }

TServiceClass TOpenDialogVclFactory::ClassType() const {
  return TServiceClass::Of<TOpenDialogVcl, IOpenDialog>(QStringLiteral("TOpenDialogVcl"));
}
