/*
 * Checks how file extensions are registered for a program under the XDG folder rules: which
 * extension texts are valid, how a program path is written into and read back from an Exec value,
 * and which files come and go with a registration. The fixture points four XDG variables at
 * folders inside one temporary folder and puts a small script there to act as the program, so a
 * fixture test begins with nothing registered. Most tests call RegisterFileType or
 * UnregisterFileType and then look at the result through the written files, through
 * GetRegisteredExtensions, or through the xdg-mime tool. The tests that need an external tool skip
 * that part where it is not installed.
 */
#include "Orlo.System.RegFileType.h"

#include "Platform.SysUtils.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Private XDG data and config folders and a program file to register, for one test.
class RegFileType : public ::testing::Test {
protected:
  // The variables have to be set before the first call that looks up an XDG folder. Every path
  // used here hangs from FRoot, so the test stops at once if the temporary folder could not be
  // made.
  void SetUp() override {
    ASSERT_TRUE(FRoot.isValid());
    FDataHome = std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_HOME", DataHome().toUtf8());
    FConfigHome = std::make_unique<TestSupport::TScopedEnv>("XDG_CONFIG_HOME", ConfigHome().toUtf8());
    // The system's folders stand in private ones: what other programs installed system-wide is not the test's.
    FDataDirs = std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_DIRS", SystemData().toUtf8());
    FConfigDirs = std::make_unique<TestSupport::TScopedEnv>("XDG_CONFIG_DIRS", SystemConfig().toUtf8());
    Exe = MakeProgram(QStringLiteral("bin/TesseraMeridian"));
  }

  QString DataHome() const { return FRoot.filePath(QStringLiteral("data")); }
  QString ConfigHome() const { return FRoot.filePath(QStringLiteral("config")); }
  QString SystemData() const { return FRoot.filePath(QStringLiteral("system/share")); }
  QString SystemConfig() const { return FRoot.filePath(QStringLiteral("system/xdg")); }
  QString Data(const QString &Relative) const { return DataHome() + QLatin1Char('/') + Relative; }
  QString MimeAppsList() const { return ConfigHome() + QStringLiteral("/mimeapps.list"); }

