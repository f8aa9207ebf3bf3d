/*
 * Opens an SQLite shared library with dlopen and fills a table of function pointers from it by
 * symbol name, through which the engine is then called. X-macro lists name the symbols once, so
 * that binding and clearing cover the same set. A load opens, binds, calls sqlite3_initialize and
 * then runs the keyword hook; an unload goes the other way, and a locked list of modules decides
 * whether sqlite3_shutdown is due. One heap-made holder owns the shared driver, created on first
 * request. The folder scan filters files by name, permissions and identity, then tries each
 * remaining one in a temporary driver.
 */
#include "Orlo.SQLite3.Driver.h"

#include "Orlo.SQLite3.Keywords.h"
#include "Orlo.SQLite3.Types.h"

#include "Platform.SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

// The 98 entry points a library must have, in binding order.
#define TM_SQLITE3_REQUIRED(X)                                                                                  \
  X(sqlite3_initialize) X(sqlite3_shutdown) X(sqlite3_close) X(sqlite3_open) X(sqlite3_open16)                  \
  X(sqlite3_open_v2) X(sqlite3_bind_parameter_count) X(sqlite3_bind_parameter_name)                             \
  X(sqlite3_bind_parameter_index) X(sqlite3_busy_handler) X(sqlite3_busy_timeout) X(sqlite3_changes)            \
  X(sqlite3_collation_needed) X(sqlite3_collation_needed16) X(sqlite3_column_blob) X(sqlite3_column_bytes)      \
  X(sqlite3_column_bytes16) X(sqlite3_column_count) X(sqlite3_column_double) X(sqlite3_column_int)              \
  X(sqlite3_column_int64) X(sqlite3_column_text) X(sqlite3_column_text16) X(sqlite3_column_type)                \
  X(sqlite3_column_decltype) X(sqlite3_column_decltype16) X(sqlite3_column_name) X(sqlite3_column_name16)       \
  X(sqlite3_complete) X(sqlite3_complete16) X(sqlite3_create_collation) X(sqlite3_create_collation_v2)          \
  X(sqlite3_create_collation16) X(sqlite3_data_count) X(sqlite3_errcode) X(sqlite3_errmsg)                      \
  X(sqlite3_errmsg16) X(sqlite3_exec) X(sqlite3_finalize) X(sqlite3_free) X(sqlite3_get_table)                  \
  X(sqlite3_free_table) X(sqlite3_interrupt) X(sqlite3_last_insert_rowid) X(sqlite3_prepare)                    \
  X(sqlite3_prepare16) X(sqlite3_prepare_v2) X(sqlite3_prepare16_v2) X(sqlite3_reset) X(sqlite3_step)           \
  X(sqlite3_total_changes) X(sqlite3_libversion) X(sqlite3_bind_blob) X(sqlite3_bind_double)                    \
  X(sqlite3_bind_int) X(sqlite3_bind_int64) X(sqlite3_bind_null) X(sqlite3_bind_text) X(sqlite3_bind_text16)    \
  X(sqlite3_progress_handler) X(sqlite3_result_blob) X(sqlite3_result_double) X(sqlite3_result_error)           \
  X(sqlite3_result_error16) X(sqlite3_result_int) X(sqlite3_result_int64) X(sqlite3_result_null)                \
  X(sqlite3_result_text) X(sqlite3_result_text16) X(sqlite3_result_text16be) X(sqlite3_result_text16le)         \
  X(sqlite3_result_value) X(sqlite3_value_blob) X(sqlite3_value_bytes) X(sqlite3_value_bytes16)                 \
  X(sqlite3_value_double) X(sqlite3_value_int) X(sqlite3_value_int64) X(sqlite3_value_text)                     \
  X(sqlite3_value_text16) X(sqlite3_value_text16be) X(sqlite3_value_text16le) X(sqlite3_value_type)             \
  X(sqlite3_db_config) X(sqlite3_mprintf) X(sqlite3_create_module) X(sqlite3_create_module_v2)                  \
  X(sqlite3_declare_vtab) X(sqlite3_user_data) X(sqlite3_create_function) X(sqlite3_create_function16)          \
  X(sqlite3_get_autocommit) X(sqlite3_enable_load_extension) X(sqlite3_load_extension)                          \
  X(sqlite3_auto_extension) X(sqlite3_reset_auto_extension) X(sqlite3_threadsafe) X(sqlite3_db_readonly)

