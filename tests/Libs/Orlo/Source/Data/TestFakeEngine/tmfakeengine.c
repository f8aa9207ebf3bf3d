/* A stand-in engine exporting the 98 entry points a driver requires (without sqlite3_db_readonly when
   TM_FAKE_OMIT_DB_READONLY is defined) and none of the optional ones. Nothing works: opening always fails.
   Only the functions a driver calls while loading and describing a library have their real signatures. */

const char *sqlite3_libversion(void) { return "0.0.1"; }
/* No SQLite header is included, so the handle is a plain void pointer and these loose declarations
   cannot clash with the real prototypes. Db is written without a check, so a caller must pass a
   valid address; it gets a null handle back. */
int sqlite3_open(const char *FileName, void **Db) {
  (void)FileName;
  *Db = 0;
  /* SQLITE_CANTOPEN in SQLite's result codes, a number because no header supplies the name. */
  return 14;
}
/* Takes the null handle a failed open leaves behind, since Db is never dereferenced. */
int sqlite3_close(void *Db) {
  (void)Db;
  return 0;
}
#ifndef TM_FAKE_OMIT_DB_READONLY
/* The guard removes the symbol itself, so a lookup by name finds nothing; that build exports 97 of
   the 98 names. */
int sqlite3_db_readonly(void) { return 0; }
#endif

/* From here on a definition mainly has to exist, so that its name resolves. Give an entry its real
   parameters and return type before letting a driver call it: calling through a function pointer
   of another type is undefined in C. */
int sqlite3_initialize(void) { return 0; }
int sqlite3_shutdown(void) { return 0; }
int sqlite3_open16(void) { return 0; }
int sqlite3_open_v2(void) { return 0; }
int sqlite3_bind_parameter_count(void) { return 0; }
int sqlite3_bind_parameter_name(void) { return 0; }
int sqlite3_bind_parameter_index(void) { return 0; }
int sqlite3_busy_handler(void) { return 0; }
int sqlite3_busy_timeout(void) { return 0; }
int sqlite3_changes(void) { return 0; }
int sqlite3_collation_needed(void) { return 0; }
int sqlite3_collation_needed16(void) { return 0; }
int sqlite3_column_blob(void) { return 0; }
int sqlite3_column_bytes(void) { return 0; }
int sqlite3_column_bytes16(void) { return 0; }
int sqlite3_column_count(void) { return 0; }
/* The real function returns a double, which common ABIs pass in a different register from this
   int. */
int sqlite3_column_double(void) { return 0; }
int sqlite3_column_int(void) { return 0; }
int sqlite3_column_int64(void) { return 0; }
int sqlite3_column_text(void) { return 0; }
int sqlite3_column_text16(void) { return 0; }
int sqlite3_column_type(void) { return 0; }
int sqlite3_column_decltype(void) { return 0; }
int sqlite3_column_decltype16(void) { return 0; }
int sqlite3_column_name(void) { return 0; }
int sqlite3_column_name16(void) { return 0; }
int sqlite3_complete(void) { return 0; }
int sqlite3_complete16(void) { return 0; }
int sqlite3_create_collation(void) { return 0; }
int sqlite3_create_collation_v2(void) { return 0; }
int sqlite3_create_collation16(void) { return 0; }
int sqlite3_data_count(void) { return 0; }
int sqlite3_errcode(void) { return 0; }
/* The real function returns a pointer; an int zero need not arrive as a null pointer where
   pointers are wider than int. */
int sqlite3_errmsg(void) { return 0; }
int sqlite3_errmsg16(void) { return 0; }
int sqlite3_exec(void) { return 0; }
int sqlite3_finalize(void) { return 0; }
int sqlite3_free(void) { return 0; }
int sqlite3_get_table(void) { return 0; }
int sqlite3_free_table(void) { return 0; }
int sqlite3_interrupt(void) { return 0; }
int sqlite3_last_insert_rowid(void) { return 0; }
int sqlite3_prepare(void) { return 0; }
int sqlite3_prepare16(void) { return 0; }
/* Zero reads as SQLITE_OK, yet neither the statement nor the tail pointer is written, so a caller
   sees whatever it initialised them to. */
int sqlite3_prepare_v2(void) { return 0; }
int sqlite3_prepare16_v2(void) { return 0; }
int sqlite3_reset(void) { return 0; }
/* Zero is neither 100 (row) nor 101 (done): a loop like the one in TOracleDb::Run would stop at
   once and take the error path. */
int sqlite3_step(void) { return 0; }
int sqlite3_total_changes(void) { return 0; }
int sqlite3_bind_blob(void) { return 0; }
int sqlite3_bind_double(void) { return 0; }
int sqlite3_bind_int(void) { return 0; }
int sqlite3_bind_int64(void) { return 0; }
int sqlite3_bind_null(void) { return 0; }
int sqlite3_bind_text(void) { return 0; }
int sqlite3_bind_text16(void) { return 0; }
int sqlite3_progress_handler(void) { return 0; }
int sqlite3_result_blob(void) { return 0; }
int sqlite3_result_double(void) { return 0; }
int sqlite3_result_error(void) { return 0; }
int sqlite3_result_error16(void) { return 0; }
int sqlite3_result_int(void) { return 0; }
int sqlite3_result_int64(void) { return 0; }
int sqlite3_result_null(void) { return 0; }
int sqlite3_result_text(void) { return 0; }
int sqlite3_result_text16(void) { return 0; }
int sqlite3_result_text16be(void) { return 0; }
int sqlite3_result_text16le(void) { return 0; }
int sqlite3_result_value(void) { return 0; }
int sqlite3_value_blob(void) { return 0; }
int sqlite3_value_bytes(void) { return 0; }
int sqlite3_value_bytes16(void) { return 0; }
int sqlite3_value_double(void) { return 0; }
int sqlite3_value_int(void) { return 0; }
int sqlite3_value_int64(void) { return 0; }
int sqlite3_value_text(void) { return 0; }
int sqlite3_value_text16(void) { return 0; }
int sqlite3_value_text16be(void) { return 0; }
int sqlite3_value_text16le(void) { return 0; }
int sqlite3_value_type(void) { return 0; }
int sqlite3_db_config(void) { return 0; }
int sqlite3_mprintf(void) { return 0; }
int sqlite3_create_module(void) { return 0; }
int sqlite3_create_module_v2(void) { return 0; }
int sqlite3_declare_vtab(void) { return 0; }
int sqlite3_user_data(void) { return 0; }
int sqlite3_create_function(void) { return 0; }
int sqlite3_create_function16(void) { return 0; }
int sqlite3_get_autocommit(void) { return 0; }
int sqlite3_enable_load_extension(void) { return 0; }
int sqlite3_load_extension(void) { return 0; }
/* Reports success but registers nothing, so no entry point would run on a later open. */
int sqlite3_auto_extension(void) { return 0; }
int sqlite3_reset_auto_extension(void) { return 0; }
/* Takes no arguments in the real API either; zero there means a library built without mutexes. */
int sqlite3_threadsafe(void) { return 0; }
