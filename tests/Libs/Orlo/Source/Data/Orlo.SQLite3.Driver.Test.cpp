/*
 * Checks how a driver object loads an SQLite library at run time, finds its entry points,
 * describes its capabilities and lets it go again, and how a folder is searched for such
 * libraries. Real engines are used where they are installed, and small test libraries show what
 * happens when entry points are absent. The scan tests fill a folder with copies, links and
 * unusable files and compare the list found with the names and descriptions the fixture expects.
 * The keyword list and the process-wide driver are shared by all tests, so a test that loads a
 * library into that driver must have it unloaded afterwards.
 */
#include "Orlo.SQLite3.Driver.h"

#include "Orlo.SQLite3.Driver.Hack.API.h"
#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
#include "Orlo.SQLite3.Keywords.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "Orlo.SQLite3.Types.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace SQLiteTestLibraries;

namespace {

// What the tests expect of one engine. Words is the bracketed end of the driver's description, so
// its order and spacing have to match exactly. An engine with Available false is skipped.
struct TEngine {
  const char *Name;
  QString Library;
  QString Words;
  bool Available;
  bool Keywords;
  bool Encryption;
};

// Plain SQLite is taken as present, while the two SQLCipher builds are asked for. They differ: the
// first is expected without FTS5 and without the keyword functions, the second with both.
std::vector<TEngine> Engines() {
  return {
      {"SQLite", SQLite(), QStringLiteral("[FTS3 FTS4 FTS5 RTREE]"), true, true, false},
      {"SQLCipher", SQLCipher(), QStringLiteral("[FTS3 FTS4 RTREE ENC2]"), HasSQLCipher(), false, true},
      {"SQLCipher4", SQLCipher4(), QStringLiteral("[FTS3 FTS4 FTS5 RTREE ENC2]"), !SQLCipher4().isEmpty(), true, true},
  };
}

// Counts the load and unload hooks and then calls the inherited ones, so the driver still works
// normally while a test checks how often each ran.
class TCountingDriver : public TSQLite3Driver {
public:
  int AfterLoadCount = 0;
  int BeforeUnloadCount = 0;

  // The unload has to happen here: once this destructor has ended, virtual calls no longer reach
  // the overrides of this class.
  ~TCountingDriver() override { sqlite3drv_unload_library(); }

protected:
  void AfterLoadLibrary() override {
    ++AfterLoadCount;
    TSQLite3Driver::AfterLoadLibrary();
  }
  void BeforeUnloadLibrary() override {
    ++BeforeUnloadCount;
    TSQLite3Driver::BeforeUnloadLibrary();
  }
};

// Samples entry points of different kinds, among them sqlite3_db_readonly, which a library must
// have, and sqlite3_backup_init, which it may lack. One pointer left set makes the result false.
bool HasNoEntryPoints(const TSQLite3Driver &Driver) {
  return !Driver.sqlite3_initialize && !Driver.sqlite3_open && !Driver.sqlite3_db_readonly &&
         !Driver.sqlite3_backup_init && !Driver.sqlite3_keyword_count && !Driver.sqlite3_auto_extension;
}

// QFile::copy does not overwrite, so an existing target is removed first. The result of the
// removal is ignored, because a target that does not exist is the normal case.
bool CopyFile(const QString &From, const QString &To) {
  QFile::remove(To);
  return QFile::copy(From, To);
}

} // namespace

