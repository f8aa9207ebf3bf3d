// Tests of the SQLite connection against the real engines: Debian's SQLite, our SQLCipher 4 build and Debian's
// SQLCipher 3, with the sqlite3 and sqlcipher programs as second processes.
#include "Orlo.SQLite3.Database.h"

#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.TestLibraries.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Rtti.h"
#include "Platform.DB.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <iterator>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace SQLiteTestLibraries;

// Answers the one driver for a library path, loading the engine the first time the path is asked
// for. Connections get its plain address through SetSQLite3Driver; the address stays valid because
// the map holds unique_ptrs, which do not move when other paths are added, and because the map
// itself is not freed.
TSQLite3Driver &Driver(const QString &Library) {
  // Kept for the whole run: the engines stay loaded until the process ends.
  static auto *Drivers = new std::map<QString, std::unique_ptr<TSQLite3Driver>>;
  // The index operator inserts an empty pointer for an unknown path, so the null test below means
  // first use. The reference also lets the new driver be stored without a second look-up.
  auto &Slot = (*Drivers)[Library];
  if (!Slot) {
    Slot = std::make_unique<TSQLite3Driver>();
    Slot->SetManagesKeywords(false);
    Slot->sqlite3drv_load_library(Library);
  }
  return *Slot;
}

// Every test gets a new fixture object and with it an empty folder of its own, so fixed file names
// such as new.db do not meet between tests. Connections held in a test's locals are destroyed
// before the fixture, and so before the folder is removed.
class TConnectionTest : public ::testing::Test {
protected:
  // Builds a connection that is still closed; the test then chooses between SetConnected for an
  // existing file and CreateDatabase for a new one. Two calls with the same name give two
  // independent connections to one file, which the locking tests rely on.
  std::unique_ptr<TDLSQLiteDatabase> Make(const QString &Name, const QString &Library = SQLite()) {
    auto Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&Driver(Library));
    Db->SetAliasName(QStringLiteral("TestAlias"));
    // The in-memory name is passed on exactly as written, in whatever letter case. Joined to the
    // folder like the others it would become the path of an ordinary file.
    Db->SetFileName(Name.compare(QLatin1String(":memory:"), Qt::CaseInsensitive) == 0 ? Name : Path(Name));
    return Db;
  }
  QString Path(const QString &Name) const { return Dir.filePath(Name); }
  // Runs a script with a command-line program on a file; answers its standard output.
  QString RunProgram(const QString &Program, const QString &File, const QString &Script) {
    QProcess P;
    P.start(Program, {File});
    P.waitForStarted();
    P.write(Script.toUtf8());
    // Closing the input gives the program its end of file, so it leaves after the script's last
    // line. Without this it would keep waiting for more input and the call would last the full 30
    // seconds below.
    P.closeWriteChannel();
    P.waitForFinished(30000);
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
  }
  // Runs the body and hands back a copy of the exception, so that one failure can be checked for
  // message, fatal flag and parameters. An exception of another type is not caught here and
  // reaches the test framework.
  template <typename F> static ESQLiteException Catch(F &&Body) {
    try {
      Body();
    } catch (const ESQLiteException &E) {
      return E;
    }
    // A non-fatal failure is used because the fatal macros return without a value and cannot stand
    // in a function that returns one. The empty exception lets the caller's next checks run and
    // fail on their own.
    ADD_FAILURE() << "no ESQLiteException";
    return ESQLiteException(QString());
  }
  // For checks that compare the text alone; use Catch where the error code or the fatal flag
  // matters too.
  template <typename F> static QString PlainMessage(F &&Body) { return SQLiteTestLibraries::RaisedMessage(Body); }

  // Removed with its contents when the fixture is destroyed, so tests do not delete their files
  // themselves.
  QTemporaryDir Dir;
};

// ---------------------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------------------

TEST_F(TConnectionTest, OpensMemoryWithItsSettings) {
  // The capitals are deliberate: Make lets the name through unchanged, so the connection has to
  // know it in this spelling too. Taken for a file name it would end in the error that the
  // missing.db case below expects.
  auto Db = Make(QStringLiteral(":MEMORY:"));
  EXPECT_EQ(Db->GetStatus(), dsUnavailable);
  Db->SetConnected(true);
  ASSERT_TRUE(Db->GetConnected());
  EXPECT_EQ(Db->GetStatus(), dsConnected);
  // SQLite itself starts without a busy timeout and, unless built otherwise, with foreign keys
  // off. The 3000 milliseconds and the 1 therefore show that the connection applies its own
  // settings while opening.
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma busy_timeout")), QStringLiteral("3000"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma foreign_keys")), QStringLiteral("1"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma full_column_names")), QStringLiteral("0"));
  EXPECT_TRUE(Db->LoadExtensionEnabled());
  // An entry has the form schema=file. A memory database has no file, so its entry ends at the
  // equals sign.
  EXPECT_EQ(Db->Databases(), QStringList{QStringLiteral("main=")});
  EXPECT_EQ(Db->SavepointCount(), 0);
  Db->SetConnected(false);
  EXPECT_EQ(Db->Handle(), nullptr);
  EXPECT_TRUE(Db->Databases().isEmpty());
}

TEST_F(TConnectionTest, OpenFailuresAreFatalAndReported) {
  auto Db = Make(QStringLiteral("missing.db"));
  // Opening does not create a missing file, as a plain sqlite3_open would; that is left to
  // CreateDatabase. The status stays dsUnavailable here, whereas the junk file below, which exists
  // but cannot be read as a database, gives dsAccessError.
  ESQLiteException E = Catch([&] { Db->SetConnected(true); });
  EXPECT_EQ(E.Message(), QStringLiteral("File %1 does not exist").arg(Path(QStringLiteral("missing.db"))));
  EXPECT_TRUE(E.IsFatal());
  EXPECT_EQ(E.GetParam(QStringLiteral("Database Alias")), QStringLiteral("TestAlias"));
  EXPECT_EQ(Db->GetStatus(), dsUnavailable);

  // SQLite opens a file lazily and looks at its header at the first read, so the open has to read
  // something to notice the junk. Code 26 is SQLITE_NOTADB.
  TestSupport::WriteFile(Path(QStringLiteral("junk.db")), QByteArray(4096, 'j'));
  auto Junk = Make(QStringLiteral("junk.db"));
  E = Catch([&] { Junk->SetConnected(true); });
  EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("26"));
  EXPECT_TRUE(E.Message().startsWith(QStringLiteral("file is not a database")));
  EXPECT_TRUE(E.IsFatal());
  EXPECT_FALSE(Junk->GetConnected());
  EXPECT_EQ(Junk->GetStatus(), dsAccessError);

  // The text is the header that marks a file of SQLite 2; the zero bytes only give the file some
  // length. The version is asked of the path alone, through a static call, and the open must
  // answer with its own message instead of the engine's.
  TestSupport::WriteFile(Path(QStringLiteral("v2.db")),
                         QByteArray("** This file contains an SQLite 2.1 database **") + QByteArray(4000, '\0'));
  auto V2 = Make(QStringLiteral("v2.db"));
  EXPECT_EQ(TDLSQLiteDatabase::GetSQLiteFileVersion(Path(QStringLiteral("v2.db"))), 2);
  EXPECT_EQ(Catch([&] { V2->SetConnected(true); }).Message(), QStringLiteral("Database version is not supported"));

  // Built without Make, which would have set a driver. The in-memory name keeps a missing file
  // from being the reason for the failure.
  auto NoDriver = std::make_unique<TDLSQLiteDatabase>();
  NoDriver->SetFileName(QStringLiteral(":memory:"));
  EXPECT_EQ(Catch([&] { NoDriver->SetConnected(true); }).Message(), QStringLiteral("SQLite Library not loaded"));
}

TEST_F(TConnectionTest, CreateDatabaseAppliesParametersAndCleansUpAfterFailure) {
  auto Db = Make(QStringLiteral("new.db"));
  // Vacuum mode, page size and encoding have to be settled before the first table is written,
  // which is why they are arguments of the creation. The values 1, 8192 and UTF-16le differ from
  // SQLite's usual defaults, so reading them back shows that they were applied. The connection is
  // left open.
  Db->CreateDatabase(1, 8192, QStringLiteral("UTF-16le"), QByteArray());
  ASSERT_TRUE(Db->GetConnected());
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma auto_vacuum")), QStringLiteral("1"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma page_size")), QStringLiteral("8192"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma encoding")), QStringLiteral("UTF-16le"));
  EXPECT_EQ(Catch([&] { Db->CreateDatabase(0, 4096, QString(), QByteArray()); }).Message(),
            QStringLiteral("Already connected"));
  Db->Execute(QStringLiteral("create table t(x)"));
  Db->SetConnected(false);

  // A second creation over an existing file fails and must leave that file in place. Together with
  // bad.db below this sets the rule for cleaning up: a failed creation removes what it made itself
  // and nothing that was there before.
  auto Again = Make(QStringLiteral("new.db"));
  ESQLiteException E = Catch([&] { Again->CreateDatabase(0, 4096, QString(), QByteArray()); });
  EXPECT_EQ(E.Message(), QStringLiteral("File %1 already exists").arg(Path(QStringLiteral("new.db"))));
  EXPECT_TRUE(E.IsFatal());
  EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("new.db"))));

  auto Bad = Make(QStringLiteral("bad.db"));
  EXPECT_EQ(Catch([&] { Bad->CreateDatabase(0, 4096, QStringLiteral("EBCDIC"), QByteArray()); }).Message(),
            QStringLiteral("Unsupported encoding: EBCDIC"));
  EXPECT_FALSE(Bad->GetConnected());
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("bad.db"))));

  auto Keyed = Make(QStringLiteral("keyed.db"));
  E = Catch([&] { Keyed->CreateDatabase(0, 4096, QString(), QByteArray("k")); });
  EXPECT_EQ(E.Message(), QStringLiteral("SQLite library does not support encryption."));
  EXPECT_TRUE(E.IsFatal());
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("keyed.db"))));

  auto Memory = Make(QStringLiteral(":memory:"));
  Memory->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  EXPECT_TRUE(Memory->GetConnected());
}

TEST_F(TConnectionTest, SettersGuardTheOpenConnection) {
  auto Db = Make(QStringLiteral(":memory:"));
  // Switching KeepConnection off has no effect, as the getter still answers true. In the same way
  // an empty set of string options does not stay empty but becomes soUseMemo.
  Db->SetKeepConnection(false);
  EXPECT_TRUE(Db->KeepConnection());
  Db->SetStringOptions(TStringOptions());
  EXPECT_EQ(Db->StringOptions(), TStringOptions(soUseMemo));
  Db->SetConnected(true);
  // The file name and the read-only flag describe how the connection was opened, so they can be
  // changed only while it is closed. The refusal is an ordinary error, not a fatal one, and the
  // connection stays open.
  ESQLiteException E = Catch([&] { Db->SetFileName(QStringLiteral("other.db")); });
  EXPECT_EQ(E.Message(), QStringLiteral("Cannot change FileName while connected"));
  EXPECT_FALSE(E.IsFatal());
  EXPECT_EQ(PlainMessage([&] { Db->SetOpenReadOnly(true); }), QStringLiteral("Cannot set ReadOnly while connected"));
  // Exchanging the driver under an open connection raises an assertion, not the database exception
  // of the two setters above.
  EXPECT_THROW(Db->SetSQLite3Driver(nullptr), EAssertionFailed);
  Db->SetConnected(false);
  EXPECT_EQ(Catch([&] { Db->Execute(QStringLiteral("select 1")); }).Message(), QStringLiteral("Database not connected."));
}

TEST_F(TConnectionTest, PublishesItsSettingsAndEvents) {
  auto Source = Make(QStringLiteral(":memory:"));
  auto Target = Make(QStringLiteral(":memory:"));
  QStringList Names;
  // Properties are looked up by name in the Qt meta object. CopyObject below works on the two
  // connections as plain objects, and the checks after it cover a plain value, an owned table and
  // an event.
  for (const QMetaProperty &Prop : GetPublishedProperties(Source->metaObject()))
    Names << QString::fromLatin1(Prop.name());
  for (const char *Name : {"StringOptions", "TypeMappings", "BeforeExecute", "AfterExecute", "BeforePrepare",
                           "AfterPrepare", "OnProgress", "OnProfile", "OnChange"})
    EXPECT_TRUE(Names.contains(QLatin1String(Name))) << Name;

  // The class is known by name, as the program's settings store it.
  EXPECT_EQ(GetClass(QStringLiteral("TDLSQLiteDatabase")), &TDLSQLiteDatabase::staticMetaObject);
  EXPECT_NE(qobject_cast<TDLSQLiteDatabase *>(CreateClassInstance(&TDLSQLiteDatabase::staticMetaObject).get()),
            nullptr);

  Source->SetStringOptions(soUseDefaultSize);
  Source->TypeMappings()->Clear();
  static const int Key = 0;
  // The event is made from a receiver, the address of a key and the function. The address of a
  // static stays the same for the whole run; after the copy the target's event has to compare
  // equal to this one.
  const TSQLEvent Counter(Source.get(), &Key, [](QObject *, const QString &) {});
  Source->SetBeforePrepare(Counter);
  CopyObject(Source.get(), Target.get());
  EXPECT_EQ(Target->StringOptions(), TStringOptions(soUseDefaultSize));
  // The target keeps its own table, filled with the source's rows.
  EXPECT_NE(Target->TypeMappings(), Source->TypeMappings());
  EXPECT_EQ(Target->TypeMappings()->Count(), 0);
  EXPECT_TRUE(Target->BeforePrepare() == Counter);
}

