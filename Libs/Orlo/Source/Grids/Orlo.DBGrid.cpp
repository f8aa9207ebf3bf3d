/*
 * Forwards the parent to the base grid and adds no further behaviour.
 */
#include "Orlo.DBGrid.h"

TOrloDBGrid::TOrloDBGrid(QWidget *Parent) : TOrloDBGridDX(Parent) {}

TOrloDBGrid::~TOrloDBGrid() = default;
