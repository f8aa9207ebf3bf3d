/*
 * Checks the extension list and the way drivers register automatic extensions, using real shared
 * libraries. The list tests work on names alone, while the driver tests load an engine, register
 * or reset extensions and then compare three things: the driver's own list, the change events and
 * whether the module is still resident. QueryText opens a new connection for each question,
 * because an automatic extension takes effect when a connection is opened. Modules and their
 * reference counts are shared by the whole process, so a test that leaves one loaded could upset
 * the residency checks of another.
 */
#include "Orlo.SQLite3.Extensions.h"

#include "Orlo.SQLite3.Driver.Hack.API.h"
#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
#include "Orlo.SQLite3.Keywords.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include "Orlo.System.JSON.Serialization.h"
#include "Platform.Interfaces.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <dlfcn.h>

using namespace SQLiteTestLibraries;

namespace {

const QString EntryPoint = QStringLiteral("sqlite3_tmtestext_init");

std::unique_ptr<TSQLiteExtension> Extension(const char *FileName, const char *Entry, bool Auto) {
  return std::make_unique<TSQLiteExtension>(QString::fromLatin1(FileName), QString::fromLatin1(Entry), Auto);
}

// The text of "select <Expression>" on a new connection of Driver, or the engine's error message.
QString QueryText(TSQLite3Driver &Driver, const char *Expression) {
  // SQLite may hand back a handle even when opening fails, so the failure path closes it as well.
  // Closing a null handle does nothing.
  sqlite3 *Db = nullptr;
  if (Driver.sqlite3_open(":memory:", &Db) != 0) {
    Driver.sqlite3_close(Db);
    return QStringLiteral("<no connection>");
  }
  const QByteArray SQL = QByteArray("select ") + Expression;
  sqlite3_stmt *Statement = nullptr;
  QString Result;
  // An unknown function is already noticed while preparing, so "no such function" comes from the
  // first branch. A step result of 100 is SQLITE_ROW. Both texts are copied into Result here
  // because the engine's buffers go away with the statement and the connection.
  if (Driver.sqlite3_prepare_v2(Db, SQL.constData(), -1, &Statement, nullptr) != 0)
    Result = QString::fromUtf8(Driver.sqlite3_errmsg(Db));
  else if (Driver.sqlite3_step(Statement) == 100)
    Result = QString::fromUtf8(reinterpret_cast<const char *>(Driver.sqlite3_column_text(Statement, 0)));
  // The statement goes first, since sqlite3_close refuses a connection that still has one. After a
  // failed prepare it is null, which finalize accepts.
  Driver.sqlite3_finalize(Statement);
  Driver.sqlite3_close(Db);
  return Result;
}

// The engines available here: Debian's SQLite, and Debian's SQLCipher when it is installed.
QStringList Engines() {
  QStringList Result{SQLite()};
  if (HasSQLCipher())
    Result.append(SQLCipher());
  // A missing SQLCipher 4 shows as an empty path, which must not reach the driver as a library
  // name.
  if (!SQLCipher4().isEmpty())
    Result.append(SQLCipher4());
  return Result;
}

// Counts notifications and keeps the sender of the last one. The handler writes through the
// captured this, so a copy of the counter would not see the events of the original.
struct TEventCounter {
  int Count = 0;
  QObject *Sender = nullptr;
  TNotifyEvent Event() {
    return TNotifyEvent(this, this, [this](QObject *S) {
      ++Count;
      Sender = S;
    });
  }
};

// A driver that registers the test extension as an automatic extension just before the routine table is
// captured, as another component might have done.
class TCrowdedCaptureDriver : public TSQLite3DriverHack {
public:
  // The engine is unloaded before the module is closed, because until then the engine may still
  // hold the address of the module's entry point. FModule stays null when no load got as far as
  // the capture.
  ~TCrowdedCaptureDriver() override {
    sqlite3drv_unload_library();
    if (FModule)
      dlclose(FModule);
  }

protected:
  // The registration goes through the driver's own function pointer, so it lands in the list of
  // the engine being loaded. The inherited capture runs afterwards and has to cope with an entry
  // that it did not add.
  void CaptureAPIRoutines() override {
    FModule = dlopen(TestExtension().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(dlsym(FModule, "sqlite3_tmtestext_init")));
    TSQLite3DriverHack::CaptureAPIRoutines();
  }

private:
  void *FModule = nullptr;
};

} // namespace