TEST_F(TConnectionTest, OpenWaitsForAnotherProcessToReleaseItsLock) {
  {
    // The block ends the creating connection before the second process starts, so the only lock in
    // play is the one the program takes.
    auto Db = Make(QStringLiteral("locked.db"));
    Db->CreateDatabase(0, 4096, QString(), QByteArray());
    Db->Execute(QStringLiteral("create table t(x)"));
  }
  QProcess Holder;
  Holder.start(QStringLiteral("sqlite3"), {Path(QStringLiteral("locked.db"))});
  ASSERT_TRUE(Holder.waitForStarted());
  // The marker is printed after the exclusive lock is taken and the row inserted, and the program
  // then sleeps for half a second before it commits. That is well below the 3000 milliseconds of
  // the connection's busy timeout, so the open below can wait it out.
  Holder.write("begin exclusive;\ninsert into t values(1);\n.print locked\n.shell sleep 0.5\ncommit;\n.quit\n");
  QDeadlineTimer Deadline(30000);
  QByteArray Out;
  // Output may arrive in pieces, so it is gathered until the marker is complete. Opening earlier
  // could come before the lock, and the test would then pass without any waiting.
  while (!Out.contains("locked") && !Deadline.hasExpired() && Holder.waitForReadyRead(1000))
    Out += Holder.readAllStandardOutput();
  ASSERT_TRUE(Out.contains("locked"));
  auto Db = Make(QStringLiteral("locked.db"));
  Db->SetConnected(true); // the busy timeout is in place before the first probe reads the file
  // The value 1 means that the read came after the other process had committed.
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
  Holder.waitForFinished(30000);
}

TEST_F(TConnectionTest, NumericStringCollationIsATotalOrder) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  // The inner select does the sorting and the outer one joins the rows, so the whole order can be
  // compared as one string.
  const QString Query = QStringLiteral("select group_concat(v, '|') from (select v from t order by v collate numericstring)");
  Db->Execute(QStringLiteral("create table t(v text)"));
  Db->Execute(QStringLiteral("insert into t values('10'),('abc'),('9'),('1a'),('2'),('-1.5'),('ABD'),('2.50')"));
  // With automatic installation off, an unknown collation is still the engine's error. The line
  // break in the expected text is where the engine's message ends and the connection's addition of
  // the SQL begins.
  EXPECT_TRUE(Catch([&] { Db->GetStringValue(Query); })
                  .Message()
                  .startsWith(QStringLiteral("no such collation sequence: numericstring\r\n")));
  Db->SetAutoInstallGenericCollations(true);
  // Numbers come first by value and the rest follows as text without regard to case; 1a is text.
  // Mixing the two rules pair by pair would give a circle: as text 10 is before 1a and 1a before
  // 9, while as numbers 9 is before 10. An index needs an order without such circles.
  EXPECT_EQ(Db->GetStringValue(Query), QStringLiteral("-1.5|2|2.50|9|10|1a|abc|ABD"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select 'abc' = 'ABC' collate NumericString")), QStringLiteral("1"));
  // The index stores its entries in the collation's order and the integrity check compares
  // neighbours again, so a comparison that contradicts itself would show up here.
  Db->Execute(QStringLiteral("create index i on t(v collate numericstring)"));
  EXPECT_EQ(Db->IntegrityCheck(), QStringLiteral("ok\r\n"));
  // Any unknown name gets a collation once installation is on, not just numericstring. In byte
  // order 'a' (97) comes after 'B' (66), so the answer 1 also shows that case is ignored.
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select 'a' < 'B' collate whatever")), QStringLiteral("1"));
}

TEST_F(TConnectionTest, ProgressEventInterruptsAndProfileEventHidesKeys) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  int Calls = 0;
  // Setting Continue to false asks the engine to stop the running statement, which then fails with
  // code 9, SQLITE_INTERRUPT.
  Db->SetOnProgress(TProgressEvent(nullptr, nullptr, [&](QObject *, bool &Continue) {
    ++Calls;
    Continue = false;
  }));
  ESQLiteException E = Catch([&] {
    // The progress event is raised as the engine works through a statement, so a statement with
    // many steps is needed. Counting 100000 generated rows gives it enough without any table.
    Db->Execute(QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c where n < 100000) "
                               "select count(*) from c"));
  });
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("9"));
  // The handler must go before the next statements, which it would interrupt as well.
  Db->SetOnProgress(TProgressEvent());
  QStringList Profiled;
  Db->SetOnProfile(TProfileEvent(nullptr, nullptr, [&](QObject *, const QString &SQL, quint64) { Profiled << SQL; }));
  Db->Execute(QStringLiteral("pragma key = 'topsecret'; select 1"));
  // Fatal on purpose: with an empty list the search for the key below would succeed without having
  // looked at anything.
  ASSERT_FALSE(Profiled.isEmpty());
  EXPECT_FALSE(Profiled.join(QString()).contains(QStringLiteral("topsecret")));
  // The event set before an open still hears the statements after it; once cleared, nothing more comes.
  Db->SetConnected(false);
  Db->SetConnected(true);
  // Drops whatever the close and the reopen reported themselves, so that the exact comparison
  // below sees the one statement.
  Profiled.clear();
  Db->Execute(QStringLiteral("select 2"));
  EXPECT_EQ(Profiled, QStringList{QStringLiteral("select 2")});
  Db->SetOnProfile(TProfileEvent());
  Db->Execute(QStringLiteral("select 3"));
  EXPECT_EQ(Profiled.size(), 1);
}

TEST_F(TConnectionTest, ExtensionLoadingFollowsTheLibrarysGuard) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  // The guard decides whether the SQL function load_extension() may be used. Where the library has
  // it, the function works, and the loaded extension answers through tm_test_ext().
  ASSERT_TRUE(TDLSQLiteDatabase::LibraryGuardsLoadExtension(Driver(SQLite())));
  Db->Execute(QStringLiteral("select load_extension('%1')").arg(TestExtension()));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select tm_test_ext()")).isEmpty(), false);
  // Leaves with a plain return, because a skip would also hide that the first half has run and
  // passed.
  if (!HasSQLCipher())
    return;
  // SQLCipher 3 lets views call load_extension(): only the C interface is switched on there.
  EXPECT_FALSE(TDLSQLiteDatabase::LibraryGuardsLoadExtension(Driver(SQLCipher())));
  auto Old = Make(QStringLiteral(":memory:"), SQLCipher());
  Old->SetConnected(true);
  // The property answers true although the SQL function is refused just below: it tells of
  // extension loading as such, which stays possible through the C interface.
  EXPECT_TRUE(Old->LoadExtensionEnabled());
  EXPECT_TRUE(Catch([&] { Old->Execute(QStringLiteral("select load_extension('%1')").arg(TestExtension())); })
                  .Message()
                  .startsWith(QStringLiteral("not authorized\r\n")));
}

// ---------------------------------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------------------------------

namespace {

// One statement and the facts the connection must read from it.
struct TFactCase {
  const char *SQL;
  TSQLCommand Command;
  const char *Database;
  const char *Savepoint;
  const char *PragmaName;
  // Unlike the names, the value is kept as it was written: 'x''y' keeps its quotes and its doubled
  // apostrophe, and -2000 its sign. Whoever needs the plain value has to unquote it.
  const char *PragmaValue;
};

// Compares all five facts with non-fatal checks, so one run shows every field that is wrong. The
// trace adds the statement to each report, which would otherwise name just this helper.
void ExpectFacts(const TFactCase &C) {
  SCOPED_TRACE(C.SQL);
  const TSQLStatementFacts F = ReadStatementFacts(QString::fromUtf8(C.SQL));
  EXPECT_EQ(F.Command, C.Command);
  EXPECT_EQ(F.DatabaseName, QString::fromUtf8(C.Database));
  EXPECT_EQ(F.SavepointName, QString::fromUtf8(C.Savepoint));
  EXPECT_EQ(F.PragmaName, QString::fromUtf8(C.PragmaName));
  EXPECT_EQ(F.PragmaValue, QString::fromUtf8(C.PragmaValue));
}

} // namespace

TEST(StatementFacts, ReadFromTheFirstTokens) {
  // Leading comments and blanks do not count. After WITH the command is that of the main
  // statement: with a as (select 1) insert into t is an insert although select comes first.
  // REPLACE counts as an insert and VALUES as a select; a statement with nothing in it gives
  // scUnknown.
  const TFactCase Cases[] = {
      {"  -- c\n select 1", scSelect, "", "", "", ""},
      {"/* x */ VALUES (1)", scSelect, "", "", "", ""},
      {"with a as (select 1) insert into t select * from a", scInsert, "", "", "", ""},
      {"with a(x) as (values(1)) select * from a", scSelect, "", "", "", ""},
      {"replace into t values(1)", scInsert, "", "", "", ""},
      {"create temp table t(x)", scCreateTable, "", "", "", ""},
      {"CREATE UNIQUE INDEX i on t(x)", scCreateIndex, "", "", "", ""},
      {"create virtual table v using fts5(x)", scCreateVirtualTable, "", "", "", ""},
      {"drop view v", scDropView, "", "", "", ""},
      {"attach 'a''b.db' as \"my aux\" key 'k'", scAttach, "my aux", "", "", ""},
      {"attach database ? as [x]", scAttach, "x", "", "", ""},
      {"detach database `my aux`", scDetach, "my aux", "", "", ""},
      {"detach aux", scDetach, "aux", "", "", ""},
      {"savepoint \"a b\"", scSavepoint, "", "a b", "", ""},
      {"release savepoint [a b]", scRelease, "", "a b", "", ""},
      {"rollback transaction to savepoint s1", scRollback, "", "s1", "", ""},
      {"rollback", scRollback, "", "", "", ""},
      {"end transaction", scEnd, "", "", "", ""},
      {"pragma aux.key = 'x''y'", scPragma, "aux", "", "key", "'x''y'"},
      {"PRAGMA cache_size = -2000;", scPragma, "", "", "cache_size", "-2000"},
      {"pragma hexkey(\"4142\")", scPragma, "", "", "hexkey", "\"4142\""},
      {"", scUnknown, "", "", "", ""},
      {"-- only a comment", scUnknown, "", "", "", ""},
  };
  for (const TFactCase &C : Cases)
    ExpectFacts(C);
  // A key given as a bound parameter has no text in the SQL, so the flag is true while the key is
  // empty. The two have to be read together: an empty AttachKey alone does not mean that the
  // statement has no key.
  const TSQLStatementFacts Bound = ReadStatementFacts(QStringLiteral("attach ? as a key ?"));
  EXPECT_TRUE(Bound.HasAttachKey);
  EXPECT_TRUE(Bound.AttachKey.isEmpty());
  EXPECT_EQ(ReadStatementFacts(QStringLiteral("attach 'f' as a key x'0102'")).AttachKey, QStringLiteral("x'0102'"));
}

TEST(StatementFacts, ReadFromTheParseWhereTheFirstWordDoesNotDecide) {
  // These cases put comments between the words, qualify and quote names, and double the quotes
  // inside them: "my""aux" becomes my"aux and `s``1` becomes s`1. A value keeps its sign, so +5
  // stays +5. The last two are incomplete or malformed and still have to give their command and,
  // where there is one, the name.
  const TFactCase Cases[] = {
      {"/* c */ with a as (select 1) insert into t select * from a", scInsert, "", "", "", ""},
      {"-- c\nWITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3) SELECT x FROM c", scSelect,
       "", "", "", ""},
      {"with u as materialized (select 1) update t set a = (select * from u)", scUpdate, "", "", "", ""},
      {"/* c */ pragma cache_size = +5", scPragma, "", "", "cache_size", "+5"},
      {"pragma \"my\"\"aux\".\"page_size\" = 4096", scPragma, "my\"aux", "", "page_size", "4096"},
      {"pragma [a b].cache_size(-10)", scPragma, "a b", "", "cache_size", "-10"},
      {"pragma main.user_version", scPragma, "main", "", "user_version", ""},
      {"-- c\nsavepoint \"a\"\"b\"", scSavepoint, "", "a\"b", "", ""},
      {"release `s``1`", scRelease, "", "s`1", "", ""},
      {"ROLLBACK TO \"x y\"", scRollback, "", "x y", "", ""},
      {"/* c */ attach 'f.db' as \"a\"\"b\"", scAttach, "a\"b", "", "", ""},
      {"detach database [my aux]", scDetach, "my aux", "", "", ""},
      {"detach [my aux]", scDetach, "my aux", "", "", ""},
      {"DETACH \"a\"\"b\"", scDetach, "a\"b", "", "", ""},
      {"create table \"t\"\"x\"(a)", scCreateTable, "", "", "", ""},
      {"savepoint /* c */ s1", scSavepoint, "", "s1", "", ""},
      {"pragma /* c */ main.cache_size /* d */ = /* e */ 5", scPragma, "main", "", "cache_size", "5"},
      // Not SQL the parser reads: the token reader still answers.
      {"attach ? as b key ?", scAttach, "b", "", "", ""},
      {"savepoint", scSavepoint, "", "", "", ""},
  };
  for (const TFactCase &C : Cases)
    ExpectFacts(C);
  // The two kinds of text differ within one statement: the schema name comes back unquoted as k"1,
  // the key as the literal that was written, quotes and doubled apostrophe included.
  const TSQLStatementFacts Keyed = ReadStatementFacts(QStringLiteral("/* c */ attach 'f' as \"k\"\"1\" key 'se''cret'"));
  EXPECT_EQ(Keyed.DatabaseName, QStringLiteral("k\"1"));
  EXPECT_TRUE(Keyed.HasAttachKey);
  EXPECT_EQ(Keyed.AttachKey, QStringLiteral("'se''cret'"));
}

