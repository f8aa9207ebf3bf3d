/*
 * Holds two process-wide objects, the current highlighter list and the set of hooks, and forwards
 * highlighter requests to whichever hooks are filled in. Callers need no check of their own: an
 * unset creation hook gives null, an unset theme hook does nothing.
 */
#include "Orlo.SynEdit.Hooks.h"

#include <QPointer>

namespace {

// The QPointer turns null by itself when the list is destroyed, so SyntaxHighlighterList never
// returns a dangling pointer.
QPointer<TOrloSyntaxHighlighterList> &CurrentList() {
  static QPointer<TOrloSyntaxHighlighterList> List;
  return List;
}

} // namespace

TOrloSyntaxHighlighterList::TOrloSyntaxHighlighterList(QObject *Parent) : QObject(Parent) {}

TOrloSyntaxHighlighterList::~TOrloSyntaxHighlighterList() = default;

void TOrloSyntaxHighlighterList::Changed() { FOnChange(this); }

TOrloSyntaxHighlighterList *SyntaxHighlighterList() { return CurrentList().data(); }

void SetSyntaxHighlighterList(TOrloSyntaxHighlighterList *Value) { CurrentList() = Value; }

TSynEditHooks &SynEditHooks() {
  static TSynEditHooks Hooks;
  return Hooks;
}

QsciLexer *CreateSQLiteHighlighter(QObject *Owner) {
  return SynEditHooks().CreateSQLiteHighlighter ? SynEditHooks().CreateSQLiteHighlighter(Owner) : nullptr;
}

void ApplyEditorThemeToHighlighter(QsciLexer *Highlighter) {
  if (Highlighter && SynEditHooks().ApplyEditorThemeToHighlighter)
    SynEditHooks().ApplyEditorThemeToHighlighter(Highlighter);
}
