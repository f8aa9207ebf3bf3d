/*
 * Keeps the list of highlighter classes on offer and connects the SQLite highlighter to the hook
 * that creates it. Registration fills both; unregistration empties both.
 */
#include "Orlo.SynEdit.Registration.h"

#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.SynHighlighterSQL.h"
#include "Orlo.SynHighlighterSQLite.h"

namespace {

QList<const QMetaObject *> &Highlighters() {
  static QList<const QMetaObject *> List;
  return List;
}

} // namespace

// A null class or one already listed is ignored, so registering twice leaves the order unchanged.
void RegisterPlaceableHighlighter(const QMetaObject *HighlighterClass) {
  if (HighlighterClass && !Highlighters().contains(HighlighterClass))
    Highlighters().append(HighlighterClass);
}

QList<const QMetaObject *> PlaceableHighlighters() { return Highlighters(); }

void RegisterOrloSynEdit() {
  RegisterPlaceableHighlighter(&TOrloSynSQLSyn::staticMetaObject);
  RegisterPlaceableHighlighter(&TOrloSynSQLiteSyn::staticMetaObject);
  SynEditHooks().CreateSQLiteHighlighter = [](QObject *Owner) -> QsciLexer * { return new TOrloSynSQLiteSyn(Owner); };
}

// Clears the whole list, including classes that other code added through
// RegisterPlaceableHighlighter.
void UnregisterOrloSynEdit() {
  SynEditHooks().CreateSQLiteHighlighter = nullptr;
  Highlighters().clear();
}