  // Writes a script that does nothing but succeed and gives its owner the right to run it. A
  // failed write is reported with EXPECT_TRUE, because the ASSERT macros return without a value
  // and cannot be used in a function that returns one.
  QString MakeProgram(const QString &Relative) const {
    const QString Path = FRoot.filePath(Relative);
    EXPECT_TRUE(TestSupport::WriteFile(Path, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return Path;
  }

  QString ReadText(const QString &Path) const { return QString::fromUtf8(TestSupport::ReadFile(Path)); }

  // The list starts with an entry that must vanish: a GetRegisteredExtensions that only appended
  // would leave "stale" in it, and each comparison with an expected list would fail.
  QStringList Registered(const QString &Program) const {
    QStringList List{QStringLiteral("stale")};
    GetRegisteredExtensions(List, Program);
    return List;
  }

  // Declared before the environment holders, so it is destroyed after them and the folder still
  // exists while the variables point into it.
  QTemporaryDir FRoot;
  QString Exe;

private:
  // Held through pointers because the values depend on FRoot, which is checked in SetUp before any
  // of them is made.
  std::unique_ptr<TestSupport::TScopedEnv> FDataHome;
  std::unique_ptr<TestSupport::TScopedEnv> FConfigHome;
  std::unique_ptr<TestSupport::TScopedEnv> FDataDirs;
  std::unique_ptr<TestSupport::TScopedEnv> FConfigDirs;
};

/// What `xdg-mime query default` answers for MimeType in the test's XDG folders, or std::nullopt without
/// xdg-mime.
std::optional<QString> XdgMimeDefault(const QString &MimeType) {
  const QString Program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  // A missing tool has its own answer, so that callers can tell it from an empty string, which
  // means that the type has no default program.
  if (Program.isEmpty())
    return std::nullopt;
  QProcess Process;
  // The child starts from a copy of the current environment and thereby gets the XDG folders the
  // fixture has set.
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  // The generic desktop reads mimeapps.list itself; a desktop session's own tool would not look there.
  Environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
  // DE is removed too, so that a value inherited from the running session has no say in which
  // desktop the tool assumes.
  Environment.remove(QStringLiteral("DE"));
  Process.setProcessEnvironment(Environment);
  Process.start(Program, {QStringLiteral("query"), QStringLiteral("default"), MimeType});
  EXPECT_TRUE(Process.waitForFinished(60000));
  // Trimming takes off the line break after the answer, so the result compares directly with a
  // desktop file name, and no answer becomes an empty string.
  return QString::fromUtf8(Process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(FileExtensions, AcceptOnlyLettersDigitsAndFewMarks) {
  struct Case {
    const char *Name;
    QString Extension;
    bool Valid;
  };
  // A valid extension is one leading dot and at least one more character. Letters are accepted in
  // both cases but only from ASCII, so the two UTF-8 bytes that form an accented e make the last
  // row invalid.
  const Case Cases[] = {
      {"Plain", QStringLiteral(".db"), true},
      {"Marks", QStringLiteral(".my_db+x-1"), true},
      {"Upper", QStringLiteral(".SQLITE"), true},
      {"NoDot", QStringLiteral("db"), false},
      {"DotOnly", QStringLiteral("."), false},
      {"TwoDots", QStringLiteral("..db"), false},
      {"Pipe", QStringLiteral(".db|*.exe"), false},
      {"Semicolon", QStringLiteral(".db;x"), false},
      {"Slash", QStringLiteral("./db"), false},
      {"Blank", QStringLiteral(".d b"), false},
      {"NonAscii", QString::fromUtf8(".d\xC3\xA9"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsValidFileExtension(C.Extension), C.Valid);
  }
}

// The path passes through two layers of escaping. DesktopExecArgument doubles percent signs, and
// puts quotes around the path and backslashes before special characters where needed;
// EscapeDesktopString then escapes the whole value for the desktop file. The one backslash in
// /x/a\b thus becomes two after the first step and four after the second. A line break stays as it
// is in the first step and is turned into \n in the second.
TEST(DesktopEntryExec, QuotesAndEscapesThePathAndReadsItBack) {
  struct Case {
    const char *Name;
    QString Path;
    QString Argument;
    QString Written;
  };
  const Case Cases[] = {
      {"Plain", QStringLiteral("/opt/tm/prog"), QStringLiteral("/opt/tm/prog"), QStringLiteral("/opt/tm/prog %f")},
      {"Percent", QStringLiteral("/opt/100%/prog"), QStringLiteral("/opt/100%%/prog"),
       QStringLiteral("/opt/100%%/prog %f")},
      {"Blank", QStringLiteral("/opt/my tm/prog"), QStringLiteral("\"/opt/my tm/prog\""),
       QStringLiteral("\"/opt/my tm/prog\" %f")},
      {"QuoteAndDollar", QStringLiteral("/x/\"a\"$b`c"), QStringLiteral("\"/x/\\\"a\\\"\\$b\\`c\""),
       QStringLiteral("\"/x/\\\\\"a\\\\\"\\\\$b\\\\`c\" %f")},
      {"Backslash", QStringLiteral("/x/a\\b"), QStringLiteral("\"/x/a\\\\b\""), QStringLiteral("\"/x/a\\\\\\\\b\" %f")},
      {"SemicolonAndLineBreak", QStringLiteral("/x/a;b\nc"), QStringLiteral("\"/x/a;b\nc\""),
       QStringLiteral("\"/x/a;b\\nc\" %f")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(DesktopExecArgument(C.Path), C.Argument);
    // The field code is added after the path has been turned into an argument; added earlier, its
    // percent sign would be doubled and it would no longer stand for the opened file.
    const QString Written = EscapeDesktopString(DesktopExecArgument(C.Path) + QStringLiteral(" %f"));
    EXPECT_EQ(Written, C.Written);
    // Reading back must undo both layers in reverse order and leave out the %f.
    EXPECT_EQ(DesktopExecProgram(Written), C.Path);
  }
}

TEST_F(RegFileType, RegisterWritesPackagesDesktopEntryAndDefault) {
  // The file already holds a comment and another program's association, which lets the comparison
  // further down show that both survive the rewrite.
  ASSERT_TRUE(TestSupport::WriteFile(MimeAppsList(), "# mine\n[Default Applications]\ntext/plain=editor.desktop;\n"));
  RegisterFileType(QStringLiteral(".db"), QStringLiteral("sqlitedb"), QStringLiteral("SQLite <Database> & co"),
                   QStringLiteral("tessera-meridian"), Exe);

  // The database files' type is the standard one: a glob is added to it, its own description stays.
  const QString Extension = ReadText(Data(QStringLiteral("mime/packages/orlo-extension-db.xml")));
  EXPECT_TRUE(Extension.contains(QStringLiteral("<mime-type type=\"application/vnd.sqlite3\">")))
      << Extension.toStdString();
  // The weight of 60 is higher than the default of 50 in the shared MIME database, so this glob
  // wins over an unweighted one for the same pattern.
  EXPECT_TRUE(Extension.contains(QStringLiteral("<glob pattern=\"*.db\" weight=\"60\"/>")));
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("mime/packages/orlo-filetype-sqlitedb.xml"))));

  // A desktop entry is not XML, so the description keeps its angle brackets and ampersand. The
  // name comes from the program's file name. The expected Exec value has no quotes, which requires
  // a temporary path without blanks or other characters that need quoting.
  const QString Entry = ReadText(Data(QStringLiteral("applications/orlo-filetype-sqlitedb.desktop")));
  EXPECT_EQ(Entry, QStringLiteral("[Desktop Entry]\nType=Application\nName=TesseraMeridian\n"
                                  "Comment=SQLite <Database> & co\nIcon=tessera-meridian\nExec=%1 %f\n"
                                  "MimeType=application/vnd.sqlite3;\nNoDisplay=true\nTerminal=false\n")
                       .arg(Exe));
  // The new line goes to the top of the existing group, and the group that was missing is added at
  // the end after a blank line.
  EXPECT_EQ(ReadText(MimeAppsList()),
            QStringLiteral("# mine\n[Default Applications]\napplication/vnd.sqlite3=orlo-filetype-sqlitedb.desktop;\n"
                           "text/plain=editor.desktop;\n\n[Added Associations]\n"
                           "application/vnd.sqlite3=orlo-filetype-sqlitedb.desktop;\n"));
  // The file mime/globs2 is generated by update-mime-database from the packages, so it can be
  // checked only where that tool exists. The name application/x-sqlitedb would appear there if the
  // type were treated as one of the program's own.
  if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
    EXPECT_TRUE(ReadText(Data(QStringLiteral("mime/globs2"))).contains(QStringLiteral("application/vnd.sqlite3:*.db")));
    EXPECT_FALSE(ReadText(Data(QStringLiteral("mime/globs2"))).contains(QStringLiteral("application/x-sqlitedb")));
  }
  EXPECT_EQ(Registered(Exe), QStringList{QStringLiteral(".db")});

  // A type of the program's own gets its description and icon.
  RegisterFileType(QStringLiteral(".tmx"), QStringLiteral("tmexport"), QStringLiteral("Export <1> & co"),
                   QStringLiteral("tessera-meridian"), Exe);
  // Here the description stands in XML, so the same kind of text must come out escaped: "<1> & co"
  // becomes "&lt;1&gt; &amp; co".
  const QString Type = ReadText(Data(QStringLiteral("mime/packages/orlo-filetype-tmexport.xml")));
  EXPECT_TRUE(Type.contains(QStringLiteral("<mime-type type=\"application/x-tmexport\">"))) << Type.toStdString();
  EXPECT_TRUE(Type.contains(QStringLiteral("<comment>Export &lt;1&gt; &amp; co</comment>"))) << Type.toStdString();
  EXPECT_TRUE(Type.contains(QStringLiteral("<icon name=\"tessera-meridian\"/>")));
}

TEST_F(RegFileType, ExtensionSpellingsAndAutomaticTypeName) {
  // An empty extension, one made of dots only, and an empty program path are each ignored without
  // an exception.
  RegisterFileType(QString(), QStringLiteral("sqlitedb"), QStringLiteral("D"), QString(), Exe);
  RegisterFileType(QStringLiteral(".."), QStringLiteral("sqlitedb"), QStringLiteral("D"), QString(), Exe);
  RegisterFileType(QStringLiteral(".db"), QStringLiteral("sqlitedb"), QStringLiteral("D"), QString(), QString());
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("mime")))) << "nothing to register, nothing written";
  EXPECT_FALSE(QFileInfo::exists(MimeAppsList()));

  struct Case {
    const char *Name;
    QString Extension;
  };
  // Leading dots are brought down to one before the extension is used, so all three spellings
  // register ".db", although IsValidFileExtension itself refuses "db" and "..db". With no type
  // name given, the name is built from the extension: "db" gives db_auto_file and the MIME type
  // application/x-db_auto_file.
  const Case Cases[] = {
      {"Bare", QStringLiteral("db")}, {"Dotted", QStringLiteral(".db")}, {"TwoDots", QStringLiteral("..db")}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    RegisterFileType(C.Extension, QString(), QStringLiteral("D"), QString(), Exe);
    EXPECT_TRUE(ReadText(Data(QStringLiteral("mime/packages/orlo-extension-db.xml")))
                    .contains(QStringLiteral("type=\"application/x-db_auto_file\"")));
    EXPECT_TRUE(QFileInfo::exists(Data(QStringLiteral("applications/orlo-filetype-db_auto_file.desktop"))));
    EXPECT_EQ(Registered(Exe), QStringList{QStringLiteral(".db")});
    // Unregistering at the end of each round empties the folders again; otherwise the next
    // spelling could pass on files left by the one before.
    UnregisterFileType(C.Extension);
    EXPECT_EQ(Registered(Exe), QStringList());
  }
}