TEST_F(TConnectionTest, ExecutesScriptsStatementAfterStatement) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  QStringList Before, After;
  // Each statement of a script has its own pair of events. The text is trimmed because the pieces
  // cut from a script can keep the blanks that stood before them.
  Db->SetBeforeExecute(TSQLEvent(nullptr, nullptr, [&](QObject *, const QString &SQL) { Before << SQL.trimmed(); }));
  Db->SetAfterExecute(TSQLEvent(nullptr, nullptr, [&](QObject *, const QString &SQL) { After << SQL.trimmed(); }));
  Db->Execute(QStringLiteral("create table t(a, b); insert into t values(1, 'x'); select * from t;"));
  EXPECT_EQ(Before.size(), 3);
  EXPECT_EQ(After.size(), 3);
  Db->Execute(QString());
  // A piece made of blanks and comments is no statement: it neither fails nor raises an event, and
  // the count stays at 3.
  Db->Execute(QStringLiteral("  -- nothing here\n/* nor here */"));
  EXPECT_EQ(Before.size(), 3);

  // A script is not one unit: the first insert stays although the second statement fails, which
  // gives the count of 2 below. The message quotes the failing statement alone, not the script.
  // Code 1 is SQLITE_ERROR.
  ESQLiteException E = Catch([&] { Db->Execute(QStringLiteral("insert into t values(2, 'y');\ninsert into nope values(3)")); });
  EXPECT_EQ(E.Message(), QStringLiteral("no such table: nope\r\n\r\nSQL Statement:\r\n\r\ninsert into nope values(3)"));
  EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("1"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("2"));

  // The values of a list are bound to the question marks by position. In the next call the byte
  // array becomes a blob and the empty QVariant becomes NULL, which the hex and typeof query below
  // reads back as 0102null.
  Db->Execute(QStringLiteral("insert into t values(?, ?)"), QVariantList{7, QStringLiteral("seven")});
  Db->Execute(QStringLiteral("insert into t values(?, ?)"), QVariantList{QByteArray("\x01\x02", 2), QVariant()});
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select b from t where a = 7")), QStringLiteral("seven"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select hex(a) || typeof(b) from t where typeof(a) = 'blob'")),
            QStringLiteral("0102null"));
  QStringList Column;
  // The last argument is the index of the column to collect. The blob row is left out by the
  // typeof test, which leaves 1 and 2 from the scripts and 7 from the bound insert.
  Db->GetColumnValues(QStringLiteral("select a from t where typeof(a) = 'integer' order by a"), Column, 0);
  EXPECT_EQ(Column, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7")}));
}

TEST_F(TConnectionTest, ComposedStatementsRunAloneAndTailsAreNeverDropped) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  Db->Execute(QStringLiteral("create table t(x)"));
  // The second statement is noticed before the first has run: the table is still there, and it is
  // also still empty. Running the insert and then complaining would leave half of the work done.
  ESQLiteException E = Catch([&] { Db->ExecuteSingle(QStringLiteral("insert into t values(1); drop table t")); });
  EXPECT_TRUE(E.Message().startsWith(QStringLiteral("SQL must be a single statement\r\n\r\nSQL Statement:")));
  EXPECT_TRUE(Db->TableExists(QStringLiteral("t")));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
  // A comment and a semicolon after the statement are not a second one. The check has to look at
  // what the tail contains, not at whether there is a tail.
  Db->ExecuteSingle(QStringLiteral("insert into t values(?) -- trailing comment\n;"), {5});
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select x from t")), QStringLiteral("5"));
  // A table name that tries to break out of the composed statement stays one name.
  Db->Execute(QStringLiteral("create table \"x\"\"; drop table t; --\"(a)"));
  // The name is passed plain, with its quote mark inside. Composing the statement has to double
  // that mark; otherwise the name would end there and the rest would run as SQL and take table t
  // with it.
  Db->DropTable(QStringLiteral("x\"; drop table t; --"));
  EXPECT_TRUE(Db->TableExists(QStringLiteral("T")));
  EXPECT_FALSE(Db->TableExists(QStringLiteral("x_; drop table t; --")));

  // A handle whose piece holds two statements for the engine runs both.
  auto Handle = Db->CreateSQLHandle(QStringLiteral("insert into t values(10)"));
  auto *H = static_cast<TSQLiteSQLHandle *>(Handle.get());
  // Puts one piece with two statements in place of the handle's own list. Prepare compiles the
  // first statement of a piece and the engine reports where it stopped; the rest must become a
  // piece of its own.
  H->SetItems({QStringLiteral("insert into t values(11); insert into t values(12)")});
  // A handle runs one statement per round: Prepare takes the next piece, ExecuteNext runs it, and
  // Complete turns true once none is left. The list grows from one to two entries while the loop
  // runs.
  while (!Handle->Complete()) {
    Db->Prepare(Handle.get());
    Db->ExecuteNext(Handle.get());
  }
  EXPECT_EQ(H->Items(), (QStringList{QStringLiteral("insert into t values(11);"),
                                     QStringLiteral(" insert into t values(12)")}));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select group_concat(x) from t where x > 10")), QStringLiteral("11,12"));
}

TEST_F(TConnectionTest, TableExistsMatchesNamesExactlyWhereTheEngineResolvesThem) {
  auto Db = Make(QStringLiteral("main.db"));
  // On a closed connection the answer is false even for the catalog table, and no exception is
  // raised.
  EXPECT_FALSE(Db->TableExists(QStringLiteral("sqlite_master")));
  Db->CreateDatabase(0, 4096, QString(), QByteArray());
  // The reopened connection begins with the main schema alone. The count of 2 further down then
  // stands for main and the attached file; a temp schema brought up by a look-up would make it 3.
  Db->SetConnected(false);
  Db->SetConnected(true);
  {
    auto Aux = Make(QStringLiteral("aux.db"));
    Aux->CreateDatabase(0, 4096, QString(), QByteArray());
  }
  Db->Attach(Path(QStringLiteral("aux.db")), QStringLiteral("a x"), QByteArray());
  // An unqualified look-up does not bring the temp schema into being.
  EXPECT_FALSE(Db->TableExists(QStringLiteral("tt")));
  EXPECT_EQ(Db->Databases().size(), 2);
  Db->Execute(QStringLiteral("create table axb(x); create table \"q\"\"t\"(x); create view v as select 1;"
                             "create temp table tt(x); create table [a x].at(x)"));
  // Names are compared without regard to case but otherwise exactly: a_b and a% must not find axb,
  // as they would in a LIKE pattern. Quoted parts are unquoted first. A view is not a table, and
  // tt, which lives in temp, is not found under main.
  struct TCase {
    const char *Name;
    bool Exists;
  } const Cases[] = {
      {"axb", true},
      {"AXB", true},
      {"main.[AxB]", true},
      {"a_b", false},
      {"a%", false},
      {"\"q\"\"t\"", true},
      {"main.\"Q\"\"T\"", true},
      {"v", false},
      {"tt", true},
      {"temp.tt", true},
      {"main.tt", false},
      {"\"a x\".at", true},
      // An unqualified name is found in the attached schemas too, as the engine finds it.
      {"at", true},
      {"nope.axb", false},
      {"", false},
      {"sqlite_master", true},
      {"main.SQLITE_TEMP_MASTER", true},
      {"[sqlite_master]", true},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Db->TableExists(QString::fromUtf8(C.Name)), C.Exists);
  }
  Db->SetConnected(false);
  EXPECT_FALSE(Db->TableExists(QStringLiteral("axb")));
  EXPECT_FALSE(Db->TableExists(QStringLiteral("sqlite_master")));
}

TEST_F(TConnectionTest, BindParamsByNamePositionAndType) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  Db->Execute(QStringLiteral("create table t(id integer primary key, v)"));
  // The expected text shows the storage class and the value. A date keeps its day and loses the
  // time: 45000.75 becomes 2023-03-15. A blob given as text is decoded if it reads x'..' and taken
  // as bytes otherwise. A GUID is stored with its first three groups in reversed byte order, so
  // 01020304 becomes 04030201.
  struct TCase {
    const char *Name;
    TFieldType Type;
    QVariant Value;
    const char *SQL;
    const char *Expected; // typeof(v) || ':' || quote(v)
  } const Cases[] = {
      {":v", ftString, QStringLiteral("héllo"), "insert into t(v) values(:v)", "text:'héllo'"},
      {"@v", ftLargeint, qint64(1) << 40, "insert into t(v) values(@v)", "integer:1099511627776"},
      {"?2", ftInteger, 42, "insert into t(v) values(?2)", "integer:42"},
      {"", ftBoolean, true, "insert into t(v) values(?)", "integer:1"},
      {"$v", ftFloat, 2.5, "insert into t(v) values($v)", "real:2.5"},
      {":v", ftFMTBcd, 12345.678901, "insert into t(v) values(:v)", "real:12345.678901"},
      {":v", ftBlob, QByteArray("\x00\xff", 2), "insert into t(v) values(:v)", "blob:X'00FF'"},
      {":v", ftBlob, QStringLiteral("x'0A0B'"), "insert into t(v) values(:v)", "blob:X'0A0B'"},
      {":v", ftBlob, QStringLiteral("abc"), "insert into t(v) values(:v)", "blob:X'616263'"},
      {":v", ftBlob, QVariant(), "insert into t(v) values(:v)", "null:NULL"},
      {":v", ftDate, 45000.75, "insert into t(v) values(:v)", "text:'2023-03-15'"},
      {":v", ftGuid, QStringLiteral("{01020304-0506-0708-090A-0B0C0D0E0F10}"), "insert into t(v) values(:v)",
       "blob:X'0403020106050807090A0B0C0D0E0F10'"},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.SQL);
    Db->Execute(QStringLiteral("delete from t"));
    TParams Params;
    // An extra parameter that the statement does not use is put in front. Binding by position
    // would store skip me; binding by name has to pass over it.
    if (C.Name[0] == ':' || C.Name[0] == '@' || C.Name[0] == '$')
      Params.CreateParam(ftString, QStringLiteral(":unused"), ptInput)->SetAsString(QStringLiteral("skip me"));
    TParam *P = Params.CreateParam(C.Type, QString::fromUtf8(C.Name), ptInput);
    // The parameter for ?1 is created after the one for ?2, so the number in the name must decide
    // and not the order in the list. The case with an empty name matches neither test and is bound
    // by its position.
    if (C.Name[0] == '?')
      Params.CreateParam(ftString, QStringLiteral("?1"), ptInput)->SetAsString(QStringLiteral("first"));
    // A null value is left unassigned, which is how the blob case comes to store NULL and not an
    // empty blob.
    if (!C.Value.isNull())
      P->SetValue(C.Value);
    Db->Execute(QString::fromUtf8(C.SQL), &Params);
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("select typeof(v) || ':' || quote(v) from t")),
              QString::fromUtf8(C.Expected));
  }
  TParams Bad;
  Bad.CreateParam(ftADT, QStringLiteral(":v"), ptInput)->SetValue(1);
  ESQLiteException E = Catch([&] { Db->Execute(QStringLiteral("insert into t(v) values(:v)"), &Bad); });
  EXPECT_EQ(E.Message(), QStringLiteral("Unsupported field type in BindParams: ftADT"));
  TParams Invalid;
  // The name lacks its colon. SQLite's parameter names include the prefix, so v does not match :v,
  // and the call ends in code 25, SQLITE_RANGE, rather than leaving the parameter silently
  // unbound.
  Invalid.CreateParam(ftInteger, QStringLiteral("v"), ptInput)->SetAsInteger(1);
  EXPECT_EQ(Catch([&] { Db->Execute(QStringLiteral("insert into t(v) values(:v)"), &Invalid); })
                .GetParam(QStringLiteral("ErrorCode")),
            QStringLiteral("25"));

  QStringList Names;
  // Names come back with their prefix and in the order of the statement. The nameless question
  // mark keeps an empty entry, so that the index in the list still matches the parameter's place.
  Db->GetParamNames(QStringLiteral("select :a, ?, @b"), Names);
  EXPECT_EQ(Names, (QStringList{QStringLiteral(":a"), QString(), QStringLiteral("@b")}));
  // The list still holds the three names from before. A statement that cannot be compiled must
  // leave it empty, not with the old content.
  Db->GetParamNames(QStringLiteral("select * from nowhere where x = :a"), Names);
  EXPECT_TRUE(Names.isEmpty());
  EXPECT_FALSE(Db->IsValidSQL(QStringLiteral("select * from nowhere")));
  EXPECT_TRUE(Db->IsValidSQL(QStringLiteral("select * from t")));
  // Fields are separated by semicolons on the way in and by commas on the way out. A field that
  // has its brackets already does not get a second pair.
  EXPECT_EQ(Db->FormatFieldsList(QStringLiteral("a; [b c];d")), QStringLiteral("[a], [b c], [d]"));
}

