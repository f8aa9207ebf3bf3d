/* A loadable SQLite extension for the tests: it reaches the engine only through the routine table it is
   given, so it works with whichever library loads it. Worker connections load it on several threads at
   once, so the routine table and the entry count are kept in atomics. */
#include <sqlite3ext.h>

#include <stdatomic.h>

/* The routine table of the last load (every load by one engine stores the same table), under the name the
   engine's macros use; being atomic, each use through them is an atomic load. */
const sqlite3_api_routines *_Atomic sqlite3_api = 0;

static atomic_int EntryCount = 0;

static void TestFunction(sqlite3_context *Context, int ArgCount, sqlite3_value **Args) {
  (void)ArgCount;
  (void)Args;
  sqlite3_result_text(Context, "tm_test_ext", -1, SQLITE_STATIC);
}

static void CountFunction(sqlite3_context *Context, int ArgCount, sqlite3_value **Args) {
  (void)ArgCount;
  (void)Args;
  sqlite3_result_int(Context, atomic_load(&EntryCount));
}

/* The default entry point SQLite derives from "libtmtestext.so". */
int sqlite3_tmtestext_init(sqlite3 *Db, char **ErrorMessage, const sqlite3_api_routines *Api) {
  int Result;
  (void)ErrorMessage;
  atomic_store(&sqlite3_api, Api);
  atomic_fetch_add(&EntryCount, 1);
  Result = Api->create_function(Db, "tm_test_ext", 0, SQLITE_UTF8, 0, TestFunction, 0, 0);
  if (Result == SQLITE_OK)
    Result = Api->create_function(Db, "tm_test_ext_count", 0, SQLITE_UTF8, 0, CountFunction, 0, 0);
  return Result;
}

/* How often any entry point ran in this process. */
int tm_test_ext_entry_count(void) { return atomic_load(&EntryCount); }
