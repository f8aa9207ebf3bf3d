// The options of an extension library to load: its file, its entry point (guessed from the file) and whether it
// is to be an automatic extension; edited by the object editor as "Select extension options".
#pragma once

#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectEditor.h"

/// The edited object.
class TExtensionOptions : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(TFileName FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(QString EntryPoint READ EntryPoint WRITE SetEntryPoint)
  Q_PROPERTY(bool Auto READ Auto WRITE SetAuto)
public:
  Q_INVOKABLE explicit TExtensionOptions(QObject *Parent = nullptr);

  TFileName FileName() const { return TFileName(FFileName); }
  /// A different name (letter case counts) is stored and announced as "FileName"; then `EntryPoint` becomes
  /// `GuessEntryPoint` of it. The same name changes nothing, so an entry point typed by the user stays.
  void SetFileName(const TFileName &Value);
  const QString &EntryPoint() const { return FEntryPoint; }
  /// Stores a different value (letter case counts) and announces "EntryPoint".
  void SetEntryPoint(const QString &Value);
  bool Auto() const { return FAuto; }
  /// Stores a different value and announces "Auto".
  void SetAuto(bool Value);

  /// The entry point of the library FileName: "sqlite3_extension_init", "sqlite3_icu_init" or
  /// "sqlite3_modspatialite_init", the first the library exports; else the name the engine derives from the
  /// file name ("sqlite3_" + the file name without folders, cut before its first ".", without a leading "lib",
  /// lower-cased, with every character other than "a" to "z" removed, + "_init") when the library exports it;
  /// else empty. The library is read, never loaded. Never raises.
  static QString GuessEntryPoint(const QString &FileName);
  /// The name-derived entry point alone, whether exported or not.
  static QString DerivedEntryPoint(const QString &FileName);
  /// The routine the engine calls in a library loaded without an entry point: "sqlite3_extension_init" when
  /// the library exports it, else `DerivedEntryPoint` when exported; else empty. Never raises.
  static QString DefaultEntryPoint(const QString &FileName);

private:
  QString FFileName;
  bool FAuto = false;
  QString FEntryPoint;
};

/// The editor of `TExtensionOptions`: the title "Select extension options", no Apply button; "File Name" with a
/// dialog for an existing shared library (default extension ".so", starting in the key-value setting
/// "LastExtensionDirectory" when the settings are there), "Entry Point" and "Auto".
class TExtensionOptionsViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE TExtensionOptionsViewModel();
  static const QMetaObject *SourceClassType();
  const QMetaObject *GetSourceClassType() const override;
};

/// The rules of the question.
class TExtensionOptionsContext : public TObjectEditorContext {
public:
  /// "File name is required" for an empty file name. An empty entry point is valid: the engine then looks for
  /// its default routine in the library.
  void Validate(QObject *Source, QStringList &Errors) override;
  /// No lines of validation text.
  int GetValidatorRows() const override;
};

/// Registers `TExtensionOptions` for creation and its view model. Called by `RegisterTesseraCommon`.
void RegisterExtensionOptions();