// ---------------------------------------------------------------------------------------------------------
// Transactions, savepoints, attach, detach, keys
// ---------------------------------------------------------------------------------------------------------

TEST(SavepointList, ReleaseAndRollbackFindTheInnermostName) {
  TSavepointList List;
  // The names a and A count as the same savepoint name, as they do in SQLite, so the list holds
  // that name twice, at index 0 and at index 2.
  for (const char *Name : {"a", "b", "A", "c"})
    List.Savepoint(QString::fromUtf8(Name));
  List.Release(QStringLiteral("nothere"));
  List.Rollback(QStringLiteral("nothere"));
  EXPECT_EQ(List.Count(), 4);
  // Brackets are ignored and the search runs from the newest entry, which gives 2 and not 0.
  EXPECT_EQ(List.FindSavepoint(QStringLiteral("[a]")), 2);
  // Rolling back keeps the named savepoint and drops the later ones: b is at index 1, so two
  // entries stay. Releasing also removes the named one, so releasing a at index 0 below empties
  // the list.
  List.Rollback(QStringLiteral("\"B\""));
  EXPECT_EQ(List.Count(), 2);
  List.Release(QStringLiteral("a"));
  EXPECT_EQ(List.Count(), 0);
  EXPECT_THROW(List.Items(0), EListError);
}

// Collects the connection's savepoints from the outermost to the innermost, for comparison with a
// list.
QStringList SavepointsOf(const TDLSQLiteDatabase &Db) {
  QStringList Result;
  for (int I = 0; I < Db.SavepointCount(); ++I)
    Result << Db.Savepoints(I);
  return Result;
}

TEST_F(TConnectionTest, SavepointStackFollowsTheStatements) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  // The expected stack follows SQLite's rules: release and rollback to act on the innermost entry
  // of that name, while commit and a full rollback empty the stack. In the fourth case there is no
  // begin, so releasing the outermost savepoint also ends the transaction.
  struct TCase {
    const char *Script;
    QStringList Expected;
  } const Cases[] = {
      {"begin; savepoint a; savepoint b; savepoint a; release a", {"a", "b"}},
      {"begin; savepoint a; savepoint b; savepoint c; rollback to b", {"a", "b"}},
      {"begin; savepoint a; savepoint b; rollback", {}},
      {"savepoint a; savepoint b; release a", {}},
      {"begin; savepoint \"Quoted Name\"; savepoint x; release [quoted name]", {}},
      {"begin; savepoint a; savepoint b; commit", {}},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Script);
    Db->Execute(QString::fromUtf8(C.Script));
    EXPECT_EQ(SavepointsOf(*Db), C.Expected);
    // Several scripts leave their transaction open. It is ended here because the next one starts
    // with a begin of its own, which would fail inside a transaction.
    if (Db->GetInTransaction())
      Db->Rollback();
  }
  Db->BeginTransaction();
  EXPECT_EQ(Catch([&] { Db->BeginTransaction(); }).Message(), QStringLiteral("Transaction already open"));
  Db->Commit();
  EXPECT_EQ(Catch([&] { Db->Commit(); }).Message(), QStringLiteral("No open transaction"));
  EXPECT_EQ(Catch([&] { Db->Rollback(); }).Message(), QStringLiteral("No open transaction"));
  Db->Execute(QStringLiteral("create table t(x)"));
  {
    // The guard sets its savepoint on construction. Destroyed without a Commit it undoes the work
    // done since, so the row is gone and the count is 0.
    TSavepointGuard Guard(*Db, QStringLiteral("work"));
    Db->Execute(QStringLiteral("insert into t values(1)"));
  }
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
  {
    // The same name can be used again, which shows that the first guard left no savepoint behind.
    // After Commit the row stays, and the last check of this test shows that the transaction
    // opened by the savepoint has ended as well.
    TSavepointGuard Guard(*Db, QStringLiteral("work"));
    Db->Execute(QStringLiteral("insert into t values(1)"));
    Guard.Commit();
  }
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
  EXPECT_FALSE(Db->GetInTransaction());
}

TEST_F(TConnectionTest, AttachAndDetachKeepTheSchemaList) {
  auto Db = Make(QStringLiteral("main.db"));
  Db->CreateDatabase(0, 4096, QString(), QByteArray());
  Db->SetConnected(false);
  Db->SetConnected(true);
  {
    // The apostrophe in the file name and the blank in the schema name are there to break an
    // ATTACH that pastes either of them in without quoting.
    auto Aux = Make(QStringLiteral("it's aux.db"));
    Aux->CreateDatabase(0, 4096, QString(), QByteArray());
  }
  Db->Attach(Path(QStringLiteral("it's aux.db")), QStringLiteral("my aux"), QByteArray());
  EXPECT_EQ(Db->Databases().size(), 2);
  EXPECT_EQ(Db->Databases().at(1), QStringLiteral("my aux=") + Path(QStringLiteral("it's aux.db")));
  // The version text has one part per schema, joined by commas, so one comma stands for two
  // schemas.
  EXPECT_EQ(Db->SchemaVersion().count(QLatin1Char(',')), 1);
  Db->Execute(QStringLiteral("create table [my aux].t(x)"));
  EXPECT_TRUE(Db->TableExists(QStringLiteral("[my aux].t")));
  EXPECT_TRUE(Db->TableExists(QStringLiteral("t"))) << "an unqualified name reaches the attached schemas";
  Db->Detach(QStringLiteral("my aux"));
  // The unqualified name was found through the attached schema alone; after the detach it must not
  // be found any more, nor may the schema's key stay on record.
  EXPECT_FALSE(Db->TableExists(QStringLiteral("t")));
  EXPECT_EQ(Db->Databases().size(), 1);
  EXPECT_TRUE(Db->GetEncryptionKeys(QStringLiteral("my aux")).isEmpty());
}

// Every text a key could leak into: exception messages and parameters, event texts and log lines.
class TLeakWatch : public ILogger {
public:
  void Log(const QString &Msg, const QString &Params) override { Texts << Msg << Params; }
  // Hooks the recorder into the five events that carry SQL text. The handlers hold a plain pointer
  // to this object, so it has to outlive the connections it watches; the test keeps it in a shared
  // pointer declared before them.
  void Watch(TDLSQLiteDatabase &Db) {
    auto Add = [this](QObject *, const QString &SQL) { Texts << SQL; };
    Db.SetBeforeExecute(TSQLEvent(this, "be", Add));
    Db.SetAfterExecute(TSQLEvent(this, "ae", Add));
    Db.SetBeforePrepare(TSQLEvent(this, "bp", Add));
    Db.SetAfterPrepare(TSQLAfterEvent(this, "ap", [this](QObject *, const QString &SQL, int) { Texts << SQL; }));
    Db.SetOnProfile(TProfileEvent(this, "pr", [this](QObject *, const QString &SQL, quint64) { Texts << SQL; }));
  }
  // Unlike the fixture's Catch, this one accepts that nothing is raised. It is there to gather the
  // message and the SQL parameter of calls whose outcome is not the question.
  void Catch(const std::function<void()> &Body) {
    try {
      Body();
    } catch (const ECustomException &E) {
      Texts << E.Message() << E.GetParam(QStringLiteral("SQL"));
    }
  }
  QStringList Texts;
};

TEST_F(TConnectionTest, EncryptedFilesOpenOnlyWithTheirKeyAndKeysNeverLeak) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "no SQLCipher 4 build";
  auto Watch = std::make_shared<TLeakWatch>();
  TLogging::RegisterLogger(Watch);
  // The logging switches are global to the process. Their state is noted here and put back at the
  // end, so that later tests do not run with logging switched on by this one.
  const bool WasReady = TLogging::LoggingReady(), WasEnabled = TLogging::LoggingEnabled();
  TLogging::SetLoggingReady(true);
  TLogging::SetLoggingEnabled(true);
  // The keys handed to the engine in this test differ but share the part s3cr3t, so one search at
  // the end finds any of them.
  const QByteArray Key("s3cr3t-key");
  {
    auto Db = Make(QStringLiteral("enc4.db"), SQLCipher4());
    Watch->Watch(*Db);
    Db->CreateDatabase(0, 4096, QString(), Key);
    Db->Execute(QStringLiteral("create table t(x); insert into t values(42)"));
    EXPECT_EQ(Db->GetEncryptionKeys(QStringLiteral("main")), Key);
    // A backup of an encrypted database is refused, and the check below shows that the refusal
    // comes without a destination file being left behind.
    EXPECT_EQ(PlainMessage([&] { Db->Backup(Path(QStringLiteral("copy.db")), TProgressProc()); }),
              QStringLiteral("Cannot backup encrypted database"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("copy.db"))));

    // A second encrypted file, attached with a bound key, then by the user's own statement.
    Db->Attach(Path(QStringLiteral("aux4.db")), QStringLiteral("aux"), QByteArray("aux-s3cr3t"));
    // The attached file did not exist; attaching it with a key creates it encrypted. The key is
    // kept under the schema name, and detaching must remove it again.
    EXPECT_EQ(Db->GetEncryptionKeys(QStringLiteral("aux")), QByteArray("aux-s3cr3t"));
    Db->Execute(QStringLiteral("create table aux.u(y); insert into aux.u values(7)"));
    Db->Detach(QStringLiteral("aux"));
    EXPECT_TRUE(Db->GetEncryptionKeys(QStringLiteral("aux")).isEmpty());
    // Here the key arrives inside the user's SQL. It has to be read out of the literal, stored
    // without its quotes and be found under aux although the statement says Aux.
    Db->Execute(QStringLiteral("attach '%1' as \"Aux\" key 'aux-s3cr3t'").arg(Path(QStringLiteral("aux4.db"))));
    EXPECT_EQ(Db->GetEncryptionKeys(QStringLiteral("aux")), QByteArray("aux-s3cr3t"));
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("select y from Aux.u")), QStringLiteral("7"));
    Db->Execute(QStringLiteral("detach Aux"));
    // The wrong key makes the statement fail. The key must then not be kept for z, and the texts
    // of the failure go into the recorder.
    Watch->Catch([&] { Db->Execute(QStringLiteral("attach '%1' as z key 'wr0ng-s3cr3t'").arg(Path(QStringLiteral("aux4.db")))); });
    EXPECT_TRUE(Db->GetEncryptionKeys(QStringLiteral("z")).isEmpty());
    Watch->Catch([&] { Db->Execute(QStringLiteral("pragma key = 'pr4gma-s3cr3t'; select * from nowhere")); });
    // A plain file beside the encrypted main database attaches through the empty key.
    {
      auto Plain = Make(QStringLiteral("plain.db"));
      Plain->CreateDatabase(0, 4096, QString(), QByteArray());
    }
    // SQLCipher opens an attached file with the main database's key when no key is named. The
    // plain file can therefore be read only if an explicitly empty key is passed.
    Db->Attach(Path(QStringLiteral("plain.db")), QStringLiteral("plain"), QByteArray());
    EXPECT_EQ(Db->Databases().size(), 2);
  }
  {
    auto Db = Make(QStringLiteral("enc4.db"), SQLCipher4());
    Watch->Watch(*Db);
    // On a closed connection the key is merely stored for the next open; the file is not touched.
    // The same call on the open connection further down changes the key of the file itself.
    Db->SetEncryptionKeys(QStringLiteral("main"), Key);
    Db->SetConnected(true);
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("select x from t")), QStringLiteral("42"));
    // Re-key, verified by a fresh connection; then reopen with the new key.
    Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("n3w-s3cr3t"));
    // Closing and opening again proves that the new key is both in the file and in the
    // connection's own record: the open takes it from there without being told again.
    Db->SetConnected(false);
    Db->SetConnected(true);
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("select x from t")), QStringLiteral("42"));
    EXPECT_EQ(Db->GetEncryptionKeys(QStringLiteral("main")), QByteArray("n3w-s3cr3t"));
  }
  {
    auto Db = Make(QStringLiteral("enc4.db"), SQLCipher4());
    Watch->Watch(*Db);
    Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("wr0ng-s3cr3t"));
    ESQLiteException E = Catch([&] { Db->SetConnected(true); });
    // The message was taken by the fixture's Catch, so it has to be added to the recorder by hand.
    Watch->Texts << E.Message();
    EXPECT_EQ(E.Message(), QStringLiteral("File is encrypted or not a SQLite3 database or encryption key does not match"));
    EXPECT_TRUE(E.IsFatal());
    EXPECT_EQ(Db->GetStatus(), dsAccessError);
  }
  {
    auto Plain = Make(QStringLiteral("plain.db"), SQLCipher4());
    Watch->Watch(*Plain);
    Plain->SetConnected(true);
    Plain->Attach(Path(QStringLiteral("aux4.db")), QStringLiteral("aux"), QByteArray("aux-s3cr3t"));
    // Encrypting and decrypting go through an export; the keys stay out of every text here too, also when
    // the other schemas are attached again with theirs and when an export fails.
    Watch->Catch([&] { Plain->SetEncryptionKeys(QStringLiteral("aux"), QByteArray()); });
    // Inside a transaction the file cannot be exchanged, so the next call is expected to fail. Its
    // texts are recorded, and the rollback then clears the way for the same change outside a
    // transaction.
    Plain->Execute(QStringLiteral("begin"));
    Watch->Catch([&] { Plain->SetEncryptionKeys(QStringLiteral("main"), QByteArray("exp0rt-s3cr3t")); });
    Plain->Execute(QStringLiteral("rollback"));
    Plain->SetEncryptionKeys(QStringLiteral("main"), QByteArray("exp0rt-s3cr3t"));
    // The main file was reopened for the change, and yet the other schema is readable: it was
    // attached again with its own key.
    EXPECT_EQ(Plain->GetStringValue(QStringLiteral("select y from aux.u")), QStringLiteral("7"));
    Plain->SetEncryptionKeys(QStringLiteral("main"), QByteArray());
    EXPECT_TRUE(Plain->GetEncryptionKeys(QStringLiteral("main")).isEmpty());
    Plain->Detach(QStringLiteral("aux"));
    // Key pragmas are recorded under their own schema; hex keys as the bytes their digits stand for.
    Plain->TrackKeyPragma(QStringLiteral("pragma aux.hexkey = '41424344'"));
    Plain->TrackKeyPragma(QStringLiteral("pragma rekey = 'ignored-on-a-plain-file'"));
    EXPECT_TRUE(Plain->GetEncryptionKeys(QStringLiteral("main")).isEmpty());
    // The value is a string in double quotes whose content looks like a blob literal. It is
    // recorded as that text, x'0102', and not as two bytes; only the hexkey form above is decoded,
    // 41424344 giving ABCD.
    Plain->TrackKeyPragma(QStringLiteral("pragma key = \"x'0102'\""));
    EXPECT_EQ(Plain->GetEncryptionKeys(QStringLiteral("aux")), QByteArray("ABCD"));
    EXPECT_EQ(Plain->GetEncryptionKeys(QStringLiteral("main")), QByteArray("x'0102'"));
  }
  TLogging::SetLoggingReady(WasReady);
  TLogging::SetLoggingEnabled(WasEnabled);
  TLogging::UnregisterLogger(Watch);
  // Makes sure that the hooks delivered something. Without enough texts the search below would
  // find no key simply because there was nothing to search.
  ASSERT_GT(Watch->Texts.size(), 20);
  const QString All = Watch->Texts.join(QLatin1Char('\n'));
  EXPECT_FALSE(All.contains(QStringLiteral("s3cr3t"))) << qPrintable(All);
}

