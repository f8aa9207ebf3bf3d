#include "Orlo.SQLite3.Driver.Hack.API.h"

#include "Platform.SysUtils.h"

#include <atomic>
#include <mutex>

#include <sqlite3.h>

namespace {

// Never destroyed: drivers held in static objects unload (and may lock) from their destructors at exit.
std::recursive_mutex &HackLock() {
  static auto *Lock = new std::recursive_mutex;
  return *Lock;
}

// Written by the capturing entry point. It is registered only while the lock is held, but any thread that
// opens a connection in that moment runs it too (with the same table), hence the atomic.
std::atomic<const sqlite3_api_routines *> GCapturedRoutines{nullptr};

int CaptureRoutines(sqlite3 *, char **, const sqlite3_api_routines *Routines) {
  GCapturedRoutines.store(Routines);
  return SQLITE_OK;
}

} // namespace

TSQLite3DriverHack::TSQLite3DriverHack(QObject *Parent) : TSQLite3Driver(Parent) {}

TSQLite3DriverHack::~TSQLite3DriverHack() { sqlite3drv_unload_library(); }

void TSQLite3DriverHack::Lock() { HackLock().lock(); }

void TSQLite3DriverHack::Unlock() { HackLock().unlock(); }

void TSQLite3DriverHack::AfterLoadLibrary() {
  TSQLite3Driver::AfterLoadLibrary();
  Lock();
  try {
    CaptureAPIRoutines();
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TSQLite3DriverHack::BeforeUnloadLibrary() {
  sqlite3_api_routines = nullptr;
  TSQLite3Driver::BeforeUnloadLibrary();
}

void TSQLite3DriverHack::CaptureAPIRoutines() {
  sqlite3_api_routines = nullptr;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(&CaptureRoutines));
  GCapturedRoutines.store(nullptr);
  sqlite3 *Db = nullptr;
  sqlite3_open_v2(":memory:", &Db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
  sqlite3_api_routines = GCapturedRoutines.exchange(nullptr);
  if (Db)
    sqlite3_close(Db);
  sqlite3_reset_auto_extension();
  ORLO_ASSERT(sqlite3_api_routines != nullptr);
}

void InitializeSQLite3DriverHackAPI() { SQLite3DriverList().SetDriverClass(&TSQLite3DriverHack::staticMetaObject); }
