/* A loadable SQLite extension for the tests: it reaches the engine only through the routine table it is
   given, so it works with whichever library loads it. */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

static int EntryCount = 0;

static void TestFunction(sqlite3_context *Context, int ArgCount, sqlite3_value **Args) {
  (void)ArgCount;
  (void)Args;
  sqlite3_result_text(Context, "tm_test_ext", -1, SQLITE_STATIC);
}

static void CountFunction(sqlite3_context *Context, int ArgCount, sqlite3_value **Args) {
  (void)ArgCount;
  (void)Args;
  sqlite3_result_int(Context, EntryCount);
}

/* The default entry point SQLite derives from "libtmtestext.so". */
int sqlite3_tmtestext_init(sqlite3 *Db, char **ErrorMessage, const sqlite3_api_routines *Api) {
  int Result;
  SQLITE_EXTENSION_INIT2(Api);
  (void)ErrorMessage;
  ++EntryCount;
  Result = sqlite3_create_function(Db, "tm_test_ext", 0, SQLITE_UTF8, 0, TestFunction, 0, 0);
  if (Result == SQLITE_OK)
    Result = sqlite3_create_function(Db, "tm_test_ext_count", 0, SQLITE_UTF8, 0, CountFunction, 0, 0);
  return Result;
}

/* How often any entry point ran in this process. */
int tm_test_ext_entry_count(void) { return EntryCount; }