// Two entries are duplicates when the file name matches exactly, the entry point matches without
// regard to case and the Auto flag is the same. Add answers the new index, or -1 for a duplicate:
// "INIT" after "init" is refused, but "init" with Auto set gets index 1.
TEST(ExtensionList, RefusesDuplicates) {
  TExtensionList List;
  EXPECT_EQ(List.Add(Extension("/lib/a.so", "init", false)), 0);
  EXPECT_EQ(List.Add(Extension("/lib/a.so", "INIT", false)), -1);
  // The list refuses this pointer, so Raw remains its only owner and frees it at the end of the
  // test.
  auto Raw = Extension("/lib/a.so", "Init", false);
  EXPECT_EQ(List.Add(Raw.get()), -1);
  EXPECT_EQ(List.Add(Extension("/lib/a.so", "init", true)), 1);
  // File names are case-sensitive on this system.
  EXPECT_EQ(List.Add(Extension("/lib/A.so", "init", false)), 2);
  EXPECT_EQ(List.Add(Extension("/lib/a.so", "", false)), 3);
  // Six entries were offered and two refused.
  EXPECT_EQ(List.Count(), 4);

  // Find does not look at Auto. Items 0 and 1 both match this name and entry point, and the first
  // one wins.
  EXPECT_EQ(List.Find(QStringLiteral("/lib/a.so"), QStringLiteral("INIT")), List.Items(0));
  EXPECT_EQ(List.Find(QStringLiteral("/lib/A.so"), QStringLiteral("init")), List.Items(2));
  EXPECT_EQ(List.Find(QStringLiteral("/lib/b.so"), QStringLiteral("init")), nullptr);
  int Marker = 0;
  List.Items(1)->EntryPointAddr = &Marker;
  EXPECT_EQ(List.FindByEntryPointAddr(&Marker), List.Items(1));
  // Null is compared like any other address, so it finds the first entry whose entry point has not
  // been resolved, not "nothing".
  EXPECT_EQ(List.FindByEntryPointAddr(nullptr), List.Items(0));

  // The later entries move down by one. The former item 1, the one with Auto set, becomes item 0
  // and is now the first match.
  List.Delete(0);
  EXPECT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Find(QStringLiteral("/lib/a.so"), QStringLiteral("init")), List.Items(0));
}

// The general list interface takes any QObject, so a wrong type can only be caught at run time.
// Other lives on the stack, and a refused object must stay with its caller.
TEST(ExtensionList, AcceptsOnlyExtensionsThroughTheListInterface) {
  TExtensionList List;
  IObjectList &Items = List;
  QObject Other;
  try {
    Items.Add(&Other);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidCast &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Invalid class typecast"));
  }
  // The interface takes a plain pointer, so release() gives the ownership to the list.
  EXPECT_EQ(Items.Add(Extension("/lib/a.so", "", true).release()), 0);
  EXPECT_THROW(Items.SetItem(0, &Other), EInvalidCast);
  EXPECT_EQ(Items.GetCount(), 1);
  Items.SetItem(0, Extension("/lib/b.so", "", true).release());
  EXPECT_EQ(List.Items(0)->FileName(), QStringLiteral("/lib/b.so"));
}

