// Holds a loaded driver (one that manages the shared keyword list) in a static object made before the
// process-wide lists, opens a database through it and ends without tearing anything down, so that the
// driver's destructor runs at exit after the function-local statics made later than it. Exit code 0 and
// "done" on standard output when everything up to the exit worked.
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.System.Registration.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace {

TSQLite3Driver &StaticDriver() {
  static TSQLite3Driver Driver;
  return Driver;
}

} // namespace

int main(int argc, char **argv) {
  TSQLite3Driver &Driver = StaticDriver();
  new QCoreApplication(argc, argv);
  RegisterOrloSystem();
  RegisterOrloData();
  if (!Driver.sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")))
    return 2;
  {
    TDLSQLiteDatabase Db;
    Db.SetSQLite3Driver(&Driver);
    Db.SetFileName(QStringLiteral(":memory:"));
    Db.SetConnected(true);
    Db.Execute(QStringLiteral("create table t(a); insert into t values (1)"));
    if (Db.GetRecordCount(QStringLiteral("select * from t")) != 1)
      return 3;
  }
  std::puts("done");
  std::fflush(stdout);
  return 0;
}
