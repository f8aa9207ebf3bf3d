// The run-time binding of an SQLite library, the process-wide driver holder and the scan for usable libraries.
#pragma once

#include "Platform.Events.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;
struct sqlite3_context;
struct sqlite3_backup;
struct sqlite3_module;

class TSQLiteKeywordList;

/// The driver's class reference: the meta-object of `TSQLite3Driver` or of a class derived from it (each with
/// a `Q_INVOKABLE` constructor taking an optional parent).
using TSQLite3DriverClass = const QMetaObject *;

/// One loaded SQLite 3 library. The library is opened by file name with `dlopen` (`RTLD_NOW | RTLD_LOCAL`, plus
/// `RTLD_DEEPBIND` outside sanitizer builds, so that the library binds its own calls even when another SQLite
/// is in the process) and its C interface bound entry point by entry point into the public fields named like
/// the C functions. No binary of ours links libsqlite3; everything calls the engine through these fields.
///
/// A driver is either unloaded (no module, every entry point null, `DriverLoaded` false) or loaded (module
/// held, the 98 required entry points bound, the engine initialized, `DriverLoaded` true). Optional features
/// (backup, keys, profile hook, keyword interface) must be tested with the matching `..._supports_...` call
/// before use.
///
/// Several drivers may load the same library file: the engine is shut down only when the last of them unloads
/// it, and never when the library was already in the process before any driver loaded it (another component
/// uses it then).
///
/// Created, loaded and unloaded on the main thread; the bound entry points may be called from any thread on
/// connections opened in serialized mode, and they do not change while connections exist.
class TSQLite3Driver : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool DriverLoaded READ DriverLoaded)
  Q_PROPERTY(QString DLLFileName READ DLLFileName)
  Q_PROPERTY(TNotifyEvent OnAutoExtensionsChanged READ OnAutoExtensionsChanged WRITE SetOnAutoExtensionsChanged)
