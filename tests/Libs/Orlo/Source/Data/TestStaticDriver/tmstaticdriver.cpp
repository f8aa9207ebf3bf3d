// Holds loaded drivers (a plain one that manages the shared keyword list, and one of the class start-up
// registers, with its own locks and extension list) in static objects made before the process-wide lists,
// opens a database through one and ends without tearing anything down, so that the drivers' destructors run
// at exit after the function-local statics made later than them. Exit code 0 and "done" on standard output
// when everything up to the exit worked.
#include "Orlo.Binding.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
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

TSQLite3DriverHackExtensions &StaticRegisteredClassDriver() {
  static TSQLite3DriverHackExtensions Driver;
  return Driver;
}

} // namespace

int main(int argc, char **argv) {
  TSQLite3Driver &Driver = StaticDriver();
  TSQLite3DriverHackExtensions &Registered = StaticRegisteredClassDriver();
  new QCoreApplication(argc, argv);
  RegisterOrloSystem();
  RegisterOrloBinding();
  RegisterOrloData();
  if (!Driver.sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")) ||
      !Registered.sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")))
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