TEST(SQLite3Driver, LoadsAndDescribesRealLibraries) {
  for (const TEngine &Engine : Engines()) {
    SCOPED_TRACE(Engine.Name);
    if (!Engine.Available)
      continue;
    TSQLite3Driver Driver;
    ASSERT_TRUE(Driver.sqlite3drv_load_library(Engine.Library));
    // The version comes from the test helper and not from the driver under test, so the
    // comparisons below have a second source.
    const QString Version = LibraryVersion(Engine.Library);
    ASSERT_FALSE(Version.isEmpty());
    EXPECT_TRUE(Driver.DriverLoaded());
    EXPECT_EQ(Driver.DLLFileName(), Engine.Library);
    EXPECT_EQ(Driver.sqlite3drv_libversion(), Version);
    EXPECT_TRUE(Driver.sqlite3drv_driver_present());
    // The description is the file name without its folder, the version and the capability words,
    // joined by single spaces.
    EXPECT_EQ(Driver.GetDescription(),
              QFileInfo(Engine.Library).fileName() + QLatin1Char(' ') + Version + QLatin1Char(' ') + Engine.Words);
    EXPECT_TRUE(Driver.sqlite3drv_supports_backup());
    EXPECT_TRUE(Driver.sqlite3drv_supports_profile());
    EXPECT_EQ(Driver.sqlite3drv_supports_keywords(), Engine.Keywords);
    EXPECT_EQ(Driver.sqlite3drv_supports_encryption(), Engine.Encryption);
    EXPECT_EQ(Driver.sqlite3drv_supports_encryption_v2(), Engine.Encryption);
    EXPECT_FALSE(Driver.sqlite3drv_supports_icu());
    EXPECT_TRUE(Driver.sqlite3drv_can_execute(QStringLiteral("select 1")));
    EXPECT_FALSE(Driver.sqlite3drv_can_execute(QStringLiteral("select * from no_such_table")));

    QString CapVersion;
    // The starting values are chosen against the expected ones: FTS3, FTS4 and RTREE start false
    // and must become true, ICU starts true and must become false. FTS5 starts true, which catches
    // a missing write for the engine without it.
    bool FTS3 = false, FTS4 = false, FTS5 = true, RTREE = false, ICU = true, Enc = false, Enc2 = false;
    int ThreadSafe = -1;
    Driver.GetCapabilities(CapVersion, FTS3, FTS4, FTS5, RTREE, ICU, Enc, Enc2, ThreadSafe);
    EXPECT_EQ(CapVersion, Version);
    EXPECT_TRUE(FTS3 && FTS4 && RTREE);
    EXPECT_EQ(FTS5, Engine.Words.contains(QLatin1String("FTS5")));
    EXPECT_FALSE(ICU);
    EXPECT_EQ(Enc, Engine.Encryption);
    // SQLite reports 0 when it was built without its mutexes. The starting value -1 fails here
    // too, so the number must have been written.
    EXPECT_GT(ThreadSafe, 0);

    // Unloading clears the handle and the entry points but keeps the file name. Questions asked
    // afterwards have to answer false or empty and must not call through a null pointer.
    Driver.sqlite3drv_unload_library();
    EXPECT_FALSE(Driver.DriverLoaded());
    EXPECT_EQ(Driver.DLLHandle(), nullptr);
    EXPECT_TRUE(HasNoEntryPoints(Driver));
    EXPECT_EQ(Driver.DLLFileName(), Engine.Library);
    EXPECT_FALSE(Driver.sqlite3drv_supports_fts3());
    EXPECT_TRUE(Driver.sqlite3drv_libversion().isEmpty());
  }
}

TEST(SQLite3Driver, RefusesUnusableLibrariesAndStaysUnloaded) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString NotALibrary = Folder.filePath(QStringLiteral("libsqlite-text.so"));
  ASSERT_TRUE(TestSupport::WriteFile(NotALibrary, "not a library"));
  // Each case fails for a different reason: no name, no file, a file that is no library, and a
  // real library that lacks a required function. The missing file bears the name of the system
  // library, so a fallback from the given path to the system folder would be noticed.
  const struct {
    const char *Name;
    QString Library;
  } Cases[] = {
      {"EmptyName", QString()},
      {"MissingFile", Folder.filePath(QStringLiteral("libsqlite3.so.0"))},
      {"NotALibrary", NotALibrary},
      {"WithoutDbReadonly", IncompleteEngine()},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TCountingDriver Driver;
    // A working library is loaded first, so each refusal also shows that the driver does not
    // return to the library it had before.
    ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
    EXPECT_FALSE(Driver.sqlite3drv_load_library(Case.Library));
    EXPECT_FALSE(Driver.DriverLoaded());
    EXPECT_EQ(Driver.DLLHandle(), nullptr);
    EXPECT_TRUE(HasNoEntryPoints(Driver));
    // The previous library was unloaded properly before the attempt; its name stays.
    EXPECT_EQ(Driver.BeforeUnloadCount, 1);
    // The count is still 1 from the first load: the hook does not run for a library that was
    // refused.
    EXPECT_EQ(Driver.AfterLoadCount, 1);
    EXPECT_EQ(Driver.DLLFileName(), SQLite());
    EXPECT_FALSE(Driver.sqlite3drv_driver_present());
  }
}