namespace {

// Everything a database holds that an export must keep: the catalog with its SQL, the version numbers and
// every row of every table, in rowid order.
QString Content(TDLSQLiteDatabase &Db) {
  QStringList Lines;
  // Some catalog rows have no SQL, such as the indexes SQLite makes for unique columns. Joining a
  // NULL would turn the whole line into NULL and lose the type and name, hence the ifnull.
  Db.GetColumnValues(QStringLiteral("select type || ' ' || name || ' ' || ifnull(sql, '') from sqlite_master "
                                    "order by type, name"),
                     Lines, 0);
  Lines << Db.GetStringValue(QStringLiteral("pragma user_version"))
        << Db.GetStringValue(QStringLiteral("pragma application_id"));
  QStringList Tables;
  // The list includes SQLite's own tables where they exist, such as sqlite_sequence and
  // sqlite_stat1, so the autoincrement counters and the statistics are compared too.
  Db.GetColumnValues(QStringLiteral("select name from sqlite_master where type = 'table' order by name"), Tables, 0);
  for (const QString &Table : Tables) {
    QStringList Columns;
    Db.GetColumnValues(QStringLiteral("pragma table_info(\"%1\")").arg(Table), Columns, 1);
    // Each column name is replaced in place by a quote() call, so columns a and b give quote("a")
    // || ',' || quote("b"). The function writes numbers, text and blobs differently and NULL as a
    // word, so a change of type shows and no row collapses into NULL.
    for (QString &Column : Columns)
      Column = QStringLiteral("quote(\"%1\")").arg(Column);
    QStringList Rows;
    // Both texts go into one arg() call. With two calls in a row, a percent sign and digit inside
    // a column name would be taken for a placeholder by the second.
    Db.GetColumnValues(
        QStringLiteral("select %1 from \"%2\" order by rowid").arg(Columns.join(QStringLiteral(" || ',' || ")), Table),
        Rows, 0);
    Lines << Table + QLatin1Char(':') + Rows.join(QLatin1Char('|'));
  }
  return Lines.join(QLatin1Char('\n'));
}

// Reads the file past the engine, to see what is really on the disk. A file that cannot be opened
// gives an empty array.
QByteArray FileBytes(const QString &File) {
  QFile F(File);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

TEST_F(TConnectionTest, EncryptionIsAddedAndRemovedThroughAnExport) {
  struct Case {
    const char *Name;
    QString Library;
    QString JournalMode;
  };
  // An empty library path stands for an engine that is not there. The two cases also differ in
  // journal mode, because the exported file has to end up in the mode the old one had.
  const Case Cases[] = {{"SQLCipher3", HasSQLCipher() ? SQLCipher() : QString(), QStringLiteral("delete")},
                        {"SQLCipher4", SQLCipher4(), QStringLiteral("wal")}};
  int Skipped = 0;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Library.isEmpty()) {
      // A build without that engine skips its case, as the engine's other tests do.
      std::cout << "[  SKIPPED ] " << C.Name << ": the engine is not available in this build\n";
      ++Skipped;
      continue;
    }
    const QString Name = QStringLiteral("export-%1.db").arg(QLatin1String(C.Name));
    auto Db = Make(Name, C.Library);
    Db->CreateDatabase(0, 4096, QString(), QByteArray());
    // The script fills the places an export can miss. The trigger writes 300 log rows, which would
    // grow if it fired again during the copy. Row 300 is deleted afterwards, so the counter in
    // sqlite_sequence stays at 300 while the highest id is 299; a copy that counts afresh would
    // differ. Blobs and both version numbers are there too.
    Db->Execute(QStringLiteral(
        "create table t(id integer primary key autoincrement, a text, b blob);"
        "create index t_a on t(a); create view v as select a from t;"
        "create table log(what); create trigger t_log after insert on t begin insert into log values(new.a); end;"
        "pragma user_version = 5; pragma application_id = 77;"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
        "insert into t(a, b) select 'row ' || i, randomblob(i % 50) from n; delete from t where id = 300;"));
    // ANALYZE adds a statistics table that must be carried over as well. The journal mode is set
    // last and checked after each change of the encryption.
    Db->Execute(QStringLiteral("analyze; pragma journal_mode = ") + C.JournalMode);
    const QString File = Path(Name);
    // The file is replaced by a new one, which would get default permissions. The unusual mode
    // 0640 shows whether the old permissions are put on the new file.
    ASSERT_EQ(::chmod(QFile::encodeName(File).constData(), 0640), 0);
    const QString Expected = Content(*Db);

    Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("exp0rt-k3y"));
    EXPECT_EQ(Db->GetEncryptionKeys(QStringLiteral("main")), QByteArray("exp0rt-k3y"));
    // A plain SQLite file begins with this readable text; in an encrypted one the place holds
    // other bytes. The test uses it from here on to tell the two apart on the disk.
    EXPECT_FALSE(FileBytes(File).startsWith("SQLite format 3"));
    struct stat Info {};
    ASSERT_EQ(::stat(QFile::encodeName(File).constData(), &Info), 0);
    // The mask keeps the permission bits and drops those that give the file type, which would make
    // the comparison fail.
    EXPECT_EQ(Info.st_mode & 07777, 0640u);
    EXPECT_EQ(Content(*Db).toStdString(), Expected.toStdString());
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma journal_mode")), C.JournalMode);
    {
      // A second connection proves that the file itself takes the key. The block closes it again
      // before the decryption, which is refused while another connection has the file open in WAL
      // mode.
      auto Reopened = Make(Name, C.Library);
      Reopened->SetEncryptionKeys(QStringLiteral("main"), QByteArray("exp0rt-k3y"));
      Reopened->SetConnected(true);
      EXPECT_EQ(Reopened->IntegrityCheck(), QStringLiteral("ok\r\n"));
      EXPECT_EQ(Content(*Reopened).toStdString(), Expected.toStdString());
    }

    // An empty key means decrypt. It goes through the same replacement of the file, so the same
    // things are checked again.
    Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray());
    EXPECT_TRUE(Db->GetEncryptionKeys(QStringLiteral("main")).isEmpty());
    EXPECT_TRUE(FileBytes(File).startsWith("SQLite format 3"));
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma journal_mode")), C.JournalMode);
    Db->SetConnected(false);
    // Debian's own SQLite reads the plain file again.
    auto Plain = Make(Name);
    Plain->SetConnected(true);
    EXPECT_EQ(Plain->IntegrityCheck(), QStringLiteral("ok\r\n"));
    EXPECT_EQ(Content(*Plain).toStdString(), Expected.toStdString());
    // The copy is written beside the database under a name containing .export. Neither direction
    // may leave such a file.
    const QStringList Left = QDir(Dir.path()).entryList({QStringLiteral("*.export*")}, QDir::Files);
    EXPECT_TRUE(Left.isEmpty()) << qPrintable(Left.join(QLatin1Char(' ')));
  }
  // Reported as skipped only if no case could run; one engine is enough for the test to count.
  if (Skipped == static_cast<int>(std::size(Cases)))
    GTEST_SKIP() << "no encryption engine in this build";
}

TEST_F(TConnectionTest, AttachedSchemaIsEncryptedInItsOwnFile) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "no SQLCipher 4 build";
  {
    auto Aux = Make(QStringLiteral("aux.db"));
    Aux->CreateDatabase(0, 4096, QString(), QByteArray());
    Aux->Execute(QStringLiteral("create table u(y); insert into u values(1), (2)"));
  }
  auto Db = Make(QStringLiteral("main.db"), SQLCipher4());
  Db->CreateDatabase(0, 4096, QString(), QByteArray());
  Db->Execute(QStringLiteral("create table m(x); create temp table scratch(z)"));
  Db->Attach(Path(QStringLiteral("aux.db")), QStringLiteral("aux"), QByteArray());
  // Naming a schema changes that schema's file and no other: aux.db loses its plain header while
  // main.db keeps it.
  Db->SetEncryptionKeys(QStringLiteral("aux"), QByteArray("aux-k3y"));
  EXPECT_EQ(Db->GetEncryptionKeys(QStringLiteral("aux")), QByteArray("aux-k3y"));
  EXPECT_FALSE(FileBytes(Path(QStringLiteral("aux.db"))).startsWith("SQLite format 3"));
  EXPECT_TRUE(FileBytes(Path(QStringLiteral("main.db"))).startsWith("SQLite format 3"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select sum(y) from aux.u")), QStringLiteral("3"));
  // Three entries: main, the temp schema that the scratch table brought into being, and aux. The
  // temp schema is what stands in the way of the next call.
  EXPECT_EQ(Db->Databases().size(), 3);
  // Reopening the main file would end the temporary schema: refused while it holds anything.
  EXPECT_EQ(Catch([&] { Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("k")); }).Message(),
            QStringLiteral("The database could not be encrypted: temporary objects exist; drop them first."));
  // Once the temporary table is gone the same kind of call succeeds; the temp schema itself does
  // not prevent it.
  Db->Execute(QStringLiteral("drop table temp.scratch"));
  Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("main-k3y"));
  // The other schemas come back with their own keys.
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select sum(y) from aux.u")), QStringLiteral("3"));
  Db->SetEncryptionKeys(QStringLiteral("aux"), QByteArray());
  EXPECT_TRUE(FileBytes(Path(QStringLiteral("aux.db"))).startsWith("SQLite format 3"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select sum(y) from aux.u")), QStringLiteral("3"));

  // Through a symbolic link the file it names is encrypted; the link stays a link.
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("aux.db")), Path(QStringLiteral("link.db"))));
  Db->Attach(Path(QStringLiteral("link.db")), QStringLiteral("linked"), QByteArray());
  // Both schemas lead to the same file, one of them through the link. Replacing it would leave aux
  // on the old file, so the refusal has to compare the files and not the names. After the detach
  // the call goes through.
  EXPECT_EQ(Catch([&] { Db->SetEncryptionKeys(QStringLiteral("linked"), QByteArray("link-k3y")); }).Message(),
            QStringLiteral("The database could not be encrypted: the file is open as schema aux too; detach it "
                           "first."));
  Db->Detach(QStringLiteral("aux"));
  Db->SetEncryptionKeys(QStringLiteral("linked"), QByteArray("link-k3y"));
  // Putting the new file in the place of the link would leave aux.db plain and cut it off from the
  // schema. The checks want the opposite: the link still there and its target encrypted.
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("link.db"))).isSymLink());
  EXPECT_FALSE(FileBytes(Path(QStringLiteral("aux.db"))).startsWith("SQLite format 3"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select sum(y) from linked.u")), QStringLiteral("3"));
}

TEST_F(TConnectionTest, InterruptedExportLeavesTheDatabaseFileAsItWas) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "no SQLCipher 4 build";
  auto Db = Make(QStringLiteral("keep.db"), SQLCipher4());
  Db->CreateDatabase(0, 4096, QString(), QByteArray());
  // The 5000 rows make the copy long enough for the progress event to come at least the 20 times
  // that the handler below waits for.
  Db->Execute(QStringLiteral("create table t(x); with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 5000) insert into t select i from n"));
  const QString File = Path(QStringLiteral("keep.db"));
  // The bytes and the list of files are both noted, the one to show an untouched database, the
  // other to show that no half-written copy stays in the folder.
  const QByteArray Before = FileBytes(File);
  const QStringList Files = QDir(Dir.path()).entryList(QDir::Files);

  // Stopped through the progress event in the middle of the copy.
  int Calls = 0;
  // Continue stays true for calls 1 to 19 and turns false at the 20th, so the stop falls into the
  // running work and not at its very beginning.
  Db->SetOnProgress(TProgressEvent(nullptr, nullptr, [&](QObject *, bool &Continue) { Continue = ++Calls < 20; }));
  ESQLiteException E = Catch([&] { Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("n0-s3cr3t")); });
  Db->SetOnProgress(TProgressEvent());
  EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The database could not be encrypted: interrupted")))
      << qPrintable(E.Message());
  EXPECT_FALSE(E.Message().contains(QStringLiteral("s3cr3t")));
  EXPECT_GE(Calls, 20);
  EXPECT_EQ(FileBytes(File), Before);
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), Files);
  // The new key must not be on record after the failure, for the file is still plain. The query
  // below shows that the connection goes on working.
  EXPECT_TRUE(Db->GetEncryptionKeys(QStringLiteral("main")).isEmpty());
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("5000"));

  // A folder where no new file can be made (root may write anywhere, so only another user sees this).
  if (::geteuid() != 0) {
    // With read and search rights but no write right on the folder, the database file stays
    // readable while nothing can be created beside it.
    ASSERT_TRUE(QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    E = Catch([&] { Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("n0-s3cr3t")); });
    // The right is given back before the checks, so that the fixture can empty the folder whatever
    // their outcome.
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The database could not be encrypted: no new file can be made")))
        << qPrintable(E.Message());
    EXPECT_EQ(FileBytes(File), Before);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), Files);
  }
}