TEST(ExtensionList, AssignCopiesNamesButNotModules) {
  TExtensionList Source;
  Source.Add(Extension("/lib/x.so", "Init", true));
  Source.Add(Extension("/lib/x.so", "init", false));
  // Any non-null address will do as a marker here: the copy has to come out with null in both
  // fields.
  Source.Items(0)->ExtensionHandle = &Source;
  Source.Items(0)->EntryPointAddr = &Source;
  // Entries that differ only in the letter case of the entry point and in Auto.
  TExtensionList Twins;
  Twins.Add(Extension("/lib/t.so", "Init", true));
  Twins.Add(Extension("/lib/t.so", "init", false));
  // Changing the flag afterwards is not checked against the other entries, so the list now holds
  // two that Add would have refused as duplicates.
  Twins.Items(1)->SetAuto(true);

  TExtensionList Target;
  // This entry has to disappear: a count of 2 after Assign, not 3, shows that the old content is
  // replaced.
  Target.Add(Extension("/lib/gone.so", "", false));
  Target.Assign(Source);
  ASSERT_EQ(Target.Count(), 2);
  EXPECT_EQ(Target.Items(0)->EntryPoint(), QStringLiteral("Init"));
  EXPECT_TRUE(Target.Items(0)->Auto());
  EXPECT_EQ(Target.Items(0)->ExtensionHandle, nullptr);
  EXPECT_EQ(Target.Items(0)->EntryPointAddr, nullptr);
  // Assign applies the duplicate rule to each copy, so only the first twin gets in.
  Target.Assign(Twins);
  EXPECT_EQ(Target.Count(), 1);

  // The two entries differ only in the case of the entry point and in Auto. Both come back only if
  // reading does not take them for duplicates.
  const QString Text = TSerializer::ObjectToJSONString(&Source);
  TExtensionList Read;
  TSerializer::JSONStringToObject(Text, &Read);
  ASSERT_EQ(Read.Count(), 2);
  EXPECT_EQ(Read.Items(1)->FileName(), QStringLiteral("/lib/x.so"));
  EXPECT_FALSE(Read.Items(1)->Auto());
}