// Type names become part of file names and of lines in the written files. A slash could therefore
// lead out of the folder, and a line break could add a key such as Exec to the desktop entry.
TEST_F(RegFileType, RejectsExtensionsAndTypeNamesThatCouldInjectText) {
  struct Case {
    const char *Name;
    QString Extension;
    QString TypeName;
    QString Message;
  };
  const Case Cases[] = {
      {"FilterBreaker", QStringLiteral(".db|*.*"), QStringLiteral("sqlitedb"),
       QStringLiteral("Invalid file extension \".db|*.*\"")},
      {"PathInExtension", QStringLiteral(".x/../../y"), QStringLiteral("sqlitedb"),
       QStringLiteral("Invalid file extension \".x/../../y\"")},
      {"TypeWithSlash", QStringLiteral(".db"), QStringLiteral("../evil"),
       QStringLiteral("Invalid file type name \"../evil\"")},
      {"TypeWithNewline", QStringLiteral(".db"), QStringLiteral("a\nExec=rm"),
       QStringLiteral("Invalid file type name \"a\nExec=rm\"")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      RegisterFileType(C.Extension, C.TypeName, QStringLiteral("D"), QString(), Exe);
      // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave the test.
      ADD_FAILURE() << "no exception";
    } catch (const EArgumentException &E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  // The checks come before any writing, so a refused call leaves not even a folder behind.
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("mime"))));
}

