// The SQLite engine the grid tests run on: Debian's library, loaded once for the whole run.
#pragma once

#include "Orlo.SQLite3.Driver.h"

namespace GridTest {
/// One driver kept until the process ends (the engine stays loaded); it leaves the shared keyword list alone.
inline TSQLite3Driver &SharedDriver() {
  static auto *Driver = [] {
    auto *D = new TSQLite3Driver;
    D->SetManagesKeywords(false);
    D->sqlite3drv_load_library(DefaultSQLite3LibraryName());
    return D;
  }();
  return *Driver;
}
} // namespace GridTest