TEST(SQLite3DriverHack, CapturesTheRoutineTableAndLeavesNoAutomaticExtension) {
  for (const QString &Engine : Engines()) {
    SCOPED_TRACE(Engine.toStdString());
    // A second dlopen of the same file gives the same module with one more reference. The engine
    // will therefore initialise the very instance whose variable is read through this handle
    // below.
    void *Extension = dlopen(TestExtension().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(Extension, nullptr);
    TCrowdedCaptureDriver Driver;
    EXPECT_EQ(Driver.sqlite3_api_routines, nullptr);
    ASSERT_TRUE(Driver.sqlite3drv_load_library(Engine));
    ASSERT_NE(Driver.sqlite3_api_routines, nullptr);
    // The driver put the test extension on the engine's automatic list just before the capture, so
    // a missing function proves that the capture emptied the list.
    EXPECT_EQ(QueryText(Driver, "tm_test_ext()"), QStringLiteral("no such function: tm_test_ext"));

    // The table is the one the engine gives every extension.
    char *Error = nullptr;
    sqlite3 *Db = nullptr;
    ASSERT_EQ(Driver.sqlite3_open(":memory:", &Db), 0);
    // SQLite keeps extension loading off for a new connection, and the load below would fail
    // without this. Its null entry point lets the engine work out the name itself.
    Driver.sqlite3_enable_load_extension(Db, 1);
    ASSERT_EQ(Driver.sqlite3_load_extension(Db, TestExtension().toLocal8Bit().constData(), nullptr, &Error), 0);
    // The extension keeps the table pointer in a global variable. dlsym gives the address of that
    // variable, hence the extra level of indirection.
    const auto *Api = static_cast<const struct sqlite3_api_routines *const *>(dlsym(Extension, "sqlite3_api"));
    ASSERT_NE(Api, nullptr);
    EXPECT_EQ(*Api, Driver.sqlite3_api_routines);
    Driver.sqlite3_close(Db);

    // The table lives inside the engine's library, so the pointer must not outlast the unload.
    Driver.sqlite3drv_unload_library();
    EXPECT_EQ(Driver.sqlite3_api_routines, nullptr);
    dlclose(Extension);
  }
}

// A library that has every required entry point but cannot hand out its routine table is refused with the
// assertion, and the driver is left unloaded rather than loaded without a table.
TEST(SQLite3DriverHack, LoadThatCannotCaptureTheRoutineTableLeavesTheDriverUnloaded) {
  TSQLite3DriverHack Driver;
  try {
    Driver.sqlite3drv_load_library(FakeEngine());
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Assertion failure: sqlite3_api_routines != nullptr")))
        << qPrintable(E.Message());
  }
  // After the exception the driver has to look as if it had never loaded anything: no handle, no
  // function pointers, no resident library, and the 147 built-in keywords in place.
  EXPECT_FALSE(Driver.DriverLoaded());
  EXPECT_EQ(Driver.DLLHandle(), nullptr);
  EXPECT_EQ(Driver.sqlite3_api_routines, nullptr);
  EXPECT_EQ(Driver.sqlite3_open, nullptr);
  EXPECT_FALSE(IsResident(FakeEngine()));
  EXPECT_EQ(SQLiteKeywords().Count(), 147);
  // The lock was released (another thread can take it), and a later load captures as usual.
  std::promise<void> Taken;
  std::future<void> Done = Taken.get_future();
  // Taking the lock on this thread would prove nothing if the lock is recursive. The thread is
  // detached and waited for with a limit, so a lock still held gives a failure after 60 seconds
  // and not a hang in join.
  std::thread([&Taken] {
    TSQLite3DriverHack::Lock();
    TSQLite3DriverHack::Unlock();
    Taken.set_value();
  }).detach();
  ASSERT_EQ(Done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
  EXPECT_NE(Driver.sqlite3_api_routines, nullptr);
}

TEST(SQLite3DriverHackExtensions, RegistersEachAutomaticExtensionOnce) {
  for (const QString &Engine : Engines()) {
    SCOPED_TRACE(Engine.toStdString());
    TSQLite3DriverHackExtensions Driver;
    TEventCounter Events;
    Driver.SetOnAutoExtensionsChanged(Events.Event());
    ASSERT_TRUE(Driver.sqlite3drv_load_library(Engine));
    const TExtensionList &List = *Driver.AutoExtensions();

    Driver.sqlite3drv_auto_load_extension(TestExtension(), EntryPoint);
    Driver.sqlite3drv_auto_load_extension(TestExtension(), EntryPoint);
    // The second registration adds no entry but still notifies.
    EXPECT_EQ(Events.Count, 2);
    EXPECT_EQ(Events.Sender, &Driver);
    ASSERT_EQ(List.Count(), 1);
    // Entry belongs to the driver's list and must not be used once the reset below has emptied it.
    const TSQLiteExtension *Entry = List.Items(0);
    EXPECT_EQ(Entry->FileName(), TestExtension());
    EXPECT_EQ(Entry->EntryPoint(), EntryPoint);
    EXPECT_TRUE(Entry->Auto());
    EXPECT_NE(Entry->ExtensionHandle, nullptr);
    EXPECT_NE(Entry->EntryPointAddr, nullptr);
    EXPECT_EQ(QueryText(Driver, "tm_test_ext()"), QStringLiteral("tm_test_ext"));

    // The reset raises the count by two, from 2 to 4, although the list held one entry.
    Driver.sqlite3drv_reset_auto_extension();
    EXPECT_EQ(Events.Count, 4);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(QueryText(Driver, "tm_test_ext()"), QStringLiteral("no such function: tm_test_ext"));
    // One module reference per entry, released with it.
    EXPECT_FALSE(IsResident(TestExtension()));
  }
}

TEST(SQLite3DriverHackExtensions, UnloadFreesTheAutomaticExtensions) {
  TSQLite3DriverHackExtensions Driver;
  TEventCounter Events;
  Driver.SetOnAutoExtensionsChanged(Events.Event());
  ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
  Driver.sqlite3drv_auto_load_extension(TestExtension(), EntryPoint);
  EXPECT_TRUE(IsResident(TestExtension()));
  Driver.sqlite3drv_unload_library();
  EXPECT_EQ(Driver.AutoExtensions()->Count(), 0);
  // One event came from the registration and one from the unload.
  EXPECT_EQ(Events.Count, 2);
  EXPECT_FALSE(IsResident(TestExtension()));
}

TEST(SQLite3DriverHackExtensions, ReportsLibrariesAndEntryPointsThatCannotBeUsed) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Missing = Folder.filePath(QStringLiteral("libmissing.so"));
  const struct {
    const char *Name;
    QString FileName;
    QString Entry;
    QString Message;
  } Cases[] = {
      {"MissingFile", Missing, EntryPoint,
       QStringLiteral("Could not load library: ") + Missing + QStringLiteral("\r\n") + Missing +
           QStringLiteral(": cannot open shared object file: No such file or directory")},
      {"MissingEntryPoint", TestExtension(), QStringLiteral("no_such_init"),
       QStringLiteral("Entry point no_such_init not found in library: ") + TestExtension()},
      {"EmptyEntryPoint", TestExtension(), QString(),
       QStringLiteral("Entry point  not found in library: ") + TestExtension()},
      // The system loader would answer the program itself for an empty name, and "abort" would be found in it.
      {"EmptyFileName", QString(), QStringLiteral("abort"),
       QStringLiteral("Could not load library: \r\nNo file name given")},
  };
  TSQLite3DriverHackExtensions Driver;
  TEventCounter Events;
  Driver.SetOnAutoExtensionsChanged(Events.Event());
  ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
  // The cases share one driver, so each has to leave it as it was. With the missing entry point
  // the library itself does load, and the residency check shows that it was closed again.
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    try {
      Driver.sqlite3drv_auto_load_extension(Case.FileName, Case.Entry);
      ADD_FAILURE() << "no exception";
    } catch (const Exception &E) {
      // The handler would also catch derived classes, so the exact class is compared.
      EXPECT_EQ(E.ClassName(), QStringLiteral("Exception"));
      EXPECT_EQ(E.Message(), Case.Message);
    }
    EXPECT_EQ(Driver.AutoExtensions()->Count(), 0);
    EXPECT_EQ(Events.Count, 0);
    EXPECT_FALSE(IsResident(TestExtension()));
  }
}