TEST_F(RegFileType, UnregisterKeepsTheTypeWhileOtherExtensionsUseIt) {
  for (const QString &Extension : {QStringLiteral(".db"), QStringLiteral(".sqlite")})
    RegisterFileType(Extension, QStringLiteral("sqlitedb"), QStringLiteral("SQLite Database"), QString(), Exe);
  ASSERT_EQ(Registered(Exe), (QStringList{QStringLiteral(".db"), QStringLiteral(".sqlite")}));

  // Only the package of this extension goes. The desktop entry and the default stay, because
  // .sqlite still leads to the same type.
  UnregisterFileType(QStringLiteral(".db"));
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("mime/packages/orlo-extension-db.xml"))));
  EXPECT_TRUE(QFileInfo::exists(Data(QStringLiteral("applications/orlo-filetype-sqlitedb.desktop"))));
  EXPECT_TRUE(ReadText(MimeAppsList()).contains(QStringLiteral("application/vnd.sqlite3=orlo-filetype-sqlitedb")));
  EXPECT_EQ(Registered(Exe), QStringList{QStringLiteral(".sqlite")});

  // Removing an extension a second time, or one that was never registered, changes nothing and
  // raises no error. The third call takes away the last extension of the type, and with it the
  // desktop entry and the associations.
  UnregisterFileType(QStringLiteral(".db"));
  UnregisterFileType(QStringLiteral(".unknown"));
  UnregisterFileType(QStringLiteral(".sqlite"));
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("applications/orlo-filetype-sqlitedb.desktop"))));
  EXPECT_FALSE(ReadText(MimeAppsList()).contains(QStringLiteral("sqlitedb"))) << ReadText(MimeAppsList()).toStdString();
  EXPECT_EQ(Registered(Exe), QStringList());

  // A type of the program's own goes with its last extension too.
  RegisterFileType(QStringLiteral(".tmx"), QStringLiteral("tmexport"), QStringLiteral("D"), QString(), Exe);
  UnregisterFileType(QStringLiteral(".tmx"));
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("mime/packages/orlo-filetype-tmexport.xml"))));
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("applications/orlo-filetype-tmexport.desktop"))));
}