// Encrypting and decrypting replace the file: refused while another connection holds a lock on it (or, in WAL
// mode, has it open), with the file, the key and the connection left as they were; once it lets go, the same
// call goes through.
TEST_F(TConnectionTest, ExportIsRefusedWhileAnotherConnectionHoldsTheFile) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "no SQLCipher 4 build";
  // Key is the key the file is created with, and it sets the direction: with an empty one the test
  // encrypts, otherwise it decrypts. Holding is what the other side runs to get in the way, and
  // Program says whether that side is the sqlite3 program or a second connection in this process.
  struct Case {
    const char *Name;
    QByteArray Key;
    const char *JournalMode;
    const char *Holding;
    bool Program;
  };
  const Case Cases[] = {
      {"read transaction", QByteArray(), "delete", "begin; select count(*) from t", false},
      {"write transaction", QByteArray(), "wal", "begin immediate; insert into t values(9)", false},
      {"begin exclusive in the sqlite3 program", QByteArray(), "delete", "begin exclusive;", true},
      {"open connection in WAL mode", QByteArray(), "wal", "select count(*) from t", false},
      {"read transaction on an encrypted file", QByteArray("h0ld-k3y"), "delete", "begin; select count(*) from t",
       false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The distance between the element and the start of the array is the case's index, which gives
    // every case its own file.
    const QString Name = QStringLiteral("held-%1.db").arg(&C - Cases);
    const QString File = Path(Name);
    auto Db = Make(Name, SQLCipher4());
    Db->CreateDatabase(0, 4096, QString(), C.Key);
    Db->Execute(QStringLiteral("create table t(x); insert into t values(1), (2); pragma journal_mode = ") +
                QLatin1String(C.JournalMode));
    // Shortens the wait from 3000 to 100 milliseconds, as the lock will not be let go during the
    // refused call.
    Db->Execute(QStringLiteral("pragma busy_timeout = 100"));
    QProcess Program;
    std::unique_ptr<TDLSQLiteDatabase> Holder;
    if (C.Program) {
      Program.start(QStringLiteral("sqlite3"), {File});
      ASSERT_TRUE(Program.waitForStarted());
      Program.write(QByteArray(C.Holding) + "\n.print held\n");
      QDeadlineTimer Deadline(30000);
      QByteArray Out;
      while (!Out.contains("held") && !Deadline.hasExpired() && Program.waitForReadyRead(1000))
        Out += Program.readAllStandardOutput();
      ASSERT_TRUE(Out.contains("held"));
    } else {
      Holder = Make(Name, SQLCipher4());
      Holder->SetEncryptionKeys(QStringLiteral("main"), C.Key);
      Holder->SetConnected(true);
      // In the transaction cases the lock lasts because the transaction is left open. In the WAL
      // case without a begin nothing is left running; there it is the open connection alone that
      // must cause the refusal.
      Holder->Execute(QString::fromUtf8(C.Holding));
    }
    const QByteArray Before = FileBytes(File);
    const QStringList Files = QDir(Dir.path()).entryList(QDir::Files);
    // Turns the state round: a plain file gets a key and an encrypted one gets the empty key. The
    // expected start of the message follows the same distinction.
    const QByteArray NewKey = C.Key.isEmpty() ? QByteArray("n3w-k3y") : QByteArray();
    const QString Failure = C.Key.isEmpty() ? QStringLiteral("The database could not be encrypted: ")
                                            : QStringLiteral("The encryption of the database could not be removed: ");

    ESQLiteException E = Catch([&] { Db->SetEncryptionKeys(QStringLiteral("main"), NewKey); });
    EXPECT_EQ(E.Message(), Failure + QStringLiteral("another connection holds a lock on the database (an open "
                                                    "transaction, or in WAL mode any open connection); end it and "
                                                    "try again."));
    // The refusal is not fatal, and the connection remains open with its old key, so the caller
    // can simply try again later.
    EXPECT_FALSE(E.IsFatal());
    EXPECT_EQ(FileBytes(File), Before);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), Files);
    EXPECT_EQ(Db->GetEncryptionKeys(QStringLiteral("main")), C.Key);
    ASSERT_TRUE(Db->GetConnected());

    if (C.Program) {
      Program.write("rollback;\n.quit\n");
      Program.closeWriteChannel();
      ASSERT_TRUE(Program.waitForFinished(30000));
    }
    // Closing the holder ends its transaction without a commit, so the row 9 of the writing case
    // is undone and the count is 2 in every case. Where the program was the holder this pointer is
    // empty and the reset does nothing.
    Holder.reset();
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
    Db->SetEncryptionKeys(QStringLiteral("main"), NewKey);
    EXPECT_EQ(Db->GetEncryptionKeys(QStringLiteral("main")), NewKey);
    // Both sides are truth values: the plain header has to be there exactly when the new key is
    // empty.
    EXPECT_EQ(FileBytes(File).startsWith("SQLite format 3"), NewKey.isEmpty());
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
  }
}

// What other connections wrote is never lost to the swap: a write committed before the encryption is in the
// encrypted file, and a write tried while the export runs either waits out the lock and fails, or is kept.
TEST_F(TConnectionTest, ExportKeepsEveryWriteOfOtherConnections) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "no SQLCipher 4 build";
  auto Db = Make(QStringLiteral("shared.db"), SQLCipher4());
  Db->CreateDatabase(0, 4096, QString(), QByteArray());
  // Enough objects that the export's statements reach the progress handler several times.
  QString Script = QStringLiteral("create table t(x);");
  for (int I = 0; I < 100; ++I)
    Script += QStringLiteral("create table filler%1(y); insert into filler%1 values(%1);").arg(I);
  Db->Execute(Script);

  auto Writer = Make(QStringLiteral("shared.db"), SQLCipher4());
  Writer->SetConnected(true);
  Writer->Execute(QStringLiteral("insert into t values('before')"));
  // The writer runs inside the export's progress event, on the same thread. Waiting for the lock
  // would be useless there, since the export cannot go on until the handler returns; with a
  // timeout of 0 the write fails at once.
  Writer->Execute(QStringLiteral("pragma busy_timeout = 0"));
  QStringList Written{QStringLiteral("before")};
  int Tries = 0;
  // The flag is left unnamed and unchanged, so the export is not interrupted, however many writes
  // are tried.
  Db->SetOnProgress(TProgressEvent(nullptr, nullptr, [&](QObject *, bool &) {
    const QString Value = QStringLiteral("during %1").arg(++Tries);
    try {
      Writer->Execute(QStringLiteral("insert into t values('%1')").arg(Value));
      // Reached only if the insert returned without an exception. The list therefore holds exactly
      // those rows that the writer was told are stored.
      Written << Value;
    } catch (const ESQLiteException &) {
      // Kept out by the lock: the writer knows its row was not stored.
    }
  }));
  Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("k33p-k3y"));
  Db->SetOnProgress(TProgressEvent());
  // Without a single try the comparison at the end would say nothing about writes during the
  // export.
  EXPECT_GT(Tries, 0);
  Writer.reset();

  auto Reopened = Make(QStringLiteral("shared.db"), SQLCipher4());
  Reopened->SetEncryptionKeys(QStringLiteral("main"), QByteArray("k33p-k3y"));
  Reopened->SetConnected(true);
  QStringList Stored;
  Reopened->GetColumnValues(QStringLiteral("select x from t order by rowid"), Stored, 0);
  // Equality checks both directions: no row reported as stored is missing, and no row reported as
  // failed has slipped in. The rowid order matches the order of the writes.
  EXPECT_EQ(Stored, Written);
}

// The main file is reopened as a disconnect and a connect: the clients and the four events see both, in order,
// and the connect is told once the attached schemas are back.
TEST_F(TConnectionTest, ReopenAfterAnExportIsADisconnectAndAConnect) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "no SQLCipher 4 build";
  {
    auto Aux = Make(QStringLiteral("events-aux.db"));
    Aux->CreateDatabase(0, 4096, QString(), QByteArray());
  }
  auto Db = Make(QStringLiteral("events.db"), SQLCipher4());
  Db->CreateDatabase(0, 4096, QString(), QByteArray());
  Db->Execute(QStringLiteral("create table t(x); insert into t values(1)"));
  Db->Attach(Path(QStringLiteral("events-aux.db")), QStringLiteral("aux"), QByteArray());
  QStringList Seen;
  // Adds the number of open schemas at the moment of the call. The text alone would give the order
  // of events, but not whether the attached file was already back.
  auto Record = [&](const QString &What) {
    Seen << What + QStringLiteral(" (") + QString::number(Db->Databases().size()) + QLatin1Char(')');
  };
  QObject Client;
  Db->RegisterClient(&Client, TConnectChangeEvent(nullptr, nullptr, [&](QObject *, bool Connecting) {
                       Record(Connecting ? QStringLiteral("client connect") : QStringLiteral("client disconnect"));
                     }));
  auto Recorder = [&](const QString &What) {
    // The name is copied into the handler because it is a parameter that is gone once Recorder
    // returns. Record is taken by reference, as it lives until the end of the test.
    return TNotifyEvent(nullptr, nullptr, [&Record, What](QObject *) { Record(What); });
  };
  Db->SetBeforeDisconnect(Recorder(QStringLiteral("before disconnect")));
  Db->SetAfterDisconnect(Recorder(QStringLiteral("after disconnect")));
  Db->SetBeforeConnect(Recorder(QStringLiteral("before connect")));
  Db->SetAfterConnect(Recorder(QStringLiteral("after connect")));
  // Read from the connection and not written as 2, because an entry for temp may be counted as
  // well. The next line still asks for main and aux at the least.
  const QString Open = QString::number(Db->Databases().size());
  ASSERT_GE(Db->Databases().size(), 2);
  const QStringList Expected = {QStringLiteral("before disconnect (%1)").arg(Open),
                                QStringLiteral("client disconnect (%1)").arg(Open),
                                QStringLiteral("after disconnect (0)"),
                                QStringLiteral("before connect (0)"),
                                QStringLiteral("client connect (%1)").arg(Open),
                                QStringLiteral("after connect (%1)").arg(Open)};
  // Both directions replace the file, so the same six entries are expected for each, after the
  // list has been emptied.
  for (const QByteArray &Key : {QByteArray("ev3nt-k3y"), QByteArray()}) {
    SCOPED_TRACE(Key.isEmpty() ? "decrypt" : "encrypt");
    Seen.clear();
    Db->SetEncryptionKeys(QStringLiteral("main"), Key);
    EXPECT_EQ(Seen, Expected);
    EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
  }
  // Db is declared before Seen, Record and Client and so is destroyed after them. Closing it and
  // removing the client here lets the last events run while everything they refer to still exists.
  Db->SetConnected(false);
  Db->UnRegisterClient(&Client);
}

