// The six file kinds: extensions in any letter case, names whose folders hold dots, and the database test by
// known extension, by the user's registrations of the program and by the file's first bytes.
#include "Tessera.FileKinds.h"

#include "Orlo.SQLite3.Driver.h"
#include "Orlo.System.RegFileType.h"
#include "Orlo.System.StartupFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs each predicate over full paths and bare names. Only the last suffix of the file name
// counts: a.sql.bak is not an SQL file, and the dot in /tmp/x.sql/readme belongs to the folder.
TEST(FileKinds, ExtensionPredicates) {
  using TPredicate = bool (*)(const QString &);
  struct Case {
    // Shown only in the trace of a failing case; it has no effect on the check.
    const char *Name;
    TPredicate Predicate;
    QString FileName;
    bool Expected;
  };
  const Case Cases[] = {
      {"SQLLowerCase", IsSQLFile, QStringLiteral("/tmp/a.sql"), true},
      {"SQLUpperCase", IsSQLFile, QStringLiteral("/tmp/A.SQL"), true},
      {"SQLWithFurtherExtension", IsSQLFile, QStringLiteral("/tmp/a.sql.bak"), false},
      {"SQLWithoutFolder", IsSQLFile, QStringLiteral("query.Sql"), true},
      {"SQLFolderOnly", IsSQLFile, QStringLiteral("/tmp/x.sql/readme"), false},
      {"SQLWithoutDot", IsSQLFile, QStringLiteral("/tmp/sql"), false},
      {"Pas", IsPasFile, QStringLiteral("/s/script.PAS"), true},
      {"PasNotLua", IsPasFile, QStringLiteral("/s/script.lua"), false},
      {"Lua", IsLuaFile, QStringLiteral("/s/script.Lua"), true},
      {"CSV", IsCSVFile, QStringLiteral("/d/data.CSV"), true},
      {"CSVNotTSV", IsCSVFile, QStringLiteral("/d/data.tsv"), false},
      {"TSV", IsTSVFile, QStringLiteral("/d/data.tsv"), true},
      {"TSVDotOnly", IsTSVFile, QStringLiteral("/d/."), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Predicate(C.FileName), C.Expected);
  }
}

namespace {

// Gives each test its own XDG folders and program path, so that registrations made on the machine
// running the tests cannot change the answers of IsDatabaseFile.
class FileKindsDatabase : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Root.isValid());
    DataHome = std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_HOME", Root.filePath(QStringLiteral("data")).toUtf8());
    ConfigHome =
        std::make_unique<TestSupport::TScopedEnv>("XDG_CONFIG_HOME", Root.filePath(QStringLiteral("config")).toUtf8());
    Exe = Root.filePath(QStringLiteral("bin/TesseraMeridian"));
    ASSERT_TRUE(TestSupport::WriteFile(Exe, "#!/bin/sh\n"));
    SetExecutableFileName(Exe);
  }
  void TearDown() override { SetExecutableFileName(QString()); }

  // Uses EXPECT because ASSERT cannot leave a function that returns a value; after a failed write
  // the test goes on with the path.
  QString Write(const QString &Name, const QByteArray &Content) {
    const QString Path = Root.filePath(Name);
    EXPECT_TRUE(TestSupport::WriteFile(Path, Content));
    return Path;
  }

  /// A real database file made by the sqlite3 program.
  QString MakeDatabase(const QString &Name) {
    const QString Path = Root.filePath(Name);
    // Needs sqlite3 on the search path; a program that cannot be started gives a negative result
    // and fails here. Creating a table matters, because SQLite writes the header only once there
    // is something to store.
    EXPECT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {Path, QStringLiteral("create table t(a);")}), 0);
    return Path;
  }

  QTemporaryDir Root;
  QString Exe;
  std::unique_ptr<TestSupport::TScopedEnv> DataHome;
  std::unique_ptr<TestSupport::TScopedEnv> ConfigHome;
};

} // namespace

TEST_F(FileKindsDatabase, KnownExtensionsHeaderAndRegistrations) {
  // The name has no extension, so only the header can identify this file.
  const QString Database = MakeDatabase(QStringLiteral("nameless"));
  // The helper only records a failure, so the test stops here instead of running the cases without
  // their sample file.
  ASSERT_TRUE(QFile::exists(Database));
  // A near miss: real files begin with "SQLite format 3", so a check that compared only the first
  // words would accept this text.
  const QString Text = Write(QStringLiteral("notes.txt"), "SQLite format 2 is not it\n");
  const QString Empty = Write(QStringLiteral("empty.data"), QByteArray());
  const QString KnownEmpty = Write(QStringLiteral("empty.SQLite"), QByteArray());
  const QString DottedFolder = Root.filePath(QStringLiteral("dir.db3/plain"));
  // QFile::copy does not create folders, so this one must exist before the copy below.
  ASSERT_TRUE(QDir(Root.path()).mkdir(QStringLiteral("dir.db3")));
  ASSERT_TRUE(QFile::copy(Database, DottedFolder));
  const QString TextInDottedFolder = Write(QStringLiteral("dir.db3/readme"), "hello");

  struct Case {
    const char *Name;
    QString FileName;
    bool Expected;
  };
  // The answer comes in two steps. A known extension settles it without reading, so an empty or
  // missing file still counts; otherwise the first bytes decide. A folder named dir.db3 gives its
  // files no extension, so the copied database passes by its header and the text beside it does
  // not.
  const Case Cases[] = {
      {"HeaderWithoutExtension", Database, true},
      {"TextFile", Text, false},
      {"EmptyWithOtherExtension", Empty, false},
      {"KnownExtensionNeverRead", KnownEmpty, true},
      {"KnownExtensionMissingFile", Root.filePath(QStringLiteral("missing.db")), true},
      {"MissingFileWithoutExtension", Root.filePath(QStringLiteral("missing")), false},
      {"DottedFolderHeaderDecides", DottedFolder, true},
      {"DottedFolderTextIsNotADatabase", TextInDottedFolder, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsDatabaseFile(C.FileName), C.Expected);
  }

  // An extension the user associated with this program makes even an empty file a database; one associated
  // with another type does not.
  EXPECT_FALSE(IsDatabaseFile(Empty));
  // Registered only after the case loop, where the empty .data file is still expected to be
  // refused.
  RegisterFileType(QStringLiteral(".data"), QStringLiteral("sqlitedb"), QStringLiteral("D"), QString(), Exe);
  RegisterFileType(QStringLiteral(".other"), QStringLiteral("foreign"), QStringLiteral("D"), QString(), Exe);
  EXPECT_TRUE(IsDatabaseFile(Empty));
  // On a file system that respects letter case no such file exists, so the registration alone must
  // decide, whatever the case of the extension.
  EXPECT_TRUE(IsDatabaseFile(Root.filePath(QStringLiteral("EMPTY.DATA"))));
  // This extension is registered for the same program, but under another type name, and that is
  // not enough.
  EXPECT_FALSE(IsDatabaseFile(Write(QStringLiteral("x.other"), QByteArray())));
}