TEST_F(RegFileType, FindsOnlyExtensionsThatOpenWithThisExactProgram) {
  // Blanks, quotes, a dollar sign and a percent sign in the path make the lookup depend on Exec
  // values being unescaped exactly as they were escaped.
  const QString Odd = MakeProgram(QStringLiteral("my bin/Tessera \"$x\" 100%"));
  RegisterFileType(QStringLiteral(".db3"), QStringLiteral("sqlitedb"), QStringLiteral("D"), QString(), Odd);
  RegisterFileType(QStringLiteral(".other"), QStringLiteral("othertype"), QStringLiteral("D"), QString(),
                   MakeProgram(QStringLiteral("bin/Other")));
  // A package of another origin that maps an upper-case glob and a malformed one to the program's type.
  ASSERT_TRUE(TestSupport::WriteFile(
      Data(QStringLiteral("mime/packages/aaa-foreign.xml")),
      "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "<mime-type type=\"application/vnd.sqlite3\"><glob pattern=\"*.DB3\"/><glob pattern=\"*.s3db\"/>"
      "<glob pattern=\"*.a|b\"/><glob pattern=\"data.*\"/></mime-type>\n</mime-info>\n"));

  // The globs *.db3 and *.DB3 count as one extension, listed once and in the spelling of
  // aaa-foreign.xml. The glob *.a|b is left out because it gives no valid extension, and data.*
  // because it is not a star followed by an extension. The extension .other belongs to a different
  // program.
  EXPECT_EQ(Registered(Odd), (QStringList{QStringLiteral(".DB3"), QStringLiteral(".s3db")}));
  EXPECT_EQ(Registered(FRoot.filePath(QStringLiteral("my bin/../my bin/Tessera \"$x\" 100%"))),
            (QStringList{QStringLiteral(".DB3"), QStringLiteral(".s3db")}))
      << "the same program by another spelling of its path";
  EXPECT_EQ(Registered(FRoot.filePath(QStringLiteral("my bin/tessera \"$x\" 100%"))), QStringList())
      << "paths compare with letter case";
  EXPECT_EQ(Registered(QString()), QStringList());
}

TEST_F(RegFileType, XdgMimeNamesTheProgramAfterRegisteringAndNothingAfterUnregistering) {
  const QString MimeType = FileTypeMimeType(QStringLiteral("sqlitedb"));
  EXPECT_EQ(MimeType, QStringLiteral("application/vnd.sqlite3"));
  RegisterFileType(QStringLiteral(".sqlite"), QStringLiteral("sqlitedb"), QStringLiteral("SQLite Database"), QString(),
                   Exe);
  const std::optional<QString> Registered = XdgMimeDefault(MimeType);
  if (!Registered)
    GTEST_SKIP() << "xdg-mime (package xdg-utils) is not installed; the files were checked by the other tests";
  // The tool answers with the name of the desktop file, which is what FileTypeDesktopId builds
  // from the type name.
  EXPECT_EQ(*Registered, FileTypeDesktopId(QStringLiteral("sqlitedb")));

  UnregisterFileType(QStringLiteral(".sqlite"));
  // The fallback "?" keeps a missing answer from passing as the expected empty one.
  EXPECT_EQ(XdgMimeDefault(MimeType).value_or(QStringLiteral("?")), QString());
}

TEST_F(RegFileType, XdgMimeFollowsTheUserOverAnotherProgramInstalledSystemWide) {
  // Another SQLite program installed for all users, and made the system's default for the type.
  const QString MimeType = FileTypeMimeType(QStringLiteral("sqlitedb"));
  ASSERT_TRUE(TestSupport::WriteFile(SystemData() + QStringLiteral("/applications/other-sqlite-browser.desktop"),
                                     "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\n"
                                     "MimeType=application/vnd.sqlite3;\n"));
  ASSERT_TRUE(TestSupport::WriteFile(SystemData() + QStringLiteral("/applications/defaults.list"),
                                     "[Default Applications]\napplication/vnd.sqlite3=other-sqlite-browser.desktop\n"));
  const std::optional<QString> Before = XdgMimeDefault(MimeType);
  if (!Before)
    GTEST_SKIP() << "xdg-mime (package xdg-utils) is not installed; the files were checked by the other tests";
  // This has to hold before registering: if the tool did not see the system's default, the next
  // check would say nothing about which of the two comes first.
  ASSERT_EQ(*Before, QStringLiteral("other-sqlite-browser.desktop")) << "the stand-in system folders are read";

  RegisterFileType(QStringLiteral(".sqlite"), QStringLiteral("sqlitedb"), QStringLiteral("SQLite Database"), QString(),
                   Exe);
  EXPECT_EQ(XdgMimeDefault(MimeType).value_or(QString()), FileTypeDesktopId(QStringLiteral("sqlitedb")))
      << "the user's choice comes before the system's";

  UnregisterFileType(QStringLiteral(".sqlite"));
  // Only the user's own association may be removed. If unregistering also blocked the type for the
  // user, the system's program would not come back.
  EXPECT_EQ(XdgMimeDefault(MimeType).value_or(QString()), QStringLiteral("other-sqlite-browser.desktop"))
      << "unregistering gives the type back to the system's default";
}
