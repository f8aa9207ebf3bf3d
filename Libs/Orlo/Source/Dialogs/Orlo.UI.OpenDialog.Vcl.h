// The file dialog service over `QFileDialog`.
#pragma once

#include "Orlo.UI.OpenDialog.Intf.h"

#include "Orlo.System.Services.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include <memory>


/// An open or save dialog. The `QFileDialog` is made on first use of any property but `IsSaveDialog`, and kept
/// (with the last folder, name and filter) while the object lives. Options map onto Qt's: ofOverwritePrompt
/// asks before replacing a file, ofFileMustExist needs an existing file, ofAllowMultiSelect picks several,
/// ofForceShowHidden shows hidden files; the options are applied again right before the dialog shows. Main
/// thread.
class TOpenDialogVcl : public IInterface, public IOpenDialog {
public:
  TOpenDialogVcl();
  ~TOpenDialogVcl() override;

  QString GetDefaultExt() override;
  QString GetFileName() override;
  QString GetFilter() override;
  QString GetInitialDir() override;
  TOpenOptions GetOptions() override;
  QString GetTitle() override;
  void SetDefaultExt(const QString &Value) override;
  void SetFileName(const QString &Value) override;
  void SetFilter(const QString &Value) override;
  void SetInitialDir(const QString &Value) override;
  void SetOptions(TOpenOptions Value) override;
  void SetTitle(const QString &Value) override;
  bool GetIsSaveDialog() override { return FIsSaveDialog; }
  void SetIsSaveDialog(bool Value) override;
  TOpenOptionsEx GetOptionsEx() override;
  void SetOptionsEx(TOpenOptionsEx Value) override;
  bool Execute() override;

  /// The dialog (made when needed).
  QFileDialog *Dialog();
  /// The files chosen by the last confirmed `Execute` (several with ofAllowMultiSelect).
  QStringList Files() const { return FFiles; }

  /// Qt's name filters for a "description|patterns|..." text: "*.*" becomes "*", ";" between patterns a blank,
  /// and a description that ends with its own "(...)" keeps only the patterns given.
  static QStringList NameFilters(const QString &Filter);
  /// Whether new dialogs may be the desktop's native ones (true at start; tests turn it off).
  static void SetNativeDialogs(bool Value);

private:
  void ApplyOptions();

  bool FIsSaveDialog = false;
  bool FDialogMade = false;
  // Owned, but parented to the main form, which may destroy it first.
  QPointer<QFileDialog> FOpenDialog;
  QString FFilter;
  QString FFileName;
  QString FInitialDir;
  TOpenOptions FOptions;
  TOpenOptionsEx FOptionsEx;
  QStringList FFiles;
};

/// Makes a new `TOpenDialogVcl` per request: each caller has its own dialog and settings.
class TOpenDialogVclFactory : public TServiceFactory {
public:
  std::shared_ptr<IInterface> CreateService() const override;
  TServiceClass ClassType() const override;
};
