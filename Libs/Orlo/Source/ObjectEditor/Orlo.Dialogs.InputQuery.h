// The one-text question: a small object editor over an object with one string property.
#pragma once

#include "Orlo.System.NotifyProperty.h"
#include "Orlo.UI.ObjectEditor.h"

/// The edited object of the input query: one text.
class TInputQuery : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Value READ Value WRITE SetValue)
public:
  Q_INVOKABLE explicit TInputQuery(QObject *Parent = nullptr);
  QString Value() const { return FValue; }
  /// Assigns only a different text, then announces "Value".
  void SetValue(const QString &V);

private:
  QString FValue;
};

/// The view model class registered for `TInputQuery`.
class TInputQueryViewModel : public TObjectViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE TInputQueryViewModel();
  static const QMetaObject *SourceClassType();
  const QMetaObject *GetSourceClassType() const override;
};

/// Supplies the input query's view model (caption, prompt, single or multi-line, gutter) and default value.
class TInputQueryContext : public TObjectEditorContext {
public:
  TInputQueryContext(const QString &DefaultValue, const QString &Caption, const QString &Prompt, bool AcceptSameValue,
                     bool ShowGutter, bool Multiline);
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *SourceClass) override;
  void SetDefault(QObject *Source) override;

private:
  QString FDefaultValue;
  QString FCaption;
  QString FPrompt;
  bool FShowGutter;
  bool FMultiline;
};

/// Asks for one text; true when the user confirmed, and Value then holds the entered text.
bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value, const QString &DefaultValue,
                bool AcceptSameValue = false, bool ShowGutter = false, bool Multiline = false);
/// The entered text, or Default when the dialog was cancelled.
QString InputBox(const QString &Caption, const QString &Prompt, const QString &Default, bool ShowGutter = false,
                 bool Multiline = false);

/// Registers `TInputQuery` for creation and its view model.
void RegisterInputQuery();
void UnregisterInputQuery();