// This driver keeps the module loaded: the reset takes the extension off the engine's list, and
// new connections lose the function, yet the library stays resident. A failed registration sends
// no event.
TEST(SQLite3Driver, RegistersAutomaticExtensionsForTheRestOfTheProcess) {
  // A copy of the test extension, so that the module kept loaded here stays apart from the other tests'.
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Copy = Folder.filePath(QStringLiteral("libtmtestextkept.so"));
  ASSERT_TRUE(QFile::copy(TestExtension(), Copy));
  TSQLite3Driver Driver;
  TEventCounter Events;
  Driver.SetOnAutoExtensionsChanged(Events.Event());
  ASSERT_TRUE(Driver.sqlite3drv_load_library(SQLite()));
  EXPECT_THROW(Driver.sqlite3drv_auto_load_extension(Copy, QStringLiteral("missing_init")), Exception);
  EXPECT_EQ(Events.Count, 0);
  Driver.sqlite3drv_auto_load_extension(Copy, EntryPoint);
  EXPECT_EQ(Events.Count, 1);
  EXPECT_EQ(QueryText(Driver, "tm_test_ext()"), QStringLiteral("tm_test_ext"));
  Driver.sqlite3drv_reset_auto_extension();
  EXPECT_EQ(Events.Count, 2);
  EXPECT_EQ(QueryText(Driver, "tm_test_ext()"), QStringLiteral("no such function: tm_test_ext"));
  EXPECT_TRUE(IsResident(Copy));
}
