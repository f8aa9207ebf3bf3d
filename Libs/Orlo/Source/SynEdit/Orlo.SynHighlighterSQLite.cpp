/*
 * Builds the general SQL highlighter and switches it to SQLite's dialect.
 */
#include "Orlo.SynHighlighterSQLite.h"

TOrloSynSQLiteSyn::TOrloSynSQLiteSyn(QObject *Owner) : TOrloSynSQLSyn(Owner) { SetSQLDialect(sqlSQLite); }

TOrloSynSQLiteSyn::~TOrloSynSQLiteSyn() = default;