public:
  /// An unloaded driver.
  Q_INVOKABLE explicit TSQLite3Driver(QObject *Parent = nullptr);
  /// Unloads the library.
  ~TSQLite3Driver() override;

  /// Fired (sender: the driver) after the list of automatic extensions changed.
  const TNotifyEvent &OnAutoExtensionsChanged() const { return FOnAutoExtensionsChanged; }
  void SetOnAutoExtensionsChanged(const TNotifyEvent &Value) { FOnAutoExtensionsChanged = Value; }
  /// True between a successful load and the next unload.
  bool DriverLoaded() const { return FDriverLoaded; }
  /// The name given to the last successful load, unchanged (bare file name or path); kept after an unload.
  const QString &DLLFileName() const { return FDLLFileName; }
  /// The module handle of the loaded library (the `dlopen` handle), null when none.
  void *DLLHandle() const { return FDLLHandle; }

  /// Loads LibraryName (a bare name searched by the system loader, or a path). When a library is loaded
  /// under exactly this name, answers true and changes nothing. Otherwise unloads first, then loads, binds the
  /// 98 required entry points (in binding order) and the 13 optional ones, calls `sqlite3_initialize` and
  /// `AfterLoadLibrary`. Answers false, with the driver unloaded, when the name is empty, the system cannot
  /// load the file or a required entry point is missing; raises nothing then. What `AfterLoadLibrary` raises
  /// (a subclass that cannot prepare the library) passes to the caller after the library was unloaded again.
  virtual bool sqlite3drv_load_library(const QString &LibraryName);
  /// Unloads: when loaded, `BeforeUnloadLibrary` and (see the class comment) `sqlite3_shutdown`; then releases
  /// the module and clears every entry point. `DLLFileName` stays. Safe on an unloaded driver.
  virtual void sqlite3drv_unload_library();
  /// Registers an automatic extension: loads FileName with the system loader (the module stays loaded for the
  /// rest of the process), looks up EntryPoint and hands it to `sqlite3_auto_extension`, then fires
  /// `OnAutoExtensionsChanged`. Raises `Exception` "Could not load library: <FileName>" CR LF <the loader's
  /// text> when the file does not load (also for an empty FileName), and "Entry point <EntryPoint> not found in
  /// library: <FileName>" when the entry point is missing (an empty EntryPoint is never found); the module is
  /// released then and nothing is registered. Requires a loaded driver (assertion).
  virtual void sqlite3drv_auto_load_extension(const QString &FileName, const QString &EntryPoint);
  /// `sqlite3_reset_auto_extension`, then fires `OnAutoExtensionsChanged`. Requires a loaded driver
  /// (assertion).
  virtual void sqlite3drv_reset_auto_extension();

  /// All five backup entry points are bound.
  bool sqlite3drv_supports_backup() const;
  /// `sqlite3_key` and `sqlite3_rekey` are bound.
  bool sqlite3drv_supports_encryption() const;
  /// `sqlite3_key_v2` and `sqlite3_rekey_v2` are bound.
  bool sqlite3drv_supports_encryption_v2() const;
  /// `sqlite3_profile` is bound.
  bool sqlite3drv_supports_profile() const;
  /// The three keyword entry points are bound.
  bool sqlite3drv_supports_keywords() const;
  /// Capability probes: each runs one fixed statement on a fresh ":memory:" database (`sqlite3drv_can_execute`);
  /// nothing is cached. False on an unloaded driver; never raise.
  bool sqlite3drv_supports_fts3() const;
  bool sqlite3drv_supports_fts4() const;
  bool sqlite3drv_supports_fts5() const;
  bool sqlite3drv_supports_rtree() const;
  bool sqlite3drv_supports_icu() const;
  /// Opens ":memory:", runs SQL (UTF-8) with `sqlite3_exec` and closes the database whatever happened; true
  /// exactly when the statement returned 0. False on an unloaded driver; never raises.
  bool sqlite3drv_can_execute(const QString &SQL) const;

  /// The text of `sqlite3_libversion`; empty when it is not bound.
  QString sqlite3drv_libversion() const;
  /// `DLLFileName`.
  QString sqlite3drv_filename() const { return FDLLFileName; }
  /// `sqlite3_libversion` is bound and answers a non-empty text.
  bool sqlite3drv_driver_present() const;

  /// The message for a result code: empty for 100 and 101; otherwise the engine's message for Db (UTF-16
  /// interface), where "not an error" (any case) counts as none; when there is none (also without Db), the
  /// English text of the code (`SQLiteResultCodeText`).
  QString sqlite3drv_get_error_msg(sqlite3 *Db, int ErrorCode) const;
  /// Raises `ESQLiteException` with the message of a failed call and the named parameter "ErrorCode" (the
  /// code in decimal). The message is ErrorMessage (an engine-allocated UTF-8 text, which this call always
  /// releases with `sqlite3_free`) or, without one, `sqlite3drv_get_error_msg`(Db, ErrorCode). Nothing is
  /// raised for 0 and 101, nor when the message is empty (so 100 without a message passes).
  void sqlite3drv_check_error_msg(sqlite3 *Db, int ErrorCode, char *ErrorMessage) const;

  /// The library version, the five probes, both encryption tests and `sqlite3_threadsafe` (0 when unloaded).
  void GetCapabilities(QString &Version, bool &FTS3, bool &FTS4, bool &FTS5, bool &RTREE, bool &ICU,
                       bool &Encryption, bool &EncryptionV2, int &ThreadSafe) const;
  /// The file-name part of `DLLFileName`, a blank, the library version and the capability words in brackets:
  /// "libsqlite3.so.0 3.40.1 [FTS3 FTS4 FTS5 RTREE]". The words are FTS3, FTS4, FTS5, RTREE and ICU when their
  /// probes succeed, then ENC2 when `sqlite3drv_supports_encryption_v2`, otherwise ENC when
  /// `sqlite3drv_supports_encryption`; a library without any gets "[]".
  QString GetDescription() const;
  /// When the library binds the keyword interface: clears Keywords, adds every word the library names (decoded
  /// from UTF-8, empty ones skipped) and answers true. Otherwise answers false and leaves Keywords alone.
  bool GetKeywords(TSQLiteKeywordList &Keywords) const;

  /// Whether this driver fills the process-wide keyword list when it loads and restores the built-in words
  /// when it unloads (true at creation). The library scan's temporary drivers answer false, so that a scan
  /// never changes the list of the driver in use.
  bool ManagesKeywords() const { return FManagesKeywords; }
  void SetManagesKeywords(bool Value) { FManagesKeywords = Value; }

  /// The entry points, each named and typed like the SQLite C function it holds (see the SQLite C interface
  /// for each); null while not bound. After a successful load the 98 required ones are bound; the optional
  /// ones (backup, key, profile, keyword functions) may be null and are tested with the `..._supports_...`
  /// calls. Callable from any thread on connections of their own.
  int (*sqlite3_auto_extension)(void (*xEntryPoint)()) = nullptr;
  void (*sqlite3_reset_auto_extension)() = nullptr;
  int (*sqlite3_initialize)() = nullptr;
  int (*sqlite3_shutdown)() = nullptr;
  int (*sqlite3_open)(const char *filename, sqlite3 **ppDb) = nullptr;
  int (*sqlite3_open16)(const void *filename, sqlite3 **ppDb) = nullptr;
  int (*sqlite3_open_v2)(const char *filename, sqlite3 **ppDb, int flags, const char *zVfs) = nullptr;
  int (*sqlite3_close)(sqlite3 *) = nullptr;
  int (*sqlite3_get_autocommit)(sqlite3 *) = nullptr;
  sqlite3_backup *(*sqlite3_backup_init)(sqlite3 *pDest, const char *zDestName, sqlite3 *pSource,
                                         const char *zSourceName) = nullptr;
  int (*sqlite3_backup_step)(sqlite3_backup *p, int nPage) = nullptr;
  int (*sqlite3_backup_finish)(sqlite3_backup *p) = nullptr;
  int (*sqlite3_backup_remaining)(sqlite3_backup *p) = nullptr;
  int (*sqlite3_backup_pagecount)(sqlite3_backup *p) = nullptr;
  int (*sqlite3_bind_parameter_count)(sqlite3_stmt *) = nullptr;
  const char *(*sqlite3_bind_parameter_name)(sqlite3_stmt *, int) = nullptr;
  int (*sqlite3_bind_parameter_index)(sqlite3_stmt *, const char *zName) = nullptr;
  int (*sqlite3_busy_handler)(sqlite3 *, int (*)(void *, int), void *) = nullptr;
  int (*sqlite3_busy_timeout)(sqlite3 *, int ms) = nullptr;
  int (*sqlite3_changes)(sqlite3 *) = nullptr;
  int (*sqlite3_collation_needed)(sqlite3 *, void *, void (*)(void *, sqlite3 *, int eTextRep, const char *)) = nullptr;
  int (*sqlite3_collation_needed16)(sqlite3 *, void *,
                                    void (*)(void *, sqlite3 *, int eTextRep, const void *)) = nullptr;
  const void *(*sqlite3_column_blob)(sqlite3_stmt *, int iCol) = nullptr;
  int (*sqlite3_column_bytes)(sqlite3_stmt *, int iCol) = nullptr;
  int (*sqlite3_column_bytes16)(sqlite3_stmt *, int iCol) = nullptr;
  int (*sqlite3_column_count)(sqlite3_stmt *pStmt) = nullptr;
  double (*sqlite3_column_double)(sqlite3_stmt *, int iCol) = nullptr;
  int (*sqlite3_column_int)(sqlite3_stmt *, int iCol) = nullptr;
  long long (*sqlite3_column_int64)(sqlite3_stmt *, int iCol) = nullptr;
  const unsigned char *(*sqlite3_column_text)(sqlite3_stmt *, int iCol) = nullptr;
  const void *(*sqlite3_column_text16)(sqlite3_stmt *, int iCol) = nullptr;
  int (*sqlite3_column_type)(sqlite3_stmt *, int iCol) = nullptr;
  const char *(*sqlite3_column_decltype)(sqlite3_stmt *, int) = nullptr;
  const void *(*sqlite3_column_decltype16)(sqlite3_stmt *, int) = nullptr;
  const char *(*sqlite3_column_name)(sqlite3_stmt *, int N) = nullptr;
  const void *(*sqlite3_column_name16)(sqlite3_stmt *, int N) = nullptr;
  int (*sqlite3_complete)(const char *sql) = nullptr;
  int (*sqlite3_complete16)(const void *sql) = nullptr;
  int (*sqlite3_data_count)(sqlite3_stmt *pStmt) = nullptr;
  int (*sqlite3_errcode)(sqlite3 *db) = nullptr;
  const char *(*sqlite3_errmsg)(sqlite3 *) = nullptr;
  const void *(*sqlite3_errmsg16)(sqlite3 *) = nullptr;
  int (*sqlite3_exec)(sqlite3 *, const char *sql, int (*callback)(void *, int, char **, char **), void *,
                      char **errmsg) = nullptr;
  int (*sqlite3_finalize)(sqlite3_stmt *pStmt) = nullptr;
  void (*sqlite3_free)(void *) = nullptr;
  int (*sqlite3_get_table)(sqlite3 *db, const char *zSql, char ***pazResult, int *pnRow, int *pnColumn,
                           char **pzErrmsg) = nullptr;
  void (*sqlite3_free_table)(char **result) = nullptr;
  void (*sqlite3_interrupt)(sqlite3 *) = nullptr;
  long long (*sqlite3_last_insert_rowid)(sqlite3 *) = nullptr;
  const char *(*sqlite3_libversion)() = nullptr;
  int (*sqlite3_prepare)(sqlite3 *db, const char *zSql, int nByte, sqlite3_stmt **ppStmt,
                         const char **pzTail) = nullptr;
  int (*sqlite3_prepare16)(sqlite3 *db, const void *zSql, int nByte, sqlite3_stmt **ppStmt,
                           const void **pzTail) = nullptr;
  int (*sqlite3_prepare_v2)(sqlite3 *db, const char *zSql, int nByte, sqlite3_stmt **ppStmt,
                            const char **pzTail) = nullptr;
  int (*sqlite3_prepare16_v2)(sqlite3 *db, const void *zSql, int nByte, sqlite3_stmt **ppStmt,
                              const void **pzTail) = nullptr;
  int (*sqlite3_reset)(sqlite3_stmt *pStmt) = nullptr;
  int (*sqlite3_step)(sqlite3_stmt *) = nullptr;
  int (*sqlite3_total_changes)(sqlite3 *) = nullptr;
  int (*sqlite3_bind_blob)(sqlite3_stmt *, int, const void *, int n, void (*)(void *)) = nullptr;
  int (*sqlite3_bind_double)(sqlite3_stmt *, int, double) = nullptr;
  int (*sqlite3_bind_int)(sqlite3_stmt *, int, int) = nullptr;
  int (*sqlite3_bind_int64)(sqlite3_stmt *, int, long long) = nullptr;
  int (*sqlite3_bind_null)(sqlite3_stmt *, int) = nullptr;
  int (*sqlite3_bind_text)(sqlite3_stmt *, int, const char *, int, void (*)(void *)) = nullptr;
  int (*sqlite3_bind_text16)(sqlite3_stmt *, int, const void *, int, void (*)(void *)) = nullptr;
  void (*sqlite3_progress_handler)(sqlite3 *, int, int (*)(void *), void *) = nullptr;
  int (*sqlite3_enable_load_extension)(sqlite3 *db, int onoff) = nullptr;
  int (*sqlite3_load_extension)(sqlite3 *db, const char *zFile, const char *zProc, char **pzErrMsg) = nullptr;
  void (*sqlite3_result_blob)(sqlite3_context *, const void *, int, void (*)(void *)) = nullptr;
  void (*sqlite3_result_double)(sqlite3_context *, double) = nullptr;
  void (*sqlite3_result_error)(sqlite3_context *, const char *, int) = nullptr;
  void (*sqlite3_result_error16)(sqlite3_context *, const void *, int) = nullptr;
  void (*sqlite3_result_int)(sqlite3_context *, int) = nullptr;
  void (*sqlite3_result_int64)(sqlite3_context *, long long) = nullptr;
  void (*sqlite3_result_null)(sqlite3_context *) = nullptr;
  void (*sqlite3_result_text)(sqlite3_context *, const char *, int, void (*)(void *)) = nullptr;
  void (*sqlite3_result_text16)(sqlite3_context *, const void *, int, void (*)(void *)) = nullptr;
  void (*sqlite3_result_text16be)(sqlite3_context *, const void *, int, void (*)(void *)) = nullptr;
  void (*sqlite3_result_text16le)(sqlite3_context *, const void *, int, void (*)(void *)) = nullptr;
  void (*sqlite3_result_value)(sqlite3_context *, sqlite3_value *) = nullptr;
  const void *(*sqlite3_value_blob)(sqlite3_value *) = nullptr;
  int (*sqlite3_value_bytes)(sqlite3_value *) = nullptr;
  int (*sqlite3_value_bytes16)(sqlite3_value *) = nullptr;
  double (*sqlite3_value_double)(sqlite3_value *) = nullptr;
  int (*sqlite3_value_int)(sqlite3_value *) = nullptr;
  long long (*sqlite3_value_int64)(sqlite3_value *) = nullptr;
  const unsigned char *(*sqlite3_value_text)(sqlite3_value *) = nullptr;
  const void *(*sqlite3_value_text16)(sqlite3_value *) = nullptr;
  const void *(*sqlite3_value_text16be)(sqlite3_value *) = nullptr;
  const void *(*sqlite3_value_text16le)(sqlite3_value *) = nullptr;
  int (*sqlite3_value_type)(sqlite3_value *) = nullptr;
  int (*sqlite3_db_config)(sqlite3 *, int op, ...) = nullptr;
  char *(*sqlite3_mprintf)(const char *, ...) = nullptr;
  int (*sqlite3_create_module)(sqlite3 *db, const char *zName, const sqlite3_module *p, void *pClientData) = nullptr;
  int (*sqlite3_create_module_v2)(sqlite3 *db, const char *zName, const sqlite3_module *p, void *pClientData,
                                  void (*xDestroy)(void *)) = nullptr;
  int (*sqlite3_declare_vtab)(sqlite3 *, const char *zSQL) = nullptr;
  void *(*sqlite3_user_data)(sqlite3_context *) = nullptr;
  int (*sqlite3_create_collation)(sqlite3 *, const char *zName, int eTextRep, void *pArg,
                                  int (*xCompare)(void *, int, const void *, int, const void *)) = nullptr;
  int (*sqlite3_create_collation_v2)(sqlite3 *, const char *zName, int eTextRep, void *pArg,
                                     int (*xCompare)(void *, int, const void *, int, const void *),
                                     void (*xDestroy)(void *)) = nullptr;
  int (*sqlite3_create_collation16)(sqlite3 *, const void *zName, int eTextRep, void *pArg,
                                    int (*xCompare)(void *, int, const void *, int, const void *)) = nullptr;
  int (*sqlite3_create_function)(sqlite3 *db, const char *zFunctionName, int nArg, int eTextRep, void *pApp,
                                 void (*xFunc)(sqlite3_context *, int, sqlite3_value **),
                                 void (*xStep)(sqlite3_context *, int, sqlite3_value **),
                                 void (*xFinal)(sqlite3_context *)) = nullptr;
  int (*sqlite3_create_function16)(sqlite3 *db, const void *zFunctionName, int nArg, int eTextRep, void *pApp,
                                   void (*xFunc)(sqlite3_context *, int, sqlite3_value **),
                                   void (*xStep)(sqlite3_context *, int, sqlite3_value **),
                                   void (*xFinal)(sqlite3_context *)) = nullptr;
  int (*sqlite3_key)(sqlite3 *db, const void *pKey, int nKey) = nullptr;
  int (*sqlite3_rekey)(sqlite3 *db, const void *pKey, int nKey) = nullptr;
  int (*sqlite3_key_v2)(sqlite3 *db, const char *zDbName, const void *pKey, int nKey) = nullptr;
  int (*sqlite3_rekey_v2)(sqlite3 *db, const char *zDbName, const void *pKey, int nKey) = nullptr;
  void *(*sqlite3_profile)(sqlite3 *, void (*xProfile)(void *, const char *, unsigned long long), void *) = nullptr;
  int (*sqlite3_threadsafe)() = nullptr;
  int (*sqlite3_db_readonly)(sqlite3 *db, const char *zDbName) = nullptr;
  int (*sqlite3_keyword_count)() = nullptr;
  int (*sqlite3_keyword_name)(int, const char **, int *) = nullptr;
  int (*sqlite3_keyword_check)(const char *, int) = nullptr;
  /// Bound when the library has it (SQLite 3.34 on); null otherwise.
  int (*sqlite3_txn_state)(sqlite3 *, const char *zSchema) = nullptr;
  /// Bound when present (every engine since 3.7.4 has it); the connection runs no statement to count or probe
  /// its rows unless this says the statement only reads.
  int (*sqlite3_stmt_readonly)(sqlite3_stmt *) = nullptr;
  /// Bound when present (every engine since 3.0): the row loader then looks each column up once.
  sqlite3_value *(*sqlite3_column_value)(sqlite3_stmt *, int iCol) = nullptr;

