// The SQL Builder tab's view model: the statement built, the builder's layout text and its layout files.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include <QString>

/// The SQL Builder tab's view model. It holds what the main view model hands over and reads (`SQL` for the
/// Build SQL commands), the builder's layout text and whether that was saved, and loads and saves layout
/// files. Setters store a different value and announce the property's name. Registered for creation by name.
/// Main thread.
class TTesseraQueryBuilderViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *Metadata READ Metadata WRITE SetMetadata)
  Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
  Q_PROPERTY(QString Layout READ Layout WRITE SetLayout)
  Q_PROPERTY(bool Saved READ Saved WRITE SetSaved)
public:
  Q_INVOKABLE explicit TTesseraQueryBuilderViewModel(QObject *Parent = nullptr);
  ~TTesseraQueryBuilderViewModel() override;

  QObject *Metadata() const { return FMetadata; }
  void SetMetadata(QObject *Value);
  /// The statement built, as the view post-processed it.
  const QString &SQL() const { return FSQL; }
  void SetSQL(const QString &Value);
  /// The builder's layout text; a change also turns `Saved` off.
  const QString &Layout() const { return FLayout; }
  void SetLayout(const QString &Value);
  /// Off whenever the layout changed since it was loaded or saved.
  bool Saved() const { return FSaved; }
  void SetSaved(bool Value);

  /// Reads the layout file AFileName (asked for with the open dialog when empty; nothing on cancel) into
  /// `Layout`, its encoding detected, and turns `Saved` on. Raises `EInOutError` when the file cannot be read.
  Q_INVOKABLE void Load(const QString &AFileName);
  /// Writes `Layout` to AFileName (asked for with the save dialog, which prompts before overwriting, when
  /// empty; on cancel nothing is written) and turns `Saved` on; creates a missing folder, raising "Failed to
  /// create folder: " and the folder when that fails. Returns `Saved`.
  Q_INVOKABLE bool Save(const QString &AFileName);

private:
  bool SelectLayoutFileName(QString &FileName, bool IsSave);

  QObject *FMetadata = nullptr;
  QString FSQL;
  QString FLayout;
  QString FFileName;
  bool FSaved = true;
};
