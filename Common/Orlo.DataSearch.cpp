/*
 * Constructs and destroys an object that adds no state to QObject.
 */
#include "Orlo.DataSearch.h"

TDataSearch::TDataSearch(QObject *Parent) : QObject(Parent) {}

TDataSearch::~TDataSearch() = default;