TEST(SQLite3Driver, LoadsLibraryWithoutOptionalEntryPoints) {
  // Puts the shared keyword list into its default state, so the count of 147 at the end does not
  // depend on the tests that ran before.
  LoadDefaultKeywords();
  TSQLite3Driver Driver;
  // A library may lack the backup, encryption, profile and keyword functions and still load. The
  // matching questions then answer false and the pointers stay null, so callers have to ask before
  // they use them.
  ASSERT_TRUE(Driver.sqlite3drv_load_library(FakeEngine()));
  EXPECT_TRUE(Driver.DriverLoaded());
  EXPECT_FALSE(Driver.sqlite3drv_supports_backup());
  EXPECT_FALSE(Driver.sqlite3drv_supports_encryption());
  EXPECT_FALSE(Driver.sqlite3drv_supports_encryption_v2());
  EXPECT_FALSE(Driver.sqlite3drv_supports_profile());
  EXPECT_FALSE(Driver.sqlite3drv_supports_keywords());
  EXPECT_EQ(Driver.sqlite3_backup_init, nullptr);
  EXPECT_EQ(Driver.sqlite3_key, nullptr);
  // Its probes cannot even open a database: no capability words at all.
  EXPECT_EQ(Driver.GetDescription(), QStringLiteral("libtmfakeengine.so 0.0.1 []"));
  TSQLiteKeywordList Words;
  // The list is given an entry beforehand to show that GetKeywords, when it returns false, neither
  // clears nor extends it.
  Words.Add(QStringLiteral("KEEP"));
  EXPECT_FALSE(Driver.GetKeywords(Words));
  EXPECT_EQ(Words.Words(), QStringList{QStringLiteral("KEEP")});
  EXPECT_EQ(SQLiteKeywords().Count(), 147);
}

TEST(SQLite3Driver, LoadingTheLoadedNameAgainChangesNothing) {
  TCountingDriver Driver;
  ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
  // The handle is kept to show that the second call returns true without unloading and loading:
  // one load, no unload, the same handle.
  void *Handle = Driver.DLLHandle();
  EXPECT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
  EXPECT_EQ(Driver.AfterLoadCount, 1);
  EXPECT_EQ(Driver.BeforeUnloadCount, 0);
  EXPECT_EQ(Driver.DLLHandle(), Handle);

  // File names are case-sensitive here: another spelling is another (missing) library.
  EXPECT_FALSE(Driver.sqlite3drv_load_library(QStringLiteral("LIBSQLITE3.SO.0")));
  // The failed attempt has already given up the library loaded before, so the driver has to be
  // loaded again for the next step.
  EXPECT_FALSE(Driver.DriverLoaded());

  // The same file under another name is loaded afresh.
  ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
  ASSERT_TRUE(Driver.sqlite3drv_load_library(SystemFolder() + QStringLiteral("/libsqlite3.so.0")));
  // Three successful loads: the first, the one after the missing name, and the one by full path.
  // The repeated name and the failed attempt add nothing.
  EXPECT_EQ(Driver.AfterLoadCount, 3);
  EXPECT_EQ(Driver.GetDescription().section(QLatin1Char(' '), 0, 0), QStringLiteral("libsqlite3.so.0"));
}