protected:
  /// Runs at the end of a successful load: fills the process-wide keyword list from the library, or with the
  /// built-in words when the library has no keyword interface (only while `ManagesKeywords`).
  virtual void AfterLoadLibrary();
  /// Runs at the start of the unload of a loaded library: restores the built-in keywords (only while
  /// `ManagesKeywords`).
  virtual void BeforeUnloadLibrary();
  /// Fires `OnAutoExtensionsChanged` with this driver as sender, when it is assigned.
  void DoAutoExtensionsChanged();
  /// Opens the library FileName with the system loader and looks up EntryPoint in it; answers the module
  /// handle (the caller releases it with `dlclose`) and sets Address. Raises the two exceptions of
  /// `sqlite3drv_auto_load_extension`; the module is released then.
  static void *OpenExtensionModule(const QString &FileName, const QString &EntryPoint, void *&Address);

private:
  void ClearEntryPoints();

  TNotifyEvent FOnAutoExtensionsChanged;
  bool FDriverLoaded = false;
  bool FManagesKeywords = true;
  QString FDLLFileName;
  void *FDLLHandle = nullptr;
};

/// The process-wide holder of the one driver: it decides the driver's class and owns the instance.
class TSQLite3DriverList {
public:
  /// A holder whose class is `TSQLite3Driver` and which has no instance yet.
  TSQLite3DriverList();
  /// Frees the instance (which unloads its library).
  ~TSQLite3DriverList();
  TSQLite3DriverList(const TSQLite3DriverList &) = delete;
  TSQLite3DriverList &operator=(const TSQLite3DriverList &) = delete;

