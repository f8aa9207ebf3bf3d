// The data grid with row operations: copy, paste and delete of rows come here.
#pragma once

#include "Orlo.DBGrid.DX.h"

/// The data grid that the document views place; row copy, paste and delete join it later. Main thread.
class TOrloDBGrid : public TOrloDBGridDX {
  Q_OBJECT
public:
  explicit TOrloDBGrid(QWidget *Parent = nullptr);
  ~TOrloDBGrid() override;
};