TEST(SQLite3Driver, DriversSharingALibraryKeepTheEngineRunning) {
  TSQLite3Driver First;
  ASSERT_TRUE(First.sqlite3drv_load_library(SQLite()));
  sqlite3 *Db = nullptr;
  ASSERT_EQ(First.sqlite3_open(":memory:", &Db), 0);
  {
    // This driver is destroyed at the end of the block, while the first one still has a connection
    // open in the same library.
    TSQLite3Driver Second;
    ASSERT_TRUE(Second.sqlite3drv_load_library(SQLite()));
    // The system loader gives the same handle for a library that is already in the process, so
    // both drivers share one engine with its global state.
    EXPECT_EQ(Second.DLLHandle(), First.DLLHandle());
  }
  // Had the second driver shut the engine down, the open connection would be gone.
  EXPECT_EQ(First.sqlite3_exec(Db, "create table t(a); insert into t values(1)", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(First.sqlite3_close(Db), 0);
}

TEST(SQLite3Driver, ProgramEndsCleanlyWithALoadedDriverInAStaticObject) {
  // The child's driver outlives the keyword list and the module list, which were made after it; under the
  // sanitizers a use after free makes the child fail.
  QProcess Child;
  Child.start(QStringLiteral(TM_STATIC_DRIVER_PROGRAM), {});
  // The limit is 60000 milliseconds, so a child that hangs while ending fails the test instead of
  // blocking the run.
  ASSERT_TRUE(Child.waitForFinished(60000));
  const QString Errors = QString::fromLocal8Bit(Child.readAllStandardError());
  // The exit status is checked apart from the code, because the code means something only after a
  // normal exit. The child's error output is added to the failure message, as it would otherwise
  // be lost.
  EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit) << Errors.toStdString();
  EXPECT_EQ(Child.exitCode(), 0) << Errors.toStdString();
  // A child that ends with code 0 but has not printed this word fails as well.
  EXPECT_EQ(QString::fromLocal8Bit(Child.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
}

TEST(SQLite3Driver, ErrorMessagesOfResultCodes) {
  TSQLite3Driver Driver;
  ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
  sqlite3 *Db = nullptr;
  ASSERT_EQ(Driver.sqlite3_open(":memory:", &Db), 0);

  // No error yet: the engine says "not an error", which counts as no message.
  EXPECT_EQ(Driver.sqlite3drv_get_error_msg(Db, 1), QStringLiteral("SQL error or missing database"));
  // Without a connection the text comes from the driver's own table of result codes.
  EXPECT_EQ(Driver.sqlite3drv_get_error_msg(nullptr, 5), QStringLiteral("The database file is locked"));
  // 100 and 101 are SQLite's codes for a row being ready and a statement being done. They are no
  // errors, so they have no text, with or without a connection.
  EXPECT_TRUE(Driver.sqlite3drv_get_error_msg(nullptr, 100).isEmpty());
  EXPECT_TRUE(Driver.sqlite3drv_get_error_msg(Db, 101).isEmpty());

  EXPECT_NO_THROW(Driver.sqlite3drv_check_error_msg(Db, 0, nullptr));
  EXPECT_NO_THROW(Driver.sqlite3drv_check_error_msg(Db, 100, nullptr));
  EXPECT_NO_THROW(Driver.sqlite3drv_check_error_msg(Db, 101, nullptr));
  // A message of a successful call is still released (the leak checker would notice).
  EXPECT_NO_THROW(Driver.sqlite3drv_check_error_msg(Db, 0, Driver.sqlite3_mprintf("%s", "unused")));

  sqlite3_stmt *Statement = nullptr;
  const int Code = Driver.sqlite3_prepare_v2(Db, "select * from no_such_table", -1, &Statement, nullptr);
  ASSERT_EQ(Code, 1);
  try {
    // No message is passed, so the text of the exception has to come from the connection, which
    // still holds the error of the failed prepare.
    Driver.sqlite3drv_check_error_msg(Db, Code, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const ESQLiteException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("no such table: no_such_table"));
    // The code travels in the exception as a text parameter, so it is compared with a string.
    EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("1"));
    EXPECT_FALSE(E.IsFatal());
  }

  // sqlite3_exec allocates this message. It is handed over to sqlite3drv_check_error_msg, which
  // releases it, so it must not be freed or read here afterwards.
  char *Message = nullptr;
  const int ExecCode = Driver.sqlite3_exec(Db, "select nonsense(", nullptr, nullptr, &Message);
  ASSERT_NE(Message, nullptr);
  try {
    Driver.sqlite3drv_check_error_msg(Db, ExecCode, Message);
    ADD_FAILURE() << "no exception";
  } catch (const ESQLiteException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("incomplete input"));
    EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QString::number(ExecCode));
  }

  try {
    // With neither a connection nor a message, the code alone has to be enough for a readable
    // text.
    Driver.sqlite3drv_check_error_msg(nullptr, 26, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const ESQLiteException &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("File is encrypted or not a database"));
    EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("26"));
  }
  Driver.sqlite3_close(Db);
}