  /// The class of the instance yet to be made.
  TSQLite3DriverClass DriverClass() const { return FDriverClass; }
  /// Sets the class of the instance yet to be made. Raises `EAssertionFailed` whose message holds "Cannot
  /// change driver class: at least one driver is already loaded" when the instance exists already, and when
  /// Value is null or not `TSQLite3Driver` or a class derived from it. The last setting before the first
  /// `SQLite3Driver` call wins.
  void SetDriverClass(TSQLite3DriverClass Value);
  /// The instance, made through `DriverClass` on the first call; never replaced while the holder lives. The
  /// holder owns it. Main thread.
  TSQLite3Driver *SQLite3Driver();
  /// The instance when one was made, otherwise null (makes none).
  TSQLite3Driver *Instance() const { return FInstance.get(); }

private:
  TSQLite3DriverClass FDriverClass;
  std::unique_ptr<TSQLite3Driver> FInstance;
};

/// The process-wide holder, made by `InitializeSQLite3Driver`; an assertion fails before that or after
/// `FinalizeSQLite3Driver`. Main thread.
TSQLite3DriverList &SQLite3DriverList();
/// Initialization of this unit: makes the process-wide holder (class `TSQLite3Driver`). Called by
/// `RegisterOrloData`.
void InitializeSQLite3Driver();
/// Finalization of this unit: frees the holder and its driver. Called by `UnregisterOrloData`.
void FinalizeSQLite3Driver();

