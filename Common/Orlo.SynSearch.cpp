/*
 * Constructs and destroys an object that adds no state to QObject.
 */
#include "Orlo.SynSearch.h"

TSynSearch::TSynSearch(QObject *Parent) : QObject(Parent) {}

TSynSearch::~TSynSearch() = default;