TEST(SQLite3DriverList, MakesOneInstanceOfTheChosenClass) {
  TSQLite3DriverList Holder;
  EXPECT_EQ(Holder.DriverClass(), &TSQLite3Driver::staticMetaObject);
  EXPECT_EQ(Holder.Instance(), nullptr);
  // The class may be changed as often as needed while there is no instance; the last choice
  // counts.
  Holder.SetDriverClass(&TSQLite3DriverHack::staticMetaObject);
  Holder.SetDriverClass(&TSQLite3DriverHackExtensions::staticMetaObject);
  // SQLite3Driver makes the instance on its first call and returns the same one later. Instance,
  // asked above, only looks and gave null.
  TSQLite3Driver *Driver = Holder.SQLite3Driver();
  ASSERT_NE(Driver, nullptr);
  EXPECT_NE(qobject_cast<TSQLite3DriverHackExtensions *>(Driver), nullptr);
  EXPECT_EQ(Holder.SQLite3Driver(), Driver);
  // This test loads no library itself: the existing instance is enough to make a change of class
  // fail, and the class chosen before has to stay.
  try {
    Holder.SetDriverClass(&TSQLite3Driver::staticMetaObject);
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().contains(
        QStringLiteral("Cannot change driver class: at least one driver is already loaded")));
  }
  EXPECT_EQ(Holder.DriverClass(), &TSQLite3DriverHackExtensions::staticMetaObject);
  // A fresh list has no instance, so this refusal is due to the class alone: QObject does not
  // derive from TSQLite3Driver.
  EXPECT_THROW(TSQLite3DriverList().SetDriverClass(&QObject::staticMetaObject), EAssertionFailed);
}

// No test here sets the class of the process-wide list, so the one found was registered before the
// tests ran.
TEST(SQLite3DriverList, ProcessWideDriverUsesTheLastRegisteredClass) {
  EXPECT_EQ(SQLite3DriverList().DriverClass(), &TSQLite3DriverHackExtensions::staticMetaObject);
  EXPECT_NE(qobject_cast<TSQLite3DriverHackExtensions *>(SQLite3DriverList().SQLite3Driver()), nullptr);
  EXPECT_EQ(DefaultSQLite3LibraryName(), QStringLiteral("libsqlite3.so.0"));
}