/// The library used when the library setting is empty: "libsqlite3.so.0", found by the system loader.
QString DefaultSQLite3LibraryName();

/// The scan for usable libraries. Clears FileNames and, when given, Descriptions, then lists every usable
/// SQLite library found, each real file once (symbolic links to the same file are folded into one entry),
/// with its description (`TSQLite3Driver::GetDescription`) at the same position of Descriptions.
///
/// With an empty Folder the program's folder and then the system's multiarch library folder are scanned;
/// otherwise only Folder (with or without a trailing "/"). Only files whose names contain "sqlite" or
/// "sqlcipher" (any case) and end in ".so" or hold ".so." are looked at. A folder that users other than its
/// owner may write to (group- or world-writable), or that is owned by someone other than the current user or
/// root, is skipped as a whole, and so is a file that others may write to or that lies in such a folder.
///
/// The library of the current driver (the holder's instance, when one exists and is loaded) is recognized as
/// the same file and listed under the driver's `DLLFileName` and description without loading it again. Every
/// other candidate is tried with a temporary `TSQLite3Driver` (never the registered class; it does not touch
/// the keyword list) that is freed right away; a file that does not load is skipped silently. A file of the
/// system folder is listed by its bare name (the system loader finds it), any other by its full path. Among
/// the names of one file the one of the current driver wins, then a versioned name ("libx.so.0") before an
/// unversioned one, then the shorter, then the first in name order. Results keep the order of the folders
/// and, within a folder, of the names. Main thread.
void FindSQLite3Libraries(const QString &Folder, QStringList &FileNames, QStringList *Descriptions);
