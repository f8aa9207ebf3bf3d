// The file dialog service: the open and save dialogs behind one interface of getters and setters.
#pragma once

#include "Orlo.MessageDlg.Intf.h"

#include "Platform.Interfaces.h"

#include <QString>

/// The options of a file dialog.
enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden
};
using TOpenOptions = TOrdinalSet<TOpenOption>;
enum TOpenOptionEx { ofExNoPlacesBar };
using TOpenOptionsEx = TOrdinalSet<TOpenOptionEx>;

/// An open or save dialog with its settings. Each object keeps its dialog, and with it the last folder, name
/// and filter, while the caller holds it. Main thread.
class IOpenDialog {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{3DE36EB0-516D-4E70-BB13-EEEDCC28DA92}");
  virtual ~IOpenDialog() = default;
  virtual QString GetDefaultExt() = 0;
  virtual QString GetFileName() = 0;
  virtual QString GetFilter() = 0;
  virtual QString GetInitialDir() = 0;
  virtual TOpenOptions GetOptions() = 0;
  virtual QString GetTitle() = 0;
  /// The extension added to a name typed without one ("db" or ".db").
  virtual void SetDefaultExt(const QString &Value) = 0;
  virtual void SetFileName(const QString &Value) = 0;
  /// Pairs of a description and a pattern list, all joined by "|" ("Text files (*.txt)|*.txt|All files|*.*").
  virtual void SetFilter(const QString &Value) = 0;
  virtual void SetInitialDir(const QString &Value) = 0;
  virtual void SetOptions(TOpenOptions Value) = 0;
  virtual void SetTitle(const QString &Value) = 0;
  virtual bool GetIsSaveDialog() = 0;
  /// Chooses a save dialog. Raises `EAssertionFailed` once any other property was read or set.
  virtual void SetIsSaveDialog(bool Value) = 0;
  virtual TOpenOptionsEx GetOptionsEx() = 0;
  virtual void SetOptionsEx(TOpenOptionsEx Value) = 0;
  /// Shows the dialog modally; true when the user confirmed a file (then in `GetFileName`).
  virtual bool Execute() = 0;
};