// The entry points of the standard header among the 13 optional ones, in binding order.
#define TM_SQLITE3_OPTIONAL_STANDARD(X)                                                                         \
  X(sqlite3_backup_init) X(sqlite3_backup_step) X(sqlite3_backup_finish) X(sqlite3_backup_remaining)            \
  X(sqlite3_backup_pagecount)
// The entry points of encrypting builds (not in the standard header), in binding order.
#define TM_SQLITE3_OPTIONAL_CODEC(X) X(sqlite3_key) X(sqlite3_rekey) X(sqlite3_key_v2) X(sqlite3_rekey_v2)
#define TM_SQLITE3_OPTIONAL_TAIL(X)                                                                             \
  X(sqlite3_profile) X(sqlite3_keyword_count) X(sqlite3_keyword_name) X(sqlite3_keyword_check)
// Optional entry points beyond those 13, bound when the library has them: the transaction state (read by
// the backup; SQLite 3.34 on), the read-only answer the connection checks before counting or probing, and
// the column value the row loader reads each column through.
#define TM_SQLITE3_OPTIONAL_EXTRA(X) X(sqlite3_txn_state) X(sqlite3_stmt_readonly) X(sqlite3_column_value)

// The bindings must have exactly the types of the engine's own declarations.
#define TM_CHECK_SIGNATURE(Name)                                                                                \
  static_assert(std::is_same_v<decltype(TSQLite3Driver::Name), decltype(&::Name)>, #Name);
// The codec list is left out because the standard header declares nothing to compare its names
// with. The names appear only inside decltype, so the check creates no link-time reference to
// libsqlite3.
TM_SQLITE3_REQUIRED(TM_CHECK_SIGNATURE)
TM_SQLITE3_OPTIONAL_STANDARD(TM_CHECK_SIGNATURE)
TM_SQLITE3_OPTIONAL_TAIL(TM_CHECK_SIGNATURE)
TM_SQLITE3_OPTIONAL_EXTRA(TM_CHECK_SIGNATURE)
#undef TM_CHECK_SIGNATURE

#define TM_COUNT_ONE(Name) +1
static_assert(0 TM_SQLITE3_REQUIRED(TM_COUNT_ONE) == 98);
// Each name expands to +1, so the sum is 5 backup + 4 codec + 4 tail = 13. The extra list stays
// outside this count.
static_assert(0 TM_SQLITE3_OPTIONAL_STANDARD(TM_COUNT_ONE) TM_SQLITE3_OPTIONAL_CODEC(TM_COUNT_ONE)
                  TM_SQLITE3_OPTIONAL_TAIL(TM_COUNT_ONE) ==
              13);
#undef TM_COUNT_ONE

namespace {

// RTLD_NOW resolves all symbols at open, so a library with an unresolved function fails in dlopen
// and not at some later call.
int EngineOpenFlags() {
#if defined(TM_SANITIZE)
  // AddressSanitizer's interceptors cannot work with libraries loaded with RTLD_DEEPBIND.
  return RTLD_NOW | RTLD_LOCAL;
#else
  return RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif
}

// Library modules opened by drivers, so that the engine is shut down only when the last driver that uses it
// unloads it, and never when something else in the process had it loaded before us. The list and its lock
// are never destroyed: a driver held in a static object unloads from its destructor at exit, possibly after
// the destructors of function-local statics made later than it.
struct TEngineModule {
  // dlopen answers the same handle for an object that is already loaded, so two names of one file
  // share one entry here.
  void *Handle;
  // Successful opens not yet released; the entry is erased when this reaches zero.
  int Users;
  // Decided when the entry is made and not changed by later opens.
  bool Foreign;
};

std::mutex &EngineModulesLock() {
  static auto *Lock = new std::mutex;
  return *Lock;
}

// Callers hold EngineModulesLock for as long as they use the returned reference.
std::vector<TEngineModule> &EngineModules() {
  static auto *Modules = new std::vector<TEngineModule>;
  return *Modules;
}

// Opens the module and records one more user. Example: nobody has the library, so the first driver
// stores Users 1, Foreign false; a second driver finds it resident but also listed, and only
// raises Users to 2. Had another component loaded it first, the first driver would have stored
// Foreign true.
void *OpenEngineModule(const QByteArray &Name) {
  // The lock covers the residency test, the open and the list update together. Otherwise a module
  // opened by another driver in between could be resident but not yet listed, and be taken for
  // foreign.
  std::lock_guard Guard(EngineModulesLock());
  std::vector<TEngineModule> &Modules = EngineModules();
  auto Find = [&Modules](void *Handle) {
    return std::find_if(Modules.begin(), Modules.end(),
                        [Handle](const TEngineModule &M) { return M.Handle == Handle; });
  };
  bool Foreign = false;
  // RTLD_NOLOAD loads nothing: it answers a handle only when the module is already in the process.
  // It must run before the real dlopen, after which the module would always be resident.
  if (void *Resident = dlopen(Name.constData(), RTLD_NOW | RTLD_NOLOAD)) {
    Foreign = Find(Resident) == Modules.end();
    // The residency test took a reference of its own; keeping it would stop the module from ever
    // being unmapped.
    dlclose(Resident);
  }
  // Each successful open adds a loader reference, so drivers that share an entry still each have
  // one dlclose to make.
  void *Handle = dlopen(Name.constData(), EngineOpenFlags());
  if (!Handle)
    return nullptr;
  if (auto It = Find(Handle); It != Modules.end())
    ++It->Users;
  else
    Modules.push_back(TEngineModule{Handle, 1, Foreign});
  return Handle;
}

// Forgets one use of Handle; true when the engine should be shut down before the module is closed.
bool ReleaseEngineModule(void *Handle) {
  std::lock_guard Guard(EngineModulesLock());
  std::vector<TEngineModule> &Modules = EngineModules();
  auto It =
      std::find_if(Modules.begin(), Modules.end(), [Handle](const TEngineModule &M) { return M.Handle == Handle; });
  if (It == Modules.end())
    return false;
  // With two users the first release leaves 1 and answers false; the second reaches 0 and goes on
  // to the shutdown decision.
  if (--It->Users > 0)
    return false;
  // Read before the erase, which invalidates the iterator.
  const bool ShutDown = !It->Foreign;
  Modules.erase(It);
  return ShutDown;
}

// Slot is written only when the symbol exists, so an optional field keeps its null and the
// supports tests can rely on that. F is deduced from the field, which gives the cast its type.
template <typename F> bool BindEntryPoint(void *Handle, const char *Name, F &Slot) {
  void *Address = dlsym(Handle, Name);
  if (!Address)
    return false;
  Slot = reinterpret_cast<F>(Address);
  return true;
}

// dlerror also clears the stored error, so this has to be called once, straight after the failed
// loader call.
QString LoaderErrorText() {
  const char *Text = dlerror();
  return Text ? QString::fromLocal8Bit(Text) : QString();
}

// Answers a reference to the pointer so that initialization and finalization can assign through
// it. It is null before the first and after the second.
TSQLite3DriverList *&HolderSlot() {
  static TSQLite3DriverList *Holder = nullptr;
  return Holder;
}

// --- The library scan ------------------------------------------------------------------------------------

struct TFileId {
  // An inode number is unique only within its device, so both fields are needed to tell files
  // apart.
  dev_t Device;
  ino_t Inode;
  friend bool operator==(const TFileId &L, const TFileId &R) { return L.Device == R.Device && L.Inode == R.Inode; }
};

// stat follows symbolic links, so a link and its target give the same id, and a dangling link
// gives none. Info is written only on success.
std::optional<TFileId> FileIdOf(const QString &Path, struct stat *Info = nullptr) {
  struct stat St {};
  if (stat(QFile::encodeName(Path).constData(), &St) != 0)
    return std::nullopt;
  if (Info)
    *Info = St;
  return TFileId{St.st_dev, St.st_ino};
}

// A folder others cannot plant files in: owned by us or root, and writable by its owner only.
bool IsTrustedFolder(const QString &Path) {
  struct stat St {};
  if (stat(QFile::encodeName(Path).constData(), &St) != 0 || !S_ISDIR(St.st_mode))
    return false;
  // Mode 0755 passes and 0775 fails on the group bit. A shared folder with mode 1777 fails too, as
  // the sticky bit is not considered.
  if (St.st_mode & (S_IWGRP | S_IWOTH))
    return false;
  return St.st_uid == 0 || St.st_uid == geteuid();
}

// A first filter on the name alone: "libsqlite3.so" passes by its ending, "libsqlite3.so.0.8.6" by
// the inner ".so.", and "libsqlite3.a" fails. Whether the file is a usable library is found out
// only by loading it.
bool IsCandidateName(const QString &Name) {
  const QString Lower = Name.toLower();
  if (!Lower.contains(QLatin1String("sqlite")) && !Lower.contains(QLatin1String("sqlcipher")))
    return false;
  return Lower.endsWith(QLatin1String(".so")) || Lower.contains(QLatin1String(".so."));
}

QString ProgramFolder() {
  // applicationDirPath needs an application object; without one the folder comes from the
  // process's own executable link.
  if (QCoreApplication::instance())
    return QCoreApplication::applicationDirPath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Without a known triplet this falls back to /usr/lib. An empty answer means that the folder does
// not exist, and the scan then adds no system folder.
QString MultiarchFolder() {
#if defined(__x86_64__)
  const QString Triplet = QStringLiteral("x86_64-linux-gnu");
#elif defined(__aarch64__)
  const QString Triplet = QStringLiteral("aarch64-linux-gnu");
#elif defined(__i386__)
  const QString Triplet = QStringLiteral("i386-linux-gnu");
#elif defined(__arm__)
  const QString Triplet = QStringLiteral("arm-linux-gnueabihf");
#else
  const QString Triplet;
#endif
  const QString Path = Triplet.isEmpty() ? QStringLiteral("/usr/lib") : QStringLiteral("/usr/lib/") + Triplet;
  return QFileInfo(Path).isDir() ? Path : QString();
}

// The file the dynamic loader actually opened for a driver's module.
std::optional<TFileId> LoadedFileId(const TSQLite3Driver &Driver) {
  if (!Driver.DLLHandle())
    return std::nullopt;
  // DLLFileName may be a bare name such as "libsqlite3.so.0", which cannot be passed to stat, so
  // the path is taken from the loader's link map.
  struct link_map *Map = nullptr;
  if (dlinfo(Driver.DLLHandle(), RTLD_DI_LINKMAP, &Map) != 0 || !Map || !Map->l_name || !*Map->l_name)
    return std::nullopt;
  return FileIdOf(QFile::decodeName(Map->l_name));
}

// Prefers a versioned name ("libx.so.0") over the development link ("libx.so"), then the shorter name; the
// names come in name order, so the first wins a tie.
QString PreferredName(const QStringList &Names) {
  // For "libsqlite3.so", "libsqlite3.so.0" and "libsqlite3.so.0.8.6" the second replaces the first
  // because it is versioned, and the third loses because it is longer.
  QString Best;
  for (const QString &Name : Names) {
    if (Best.isEmpty()) {
      Best = Name;
      continue;
    }
    const bool Versioned = Name.contains(QLatin1String(".so."));
    const bool BestVersioned = Best.contains(QLatin1String(".so."));
    if (Versioned != BestVersioned) {
      if (Versioned)
        Best = Name;
      continue;
    }
    if (Name.size() < Best.size())
      Best = Name;
  }
  return Best;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TSQLite3Driver

TSQLite3Driver::TSQLite3Driver(QObject *Parent) : QObject(Parent) {}

// Virtual calls made from a destructor stop at this class, so a subclass's BeforeUnloadLibrary
// does not run here. A subclass that depends on its override has to unload in its own destructor.
TSQLite3Driver::~TSQLite3Driver() { sqlite3drv_unload_library(); }

bool TSQLite3Driver::sqlite3drv_load_library(const QString &LibraryName) {
  // The names are compared as text, so another spelling of the same file causes an unload and a
  // fresh load. The flag is tested as well because the name outlives an unload.
  if (FDriverLoaded && LibraryName == FDLLFileName)
    return true;
  // Done before the new name is tried, so a failed load leaves no library bound, not the previous
  // one.
  sqlite3drv_unload_library();
  // dlopen of an empty name would answer the program itself.
  if (LibraryName.isEmpty())
    return false;
  FDLLHandle = OpenEngineModule(QFile::encodeName(LibraryName));
  if (!FDLLHandle)
    return false;
// The one macro argument serves as both the symbol text and the field. When a symbol is missing,
// FDriverLoaded is still false, so the unload skips the hook and sqlite3_shutdown and only closes
// the module and clears the fields.
#define TM_BIND_REQUIRED(Name)                                                                                  \
  if (!BindEntryPoint(FDLLHandle, #Name, Name)) {                                                               \
    sqlite3drv_unload_library();                                                                                \
    return false;                                                                                               \
  }
  TM_SQLITE3_REQUIRED(TM_BIND_REQUIRED)
#undef TM_BIND_REQUIRED
#define TM_BIND_OPTIONAL(Name) BindEntryPoint(FDLLHandle, #Name, Name);
  TM_SQLITE3_OPTIONAL_STANDARD(TM_BIND_OPTIONAL)
  TM_SQLITE3_OPTIONAL_CODEC(TM_BIND_OPTIONAL)
  TM_SQLITE3_OPTIONAL_TAIL(TM_BIND_OPTIONAL)
  TM_SQLITE3_OPTIONAL_EXTRA(TM_BIND_OPTIONAL)
#undef TM_BIND_OPTIONAL
  FDLLFileName = LibraryName;
  sqlite3_initialize();
  // Set before the hook so that AfterLoadLibrary can use methods that need a loaded driver, and so
  // that the unload in the catch block also undoes sqlite3_initialize where this is the last user.
  FDriverLoaded = true;
  try {
    AfterLoadLibrary();
  } catch (...) {
    // A load that raises leaves no half-prepared driver behind.
    sqlite3drv_unload_library();
    throw;
  }
  return true;
}

// The order matters: the hook runs while the entry points are still bound, the shutdown while the
// code is still mapped, and the fields are cleared last so that none points into a closed module.
void TSQLite3Driver::sqlite3drv_unload_library() {
  if (FDriverLoaded)
    BeforeUnloadLibrary();
  if (FDLLHandle) {
    const bool ShutDown = ReleaseEngineModule(FDLLHandle);
    // The flag is needed because after a failed binding the engine was not initialized and this
    // pointer may be null.
    if (FDriverLoaded && ShutDown)
      sqlite3_shutdown();
    dlclose(FDLLHandle);
    FDLLHandle = nullptr;
  }
  ClearEntryPoints();
  FDriverLoaded = false;
}

void TSQLite3Driver::ClearEntryPoints() {
#define TM_CLEAR(Name) Name = nullptr;
  TM_SQLITE3_REQUIRED(TM_CLEAR)
  TM_SQLITE3_OPTIONAL_STANDARD(TM_CLEAR)
  TM_SQLITE3_OPTIONAL_CODEC(TM_CLEAR)
  TM_SQLITE3_OPTIONAL_TAIL(TM_CLEAR)
  TM_SQLITE3_OPTIONAL_EXTRA(TM_CLEAR)
#undef TM_CLEAR
}

void TSQLite3Driver::AfterLoadLibrary() {
  if (!FManagesKeywords)
    return;
  // GetKeywords leaves the list alone when it answers false, so the built-in words then replace
  // whatever was there.
  if (!GetKeywords(SQLiteKeywords()))
    LoadDefaultKeywords();
}

void TSQLite3Driver::BeforeUnloadLibrary() {
  if (FManagesKeywords)
    LoadDefaultKeywords();
}

void TSQLite3Driver::DoAutoExtensionsChanged() { FOnAutoExtensionsChanged(this); }

void *TSQLite3Driver::OpenExtensionModule(const QString &FileName, const QString &EntryPoint, void *&Address) {
  // Gives the caller a defined null on each path that throws.
  Address = nullptr;
  // dlopen of an empty name answers the program itself, whose symbols must never become an extension.
  if (FileName.isEmpty())
    throw Exception(QStringLiteral("Could not load library: \r\nNo file name given"));
  void *Module = dlopen(QFile::encodeName(FileName).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!Module)
    throw Exception(QStringLiteral("Could not load library: ") + FileName + QStringLiteral("\r\n") +
                    LoaderErrorText());
  Address = EntryPoint.isEmpty() ? nullptr : dlsym(Module, EntryPoint.toUtf8().constData());
  if (!Address) {
    // Closed before the throw, so a failed lookup leaves no loader reference behind.
    dlclose(Module);
    throw Exception(QStringLiteral("Entry point ") + EntryPoint + QStringLiteral(" not found in library: ") +
                    FileName);
  }
  return Module;
}

void TSQLite3Driver::sqlite3drv_auto_load_extension(const QString &FileName, const QString &EntryPoint) {
  ORLO_ASSERT(FDriverLoaded);
  void *Address = nullptr;
  // The handle is dropped without a dlclose because the engine calls the registered address
  // whenever a connection is opened, so the code must stay mapped.
  OpenExtensionModule(FileName, EntryPoint, Address);
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(Address));
  DoAutoExtensionsChanged();
}

void TSQLite3Driver::sqlite3drv_reset_auto_extension() {
  ORLO_ASSERT(FDriverLoaded);
  // The engine keeps one list per loaded module, so this also removes extensions registered
  // through other drivers sharing it.
  sqlite3_reset_auto_extension();
  DoAutoExtensionsChanged();
}

bool TSQLite3Driver::sqlite3drv_supports_backup() const {
  return sqlite3_backup_init && sqlite3_backup_step && sqlite3_backup_finish && sqlite3_backup_remaining &&
         sqlite3_backup_pagecount;
}

bool TSQLite3Driver::sqlite3drv_supports_encryption() const { return sqlite3_key && sqlite3_rekey; }

bool TSQLite3Driver::sqlite3drv_supports_encryption_v2() const { return sqlite3_key_v2 && sqlite3_rekey_v2; }

bool TSQLite3Driver::sqlite3drv_supports_profile() const { return sqlite3_profile != nullptr; }

bool TSQLite3Driver::sqlite3drv_supports_keywords() const {
  return sqlite3_keyword_count && sqlite3_keyword_name && sqlite3_keyword_check;
}

// Creating the table fails when the engine was built without the named module, so the result code
// is the answer. The same holds for the next three probes.
bool TSQLite3Driver::sqlite3drv_supports_fts3() const {
  return sqlite3drv_can_execute(QStringLiteral("create virtual table test using fts3(a, b, c)"));
}

bool TSQLite3Driver::sqlite3drv_supports_fts4() const {
  return sqlite3drv_can_execute(QStringLiteral("create virtual table test using fts4(a, b, c)"));
}

bool TSQLite3Driver::sqlite3drv_supports_fts5() const {
  return sqlite3drv_can_execute(QStringLiteral("create virtual table test using fts5(a, b, c)"));
}

bool TSQLite3Driver::sqlite3drv_supports_rtree() const {
  // Three columns are the fewest an R-tree accepts: an id and one minimum/maximum pair.
  return sqlite3drv_can_execute(QStringLiteral("create virtual table test using rtree(a, b, c)"));
}

// The function exists only in engines with ICU. The probe also fails when the Polish collation
// cannot be opened.
bool TSQLite3Driver::sqlite3drv_supports_icu() const {
  return sqlite3drv_can_execute(QStringLiteral("SELECT icu_load_collation('pl_PL', 'POLISH')"));
}

bool TSQLite3Driver::sqlite3drv_can_execute(const QString &SQL) const {
  if (!FDriverLoaded)
    return false;
  try {
    const QByteArray Text = SQL.toUtf8();
    sqlite3 *Db = nullptr;
    bool Result = false;
    if (sqlite3_open(":memory:", &Db) == SQLITE_OK)
      Result = sqlite3_exec(Db, Text.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // A failed open may still have made a handle, which must be closed too.
    if (Db)
      sqlite3_close(Db);
    return Result;
  } catch (...) {
    return false;
  }
}

QString TSQLite3Driver::sqlite3drv_libversion() const {
  // On an unloaded driver the pointer is null, which gives the empty text that
  // sqlite3drv_driver_present tests for.
  if (!sqlite3_libversion)
    return QString();
  const char *Version = sqlite3_libversion();
  return Version ? QString::fromUtf8(Version) : QString();
}

bool TSQLite3Driver::sqlite3drv_driver_present() const { return !sqlite3drv_libversion().isEmpty(); }

QString TSQLite3Driver::sqlite3drv_get_error_msg(sqlite3 *Db, int ErrorCode) const {
  // These two codes report the progress of a step and not a failure.
  if (ErrorCode == SQLITE_ROW || ErrorCode == SQLITE_DONE)
    return QString();
  QString Message;
  if (Db && sqlite3_errmsg16) {
    // The text belongs to the engine and may change with the next call on Db, so it is copied at
    // once.
    if (const void *Text = sqlite3_errmsg16(Db))
      Message = QString::fromUtf16(static_cast<const char16_t *>(Text));
  }
  // The engine gives this text when its last call on Db succeeded. A code of 5 passed with such a
  // connection would otherwise be reported as "not an error"; clearing it lets the code's own text
  // take over.
  if (Message.compare(QLatin1String("not an error"), Qt::CaseInsensitive) == 0)
    Message.clear();
  if (Message.isEmpty())
    Message = SQLiteResultCodeText(ErrorCode);
  return Message;
}

void TSQLite3Driver::sqlite3drv_check_error_msg(sqlite3 *Db, int ErrorCode, char *ErrorMessage) const {
  QString Message;
  const bool HasMessage = ErrorMessage != nullptr;
  // The text is copied and released before the code is looked at, so a successful call that
  // carries a message does not leak it.
  if (HasMessage) {
    Message = QString::fromUtf8(ErrorMessage);
    if (sqlite3_free)
      sqlite3_free(ErrorMessage);
  }
  if (ErrorCode == SQLITE_OK || ErrorCode == SQLITE_DONE)
    return;
  // Only an absent text is looked up; one that was given but is empty stays empty and ends in the
  // return below.
  if (!HasMessage)
    Message = sqlite3drv_get_error_msg(Db, ErrorCode);
  if (Message.isEmpty())
    return;
  ESQLiteException Error(Message);
  Error.SetParam(QStringLiteral("ErrorCode"), QString::number(ErrorCode));
  throw Error;
}

void TSQLite3Driver::GetCapabilities(QString &Version, bool &FTS3, bool &FTS4, bool &FTS5, bool &RTREE, bool &ICU,
                                     bool &Encryption, bool &EncryptionV2, int &ThreadSafe) const {
  Version = sqlite3drv_libversion();
  FTS3 = sqlite3drv_supports_fts3();
  FTS4 = sqlite3drv_supports_fts4();
  FTS5 = sqlite3drv_supports_fts5();
  RTREE = sqlite3drv_supports_rtree();
  ICU = sqlite3drv_supports_icu();
  Encryption = sqlite3drv_supports_encryption();
  EncryptionV2 = sqlite3drv_supports_encryption_v2();
  // 0 is also what an engine built without mutexes answers, so the value alone does not tell that
  // from an unloaded driver.
  ThreadSafe = sqlite3_threadsafe ? sqlite3_threadsafe() : 0;
}

QString TSQLite3Driver::GetDescription() const {
  QString Words;
  if (sqlite3drv_supports_fts3())
    Words += QStringLiteral(" FTS3");
  if (sqlite3drv_supports_fts4())
    Words += QStringLiteral(" FTS4");
  if (sqlite3drv_supports_fts5())
    Words += QStringLiteral(" FTS5");
  if (sqlite3drv_supports_rtree())
    Words += QStringLiteral(" RTREE");
  if (sqlite3drv_supports_icu())
    Words += QStringLiteral(" ICU");
  // Libraries with both key interfaces show only the newer one, so ENC and ENC2 never appear
  // together.
  if (sqlite3drv_supports_encryption_v2())
    Words += QStringLiteral(" ENC2");
  else if (sqlite3drv_supports_encryption())
    Words += QStringLiteral(" ENC");
  // Each word brings its own leading blank; trimming removes the first, so " FTS3 RTREE" becomes
  // "[FTS3 RTREE]".
  return QFileInfo(FDLLFileName).fileName() + QLatin1Char(' ') + sqlite3drv_libversion() + QStringLiteral(" [") +
         Words.trimmed() + QLatin1Char(']');
}

bool TSQLite3Driver::GetKeywords(TSQLiteKeywordList &Keywords) const {
  if (!sqlite3drv_supports_keywords())
    return false;
  QStringList Words;
  const int Count = sqlite3_keyword_count();
  for (int Index = 0; Index < Count; ++Index) {
    const char *Word = nullptr;
    int Length = 0;
    // The engine does not null-terminate the word, so Length has to be used when it is decoded.
    sqlite3_keyword_name(Index, &Word, &Length);
    if (Word && Length > 0)
      Words.append(QString::fromUtf8(Word, Length));
  }
  // In one step: other threads may be asking whether a name is a keyword meanwhile.
  Keywords.Assign(Words);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// TSQLite3DriverList

TSQLite3DriverList::TSQLite3DriverList() : FDriverClass(&TSQLite3Driver::staticMetaObject) {}

TSQLite3DriverList::~TSQLite3DriverList() = default;

void TSQLite3DriverList::SetDriverClass(TSQLite3DriverClass Value) {
  if (FInstance)
    RaiseAssertionFailed("Cannot change driver class: at least one driver is already loaded", __FILE__, __LINE__);
  // inherits is also true for the class itself, so the base driver is accepted.
  ORLO_ASSERT(Value && Value->inherits(&TSQLite3Driver::staticMetaObject));
  FDriverClass = Value;
}

TSQLite3Driver *TSQLite3DriverList::SQLite3Driver() {
  if (!FInstance) {
    // Needs a Q_INVOKABLE constructor callable without arguments; otherwise the result is null and
    // the assertion fails. No parent is passed, which leaves FInstance as the sole owner.
    QObject *Created = FDriverClass->newInstance();
    ORLO_ASSERT(Created);
    FInstance.reset(qobject_cast<TSQLite3Driver *>(Created));
    ORLO_ASSERT(FInstance);
  }
  return FInstance.get();
}

TSQLite3DriverList &SQLite3DriverList() {
  TSQLite3DriverList *Holder = HolderSlot();
  ORLO_ASSERT(Holder);
  return *Holder;
}

// A repeated call keeps the existing holder together with its driver.
void InitializeSQLite3Driver() {
  if (!HolderSlot())
    HolderSlot() = new TSQLite3DriverList;
}

void FinalizeSQLite3Driver() {
  delete HolderSlot();
  // With the slot null, a later SQLite3DriverList call fails its assertion instead of using a
  // freed holder, and a second finalization does nothing.
  HolderSlot() = nullptr;
}

QString DefaultSQLite3LibraryName() { return QStringLiteral("libsqlite3.so.0"); }

// ---------------------------------------------------------------------------------------------------------
// The library scan

void FindSQLite3Libraries(const QString &Folder, QStringList &FileNames, QStringList *Descriptions) {
  FileNames.clear();
  if (Descriptions)
    Descriptions->clear();

  struct TScanFolder {
    QString Path;
    bool System;
  };
  std::vector<TScanFolder> Folders;
  if (Folder.isEmpty()) {
    // The program folder comes first, so a file reachable from both folders is listed under its
    // path there.
    Folders.push_back(TScanFolder{ProgramFolder(), false});
    if (const QString System = MultiarchFolder(); !System.isEmpty())
      Folders.push_back(TScanFolder{System, true});
  } else {
    Folders.push_back(TScanFolder{Folder, false});
  }

  // Instance is used because SQLite3Driver would create a driver, and so fix its class, just for a
  // scan.
  TSQLite3Driver *Current = HolderSlot() ? HolderSlot()->Instance() : nullptr;
  if (Current && !Current->DriverLoaded())
    Current = nullptr;
  const std::optional<TFileId> CurrentId = Current ? LoadedFileId(*Current) : std::nullopt;

  // Shared by all scanned folders, whereas the groups below are built afresh for each one.
  std::vector<TFileId> Seen;
  for (const TScanFolder &Scan : Folders) {
    if (!IsTrustedFolder(Scan.Path))
      continue;
    const QDir Dir(Scan.Path);
    // Canonical, so that it can be compared with the resolved folder of each file even when the
    // scanned path is itself a link.
    const QString FolderId = QFileInfo(Scan.Path).canonicalFilePath();

    struct TGroup {
      TFileId Id;
      QStringList Names;
    };
    std::vector<TGroup> Groups;
    // The sort by name fixes the order of the results and the tie rule in PreferredName.
    const QStringList Entries = Dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &Name : Entries) {
      if (!IsCandidateName(Name))
        continue;
      const QString Path = Dir.filePath(Name);
      struct stat Info {};
      const std::optional<TFileId> Id = FileIdOf(Path, &Info);
      // A dangling link has no id and drops out here. The mode is that of the link's target, since
      // stat follows links.
      if (!Id || !S_ISREG(Info.st_mode) || (Info.st_mode & (S_IWGRP | S_IWOTH)))
        continue;
      // A link may lead out of the folder; the file's own folder must be as safe as the scanned one.
      const QString RealFolder = QFileInfo(QFileInfo(Path).canonicalFilePath()).absolutePath();
      if (RealFolder != FolderId && !IsTrustedFolder(RealFolder))
        continue;
      auto Group = std::find_if(Groups.begin(), Groups.end(), [&Id](const TGroup &G) { return G.Id == *Id; });
      if (Group == Groups.end())
        Groups.push_back(TGroup{*Id, QStringList{Name}});
      else
        Group->Names.append(Name);
    }

    for (const TGroup &Group : Groups) {
      if (std::find(Seen.begin(), Seen.end(), Group.Id) != Seen.end())
        continue;
      // Recorded before the load attempt, so a file that fails is not tried again from the second
      // folder.
      Seen.push_back(Group.Id);
      if (CurrentId && *CurrentId == Group.Id) {
        FileNames.append(Current->DLLFileName());
        if (Descriptions)
          Descriptions->append(Current->GetDescription());
        continue;
      }
      const QString Name = PreferredName(Group.Names);
      TSQLite3Driver Probe;
      // Must precede the load, because AfterLoadLibrary reads the flag during it. Probe's
      // destructor unloads the library at the end of each pass.
      Probe.SetManagesKeywords(false);
      if (!Probe.sqlite3drv_load_library(Dir.filePath(Name)))
        continue;
      FileNames.append(Scan.System ? Name : Dir.filePath(Name));
      if (Descriptions)
        Descriptions->append(Probe.GetDescription());
    }
  }
}
