// The "Select Attached Database" question: one attached database of the current database, picked from a list
// by the object editor.
#pragma once

#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectEditor.h"

#include <QStringList>

/// The edited object: the picked database name.
class TSelectAttachedDatabase : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Alias READ Alias WRITE SetAlias)
public:
  Q_INVOKABLE explicit TSelectAttachedDatabase(QObject *Parent = nullptr);
  const QString &Alias() const { return FAlias; }
  /// Stores a different value and announces "Alias".
  void SetAlias(const QString &Value);

private:
  QString FAlias;
};

/// The editor of `TSelectAttachedDatabase`: the title "Select Attached Database", a drop-down list without
/// typing labelled "Alias", no Apply button. Its items are set by the context.
class TSelectAttachedDatabaseViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE TSelectAttachedDatabaseViewModel();
  static const QMetaObject *SourceClassType();
  const QMetaObject *GetSourceClassType() const override;
  /// The pick list of `Alias`.
  TPickListProperty *AliasProperty() const;
};

/// Offers Aliases, the attached databases; "main" and "temp" (any letter case) are never offered.
class TSelectAttachedDatabaseContext : public TObjectEditorContext {
public:
  explicit TSelectAttachedDatabaseContext(const QStringList &Aliases);
  /// A `TSelectAttachedDatabaseViewModel` whose list offers `Aliases`; null for another class.
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *SourceClass) override;

  const QStringList &Aliases() const { return FAliases; }

private:
  QStringList FAliases;
};

/// Registers `TSelectAttachedDatabase` for creation and its view model. Called by `RegisterTesseraCommon`.
void RegisterSelectAttachedDatabase();