// Gives each scan test a new folder with usable engines, several names for one file, and files the
// scan has to leave out. The expected lists below are the counterpart of SetUp: a file added there
// may need an entry in both.
class SQLite3LibraryScan : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FFolder.isValid());
    Dir = QDir(FFolder.path());
    // One file gets three names: the full version, and two links that lead to it in a chain. The
    // scan has to list it once, as libsqlite3.so.0.
    ASSERT_TRUE(CopyFile(SystemFolder() + QStringLiteral("/libsqlite3.so.0.8.6"), Path("libsqlite3.so.0.8.6")));
    // The link target is relative, so it is resolved inside the folder of the link and leads to
    // the copy, not to the system's library.
    ASSERT_TRUE(QFile::link(QStringLiteral("libsqlite3.so.0.8.6"), Path("libsqlite3.so.0")));
    ASSERT_TRUE(QFile::link(QStringLiteral("libsqlite3.so.0"), Path("libsqlite3.so")));
    if (HasSQLCipher()) {
      ASSERT_TRUE(CopyFile(SystemFolder() + QStringLiteral("/libsqlcipher.so.0.8.6"), Path("libsqlcipher.so.0.8.6")));
      ASSERT_TRUE(QFile::link(QStringLiteral("libsqlcipher.so.0.8.6"), Path("libsqlcipher.so.0")));
    }
    ASSERT_TRUE(CopyFile(FakeEngine(), Path("libsqlite-fake.so")));
    // The next two have fitting names but cannot be loaded as engines: one lacks a required
    // function and the other is plain text.
    ASSERT_TRUE(CopyFile(IncompleteEngine(), Path("libsqlite-broken.so")));
    ASSERT_TRUE(TestSupport::WriteFile(Path("libsqlite-text.so.1"), "not a library"));
    // A usable engine whose name does not say so is never looked at.
    ASSERT_TRUE(CopyFile(FakeEngine(), Path("libunrelated.so")));
    ASSERT_TRUE(CopyFile(FakeEngine(), Path("sqlite-notes.txt")));
    // A link into a folder that anyone may write to.
    ASSERT_TRUE(FOpenFolder.isValid());
    ASSERT_TRUE(CopyFile(FakeEngine(), FOpenFolder.filePath(QStringLiteral("libplanted.so"))));
    // QTemporaryDir makes its folder private to the user, so the permissions have to be opened
    // explicitly. The link itself lies in the private folder; only the place it leads to is open.
    ASSERT_EQ(chmod(QFile::encodeName(FOpenFolder.path()).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(FOpenFolder.filePath(QStringLiteral("libplanted.so")), Path("libsqlite-planted.so")));
  }

  // The shared driver may still hold a library from the temporary folder, so it is unloaded before
  // the folder is removed. Instance is used because it does not make a driver where there is none.
  void TearDown() override {
    if (TSQLite3Driver *Current = SQLite3DriverList().Instance())
      Current->sqlite3drv_unload_library();
  }

  QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }

  // The names are in sorted order: libsqlcipher comes before libsqlite because c precedes i, and
  // libsqlite-fake before libsqlite3 because the hyphen precedes the digit.
  QStringList ExpectedNames() const {
    QStringList Names;
    if (HasSQLCipher())
      Names << Path("libsqlcipher.so.0");
    Names << Path("libsqlite-fake.so") << Path("libsqlite3.so.0");
    return Names;
  }

  // Has to keep the order of ExpectedNames, because the scan fills both lists in step. The fake
  // engine has empty brackets, since none of its capability probes succeed.
  QStringList ExpectedDescriptions() const {
    QStringList Descriptions;
    if (HasSQLCipher())
      Descriptions << QStringLiteral("libsqlcipher.so.0 ") + LibraryVersion(SQLCipher()) +
                          QStringLiteral(" [FTS3 FTS4 RTREE ENC2]");
    Descriptions << QStringLiteral("libsqlite-fake.so 0.0.1 []")
                 << QStringLiteral("libsqlite3.so.0 ") + LibraryVersion(SQLite()) +
                        QStringLiteral(" [FTS3 FTS4 FTS5 RTREE]");
    return Descriptions;
  }

  QTemporaryDir FFolder;
  QTemporaryDir FOpenFolder;
  QDir Dir;
};

