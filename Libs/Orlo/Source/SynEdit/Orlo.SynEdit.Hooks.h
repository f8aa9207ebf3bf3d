// What the editors' highlighter code provides to the controls below it: the SQLite highlighter, the editor theme
// and the stored highlighter list, reached through hooks that the editors' own code fills in at start-up.
#pragma once

#include "Platform.Events.h"

#include <QObject>

#include <functional>

class QsciLexer;

/// The stored list of highlighters as the controls see it: `OnChange` fires when the highlighter settings
/// change (`Changed`). The editors' code keeps the highlighters themselves. Main thread.
class TOrloSyntaxHighlighterList : public QObject {
  Q_OBJECT
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  Q_INVOKABLE explicit TOrloSyntaxHighlighterList(QObject *Parent = nullptr);
  ~TOrloSyntaxHighlighterList() override;
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }
  /// Fires `OnChange`.
  void Changed();

private:
  TNotifyEvent FOnChange;
};

/// The process-wide highlighter list set by `SetSyntaxHighlighterList` (not owned), or null. Main thread.
TOrloSyntaxHighlighterList *SyntaxHighlighterList();
/// Makes Value the process-wide list (null: none); the caller keeps it alive while it is set.
void SetSyntaxHighlighterList(TOrloSyntaxHighlighterList *Value);

/// The hooks; an empty hook means the service is not there (see the functions below).
struct TSynEditHooks {
  /// A new SQLite SQL highlighter owned by Owner.
  std::function<QsciLexer *(QObject *Owner)> CreateSQLiteHighlighter;
  /// Applies the stored colour scheme of the current editor theme to a highlighter.
  std::function<void(QsciLexer *Highlighter)> ApplyEditorThemeToHighlighter;
};
/// The one set of hooks. Main thread.
TSynEditHooks &SynEditHooks();

/// A new SQLite SQL highlighter owned by Owner, or null while no highlighter code is hooked in.
QsciLexer *CreateSQLiteHighlighter(QObject *Owner);
/// Applies the current editor theme to Highlighter; nothing for a null highlighter or without the hook.
void ApplyEditorThemeToHighlighter(QsciLexer *Highlighter);
