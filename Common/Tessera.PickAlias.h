// The "Select Alias" question: a new alias that no other open database uses, edited by the object editor.
#pragma once

#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectEditor.h"

#include <QStringList>

/// The edited object: one alias.
class TPickAlias : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Alias READ Alias WRITE SetAlias)
public:
  Q_INVOKABLE explicit TPickAlias(QObject *Parent = nullptr);
  const QString &Alias() const { return FAlias; }
  /// Stores a different value and announces "Alias".
  void SetAlias(const QString &Value);

private:
  QString FAlias;
};

/// The editor of `TPickAlias`: the title "Select Alias", one text labelled "Alias", no Apply button.
class TPickAliasViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE TPickAliasViewModel();
  static const QMetaObject *SourceClassType();
  const QMetaObject *GetSourceClassType() const override;
};

/// The rules of the question: the aliases in use and the proposed one. The proposal (in any letter case) is
/// always acceptable, so that a database can be renamed to its own alias in another letter case.
class TPickAliasContext : public TObjectEditorContext {
public:
  TPickAliasContext(const QStringList &Aliases, const QString &DefaultAlias);
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *SourceClass) override;
  /// "Alias already exists" when the alias is in use (letter case ignored) and is not the proposal (letter case
  /// ignored); otherwise "Alias is blank" when it is empty after trimming blanks; otherwise no error.
  void Validate(QObject *Source, QStringList &Errors) override;
  /// Sets the alias to the proposal.
  void SetDefault(QObject *Source) override;
  /// One line of validation text.
  int GetValidatorRows() const override;

  QStringList Aliases;
  QString DefaultAlias;
};

/// Registers `TPickAlias` for creation and its view model. Called by `RegisterTesseraCommon`.
void RegisterPickAlias();
