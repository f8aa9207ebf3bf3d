// The Scripting tab's view model: a stand-in with the published members the shell binds; its own behaviour comes later.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include <QString>

/// The Scripting tab's view model. For now it only holds what the main view model hands over and publishes; setters store a
/// different value and announce the property's name. Registered for creation by name. Main thread.
class TTesseraScriptingViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *MetadataList READ MetadataList WRITE SetMetadataList)
  Q_PROPERTY(QString Script READ Script WRITE SetScript)
  Q_PROPERTY(QString ScriptLanguage READ ScriptLanguage WRITE SetScriptLanguage)
  Q_PROPERTY(bool Saved READ Saved WRITE SetSaved)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
public:
  Q_INVOKABLE explicit TTesseraScriptingViewModel(QObject *Parent = nullptr);
  ~TTesseraScriptingViewModel() override;

  QObject *MetadataList() const { return FMetadataList; }
  void SetMetadataList(QObject *Value);
  const QString &Script() const { return FScript; }
  /// Stores a different text, announces "Script" and marks the document modified (`Saved` off).
  void SetScript(const QString &Value);
  const QString &ScriptLanguage() const { return FScriptLanguage; }
  void SetScriptLanguage(const QString &Value);
  /// Off while the document holds changes not written to its file; on for a new, empty document.
  bool Saved() const { return FSaved; }
  void SetSaved(bool Value);
  /// The document's file; empty while it is untitled.
  const QString &FileName() const { return FFileName; }
  void SetFileName(const QString &Value);
  /// Writes `Script` as UTF-8 to `FileName` (through a temporary file renamed over it) and turns `Saved` on;
  /// false, with nothing changed, when there is no file name or the file cannot be written.
  Q_INVOKABLE bool Save();
  /// Makes Value the file name, creating its folder when needed, then `Save`.
  Q_INVOKABLE bool SaveAs(const QString &Value);
  /// Reads the UTF-8 text of Value into `Script`, makes it the file name and turns `Saved` on; false when
  /// it cannot be read.
  Q_INVOKABLE bool LoadFromFile(const QString &Value);
  /// An empty, untitled and saved document.
  Q_INVOKABLE void New();
  /// `LoadFromFile`; a file directly in the "Settings" folder of the per-user or all-users data folder comes
  /// back untitled. An empty name does nothing here: asking for a file comes with the tab's own view.
  Q_INVOKABLE void Open(const QString &FileName);

private:
  QObject *FMetadataList = nullptr;
  QString FScript;
  QString FScriptLanguage;
  bool FSaved = true;
  QString FFileName;
};
