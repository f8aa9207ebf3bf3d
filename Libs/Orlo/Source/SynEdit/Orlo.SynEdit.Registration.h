// Start-up and shut-down of the editor library: its list of available
// highlighters and the highlighter hook the memo editors create their SQL
// highlighter through.
#pragma once

#include <QList>

struct QMetaObject;

/// Registers the SQL and SQLite highlighters as available highlighters and
/// makes `CreateSQLiteHighlighter` create a `TOrloSynSQLiteSyn`. Called once on
/// the main thread at start-up.
void RegisterOrloSynEdit();
/// Undoes `RegisterOrloSynEdit`.
void UnregisterOrloSynEdit();

/// Adds a highlighter class (a QsciLexer with an invokable constructor taking
/// its owner) to the list of available highlighters, once.
void RegisterPlaceableHighlighter(const QMetaObject *HighlighterClass);
/// The available highlighter classes, in the order registered.
QList<const QMetaObject *> PlaceableHighlighters();