TEST_F(TConnectionTest, EncryptedDatabaseIsCreatedOnlyWithTheCipherPageSize) {
  struct Case {
    const char *Name;
    QString Library;
    int CipherPageSize;
  };
  // The page size each engine encrypts with: 1024 bytes for SQLCipher 3 and 4096 for SQLCipher 4.
  // The 8192 tried below fits neither.
  const Case Cases[] = {{"SQLCipher3", HasSQLCipher() ? SQLCipher() : QString(), 1024},
                        {"SQLCipher4", SQLCipher4(), 4096}};
  int Skipped = 0;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Library.isEmpty()) {
      // A build without that engine skips its case, as the engine's other tests do.
      std::cout << "[  SKIPPED ] " << C.Name << ": the engine is not available in this build\n";
      ++Skipped;
      continue;
    }
    const QString Other = QStringLiteral("other-%1.db").arg(QLatin1String(C.Name));
    auto Db = Make(Other, C.Library);
    // The combination is refused with a message that names both sizes, and no file may be left
    // from the attempt.
    ESQLiteException E = Catch([&] { Db->CreateDatabase(0, 8192, QString(), QByteArray("k")); });
    EXPECT_EQ(E.Message(), QStringLiteral("An encrypted database cannot have a page size of 8192 bytes: this SQLite "
                                          "library encrypts pages of %1 bytes only.")
                               .arg(C.CipherPageSize));
    EXPECT_FALSE(QFileInfo::exists(Path(Other)));

    const QString Default = QStringLiteral("default-%1.db").arg(QLatin1String(C.Name));
    {
      auto Created = Make(Default, C.Library);
      // With the engine's own page size the creation succeeds. Reading the data back through a new
      // connection shows that the file can also be opened again without stating a page size.
      Created->CreateDatabase(0, C.CipherPageSize, QString(), QByteArray("k"));
      Created->Execute(QStringLiteral("create table t(x); insert into t values(1)"));
    }
    auto Reopened = Make(Default, C.Library);
    Reopened->SetEncryptionKeys(QStringLiteral("main"), QByteArray("k"));
    Reopened->SetConnected(true);
    EXPECT_EQ(Reopened->GetStringValue(QStringLiteral("select x from t")), QStringLiteral("1"));
    EXPECT_EQ(Reopened->GetStringValue(QStringLiteral("pragma page_size")), QString::number(C.CipherPageSize));
  }
  if (Skipped == static_cast<int>(std::size(Cases)))
    GTEST_SKIP() << "no encryption engine in this build";
}

TEST_F(TConnectionTest, SQLCipher3FilesOpenThroughDebiansLibrary) {
  if (!HasSQLCipher())
    GTEST_SKIP() << "no SQLCipher 3";
  const QString File = Path(QStringLiteral("enc3.db"));
  // The file is written by the sqlcipher program and not by the class under test, so reading it
  // shows that the key is applied in the same way as there.
  RunProgram(QStringLiteral("sqlcipher"), File,
             QStringLiteral("pragma key = 'three';\ncreate table t(x);\ninsert into t values('v3');\n"));
  ASSERT_TRUE(QFileInfo::exists(File));
  auto Db = Make(QStringLiteral("enc3.db"), SQLCipher());
  Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("three"));
  Db->SetConnected(true);
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select x from t")), QStringLiteral("v3"));
  Db->SetConnected(false);
  // The connection is closed, so this only replaces the stored key and does not re-key the file.
  // The open then fails because the file still has the old one.
  Db->SetEncryptionKeys(QStringLiteral("main"), QByteArray("four"));
  EXPECT_EQ(Catch([&] { Db->SetConnected(true); }).Message(),
            QStringLiteral("File is encrypted or not a SQLite3 database or encryption key does not match"));
}

// ---------------------------------------------------------------------------------------------------------
// Pragma catalogue
// ---------------------------------------------------------------------------------------------------------

TEST_F(TConnectionTest, PragmaCatalogueReadsAndWritesCheckedValues) {
  auto Db = Make(QStringLiteral("pragmas.db"));
  ASSERT_EQ(Db->PragmaCount(), 39);
  EXPECT_EQ(Db->Pragma(0)->Name(), QStringLiteral("application_id"));
  EXPECT_EQ(Db->Pragma(38)->Name(), QStringLiteral("writable_schema"));
  EXPECT_THROW(Db->Pragma(39), EArgumentOutOfRangeException);
  TSQLitePragmaOption *Fk = Db->PragmaByName(QStringLiteral("FOREIGN_KEYS"));
  ASSERT_NE(Fk, nullptr);
  // The words stand in the order of their numbers, off for 0 and on for 1, and reading answers
  // with the word.
  EXPECT_EQ(Fk->Values(), (QStringList{QStringLiteral("off"), QStringLiteral("on")}));
  EXPECT_EQ(Fk->PragmaCategory(), pcDatabase);
  EXPECT_EQ(Db->PragmaByName(QStringLiteral("compile_options"))->Flags(), TPragmaFlags(pfRead));
  EXPECT_EQ(Db->PragmaByName(QStringLiteral("nothing")), nullptr);
  // Closed: single values read empty, lists raise.
  EXPECT_EQ(Fk->GetValue(QString()), QString());
  EXPECT_EQ(Db->DatabaseParams()->PageSize(), 0);
  EXPECT_EQ(Catch([&] { Db->PragmaByName(QStringLiteral("compile_options"))->GetValue(QString()); }).Message(),
            QStringLiteral("Database not connected."));

  Db->CreateDatabase(2, 2048, QStringLiteral("UTF-8"), QByteArray());
  {
    auto Aux = Make(QStringLiteral("pragma aux.db"));
    Aux->CreateDatabase(0, 4096, QString(), QByteArray());
    Aux->Execute(QStringLiteral("pragma user_version = 99"));
  }
  Db->Execute(QStringLiteral("attach '%1' as \"my aux\"").arg(Path(QStringLiteral("pragma aux.db"))));
  struct TRead {
    const char *Pragma;
    const char *Schema;
    const char *Expected;
  } const Reads[] = {
      {"foreign_keys", "", "on"},
      {"auto_vacuum", "", "incremental"},
      {"page_size", "", "2048"},
      {"page_size", "my aux", "4096"},
      {"user_version", "my aux", "99"},
      {"journal_mode", "", "delete"},
      {"case_sensitive_like", "", "off"},
      {"encoding", "", "UTF-8"},
  };
  for (const TRead &R : Reads) {
    SCOPED_TRACE(R.Pragma);
    EXPECT_EQ(Db->PragmaByName(QString::fromUtf8(R.Pragma))->GetValue(QString::fromUtf8(R.Schema)),
              QString::fromUtf8(R.Expected));
  }
  // The value 3 comes back as the digit, whereas 1 reads as normal in the writes below: a number
  // without a word in the catalogue is passed on as it is.
  Db->Execute(QStringLiteral("pragma synchronous = 3"));
  EXPECT_EQ(Db->PragmaByName(QStringLiteral("synchronous"))->GetValue(QString()), QStringLiteral("3"));
  const QString Options = Db->PragmaByName(QStringLiteral("compile_options"))->GetValue(QString());
  EXPECT_TRUE(Options.contains(QStringLiteral("[THREADSAFE=1], "))) << qPrintable(Options);
  EXPECT_TRUE(Db->PragmaByName(QStringLiteral("collation_list"))->GetValue(QString()).contains(QStringLiteral("[NOCASE]")));
  EXPECT_EQ(Db->DatabaseParams()->AutoVacuum(), 2);
  EXPECT_EQ(Db->DatabaseParams()->PageSize(), 2048);
  EXPECT_EQ(Db->DatabaseParams()->Encoding(), QStringLiteral("UTF-8"));

  struct TWrite {
    const char *Pragma;
    const char *Schema;
    const char *Value;
    const char *ReadBack; // null: the value is refused
  } const Writes[] = {
      {"user_version", "my aux", "7", "7"},
      {"user_version", "", "-12", "-12"},
      {"journal_mode", "", "WAL", "wal"},
      {"synchronous", "", "1", "normal"},
      {"recursive_triggers", "", "true", "on"},
      {"user_version", "", "1\"; drop table t; --", nullptr},
      {"user_version", "", "", nullptr},
      {"recursive_triggers", "", "maybe", nullptr},
      {"synchronous", "", "5", nullptr},
      {"compile_options", "", "x", nullptr},
  };
  Db->Execute(QStringLiteral("create table t(x)"));
  for (const TWrite &W : Writes) {
    SCOPED_TRACE(W.Value);
    TSQLitePragmaOption *P = Db->PragmaByName(QString::fromUtf8(W.Pragma));
    if (W.ReadBack) {
      P->SetValue(QString::fromUtf8(W.Schema), QString::fromUtf8(W.Value));
      EXPECT_EQ(P->GetValue(QString::fromUtf8(W.Schema)), QString::fromUtf8(W.ReadBack));
    } else {
      ESQLiteException E = Catch([&] { P->SetValue(QString::fromUtf8(W.Schema), QString::fromUtf8(W.Value)); });
      EXPECT_EQ(E.Message(), QStringLiteral("Invalid value for pragma %1: %2").arg(P->Name(), QString::fromUtf8(W.Value)));
      EXPECT_FALSE(E.IsFatal());
    }
  }
  // The value containing a drop statement was refused before it became part of any SQL, so the
  // table is still there.
  EXPECT_TRUE(Db->TableExists(QStringLiteral("t")));
}

// ---------------------------------------------------------------------------------------------------------
// Change tracking and the idle read-lock reset
// ---------------------------------------------------------------------------------------------------------

TEST_F(TConnectionTest, ChangeTrackingSeesEveryMoveAcrossTransactions) {
  auto Db = Make(QStringLiteral("track.db"));
  Db->CreateDatabase(0, 4096, QString(), QByteArray());
  // With this conflict rule a duplicate does more than fail: SQLite rolls the whole transaction
  // back by itself. The last part of the test needs a transaction that ends without a COMMIT or
  // ROLLBACK statement.
  Db->Execute(QStringLiteral("create table t(x unique on conflict rollback)"));
  auto Other = Make(QStringLiteral("track.db"));
  Other->SetConnected(true);
  int Changes = 0;
  Db->SetOnChange(TNotifyEvent(nullptr, nullptr, [&](QObject *) { ++Changes; }));

  // Inside a transaction: every row change, and a schema change among row changes.
  Db->Execute(QStringLiteral("begin; insert into t values(1); insert into t values(2)"));
  // Two inserts, two notifications: the event is raised for each changing statement and does not
  // wait for the commit.
  EXPECT_EQ(Changes, 2);
  const QString Schema = Db->SchemaVersion();
  // The entry is only a marker. If it is gone after the next script, the schema change emptied the
  // cache, even though a row change followed in the same script.
  Db->DDLCache().insert(QStringLiteral("k"), QStringLiteral("v"));
  Db->Execute(QStringLiteral("create table u(y); insert into t values(3)"));
  EXPECT_NE(Db->SchemaVersion(), Schema);
  EXPECT_TRUE(Db->DDLCache().isEmpty());
  EXPECT_EQ(Changes, 4);
  Db->Execute(QStringLiteral("commit"));

  // Another connection's commit shows at the next statement, outside a transaction and in a new one.
  const QString Data = Db->DataVersion();
  Other->Execute(QStringLiteral("insert into t values(10)"));
  // This statement meets two changes at once, the other connection's commit and its own new table,
  // and still raises one notification: the count goes from 4 to 5.
  Db->Execute(QStringLiteral("create table v(z)"));
  EXPECT_NE(Db->DataVersion(), Data);
  EXPECT_EQ(Changes, 5);
  // A failing statement that ends the transaction by itself; the next transaction sees what came between.
  Db->Execute(QStringLiteral("begin; insert into t values(20)"));
  // The value 20 is already in the unique column, so the insert fails and the transaction is gone.
  // The connection has to notice this without having run a rollback of its own.
  EXPECT_ANY_THROW(Db->Execute(QStringLiteral("insert into t values(20)")));
  EXPECT_FALSE(Db->GetInTransaction());
  const QString Before = Db->DataVersion();
  Other->Execute(QStringLiteral("insert into t values(30)"));
  // The delete matches no row. It is there because a bare begin does not read the file yet; the
  // first statement that does can see the other connection's commit.
  Db->Execute(QStringLiteral("begin; delete from t where x = 99"));
  EXPECT_NE(Db->DataVersion(), Before);
  Db->Execute(QStringLiteral("rollback"));
}

TEST_F(TConnectionTest, ChangeTrackingFiresOnceAndEmptiesTheDDLCache) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  int Changes = 0;
  Db->SetOnChange(TNotifyEvent(nullptr, nullptr, [&](QObject *) { ++Changes; }));
  Db->DDLCache().insert(QStringLiteral("[main].[t]"), QStringLiteral("create table t(x)"));
  Db->Execute(QStringLiteral("create table t(x)"));
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Db->DDLCache().isEmpty());
  // Reading statements leave the counter as it is.
  Db->Execute(QStringLiteral("select * from t; pragma user_version"));
  EXPECT_EQ(Changes, 1);
  Db->DDLCache().insert(QStringLiteral("k"), QStringLiteral("v"));
  // A row change raises the event but keeps the cache, since the stored definitions are still
  // right; the table created above emptied it.
  Db->Execute(QStringLiteral("insert into t values(1)"));
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(Db->TotalChanges(), 1);
  EXPECT_FALSE(Db->DDLCache().isEmpty());

  // The switch counts its calls. After two of them the first Enable below changes nothing, and the
  // second raises one notification for both statements that ran in between, from 2 to 3.
  Db->DisableChangeNotifications();
  Db->DisableChangeNotifications();
  Db->Execute(QStringLiteral("create table u(y)"));
  EXPECT_TRUE(Db->DDLCache().isEmpty()); // also while notifications are off
  Db->Execute(QStringLiteral("insert into u values(1)"));
  Db->EnableChangeNotifications();
  EXPECT_EQ(Changes, 2);
  Db->EnableChangeNotifications();
  EXPECT_EQ(Changes, 3);

  Db->Execute(QStringLiteral("begin; insert into t values(2)"));
  EXPECT_EQ(Db->CommittedChanges(), 0); // only an open and a COMMIT set the committed markers
  Db->Execute(QStringLiteral("commit"));
  // The total of 3 is made up of one row in t, one in u and the one just committed. The first two
  // were stored outside a transaction and left the committed marker at 0 until now.
  EXPECT_EQ(Db->CommittedChanges(), 3);
  EXPECT_EQ(Db->CommittedSchemaVersion(), Db->SchemaVersion());
}

