/*
 * Appends a default record and answers its index, 0 for the first.
 */
#include "Orlo.SQLite3.InfoRecs.h"

int AddFieldInfoRec(TFieldInfoRecs &Recs) {
  Recs.append(TFieldInfoRec());
  return static_cast<int>(Recs.size()) - 1;
}