TEST_F(SQLite3LibraryScan, ListsEachEngineOnce) {
  // The lists start with an old entry to show that the scan replaces their contents and does not
  // append.
  QStringList FileNames{QStringLiteral("stale")};
  QStringList Descriptions{QStringLiteral("stale")};
  FindSQLite3Libraries(Dir.path(), FileNames, &Descriptions);
  EXPECT_EQ(FileNames, ExpectedNames());
  EXPECT_EQ(Descriptions, ExpectedDescriptions());

  QStringList Again;
  // A trailing slash must not end up doubled in the names found. The list of descriptions is
  // optional and may be null.
  FindSQLite3Libraries(Dir.path() + QLatin1Char('/'), Again, nullptr);
  EXPECT_EQ(Again, ExpectedNames());
}

TEST_F(SQLite3LibraryScan, SkipsFoldersOthersMayWriteTo) {
  // The first mode lets everyone write, the second only the owner and the group; either is enough
  // to skip the whole folder.
  for (const mode_t Mode : {mode_t(0777), mode_t(0775)}) {
    // The mode is printed in decimal, so a failure shows 511 for 0777 and 509 for 0775.
    SCOPED_TRACE(Mode);
    ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), Mode), 0);
    QStringList FileNames;
    QStringList Descriptions;
    FindSQLite3Libraries(Dir.path(), FileNames, &Descriptions);
    EXPECT_TRUE(FileNames.isEmpty());
    EXPECT_TRUE(Descriptions.isEmpty());
  }
  // The folder is made private again, so that from here on only the permissions of the single file
  // can decide.
  ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), 0700), 0);
  ASSERT_EQ(chmod(QFile::encodeName(Path("libsqlite-fake.so")).constData(), 0666), 0);
  QStringList FileNames;
  FindSQLite3Libraries(Dir.path(), FileNames, nullptr);
  EXPECT_FALSE(FileNames.contains(Path("libsqlite-fake.so")));
  // A file that others may write to is left out by itself; the other engines of the folder are
  // still listed.
  EXPECT_TRUE(FileNames.contains(Path("libsqlite3.so.0")));
}

TEST_F(SQLite3LibraryScan, ListsTheCurrentDriversLibraryWithoutLoadingItAgain) {
  TSQLite3Driver *Current = SQLite3DriverList().SQLite3Driver();
  // The library is loaded under its full version name, which the scan would not choose by itself,
  // so the list shows whether the current driver's name wins.
  ASSERT_TRUE(Current->sqlite3drv_load_library(Path("libsqlite3.so.0.8.6")));
  // Loading has filled the shared keyword list from this library. The word is checked now so that
  // the check after the scan has a known start.
  ASSERT_TRUE(SQLiteKeywords().Contains(QStringLiteral("RETURNING")));

  QStringList FileNames;
  QStringList Descriptions;
  FindSQLite3Libraries(Dir.path(), FileNames, &Descriptions);
  QStringList Names = ExpectedNames();
  // The SQLite library comes last in the sorted list. It is now listed under the name the current
  // driver loaded, and only once, although libsqlite3.so.0 leads to the same file.
  Names.last() = Path("libsqlite3.so.0.8.6");
  EXPECT_EQ(FileNames, Names);
  // Stops the test on a wrong size, as last() must not be called on an empty list.
  ASSERT_EQ(Descriptions.size(), Names.size());
  EXPECT_EQ(Descriptions.last(), Current->GetDescription());
  EXPECT_TRUE(Descriptions.last().startsWith(QStringLiteral("libsqlite3.so.0.8.6 ")));
  // The probing drivers leave the current library's keywords alone.
  EXPECT_TRUE(SQLiteKeywords().Contains(QStringLiteral("RETURNING")));
  EXPECT_TRUE(Current->DriverLoaded());
}