TEST_F(TConnectionTest, OtherProcessesChangesShowInTheDataVersion) {
  auto Db = Make(QStringLiteral("shared.db"));
  Db->CreateDatabase(0, 4096, QString(), QByteArray());
  Db->Execute(QStringLiteral("create table t(x)"));
  const QString Before = Db->GetDataVersion();
  // RunProgram returns after the program has ended, so its insert is committed by the time the
  // version is read again. SQLite changes a connection's data version for commits made by others,
  // not for its own.
  RunProgram(QStringLiteral("sqlite3"), Path(QStringLiteral("shared.db")), QStringLiteral("insert into t values(1);\n"));
  EXPECT_NE(Db->GetDataVersion(), Before);
}

TEST_F(TConnectionTest, IdleReadLockIsResetAfterOneSecond) {
  auto Db = Make(QStringLiteral(":memory:"));
  Db->SetConnected(true);
  Db->Execute(QStringLiteral("create table t(x); insert into t values(1),(2)"));
  auto Handle = Db->CreateSQLHandle(QStringLiteral("select x from t"));
  auto *H = static_cast<TSQLiteSQLHandle *>(Handle.get());
  Db->Prepare(Handle.get());
  // Stands for a grid that has read one row and then stopped: the statement stays open and keeps
  // its read lock. MarkReadLock notes the time from which the idle second is counted.
  H->SetLastSteppedRecNo(1);
  Db->MarkReadLock();
  EXPECT_GT(Db->GetLastLockTime(), 0);
  QDeadlineTimer Deadline(20000);
  // The reset needs a running event loop, so the events are processed in short turns. The 20
  // seconds are only a limit for slow machines; the loop ends as soon as the lock time is back at
  // 0.
  while (Db->GetLastLockTime() != 0 && !Deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(Db->GetLastLockTime(), 0);
  EXPECT_EQ(H->LastSteppedRecNo(), 0);
  // The statement has been rewound but not thrown away: it is still compiled and can be stepped
  // again from its first row.
  EXPECT_TRUE(Handle->Prepared());
  // A statement other than a SELECT resets open statements first.
  H->SetLastSteppedRecNo(3);
  Db->Execute(QStringLiteral("insert into t values(3)"));
  EXPECT_EQ(H->LastSteppedRecNo(), 0);
  // Handles outlive their connection without touching the engine again.
  Db.reset();
  // The handle is still alive after its connection is gone. It may not claim to be prepared and
  // point to a database at the same time.
  EXPECT_FALSE(Handle->Prepared() && H->Database());
}

// ---------------------------------------------------------------------------------------------------------
// Backup
// ---------------------------------------------------------------------------------------------------------

TEST_F(TConnectionTest, BackupReportsProgressAndNeverReportsACancelledCopyAsDone) {
  auto Db = Make(QStringLiteral("src.db"));
  Db->CreateDatabase(0, 1024, QString(), QByteArray());
  Db->Execute(QStringLiteral("create table t(x); insert into t values(zeroblob(800))"));
  // A page of 1024 bytes has room for just one row with an 800-byte blob, so the file grows in
  // small steps and can be brought to exactly 12 pages, which the next line insists on.
  while (Db->GetStringValue(QStringLiteral("pragma page_count")).toInt() < 12)
    Db->Execute(QStringLiteral("insert into t values(zeroblob(800))"));
  ASSERT_EQ(Db->GetStringValue(QStringLiteral("pragma page_count")), QStringLiteral("12"));
  QList<QPair<int, int>> Seen;
  EXPECT_EQ(Db->Backup(Path(QStringLiteral("copy.db")),
                       [&](int Remaining, int PageCount, bool &) { Seen.append({Remaining, PageCount}); }),
            0);
  // The copy moves five pages at a time and reports after each step: 12 - 5 leaves 7, 7 - 5 leaves
  // 2, and the last step leaves 0. Changing the step or the page count changes this list.
  EXPECT_EQ(Seen, (QList<QPair<int, int>>{{7, 12}, {2, 12}, {0, 12}}));

  // Cancelled at the first report, the copy answers 4, SQLITE_ABORT, and not the 0 of a finished
  // one. The incomplete file is removed.
  EXPECT_EQ(Db->Backup(Path(QStringLiteral("cancelled.db")), [](int, int, bool &Cancel) { Cancel = true; }), 4);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("cancelled.db"))));

  // A destination another process keeps locked is retried until the caller gives up; the file it held stays.
  QProcess Holder;
  Holder.start(QStringLiteral("sqlite3"), {Path(QStringLiteral("copy.db"))});
  ASSERT_TRUE(Holder.waitForStarted());
  Holder.write("begin exclusive;\ndelete from t;\n.print locked\n");
  QDeadlineTimer Deadline(30000);
  QByteArray Out;
  while (!Out.contains("locked") && !Deadline.hasExpired() && Holder.waitForReadyRead(1000))
    Out += Holder.readAllStandardOutput();
  ASSERT_TRUE(Out.contains("locked"));
  int Calls = 0;
  // The progress call also comes while the destination is locked and nothing can be copied, which
  // gives the caller a way out. Here it gives up at the third call; since the file existed before,
  // it must not be deleted.
  EXPECT_EQ(Db->Backup(Path(QStringLiteral("copy.db")), [&](int, int, bool &Cancel) { Cancel = ++Calls == 3; }), 4);
  EXPECT_EQ(Calls, 3);
  // The rollback undoes the program's delete, so that the comparison of the row counts below sees
  // the content of the first backup.
  Holder.write("rollback;\n.quit\n");
  Holder.closeWriteChannel();
  Holder.waitForFinished(30000);
  auto Copy = Make(QStringLiteral("copy.db"));
  Copy->SetConnected(true);
  EXPECT_EQ(Copy->GetStringValue(QStringLiteral("select count(*) from t")),
            Db->GetStringValue(QStringLiteral("select count(*) from t")));
}

TEST_F(TConnectionTest, BackupInsideOwnWriteTransactionIsRefusedAndBusyEndsWithTheTimeout) {
  auto Db = Make(QStringLiteral("src.db"));
  Db->CreateDatabase(0, 1024, QString(), QByteArray());
  Db->Execute(QStringLiteral("create table t(x); insert into t values(1)"));
  const QString Kept = Path(QStringLiteral("kept.db"));
  {
    // The file is no database, so its text makes any write to it visible. It stands for an
    // existing destination that a refused backup must leave alone.
    QFile File(Kept);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("not touched");
  }
  int Calls = 0;
  const TProgressProc Count = [&](int, int, bool &) { ++Calls; };

  // The engine would answer busy for as long as the transaction lasts: refused before any copying.
  Db->Execute(QStringLiteral("begin; insert into t values(2)"));
  // Tried with a destination that does not exist and with one that does: the first may not be
  // created, the second may not be changed. The counter shows that the copy was not even begun.
  for (const QString &Target : {Path(QStringLiteral("new.db")), Kept}) {
    SCOPED_TRACE(Target.toStdString());
    EXPECT_EQ(PlainMessage([&] { Db->Backup(Target, Count); }),
              QStringLiteral("Cannot backup the database while it has uncommitted changes: commit or roll back the "
                             "transaction first"));
  }
  EXPECT_EQ(Calls, 0);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("new.db"))));
  {
    QFile File(Kept);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), QByteArray("not touched"));
  }
  Db->Commit();
  EXPECT_EQ(Db->Backup(Path(QStringLiteral("new.db")), Count), 0);
  EXPECT_GT(Calls, 0);
  auto Copy = Make(QStringLiteral("new.db"));
  Copy->SetConnected(true);
  EXPECT_EQ(Copy->GetStringValue(QStringLiteral("select group_concat(x) from t")), QStringLiteral("1,2"));

  // A read transaction does not hold the copy up.
  Db->Execute(QStringLiteral("begin; select count(*) from t"));
  // An empty progress function is allowed; the copy then runs without reports.
  EXPECT_EQ(Db->Backup(Path(QStringLiteral("read.db")), TProgressProc()), 0);
  Db->Rollback();

  // Another connection that keeps the destination locked makes the copy give up after the busy timeout with
  // the engine's busy error; the database it holds stays as it was.
  Copy->Execute(QStringLiteral("begin exclusive; insert into t values(3)"));
  // Applies to the connection that makes the backup: its own busy timeout limits how long the copy
  // waits for the destination.
  Db->Execute(QStringLiteral("pragma busy_timeout = 100"));
  Calls = 0;
  ESQLiteException E = Catch([&] { Db->Backup(Path(QStringLiteral("new.db")), Count); });
  // Code 5 is SQLITE_BUSY. Giving up through the timeout raises an exception, while a cancel by
  // the caller is a return value of 4; the two endings must stay distinguishable.
  EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("5"));
  EXPECT_EQ(E.Message(), QStringLiteral("The database file is locked"));
  EXPECT_EQ(E.GetParam(QStringLiteral("Database Alias")), QStringLiteral("TestAlias"));
  EXPECT_GT(Calls, 0);
  Copy->Rollback();
  EXPECT_EQ(Copy->GetStringValue(QStringLiteral("select group_concat(x) from t")), QStringLiteral("1,2"));

  // A source another connection keeps locked while it writes: the same error, and the destination this copy
  // created is not left behind.
  auto Writer = Make(QStringLiteral("src.db"));
  Writer->SetConnected(true);
  Writer->Execute(QStringLiteral("begin exclusive; insert into t values(4)"));
  E = Catch([&] { Db->Backup(Path(QStringLiteral("fresh.db")), TProgressProc()); });
  EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("5"));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("fresh.db"))));
  // The pattern also catches companions such as a journal, whose names begin with that of the
  // database.
  EXPECT_EQ(QDir(Dir.path()).entryList({QStringLiteral("fresh.db*")}, QDir::Files), QStringList());
  Writer->Rollback();
}

// ---------------------------------------------------------------------------------------------------------
// A newcomer's session from start to end
// ---------------------------------------------------------------------------------------------------------

TEST_F(TConnectionTest, NewcomersSessionEndToEnd) {
  auto Db = Make(QStringLiteral("shop.db"));
  Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  Db->Execute(QStringLiteral("create table customer(id integer primary key, name text not null);\n"
                             "create table orders(id integer primary key, customer integer references customer(id), "
                             "total real)"));
  // One parameter object serves three runs: the loop replaces its value each time, and every run
  // must bind the current one. The names read from the copy at the end, Ann,Bob,Cy, confirm it.
  TParams Params;
  Params.CreateParam(ftString, QStringLiteral(":name"), ptInput);
  for (const char *Name : {"Ann", "Bob", "Cy"}) {
    Params.Items(0)->SetAsString(QString::fromUtf8(Name));
    Db->Execute(QStringLiteral("insert into customer(name) values(:name)"), &Params);
  }
  Db->Execute(QStringLiteral("insert into orders(customer, total) values(?, ?)"), QVariantList{2, 9.5});
  // The row id belongs to the latest insert, the first row of orders, and not to the third
  // customer before it.
  EXPECT_EQ(Db->GetLastInsertRowID(), 1);
  {
    auto Other = Make(QStringLiteral("archive.db"));
    Other->CreateDatabase(0, 4096, QString(), QByteArray());
  }
  Db->Attach(Path(QStringLiteral("archive.db")), QStringLiteral("archive"), QByteArray());
  Db->Execute(QStringLiteral("create table archive.old_orders as select * from orders"));
  // Rolling back to a savepoint undoes the delete but leaves the savepoint in place, which is why
  // the release follows. After the commit the order is still there and the stack is empty.
  Db->Execute(QStringLiteral("begin;\n"
                             "savepoint cleanup;\n"
                             "delete from orders;\n"
                             "rollback to cleanup;\n"
                             "release cleanup;\n"
                             "commit;"));
  EXPECT_EQ(Db->SavepointCount(), 0);
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from orders")), QStringLiteral("1"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma foreign_keys")), QStringLiteral("1"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("pragma encoding")), QStringLiteral("UTF-8"));
  EXPECT_EQ(Db->GetStringValue(QStringLiteral("select count(*) from archive.old_orders")), QStringLiteral("1"));
  EXPECT_EQ(Db->Backup(Path(QStringLiteral("shop-copy.db")), TProgressProc()), 0);
  EXPECT_TRUE(Db->GetConnected());

  auto Copy = Make(QStringLiteral("shop-copy.db"));
  Copy->SetConnected(true);
  EXPECT_EQ(Copy->GetStringValue(QStringLiteral("select group_concat(name) from customer order by id")),
            QStringLiteral("Ann,Bob,Cy"));
  EXPECT_EQ(Copy->GetStringValue(QStringLiteral("select total from orders where customer = 2")), QStringLiteral("9.5"));
  EXPECT_EQ(Copy->IntegrityCheck(), QStringLiteral("ok\r\n"));
}

} // namespace