TEST(SQLite3LibraryScanOfInstallation, FindsTheSystemLibrariesByName) {
  QStringList FileNames;
  QStringList Descriptions;
  // An empty folder name means the system's libraries. They are listed by bare file name, as
  // DefaultSQLite3LibraryName gives it, and not by path.
  FindSQLite3Libraries(QString(), FileNames, &Descriptions);
  ASSERT_EQ(FileNames.size(), Descriptions.size());
  EXPECT_EQ(FileNames.count(SQLite()), 1);
  // The filter matches any name containing this text, so a development link such as libsqlite3.so
  // listed beside libsqlite3.so.0 would make the count 2.
  EXPECT_EQ(Descriptions.filter(QStringLiteral("libsqlite3.so")).size(), 1);
  EXPECT_TRUE(Descriptions.contains(QStringLiteral("libsqlite3.so.0 ") + LibraryVersion(SQLite()) +
                                    QStringLiteral(" [FTS3 FTS4 FTS5 RTREE]")));
  EXPECT_EQ(FileNames.count(SQLCipher()), HasSQLCipher() ? 1 : 0);
  // The scan loads several engines to describe them, and none of them may leave its own words in
  // the shared list.
  EXPECT_EQ(SQLiteKeywords().Count(), 147);
}

TEST(SQLite3Driver, EncryptingEnginesKeepDatabasesUnreadableWithoutTheKey) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  for (const TEngine &Engine : Engines()) {
    SCOPED_TRACE(Engine.Name);
    if (!Engine.Available || !Engine.Encryption)
      continue;
    TSQLite3Driver Driver;
    ASSERT_TRUE(Driver.sqlite3drv_load_library(Engine.Library));
    // The engine takes the file name as bytes. The array is kept in a variable because the pointer
    // from constData is used by three openings.
    const QByteArray File =
        QFile::encodeName(Folder.filePath(QString::fromLatin1(Engine.Name) + QStringLiteral(".db")));
    sqlite3 *Db = nullptr;
    ASSERT_EQ(Driver.sqlite3_open(File.constData(), &Db), 0);
    // The key has to be given after opening and before the first statement. 6 is its length in
    // bytes, without the closing zero.
    ASSERT_EQ(Driver.sqlite3_key(Db, "secret", 6), 0);
    EXPECT_EQ(Driver.sqlite3_exec(Db, "create table t(a); insert into t values('visible')", nullptr, nullptr,
                                  nullptr),
              0);
    Driver.sqlite3_close(Db);
    // The file is read after closing, when the row has been written. A plain SQLite file would
    // contain the inserted text as it is.
    EXPECT_FALSE(TestSupport::ReadFile(QFile::decodeName(File)).contains("visible"));

    ASSERT_EQ(Driver.sqlite3_open(File.constData(), &Db), 0);
    // Opening without the key succeeds, because SQLite reads the file only when a statement needs
    // it. The first query then fails with 26, SQLite's code for a file that is not a database.
    EXPECT_EQ(Driver.sqlite3_exec(Db, "select count(*) from t", nullptr, nullptr, nullptr), 26);
    Driver.sqlite3_close(Db);
    ASSERT_EQ(Driver.sqlite3_open(File.constData(), &Db), 0);
    // The second form names the database the key is for. With "main" it has to open what was
    // written with a key set by sqlite3_key.
    ASSERT_EQ(Driver.sqlite3_key_v2(Db, "main", "secret", 6), 0);
    EXPECT_EQ(Driver.sqlite3_exec(Db, "select count(*) from t", nullptr, nullptr, nullptr), 0);
    Driver.sqlite3_close(Db);
  }
}

TEST(SQLite3LibraryScanOfInstallation, FindsTheBuiltSQLCipher) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  QStringList FileNames;
  QStringList Descriptions;
  // The folder of the built library is searched by path, so the full path is expected in the list.
  // The comparison is exact: another usable engine with a fitting name in that folder would fail
  // the test.
  FindSQLite3Libraries(QFileInfo(SQLCipher4()).absolutePath(), FileNames, &Descriptions);
  EXPECT_EQ(FileNames, QStringList{SQLCipher4()});
  EXPECT_EQ(Descriptions, QStringList{QStringLiteral("libsqlcipher.so ") + LibraryVersion(SQLCipher4()) +
                                      QStringLiteral(" [FTS3 FTS4 FTS5 RTREE ENC2]")});
}
